// The main tab view: the [MainTab] settings and their fallbacks, the column width rule, page
// selection by program and by the user (refused by a form of the view panes), the switch's hot
// keys and the second tab for the same window.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/form_view.h"
#include "client/frame/main_tab_view.h"
#include "client/frame/splitters.h"
#include "client/frame/switch_tree.h"
#include "client/frame/tests/main_frame_support.h"
#include "client/transport/server_connection.h"
#include "client/ui/painter.h"

namespace {

// Drives the tab view's strip inside a frame whose two view panes hold forms that can refuse to
// close. Build makes the frame, the forms, the view and its pages in that order, and TearDown
// takes them apart from the view outwards. Settings a view is to read are written before that view
// is created. The outcome shows in which page window is visible, where the focus is and which page
// changes the frame recorded.
class RefusingForm : public ABaseFormView {
public:
    RefusingForm() : ABaseFormView("Refusing", 7160) {}
    // Tests clear this on the lower form only, so one refusing pane is enough to stop a change.
    bool agrees = true;
    bool CanClose() override { return agrees; }
};

// A frame that records the page changes it hears.
class TabFrame : public TestFrame {
public:
    std::vector<int> changes;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == kMsgMainTabPageChange) changes.push_back(int(event.wparam));
        return TestFrame::OnMessage(event);
    }
};

class MainTabTest : public ShellTest {
protected:
    void ZadIvi(const std::string &text) const { Write("data/lender/tab/ZadIvi.ini", text); }
    void ProgramIni(const std::string &text) const { Write("data/lender/tab/lender.ini", text); }
    // The frame in full mode with the view and its pages, each a plain window.
    void Build(int pages, bool overview_on_first = false) {
        Ini("[Main]\nActivateSplashWindow=N\n");
        // The keyboard mode outlives the fixture, so TearDown sets it back to 0.
        SetFrameKeyboardMode(1);
        SetLoginState([] { LoginState l; l.program = 3; l.userName = "SYS"; l.password = "PW"; return l; }());
        frame = std::make_unique<TabFrame>();
        ASSERT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
        app->SetMainWindow(frame.get());
        ASSERT_EQ(frame->StartSession(), 1);
        ASSERT_TRUE(upper.CreateForm(frame.get(), {300, 0, 900, 300}));
        ASSERT_TRUE(lower.CreateForm(frame.get(), {300, 300, 900, 600}));
        frame->SetViewPanes(&upper, &lower);
        ASSERT_TRUE(view.CreateView(frame.get(), 5, {0, 0, 250, 600}));
        for (int i = 0; i < pages; ++i) {
            auto w = std::make_unique<UiWindow>(UiKind::Tree);
            w->Create(&view, 100 + i, {0, 0, 200, 400});
            // Only page 0 can get an overview, so page 1 serves the tests as the page without one.
            // The strip is handed a plain pointer while trees keeps the ownership.
            view.Strip()->AddPage(w.get(), "Page " + std::to_string(i), i, i == 0 && overview_on_first);
            trees.push_back(std::move(w));
        }
    }
    void TearDown() override {
        // The view goes before the pages its strip points to, and the frame goes last because the
        // forms and the view were created inside it.
        view.Destroy();
        trees.clear();
        upper.Destroy();
        lower.Destroy();
        if (frame) frame->Destroy();
        frame.reset();
        SetFrameKeyboardMode(0);
        ShellTest::TearDown();
    }
    std::unique_ptr<TabFrame> frame;
    RefusingForm upper, lower;
    ABaseMainTabView view;
    std::vector<std::unique_ptr<UiWindow>> trees;
};

TEST_F(MainTabTest, SettingsFallBackToTheirDefaults) {
    // Two characters are too long for Selected, so 12 is dropped and page 0 becomes the current
    // one.
    ZadIvi("[MainTab]\nSelected=12\n");
    ProgramIni("[MainTab]\nFgColorSelected=255,0,0\n");
    Build(3);
    // The setting lists red first, while the colour value holds red in its lowest byte: 255,0,0
    // becomes 0x0000FF.
    EXPECT_EQ(view.Strip()->SelectedTextColour(), 0x0000FFu);  // red
    EXPECT_TRUE(view.Strip()->ActivateCurrentPage());
    EXPECT_EQ(view.Strip()->CurrentPage(), 0);
    EXPECT_TRUE(trees[0]->Visible());
    EXPECT_FALSE(trees[1]->Visible());

    // A valid one-character Selected is taken, and written back when the strip goes.
    ZadIvi("[MainTab]\nSelected=2\n");
    auto other = std::make_unique<ABaseMainTabView>();
    ASSERT_TRUE(other->CreateView(frame.get(), 6, {0, 0, 250, 600}));
    for (int i = 0; i < 3; ++i) other->Strip()->AddPage(trees[size_t(i)].get(), "Other", i, false);
    other->Strip()->ActivateCurrentPage();
    EXPECT_EQ(other->Strip()->CurrentPage(), 2);
    // Moving to page 1 makes the value written at the end differ from the 2 that was read, so the
    // last check cannot pass on the old text.
    other->Strip()->SelectPage(1);
    other.reset();
    char value[8];
    ReadProgramZadIviSetting("MainTab", "Selected", "", value, sizeof value, 1, true);
    EXPECT_STREQ(value, "1");
}

TEST_F(MainTabTest, ColumnWidthOfTwoIconTabsIsDoubledPlusThreeBorders) {
    Build(2);
    TreeSplitter nav(1, 2);
    nav.CreateStatic(frame.get(), 9, {0, 0, 900, 600});
    view.Strip()->SetNavigationSplitter(&nav);
    // A width of 0 asks for the computed one. Were the two tabs 30 wide each, the splitter's first
    // column would become 2 * 60 + 3 = 123.
    view.Strip()->UpdateColumnWidth(0);
    int tabs = view.Strip()->TabRect(0).Width() + view.Strip()->TabRect(1).Width();
    EXPECT_EQ(view.Strip()->ColumnWidth(), 2 * tabs + 3 * AMainTabCtrl::kBorderWidth);
    EXPECT_EQ(nav.ColumnWidth(0), 2 * tabs + 3);
    view.Strip()->UpdateColumnWidth(180);
    EXPECT_EQ(nav.ColumnWidth(0), 180);
    // The splitter is a local and the strip lives until TearDown, so the strip has to let go of it
    // first.
    view.Strip()->SetNavigationSplitter(nullptr);
    nav.Destroy();
}

TEST_F(MainTabTest, SelectingThePageAgainReturnsToItsFunctionWindowWithout1341) {
    Build(2, true);
    view.Strip()->ActivateCurrentPage();
    frame->changes.clear();
    view.Strip()->SetPageMode(1);
    EXPECT_EQ(view.Strip()->GetPageWindow(-1), view.Strip()->GetOverview(0));
    // Page 0 is current already, so the result is false and the frame hears nothing, yet the page
    // still goes from its overview back to its tree.
    EXPECT_FALSE(view.Strip()->SelectPage(0));
    EXPECT_EQ(view.Strip()->GetPageWindow(-1), trees[0].get());
    EXPECT_TRUE(trees[0]->Visible());
    EXPECT_FALSE(view.Strip()->GetOverview(0)->Visible());
    EXPECT_TRUE(frame->changes.empty());
    EXPECT_TRUE(view.Strip()->SelectPage(1));
    // A change by SelectPage reports the page being entered, whereas a click on a tab reports the
    // one being left.
    EXPECT_EQ(frame->changes, std::vector<int>{1});
    EXPECT_FALSE(view.Strip()->SelectPage(5));
}

TEST_F(MainTabTest, ARefusedTabChangeReturnsToThePreviousTab) {
    Build(3);
    view.Strip()->ActivateCurrentPage();
    lower.agrees = false;
    UiRect second = view.Strip()->TabRect(1);
    // The click lands two pixels inside the second tab. The lower form refuses, so tab 0 stays
    // current and its tree has the focus.
    app->Send(view.Strip(), UI_LBUTTONDOWN, 0, MakePointParam(second.left + 2, second.top + 2));
    EXPECT_EQ(view.Strip()->CurrentPage(), 0);
    EXPECT_TRUE(trees[0]->Visible());
    EXPECT_FALSE(trees[1]->Visible());
    EXPECT_EQ(app->Focus(), trees[0].get());
    lower.agrees = true;
    app->Send(view.Strip(), UI_LBUTTONDOWN, 0, MakePointParam(second.left + 2, second.top + 2));
    EXPECT_EQ(view.Strip()->CurrentPage(), 1);
    EXPECT_TRUE(trees[1]->Visible());
    EXPECT_FALSE(trees[0]->Visible());
    EXPECT_EQ(frame->changes.back(), 0);  // the tab being left, as the change starts
}

TEST_F(MainTabTest, SwitchHotKeyNeedsAnEnabledVisibleSwitchAndAnOverview) {
    // The captions name their hot keys after "[".
    std::string texts;
    {
        std::ifstream in(root + "/install/lender/tab/eng/window.dat", std::ios::binary);
        texts.assign(std::istreambuf_iterator<char>(in), {});
    }
    Program("window.dat", texts + IdLine("MainTab.Radio.Function", "[Function") +
                              IdLine("MainTab.Radio.Overview", "[Overview"));
    Build(2, true);
    FunctionOverviewWnd *sw = view.Switch();
    ASSERT_EQ(sw->HotKeys().size(), 2u);
    EXPECT_EQ(sw->FindChild(FunctionOverviewWnd::kOverview)->Text(), "[Overview");  // shown unchanged
    char32_t overview_key = 0;
    for (auto [id, ch] : sw->HotKeys())
        if (id == FunctionOverviewWnd::kOverview) overview_key = ch;
    view.Strip()->ActivateCurrentPage();  // the overview is empty: the switch is disabled
    EXPECT_FALSE(view.HandleSwitchHotKey(overview_key));
    EXPECT_EQ(view.Strip()->PageMode(-1), 0);
    view.Strip()->GetOverview(0)->SetOverview("Record", true);
    view.Strip()->EnableSwitch(true);
    // The result is false here just as it was with the switch disabled, so the mode and the focus
    // have to show what happened.
    EXPECT_FALSE(view.HandleSwitchHotKey(overview_key));  // switched: the tree gets the key too
    EXPECT_EQ(view.Strip()->PageMode(-1), 1);
    EXPECT_EQ(app->Focus(), view.Strip()->GetOverview(0));
    view.Strip()->SelectPage(1);  // a page without an overview
    EXPECT_FALSE(view.HandleSwitchHotKey(overview_key));
    EXPECT_EQ(view.Strip()->PageMode(-1), 0);
}

TEST_F(MainTabTest, AddingAWindowTwiceAddsASecondTabForTheSamePage) {
    Build(1);
    // The window is known already, so the strip adds a tab but no page: tabs 0 and 1 lead to the
    // same page index.
    int tab = view.Strip()->AddPage(trees[0].get(), "Again", 3, false);
    EXPECT_EQ(tab, 1);
    EXPECT_EQ(view.Strip()->TabCount(), 2);
    EXPECT_EQ(view.Strip()->GetPageIndex(1), view.Strip()->GetPageIndex(0));
    EXPECT_EQ(view.Strip()->ToolTip(1), "Again");
    // Icon-only tabs: the captions are the tool tips, the selected tab takes the tree's colour.
    trees[0]->SetBackColour(0x00FF00);
    view.Strip()->ActivateCurrentPage();
    PaintWindow(*view.Strip());
    bool tree_coloured = false;
    for (const auto &op : PainterOf(*view.Strip()).Ops()) {
        EXPECT_NE(op.what, "text");
        // Both tabs share the green tree, so the rectangle has to match tab 0 for the fill to
        // count as the selected tab's.
        if (op.what == "fill" && op.colour == 0x00FF00 && op.rect == view.Strip()->TabRect(0)) tree_coloured = true;
    }
    EXPECT_TRUE(tree_coloured);
}

// A switch tree's change while a form of the view panes refuses: the previous item comes back
// and is announced again; the next change is asked again.
TEST_F(MainTabTest, ARefusedTreeChangeReturnsToThePreviousItem) {
    Build(1);
    ABaseSwitchTree tree("Functions");
    ASSERT_TRUE(tree.CreateTree(&view, 120, {0, 0, 200, 300}));
    std::vector<int> announced;
    tree.On(kMsgCommandSelected, [&](const UiEvent &e) {
        announced.push_back(int(e.lparam));
        return int64_t(0);
    });
    for (int c : {1, 2, 3}) tree.InsertItem("Function", c);
    tree.SelectItem(0);
    lower.agrees = false;
    tree.SelectItem(2);
    EXPECT_EQ(tree.TreeSelection(), 0);
    // Item 0 carries 1 and item 2 carries 3. Selecting item 0 announces 1; the refused move never
    // announces 3, and the return to item 0 announces 1 once more.
    EXPECT_EQ(announced, (std::vector<int>{1, 1}));
    lower.agrees = true;
    tree.SelectItem(1);
    EXPECT_EQ(tree.GetSelectedData(), 2);
    EXPECT_EQ(announced.back(), 2);
    // The handler refers to announced, which goes out of scope before tree does, so the tree is
    // closed while the list still exists.
    tree.Destroy();
}

}  // namespace
