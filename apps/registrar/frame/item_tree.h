// The item page: its navigation tree (ItemTree), whose nodes stand for the views of the item
// Registrar is looking at, and the pane stack (ItemPaneStack) that shows those views in the
// frame's right-hand splitter, each made the first time it is chosen and handed its record
// from CurrentItem every time.
//
// Node kinds (the nodes' command numbers), their caption keys of window "ItemTree" and views:
//   0 "ItemsList"      ItemsList over ItemExpand        5 "LenderSummary"  ItemLenderSummaryList
//   1 "BibInfo"        BibInfo of the document          6 "HOLItem"        HolItemsList over HolItemExpand
//   2 "AllHistory"     ItemHistoryList, all items       7 "HOLItemBibInfo" BibInfo of the holdings record
//   3 "Item"           ItemInfo                         8 "DocTriggerList" DocTriggerList over its expand
//   4 "History"        ItemHistoryList, this item
// [General] HOLItemSupport "Y" lays out kinds 6 and 7; otherwise 0 (child 2), 3 (child 4), 1, 8.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/switch_tree.h"
#include "client/search/pane_stack.h"

class BibInfo;
class DocTriggerList;
class DocTriggerListExpand;
class HolItemExpand;
class HolItemsList;
class ItemExpand;
class ItemHistoryList;
class ItemInfo;
class ItemLenderSummaryList;
class ItemsList;

class ItemPaneStack : public PaneStack {
public:
    enum Kind : int {
        kItemsList = 0, kBibInfo = 1, kAllHistory = 2, kItem = 3, kHistory = 4, kLenderSummary = 5,
        kHolItem = 6, kHolBibInfo = 7, kTriggers = 8, kKinds = 9,
    };
    static constexpr const char *kSection = "ItemTree";
    /// The lower row's height under the two-pane kinds.
    static constexpr int kLowerHeight = 200;

    /// The default upper-row height is the stack's default less 100.
    ItemPaneStack();

    // One pane creator per kind, given the entry index: the views made on first use, handed
    // their record from the current item, and the entry shown.
    void ShowItemsList(int entry);
    void ShowBibInfo(int entry);
    void ShowAllHistory(int entry);
    void ShowItemInfo(int entry);
    void ShowHistory(int entry);
    void ShowLenderSummary(int entry);
    void ShowHolItems(int entry);
    void ShowHolBibInfo(int entry);
    /// Shows the entry only when flag is 0 (the tree passes 0).
    void ShowTriggers(int entry, int flag);
    /// The creator of the kind with the kind as entry; nothing for another kind.
    void ShowKind(int kind);

    /// An item chosen in one of the item views: flag 0 makes it the current item's sequence;
    /// the main tab view refreshes its page in every case.
    void OnItemSelected(int flag, int32_t item_sequence);
    void OnItemNotify(int flag, void *item, int64_t a, int64_t b, int64_t c, int64_t d) override;

    /// The item bar's text for the selected node: the holdings item's display text for kinds 6
    /// and 7, the item's for 0 to 5; empty for kind 8, without a tree or a selected node.
    std::string GetCurrentLabel() const;

    ItemsList *Items() const { return items_; }
    ItemExpand *ItemForm() const { return item_form_; }
    HolItemsList *HolItems() const { return hol_items_; }
    HolItemExpand *HolItemForm() const { return hol_form_; }
    ::BibInfo *DocumentInfo() const { return bib_; }
    ::BibInfo *HoldingsInfo() const { return hol_bib_; }
    ItemInfo *Info() const { return info_; }
    ItemHistoryList *History() const { return history_; }
    ItemHistoryList *AllHistory() const { return all_history_; }
    ItemLenderSummaryList *Summary() const { return summary_; }
    DocTriggerList *Triggers() const { return triggers_; }
    DocTriggerListExpand *TriggerForm() const { return trigger_form_; }

private:
    PaneEntry &Entry(int entry);
    /// The view made in the row with the height and given the stack for its heights; null when
    /// the splitter would not make it (the view is then gone).
    template <class View>
    View *Create(std::unique_ptr<View> view, int row, int height);
    /// The remembered height of a two-pane entry raised to the minimum (below 1 counts as low).
    int RaisedHeight(int entry, int minimum);
    template <class View>
    void ShowSingle(View **slot, int entry);

    ItemsList *items_ = nullptr;
    ItemExpand *item_form_ = nullptr;
    HolItemsList *hol_items_ = nullptr;
    HolItemExpand *hol_form_ = nullptr;
    ::BibInfo *bib_ = nullptr, *hol_bib_ = nullptr;
    ItemInfo *info_ = nullptr;
    ItemHistoryList *history_ = nullptr, *all_history_ = nullptr;
    ItemLenderSummaryList *summary_ = nullptr;
    DocTriggerList *triggers_ = nullptr;
    DocTriggerListExpand *trigger_form_ = nullptr;
    bool refreshing_ = false;  // the main tab view's refresh under way
};

class ItemTree : public ABaseSwitchTree {
public:
    /// Label texts of C0170 in the order of the kind table.
    struct Texts {
        std::string list_root, bib, root, history, summary;
    };

    explicit ItemTree(ItemPaneStack *panes) : ABaseSwitchTree("ItemTree"), panes_(panes) {}
    /// The tree with its layout, the pane stack's nine entries from section "ItemTree", the
    /// labels; false when the window is not made.
    bool Create(UiWindow *parent, int id, const UiRect &rect);
    bool HoldingsLayout() const { return holdings_; }

    void OnItemActivated(int item, int command) override;
    /// Relabels every node from C0170 for the current item (a failure is shown, the captions
    /// stay bare).
    void RefreshItems() override;
    int GetCommandCount() override { return ItemPaneStack::kKinds; }

    /// A node's label: its caption with the kind's text ("%s %s"), the caption alone for kinds
    /// 6 and 7, "???" for a kind outside the table.
    static std::string Label(int kind, const std::string &caption, const Texts &texts);
    static const char *CaptionKey(int kind);

private:
    int AddNode(int kind, int parent);
    void Relabel(int item, const Texts &texts);

    ItemPaneStack *panes_;
    bool holdings_ = false;
};
