// The base dialog over the caption-kinds template: captions and title from window.dat, the
// Help button, the resizer check, the size factor, the stored placement and mirroring.
#include <gtest/gtest.h>

#include "client/core/settings.h"
#include "client/controls/frame_services.h"
#include "client/frame/base_dialog.h"
#include "client/frame/tests/frame_support.h"
#include "client/frame/tests/recording_help.h"
#include "client/text/fonts.h"

namespace {

// Opens small dialogs through the test driver and compares their texts, rectangles, results and
// key handling with what the settings and data files ask for. Files and settings are written
// before a dialog opens, and so are the process-wide pointers to a language table, help viewer or
// frame services. Those pointers refer to objects local to a test, so the test sets them back to
// null before it ends. Layout tests first measure an unaffected dialog and take their expected
// values from it.
constexpr int kTemplate = 7152;

// Adds five controls of its own, 101 to 105. The tests also reach 97, 98 and 99, which are not
// added here, and the resizer check counts them too: 5 + 3 = 8.
class TestDialog : public ABaseDialog {
public:
    explicit TestDialog(std::vector<int> resized = {})
        : ABaseDialog(nullptr, "TestDlg", kTemplate), resized_(std::move(resized)) {
        Controls().AddStatic(101, 0);
        Controls().AddCheck(102);
        Controls().AddButton(103);
        Controls().AddRadio(104);
        Controls().AddGroup(105);
    }

protected:
    // Registers the chosen controls before the base initialisation runs. With an empty list
    // nothing is registered, and the dialog opens without a resizer message.
    bool OnInitDialog() override {
        for (int id : resized_) DialogResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
        return ABaseDialog::OnInitDialog();
    }

private:
    std::vector<int> resized_;
};

using BaseDialogTest = FrameTest;

TEST_F(BaseDialogTest, CaptionsTitleAndHelp) {
    Program("window.dat", IdLine("TestDlg.Title", "Caption test") +
                              IdLine("TestDlg.Static.Name", "Borrower") +
                              IdLine("global.Btn.Go", "Go on"));
    RecordingHelp viewer;
    SetHelpViewer(&viewer);
    TestDialog dlg;
    int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(dlg.Text(), "Caption test");
        EXPECT_EQ(d.Text(101), "Borrower");
        EXPECT_EQ(d.Text(103), "Go on");
        EXPECT_EQ(d.Text(98), "----");
        EXPECT_EQ(dlg.GetCheckBox(102), d.Control(102));
        // Help leaves the dialog open, so IDOK is still needed to end the modal run.
        d.Press(9);
        d.Press(IDOK);
    });
    SetHelpViewer(nullptr);
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(viewer.calls, std::vector<std::string>{"html-topic:TestDlg"});
}

TEST_F(BaseDialogTest, ResizerCheckShowsItsFixedTextsAndCancels) {
    struct Case { std::vector<int> resized; const char *text; };
    // With only 101 registered, the message names just 98, although other controls are missing as
    // well. The second list holds all eight expected controls plus 106, 1 and 2, so nothing is
    // missing and the count itself is the mismatch.
    const Case cases[] = {
        {{101}, "Dialog: TestDlg\nMismatch in AddToResizer:\nControl ID = 98"},
        {{98, 99, 97, 101, 102, 103, 104, 105, 106, 1, 2},
         "Dialog: TestDlg\nError in Number of Controls:\nNumber of Controls = 8"},
    };
    for (const auto &c : cases) {
        TestDialog dlg(c.resized);
        // Queued ahead of DoModal, because the box comes up inside that call.
        driver->ExpectBox(c.text, IDOK);
        EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL) << c.text;
    }
    TestDialog all({98, 99, 97, 101, 102, 103, 104, 105});
    EXPECT_EQ(driver->RunModal(all, nullptr, [&](UiTestDriver &d) {
        // A resizable dialog never becomes smaller than it opened.
        UiRect opened = all.Rect();
        all.Move({opened.left, opened.top, opened.left + 50, opened.top + 40});
        EXPECT_EQ(all.Rect(), opened);
        all.Move({opened.left, opened.top, opened.right + 30, opened.bottom});
        EXPECT_EQ(all.Rect().Width(), opened.Width() + 30);
        d.Press(IDOK);
    }), IDOK);
}

TEST_F(BaseDialogTest, SizeFactorWidensDialogAndControls) {
    UiRect plain_dialog, plain_static;
    {
        TestDialog dlg;
        ASSERT_TRUE(driver->Open(dlg));
        plain_dialog = dlg.Rect();
        plain_static = dlg.Item(101)->Rect();
        dlg.Destroy();
    }
    // A factor of one, a zero and a text that is no number must all leave the layout as it was.
    for (const char *unchanged : {"1.0", "0", "abc"}) {
        WriteCommonSetting("ABaseDialog", "SizeFactor", unchanged);
        TestDialog dlg;
        ASSERT_TRUE(driver->Open(dlg));
        EXPECT_EQ(dlg.Rect().Width(), plain_dialog.Width()) << unchanged;
        EXPECT_EQ(dlg.Item(101)->Rect(), plain_static) << unchanged;
        dlg.Destroy();
    }
    WriteCommonSetting("ABaseDialog", "SizeFactor", "1.5");
    TestDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    // The product is cut, not rounded: a width of 333 gives 499.5 and so 499.
    EXPECT_EQ(dlg.Rect().Width(), int(plain_dialog.Width() * 1.5));
    UiRect r = dlg.Item(101)->Rect();
    EXPECT_EQ(r.left, int(plain_static.left * 1.5));
    // Both edges are scaled and cut before subtracting. Edges 7 and 60 become 10 and 90, a width
    // of 80, while scaling the width 53 directly would give 79.
    EXPECT_EQ(r.Width(), int(plain_static.right * 1.5) - int(plain_static.left * 1.5));
    for (const UiWindow *c : dlg.Children())
        EXPECT_LE(c->Rect().right, dlg.ClientRect().right) << c->Id();
    dlg.Destroy();
}

TEST_F(BaseDialogTest, StoredPlacementOnlyWhenUsed) {
    WriteProgramZadIviSetting("DialogLocation", "TestDlg", "30,40");
    TestDialog placed;
    ASSERT_TRUE(driver->Open(placed));
    UiRect with = placed.Rect();
    placed.Destroy();
    TestDialog unplaced;
    // Must come before Open, since the placement is applied while the dialog opens.
    unplaced.SetUseDialogLocation(0);
    ASSERT_TRUE(driver->Open(unplaced));
    UiRect without = unplaced.Rect();
    unplaced.Destroy();
    EXPECT_NE(with, without);
    EXPECT_EQ(with.Width(), without.Width());
}

TEST_F(BaseDialogTest, RightToLeftMirrorsEveryControl) {
    Write("install/vembacom/tab/conv_lng.dat", "ARA R Arabic\n");
    LanguageTable languages;
    ASSERT_EQ(languages.Direction(), 'R');
    std::map<int, UiRect> before;
    {
        TestDialog dlg;
        ASSERT_TRUE(driver->Open(dlg));
        for (int id : {98, 99, 97, 101, 102, 103, 104, 105}) before[id] = dlg.Item(id)->Rect();
        dlg.Destroy();
    }
    SetCurrentLanguageTable(&languages);
    TestDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    int right = dlg.ClientRect().right;
    for (auto &[id, r] : before) {
        UiRect m = dlg.Item(id)->Rect();
        // The old right edge becomes the distance from the left. In a client area 300 wide, a
        // control from 20 to 100 moves to 200 to 280, keeping its width and top.
        EXPECT_EQ(m.left, right - r.right) << id;
        EXPECT_EQ(m.Width(), r.Width()) << id;
        EXPECT_EQ(m.top, r.top) << id;
    }
    dlg.Destroy();
    SetCurrentLanguageTable(nullptr);
}

}  // namespace

namespace {

class KeyDialog : public ABaseDialog {
public:
    KeyDialog() : ABaseDialog(nullptr, "TestDlg", kTemplate) {
        Accelerators().AddKey(5001, "Ctrl+[K]", true);
    }
    std::vector<int> commands;

protected:
    // Records only commands with code 1, the code of an accelerator, so the IDOK press stays out
    // of the list. Passing the command on lets the base still close the dialog.
    bool OnCommand(int id, int code) override {
        if (code == 1) commands.push_back(id);
        return ABaseDialog::OnCommand(id, code);
    }
};

TEST_F(BaseDialogTest, OwnKeysThenTheFramesInProgramFourOnly) {
    FrameKeys frame;
    SetFrameServices(&frame);
    // The frame's key list runs on across both rounds, so the single 'M' at the end shows that one
    // of the two programs passed the key on.
    for (int program : {3, 4}) {
        SetProgramNumber(program);
        KeyDialog dlg;
        driver->RunModal(dlg, nullptr, [](UiTestDriver &d) {
            d.PressKey('K', UI_MOD_CTRL);
            d.PressKey('M', UI_MOD_CTRL);
            d.Press(IDOK);
        });
        EXPECT_EQ(dlg.commands, std::vector<int>{5001}) << program;
    }
    EXPECT_EQ(frame.keys, std::vector<int>{'M'});  // program 4's dialog only
    SetFrameServices(nullptr);
}

}  // namespace
