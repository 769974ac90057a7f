// The item page's pane stack (item_panes.h).
#include "apps/lender/desk/item_panes.h"

#include <algorithm>

#include "apps/lender/desk/item_holds.h"
#include "apps/lender/desk/item_list.h"
#include "apps/lender/desk/item_views.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "client/frame/form_view.h"
#include "client/frame/splitters.h"
#include "client/shared/item_views.h"
#include "client/shared/record_info_views.h"
#include "client/shared/trigger_views.h"

namespace {

// Builds the item views on first use, keeps plain pointers to them and notes for each entry which
// upper and lower view belong together and at what height. A show method makes its views if they
// are missing, hands the current record to those that take one, and ends in ShowPane. The holds,
// both histories and the circulation summary are made only once the item list exists, so
// ShowItemList has to come first for them. The other views are made without that condition. A view
// that could not be made leaves its pointer null, and the next show tries again.
struct Record {
    std::string library;
    int32_t document = 0, sequence = 0;
};

// Without a context the result is an empty library with zeros, and the show methods pass that on
// as it is.
Record Current() {
    Record r;
    if (const LenderContext *c = CurrentLenderContext()) r = {c->library, c->docNumber, c->itemSequence};
    return r;
}

}  // namespace

ItemPanes::ItemPanes() : LenderPaneStack("ItemPanes") {}
ItemPanes::~ItemPanes() = default;

// The result is never null: an unknown name gives a plain AGenView, so a caller that casts to the
// class it expected gets null instead.
std::unique_ptr<UiWindow> ItemPanes::MakeView(const std::string &className) {
    if (className == "ItemHistoryList") return std::make_unique<::ItemHistoryList>();
    if (className == "ItemLenderSummaryList") return std::make_unique<ItemLenderSummaryList>();
    if (className == "BibInfo") return std::make_unique<::BibInfo>();
    if (className == "DocTriggerList") return std::make_unique<DocTriggerList>();
    if (className == "DocTriggerListExpand") return std::make_unique<DocTriggerListExpand>();
    // The bare name would find the accessor of the same name in ItemPanes; the leading :: reaches
    // the class. The same holds for ItemHoldListExpand, ItemList, ItemExpandItem and ItemLoan
    // below.
    if (className == "ItemHoldList") return std::make_unique<::ItemHoldList>();
    if (className == "ItemHoldListExpand") return std::make_unique<::ItemHoldListExpand>();
    if (className == "ItemList") return std::make_unique<::ItemList>();
    if (className == "ItemExpand") return std::make_unique<lender::ItemExpand>();
    if (className == "ItemExpandItem") return std::make_unique<::ItemExpandItem>();
    if (className == "ItemLoan") return std::make_unique<::ItemLoan>();
    LogNotThere(className);
    return std::make_unique<AGenView>();
}

// Entries are added up to the one asked for: entry 10 on an empty vector adds eleven default
// pairs, 0 to 10. A negative entry counts as 0. Adding can move the vector, so the reference
// should not be held across another call.
PaneEntry &ItemPanes::Entry(int entry) {
    entry = std::max(entry, 0);
    while (int(entries_.size()) <= entry) entries_.push_back({upperDefault_, lowerDefault_, 0});
    return entries_[size_t(entry)];
}

// The splitter takes over the view and the pointer is read back from it, so the stack must not
// delete what it holds. Null comes back without a splitter or when the pane gets a negative index.
UiWindow *ItemPanes::Create(const std::string &className, int row, int height) {
    if (!splitter_) return nullptr;
    int index = splitter_->CreatePaneView(row, 0, MakeView(className), height);
    if (index < 0) return nullptr;
    UiWindow *view = splitter_->GetView(index);
    if (auto *form = dynamic_cast<ABaseFormView *>(view)) form->SetPaneStack(this);
    return view;
}

// The entry is written only when the view has just been made; a later call returns the slot's view
// and leaves the entry alone.
UiWindow *ItemPanes::CreateFull(UiWindow **slot, const std::string &className, int entry) {
    if (!*slot) {
        *slot = Create(className, 0, kFullHeight);
        if (*slot) Entry(entry) = {*slot, nullptr, kFullHeight};
    }
    return *slot;
}

void ItemPanes::ShowItemList(int entry, bool createOnly) {
    if (!item_list_) {
        // A new entry has height 0, so the default wins there; a larger height already in the
        // entry is kept.
        int height = std::max(Entry(entry).height, defaultHeight_);
        item_list_ = Create("ItemList", 0, height);
        // The lower view is made only under an existing upper one, so an entry is not left with a
        // detail alone.
        if (item_list_ && !item_expand_) item_expand_ = Create("ItemExpand", 1, kLowerHeight);
        if (auto *list = dynamic_cast<::ItemList *>(item_list_))
            list->SetExpandPane(dynamic_cast<lender::ItemExpand *>(item_expand_));
        if (item_list_) Entry(entry) = {item_list_, item_expand_, height};
    }
    if (!createOnly) ShowPane(entry);
}

void ItemPanes::ShowItemHolds(int entry, bool createOnly) {
    if (item_list_ && !hold_list_) {
        // With a default of 400 a new entry gets 250, while a height of 300 already in the entry
        // would win.
        int height = std::max(Entry(entry).height, defaultHeight_ - 150);
        hold_list_ = Create("ItemHoldList", 0, height);
        if (hold_list_ && !hold_expand_) hold_expand_ = Create("ItemHoldListExpand", 1, kLowerHeight);
        // The list and its detail know each other.
        auto *list = dynamic_cast<::ItemHoldList *>(hold_list_);
        auto *expand = dynamic_cast<::ItemHoldListExpand *>(hold_expand_);
        if (list) list->SetExpandView(expand);
        if (expand) expand->SetListView(list);
        if (hold_list_) Entry(entry) = {hold_list_, hold_expand_, height};
    }
    if (!createOnly) ShowPane(entry);
}

void ItemPanes::ShowItemHistory(int entry) {
    if (item_list_) {
        // CreateFull needs a UiWindow pointer to fill, so the typed member goes through a local
        // and is cast back.
        UiWindow *view = item_history_;
        if (CreateFull(&view, "ItemHistoryList", entry)) item_history_ = dynamic_cast<::ItemHistoryList *>(view);
    }
    Record r = Current();
    if (item_history_) item_history_->SetRecord(r.library, r.document, r.sequence, 0);
    ShowPane(entry);
}

void ItemPanes::ShowDocumentHistory(int entry) {
    if (item_list_) {
        UiWindow *view = document_history_;
        if (CreateFull(&view, "ItemHistoryList", entry))
            document_history_ = dynamic_cast<::ItemHistoryList *>(view);
    }
    Record r = Current();
    // The same view class as the item's history, but a separate instance in its own pane; sequence
    // 0 and mode 1 ask for the whole record.
    if (document_history_) document_history_->SetRecord(r.library, r.document, 0, 1);
    ShowPane(entry);
}

void ItemPanes::ShowCirculationSummary(int entry) {
    if (item_list_) {
        UiWindow *view = summary_;
        if (CreateFull(&view, "ItemLenderSummaryList", entry)) summary_ = dynamic_cast<ItemLenderSummaryList *>(view);
    }
    Record r = Current();
    if (summary_) summary_->SetRecord(r.library, r.document, r.sequence);
    ShowPane(entry);
}

void ItemPanes::ShowBibInfo(int entry) {
    UiWindow *view = bib_info_;
    if (CreateFull(&view, "BibInfo", entry)) bib_info_ = dynamic_cast<::BibInfo *>(view);
    Record r = Current();
    if (bib_info_) bib_info_->SetRecord(r.library, r.document);
    ShowPane(entry);
}

void ItemPanes::ShowItemExpandItem(int entry) {
    // No record is handed over here or in ShowItemLoan: both views read the current context
    // themselves when they refresh.
    CreateFull(&expand_item_, "ItemExpandItem", entry);
    ShowPane(entry);
}

void ItemPanes::ShowItemLoan(int entry) {
    CreateFull(&item_loan_, "ItemLoan", entry);
    ShowPane(entry);
}

void ItemPanes::ShowTriggers(int entry) {
    if (!triggers_) {
        int height = std::max(Entry(entry).height, defaultHeight_ + 60);
        triggers_ = dynamic_cast<DocTriggerList *>(Create("DocTriggerList", 0, height));
        if (triggers_ && !trigger_expand_)
            trigger_expand_ = dynamic_cast<DocTriggerListExpand *>(Create("DocTriggerListExpand", 1, kLowerHeight));
        if (triggers_) {
            // Both directions are linked before SetRecord below, so the list already knows its
            // detail view when it gets its record.
            triggers_->SetExpandView(trigger_expand_);
            if (trigger_expand_) trigger_expand_->SetListView(triggers_);
            Entry(entry) = {triggers_, trigger_expand_, height};
        }
    }
    // The trigger list is loaded afresh at every show, for the current record.
    Record r = Current();
    if (triggers_) triggers_->SetRecord(r.library, r.document);
    ShowPane(entry);
}

void ItemPanes::OnItemNotify(int, void *, int64_t, int64_t, int64_t, int64_t) {
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->RefreshMainTab();
}
