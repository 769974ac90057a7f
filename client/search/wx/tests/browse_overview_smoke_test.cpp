// The browse view and the record overview on the wx back end under Xvfb: the browse list with
// its caption and a few headings as Server sends them, two selected; the overview tree of a
// record with its holdings and items nodes and their pictures, the items node opened. A screenshot of each is kept
// among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/search/browse_view.h"
#include "client/search/overview.h"
#include "client/search/search_panes.h"
#include "client/search/wx/tests/search_wx_support.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace {

// A heading line as Server's scan writes it: hits, the heading, the key of kind ACC.
std::string Heading(int hits, const std::string &text, int number) {
    char line[256];
    std::snprintf(line, sizeof line, "003U0020010R01000%07d%04zu080L01000%s0013010 01000ACC  YNN  %09d", hits,
                  text.size() + 13, text.c_str(), number);
    return line;
}

class BrowseOverviewWx : public testing::Test {
protected:
    void SetUp() override {
        client = std::make_unique<SearchWxTree>("kv-browse-wx");
        InstallShippedTexts({"window.dat"});
        // No search bases: without Server the index codes of a base could not be read.
        SetCurrentTextResources(&texts);
    }
    void TearDown() override { client.reset(); }
    std::unique_ptr<SearchWxTree> client;
    TextResources texts;
};

TEST_F(BrowseOverviewWx, TheBrowseListWithItsHeadings) {
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    UiFrameWindow frame;
    ASSERT_TRUE(frame.Create(nullptr, 1, {20, 20, 1020, 820}, "Browse"));
    MultiViewSplitter splitter(2, 1);
    {
        SearchPanes panes;
        ASSERT_TRUE(PlacePanes(panes, splitter, frame, {0, 0, 1000, 780}));
        panes.Load(4, "SearchTree");
        frame.Show(true);
        panes.ShowBrowse(2);
        SearchBrowse *browse = panes.Browse();
        ASSERT_NE(browse, nullptr);
        AListBox *list = browse->GetAListBox(SearchBrowse::kList);
        ASSERT_NE(list, nullptr);
        list->CreateCaption();
        list->SetCaptionLine("003U0017010R01000Hits0017080L01000Term0013010 01000PC_SEAR_SCAN");
        const char *titles[] = {"History of music in sound.", "Orfeo ed Euridice", "Peer Gynt",
                                "Sound and symbol", "Sounds of the sea", "The Puget Sound Region"};
        for (int i = 0; i < 6; ++i) list->AddLine(Heading(i + 1, titles[i], 100 + i));
        list->SetSelected(3, true);
        list->SetSelected(4, true);
        app.Send(browse, UI_COMMAND, MakeCommandParam(SearchBrowse::kList, UI_LBN_SELCHANGE), list->Handle());
        app.Invalidate(list);
        EXPECT_TRUE(browse->Item(SearchBrowse::kShow)->Enabled());
        EXPECT_FALSE(browse->Item(SearchBrowse::kExpand)->Enabled());
        Capture(app, frame, "search_wx_browse.png");
    }
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    splitter.Destroy();
    frame.Destroy();
}

TEST_F(BrowseOverviewWx, TheOverviewTreeOfARecord) {
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    UiFrameWindow frame;
    ASSERT_TRUE(frame.Create(nullptr, 1, {20, 20, 420, 520}, "Overview"));
    OverviewTreeCtrl tree;
    ASSERT_TRUE(tree.Create(&frame, 2, {0, 0, 400, 480}));
    EXPECT_EQ(tree.TreeIcons().size(), 12u);
    auto key = [](const char *type, const char *node, bool leaf) {
        OverviewNodeKey k;
        std::snprintf(k.type, sizeof k.type, "%s", type);
        std::snprintf(k.key, sizeof k.key, "%s", node);
        k.leaf = leaf ? 1 : 0;
        return k;
    };
    int bib = tree.AddNode("L-BIB - 1", -1, key("BIB", "L-BIB000000001", false), 1);
    tree.AddNode("Holdings", bib, key("HOLDINGS", "L-BIB000000001", false), 2);
    int items = tree.AddNode("Items (2)", bib, key("ITEMS", "L-BIB000000001", false), 2);
    tree.AddNode("L-ITM - 1", items, key("LINK_INFO", "L-ITM000000001", true), 0);
    tree.AddNode("L-ITM - 2", items, key("LINK_INFO", "L-ITM000000002", true), 0);
    UiTreeItem open = tree.TreeItems()[size_t(bib)];
    open.expanded = true;
    tree.SetTreeItem(bib, open);
    tree.SetTreeSelection(items);
    frame.Show(true);
    app.RunUntilIdle();
    for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
    EXPECT_EQ(tree.ParentOf(3), items);
    // The holdings node keeps its plus sign until it is opened; the items node, whose children
    // are there, opened by the user: the tree hears of it, reads nothing more, and shows it open.
    EXPECT_TRUE(tree.ChildIndicator(1));
    EXPECT_FALSE(tree.ChildIndicator(3));
    EXPECT_FALSE(tree.TreeItems()[size_t(items)].expanded);
    driver.ActIn(frame);
    driver.ExpandTreeItem(2, items);
    EXPECT_TRUE(tree.TreeItems()[size_t(items)].expanded);
    EXPECT_EQ(tree.TreeItems().size(), 5u);
    Capture(app, frame, "search_wx_overview.png");
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    tree.Destroy();
    frame.Destroy();
}

}  // namespace
