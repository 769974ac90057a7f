/*
 * Keeps the items of a record, subscription or order in a paged list and starts the actions on the
 * selected one. One of the three record setters stores the key and the mode, Refresh checks it,
 * LoadItems sends it through the shared RequestC0122 object, and FillList builds the rows from the
 * reply left there. FillList ends in OnSelection, which turns the selected row into current_, the
 * key the item actions work with, and tells notify_ and expand_. After a change the list is loaded
 * again, not patched row by row.
 */
#include "client/shared/items_list.h"

#include <cstdio>

#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/shared/bind_list.h"
#include "client/shared/global_changes.h"
#include "client/shared/item_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/record_requests.h"
#include "client/shared/rfid_reader.h"
#include "client/text/messages.h"

namespace {

// Replacements for three dialogs; where a member is empty, the handler runs the built-in one.
ItemsListDialogs dialogs;
constexpr int kPageLines = 40; // lines of a page of Server's item list

struct SortSettings {
    const char *table, *key, *fallback;
};
// By sort mode: 1 items, 2 serials.
const SortSettings kSorts[] = {{"ITEM-SORT-TYPE", "ItemSortType", "ITEM"},
                               {"SERIAL-SORT-TYPE", "SerialSortType", "SERIAL"}};

// Only mode 2 takes the serial settings; any other value gets the item settings, so the index
// stays within the table.
const SortSettings &sortOf(int mode) { return kSorts[mode == 2 ? 1 : 0]; }

// The click handlers ask this themselves because OnCommand calls them without looking at the
// button's state.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

} // namespace

void SetItemsListDialogs(ItemsListDialogs d) { dialogs = std::move(d); }

ItemsList::ItemsList() : ABaseFormView("ItemsList", kTemplate) {
    ReadSortType();
    rfid_ = std::make_unique<RfidReader>();
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kNew, kDuplicate, kDelete, kLabel, kGlobalChanges, kBindDiscard, kCompletedVol, kRefresh, kRfid})
        Controls().AddButton(id);
    Controls().AddStatic(kSortLabel, 0);
    // The table comes with the record (SetRecord and the others).
    Controls().AddExpandCombo(kSortType, nullptr, "", nullptr, 1, 0);
}

ItemsList::~ItemsList() {
    // The user's choice is stored here and not at each change, under the key of the sort mode in
    // force.
    WriteProgramZadIviSetting(kSection, sortOf(sort_mode_).key, sort_type_.c_str());
}

void ItemsList::ReadSortType() {
    const SortSettings &s = sortOf(sort_mode_);
    // Room for 20 characters and the terminator, as many as C0122's sort type field takes.
    char value[21] = "";
    ReadProgramZadIviSetting(kSection, s.key, s.fallback, value, sizeof value, 0, false);
    sort_type_ = value;
}

void ItemsList::SetSortMode(int mode) {
    // Without this check a second record of the same kind would read the setting again and lose a
    // sort type the user has picked, since that is written only on destruction.
    if (mode == sort_mode_)
        return;
    sort_mode_ = mode;
    ReadSortType();
}

void ItemsList::SetRecord(const std::string &library, int32_t document, int32_t position_item) {
    library_ = library.substr(0, 5);
    document_ = document;
    position_item_ = position_item;
    // A plain record clears what the other two modes need, so nothing of the last order or
    // subscription stays behind.
    order_number_.clear();
    copy_sequence_ = 0;
    mode_ = 0;
    SetSortMode(1);
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) combo->SetTable(sortOf(1).table);
}

void ItemsList::SetOrderRecord(const std::string &library, int32_t document, int32_t position_item,
                               const std::string &order_number) {
    // SetRecord goes first because it empties the order number and sets mode 0.
    SetRecord(library, document, position_item);
    order_number_ = order_number.substr(0, 30);
    mode_ = 2;
}

void ItemsList::SetSubscriptionRecord(const std::string &library, int32_t document, int32_t copy_sequence) {
    library_ = library.substr(0, 5);
    document_ = document;
    copy_sequence_ = copy_sequence;
    position_item_ = 0;
    order_number_.clear();
    mode_ = 1;
    SetSortMode(2);
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) combo->SetTable(sortOf(2).table);
}

void ItemsList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    if (AListBox *list = GetAListBox(kList))
        list->SetLineSource(RequestC0122::Instance());
    if (!rfid_->IsEnabled())
        if (UiWindow *rfid = Item(kRfid)) rfid->Show(false);
}

void ItemsList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDuplicate, kDelete, kLabel, kGlobalChanges, kBindDiscard, kCompletedVol, kRefresh, kRfid})
        r.AddToResizer(this, id, ANCHOR_RIGHT);
    r.AddToResizer(this, kSortLabel, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSortType, ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

void ItemsList::Refresh() {
    EnableForm(1);
    // Besides library and document, mode 1 needs a copy sequence and mode 2 an order number. An
    // incomplete key empties the view without a request.
    bool complete = document_ != 0 && !library_.empty() && (mode_ != 1 || copy_sequence_ != 0) &&
                    (mode_ != 2 || !order_number_.empty());
    if (!complete) {
        ClearView();
        return;
    }
    AExpand_Combo *combo = GetExpandCombo(kSortType);
    // The combo's source is tied to the library, so it is set only when that changes. ClearView
    // empties shown_library_ along with the combo, which makes the next complete Refresh set it
    // again.
    if (combo != nullptr && library_ != shown_library_) {
        combo->SetSource(nullptr, library_.c_str());
        shown_library_ = library_;
    }
    if (combo != nullptr)
        combo->SelectCode(sort_type_);
    if (LoadItems(position_item_) == 0)
        FillList();
}

int ItemsList::LoadItems(int32_t position_item) {
    RequestC0122 &items = *RequestC0122::Instance();
    if (mode_ == 1)
        items.SetSubscriptionParams(library_, sort_type_, document_, position_item, copy_sequence_);
    else if (mode_ == 2)
        items.SetOrderParams(library_, sort_type_, document_, position_item, order_number_);
    else
        items.SetParams(library_, sort_type_, document_, position_item);
    RequestResult out;
    ServerWaitScope wait;
    // Start 0 and count 0 ask for the page that holds position_item. The reply stays in the shared
    // request, so FillList has to run before another C0122 call replaces it.
    items.ClearParams(out, 0, 0);
    // Ended before a failure is shown, so that the message does not come up inside the wait.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return out.error_code;
    }
    return 0;
}

void ItemsList::FillList() {
    AListBox *list = GetAListBox(kList);
    if (list == nullptr)
        return;
    RequestC0122 &items = *RequestC0122::Instance();
    list->ClearLines();
    list->SetLineSource(&items);
    // One empty row for each item of the whole list gives every item its row number before its
    // text is there.
    list->FillEmptyLines(items.Total());
    list->SetCaptionLine(items.Caption());
    int line = items.LineNumber() - 1;
    // The reply's page is the one that holds the positioned line (pages of 40 from the first
    // line): its lines take their places, so that the pane shows the positioned item.
    const int start = line > 0 ? line / kPageLines * kPageLines : 0;
    for (int i = 0; i < items.line_count && start + i < list->Count(); ++i) {
        const char *text = items.lines[i];
        if (text == nullptr || *text == 0)
            continue;
        // Delete and insert swap one row for another, so the count stays at the total and the
        // later rows keep their numbers.
        list->DeleteLine(start + i);
        list->InsertLine(text, start + i);
    }
    if (line >= 0 && line < list->Count())
        list->SetSelection(line);
    // Called directly, so that current_ and the buttons follow the new list even when no row was
    // selected above.
    OnSelection();
}

void ItemsList::ReloadAndFill() {
    if (LoadItems(position_item_) == 0)
        FillList();
}

void ItemsList::ClearView() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) combo->ClearEntries();
    shown_library_.clear();
    current_ = ItemKey{};
    EnableForm(0);
    if (expand_ != nullptr)
        expand_->Clear();
}

ItemKey ItemsList::BaseKey() const {
    // The item sequence stays 0, which makes this the key of the list and not of an item: OnNew
    // passes it on like that, while OnSelection adds the sequence. snprintf cuts a text that is
    // too long and still terminates it.
    ItemKey key{};
    std::snprintf(key.library, sizeof key.library, "%s", library_.c_str());
    key.doc_number = document_;
    key.mode = mode_;
    if (mode_ == 1)
        key.copy_sequence = copy_sequence_;
    if (mode_ == 2)
        std::snprintf(key.order_number, sizeof key.order_number, "%s", order_number_.c_str());
    return key;
}

void ItemsList::OnSelection() {
    AListBox *list = GetAListBox(kList);
    int line = list != nullptr ? list->Selection() : -1;
    if (line < 0) {
        current_ = ItemKey{};
        if (notify_) notify_(0, nullptr, 0, 0, 0, 0);
    } else if (list->IsEmptyLine(line)) {
        current_ = ItemKey{};
        return;
    } else {
        std::string key;
        list->GetLineKey(&key, line);
        ItemKey parsed{};
        ParseItemKey(&parsed, key.c_str());
        // Only the item sequence is taken from the row; library, document, mode and the order or
        // copy data come from the view, so the key names the list it was picked from.
        current_ = BaseKey();
        current_.item_sequence = parsed.item_sequence;
        if (notify_) notify_(0, &current_, current_.item_sequence, 0, 0, 0);
    }
    UpdateButtons();
    if (expand_ != nullptr)
        expand_->ShowItem(current_);
}

void ItemsList::UpdateButtons() {
    AListBox *list = GetAListBox(kList);
    bool selected = list != nullptr && list->Count() > 0 && list->Selection() >= 0;
    if (UiWindow *b = Item(kNew)) b->Enable(true);
    // These act on one item and need a selected row; New works on an empty list too.
    for (int id : {kDuplicate, kDelete, kLabel, kGlobalChanges, kBindDiscard})
        if (UiWindow *b = Item(id)) b->Enable(selected);
    if (UiWindow *b = Item(kRfid)) {
        b->Show(rfid_->IsEnabled());
        b->Enable(selected && rfid_->IsEnabled());
    }
}

void ItemsList::FocusList() {
    UiApp *app = CurrentUi();
    if (AListBox *list = GetAListBox(kList); app != nullptr && list != nullptr)
        app->SetFocus(list);
}

void ItemsList::OnItemChanged(int32_t item_sequence) {
    UiApp *app = CurrentUi();
    if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, 0);
    EnableForm(1);
    // 0 needs no request: the rows stay, and the selected one is announced again now that the form
    // is enabled. Another value loads the page that holds that item, while position_item_ keeps
    // its value for later reloads.
    if (item_sequence == 0) {
        FocusList();
        OnSelection();
        return;
    }
    if (LoadItems(item_sequence) == 0)
        FillList();
}

bool ItemsList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelection();
        return true;
    }
    if (id == kSortType && code == UI_CBN_SELCHANGE) {
        OnSortChanged();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        case kLabel: OnLabel(); return true;
        case kGlobalChanges: OnGlobalChanges(); return true;
        case kBindDiscard: OnBind(); return true;
        case kCompletedVol: OnCompletedVolumes(); return true;
        case kRfid: OnRfid(); return true;
        case kRefresh:
            if (usable(Item(kRefresh))) ReloadAndFill();
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

void ItemsList::OnSortChanged() {
    if (document_ == 0 || library_.empty())
        return;
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) {
        std::string code;
        combo->GetSelectedText(&code);
        sort_type_ = code.substr(0, 20);
    }
    ReloadAndFill();
}

void ItemsList::OnNew() {
    if (!usable(Item(kNew)) || expand_ == nullptr)
        return;
    // Once expand_ has accepted the new item, the list is disabled; OnItemChanged or a Refresh
    // enables it again.
    if (expand_->NewItem(BaseKey()))
        EnableForm(0);
}

void ItemsList::OnDuplicate() {
    if (!usable(Item(kDuplicate)) || expand_ == nullptr)
        return;
    if (expand_->DuplicateItem(current_))
        EnableForm(0);
}

void ItemsList::OnDelete() {
    if (!usable(Item(kDelete)))
        return;
    if (ShowMessage(this, "DeleteItemConfirmation", "") == 2)
        return;
    RequestC0138 &item = *RequestC0138::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // Delete is sent only if this check reports dependents and the user agrees to each warning.
    item.CheckDelete(out, current_.library, current_.doc_number, current_.item_sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (item.has_dependents) {
        // Dependents that block the deletion, then the ones the user may delete with.
        const struct {
            bool set;
            const char *message;
        } blocking[] = {{item.has_loans, "DeleteHasLoans"},
                        {item.has_claims, "DeleteHasClaims"},
                        {item.has_full_slot, "DeleteHasFullSlot"}},
          warnings[] = {{item.has_holds, "DeleteHasHolds"},
                        {item.has_photos, "DeleteHasPhotos"},
                        {item.has_short_term, "DeleteHasShortTerm"}};
        // Blocking ones come first: the first one set ends the deletion, so the user is not asked
        // about holds or photos in vain. Each warning that is set must then be answered with 1;
        // another answer stops before Delete is sent.
        for (const auto &b : blocking)
            if (b.set) {
                ShowMessage(this, b.message, "");
                return;
            }
        for (const auto &w : warnings)
            if (w.set && ShowMessage(this, w.message, "") != 1)
                return;
        ServerWaitScope wait;
        item.Delete(out, current_.library, current_.doc_number, current_.item_sequence);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
    }
    ReloadAndFill();
}

void ItemsList::OnLabel() {
    if (!usable(Item(kLabel)))
        return;
    if (print_ == nullptr) {
        // Server would write a label that nobody fetches.
        std::fprintf(stderr, "items list: no print utility, the item's label is not asked for\n");
        return;
    }
    // Has to come before Send, which passes on the selection made here.
    print_->SelectPrintoutParams("ItemLabel");
    RequestC0903 &label = *RequestC0903::Instance();
    RequestResult out;
    ServerWaitScope wait;
    label.Send(out, library_, document_, current_.item_sequence, print_->Selection());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    print_->FetchAndPrint(library_, label.print_file_name, true);
    FocusList();
}

void ItemsList::OnGlobalChanges() {
    if (!usable(Item(kGlobalChanges)))
        return;
    const int changed = dialogs.global_changes
                            ? dialogs.global_changes(this, library_, document_, current_.item_sequence)
                            : RunGlobalChangesDialog(this, library_, document_, current_.item_sequence, nullptr, 0);
    // Any other result leaves the rows and the selection alone.
    if (changed == 1)
        ReloadAndFill();
}

void ItemsList::OnBind() {
    if (!usable(Item(kBindDiscard)))
        return;
    // Negative: the dialog's first request failed and it showed the error itself.
    const int ended = dialogs.bind_list ? dialogs.bind_list(this, library_, document_, current_.item_sequence)
                                        : RunBindListDialog(this, library_, document_, current_.item_sequence);
    if (ended >= 0)
        ReloadAndFill();
}

void ItemsList::OnCompletedVolumes() {
    if (!usable(Item(kCompletedVol)))
        return;
    if (dialogs.completed_volumes)
        dialogs.completed_volumes(this, library_, document_);
    else
        RunCompletedVolDialog(this, library_, document_);
}

void ItemsList::OnRfid() {
    if (!usable(Item(kRfid)))
        return;
    // current_ names an item here, because UpdateButtons enables this button only with a selected
    // row and an enabled reader.
    rfid_->InitItemLabel(library_, document_, current_.item_sequence);
    FocusList();
}
