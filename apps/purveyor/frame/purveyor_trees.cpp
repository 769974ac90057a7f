// Purveyor's navigation trees and main tab view (purveyor_trees.h).
#include "apps/purveyor/frame/purveyor_trees.h"
#include "client/core/fields.h"

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/text/text_resources.h"

namespace {

// Builds the navigation trees from fixed item tables and keeps their captions in step with the
// working context. CreatePageTree inserts the items, loads the layout and fills the captions;
// activating an item then makes the layout show what belongs to its command. For the order and
// invoice trees, RefreshItems fetches texts through C0520 into texts_, which is indexed by
// command, and UpdateCaptions appends them to the base captions. Items are found by command, not
// by position, so a command must occur once in a tree.
constexpr int kTextWidth = 50;  // a reply text of C0520

std::string Trimmed(const char *text) { return TrimmedEnd(std::string_view(text ? text : "").substr(0, size_t(kTextWidth)), " "); }

// C0520's twelve texts into the commands' slots: slot[command] = reply text n.
void TakeTexts(std::vector<std::string> *texts, const std::vector<std::pair<int, int>> &slots, bool ok) {
    // Each slot pairs a command with a reply text number. After a failed request the reply is not
    // read and the texts become empty.
    for (const auto &[command, n] : slots)
        if (command < int(texts->size()))
            (*texts)[size_t(command)] = ok ? Trimmed(RequestC0520::Instance()->NodeText(n)) : "";
}

}  // namespace

PurveyorTree::PurveyorTree(const std::string &name, TabLayout *layout, std::vector<Item> items, int commands)
    : ABaseSwitchTree(name), layout_(layout), items_(std::move(items)), commands_(commands),
      texts_(size_t(commands)) {}

bool PurveyorTree::CreatePageTree(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    for (const Item &item : items_) {
        // The parent is looked up among the items already inserted, so a table must list it before
        // its children. In OrderTree, "Budget" names parent 1, which is found because "Order"
        // stands above it.
        int parent_item = item.parent < 0 ? -1 : ItemOf(item.parent);
        int index = InsertItem(BaseCaption(item.command, item.key), item.command, parent_item);
        if (index < 0) return false;
    }
    // The roots bold and expanded.
    for (const Item &item : items_) {
        if (item.parent >= 0) continue;
        int index = ItemOf(item.command);
        UiTreeItem shown = TreeItems()[size_t(index)];
        shown.bold = true;
        shown.expanded = true;
        SetTreeItem(index, shown);
    }
    // The layout is loaded before the refresh because IndexTree's RefreshItems asks it for a
    // count.
    if (layout_) layout_->Load(commands_, Name().c_str());
    if (RefreshesAtCreation()) RefreshItems();
    else UpdateCaptions();
    return true;
}

int PurveyorTree::ItemOf(int command) const {
    // data_ holds the command of the tree item at the same index. The result is -1 when no item
    // has the command, and must not be used as an index then.
    for (size_t i = 0; i < data_.size(); ++i)
        if (data_[i] == command && i < TreeItems().size()) return int(i);
    return -1;
}

std::string PurveyorTree::KeyOf(int command) const {
    for (const Item &item : items_)
        if (item.command == command) return item.key;
    return "";
}

std::string PurveyorTree::BaseCaption(int command, const std::string &key) {
    std::string caption = LoadItemCaption(command, Name(), key);
    // A missing entry answers with a notice that starts "Unable to".
    return caption.empty() || caption.rfind("Unable to", 0) == 0 ? key : caption;
}

std::string PurveyorTree::AppendedText(int command) const {
    return command >= 0 && command < int(texts_.size()) ? texts_[size_t(command)] : "";
}

std::string PurveyorTree::CaptionOf(int command) const {
    int index = ItemOf(command);
    return index < 0 ? "???" : TreeItems()[size_t(index)].text;
}

void PurveyorTree::UpdateCaptions() {
    for (const Item &item : items_) {
        int index = ItemOf(item.command);
        if (index < 0) continue;
        std::string caption = BaseCaption(item.command, item.key);
        UiTreeItem shown = TreeItems()[size_t(index)];
        // The caption is rebuilt from its base each time, so appended texts do not pile up.
        // "Invoice" with the text "(2)" becomes "Invoice (2)"; without a text the blank stays at
        // the end. The admin tree shows the base caption alone.
        shown.text = dynamic_cast<AdminTree *>(this) ? caption : caption + " " + AppendedText(item.command);
        SetTreeItem(index, shown);
    }
}

void PurveyorTree::OnItemActivated(int item, int command) {
    if (item < 0) return;
    if (layout_) layout_->ShowCommand(command);
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
}

// ---- OrderTree ----

OrderTree::OrderTree(TabLayout *layout)
    : PurveyorTree("OrderTree", layout,
                   {{0, -1, "OrderList"},
                    {1, -1, "Order"},
                    {2, 1, "Budget"},
                    {3, 1, "Invoice"},
                    {4, 1, "Arrival"},
                    {8, 1, "Copies"},
                    {5, 1, "Claims"},
                    {7, 1, "OrderLog"},
                    {6, -1, "BibInfo"},
                    {9, -1, "DocTriggerList"}},
                   kCommands) {}

void OrderTree::RefreshItems() {
    // Cleared first, so that without a current order the captions lose the texts of the previous
    // one.
    for (std::string &text : texts_) text.clear();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (s && s->orderDocument != 0) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0520::Instance()->Order(out, s->library, s->orderDocument, s->orderSequence);
        wait.End();
        bool ok = out.error_code == 0;
        if (!ok) KeepAndShowRequestResult(s->owner, out);
        // Commands and reply texts are numbered differently: command 1 takes text 3 and command 6
        // takes text 2. Command 9 has no pair and keeps its empty text.
        TakeTexts(&texts_, {{0, 1}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 2}, {7, 8}, {8, 9}}, ok);
    }
    UpdateCaptions();
}

// ---- InvoiceTree ----

InvoiceTree::InvoiceTree(TabLayout *layout)
    : PurveyorTree("InvoiceTree", layout, {{0, -1, "Root"}, {1, 0, "GenInvoice"}, {2, 0, "LineItems"}}, kCommands) {}

void InvoiceTree::RefreshItems() {
    for (std::string &text : texts_) text.clear();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    // SetInvoice empties the vendor when it clears the invoice, so an empty vendor means there is
    // nothing to ask for.
    if (s && !s->invoiceVendor.empty()) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0520::Instance()->Invoice(out, s->library, s->invoiceVendor, s->invoiceNumber);
        wait.End();
        bool ok = out.error_code == 0;
        if (!ok) KeepAndShowRequestResult(s->owner, out);
        TakeTexts(&texts_, {{0, 10}, {1, 11}, {2, 12}}, ok);
    }
    UpdateCaptions();
}

// ---- AdminTree ----

AdminTree::AdminTree(TabLayout *layout)
    : PurveyorTree("AdminTree", layout,
                   {{0, -1, "Root"},
                    {1, 0, "Budgets"},
                    {2, 0, "Vendors"},
                    {3, 0, "Currency"},
                    {5, 0, "NewMessages"},
                    {6, 0, "Triggers"},
                    {7, 0, "BudgetTransfer"}},
                   kCommands) {}

// ---- IndexTree ----

IndexTree::IndexTree(IndexPaneStack *layout)
    : PurveyorTree("IndexTree", layout, {{0, -1, "Root"}, {1, 0, "Index"}, {2, 0, "Cancelled"}}, kCommands) {}

std::string IndexTree::AppendedText(int) const { return ""; }

// UpdateCaptions has to run first: it also rewrites the item of command 2 and would wipe out a
// count set before it. With a count of 3, "Cancelled" becomes "Cancelled (3)".
void IndexTree::RefreshItems() {
    UpdateCaptions();
    // The new and cancelled orders: "%s (%s)" with their count, the caption alone without any.
    int index = ItemOf(2);
    if (index < 0) return;
    // The cast holds because the constructor accepts only an IndexPaneStack as the layout.
    auto *stack = static_cast<IndexPaneStack *>(layout_);
    int count = stack ? stack->CountNewCandidates() : 0;
    std::string caption = BaseCaption(2, "Cancelled");
    UiTreeItem shown = TreeItems()[size_t(index)];
    shown.text = count != 0 ? caption + " (" + std::to_string(count) + ")" : caption;
    SetTreeItem(index, shown);
}

// ---- SerialPlaceholderTree ----

SerialPlaceholderTree::SerialPlaceholderTree(TabLayout *layout) : PurveyorTree("SerialTree", layout, {}, kCommands) {}

// Ignores its arguments, so the default panes appear even for a negative item, at which the base
// method returns early.
void SerialPlaceholderTree::OnItemActivated(int, int) {
    // No items yet: the page shows the default panes.
    if (layout_) layout_->ShowPane(-1);
}
