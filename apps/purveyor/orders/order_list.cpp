// The order list (order_list.h).
#include "apps/purveyor/orders/order_list.h"

#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_trees.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "apps/purveyor/orders/order_form.h"
#include "client/controls/list_box.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/deletion_requests.h"
#include "client/shared/acquisition_requests.h"
#include "client/text/messages.h"

namespace {

// The handlers test their button themselves, so a command that arrives while it is disabled or
// hidden does nothing.
bool usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

PurveyorSettings *settings() { return CurrentPurveyorSettings(); }
// Without settings the library is "" and the title 0, so callers need no null test of their own.
std::string library() { return settings() ? settings()->library : ""; }
int32_t currentTitle() { return settings() ? settings()->orderDocument : 0; }

void activatePaneRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

// Without a print utility the selection comes back empty, and the callers still send their request
// with it.
PrintSelection selectPrintout(const std::string &printout) {
    PrintUtility *print = PurveyorPrintUtility();
    if (!print) return {};
    print->SelectPrintoutParams(printout);
    return print->Selection();
}

// Copies the print number and ten printer entries into the form the deletion request takes; both
// arrays must hold ten.
RequestPrintChoice choiceOf(const PrintSelection &s) {
    RequestPrintChoice choice;
    choice.print_id = s.number;
    for (size_t i = 0; i < 10; ++i) choice.setup[i] = s.printers[i];
    return choice;
}

void fetchAndPrint(const std::string &lib, const std::string &file) {
    if (PrintUtility *print = PurveyorPrintUtility()) print->FetchAndPrint(lib, file, true);
}

}  // namespace

OrderList::OrderList() : ABaseFormView("OrderList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kNew, kDuplicate, kDelete, kPrint, kSend}) Controls().AddButton(id);
}

// The links go both ways: the list drives the form and the form can reach the list. A view of
// another class leaves form_ null, which is why each use tests it.
void OrderList::SetLowerView(UiWindow *view) {
    form_ = dynamic_cast<OrderForm *>(view);
    if (form_) form_->SetListView(this);
}

AListBox *OrderList::List() { return GetAListBox(kList); }

void OrderList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) {
        list->SetLineSource(RequestC0502::Instance());
        list->ClearLines();
    }
}

void OrderList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDuplicate, kDelete, kPrint, kSend}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// A positive sequence asks for the page with that order; anything else is sent as 0, without a
// position.
bool OrderList::Load(int32_t sequence) {
    RequestC0502 &request = *RequestC0502::Instance();
    request.SetOrder(library(), currentTitle(), sequence > 0 ? sequence : 0);
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    if (out.error_code != 0 && !request.PageTaken()) {
        KeepAndShowRequestResult(this, out);
        // Cleared before ClearAll, whose OnSelChange reads the title from these settings and
        // writes the current order back.
        if (PurveyorSettings *s = settings()) s->ClearOrder();
        ClearAll();
        return false;
    }
    FillFromSource();
    return true;
}

// Takes over the page the shared request holds. Its line number counts from 1, so 4 selects index
// 3, and a number outside the list selects the first line.
void OrderList::FillFromSource() {
    RequestC0502 &request = *RequestC0502::Instance();
    AListBox *list = List();
    if (!list) return;
    list->AttachLineSource(&request);
    if (request.first_line) list->SetCaptionLine(request.first_line);
    int line = request.LineNumber() - 1;
    if (line < 0 || line >= list->Count()) line = 0;
    if (list->Count() > 0) {
        list->SetSelection(line);
        // The selected order is fetched as the list would on painting it.
        if (list->IsEmptyLine(line)) list->FetchRowsAround(line);
    }
    // OnSelChange turns back at a line not yet fetched, so the row had to be fetched above for the
    // form to show the order.
    OnSelChange();
}

void OrderList::Refresh() {
    EnableForm(1);
    const PurveyorSettings *s = settings();
    if (!s || !s->HasLibrary() || s->orderDocument == 0) {
        ClearAll();
        return;
    }
    // kNone is turned into 0 because Load would take any positive number for a position.
    Load(s->orderSequence == PurveyorSettings::kNone ? 0 : s->orderSequence);
}

// The lines go first, so OnSelChange finds a count of 0 and takes its branch for no order. That
// branch still calls ShowOrder, so the form is blanked after it.
void OrderList::ClearAll() {
    if (AListBox *list = List()) list->ClearLines();
    OnSelChange();
    EnableForm(0);
    if (form_) form_->ClearForm();
}

// Passes the selection on in a fixed order: key_, then the settings, then the tree and the form,
// so that both are called when the current order is already set.
void OrderList::OnSelChange() {
    AListBox *list = List();
    const int count = list ? list->Count() : 0;
    const int selected = list ? list->Selection() : -1;
    auto enableFour = [this](bool on) {
        for (int id : {kDelete, kPrint, kSend, kDuplicate})
            if (UiWindow *w = Item(id)) w->Enable(on);
    };
    if (UiWindow *w = Item(kNew)) w->Enable(true);
    // The list has lines but no readable selection. The four buttons that need an order go off,
    // while the key, the settings and the form keep the previous order.
    if (count > 0 && (selected < 0 || selected >= count || list->IsEmptyLine(selected))) {
        enableFour(false);
        return;
    }
    PurveyorSettings *s = settings();
    if (count > 0) {
        enableFour(true);
        std::string text;
        list->GetLineKey(&text, selected);
        ParseOrderLineKey(&key_, text.c_str());
        if (s) s->SetCurrentOrder(key_.doc_number, key_.order_sequence);
    } else {
        enableFour(false);
        ParseOrderLineKey(&key_, nullptr);
        // The title stays current without an order, so a new order can still be made for it.
        if (s && s->HasLibrary()) s->SetCurrentOrder(currentTitle(), PurveyorSettings::kNone);
    }
    SetOverviewText("", nullptr, 0);
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame())
        if (OrderTree *tree = frame->GetOrderTree()) tree->RefreshItems();
    if (form_) form_->ShowOrder(key_);
}

// Blanks all rows and fetches those around the selection again, which drops outdated contents. A
// selection past the end moves to the last line: 5 of 4 lines becomes 3. With no lines left,
// OnSelChange clears the key. Callers pass a selection of 0 or more.
void OrderList::Refill(int lines, int select) {
    AListBox *list = List();
    if (!list) return;
    list->FillEmptyLines(lines);
    if (lines > 0) {
        if (select >= lines) select = lines - 1;
        list->SetSelection(select);
        list->FetchRowsAround(select);
    }
    OnSelChange();
}

// The count stays the same and only the contents are read again; without a selection the first
// line is taken.
void OrderList::ReloadKeepingSelection() {
    AListBox *list = List();
    if (!list || list->Count() == 0) return;
    Refill(list->Count(), list->Selection() < 0 ? 0 : list->Selection());
}

// Gives control back to the list after the form has locked it. A positive sequence reloads at that
// order. Otherwise the lines stay, and OnSelChange puts the selected order back into the form.
void OrderList::ReloadAt(int32_t sequence) {
    activatePaneRow(0);
    EnableForm(1);
    if (sequence > 0) {
        if (!Load(sequence)) return;
    } else {
        OnSelChange();
    }
    if (UiApp *app = CurrentUi())
        if (AListBox *list = List()) app->SetFocus(list);
}

void OrderList::OnNew() {
    if (!usable(Item(kNew)) || !form_) return;
    // With a pending order open in the form the list is locked, so no other order can be selected
    // over it. ReloadAt or Refresh unlocks it.
    if (form_->NewOrder() == 1) EnableForm(0);
}

void OrderList::OnDuplicate() {
    if (!usable(Item(kDuplicate)) || !form_) return;
    if (form_->DuplicateOrder(key_) == 1) EnableForm(0);
}

// Deletes in up to two requests. When the check reports nothing, the order counts as deleted by
// that request alone; otherwise each finding is put to the user and the deletion is then forced.
void OrderList::OnDelete() {
    if (!usable(Item(kDelete)) || key_.doc_number == 0) return;
    if (::ShowMessage(this, "DeleteConfirmation", "") == 2) return;
    // Chosen before the first request, because both the check and the forced deletion carry it.
    const RequestPrintChoice choice = choiceOf(selectPrintout("OrderDelete"));
    const std::string lib = library();
    RequestC0516 &request = *RequestC0516::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.SingleCheck(out, lib, key_.doc_number, key_.order_sequence, choice);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The findings are copied out before SingleForce uses the same request object again.
    const struct {
        bool reported;
        const char *question;
    } kinds[] = {{request.HasInvoices(), "DeleteOrderHasInvoices"},
                 {request.HasArrivals(), "DeleteOrderHasArrivals"},
                 {request.ItemsArrived(), "DeleteOrderHasItems"},
                 {request.HasClaims(), "DeleteOrderHasClaims"}};
    bool any = false;
    for (const auto &k : kinds) {
        if (!k.reported) continue;
        any = true;
        // An order with invoices and claims brings two questions, and answer 2 to either stops
        // before anything is forced.
        if (::ShowMessage(this, k.question, "") == 2) return;
    }
    if (any) {
        ServerWaitScope wait;
        request.SingleForce(out, lib, key_.doc_number, key_.order_sequence, choice);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
    }
    fetchAndPrint(lib, request.FileName());
    AListBox *list = List();
    // One line fewer than before: 5 lines become 4 with the first selected, and a single line
    // leaves the list empty.
    const int lines = list ? list->Count() - 1 : 0;
    Refill(lines > 0 ? lines : 0, 0);
}

void OrderList::OnPrint() {
    if (!usable(Item(kPrint))) return;
    std::string type;
    PrintTypeDialog dialog(this, &type);
    if (dialog.DoModal(this) != IDOK) return;
    if (type == "S") {
        SendLetter();
        return;
    }
    // "S" has left above; "I" prints the order information and any other type the cancellation.
    const bool info = type == "I";
    const PrintSelection selection = selectPrintout(info ? "OrderInfo" : "OrderCancel");
    RequestC0508 &request = *RequestC0508::Instance();
    RequestResult out;
    ServerWaitScope wait;
    if (info) request.PrintInfo(out, library(), key_.doc_number, key_.order_sequence, selection);
    else request.PrintCancel(out, library(), key_.doc_number, key_.order_sequence, selection);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    fetchAndPrint(library(), request.print_file_name);
    // Reached after a successful print only, whereas SendLetter reloads whatever the outcome.
    ReloadKeepingSelection();
}

void OrderList::OnSend() {
    if (!usable(Item(kSend))) return;
    SendLetter();
}

// Shared by the Send button and type "S" of the print dialog.
void OrderList::SendLetter() {
    const PrintSelection selection = selectPrintout("OrderLetter");
    RequestC0508 &request = *RequestC0508::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.PrintVendor(out, library(), key_.doc_number, key_.order_sequence, selection);
    wait.End();
    if (out.error_code == 0) fetchAndPrint(library(), request.print_file_name);
    else if (out.error_code == kSentByEdi) ::ShowMessage(this, "EDIPrint", "");
    else KeepAndShowRequestResult(this, out);
    ReloadKeepingSelection();
}

bool OrderList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        case kPrint: OnPrint(); return true;
        case kSend: OnSend(); return true;
        default: break;
        }
    }
    // Whatever is not handled here, other list notifications included, goes to the base class.
    return ABaseFormView::OnCommand(id, code);
}
