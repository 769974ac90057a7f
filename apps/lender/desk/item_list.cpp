// The items of the current item's record (item_list.h).
#include "apps/lender/desk/item_list.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/lender/desk/due_dates.h"
#include "apps/lender/desk/hold_creation.h"
#include "apps/lender/desk/item_views.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "client/controls/buttons.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/common_requests.h"
#include "client/shared/rfid_reader.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"

namespace {

// Guards the button handlers: a command for a missing, disabled or hidden button is ignored, which
// keeps the conditions set in OnSelChange in force.
bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }
LenderContext *context() { return CurrentLenderContext(); }
std::string library() { return context() ? context()->library : std::string(); }
// 0 stands for no context.
int32_t document() { return context() ? context()->docNumber : 0; }

// Null without a frame or a reader. It is asked for anew on each use and not kept, so no pointer
// outlives the frame.
RfidReader *rfid() {
    LenderMainFrame *frame = CurrentLenderFrame();
    return frame ? frame->Rfid() : nullptr;
}
bool rfidActive() { return rfid() && rfid()->IsEnabled(); }

// A C0414 reply that carries a list: 0, 91 and 92.
bool listed(int code) { return code == 0 || code == 91 || code == 92; }

// The code table's texts, fetched under the wait; a failure leaves the list empty (not shown).
std::vector<ItemList::SortCode> fetchSorts(const std::string &lib, const char *table) {
    // The caller can't tell a failed reading from an empty table: both give no codes, and the sort
    // type then becomes an empty string.
    std::vector<ItemList::SortCode> codes;
    RequestC0104 &texts = *RequestC0104::Instance();
    RequestResult out;
    ServerWaitScope wait;
    texts.ListTexts(out, lib, table, "", true);
    wait.End();
    if (out.error_code != 0) return codes;
    for (const RequestC0104::TextRow &row : texts.TextRows()) codes.push_back({row.code, row.description});
    return codes;
}

// The codes must match exactly, with case and blanks counting.
bool hasCode(const std::vector<ItemList::SortCode> &codes, const std::string &code) {
    for (const auto &c : codes)
        if (c.code == code) return true;
    return false;
}

}  // namespace

ItemList::ItemList() : ABaseFormView("ItemList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    for (int id : {kHoldReq, kClaimReturn, kLost, kRecall, kItemSlip, kPushItem, kRefresh, kRfid})
        Controls().AddButton(id);
    Controls().AddCheck(kFilter);
    Controls().AddStatic(kSortCaption, 0);
    Controls().AddCombo(kSort);
}

void ItemList::OnInitialUpdate() {
    // Asked before the base call so that the set-up below runs once.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (UiWindow *w = Item(kRfid)) w->Show(rfidActive());
    // The list takes its rows from the C0414 request itself. ShowList only creates empty lines,
    // and their text arrives when the rows are fetched.
    if (AListBox *list = GetAListBox(kList)) list->SetLineSource(RequestC0414::Instance());
}

void ItemList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kHoldReq, kClaimReturn, kLost, kRecall, kItemSlip, kPushItem, kRefresh, kRfid})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // The switch stays at the left; the sort types' caption goes with their combo at the right.
    r.AddToResizer(this, kFilter, ANCHOR_LEFT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSortCaption, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSort, ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

// Without an item the page, the sort choices and the detail are emptied. With one, the switch and
// the sort combo are set from the context first, because LoadList builds its request from the same
// values.
void ItemList::Refresh() {
    EnableForm(1);
    LenderContext *c = context();
    if (!c || !c->IsItemLoaded()) {
        if (AListBox *list = GetAListBox(kList)) list->ClearLines();
        // The next item starts again with filter type 1, and FillSorts replaces the empty sort
        // types by the first code of each table.
        if (c) {
            c->filterType = 1;
            c->itemSortType.clear();
            c->loanSortType.clear();
        }
        if (VembaComboBox *combo = GetComboBox(kSort)) combo->ClearEntries();
        key_ = {};
        EnableForm(0);
        if (expand_) expand_->ClearItem();
        return;
    }
    if (UiWindow *w = Item(kFilter)) w->SetCheck(c->filterType != 1 ? 1 : 0);
    // The two sort tables depend on the library alone, so going from item to item within one
    // library asks Server for them only once.
    if (!sortsFetched_ || sortLibrary_ != c->library) {
        itemSorts_ = fetchSorts(c->library, "ITEM-SORT-TYPE");
        loanSorts_ = fetchSorts(c->library, "LOAN-SORT-TYPE");
        sortLibrary_ = c->library;
        sortsFetched_ = true;
    }
    FillSorts();
    if (LoadList(c->itemSequence) == 0) ShowList(RequestC0414::Instance()->LineNumber() - 1);
}

// Checks both sort types but fills the combo for the active filter only. It must run before
// LoadList, which sends the sort type as it stands in the context.
void ItemList::FillSorts() {
    LenderContext *c = context();
    if (!c) return;
    // A saved sort type the table no longer has gives way to its first code.
    if (!hasCode(itemSorts_, c->itemSortType)) c->itemSortType = itemSorts_.empty() ? "" : itemSorts_[0].code;
    if (!hasCode(loanSorts_, c->loanSortType)) c->loanSortType = loanSorts_.empty() ? "" : loanSorts_[0].code;
    VembaComboBox *combo = GetComboBox(kSort);
    if (!combo) return;
    combo->ClearEntries();
    // Filter type 1 sorts by the item table, any other by the loan table. Each keeps its own
    // choice, so switching the filter back and forth does not lose it.
    const bool items = c->filterType == 1;
    const std::vector<SortCode> &codes = items ? itemSorts_ : loanSorts_;
    const std::string &current = items ? c->itemSortType : c->loanSortType;
    // Stays -1, no selection, only when the table is empty, since the current type was made to
    // match one of its codes above.
    int selected = -1;
    for (size_t i = 0; i < codes.size(); ++i) {
        combo->AddEntry(codes[i].text, codes[i].code, nullptr, 0);
        if (codes[i].code == current) selected = int(i);
    }
    combo->SetSelection(selected);
}

// Sends the request for the given item and filter. The answer is 0 for all three codes that carry
// a list, so callers need not know 91 and 92; -1 means no context, and any other value is an error
// already shown.
int ItemList::LoadList(int32_t itemSequence) {
    LenderContext *c = context();
    if (!c) return -1;
    RequestC0414 &items = *RequestC0414::Instance();
    items.Setup(c->filterType, c->library, c->filterType == 1 ? c->itemSortType : c->loanSortType, c->docNumber,
                itemSequence);
    RequestResult out;
    ServerWaitScope wait;
    items.ClearParams(out, 0, 0);
    wait.End();
    LastRequestResult = out;
    if (!listed(out.error_code)) {
        KeepAndShowRequestResult(this, out);
        return out.error_code;
    }
    return 0;
}

void ItemList::ShowList(int index) {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    RequestC0414 &items = *RequestC0414::Instance();
    list->ClearLines();
    list->SetLineSource(&items);
    // One empty line per item of the whole list, so the count and the scroll range are right
    // before the texts have been fetched.
    list->FillEmptyLines(items.TotalLines());
    if (items.first_line && *items.first_line) list->SetCaptionLine(items.first_line);
    if (list->Count() > 0) {
        // An index outside the list falls back to the first row: a reply line of 0 arrives here as
        // -1 and selects index 0.
        list->SetSelection(index >= 0 && index < list->Count() ? index : 0);
        // The selected line is fetched so that its key is there.
        list->FetchRowsAround(list->Selection());
    }
    OnSelChange();
}

// Everything that depends on the chosen row is settled here: the key, the context's current item,
// the buttons, the item bar and the detail. ShowList calls it after each refill, and the list's
// selection notice calls it for the user's choice.
void ItemList::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    const int line = list ? list->Selection() : -1;
    const bool selected = line >= 0 && line < list->Count();
    if (selected && list->IsEmptyLine(line)) {
        // A line not fetched yet: the current item and the buttons stay.
        key_ = {};
        return;
    }
    LenderContext *c = context();
    if (selected) {
        std::string text;
        list->GetLineKey(&text, line);
        ParseLenderItemKey(&key_, text.c_str());
        // Makes the row the current item. It must run before the item bar is set below, because
        // the bar takes its key and text from the context.
        if (c) c->LoadItem(this, c->library, c->docNumber, key_.item_sequence);
    } else {
        key_ = {};
    }
    // The list has no line popup of its own to close: nothing is sent to it.
    for (int id : {kHoldReq, kPushItem, kItemSlip})
        if (UiWindow *w = Item(id)) w->Enable(selected);
    // Claim return needs the flag with the character 'A', and lost needs the flag with anything
    // but 'L'. A row with 'A' therefore enables both buttons, one with 'L' neither, and a row
    // without the flag neither.
    if (UiWindow *w = Item(kClaimReturn)) w->Enable(selected && key_.flag && key_.flag_char == 'A');
    if (UiWindow *w = Item(kLost)) w->Enable(selected && key_.flag && key_.flag_char != 'L');
    // Needs a row and an active reader; the button was already hidden at the start when no reader
    // was active.
    if (UiWindow *w = Item(kRfid)) w->Enable(selected && rfidActive());
    // Recall keeps its state without a selection.
    if (selected)
        if (UiWindow *w = Item(kRecall)) w->Enable(key_.flag);
    SetOverviewText("", nullptr, 0);
    // The item bar shows the item now current (the page itself is not refreshed again).
    if (LenderMainFrame *frame = CurrentLenderFrame(); frame && c && selected)
        frame->ItemBar().SetEditTexts(c->itemKey, c->itemBarText);
    // Without a selection the detail is left alone here; Refresh clears it when there is no item.
    if (expand_ && selected) expand_->ShowItem(document(), key_.item_sequence);
}

// Sends the sequence of the selected item, so the reply names that item's line under the present
// order and the selection follows the item, not the row number.
void ItemList::Reload() {
    if (LoadList(key_.item_sequence) == 0) ShowList(RequestC0414::Instance()->LineNumber() - 1);
}

void ItemList::OnHoldReq() {
    // Sequence 0 means that no row key is held, as after choosing a line that is not fetched yet.
    if (!usable(Item(kHoldReq)) || key_.item_sequence == 0) return;
    RunCreateItemHold(this, document(), key_.item_sequence);
}

void ItemList::OnClaimReturn() {
    // The condition of the button is tested again on the key itself, so the request goes out only
    // for a row marked 'A'.
    if (!usable(Item(kClaimReturn)) || key_.flag_char != 'A') return;
    if (ShowMessage(this, "ConfirmClaimReturn", "") != 1) return;
    const std::string lib = library();
    const int32_t doc = document(), seq = key_.item_sequence;
    // A result other than 0 ends the step with the list unchanged. After success the reload brings
    // the row's new state, which in turn resets the buttons.
    if (CallServer(this, [&](RequestResult &out) { RequestC0423::Instance()->Claim(out, lib, doc, seq); }) != 0)
        return;
    Reload();
}

void ItemList::OnLost() {
    // An item already marked 'L' is not offered again.
    if (!usable(Item(kLost)) || key_.flag_char == 'L') return;
    // Only the answer 1 from the dialog leads to a reload; any other leaves the list as it is.
    if (RunItemLost(this, library(), document(), key_.item_sequence) == 1) Reload();
}

void ItemList::OnRecall() {
    if (!usable(Item(kRecall))) return;
    // As with lost items, the list is read again only when the dialog answers 1.
    if (RunRecallDates(this, document(), key_.item_sequence) == 1) Reload();
}

void ItemList::OnItemSlip() {
    if (!usable(Item(kItemSlip))) return;
    const std::string lib = library();
    const int32_t doc = document(), seq = key_.item_sequence;
    // Without a print utility the request still goes out, with default parameters, and nothing is
    // printed here. The printout must be selected before its parameters are read.
    PrintUtility *print = LenderPrintUtility();
    RequestPrintParams params;
    if (print) {
        print->SelectPrintoutParams("ItemSlip");
        params = LenderPrintParams(*print);
    }
    RequestC0449 &slip = *RequestC0449::Instance();
    if (CallServer(this, [&](RequestResult &out) { slip.Print(out, lib, doc, seq, params); }) != 0) return;
    // An empty file name means there is nothing to fetch.
    if (print && !slip.PrintFile().empty()) print->FetchAndPrint(lib, slip.PrintFile(), true);
}

void ItemList::OnPushItem() {
    if (!usable(Item(kPushItem))) return;
    // Hands the item over and leaves the list alone.
    DdePushItemToRegistrar(this, library(), document(), key_.item_sequence);
}

void ItemList::OnRefresh() {
    if (!usable(Item(kRefresh))) return;
    Reload();
}

void ItemList::OnRfid() {
    if (!usable(Item(kRfid))) return;
    // The reader is fetched again and tested, since the button state alone does not prove that it
    // is there.
    if (RfidReader *r = rfid()) r->InitItemLabel(library(), document(), key_.item_sequence);
}

// Checked gives filter type 2, unchecked 1. FillSorts comes before Reload so that the combo and
// the request both use the sort type belonging to the new filter.
void ItemList::OnFilter() {
    LenderContext *c = context();
    UiWindow *box = Item(kFilter);
    if (!c || !box) return;
    c->filterType = box->Check() ? 2 : 1;
    FillSorts();
    Reload();
}

void ItemList::OnSortChange() {
    LenderContext *c = context();
    VembaComboBox *combo = GetComboBox(kSort);
    if (!c || !combo) return;
    const int at = combo->Selection();
    // Guards against no selection (-1) and an index past the entries before the entry is read.
    if (at < 0 || at >= int(combo->Entries().size())) return;
    // The entry's value is the code, its text the description shown. The code is stored in the
    // sort type of the active filter only, where LoadList picks it up.
    const std::string code = combo->Entries()[size_t(at)].value;
    (c->filterType == 1 ? c->itemSortType : c->loanSortType) = code;
    Reload();
}

bool ItemList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kSort && code == UI_CBN_SELCHANGE) {
        OnSortChange();
        return true;
    }
    if (id == kFilter && (code == UI_BN_CLICKED || code == 1135)) {
        OnFilter();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kHoldReq: OnHoldReq(); return true;
        case kClaimReturn: OnClaimReturn(); return true;
        case kLost: OnLost(); return true;
        case kRecall: OnRecall(); return true;
        case kItemSlip: OnItemSlip(); return true;
        case kPushItem: OnPushItem(); return true;
        case kRefresh: OnRefresh(); return true;
        case kRfid: OnRfid(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- One item of a record chosen ----

UtilItemList::UtilItemList(UiWindow *parent, int32_t *docNumber, int32_t *itemSequence, std::string *itemText,
                           int *status)
    : ABaseDialog(parent, "UtilItemList", kTemplate), docOut_(docNumber), sequenceOut_(itemSequence),
      textOut_(itemText) {
    // The caller may pass no status pointer; the answer then goes to a local variable, so the code
    // below can set it without a test.
    int dummy = 0;
    int &answer = status ? *status : dummy;
    answer = 0;
    if (textOut_) textOut_->clear();
    // A document number other than 0 is taken as given. With a null pointer or 0 the user is
    // asked, and leaving that dialog gives status 1.
    if (docNumber && *docNumber != 0) {
        docNumber_ = *docNumber;
    } else {
        long number = 0;
        if (AskNumber(parent, "DocNoDialog", &number, 9) != 1) {
            answer = 1;
            return;
        }
        docNumber_ = int32_t(number);
    }
    const std::string lib = library();
    sorts_ = fetchSorts(lib, "ITEM-SORT-TYPE");
    const LenderContext *c = context();
    // The order used on the item page is taken over if the table has it, otherwise the table's
    // first code. With an empty table the sort type stays as it was initialised.
    if (c && hasCode(sorts_, c->itemSortType))
        sortType_ = c->itemSortType.substr(0, 20);
    else if (!sorts_.empty())
        sortType_ = sorts_[0].code.substr(0, 20);
    RequestC0414 &items = *RequestC0414::Instance();
    // Filter type 1 is fixed here, which is why only the item sort table is fetched. A missing
    // sequence pointer sends 0.
    items.Setup(1, lib, sortType_, docNumber_, itemSequence ? *itemSequence : 0);
    RequestResult out;
    ServerWaitScope wait;
    items.ClearParams(out, 0, 0);
    wait.End();
    LastRequestResult = out;
    if (!listed(out.error_code)) {
        KeepAndShowRequestResult(parent, out);
        answer = out.error_code;
        return;
    }
    // The number is put into the message because the user may have typed it a moment ago.
    if (items.TotalLines() < 1) {
        ShowMessage(parent, "ItemListEmpty", "ld", {MessageArg(long(docNumber_))});
        answer = 1;
        return;
    }
    // Reached only when there is at least one item. The early returns above leave the dialog
    // without controls, so it must not be opened when the status is not 0.
    AddControl(kItems, std::make_unique<AListBox>(this, kItems, false, true), BDLG_ALISTBOX);
    AddControl(kDescription, std::make_unique<AListBox>(this, kDescription, false, true), BDLG_ALISTBOX);
    Controls().AddStatic(kSortCaption, 0);
    Controls().AddCombo(kSort);
    for (int id : {int(IDCANCEL), kHelpButton, kOk})
        Controls().AddButton(id);
}

std::string UtilItemList::ItemText(int32_t docNumber, const std::string &key) {
    // The barcode takes up to 30 characters from position 15 of the line key, with trailing blanks
    // cut. If none is left, document and sequence stand in: document 1234 and a key starting
    // "000010" give "000001234-000010".
    std::string barcode = key.size() > 15 ? key.substr(15, 30) : std::string();
    while (!barcode.empty() && barcode.back() == ' ') barcode.pop_back();
    if (!barcode.empty()) return barcode;
    char text[40];
    std::snprintf(text, sizeof text, "%09ld-%.6s", long(docNumber), key.substr(0, 6).c_str());
    return text;
}

// Shows what the constructor's request brought and sends no new list request of its own. The sort
// combo, the title rows and the items are filled first, and the selection comes last because it
// needs the lines to exist.
bool UtilItemList::OnInitDialog() {
    bool result = ABaseDialog::OnInitDialog();
    // Off until SelectReplyLine finds a selected line.
    if (UiWindow *ok = Item(kOk)) ok->Enable(false);
    if (VembaComboBox *combo = GetComboBox(kSort)) {
        combo->ClearEntries();
        // Starts at the first entry and moves to the one matching the sort type; with no codes it
        // is -1.
        int selected = sorts_.empty() ? -1 : 0;
        for (size_t i = 0; i < sorts_.size(); ++i) {
            combo->AddEntry(sorts_[i].text, sorts_[i].code, nullptr, 0);
            if (sorts_[i].code == sortType_) selected = int(i);
        }
        combo->SetSelection(selected);
    }
    RequestC0414 &items = *RequestC0414::Instance();
    if (AListBox *rows = GetAListBox(kDescription)) {
        const std::vector<std::string> &title = items.TitleLines();
        rows->ClearLines();
        if (!title.empty()) rows->SetCaptionLine(title[0]);
        for (size_t i = 1; i < title.size(); ++i) rows->AddLine(title[i]);
    }
    if (AListBox *list = GetAListBox(kItems)) {
        list->ClearLines();
        list->SetLineSource(&items);
        list->FillEmptyLines(items.TotalLines());
        if (items.first_line && *items.first_line) list->SetCaptionLine(items.first_line);
    }
    SelectReplyLine();
    return result;
}

// Used after the first filling and after each new order. The reply's line number counts from 1, so
// 1 selects index 0; a number outside the list changes no selection, and OK then follows whatever
// selection the list has.
void UtilItemList::SelectReplyLine() {
    AListBox *list = GetAListBox(kItems);
    if (!list) return;
    const int line = RequestC0414::Instance()->LineNumber() - 1;
    if (line >= 0 && line < list->Count()) {
        list->SetSelection(line);
        // Fetched at once because OnOK accepts no line whose text, and with it the key, is still
        // empty.
        list->FetchRowsAround(line);
    }
    if (UiWindow *ok = Item(kOk)) ok->Enable(list->Selection() >= 0);
}

// Reads the list again in the chosen order while keeping the selected item: its sequence goes into
// the request, and the reply names its new line.
void UtilItemList::OnSortChange() {
    VembaComboBox *combo = GetComboBox(kSort);
    AListBox *list = GetAListBox(kItems);
    if (!combo || !list) return;
    const int at = combo->Selection();
    if (at < 0 || at >= int(combo->Entries().size())) return;
    sortType_ = combo->Entries()[size_t(at)].value.substr(0, 20);
    // Stored in the context too, so the item page and the next opening of this dialog start with
    // the same order.
    if (LenderContext *c = context()) c->itemSortType = sortType_;
    int32_t sequence = 0;
    if (list->Selection() >= 0 && !list->IsEmptyLine(list->Selection())) {
        std::string key;
        list->GetLineKey(&key, list->Selection());
        // The first six characters of the key are the item sequence, with leading zeros: "000120"
        // gives 120. Without a fetched selection it stays 0.
        sequence = std::atoi(key.substr(0, 6).c_str());
    }
    RequestC0414 &items = *RequestC0414::Instance();
    items.Setup(1, library(), sortType_, docNumber_, sequence);
    RequestResult out;
    ServerWaitScope wait;
    items.ClearParams(out, 0, 0);
    wait.End();
    LastRequestResult = out;
    if (!listed(out.error_code)) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    list->ClearLines();
    // The line source was set when the dialog opened and is the same request, so only the number
    // of empty lines has to be renewed.
    list->FillEmptyLines(items.TotalLines());
    SelectReplyLine();
}

void UtilItemList::OnOK() {
    AListBox *list = GetAListBox(kItems);
    // A double click comes here as well, past the state of the OK button, so the selection is
    // tested again.
    if (!list || list->Selection() < 0 || list->IsEmptyLine(list->Selection())) return;
    std::string key;
    list->GetLineKey(&key, list->Selection());
    // The caller's document and sequence are written only here, so they keep their values when the
    // dialog is cancelled. Each pointer may be null. The text was already emptied in the
    // constructor.
    if (docOut_) *docOut_ = docNumber_;
    if (sequenceOut_) *sequenceOut_ = std::atoi(key.substr(0, 6).c_str());
    if (textOut_) *textOut_ = ItemText(docNumber_, key).substr(0, 30);
    EndDialog(IDOK);
}

bool UtilItemList::OnCommand(int id, int code) {
    if (id == kOk && code == UI_BN_CLICKED) {
        OnOK();
        return true;
    }
    if (id == kItems && code == UI_LBN_DBLCLK) {
        OnOK();
        return true;
    }
    if (id == kItems && code == UI_LBN_SELCHANGE) {
        AListBox *list = GetAListBox(kItems);
        // The user's choice only switches OK; nothing is loaded into the context until the caller
        // uses the result.
        if (UiWindow *ok = Item(kOk)) ok->Enable(list && list->Selection() >= 0);
        return true;
    }
    if (id == kSort && code == UI_CBN_SELCHANGE) {
        OnSortChange();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int RunUtilItemList(UiWindow *parent, int32_t *docNumber, int32_t *itemSequence, std::string *itemText) {
    int status = 0;
    UtilItemList dialog(parent, docNumber, itemSequence, itemText, &status);
    // The constructor does the asking and the first request, so its status decides whether there
    // is a dialog to open. The caller gets 1 for a chosen item and 2 for a failed start, an empty
    // list or Cancel alike.
    if (status != 0) return 2;
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}
