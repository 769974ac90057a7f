// The screen-line list: its row table, paging through a line source, keys and cell copying.
#include "client/controls/list_box.h"

#include <gtest/gtest.h>

#include "client/controls/screen_line.h"
#include "client/controls/tests/list_support.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"

namespace {

// Rows are added one past the first growth of the table, then up to its limit, to show that
// growing keeps each row's data and key and that a refused row changes nothing.
TEST_F(ListTest, TheRowTableGrowsAndStopsAtTenThousand) {
    AListBox &l = MakeList();
    EXPECT_EQ(l.Capacity(), AListBox::kInitialCapacity);
    for (int i = 0; i < 501; ++i) {
        std::string data = "data " + std::to_string(i);
        ASSERT_EQ(l.AddLine(OneSegment("R" + std::to_string(i), "K" + std::to_string(i)), data.data(),
                            int(data.size())),
                  i);
    }
    EXPECT_EQ(l.Capacity(), 1000);
    // Read back after the table has grown, so rows stored before and after the growth are both
    // checked.
    for (int i : {0, 250, 499, 500}) {
        std::vector<char> data;
        int length = 0;
        ASSERT_EQ(l.GetLineData(&data, &length, i), 1);
        EXPECT_EQ(std::string(data.begin(), data.end()), "data " + std::to_string(i));
        std::string key;
        EXPECT_EQ(l.GetLineKey(&key, i), 1);
        EXPECT_EQ(key, "K" + std::to_string(i));
    }
    // The list box holds the first character of each row for typing.
    EXPECT_EQ(l.Items()[7], "R");

    // Insert at the count appends; one beyond it is refused.
    EXPECT_EQ(l.InsertLine(OneSegment("end"), l.Count()), 501);
    // The count is 502 here, so index 502 would append and 503 is refused with -1.
    EXPECT_EQ(l.InsertLine(OneSegment("beyond"), l.Count() + 1), -1);
    EXPECT_EQ(l.InsertLine(OneSegment("first"), 0), 0);
    // The insert at 0 moved the old first row to index 1.
    std::string line;
    l.GetLine(&line, 1);
    EXPECT_EQ(ScreenLineSegmentText(line.c_str(), 0), "R0");
    // DeleteLine returns the rows left: 503 less one. The last index is then 501, which is why
    // deleting 502 fails.
    EXPECT_EQ(l.DeleteLine(0), 502);
    EXPECT_EQ(l.DeleteLine(502), -1);

    while (l.Count() < AListBox::kMaxRows - 1) l.AddLine(OneSegment("x"));
    EXPECT_EQ(l.AddLine(OneSegment("10000th")), AListBox::kMaxRows - 1);
    EXPECT_EQ(l.AddLine(OneSegment("10001st")), -1);
    // A full table refuses an insert in the middle as well as an append.
    EXPECT_EQ(l.InsertLine(OneSegment("10001st"), 0), -1);
    EXPECT_EQ(l.Count(), AListBox::kMaxRows);
    // The sizes fit doubling: 1000, 2000, 4000, 8000, 16000. The last one exceeds the row limit,
    // so capacity does not tell whether another row fits.
    EXPECT_EQ(l.Capacity(), 16000);
    EXPECT_EQ(int(l.Items().size()), AListBox::kMaxRows);
}

// The setters return 1 when done and -1 for a row that does not exist; storing no data returns 0.
TEST_F(ListTest, RowDataFlagsAndPlaceholders) {
    AListBox &l = MakeList();
    EXPECT_EQ(l.GetLine(nullptr, 0), 0);
    l.AddLine(OneSegment("a"));
    EXPECT_EQ(l.SetLineFlag(0, 3), 1);
    EXPECT_EQ(l.SetLineFlag(1, 3), -1);
    // Called without a destination, GetLine still records the row's flag for LastLineFlag.
    l.GetLine(nullptr, 0);
    EXPECT_EQ(l.LastLineFlag(), 3);
    EXPECT_EQ(l.SetLineData("xy", 2, 0), 1);
    EXPECT_EQ(l.SetLineData(nullptr, 0, 0), 0);
    // Starts at 9 so that the 0 below can only have been written by GetLineData, after the null
    // data replaced "xy".
    int length = 9;
    l.GetLineData(nullptr, &length, 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(l.SetLineData("xy", 2, 5), -1);
    // The argument is the total wanted, not the number to add: with one row present the count
    // becomes 3, not 4.
    l.FillEmptyLines(3);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_TRUE(l.IsEmptyLine(2));
    EXPECT_EQ(l.ItemHeight(0), 100);  // placeholders measure 100
    EXPECT_EQ(l.GetLineHeight(), 100);
    l.ClearLines();
    EXPECT_GT(l.GetLineHeight(), 1);  // the sample line, measured and removed
    EXPECT_EQ(l.Count(), 0);
}

TEST_F(ListTest, PlaceholdersAreFetchedInRunsAsTheyArePainted) {
    InstallShippedFiles();
    AListBox &l = MakeList();
    NumberedSource source(500);
    // The first 50 of 500 lines are supplied at once, leaving 450 placeholders.
    source.Preload(50);
    source.missing = {123};
    l.AttachLineSource(&source);
    ASSERT_EQ(l.Count(), 500);
    int placeholders = 0;
    for (int i = 0; i < l.Count(); ++i) placeholders += l.IsEmptyLine(i);
    EXPECT_EQ(placeholders, 450);

    l.SetTopIndex(50);
    PaintWindow(l);
    EXPECT_TRUE(source.calls.empty());  // no server call inside the paint
    // Painting only notes what is needed; the fetch happens when the queue runs.
    app->RunUntilIdle();
    ASSERT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(source.calls[0].first, 51);
    EXPECT_EQ(source.calls[0].count, 40);
    EXPECT_FALSE(l.IsEmptyLine(50));
    EXPECT_FALSE(l.IsEmptyLine(89));
    EXPECT_TRUE(l.IsEmptyLine(90));
    std::string key;
    l.GetLineKey(&key, 89);
    EXPECT_EQ(key, "K90");
    EXPECT_EQ(host.Codes(100), std::vector<int>{UI_LBN_SELCHANGE});

    // A run reaching both ways is cut to 40 rows around the painted one.
    for (int painted : {120, 299, 499}) {
        l.SetTopIndex(painted);
        PaintWindow(l);
        app->RunUntilIdle();
        const auto &call = source.calls.back();
        EXPECT_LE(call.count, AListBox::kMaxRun) << painted;
        EXPECT_LE(call.first, painted + 1) << painted;
        EXPECT_GE(call.first + call.count - 1, painted + 1) << painted;
        EXPECT_FALSE(l.IsEmptyLine(painted)) << painted;
    }
    std::string line;
    l.GetLine(&line, 122);
    EXPECT_EQ(ScreenLineSegmentText(line.c_str(), 0), "Error retrieving line number 000123");
    EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(ListTest, AFailingSourceShowsOneBoxAndPaintsErrorLines) {
    InstallShippedFiles();
    AListBox &l = MakeList();
    NumberedSource source(100);
    source.status = 15;
    l.AttachLineSource(&source);
    driver->ExpectBox("The set is gone", IDOK);
    PaintWindow(l);
    app->RunUntilIdle();
    ASSERT_EQ(source.calls.size(), 1u);
    // The failed mark is what stops later paints from asking again; without it each paint could
    // bring up another box.
    EXPECT_TRUE(l.RowFailed(0));
    // Painting again draws the failed run as error lines and asks nothing.
    for (int i = 0; i < 3; ++i) {
        PaintWindow(l);
        app->RunUntilIdle();
    }
    EXPECT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(driver->Boxes().size(), 1u);
    bool error_text = false;
    for (const auto &op : PainterOf(l).Ops())
        if (op.what == "text" && op.text.find("000001") != std::string::npos) error_text = true;
    EXPECT_TRUE(error_text);
    // The user's next key tries again.
    source.status = 0;
    // The source works again by now, but only a key press lifts the mark; the paint after it makes
    // the second call.
    app->SetFocus(&l);
    app->KeyDown({VK_DOWN});
    PaintWindow(l);
    app->RunUntilIdle();
    EXPECT_EQ(source.calls.size(), 2u);
    EXPECT_FALSE(l.IsEmptyLine(0));
}

TEST_F(ListTest, KeysTellTheParent) {
    AListBox &l = MakeList();
    auto backend = dynamic_cast<HeadlessBackend *>(&app->Backend());
    app->SetFocus(&l);
    app->KeyDown({VK_NEXT});  // empty list: nothing but the key message
    EXPECT_TRUE(host.Codes(100).empty());
    for (int i = 0; i < 5; ++i) l.AddLine(OneSegment("row " + std::to_string(i)));
    // On the last row, Page Down and Down leave the selection alone and ask the parent for the
    // next page; Up and Page Up do the same for the previous page on the first row.
    l.SetSelection(4);
    app->KeyDown({VK_NEXT});
    app->KeyDown({VK_DOWN});
    EXPECT_EQ(l.Selection(), 4);
    l.SetSelection(0);
    app->KeyDown({VK_UP});
    app->KeyDown({VK_PRIOR});
    app->KeyDown({VK_RETURN});
    EXPECT_EQ(host.Codes(100), (std::vector<int>{kNotifyNextPage, kNotifyNextPage, kNotifyPreviousPage,
                                                kNotifyPreviousPage, kNotifyEnter}));
    int key_messages = 0;
    for (const UiEvent &e : host.got)
        if (e.message == kMsgListKey && e.wparam == int64_t(&l)) ++key_messages;
    // One for the key on the empty list and five for the keys after it: the key message is sent
    // whether or not a notification follows.
    EXPECT_EQ(key_messages, 6);

    // With 1 both Home and End are refused, each with a beep; with 4 End works again.
    l.SetBlockedNavKeys(1);
    l.SetSelection(2);
    app->KeyDown({VK_HOME});
    app->KeyDown({VK_END});
    EXPECT_EQ(l.Selection(), 2);
    EXPECT_EQ(backend->Sounds(), (std::vector<std::string>{"beep:0", "beep:0"}));
    l.SetBlockedNavKeys(4);
    app->KeyDown({VK_END});
    EXPECT_EQ(l.Selection(), 4);
}

TEST_F(ListTest, ScrollingToAnEndTellsTheParent) {
    AListBox &l = MakeList();
    for (int i = 0; i < 40; ++i) l.AddLine(OneSegment("row"));
    // The end of a scroll is what notifies: at the top it asks for the previous page, at the
    // bottom for the next. The jump to the bottom alone sends nothing.
    app->Send(&l, UI_VSCROLL, UI_SB_ENDSCROLL, 0);
    app->Send(&l, UI_VSCROLL, UI_SB_BOTTOM, 0);
    app->Send(&l, UI_VSCROLL, UI_SB_ENDSCROLL, 0);
    EXPECT_EQ(l.TopIndex(), l.MaxTopIndex());
    l.SetPagingNotify(false);
    app->Send(&l, UI_VSCROLL, UI_SB_ENDSCROLL, 0);
    EXPECT_EQ(host.Codes(100), (std::vector<int>{kNotifyPreviousPage, kNotifyNextPage}));
}

TEST_F(ListTest, CellsAreCopiedAndEscapeOnlyClearsTheCell) {
    WriteCommonSetting("TextListBox", "CopyFromList", "Y");
    AListBox &l = MakeList();
    EXPECT_EQ(l.ExtraRowSpace(), 2);
    // Each segment starts with its length, counting its 13 bytes of head: 17 is 13 and the four
    // characters of "A##B". The "##" is a line break, copied as CR LF. The second row's first
    // segment holds a single blank.
    l.AddLine("002L0017050L01C01A##B0017050L01C01C  D");
    l.AddLine("002L0014050L01C01 0014050L01C01E");
    app->SetFocus(&l);
    UiRect row0 = l.ItemRect(0);
    int y = row0.top + 3;
    // A row not selected yet: only selected.
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(20, y));
    EXPECT_EQ(l.Selection(), 0);
    EXPECT_EQ(l.SelectedCellRow(), -1);
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(20, y));
    EXPECT_EQ(app->ClipboardText(), "A\r\nB");
    EXPECT_EQ(l.SelectedCellRow(), 0);
    EXPECT_EQ(l.SelectedCellColumn(), 0);
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(300, y));
    EXPECT_EQ(app->ClipboardText(), "C  D");
    EXPECT_EQ(l.SelectedCellColumn(), 1);
    // The same cell again only clears the frame.
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(300, y));
    EXPECT_EQ(l.SelectedCellRow(), -1);
    // Selects a cell again, so that the click on the blank cell has a selection to clear.
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(20, y));
    // A blank cell clears the selection and copies nothing.
    app->SetClipboardText("kept");
    // The row must be selected beforehand, since a click on an unselected row only selects it.
    l.SetSelection(1);
    int y1 = l.ItemRect(1).top + 3;
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(20, y1));
    EXPECT_EQ(app->ClipboardText(), "kept");
    EXPECT_EQ(l.SelectedCellRow(), -1);

    // A clipboard another program holds open changes nothing.
    app->SetClipboardBusy(true);
    EXPECT_FALSE(l.CopyCell(0, 0));
    EXPECT_EQ(app->ClipboardText(), "kept");
    app->SetClipboardBusy(false);

    l.SetSelection(0);
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(20, y));
    ASSERT_EQ(l.SelectedCellRow(), 0);
    // Escape is used up by clearing the cell; passed on, it would reach the dialog as IDCANCEL,
    // which the loop below rules out.
    app->KeyDown({VK_ESCAPE});
    EXPECT_EQ(l.SelectedCellRow(), -1);
    for (const UiEvent &e : host.got)
        EXPECT_FALSE(e.message == UI_COMMAND && (e.wparam & 0xFFFF) == IDCANCEL) << "the dialog was closed";
}

TEST_F(ListTest, TheControlTableMakesTheList) {
    RegisterListBoxKind();
    EXPECT_TRUE(ControlKindRegistered(BDLG_ALISTBOX));
    ControlTable table("TestDlg");
    EXPECT_GE(table.AddOfKind(100, BDLG_ALISTBOX), 0);
    auto &e = table.Entry(0);
    // The entry holds its control either as owned or as a plain pointer, so whichever is set is
    // checked for its real type.
    EXPECT_NE(dynamic_cast<AListBox *>(e.owned ? e.owned.get() : e.object), nullptr);
}

}  // namespace
