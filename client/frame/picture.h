// The picture control of the form views: an image fetched from the server by its server path
// into the program's picture folder (files/Picture of the data root's program folder) and drawn
// over the whole control; without a path the default image of the common bmp folder. The
// local copy is named by the server path's last part reduced to a plain file name, so that
// clearing deletes only inside the picture folder.
#pragma once

#include <memory>
#include <string>

#include "client/ui/painter.h"
#include "client/ui/ui.h"

class APictureStatic : public UiWindow {
public:
    explicit APictureStatic(const std::string &default_name = "");
    ~APictureStatic() override;

    /// Shows the image of the server path, fetched from the server address; the same path as
    /// the one shown is fetched again only with the reset flag; an empty path shows the
    /// default image. A failed transfer shows the request error and leaves the control empty.
    void SetPicture(const std::string &server_path, const std::string &server_address, int reset);
    /// Shows the default image (nothing when it is shown already).
    void Reload();
    /// Drops the picture and deletes the downloaded copy.
    void Clear();
    /// Loads the file as the picture (BMP, ICO, PNG, JPEG, GIF); 1 on success, else 0.
    int LoadPicture(const std::string &file);

    bool HasPicture() const { return picture_ != nullptr; }
    const UiImage *Picture() const { return picture_.get(); }
    const std::string &ShownPath() const { return shown_path_; }
    const std::string &LocalFile() const { return local_file_; }
    bool DefaultShown() const { return default_shown_; }

    int64_t OnMessage(const UiEvent &event) override;

    /// The plain file name the copy of a server path gets; empty when the last part is no
    /// plain file name (no separator, "..", drive or control character).
    static std::string PlainName(const std::string &server_path);

private:
    void OnPaint(UiPainter &painter);
    std::shared_ptr<const UiImage> picture_;
    std::shared_ptr<const UiImage> scaled_;
    std::string shown_path_, local_file_;
    bool default_shown_ = false;
    std::string default_name_;
};

/// Kind 29 of the control tables (a picture without a default image); the screen hosts
/// register it when they are made.
void RegisterPictureKind();
