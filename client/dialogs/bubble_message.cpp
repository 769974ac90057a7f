#include "client/dialogs/bubble_message.h"

#include <cstdio>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"

BubbleMessage::BubbleMessage() : UiWindow(UiKind::Window) {
    char value[32];
    // Minimum length 0: the data root's common file always answers (a missing key is empty).
    ReadCommonSetting("BubbleMsg", "ErrorMsgTimeDelay", "60", value, sizeof value, 0, false);
    int seconds = 0;
    if (std::sscanf(value, "%d", &seconds) == 1) delay_ = seconds;
}

BubbleMessage::~BubbleMessage() {
    if (timer_) StopTimer();
    Destroy();
}

bool BubbleMessage::Create(UiWindow *owner) {
    if (!UiWindow::Create(nullptr, 0, {0, 0, width_, height_}, "BubbleError", UI_POPUP)) return false;
    UiWindow::Show(false);
    owner_ = owner;
    return true;
}

void BubbleMessage::Show(const std::string &utf8, const UiRect &anchor) {
    UiApp *app = CurrentUi();
    if (!app || !app->Focus()) return;
    Hide();
    text_ = Utf8ToAnsi(utf8.c_str());  // as the static texts show theirs
    Place(anchor.left, anchor.top - 3);
}

void BubbleMessage::Hide() {
    if (!Exists() || !Visible()) return;
    text_.clear();
    UiWindow::Show(false);
    StopTimer();
}

void BubbleMessage::Place(int x, int y) {
    UiApp *app = CurrentUi();
    if (!app || !Exists()) return;
    int w = width_, h = height_;
    // The far edges are those of the work area of the screen that shows the owner (several
    // monitors); the clamps at the near edges stay at 0.
    UiRect area = owner_ ? app->Backend().WorkAreaOf(*owner_) : app->Backend().WorkArea();
    if (x - w - 10 < 0) x = w + 10;
    if (y - h < 0) y = h;
    int top = y > area.bottom ? area.bottom - h : y - h;
    int left = x - 10 > area.right ? area.right - w : x - w - 10;
    Move({left, top, left + w, top + h});
    UiWindow::Show(true);  // a popup: shown without taking the focus
    if (delay_ > 0) StartTimer();
}

void BubbleMessage::StartTimer() {
    StopTimer();
    if (UiApp *app = CurrentUi(); app && Exists() && app->SetTimer(this, kTimer, delay_ * 1000))
        timer_ = kTimer;
}

void BubbleMessage::StopTimer() {
    if (timer_ && Exists())
        if (UiApp *app = CurrentUi()) app->KillTimer(this, timer_);
    timer_ = 0;
}

void BubbleMessage::Shape() {
    int w = Rect().Width(), h = Rect().Height();
    int half = h / 2;
    int d = int(half / 1.41421);
    text_rect_ = {5, half - d, w + 10, half + d};
    body_ = {0, 0, w - 9, h};
    tail_[0] = {w + 5, half + 15};
    tail_[1] = {w - 10, half - 5};
    tail_[2] = {w - 10, half + 5};
}

void BubbleMessage::Paint(UiPainter &painter) {
    if (text_.empty()) return;
    painter.FrameRect(body_, kFrame, 1, kBackground);
    painter.DrawLine(tail_[1].x, tail_[1].y, tail_[0].x, tail_[0].y, kFrame);
    painter.DrawLine(tail_[2].x, tail_[2].y, tail_[0].x, tail_[0].y, kFrame);
    UiGdiObject colour{UiGdiObject::TextColour, {}, kTextColour};
    painter.Select(colour);
    if (font_) painter.Select(UiGdiObject{UiGdiObject::Font, *font_, 0});
    text_rect_.right = painter.TextWidth(text_) + 15;
    // One line, centred both ways in the text's rectangle.
    int x = text_rect_.left + (text_rect_.Width() - painter.TextWidth(text_)) / 2;
    int y = text_rect_.top + (text_rect_.Height() - painter.LineHeight()) / 2;
    painter.DrawText(x, y, text_);
}

int64_t BubbleMessage::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_SHOWWINDOW:
        if (event.wparam) Shape();
        return 0;
    case UI_PAINT: {
        auto *painter = reinterpret_cast<UiPainter *>(event.wparam);
        Paint(painter ? *painter : PainterOf(*this));
        return 0;
    }
    case UI_TIMER:
        if (event.wparam == kTimer) {
            // The text stays until the next Hide or Show.
            StopTimer();
            UiWindow::Show(false);
        }
        return UiWindow::OnMessage(event);
    default:
        return UiWindow::OnMessage(event);
    }
}
