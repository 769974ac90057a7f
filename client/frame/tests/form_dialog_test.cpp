// The form dialog with two forms in its splitter: closing only with both forms' consent, in
// order; Ctrl+Tab between the forms (and nothing with one); the start timer's focus once.
#include <gtest/gtest.h>

#include "client/core/settings.h"
#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"
#include "client/frame/tests/frame_support.h"

namespace {

constexpr int kForm = 7160;
// This edit comes from the template. ConsentForm registers just its Cancel button, so the tests
// reach the edit with FindChild.
constexpr int kTitleEdit = 202;

// A form whose consent the test controls. Both forms of a dialog write to one shared list, which
// makes the order of the questions visible as well as their number.
class ConsentForm : public ABaseFormView {
public:
    // The list is borrowed, not owned, and must live as long as the form can be asked to close.
    ConsentForm(const std::string &name, std::vector<std::string> *asked)
        : ABaseFormView(name, kForm), asked_(asked) {
        Controls().AddButton(IDCANCEL);  // dialog mode shows it
    }
    bool CanClose() override {
        // Logged before the answer is given, so a refusal leaves a trace too.
        asked_->push_back(Name());
        return agrees;
    }
    bool agrees = true;

private:
    std::vector<std::string> *asked_;
};

class TwoFormDlg : public ABaseFormDlg {
public:
    // Without the second form the window is still created and placed in its pane. It is merely not
    // passed to SetInitialFocus, and that is what makes the dialog count as having one form for
    // Ctrl+Tab.
    explicit TwoFormDlg(bool second_form = true)
        : ABaseFormDlg(nullptr, "TwoFormDlg"), first("First", &asked), second("Second", &asked),
          second_form_(second_form) {}
    // The forms are children of the splitter reached through the base class. Their windows are
    // destroyed here, while the forms and the base are still whole; members go next and the base
    // last.
    ~TwoFormDlg() override {
        first.Destroy();
        second.Destroy();
    }
    // Declared before the forms, which hold its address, so it is built before them and destroyed
    // after them.
    std::vector<std::string> asked;
    ConsentForm first, second;

protected:
    bool OnInitDialog() override {
        // The base runs first because the lines below use the splitter as a parent and take its
        // client area. If it fails, no form is created.
        if (!ABaseFormDlg::OnInitDialog()) return false;
        // Both forms start with the whole splitter area. SetPane assigns the rows, so this size is
        // just a starting value.
        UiRect r = Splitter().ClientRect();
        first.CreateForm(&Splitter(), r);
        second.CreateForm(&Splitter(), r);
        Splitter().SetPane(0, &first);
        Splitter().SetPane(1, &second);
        // Dialog mode makes a form show its Cancel button, and the host pointer gives that button
        // a dialog to close. The Cancel test needs both.
        for (ConsentForm *f : {&first, &second}) {
            f->SetDialogMode(1);
            f->SetHostDialog(this);
        }
        SetInitialFocus(&first, second_form_ ? &second : nullptr);
        // Starts the timer that later puts the focus into the first form. The focus test expects
        // the tick after 1000 ms.
        CurrentUi()->SetTimer(this, kStartTimer, kStartDelayMs);
        return true;
    }

private:
    bool second_form_;
};

class FormDialogTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Common("message.dat", MessageLine("GetControlError", "No control %d in %s"));
    }
};

// When the first form refuses, the second is not asked at all, so the list holds one name. When
// the first agrees, the second decides.
TEST_F(FormDialogTest, ClosesOnlyWhenBothFormsAgreeTheSecondAskedAfterTheFirst) {
    struct Case { bool first, second; std::vector<std::string> asked; bool closed; };
    const Case cases[] = {
        {false, true, {"First"}, false},
        {true, false, {"First", "Second"}, false},
        {true, true, {"First", "Second"}, true},
    };
    for (const Case &c : cases) {
        // A new dialog for each case, so the list of questions starts empty and no earlier answer
        // or ended state carries over.
        TwoFormDlg dlg;
        ASSERT_TRUE(driver->Open(dlg));
        dlg.first.agrees = c.first;
        dlg.second.agrees = c.second;
        app->Send(&dlg, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);  // the close box
        EXPECT_EQ(dlg.asked, c.asked);
        EXPECT_EQ(dlg.Ended(), c.closed);
    }
}

// A form's own Cancel in dialog mode asks the hosting dialog to close, with both forms' consent.
TEST_F(FormDialogTest, TheCancelOfAFormInDialogModeClosesTheDialog) {
    for (bool agrees : {false, true}) {
        TwoFormDlg dlg;
        ASSERT_TRUE(driver->Open(dlg));
        // The first form keeps its default consent, so the second alone decides whether the dialog
        // ends.
        dlg.second.agrees = agrees;
        UiWindow *cancel = dlg.first.Item(IDCANCEL);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->Visible());
        // The command goes to the form, not to the dialog, with the button's handle as a real
        // click would carry. The form has to pass the request on to its host.
        app->Send(&dlg.first, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), cancel->Handle());
        // The form whose Cancel was pressed is still asked like the other one, and still first.
        EXPECT_EQ(dlg.asked, (std::vector<std::string>{"First", "Second"}));
        EXPECT_EQ(dlg.Ended(), agrees);
    }
}

TEST_F(FormDialogTest, TheStartTimerFocusesTheFirstFormOnceAndCtrlTabSwitches) {
    TwoFormDlg dlg;
    ASSERT_TRUE(driver->Open(dlg));
    EXPECT_TRUE(dlg.Splitter().Exists());
    EXPECT_EQ(dlg.Splitter().Id(), ABaseFormDlg::kSplitterId);
    // Clears the focus left by opening, so that any focus seen later must come from the timer.
    app->SetFocus(nullptr);
    // One millisecond short of the delay nothing may happen yet; the next step completes the 1000
    // ms.
    app->AdvanceClock(999);
    EXPECT_EQ(app->Focus(), nullptr);
    app->AdvanceClock(1);
    ASSERT_NE(app->Focus(), nullptr);
    EXPECT_EQ(app->Focus()->Parent(), &dlg.first);
    EXPECT_EQ(dlg.Splitter().ActiveRow(), 0);
    app->SetFocus(nullptr);
    // Long enough for five more ticks. A repeating timer would pull the focus back into the first
    // form while the user works elsewhere.
    app->AdvanceClock(5000);  // killed at its first tick
    EXPECT_EQ(app->Focus(), nullptr);

    // Ctrl+Tab starts from the form that holds the focus, so one of its controls is focused first.
    // The second press wraps round to the first form, and the splitter's active row moves along
    // with the focus.
    app->SetFocus(dlg.first.FindChild(kTitleEdit));
    driver->PressKey(VK_TAB, UI_MOD_CTRL);
    ASSERT_NE(app->Focus(), nullptr);
    EXPECT_EQ(app->Focus()->Parent(), &dlg.second);
    EXPECT_EQ(dlg.Splitter().ActiveRow(), 1);
    driver->PressKey(VK_TAB, UI_MOD_CTRL);
    EXPECT_EQ(app->Focus()->Parent(), &dlg.first);
    EXPECT_EQ(dlg.first.GetHostDialog(), &dlg);
    EXPECT_TRUE(dlg.first.Rect().bottom <= dlg.second.Rect().top);
}

TEST_F(FormDialogTest, WithOneFormCtrlTabDoesNothing) {
    TwoFormDlg dlg(false);
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow *edit = dlg.first.FindChild(kTitleEdit);
    app->SetFocus(edit);
    // Tested by the direct call and by the keys: zero reports that there was nothing to switch to,
    // and the edit keeps the focus in both cases.
    EXPECT_EQ(dlg.SwitchFocus(), 0);
    driver->PressKey(VK_TAB, UI_MOD_CTRL);
    EXPECT_EQ(app->Focus(), edit);
}

TEST_F(FormDialogTest, TitleAndStoredPlacementAndTwoThirdsWithout) {
    Program("window.dat", IdLine("TwoFormDlg.Title", "Two forms"));
    {
        // Lives in its own block so that it is gone before a placement is stored and the second
        // dialog opens.
        TwoFormDlg unplaced;
        ASSERT_TRUE(driver->Open(unplaced));
        EXPECT_EQ(unplaced.Text(), "Two forms");
        // No stored place: two thirds of the work area.
        EXPECT_NEAR(unplaced.Rect().Width(), 1280 * 2 / 3, 1);
        // 1280 * 2 / 3 is 853 in integers and 984 * 2 / 3 is 656. One pixel of tolerance allows
        // for other rounding.
        EXPECT_NEAR(unplaced.Rect().Height(), 984 * 2 / 3, 1);
        // The splitter fills the dialog inside its margin, the rows one below the other.
        UiRect s = unplaced.Splitter().Rect();
        EXPECT_EQ(s.left, ABaseFormDlg::kMargin);
        EXPECT_EQ(s.right, unplaced.ClientRect().right - ABaseFormDlg::kMargin);
        // Pane rectangles are relative to the splitter, so the lower form ends at the splitter's
        // height and not at its bottom edge in the dialog.
        EXPECT_EQ(unplaced.second.Rect().bottom, s.Height());
    }
    // Stored as left, top, width and height, so the expected edges are 30 + 500 = 530 and 40 + 300
    // = 340. The stored place takes precedence over the two-thirds default.
    WriteProgramZadIviSetting("DialogLocation", "TwoFormDlg", "30,40,500,300");
    TwoFormDlg placed;
    ASSERT_TRUE(driver->Open(placed));
    EXPECT_EQ(placed.Rect(), (UiRect{30, 40, 530, 340}));
    // The margin is taken off at the top and at the bottom of the full 300 pixels.
    EXPECT_EQ(placed.Splitter().Rect().Height(), 300 - 2 * ABaseFormDlg::kMargin);
}

TEST_F(FormDialogTest, TitleMenuHasTheVisualProperties) {
    TwoFormDlg dlg;
    ASSERT_TRUE(driver->Open(dlg));
    ASSERT_EQ(dlg.TitleMenu().size(), 2u);
    EXPECT_EQ(dlg.TitleMenu()[1].id, ABaseFormDlg::kVisualProperties);
    bool seen = false;
    // Queued before the entry is chosen, because that call runs the dialog and returns after it
    // has closed. The flag proves that it opened.
    driver->OnNextModal([&](UiTestDriver &d) {
        seen = true;
        d.Press(IDCANCEL);
    });
    EXPECT_TRUE(app->ChooseTitleMenuItem(&dlg, ABaseFormDlg::kVisualProperties));
    EXPECT_TRUE(seen);
}

}  // namespace
