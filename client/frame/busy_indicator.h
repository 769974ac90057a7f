// The small animated picture in the status bar (48 by 14 pixels) that runs while the client
// waits for the server. Mode 1 shows the wait text in the status bar's message pane, mode 2 in
// the wait message window. While it runs it holds the mouse: the pointer is the wait cursor
// except over the indicator, where it is the arrow, and a click on it cancels the server call.
//
// Pictures: bitmaps/503.bmp (at rest) to 507.bmp of the resource folder; one that cannot be read
// is drawn as nothing.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "client/frame/server_wait.h"
#include "client/ui/painter.h"
#include "client/ui/ui.h"

class AStatusBar;
class WaitMessageDlg;

/// The picture of a bitmap resource as the painter draws it: bitmaps/<id>.bmp of the resource
/// folder; null when it is missing or cannot be read.
std::shared_ptr<const UiImage> LoadResourcePicture(int id);

class BusyIndicator : public UiWindow, public ServerWaitIndicator {
public:
    static constexpr int kTimer = 1;
    static constexpr int kTickMs = 200;
    static constexpr int kFirstPicture = 503;
    /// Loads the five pictures; at rest.
    BusyIndicator();
    ~BusyIndicator() override;
    /// A visible child of the bar at (200, 300) of that size; the bar moves it onto its pane.
    bool Create(int width, int height, AStatusBar *parent);

    void Start(const std::string &text, char direction, int mode) override;
    void Stop() override;

    /// The picture shown: 0 at rest, 1 to 4 while running.
    int Frame() const { return frame_; }
    bool Running() const { return busy_; }
    /// Whether the pointer shows the arrow (over the indicator while running).
    bool ArrowShown() const { return arrow_; }
    WaitMessageDlg *WaitWindow() const { return wait_.get(); }
    bool PictureLoaded(int index) const { return pictures_[size_t(index)] != nullptr; }

    int64_t OnMessage(const UiEvent &event) override;
    /// Every mouse move while running; the point in the indicator's client coordinates.
    void OnMouseMove(int x, int y);

private:
    void Rest();
    void Paint(UiPainter &painter);

    AStatusBar *bar_ = nullptr;
    int frame_ = 0;
    bool busy_ = false;
    bool arrow_ = false;
    std::unique_ptr<WaitMessageDlg> wait_;
    std::array<std::shared_ptr<const UiImage>, 5> pictures_;
};
