// The grid list control: the gestures that ask for an edit, the selection position, the
// placement of an editor, the deactivated-line colours and their cache, the line commands,
// the context menu by position and the heading notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "apps/registrar/tables/cell_editors.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"
#include "client/controls/masked_edit.h"
#include "client/frame/status_bar.h"

namespace fs = std::filesystem;

namespace {

using GridListCtrl = TablesUiTest;

class RecordingBar : public AStatusBar {
public:
    RecordingBar() : AStatusBar(nullptr) {}
    std::vector<std::string> texts;
    void SetMessageText(const std::string &utf8) override { texts.push_back(utf8); }
};

// Client points: the header is 20 high, a line 20; the columns 60, 120 and 100 wide.
constexpr int kLine0 = 30, kLine1 = 50, kLine2 = 70, kBelow = 95;
constexpr int kCol0 = 10, kCol1 = 70, kCol2 = 190;
constexpr int kF2 = 0x71;

TEST_F(GridListCtrl, GesturesAskForAnEditOnlyOnTheCurrentCellOfTheFocusedLine) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    CGridListCtrl &list = host.list;
    Fill(list);

    // The first click on a line only selects it and makes the column current.
    ClickAt(list, kCol1, kLine1);
    EXPECT_EQ(list.FocusedRow(), 1);
    EXPECT_EQ(list.CurrentColumn(), 1);
    EXPECT_TRUE(host.Begins().empty());
    // The second click on the same cell asks for it.
    ClickAt(list, kCol1, kLine1);
    ASSERT_EQ(host.Begins().size(), 1u);
    EXPECT_EQ(host.Begins()[0].line, 1);
    EXPECT_EQ(host.Begins()[0].column, 1);
    EXPECT_EQ(host.Begins()[0].text, "Beta");

    // The first column: outside its label (the item's gap at its left) no edit, on it one.
    ClickAt(list, kCol0, kLine1);  // the column becomes current: no edit yet
    EXPECT_EQ(list.CurrentColumn(), 0);
    ClickAt(list, 1, kLine1);
    EXPECT_EQ(host.Begins().size(), 1u);
    list.EditCell(1, 0);  // two pixels in: on the label
    ASSERT_EQ(host.Begins().size(), 2u);
    EXPECT_EQ(host.Begins()[1].column, 0);

    // Enter and F2 ask while a current column exists; the Enter that asks does not also press
    // the dialog's default button.
    Key(VK_RETURN);
    Key(kF2);
    EXPECT_EQ(host.Begins().size(), 4u);
    EXPECT_FALSE(host.Ended());
    // Left from the first column leaves none: no frame, Enter and F2 do nothing.
    Key(VK_LEFT);
    EXPECT_EQ(list.CurrentColumn(), -1);
    Key(VK_LEFT);
    EXPECT_EQ(list.CurrentColumn(), -1);
    Key(VK_RETURN);
    Key(kF2);
    EXPECT_EQ(host.Begins().size(), 4u);
    // Right up to the last column, which it keeps.
    for (int i = 0; i < 5; ++i) Key(VK_RIGHT);
    EXPECT_EQ(list.CurrentColumn(), 2);

    // A click below the last line does nothing at all.
    size_t positions = host.log.positions.size();
    ClickAt(list, kCol2, kBelow);
    EXPECT_EQ(list.FocusedRow(), 1);
    EXPECT_EQ(list.CurrentColumn(), 2);
    EXPECT_EQ(host.log.positions.size(), positions);
    EXPECT_EQ(host.Begins().size(), 4u);

    // While the table keeps columns out of its list, Enter does not ask, F2 and the second click do.
    CTableUtil::Instance().allColumnsInList = 0;
    Key(VK_RETURN);
    EXPECT_EQ(host.Begins().size(), 4u);
    Key(kF2);
    ClickAt(list, kCol2, kLine1);
    EXPECT_EQ(host.Begins().size(), 6u);
    host.Destroy();
}

TEST_F(GridListCtrl, SelectingALineTellsTheOwnerWhereItStands) {
    PageOwner host;
    ASSERT_TRUE(driver->Open(host));
    CGridListCtrl &list = host.list;
    list.AddRow({"only", "", ""}, 0);
    ClickAt(list, kCol0, kLine0);
    Fill(list);
    list.SetFocusedRow(-1);
    ClickAt(list, kCol0, kLine0);
    ClickAt(list, kCol0, kLine2);
    ClickAt(list, kCol0, kLine1);
    Key(VK_UP);
    EXPECT_EQ(host.log.positions, (std::vector<int>{kPositionOnly, kPositionFirst, kPositionLast, kPositionOther,
                                                    kPositionFirst}));
    // A page gets no table calls and no begin-edit for Enter is refused to it.
    list.SetCurrentColumn(1);
    Key(VK_RETURN);
    EXPECT_EQ(host.Begins().size(), 1u);
    host.Destroy();
}

TEST_F(GridListCtrl, PlacesAnEditorOverTheCell) {
    PageOwner host;
    ASSERT_TRUE(driver->Open(host));
    CGridListCtrl &list = host.list;
    Fill(list);
    CFloatCombo combo;
    CFlyingEdit edit;
    ASSERT_TRUE(combo.Create(&list, 7703, {0, 0, 1, 1}));
    ASSERT_TRUE(edit.Create(&list, CFlyingEdit::kId, {0, 0, 1, 1}));

    EXPECT_EQ(list.PlaceEditor(&edit, 1, 1), 1);
    EXPECT_EQ(edit.Rect(), (UiRect{61, 40, 181, 60}));
    // A combo: 100 higher for its list, and over a column narrower than 30 also 25 wider.
    list.SetColumnWidth(0, 25);
    EXPECT_EQ(list.PlaceEditor(&combo, 2, 0), 1);
    EXPECT_EQ(combo.Rect(), (UiRect{1, 60, 1 + 25 + 25, 80 + 100}));
    EXPECT_EQ(list.PlaceEditor(&combo, 0, 1), 1);
    EXPECT_EQ(combo.Rect(), (UiRect{26, 20, 146, 140}));
    // Clipped at the list's right edge.
    list.SetColumnWidth(0, 60);
    list.SetColumnWidth(2, 400);
    EXPECT_EQ(list.PlaceEditor(&edit, 0, 2), 1);
    EXPECT_EQ(edit.Rect().right, list.ClientRect().right);
    EXPECT_EQ(list.ScrollX(), 180);  // scrolled so that the column starts at the left edge
    // A column of 4 pixels, a line or a column that is not there: refused, nothing moved.
    list.SetColumnWidth(1, 4);
    UiRect before = edit.Rect();
    EXPECT_EQ(list.PlaceEditor(&edit, 0, 1), 0);
    EXPECT_EQ(list.PlaceEditor(&edit, 7, 0), 0);
    EXPECT_EQ(list.PlaceEditor(&edit, 0, 3), 0);
    EXPECT_EQ(edit.Rect(), before);
    EXPECT_EQ(list.ColumnPosition(2), 2);
    EXPECT_EQ(list.ColumnPosition(5), -1);
    EXPECT_EQ(list.EnsureColumnVisible(-1), 0);
    host.Destroy();
}

TEST_F(GridListCtrl, DeactivatedLinesTakeTheAdministrationColoursReadOnlyWhenTheFileChanges) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    CGridListCtrl &list = host.list;
    Fill(list);
    host.deactivated = {1};
    // No Overseer.ini: green on light yellow; the current cell of such a line light yellow too.
    EXPECT_EQ(list.RowTextColour(1), 0x008000u);
    EXPECT_EQ(list.RowBackColour(1), 0x80FFFFu);
    EXPECT_EQ(list.RowTextColour(0), 0u);
    EXPECT_EQ(list.RowBackColour(0), 0xFFFFFFu);
    EXPECT_EQ(list.CurrentCellColour(1), 0x80FFFFu);
    EXPECT_EQ(list.CurrentCellColour(0), 0xC0C0C0u);

    std::string path = MarkedLineColours::Path();
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "[TableMarkedLines]\nFgColor=255,000,000\nBkColor=000,000,255\n";
    int reads = CGridListCtrl::Colours().Reads();
    for (int i = 0; i < 20; ++i) app->Paint(&list);
    EXPECT_EQ(list.RowTextColour(1), 0x0000FFu);  // red
    EXPECT_EQ(list.RowBackColour(1), 0xFF0000u);  // blue
    EXPECT_EQ(CGridListCtrl::Colours().Reads(), reads + 1);  // once, not per drawn line

    std::ofstream(path) << "[TableMarkedLines]\nFgColor=000,000,300\n";
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    EXPECT_EQ(list.RowTextColour(1), 0x2C0000u);  // 300 cut to its low 8 bits
    EXPECT_EQ(list.RowBackColour(1), 0x80FFFFu);  // the key gone: the default
    EXPECT_EQ(CGridListCtrl::Colours().Reads(), reads + 2);
    fs::remove(path);
    EXPECT_EQ(list.RowTextColour(1), 0x008000u);

    // Another owner never marks a line.
    PageOwner page;
    ASSERT_TRUE(driver->Open(page));
    Fill(page.list);
    EXPECT_EQ(page.list.RowTextColour(1), 0u);
    EXPECT_EQ(MarkedLineColours::ParseColour("010,020,030"), 0x1E140Au);
    page.Destroy();
    host.Destroy();
}

TEST_F(GridListCtrl, LineCommandsGoToTheTableAndTheMenuFollowsItsState) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    CGridListCtrl &list = host.list;
    Fill(list);
    ClickAt(list, kCol0, kLine1);

    UiMenu menu;
    ASSERT_TRUE(list.BuildContextMenu(&menu));
    ASSERT_EQ(menu.items.size(), 10u);
    auto greyed = [&](size_t p) { return (menu.items[p].flags & MF_GRAYED) != 0; };
    EXPECT_TRUE(greyed(2));   // nothing copied yet
    EXPECT_FALSE(greyed(8));  // an active line may be deactivated
    EXPECT_TRUE(greyed(9));
    EXPECT_FALSE(greyed(6));

    // Ctrl+C through the table's accelerators: copied, then Paste is offered.
    host.accelerator = kCmdCopyLine;
    Key('C', UI_MOD_CTRL);
    EXPECT_EQ(list.copied, 1);
    ASSERT_TRUE(list.BuildContextMenu(&menu));
    EXPECT_FALSE(greyed(2));

    // The chosen item comes back as the command; the pop-up is shown at the cursor.
    app->QueuePopupMenuAnswer(kCmdDeactivateLine);
    app->Send(&list, UI_RBUTTONUP, 0, MakePointParam(kCol1, kLine1));
    ASSERT_EQ(app->ShownPopupMenus().size(), 1u);
    EXPECT_EQ(app->ShownPopupMenus()[0].items.size(), 10u);
    EXPECT_EQ(list.rightClickX, ScreenRect(list).left + kCol1);  // where the key bubble would show
    EXPECT_EQ(host.log.calls.back(), "deactivate 1");
    // A greyed item cannot be chosen; a right click below the lines shows no menu.
    app->QueuePopupMenuAnswer(kCmdActivateLine);  // greyed: the line is active
    app->Send(&list, UI_RBUTTONUP, 0, MakePointParam(kCol1, kLine1));
    EXPECT_EQ(std::count(host.log.calls.begin(), host.log.calls.end(), "activate 1"), 0);
    app->Send(&list, UI_RBUTTONUP, 0, MakePointParam(kCol1, kBelow));
    EXPECT_EQ(app->ShownPopupMenus().size(), 2u);
    host.deactivated = {1};
    ASSERT_TRUE(list.BuildContextMenu(&menu));
    EXPECT_TRUE(greyed(8));
    EXPECT_FALSE(greyed(9));

    // Read-only: the editing positions and both activation items greyed; the key only with
    // key columns while every column is in the list.
    host.readOnly = true;
    host.keyColumns = false;
    ASSERT_TRUE(list.BuildContextMenu(&menu));
    for (size_t p : {0, 1, 2, 3, 4, 8, 9, 6}) EXPECT_TRUE(greyed(p)) << p;

    host.log.calls.clear();
    list.rightClickX = 40;
    list.rightClickY = 50;
    for (int command : {kCmdDeleteLine, kCmdPasteLine, kCmdCutLine, kCmdInsertLine, kCmdShowKey, kCmdActivateLine})
        app->Send(&list, UI_COMMAND, MakeCommandParam(command, 0), 0);
    EXPECT_EQ(host.log.calls, (std::vector<std::string>{"delete", "paste", "cut", "insert", "bubble 1 40,50",
                                                        "activate 1"}));
    EXPECT_EQ(list.rightClickX, 0);
    // A line without cells takes neither activation command.
    list.AddRow({"", "", ""}, -1);
    list.SelectLine(3);
    host.log.calls.clear();
    app->Send(&list, UI_COMMAND, MakeCommandParam(kCmdDeactivateLine, 0), 0);
    EXPECT_TRUE(host.log.calls.empty());

    // The prompt of the item under the pointer on the main window's status line.
    RecordingBar bar;
    SetCurrentStatusBar(&bar);
    app->Send(&list, UI_MENUSELECT, kCmdCopyLine, 0);
    app->Send(&list, UI_MENUSELECT, 0, 0);
    SetCurrentStatusBar(nullptr);
    EXPECT_EQ(bar.texts, (std::vector<std::string>{"TABLE_COPY_LINE", ""}));

    // Escape hides the bubble and stays in the list; F1 opens the help.
    app->SetFocus(&list);
    Key(VK_ESCAPE);
    Key(VK_F1);
    EXPECT_EQ(host.log.calls, (std::vector<std::string>{"hide bubble", "help"}));
    EXPECT_FALSE(host.Ended());

    // Headings: a right click shows the help of the column under it; a width change the tips.
    host.log.calls.clear();
    UiRect screen = ScreenRect(list);
    UiHeaderNotice notice;
    notice.code = kNmRightClick;
    notice.screen_x = screen.left + kCol2;
    notice.screen_y = screen.top + 5;
    app->Send(&list, UI_NOTIFY, 0, reinterpret_cast<int64_t>(&notice));
    notice.code = kHdnItemChangedW;
    app->Send(&list, UI_NOTIFY, 0, reinterpret_cast<int64_t>(&notice));
    EXPECT_EQ(host.log.calls, (std::vector<std::string>{"heading help 2", "heading tips"}));
    host.Destroy();
}

TEST_F(GridListCtrl, ALineSelectedShowsInTheFormWhileTheListHoldsOnlyTheKey) {
    FakeTable host;
    ASSERT_TRUE(driver->Open(host));
    Fill(host.list);
    CTableUtil::Instance().allColumnsInList = 0;
    host.form = true;
    host.keyListWidth = 80;
    ClickAt(host.list, kCol0, kLine2);
    ClickAt(host.list, kCol1, kLine2);
    ClickAt(host.list, kCol0, kLine0);
    std::vector<std::string> forms;
    for (const auto &c : host.log.calls)
        if (c.rfind("form", 0) == 0) forms.push_back(c);
    EXPECT_EQ(forms, (std::vector<std::string>{"form 2", "form 0"}));
    EXPECT_EQ(app->Focus(), &host.list);
    host.Destroy();
}

}  // namespace
