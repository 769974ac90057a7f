// The help windows of the table editor (the table's and a column's: lines, font size, size and
// place, always on top, printing through a CUPS scheduler of the test's own read back by
// pdftotext), the form label's help, and the balloon of the input hint.
#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>
#include <string>

#include "apps/registrar/tables/tests/table_fixture.h"
#include "client/core/settings.h"
#include "client/testing/cups_scheduler.h"
#include "client/testing/test_tools.h"
#include "client/ui/backend.h"

namespace fs = std::filesystem;

namespace {

const char kHelped[] =
    "Helped\r\n"
    "!TABLE_KEY 1;\r\n"
    "!HELP\r\n"
    "! One line per library.\r\n"
    "! Codes are upper case.\r\n"
    "! Names are free.\r\n"
    "!END_HELP\r\n"
    "!COL 1.5;TEXT;;Code;Library code;\r\n"
    "!COL 2.8;TEXT;;Name;;\r\n"
    "!-----!--------\r\n"
    "USM01 Central\r\n";

class HelpWindows : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        WriteCommonSetting("Main", "TempDir", tree->Path("tmp").c_str());
        ASSERT_TRUE(table.LoadTableFile(Put("helped.tbl", kHelped), ""));
        // The second column's help: two pieces.
        table.columns[1].help = "Name of the library\nas the reader sees it";
    }
    UiRect Work() { return app->Backend().WorkArea(); }
    bool TempFolderEmpty() {
        if (!fs::exists(tree->Path("tmp"))) return true;
        return fs::is_empty(tree->Path("tmp"));
    }
};

TEST_F(HelpWindows, AColumnHelpHasALineAheadAndOneBlankInFrontOfEachPiece) {
    table.ShowColumnHelp(1, {100, 100, 400, 200});
    ASSERT_NE(table.columnHelpWindow, nullptr);
    CHelpWnd &help = *table.columnHelpWindow;
    EXPECT_EQ(help.lines, (std::vector<std::string>{"", " Name of the library", " as the reader sees it"}));
    EXPECT_EQ(help.Text(), "Column " + table.columns[1].heading);
    EXPECT_TRUE(help.Topmost());
    ASSERT_NE(help.listBox, nullptr);
    EXPECT_EQ(help.listBox->Items()[1], " Name of the library");
    EXPECT_EQ(help.listBox->colours[1], CTable::kTipColour);
    // At least half the work area high, padded with blank lines.
    EXPECT_EQ(help.Rect().Height(), Work().Height() / 2);
    EXPECT_GT(help.listBox->Items().size(), 3u);
    // A column without help opens none and closes the open one.
    table.ShowColumnHelp(0, {100, 100, 400, 200});
    EXPECT_EQ(table.columnHelpWindow, nullptr);
}

TEST_F(HelpWindows, TheHeadingHelpOpensBesideTheHeadingItem) {
    int x0 = 0, y0 = 0, x = 0, w = 0;
    ScreenOrigin(table.list, &x0, &y0);
    table.list.ColumnSpan(1, &x, &w);
    table.ShowColumnHelpAtHeading(1);
    ASSERT_NE(table.columnHelpWindow, nullptr);
    EXPECT_EQ(table.columnHelpWindow->Rect().left, x0 + x + w);
    EXPECT_EQ(table.columnHelpWindow->Rect().top, y0 + UiGrid::kHeaderHeight);
    EXPECT_EQ(table.columnHelpWindow->Rect().Width(), 300);
}

TEST_F(HelpWindows, AColumnHelpStaysInsideTheWorkArea) {
    const UiRect w = Work();
    table.ShowColumnHelp(1, {w.right - 100, w.bottom - 50, w.right + 200, w.bottom + 50});
    ASSERT_NE(table.columnHelpWindow, nullptr);
    UiRect r = table.columnHelpWindow->Rect();
    EXPECT_EQ(r.bottom, w.bottom);
    EXPECT_EQ(r.Height(), w.Height() / 2);
    EXPECT_EQ(r.right, w.right);
    EXPECT_EQ(r.Width(), 300);
}

TEST_F(HelpWindows, TheFontSizeSettingIsKeptOnlyFrom6To24) {
    struct Case { const char *value; int size; } cases[] = {{"5", 14}, {"6", 6}, {"24", 24}, {"25", 14}, {"x", 14}};
    for (const Case &c : cases) {
        WriteProgramSetting("HelpWnd", "FontSize", c.value);
        EXPECT_EQ(CHelpListBox::ReadFontSize(), c.size) << c.value;
    }
}

TEST_F(HelpWindows, TheTableHelpAndItsAlwaysOnTopItem) {
    table.OpenHelpWindow();
    ASSERT_NE(table.helpWindow, nullptr);
    CHelpWnd &help = *table.helpWindow;
    EXPECT_EQ(help.Text(), "Help helped.tbl");
    EXPECT_EQ(help.lines, (std::vector<std::string>{"", " One line per library.", " Codes are upper case.",
                                                    " Names are free."}));
    // A short help is half the work area high, at the right edge.
    EXPECT_EQ(help.Rect().Height(), Work().Height() / 2);
    EXPECT_EQ(help.Rect().right, Work().right);
    ASSERT_FALSE(help.menu.items.empty());
    const UiMenu &popup = *help.menu.items[0].popup;
    ASSERT_GE(popup.items.size(), 4u);
    EXPECT_EQ(popup.items[0].id, CHelpWnd::kCmdOnTop);
    EXPECT_EQ(popup.items[0].text, "On top");
    EXPECT_TRUE(popup.items[1].flags & MF_SEPARATOR);
    EXPECT_TRUE(help.Topmost()) << "HelpWndOnTop is Y by default";
    EXPECT_TRUE(popup.items[0].flags & MF_CHECKED);
    // Turned off: written as N, and the next table help opens without it.
    app->Send(&help, UI_COMMAND, CHelpWnd::kCmdOnTop, 0);
    EXPECT_FALSE(help.Topmost());
    char value[4];
    ReadProgramZadIviSetting("Tables", "HelpWndOnTop", "", value, sizeof value, 1, false);
    EXPECT_STREQ(value, "N");
    app->Send(&help, UI_COMMAND, CHelpWnd::kCmdClose, 0);
    EXPECT_FALSE(help.Exists());
    table.OpenHelpWindow();
    EXPECT_FALSE(table.helpWindow->Topmost());
    // Escape in the window closes it.
    app->SetFocus(table.helpWindow->listBox);
    Key(VK_ESCAPE);
    EXPECT_FALSE(table.helpWindow->Exists());
}

TEST_F(HelpWindows, ARightClickOnAFormLabelOpensTheColumnHelpThere) {
    CTableUtil::Instance().allColumnsInList = 0;
    ASSERT_TRUE(table.LoadTableFile(Put("helped.tbl", kHelped), ""));
    table.columns[1].help = "Name";
    ASSERT_EQ(table.form.labels.size(), 2u);
    UiWindow &label = *table.form.labels[1];
    app->Send(&label, UI_RBUTTONDOWN, 0, MakePointParam(2, 2));
    ASSERT_NE(table.columnHelpWindow, nullptr);
    int x = 0, y = 0;
    ScreenOrigin(label, &x, &y);
    EXPECT_EQ(table.columnHelpWindow->Rect().left, x);
    EXPECT_EQ(table.columnHelpWindow->Rect().top, y);
    // Escape in a field goes to the field and leaves the form open.
    app->SetFocus(table.form.fields[1].get());
    Key(VK_ESCAPE);
    EXPECT_TRUE(table.form.Exists());
    EXPECT_TRUE(table.form.Visible());
}

TEST_F(HelpWindows, PrintingAColumnHelpReachesTheQueueAndLeavesNoFile) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("helpdesk")) << cups.Errors();
    WriteCommonSetting("Print", "Printer", "helpdesk");
    table.ShowColumnHelp(1, {100, 100, 400, 200});
    ASSERT_NE(table.columnHelpWindow, nullptr);
    app->Send(table.columnHelpWindow.get(), UI_COMMAND, CHelpWnd::kCmdPrint, 0);
    const std::string printFile = table.columnHelpWindow->LastPrintFile();
    EXPECT_EQ(printFile.rfind(tree->Path("tmp") + "/", 0), 0u) << printFile;
    EXPECT_EQ(printFile.find("Column"), std::string::npos) << "never named after the title";
    EXPECT_FALSE(fs::exists(printFile));
    EXPECT_TRUE(TempFolderEmpty());
    // The job's PDF in the queue's file holds the lines.
    const std::string out = cups.QueueOutput("helpdesk"), text = tree->Path("help.txt");
    std::string printed;
    for (int i = 0; i < 600 && printed.find("as the reader sees it") == std::string::npos; ++i) {
        if (fs::exists(out) && RunTool({"pdftotext", out, text}, text + ".log") == 0) printed = ReadText(text);
        if (printed.find("as the reader sees it") == std::string::npos) poll(nullptr, 0, 50);
    }
    EXPECT_NE(printed.find("Name of the library"), std::string::npos) << printed << cups.Errors();
    EXPECT_NE(printed.find("as the reader sees it"), std::string::npos);
}

TEST_F(HelpWindows, AFailedPrintStillRemovesThePrintFile) {
    WriteCommonSetting("Print", "LpCommand", "/bin/false");
    table.OpenHelpWindow();
    ASSERT_NE(table.helpWindow, nullptr);
    driver->ExpectBox("Not printed", IDOK);
    EXPECT_FALSE(table.helpWindow->PrintLines());
    EXPECT_FALSE(table.helpWindow->LastPrintFile().empty());
    EXPECT_FALSE(fs::exists(table.helpWindow->LastPrintFile()));
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(HelpWindows, TheBalloonKeepsToTheScreen) {
    CBalloonTip &tip = table.inputHint;
    ASSERT_TRUE(tip.Exists());
    EXPECT_EQ(tip.defaultSeconds, 2);
    app->SetFocus(&table.list);
    const UiRect screen = app->Backend().Desktop();
    tip.SetWidth(100);
    tip.ShowAt(nullptr, "Range 1-9", 0, 300, 400);
    EXPECT_EQ(tip.Rect(), (UiRect{310, 395 - 20, 410, 395}));
    EXPECT_TRUE(tip.Visible());
    tip.ShowAt(nullptr, "Range", 0, screen.right - 20, 400);
    EXPECT_EQ(tip.Rect().right, screen.Width());
    tip.ShowAt(nullptr, "Range", 0, 300, screen.bottom + 50);
    EXPECT_EQ(tip.Rect().bottom, screen.Height());
    // The text registered for a control, and the hide timer.
    tip.ShowAt(&table.floatEdit, nullptr, 0, 300, 400);
    EXPECT_EQ(tip.text, "Floating Edit");
    app->AdvanceClock(1999);
    EXPECT_TRUE(tip.Visible());
    app->AdvanceClock(1);
    EXPECT_FALSE(tip.Visible());
    EXPECT_EQ(tip.timerId, 0);
    // The text lies inside the ellipse of the window's height.
    EXPECT_EQ(CBalloonTip::TextRect(100, 20), (UiRect{15, 3, 90, 17}));
    EXPECT_EQ(CBalloonTip::TextRect(100, 29), (UiRect{15, 4, 90, 24}));
    // Nothing shows while no window of the program has the focus.
    app->SetFocus(nullptr);
    tip.ShowAt(nullptr, "Range", 0, 300, 400);
    EXPECT_FALSE(tip.Visible());
}

}  // namespace
