// The splash picture a client shows over its main window when its session starts: resource
// 501, shown for four seconds, then message 1126 to its parent and the window is gone. GTK
// cannot capture the mouse for it, so it takes the clicks on itself only.
#pragma once

#include <string>

#include "client/ui/ui.h"

constexpr int kSplashBitmap = 501;
constexpr int kMsgSplashDone = 1126;

class SplashWindow : public UiWindow {
public:
    static constexpr int kTimer = 1;
    static constexpr int kFrameWidth = 3;
    /// Shows the picture when it can be read; the window then owns itself.
    SplashWindow(UiWindow *parent, int display_ms, const std::string &title);
    const std::string &Picture() const { return picture_; }
    int PictureWidth() const { return width_; }
    int PictureHeight() const { return height_; }
    int64_t OnMessage(const UiEvent &event) override;

private:
    UiWindow *parent_;
    int display_ms_;
    std::string picture_;
    int width_ = 0, height_ = 0;
};

/// The splash for the parent (4000 ms); null when the program has no resource 501.
SplashWindow *ShowSplash(UiWindow *parent);
inline SplashWindow *ShowSplashWindow(UiWindow *parent) { return ShowSplash(parent); }
