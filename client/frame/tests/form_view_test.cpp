// The base form view over the three-screen test form: screens as one table with the parked
// browser, the screen keys and [FirstTab], language changes with mirroring, the mode text,
// F1, positions with the bubble, alternative captions, linked pairs and enabling the form,
// anchored controls in a pane of another size than the template's, the scroll bars of a form
// taller than its pane;
// and the plain view's F1.
#include <gtest/gtest.h>

#include "client/controls/frame_services.h"
#include "client/core/settings.h"
#include "client/frame/form_properties.h"
#include "client/frame/form_view.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/tests/frame_support.h"
#include "client/text/fonts.h"

namespace {

constexpr int kForm = 7160;
enum : int { kTabs = 200, kTitle = 201, kTitleEdit = 202, kAuthor = 203, kLoan = 204,
             kSave = 205, kNote = 206, kBrowser = 207, kUpdate = 208, kHidden = 209 };

// A form with three screens whose constructor arguments switch off single parts of the setup. It
// counts initialisations and refreshes and logs screen messages, so the tests can tell that
// something happened once, or not at all.
class TestForm : public ABaseFormView {
public:
    // With resized off, nothing is registered with the resizer here and a derived form can choose
    // its own anchors. A nonzero unbound adds an entry with that id.
    explicit TestForm(int screens = 3, bool resized = true, int unbound = 0)
        : ABaseFormView("TestForm", kForm), resized_(resized) {
        AddScreenTabCtrl(kTabs, screens);
        Controls().AddStatic(kTitle, 0);
        Controls().AddStatic(kAuthor, 0);
        Controls().AddCheck(kLoan);
        Controls().AddButton(kSave);
        Controls().AddStatic(kNote, 0);
        AddControl(kBrowser, std::make_unique<UiWindow>(UiKind::WebBrowser), BDLG_BROWSER);
        Controls().AddButton(kUpdate);
        Controls().AddStatic(kHidden, 0);
        Controls().AddButton(IDCANCEL);
        if (unbound) Controls().AddStatic(unbound, 0);  // no template item: never bound
    }
    void OnInitialUpdate() override {
        // OnInitialUpdate can be reached again after initialisation, so the registration is
        // limited to the first time. Left and top anchors keep the controls in place when the pane
        // changes size.
        if (!Initialised() && resized_)
            for (int i = 0; i < Controls().Count(); ++i)
                FormResizer().AddToResizer(this, Controls().Entry(i).id, ANCHOR_LEFT | ANCHOR_TOP);
        ABaseFormView::OnInitialUpdate();
    }
    void OnFormInitialized() override {
        ++initialized;
        // Pairs a control with its screen, counted from 0. The negative values are special: -3 is
        // shown on no screen, and -2 leaves the visibility to others, as the screen test shows for
        // Cancel.
        for (auto [id, screen] : {std::pair<int, int>{kTitle, 0}, {kTitleEdit, 0}, {kAuthor, 1}, {kLoan, 1},
                                  {kBrowser, 1}, {kSave, 2}, {kNote, 2}, {kHidden, -3},
                                  {IDCANCEL, -2}})
            SetControlState(id, screen);  // kUpdate stays on every screen
    }
    void Refresh() override { ++refreshes; }
    // Logs the request and then passes it on, so the base still switches the screen.
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == kMsgShowScreen) screens_shown.push_back(int(e.wparam));
        return ABaseFormView::OnMessage(e);
    }
    int initialized = 0, refreshes = 0;
    std::vector<int> screens_shown;

private:
    bool resized_;
};

// Keeps the texts in order instead of displaying them, so a test can check repeated and blank
// texts too.
struct StatusBar : FrameServices {
    std::vector<std::string> texts;
    void SetStatusText(const std::string &utf8) override { texts.push_back(utf8); }
};

class FormViewTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        frame.Create(nullptr, 1, {0, 0, 800, 600}, "Frame");
        app->SetMainWindow(&frame);
        SetFrameServices(&status);
        // Each message has its own wording where a test must tell errors apart. The placeholders
        // are filled with the control or position number and the form's name, and the expected
        // boxes below spell out the result.
        Common("message.dat", MessageLine("GoPositionError", "No position %d in %s") +
                                  MessageLine("GetSlotError", "No control %d in %s") +
                                  MessageLine("SetControlAltTextError1", "No control %d in %s") +
                                  MessageLine("SetControlAltTextError2", "Text %d of %d in %s is empty") +
                                  MessageLine("SetControlAltTextError3", "Control %d of %s: no text %d") +
                                  MessageLine("GetControlError", "No control %d in %s") +
                                  MessageLine("FormPropsFirstTab", "Only %d screens"));
    }
    // The services pointer refers to a member of this fixture, so it is cleared before anything is
    // taken down.
    void TearDown() override {
        SetFrameServices(nullptr);
        frame.Destroy();
        FrameTest::TearDown();
    }
    // The pane is 300 high, half the template's 600, so forms opened this way can scroll. The
    // assertion leaves this helper alone, not the calling test.
    void Open(TestForm &form) {
        ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 400, 300}));
        driver->ActIn(form);
    }
    // Rewrites the file in the middle of a test. The position test switches from N to Y on an open
    // form and expects the next call to obey.
    void Diagnostics(const char *value) {
        Write("data/vembacom/tab/vembacom.ini", std::string("[Main]\ndiagnostic = ") + value + "\n");
    }
    UiFrameWindow frame;
    StatusBar status;
};

TEST_F(FormViewTest, ScreensShowTheirControlsAndParkTheBrowser) {
    TestForm form;
    Open(form);
    UiWindow *browser = form.Item(kBrowser);
    // The resizer remembers where the browser belongs. That is the rectangle it must return to
    // after being parked.
    UiRect registered = form.FormResizer().GetOriginalRect(browser);
    ASSERT_FALSE(registered.Empty());
    form.Item(IDCANCEL)->Show(true);  // -2: the screens leave it as it is
    struct Case { int screen; std::vector<int> shown, hidden; };
    const Case cases[] = {
        {0, {kTitle, kTitleEdit, kUpdate, IDCANCEL}, {kAuthor, kLoan, kSave, kNote, kHidden}},
        {1, {kAuthor, kLoan, kUpdate, IDCANCEL}, {kTitle, kTitleEdit, kSave, kNote, kHidden}},
        {2, {kSave, kNote, kUpdate, IDCANCEL}, {kTitle, kAuthor, kLoan, kHidden}},
    };
    for (const auto &c : cases) {
        form.ShowScreen(c.screen);
        for (int id : c.shown) EXPECT_TRUE(form.Item(id)->Visible()) << c.screen << " " << id;
        for (int id : c.hidden) EXPECT_FALSE(form.Item(id)->Visible()) << c.screen << " " << id;
        EXPECT_TRUE(browser->Visible());  // never hidden
        // The browser is taken out of sight by an empty rectangle on screens 0 and 2 and gets its
        // registered place back on screen 1. Code that asks whether it is visible therefore learns
        // nothing about the current screen.
        EXPECT_EQ(browser->Rect(), c.screen == 1 ? registered : UiRect{}) << c.screen;
    }
}

TEST_F(FormViewTest, ScreenKeysOnlyWithMoreThanOneTab) {
    TestForm form;
    Open(form);
    EXPECT_EQ(form.Accelerators().Count(), 3);
    app->SetFocus(form.Item(kUpdate));
    // The digit is one more than the screen: Alt+2, Alt+3 and Alt+1 ask for screens 1, 2 and 0.
    // Ending on 1 also shows that the keys lead back to the first tab.
    for (int key : {'2', '3', '1'}) app->KeyDown({key, 0, UI_MOD_ALT, char32_t(key)});
    EXPECT_EQ(form.screens_shown, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(form.ScreenTabs()->CurrentTab(), 0);

    // With a single tab no accelerators are made, so Alt+1 must not even send a screen message.
    // The form is initialised all the same.
    TestForm single(1);
    Open(single);
    EXPECT_EQ(single.Accelerators().Count(), 0);
    app->SetFocus(single.Item(kUpdate));
    app->KeyDown({'1', 0, UI_MOD_ALT, U'1'});
    EXPECT_TRUE(single.screens_shown.empty());
    EXPECT_EQ(single.initialized, 1);
}

TEST_F(FormViewTest, FirstTabCountsFromOne) {
    // The stored number is one more than the screen, so "2" gives 1. Zero and a missing entry both
    // fall back to the first screen.
    const std::pair<const char *, int> cases[] = {{nullptr, 0}, {"0", 0}, {"1", 0}, {"2", 1}, {"3", 2}};
    for (const auto &[stored, first] : cases) {
        // The missing entry has to be the first case, because a value written in one pass is still
        // there in the next.
        if (stored) WriteSetting("FirstTab", "TestForm", stored);
        TestForm form;
        Open(form);
        EXPECT_EQ(form.FirstScreen(), first) << (stored ? stored : "missing");
    }
}

TEST_F(FormViewTest, LanguageChangeTranslatesAndMirrors) {
    // Each row holds a code, a direction and a name. The direction letter is the one the language
    // message carries.
    Write("install/vembacom/tab/conv_lng.dat", "ENG L English\nHEB R Hebrew\n");
    Write("install/lender/tab/heb/window.dat", IdLine("TestForm.Static.Title", "Kotar") +
                                                   IdLine("TestForm.Tab.Screen1", "Sefer"));
    LanguageTable languages;
    SetCurrentLanguageTable(&languages);
    TestForm form;
    Open(form);
    form.Show(true);
    UiRect before = form.Item(kTitle)->Rect();
    // Choosing the language the form already has is accepted with 1 but does no work: no refresh
    // and no movement. Mirroring again here would flip the layout wrongly.
    EXPECT_EQ(app->Send(&form, kMsgLanguageSelected, 0, 'L'), 1);  // the form's own language
    EXPECT_EQ(form.refreshes, 0);
    EXPECT_EQ(form.Item(kTitle)->Rect(), before);

    // The table is switched before the message goes out, as the form takes its new code from the
    // selected row.
    languages.Select(1);
    EXPECT_EQ(app->Send(&form, kMsgLanguageSelected, 1, 'R'), 1);
    EXPECT_EQ(form.refreshes, 1);
    EXPECT_EQ(form.LanguageCode(), "HEB");
    EXPECT_EQ(form.Direction(), 'R');
    UiRect after = form.Item(kTitle)->Rect();
    // Mirroring measures the old right edge from the other side. In a client area 390 wide, for
    // example, a control ending at 100 would start at 290. The width stays the same.
    EXPECT_EQ(after.left, form.ClientRect().right - before.right);
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(form.Item(kTitle)->Text(), "Kotar");
    // The text key counts from 0 but the caption from 1: Screen1 belongs to the tab at index 1 and
    // is shown with "2. " in front.
    EXPECT_EQ(form.ScreenTabs()->TabText(1), "2. Sefer");
}

TEST_F(FormViewTest, MirroringWithAnUnboundEntryMovesNothing) {
    Write("install/vembacom/tab/conv_lng.dat", "ENG L English\nHEB R Hebrew\n");
    LanguageTable languages;
    SetCurrentLanguageTable(&languages);
    // The id 555 gets an entry but no window, and nothing is registered with the resizer.
    // Mirroring has to notice this before it moves anything.
    TestForm form(3, false, 555);
    Open(form);
    UiRect title = form.Item(kTitle)->Rect();
    languages.Select(1);
    // The change is all or nothing: 0 reports failure, and the position, code and direction keep
    // their old values. If the code were taken over now, the next request would look like no
    // change and be skipped.
    EXPECT_EQ(app->Send(&form, kMsgLanguageSelected, 1, 'R'), 0);
    EXPECT_EQ(form.Item(kTitle)->Rect(), title);
    EXPECT_EQ(form.LanguageCode(), "ENG");  // the next change tries again
    EXPECT_EQ(form.Direction(), 'L');
}

TEST_F(FormViewTest, ModeTextInTheStatusBarOutsideDialogMode) {
    Common("window.dat", IdLine("ExpandForm.ModeStatic.NewMode", "New record") +
                             IdLine("ExpandForm.ModeStatic.DuplicateMode", "Copy of a record"));
    TestForm form;
    Open(form);
    // Drops whatever opening the form wrote, so the list below holds exactly the four calls.
    status.texts.clear();
    // Mode 2 takes its text from the table unless the caller supplies one. Mode 3 uses the table
    // text even when given another, and an unknown mode such as 7 blanks the status bar instead of
    // leaving an old text there.
    form.ShowModeCaption(2, nullptr);
    form.ShowModeCaption(2, "Own text");
    form.ShowModeCaption(3, "ignored");
    form.ShowModeCaption(7, "ignored");
    EXPECT_EQ(status.texts, (std::vector<std::string>{"New record", "Own text", "Copy of a record", ""}));
    // In dialog mode the Cancel button appears and the form stops writing to the status bar, so
    // the count stays at four.
    form.SetDialogMode(1);
    EXPECT_TRUE(form.Item(IDCANCEL)->Visible());
    form.ShowModeCaption(2, nullptr);
    EXPECT_EQ(status.texts.size(), 4u);
}

TEST_F(FormViewTest, LibraryChangeRefreshesAVisibleFormAndPaneHeightsGoToItsStack) {
    struct Stack : FormPaneStack {
        std::vector<int> heights;
        void SetHeight(UiWindow *, int height) override { heights.push_back(height); }
    } stack;
    TestForm form;
    Open(form);
    // Without a stack the message is still answered with 1, but the height is lost: 120 is not
    // delivered later, and the stack sees just 140.
    EXPECT_EQ(app->Send(&form, kMsgPaneHeight, 120, 0), 1);  // no stack yet
    form.SetPaneStack(&stack);
    EXPECT_EQ(app->Send(&form, kMsgPaneHeight, 140, 0), 1);
    EXPECT_EQ(stack.heights, std::vector<int>{140});
    // A library change refreshes a form at once if it is visible. After hiding, the same message
    // leaves the count at 1.
    EXPECT_EQ(app->Send(&form, kMsgLibrarySelected, 0, 0), 1);
    EXPECT_EQ(form.refreshes, 1);
    form.Show(false);
    app->Send(&form, kMsgLibrarySelected, 0, 0);
    EXPECT_EQ(form.refreshes, 1);  // a hidden form waits
}

TEST_F(FormViewTest, F1OpensFormPropertiesWithTheTabCount) {
    // With this setting at N, F1 leads to the form's properties dialog, which the test relies on.
    WriteProgramZadIviSetting("Main", "F1Help", "N");
    TestForm form;
    Open(form);
    std::vector<std::string> lines;
    // The lines are copied out while the dialog is open, since its controls cannot be read once it
    // has closed.
    driver->OnNextModal([&](UiTestDriver &d) {
        lines = d.ListLines(FormPropertiesDlg::kKeys);
        d.Press(IDCANCEL);
    });
    app->SetFocus(form.Item(kUpdate));
    app->KeyDown({VK_F1, 0, 0, 0});
    // Tab keys count from 0, so three tabs give Screen0 to Screen2 and no Screen3. Comparing with
    // 1 also catches a key listed twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TestForm.Tab.Screen2"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TestForm.Btn.Update"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TestForm.Tab.Screen3"), 0);

    ABaseView view("OverdueList");
    ASSERT_TRUE(view.Create(&frame, 3, {0, 0, 200, 100}));
    // The plain view shows a message box with its name instead of the dialog. The box must be
    // announced first, as the key call waits for its answer, and the key is reported as handled.
    driver->ExpectBox("OverdueList", IDOK);
    EXPECT_TRUE(view.PreTranslateKey({VK_F1, 0, 0, 0}));
    view.Destroy();
}

TEST_F(FormViewTest, PositionsSwitchTheScreenScrollAndShowTheBubble) {
    TestForm form;
    Open(form);
    // Positions are named by these numbers, not by control ids. Save lies on screen 2, while
    // Update is on every screen, and the two calls below depend on that difference.
    form.SetSlotData(kSave, 7);
    form.SetSlotData(kUpdate, 9);
    form.ShowScreen(0);
    app->SetFocus(form.Item(kTitleEdit));
    // The silent position must not move the focus, show the text or report an error.
    form.GoPosition(kSilentPosition, "nothing");
    EXPECT_EQ(app->Focus(), form.Item(kTitleEdit));
    EXPECT_TRUE(app->ShownBoxes().empty());

    // One call does the whole chain: find the control for 7, switch to its screen, give it the
    // focus, scroll it into the pane and place the bubble. The switch has to come before the
    // focus, because Save is hidden on screen 0.
    form.GoPosition(7, "Check the amount");
    EXPECT_EQ(form.ScreenTabs()->CurrentTab(), 2);
    EXPECT_TRUE(form.Item(kSave)->Visible());
    EXPECT_EQ(app->Focus(), form.Item(kSave));
    EXPECT_GT(form.ScrollY(), 0);
    EXPECT_TRUE(form.ClientRect().Contains(form.Item(kSave)->Rect()));
    ASSERT_NE(form.Bubble(), nullptr);
    EXPECT_TRUE(form.Bubble()->Visible());
    EXPECT_EQ(form.Bubble()->Text(), "Check the amount");
    // A change in the control means the hint has been acted on, so the bubble goes away.
    app->Send(&form, kMsgControlChanged, kSave, 0);
    EXPECT_FALSE(form.Bubble()->Visible());

    // The bubble holds at most 999 characters, and the longer text is cut rather than refused.
    form.GoPosition(9, std::string(1200, 'x'));  // a control of every screen: the first tab
    EXPECT_EQ(form.ScreenTabs()->CurrentTab(), 0);
    EXPECT_EQ(form.Bubble()->Text().size(), 999u);

    // An unknown position is passed over silently with diagnostics off and shown in a box with
    // them on. The box is announced only for the second call.
    Diagnostics("N");
    form.GoPosition(8, "");
    EXPECT_TRUE(app->ShownBoxes().empty());
    Diagnostics("Y");
    driver->ExpectBox("No position 8 in TestForm", IDOK);
    form.GoPosition(8, "");
}

TEST_F(FormViewTest, AlternativeCaptionsAndTheirErrors) {
    Program("window.dat", IdLine("TestForm.Btn.Update", "Change") + IdLine("TestForm.Btn.Add", "Add new"));
    TestForm form;
    Open(form);
    EXPECT_EQ(form.Item(kUpdate)->Text(), "Change");
    // Pairs the button's own caption with that of the Add key as its second text, so one button
    // can switch between "Change" and "Add new".
    form.SetUpdateCaption(kUpdate);
    form.ShowAltText2(kUpdate);
    EXPECT_EQ(form.Item(kUpdate)->Text(), "Add new");
    form.ShowAltText1(kUpdate);
    EXPECT_EQ(form.Item(kUpdate)->Text(), "Change");
    // Replaces the pair with one whose second text is not in window.dat. Showing it then reports
    // an error and keeps the present caption.
    form.SetUpdateCaptionB(kUpdate);
    driver->ExpectBox("Text 2 of 208 in TestForm is empty", IDOK);
    form.ShowAltText2(kUpdate);
    // The three errors are distinct: a text that is blank, a text number that does not exist, and
    // a control that does not exist. The last line checks that none of them changed the caption.
    driver->ExpectBox("Control 208 of TestForm: no text 6", IDOK);
    form.SetControlAltText(kUpdate, 6);
    driver->ExpectBox("No control 4242 in TestForm", IDOK);
    form.ShowAltText1(4242);
    EXPECT_EQ(form.Item(kUpdate)->Text(), "Change");
}

TEST_F(FormViewTest, LinkedPairsComeBackScreenByScreen) {
    TestForm form;
    Open(form);
    // The arguments are the screen, the control and its label. The screen decides which pairs a
    // change brings back.
    form.LinkControls(1, kLoan, kAuthor);
    form.LinkControls(2, kSave, kNote);
    // Arming makes the next change bring pairs back; disabling alone would not. Both are needed
    // for the first half of this test.
    form.ArmLinkedControls();
    form.DisableLinkedControls();
    for (int id : {kLoan, kAuthor, kSave, kNote}) EXPECT_FALSE(form.Item(id)->Enabled()) << id;
    app->Send(&form, kMsgControlChanged, kSave, 0);  // a control of screen 2
    EXPECT_TRUE(form.Item(kSave)->Enabled());
    EXPECT_TRUE(form.Item(kNote)->Enabled());
    EXPECT_FALSE(form.Item(kLoan)->Enabled());
    EXPECT_FALSE(form.Item(kAuthor)->Enabled());
    // An id without a state entry has no screen to go by, so the pairs still waiting are released
    // on all screens.
    app->Send(&form, kMsgControlChanged, 4242, 0);  // no state entry: every pair
    EXPECT_TRUE(form.Item(kLoan)->Enabled());
    EXPECT_TRUE(form.Item(kAuthor)->Enabled());

    // Just the label is disabled by hand. Save is still enabled, so syncing pair 2 enables the
    // label again.
    form.EnableControl(kNote, 0);
    form.SyncLinkedLabel(2);  // the label follows its control
    EXPECT_TRUE(form.Item(kNote)->Enabled());
    // Zero disables the pairs and disarms them as well, unlike DisableLinkedControls above. The
    // change that brought Save back before now has no effect.
    form.EnableLinkedControls(0);
    app->Send(&form, kMsgControlChanged, kSave, 0);  // disarmed: nothing comes back
    EXPECT_FALSE(form.Item(kSave)->Enabled());
}

TEST_F(FormViewTest, AnchoredControlsKeepTheirTemplateDistancesInAPaneOfAnotherSize) {
    // Update anchored at the right and bottom: its distances to those edges are the
    // template's, whatever size the pane gives the view first and whatever size it takes next.
    class Anchored : public TestForm {
    public:
        // Skips the usual left and top registration, so Update is registered once, with the
        // anchors chosen here.
        Anchored() : TestForm(3, false) {}
        void OnFormInitialized() override {
            TestForm::OnFormInitialized();
            FormResizer().AddToResizer(this, kUpdate, ANCHOR_RIGHT | ANCHOR_BOTTOM);
        }
    };
    auto distances = [](Anchored &form) {
        const UiRect c = form.ClientRect(), b = form.Item(kUpdate)->Rect();
        return std::pair<int, int>{c.right - b.right, c.bottom - b.bottom};
    };
    // Supplies the reference distances. Its pane is as wide as the template and higher than it,
    // and the other form must reproduce the same distances from a quite different first size.
    Anchored as_made;
    ASSERT_TRUE(as_made.CreateForm(&frame, {0, 0, 400, 750}));
    const auto kept = distances(as_made);
    // Rules out a trivial match in which the button sits on or beyond the right edge.
    ASSERT_GT(kept.first, 0);
    Anchored form;
    ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 700, 1000}));
    EXPECT_EQ(distances(form), kept);
    // Shrinks the pane by 200 in both directions, so the button must move by the same amount. The
    // height check at the end makes sure it was moved and not squashed.
    form.Move({0, 0, 500, 800});
    EXPECT_EQ(distances(form), kept);
    EXPECT_GT(form.Item(kUpdate)->Rect().Height(), 0);
}

TEST_F(FormViewTest, EnablingTheFormKeepsDisabledControlsDisabled) {
    TestForm form;
    Open(form);
    // Disabled before the form is, so enabling the form again must not switch it on. The form has
    // to remember which controls it disabled itself.
    form.Item(kLoan)->Enable(false);
    form.EnableForm(0);
    EXPECT_EQ(form.EnabledState(), 0);
    EXPECT_FALSE(form.ScreenTabs()->Enabled());
    EXPECT_FALSE(form.Item(kUpdate)->Enabled());
    EXPECT_FALSE(form.Item(kTitleEdit)->Enabled());
    form.EnableForm(1);
    EXPECT_TRUE(form.Item(kUpdate)->Enabled());
    EXPECT_TRUE(form.Item(kTitleEdit)->Enabled());
    EXPECT_FALSE(form.Item(kLoan)->Enabled());

    class Empty : public ABaseFormView {
    public:
        Empty() : ABaseFormView("Empty", 1018) {}
    } empty;  // no registered control, no state entry
    ASSERT_TRUE(empty.CreateForm(&frame, {0, 0, 300, 200}));
    // With nothing registered there is nothing to disable: the state stays 1 and the template's
    // own control is left alone.
    empty.EnableForm(0);
    EXPECT_EQ(empty.EnabledState(), 1);
    EXPECT_TRUE(empty.Item(6099)->Enabled());
}

}  // namespace

TEST_F(FormViewTest, AFormTallerThanItsPaneScrollsByItsBarsTheWheelAndTheKeyboard) {
    // The template is 400 x 600 pixels; the pane 400 x 300. Save (screen 2) lies at 520 to 548.
    TestForm form;
    Open(form);
    form.ShowScreen(2);
    // These are references, so they show the live state of the bars after each scroll below and
    // need not be fetched again.
    const UiWindow::ScrollBarState &v = form.ScrollBar(true), &h = form.ScrollBar(false);
    ASSERT_TRUE(v.shown);
    EXPECT_EQ(v.range, 600);
    EXPECT_EQ(v.page, form.ClientRect().Height());
    // The vertical bar takes the width the tab row needs: a horizontal one below.
    EXPECT_TRUE(h.shown);
    EXPECT_EQ(form.ClientRect(), (UiRect{0, 0, 400 - UiWindow::kScrollBarThickness, 300 - UiWindow::kScrollBarThickness}));
    UiWindow *save = form.Item(kSave);
    EXPECT_GT(save->Rect().bottom, form.ClientRect().bottom);

    app->Send(&form, UI_VSCROLL, UI_SB_BOTTOM, 0);
    EXPECT_TRUE(form.ClientRect().Contains(save->Rect()));
    EXPECT_EQ(v.position, form.ScrollY());
    // The furthest position is the range minus the visible page. Scrolling further would show
    // blank space below the template.
    EXPECT_EQ(form.ScrollY(), 600 - form.ClientRect().Height());
    app->MouseWheel(&form, 120, 10, 10);  // a notch away from the user: three lines up
    // A line is 10 pixels, so three lines make 30.
    EXPECT_EQ(form.ScrollY(), 600 - form.ClientRect().Height() - 30);
    app->Send(&form, UI_VSCROLL, UI_SB_THUMBTRACK, 0);
    EXPECT_EQ(form.ScrollY(), 0);
    EXPECT_EQ(v.position, 0);
    app->Send(&form, UI_VSCROLL, UI_SB_PAGEDOWN, 0);
    // A page moves by the full visible height. It is not cut short here, because the furthest
    // position lies beyond one page; one line up then takes 10 off.
    EXPECT_EQ(form.ScrollY(), v.page);
    app->Send(&form, UI_VSCROLL, UI_SB_LINEUP, 0);
    EXPECT_EQ(form.ScrollY(), v.page - 10);
    app->Send(&form, UI_HSCROLL, UI_SB_BOTTOM, 0);
    EXPECT_EQ(form.ScrollX(), 400 - form.ClientRect().Width());

    // The focus moved onto Save, below the window (by Tab on the native side): it comes in.
    app->Send(&form, UI_VSCROLL, UI_SB_TOP, 0);
    // Setting the focus must scroll by itself, as otherwise the user would type into a control
    // that cannot be seen.
    app->SetFocus(save);
    EXPECT_GT(form.ScrollY(), 0);
    EXPECT_TRUE(form.ClientRect().Contains(save->Rect()));

    // A pane as large as the contents shows no bar and gives the whole window to the form.
    form.Move({0, 0, 400, 600});
    EXPECT_FALSE(form.ScrollBar(true).shown);
    EXPECT_FALSE(form.ScrollBar(false).shown);
    EXPECT_EQ(form.ClientRect(), (UiRect{0, 0, 400, 600}));
    // The old scroll offset has to be dropped when everything fits, or the controls would stay
    // shifted with no bar to bring them back.
    EXPECT_EQ(form.ScrollY(), 0);

    // A pane too small to hold a bar beside anything shows none.
    form.Move({0, 0, 30, 30});
    EXPECT_FALSE(form.ScrollBar(true).shown);
}

TEST_F(FormViewTest, APaneNarrowerThanTheTemplateShowsAHorizontalBarOnlyForControlsThatStayOutside) {
    // The template is 400 pixels wide; the pane 300 wide and taller than the template. With
    // every control anchored at the left, the tab row (to 390) lies beyond the pane and the bar
    // scrolls over the template's width; with the wide controls following the right edge,
    // everything fits and the pane keeps its whole width.
    class Following : public TestForm {
    public:
        Following() : TestForm(3, false) {}
        void OnFormInitialized() override {
            TestForm::OnFormInitialized();
            // The casts are needed because the list also holds a plain int, and a braced list in a
            // range loop must have elements of one type.
            for (int id : {int(kTabs), int(kTitleEdit), int(kLoan), int(kBrowser), int(kUpdate), 98})
                FormResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
        }
    };
    TestForm left;
    Following following;
    struct Case { TestForm *form; bool bar; int client_width; } cases[] = {
        {&left, true, 300}, {&following, false, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bar ? "anchored left" : "following the right edge");
        ASSERT_TRUE(c.form->CreateForm(&frame, {0, 0, 300, 700}));
        // Moving to the size it already has repeats the layout, which must settle on the same bars
        // and client area.
        c.form->Move({0, 0, 300, 700});
        const UiWindow::ScrollBarState &h = c.form->ScrollBar(false);
        EXPECT_EQ(h.shown, c.bar);
        EXPECT_FALSE(c.form->ScrollBar(true).shown);
        EXPECT_EQ(c.form->ClientRect(), (UiRect{0, 0, 300, c.bar ? 700 - UiWindow::kScrollBarThickness : 700}));
        UiWindow *tabs = c.form->Item(kTabs);
        if (c.bar) {
            // The range of 400 minus the page of 300 leaves 100 to scroll, which brings the tab
            // row's right edge from 390 to 290.
            EXPECT_EQ(h.range, 400);
            EXPECT_EQ(h.page, 300);
            EXPECT_GT(tabs->Rect().right, 300);
            app->Send(c.form, UI_HSCROLL, UI_SB_BOTTOM, 0);
            EXPECT_EQ(c.form->ScrollX(), 100);
            EXPECT_EQ(tabs->Rect().right, 290);
        } else {
            EXPECT_EQ(tabs->Rect().right, 290);  // ten pixels from the edge, as in the template
            // Without a bar the scroll message has to be ignored, so the offset stays 0.
            app->Send(c.form, UI_HSCROLL, UI_SB_BOTTOM, 0);
            EXPECT_EQ(c.form->ScrollX(), 0);
        }
        // As wide as the template: no bar either way.
        c.form->Move({0, 0, 400, 700});
        EXPECT_FALSE(c.form->ScrollBar(false).shown);
        // The left-anchored form was scrolled by 100 before this move, so the offset must return
        // to 0 once the bar is gone.
        EXPECT_EQ(c.form->ScrollX(), 0);
    }
}
