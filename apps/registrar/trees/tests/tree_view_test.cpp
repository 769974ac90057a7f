// The tree view base, headless: the drag guard, drags and drops reported to the owner above
// the splitter, the keyboard exchange, the swallowed "x", context help, forwarding to the
// grandparent and the item slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/trees/tree_view.h"
#include "client/core/settings.h"
#include "client/core/tests/core_support.h"
#include "client/frame/help.h"
#include "client/frame/splitters.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace {

// Records what the trees tell it (1326 to 1328, 1133, 1134) and answers 1327 as told.
class Owner : public UiWindow {
public:
    // Messages are kept as {message, wparam, lparam}. Selection and expansion go to a list of
    // their own, so a drag that also changes the selection does not disturb the counts in got.
    std::vector<std::vector<int64_t>> got, forwarded;
    // Returned for kMsgTreeDragOver alone; 0 refuses the drop.
    int64_t answer = 1;
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == kMsgTreeDragStart || e.message == kMsgTreeDragOver || e.message == kMsgTreeDrop) {
            got.push_back({e.message, e.wparam, e.lparam});
            return e.message == kMsgTreeDragOver ? answer : 1;
        }
        if (e.message == kMsgTreeSelectionChanged || e.message == kMsgTreeItemExpanding) {
            forwarded.push_back({e.message, e.wparam, e.lparam});
            return 1;
        }
        return UiWindow::OnMessage(e);
    }
};

// Counts the calls of the two hooks that a derived tree fills in.
class CountingTree : public ATreeView {
public:
    using ATreeView::ATreeView;
    int refreshes = 0, languages = 0;
    void RefreshTree() override { ++refreshes; }
    void OnLanguageApplied() override { ++languages; }
};

// HTML and WinHelp topics land in one list, so the tests do not depend on which kind of help is in
// use.
class RecordingViewer : public HelpViewer {
public:
    std::vector<std::string> topics;
    void HtmlHelpTopic(UiWindow *, const std::string &t) override { topics.push_back(t); }
    void HtmlHelpIndex(UiWindow *, const std::string &) override {}
    void HtmlHelpShowIndex(UiWindow *) override {}
    void HtmlHelpContents(UiWindow *) override {}
    void HtmlHelpClose() override {}
    void WinHelpTopic(UiWindow *, const std::string &t) override { topics.push_back(t); }
    void WinHelpOnHelp(UiWindow *) override {}
    void WinHelpSearch(UiWindow *, const std::string &) override {}
    void WinHelpIndex(UiWindow *) override {}
    void WinHelpContents(UiWindow *) override {}
    void WinHelpQuit() override {}
};

constexpr int kRow = ATreeView::kRowHeight;

class TreeViewTest : public testing::Test {
protected:
    void SetUp() override {
        UseRoots(dir, 2);
        owner.Create(nullptr, 0, {0, 0, 800, 600}, "owner");
        splitter.CreateStatic(&owner, 10, {0, 0, 800, 600});
        splitter.SetColumnInfo(0, 400, 0);
        ASSERT_TRUE(splitter.CreateView(0, 0, left));
        ASSERT_TRUE(splitter.CreateView(0, 1, right));
        splitter.RecalcLayout();
        for (CountingTree *t : {&left, &right}) {
            t->EnableDragDrop(1);
            // Three roots; the second with two children, expanded.
            for (const char *text : {"A", "B", "C"}) t->AddTreeItem(text);
            // Children are appended after the roots, so item numbers and rows differ: the rows A,
            // B, B1, B2, C are items 0, 1, 3, 4, 2.
            t->AddTreeItem("B1", 1);
            t->AddTreeItem("B2", 1);
            UiTreeItem b = t->TreeItems()[1];
            b.expanded = true;
            t->SetTreeItem(1, b);
        }
        owner.got.clear();
    }
    void TearDown() override {
        SetHelpViewer(nullptr);
        owner.Destroy();
        ClearRoots();
    }
    // A press on the row, a move, a release at (x, y) of the same tree's client area.
    void Drag(CountingTree &t, int row, int x, int y) {
        // The press is 2 units into the row and the move begins the drag. The release point is
        // given in the coordinates of t even when it lies over another window, since t holds the
        // capture by then.
        app.MouseDown(&t, 5, row * kRow + 2);
        app.MouseMove(&t, 30, row * kRow + 9);
        app.MouseUp(&t, x, y);
    }
    std::vector<int64_t> Messages() const {
        std::vector<int64_t> out;
        for (const auto &m : owner.got) out.push_back(m[0]);
        return out;
    }

    TempDir dir;
    // Declared before the windows, so it outlives them: a tree's destructor still asks CurrentUi
    // whether it holds the capture.
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    Owner owner;
    ASplitterWnd splitter{1, 2};
    CountingTree left{"LeftTopic"}, right{"RightTopic"};
};

// The guard swallows one begin of a drag: row 2 is selected as item 3, but there is no capture,
// image or message to the owner. The next press then drags as usual.
TEST_F(TreeViewTest, TheFirstBeginDragAfterTheGuardOnlySelects) {
    left.SetDragGuard(true);
    app.MouseDown(&left, 5, 2 * kRow + 2);  // B1: the rows are A, B, B1, B2, C
    app.MouseMove(&left, 30, 2 * kRow + 9);
    EXPECT_EQ(left.TreeSelection(), 3);
    EXPECT_FALSE(left.Dragging());
    EXPECT_FALSE(left.DragGuard());
    app.MouseMove(&left, 40, 2 * kRow + 9);  // the same press begins no second drag
    app.MouseUp(&left, 5, 4 * kRow + 2);
    EXPECT_TRUE(owner.got.empty());

    app.MouseDown(&left, 5, 3 * kRow + 2);  // B2
    app.MouseMove(&left, 30, 3 * kRow + 9);
    ASSERT_TRUE(left.Dragging());
    EXPECT_EQ(app.Captured(), &left);
    ASSERT_NE(left.DragImage(), nullptr);
    EXPECT_EQ(left.DragImage()->Text(), "B2");
    ASSERT_EQ(owner.got.size(), 1u);
    // Row 3 is B2, which is item 4, and the message carries the item number and not the row.
    EXPECT_EQ(owner.got[0], (std::vector<int64_t>{kMsgTreeDragStart, left.Handle(), 4}));
    app.MouseUp(&left, 5, 0);
    EXPECT_FALSE(left.Dragging());
    EXPECT_EQ(left.DragImage(), nullptr);
    EXPECT_EQ(app.Captured(), nullptr);
}

// The owner is asked with kMsgTreeDragOver after the release, and only an answer other than 0 is
// followed by kMsgTreeDrop with the same handle and point.
TEST_F(TreeViewTest, ADropOnTheSameTreeAsksWithThisViewAndARefusalSendsNoDrop) {
    owner.answer = 0;
    Drag(left, 0, 7, 4 * kRow + 3);
    int64_t point = MakePointParam(7, 4 * kRow + 3);
    EXPECT_EQ(Messages(), (std::vector<int64_t>{kMsgTreeDragStart, kMsgTreeDragOver}));
    EXPECT_EQ(owner.got[1], (std::vector<int64_t>{kMsgTreeDragOver, left.Handle(), point}));

    owner.got.clear();
    owner.answer = 1;
    Drag(left, 0, 7, 4 * kRow + 3);
    EXPECT_EQ(Messages(), (std::vector<int64_t>{kMsgTreeDragStart, kMsgTreeDragOver, kMsgTreeDrop}));
    EXPECT_EQ(owner.got[2], (std::vector<int64_t>{kMsgTreeDrop, left.Handle(), point}));
}

// The handle and point of the drop belong to the tree under the release, whereas the start of the
// drag names the source tree and its item.
TEST_F(TreeViewTest, ADropOnTheOtherTreeCarriesItAndThePointInItsCoordinates) {
    int lx, ly, rx, ry;
    // The difference of the two origins turns a point of the right tree into the left tree's
    // coordinates, so rx - lx + 12 arrives as 12.
    ClientOrigin(left, &lx, &ly);
    ClientOrigin(right, &rx, &ry);
    // Released over the right tree's second row.
    Drag(left, 2, rx - lx + 12, ry - ly + kRow + 4);
    ASSERT_EQ(Messages(), (std::vector<int64_t>{kMsgTreeDragStart, kMsgTreeDragOver, kMsgTreeDrop}));
    EXPECT_EQ(owner.got[0][2], 3);
    EXPECT_EQ(owner.got[1][1], right.Handle());
    EXPECT_EQ(owner.got[1][2], MakePointParam(12, kRow + 4));
    // The point is inside row 1 of the right tree, which is B, item 1.
    EXPECT_EQ(right.ItemAt(12, kRow + 4), 1);

    // Over the splitter's bar, or outside the window: no tree, no message.
    for (int x : {splitter.ColumnBarRect(0).left + 1 - lx, -300}) {
        // One x is just inside the bar between the panes and the other is left of the window. The
        // drag has started in both cases, so its start message remains the only one.
        owner.got.clear();
        Drag(left, 0, x, 10);
        EXPECT_EQ(Messages(), (std::vector<int64_t>{kMsgTreeDragStart})) << x;
    }
}

// The keys send the same three messages as the mouse. They are ignored while dragging is off or
// nothing is selected.
TEST_F(TreeViewTest, CtrlXAndCtrlVByTheKeyboard) {
    auto press = [&](CountingTree &t, int vk) {
        app.SetFocus(&t);
        app.KeyDown({vk, 0, UI_MOD_CTRL, 0});
        app.KeyDown({VK_CONTROL, 0, 0, 0});
    };
    // Item 2 is C, the last root, shown in row 4 because B's children come before it.
    app.ChooseTreeItem(&left, 2);
    owner.got.clear();
    left.EnableDragDrop(0);
    press(left, 'X');
    press(left, 'V');
    EXPECT_TRUE(owner.got.empty());

    left.EnableDragDrop(1);
    press(left, 'X');
    press(left, 'V');
    // C is the fifth row shown.
    EXPECT_EQ(owner.got, (std::vector<std::vector<int64_t>>{{kMsgTreeDragStart, left.Handle(), 2},
                                                            {kMsgTreeDragOver, left.Handle(), MakePointParam(0, 4 * kRow)},
                                                            {kMsgTreeDrop, left.Handle(), MakePointParam(0, 4 * kRow)}}));
    owner.got.clear();
    left.SetTreeSelection(-1);
    press(left, 'X');
    press(left, 'V');
    EXPECT_TRUE(owner.got.empty());
}

// The result 1 means the tree has consumed the character, and 0 that it was passed on. A plain X
// key without Ctrl must not start a drag either.
TEST_F(TreeViewTest, XIsSwallowedAndOtherCharactersPass) {
    EXPECT_EQ(app.Send(&left, UI_CHAR, 'x'), 1);
    EXPECT_EQ(app.Send(&left, UI_CHAR, 'X'), 1);
    EXPECT_EQ(app.Send(&left, UI_CHAR, 'y'), 0);
    app.SetFocus(&left);
    app.KeyDown({'X', 0, 0, U'x'});
    EXPECT_TRUE(owner.got.empty());
}

TEST_F(TreeViewTest, F1ShowsTheTopicOrNamesItOrLeavesAnEmptyTopicAlone) {
    RecordingViewer viewer;
    SetHelpViewer(&viewer);
    app.SetFocus(&left);
    app.KeyDown({VK_F1, 0, 0, 0});
    EXPECT_EQ(viewer.topics, (std::vector<std::string>{"LeftTopic"}));

    WriteProgramZadIviSetting("Main", "F1Help", "N");
    // The expected box is announced before the key, because the key press itself brings it up.
    driver.ExpectBox("LeftTopic", IDOK);
    app.KeyDown({VK_F1, 0, 0, 0});
    EXPECT_EQ(viewer.topics.size(), 1u);
    EXPECT_TRUE(driver.Unexpected().empty());

    // A tree made without a topic takes over the left pane. F1 then adds neither a box nor a help
    // call.
    CountingTree plain;
    ASSERT_TRUE(splitter.CreateView(0, 0, plain));
    app.SetFocus(&plain);
    size_t boxes = driver.Boxes().size();
    app.KeyDown({VK_F1, 0, 0, 0});
    EXPECT_EQ(driver.Boxes().size(), boxes);
    EXPECT_EQ(viewer.topics.size(), 1u);
    // The constructor cuts a topic of 50 characters to 43.
    EXPECT_EQ(CountingTree(std::string(50, 't')).HelpTopic().size(), 43u);
}

// The trees' parent is the splitter, so the grandparent is the owner. The command word holds the
// tree's id and a code: UI_TVN_SELCHANGED for a selection and 0 for an expansion.
TEST_F(TreeViewTest, SelectionAndExpansionGoToTheGrandparentAndLanguageToTheHook) {
    app.ChooseTreeItem(&left, 4);
    app.ExpandTreeItem(&left, 0);
    EXPECT_EQ(owner.forwarded, (std::vector<std::vector<int64_t>>{
                             {kMsgTreeSelectionChanged, MakeCommandParam(left.Id(), UI_TVN_SELCHANGED), 4},
                             {kMsgTreeItemExpanding, MakeCommandParam(left.Id(), 0), 0}}));
    EXPECT_EQ(left.TreeSelection(), 4);
    EXPECT_EQ(app.Send(&left, kMsgLanguageApplied, 0, 'L'), 1);
    left.Refresh();
    EXPECT_EQ(left.languages, 1);
    EXPECT_EQ(left.refreshes, 1);
}

TEST_F(TreeViewTest, PurgedSlotsAreReusedLowestFirst) {
    // Slots 0..4 on the five items, then everything outside B's subtree freed.
    for (int item = 0; item < 5; ++item) {
        // The block ends in a zero byte and is stored by length, so reading it back must give
        // three characters, not two.
        char block[3] = {'b', char('0' + item), 0};
        ASSERT_TRUE(left.StoreItemData(item, "key" + std::to_string(item), block, 3));
        // ItemCommand is the slot number plus one, which leaves 0 to mean an item without data.
        EXPECT_EQ(left.ItemCommand(item), item + 1);
    }
    std::string out;
    ASSERT_TRUE(left.GetItemBlock(3, &out));
    EXPECT_EQ(out, std::string("b3\0", 3));
    ASSERT_TRUE(left.GetItemKey(4, &out));
    EXPECT_EQ(out, "key4");
    EXPECT_FALSE(left.GetItemBlock(-1, &out));
    left.PurgeUnusedItems(1);  // B, B1, B2 keep slots 1, 3, 4
    EXPECT_EQ(ATreeView::kSlots - left.FreeSlots(), 3);
    // Slots 0 and 2 were freed with A and C. The new items take them in that order, which gives
    // the commands 1 and 3.
    int a = left.AddTreeItem("new1"), b = left.AddTreeItem("new2");
    left.StoreItemData(a, "", nullptr, 0);
    left.StoreItemData(b, "", nullptr, 0);
    EXPECT_EQ(left.ItemCommand(a), 1);  // slot 0
    EXPECT_EQ(left.ItemCommand(b), 3);  // slot 2
    // A null block still takes a slot: the block cannot be read, but the stored text can, even
    // though it is empty.
    EXPECT_FALSE(left.GetItemBlock(a, &out));  // no block stored
    EXPECT_TRUE(left.GetItemKey(a, &out));
}

TEST_F(TreeViewTest, WhenEverySlotIsTakenTheItemKeepsNoData) {
    // Storing again on the same item takes a new slot each time, so item 0 alone can fill the
    // table.
    for (int i = 0; i < ATreeView::kSlots; ++i) ASSERT_TRUE(left.StoreItemData(0, "", "x", 1));
    EXPECT_EQ(left.FreeSlots(), 0);
    EXPECT_FALSE(left.StoreItemData(2, "", "y", 1));
    EXPECT_EQ(left.ItemCommand(2), 0);
    std::string out;
    EXPECT_FALSE(left.GetItemBlock(2, &out));
}

// Byte 112 is the leaf flag: 1 in leaf, 0 in inner. The first byte only makes the two blocks
// differ, which decides whether a copy goes below its new parent or beside it.
TEST_F(TreeViewTest, CopyItemSharesTheSlotAndExpandAllBelowSelection) {
    std::string leaf(113, '\0'), inner(113, '\0');
    leaf[0] = 'L';
    leaf[112] = 1;
    inner[0] = 'I';
    left.StoreItemData(0, "", leaf.data(), 113);
    left.StoreItemData(1, "", inner.data(), 113);
    left.StoreItemData(2, "", inner.data(), 113);
    // A's block differs from C's, so the copy becomes a child of C. It has the same command as A
    // because both refer to one slot.
    int copy = left.CopyItem(0, 2, -1);
    EXPECT_EQ(left.TreeItems()[size_t(copy)].parent, 2);
    EXPECT_EQ(left.ItemCommand(copy), left.ItemCommand(0));
    EXPECT_FALSE(left.TreeItems()[size_t(copy)].has_children);
    // The same block as the new parent (C, a root): beside it.
    int beside = left.CopyItem(1, 2, -1);
    EXPECT_EQ(left.TreeItems()[size_t(beside)].parent, -1);
    EXPECT_TRUE(left.TreeItems()[size_t(beside)].has_children);
    EXPECT_EQ(left.CopyItem(99, -1, -1), -1);

    right.SetTreeSelection(1);
    UiTreeItem b = right.TreeItems()[1];
    b.expanded = false;
    right.SetTreeItem(1, b);
    // B11 lies two levels below the selected B, so the call has to reach deeper than direct
    // children. A is outside that branch and stays shut.
    int deep = right.AddTreeItem("B11", 3);
    right.ExpandAllBelowSelection();
    for (int item : {1, 3, deep}) EXPECT_TRUE(right.TreeItems()[size_t(item)].expanded) << item;
    EXPECT_FALSE(right.TreeItems()[0].expanded);
}

}  // namespace
