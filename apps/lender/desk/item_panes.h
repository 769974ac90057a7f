// The item page's pane stack: the item views in the right-hand splitter, each made on first
// use and shown in the pair that belongs to the item tree's node; the item's holds and their
// detail are linked both ways. Lender's own item views that are not built yet (the item list
// and its expand view, the item expand item, the item loan) are placeholder views named by
// their class.
#pragma once

#include <memory>
#include <string>

#include "apps/lender/desk/stand_ins.h"

class BibInfo;
class DocTriggerList;
class DocTriggerListExpand;
class ItemHistoryList;
class ItemLenderSummaryList;
class UiWindow;

class ItemPanes : public LenderPaneStack {
public:
    /// The lower row's height under the item list, the holds and the triggers.
    static constexpr int kLowerHeight = 200;

    ItemPanes();
    ~ItemPanes() override;

    // One show operation per item-tree node, given the node's entry. createOnly makes the views
    // without showing them. The operations that need the item list make nothing until it
    // exists; they still show their entry.
    void ShowItemList(int entry, bool createOnly = false);
    void ShowItemHolds(int entry, bool createOnly = false);
    /// The current item's loan history (mode 0), the record's (mode 1), the item's
    /// circulation summary and the record's bibliographic information: the current record is
    /// given to the view at every show.
    void ShowItemHistory(int entry);
    void ShowDocumentHistory(int entry);
    void ShowCirculationSummary(int entry);
    void ShowBibInfo(int entry);
    void ShowItemExpandItem(int entry);
    void ShowItemLoan(int entry);
    /// The record's triggers with the selected one below.
    void ShowTriggers(int entry);

    /// A list view's line changed: the main tab view refreshes its current page.
    void OnItemNotify(int flag, void *item, int64_t a, int64_t b, int64_t c, int64_t d) override;

    UiWindow *ItemList() const { return item_list_; }
    UiWindow *ItemExpand() const { return item_expand_; }
    UiWindow *ItemHoldList() const { return hold_list_; }
    UiWindow *ItemHoldListExpand() const { return hold_expand_; }
    ItemHistoryList *ItemHistory() const { return item_history_; }
    ItemHistoryList *DocumentHistory() const { return document_history_; }
    ItemLenderSummaryList *CirculationSummary() const { return summary_; }
    ::BibInfo *BibInfoView() const { return bib_info_; }
    UiWindow *ItemExpandItem() const { return expand_item_; }
    UiWindow *ItemLoan() const { return item_loan_; }
    DocTriggerList *TriggerList() const { return triggers_; }
    DocTriggerListExpand *TriggerListExpand() const { return trigger_expand_; }

    /// The view of a class name: the shared item views by their names, a placeholder (logged
    /// as not there) for any other.
    static std::unique_ptr<UiWindow> MakeView(const std::string &className);

private:
    PaneEntry &Entry(int entry);
    /// Makes the view of the class in the row (0 upper, 1 lower) with the height, bound to the
    /// stack; null when it cannot be made.
    UiWindow *Create(const std::string &className, int row, int height);
    /// Makes a full-height view alone in its entry once; the view.
    UiWindow *CreateFull(UiWindow **slot, const std::string &className, int entry);

    UiWindow *item_list_ = nullptr, *item_expand_ = nullptr, *hold_list_ = nullptr, *hold_expand_ = nullptr,
             *expand_item_ = nullptr, *item_loan_ = nullptr;
    ItemHistoryList *item_history_ = nullptr, *document_history_ = nullptr;
    ItemLenderSummaryList *summary_ = nullptr;
    ::BibInfo *bib_info_ = nullptr;
    DocTriggerList *triggers_ = nullptr;
    DocTriggerListExpand *trigger_expand_ = nullptr;
};
