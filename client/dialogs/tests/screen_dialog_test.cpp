// The multi-screen dialog base through the headless back end: tab strip and keys by the number
// of screens, the first screen from FirstTab, screen changes by tab and by Alt+n, the special
// screens, the message control, and the field errors of a server reply.
#include <gtest/gtest.h>

#include <cstring>

#include "client/dialogs/screen_dialog.h"
#include "client/dialogs/tests/dialogs_support.h"
#include "client/frame/server_wait.h"

namespace {

constexpr int kTemplate = 7400;
constexpr int kMessage = 401;

class ScreenDlg : public AScreenDialog {
public:
    explicit ScreenDlg(int screens, bool message = true, int per_row = 4)
        : AScreenDialog(nullptr, "ScreenDlg", screens, kTemplate) {
        SetTabsPerRow(per_row);
        Controls().AddStatic(kMessage, 1);
        for (int id = 402; id <= 407; ++id) Controls().AddEdit(id, 20);
        AddControl(408, std::make_unique<UiWindow>(UiKind::WebBrowser), BDLG_BROWSER);
        SetControlScreen(402, 0);
        SetControlsScreen(1, 403, 407, 408, -1);
        SetControlScreen(404, kNoScreen);
        SetControlScreen(405, kAllScreens);
        SetControlScreen(406, kUntouched);
        const int positions[][2] = {{402, 5}, {403, 8}, {404, 6}, {405, 3}, {406, 4}};
        for (const auto &p : positions) SetControlPosition(p[0], p[1]);
        if (message) SetMessageControl(kMessage, 1);
    }
};

class ScreenDialogTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        DiagnosticMessages();
    }
    /// Alt with a digit as the keyboard gives it: the key and its character.
    void AltDigit(char digit) { app->KeyDown({digit, 0, UI_MOD_ALT, char32_t(digit)}); }
    bool Shown(int id) const { return driver->Control(id) && driver->Control(id)->Visible(); }
};

TEST_F(ScreenDialogTest, TabStripKeysAndHeightByTheNumberOfScreens) {
    struct Case { int screens, per_row, count; int height; };
    const Case cases[] = {
        {-2, 4, 2, 25},  // the absolute value
        {0, 4, 0, 0},    // no tab strip, no keys
        {6, 4, 6, 45},   // two rows
        {3, 4, 3, 25},
    };
    for (const auto &c : cases) {
        ScreenDlg dlg(c.screens, true, c.per_row);
        ASSERT_TRUE(driver->Open(dlg)) << c.screens;
        EXPECT_EQ(dlg.ScreenCount(), c.count);
        EXPECT_EQ(dlg.CurrentScreen(), 0);
        if (c.count == 0) {
            EXPECT_EQ(dlg.TabControl(), nullptr);
            EXPECT_EQ(dlg.Accelerators().Count(), 0);
            EXPECT_EQ(driver->Control(AScreenDialog::kTabControlId), nullptr);
        } else {
            ASSERT_NE(dlg.TabControl(), nullptr);
            EXPECT_EQ(dlg.TabControl()->Rect().Height(), c.height) << c.screens;
            EXPECT_EQ(dlg.TabControl()->Rect().Width(), dlg.ClientRect().Width() - 1);
            EXPECT_EQ(dlg.TabControl()->GetTabCount(), c.count);
            for (int n = 0; n < c.count; ++n)
                EXPECT_NE(dlg.Accelerators().FindCommand(3500 + n), nullptr) << n;
            EXPECT_EQ(dlg.Accelerators().FindCommand(3500 + c.count), nullptr);
        }
        // Screen 0: its own controls and those of every screen; never those of no screen.
        EXPECT_TRUE(Shown(402));
        EXPECT_FALSE(Shown(403));
        EXPECT_FALSE(Shown(404));
        EXPECT_TRUE(Shown(405));
        dlg.Destroy();
    }
}

TEST_F(ScreenDialogTest, FirstTabOpensItsScreenOrTheFirst) {
    const std::pair<const char *, int> cases[] = {{"2", 1}, {"3", 0}, {"0", 0}, {"-5", 0}, {nullptr, 0}};
    for (const auto &[value, screen] : cases) {
        CommonIni(value ? std::string("[FirstTab]\nScreenDlg = ") + value + "\n" : "");
        ScreenDlg dlg(2);
        ASSERT_TRUE(driver->Open(dlg));
        EXPECT_EQ(dlg.CurrentScreen(), screen) << (value ? value : "missing");
        EXPECT_EQ(dlg.TabControl()->GetSelectedTab(), screen);
        EXPECT_EQ(Shown(403), screen == 1);
        dlg.Destroy();
    }
}

TEST_F(ScreenDialogTest, ScreensByTabAndByAltKeys) {
    Program("window.dat", IdLine("ScreenDlg.Tab.Screen0", "General") + IdLine("ScreenDlg.Tab.Screen1", "Notes"));
    ScreenDlg dlg(2);
    ASSERT_TRUE(driver->Open(dlg));
    ATabControl *tab = dlg.TabControl();
    EXPECT_EQ(tab->TabText(0), "1. General");
    EXPECT_EQ(tab->TabText(1), "2. Notes");

    AltDigit('2');
    EXPECT_EQ(dlg.CurrentScreen(), 1);
    EXPECT_EQ(tab->GetSelectedTab(), 1);
    EXPECT_FALSE(Shown(402));
    EXPECT_TRUE(Shown(403));
    EXPECT_TRUE(Shown(407));
    EXPECT_TRUE(Shown(405));
    EXPECT_FALSE(Shown(404));  // no screen shows it
    EXPECT_EQ(driver->FocusedId(), 403);  // the first visible control

    // The user clicks the first tab.
    double x0 = 0, x1 = 0;
    int top = 0;
    tab->TabSpan(0, &x0, &x1, &top);
    app->MouseDown(tab, int((x0 + x1) / 2), top + 5);
    app->MouseUp(tab, int((x0 + x1) / 2), top + 5);
    app->RunUntilIdle();
    EXPECT_EQ(dlg.CurrentScreen(), 0);
    EXPECT_TRUE(Shown(402));
    EXPECT_FALSE(Shown(403));

    // The current screen again changes nothing, even forced.
    driver->Control(405)->Show(false);
    dlg.GoToScreen(0, 1, 1);
    EXPECT_FALSE(Shown(405));
    // Alt+3 is no screen of this dialog.
    AltDigit('3');
    EXPECT_EQ(dlg.CurrentScreen(), 0);
    dlg.Destroy();
}

TEST_F(ScreenDialogTest, TheBrowserIsParkedNotHidden) {
    ScreenDlg dlg(2);
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow *browser = driver->Control(408);
    EXPECT_TRUE(browser->Visible());
    EXPECT_EQ(browser->Rect(), UiRect{});  // screen 0 parks it
    dlg.GoToScreen(1, 0, 0);
    EXPECT_TRUE(browser->Visible());
    UiRect shown = browser->Rect();
    EXPECT_FALSE(shown.Empty());  // back where the template put it
    dlg.GoToScreen(0, 0, 0);
    EXPECT_EQ(browser->Rect(), UiRect{});
    dlg.GoToScreen(1, 0, 0);
    EXPECT_EQ(browser->Rect(), shown);
    dlg.Destroy();
}

TEST_F(ScreenDialogTest, MessageControlKeepsItsStateAndServerCallsHideIt) {
    ScreenDlg dlg(2);
    ASSERT_TRUE(driver->Open(dlg));
    EXPECT_EQ(dlg.ControlScreen(kMessage), AScreenDialog::kUntouched);
    dlg.ShowMessage("Saved");
    EXPECT_TRUE(Shown(kMessage));
    EXPECT_EQ(driver->Text(kMessage), "Saved");
    EXPECT_EQ(dlg.ControlTextColour(driver->Control(kMessage)), 0x000080u);
    EXPECT_EQ(dlg.ControlTextColour(driver->Control(402)), 0u);
    dlg.GoToScreen(1, 0, 1);
    EXPECT_TRUE(Shown(kMessage));  // forced, still left alone
    dlg.BeginServerCall();
    EXPECT_TRUE(app->Busy());
    EndServerWait();
    EXPECT_FALSE(Shown(kMessage));
    EXPECT_EQ(driver->Text(kMessage), "");
    dlg.GoToScreen(0, 0, 1);
    EXPECT_FALSE(Shown(kMessage));
    dlg.Destroy();

    // Message mode 0: the dialog shows no message.
    ScreenDlg plain(2, false);
    ASSERT_TRUE(driver->Open(plain));
    EXPECT_EQ(plain.MessageMode(), 0);
    driver->Control(kMessage)->Show(false);
    plain.ShowMessage("Saved");
    RequestResult r;
    r.error_control_id = 9999;
    std::strcpy(r.error_text, "Rejected");
    plain.ShowRequestError(r);
    EXPECT_FALSE(Shown(kMessage));
    EXPECT_EQ(driver->Text(kMessage), "");
    plain.Destroy();
}

TEST_F(ScreenDialogTest, StatusTwentyReplyOpensTheScreenOfItsField) {
    ScreenDlg dlg(2);
    ASSERT_TRUE(driver->Open(dlg));
    ASSERT_EQ(dlg.CurrentScreen(), 0);
    RequestResult r;
    r.error_code = 20;
    r.error_control_id = 8;
    std::strcpy(r.error_text, "Date is not valid");
    dlg.ShowRequestError(r);
    EXPECT_EQ(dlg.CurrentScreen(), 1);
    EXPECT_TRUE(Shown(403));
    EXPECT_EQ(driver->FocusedId(), 403);
    EXPECT_EQ(driver->Text(kMessage), "Date is not valid");
    EXPECT_TRUE(Shown(kMessage));
    EXPECT_EQ(dlg.ControlTextColour(driver->Control(kMessage)), 0x000080u);  // RGB 128, 0, 0
    EXPECT_EQ(driver->Control(kMessage)->TextColour(), 0x000080u);
    dlg.Destroy();
}

TEST_F(ScreenDialogTest, FieldPositionsOnSpecialScreensAndUnknownOnes) {
    ScreenDlg dlg(2);
    ASSERT_TRUE(driver->Open(dlg));
    dlg.GoToScreen(1, 0, 0);
    // Every screen's and the untouched control: focused where they are, the screen stays.
    dlg.GoToPosition(3, "On every screen");
    EXPECT_EQ(dlg.CurrentScreen(), 1);
    EXPECT_EQ(driver->FocusedId(), 405);
    dlg.GoToPosition(4, "Left alone");
    EXPECT_EQ(dlg.CurrentScreen(), 1);
    EXPECT_EQ(driver->FocusedId(), 406);
    // 9999 names no field: its text, no move, no diagnostic.
    dlg.GoToPosition(9999, "No field");
    EXPECT_EQ(driver->Text(kMessage), "No field");
    EXPECT_EQ(driver->FocusedId(), 406);
    // A control on no screen cannot be pointed at; nor can a position no control has.
    driver->ExpectBox("GoPositionError 6 ScreenDlg", IDOK);
    dlg.GoToPosition(6, "Hidden field");
    EXPECT_FALSE(Shown(404));
    EXPECT_EQ(driver->Text(kMessage), "Hidden field");
    driver->ExpectBox("GoPositionError 77 ScreenDlg", IDOK);
    dlg.GoToPosition(77, "Unknown");
    EXPECT_EQ(dlg.CurrentScreen(), 1);
    dlg.Destroy();
}

TEST_F(ScreenDialogTest, UnknownIdsReportOnlyWithDiagnosticsOn) {
    ScreenDlg dlg(2);
    driver->ExpectBox("GetControlError 999 ScreenDlg", IDOK);
    dlg.SetControlScreen(999, 1);
    driver->ExpectBox("GetSlotError 998 ScreenDlg", IDOK);
    dlg.SetControlPosition(998, 1);
    EXPECT_EQ(app->ShownBoxes().size(), 2u);
    CommonIni("[Main]\ndiagnostic = N\n");
    dlg.SetControlScreen(999, 1);
    dlg.SetControlPosition(998, 1);
    EXPECT_EQ(app->ShownBoxes().size(), 2u);
    EXPECT_EQ(dlg.ControlScreen(402), 0);  // nothing else changed
}

}  // namespace
