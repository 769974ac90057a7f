// Purveyor's pane managers (tab_layout.h).
#include "apps/purveyor/frame/tab_layout.h"

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/splitters.h"
#include "client/shared/item_expand.h"
#include "client/shared/items_list.h"
#include "client/shared/order_index.h"
#include "client/shared/record_info_views.h"
#include "client/shared/trigger_views.h"

namespace {

using Rule = TabLayout::Rule;
// Creation height passed for lower panes; the height a command's rule yields applies to the upper
// row.
constexpr int kLowerHeight = 200;
constexpr int kCopiesCommand = 8;

// Offsets count from the layout's default height. With a default of 400, command 0 has the minimum
// 320: a stored 350 stays, a stored 250 becomes 320. Command 8 has no row because its pair depends
// on the order's kind, and ShowCommand branches off to ShowCopies before it searches this table.
const std::vector<TabLayout::Command> kOrder = {
    {0, "OrderList", "OrderForm", Rule::kAtLeast, -80},
    {1, "OrderShowExpand", nullptr, Rule::kFull, 0},
    {2, "OrderBudget", nullptr, Rule::kFull, 0},
    {3, "OrderInvoiceLines", "InvoiceLineExpand", Rule::kAtLeast, -50},
    {4, "OrderArrivalList", "OrderArrivalExpand", Rule::kAtLeast, 0},
    {5, "OrderClaimList", "OrderClaimExpand", Rule::kAtLeast, -100},
    {6, "BibInfo", nullptr, Rule::kFull, 0},
    {7, "OrderLog", "OrderLogExpand", Rule::kAtLeast, 0},
    {9, "DocTriggerList", "DocTriggerListExpand", Rule::kAtLeast, -50},
};
// Command 8 of the order page: the item pair, or the serial copies for an order of kind "S".
const TabLayout::Command kItemCopies = {8, "ItemsList", "ItemExpand", Rule::kAtLeast, 20};
const TabLayout::Command kSerialCopies = {8, "SubscrList", "SubscrListExpand", Rule::kAtLeast, 0};
const std::vector<TabLayout::Command> kInvoice = {
    {1, "InvoiceGenInvoice", nullptr, Rule::kFull, 0},
    {2, "InvoiceLineItems", "InvoiceLineExpand", Rule::kAtLeast, -50},
};
// Commands 4 and 5 name the same lower class. MakeView keeps one window per class name, so both
// entries end up with the same OrderShowExpand as companion.
const std::vector<TabLayout::Command> kAdmin = {
    {1, "AdminBudgets", "AdminBudgetsExpand", Rule::kAtLeast, 0},
    {2, "Vendors", "VendorsExpand", Rule::kAtLeast, 0},
    {3, "Currency", "CurrencyExpand", Rule::kAtLeast, 0},
    {4, "EDIErrorList", "OrderShowExpand", Rule::kAtLeast, 0},
    {5, "NewMessages", "OrderShowExpand", Rule::kAtLeast, 0},
    {6, "TriggersList", nullptr, Rule::kFull, 0},
    {7, "BudgetTransfer", nullptr, Rule::kFull, 0},
};
// Gives Commands() something with static lifetime to return by reference for the variants without
// a table.
const std::vector<TabLayout::Command> kNone;

const TabLayout::Command *Find(const std::vector<TabLayout::Command> &table, int command) {
    for (const TabLayout::Command &c : table)
        if (c.command == command) return &c;
    return nullptr;
}

// The working context's library; empty without one.
std::string CurrentLibraryCode() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

}  // namespace

TabLayout::TabLayout(Variant variant) : variant_(variant) {
    // The table offsets apply on top of this: a default of 500 becomes 400 here, and an offset of
    // -50 then gives a minimum of 350.
    if (variant == Variant::kOrder || variant == Variant::kInvoice || variant == Variant::kAdmin) defaultHeight_ -= 100;
}

const std::vector<TabLayout::Command> &TabLayout::Commands(Variant variant) {
    switch (variant) {
    case Variant::kOrder: return kOrder;
    case Variant::kInvoice: return kInvoice;
    case Variant::kAdmin: return kAdmin;
    default: return kNone;
    }
}

// Asking for command 9 on an empty list adds ten entries, 0 to 9, each with the default panes and
// height 0, which AtLeast treats as nothing stored. The command must not be negative, as it
// becomes an index; ShowCommand turns such values away first. A call that grows the list can
// invalidate references returned earlier.
PaneEntry &TabLayout::Entry(int command) {
    while (int(entries_.size()) <= command) entries_.push_back({upperDefault_, lowerDefault_, 0});
    return entries_[size_t(command)];
}

UiWindow *TabLayout::View(const std::string &class_name) const {
    auto it = views_.find(class_name);
    return it == views_.end() ? nullptr : it->second;
}

UiWindow *TabLayout::MakeView(const std::string &class_name, int row, int height) {
    // Row and height matter only when the view is first made; a later call gets the existing
    // window unchanged.
    if (UiWindow *made = View(class_name)) return made;
    if (!splitter_) return nullptr;
    std::unique_ptr<UiWindow> view = MakePurveyorView(class_name);
    if (!view) return nullptr;
    // This has to precede the std::move below, which leaves the local pointer null.
    if (auto *form = dynamic_cast<ABaseFormView *>(view.get())) form->SetPaneStack(this);
    int index = splitter_->CreatePaneView(row, 0, std::move(view), height);
    if (index < 0) return nullptr;
    UiWindow *made = splitter_->GetView(index);
    // The splitter owns the window and the map holds a plain pointer. It is entered only after the
    // pane was created, so a failed attempt leaves no trace and the next call tries again.
    views_[class_name] = made;
    return made;
}

// Makes or reuses both windows, fills the command's entry and links the two. When the upper view
// can't be made it returns before touching the entry's panes or height, so the caller decides what
// the entry shows.
bool TabLayout::MakePair(const Command &command) {
    PaneEntry &entry = Entry(command.command);
    // With a default of 400 and an offset of -50 the minimum is 350: a stored 0 gives 350, a
    // stored 420 stays.
    int height = command.rule == Rule::kFull ? kFullHeight : AtLeast(entry.height, defaultHeight_ + command.offset);
    UiWindow *upper = MakeView(command.upper, 0, height);
    if (!upper) return false;
    UiWindow *lower = command.lower ? MakeView(command.lower, 1, kLowerHeight) : nullptr;
    // Looked up again because the first reference would dangle if making the views had added
    // entries.
    PaneEntry &again = Entry(command.command);
    again.view = upper;
    // Three cases: the lower view was made; one is named but could not be made, so the default
    // pane stands in; none is named, and null marks a single view.
    again.companion = lower ? lower : (command.lower ? lowerDefault_ : nullptr);
    again.height = height;
    // Paired views know each other.
    if (auto *list = dynamic_cast<ItemsList *>(upper)) {
        // dynamic_cast of a null pointer yields null, so a missing lower view reaches the list as
        // null and replaces any earlier link. The casts go by the window's real type, which lets
        // pairs of all commands run through the same steps.
        auto *expand = dynamic_cast<ItemExpand *>(lower);
        list->SetExpandView(expand);
        if (expand) expand->SetListView(list);
    }
    if (auto *linked = dynamic_cast<OrderDisplayLinked *>(upper))
        linked->SetExpandView(dynamic_cast<OrderShowExpand *>(lower));
    if (auto *linked = dynamic_cast<LowerViewLinked *>(upper)) linked->SetLowerView(lower);
    if (auto *list = dynamic_cast<DocTriggerList *>(upper)) {
        auto *expand = dynamic_cast<DocTriggerListExpand *>(lower);
        list->SetExpandView(expand);
        if (expand) expand->SetListView(list);
    }
    if (auto *paired = dynamic_cast<PairedUpperView *>(upper)) paired->LinkLowerView(lower);
    return true;
}

// Hands the current record to views that were made earlier. ShowCommand runs it on reused views as
// well, since the current order or library may have changed since they were made. Without settings
// the views are left as they are.
void TabLayout::DoExtraWork(int command) {
    const PurveyorSettings *context = CurrentPurveyorSettings();
    if (!context) return;
    const PurveyorSettings &s = *context;
    if (variant_ == Variant::kOrder) {
        switch (command) {
        case 1:
            // The cast also covers a different class registered under this name: it gives null and
            // the step is skipped.
            if (auto *view = dynamic_cast<OrderShowExpand *>(View("OrderShowExpand")))
                view->ShowOrder(s.library, s.orderDocument, s.orderSequence);
            break;
        case 2:
            if (auto *view = dynamic_cast<CurrentOrderView *>(View("OrderBudget")))
                view->SetOrder(s.orderDocument, s.orderSequence);
            break;
        case 6:
            if (auto *view = dynamic_cast<BibInfo *>(View("BibInfo"))) view->SetRecord(s.library, s.orderDocument);
            break;
        case 9:
            if (auto *view = dynamic_cast<DocTriggerList *>(View("DocTriggerList")))
                view->SetRecord(s.library, s.orderDocument);
            break;
        default: break;
        }
    } else if (variant_ == Variant::kAdmin && command == 6) {
        if (auto *view = dynamic_cast<TriggersList *>(View("TriggersList"))) view->SetLibrary(s.library);
    }
}

void TabLayout::ShowCopies(bool create_only) {
    const PurveyorSettings *context = CurrentPurveyorSettings();
    bool serial = context && context->orderKind == "S";
    const Command &pair = serial ? kSerialCopies : kItemCopies;
    PaneEntry &entry = Entry(kCopiesCommand);
    // Copied before MakePair, which overwrites entry.height by the general rule. For a serial
    // order with default 400 and a stored height of 250, MakePair writes 400, while the serial
    // rule below accepts 250 because it lies between 200 and 400.
    int stored = entry.height;
    // The entry holds the pair of the last kind shown: the other kind's pair takes its place.
    if (MakePair(pair)) {
        PaneEntry &shown = Entry(kCopiesCommand);
        // The item pair has a minimum instead of a range: with default 400 the same stored 250
        // becomes 420.
        shown.height = serial ? SerialCopiesHeight(stored, defaultHeight_) : AtLeast(stored, defaultHeight_ + 20);
        // The order page's copies list the order's subscriptions.
        if (auto *paired = dynamic_cast<PairedUpperView *>(shown.view)) paired->SetListMode(1);
        if (auto *list = dynamic_cast<ItemsList *>(shown.view)) {
            const PurveyorSettings *s = context;
            // Document 0 or sequence -1 means there is no current order. The list then gets an
            // empty record, so it does not stay on the order set before.
            if (s && s->HasLibrary() && s->orderDocument != 0 && s->orderSequence != -1)
                list->SetOrderRecord(s->library, s->orderDocument, 0, s->orderNumber);
            else
                list->SetOrderRecord("", 0, 0, "");
        }
    } else {
        // The entry may still hold the other kind's pair, as MakePair failed without changing it.
        // Resetting both panes keeps that pair from being shown for this order.
        PaneEntry &shown = Entry(kCopiesCommand);
        shown.view = upperDefault_;
        shown.companion = lowerDefault_;
        shown.height = serial ? SerialCopiesHeight(stored, defaultHeight_) : AtLeast(stored, defaultHeight_ + 20);
    }
    if (!create_only) ShowPane(kCopiesCommand);
}

void TabLayout::ShowCommand(int command, bool create_only) {
    if (command < 0) return;
    if (variant_ == Variant::kOrder && command == kCopiesCommand) {
        ShowCopies(create_only);
        return;
    }
    if (const Command *c = Find(Commands(variant_), command)) {
        PaneEntry &entry = Entry(command);
        // An entry still on the default upper pane counts as not made, so each activation tries
        // MakePair again and picks up a maker registered in the meantime.
        bool made = entry.view && entry.view != upperDefault_;
        if (made || MakePair(*c)) {
            PaneEntry &e = Entry(command);
            // Needed for reused pairs, which skip MakePair: the entry's present height is held to
            // the minimum again, and a kFull command returns to the full height.
            e.height = c->rule == Rule::kFull ? kFullHeight : AtLeast(e.height, defaultHeight_ + c->offset);
            DoExtraWork(command);
        }
    }
    if (!create_only) ShowPane(command);
}

// ---- The order-index page ----

int IndexPaneStack::PairHeight(int entry) {
    int stored = Entry(entry).height;
    return stored > 0 && stored >= defaultHeight_ ? stored : defaultHeight_;
}

void IndexPaneStack::CreateIndexPair(int entry) {
    // The pair is made once. A later call does nothing, even for another entry number, while a
    // failed attempt leaves index_ null and is repeated on the next call.
    if (index_ || !splitter_) return;
    int height = PairHeight(entry);
    UiWindow *upper = MakeView("IndexList", 0, height);
    if (!upper) return;
    splitter_->ShowViewOf(upper);
    index_ = dynamic_cast<IndexList *>(upper);
    // Made directly and not through MakeView, which keeps one window per class name: the second
    // pair would otherwise get this pair's order display. As a result View("OrderShowExpand") does
    // not find either of the two.
    int index = splitter_->CreatePaneView(1, 0, std::make_unique<OrderShowExpand>(), 200);
    index_order_ = index >= 0 ? dynamic_cast<OrderShowExpand *>(splitter_->GetView(index)) : nullptr;
    if (index_order_) index_order_->SetPaneStack(this);
    if (index_) index_->SetOrderView(index_order_);
    PaneEntry &e = Entry(entry);
    e.view = upper;
    // Without a lower view the default pane becomes the companion, and the list was given null as
    // its order view above.
    e.companion = index_order_ ? static_cast<UiWindow *>(index_order_) : lowerDefault_;
    e.height = height;
}

void IndexPaneStack::CreateNewCandidatesPair(int entry) {
    if (new_can_ || !splitter_) return;
    int height = PairHeight(entry);
    UiWindow *upper = MakeView("NewCanIndexList", 0, height);
    if (!upper) return;
    splitter_->ShowViewOf(upper);
    // Kept as a plain UiWindow because the concrete class is known here only by its registered
    // name; linking and counting go through the OrderDisplayLinked and LineCountedView interfaces.
    new_can_ = upper;
    int index = splitter_->CreatePaneView(1, 0, std::make_unique<OrderShowExpand>(), 200);
    new_can_order_ = index >= 0 ? splitter_->GetView(index) : nullptr;
    if (auto *form = dynamic_cast<ABaseFormView *>(new_can_order_)) form->SetPaneStack(this);
    if (auto *linked = dynamic_cast<OrderDisplayLinked *>(upper))
        linked->SetExpandView(dynamic_cast<OrderShowExpand *>(new_can_order_));
    PaneEntry &e = Entry(entry);
    e.view = upper;
    e.companion = new_can_order_ ? new_can_order_ : lowerDefault_;
    e.height = height;
}

void IndexPaneStack::ShowIndex(int entry, bool keep_hidden) {
    CreateIndexPair(entry);
    // Set on each call, also when the page stays hidden, so a list made earlier follows a change
    // of library.
    if (index_) index_->SetLibrary(CurrentLibraryCode());
    if (!keep_hidden) ShowPane(entry);
}

void IndexPaneStack::ShowNewCandidates(int entry, bool keep_hidden) {
    CreateNewCandidatesPair(entry);
    if (!keep_hidden) ShowPane(entry);
}

void IndexPaneStack::SearchIndex(const std::string &flag, const std::string &code, const std::string &text,
                                 const std::string &further) {
    // Makes the pair without showing the pane; bringing it up is left to ShowIndex or ShowCommand.
    // When the list can't be made the search is dropped.
    CreateIndexPair(1);
    if (!index_) return;
    // The library has to be set before Preset, which starts the search.
    index_->SetLibrary(CurrentLibraryCode());
    index_->Preset(flag.c_str(), code.c_str(), text.c_str(), further.c_str());
}

int IndexPaneStack::CountNewCandidates() const {
    // The list's own count (placeholders of pages not fetched included) once it is there; a
    // view without one: the lines of its list control 6398.
    if (!new_can_) return 0;
    if (auto *counted = dynamic_cast<LineCountedView *>(new_can_)) return counted->GetLineCount();
    for (UiWindow *child : new_can_->Children())
        if (child->Id() == 6398) return int(child->Items().size());
    // A view with neither the interface nor that control counts as 0 lines, the same as no view.
    return 0;
}

void IndexPaneStack::ShowCommand(int command, bool create_only) {
    // Replaces the table lookup of the base class, whose table for this variant is empty.
    // create_only passes through as keep_hidden: the pair is made and only the final ShowPane is
    // left out.
    if (command == 1) ShowIndex(1, create_only);
    else if (command == 2) ShowNewCandidates(2, create_only);
    else if (!create_only) ShowPane(command);
}
