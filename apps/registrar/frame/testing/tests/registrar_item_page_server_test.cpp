// Registrar's item page headless against the real Server on the demo runtime: the item tree's
// two layouts and its labels from C0170, the item pane stack's views made on first use with
// their row heights from ZadIvi [ItemTree], and ItemInfo over the current item.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/frame/item_tree.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "apps/registrar/items/hol_items_list.h"
#include "client/controls/tab_browser.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/request_base.h"
#include "client/shared/item_views.h"
#include "client/shared/items_list.h"
#include "client/shared/record_info_views.h"
#include "client/shared/trigger_views.h"
#include "client/ui/test_driver.h"

namespace {

constexpr const char *kDemoBarcode = "30001000000002";

class RegistrarItemPage : public RegistrarServerTest {
public:
    static void SetUpTestSuite() { StartSuite("items"); }
    static void TearDownTestSuite() { StopSuite(); }

protected:
    // The record page first: the item page's first node is not shown by the start.
    std::string ZadIviText() const override { return "[MainTab]\nSelected=1\n"; }
    ItemTree &Tree() { return *frame->Items(); }
    ItemPaneStack &Panes() { return frame->ItemPanes(); }
    // The kinds of the tree's top nodes and of their children, in order.
    std::vector<std::vector<int>> Layout() {
        std::vector<std::vector<int>> out;
        const auto &items = Tree().TreeItems();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].parent >= 0) continue;
            std::vector<int> node{Tree().ItemCommand(int(i))};
            for (size_t j = 0; j < items.size(); ++j)
                if (items[j].parent == int(i)) node.push_back(Tree().ItemCommand(int(j)));
            out.push_back(node);
        }
        return out;
    }
    std::string LabelOf(int kind) {
        const auto &items = Tree().TreeItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (Tree().ItemCommand(int(i)) == kind) return items[i].text;
        return "<none>";
    }
    UiWindow *UpperView() { return frame->Views().GetPane(0, 0); }
};

// "HOLItemSupport" "Y": exactly the two holdings nodes, bold, without a blank after their
// captions; choosing them makes only the holdings views, never the item views.
TEST_F(RegistrarItemPage, TheHoldingsLayoutHasOnlyTheHoldingsNodes) {
    WriteRegistrarIni("N", "[General]\nHOLItemSupport=Y\n");
    ASSERT_TRUE(StartFrame());
    EXPECT_TRUE(Tree().HoldingsLayout());
    EXPECT_EQ(Layout(), (std::vector<std::vector<int>>{{6}, {7}}));
    for (const UiTreeItem &item : Tree().TreeItems()) EXPECT_TRUE(item.bold) << item.text;
    EXPECT_EQ(LabelOf(6), "Holdings items");
    EXPECT_EQ(LabelOf(7), "Holdings record");
    Send(RegistrarMainFrame::kCmdSwitchItems);
    EXPECT_EQ(Tree().GetSelectedData(), 6) << "the first node";
    ASSERT_NE(Panes().HolItems(), nullptr);
    EXPECT_EQ(UpperView(), Panes().HolItems());
    Tree().SelectCommand(7);
    ASSERT_NE(Panes().HoldingsInfo(), nullptr);
    EXPECT_EQ(UpperView(), Panes().HoldingsInfo());
    for (int kind = 0; kind < ItemPaneStack::kKinds; ++kind) Tree().SelectCommand(kind);
    EXPECT_EQ(Panes().Items(), nullptr);
    EXPECT_EQ(Panes().ItemForm(), nullptr);
    EXPECT_EQ(Panes().Info(), nullptr);
    EXPECT_EQ(Panes().History(), nullptr);
    EXPECT_EQ(Panes().AllHistory(), nullptr);
    EXPECT_EQ(Panes().DocumentInfo(), nullptr);
    EXPECT_EQ(Panes().Triggers(), nullptr);
    EXPECT_EQ(Panes().Summary(), nullptr);
}

// The item layout: 0 with child 2, 3 with child 4, 1 and 8, the top nodes bold; no item gives
// no request and the bare captions; a demo item's C0170 reply fills the labels, and a failing
// C0170 is shown and leaves the bare captions.
TEST_F(RegistrarItemPage, TheItemLayoutAndItsLabelsFromServer) {
    ASSERT_TRUE(StartFrame());
    EXPECT_FALSE(Tree().HoldingsLayout());
    EXPECT_EQ(Layout(), (std::vector<std::vector<int>>{{0, 2}, {3, 4}, {1}, {8}}));
    for (const UiTreeItem &item : Tree().TreeItems()) EXPECT_EQ(item.bold, item.parent < 0) << item.text;
    EXPECT_EQ(CountSent("C0170"), 0) << "no item yet";
    struct Label {
        int kind;
        std::string bare;
    };
    const Label bare[] = {{0, "Items "}, {2, "History of all items "}, {3, "Item "}, {4, "History "},
                          {1, "Title "},  {8, "Triggers "}};
    for (const Label &l : bare) EXPECT_EQ(LabelOf(l.kind), l.bare) << l.kind;

    ASSERT_EQ(frame->Item().Find("L-BIB", 0, 0, kDemoBarcode), 0);
    SentRequests().clear();
    Tree().RefreshItems();
    ASSERT_EQ(CountSent("C0170"), 1);
    const C0170Message &reply = RequestC0170::Instance()->Record().Msg();
    ASSERT_NE(reply.item_list_root[0], '\0') << "the demo title has items";
    EXPECT_EQ(LabelOf(0), std::string("Items ") + reply.item_list_root);
    EXPECT_EQ(LabelOf(3), std::string("Item ") + reply.item_root);
    EXPECT_EQ(LabelOf(8), "Triggers ") << "kind 8 ends in one blank";

    // An item sequence the title does not have: C0170 refused, shown, the captions bare.
    frame->Item().SetItemSequence(999999);
    driver->ExpectBox("", IDOK);
    Tree().RefreshItems();
    for (const Label &l : bare) EXPECT_EQ(LabelOf(l.kind), l.bare) << l.kind;
}

// "History" before "ItemsList" changes nothing; once the items list was shown, "History" shows
// the item's history from Server. Every show hands the views their record again.
TEST_F(RegistrarItemPage, TheHistoryComesOnlyAfterTheItemsList) {
    // The administrator: the cataloguer may not read the loan history.
    ASSERT_TRUE(StartFrame("SYS", "DEMO-ADMIN"));
    ASSERT_EQ(frame->Item().Find("L-BIB", 0, 0, kDemoBarcode), 0);
    UiWindow *before = UpperView();
    SentRequests().clear();
    for (int kind : {2, 4, 5}) {
        Panes().ShowKind(kind);
        EXPECT_EQ(UpperView(), before) << kind;
    }
    EXPECT_EQ(Panes().History(), nullptr);
    EXPECT_EQ(Panes().AllHistory(), nullptr);
    EXPECT_EQ(Panes().Summary(), nullptr);
    EXPECT_TRUE(SentRequests().empty());

    // On the item page: a refresh of the record page would show the record page's own panes.
    Send(RegistrarMainFrame::kCmdSwitchItems);
    Panes().ShowKind(ItemPaneStack::kItemsList);
    ASSERT_NE(Panes().Items(), nullptr);
    ASSERT_NE(Panes().ItemForm(), nullptr);
    EXPECT_EQ(UpperView(), Panes().Items());
    EXPECT_EQ(Panes().Items()->CurrentItem().doc_number, frame->Item().ItemRecordNumber());
    SentRequests().clear();
    Panes().ShowKind(ItemPaneStack::kHistory);
    ASSERT_NE(Panes().History(), nullptr);
    EXPECT_EQ(UpperView(), Panes().History());
    EXPECT_EQ(CountSent("C0146"), 1) << "the item's history asked of Server";
    EXPECT_EQ(Panes().History()->EnabledState(), 1);
    // Shown again: the same view, its record handed again.
    ItemHistoryList *history = Panes().History();
    Panes().ShowKind(ItemPaneStack::kItemsList);
    Panes().ShowKind(ItemPaneStack::kHistory);
    EXPECT_EQ(Panes().History(), history);
    EXPECT_EQ(CountSent("C0146"), 2);
    // All items' history is a view of its own.
    Panes().ShowKind(ItemPaneStack::kAllHistory);
    ASSERT_NE(Panes().AllHistory(), nullptr);
    EXPECT_NE(Panes().AllHistory(), Panes().History());
}

// The remembered heights of section "ItemTree" come back; a height below 1 (or below the
// kind's minimum) is raised to the minimum of kinds 0, 6 and 8; the heights the user leaves
// are saved again with the frame.
TEST_F(RegistrarItemPage, RowHeightsFromTheSectionAndTheMinimums) {
    WriteRegistrarZadIvi("[MainTab]\nSelected=1\n[ItemTree]\n0=0\n8=-7\n3=333\n");
    ASSERT_TRUE(StartFrame());
    ItemPaneStack &panes = Panes();
    ASSERT_EQ(panes.Entries().size(), size_t(ItemPaneStack::kKinds));
    EXPECT_EQ(panes.Entries()[3].height, 333) << "as remembered";
    EXPECT_EQ(panes.DefaultHeight(), PaneStack::DefaultHeightFor(96) - 100);
    int base = panes.DefaultHeight();
    panes.ShowKind(ItemPaneStack::kItemsList);
    panes.ShowKind(ItemPaneStack::kTriggers);
    EXPECT_EQ(panes.Entries()[0].height, base + 25);
    EXPECT_EQ(panes.Entries()[8].height, base + 160);
    EXPECT_EQ(panes.Entries()[8].view, static_cast<UiWindow *>(panes.Triggers()));
    EXPECT_EQ(panes.Entries()[8].companion, static_cast<UiWindow *>(panes.TriggerForm()));
    frame.reset();

    // A height above the minimum stays, and the frame saves it.
    WriteRegistrarZadIvi("[MainTab]\nSelected=1\n[ItemTree]\n8=470\n");
    ASSERT_TRUE(StartFrame());
    Panes().ShowKind(ItemPaneStack::kTriggers);
    EXPECT_EQ(Panes().Entries()[8].height, 470);
    WriteRegistrarZadIvi("");
    frame.reset();
    EXPECT_NE(ReadRegistrarZadIvi().find("8=470"), std::string::npos) << ReadRegistrarZadIvi();
}

// ItemInfo shows Server's display of the demo item; without an item the browser is empty and
// nothing is asked.
TEST_F(RegistrarItemPage, ItemInfoShowsTheDemoItemsDisplay) {
    ASSERT_TRUE(StartFrame());
    ASSERT_EQ(frame->Item().Find("L-BIB", 0, 0, kDemoBarcode), 0);
    SentRequests().clear();
    Panes().ShowKind(ItemPaneStack::kItem);
    ASSERT_NE(Panes().Info(), nullptr);
    EXPECT_EQ(UpperView(), Panes().Info());
    EXPECT_EQ(CountSent("C0152"), 1);
    EXPECT_GT(Panes().Info()->Browser()->TabCount(), 0) << "the item's display";
    frame->ResetItemPage();
    SentRequests().clear();
    Panes().ShowKind(ItemPaneStack::kItem);
    EXPECT_EQ(CountSent("C0152"), 0);
    EXPECT_EQ(Panes().Info()->Browser()->TabCount(), 0);
    EXPECT_TRUE(Panes().Info()->Browser()->IsEmpty());
}

// The item bar's label of the item page: the item's display text on kinds 0 to 5, none on the
// triggers, none without an item; choosing an item in the items list makes it current.
TEST_F(RegistrarItemPage, TheCurrentLabelAndTheChosenItem) {
    ASSERT_TRUE(StartFrame());
    ASSERT_EQ(frame->Item().Find("L-BIB", 0, 0, kDemoBarcode), 0);
    Send(RegistrarMainFrame::kCmdSwitchItems);
    EXPECT_EQ(Tree().GetSelectedData(), ItemPaneStack::kItemsList);
    ASSERT_FALSE(frame->Item().ItemText().empty());
    EXPECT_EQ(Panes().GetCurrentLabel(), frame->Item().ItemText());
    Tree().SelectCommand(ItemPaneStack::kTriggers);
    EXPECT_EQ(Panes().GetCurrentLabel(), "");
    Tree().SelectCommand(ItemPaneStack::kItem);
    EXPECT_EQ(Panes().GetCurrentLabel(), frame->Item().ItemText());
    int32_t chosen = frame->Item().ItemSequence();
    ASSERT_NE(chosen, 0);
    Panes().OnItemSelected(1, 999999);
    EXPECT_EQ(frame->Item().ItemSequence(), chosen) << "only flag 0 changes the item";
    frame->Item().SetItemSequence(0);
    SentRequests().clear();
    Panes().OnItemSelected(0, chosen);
    EXPECT_EQ(frame->Item().ItemSequence(), chosen);
    EXPECT_GE(CountSent("C0170"), 1) << "the page refreshed, its labels asked again";
}

}  // namespace
