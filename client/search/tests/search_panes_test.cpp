// The search panes and their tree on a headless splitter: views made on first use, Root showing
// nothing new, a record of a base that SearBase.dat lacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/search/search_panes.h"
#include "client/search/tests/search_support.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

class SearchPanesTest : public SearchRootsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenRoots("kv_search_", 3));
        Write("install/vembacom/tab/eng/message.dat",
              Pad("CantFindBase", 30) + " " + Pad("Diagnostic", 20) + " " + Pad("O", 3) +
                  "   W The base %s is not in the list.\n" + Pad("TooManySelected", 30) + " " + Pad("Search", 20) +
                  " " + Pad("O", 3) + "   I Only the first 4000 selected lines are used.\n");
        Write("install/vembacom/tab/eng/window.dat",
              Pad("SearchTree.Root", 40) + " Search\n" + Pad("SearchTree.Find", 40) + " Find\n" +
                  Pad("SearchTree.Browse", 40) + " Browse\n" + Pad("SearchTree.Show", 40) + " Show\n");
        Write("install/vembacom/tab/SearBase.dat",
              Pad("Catalogue", 27) + Pad("KVCAT", 21) + "CAT\r\n");
        SetCurrentTextResources(&texts);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        frame.Create(nullptr, 0, {0, 0, 900, 800}, "frame");
        splitter = std::make_unique<MultiViewSplitter>(2, 1);
        splitter->CreateStatic(&frame, 1, {0, 0, 600, 702});
        upper = splitter->CreatePaneView(0, 0, std::make_unique<UiWindow>());
        lower = splitter->CreatePaneView(1, 0, std::make_unique<UiWindow>());
        panes = std::make_unique<SearchPanes>();
        panes->SetSplitter(splitter.get());
        panes->SetUpperPane(splitter->GetView(upper), upper);
        panes->SetLowerPane(splitter->GetView(lower), lower);
        ASSERT_TRUE(tree.Create(&frame, 2, {0, 0, 200, 700}));
        tree.SetPaneStack(panes.get());
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        tree.Destroy();
        splitter.reset();
        frame.Destroy();
        panes.reset();
        driver.reset();
        app.reset();
        SetCurrentTextResources(nullptr);
        CloseRoots();
    }
    void Write(const std::string &relative, const std::string &text) {
        fs::path p = fs::path(root) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    TextResources texts;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    UiWindow frame;
    std::unique_ptr<MultiViewSplitter> splitter;
    int upper = -1, lower = -1;
    std::unique_ptr<SearchPanes> panes;
    SearchTree tree;
};

TEST_F(SearchPanesTest, TheTreeLoadsFourEntriesAndItsBases) {
    EXPECT_EQ(panes->Entries().size(), 4u);
    EXPECT_EQ(panes->Section(), "SearchTree");
    EXPECT_EQ(panes->DefaultHeight(), 300);  // 96 dots per inch: 400 less 100
    EXPECT_EQ(tree.GetCommandCount(), 4);
    EXPECT_EQ(panes->Bases().count, 1);
    EXPECT_EQ(panes->Bases().FindByCode("KVCAT"), 0);
    // Root first, bold and expanded, with the three children in order.
    const auto &items = tree.TreeItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Search");
    EXPECT_TRUE(items[0].bold);
    EXPECT_TRUE(items[0].expanded);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(items[size_t(i)].parent, 0);
        EXPECT_FALSE(items[size_t(i)].bold);
        EXPECT_EQ(tree.ItemCommand(i), i);
    }
    EXPECT_EQ(items[3].text, "Show");
}

TEST_F(SearchPanesTest, ShowBeforeAnyFindMakesEmptyBriefAndFullViews) {
    tree.OnItemActivated(3, SearchPanes::kShow);
    ASSERT_NE(panes->Brief(), nullptr);
    ASSERT_NE(panes->Full(), nullptr);
    EXPECT_EQ(panes->Find(), nullptr);
    EXPECT_EQ(panes->Brief()->Set().set_number, 0);
    EXPECT_EQ(panes->Brief()->FullView(), panes->Full());
    EXPECT_EQ(panes->Full()->BriefView(), panes->Brief());
    EXPECT_EQ(splitter->GetPane(0, 0), panes->Brief());
    EXPECT_EQ(splitter->GetPane(1, 0), panes->Full());
    // No stored height: the default (300) less 100, raised so that the set list keeps 100 px,
    // and raised towards the brief form's template height (400) as far as the full record
    // below keeps room for its column of buttons.
    EXPECT_EQ(splitter->RowHeight(0), 354);
    EXPECT_LE(panes->Full()->Item(SearchFull::kPushSecond)->Rect().bottom, panes->Full()->ClientRect().bottom);
    // Shown without a set: the my-records screen, the result-set tab unavailable.
    SearchBrief *view = panes->Brief();
    EXPECT_EQ(view->ScreenTabs()->CurrentTab(), 1);
    EXPECT_FALSE(view->ScreenTabs()->TabEnabled(0));
    EXPECT_FALSE(view->Item(SearchBrief::kSetList)->Visible());
    EXPECT_TRUE(view->Item(SearchBrief::kMyList)->Visible());
    EXPECT_TRUE(view->Item(SearchBrief::kLoadMine)->Visible());
    EXPECT_FALSE(view->Item(SearchBrief::kSaveMine)->Enabled());  // nothing to save
    EXPECT_FALSE(view->Item(SearchBrief::kOpenMine)->Visible());  // not the cataloguing client
    SearchBrief *brief = panes->Brief();
    tree.OnItemActivated(3, SearchPanes::kShow);  // made once
    EXPECT_EQ(panes->Brief(), brief);

    // Find takes the full height and is never shortened below a 702-pixel splitter.
    tree.OnItemActivated(1, SearchPanes::kFind);
    ASSERT_NE(panes->Find(), nullptr);
    EXPECT_EQ(panes->Entries()[1].height, PaneStack::kFullHeight);
    EXPECT_EQ(splitter->GetPane(0, 0), panes->Find());
}

TEST_F(SearchPanesTest, RootChangesNoViewAndASetForANeverOpenedFindIsLost) {
    // The browse view asks Server for its base's index codes when it opens; no Server runs here.
    driver->ExpectBox("", 1);
    tree.OnItemActivated(2, SearchPanes::kBrowse);
    UiWindow *shown = splitter->GetPane(0, 0);
    ASSERT_EQ(shown, panes->Browse());
    tree.OnItemActivated(0, SearchPanes::kRoot);
    EXPECT_EQ(splitter->GetPane(0, 0), shown);
    tree.OnItemActivated(-1, SearchPanes::kFind);  // no item: nothing
    EXPECT_EQ(panes->Find(), nullptr);
    SearchSetInfo set;
    set.set_number = 5;
    panes->ShowSetInFind(&set, 1, 1);
    EXPECT_EQ(panes->Find(), nullptr);
}

TEST_F(SearchPanesTest, ARecordOfABaseMissingFromTheListGivesCantFindBase) {
    driver->ExpectBox("The base KVNONE is not in the list.", 1);
    EXPECT_EQ(panes->ShowRecord("KVNONE", 1), 0);
    EXPECT_EQ(panes->Brief(), nullptr);
}

TEST_F(SearchPanesTest, MoreThan4000SelectedLinesUseTheFirst4000AndSaySo) {
    tree.OnItemActivated(3, SearchPanes::kShow);
    SearchBrief *brief = panes->Brief();
    ASSERT_NE(brief, nullptr);
    AListBox *list = brief->GetAListBox(SearchBrief::kSetList);
    ASSERT_NE(list, nullptr);
    for (int i = 1; i <= 4001; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "001L0017100L01C01line%09d", i);
        list->AddLine(line);
        list->SetSelected(i - 1, true);
    }
    driver->ExpectBox("Only the first 4000 selected lines are used.", 1);
    driver->ExpectBox("", 1);  // no Server here: the brief list of my records fails
    brief->AddSelectedToMyRecords();
    ASSERT_EQ(brief->MyRecords().numbers.size(), 4000u);
    EXPECT_EQ(brief->MyRecords().numbers.front(), 1);
    EXPECT_EQ(brief->MyRecords().numbers.back(), 4000);
}

}  // namespace
