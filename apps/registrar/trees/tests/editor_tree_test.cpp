// The editor tree, headless, from replies built here: lines placed by depth (a line without a
// parent in the reply under the nearest lower depth), the node blocks, the slots over many
// rebuilds, SelectNode's three levels, the drag guard of a mouse activation and the empty
// record that sends nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/trees/editor_tree.h"
#include "client/core/tests/core_support.h"
#include "client/frame/splitters.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace {

struct Line {
    int level;
    const char *key, *type, *display, *leaf, *expand;
    int icon = 1;
};

// Keys are padded with blanks to 50 characters and types to 10, so the tree has to trim them
// before it compares or shows them. The selected line counts from 1, and 0 selects nothing.
std::unique_ptr<C1506Message> Reply(const std::vector<Line> &lines, int selected = 0) {
    auto m = std::make_unique<C1506Message>();
    m->selected_line = selected;
    m->reply_no_lines = int(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        auto &e = m->lines[i];
        e.rep_level = lines[i].level;
        std::snprintf(e.node_key, sizeof e.node_key, "%-50s", lines[i].key);
        std::snprintf(e.rep_type, sizeof e.rep_type, "%-10s", lines[i].type);
        std::snprintf(e.rep_display, sizeof e.rep_display, "%s", lines[i].display);
        std::snprintf(e.rep_leaf, sizeof e.rep_leaf, "%s", lines[i].leaf);
        std::snprintf(e.rep_expand, sizeof e.rep_expand, "%s", lines[i].expand);
        e.rep_icon_ind = lines[i].icon;
    }
    return m;
}

// Stands in for the owner that knows which editor tree is active; a test changes the member
// between activations.
class Host : public EditorTreeHost {
public:
    const EditorTree *active = nullptr;
    const EditorTree *ActiveEditorTree() const override { return active; }
};

class EditorTreeTest : public testing::Test {
protected:
    // The splitter takes ownership of both trees, so tree and other are plain pointers that are
    // valid only until the frame is destroyed.
    void SetUp() override {
        UseRoots(dir, 2);
        frame.Create(nullptr, 0, {0, 0, 600, 400}, "frame");
        splitter.CreateStatic(&frame, 1, {0, 0, 600, 400});
        ASSERT_GE(splitter.CreatePaneView(0, 0, std::make_unique<EditorTree>()), 0);
        ASSERT_GE(splitter.CreatePaneView(0, 1, std::make_unique<EditorTree>()), 0);
        tree = static_cast<EditorTree *>(splitter.GetView(0));
        other = static_cast<EditorTree *>(splitter.GetView(1));
    }
    // A Host lives on the stack of its test. Unregistering it here also covers a test that an
    // ASSERT ended early, before the frame's teardown could ask a host that is gone.
    void TearDown() override {
        SetEditorTreeHost(nullptr);
        frame.Destroy();
        ClearRoots();
    }
    // Gives the first item with this text, or -1. Callers that index with the result, ParentText
    // among them, need a text that is present and occurs once in the reply.
    int Find(const std::string &text) const {
        for (size_t i = 0; i < tree->TreeItems().size(); ++i)
            if (tree->TreeItems()[i].text == text) return int(i);
        return -1;
    }
    std::string ParentText(const std::string &text) const {
        int p = tree->TreeItems()[size_t(Find(text))].parent;
        return p < 0 ? "(root)" : tree->TreeItems()[size_t(p)].text;
    }

    // The order of these members matters: the app exists before the driver and the windows that
    // use it, and is destroyed after them.
    TempDir dir;
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    UiFrameWindow frame;
    MultiViewSplitter splitter{1, 2};
    EditorTree *tree = nullptr, *other = nullptr;
};

TEST_F(EditorTreeTest, CreatedWithTheTwelveIconsAndDraggingOn) {
    EXPECT_EQ(tree->TreeIcons(), EditorTree::IconNames());
    EXPECT_EQ(tree->TreeIcons().size(), 12u);
    EXPECT_TRUE(tree->DragDropEnabled());
    EXPECT_EQ(tree->HelpTopic(), "RecordEditorTreeView");
}

TEST_F(EditorTreeTest, LinesArePlacedByDepthAndCarryTheirBlocks) {
    auto reply = Reply({{0, "L-BIB000000001", "BIB:BIB", "L-BIB - 1", "N", "Y"},
                        {1, "L-BIB000000001", "ITEMS", "Items (2)", "N", "Y", 0},
                        {2, "L-ITM000000007", "ITM:BIB", "L-ITM - 7", "Y", "N", 3},
                        {2, "L-ITM000000008", "ITM:BIB", "L-ITM - 8", "Y", "N", 99},
                        {1, "L-BIB000000001", "PARTS", "Parts (-)", "Y", "N", 2},
                        // Depth 3 after depth 1: no depth-2 node in this branch.
                        {3, "L-BIB000000009", "BIB:BIB", "Stray", "Y", "N"},
                        {4, "L-BIB000000010", "BIB:BIB", "Below stray", "Y", "N"}},
                       3);
    tree->Build(*reply);
    ASSERT_EQ(tree->TreeItems().size(), 7u);
    const struct { const char *text, *parent; } places[] = {
        {"L-BIB - 1", "(root)"}, {"Items (2)", "L-BIB - 1"}, {"L-ITM - 7", "Items (2)"},
        {"L-ITM - 8", "Items (2)"}, {"Parts (-)", "L-BIB - 1"}, {"Stray", "Parts (-)"},
        {"Below stray", "Stray"}};
    for (const auto &p : places) EXPECT_EQ(ParentText(p.text), p.parent) << p.text;

    // A leaf mark of "Y" becomes has_children false, and "N" becomes true, whether or not child
    // lines came with the reply.
    const UiTreeItem &item7 = tree->TreeItems()[size_t(Find("L-ITM - 7"))];
    EXPECT_FALSE(item7.has_children);
    EXPECT_EQ(item7.image, 3);
    EXPECT_EQ(tree->TreeItems()[size_t(Find("L-ITM - 8"))].image, -1);  // beyond the 12 icons
    EXPECT_TRUE(tree->TreeItems()[size_t(Find("Items (2)"))].has_children);
    EXPECT_EQ(tree->TreeSelection(), Find("L-ITM - 7"));  // selected_line 3

    // The block has a fixed size of 113 bytes whatever the key's length. Its type and key come
    // back without their padding, and the leaf flag is part of it, so the same node with another
    // flag gives another block.
    std::string block = tree->NodeOf(Find("L-ITM - 7"));
    ASSERT_EQ(block.size(), 113u);
    EXPECT_EQ(EditorTree::BlockType(block), "ITM:BIB");
    EXPECT_EQ(EditorTree::BlockKey(block), "L-ITM000000007");
    EXPECT_TRUE(EditorTree::BlockLeaf(block));
    EXPECT_EQ(block, EditorTree::NodeBlock("ITM:BIB", "L-ITM000000007", true));
    std::string key;
    // The call succeeds because the item has a slot, but the text in it is empty: the record key
    // is kept in the block alone.
    ASSERT_TRUE(tree->GetItemKey(Find("L-ITM - 7"), &key));
    EXPECT_EQ(key, "");
}

// Only "deep link" carries the expand mark. It opens record, link and root above it and stays shut
// itself, while "other" has no marked line below it and stays shut too.
TEST_F(EditorTreeTest, ExpandMarksOpenTheAncestorsOnly) {
    auto reply = Reply({{0, "K0", "BIB:BIB", "root", "N", "N"},
                        {1, "K0", "PARTS", "link", "N", "N"},
                        {2, "K2", "BIB:BIB", "record", "N", "N"},
                        {3, "K2", "PARTS", "deep link", "N", "Y"},
                        {1, "K0", "ITEMS", "other", "N", "N"}});
    tree->Build(*reply);
    for (const char *open : {"root", "link", "record"}) EXPECT_TRUE(tree->TreeItems()[size_t(Find(open))].expanded) << open;
    for (const char *shut : {"deep link", "other"}) EXPECT_FALSE(tree->TreeItems()[size_t(Find(shut))].expanded) << shut;
    EXPECT_EQ(tree->TreeSelection(), -1);
}

TEST_F(EditorTreeTest, RebuildsKeepTheSlotsTheItemsUse) {
    std::vector<Line> lines{{0, "L-BIB000000001", "BIB:BIB", "root", "N", "Y"}};
    std::vector<std::string> keys;
    // All keys are built before a c_str pointer is taken from them, because a later push_back may
    // move the strings and leave the pointers in lines dangling.
    for (int i = 1; i < 100; ++i) {
        keys.push_back("L-BIB" + std::to_string(100000000 + i));
    }
    for (const std::string &k : keys) lines.push_back({1, k.c_str(), "BIB:BIB", "child", "Y", "N"});
    auto reply = Reply(lines);
    for (int i = 0; i < 1000; ++i) tree->Build(*reply);
    EXPECT_EQ(tree->TreeItems().size(), 100u);
    // After 1000 builds of 100 lines just 100 slots are in use, so each build has to give back the
    // slots of the one before.
    EXPECT_EQ(ATreeView::kSlots - tree->FreeSlots(), 100);
    EXPECT_EQ(tree->ItemCommand(0), 1);  // the lowest slot again
}

// The search covers depths 1 to 3 below the first root. The root itself, a second root and the
// node at depth 4 are not found, and a node matches only when both type and key agree. A failed
// search leaves the selection as it was.
TEST_F(EditorTreeTest, SelectNodeSearchesThreeLevelsBelowTheFirstRoot) {
    auto reply = Reply({{0, "K0", "BIB:BIB", "root", "N", "N"},
                        {1, "K0", "PARTS", "link", "N", "N"},
                        {2, "K2", "BIB:BIB", "record", "N", "N"},
                        {3, "K2", "PARTS", "deep link", "N", "N"},
                        {4, "K4", "BIB:BIB", "too deep", "Y", "N"},
                        {0, "K5", "BIB:BIB", "second root", "Y", "N"}});
    tree->Build(*reply);
    EXPECT_FALSE(tree->SelectNode(EditorTree::NodeBlock("BIB:BIB", "K0", false)));  // the first root
    EXPECT_FALSE(tree->SelectNode(EditorTree::NodeBlock("BIB:BIB", "K5", true)));   // another root
    EXPECT_FALSE(tree->SelectNode(EditorTree::NodeBlock("BIB:BIB", "K4", true)));   // four levels down
    EXPECT_FALSE(tree->SelectNode(EditorTree::NodeBlock("ITEMS", "K2", false)));    // its type differs
    EXPECT_EQ(tree->TreeSelection(), -1);
    // K2 occurs twice, as a record at depth 2 and as PARTS at depth 3, so the type decides which
    // one is selected. The node found is opened along with its ancestors.
    ASSERT_TRUE(tree->SelectNode(EditorTree::NodeBlock("PARTS", "K2", false)));
    int deep = Find("deep link");
    EXPECT_EQ(tree->TreeSelection(), deep);
    EXPECT_TRUE(tree->TreeItems()[size_t(deep)].expanded);
    for (const char *open : {"root", "link", "record"}) EXPECT_TRUE(tree->TreeItems()[size_t(Find(open))].expanded);
}

TEST_F(EditorTreeTest, AnEmptyRecordEmptiesTheTreeWithoutARequest) {
    // The tree starts with one item, so the first pass shows that Refresh removes what was there
    // and does not merely leave an empty tree empty.
    tree->Build(*Reply({{0, "K0", "BIB:BIB", "root", "N", "N"}}));
    for (const char *library : {static_cast<const char *>(nullptr), "", "L-BIB"}) {
        // Each pass lacks one half of the record's identity: no library with number 7, an empty
        // library with 7, then "L-BIB" with number 0.
        tree->SetRecord(library, library && *library ? 0 : 7);
        EXPECT_EQ(tree->Refresh(), 0);
        EXPECT_TRUE(tree->TreeItems().empty());
        // The slot of the removed item has to come back as well, not only the item.
        EXPECT_EQ(ATreeView::kSlots - tree->FreeSlots(), 0);
    }
    EXPECT_TRUE(driver.Boxes().empty());  // nothing was sent, so nothing failed
    EXPECT_EQ(tree->Library(), "L-BIB");
}

// The guard follows the host's answer at the moment of activation: it is set when another tree is
// active and cleared when this one already is. Taking the pane also tells the frame which column
// became active.
TEST_F(EditorTreeTest, AMouseActivationGuardsTheInactiveTreeAndTakesThePane) {
    Host host;
    SetEditorTreeHost(&host);
    host.active = other;
    std::vector<int64_t> heard, reported;
    // This message reaches the tree itself, while the one below goes to the frame, the splitter's
    // parent; one activation must produce one of each.
    tree->On(kMsgOtherPaneDeactivated, [&](const UiEvent &e) {
        heard.push_back(e.wparam);
        return int64_t(0);
    });
    frame.On(kMsgViewPaneActivated, [&](const UiEvent &e) {
        reported.push_back(e.lparam);
        return int64_t(1);
    });
    EXPECT_EQ(tree->OnMouseActivate(), EditorTree::kActivate);
    EXPECT_TRUE(tree->DragGuard());
    int row = -1, column = -1;
    EXPECT_EQ(splitter.GetActivePane(&row, &column), tree);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(reported, (std::vector<int64_t>{0}));  // the splitter's owner hears the column
    host.active = tree;
    tree->OnMouseActivate();
    EXPECT_FALSE(tree->DragGuard());
    // With no host there is no active tree to match, so the activation sets the guard. It was
    // cleared just above, which proves that the press alone reached OnMouseActivate.
    SetEditorTreeHost(nullptr);
    app.MouseDown(tree, 2, 2);  // a press activates too
    EXPECT_TRUE(tree->DragGuard());
}

}  // namespace
