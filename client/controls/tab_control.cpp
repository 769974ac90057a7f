/*
 * Draws rows of overlapping tabs and lets the user pick one by mouse or arrow keys. The layout
 * comes from count_, per_row_ and row_height_: TabSpan turns a tab's index into its place, and
 * both Paint and HitTest use it, so drawing and clicks agree. A click goes through HitTest to
 * SetSelectedTab, which repaints and notifies the parent, while an arrow key changes selected_ and
 * repaints only.
 */
#include "client/controls/tab_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/core/settings.h"
#include "client/text/bidi.h"
#include "client/ui/menu.h"
#include "client/ui/painter.h"

namespace {

constexpr uint32_t kLit = Rgb(255, 255, 255), kShadow = Rgb(128, 128, 128), kDark = Rgb(0, 0, 0);
// TabText returns a reference, so its empty answer needs a string that outlives the call.
const std::string kNoText;

}  // namespace

ATabControl::ATabControl(UiWindow *parent, int id, int x, int y, int width, int height)
    : CustomControl(parent, id) {
    Create(parent, id, {x, y, x + width, y + height}, "", 0);
}

ATabControl::ATabControl(UiWindow *parent, int id) : CustomControl(parent, id) { ReloadColours(); }

void ATabControl::ReloadColours() {
    background_ = Rgb(192, 192, 192);
    char value[12];
    ReadCommonSetting("ATabControl", "FgColor", "000,000,128", value, sizeof value, 11, true);
    if (!ParseColourText(value, &text_colour_)) text_colour_ = Rgb(0, 0, 128);
}

// The stored text carries its number, counted from 1: index 0 with "Open" becomes "1. Open".
// Storing a text does not add a tab; how many are drawn depends on count_.
void ATabControl::SetTabText(int index, const char *caption) {
    if (!caption || index < 0) return;
    if (index >= int(texts_.size())) {
        // 20 at first, later twice the index, always so far that the index fits.
        size_t grown = texts_.empty() ? 20 : size_t(index) * 2;
        texts_.resize(std::max(grown, size_t(index) + 1));
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d. ", index + 1);
    texts_[size_t(index)] = number + std::string(caption);
}

const std::string &ATabControl::TabText(int index) const {
    return index >= 0 && index < int(texts_.size()) ? texts_[size_t(index)] : kNoText;
}

void ATabControl::SetTextColour(const char *colour) { ParseColourText(colour, &text_colour_); }

void ATabControl::SetBackgroundColour(const char *colour) { ParseColourText(colour, &background_); }

// Rounds up, so 7 tabs at 3 per row make 3 rows, and gives at least 1, which TabSpan and HitTest
// count on.
int ATabControl::GetRowCount() const {
    if (count_ <= 0 || per_row_ <= 0) return 1;
    return count_ / per_row_ + (count_ % per_row_ ? 1 : 0);
}

void ATabControl::SetSelectedTab(int index) {
    // Set before the notification, so the parent already finds the new tab selected. The index is
    // taken as it comes; OnMessage checks it before calling.
    selected_ = index;
    if (Exists()) Invalidate(ClientRect());
    if (Parent()) SendControlNotification(Parent(), this, kNotifyTabPicked);
}

void ATabControl::TabSpan(int index, double *x0, double *x1, int *top) const {
    int p = per_row_ > 0 ? per_row_ : 1;
    int r = index / p, d = index % p;
    // Each row sits 10 pixels further right, so the tabs share the width less 10 for each row
    // after the first. At width 320 with 7 tabs, 3 per row, usable is 320 - 30 + 10 = 300, and tab
    // 4 (row 1, place 1) spans 110 to 210.
    double usable = Rect().Width() - 10.0 * GetRowCount() + 10;
    *x0 = double(d) / p * usable + 10.0 * r;
    *x1 = double(d + 1) / p * usable + 10.0 * r;
    *top = (row_height_ - 5) * r;
}

int ATabControl::HitTest(int x, int y) const {
    // The geometry of the painting: rows at (h - 5) * r, each 10 pixels further right, so a
    // click picks the tab drawn under it.
    int p = per_row_ > 0 ? per_row_ : 1;
    int rows = GetRowCount(), step = row_height_ - 5;
    if (y < 0 || x < 0 || step <= 0) return -1;
    // Rows overlap by 5 pixels, and there the lower row wins, as it is painted later. With a row
    // height of 25 the step is 20: y = 22 gives row 1, and with 3 rows y = 62 gives 3, cut to 2.
    int r = std::min(y / step, rows - 1);
    if (y >= step * r + row_height_) return -1;
    for (int i = r * p; i < (r + 1) * p && i < count_; ++i) {
        double x0, x1;
        int top;
        TabSpan(i, &x0, &x1, &top);
        if (x >= x0 && x < x1) return i;
    }
    return -1;
}

void ATabControl::Paint() {
    UiPainter &painter = PainterOf(*this);
    // Paired with the Pop at the end; a return added in between must pop as well.
    stack_.Push();
    const int W = Rect().Width(), h = row_height_, n = count_;
    const int p = per_row_ > 0 ? per_row_ : 1, R = GetRowCount();
    painter.FillRect(ClientRect(), background_);
    UiGdiObject colour;
    colour.kind = UiGdiObject::TextColour;
    colour.colour = text_colour_;
    painter.Select(colour);
    auto line = [&](int ax, int ay, int bx, int by, uint32_t c) { painter.DrawLine(ax, ay, bx, by, c); };
    for (int r = 0; r < R; ++r) {
        int y = (h - 5) * r;
        for (int i = r * p; i < (r + 1) * p && i < n; ++i) {
            double fx0, fx1;
            int top;
            TabSpan(i, &fx0, &fx1, &top);
            int x0 = int(fx0), x1 = int(fx1);
            bool first = i % p == 0;
            // Tells whether a tab lies right under this one, and below_left whether one lies under
            // its left neighbour; the edges are shortened to suit. With 7 tabs at 3 per row, tab 3
            // has tab 6 below, tab 4 has only below_left, and tab 5 has neither.
            bool below = R > 1 && i + p < n;
            bool below_left = R > 1 && i + p - 1 < n;
            // When the last row is short, the base line runs on from the last tab of each row to
            // the right border: with 7 tabs at 3 per row, from tabs 2, 5 and 6.
            bool last_short = n < R * p && (i + 1 == n || i + 1 == (r + 1) * p);
            bool selected = i == selected_;
            // Lit edges.
            if (r > 0) line(0, y + h - 2, 0, y, kLit);
            if (first) line(0, y + h - 2, x0, y + h - 2, kLit);
            if (last_short) line(x1, y + h - 2, W, y + h - 2, kLit);
            int left_from = (below || below_left) && !first ? y + h - 4 : y + h - 2;
            line(x0, left_from, x0, y + 6, kLit);
            line(x0, y + 6, x0 + 5, y + 1, kLit);
            line(x0 + 5, y + 1, x1 - 6, y + 1, kLit);
            // Outer shadow.
            line(x1 - 6, y + 1, x1 - 1, y + 6, kDark);
            line(x1 - 1, y + 6, x1 - 1, below ? y + h - 4 : y + h - 2, kDark);
            // Inner shadow.
            line(x1 - 6, y + 2, x1 - 2, y + 6, kShadow);
            if (selected) {
                line(x1 - 7, y + 2, x1 - 3, y + 6, kShadow);
                line(x1 - 7, y + 3, x1 - 3, y + 7, kShadow);
                line(x1 - 2, y + 6, x1 - 2, below ? y + h - 4 : y + h - 1, kShadow);
                line(x1 - 3, y + 6, x1 - 3, below ? y + h - 4 : y + h, kShadow);
            } else {
                line(x1 - 2, y + 6, x1 - 2, below ? y + h - 4 : y + h - 2, kShadow);
                // The bottom edge; the selected tab stays open towards its page.
                if (below && first) line(x0, y + h - 2, x0 + 13, y + h - 2, kLit);
                else if (!below) line(below_left ? x0 + 6 : x0, y + h - 2, x1, y + h - 2, kLit);
            }
            double tx0 = fx0 + 5, tx1 = fx1 - 5;
            int w = std::max(1, int(tx1 - tx0));
            const std::string &text = TabText(i);
            DrawBidiTextWithFonts(&painter, &stack_, selected ? "TabSelect" : "TabNormal", "",
                                  int(tx0) + 2, y + 2, int(tx0) + w - 2, y + h - 2, text.c_str(),
                                  int(text.size()), 3, 0, background_);
        }
    }
    stack_.Pop(&painter);
}

int64_t ATabControl::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    if (event.message == UI_LBUTTONDOWN && app) {
        int x = int(event.lparam & 0xFFFF), y = int((event.lparam >> 16) & 0xFFFF);
        int index = HitTest(x, y);
        if (index >= 0 && index < count_) SetSelectedTab(index);
        return 0;
    }
    if (event.message == UI_KEYDOWN) {
        int p = per_row_ > 0 ? per_row_ : 1;
        int s = selected_, to = s;
        switch (int(event.wparam)) {
        case VK_LEFT:
            if (s % p != 0) to = s - 1;
            break;
        case VK_RIGHT:
            if (s % p < p - 1 && s + 1 < count_) to = s + 1;
            break;
        case VK_UP:
            if (s >= p) to = s - p;
            break;
        case VK_DOWN:
            // The last row may be short: from tab 5 of 7, at 3 per row, the step down would give 8
            // and is cut to 6, the last tab.
            if (s / p < GetRowCount() - 1) to = std::min(s + p, count_ - 1);
            break;
        default:
            return CustomControl::OnMessage(event);
        }
        // The arrows only move the selection; the screen changes on a click (code 800).
        selected_ = to;
        if (Exists()) Invalidate(ClientRect());
        return 1;
    }
    return CustomControl::OnMessage(event);
}
