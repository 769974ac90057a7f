// The item page's tree and pane stack (item_tree.h).
#include "apps/registrar/frame/item_tree.h"

#include <algorithm>
#include <memory>

#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/items/hol_item_expand.h"
#include "apps/registrar/items/hol_items_list.h"
#include "apps/registrar/record/current_item.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/encoding.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/frame/splitters.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/shared/item_expand.h"
#include "client/shared/item_views.h"
#include "client/shared/items_list.h"
#include "client/shared/record_info_views.h"
#include "client/shared/trigger_views.h"
#include "client/ui/ui.h"

namespace {

// Turns the item page's tree nodes into views. A node's kind number goes from OnItemActivated to
// ShowKind, which makes the matching views on first use, hands them the record of the current item
// and shows the entry of the same index. The view pointers double as the marks for "already made",
// so a main view that could not be made is tried again at the next choice. A choice in the items
// list travels back through OnItemNotify into the current item and on to the frame's tab refresh.
// RefreshItems fills the node labels separately, with a single request for the current item.
struct Record {
    std::string library;
    int32_t document = 0, sequence = 0;
};

// Without a current item the result is an empty library with zeros, and the callers hand that to
// their views as it stands.
Record Document() {
    CurrentItem *item = CurrentRegistrarItem();
    if (!item) return {};
    return {item->ItemLibrary(), item->ItemRecordNumber(), item->ItemSequence()};
}

Record Holding() {
    CurrentItem *item = CurrentRegistrarItem();
    if (!item) return {};
    return {item->HoldingLibrary(), item->HoldingRecordNumber(), item->HoldingSequence()};
}

}  // namespace

// ---- The pane stack ----

ItemPaneStack::ItemPaneStack() { defaultHeight_ -= 100; }

// A negative index lands on entry 0, and the list grows as far as needed: with two entries
// present, Entry(4) appends three. A new entry has the default panes and height 0, which
// RaisedHeight replaces by its minimum.
PaneEntry &ItemPaneStack::Entry(int entry) {
    entry = std::max(entry, 0);
    while (int(entries_.size()) <= entry) entries_.push_back({upperDefault_, lowerDefault_, 0});
    return entries_[size_t(entry)];
}

template <class View>
View *ItemPaneStack::Create(std::unique_ptr<View> view, int row, int height) {
    if (!splitter_) return nullptr;
    // Taken before the move: afterwards the splitter holds the view, and only this raw pointer is
    // left to return.
    View *made = view.get();
    // Comes before CreatePaneView, so the view already knows its stack while it is being created.
    made->SetPaneStack(this);
    if (splitter_->CreatePaneView(row, 0, std::move(view), height) < 0) return nullptr;
    return made;
}

// With a minimum of 225, a remembered height of 0 or 150 gives 225, while 300 stays 300.
int ItemPaneStack::RaisedHeight(int entry, int minimum) {
    int height = Entry(entry).height;
    return height < 1 || height < minimum ? minimum : height;
}

// Makes a one-pane view at most once, through the address of the member that will hold it. It does
// not show the entry, because the caller must first hand over the record; the caller also has to
// test the slot, which stays null after a failure.
template <class View>
void ItemPaneStack::ShowSingle(View **slot, int entry) {
    if (!*slot) {
        *slot = Create(std::make_unique<View>(), 0, kFullHeight);
        // The entry is replaced only once the view exists; until then it keeps the panes it had.
        if (*slot) Entry(entry) = {*slot, nullptr, kFullHeight};
    }
}

void ItemPaneStack::ShowItemsList(int entry) {
    if (!items_) {
        // Read before the entry is overwritten below, since the entry holds the height loaded from
        // the last run.
        int height = RaisedHeight(entry, defaultHeight_ + 25);
        items_ = Create(std::make_unique<ItemsList>(), 0, height);
        if (!items_) return;
        // The lower form may fail on its own: the list is then kept and works with a null expand
        // view.
        item_form_ = Create(std::make_unique<ItemExpand>(), 1, kLowerHeight);
        items_->SetExpandView(item_form_);
        if (item_form_) item_form_->SetListView(items_);
        // The callback holds this stack by pointer, so the stack must outlive the list's
        // notifications.
        items_->SetNotify([this](int flag, void *item, int64_t a, int64_t b, int64_t c, int64_t d) {
            OnItemNotify(flag, item, a, b, c, d);
        });
        Entry(entry) = {items_, item_form_, height};
    }
    // Done at every showing and not just at creation, because the current item may have changed
    // since.
    Record r = Document();
    items_->SetRecord(r.library, r.document, r.sequence);
    ShowPane(entry);
}

void ItemPaneStack::ShowBibInfo(int entry) {
    ShowSingle(&bib_, entry);
    if (!bib_) return;
    Record r = Document();
    bib_->SetRecord(r.library, r.document);
    ShowPane(entry);
}

// The same view class as in ShowBibInfo but a separate instance, so the document's and the
// holdings record's panes do not overwrite each other's record.
void ItemPaneStack::ShowHolBibInfo(int entry) {
    ShowSingle(&hol_bib_, entry);
    if (!hol_bib_) return;
    Record r = Holding();
    hol_bib_->SetRecord(r.library, r.document);
    ShowPane(entry);
}

void ItemPaneStack::ShowItemInfo(int entry) {
    // ItemInfo reads the current item itself when it is shown.
    ShowSingle(&info_, entry);
    if (info_) ShowPane(entry);
}

// The history and summary panes belong to the items list: until it was made they show nothing.
void ItemPaneStack::ShowAllHistory(int entry) {
    if (!items_) return;
    ShowSingle(&all_history_, entry);
    if (!all_history_) return;
    Record r = Document();
    // Sequence 0 with a last argument of 1 covers all items of the document; ShowHistory passes
    // the real sequence with 0 for one item.
    all_history_->SetRecord(r.library, r.document, 0, 1);
    ShowPane(entry);
}

void ItemPaneStack::ShowHistory(int entry) {
    if (!items_) return;
    ShowSingle(&history_, entry);
    if (!history_) return;
    Record r = Document();
    history_->SetRecord(r.library, r.document, r.sequence, 0);
    ShowPane(entry);
}

void ItemPaneStack::ShowLenderSummary(int entry) {
    if (!items_) return;
    ShowSingle(&summary_, entry);
    if (!summary_) return;
    Record r = Document();
    summary_->SetRecord(r.library, r.document, r.sequence);
    ShowPane(entry);
}

void ItemPaneStack::ShowHolItems(int entry) {
    if (!hol_items_) {
        int height = RaisedHeight(entry, defaultHeight_);
        hol_items_ = Create(std::make_unique<HolItemsList>(), 0, height);
        if (!hol_items_) return;
        hol_form_ = Create(std::make_unique<HolItemExpand>(), 1, kLowerHeight);
        // Handed over only once: the frame keeps one CurrentItem for its whole life and resets it
        // in place, so the pointer stays good when the item changes.
        hol_items_->SetCurrentItem(CurrentRegistrarItem());
        hol_items_->SetItemForm(hol_form_);
        if (hol_form_) {
            hol_form_->SetCurrentItem(CurrentRegistrarItem());
            hol_form_->SetListView(hol_items_);
        }
        Entry(entry) = {hol_items_, hol_form_, height};
    }
    // Both views read the holdings record from the current item when they are shown.
    ShowPane(entry);
}

void ItemPaneStack::ShowTriggers(int entry, int flag) {
    if (!triggers_) {
        int height = RaisedHeight(entry, defaultHeight_ + 160);
        triggers_ = Create(std::make_unique<DocTriggerList>(), 0, height);
        if (!triggers_) return;
        trigger_form_ = Create(std::make_unique<DocTriggerListExpand>(), 1, kLowerHeight);
        triggers_->SetExpandView(trigger_form_);
        if (trigger_form_) trigger_form_->SetListView(triggers_);
        Entry(entry) = {triggers_, trigger_form_, height};
    }
    Record r = Document();
    triggers_->SetRecord(r.library, r.document);
    // With another flag the views have still been made and given their record, but the pane on
    // display stays as it is.
    if (flag == 0) ShowPane(entry);
}

// The kind serves as the entry index too, so each kind keeps its own remembered height.
void ItemPaneStack::ShowKind(int kind) {
    switch (kind) {
    case kItemsList: ShowItemsList(kind); break;
    case kBibInfo: ShowBibInfo(kind); break;
    case kAllHistory: ShowAllHistory(kind); break;
    case kItem: ShowItemInfo(kind); break;
    case kHistory: ShowHistory(kind); break;
    case kLenderSummary: ShowLenderSummary(kind); break;
    case kHolItem: ShowHolItems(kind); break;
    case kHolBibInfo: ShowHolBibInfo(kind); break;
    case kTriggers: ShowTriggers(kind, 0); break;
    default: break;
    }
}

void ItemPaneStack::OnItemSelected(int flag, int32_t item_sequence) {
    if (flag == 0)
        if (CurrentItem *item = CurrentRegistrarItem()) item->SetItemSequence(item_sequence);
    // The page's refresh shows the items list again, whose selection tells this stack once
    // more: that nested call only takes the item, or the two would call each other for ever.
    if (refreshing_) return;
    refreshing_ = true;
    if (RegistrarMainFrame *frame = CurrentRegistrarFrame()) frame->RefreshMainTab();
    refreshing_ = false;
}

// Only the first number counts: it is the item sequence, narrowed to 32 bits.
void ItemPaneStack::OnItemNotify(int flag, void *, int64_t a, int64_t, int64_t, int64_t) {
    OnItemSelected(flag, int32_t(a));
}

// The kind comes from the tree's selection through the frame, not from the pane on display.
std::string ItemPaneStack::GetCurrentLabel() const {
    RegistrarMainFrame *frame = CurrentRegistrarFrame();
    CurrentItem *item = CurrentRegistrarItem();
    ItemTree *tree = frame ? frame->Items() : nullptr;
    int kind = tree ? tree->GetSelectedData() : -1;
    if (!item || kind < 0) return "";
    if (kind == kHolItem || kind == kHolBibInfo) return item->HoldingText();
    // The range test relies on the order of Kind, where 0 to 5 are the item kinds.
    if (kind >= kItemsList && kind <= kLenderSummary) return item->ItemText();
    return "";
}

// ---- The tree ----

const char *ItemTree::CaptionKey(int kind) {
    // Indexed by kind, so the order must follow Kind: 7 gives "HOLItemBibInfo". A new kind needs a
    // key here as well as a higher kKinds.
    static const char *const kKeys[] = {"ItemsList", "BibInfo",  "AllHistory",     "Item",          "History",
                                        "LenderSummary", "HOLItem", "HOLItemBibInfo", "DocTriggerList"};
    return kind >= 0 && kind < ItemPaneStack::kKinds ? kKeys[kind] : "";
}

// Caption "History" with text "12" gives "History 12". When the text is empty the separating space
// stays, so the label is "History ".
std::string ItemTree::Label(int kind, const std::string &caption, const Texts &texts) {
    switch (kind) {
    case ItemPaneStack::kItemsList: return caption + " " + texts.list_root;
    case ItemPaneStack::kBibInfo: return caption + " " + texts.bib;
    case ItemPaneStack::kItem: return caption + " " + texts.root;
    case ItemPaneStack::kHistory: return caption + " " + texts.history;
    case ItemPaneStack::kLenderSummary: return caption + " " + texts.summary;
    case ItemPaneStack::kAllHistory:
    case ItemPaneStack::kTriggers: return caption + " ";
    case ItemPaneStack::kHolItem:
    case ItemPaneStack::kHolBibInfo: return caption;
    default: return "???";
    }
}

// The returned index can serve as the parent of a further node; parent -1 makes a top node. The
// key stands in as text until RefreshItems puts the caption there.
int ItemTree::AddNode(int kind, int parent) {
    int item = InsertItem(CaptionKey(kind), kind, parent);
    if (item < 0 || parent >= 0) return item;
    // Top nodes in bold, with the plus sign, expanded.
    UiTreeItem node = TreeItems()[size_t(item)];
    node.bold = true;
    node.has_children = true;
    node.expanded = true;
    // The node was a copy, so the changes count only once they are written back.
    SetTreeItem(item, node);
    return item;
}

bool ItemTree::Create(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    // Read once, so a later change of the setting does not alter the layout of a tree already
    // made.
    holdings_ = settings && settings->holItemSupport;
    if (holdings_) {
        AddNode(ItemPaneStack::kHolItem, -1);
        AddNode(ItemPaneStack::kHolBibInfo, -1);
    } else {
        // No layout has a lender-summary node.
        AddNode(ItemPaneStack::kAllHistory, AddNode(ItemPaneStack::kItemsList, -1));
        AddNode(ItemPaneStack::kHistory, AddNode(ItemPaneStack::kItem, -1));
        AddNode(ItemPaneStack::kBibInfo, -1);
        AddNode(ItemPaneStack::kTriggers, -1);
    }
    // Must precede the first showing of a pane, as RaisedHeight takes the remembered heights from
    // these entries.
    if (panes_) panes_->Load(ItemPaneStack::kKinds, ItemPaneStack::kSection);
    RefreshItems();
    return true;
}

void ItemTree::OnItemActivated(int item, int command) {
    if (item < 0) return;
    if (panes_) panes_->ShowKind(command);
    Invalidate(ClientRect());
}

void ItemTree::Relabel(int item, const Texts &texts) {
    int kind = ItemCommand(item);
    std::string caption = kind >= 0 && kind < ItemPaneStack::kKinds ? LoadItemCaption(kind, "ItemTree", CaptionKey(kind))
                                                                    : "";
    UiTreeItem node = TreeItems()[size_t(item)];
    node.text = Utf8ToAnsi(Label(kind, caption, texts).c_str());
    SetTreeItem(item, node);
}

void ItemTree::RefreshItems() {
    Texts texts;
    CurrentItem *item = CurrentRegistrarItem();
    // Without an item nothing is sent, yet the nodes are still relabelled below, with empty texts
    // after their captions.
    if (item && item->HasItem()) {
        RequestC0170 &request = *RequestC0170::Instance();
        RequestResult out;
        ServerWaitScope wait;
        request.Send(out, item->ItemLibrary(), item->ItemRecordNumber(), item->ItemSequence());
        // Ended here and not at the end of the block, so that the wait is over before an error is
        // shown.
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
        } else {
            const C0170Message &m = request.Record().Msg();
            // Filled by position: the order must match the members of Texts.
            texts = {m.item_list_root, m.item_bib, m.item_root, m.item_history, m.item_summary};
        }
    }
    for (int root : RootItems()) {
        Relabel(root, texts);
        // Children: kinds 2, 4 and 5 only.
        for (int child : ChildrenOf(root)) {
            int kind = ItemCommand(child);
            if (kind == ItemPaneStack::kAllHistory || kind == ItemPaneStack::kHistory ||
                kind == ItemPaneStack::kLenderSummary)
                Relabel(child, texts);
            else {
                UiTreeItem node = TreeItems()[size_t(child)];
                node.text = "???";
                SetTreeItem(child, node);
            }
        }
    }
}
