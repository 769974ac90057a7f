// The grid list: clicks and the current cell, Left and Right in display order, the edit
// request, placing an editor, the marked rows and the row drag asked of the owner.
#include <gtest/gtest.h>

#include "client/controls/grid_list.h"
#include "client/controls/tests/controls_support.h"

namespace {

using GridListTest = ControlsTest;

// A dialog owning a grid; it records the edit requests and answers the drag messages.
class GridOwner : public UiDialog {
public:
    GridOwner() : UiDialog(7000) {}
    struct Edit { int row, column; std::string text; };
    std::vector<Edit> edits;
    std::vector<std::pair<int, int64_t>> drags;  // message, first argument
    std::vector<int> toggled;                    // rows whose check box the user toggled
    int64_t drag_answer = 1, drop_answer = 1;
    AGridListCtrl grid;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == UI_NOTIFY && event.lparam > 0x10000) {
            auto *info = reinterpret_cast<const ListDisplayInfo *>(event.lparam);
            if (info->code == kLvnBeginLabelEdit && info->sender == &grid)
                edits.push_back({info->row, info->column, info->text ? info->text : ""});
            if (info->code == kLvnItemChanged && info->sender == &grid)
                toggled.push_back(info->row);
            return 0;
        }
        if (event.message == kMsgGridMayDrag) { drags.push_back({event.message, event.wparam}); return drag_answer; }
        if (event.message == kMsgGridMayDrop) { drags.push_back({event.message, event.lparam}); return drop_answer; }
        if (event.message == kMsgGridMoveRow) { drags.push_back({event.message, event.lparam}); return 0; }
        return UiDialog::OnMessage(event);
    }

protected:
    bool OnInitDialog() override {
        grid.Create(this, 7100, {10, 10, 250, 110}, "", UI_TABSTOP);
        grid.InitGrid();
        grid.AddColumn("Name", 100);
        grid.AddColumn("Code", 60);
        grid.AddColumn("Note", 120);
        grid.AddColumn("Tiny", 4);
        grid.AddRow({"Austen", "A1", "first", ""});
        grid.AddRow({"Bronte", "B2", "second", ""}, kMarkData1);
        grid.AddRow({"Carroll", "C3", "third", ""}, kMarkData2);
        return true;
    }
};

TEST_F(GridListTest, CheckBoxesToggledByClickAndSpace) {
    GridOwner owner;
    ASSERT_TRUE(driver->Open(owner));
    AGridListCtrl &grid = owner.grid;
    grid.SetCheckBoxes(true);
    EXPECT_FALSE(grid.RowChecked(0));
    // A click on the first column's box toggles and tells the owner; no edit is asked for.
    int x, y;
    grid.CellPoint(1, 0, &x, &y);
    app->MouseDown(&grid, 4, y);
    EXPECT_TRUE(grid.RowChecked(1));
    EXPECT_EQ(grid.FocusedRow(), 1);
    app->MouseDown(&grid, 4, y);
    EXPECT_FALSE(grid.RowChecked(1));
    EXPECT_TRUE(owner.edits.empty());
    // Beside the box: a plain click.
    grid.ClickCell(2, 1);
    EXPECT_FALSE(grid.RowChecked(2));
    driver->PressKey(VK_SPACE);
    EXPECT_TRUE(grid.RowChecked(2));
    EXPECT_EQ(owner.toggled, (std::vector<int>{1, 1, 2}));
    // The program's own changes tell nothing.
    grid.SetRowChecked(0, true);
    EXPECT_EQ(owner.toggled.size(), 3u);
    grid.ClearColumns();
    EXPECT_EQ(grid.ColumnCount(), 0);
    EXPECT_EQ(grid.RowCount(), 3);
    grid.AddColumn("Label", 80);
    EXPECT_EQ(grid.CellText(0, 0), "");
    EXPECT_TRUE(grid.RowChecked(0));
    grid.SetCheckBoxes(false);
    EXPECT_FALSE(grid.RowChecked(0));
}

void CellCentre(const UiGrid &g, int row, int column, int *x, int *y) { g.CellPoint(row, column, x, y); }

TEST_F(GridListTest, ClicksKeysAndTheEditRequest) {
    GridOwner owner;
    ASSERT_TRUE(driver->Open(owner));
    AGridListCtrl &grid = owner.grid;
    // Below the last row: nothing changes.
    app->MouseDown(&grid, 20, UiGrid::kHeaderHeight + 5 * UiGrid::kRowHeight);
    EXPECT_EQ(grid.FocusedRow(), -1);
    EXPECT_EQ(grid.CurrentColumn(), -1);
    // A first click selects; a second one on the current cell asks once for an edit.
    grid.ClickCell(1, 1);
    EXPECT_EQ(grid.FocusedRow(), 1);
    EXPECT_EQ(grid.CurrentColumn(), 1);
    EXPECT_TRUE(owner.edits.empty());
    grid.ClickCell(1, 1);
    ASSERT_EQ(owner.edits.size(), 1u);
    EXPECT_EQ(owner.edits[0].row, 1);
    EXPECT_EQ(owner.edits[0].column, 1);
    EXPECT_EQ(owner.edits[0].text, "B2");
    // Another row: only selected.
    grid.ClickCell(2, 1);
    EXPECT_EQ(owner.edits.size(), 1u);
    EXPECT_EQ(grid.FocusedRow(), 2);

    // Left from the first column: no current cell; Right brings the first back.
    grid.SetCurrentColumn(0);
    driver->PressKey(VK_LEFT);
    EXPECT_EQ(grid.CurrentColumn(), -1);
    app->Paint(&grid);
    EXPECT_FALSE(grid.DrewSunkenCell());
    driver->PressKey(VK_RETURN);  // no current cell: no request, the key taken all the same
    EXPECT_EQ(owner.edits.size(), 1u);
    EXPECT_FALSE(owner.Ended());
    driver->PressKey(VK_RIGHT);
    EXPECT_EQ(grid.CurrentColumn(), 0);
    app->Paint(&grid);
    EXPECT_TRUE(grid.DrewSunkenCell());
    for (int i = 0; i < 6; ++i) driver->PressKey(VK_RIGHT);
    EXPECT_EQ(grid.CurrentColumn(), 3);  // stays on the last

    // Reordered headers: the keys follow the display order, requests carry the index.
    ASSERT_TRUE(grid.SetColumnOrder({2, 0, 1, 3}));
    grid.SetCurrentColumn(0);
    driver->PressKey(VK_RIGHT);
    driver->PressKey(VK_RETURN);
    ASSERT_EQ(owner.edits.size(), 2u);
    EXPECT_EQ(owner.edits[1].column, 0);
    EXPECT_EQ(owner.edits[1].text, "Carroll");
    EXPECT_FALSE(grid.SetColumnOrder({0, 0, 1, 2}));

    // Marked rows.
    EXPECT_EQ(grid.RowTextColour(1), 0x0000FFu);
    EXPECT_EQ(grid.RowTextColour(2), 0x1EFF00u);
    grid.SetMarkColour1(0x123456);
    EXPECT_EQ(grid.RowTextColour(1), 0x123456u);
    EXPECT_EQ(grid.RowTextColour(0), 0u);
    owner.Destroy();
}

TEST_F(GridListTest, EditorsArePlacedOverCellsAndDragsAskTheOwner) {
    GridOwner owner;
    ASSERT_TRUE(driver->Open(owner));
    AGridListCtrl &grid = owner.grid;
    FloatEdit edit;
    ASSERT_TRUE(edit.Create(&grid, 7101, {1, 1, 2, 2}));
    EXPECT_EQ(grid.PlaceEditor(&edit, 1, 3), 0);  // 4 pixels wide
    EXPECT_EQ(edit.Rect(), (UiRect{1, 1, 2, 2}));
    EXPECT_EQ(grid.PlaceEditor(&edit, 7, 1), 0);  // no such row
    EXPECT_EQ(grid.PlaceEditor(&edit, 1, 4), 0);  // no such column
    ASSERT_EQ(grid.PlaceEditor(&edit, 1, 1), 1);
    UiRect row;
    grid.RowRect(1, &row);
    EXPECT_EQ(edit.Rect(), (UiRect{100 + row.left + 1, row.top, 100 + row.left + 1 + 60, row.bottom}));
    FloatCombo combo;
    ASSERT_TRUE(combo.Create(&grid, 7102, {0, 0, 1, 1}));
    ASSERT_EQ(grid.PlaceEditor(&combo, 0, 0), 1);
    EXPECT_EQ(combo.Rect().Height(), UiGrid::kRowHeight + 100);
    // A cell partly out of view scrolls the grid: the third column ends beyond its width.
    ASSERT_EQ(grid.PlaceEditor(&edit, 0, 2), 1);
    EXPECT_GT(grid.ScrollX(), 0);
    EXPECT_LE(edit.Rect().right, grid.ClientRect().right);

    // Dragging: not allowed, nothing asked; the owner refusing: no drag.
    grid.BeginRowDrag(0);
    EXPECT_TRUE(owner.drags.empty());
    grid.SetDragAllowed(true);
    owner.drag_answer = 0;
    grid.BeginRowDrag(0);
    EXPECT_FALSE(grid.Dragging());
    EXPECT_EQ(owner.drags.size(), 1u);
    owner.drag_answer = 1;
    owner.drags.clear();
    grid.BeginRowDrag(0);
    EXPECT_TRUE(grid.Dragging());
    int x, y;
    CellCentre(grid, 2, 0, &x, &y);
    grid.EndRowDrag(x, y, true);
    EXPECT_FALSE(grid.Dragging());
    EXPECT_EQ(owner.drags, (std::vector<std::pair<int, int64_t>>{{kMsgGridMayDrag, 0}, {kMsgGridMayDrop, 2}, {kMsgGridMoveRow, 2}}));
    owner.drags.clear();
    owner.drop_answer = 0;
    grid.BeginRowDrag(1);
    grid.EndRowDrag(x, y, true);
    EXPECT_EQ(owner.drags.back().first, kMsgGridMayDrop);  // refused: no move
    owner.Destroy();
}

}  // namespace
