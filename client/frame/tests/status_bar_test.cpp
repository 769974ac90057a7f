// The main frame's status bar: its panes and icons, the messages of the frame, the context
// menus, the hint and help of a highlighted menu item, the program-switch clicks.
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/frame/busy_indicator.h"
#include "client/frame/help.h"
#include "client/frame/status_bar.h"
#include "client/frame/tests/main_frame_support.h"
#include "client/frame/tests/recording_help.h"
#include "client/requests/request_base.h"
#include "client/text/fonts.h"
#include "client/transport/library_directory.h"

namespace {

// Drives the status bar of a frame built by Make and checks what the bar shows and what it passes
// on. Files, program number and print factory are set before Make, so the frame is built with
// them. State goes in as messages through app->Send, with texts as pointers in the lParam, which
// this helper casts. RightClick opens a pane's menu, ShownMenu gives it for reading, and
// ChooseMenuItem carries out a choice that the frame records or answers. Ticks and grey states
// belong to one opening, so the tests click again to see new state.
int64_t Text(const char *text) { return reinterpret_cast<int64_t>(text); }

// A right click in the middle of the pane.
void RightClick(UiApp &app, AStatusBar &bar, int id) {
    // PaneRect takes an index, so the id goes through PaneIndex first. A pane from 100 to 118
    // would be clicked at x = 109.
    UiRect r = bar.PaneRect(bar.PaneIndex(id));
    app.Send(&bar, UI_RBUTTONDOWN, 0, MakePointParam((r.left + r.right) / 2, 5));
}

// Keeps the menu's order and the raw text, including the & of a mnemonic and the tab before a
// shortcut.
std::vector<std::string> Texts(const UiMenu &menu) {
    std::vector<std::string> out;
    for (const auto &item : menu.items) out.push_back(item.text);
    return out;
}

} // namespace

TEST_F(ShellTest, PanesAndIconsFollowTheFramesMessages) {
    auto frame = Make();
    AStatusBar &bar = *frame->StatusBar();
    ASSERT_EQ(bar.Panes().size(), 12u);
    EXPECT_EQ(bar.Id(), AStatusBar::kBarId);
    EXPECT_EQ(bar.Rect().bottom, frame->ClientRect().bottom);
    // The message pane takes what the others leave; the indicator sits on its pane.
    int fixed = 18 + 48 + 3 * 18 + 3 * 18 + 25 + 18;
    // The fixed widths add up to 217, so the message pane gets 783 of the 1000 pixels. Changing
    // the width of another pane changes this sum.
    EXPECT_EQ(bar.PaneRect(bar.PaneIndex(AStatusBar::kMessage)).Width(), 1000 - fixed);
    EXPECT_EQ(bar.Indicator()->Rect().Width(), 48);
    EXPECT_EQ(bar.Indicator()->Rect().Height(), 14);
    EXPECT_EQ(bar.Indicator()->Rect().left, bar.PaneRect(1).left);
    EXPECT_EQ(bar.IconOf(AStatusBar::kConnection), 205);
    EXPECT_EQ(bar.IconOf(AStatusBar::kPrintConfig), 216);
    EXPECT_EQ(bar.IconOf(AStatusBar::kExit), 1030);

    // Each row is one message and what it leaves behind. Only wparam 1 counts as connected: 2 sets
    // its text but shows icon 205, like 0. The connected column is not read for the user rows.
    struct Case {
        int message;
        int64_t wparam;
        const char *text;
        int pane, icon;
        bool connected;
    } cases[] = {
        {kMsgConnectionText, 1, "Connected to L-BIB", AStatusBar::kConnection, 204, true},
        {kMsgConnectionText, 0, "Not connected", AStatusBar::kConnection, 205, false},
        {kMsgConnectionText, 2, "Other", AStatusBar::kConnection, 205, false},
        {kMsgUserText, 1, "SYS", AStatusBar::kUser, 210, false},
        {kMsgUserText, 0, "SYS (override)", AStatusBar::kUser, 217, false},
    };
    app->Send(&bar, UI_MOUSEMOVE, 0, MakePointParam(1, 1));  // the tooltips from now on
    ASSERT_TRUE(bar.HasToolTips());
    // The rows share one bar, so their order matters: the second row has to clear the flag that
    // the first one set.
    for (const Case &c : cases) {
        EXPECT_EQ(app->Send(&bar, c.message, c.wparam, Text(c.text)), 1);
        EXPECT_EQ(bar.IconOf(c.pane), c.icon) << c.text;
        EXPECT_EQ(bar.ToolTip(c.pane), c.text);
        if (c.message == kMsgConnectionText) EXPECT_EQ(bar.Connected(), c.connected) << c.text;
    }
    EXPECT_EQ(app->Send(&bar, kMsgLibraryText, 0, Text("Library one")), 1);
    EXPECT_EQ(bar.ToolTip(AStatusBar::kLibrary), "Library one");
    // No message gave these three panes a text; the bar has its own for them.
    EXPECT_EQ(bar.ToolTip(AStatusBar::kRegistrar), "Registrar");
    EXPECT_EQ(bar.ToolTip(AStatusBar::kExit), "Exit");
    EXPECT_EQ(bar.ToolTip(AStatusBar::kPrintConfig), "Print settings");

    // The hint of a highlighted command, and an empty pane for none.
    EXPECT_EQ(app->Send(&bar, kMsgSetText, 0, Text("EXIT")), 1);
    // The lParam was the key EXIT, for which the bar looked up this hint. The null lParam in the
    // next message empties the pane.
    EXPECT_EQ(bar.MessageText(), "Closes the program");
    EXPECT_EQ(app->Send(&bar, kMsgSetText, 0, 0), 1);
    EXPECT_EQ(bar.MessageText(), "");

    // A right-to-left language turns the bar's reading order.
    EXPECT_EQ(app->Send(&bar, kMsgBarLanguage, 1, 'R'), 1);
    // The letter in the lParam goes with the direction: R turns the bar, L turns it back.
    EXPECT_TRUE(bar.RightToLeft());
    EXPECT_EQ(app->Send(&bar, kMsgBarLanguage, 0, 'L'), 1);
    EXPECT_FALSE(bar.RightToLeft());
}

TEST_F(ShellTest, TheConnectionMenuOpensOnlyInLenderWhileConnected) {
    for (int program : {3, 1}) {
        // Set before Make, so each pass builds its frame and bar under its own program number.
        SetProgramNumber(program);
        auto frame = Make();
        AStatusBar &bar = *frame->StatusBar();
        RightClick(*app, bar, AStatusBar::kConnection);
        // Still unconnected at this point, so neither program shows a menu.
        EXPECT_FALSE(bar.ShownMenu()) << program;
        app->Send(&bar, kMsgConnectionText, 1, Text("Connected"));
        RightClick(*app, bar, AStatusBar::kConnection);
        EXPECT_EQ(bool(bar.ShownMenu()), program == 3) << program;
        if (program != 3) continue;
        EXPECT_EQ(bar.ShownMenu()->resource, 101);
        EXPECT_EQ(Texts(bar.ShownMenu()->menu), std::vector<std::string>{"&Disconnect\tCtrl+D"});
        // Right-aligned at the pane's right edge, above the bar.
        EXPECT_EQ(bar.ShownMenu()->x, bar.PaneRect(0).right);
        // By the rule that the longer menus follow too, n items reach n * 20 + 10 - 2n pixels
        // above the bar: 28 for this single item.
        EXPECT_EQ(bar.ShownMenu()->y, bar.Rect().top - 20 - 8);
        // The disconnect request: the frame's answer 0 keeps the flag, non-zero clears it.
        EXPECT_TRUE(bar.ChooseMenuItem(AStatusBar::kDisconnect));
        EXPECT_TRUE(bar.Connected());
        // The request did reach the frame, although the flag stayed set.
        EXPECT_EQ(frame->closed, std::vector<int64_t>{1});
        frame->disconnect_answer = 1;
        RightClick(*app, bar, AStatusBar::kConnection);
        EXPECT_TRUE(bar.ChooseMenuItem(AStatusBar::kDisconnect));
        EXPECT_FALSE(bar.Connected());
    }
}

TEST_F(ShellTest, ProgramSixHasNoPrintPaneAndNoLibraryMenu) {
    SetProgramNumber(6);
    auto frame = Make();
    AStatusBar &bar = *frame->StatusBar();
    int print = bar.PaneIndex(AStatusBar::kPrintConfig);
    // The pane stays in the list with width 0, so PaneIndex still finds it and Panes can be read
    // at that place.
    EXPECT_EQ(bar.Panes()[size_t(print)].width, 0);
    EXPECT_EQ(bar.Panes()[size_t(print)].style, AStatusBar::kNoBorders);
    EXPECT_EQ(bar.PaneControl(AStatusBar::kPrintConfig), nullptr);
    RightClick(*app, bar, AStatusBar::kLibrary);
    EXPECT_FALSE(bar.ShownMenu());
    // The move creates the tooltips, so the empty text below tells about this pane and not about
    // tooltips that were not made yet.
    app->Send(&bar, UI_MOUSEMOVE, 0, 0);
    EXPECT_EQ(bar.ToolTip(AStatusBar::kPrintConfig), "");
    // The user menu of program 6: password and change enabled, the station id greyed.
    RightClick(*app, bar, AStatusBar::kUser);
    ASSERT_TRUE(bar.ShownMenu());
    // Item 33852 is enabled here without the test setting a library, while
    // TheUserMenuFollowsTheTemplateLibrary expects it greyed until there is one.
    for (const auto &item : bar.ShownMenu()->menu.items) {
        if (item.id == 33850 || item.id == 33852) EXPECT_FALSE(item.flags & MF_GRAYED) << item.id;
    }
}

TEST_F(ShellTest, APrintModeBeyondTheMenuResetsToZero) {
    // Mode 3 would be a fourth item, but the menu has three, for the modes 0 to 2.
    SetPrintUtilityFactory([](AMDIMainFrame &) { return std::make_unique<FakePrint>(3); });
    auto frame = Make();
    AStatusBar &bar = *frame->StatusBar();
    RightClick(*app, bar, AStatusBar::kPrintConfig);
    ASSERT_TRUE(bar.ShownMenu());
    EXPECT_EQ(bar.ShownMenu()->resource, 102);
    // Opening the menu is enough to write the 0 back to the print utility; nothing has been chosen
    // yet.
    EXPECT_EQ(CurrentFramePrintUtility()->PrintConfiguration(), 0);
    // Refers into the menu shown now. After the second right click the items are fetched through
    // ShownMenu again.
    const auto &items = bar.ShownMenu()->menu.items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].flags & MF_CHECKED);
    EXPECT_FALSE(items[1].flags & MF_CHECKED);
    // Choosing "view" goes to the frame, which sets the mode.
    EXPECT_TRUE(bar.ChooseMenuItem(33855));
    // Command 33855 sets mode 1, which is the second item, so the next menu ticks items[1].
    EXPECT_EQ(CurrentFramePrintUtility()->PrintConfiguration(), 1);
    RightClick(*app, bar, AStatusBar::kPrintConfig);
    EXPECT_TRUE(bar.ShownMenu()->menu.items[1].flags & MF_CHECKED);
}

TEST_F(ShellTest, ALanguageSwitchRefusedKeepsTheTooltip) {
    // The table index follows the order of the file: ENG is 0, DEU is 1, ara is 2.
    Write("install/vembacom/tab/conv_lng.dat", "ENG L English\nDEU L Deutsch\nara R Arabic\n");
    auto frame = Make();
    AStatusBar &bar = *frame->StatusBar();
    app->Send(&bar, UI_MOUSEMOVE, 0, 0);
    RightClick(*app, bar, AStatusBar::kLanguage);
    ASSERT_TRUE(bar.ShownMenu());
    const LanguageTable &languages = *CurrentLanguageTable();
    ASSERT_EQ(languages.Count(), 3) << "conv_lng.dat not read";
    std::string before = bar.ToolTip(AStatusBar::kLanguage);
    EXPECT_EQ(before, languages.Name());
    // Sorted by name ignoring case, the current one ticked.
    EXPECT_EQ(Texts(bar.ShownMenu()->menu), (std::vector<std::string>{"Arabic", "Deutsch", "English"}));
    // The id carries the table index and not the place in the menu: Arabic stands first but is
    // entry 2, so its id is kLanguageBase + 2.
    EXPECT_EQ(bar.ShownMenu()->menu.items[0].id, AStatusBar::kLanguageBase + 2);
    EXPECT_TRUE(bar.ShownMenu()->menu.items[2].flags & MF_CHECKED);

    frame->language_answer = 0;
    EXPECT_TRUE(bar.ChooseMenuItem(AStatusBar::kLanguageBase + 1));
    // The frame was asked for index 1 and answered 0, so both the table and the tooltip keep the
    // old language.
    EXPECT_EQ(frame->own, std::vector<int>{1});
    EXPECT_EQ(bar.ToolTip(AStatusBar::kLanguage), before);
    EXPECT_EQ(languages.CurrentIndex(), 0);
    // The frame's own switch answers 1: the tooltip names the language now current.
    frame->language_answer = -1;
    RightClick(*app, bar, AStatusBar::kLanguage);
    EXPECT_TRUE(bar.ChooseMenuItem(AStatusBar::kLanguageBase + 1));
    // The reference taken earlier is to the live table, so it sees the switch.
    EXPECT_EQ(languages.CurrentIndex(), 1);
    EXPECT_EQ(bar.ToolTip(AStatusBar::kLanguage), "Deutsch");
}

TEST_F(ShellTest, TheLibraryMenuBreaksIntoColumns) {
    std::string ini;
    // The lines have fixed columns: 31 characters of name, 6 of code, then the rest. "Library 7"
    // has 9 characters and is filled up with 22 spaces.
    for (int i = 0; i < 60; ++i) {
        std::string name = "Library " + std::to_string(i);
        name.resize(31, ' ');
        std::string code = "L" + std::to_string(i);
        code.resize(6, ' ');
        ini += name + code + "127.0.0.1:9\n";
    }
    Write("install/vembacom/tab/library.ini", ini);
    auto frame = Make();
    AStatusBar &bar = *frame->StatusBar();
    ASSERT_EQ(RequestDirectory()->Libraries().size(), 60u);
    app->Send(&bar, kMsgConnectionText, 1, Text("Connected"));
    bar.SetLibraryIndex(7);
    RightClick(*app, bar, AStatusBar::kLibrary);
    ASSERT_TRUE(bar.ShownMenu());
    const auto &items = bar.ShownMenu()->menu.items;
    ASSERT_EQ(items.size(), 60u);
    EXPECT_EQ(items[0].id, AStatusBar::kLibraryBase);
    // The tick follows the index given to SetLibraryIndex, counted from 0 in the order of the
    // file.
    EXPECT_TRUE(items[7].flags & MF_CHECKED);
    // 984 pixels of work area, 20 an item: the 50th item starts the second column.
    EXPECT_FALSE(items[48].flags & MF_MENUBARBREAK);
    EXPECT_TRUE(items[49].flags & MF_MENUBARBREAK);
    // The 49 rows of the first column set the height, not all 60 items: 980 - 88 puts the menu's
    // top 892 pixels above the bar.
    EXPECT_EQ(bar.ShownMenu()->y, bar.Rect().top - 49 * 20 - (10 - 2 * 49));
    // Choosing one asks the frame to select it.
    std::string asked;
    // Copies the code at once, so the test does not depend on how long the pointer in the wparam
    // stays valid.
    frame->On(kMsgSelectLibrary, [&](const UiEvent &e) { asked = reinterpret_cast<const char *>(e.wparam); return int64_t(1); });
    EXPECT_TRUE(bar.ChooseMenuItem(AStatusBar::kLibraryBase + 3));
    // Id kLibraryBase + 3 stands for entry 3, and its code arrives without the spaces that filled
    // the column.
    EXPECT_EQ(asked, "L3");
}

TEST_F(ShellTest, TheUserMenuFollowsTheTemplateLibrary) {
    auto frame = Make();
    AStatusBar &bar = *frame->StatusBar();
    app->Send(&bar, kMsgUserText, 1, Text("SYS"));
    // Reads the menu shown at the time of the call, so it also serves after the second click. A
    // missing id gives 0xFFFF, which reads as ticked and greyed. The cast is needed because both
    // returns of a lambda without a declared return type must have the same type.
    auto flags = [&](int id) {
        for (const auto &item : bar.ShownMenu()->menu.items)
            if (item.id == id) return item.flags;
        return unsigned(0xFFFF);
    };
    RightClick(*app, bar, AStatusBar::kUser);
    ASSERT_TRUE(bar.ShownMenu());
    // The first line is the user name sent above.
    EXPECT_EQ(bar.ShownMenu()->menu.items[0].text, "SYS");
    EXPECT_TRUE(flags(AStatusBar::kUserLine) & MF_CHECKED);
    EXPECT_FALSE(flags(33850) & MF_GRAYED);
    EXPECT_TRUE(flags(33852) & MF_GRAYED);  // no library yet
    // Six items by the usual rule give 120 - 2 = 118, and the + 20 - 13 takes off 7, so the menu's
    // top is 111 pixels above the bar.
    EXPECT_EQ(bar.ShownMenu()->y, bar.Rect().top - 6 * 20 - (10 - 12) + 20 - 13);
    frame->SetCurrentLibrary("L-BIB");
    // The grey state is settled when the menu opens, so the new library shows only after another
    // click.
    RightClick(*app, bar, AStatusBar::kUser);
    EXPECT_FALSE(flags(33852) & MF_GRAYED);
    EXPECT_EQ(Texts(bar.ShownMenu()->menu)[2], "&Log in as another user...");
}

TEST_F(ShellTest, SwitchClicksAndHelpOverAHighlightedItem) {
    auto frame = Make();
    AStatusBar &bar = *frame->StatusBar();
    frame->keep_commands = true;
    for (int id : {AStatusBar::kRegistrar, AStatusBar::kMessage, AStatusBar::kExit}) {
        UiRect r = bar.PaneRect(bar.PaneIndex(id));
        app->MouseDown(&bar, r.left + 2, 3);
    }
    // The click on the message pane sends no command. The other two arrive in click order, with
    // the pane's id as the command.
    EXPECT_EQ(frame->commands, (std::vector<int>{AStatusBar::kRegistrar, AStatusBar::kExit}));

    RecordingHelp help;
    SetHelpViewer(&help);
    app->Send(&bar, kMsgMenuSelect, 32768, 0);
    // Menu command 32768 is turned into the key EXIT, which is also the help topic expected below.
    EXPECT_EQ(bar.HighlightedCommand(), "EXIT");
    app->AdvanceClock(200);  // no F1: nothing
    EXPECT_TRUE(help.calls.empty());
    app->SetFocus(frame.get());
    app->KeyDown({VK_F1, 0, 0, 0});
    // Help opens from the timer and not from the key press itself: 50 ms after F1 are enough,
    // while the 200 ms before it brought nothing.
    app->AdvanceClock(50);
    EXPECT_EQ(help.calls, std::vector<std::string>{"html-topic:EXIT"});
    app->AdvanceClock(500);  // the timer stopped
    EXPECT_EQ(help.calls.size(), 1u);
    // The viewer is a local, so the pointer to it is cleared before it goes out of scope.
    SetHelpViewer(nullptr);
}
