// The invoice line items list (invoice_items.h).
#include "apps/purveyor/invoices/invoice_items.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/invoices/invoice_line.h"
#include "apps/purveyor/invoices/invoice_support.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/list_box.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/text/messages.h"

using namespace purveyor;

InvoiceLineItems::InvoiceLineItems() : ABaseFormView("InvoiceLineItems", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kAdd, kDelete, kOrder}) Controls().AddButton(id);
    Controls().AddEdit(kLineCount, 20);
    Controls().AddFloatDisplay(kInvoiceTotal, 8, 2);
    Controls().AddFloatDisplay(kLinesTotal, 8, 2);
}

void InvoiceLineItems::SetExpandView(InvoiceLineExpand *view) { expand_ = view; }

// Links both ways: this list tells the lower view which line to show, and the lower view reports
// back through LineSaved. A view of another type leaves expand_ null, which the code here allows
// for by testing it before each use.
void InvoiceLineItems::SetLowerView(UiWindow *view) {
    expand_ = dynamic_cast<InvoiceLineExpand *>(view);
    if (expand_) expand_->SetListView(this);
}

AListBox *InvoiceLineItems::List() { return GetAListBox(kList); }

void InvoiceLineItems::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // The list draws its lines from the shared C0518 request, the same object LoadAt fills, so
    // lines can be fetched later as they are needed.
    if (AListBox *list = List()) list->SetLineSource(RequestC0518::Instance());
    if (UiWindow *w = Item(kLineCount)) w->Enable(false);
}

void InvoiceLineItems::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kAdd, kDelete, kOrder}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// Fetches the invoice's lines and selects one. It does not update the key, the buttons or the
// lower view; callers follow a true result with ShowTotals and OnSelChange. On false after a
// failed request the error has already been shown.
bool InvoiceLineItems::LoadAt(const std::string &vendor, const std::string &invoice, int32_t line) {
    RequestC0518 &request = *RequestC0518::Instance();
    request.SetInvoice(InvoiceLibrary(), vendor, invoice, line);
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    // An error alone is not a failure: if the request still took a page of lines, that page is
    // shown.
    if (out.error_code != 0 && !request.PageTaken()) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    AListBox *list = List();
    if (!list) return false;
    list->AttachLineSource(&request);
    if (request.first_line) list->SetCaptionLine(request.first_line);
    int selected = request.LineNumber() - 1;
    if (selected < 0 || selected >= list->Count()) selected = 0;
    if (list->Count() > 0) list->SetSelection(selected);
    return true;
}

void InvoiceLineItems::Refresh() {
    EnableForm(1);
    const std::string library = InvoiceLibrary(), vendor = InvoiceVendor(), invoice = InvoiceNumber();
    if (library.empty() || vendor.empty() || invoice.empty()) {
        ClearList();
        return;
    }
    // The old key is dropped before the load, so a key of the previous invoice cannot outlive a
    // failed one.
    key_ = purveyor::InvoiceLineKey{};
    if (!LoadAt(vendor, invoice, 0)) {
        ClearList();
        return;
    }
    ShowTotals();
    OnSelChange();
}

// Empties the list, the key, the totals and the lower view together, since each of them would
// otherwise still show the former invoice. The form stays disabled until Refresh or LineSaved
// enables it.
void InvoiceLineItems::ClearList() {
    if (AListBox *list = List()) list->ClearLines();
    key_ = purveyor::InvoiceLineKey{};
    EnableForm(0);
    SetOverviewText("", nullptr, 1);
    PutText(*this, kLineCount, "");
    PutNumber(*this, kInvoiceTotal, 0);
    PutNumber(*this, kLinesTotal, 0);
    if (expand_) expand_->ClearLine();
}

void InvoiceLineItems::ShowTotals() {
    ShowInvoiceTotals(*this, kLineCount, kInvoiceTotal, kLinesTotal);
}

// Takes the key from the selected line and passes it on to the buttons, the overview and the lower
// view. Without a valid selection the key is empty and the lower view is given that empty key.
// LoadAt's callers run this directly after selecting a line.
void InvoiceLineItems::OnSelChange() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    if (list && selected >= 0 && selected < list->Count() && list->IsEmptyLine(selected)) {
        key_ = purveyor::InvoiceLineKey{};  // a line still to be fetched: nothing else changes
        return;
    }
    key_ = purveyor::InvoiceLineKey{};
    if (list && selected >= 0 && selected < list->Count()) {
        std::string text;
        list->GetLineKey(&text, selected);
        key_ = purveyor::InvoiceLineKey::Parse(text.c_str());
    }
    UpdateButtons();
    SetOverviewText(InvoiceLibrary(), &key_.docNumber, 1);
    if (expand_) expand_->ShowLine(key_);
}

void InvoiceLineItems::UpdateButtons() {
    AListBox *list = List();
    const bool lines = list && list->Count() > 0;
    if (UiWindow *w = Item(kAdd)) w->Enable(true);
    if (UiWindow *w = Item(kDelete)) w->Enable(lines);
    // A line entered without an order has document number 0, so there is no order to go to.
    if (UiWindow *w = Item(kOrder)) w->Enable(lines && key_.docNumber != 0);
}

// Decides whether a line of this order may be added or deleted, and returns true to go on. A line
// without an order passes at once. Otherwise the order is fetched, and a failed fetch means no.
// The remaining obstacles are questions, which the user may override with the answer 1.
bool InvoiceLineItems::CheckOrderForInvoice(int32_t docNumber, int32_t sequence, bool compareVendor) {
    if (docNumber == 0 && sequence == 0) return true;
    RequestC0506 &order = *RequestC0506::Instance();
    RequestResult out;
    ServerWaitScope wait;
    order.Order(out, InvoiceLibrary(), docNumber, sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    const C0506Message &m = order.Record().Msg();
    const std::string vendor = FieldText(m.vendor_code, sizeof m.vendor_code), invoiceVendor = InvoiceVendor();
    // Asked first, and a refusal ends the check. Agreeing to a different vendor does not settle
    // the order's status, which is still looked at below.
    if (compareVendor && vendor != invoiceVendor &&
        ::ShowMessage(this, "InvoiceOrderVendorMismatch", "s s", {invoiceVendor, vendor}) != 1)
        return false;
    // The first permission that is not 'Y' decides: the user's answer to its question is the
    // result.
    if (m.status_permission[0] != 'Y') return ::ShowMessage(this, "OrderStatusCLS", "") == 1;
    if (m.invoice_permission[0] != 'Y') return ::ShowMessage(this, "InvoiceStatusComplete", "") == 1;
    return true;
}

void InvoiceLineItems::OnAdd() {
    if (!expand_) return;
    int32_t document = 0, sequence = 0;
    OrderNumberDialog dialog(this, &document, &sequence);
    if (dialog.DoModal(this) != IDOK) document = sequence = 0;  // a line without an order
    if (!CheckOrderForInvoice(document, sequence, true)) return;
    purveyor::InvoiceLineKey key;
    key.vendor = InvoiceVendor();
    key.invoice = InvoiceNumber();
    key.docNumber = document;
    key.sequence = sequence;
    // While the new line is edited below, the list is disabled so that the selection cannot change
    // under it. LineSaved enables it again, whether the line was stored or given up.
    if (expand_->EditLine(key, false)) EnableForm(0);
}

void InvoiceLineItems::OnDelete() {
    if (!CheckOrderForInvoice(key_.docNumber, key_.sequence, true)) return;
    if (::ShowMessage(this, "DeleteConfirmation", "") != 1) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0513::Instance()->Delete(out, InvoiceLibrary(), key_.vendor, key_.invoice, key_.line, false);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!LoadAt(InvoiceVendor(), InvoiceNumber(), 0)) return;
    ShowTotals();
    SetOverviewText("", nullptr, 1);
    OnSelChange();
}

void InvoiceLineItems::OnOrder() {
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->ShowOrder(key_.docNumber, key_.sequence);
}

void InvoiceLineItems::LineSaved(const std::string &vendor, const std::string &invoice, int32_t line) {
    ActivatePurveyorPaneRow(0);
    EnableForm(1);
    AListBox *list = List();
    if (vendor.empty() && invoice.empty() && line == 0) {
        if (list) FocusPaneWindow(list);
        OnSelChange();
        return;
    }
    SetOverviewText("", nullptr, 1);
    if (!LoadAt(vendor, invoice, line)) return;
    ShowTotals();
    OnSelChange();
    if (list) FocusPaneWindow(list);
}

// Asks Server for the current totals before the page is left. With no current invoice, or when the
// totals cannot be fetched, leaving is allowed, so an error does not hold the user here.
bool InvoiceLineItems::CanClose() {
    const std::string library = InvoiceLibrary(), vendor = InvoiceVendor(), invoice = InvoiceNumber();
    if (library.empty() || vendor.empty() || invoice.empty()) return true;
    RequestC0512 &totals = *RequestC0512::Instance();
    RequestResult out;
    ServerWaitScope wait;
    totals.Send(out, library, vendor, invoice);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return true;
    }
    bool close = true;
    // Half a cent separates real differences from binary rounding: 100.00 against 100.01 asks the
    // question, while a remainder of 0.0000001 does not.
    if (std::fabs(totals.InvoiceTotal() - totals.LinesTotal()) >= 0.005) {
        // The message texts take texts and whole numbers: the totals go as "%.2f" texts.
        char general[32], lines[32];
        std::snprintf(general, sizeof general, "%.2f", totals.InvoiceTotal());
        std::snprintf(lines, sizeof lines, "%.2f", totals.LinesTotal());
        close = ::ShowMessage(this, "GeneralInvoiceNotBalanced", "s s", {general, lines}) == 1;
    }
    SetOverviewText("", nullptr, 1);
    return close;
}

bool InvoiceLineItems::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        // Handled here completely; the base class does not see the selection change.
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        UiWindow *button = Item(id);
        switch (id) {
        case kAdd:
            // As the buttons' state follows the list, a click that arrives for a disabled one is
            // ignored but still reported as handled.
            if (Usable(button)) OnAdd();
            return true;
        case kDelete:
            if (Usable(button)) OnDelete();
            return true;
        case kOrder:
            if (Usable(button)) OnOrder();
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
