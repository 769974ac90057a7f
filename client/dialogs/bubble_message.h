// The bubble that shows a short message beside a control instead of a box: a popup owned by
// its form that never takes the focus, drawn as a rounded body with a tail towards the
// control, in the tooltip colour with dark-red text, hidden again after [BubbleMsg]
// ErrorMsgTimeDelay seconds (0 or less: until hidden) or when its form hides it.
#pragma once

#include <string>

#include "client/ui/painter.h"
#include "client/ui/ui.h"

class BubbleMessage : public UiWindow {
public:
    static constexpr int kTimer = 1;
    static constexpr uint32_t kBackground = 0xE1FFFF;  // the tooltip colour, RGB 255, 255, 225
    static constexpr uint32_t kFrame = 0x000000;
    static constexpr uint32_t kTextColour = 0x000080;  // RGB 128, 0, 0

    /// Reads the delay; no window yet.
    BubbleMessage();
    ~BubbleMessage() override;

    /// The hidden popup window ("BubbleError") owned by the owner; false when it cannot be made.
    bool Create(UiWindow *owner);
    void SetWidth(int pixels) { width_ = pixels; }
    void SetFont(const UiFont *font) { font_ = font; }
    using UiWindow::Show;
    /// Shows the text to the left of the anchor (screen coordinates); nothing while no window
    /// has the focus.
    void Show(const std::string &utf8, const UiRect &anchor);
    void Hide();
    /// The bubble's right edge 10 pixels before (x, y), its bottom edge on it, kept inside the
    /// work area of the screen that shows the owner.
    void Place(int x, int y);
    void StartTimer();
    void StopTimer();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int DelaySeconds() const { return delay_; }
    int TimerId() const { return timer_; }
    const std::string &Message() const { return text_; }
    UiWindow *Owner() const { return owner_; }
    /// The shape: the rounded body, the tail's corners and the text's rectangle.
    const UiRect &Body() const { return body_; }
    const UiRect &TextRect() const { return text_rect_; }
    struct Point { int x = 0, y = 0; };
    const Point *Tail() const { return tail_; }

    int64_t OnMessage(const UiEvent &event) override;

private:
    void Shape();
    void Paint(UiPainter &painter);
    UiWindow *owner_ = nullptr;
    int width_ = 100;
    int height_ = 20;
    std::string text_;
    int delay_ = 60;
    int timer_ = 0;
    const UiFont *font_ = nullptr;
    UiRect body_;
    Point tail_[3];
    UiRect text_rect_;
};
