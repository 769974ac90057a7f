// The visual properties dialog (what it stores under [DialogLocation] for dialogs with and
// without a sizing border) and the input line dialog.
#include <gtest/gtest.h>

#include "client/core/settings.h"
#include "client/frame/base_dialog.h"
#include "client/frame/dialogs.h"
#include "client/frame/tests/frame_support.h"
#include "client/ui/message_box.h"

namespace {

using DialogsTest = FrameTest;

// Reads through the settings layer rather than from the dialog, so a test sees what was really
// written. The 60-byte buffer bounds the text that can be compared, terminator included.
std::string Stored(const char *key) {
    char value[60];
    ReadAnyZadIviSetting("DialogLocation", key, "", value, sizeof value, 0, false);
    return value;
}

// The rectangle is given as edges, so the owner is 330 - 30 = 300 wide and 240 - 40 = 200 high.
// The dialogs below report it as "30,40" and "300,200". The caller keeps ownership and destroys
// the window itself.
UiWindow *MakeOwner(UiWindow &owner) {
    owner.Create(nullptr, 1, {30, 40, 330, 240}, "Owner");
    return &owner;
}

// Three dialogs run in turn on the same key, so each one starts from what the one before it left
// in the settings. Their order matters.
TEST_F(DialogsTest, WithoutSizingBorderStoresPositionOrCenter) {
    UiWindow owner;
    MakeOwner(owner);
    std::vector<std::string> keys = {"TestDlg.Static.Name", "TestDlg.Check."};
    VisualPropertiesDlg dlg(&owner, "TestDlg", &keys, 0);
    // The lambda acts while the dialog is open and has to end it. RunModal then returns the code
    // the dialog closed with, which is why the whole call sits inside the expectation.
    EXPECT_EQ(driver->RunModal(dlg, &owner, [](UiTestDriver &d) {
        EXPECT_EQ(d.Text(VisualPropertiesDlg::kCurPosition), "30,40");
        EXPECT_EQ(d.Text(VisualPropertiesDlg::kCurSize), "300,200");
        EXPECT_EQ(d.Text(VisualPropertiesDlg::kDefPosition), "0,0");
        // Which controls can be used depends on the sizing border: here Relocate and Resize are
        // off, while in the sized test it is Center. OK alone is enough to store the current
        // position.
        EXPECT_FALSE(d.Enabled(VisualPropertiesDlg::kRelocate));
        EXPECT_FALSE(d.Enabled(VisualPropertiesDlg::kResize));
        EXPECT_EQ(d.ListLines(VisualPropertiesDlg::kWinText),
                  (std::vector<std::string>{"TestDlg.Static.Name", "TestDlg.Check."}));
        d.Press(IDOK);
    }), IDOK);
    EXPECT_EQ(Stored("TestDlg"), "30,40");

    // A dialog may be opened without a key list. Choosing Center replaces the stored "30,40" with
    // a word, so readers of this entry must accept both forms.
    VisualPropertiesDlg centred(&owner, "TestDlg", nullptr, 0);
    driver->RunModal(centred, &owner, [](UiTestDriver &d) {
        d.Press(VisualPropertiesDlg::kCenter);
        d.Press(IDOK);
    });
    EXPECT_EQ(Stored("TestDlg"), "Center");
    // The stored word comes back as a ticked box. Cancel must then leave the entry as it was.
    VisualPropertiesDlg again(&owner, "TestDlg", nullptr, 0);
    driver->RunModal(again, &owner, [](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(VisualPropertiesDlg::kCenter), 1);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(Stored("TestDlg"), "Center");
    owner.Destroy();
}

TEST_F(DialogsTest, WithSizingBorderStoresFourNumbers) {
    UiWindow owner;
    MakeOwner(owner);
    VisualPropertiesDlg dlg(&owner, "SizedDlg", nullptr, 0, true);
    // The sizing flag turns kind 0 into kind 3. The second dialog below passes 3 directly without
    // the flag and also works with four numbers.
    EXPECT_EQ(dlg.Kind(), 3);
    driver->RunModal(dlg, &owner, [](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(VisualPropertiesDlg::kCenter));
        EXPECT_EQ(d.Text(VisualPropertiesDlg::kDefSize), "0,0");
        d.Press(VisualPropertiesDlg::kRelocate);  // DefSize "0,0": the current size goes too
        d.Press(IDOK);
    });
    // The four numbers are left, top, width and height, not edges: the owner at {30, 40, 330, 240}
    // gives 300 and 200 at the end.
    EXPECT_EQ(Stored("SizedDlg"), "30,40,300,200");
    // Writes an entry that differs from the owner in both position and size, so the result shows
    // which half Resize replaced: 5,6 stays and 100,50 becomes 300,200.
    WriteZadIviSetting("DialogLocation", "SizedDlg", "5,6,100,50");
    VisualPropertiesDlg resize(&owner, "SizedDlg", nullptr, 3);
    driver->RunModal(resize, &owner, [](UiTestDriver &d) {
        EXPECT_EQ(d.Text(VisualPropertiesDlg::kDefPosition), "5,6");
        d.Press(VisualPropertiesDlg::kResize);
        d.Press(IDOK);
    });
    EXPECT_EQ(Stored("SizedDlg"), "5,6,300,200");
    owner.Destroy();
}

// ParseRect turns a stored width and height into edges: "1,2,3,4" gives right 1 + 3 = 4 and bottom
// 2 + 4 = 6. A negative origin is allowed, so "-5,2,10,10" ends at 5 and 12. A wrong count, a gap
// between commas or text gives the default rectangle instead of a partly filled one.
TEST_F(DialogsTest, StoredRectangleNeedsExactlyFourNumbers) {
    struct Case { const char *value; UiRect want; };
    const Case cases[] = {
        {"1,2,3,4", {1, 2, 4, 6}}, {"-5,2,10,10", {-5, 2, 5, 12}}, {"1,2,3", {}},
        {"1,2,3,4,5", {}}, {"a,b,c,d", {}}, {"", {}}, {"1,,3,4", {}}, {"Center", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(VisualPropertiesDlg::ParseRect(c.value), c.want) << c.value;
}

TEST_F(DialogsTest, CtrlShiftF1OpensVisualPropertiesOfABaseDialog) {
    ABaseDialog dlg(nullptr, "TestDlg", 7152);
    dlg.Controls().AddStatic(101, 0);
    int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        // The handler has to be queued before the key is pressed, because the key opens the nested
        // dialog and PressKey comes back after that dialog has closed.
        d.OnNextModal([](UiTestDriver &v) {
            EXPECT_EQ(v.ListLines(VisualPropertiesDlg::kWinText),
                      std::vector<std::string>{"TestDlg.Static.Name"});
            v.Press(IDOK);
        });
        d.PressKey(VK_F1, UI_MOD_CTRL | UI_MOD_SHIFT);
        d.ActIn(dlg);  // back from the nested dialog
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    // Checks just that something was stored, since the position is whatever the dialog was given
    // when it opened.
    EXPECT_FALSE(Stored("TestDlg").empty());
}

TEST_F(DialogsTest, TitleAreaMenuEntryOpensVisualProperties) {
    // The menu text comes from window.dat, so it is written before the dialog is built.
    Program("window.dat", IdLine("Menu.VisualProperties", "Visual properties..."));
    ABaseDialog dlg(nullptr, "TestDlg", 7152);
    int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        // Guards the two index accesses that follow.
        ASSERT_EQ(dlg.TitleMenu().size(), 2u);
        EXPECT_EQ(dlg.TitleMenu()[0].id, 0);  // the separator
        EXPECT_EQ(dlg.TitleMenu()[1].id, ABaseDialog::kVisualProperties);
        EXPECT_EQ(dlg.TitleMenu()[1].text, "Visual properties...");
        // The nested handler sets this by reference. That works because ChooseTitleMenuItem runs
        // the nested dialog to its end before it returns, so the flag can be read on the line
        // after the call.
        bool opened = false;
        d.OnNextModal([&](UiTestDriver &v) {
            opened = v.Control(VisualPropertiesDlg::kWinText) != nullptr;
            v.Press(IDCANCEL);
        });
        EXPECT_TRUE(app->ChooseTitleMenuItem(&dlg, ABaseDialog::kVisualProperties));
        EXPECT_TRUE(opened);
        EXPECT_FALSE(app->ChooseTitleMenuItem(&dlg, 1105));  // no such entry
        d.ActIn(dlg);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
}

TEST_F(DialogsTest, InputBoxRunsTheInputLineDialogOnceInstalled) {
    // Installs a runner that outlives this test's locals, so the last line takes it out again and
    // later tests start without it.
    UseInputLineDlgForInputBox();
    std::string text = "a-profile-name-longer-than-the-limit";
    bool ours = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        UiWindow *edit = d.Control(InputLineDlg::kEdit);
        // The cast on the edit's parent proves that InputLineDlg itself was opened, and not some
        // other window with a control of the same id.
        ours = edit && dynamic_cast<InputLineDlg *>(edit->Parent()) != nullptr;
        EXPECT_EQ(d.Text(InputLineDlg::kEdit), "a-profile");  // cut to the limit at once
        d.PressKey(VK_RETURN);
    });
    // The string is both the initial text and the result. With a limit of 9 the long name is cut
    // to "a-profile", and Return accepts it as OK.
    EXPECT_EQ(InputLineDialog(nullptr, "ProfileControl", "Please enter your profile:", &text, 9),
              IDOK);
    EXPECT_TRUE(ours);
    EXPECT_EQ(text, "a-profile");
    SetInputLineRunner(nullptr);
}

TEST_F(DialogsTest, InputLineCopiesAtMostTheLimitOnOk) {
    std::string buffer = "abc";
    InputLineDlg dlg(nullptr, "ProfileControl", "Please enter your profile:", &buffer, 5);
    EXPECT_EQ(driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(dlg.Text(), "ProfileControl");
        EXPECT_EQ(d.Text(InputLineDlg::kPrompt), "Please enter your profile:");
        EXPECT_EQ(d.Text(InputLineDlg::kEdit), "abc");
        // Typing continues after the existing text: "abc" plus "defgh" would be eight characters,
        // and the limit of 5 leaves "abcde".
        d.TypeInto(InputLineDlg::kEdit, "defgh");
        d.Press(IDOK);
    }), IDOK);
    EXPECT_EQ(buffer, "abcde");
    // On Cancel the typed text is dropped and the caller's string stays untouched.
    std::string kept = "keep";
    InputLineDlg cancelled(nullptr, "T", "P", &kept, 10);
    EXPECT_EQ(driver->RunModal(cancelled, nullptr, [](UiTestDriver &d) {
        d.TypeInto(InputLineDlg::kEdit, "x");
        d.Press(IDCANCEL);
    }), IDCANCEL);
    EXPECT_EQ(kept, "keep");
}

}  // namespace
