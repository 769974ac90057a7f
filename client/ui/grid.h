// The grid widget of the interface: columns with titles and widths in a display order the
// user may change, rows of cell texts with a number of their own (item data), a focused row,
// a current column, horizontal scrolling and the geometry of rows and cells for hit tests;
// optionally a check box per row, drawn at the left of the first column shown.
// The headless back end keeps it as the model; the wx back end shows it as a wxGrid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/ui.h"

/// What a grid hears of its header: UI_NOTIFY with wparam 0 and lparam a pointer to this, valid
/// while the message is handled. A right click on a heading (the screen point) or a heading's
/// width changed by the user (the column, the model's width already changed).
struct UiHeaderNotice {
    int code = 0;
    int column = -1;
    int screen_x = 0, screen_y = 0;
};
constexpr int kUiHeaderRightClick = -5, kUiHeaderWidthChanged = -321;

class UiGrid : public UiWindow {
public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kRowHeight = 20;
    /// The width of a row's check box at the left of the first column shown.
    static constexpr int kCheckWidth = 16;

    UiGrid() : UiWindow(UiKind::Grid) {}

    int AddColumn(const std::string &title, int width);
    int ColumnCount() const { return int(titles_.size()); }
    const std::string &ColumnTitle(int index) const { return titles_[size_t(index)]; }
    int ColumnWidth(int index) const;
    void SetColumnWidth(int index, int width);
    /// Column indexes in display order.
    const std::vector<int> &ColumnOrder() const { return order_; }
    /// A permutation of the column indexes (the user dragged a header); another list is refused.
    bool SetColumnOrder(const std::vector<int> &order);
    int OrderToIndex(int position) const;
    int IndexToOrder(int index) const;

    /// Removes every column (and the cell texts of every row).
    void ClearColumns();
    int AddRow(const std::vector<std::string> &cells, int64_t data = 0);
    void ClearRows();
    /// A check box per row (off: none shown, every row unchecked).
    void SetCheckBoxes(bool on);
    bool CheckBoxes() const { return check_boxes_; }
    bool RowChecked(int row) const;
    void SetRowChecked(int row, bool on);
    int RowCount() const { return int(rows_.size()); }
    std::string CellText(int row, int column) const;
    void SetCellText(int row, int column, const std::string &text);
    int64_t RowData(int row) const;

    int FocusedRow() const { return focused_; }
    /// The row focused and selected (single selection); -1 none.
    void SetFocusedRow(int row);
    /// A display position or -1; what the back end shows as the current cell.
    int CurrentColumn() const { return current_; }
    void SetCurrentColumn(int position);
    /// The text colour of a row (0x00BBGGRR); black unless a subclass marks it.
    virtual uint32_t RowTextColour(int row) const;
    /// The background of a row; white unless a subclass marks it.
    virtual uint32_t RowBackColour(int row) const;
    /// The background of the current cell of the focused row; the button face (192,192,192)
    /// unless a subclass paints it otherwise.
    virtual uint32_t CurrentCellColour(int row) const;

    int ScrollX() const { return scroll_x_; }
    void ScrollHorizontally(int dx);
    int TopRow() const { return top_row_; }
    /// The row's bounds in client coordinates (all columns); false for no such row.
    bool RowRect(int row, UiRect *rect) const;
    /// Scrolls vertically until the row shows (partly is enough); false for no such row.
    bool EnsureRowVisible(int row);
    /// The left x of the column (display order, before scrolling) and its width.
    void ColumnSpan(int index, int *x, int *width) const;
    /// The row and column index under the client point; row -1 when no row is there.
    void HitTest(int x, int y, int *row, int *column) const;
    /// A client point inside the cell (for a back end's click on it).
    void CellPoint(int row, int column, int *x, int *y) const;

private:
    void Changed(UiChange what);
    std::vector<std::string> titles_;
    std::vector<int> widths_, order_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<int64_t> data_;
    std::vector<char> checked_;
    bool check_boxes_ = false;
    int focused_ = -1, current_ = -1;
    int scroll_x_ = 0, top_row_ = 0;
};
