// The navigation trees: the background colour, selection by command number, the delayed
// activation of the arrow keys on the virtual clock, default children, caption hot keys, the
// paste questions to the grandparent and the 64,000 slots of a navigate tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/frame/splitters.h"
#include "client/frame/switch_tree.h"
#include "client/text/text_resources.h"
#include "client/core/settings.h"
#include "client/frame/tests/frame_support.h"
#include "client/frame/tests/recording_help.h"

namespace {

// Records the commands it announces (1343).
class RecordingTree : public ABaseNavigateTree {
public:
    explicit RecordingTree(int count = 0) : ABaseNavigateTree("Tree1"), count_(count) {}
    std::vector<int> announced;
    int GetCommandCount() override { return count_; }
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == kMsgCommandSelected) announced.push_back(int(e.lparam));
        return ABaseNavigateTree::OnMessage(e);
    }

private:
    int count_;
};

class Owner : public UiWindow {
public:
    std::vector<std::vector<int64_t>> got;
    int64_t answer = 1;
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == kMsgNavigateMayPaste || e.message == kMsgNavigatePaste) {
            got.push_back({e.message, e.wparam, e.lparam});
            return answer;
        }
        return UiWindow::OnMessage(e);
    }
};

class SwitchTreeTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        owner.Create(nullptr, 0, {0, 0, 600, 600});
        pane.Create(&owner, 1, {0, 0, 300, 600});
    }
    void TearDown() override {
        owner.Destroy();
        FrameTest::TearDown();
    }
    // Ten root items of commands 10..19; item 3 has two children 31, 32.
    void Fill(RecordingTree &t) {
        ASSERT_TRUE(t.CreateTree(&pane, 5, {0, 0, 300, 600}));
        for (int i = 0; i < 10; ++i) t.InsertItem("Item " + std::to_string(i), 10 + i);
        t.InsertItem("Child 31", 31, 3);
        t.InsertItem("Child 32", 32, 3);
    }
    Owner owner;
    UiWindow pane;
};

TEST_F(SwitchTreeTest, BackgroundIsWhiteWithoutBkColorElseTheSetting) {
    RecordingTree plain;
    Fill(plain);
    EXPECT_EQ(plain.BackColour(), 0xFFFFFFu);
    plain.Destroy();
    Write("data/lender/tab/lender.ini", "[Tree1]\nBkColor=000,128,000\n");
    RecordingTree green;
    Fill(green);
    EXPECT_EQ(green.BackColour(), 0x008000u);
    EXPECT_EQ(ABaseSwitchTree(std::string(50, 'n')).Name().size(), 40u);
}

TEST_F(SwitchTreeTest, WithoutACommandCountEverySelectionTakesTheFirstRoot) {
    RecordingTree t;
    Fill(t);
    for (int n : {0, 15, 32, 1000}) {
        t.SelectItem(5);
        t.SelectCommand(n);
        EXPECT_EQ(t.TreeSelection(), 0) << n;
    }
    EXPECT_EQ(t.announced.back(), 10);
}

TEST_F(SwitchTreeTest, SelectingBySelectedAndUnknownCommands) {
    RecordingTree t(100);
    Fill(t);
    t.SelectCommand(32);  // a child of a root
    EXPECT_EQ(t.GetSelectedData(), 32);
    EXPECT_EQ(t.announced, std::vector<int>{32});
    // The selected item again: at once, with the arrows' delay pending too.
    app->Send(&t, UI_KEYDOWN, VK_DOWN, 0);
    t.announced.clear();
    t.SelectCommand(t.GetSelectedData());
    EXPECT_EQ(t.announced.size(), 1u);
    // An unknown command announces the selection again.
    t.announced.clear();
    t.SelectCommand(77);
    EXPECT_EQ(t.announced, std::vector<int>{t.GetSelectedData()});
}

TEST_F(SwitchTreeTest, HoldingDownAnnouncesOnlyTheLastItemAfter500ms) {
    RecordingTree t(100);
    Fill(t);
    t.SelectCommand(10);
    t.announced.clear();
    for (int i = 0; i < 9; ++i) {
        app->Send(&t, UI_KEYDOWN, VK_DOWN, 0);
        app->AdvanceClock(100);
    }
    EXPECT_TRUE(t.announced.empty());
    app->AdvanceClock(399);
    EXPECT_TRUE(t.announced.empty());
    app->AdvanceClock(1);
    EXPECT_EQ(t.announced, std::vector<int>{t.ItemCommand(9)});
    app->AdvanceClock(2000);
    EXPECT_EQ(t.announced.size(), 1u);
}

// A click reaches the tree itself (no owner forwards it); an arrow key of the native tree is
// delayed like the tree's own.
TEST_F(SwitchTreeTest, TheUsersChoiceReachesTheTreeItself) {
    RecordingTree t(100);
    Fill(t);
    driver->ActIn(owner);
    driver->ClickTreeItem(5, "Item 4");
    EXPECT_EQ(t.TreeSelection(), 4);
    EXPECT_EQ(t.announced, std::vector<int>{14});
    t.announced.clear();
    app->ChooseTreeItem(&t, 5, true);
    EXPECT_TRUE(t.announced.empty());
    app->AdvanceClock(ABaseSwitchTree::kDelayMs);
    EXPECT_EQ(t.announced, std::vector<int>{15});
}

// A subtree copied with its slots and attributes, beside a parent of the same data; the first
// root expanded with all its descendants.
TEST_F(SwitchTreeTest, CopySubtreeKeepsSlotsAndExpandAllOpensTheFirstRoot) {
    RecordingTree t;
    ASSERT_TRUE(t.CreateTree(&pane, 5, {0, 0, 300, 600}));
    int a = t.InsertItem("A", 0), a1 = t.InsertItem("A1", 0, a), a11 = t.InsertItem("A11", 0, a1);
    int b = t.InsertItem("B", 0);
    ASSERT_TRUE(t.StoreItemData(a, "a", "same", 4));
    ASSERT_TRUE(t.StoreItemData(a1, "a1", "one", 3));
    ASSERT_TRUE(t.StoreItemData(b, "b", "other", 5));
    UiTreeItem bold = t.TreeItems()[size_t(a1)];
    bold.bold = true;
    bold.image = 7;
    bold.state = 2;
    t.SetTreeItem(a1, bold);
    int copy = t.CopySubtree(a, b, -1);
    ASSERT_EQ(t.TreeItems().size(), 7u);
    EXPECT_EQ(t.TreeItems()[size_t(copy)].parent, b);
    EXPECT_EQ(t.ItemCommand(copy), t.ItemCommand(a));  // the same slot
    const UiTreeItem &c1 = t.TreeItems()[size_t(copy + 1)];
    EXPECT_EQ(c1.text, "A1");
    EXPECT_EQ(c1.parent, copy);
    EXPECT_TRUE(c1.bold);
    EXPECT_EQ(c1.image, 7);
    EXPECT_EQ(c1.state, 2);
    EXPECT_EQ(t.TreeItems()[size_t(copy + 2)].parent, copy + 1);
    // Into its own subtree: the subtree as it was, once.
    EXPECT_GE(t.CopySubtree(a, a11, -1), 0);
    EXPECT_EQ(t.TreeItems().size(), 10u);
    // Under a parent with the same stored data: beside it.
    int twin = t.InsertItem("Twin", 0, b);
    ASSERT_TRUE(t.StoreItemData(twin, "t", "same", 4));
    int beside = t.CopySubtree(a, twin, -1);
    EXPECT_EQ(t.TreeItems()[size_t(beside)].parent, b);
    t.ExpandAll();
    for (int i : {a, a1, a11}) EXPECT_TRUE(t.TreeItems()[size_t(i)].expanded) << i;
    EXPECT_FALSE(t.TreeItems()[size_t(b)].expanded);
}

TEST_F(SwitchTreeTest, F1ShowsTheTreesTopicOrNamesIt) {
    RecordingHelp help;
    SetHelpViewer(&help);
    RecordingTree t;
    Fill(t);
    app->SetFocus(&t);
    driver->PressKey(VK_F1);
    EXPECT_EQ(help.calls, std::vector<std::string>{"html-topic:Tree1"});
    WriteProgramZadIviSetting("Main", "F1Help", "N");
    driver->ExpectBox("Tree1", IDOK);
    driver->PressKey(VK_F1);
    EXPECT_EQ(help.calls.size(), 1u);
    SetHelpViewer(nullptr);
}

TEST_F(SwitchTreeTest, AMappedParentAnnouncesOnlyItsChild) {
    RecordingTree t(100);
    Fill(t);
    t.MapCommand(13, 32);
    t.MapCommand(14, 99);  // no such item: not mapped
    t.SelectItem(3);
    EXPECT_EQ(t.GetSelectedData(), 32);
    EXPECT_EQ(t.announced, std::vector<int>{32});
    t.SelectItem(4);
    EXPECT_EQ(t.announced.back(), 14);
}

TEST_F(SwitchTreeTest, ABracketGivesTheHotKeyAndASecondCaptionKeepsIt) {
    Program("window.dat", IdLine("Tree1.First", "[next item") + IdLine("Tree1.Second", "[other"));
    TextResources texts;
    SetCurrentTextResources(&texts);
    RecordingTree t(100);
    Fill(t);
    EXPECT_EQ(t.LoadItemCaption(12, "Tree1", "First"), "[next item");
    EXPECT_EQ(t.GetHotKey(12), 'N');
    t.LoadItemCaption(12, "Tree1", "Second");
    EXPECT_EQ(t.GetHotKey(12), 'N');
    EXPECT_EQ(t.GetHotKey(13), -1);
    // Cleared and filled again, the tree keeps one entry per command and its hot keys.
    const size_t entries = t.HotKeyEntries();
    for (int i = 0; i < 50; ++i) {
        t.ClearTreeItems();
        for (int k = 0; k < 10; ++k) t.InsertItem("Item " + std::to_string(k), 10 + k);
        t.InsertItem("Child 31", 31, 3);
        t.InsertItem("Child 32", 32, 3);
    }
    EXPECT_EQ(t.HotKeyEntries(), entries);
    EXPECT_EQ(t.GetHotKey(12), 'N');
}

TEST_F(SwitchTreeTest, CtrlVAsksTheGrandparentAlsoWithoutACutItem) {
    RecordingTree t;
    Fill(t);
    t.SetDragEnabled(true);
    app->SetFocus(&t);
    t.SelectItem(2);
    app->KeyDown({'V', 0, UI_MOD_CTRL, 0});
    ASSERT_EQ(owner.got.size(), 2u);
    EXPECT_EQ(owner.got[0], (std::vector<int64_t>{kMsgNavigateMayPaste, 3, 0}));
    EXPECT_EQ(owner.got[1], (std::vector<int64_t>{kMsgNavigatePaste, 3, 0}));
    owner.got.clear();
    app->KeyDown({'X', 0, UI_MOD_CTRL, 0});
    EXPECT_EQ(t.CutItem(), 2);
    owner.answer = 0;
    t.SelectItem(5);
    app->KeyDown({'V', 0, UI_MOD_CTRL, 0});
    ASSERT_EQ(owner.got.size(), 1u);  // refused: no paste asked
    EXPECT_EQ(owner.got[0], (std::vector<int64_t>{kMsgNavigateMayPaste, 6, 3}));
    EXPECT_EQ(t.CutItem(), 2);
}

TEST_F(SwitchTreeTest, ADragEndsWith1328AtTheFirstAncestorThatIsNoSplitter) {
    TreeSplitter splitter(2, 1);
    splitter.CreateStatic(&pane, 9, {0, 0, 300, 600});
    RecordingTree t;
    ASSERT_TRUE(t.CreateTree(&splitter, ASplitterWnd::PaneId(0, 0), {0, 0, 300, 200}));
    t.InsertItem("A", 0);
    t.InsertItem("B", 0);
    t.SetDragEnabled(true);
    t.SelectItem(1);
    std::vector<int64_t> drops;
    pane.On(kMsgNavigatePaste, [&](const UiEvent &e) {
        drops.insert(drops.end(), {e.wparam, e.lparam});
        return int64_t(1);
    });
    app->Send(&t, UI_LBUTTONDOWN, 0, MakePointParam(5, 20));
    app->Send(&t, UI_LBUTTONUP, 0, MakePointParam(5, 20));
    EXPECT_TRUE(drops.empty());  // a click is no drag
    app->Send(&t, UI_LBUTTONDOWN, 0, MakePointParam(5, 20));
    EXPECT_EQ(t.DragImage(), nullptr);
    app->Send(&t, UI_MOUSEMOVE, 0, MakePointParam(5, 60));
    // The drag image follows the pointer on the screen with the item's text.
    ASSERT_NE(t.DragImage(), nullptr);
    EXPECT_TRUE(t.DragImage()->Visible());
    EXPECT_EQ(t.DragImage()->Text(), "B");
    int x = t.DragImage()->Rect().left, y = t.DragImage()->Rect().top;
    app->Send(&t, UI_MOUSEMOVE, 0, MakePointParam(9, 70));
    EXPECT_EQ(t.DragImage()->Rect().left, x + 4);
    EXPECT_EQ(t.DragImage()->Rect().top, y + 10);
    app->Send(&t, UI_LBUTTONUP, 0, MakePointParam(7, 60));
    EXPECT_EQ(drops, (std::vector<int64_t>{MakePointParam(7, 60), 2}));
    EXPECT_EQ(t.DragImage(), nullptr);
    t.Destroy();
    splitter.Destroy();
}

TEST_F(SwitchTreeTest, SlotsStoreUpTo64000AndCollectFreesTheRest) {
    RecordingTree t;
    ASSERT_TRUE(t.CreateTree(&pane, 5, {0, 0, 300, 600}));
    int a = t.InsertItem("A", 0), b = t.InsertItem("B", 0, a), c = t.InsertItem("C", 0);
    ASSERT_TRUE(t.StoreItemData(a, "root text", "ab\0c", 4));
    std::string text, data;
    ASSERT_TRUE(t.GetStoredText(a, &text));
    EXPECT_EQ(text, "root text");
    ASSERT_TRUE(t.GetItemDataBuffer(a, &data));
    EXPECT_EQ(data, std::string("ab\0c", 4));
    EXPECT_EQ(t.ItemCommand(a), 1);  // slot 0 + 1
    ASSERT_TRUE(t.StoreItemData(b, "child", nullptr, 0));
    data = "untouched";
    EXPECT_FALSE(t.GetItemDataBuffer(b, &data));
    EXPECT_FALSE(t.GetItemDataBuffer(c, &data));
    EXPECT_EQ(data, "untouched");
    // Fill the table: the store beyond it answers false and stores nothing.
    while (t.FreeSlots() > 0) ASSERT_TRUE(t.StoreItemData(c, "x", nullptr, 0));
    EXPECT_EQ(t.ItemCommand(c), ABaseNavigateTree::kSlots);
    EXPECT_FALSE(t.StoreItemData(b, "full", nullptr, 0));
    EXPECT_EQ(t.ItemCommand(b), 2);
    // Only the slots of A and its child stay; the lowest free slot is taken next.
    t.CollectUnused(a);
    EXPECT_EQ(t.FreeSlots(), ABaseNavigateTree::kSlots - 2);
    EXPECT_TRUE(t.GetStoredText(b, &text));
    EXPECT_EQ(text, "child");
    EXPECT_FALSE(t.GetStoredText(c, &text));
    ASSERT_TRUE(t.StoreItemData(c, "again", nullptr, 0));
    EXPECT_EQ(t.ItemCommand(c), 3);
}

}  // namespace
