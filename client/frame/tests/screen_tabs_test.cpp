// The screen tab control over the test form: translated and numbered tabs, refused disabled
// tabs, SelectTab's index rule, the pending selection, the tab limits and the state fonts;
// and the form properties dialog with its [FirstTab] setting.
#include <gtest/gtest.h>

#include "client/controls/frame_services.h"
#include "client/core/settings.h"
#include "client/frame/form_properties.h"
#include "client/frame/form_view.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/tests/frame_support.h"
#include "client/ui/painter.h"

namespace {

// Opens forms with one or more screens in a plain frame and works their tab control both directly
// and through the test driver, which reads and clicks the tabs as list lines. The form records the
// screens it is told to show, which tells a real change from a refused one. The dialog tests run
// the properties dialog modally with a callback that plays the user; the setting stored there then
// decides the first screen of a new form.
constexpr int kForm = 7160, kTabs = 200;

class TabForm : public ABaseFormView {
public:
    explicit TabForm(int screens) : ABaseFormView("TabForm", kForm) { AddScreenTabCtrl(kTabs, screens); }
    int64_t OnMessage(const UiEvent &e) override {
        // The screen number counts from 0, so choosing the third tab adds 2. The message still
        // goes on to the base form.
        if (e.message == kMsgShowScreen) shown.push_back(int(e.wparam));
        return ABaseFormView::OnMessage(e);
    }
    std::vector<int> shown;
};

class ScreenTabsTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        frame.Create(nullptr, 1, {0, 0, 800, 600}, "Frame");
        Program("window.dat", IdLine("TabForm.Tab.Screen0", "Title") +
                                  IdLine("TabForm.Tab.Screen1", "Copies") +
                                  IdLine("TabForm.Tab.Screen2", "Orders"));
        // The dialog fills in the number of screens, so a form with three gives "Only 3 screens".
        Common("message.dat", MessageLine("FormPropsFirstTab", "Only %d screens"));
    }
    void TearDown() override {
        frame.Destroy();
        FrameTest::TearDown();
    }
    void Open(TabForm &form) {
        ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 400, 300}));
        // Points the driver at this form, so a test that opens a second form reads the tabs of the
        // newer one.
        driver->ActIn(form);
    }
    UiFrameWindow frame;
};

TEST_F(ScreenTabsTest, TabsAreTranslatedAndNumberedFromTwoScreensOn) {
    TabForm one(1);
    Open(one);
    EXPECT_EQ(driver->ListLines(kTabs), std::vector<std::string>{"Title"});
    TabForm three(3);
    Open(three);
    EXPECT_EQ(driver->ListLines(kTabs), (std::vector<std::string>{"1. Title", "2. Copies", "3. Orders"}));
    AScreenTabCtrl *tabs = three.ScreenTabs();
    EXPECT_EQ(tabs->InsertTab(20, "Screen3"), -1);  // beyond the twenty tabs
    EXPECT_EQ(tabs->TabCount(), 3);
    EXPECT_EQ(tabs->AddTab(3, std::string(400, 'w')), 3);
    // Text that is too long is cut, not refused: the 400 characters still make tab 3.
    EXPECT_EQ(tabs->TabText(3).size(), AScreenTabCtrl::kMaxText);
    tabs->SetScreenCount(1);  // the caller adds the tabs again
    EXPECT_EQ(tabs->TabCount(), 0);
    // The form's accelerators go together with its tabs.
    EXPECT_EQ(three.Accelerators().Count(), 0);
}

TEST_F(ScreenTabsTest, DisabledTabsAreRefused) {
    TabForm form(3);
    Open(form);
    AScreenTabCtrl *tabs = form.ScreenTabs();
    // A parameter of 0 disables the tab. The click and SelectTab are then both turned down, and
    // the form gets no message to show a screen.
    tabs->SetTabParam(1, 0);
    driver->ClickListLine(kTabs, 1);
    EXPECT_EQ(tabs->CurrentTab(), 0);
    tabs->SelectTab(1);
    EXPECT_EQ(tabs->CurrentTab(), 0);
    EXPECT_TRUE(form.shown.empty());
    driver->ClickListLine(kTabs, 2);
    EXPECT_EQ(tabs->CurrentTab(), 2);
    // Once the change is complete the previous selection has caught up with the current one, so it
    // reads 2 and not 0.
    EXPECT_EQ(tabs->PreviousSelection(), 2);
    EXPECT_EQ(form.shown, std::vector<int>{2});

    // Each tab is drawn with the fonts of its state, the disabled one in grey.
    tabs->Paint();
    std::vector<uint32_t> colours;
    for (const auto &op : PainterOf(*tabs).Ops())
        if (op.what == "text") colours.push_back(op.colour);
    ASSERT_FALSE(colours.empty());
    EXPECT_NE(std::find(colours.begin(), colours.end(), 0x808080u), colours.end());
}

TEST_F(ScreenTabsTest, SelectTabAndThePendingSelection) {
    TabForm form(3);
    Open(form);
    AScreenTabCtrl *tabs = form.ScreenTabs();
    tabs->SelectTab(2);
    // An index below the range selects tab 0, and the form is told to show it like any other
    // change.
    tabs->SelectTab(-5);
    EXPECT_EQ(tabs->CurrentTab(), 0);
    EXPECT_EQ(form.shown, (std::vector<int>{2, 0}));
    tabs->ApplyPendingSelection();  // nothing remembered
    EXPECT_EQ(tabs->CurrentTab(), 0);
    EXPECT_EQ(form.shown.size(), 2u);
    tabs->SelectTab(1);
    // Remembers tab 1. Applying it while tab 1 is current keeps it pending; after the move to tab
    // 0, applying it returns to tab 1 and resets the pending value to -1.
    tabs->RememberSelection();
    tabs->ApplyPendingSelection();  // the same tab: the pending one stays
    EXPECT_EQ(tabs->PendingSelection(), 1);
    tabs->SelectTab(0);
    tabs->ApplyPendingSelection();
    EXPECT_EQ(tabs->CurrentTab(), 1);
    EXPECT_EQ(tabs->PendingSelection(), -1);
}

TEST_F(ScreenTabsTest, FormPropertiesWithoutTabs) {
    Common("window.dat", IdLine("FormProperties.Btn.Close", "Close"));
    // Given out of order on purpose of the check below: the dialog lists the keys sorted.
    std::vector<std::string> keys = {"Plain.Static.Name", "Plain.Btn.Go"};
    FormPropertiesDlg dlg(nullptr, "Plain", &keys, 0);
    EXPECT_EQ(driver->RunModal(dlg, nullptr, [](UiTestDriver &d) {
        EXPECT_EQ(d.ListLines(FormPropertiesDlg::kKeys),
                  (std::vector<std::string>{"Plain.Btn.Go", "Plain.Static.Name"}));
        EXPECT_FALSE(d.Enabled(FormPropertiesDlg::kFirstTab));
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_EQ(d.Text(IDCANCEL), "Close");
        d.Press(IDCANCEL);
    }), IDCANCEL);
}

TEST_F(ScreenTabsTest, FormPropertiesStoreTheFirstScreen) {
    // Clears the field one backspace at a time and then types, so the dialog reacts to key input
    // as it would for a user.
    auto retype = [](UiTestDriver &d, const std::string &text) {
        d.FocusOn(FormPropertiesDlg::kFirstTab);
        while (!d.Text(FormPropertiesDlg::kFirstTab).empty()) d.PressKey(VK_BACK);
        d.TypeInto(FormPropertiesDlg::kFirstTab, text);
    };
    FormPropertiesDlg first(nullptr, "TabForm", nullptr, 3);
    driver->RunModal(first, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.ListLines(FormPropertiesDlg::kKeys),
                  (std::vector<std::string>{"TabForm.Tab.Screen0", "TabForm.Tab.Screen1",
                                            "TabForm.Tab.Screen2"}));
        // The field counts screens from 1 and shows 1 while nothing is stored. OK stays disabled
        // until the value changes.
        EXPECT_EQ(d.Text(FormPropertiesDlg::kFirstTab), "1");
        EXPECT_FALSE(d.Enabled(IDOK));
        for (const char *off : {"0", "x2"}) {
            retype(d, off);
            EXPECT_FALSE(d.Enabled(IDOK)) << off;
        }
        // A number past the last screen still enables OK; the limit is checked when OK is pressed,
        // and nothing is stored then.
        retype(d, "4");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.ExpectBox("Only 3 screens", IDOK);
        d.Press(IDOK);  // refused: the dialog stays
        char none[4];
        ReadAnySetting("FirstTab", "TabForm", "", none, sizeof none, 0, false);
        EXPECT_STREQ(none, "");
        retype(d, "2");
        d.Press(IDOK);
    });
    EXPECT_EQ(first.EndCode(), IDOK);
    char stored[4];
    ReadAnySetting("FirstTab", "TabForm", "", stored, sizeof stored, 0, false);
    EXPECT_STREQ(stored, "2");

    FormPropertiesDlg again(nullptr, "TabForm", nullptr, 3);
    driver->RunModal(again, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(FormPropertiesDlg::kFirstTab), "2");
        // Typing the stored value again is no change, so OK stays disabled.
        retype(d, "2");
        EXPECT_FALSE(d.Enabled(IDOK));
        d.Press(IDCANCEL);
    });
    TabForm form(3);
    Open(form);
    // The setting counts from 1 and FirstScreen from 0, so the stored 2 gives 1.
    EXPECT_EQ(form.FirstScreen(), 1);
}

}  // namespace
