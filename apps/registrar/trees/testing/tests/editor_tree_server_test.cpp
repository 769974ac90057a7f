// The editor tree from real C1506 replies of Server on the demo runtime ([TreeView] MaxLevel 2),
// as the demo cataloguer: a chain of linked demo titles, the reply's lines as nodes, the
// selection that the reply does not ask for, the children button of a lone top line, the
// expand marks, SelectNode and a refused request.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "apps/registrar/trees/editor_tree.h"
#include "apps/registrar/trees/testing/tests/linked_titles_support.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/test_driver.h"

namespace {

// Shared by the whole suite: the server is started once, and the tests work on the same three
// titles.
ClientServerFixture fixture;
int32_t top = 0, mid = 0, low = 0;

class EditorTreeServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_registrar_trees_", true));
        ClientServerSetup setup;
        setup.serverConfig = "(TreeView)\nMaxLevel = 2\n";
        ASSERT_TRUE(fixture.Start(setup, 2)) << fixture.Errors();
        fixture.LogIn(2, "CATALOGUER", "DEMO-CAT");
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        top = NewDemoTitle("Tree top");
        mid = NewDemoTitle("Tree middle");
        low = NewDemoTitle("Tree bottom");
        // The lower title comes first: mid goes below top, then low below mid.
        ASSERT_EQ(LinkDemoTitles(mid, top), 0);
        ASSERT_EQ(LinkDemoTitles(low, mid), 0);
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        frame.Create(nullptr, 0, {0, 0, 600, 500}, "frame");
        ASSERT_TRUE(tree.Create(&frame, 1, {0, 0, 600, 500}));
    }
    void TearDown() override { frame.Destroy(); }
    // The first node below the top level with this key and a type that begins with BIB, or -1.
    // rfind from position 0 serves as a test of the beginning.
    int FindKey(const std::string &key) const {
        for (size_t i = 0; i < tree.TreeItems().size(); ++i)
            if (EditorTree::BlockKey(tree.NodeOf(int(i))) == key && tree.TreeItems()[i].parent >= 0 &&
                EditorTree::BlockType(tree.NodeOf(int(i))).rfind("BIB", 0) == 0)
                return int(i);
        return -1;
    }
    // Counts the ancestors, so a top-level node has depth 0.
    int Depth(int item) const {
        int d = 0;
        for (int p = tree.TreeItems()[size_t(item)].parent; p >= 0; p = tree.TreeItems()[size_t(p)].parent) ++d;
        return d;
    }
    // The last reply, copied.
    static std::unique_ptr<C1506Message> LastReply() {
        // The request is a shared instance whose record a later request fills again, and the tests
        // change lines before they build from them, so they work on a copy.
        return std::make_unique<C1506Message>(RequestC1506::Instance()->Record().Msg());
    }

    // Members are made in this order and destroyed in reverse, so the app is there before the
    // windows and outlives them.
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    UiFrameWindow frame;
    EditorTree tree;
};

TEST_F(EditorTreeServer, TheTreeOfALinkedTitleAsServerSendsIt) {
    tree.SetRecord("L-BIB", top);
    ASSERT_EQ(tree.Refresh(), 1) << LastRequestResult.error_text;
    EXPECT_EQ(tree.LastLibrary(), "L-BIB");
    EXPECT_EQ(tree.LastRecordNumber(), top);
    const auto &items = tree.TreeItems();
    ASSERT_GT(items.size(), 3u);
    EXPECT_EQ(items[0].parent, -1);
    EXPECT_EQ(items[0].text, "L-BIB - " + std::to_string(top));
    std::string root = tree.NodeOf(0);
    EXPECT_EQ(EditorTree::BlockKey(root).substr(0, 14), DemoTitleKey(top));
    EXPECT_EQ(EditorTree::BlockKey(root).substr(0, 5), "L-BIB");
    int m = FindKey(DemoTitleKey(mid)), l = FindKey(DemoTitleKey(low));
    ASSERT_GE(m, 0);
    ASSERT_GE(l, 0);
    EXPECT_EQ(Depth(m), 2);  // below a link node of the top
    // Each step to a linked title passes a link node: top at 0, link at 1, middle at 2, link at 3,
    // bottom at 4.
    EXPECT_EQ(Depth(l), 4);
    EXPECT_EQ(tree.TreeSelection(), -1);  // selected_line 0
    EXPECT_TRUE(items[0].expanded);       // the links of level 1 are marked to be shown
    // Each node holds one slot, so the slots in use equal the nodes; a higher number would mean
    // that an earlier tree's slots were not freed.
    EXPECT_EQ(ATreeView::kSlots - tree.FreeSlots(), int(items.size()));

    // The first top-level node is not searched; the middle title is, and its link too.
    EXPECT_FALSE(tree.SelectNode(root));
    // A search that finds nothing leaves the selection as it was.
    EXPECT_EQ(tree.TreeSelection(), -1);
    ASSERT_TRUE(tree.SelectNode(tree.NodeOf(m)));
    EXPECT_EQ(tree.TreeSelection(), m);
    // Takes a child of the middle title, at depth 3 and so on the deepest level that SelectNode
    // searches.
    int midLink = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].parent == m) midLink = int(i);
    ASSERT_GE(midLink, 0);
    ASSERT_TRUE(tree.SelectNode(tree.NodeOf(midLink)));
    EXPECT_EQ(tree.TreeSelection(), midLink);
    EXPECT_TRUE(driver.Boxes().empty());
}

TEST_F(EditorTreeServer, ALoneTopLineHasAChildrenButtonUnlessItIsALeaf) {
    tree.SetRecord("L-BIB", low);
    ASSERT_EQ(tree.Refresh(), 1);
    auto reply = LastReply();
    ASSERT_GE(reply->reply_no_lines, 1);
    ASSERT_EQ(reply->lines[0].rep_level, 0);
    // Only the top line is left, so the button cannot come from child nodes and has to come from
    // rep_leaf.
    reply->reply_no_lines = 1;
    EXPECT_STREQ(reply->lines[0].rep_leaf, "N");
    tree.Build(*reply);
    ASSERT_EQ(tree.TreeItems().size(), 1u);
    EXPECT_TRUE(tree.TreeItems()[0].has_children);
    // The same single line with only the leaf mark changed, so the different result below is due
    // to that mark.
    std::snprintf(reply->lines[0].rep_leaf, sizeof reply->lines[0].rep_leaf, "Y");
    tree.Build(*reply);
    ASSERT_EQ(tree.TreeItems().size(), 1u);
    EXPECT_FALSE(tree.TreeItems()[0].has_children);
    EXPECT_TRUE(EditorTree::BlockLeaf(tree.NodeOf(0)));
}

TEST_F(EditorTreeServer, AnExpandMarkOnTheThirdLevelOpensItsTwoAncestors) {
    tree.SetRecord("L-BIB", top);
    ASSERT_EQ(tree.Refresh(), 1);
    auto reply = LastReply();
    int third = -1;
    for (int i = 0; i < reply->reply_no_lines; ++i) {
        // The server's own marks are cleared first, so only the one set below can open anything.
        // The first line of level 2 is remembered for it.
        std::snprintf(reply->lines[i].rep_expand, sizeof reply->lines[i].rep_expand, "N");
        if (third < 0 && reply->lines[i].rep_level == 2) third = i;
    }
    ASSERT_GE(third, 0);
    std::snprintf(reply->lines[third].rep_expand, sizeof reply->lines[third].rep_expand, "Y");
    tree.Build(*reply);
    int expanded = 0;
    for (const auto &item : tree.TreeItems()) expanded += item.expanded ? 1 : 0;
    // Two and not three: the ancestors at levels 1 and 0 are opened, while the marked node itself
    // stays closed.
    EXPECT_EQ(expanded, 2);
    EXPECT_TRUE(tree.TreeItems()[0].expanded);
    // The line's index serves as the item number, because Build adds one node for each line, in
    // order, to an emptied tree.
    EXPECT_FALSE(tree.TreeItems()[size_t(third)].expanded);
    EXPECT_TRUE(tree.TreeItems()[size_t(tree.TreeItems()[size_t(third)].parent)].expanded);
}

TEST_F(EditorTreeServer, ARefusedRequestIsShownAndLeavesTheTreeEmpty) {
    tree.SetRecord("L-BIB", top);
    // Fills the tree first, so that finding it empty later shows that the refused request cleared
    // it.
    ASSERT_EQ(tree.Refresh(), 1);
    tree.SetRecord("L-NONE", top);
    // The answer is arranged before the call, because the box appears while Refresh is still
    // running.
    driver.ExpectBox("", IDOK);
    EXPECT_EQ(tree.Refresh(), 0);
    EXPECT_TRUE(tree.TreeItems().empty());
    EXPECT_NE(LastRequestResult.error_code, 0);
    EXPECT_EQ(driver.Boxes().size(), 1u);
    EXPECT_TRUE(driver.Unexpected().empty());
    EXPECT_EQ(tree.LastRecordNumber(), top);  // the last success's
}

}  // namespace
