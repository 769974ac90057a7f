// The editable grid (its in-place editor over a cell and the commit that tells the parent), the
// order dialog of an application's library codes, and the find dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/registrar/tables/grid_dialogs.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"

namespace {

/// A window with the grid as its child, recording the grid's 1124 and passed-on double clicks.
class GridParent : public UiWindow {
public:
    GridParent() : UiWindow(UiKind::Window) {}
    std::vector<std::pair<int, int>> changed;
    int doubleClicks = 0;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == kMsgFlexCellChanged) changed.push_back({int(event.wparam), int(event.lparam)});
        if (event.message == UI_LBUTTONDBLCLK) ++doubleClicks;
        return UiWindow::OnMessage(event);
    }
};

class GridDialogs : public TablesUiTest {
protected:
    void SetUp() override {
        TablesUiTest::SetUp();
        ASSERT_TRUE(parent.Create(nullptr, 0, {0, 0, 600, 400}, "Page"));
        ASSERT_TRUE(grid.Create(&parent, 7100, {10, 10, 410, 310}));
        grid.AddColumn("Library", 80);
        grid.AddColumn("registrar", 100);
        grid.AddRow({"KVL01", "ab  "});
        grid.AddRow({"KVL02", "cd"});
    }
    void TearDown() override {
        grid.Destroy();
        parent.Destroy();
        TablesUiTest::TearDown();
    }
    /// A double click in the middle of the cell.
    void DoubleClickCell(int row, int column) {
        int x = 0, y = 0;
        grid.CellPoint(row, column, &x, &y);
        app->DoubleClick(&grid, x, y);
    }
    GridParent parent;
    CEditFlexGrid grid;
};

TEST_F(GridDialogs, TheEditorOpensOverACellAndCommitsOnlyAChange) {
    // The heading row opens nothing.
    app->DoubleClick(&grid, 30, 5);
    EXPECT_FALSE(grid.edit.Exists() && grid.edit.Visible());
    DoubleClickCell(0, 1);
    ASSERT_TRUE(grid.edit.Visible());
    EXPECT_EQ(grid.edit.Text(), "ab");
    UiRect row;
    grid.RowRect(0, &row);
    EXPECT_EQ(grid.edit.Rect(), (UiRect{80 - 1, row.top - 1, 80 + 100, row.top - 1 + row.Height() + 1}));
    // Unchanged (the cell differs only by trailing blanks): nothing written, no 1124.
    app->MouseDown(&grid, 5, 100);
    EXPECT_FALSE(grid.edit.Visible());
    EXPECT_TRUE(parent.changed.empty());
    EXPECT_EQ(grid.CellText(0, 1), "ab  ");
    // A change is written and told on scrolling.
    DoubleClickCell(1, 1);
    grid.edit.SetText("xy");
    app->Send(&grid, UI_VSCROLL, UI_SB_LINEDOWN, 0);
    EXPECT_EQ(grid.CellText(1, 1), "xy");
    EXPECT_EQ(parent.changed, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(grid.editRow, -1);
    // Editing off: the parent gets the double click instead.
    grid.SetEditingEnabled(0);
    DoubleClickCell(0, 1);
    EXPECT_EQ(parent.doubleClicks, 1);
    EXPECT_FALSE(grid.edit.Visible());
}

/// The per-library page as the order dialog sees it.
struct FakePage : ChangeOrderPage {
    int column = 1;
    UiWindow *grid = nullptr;
    std::vector<std::string> names{"registrar", "lender"};
    std::vector<std::vector<std::string>> codes{{"KVL01", "KVL02", "KVL03"}, {"KVL09"}};
    int modified = 0;
    int CurrentColumn() const override { return column; }
    int ClickX() const override { return 120; }
    UiWindow *Grid() override { return grid; }
    const std::vector<std::string> &ApplicationNames() const override { return names; }
    std::vector<std::vector<std::string>> &ApplicationCodes() override { return codes; }
    void SetModified(bool changed) override { modified += changed ? 1 : 0; }
};

TEST_F(GridDialogs, OrderDialogMovesCodesAndMarksThePageAtOnce) {
    FakePage page;
    page.grid = &grid;
    {
        ChangeOrderDlg dlg;
        dlg.page = &page;
        int end = driver->RunModal(dlg, &parent, [&](UiTestDriver &d) {
            EXPECT_FALSE(d.Enabled(ChangeOrderDlg::kCmdUp));
            EXPECT_TRUE(d.Enabled(ChangeOrderDlg::kCmdDown));
            d.Press(ChangeOrderDlg::kCmdDown);
            EXPECT_EQ(dlg.workingCodes, (std::vector<std::string>{"KVL02", "KVL01", "KVL03"}));
            EXPECT_EQ(dlg.list->Selection(), 1);
            EXPECT_TRUE(d.Enabled(ChangeOrderDlg::kCmdUp));
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(end, IDCANCEL);
    }
    EXPECT_EQ(page.codes[0], (std::vector<std::string>{"KVL01", "KVL02", "KVL03"}));
    EXPECT_EQ(page.modified, 1) << "the page stays marked changed";
    {
        ChangeOrderDlg dlg;
        dlg.page = &page;
        driver->RunModal(dlg, &parent, [&](UiTestDriver &d) {
            d.Press(ChangeOrderDlg::kCmdDown);
            d.Press(ChangeOrderDlg::kCmdDown);
            EXPECT_FALSE(d.Enabled(ChangeOrderDlg::kCmdDown));
            d.Press(IDOK);
        });
    }
    EXPECT_EQ(page.codes[0], (std::vector<std::string>{"KVL02", "KVL03", "KVL01"}));
    // One code: both buttons stay off; OK keeps the order.
    page.column = 2;
    {
        ChangeOrderDlg dlg;
        dlg.page = &page;
        EXPECT_EQ(driver->RunModal(dlg, &parent, [&](UiTestDriver &d) {
            EXPECT_FALSE(d.Enabled(ChangeOrderDlg::kCmdUp));
            EXPECT_FALSE(d.Enabled(ChangeOrderDlg::kCmdDown));
            d.Press(IDOK);
        }), IDOK);
    }
    EXPECT_EQ(page.codes[1], (std::vector<std::string>{"KVL09"}));
}

TEST_F(GridDialogs, OrderDialogForNoApplicationColumnOpensNothing) {
    FakePage page;
    for (int column : {0, 3}) {
        page.column = column;
        ChangeOrderDlg dlg;
        dlg.page = &page;
        bool ran = false;
        EXPECT_EQ(driver->RunModal(dlg, &parent, [&](UiTestDriver &) { ran = true; }), IDCANCEL) << column;
        EXPECT_FALSE(ran);
    }
    EXPECT_EQ(page.modified, 0);
}

TEST_F(GridDialogs, FindDialogStartsWithFindNextOffUntilTyping) {
    FindDlg dlg(&parent);
    int end = driver->RunModal(dlg, &parent, [&](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_EQ(d.Checked(FindDlg::kCaseId), 0);
        EXPECT_EQ(d.Checked(FindDlg::kWholeId), 0);
        d.TypeInto(FindDlg::kTextId, "ab");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(FindDlg::kWholeId);
        d.Press(IDOK);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(dlg.findText, "ab");
    EXPECT_EQ(dlg.matchCase, 0);
    EXPECT_EQ(dlg.wholeString, 1);
}

}  // namespace
