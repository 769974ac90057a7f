// A grid of rows with a current cell: besides the focused row a current column (in the
// header's display order), drawn sunken, moved with Left and Right; a second click on it or
// Return asks the owner to edit it (LVN_BEGINLABELEDIT); an in-place editor placed exactly
// over a cell; rows marked by their item data in two colours; rows dragged when the owner
// allows it (1340 may it start, 1339 may it drop, 1338 move it).
#pragma once

#include "client/controls/float_editors.h"
#include "client/ui/grid.h"

constexpr int kMsgGridMoveRow = 1338, kMsgGridMayDrop = 1339, kMsgGridMayDrag = 1340;
/// The item-changed notification (UI_NOTIFY with a ListDisplayInfo): a row's check box was
/// toggled by the user; row is the item, column 0.
constexpr int kLvnItemChanged = -101;
constexpr int64_t kMarkData1 = 99999, kMarkData2 = 99998;

class AGridListCtrl : public UiGrid {
public:
    AGridListCtrl() = default;
    void SetDragAllowed(bool on) { drag_allowed_ = on; }
    void SetMarkColour1(uint32_t colour) { mark1_ = colour; }
    void SetMarkColour2(uint32_t colour) { mark2_ = colour; }
    // The print-form designer's names of the same settings: the marker rows (item data
    // kMarkData1) in the split colour, the address rows (kMarkData2) in the address colour.
    void SetSplitColour(uint32_t colour) { SetMarkColour1(colour); }
    void SetAddressColour(uint32_t colour) { SetMarkColour2(colour); }
    void EnableDrag(bool on) { SetDragAllowed(on); }
    /// The user's toggle of a row's check box (a click on it, Space on the focused row): the
    /// box changes and the owner gets kLvnItemChanged.
    void ToggleRowCheck(int row);
    /// Report view without label editing, full-row select and grid lines: 1.
    int InitGrid();
    /// 1 when the editor now lies over the cell; 0 for a row that cannot be shown, a column
    /// not there or 4 pixels wide or narrower (the editor stays where it was).
    int PlaceEditor(UiWindow *editor, int row, int column);
    /// A left click inside the cell (the second pixel from its left, above the row's bottom).
    void ClickCell(int row, int column);
    /// Scrolls the column (display position) into view; true when it scrolled.
    bool EnsureColumnVisible(int position);
    /// The list's begin-drag of a row: asks the owner (1340) when dragging is allowed.
    void BeginRowDrag(int row);
    /// The button released at the client point (over_grid false: elsewhere on the screen).
    void EndRowDrag(int x, int y, bool over_grid);
    bool Dragging() const { return dragging_; }
    /// Whether the current cell of the focused row was drawn sunken at the last paint.
    bool DrewSunkenCell() const { return drew_sunken_; }

    uint32_t RowTextColour(int row) const override;
    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void BeginEdit(int row, int column);
    void InvalidateRow(int row);
    void Paint();
    bool drag_allowed_ = false;
    bool custom_drawing_ = true;
    bool dragging_ = false;
    int dragged_row_ = -1;
    uint32_t mark1_ = 0x0000FF, mark2_ = 0x1EFF00;  // RGB(255,0,0), RGB(0,255,30)
    bool drew_sunken_ = false;
};
