/*
 * Shows a picture in a window of its own for a set time, then tells the parent and deletes itself.
 * The constructor creates the window only if the picture's size can be read, so ShowSplash tests
 * Exists to learn whether it worked.
 */
#include "client/frame/splash.h"

#include <fstream>

#include "client/ui/resources.h"

namespace {

bool PngSize(const std::string &path, int *w, int *h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char *>(b), sizeof b)) return false;
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (int i = 0; i < 8; ++i)
        if (b[i] != kSig[i]) return false;
    // PNG numbers have their high byte first, and the header holds the width at byte 16 and the
    // height at 20: 00 00 01 40 reads as 320.
    auto be = [&](int o) { return (b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]; };
    *w = be(16);
    *h = be(20);
    return *w > 0 && *h > 0 && *w < 10000 && *h < 10000;
}

}  // namespace

SplashWindow::SplashWindow(UiWindow *parent, int display_ms, const std::string &title)
    : UiWindow(UiKind::Window), parent_(parent), display_ms_(display_ms) {
    std::string path = BitmapPath(kSplashBitmap);
    UiApp *app = CurrentUi();
    if (!app || !parent || !PngSize(path, &width_, &height_)) return;
    picture_ = path;
    // Centred over the main window, in the parent's coordinates.
    UiWindow *main = app->MainWindow() ? app->MainWindow() : parent;
    UiRect m = main->Rect();
    // With m.right 800 and a picture 400 wide, left is 200 - 3 = 197 and the window is 406 wide,
    // three for the frame on each side.
    int left = (m.right - width_) / 2 - kFrameWidth, top = (m.bottom - height_) / 2 - kFrameWidth;
    if (!Create(parent, 0, {left, top, left + width_ + 2 * kFrameWidth, top + height_ + 2 * kFrameWidth}, title))
        return;
    SetIconId(kSplashBitmap, true);
    app->SetTimer(this, kTimer, display_ms_);
}

int64_t SplashWindow::OnMessage(const UiEvent &event) {
    if (event.message != UI_TIMER || event.wparam != kTimer) return UiWindow::OnMessage(event);
    UiApp *app = CurrentUi();
    if (app) {
        // The timer and the message both need members of this object, so they come before the
        // delete.
        app->KillTimer(this, kTimer);
        app->Post(parent_, kMsgSplashDone, 0, 0);
    }
    delete this;  // the window owns itself; nothing touches it after this
    return 0;
}

SplashWindow *ShowSplash(UiWindow *parent) {
    auto *splash = new SplashWindow(parent, 4000, "");
    if (splash->Exists()) return splash;
    delete splash;
    return nullptr;
}
