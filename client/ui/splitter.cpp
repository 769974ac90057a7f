/*
 * Stacks pane windows from top to bottom with kBar pixels between rows, and finds the row that
 * holds a given window. Rows store pane handles, not pointers, so a pane is looked up through the
 * current UiApp when it is needed. SetPane and UI_SIZE lay the rows out at once, while SetRowInfo
 * just stores heights and needs a RecalcLayout after it.
 */
#include "client/ui/splitter.h"

#include <algorithm>

void UiSplitter::SetPane(int row, UiWindow *pane) {
    if (row < 0 || row >= RowCount()) return;
    rows_[size_t(row)].pane = pane ? pane->Handle() : 0;
    RecalcLayout();
}

UiWindow *UiSplitter::Pane(int row) const {
    UiApp *app = CurrentUi();
    if (!app || row < 0 || row >= RowCount()) return nullptr;
    return app->FromHandle(rows_[size_t(row)].pane);
}

void UiSplitter::SetRowInfo(int row, int ideal, int minimum) {
    if (row < 0 || row >= RowCount()) return;
    rows_[size_t(row)].ideal = ideal;
    rows_[size_t(row)].minimum = std::max(minimum, 0);
}

void UiSplitter::RecalcLayout() {
    if (!Exists()) return;
    UiRect r = ClientRect();
    int n = RowCount();
    int left = r.Height() - kBar * (n - 1);
    int y = 0;
    for (int i = 0; i < n; ++i) {
        Row &row = rows_[size_t(i)];
        int h;
        // The last row ignores its own heights and takes the rest. With two rows without wanted
        // heights in 106 pixels, left is 100: row 0 gets 50, row 1 starts at 56 and gets 50.
        if (i == n - 1) h = std::max(r.Height() - y, 0);
        else {
            // A row without a wanted height shares what is left with the rows below it.
            h = row.ideal >= 0 ? row.ideal : left / (n - i);
            h = std::clamp(std::max(h, row.minimum), 0, std::max(r.Height() - y, 0));
        }
        if (UiWindow *p = Pane(i)) p->Move({0, y, r.Width(), y + h});
        left -= h;
        y += h + kBar;
    }
}

int UiSplitter::RowOf(const UiWindow *w) const {
    for (; w; w = w->Parent())
        for (int i = 0; i < RowCount(); ++i)
            if (rows_[size_t(i)].pane && rows_[size_t(i)].pane == w->Handle()) return i;
    return -1;
}

bool UiSplitter::FocusPane(UiWindow *w) {
    int row = RowOf(w);
    if (row < 0) return false;
    active_ = row;
    focus_shown_ = true;
    if (UiApp *app = CurrentUi()) app->SetFocus(Pane(row));
    return true;
}

int64_t UiSplitter::OnMessage(const UiEvent &event) {
    if (event.message == UI_SIZE) RecalcLayout();
    return UiWindow::OnMessage(event);
}
