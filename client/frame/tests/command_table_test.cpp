// The command table over a client tree of program and common definition files: the text
// lookups and their fallbacks, the translated menu and the keys, writing accel.dat and
// toolbar.dat back (also onto a full disk), the toolbar layouts and BitmapType, the
// customisation moves on a live toolbar, the toolbar's sizes, and the splash window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/command_toolbar.h"
#include "client/frame/splash.h"
#include "client/frame/tests/frame_support.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

namespace {

// Writes small definition files into the temporary tree, builds an ACommandTable over them and
// checks what comes out as texts, ids, toolbar positions and saved files. Populate takes a menu
// whose item texts are command names, and those names tie the menu to the lines of the .dat files.
// Supplied files mostly go under install and saves are read back from under data, so the two can
// be told apart. ToolbarMoves adds a frame, a current table and a live toolbar, so that one move
// can be followed through the lists, the table and the bar.
std::string Line(const std::string &name, const std::string &text) { return IdLine(name, text); }

class CommandTableTest : public FrameTest {
protected:
    void SetUp() override {
        // The base class comes first because Common writes below root, which is set there.
        FrameTest::SetUp();
        Common("message.dat", MessageLine("SaveDefCanNotOpenFile", "The file %s cannot be opened.") +
                                  MessageLine("SaveDefCanNotWriteFile", "The file %s cannot be written."));
        // Every command of these tests has EXIT's pictures.
        SetCommandBitmapIdSource([](int id) { return id >= 100 && id < 200 ? 20000 : 0; });
    }
    void TearDown() override {
        // The picture source and the current table are process-wide, so they are cleared here and
        // cannot reach the next test.
        SetCommandBitmapIdSource(nullptr);
        SetCurrentCommandTable(nullptr);
        FrameTest::TearDown();
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string Read(const std::string &relative) const {
        std::ifstream in(root + "/" + relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The second value of each pair is a command name such as "EXIT", not a display text.
    // TranslateMenu is what swaps names for texts.
    static UiMenu Menu(std::vector<std::pair<int, std::string>> items) {
        UiMenu m;
        for (auto &[id, name] : items) m.items.push_back({MF_STRING, id, name, nullptr});
        return m;
    }
    static const char *kAccel;
};

// Relative to root, so it serves both Read and Write. This is the place in the data root where a
// save of the keys ends up.
const char *CommandTableTest::kAccel = "data/lender/tab/eng/accel.dat";

TEST_F(CommandTableTest, TextLookupsAndTheirFallbacks) {
    // The doubled backslash puts the two characters \t into the file, so the TAB in the expected
    // text comes from the table's reading, not from the C++ literal.
    Program("menu.dat", Line("OPEN", "&Open\\tfile") + Line("BOTH", "Program's"));
    Common("menu.dat", Line("BOTH", "Common's") + Line("SHARED", "Shared"));
    Common("toolbar.dat", Line("SHARED", "4"));
    Common("accel.dat", Line("SHARED", "Ctrl+[S]"));
    Program("hint.dat", Line("OPEN", "Opens a file"));
    ACommandTable table;
    struct Case { int kind; const char *name; std::optional<std::string> want; };
    const Case cases[] = {
        {kMenuText, "BOTH", "Program's"},          // the program file first
        {kMenuText, "SHARED", "Shared"},           // then the common one
        {kMenuText, "OPEN", "&Open\tfile"},        // \t is a TAB
        {kMenuText, "NOWHERE", "NOWHERE"},         // the name itself
        {kToolbarText, "SHARED", "-1"},            // no common toolbar.dat
        {kAccelText, "SHARED", "Ctrl+[S]"},
        {kAccelText, "NOWHERE", std::nullopt},     // no key
        {kHintText, "OPEN", "Opens a file"},
        {kHintText, "NOWHERE", "Unable to open file: hint.dat"},  // the text layer's notice
        {7, "OPEN", std::nullopt},
        {kMenuText, "", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(table.LoadText(c.kind, c.name), c.want) << c.kind << " " << c.name;
    Common("hint.dat", Line("OTHER", "x"));
    // Now that a common hint.dat exists, the notice changes from the file that could not be opened
    // to the id that was not found in it.
    ACommandTable again;
    EXPECT_EQ(again.LoadText(kHintText, "NOWHERE"), "Unable to Find Id NOWHERE in File: hint.dat");

    table.AddCommand("OPEN", 101, "First");
    // Two entries share one name but differ in id and text, so each lookup below shows which of
    // them it picked: the text comes from entry 102, the id from entry 101.
    table.AddCommand("OPEN", 102, "Second");
    EXPECT_EQ(table.FindText(kMenuText, "OPEN"), "Second");  // the later entry wins
    EXPECT_EQ(table.GetCommandId("OPEN"), 101);                // lookups: the first
    EXPECT_EQ(table.FindText(kMenuText, "SHARED"), "Shared");   // not in the table: the files
}

TEST_F(CommandTableTest, PopulateTranslatesTheMenuAndRegistersKeys) {
    Common("menu.dat", Line("FILE", "&File") + Line("EXIT", "E&xit") + Line("SAVE", "&Save"));
    Common("accel.dat", Line("EXIT", "Alt+VK_F4") + Line("SAVE", "Ctrl+[S]"));
    UiMenu source;
    auto popup = std::make_shared<UiMenu>(Menu({{101, "SAVE"}, {102, "EXIT"}}));
    // The separator goes between the two commands, which is why EXIT is later found at index 2 of
    // the popup.
    popup->items.insert(popup->items.begin() + 1, {MF_SEPARATOR, 0, "", nullptr});
    source.items.push_back({MF_POPUP, 0, "FILE", popup});
    ACommandTable table;
    ASSERT_TRUE(table.Populate(&source));
    // FILE, SAVE and EXIT make three entries. The separator gets none, so SAVE is entry 1 and EXIT
    // entry 2.
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Entry(0).name, "FILE");
    EXPECT_EQ(table.Entry(0).command_id, 0);  // a popup
    EXPECT_EQ(table.Entry(1).command_id, 101);

    UiMenu live = source;
    // Copying a UiMenu copies only the shared pointer to the popup. Without a popup of its own,
    // translating the live menu would also rewrite the source's names.
    live.items[0].popup = std::make_shared<UiMenu>(*popup);
    table.TranslateMenu(&live, &source);
    EXPECT_EQ(live.items[0].text, "&File");
    // The key follows the text after a TAB and loses its file notation: "Ctrl+[S]" is shown as
    // "Ctrl+S" and "Alt+VK_F4" as "Alt+F4".
    EXPECT_EQ(live.items[0].popup->items[0].text, "&Save\tCtrl+S");
    EXPECT_EQ(live.items[0].popup->items[2].text, "E&xit\tAlt+F4");
    EXPECT_EQ(source.items[0].popup->items[0].text, "SAVE");  // the source keeps its names

    AcceleratorTable keys;
    EXPECT_TRUE(table.RegisterAccelerators(keys));
    // FILE has no line in accel.dat, so only the two commands are registered.
    EXPECT_EQ(keys.Count(), 2);
    ASSERT_NE(keys.FindCommand(102), nullptr);

    UiWindow list(UiKind::ListBox);
    ASSERT_TRUE(list.Create(nullptr, 5, {0, 0, 100, 100}));
    // Entry 2 is EXIT. Renamed to "temp" it drops out of the list although the list's rule is
    // about "Temp", so case does not count.
    table.SetText(kMenuText, 2, "temp");
    table.FillCommandListBox(&list);
    EXPECT_EQ(list.Items(), std::vector<std::string>{"Save"});  // no popup, no "Temp"
    // SAVE's key was given as "Ctrl+[S]", so the search by key text ignores case too.
    EXPECT_EQ(table.FindByAccelText("ctrl+[s]"), 1);
}

TEST_F(CommandTableTest, SavingAccelDatKeepsUnknownCommandsAndDropsComments) {
    // The header's text opens every saved accel.dat, which is how the file keeps its explanation
    // while the old comments go.
    Write("install/vembacom/Hdr/accel.hdr", "! Keys of the commands\n");
    // FOREIGN is not in the menu below, so the table has no entry for it and its line can only
    // survive by being carried over from the old file.
    Program("accel.dat", "! an old comment\n" + Line("EXIT", "Alt+VK_F4") + Line("FOREIGN", "Ctrl+[F]") + "\n");
    ACommandTable table;
    UiMenu menu = Menu({{101, "EXIT"}});
    table.Populate(&menu);
    table.SetText(kAccelText, 0, "Ctrl+[Q]");
    ASSERT_TRUE(table.SaveTable(kAccelText));
    // The saved file is the header, an empty line, then the old lines in their order, with EXIT's
    // key replaced by the one set in the table.
    EXPECT_EQ(Read(kAccel), "! Keys of the commands\n\n" + Line("EXIT", "Ctrl+[Q]") + Line("FOREIGN", "Ctrl+[F]"));
    EXPECT_EQ(table.LoadText(kAccelText, "EXIT"), "Ctrl+[Q]");  // read back from the data root
    // A menu text is a kind that can be loaded but not saved, and 9 is no kind at all. Both are
    // refused without a message box.
    EXPECT_FALSE(table.SaveTable(kMenuText));
    EXPECT_FALSE(table.SaveTable(9));
    // Listing the folder, not just looking for accel.dat, is what shows that the temporary file of
    // the save is gone.
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(root + "/data/lender/tab/eng")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"accel.dat"});  // no temporary file stays
}

TEST_F(CommandTableTest, FailedSavesLeaveTheOldFile) {
    // The old file lies in the data root this time, exactly where the save would put the new one.
    Write(kAccel, Line("EXIT", "Alt+VK_F4"));
    ACommandTable table;
    UiMenu menu = Menu({{101, "EXIT"}});
    table.Populate(&menu);
    table.SetText(kAccelText, 0, "Ctrl+[Q]");
    // No header: both notices, the old file as it was.
    driver->ExpectBox("accel.hdr cannot be opened", IDOK);
    // Both boxes must be announced before the save that raises them. TearDown reports a box that
    // was not expected, and also an expected one that never came.
    driver->ExpectBox("The file accel.dat cannot be written.", IDOK);
    EXPECT_FALSE(table.SaveTable(kAccelText));
    EXPECT_EQ(Read(kAccel), Line("EXIT", "Alt+VK_F4"));

    // A full disk: the temporary file's writes fail.
    Write("install/vembacom/Hdr/accel.hdr", std::string(70000, '!') + "\n");
    // This has to be the very name SaveTable gives its temporary file: the target path, ".new" and
    // the process id. With another name the save would go past the link and succeed.
    std::string temp = root + "/" + kAccel + ".new" + std::to_string(getpid());
    // Writes to /dev/full fail with "no space left on device", so the link makes the save see a
    // full disk without filling one.
    fs::create_symlink("/dev/full", temp);
    driver->ExpectBox("The file accel.dat cannot be written.", IDOK);
    EXPECT_FALSE(table.SaveTable(kAccelText));
    EXPECT_EQ(Read(kAccel), Line("EXIT", "Alt+VK_F4"));
    // symlink_status looks at the link itself and not at /dev/full behind it, so the check shows
    // that the failed save removed its temporary name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
}

TEST_F(CommandTableTest, SavingToolbarDatWritesNoCountAndARestartShowsTheHighestPlusOne) {
    Write("install/vembacom/Hdr/toolbar.hdr", "! Toolbar positions\n");
    Program("toolbar.dat", Line("BUTTON_COUNT", "8") + Line("ONE", "1") + Line("TWO", "4"));
    UiMenu menu = Menu({{101, "ONE"}, {102, "TWO"}, {103, "THREE"}});
    {
        ACommandTable table;
        table.Populate(&menu);
        // The file's own BUTTON_COUNT of 8 wins over the highest position, 4.
        EXPECT_EQ(table.ButtonCount(), 8);
        ASSERT_TRUE(table.SaveTable(kToolbarText));
    }
    // Neither the count nor THREE, which has no position, is written. After a restart the count
    // therefore comes from the highest position: 4 + 1 = 5.
    EXPECT_EQ(Read("data/lender/tab/eng/toolbar.dat"), "! Toolbar positions\n\n" + Line("ONE", "1") + Line("TWO", "4"));
    ACommandTable restarted;
    restarted.Populate(&menu);
    EXPECT_EQ(restarted.ButtonCount(), 5);
    // Position answers with the index of the table entry, not with the command id: slot 1 holds
    // entry 0 (ONE), slot 4 entry 1 (TWO), and the slots between are separators.
    EXPECT_EQ(restarted.Position(1), 0);
    EXPECT_EQ(restarted.Position(4), 1);
    EXPECT_EQ(restarted.Position(0), ACommandTable::kSeparator);
}

TEST_F(CommandTableTest, LayoutsAndBitmapTypes) {
    struct Case {
        std::string toolbar;
        int count;
        std::vector<int> commands;  // the positions holding commands
    };
    // Without BUTTON_COUNT the count is the highest used position plus one, so "B" at 3 gives 4.
    // In the third case 300 is dropped before that, leaving 1 + 1 = 2, and in the fourth a count
    // of 900 is cut to 250.
    const Case cases[] = {
        {Line("BUTTON_COUNT", "10") + Line("A", "2") + Line("B", "5"), 10, {2, 5}},
        {Line("A", "0") + Line("B", "3"), 4, {0, 3}},
        {Line("A", "300") + Line("B", "1"), 2, {1}},  // beyond the 250 slots: ignored
        {Line("BUTTON_COUNT", "900") + Line("A", "0"), 250, {0}},
    };
    UiMenu menu = Menu({{101, "A"}, {102, "B"}, {103, "C"}});
    for (const auto &c : cases) {
        // Each case overwrites the same toolbar.dat, so it has to be written before its table is
        // made.
        Program("toolbar.dat", c.toolbar);
        ACommandTable table;
        table.Populate(&menu);
        EXPECT_EQ(table.ButtonCount(), c.count) << c.toolbar;
        for (int p = 0; p < table.ButtonCount(); ++p) {
            bool command = std::find(c.commands.begin(), c.commands.end(), p) != c.commands.end();
            // Checked in both directions: a listed position must hold a command and an unlisted
            // one must be a separator.
            EXPECT_EQ(table.Position(p) != ACommandTable::kSeparator, command) << c.toolbar << " " << p;
        }
        // C is on no toolbar: available, followed by the one separator element.
        EXPECT_EQ(table.Available(table.AvailableCount() - 1), ACommandTable::kSeparator);
    }
    // The names match in any mix of case. An unknown or empty name falls back to 3, the number of
    // "NormalWithoutText".
    const std::pair<const char *, int> types[] = {
        {"largewithtextright", 8}, {"SmallWithoutText", 0}, {"NormalWithTextBottom", 4},
        {"Huge", 3}, {"", 3}};
    for (const auto &[text, value] : types) {
        WriteProgramZadIviSetting("AdjustToolbar", "BitmapType", text);
        ACommandTable table;
        EXPECT_EQ(table.GetBitmapType(), value) << text;
    }
}

class ToolbarMoves : public CommandTableTest {
protected:
    void SetUp() override {
        CommandTableTest::SetUp();
        Common("menu.dat", Line("A", "&Alpha") + Line("B", "&Beta") + Line("C", "&Gamma"));
        Common("window.dat", Line("ToolConfigDlg.ListItem.Separator", "Separator"));
        // A at 0 and B at 2 leave a gap at 1, which becomes the separator between them. C has no
        // line and so starts in the list of available buttons.
        Program("toolbar.dat", Line("A", "0") + Line("B", "2"));
        frame.Create(nullptr, 1, {0, 0, 600, 400}, "Frame");
        table = std::make_unique<ACommandTable>();
        SetCurrentCommandTable(table.get());
        UiMenu menu = Menu({{101, "A"}, {102, "B"}, {103, "C"}});
        table->Populate(&menu);
        ASSERT_TRUE(bar.Create(&frame, CommandToolBar::kTop));
        // The bar is filled from the table's positions, so Populate has to come before it.
        ASSERT_TRUE(table->BuildToolBar(&bar));
        on.Create(&frame, 10, {0, 100, 200, 300});
        off.Create(&frame, 11, {300, 100, 500, 300});
        // The flag chooses the list: false for the buttons on the toolbar, true for those still
        // available.
        ASSERT_TRUE(table->FillButtonList(&on, false));
        ASSERT_TRUE(table->FillButtonList(&off, true));
    }
    void TearDown() override {
        // The bar is a child of the frame and is destroyed first. The table goes after both
        // windows.
        bar.Destroy();
        frame.Destroy();
        table.reset();
        CommandTableTest::TearDown();
    }
    // The live bar's command ids from left to right, with 0 for a separator.
    std::vector<int> Commands() const {
        std::vector<int> c;
        for (int i = 0; i < bar.ButtonCount(); ++i) c.push_back(bar.ButtonAt(i).command);
        return c;
    }
    UiFrameWindow frame;
    std::unique_ptr<ACommandTable> table;
    CommandToolBar bar;
    UiWindow on{UiKind::ListView}, off{UiKind::ListView};
};

TEST_F(ToolbarMoves, ListsAndTheLiveToolbar) {
    EXPECT_EQ(on.Items(), (std::vector<std::string>{"Alpha", "Separator", "Beta"}));
    EXPECT_EQ(off.Items(), (std::vector<std::string>{"Gamma", "Separator"}));
    EXPECT_EQ(Commands(), (std::vector<int>{101, 0, 102}));
    EXPECT_TRUE(bar.ButtonAt(0).enabled);

    // A separator in front of the first button is refused, with or without a selection.
    off.SetSelection(1);
    on.SetSelection(-1);
    EXPECT_FALSE(table->AddButton(&off, &on));
    on.SetSelection(0);
    EXPECT_FALSE(table->AddButton(&off, &on));
    EXPECT_EQ(table->ButtonCount(), 3);

    // Removing with no available row selected does nothing.
    off.SetSelection(-1);
    on.SetSelection(2);
    EXPECT_FALSE(table->RemoveButton(&off, &on));
    EXPECT_EQ(Commands(), (std::vector<int>{101, 0, 102}));

    // A separator swapped with a command: the live toolbar follows.
    EXPECT_TRUE(table->SwapButtons(&on, 1, 2));
    EXPECT_EQ(on.Items(), (std::vector<std::string>{"Alpha", "Beta", "Separator"}));
    EXPECT_EQ(Commands(), (std::vector<int>{101, 102, 0}));
    EXPECT_TRUE(bar.ButtonAt(2).separator);
    EXPECT_EQ(table->Position(1), 1);
    EXPECT_EQ(table->Position(2), ACommandTable::kSeparator);

    // Gamma onto the toolbar in front of Beta, then back.
    off.SetSelection(0);
    on.SetSelection(1);
    // The available row is inserted before the selected toolbar row. Gamma leaves the available
    // list, but the separator would stay there, since it can be added any number of times.
    EXPECT_TRUE(table->AddButton(&off, &on));
    EXPECT_EQ(Commands(), (std::vector<int>{101, 103, 102, 0}));
    EXPECT_EQ(off.Items(), std::vector<std::string>{"Separator"});
    // RemoveButton wants a selected row in the available list as well, as shown above, so the
    // separator is selected there. Gamma returns to its place in front of it.
    off.SetSelection(0);
    on.SetSelection(1);
    EXPECT_TRUE(table->RemoveButton(&off, &on));
    EXPECT_EQ(Commands(), (std::vector<int>{101, 102, 0}));
    EXPECT_EQ(off.Items(), (std::vector<std::string>{"Gamma", "Separator"}));
    EXPECT_EQ(table->ButtonCount(), 3);
}

TEST_F(ToolbarMoves, ClicksReachTheFrameAndCommandAt) {
    std::vector<int> commands;
    frame.On(UI_COMMAND, [&](const UiEvent &e) {
        // The command id is in the low 16 bits of wparam.
        commands.push_back(int(e.wparam & 0xFFFF));
        return int64_t(0);
    });
    app->Click(bar.ButtonAt(2).window.get());
    EXPECT_EQ(commands, std::vector<int>{102});
    const UiRect sep = bar.ButtonAt(1).window->Rect();
    // One pixel inside the corner counts as a hit. A separator and a point outside the bar both
    // answer 0, so 0 never stands for a button here.
    EXPECT_EQ(bar.CommandAt(sep.left + 1, sep.top + 1), 0);
    const UiRect b = bar.ButtonAt(2).window->Rect();
    EXPECT_EQ(bar.CommandAt(b.left + 1, b.top + 1), 102);
    EXPECT_EQ(bar.CommandAt(-5, 1), 0);
    EXPECT_EQ(bar.TooltipText(32768), "");  // no such command in this table
}

TEST_F(CommandTableTest, ToolbarSizes) {
    struct Case { int mode, tw, th, w, h; };
    // In mode 7 the width is the larger of 40 and the text, so a text of 60 gives 60 and one of 10
    // gives 40. In mode 5 the text is added to 32: 60 + 32 = 92. Mode 0 stays 24 by 23 whatever
    // the text's size.
    const Case cases[] = {
        {7, 60, 14, 60, 53},  // large, text below: at least the text's width
        {7, 10, 14, 40, 53},
        {5, 60, 14, 92, 31},  // normal, text right: wider by the text
        {0, 60, 14, 24, 23},  // small, no text
    };
    UiWindow frame;
    frame.Create(nullptr, 1, {0, 0, 600, 400});
    for (const auto &c : cases) {
        CommandToolBar bar;
        ASSERT_TRUE(bar.Create(&frame, CommandToolBar::kTop));
        bar.SetSizeMode(c.mode);
        bar.SetSizes(c.tw, c.th);
        EXPECT_EQ(bar.ButtonWidth(), c.w) << c.mode;
        EXPECT_EQ(bar.ButtonHeight(), c.h) << c.mode;
        bar.AddButton(101, 0);
        bar.AddSeparator();
        bar.AddButton(102, 0);
        int w = 0, h = 0;
        bar.GetExtent(true, &w, &h);
        // Two buttons and one separator side by side: for mode 5 that is 184 plus the separator's
        // width, while the height stays that of one button.
        EXPECT_EQ(w, 2 * c.w + CommandToolBar::kSeparatorWidth);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(CommandTableTest, SplashShowsResource501ForFourSeconds) {
    UiWindow frame;
    frame.Create(nullptr, 1, {0, 0, 800, 600});
    app->SetMainWindow(&frame);
    // Without the picture there is no splash window, so a caller has to allow for null.
    EXPECT_EQ(ShowSplash(&frame), nullptr);  // no resource 501
    int done = 0;
    frame.On(kMsgSplashDone, [&](const UiEvent &) { return int64_t(++done); });

    std::string res = root + "/res";
    fs::create_directories(res + "/bitmaps");
    // A shipped picture is copied under the number 501. Its width of 32 plus the border on both
    // sides gives the width expected below.
    fs::copy_file(std::string(KV_SOURCE_DIR) + "/client/resources/bitmaps/20400.png", res + "/bitmaps/501.png");
    SetResourceFolder(res);
    SplashWindow *splash = ShowSplash(&frame);
    // The resource folder is process-wide, so it is set back before the ASSERT, which would leave
    // the test at once if it failed.
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    ASSERT_NE(splash, nullptr);
    // The handle is kept because the window is gone after four seconds and the pointer must not be
    // used then. FromHandle can still be asked and answers null.
    int handle = splash->Handle();
    EXPECT_EQ(splash->Rect().Width(), 32 + 2 * SplashWindow::kFrameWidth);
    // The clock stops one millisecond short of 4000, then takes the last step, which pins the time
    // down exactly.
    app->AdvanceClock(3999);
    EXPECT_EQ(done, 0);
    EXPECT_NE(app->FromHandle(handle), nullptr);
    app->AdvanceClock(1);
    app->RunUntilIdle();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(app->FromHandle(handle), nullptr);
    frame.Destroy();
}

}  // namespace
