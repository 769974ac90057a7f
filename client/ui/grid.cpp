/*
 * Keeps the grid's model and works out where its rows and cells lie. Titles, widths and cell texts
 * go by column index, while order_ lists those indexes by display position, so reordering columns
 * moves no data. Rows, their data and their check marks are parallel vectors, and each row holds
 * one cell per column. Most setters end in Changed, which passes the news to the back end. The
 * geometry methods share scroll_x_ and top_row_, which turn grid positions into client
 * coordinates.
 */
#include "client/ui/grid.h"

#include <algorithm>

int UiGrid::AddColumn(const std::string &title, int width) {
    titles_.push_back(title);
    widths_.push_back(std::max(width, 0));
    order_.push_back(int(titles_.size()) - 1);
    // Rows already there get an empty cell for the new column, so CellText can index a row with a
    // valid column number.
    for (auto &r : rows_) r.resize(titles_.size());
    Changed(UiChange::Items);
    return int(titles_.size()) - 1;
}

int UiGrid::ColumnWidth(int index) const {
    return index >= 0 && index < ColumnCount() ? widths_[size_t(index)] : 0;
}

void UiGrid::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= ColumnCount()) return;
    widths_[size_t(index)] = std::max(width, 0);
    Changed(UiChange::Items);
}

bool UiGrid::SetColumnOrder(const std::vector<int> &order) {
    // The sorted copy must read 0, 1, 2 and so on. {2, 0, 1} passes and {0, 0, 1} fails at the
    // second entry; {0, 1} for three columns passes the loop and is refused by the size check.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != int(i)) return false;
    if (sorted.size() != titles_.size()) return false;
    order_ = order;
    Changed(UiChange::Items);
    return true;
}

int UiGrid::OrderToIndex(int position) const {
    return position >= 0 && position < int(order_.size()) ? order_[size_t(position)] : -1;
}

int UiGrid::IndexToOrder(int index) const {
    // With order_ {2, 0, 1}, column 0 stands at position 1.
    auto it = std::find(order_.begin(), order_.end(), index);
    return it == order_.end() ? -1 : int(it - order_.begin());
}

int UiGrid::AddRow(const std::vector<std::string> &cells, int64_t data) {
    rows_.push_back(cells);
    // Missing cells become empty texts and surplus ones are cut off.
    rows_.back().resize(titles_.size());
    data_.push_back(data);
    checked_.push_back(0);
    Changed(UiChange::Items);
    return int(rows_.size()) - 1;
}

void UiGrid::ClearColumns() {
    titles_.clear();
    widths_.clear();
    order_.clear();
    // The rows themselves stay, with their data and check marks; AddColumn gives them cells again.
    for (auto &cells : rows_) cells.clear();
    current_ = -1;
    scroll_x_ = 0;
    Changed(UiChange::Items);
}

void UiGrid::SetCheckBoxes(bool on) {
    check_boxes_ = on;
    if (!on) std::fill(checked_.begin(), checked_.end(), 0);
    Changed(UiChange::Items);
}

bool UiGrid::RowChecked(int row) const {
    return check_boxes_ && row >= 0 && row < RowCount() && checked_[size_t(row)];
}

void UiGrid::SetRowChecked(int row, bool on) {
    if (!check_boxes_ || row < 0 || row >= RowCount()) return;
    checked_[size_t(row)] = on;
    Changed(UiChange::Check);
}

void UiGrid::ClearRows() {
    rows_.clear();
    data_.clear();
    checked_.clear();
    focused_ = -1;
    top_row_ = 0;
    Changed(UiChange::Items);
}

std::string UiGrid::CellText(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return "";
    return rows_[size_t(row)][size_t(column)];
}

void UiGrid::SetCellText(int row, int column, const std::string &text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return;
    rows_[size_t(row)][size_t(column)] = text;
    Changed(UiChange::Items);
}

int64_t UiGrid::RowData(int row) const { return row >= 0 && row < RowCount() ? data_[size_t(row)] : 0; }

void UiGrid::SetFocusedRow(int row) {
    focused_ = row >= 0 && row < RowCount() ? row : -1;
    Changed(UiChange::Selection);
}

void UiGrid::SetCurrentColumn(int position) {
    // A display position, not a column index: after a reorder the same position stands for
    // whichever column moved there.
    current_ = position >= 0 && position < ColumnCount() ? position : -1;
    Changed(UiChange::Selection);
}

uint32_t UiGrid::RowTextColour(int) const { return 0; }
uint32_t UiGrid::RowBackColour(int) const { return 0xFFFFFF; }
uint32_t UiGrid::CurrentCellColour(int) const { return 0xC0C0C0; }

void UiGrid::ScrollHorizontally(int dx) {
    int total = 0;
    for (int w : widths_) total += w;
    // Columns of 500 in a grid 300 wide scroll from 0 to 200. The inner max keeps the upper bound
    // from going below 0, which std::clamp does not allow.
    scroll_x_ = std::clamp(scroll_x_ + dx, 0, std::max(total - Rect().Width(), 0));
    Changed(UiChange::Items);
}

bool UiGrid::RowRect(int row, UiRect *rect) const {
    if (row < 0 || row >= RowCount()) return false;
    int total = 0;
    for (int w : widths_) total += w;
    // With top_row_ 3, row 5 starts at 20 + 2 * 20 = 60.
    int top = kHeaderHeight + (row - top_row_) * kRowHeight;
    *rect = {-scroll_x_, top, total - scroll_x_, top + kRowHeight};
    return true;
}

bool UiGrid::EnsureRowVisible(int row) {
    if (row < 0 || row >= RowCount()) return false;
    // Whole rows only, and at least one: a height of 130 shows (130 - 20) / 20 = 5, so row 9 makes
    // row 5 the top one.
    int shown = std::max((Rect().Height() - kHeaderHeight) / kRowHeight, 1);
    if (row < top_row_) top_row_ = row;
    else if (row >= top_row_ + shown) top_row_ = row - shown + 1;
    return true;
}

void UiGrid::ColumnSpan(int index, int *x, int *width) const {
    *x = 0;
    *width = ColumnWidth(index);
    for (int c : order_) {
        if (c == index) return;
        *x += widths_[size_t(c)];
    }
}

void UiGrid::HitTest(int x, int y, int *row, int *column) const {
    *row = -1;
    *column = -1;
    // Without this test y = 10 would divide to 0 and hit the top row through the header.
    if (y < kHeaderHeight) return;
    int r = top_row_ + (y - kHeaderHeight) / kRowHeight;
    if (r < 0 || r >= RowCount()) return;
    int left = -scroll_x_;
    for (int c : order_) {
        int w = widths_[size_t(c)];
        // The right edge belongs to the next column, and a column of width 0 is never hit.
        if (x >= left && x < left + w) {
            *row = r;
            *column = c;
            return;
        }
        left += w;
    }
}

void UiGrid::CellPoint(int row, int column, int *x, int *y) const {
    int left, w;
    ColumnSpan(column, &left, &w);
    UiRect r{};
    RowRect(row, &r);
    // The second pixel inside the cell's left edge, one pixel above the row's bottom.
    *x = left - scroll_x_ + 2;
    *y = r.bottom - 1;
}

void UiGrid::Changed(UiChange what) {
    // A grid can be filled before its window exists; nothing is announced then.
    if (Exists() && CurrentUi()) CurrentUi()->Changed(*this, what);
}
