// The customisation sheet over the shipped client tree: the general page's two settings, the
// accelerator page with keys typed into its hot-key field, the toolbar page over the live
// command toolbar, and the main-tab page's colours over the frame's real strip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/command_toolbar.h"
#include "client/frame/customize.h"
#include "client/frame/main_tab_view.h"
#include "client/frame/tests/main_frame_support.h"
#include "client/transport/server_connection.h"
#include "client/ui/hot_key.h"

namespace fs = std::filesystem;

namespace {

// Runs the customisation sheet as a user would, with steps played into a modal sheet, and checks
// its end code, the command table and the files it leaves under data. Start has to come first in
// tests that use the frame or the table: it logs a frame in and fetches the current command table.
// RunSheet then queues the steps and runs the sheet, whose edits reach the table at once and the
// files only on OK. ToolbarPageTest adds a live toolbar in simple mode, and NamingFrame supplies
// pages through the frame's own hooks.
class CustomizeTest : public ShellTest {
protected:
    static constexpr const char *kZadIvi = "data/lender/tab/ZadIvi.ini";
    static constexpr const char *kAccel = "data/lender/tab/eng/accel.dat";
    static constexpr const char *kToolbar = "data/lender/tab/eng/toolbar.dat";
    // The frame logged in with its menu, texts and keys (full mode or simple mode).
    void Start(bool full) {
        // The splash window is switched off, so it does not appear during these tests.
        Ini("[Main]\nActivateSplashWindow=N\n");
        // The mode is process-wide and is chosen before the frame exists. TearDown puts it back to
        // 0.
        SetFrameKeyboardMode(full ? 1 : 0);
        // The login is filled in before StartSession, whose result of 1 the test insists on.
        SetLoginState([] { LoginState l; l.program = 3; l.userName = "SYS"; l.password = "PW"; return l; }());
        frame = std::make_unique<TestFrame>();
        ASSERT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
        app->SetMainWindow(frame.get());
        ASSERT_EQ(frame->StartSession(), 1);
        // A borrowed pointer, null until Start has run. The tests read and change the same table
        // that the sheet works on.
        table = CurrentCommandTable();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        // Some tests never call Start or build a frame of their own, so frame may be null here.
        // When there is one, it goes before the base class takes the app down.
        if (frame) frame->Destroy();
        frame.reset();
        SetFrameKeyboardMode(0);
        ShellTest::TearDown();
    }
    // A missing file reads as an empty string. Use Exists where the difference matters.
    std::string File(const std::string &relative) const {
        std::ifstream in(root + "/" + relative);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string &relative) const { return fs::exists(root + "/" + relative); }
    // The index of the first entry with this name, or -1. Indexes, not command ids, are what
    // GetText and SetText take.
    int Entry(const std::string &name) const {
        for (int i = 0; i < table->Count(); ++i)
            if (table->Entry(i).name == name) return i;
        return -1;
    }
    /// The sheet run modally with the steps; its end code.
    int RunSheet(AConfigSheet &sheet, std::function<void(UiTestDriver &)> steps) {
        // The steps are queued first because Run does not return until the sheet has ended. They
        // must end it themselves, with a button or EndDialog.
        driver->OnNextModal(std::move(steps));
        return sheet.Run();
    }
    std::unique_ptr<TestFrame> frame;
    ACommandTable *table = nullptr;
};

TEST_F(CustomizeTest, CloseWithoutChangesEndsWith2AndWritesNothing) {
    Start(true);
    AConfigSheet sheet("Customize", frame.get(), true, true, nullptr, nullptr, 0);
    int code = RunSheet(sheet, [&](UiTestDriver &d) {
        // OK stays disabled until something on a page changes, and until then the other button
        // reads "Close" instead of "Cancel".
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_EQ(d.Text(IDCANCEL), "Close");
        d.Press(IDOK);  // disabled: nothing happens
        EXPECT_FALSE(sheet.Ended());
        // The tabs: "General" with five blanks, then the keyboard page.
        UiWindow *tabs = d.Control(12320);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->Items(), (std::vector<std::string>{"General     ", "Keyboard"}));
        EXPECT_EQ(sheet.ActivePage(), 0);
        d.Press(IDCANCEL);
    });
    // Code 2 is the end without saving. Cancel after a change gives the same code.
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(Exists(kZadIvi));
    EXPECT_FALSE(Exists(kAccel));
}

TEST_F(CustomizeTest, F1ToggledAwayAndBackWritesBothSettings) {
    Start(true);
    // Set to false so that the saved "N" below can be told from a setting that was never touched.
    AListBox::SetShowLineLink(false);
    AConfigSheet sheet("Customize", frame.get(), true, true, nullptr, nullptr, 0);
    int code = RunSheet(sheet, [](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(AGeneralConfigDlg::kF1Help), 1);  // no F1Help: "Y"
        // The first press marks the sheet as changed, and pressing back to the old choice does not
        // undo that. OK therefore writes both settings though the F1 choice ends where it began.
        d.Press(AGeneralConfigDlg::kF1FormProps);
        EXPECT_TRUE(d.Enabled(IDOK));
        EXPECT_EQ(d.Text(IDCANCEL), "Cancel");
        d.Press(AGeneralConfigDlg::kF1Help);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, 13);
    char value[8];
    // The default passed here is empty, so "Y" can only have come from the file.
    ReadProgramZadIviSetting("Main", "F1Help", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "Y");
    ReadCommonSetting("TextListBox", "ShowLineLinkInBubble", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "N");
}

TEST_F(CustomizeTest, OnlyTheFirstCharacterOfF1HelpCounts) {
    Start(true);
    struct Case { const char *value; int help_checked; };
    // A leading "y" in either case selects help; "no" and "1" do not. The empty value counts as a
    // missing one and gives the default, help.
    const Case cases[] = {{"yes", 1}, {"Y", 1}, {"N", 0}, {"no", 0}, {"1", 0}, {"", 1}};
    for (const auto &c : cases) {
        // Written before the sheet is made, so that its general page finds the value.
        WriteProgramZadIviSetting("Main", "F1Help", c.value);
        AConfigSheet sheet("Customize", frame.get(), true, true, nullptr, nullptr, 0);
        RunSheet(sheet, [&](UiTestDriver &d) {
            EXPECT_EQ(d.Checked(AGeneralConfigDlg::kF1Help), c.help_checked) << c.value;
            // The two choices exclude each other, so the second is always the opposite of the
            // first.
            EXPECT_EQ(d.Checked(AGeneralConfigDlg::kF1FormProps), 1 - c.help_checked) << c.value;
            d.Press(IDCANCEL);
        });
    }
}

TEST_F(CustomizeTest, AcceleratorTextsAndWhichKeysMayBeAssigned) {
    struct Case { int vk; unsigned mods; const char *text; bool assignable; };
    const unsigned ctrl = UI_MOD_CTRL, shift = UI_MOD_SHIFT, alt = UI_MOD_ALT;
    // VK_F1 + 4 is F5. A letter needs Ctrl and may add Shift, but Ctrl with Alt is refused, while
    // a function key may stand alone. Space is refused alone and allowed with Alt.
    const Case cases[] = {
        {VK_F1 + 4, ctrl, "Ctrl+VK_F5", true},
        {'A', ctrl, "Ctrl+[A]", true},
        {VK_F1 + 1, shift | alt, "Shift+Alt+VK_F2", true},
        {'X', ctrl | shift, "Ctrl+Shift+[X]", true},
        {'A', 0, "[A]", false},
        {'A', shift, "Shift+[A]", false},
        {'A', ctrl | alt, "Ctrl+Alt+[A]", false},
        {'7', 0, "[7]", false},
        {VK_F1 + 2, 0, "VK_F3", true},      // a function key alone
        {VK_SPACE, 0, "VK_SPACE", false},   // a field's own key
        {VK_SPACE, alt, "Alt+VK_SPACE", true},
    };
    for (const auto &c : cases) {
        // The modifiers come in the order Ctrl, Shift, Alt. Letters and digits stand in brackets
        // and other keys under their VK_ name, the same notation as in accel.dat.
        EXPECT_EQ(AAccelConfigDlg::AccelText(c.vk, c.mods), c.text);
        EXPECT_EQ(AAccelConfigDlg::Assignable(c.vk, c.mods), c.assignable) << c.text;
    }
}

TEST_F(CustomizeTest, KeysTypedIntoTheHotKeyFieldAndAssigned) {
    Start(true);
    // Looked up by name, since the indexes follow from the shipped menu.
    int exit = Entry("EXIT"), about = Entry("ShowAboutBox");
    ASSERT_GE(exit, 0);
    ASSERT_GE(about, 0);
    AConfigSheet sheet("Customize", frame.get(), true, true, nullptr, nullptr, 0);
    int code = RunSheet(sheet, [&](UiTestDriver &d) {
        ASSERT_TRUE(sheet.ShowPage(1));
        // The first command (Exit) is selected: its key and hint show.
        EXPECT_EQ(d.ListLines(AAccelConfigDlg::kKeys), std::vector<std::string>{"Alt+VK_F4"});
        UiHotKey *hot = sheet.Accelerators().HotKey();
        ASSERT_NE(hot, nullptr);
        struct Typed { int vk; unsigned mods; const char *shown; bool assign; };
        const Typed typed[] = {
            {'A', 0, "[A]", false}, {'A', UI_MOD_SHIFT, "Shift+[A]", false},
            {'A', UI_MOD_CTRL | UI_MOD_ALT, "Ctrl+Alt+[A]", false}, {VK_F1 + 4, UI_MOD_CTRL, "Ctrl+VK_F5", true},
        };
        for (const auto &t : typed) {
            // Keys go to the control that has the focus, so the field is focused again before each
            // one.
            d.FocusOn(AAccelConfigDlg::kHotKey);
            d.PressKey(t.vk, t.mods);
            // The field shows a refused combination too; only the Assign button tells whether it
            // may be used.
            EXPECT_EQ(hot->ShownText(), t.shown);
            EXPECT_EQ(d.Enabled(AAccelConfigDlg::kAssign), t.assign) << t.shown;
        }
        // About gets the typed key; Alt+F4 (Exit's, typed in another case) is refused.
        d.ClickListLine(AAccelConfigDlg::kCommands, 1);
        d.FocusOn(AAccelConfigDlg::kHotKey);
        d.PressKey(VK_F1 + 4, UI_MOD_CTRL);
        d.Press(AAccelConfigDlg::kAssign);
        // Assign changes the live table straight away, before OK is pressed.
        EXPECT_EQ(table->GetText(kAccelText, about), "Ctrl+VK_F5");
        EXPECT_EQ(d.ListLines(AAccelConfigDlg::kKeys), std::vector<std::string>{"Ctrl+VK_F5"});
        // Exit's key is rewritten in lower case behind the page's back. Alt+F4 must still be found
        // as taken, so the search for an owner may not depend on case.
        table->SetText(kAccelText, exit, "alt+vk_f4");
        d.FocusOn(AAccelConfigDlg::kHotKey);
        d.PressKey(VK_F1 + 3, UI_MOD_ALT);
        d.Press(AAccelConfigDlg::kAssign);
        UiWindow *label = d.Control(AAccelConfigDlg::kAssignedToLabel);
        EXPECT_TRUE(label && label->Visible());
        // The refusal names the owner by its menu text, ampersand included.
        EXPECT_EQ(d.Text(AAccelConfigDlg::kAssignedTo), "E&xit");
        EXPECT_EQ(table->GetText(kAccelText, about), "Ctrl+VK_F5");  // unchanged
        d.Press(IDOK);
    });
    // A saved change of keys ends with 11. The frame takes that code to know what it has to
    // reload.
    EXPECT_EQ(code, 11);  // no toolbar page in this sheet
    EXPECT_NE(File(kAccel).find("Ctrl+VK_F5"), std::string::npos);
    // The frame reloads its menus with the new key.
    frame->ApplyCustomizeResult(code);
    bool shown = false;
    for (const auto &top : frame->Menu().items)
        if (top.popup)
            for (const auto &item : top.popup->items)
                if (item.id == table->Entry(about).command_id) shown = item.text.find("Ctrl+F5") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(CustomizeTest, RemoveResetAllAndCancelPutTheKeysBack) {
    Start(true);
    int exit = Entry("EXIT");
    {
        AConfigSheet sheet("Customize", frame.get(), true, true, nullptr, nullptr, 0);
        int code = RunSheet(sheet, [&](UiTestDriver &d) {
            ASSERT_TRUE(sheet.ShowPage(1));
            // There is nothing to reset until a key has been changed.
            EXPECT_FALSE(d.Enabled(AAccelConfigDlg::kResetAll));
            d.ClickListLine(AAccelConfigDlg::kKeys, 0);
            d.Press(AAccelConfigDlg::kRemove);
            // An empty text, not a missing one, is how the table holds a command without a key.
            EXPECT_EQ(table->GetText(kAccelText, exit), "");
            d.Press(AAccelConfigDlg::kResetAll);
            // Reset All brings back the keys the commands had when the sheet was opened.
            EXPECT_EQ(table->GetText(kAccelText, exit), "Alt+VK_F4");
            EXPECT_EQ(d.ListLines(AAccelConfigDlg::kKeys), std::vector<std::string>{"Alt+VK_F4"});
            d.Press(IDOK);
        });
        // Although the keys are back where they began, the edits still count as a change, so OK
        // saves and ends with 11.
        EXPECT_EQ(code, 11);
        EXPECT_NE(File(kAccel).find("Alt+VK_F4"), std::string::npos);  // written after ResetAll too
    }
    // A new sheet takes the table as it is now as its starting point, and that is what Cancel
    // returns to.
    AConfigSheet sheet("Customize", frame.get(), true, true, nullptr, nullptr, 0);
    int code = RunSheet(sheet, [&](UiTestDriver &d) {
        ASSERT_TRUE(sheet.ShowPage(1));
        d.FocusOn(AAccelConfigDlg::kHotKey);
        d.PressKey('Q', UI_MOD_CTRL);
        d.Press(AAccelConfigDlg::kAssign);
        // Exit is still the selected command, as no other row was clicked. The new key replaces
        // Alt+F4 in the live table, so Cancel has to put the old one back.
        EXPECT_EQ(table->GetText(kAccelText, exit), "Ctrl+[Q]");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(table->GetText(kAccelText, exit), "Alt+VK_F4");
}

class ToolbarPageTest : public CustomizeTest {
protected:
    void SetUp() override {
        CustomizeTest::SetUp();
        // Exit and About have pictures (the shipped ones of Exit): About is available.
        SetCommandBitmapIdSource([](int command) { return command == 32768 || command == 32781 ? 20000 : 0; });
        // Simple mode, unlike the other tests. Start also makes the table current, which the bar's
        // Rebuild below relies on.
        Start(false);
        ASSERT_TRUE(bar.Create(frame.get(), CommandToolBar::kTop));
        ASSERT_TRUE(bar.Rebuild());
    }
    void TearDown() override {
        // The bar is a child of the frame, so it goes before the base class destroys the frame.
        bar.Destroy();
        SetCommandBitmapIdSource(nullptr);
        CustomizeTest::TearDown();
    }
    // The first available command (not the separator).
    static int FirstCommandRow(UiTestDriver &d) {
        std::vector<std::string> lines = d.ListLines(AToolBarConfigDlg::kAvailable);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] != "Separator") return int(i);
        return -1;
    }
    CommandToolBar bar;
};

TEST_F(ToolbarPageTest, AddedButtonWritesTheLayoutOrCancelLeavesItAsItWas) {
    // Both the button count and the file's text are taken before any sheet runs, as the state
    // Cancel has to restore.
    int buttons = bar.ButtonCount();
    std::string before = File(kToolbar);
    {
        // With the fourth argument false the sheet opens with the toolbar page; the tests above
        // pass true and get the general page.
        AConfigSheet sheet("Customize", frame.get(), true, false, nullptr, nullptr, 0);
        int code = RunSheet(sheet, [&](UiTestDriver &d) {
            EXPECT_EQ(sheet.ActivePage(), 0);  // the toolbar page takes the general page's place
            EXPECT_EQ(d.Control(12320)->Items(), (std::vector<std::string>{"Toolbar", "Keyboard"}));
            d.ClickListLine(AToolBarConfigDlg::kAvailable, FirstCommandRow(d));
            d.Press(AToolBarConfigDlg::kAdd);
            // Add works on the bar itself, so Cancel has to undo the change there and in the table
            // and not merely skip the file.
            EXPECT_EQ(bar.ButtonCount(), buttons + 1);  // the live toolbar follows
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(code, 2);
        EXPECT_EQ(bar.ButtonCount(), buttons);
        EXPECT_EQ(File(kToolbar), before);
        EXPECT_EQ(table->ButtonCount(), 1);
    }
    {
        // The same size without edits: nothing to write.
        AConfigSheet sheet("Customize", frame.get(), true, false, nullptr, nullptr, 0);
        // Apply answers 0 when neither the layout nor the size differs from the start. The sheet
        // is then ended directly, as no button is pressed.
        RunSheet(sheet, [&](UiTestDriver &) { EXPECT_EQ(sheet.Toolbar().Apply(), 0); sheet.EndDialog(2); });
        EXPECT_FALSE(Exists(kToolbar));
        EXPECT_FALSE(Exists(kZadIvi));
    }
    AConfigSheet sheet("Customize", frame.get(), true, false, nullptr, nullptr, 0);
    int code = RunSheet(sheet, [&](UiTestDriver &d) {
        d.ClickListLine(AToolBarConfigDlg::kAvailable, FirstCommandRow(d));
        d.Press(AToolBarConfigDlg::kAdd);
        d.Press(IDOK);
    });
    // A saved toolbar layout ends with 10, not with the 11 of a change of keys alone.
    EXPECT_EQ(code, 10);
    char value[40];
    ReadProgramZadIviSetting("AdjustToolbar", "BitmapType", "", value, sizeof value, 0, false);
    // The button size is saved along with the layout, even though only a button was added.
    EXPECT_STREQ(value, "NormalWithoutText");
    EXPECT_TRUE(Exists(kToolbar));
    // The one button that was there at the start plus the added one.
    EXPECT_EQ(table->ButtonCount(), 2);
}

TEST_F(ToolbarPageTest, TheLayoutIsReadWithAllNineNames) {
    struct Case { const char *name; int number; };
    // The numbers run in threes: small from 0, normal from 3, large from 6, plus 0 without text, 1
    // for text at the bottom and 2 for text at the right. Large with text at the bottom is 6 + 1 =
    // 7. Case is ignored and an unknown name gives 3.
    const Case cases[] = {{"SmallWithTextRight", 2}, {"largewithtextbottom", 7}, {"NormalWithoutText", 3}, {"Huge", 3}};
    for (const auto &c : cases) {
        WriteProgramZadIviSetting("AdjustToolbar", "BitmapType", c.name);
        AConfigSheet sheet("Customize", frame.get(), true, false, nullptr, nullptr, 0);
        RunSheet(sheet, [&](UiTestDriver &) {
            EXPECT_EQ(sheet.Toolbar().LayoutChoice(), c.number) << c.name;
            sheet.EndDialog(2);
        });
    }
}

// The main-tab page over the frame's real strip of five trees.
TEST_F(CustomizeTest, MainTabPagePreviewsAndColoursTheTrees) {
    Start(true);
    ABaseMainTabView view;
    ASSERT_TRUE(view.CreateView(frame.get(), 5, {0, 0, 250, 600}));
    // The page finds the real strip through the frame, so the view has to be handed over before
    // the sheet runs.
    frame->SetPaneSplitters(nullptr, nullptr, nullptr, &view);
    std::vector<std::string> names = {"Circulation", "Patrons", "Items", "Holds", "Notes"};
    std::vector<std::unique_ptr<ABaseSwitchTree>> trees;
    for (size_t i = 0; i < names.size(); ++i) {
        // The strip gets plain pointers while this vector owns the trees. They have to outlive
        // their use in the view, which is destroyed at the end of the test.
        trees.push_back(std::make_unique<ABaseSwitchTree>(names[i]));
        ASSERT_TRUE(trees.back()->CreateTree(&view, 100 + int(i), {0, 0, 200, 400}));
        view.Strip()->AddPage(trees.back().get(), names[i], int(i), false);
    }
    // The third tree, "Items", is current. That decides which tab the preview opens on and which
    // tree the colour button changes.
    view.Strip()->SelectPage(2);
    AMainTabConfigDlg page(300, 4, names);
    AConfigSheet sheet("Customize", frame.get(), true, true, &page, nullptr, 0);
    // The answers are used up in order, one for each press of the colour button: this one in the
    // first sheet, the next in the second.
    app->QueueChooserAnswer("FFFFFF");  // the colour it opened with
    app->QueueChooserAnswer("FF8000");  // red 0, green 128, blue 255
    int code = RunSheet(sheet, [&](UiTestDriver &d) {
        ASSERT_TRUE(sheet.ShowPage(2));
        EXPECT_EQ(d.Control(12320)->Items()[2], "Navigation");
        AMainTabCtrl *preview = page.Preview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->TabCount(), 5);
        for (int i = 0; i < 5; ++i) {
            // The preview has trees of its own, with ids from 1000, beside the real ones with ids
            // from 100.
            EXPECT_EQ(page.Tree(i)->Id(), 1000 + i);
            EXPECT_EQ(page.Tree(i)->Name(), names[size_t(i)]);
            EXPECT_EQ(page.Tree(i)->TreeItems().size(), 4u);  // the root and three items
        }
        EXPECT_EQ(page.Tree(0)->TreeItems()[0].text, "Circulation");
        EXPECT_TRUE(page.Tree(0)->TreeItems()[0].bold);
        EXPECT_TRUE(page.Tree(0)->TreeItems()[0].expanded);
        EXPECT_EQ(preview->CurrentPage(), 2);  // as the real strip
        for (int id : {AMainTabConfigDlg::kSelText, AMainTabConfigDlg::kIconHasText})
            EXPECT_FALSE(d.Control(id)->Visible());
        d.Press(AMainTabConfigDlg::kBkColor);  // white again: nothing to write
        // Choosing a colour enables OK even when it is the old one. OK then ends with 13, but no
        // lender.ini is created.
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(code, 13);
    EXPECT_FALSE(Exists("data/lender/tab/lender.ini"));
    // The second run gets a new page and a new sheet, so nothing chosen in the first one carries
    // over.
    AMainTabConfigDlg second(300, 4, names);
    AConfigSheet sheet2("Customize", frame.get(), true, true, &second, nullptr, 0);
    code = RunSheet(sheet2, [&](UiTestDriver &d) {
        ASSERT_TRUE(sheet2.ShowPage(2));
        d.Press(AMainTabConfigDlg::kBkColor);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, 13);
    char value[20];
    // The section is named after the tree, so each tree can have its own colour.
    ReadProgramSetting("Items", "BkColor", "", value, sizeof value, 0, false);
    // The colour value holds blue in the high byte and red in the low one, while the file lists
    // red, green and blue as three-digit decimals: FF8000 becomes 000, 128, 255.
    EXPECT_STREQ(value, "000,128,255");
    EXPECT_EQ(trees[2]->BackColour(), 0xFF8000u);  // the real tree at once
    // The neighbouring tree is still white, so the change reached only the current one.
    EXPECT_EQ(trees[1]->BackColour(), 0xFFFFFFu);
    view.Destroy();
}

// Command 32782: the sheet with the main-tab page of the program's page names; an accelerator
// change reloads the menus.
class NamingFrame : public TestFrame {
public:
    // These are the same numbers, 300 and 4, that the test above passes to the page by hand.
    void AddCustomizePages(int *first, int *count) override { *first = 300, *count = 4; }
    void CreateMainTabPages(std::vector<std::string> *names) override { *names = {"Circulation", "Patrons"}; }
};

TEST_F(CustomizeTest, TheCustomizeCommandShowsTheProgramsPages) {
    Ini("[Main]\nActivateSplashWindow=N\n");
    SetFrameKeyboardMode(1);
    SetLoginState([] { LoginState l; l.program = 3; l.userName = "SYS"; l.password = "PW"; return l; }());
    // Start is not used because it would make a plain TestFrame. The fixture's frame stays null,
    // so this test has to destroy its own.
    NamingFrame named;
    ASSERT_TRUE(named.CreateFrame({0, 0, 1000, 700}));
    app->SetMainWindow(&named);
    ASSERT_EQ(named.StartSession(), 1);
    ABaseMainTabView view;
    ASSERT_TRUE(view.CreateView(&named, 5, {0, 0, 250, 600}));
    named.SetPaneSplitters(nullptr, nullptr, nullptr, &view);
    std::vector<std::string> tabs;
    driver->OnNextModal([&](UiTestDriver &d) {
        // The labels are copied out while the sheet is open, since its controls are gone once the
        // command returns.
        tabs = d.Control(12320)->Items();
        d.Press(IDCANCEL);
    });
    // Send comes back only after the modal sheet has ended, so tabs is filled by the next line.
    app->Send(&named, UI_COMMAND, MakeCommandParam(kCmdCustomize, 0), 0);
    EXPECT_EQ(tabs, (std::vector<std::string>{"General     ", "Keyboard", "Navigation"}));
    // The view is a child of the frame and goes first, and both go before TearDown drops the app.
    view.Destroy();
    named.Destroy();
}

}  // namespace
