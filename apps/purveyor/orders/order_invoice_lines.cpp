// The invoice lines of an order (order_invoice_lines.h).
#include "apps/purveyor/orders/order_invoice_lines.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/list_box.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/text/messages.h"

namespace {

// A static inside the function is built on first use, so a registration that runs during program
// start-up finds it ready. All lists share this one set of operations.
OrderInvoiceLineForm &lineForm() {
    static OrderInvoiceLineForm form;
    return form;
}

// Reads a fixed-width field. strnlen stops at the width, so a field filled to its last byte needs
// no terminator. Trailing blanks go and leading ones stay: "AB  " gives "AB", a field of blanks
// gives "".
std::string trimmed(const char *text, size_t width) {
    std::string s(text, ::strnlen(text, width));
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The questions of the order checks go over the main frame.
UiWindow *frameWindow(UiWindow *fallback) {
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) return frame;
    return fallback;
}

}  // namespace

// The whole set is replaced. The link operation runs from SetExpandView, so a list connected
// earlier is not linked again by a later registration.
void RegisterOrderInvoiceLineForm(OrderInvoiceLineForm form) { lineForm() = std::move(form); }

OrderInvoiceLines::OrderInvoiceLines() : ABaseFormView("OrderInvoiceLines", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kNew, kGeneralInvoice}) Controls().AddButton(id);
    ParseInvoiceLineKey(&key_, nullptr);
}

// The pointer is kept but not owned. It is stored before the link operation runs, so that
// operation can already use ExpandView(). With null the list stands alone, and later steps test
// form_ before they call the form.
void OrderInvoiceLines::SetExpandView(UiWindow *form) {
    form_ = form;
    if (!form_) return;
    if (lineForm().link)
        lineForm().link(form_, this);
    else
        LogPurveyorNotThere("InvoiceLineExpand::SetOrderLinesView");
}

AListBox *OrderInvoiceLines::List() { return GetAListBox(kList); }

void OrderInvoiceLines::OnInitialUpdate() {
    // Asked before the base call, which may change the answer. The line source is connected on the
    // first run only.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) {
        list->SetLineSource(RequestC0518::Instance());
        list->ClearLines();
    }
}

void OrderInvoiceLines::OnFormInitialized() {
    Resizer &r = FormResizer();
    // Tabs and list are tied to all four sides and stretch with the pane, while the buttons keep
    // to the top right corner.
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kGeneralInvoice}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// False without a message means that the settings or the list control are missing; a failed
// request is shown here, so callers only decide what becomes of the list.
bool OrderInvoiceLines::LoadPage(const std::string &vendor, const std::string &invoice, int32_t line) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return false;
    RequestC0518 &request = *RequestC0518::Instance();
    request.SetOrder(s->library, s->orderDocument, s->orderSequence, vendor, invoice, line);
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    // An error code alone is no failure: when the request has still taken a page, that page is
    // shown.
    if (out.error_code != 0 && !request.PageTaken()) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    AListBox *list = List();
    if (!list) return false;
    list->AttachLineSource(&request);
    if (request.first_line) list->SetCaptionLine(request.first_line);
    const int selected = request.LineNumber() - 1;
    if (list->Count() > 0) list->SetSelection(selected >= 0 && selected < list->Count() ? selected : 0);
    return true;
}

// Reads the order first and its lines second. The form is enabled at the start because ClearList,
// on the ways out without lines to show, disables it again.
void OrderInvoiceLines::Refresh() {
    EnableForm(1);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || !s->HasLibrary() || s->orderDocument == 0 || s->orderSequence == PurveyorSettings::kNone) {
        ClearList();
        return;
    }
    // Dropped before the requests, so the questions of CheckOrder come again for the order now
    // current, even if a request below fails.
    checked_ = false;
    RequestResult out;
    ServerWaitScope wait;
    // CheckOrder later takes the permissions and the vendor code from this shared record, so it is
    // read here although the list itself does not need it.
    RequestC0506::Instance()->Order(out, s->library, s->orderDocument, s->orderSequence);
    wait.End();
    if (out.error_code != 0) {
        // The list keeps what it showed.
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!LoadPage("", "", 0)) {
        ClearList();
        return;
    }
    OnSelChange();
}

// Carries the selected line to the form below. Without a selection the text stays empty and the
// form is still called, with the key parsed from null, so it does not go on showing the former
// line.
void OrderInvoiceLines::OnSelChange() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    if (list && selected >= 0 && selected < list->Count() && list->IsEmptyLine(selected)) {
        // A line not fetched yet: the form keeps what it shows.
        ParseInvoiceLineKey(&key_, nullptr);
        return;
    }
    std::string text;
    if (list && selected >= 0 && selected < list->Count()) list->GetLineKey(&text, selected);
    ParseInvoiceLineKey(&key_, text.empty() ? nullptr : text.c_str());
    UpdateButtons();
    if (!form_) return;
    if (lineForm().show)
        lineForm().show(form_, key_);
    else
        LogPurveyorNotThere("InvoiceLineExpand::ShowLine");
}

void OrderInvoiceLines::UpdateButtons() {
    AListBox *list = List();
    // New stays usable on an empty list, since that is how an order gets its first line. The
    // general invoice needs at least one line to take its key from.
    if (UiWindow *w = Item(kNew)) w->Enable(true);
    if (UiWindow *w = Item(kGeneralInvoice)) w->Enable(list && list->Count() > 0);
}

// Works on the record left by RequestC0506. The answer is remembered in checked_ only at the end,
// so after a refusal the next New asks again.
int OrderInvoiceLines::CheckOrder() {
    if (checked_) return 1;
    UiWindow *over = frameWindow(this);
    const C0506Message &order = RequestC0506::Instance()->Record().Msg();
    const char *question = nullptr;
    // One question at most: when neither permission is 'Y', the status question is put and the
    // invoice one is not.
    if (order.status_permission[0] != 'Y') question = "OrderStatusCLS";
    else if (order.invoice_permission[0] != 'Y') question = "InvoiceStatusComplete";
    if (question && ShowMessage(over, question, "") != 1) return 0;
    RequestC0510 &vendor = *RequestC0510::Instance();
    RequestResult out;
    ServerWaitScope wait;
    vendor.VendorNote(out, PaneLibrary(), trimmed(order.vendor_code, sizeof order.vendor_code));
    wait.End();
    if (out.error_code != 0) {
        // A failed vendor check is told and does not stop the new line.
        KeepAndShowRequestResult(over, out);
    } else if (!vendor.VendorNoteText().empty() &&
               ShowMessage(over, "InvoiceVendorNote", "s", {vendor.VendorNoteText()}) != 1) {
        // Declining after the vendor's note empties and disables the pane, unlike declining the
        // first question, which leaves the list as it is.
        ClearList();
        return 0;
    }
    // Also reached after a failed vendor request, which is therefore not repeated until Refresh
    // resets the flag.
    checked_ = true;
    return 1;
}

// Each step can end the action, and nothing is handed to the form until the number has been
// entered and checked.
void OrderInvoiceLines::OnNew() {
    if (!PaneButtonUsable(Item(kNew)) || !form_) return;
    if (CheckOrder() != 1) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    RequestC0506 &order = *RequestC0506::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // CheckOrder may have answered from its flag without a request, so the order is read again to
    // take the vendor code from a fresh record.
    order.Order(out, s->library, s->orderDocument, s->orderSequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    const C0506Message &m = order.Record().Msg();
    const std::string vendor = trimmed(m.vendor_code, sizeof m.vendor_code);
    // Room for 30 characters, the limit given to the dialog, and the terminator.
    char number[31] = "";
    if (AskText(this, "InvoiceNumber", number, 30, false, false) != 1) return;
    const std::string invoice = trimmed(number, sizeof number);
    RequestC0510 &check = *RequestC0510::Instance();
    RequestResult checked;
    ServerWaitScope wait2;
    check.GetInvoice(checked, s->library, vendor, invoice, false, "");
    wait2.End();
    if (checked.error_code != 0) {
        KeepAndShowRequestResult(this, checked);
        return;
    }
    if (check.InvoiceExists()) {
        ShowMessage(this, "GeneralInvoiceAlreadyExists", "");
        return;
    }
    // The key starts zeroed and snprintf cuts at the field size, so both texts end with a
    // terminator. Number 0 stands for a line still to be made.
    InvoiceLineKey key{};
    std::snprintf(key.vendor_code, sizeof key.vendor_code, "%s", vendor.c_str());
    std::snprintf(key.invoice_number, sizeof key.invoice_number, "%s", invoice.c_str());
    key.number = 0;
    key.doc_number = s->orderDocument;
    key.order_sequence = s->orderSequence;
    if (!lineForm().edit) {
        LogPurveyorNotThere("InvoiceLineExpand::EditLine");
        return;
    }
    // A line was started: the list is locked while the form works on it, and ReselectLine unlocks
    // it.
    if (lineForm().edit(form_, key, 1) != 0) EnableForm(0);
}

void OrderInvoiceLines::OnGeneralInvoice() {
    if (!PaneButtonUsable(Item(kGeneralInvoice))) return;
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame())
        frame->OpenInvoice(trimmed(key_.vendor_code, sizeof key_.vendor_code),
                           trimmed(key_.invoice_number, sizeof key_.invoice_number));
}

// Either text is enough to reload the list at the saved line; with both empty the list is kept and
// just takes the focus. If the reload fails, its message has been shown and OnSelChange goes on
// with what the list holds.
void OrderInvoiceLines::ReselectLine(const std::string &vendor, const std::string &invoice, int32_t line) {
    ActivatePurveyorPaneRow(0);
    EnableForm(1);
    if (vendor.empty() && invoice.empty()) {
        FocusPaneWindow(List());
    } else {
        SetOverviewText("", nullptr, 0);
        LoadPage(vendor, invoice, line);
    }
    OnSelChange();
}

void OrderInvoiceLines::ClearList() {
    if (AListBox *list = List()) list->ClearLines();
    ParseInvoiceLineKey(&key_, nullptr);
    // Comes before EnableForm(0), because it switches New on.
    UpdateButtons();
    EnableForm(0);
    if (!form_) return;
    if (lineForm().clear)
        lineForm().clear(form_);
    else
        LogPurveyorNotThere("InvoiceLineExpand::ClearLine");
}

bool OrderInvoiceLines::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kGeneralInvoice: OnGeneralInvoice(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
