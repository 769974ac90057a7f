// The base of the dialogs whose content is built at run time and may be larger than the
// window: the content scrolls in units of 8 pixels across and 4 down, and a size grip sits in
// the bottom-right corner while no scrolling is needed. The scroll ranges and positions are
// the dialog's own state; scrolling moves the content's windows.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

/// The size grip: a press on it and a drag resize its top-level window from the bottom-right
/// corner.
class ASizeGrip : public UiWindow {
public:
    static constexpr int kId = 59936;
    static constexpr int kSize = 16;
    static constexpr int kBottomRight = 17;
    ASizeGrip() : UiWindow(UiKind::Window) {}
    /// Every point of the grip answers as the bottom-right sizing border.
    int HitTest(int /*x*/, int /*y*/) const { return kBottomRight; }
    int64_t OnMessage(const UiEvent &event) override;

private:
    bool dragging_ = false;
    int start_x_ = 0, start_y_ = 0;
    UiRect start_;
};

/// A scroll bar the dialog draws itself: arrows at both ends, a thumb sized by the page; a
/// press on an arrow scrolls a line, beside the thumb a page, and a drag of the thumb tracks.
/// It tells its parent UI_VSCROLL (vertical) or WM_HSCROLL with the scroll code and position.
class AScrollBar : public UiWindow {
public:
    static constexpr int kWidth = 16;
    explicit AScrollBar(bool vertical) : UiWindow(UiKind::Window), vertical_(vertical) {}
    /// The range 0 .. maximum, the units a page shows and the position.
    void SetScroll(int maximum, int page, int position);
    int Maximum() const { return maximum_; }
    int Position() const { return position_; }
    /// The thumb's span along the bar, in pixels from its start.
    void ThumbSpan(int *from, int *to) const;
    int64_t OnMessage(const UiEvent &event) override;

private:
    int Length() const { return vertical_ ? Rect().Height() : Rect().Width(); }
    void Tell(int code, int position);
    bool vertical_;
    int maximum_ = 0, page_ = 1, position_ = 0;
    int drag_ = -1;  // the press's offset into the thumb while the thumb is dragged
};

class AScrollDialog : public ABaseDialog {
public:
    static constexpr int kUnitX = 8, kUnitY = 4;
    static constexpr int kHScroll = 0x0114;  // WM_HSCROLL

    AScrollDialog(int template_id, UiWindow *parent, const std::string &name);
    ~AScrollDialog() override;

    /// The content's rectangle before the dialog opens; empty: the client rectangle.
    void SetContentRect(const UiRect &r) { content_ = r; }
    const UiRect &ContentRect() const { return content_; }
    /// Scrolls the content back to the origin.
    void ResetScroll();
    /// Recomputes the ranges and positions and places the size grip.
    void UpdateScrollBars();

    /// Maximised as the window manager tells it; a maximised dialog shows no grip.
    void SetMaximized(bool on) { maximized_ = on; }
    bool Maximized() const { return maximized_; }

    int HorizontalOverflow() const { return h_overflow_; }
    int VerticalOverflow() const { return v_overflow_; }
    int HorizontalMaximum() const { return h_max_; }
    int VerticalMaximum() const { return v_max_; }
    int HorizontalPosition() const { return h_pos_; }
    int VerticalPosition() const { return v_pos_; }
    /// A derived dialog brings a control into view with these.
    void SetVerticalPosition(int units);
    void SetVerticalMaximum(int units) { v_max_ = units; }
    ASizeGrip &SizeGrip() { return grip_; }
    AScrollBar &VerticalBar() { return vbar_; }
    AScrollBar &HorizontalBar() { return hbar_; }
    bool Initialised() const { return initialised_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    virtual void OnVScroll(int code, int thumb);
    virtual void OnHScroll(int code, int thumb);

private:
    /// Moves every content window by (dx, dy) pixels.
    void ScrollContent(int dx, int dy);
    /// The bars shown where the content overflows, at the client area's right and bottom.
    void PlaceBars();
    UiRect content_;
    int h_overflow_ = 0, v_overflow_ = 0;
    int v_max_ = 0, h_max_ = 0;
    int v_pos_ = 0, h_pos_ = 0;
    bool initialised_ = false;
    bool maximized_ = false;
    ASizeGrip grip_;
    AScrollBar vbar_{true}, hbar_{false};
};
