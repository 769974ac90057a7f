// The invoice line form (invoice_line.h).
#include "apps/purveyor/invoices/invoice_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/invoices/invoice_amounts.h"
#include "apps/purveyor/invoices/invoice_items.h"
#include "apps/purveyor/invoices/invoice_support.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/frame/screen_tabs.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/text/messages.h"

using namespace purveyor;

namespace {

// Stays null until SetInvoiceBudgetDialogRunner is called; OnBudget then logs the dialog as not
// there and returns, with the line already saved.
InvoiceBudgetDialogRunner budgetDialog = nullptr;

// The form keeps no copy of the line: this one shared record is both the request that is sent and
// the reply that is shown. Code that holds a reference to it sees new contents after a further
// C0513 request or a Reset, so values needed later must be copied out first.
C0513Message &Line() { return RequestC0513::Instance()->Record().Msg(); }

// Accepts exactly one letter, Y or y. A longer setting such as "YES" counts as off because its
// second character is not the terminator.
bool ArrivalFlag(const char *key) {
    char value[8] = {};
    ReadProgramSetting("Arrival", key, "N", value, sizeof value, 0, false);
    return (value[0] == 'Y' || value[0] == 'y') && value[1] == '\0';
}

// A blank or unfilled field becomes an empty string, so the later comparisons with "S", "O", "C"
// or "P" simply fail for it.
std::string Letter(const char *field) { return field[0] && field[0] != ' ' ? std::string(1, field[0]) : ""; }

}  // namespace

void SetInvoiceBudgetDialogRunner(InvoiceBudgetDialogRunner runner) { budgetDialog = runner; }
InvoiceBudgetDialogRunner InvoiceBudgetDialog() { return budgetDialog; }

// The settings are read once here and hold for the life of the form. useVatCode_ decides which of
// the two VAT inputs is registered at all, so code that touches kVatCode or kVatPercent has to
// branch on it.
InvoiceLineExpand::InvoiceLineExpand() : ABaseFormView("InvoiceLineExpand", kTemplate) {
    useVatCode_ = InvoiceFlag("UseVATCode", "N");
    createArrival_ = InvoiceFlag("CreateArrival", "Y");
    subsDateCheck_ = InvoiceFlag("SubscriptionDateRangeCheck", "Y");
    char department[21] = {};
    ReadProgramSetting("Invoice", "ApprovalDep", "", department, sizeof department, 0, false);
    approvalDep_ = department;
    AddScreenTabCtrl(kTabs, 2);
    ControlTable &c = Controls();
    c.AddEdit(kVendor, 20);
    c.AddEdit(kInvoice, 30);
    for (int id : {kListed, kNet, kAdded, kTotal}) c.AddFloatEdit(id, 8, 2);
    c.AddFloatDisplay(kLocal, 8, 2);
    if (useVatCode_) c.AddExpandEdit(kVatCode, "", 5, 0, "VAT-CODE", nullptr, 0);
    else c.AddFloatEdit(kVatPercent, 2, 2);
    c.AddFloatEdit(kVatAmount, 12, 2);
    c.AddEdit(kUnits, 5);
    c.AddEdit(kNote, 200);
    c.AddRadio(kDebit);
    c.AddRadio(kCredit);
    c.AddDateEdit(kSubsFrom);
    c.AddDateEdit(kSubsTo);
    c.AddCheck(kCheckSubs);
    c.AddCheck(kComplete);
    c.AddExpandEdit(kType, "", 3, 0, "PURVEYOR_INVOICE_TYPE", nullptr, 1);
    c.AddExpandEdit(kStatus, "", 3, 0, "PURVEYOR_INVOICE_STATUS", nullptr, 1);
    c.AddExpandEdit(kCurrency, "", 3, 0, "VENDOR-CURRENCY-NAME", nullptr, 0);
    for (int id : {kInvoiceDate, kRecDate, kShipDate}) c.AddDateEdit(id);
    c.AddExpandEdit(kApprovalDep, "", 20, 0, "PURVEYOR_APPROVAL_DEPARTMENT", nullptr, 1);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    for (int id : {int(IDOK), kRefresh, kBudget, int(IDCANCEL)}) c.AddButton(id);
    SetUpdateCaption(IDOK);
    // OK and Cancel become the linked controls: EditLine enables them at once, while ShowLine
    // disables them before loading and arms them after the fields are filled.
    LinkControls(0, IDOK, -1);
    LinkControls(0, IDCANCEL, -1);
}

// A form has one owner at a time, so setting one kind drops the other. ownerKind_ is 1 for the
// invoice's list, 2 for the order lines and 0 for none; with 0, OnOK does nothing and NotifyOwner
// tells nobody.
void InvoiceLineExpand::SetListView(InvoiceLineItems *list) {
    list_ = list;
    orderLines_ = nullptr;
    ownerKind_ = list ? 1 : 0;
}

void InvoiceLineExpand::SetOrderLinesView(InvoiceLineOwner *view) {
    orderLines_ = view;
    list_ = nullptr;
    ownerKind_ = view ? 2 : 0;
}

void InvoiceLineExpand::OnInitialUpdate() {
    // Asked before the base call, so that the assignment of controls to screens and the clearing
    // below run on the first update and not again on later ones.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // These go on screen 0, the first tab, together with the label of whichever VAT input is in
    // use; the browser gets the second tab to itself.
    for (int id : {kVendor, kInvoice, kListed, kNet, kAdded, kTotal, kLocal, kVatAmount, kUnits, kNote, kDebit, kCredit,
                   kSubsFrom, kSubsTo, kCheckSubs, kComplete, kCurrency, useVatCode_ ? kVatCode : kVatPercent, int(IDOK),
                   kRefresh, kBudget, int(IDCANCEL), 6014, 6034, 6103, 6070, 6094, 6155, 6152,
                   useVatCode_ ? 6158 : 6156, 6157, 6083, 6115, 6231, 6235, 6194})
        SetControlState(id, 0);
    SetControlState(kBrowser, 1);
    for (int id : {useVatCode_ ? kVatPercent : kVatCode, useVatCode_ ? 6156 : 6158})
        if (Item(id)) SetControlState(id, -3);  // hidden on both screens
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kUnits, BDLG_NONE))) e->SetInputType(2);
    ShowScreen(0);
    // Ends with the form disabled. It stays so until ShowLine or EditLine enables it.
    ClearLine();
    ShowModeCaption(0, nullptr);
}

void InvoiceLineExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kBrowser, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(IDOK), kRefresh, kBudget, int(IDCANCEL)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // The strip goes round the browser while the form still has its template's size, so that the
    // browser's place the resizer keeps is measured from the template's edges, as its other
    // controls' are; made later, in a pane of another width, the browser would keep that
    // difference and reach past the form's right edge.
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
    // Pairs controls with the slot numbers of their data. The VAT code is added separately below
    // because that control is registered under its setting alone.
    const struct {
        int id, slot;
    } slots[] = {{kVendor, 1},      {kInvoice, 2},   {kListed, 6},    {kNet, 7},        {kTotal, 8},
                 {kUnits, 10},      {kNote, 11},     {kAdded, 16},    {kSubsFrom, 21},  {kSubsTo, 22},
                 {kCheckSubs, 23},  {kVatAmount, 25}, {kType, 32},    {kStatus, 33},    {kCurrency, 34},
                 {kInvoiceDate, 46}, {kRecDate, 47}, {kShipDate, 48}, {kApprovalDep, 49}};
    for (const auto &s : slots) SetSlotData(s.id, s.slot);
    if (useVatCode_) SetSlotData(kVatCode, 26);
}

// Shows a line for viewing. mode_ kShow matters later: Cancel then reloads the same key, and
// closing sends no delete. An empty library, vendor or invoice leaves the form cleared and
// disabled and gives false, as does a failed load.
bool InvoiceLineExpand::ShowLine(const purveyor::InvoiceLineKey &key) {
    EnableForm(1);
    key_ = key;
    mode_ = kShow;
    standalone_ = false;
    if (InvoiceLibrary().empty() || key.vendor.empty() || key.invoice.empty()) {
        ClearLine();
        return false;
    }
    // Disabled before the load and armed after it, so that filling the fields from the record does
    // not count as the user's change.
    DisableLinkedControls();
    for (int id : {kRefresh, kBudget})
        if (UiWindow *w = Item(id)) w->Enable(true);
    ShowModeCaption(1, nullptr);
    ShowAltText1(IDOK);
    if (!LoadLine("")) {
        ClearLine();
        return false;
    }
    ArmLinkedControls();
    return true;
}

bool InvoiceLineExpand::EditLine(const purveyor::InvoiceLineKey &key, bool standalone) {
    EnableForm(1);
    key_ = key;
    standalone_ = standalone;
    const std::string library = InvoiceLibrary();
    if (library.empty()) {
        ClearLine();
        return false;
    }
    EnableLinkedControls(1);
    for (int id : {kRefresh, kBudget})
        if (UiWindow *w = Item(id)) w->Enable(true);
    // The debit or credit letter proposed for a new line: D for a standalone line, otherwise the
    // letter in the invoice's header. LoadLine ignores it when the line already exists.
    std::string indicator = "D";
    if (!standalone) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0511::Instance()->Get(out, library, key.vendor, key.invoice);
        // The wait is ended by hand before the result is looked at, so that a message is not
        // opened while it still runs. The other requests in this form keep the same order.
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            ClearLine();
            return false;
        }
        indicator = Letter(RequestC0511::Instance()->Record().Msg().f103);
    }
    mode_ = kEdit;
    ShowModeCaption(2, "NewMode");
    ShowAltText2(IDOK);
    if (!LoadLine(indicator.c_str())) {
        ClearLine();
        return false;
    }
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // The selection remembered here is what OnCancelLine goes back to with
        // ApplyPendingSelection, so it has to be taken before the first tab is selected.
        tabs->RememberSelection();
        tabs->SelectTab(0);
    }
    ShowScreen(0);
    ActivatePurveyorPaneRow(1);
    return true;
}

// Fills the shared record and the fields for key_: the order first if there is one, then the
// stored line or a prefilled new one. False means a failure was already shown; both callers then
// clear the form.
bool InvoiceLineExpand::LoadLine(const char *defaultIndicator) {
    const std::string library = InvoiceLibrary();
    // What belonged to the former line is dropped first. A budget year left over here would be
    // sent with the new line's budget check, and the year question would be skipped.
    budgetYear_ = 0;
    yearChosen_ = false;
    orderType_.clear();
    arrivalStatus_.clear();
    added_ = 0;
    offerArrival_ = false;
    // Zero marks a new line for the rest of the form's work. SaveLine, ChooseBudgetYear and
    // DeleteCreatedLine decide by this value and not by key_.line, because OnOK raises it once the
    // line is settled.
    lineAtOpen_ = key_.line;
    // The currency list depends on vendor and library, so it gets them before an entry is picked
    // or shown.
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kCurrency, BDLG_NONE)))
        e->SetExpandTexts(key_.vendor.c_str(), library.c_str());
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE));
    int32_t toInvoice = 0;
    if (key_.docNumber != 0) {
        RequestC0506 &order = *RequestC0506::Instance();
        RequestResult out;
        ServerWaitScope wait;
        order.Order(out, library, key_.docNumber, key_.sequence);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return false;
        }
        const C0506Message &o = order.Record().Msg();
        orderType_ = Letter(o.order_type);
        arrivalStatus_ = Letter(o.arrival_permission);
        // Units still to be invoiced, used as the proposal for a new line. With 5 ordered and 3
        // invoiced it is 2; with 3 ordered and 5 invoiced the difference of -2 becomes 0.
        toInvoice = o.no_units - o.no_units_invoiced;
        if (toInvoice < 0) toInvoice = 0;
        // An arrival is offered when the setting allows it, the line is new, the order type is not
        // S and the arrival permission is not C. OnOK asks the question after the line is saved.
        offerArrival_ = createArrival_ && key_.line == 0 && orderType_ != "S" && arrivalStatus_ != "C";
        RequestC0504 &html = *RequestC0504::Instance();
        ServerWaitScope wait2;
        html.Html(out, library, key_.docNumber, key_.sequence);
        wait2.End();
        // A failure of the order's page is shown but does not stop the load: the browser is
        // emptied and the line can still be worked on.
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            if (browser) browser->LoadTabFile("");
        } else if (browser) {
            browser->LoadTabFile(html.info);
        }
    } else if (browser) {
        browser->LoadTabFile("");
    }
    // Must follow the order request, since the visibility of the subscription fields depends on
    // orderType_.
    UpdateControlStates();
    RequestC0513 &request = *RequestC0513::Instance();
    RequestResult out;
    if (key_.line != 0) {
        ServerWaitScope wait;
        request.Get(out, library, key_.vendor, key_.invoice, key_.line, false);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return false;
        }
    } else {
        // The reset removes the former line's number as well. If it stayed, SaveLine would replace
        // that line instead of creating a new one.
        request.Record().Reset();
        C0513Message &m = Line();
        SetField(m.vendor_code, 20, key_.vendor);
        SetField(m.invoice_number, 30, key_.invoice);
        m.doc_number = key_.docNumber;
        m.sequence = key_.sequence;
        SetField(m.line_200, 1, defaultIndicator ? defaultIndicator : "");
        SetField(m.extra_35, 20, approvalDep_);
        const bool subscription = orderType_ == "S" || orderType_ == "O";
        // The date check is preset for types S and O when the setting is on. ReadLineControls
        // later takes the value from the box, so the user can change it.
        SetField(m.line_210, 1, subscription && subsDateCheck_ ? "Y" : "N");
        if (key_.docNumber != 0) m.line_204 = toInvoice;
        ServerWaitScope wait;
        request.Correct(out, library, key_.vendor, key_.invoice, 0, false);
        wait.End();
        // Code 20 reports a field that was not accepted. A line just prefilled has no amounts
        // entered yet, so this is let through here and the form opens for the user to fill; other
        // codes end the load.
        if (out.error_code != 0 && out.error_code != 20) {
            KeepAndShowRequestResult(this, out);
            return false;
        }
    }
    // Completing the order is preset and allowed for types other than O and S. A line without an
    // order has an empty type and so falls on the allowed side too.
    const bool open = orderType_ != "O" && orderType_ != "S";
    PutCheck(*this, kComplete, open);
    if (UiWindow *w = Item(kComplete)) w->Enable(open);
    ShowLineRecord();
    // Done after ShowLineRecord, which writes these fields from the record and would overwrite the
    // entries picked here.
    if (key_.line == 0) {
        for (int id : {kType, kStatus})
            if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->PickEntry(0, false);
        if (standalone_)
            if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kCurrency, BDLG_NONE))) e->PickEntry(0, false);
    }
    return true;
}

// Decides from standalone_, key_ and orderType_ which fields can be seen, so LoadLine sets all
// three before calling it. Controls that the template does not have are skipped.
void InvoiceLineExpand::UpdateControlStates() {
    // Screen 0 shows a control, -3 hides it on every screen.
    auto place = [this](int id, bool shown) {
        if (Item(id)) SetControlState(id, shown ? 0 : -3);
    };
    // The standalone fields with their labels: on screen 0 for a standalone line, else hidden.
    for (int id : {kType, kStatus, kInvoiceDate, kRecDate, kShipDate, kApprovalDep, 6189, 6183, 6199, 6224, 6228, 6435})
        place(id, standalone_);
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kCurrency, BDLG_NONE))) e->SetReadOnly(!standalone_);
    for (int id : {kUnits, 6083}) place(id, key_.docNumber != 0);
    place(kComplete, key_.line == 0);
    const bool subscription = orderType_ == "S" || orderType_ == "O";
    for (int id : {kSubsFrom, kSubsTo, 6231, 6235, kCheckSubs}) place(id, subscription);
    // The screen is shown again so that the new states take effect. The tab the user is on is
    // kept; a negative tab number, meaning no selection, becomes screen 0.
    const AScreenTabCtrl *tabs = ScreenTabs();
    const int screen = tabs ? tabs->CurrentTab() : 0;
    ShowScreen(screen < 0 ? 0 : screen);
}

// The code field is made read-only, whereas the percent field and the amount are disabled
// outright.
void InvoiceLineExpand::SetVatEditable(bool on) {
    if (useVatCode_) {
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kVatCode, BDLG_NONE))) e->SetReadOnly(!on);
    } else if (UiWindow *w = Item(kVatPercent)) {
        w->Enable(on);
    }
    if (UiWindow *w = Item(kVatAmount)) w->Enable(on);
}

// Writes the shared record into the fields, after a load and after replies, also those that refuse
// a field. showing_ is held throughout: without it, setting the total or the percent would
// recalculate the VAT amount and so replace the one from the record.
void InvoiceLineExpand::ShowLineRecord() {
    showing_ = true;
    const C0513Message &m = Line();
    PutText(*this, kVendor, FieldText(m.vendor_code, 20));
    PutText(*this, kInvoice, FieldText(m.invoice_number, 30));
    PutNumber(*this, kListed, m.line_201);
    PutNumber(*this, kNet, m.line_202);
    PutNumber(*this, kTotal, m.line_203);
    PutNumber(*this, kLocal, m.line_206);
    // The added amount is derived from net and total and kept in added_, from where
    // CheckAmountsBalanced takes it.
    added_ = ShownAddedAmount(m.line_202, m.line_203);
    PutNumber(*this, kAdded, added_);
    // A standalone line has its currency in the header part of the record, other lines in the
    // line's own field.
    PutText(*this, kCurrency, standalone_ ? FieldText(m.header_104, 3) : FieldText(m.currency, 3));
    char units[16];
    std::snprintf(units, sizeof units, "%ld", long(m.line_204));
    PutText(*this, kUnits, units);
    PutText(*this, kNote, FieldText(m.line_205, 200));
    PutDate(*this, kSubsFrom, m.line_211);
    PutDate(*this, kSubsTo, m.line_212);
    PutCheck(*this, kCheckSubs, m.line_210[0] == 'Y');
    // Anything other than D shows as credit, so one of the two buttons is set even for a blank
    // letter.
    const bool debit = m.line_200[0] == 'D';
    PutCheck(*this, kDebit, debit);
    PutCheck(*this, kCredit, !debit);
    PutText(*this, kType, FieldText(m.header_101, 3));
    PutText(*this, kStatus, FieldText(m.header_102, 3));
    PutDate(*this, kInvoiceDate, m.header_111);
    PutDate(*this, kRecDate, m.header_112);
    PutDate(*this, kShipDate, m.header_113);
    PutText(*this, kApprovalDep, FieldText(m.extra_35, 20));
    PutNumber(*this, kVatAmount, m.line_209);
    if (useVatCode_) PutText(*this, kVatCode, FieldText(m.extra_17, 5));
    else PutNumber(*this, kVatPercent, 0);
    SetVatEditable(standalone_ || m.header_122[0] == 'Y');
    showing_ = false;
}

// Moves the fields into the shared record before a request. The line number and the order's
// numbers are not touched, so what the last reply set there stays valid.
void InvoiceLineExpand::ReadLineControls() {
    C0513Message &m = Line();
    m.line_201 = NumberIn(*this, kListed);
    // The order is net, added, total, the same as in CheckAmountsBalanced. CompleteLineAmounts may
    // change the three, so the record and added_ take them afterwards and not straight from the
    // fields.
    LineAmounts a{NumberIn(*this, kNet), NumberIn(*this, kAdded), NumberIn(*this, kTotal)};
    m.line_209 = NumberIn(*this, kVatAmount);
    if (useVatCode_) SetField(m.extra_17, 5, TextIn(*this, kVatCode));
    CompleteLineAmounts(a);
    m.line_202 = a.net;
    m.line_203 = a.total;
    added_ = a.added;
    // At most five characters are converted, so the result cannot exceed 99999 and fits the field;
    // an empty text gives 0.
    m.line_204 = int32_t(std::atol(TextIn(*this, kUnits).substr(0, 5).c_str()));
    SetField(m.line_205, 200, TextIn(*this, kNote));
    // The remainder keeps the number within eight digits, which the fixed field can hold, and the
    // format pads with zeros: 0 becomes 00000000.
    std::snprintf(m.line_211, sizeof m.line_211, "%08ld", DateIn(*this, kSubsFrom) % 100000000L);
    std::snprintf(m.line_212, sizeof m.line_212, "%08ld", DateIn(*this, kSubsTo) % 100000000L);
    SetField(m.line_200, 1, CheckedIn(*this, kDebit) ? "D" : "C");
    SetField(m.line_210, 1, CheckedIn(*this, kCheckSubs) ? "Y" : "N");
    // Only a new line can complete the order. For a line that existed when it was opened the box
    // is hidden and N is sent whatever it holds.
    SetField(m.line_207, 1, lineAtOpen_ != 0 ? "N" : CheckedIn(*this, kComplete) ? "Y" : "N");
    std::snprintf(m.header_111, sizeof m.header_111, "%08ld", DateIn(*this, kInvoiceDate) % 100000000L);
    std::snprintf(m.header_112, sizeof m.header_112, "%08ld", DateIn(*this, kRecDate) % 100000000L);
    std::snprintf(m.header_113, sizeof m.header_113, "%08ld", DateIn(*this, kShipDate) % 100000000L);
    SetField(m.header_101, 3, TextIn(*this, kType));
    SetField(m.header_102, 3, TextIn(*this, kStatus));
    SetField(m.header_104, 3, TextIn(*this, kCurrency));
    SetField(m.extra_35, 20, TextIn(*this, kApprovalDep));
}

// Works on the record and added_, not on the fields, so ReadLineControls has to run first.
bool InvoiceLineExpand::CheckAmountsBalanced() {
    const C0513Message &m = Line();
    if (LineAmountsBalanced({m.line_202, added_, m.line_203})) return true;
    ::ShowMessage(this, "AmountsNotBalanced", "");
    return false;
}

// Concerns the order-lines owner alone, which must be there and accept the order. The other kinds
// pass, so callers that need an owner test that themselves.
bool InvoiceLineExpand::OwnerCheck() { return ownerKind_ != 2 || (orderLines_ && orderLines_->CheckLineOrder()); }

// Has the server check and complete the entries and shows its reply, without going through
// SaveLine. The number in the record is sent rather than lineAtOpen_, so that a line created since
// opening is named correctly.
void InvoiceLineExpand::OnCorrect() {
    if (!OwnerCheck()) return;
    HideBubble();
    ReadLineControls();
    if (!CheckAmountsBalanced()) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0513::Instance()->Correct(out, InvoiceLibrary(), key_.vendor, key_.invoice, Line().line_number, standalone_);
    wait.End();
    if (out.error_code == 20) {
        // The reply is shown before the cursor goes to the refused field, so that the message
        // stands beside the values the server returned.
        ShowLineRecord();
        GoPosition(out.error_control_id, ReplyErrorText(out));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    ShowLineRecord();
}

// Settles the year for the budget check of a new line. Two or more years open the dialog, a single
// year is taken silently, and none gives 0. Cancelling returns false and leaves yearChosen_ unset,
// so the next attempt asks again; once chosen, Budget followed by OK asks only once.
bool InvoiceLineExpand::ChooseBudgetYear() {
    if (lineAtOpen_ != 0 || yearChosen_) return true;
    if (key_.docNumber != 0) {
        RequestC0524 &years = *RequestC0524::Instance();
        RequestResult out;
        ServerWaitScope wait;
        years.Send(out, InvoiceLibrary(), key_.docNumber, key_.sequence);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return false;
        }
        std::vector<int32_t> list;
        for (int32_t i = 0; i < years.YearCount(); ++i) list.push_back(years.Year(i));
        if (list.size() >= 2) {
            int32_t chosen = 0;
            BudgetYearDialog dialog(this, list.data(), int(list.size()), &chosen);
            if (dialog.DoModal(this) != IDOK) return false;
            budgetYear_ = chosen;
        } else {
            budgetYear_ = list.empty() ? 0 : list[0];
        }
    }
    yearChosen_ = true;
    return true;
}

// REPLACE of an existing line (with the confirmed REPLACE after "ConflictingObjectCode"), or
// NEW. *stopped: the user declined the conflict; nothing was stored by the confirmation.
RequestResult InvoiceLineExpand::SaveLine(bool *stopped) {
    *stopped = false;
    RequestC0513 &request = *RequestC0513::Instance();
    const std::string library = InvoiceLibrary();
    RequestResult out;
    if (lineAtOpen_ != 0 || Line().line_number != 0) {
        const int32_t line = lineAtOpen_ != 0 ? lineAtOpen_ : Line().line_number;
        ServerWaitScope wait;
        request.Replace(out, library, key_.vendor, key_.invoice, line, standalone_);
        wait.End();
        // The reply can succeed and still ask for confirmation by this flag. Answer 1 sends the
        // confirmed request, whose result then takes the place of the first.
        if (out.error_code == 0 && Line().extra_2[0] == 'Y') {
            if (::ShowMessage(this, "ConflictingObjectCode", "") != 1) {
                *stopped = true;
                return out;
            }
            ServerWaitScope wait;
            request.ReplaceConfirmed(out, library, key_.vendor, key_.invoice, line, standalone_);
        }
    } else {
        ServerWaitScope wait;
        request.New(out, library, key_.vendor, key_.invoice, standalone_);
    }
    return out;
}

// Checks the budget of a new line that is already stored, since the request names it by the number
// the save returned. Code 20 brings a list of messages for the error dialog; every failure is
// shown here, so callers need no message of their own.
bool InvoiceLineExpand::CheckNewLineBudget() {
    RequestC0533 &check = *RequestC0533::Instance();
    RequestResult out;
    ServerWaitScope wait;
    check.Check(out, InvoiceLibrary(), key_.vendor, key_.invoice, Line().line_number, budgetYear_);
    wait.End();
    if (out.error_code == 20) {
        std::vector<const char *> lines;
        for (int32_t i = 0; i < check.MessageCount(); ++i) lines.push_back(check.Message(i));
        RunErrorListDialog(this, "CreateInvBudgetErrors", lines.data(), int(lines.size()), true, true, false, false,
                           false);
        return false;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    return true;
}

// Shows at most one note. With RushNote on and the order marked rush, the rush message comes with
// or without its text; otherwise LibraryNote shows the note if there is one. When the order cannot
// be read no note appears, and the arrival goes on.
void InvoiceLineExpand::ShowArrivalNotes() {
    const bool rush = ArrivalFlag("RushNote"), library = ArrivalFlag("LibraryNote");
    if (!rush && !library) return;
    RequestC0503 &order = *RequestC0503::Instance();
    const std::string orderLibrary = InvoiceLibrary();
    if (CallServer(this, [&](RequestResult &out) {
            order.Get(out, orderLibrary, key_.docNumber, key_.sequence);
        }) != 0)
        return;
    const C0503Message &m = order.Record().Msg();
    const std::string note = FieldText(m.f114, sizeof m.f114);
    if (rush && m.f126[0] == 'Y') {
        if (!note.empty()) ::ShowMessage(this, "ArrivalRushNote", "s", {note});
        else ::ShowMessage(this, "ArrivalRushNoNote", "");
    } else if (library && !note.empty()) {
        ::ShowMessage(this, "ArrivalLibraryNote", "s", {note});
    }
}

// Registers the arrival of the units just invoiced. It reads the shared C0513 record, so it has to
// run after the save and before another line is loaded.
bool InvoiceLineExpand::OfferArrival() {
    const char *question = arrivalStatus_ == "P" ? "InvoiceCreateArrivalPartial" : "InvoiceCreateArrival";
    if (::ShowMessage(this, question, "") != 1) return true;
    const C0513Message &line = Line();
    if (line.line_204 == 0) return ::ShowMessage(this, "InvoiceCreateArrivalNoUnits", "") == 1;
    ShowArrivalNotes();
    const RequestPrintChoice choice = PrintChoiceOf(SelectPurveyorPrintout("ArrivalMessage"));
    RequestC0515 &arrival = *RequestC0515::Instance();
    arrival.Record().Reset();
    C0515Message &a = arrival.Record().Msg();
    // All units of the line count as arrived today: a line for 3 units gives an arrival of 3, with
    // today as both shipment and arrival date. A line with 0 units has already left above.
    a.no_units_arrived = line.line_204;
    const long today = ControlDates().TodayNumber();
    std::snprintf(a.shipment_date, sizeof a.shipment_date, "%08ld", today);
    std::snprintf(a.arrival_date, sizeof a.arrival_date, "%08ld", today);
    SetField(a.complete, 1, line.line_207[0] == 'Y' ? "Y" : "N");
    const std::string library = InvoiceLibrary();
    RequestResult out;
    ServerWaitScope wait;
    arrival.New(out, library, key_.docNumber, key_.sequence, &choice);
    wait.End();
    if (out.error_code != 0) return ::ShowMessage(this, "InvoiceCreateArrivalError", "") == 1;
    // The reply has filled the same record by now, so the print file named here is the server's.
    FetchAndPrintPurveyor(library, FieldText(a.prtfile, sizeof a.prtfile));
    return true;
}

// Saves the line in a fixed order: owner, amounts, order questions, budget year, save, then the
// alert and the budget questions, the arrival and the owner's notice. What stands before SaveLine
// can stop without a trace; what stands after it deals with a line that is already stored.
void InvoiceLineExpand::OnOK() {
    HideBubble();
    if (ownerKind_ == 1 && !list_) return;
    if (ownerKind_ == 2 && !OwnerCheck()) return;
    if (ownerKind_ == 0) return;
    ReadLineControls();
    if (!CheckAmountsBalanced()) return;
    // An existing line with an order has the order's status asked about again through the list.
    // The false leaves out the vendor question.
    if (ownerKind_ == 1 && lineAtOpen_ != 0 && key_.docNumber != 0 &&
        !list_->CheckOrderForInvoice(key_.docNumber, key_.sequence, false))
        return;
    if (!ChooseBudgetYear()) return;
    // Remembered now because lineAtOpen_ changes at the end, while the budget steps below still
    // need to know whether the line was new.
    const bool existed = lineAtOpen_ != 0;
    bool stopped = false;
    RequestResult out = SaveLine(&stopped);
    if (stopped) return;
    if (out.error_code == 20) {
        ShowLineRecord();
        GoPosition(out.error_control_id, ReplyErrorText(out));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The new line's number is kept at once, so that a later stop leaves a line that Cancel
    // and closing delete.
    const int32_t line = Line().line_number;
    // Copies, because the owner may load another line into this form while it is being told, and
    // that would change key_ under the references passed to it.
    const std::string vendor = key_.vendor, invoice = key_.invoice;
    const std::string alert = FieldText(Line().extra_26, sizeof Line().extra_26);
    if (!alert.empty() && ::ShowMessage(this, "InvoiceAlert", "s", {alert}) != 1) return;
    // Budget is judged in two ways. Existing lines and lines without an order go by flags in the
    // reply, a missing budget before an unbalanced one; a new line with an order goes through
    // CheckNewLineBudget instead.
    if (existed || key_.docNumber == 0) {
        const char *question = nullptr;
        if (Line().check_4[0] == 'Y') question = "InvoiceBudgetMissing";
        else if (Line().check_5[0] != 'Y') question = "InvoiceBudgetBalance";
        if (question && ::ShowMessage(this, question, "") != 1) {
            ShowLineRecord();
            // The line is saved: the owner is told, so that its list shows it.
            NotifyOwner(vendor, invoice, line);
            return;
        }
    }
    if (!existed && key_.docNumber != 0 && !CheckNewLineBudget()) return;
    // A declined arrival question stops the command, but the line is saved and checked: the
    // owner is told in any case, so that its list shows it.
    if (offerArrival_) OfferArrival();
    // Has to be set before the owner is told: if the owner closes or cancels the form in response,
    // DeleteCreatedLine would otherwise remove the line just saved.
    lineAtOpen_ = line;  // the line stays: Cancel and closing leave it
    NotifyOwner(vendor, invoice, line);
}

// The budget dialog needs a stored line, so the line is saved first. lineAtOpen_ is left alone: a
// new line stored here is still provisional, and Cancel or closing deletes it unless OK follows.
void InvoiceLineExpand::OnBudget() {
    if (!OwnerCheck()) return;
    HideBubble();
    ReadLineControls();
    // Comes after ReadLineControls, which set the field from the box. Opening the budget must not
    // complete the order; that is left to OK.
    SetField(Line().line_207, 1, "N");
    if (!CheckAmountsBalanced()) {
        ::ShowMessage(this, "InvoiceNotUpdated", "");
        return;
    }
    if (!ChooseBudgetYear()) return;
    const bool existed = lineAtOpen_ != 0;
    bool stopped = false;
    RequestResult out = SaveLine(&stopped);
    if (stopped) return;
    if (out.error_code == 20) {
        ShowLineRecord();
        ::ShowMessage(this, "InvoiceNotUpdated", "");
        GoPosition(out.error_control_id, ReplyErrorText(out));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ::ShowMessage(this, "InvoiceNotUpdated", "");
        return;
    }
    const C0513Message &m = Line();
    if (!existed && key_.docNumber != 0) CheckNewLineBudget();  // the dialog opens either way
    InvoiceBudgetDialogRunner runner = InvoiceBudgetDialog();
    if (!runner) {
        LogPurveyorNotThere("OrderBudgetDlg");
        return;
    }
    // The numbers come from the record, which holds the new line's number after the save, whereas
    // key_.line may still be 0.
    runner(this, "InvoiceBudgetList", m.doc_number, m.sequence, FieldText(m.vendor_code, 20),
           FieldText(m.invoice_number, 30), m.line_number, budgetYear_, 2);
}

void InvoiceLineExpand::DeleteCreatedLine() {
    const int32_t line = Line().line_number;
    if (lineAtOpen_ != 0 || line == 0) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0513::Instance()->Delete(out, InvoiceLibrary(), key_.vendor, key_.invoice, line, standalone_);
    wait.End();
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    // Cancel and then closing both come here; with the number cleared the second call sends
    // nothing.
    Line().line_number = 0;
}

// While viewing, Cancel discards changes by loading the line again. While editing, it removes a
// provisional line first, so that the owner, told by an empty key, no longer finds it when it
// reads its lines.
void InvoiceLineExpand::OnCancelLine() {
    if (mode_ == kShow) {
        ShowLine(key_);
        return;
    }
    DeleteCreatedLine();
    NotifyOwner("", "", 0);
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
}

// Never refuses to close; it is used for the clean-up of a provisional line.
bool InvoiceLineExpand::CanClose() {
    if (mode_ != kShow) DeleteCreatedLine();
    return true;
}

void InvoiceLineExpand::NotifyOwner(const std::string &vendor, const std::string &invoice, int32_t line) {
    if (ownerKind_ == 1 && list_) list_->LineSaved(vendor, invoice, line);
    else if (ownerKind_ == 2 && orderLines_) orderLines_->LineSaved(vendor, invoice, line);
}

// Resetting the record and lineAtOpen_ together also means that a later Cancel or close finds no
// line to delete. The form is disabled last; ShowLine and EditLine enable it again as their first
// step.
void InvoiceLineExpand::ClearLine() {
    RequestC0513::Instance()->Record().Reset();
    added_ = 0;
    lineAtOpen_ = 0;
    ShowLineRecord();
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->LoadTabFile("");
    ShowAltText1(IDOK);
    EnableForm(0);
}

// Runs when the total or the percent changes. showing_ is held while the amount is written,
// because that change would otherwise reach OnVatAmountChanged and set the user's percent to 0.
void InvoiceLineExpand::ComputeVatAmount() {
    if (useVatCode_ || showing_) return;
    showing_ = true;
    PutNumber(*this, kVatAmount, VatFromPercent(NumberIn(*this, kTotal), NumberIn(*this, kVatPercent)));
    showing_ = false;
}

// An amount typed by hand no longer follows from the percent, so the percent goes to 0. Without
// the guard that would in turn recalculate the amount and wipe out what was typed.
void InvoiceLineExpand::OnVatAmountChanged() {
    if (useVatCode_ || showing_) return;
    showing_ = true;
    PutNumber(*this, kVatPercent, 0);
    showing_ = false;
}

bool InvoiceLineExpand::OnCommand(int id, int code) {
    // The change is handled and still passed on to the base class at the end, so that its own
    // treatment of edited fields is not lost.
    if (code == UI_EN_CHANGE) {
        if (id == kTotal || id == kVatPercent) ComputeVatAmount();
        else if (id == kVatAmount) OnVatAmountChanged();
    }
    if (code == UI_BN_CLICKED) {
        UiWindow *button = Item(id);
        // A click on one of these four is taken as handled even when the button is not usable, so
        // it does not reach the base class, where OK or Cancel might have another effect.
        switch (id) {
        case IDOK:
            if (Usable(button)) OnOK();
            return true;
        case kRefresh:
            if (Usable(button)) OnCorrect();
            return true;
        case kBudget:
            if (Usable(button)) OnBudget();
            return true;
        case IDCANCEL:
            if (Usable(button)) OnCancelLine();
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

int64_t InvoiceLineExpand::OnMessage(const UiEvent &event) {
    // Some edits report a change by this message instead of a command. If both arrive for one
    // change, the second run works out the same values again.
    if (event.message == kMsgEditChanged) {
        const int id = int(event.wparam);
        if (id == kTotal || id == kVatPercent) ComputeVatAmount();
        else if (id == kVatAmount) OnVatAmountChanged();
    }
    return ABaseFormView::OnMessage(event);
}

// ---- BudgetYearDialog ----

BudgetYearDialog::BudgetYearDialog(UiWindow *parent, const int32_t *years, int count, int32_t *result)
    : ABaseDialog(parent, "BudgetYear", kTemplate), years_(years, years + (count > 0 ? count : 0)), result_(result) {
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

// Lists the years in the order of years_, one row each with none left out, because OnOK uses the
// row number as the index into years_.
bool BudgetYearDialog::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    Resizer &z = DialogResizer();
    z.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    z.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    z.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    z.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    z.AddToResizer(this, kLine, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    auto *list = dynamic_cast<AListBox *>(GetControl(kList, BDLG_NONE));
    if (!list) return r;
    TabColLine line;
    list->SetCaptionLine(line.BuildHeaderLine("PURVEYOR_BUDGET_YEAR", 'L'));
    for (int32_t year : years_) {
        char text[16];
        std::snprintf(text, sizeof text, "%04ld", long(year));
        line.Clear();
        line.AddField('L', text);
        list->AddLine(line.BuildLine("PURVEYOR_BUDGET_YEAR", 'L'));
    }
    // The first year is preselected, so OK without a further choice still returns a year.
    if (list->Count() > 0) list->SetSelection(0);
    return r;
}

bool BudgetYearDialog::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_DBLCLK) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// The caller's variable is written here alone and must outlive the dialog. Without a valid
// selection it keeps its former value, 0 in ChooseBudgetYear, and the dialog still closes with OK.
void BudgetYearDialog::OnOK() {
    auto *list = dynamic_cast<AListBox *>(GetControl(kList, BDLG_NONE));
    const int selected = list ? list->Selection() : -1;
    if (result_ && selected >= 0 && selected < int(years_.size())) *result_ = years_[size_t(selected)];
    EndDialog(IDOK);
}
