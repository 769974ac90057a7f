#include "client/frame/picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "client/controls/control_table.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/file_transfer.h"
#include "client/text/messages.h"
#include "client/ui/html_view.h"
#include "client/ui/picture.h"

APictureStatic::APictureStatic(const std::string &default_name)
    : UiWindow(UiKind::Custom), default_name_(default_name.substr(0, 103)) {}

APictureStatic::~APictureStatic() { Clear(); }

std::string APictureStatic::PlainName(const std::string &server_path) {
    size_t slash = server_path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? server_path : server_path.substr(slash + 1);
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return "";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == ':' || c == '/' || c == '\\') return "";
    return name;
}

void APictureStatic::SetPicture(const std::string &server_path, const std::string &server_address,
                                int reset) {
    if (reset) shown_path_.clear();
    if (!server_path.empty() && server_path == shown_path_) return;
    if (server_path.empty()) {
        Reload();
        return;
    }
    default_shown_ = false;
    Clear();
    std::string folder = BuildDataProgramPath({"files", "Picture", ""});
    if (folder.empty() || folder[0] != '/') {
        std::fprintf(stderr, "picture: no data folder for %s\n", server_path.c_str());
        return;
    }
    std::string name = PlainName(server_path);
    std::string local;
    if (name.empty()) {
        // No plain name to keep: a new one of the folder's own.
        std::string pattern = folder + "pictureXXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) return;
        ::close(fd);
        local = pattern;
    } else {
        local = folder + name;
    }
    ServerWaitScope wait;
    RequestResult result;
    TransferFile(result, server_address, local, server_path, true, false, 1);
    wait.End();
    if (result.error_code != 0) {
        std::remove(local.c_str());
        ShowRequestResult(this, result);
        return;
    }
    local_file_ = local;
    if (LoadPicture(local)) shown_path_ = server_path;
}

void APictureStatic::Reload() {
    if (default_shown_) return;
    Clear();
    LoadPicture(BuildInstallCommonPath({"bmp", default_name_}));
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
    default_shown_ = true;
}

void APictureStatic::Clear() {
    picture_.reset();
    scaled_.reset();
    if (!local_file_.empty()) std::remove(local_file_.c_str());
    local_file_.clear();
    shown_path_.clear();
}

int APictureStatic::LoadPicture(const std::string &file) {
    auto image = std::make_shared<UiImage>();
    if (!UiLoadPicture(file, image.get())) return 0;
    picture_ = std::move(image);
    scaled_.reset();
    if (UiApp *app = CurrentUi(); app && Exists()) app->Invalidate(this);
    return 1;
}

void APictureStatic::OnPaint(UiPainter &painter) {
    if (!picture_) return;
    int w = Rect().Width(), h = Rect().Height();
    if (w <= 0 || h <= 0 || picture_->width <= 0 || picture_->height <= 0) return;
    // Stretched over the whole client area from its top-left corner, aspect ratio not kept.
    if (!scaled_ || scaled_->width != w || scaled_->height != h) {
        auto s = std::make_shared<UiImage>();
        s->width = w;
        s->height = h;
        s->rgb.resize(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sx = int(int64_t(x) * picture_->width / w), sy = int(int64_t(y) * picture_->height / h);
                const uint8_t *p = &picture_->rgb[(size_t(sy) * size_t(picture_->width) + size_t(sx)) * 3];
                std::memcpy(&s->rgb[(size_t(y) * size_t(w) + size_t(x)) * 3], p, 3);
            }
        scaled_ = std::move(s);
    }
    painter.DrawImage(0, 0, scaled_);
}

int64_t APictureStatic::OnMessage(const UiEvent &event) {
    if (event.message == UI_PAINT) {
        UiPainter *painter = event.wparam ? reinterpret_cast<UiPainter *>(event.wparam) : &PainterOf(*this);
        OnPaint(*painter);
        return 0;
    }
    return UiWindow::OnMessage(event);
}

void RegisterPictureKind() {
    if (!ControlKindRegistered(BDLG_PICTURE))
        RegisterControlKind(BDLG_PICTURE, [](int) { return std::make_unique<APictureStatic>(); });
}
