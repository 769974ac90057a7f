/*
 * Lets a dialog be smaller than its content by moving its child windows under it. On a size change
 * the content goes back to its origin, the base lays it out, and the scroll ranges are worked out
 * again from the content and client sizes. The bars only send scroll messages to their parent; the
 * dialog turns these into a position change, moves the children the opposite way and then updates
 * the bars. Positions and ranges are in units of kUnitX and kUnitY, and the children must stay
 * displaced by exactly the stored position. The grip resizes the top-level window.
 */
#include "client/dialogs/scroll_dialog.h"

#include <algorithm>

#include "client/ui/painter.h"

namespace {

// A point of the window in screen coordinates: the grip moves with the corner it drags, so the
// drag is measured on the screen.
void ToScreen(const UiWindow *w, int *x, int *y) {
    // Each rectangle is relative to its parent, so the offsets add up: x 5 in a grip at 300 of a
    // window at 100 is 405 on the screen.
    for (; w; w = w->Parent()) {
        *x += w->Rect().left;
        *y += w->Rect().top;
    }
}

}  // namespace

int64_t ASizeGrip::OnMessage(const UiEvent &event) {
    UiWindow *top = TopLevel();
    switch (event.message) {
    case UI_PAINT: {
        auto *painter = reinterpret_cast<UiPainter *>(event.wparam);
        if (!painter) painter = &PainterOf(*this);
        UiRect r = ClientRect();
        painter->FillRect(r, 0xC0C0C0);
        // Three diagonal ridges towards the corner.
        for (int d = 4; d <= 12; d += 4) {
            painter->DrawLine(r.right - d, r.bottom - 1, r.right - 1, r.bottom - d, 0xFFFFFF);
            painter->DrawLine(r.right - d + 1, r.bottom - 1, r.right - 1, r.bottom - d + 1, 0x808080);
        }
        return 0;
    }
    case UI_LBUTTONDOWN:
        if (!top) return 0;
        dragging_ = true;
        start_x_ = PointX(event.lparam);
        start_y_ = PointY(event.lparam);
        ToScreen(this, &start_x_, &start_y_);
        // The rectangle at the press is kept, and each move applies the whole distance from the
        // press to it, so rounding or limiting one move does not affect the next.
        start_ = top->Rect();
        return 0;
    case UI_MOUSEMOVE:
        if (dragging_ && top) {
            int x = PointX(event.lparam), y = PointY(event.lparam);
            ToScreen(this, &x, &y);
            int dx = x - start_x_, dy = y - start_y_;
            // The top left corner stays fixed and the size never falls below 1: a window from 100
            // to 400 dragged by -350 would end at 50 and is held at 101.
            top->Move({start_.left, start_.top, std::max(start_.left + 1, start_.right + dx),
                       std::max(start_.top + 1, start_.bottom + dy)});
        }
        return 0;
    case UI_LBUTTONUP:
        dragging_ = false;
        return 0;
    default:
        return UiWindow::OnMessage(event);
    }
}

void AScrollBar::SetScroll(int maximum, int page, int position) {
    maximum_ = std::max(maximum, 0);
    page_ = std::max(page, 1);
    // The maximum has to be limited first, since clamp needs an upper bound that is not below 0.
    position_ = std::clamp(position, 0, maximum_);
    if (Exists()) Invalidate(ClientRect());
}

// Gives the thumb's start and end along the bar, past the arrow at its head. With a track of 200,
// maximum 30, page 10 and position 15, the thumb is 200 * 10 / 40 = 50 long and starts 150 * 15 /
// 30 = 75 into the track. A maximum of 0 fills the track.
void AScrollBar::ThumbSpan(int *from, int *to) const {
    int track = std::max(Length() - 2 * kWidth, 0);
    int thumb = maximum_ > 0 ? std::max(8, int(int64_t(track) * page_ / (maximum_ + page_))) : track;
    // In a track shorter than 8 the minimum thumb would not fit; cutting it keeps track - thumb
    // from going negative.
    thumb = std::min(thumb, track);
    int start = maximum_ > 0 ? int(int64_t(track - thumb) * position_ / maximum_) : 0;
    *from = kWidth + start;
    *to = kWidth + start + thumb;
}

void AScrollBar::Tell(int code, int position) {
    // The code travels in wparam and the position in lparam, as the dialog's OnMessage unpacks
    // them.
    if (UiApp *app = CurrentUi(); app && Parent())
        app->Send(Parent(), vertical_ ? int(UI_VSCROLL) : AScrollDialog::kHScroll, code, position);
}

int64_t AScrollBar::OnMessage(const UiEvent &event) {
    int along = vertical_ ? PointY(event.lparam) : PointX(event.lparam);
    switch (event.message) {
    case UI_PAINT: {
        auto *painter = reinterpret_cast<UiPainter *>(event.wparam);
        if (!painter) painter = &PainterOf(*this);
        UiRect r = ClientRect();
        painter->FillRect(r, 0xE0E0E0);
        int from = 0, to = 0;
        ThumbSpan(&from, &to);
        auto span = [&](int a, int b) {
            return vertical_ ? UiRect{0, a, r.right, b} : UiRect{a, 0, b, r.bottom};
        };
        painter->FrameRect(span(0, kWidth), 0x808080, 1, 0xC0C0C0);
        painter->FrameRect(span(Length() - kWidth, Length()), 0x808080, 1, 0xC0C0C0);
        if (to > from) painter->FrameRect(span(from, to), 0x808080, 1, 0xA0A0A0);
        return 0;
    }
    case UI_LBUTTONDOWN: {
        int from = 0, to = 0;
        ThumbSpan(&from, &to);
        // The arrows are tested before the thumb. Only a press on the thumb itself sets drag_, to
        // the distance from the thumb's start; a negative drag_ means no drag is going on.
        if (along < kWidth) Tell(UI_SB_LINEUP, 0);
        else if (along >= Length() - kWidth) Tell(UI_SB_LINEDOWN, 0);
        else if (along < from) Tell(UI_SB_PAGEUP, 0);
        else if (along >= to) Tell(UI_SB_PAGEDOWN, 0);
        else drag_ = along - from;
        return 0;
    }
    case UI_MOUSEMOVE:
    case UI_LBUTTONUP: {
        if (drag_ < 0) return 0;
        int from = 0, to = 0;
        ThumbSpan(&from, &to);
        int room = Length() - 2 * kWidth - (to - from);
        // Reverses ThumbSpan. With a thumb of 50 in a track of 200 and maximum 30, the room is
        // 150; a thumb grabbed 10 in and now held 85 into the track gives (85 - 10) * 30 / 150 =
        // 15.
        int position = room > 0 ? int(int64_t(along - drag_ - kWidth) * maximum_ / room) : 0;
        position = std::clamp(position, 0, maximum_);
        // The release tracks to its point too: a back end that tells no moves still drags.
        Tell(UI_SB_THUMBTRACK, position);
        if (event.message == UI_LBUTTONUP) {
            drag_ = -1;
            Tell(UI_SB_THUMBPOSITION, position);
            Tell(UI_SB_ENDSCROLL, 0);
        }
        return 0;
    }
    default:
        return UiWindow::OnMessage(event);
    }
}

AScrollDialog::AScrollDialog(int template_id, UiWindow *parent, const std::string &name)
    : ABaseDialog(parent, name, template_id) {
    KeepOpeningSize(false);  // it scrolls what a smaller size leaves out
}

AScrollDialog::~AScrollDialog() {
    // The grip and the bars are members as well as child windows, so their windows are destroyed
    // before the member objects go.
    grip_.Destroy();
    vbar_.Destroy();
    hbar_.Destroy();
}

bool AScrollDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    h_pos_ = v_pos_ = 0;
    // A content size that is already set is kept; otherwise the opening client area counts as the
    // whole content.
    if (content_.Empty()) content_ = ClientRect();
    // Until this is set, size messages pass to the base without touching scroll positions or
    // ranges.
    initialised_ = true;
    UiRect c = ClientRect();
    grip_.Create(this, ASizeGrip::kId,
                 {c.right - ASizeGrip::kSize, c.bottom - ASizeGrip::kSize, c.right, c.bottom}, "",
                 UI_OWNERDRAW);
    vbar_.Create(this, 0, {c.right - AScrollBar::kWidth, 0, c.right, c.bottom}, "", UI_OWNERDRAW);
    hbar_.Create(this, 0, {0, c.bottom - AScrollBar::kWidth, c.right, c.bottom}, "", UI_OWNERDRAW);
    vbar_.Show(false);
    hbar_.Show(false);
    return true;
}

void AScrollDialog::PlaceBars() {
    if (!vbar_.Exists() || !hbar_.Exists()) return;
    UiRect c = ClientRect();
    bool v = v_max_ > 0, h = h_max_ > 0;
    constexpr int w = AScrollBar::kWidth;
    // Each bar gives up its last stretch when the other is shown, so the two do not overlap in the
    // corner.
    vbar_.Move({c.right - w, 0, c.right, c.bottom - (h ? w : 0)});
    hbar_.Move({0, c.bottom - w, c.right - (v ? w : 0), c.bottom});
    vbar_.SetScroll(v_max_, std::max(c.Height() / kUnitY, 1), v_pos_);
    hbar_.SetScroll(h_max_, std::max(c.Width() / kUnitX, 1), h_pos_);
    vbar_.Show(v);
    hbar_.Show(h);
}

void AScrollDialog::UpdateScrollBars() {
    UiRect client = ClientRect();
    // The division drops any part of a unit, so an overflow smaller than one unit brings up no
    // bar. A client larger than the content gives zero or a negative number, which the range below
    // turns into 0.
    h_overflow_ = (content_.Width() - client.Width()) / kUnitX;
    v_overflow_ = (content_.Height() - client.Height()) / kUnitY;
    if (grip_.Exists()) grip_.Show(!(h_overflow_ > 0 || v_overflow_ > 0 || maximized_));
    h_max_ = std::max(h_overflow_, 0);
    h_pos_ = std::min(h_pos_, h_max_);
    v_max_ = std::max(v_overflow_, 0);
    v_pos_ = std::min(v_pos_, v_max_);
    if (!maximized_ && grip_.Exists()) {
        UiRect g = grip_.Rect();
        grip_.Move({client.right - g.Width(), client.bottom - g.Height(), client.right, client.bottom});
    }
    PlaceBars();
}

void AScrollDialog::ScrollContent(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    for (UiWindow *c : Children()) {
        // The grip and the bars belong to the window's edge, not to the content, and must not
        // scroll with it.
        if (c == &grip_ || c == &vbar_ || c == &hbar_) continue;
        UiRect r = c->Rect();
        c->Move({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
}

void AScrollDialog::ResetScroll() {
    // Undoes the displacement using the positions it was made with, so they may be zeroed only
    // afterwards.
    ScrollContent(h_pos_ * kUnitX, 0);
    ScrollContent(0, v_pos_ * kUnitY);
    h_pos_ = v_pos_ = 0;
    PlaceBars();
}

void AScrollDialog::SetVerticalPosition(int units) {
    // Limits the target first and moves the children by the difference only, as they already stand
    // displaced by the old position.
    int change = std::clamp(units, 0, std::max(v_max_, 0)) - v_pos_;
    v_pos_ += change;
    ScrollContent(0, -change * kUnitY);
    PlaceBars();
}

void AScrollDialog::OnVScroll(int code, int thumb) {
    int change = 0;
    switch (code) {
    case UI_SB_LINEUP: change = -10; break;
    case UI_SB_LINEDOWN: change = 10; break;
    // A page is the whole overflow, so it reaches the end from anywhere: with an overflow of 30
    // and position 12, page down asks for 30 and is limited to 18, page up is limited to -12.
    case UI_SB_PAGEUP: change = std::min(-v_overflow_, -1); break;
    case UI_SB_PAGEDOWN: change = std::max(v_overflow_, 1); break;
    case UI_SB_THUMBTRACK: change = thumb - v_pos_; break;
    case UI_SB_TOP: change = -v_pos_; break;
    case UI_SB_BOTTOM: change = v_max_ - v_pos_; break;
    default: break;  // the thumb's last position and the end of scrolling change nothing
    }
    // Keeps the new position between 0 and the maximum. The inner max stops the upper bound from
    // falling below the lower one, which clamp does not allow.
    change = std::clamp(change, -v_pos_, std::max(v_max_ - v_pos_, -v_pos_));
    if (change == 0) return;
    v_pos_ += change;
    ScrollContent(0, -change * kUnitY);
    PlaceBars();
}

void AScrollDialog::OnHScroll(int code, int thumb) {
    int change = 0;
    switch (code) {
    // Steps are fixed here, 1 unit for a line and 8 for a page, while the vertical page follows
    // the overflow.
    case UI_SB_LINEUP: change = -1; break;
    case UI_SB_LINEDOWN: change = 1; break;
    case UI_SB_PAGEUP: change = -8; break;
    case UI_SB_PAGEDOWN: change = 8; break;
    case UI_SB_THUMBTRACK: change = thumb - h_pos_; break;
    case UI_SB_TOP: change = -h_pos_; break;
    case UI_SB_BOTTOM: change = h_max_ - h_pos_; break;
    default: break;
    }
    change = std::clamp(change, -h_pos_, std::max(h_max_ - h_pos_, -h_pos_));
    if (change == 0) return;
    h_pos_ += change;
    ScrollContent(-change * kUnitX, 0);
    PlaceBars();
}

int64_t AScrollDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_SIZE) {
        // Every size change returns the content to its origin, before the resizer places the
        // controls and the ranges are recomputed.
        if (initialised_) ResetScroll();
        int64_t answer = ABaseDialog::OnMessage(event);
        // Needs the new client size and the controls laid out from the origin; the view therefore
        // starts at the top left after each size change.
        if (initialised_) UpdateScrollBars();
        return answer;
    }
    if (event.message == UI_VSCROLL) {
        OnVScroll(int(event.wparam), int(event.lparam));
        return 0;
    }
    if (event.message == kHScroll) {
        OnHScroll(int(event.wparam), int(event.lparam));
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}
