#include "client/dialogs/scroll_dialog.h"

#include <algorithm>

#include "client/ui/painter.h"

namespace {

// A point of the window in screen coordinates: the grip moves with the corner it drags, so the
// drag is measured on the screen.
void ToScreen(const UiWindow *w, int *x, int *y) {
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
        start_ = top->Rect();
        return 0;
    case UI_MOUSEMOVE:
        if (dragging_ && top) {
            int x = PointX(event.lparam), y = PointY(event.lparam);
            ToScreen(this, &x, &y);
            int dx = x - start_x_, dy = y - start_y_;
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

AScrollDialog::AScrollDialog(int template_id, UiWindow *parent, const std::string &name)
    : ABaseDialog(parent, name, template_id) {}

AScrollDialog::~AScrollDialog() { grip_.Destroy(); }

bool AScrollDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    h_pos_ = v_pos_ = 0;
    if (content_.Empty()) content_ = ClientRect();
    initialised_ = true;
    UiRect c = ClientRect();
    grip_.Create(this, ASizeGrip::kId,
                 {c.right - ASizeGrip::kSize, c.bottom - ASizeGrip::kSize, c.right, c.bottom}, "",
                 UI_OWNERDRAW);
    return true;
}

void AScrollDialog::UpdateScrollBars() {
    UiRect client = ClientRect();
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
}

void AScrollDialog::ScrollContent(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    for (UiWindow *c : Children()) {
        if (c == &grip_) continue;
        UiRect r = c->Rect();
        c->Move({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
}

void AScrollDialog::ResetScroll() {
    ScrollContent(h_pos_ * kUnitX, 0);
    ScrollContent(0, v_pos_ * kUnitY);
    h_pos_ = v_pos_ = 0;
}

void AScrollDialog::SetVerticalPosition(int units) {
    int change = std::clamp(units, 0, std::max(v_max_, 0)) - v_pos_;
    v_pos_ += change;
    ScrollContent(0, -change * kUnitY);
}

void AScrollDialog::OnVScroll(int code, int thumb) {
    int change = 0;
    switch (code) {
    case UI_SB_LINEUP: change = -10; break;
    case UI_SB_LINEDOWN: change = 10; break;
    case UI_SB_PAGEUP: change = std::min(-v_overflow_, -1); break;
    case UI_SB_PAGEDOWN: change = std::max(v_overflow_, 1); break;
    case UI_SB_THUMBTRACK: change = thumb - v_pos_; break;
    case UI_SB_TOP: change = -v_pos_; break;
    case UI_SB_BOTTOM: change = v_max_ - v_pos_; break;
    default: break;  // the thumb's last position and the end of scrolling change nothing
    }
    change = std::clamp(change, -v_pos_, std::max(v_max_ - v_pos_, -v_pos_));
    if (change == 0) return;
    v_pos_ += change;
    ScrollContent(0, -change * kUnitY);
}

void AScrollDialog::OnHScroll(int code, int thumb) {
    int change = 0;
    switch (code) {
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
}

int64_t AScrollDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_SIZE) {
        // Every size change returns the content to its origin, before the resizer places the
        // controls and the ranges are recomputed.
        if (initialised_) ResetScroll();
        int64_t answer = ABaseDialog::OnMessage(event);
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
