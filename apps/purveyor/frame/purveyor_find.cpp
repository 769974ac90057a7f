// The find commands of Purveyor's search bars (purveyor_frame.h): the order and serial searches
// dispatched on the bar's selected code, the invoice search, the vendor list and the vendor
// edit's change.
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/fields.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/search_requests.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/search/search_panes.h"
#include "client/shared/library_requests.h"
#include "client/text/messages.h"

namespace {

constexpr int kAnswerFirst = 1;
constexpr int kVendorKind = 2;
constexpr int32_t kAnyAdmRecord = 999999999;
constexpr int kNumberWidth = 10, kOrderTextWidth = 35, kCatalogueTextWidth = 200, kSerialTextWidth = 200;
constexpr int kVendorWidth = 20, kInvoiceWidth = 30;

// Up to width bytes of the window's text.
std::string TextOf(UiWindow *window, size_t width) {
    // A missing window counts as empty text, so callers may pass a null edit.
    std::string text = window ? window->Text() : "";
    if (text.size() > width) text.resize(width);
    return text;
}

// A request between the wait's begin and end; its failure shown. True on success.
template <class Call>
bool Sent(UiWindow *owner, Call call) {
    RequestResult out;
    ServerWaitScope wait;
    call(out);
    // The wait ends before the error is shown, so the message does not appear while the wait is
    // still on.
    wait.End();
    if (out.error_code == 0) return true;
    KeepAndShowRequestResult(owner, out);
    return false;
}

}  // namespace

// ---- Order and serial searches ----

void PurveyorMainFrame::FindOrder() {
    if (order_bar_) FindByCode(*order_bar_, false);
}

void PurveyorMainFrame::FindSerial() {
    if (serial_bar_) FindByCode(*serial_bar_, true);
}

void PurveyorMainFrame::ShowFound(bool serials, int32_t document) {
    // A record found by number has no sequence to point at, so -1 is passed where the index
    // searches pass the reply's sequence.
    if (serials) ShowSerial(document, -1);
    else ShowOrder(document, -1);
}

void PurveyorMainFrame::FindByCode(CodeSearchBar &bar, bool serials) {
    const std::string code = bar.SelectedCode();
    UiWindow *edit = bar.SearchEdit();
    // Must be tested before the "BIB-" prefix below, which would otherwise take it for a catalogue
    // index named "SYS".
    if (code == "BIB-SYS") {
        // Text that does not start with a number gives 0, as does an empty field.
        int32_t record = int32_t(std::atol(TextOf(edit, kNumberWidth).c_str()));
        int32_t adm = 0;
        std::string first = settings_->relations.empty() ? "" : settings_->relations.front();
        // The catalogue record is turned into the administrative record of the current library. If
        // there is none, nothing is shown.
        if (GetAdmRecordNumber(settings_->library, record, first, &adm) == 1 && adm != 0) ShowFound(serials, adm);
    } else if (code == "ADM-SYS") {
        int32_t record = int32_t(std::atol(TextOf(edit, kNumberWidth).c_str()));
        // Zero, from an empty field for example, is replaced by 999999999; any other number is
        // passed on without a lookup.
        ShowFound(serials, record == 0 ? kAnyAdmRecord : record);
    } else if (code.rfind("BIB-", 0) == 0) {
        // The four characters of the prefix are dropped: "BIB-XYZ" searches the index "XYZ".
        FindCatalogueIndex(bar, code.substr(4), serials);
    } else if (serials) {
        FindSerialIndex(bar);
    } else {
        FindOrderIndex(bar);
    }
}

void PurveyorMainFrame::FindCatalogueIndex(CodeSearchBar &bar, const std::string &index, bool serials) {
    const std::string text = TextOf(bar.SearchEdit(), kCatalogueTextWidth);
    const std::string first = settings_->relations.empty() ? "" : settings_->relations.front();
    RequestC1011 &find = *RequestC1011::Instance();
    // The request object is shared between searches, so sets left from an earlier one are cleared
    // before the new search.
    find.ClearSets();
    if (!Sent(this, [&](RequestResult &out) {
            find.Find(out, first, first, index.c_str(), "L", text.c_str(), false, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr);
        }))
        return;
    // A copy, so the set number stays valid whatever the shared request is used for next.
    const SearchSetInfo set = find.SetInfo();
    if (set.no_results == 0) {
        ShowMessage(this, "FindNoMatch", "");
        return;
    }
    // A single hit skips the result list: its catalogue number is fetched from the set, converted
    // to the administrative record and opened directly.
    if (set.no_results == 1) {
        RequestC1010 &numbers = *RequestC1010::Instance();
        if (!Sent(this, [&](RequestResult &out) { numbers.GetSet(out, first, set.set_number, 1); })) return;
        // front() below needs at least one number, and a successful reply may still bring none.
        if (numbers.DocNumbers().empty()) return;
        int32_t adm = 0;
        if (GetAdmRecordNumber(settings_->library, numbers.DocNumbers().front(), first, &adm) == 1 && adm != 0)
            ShowFound(serials, adm);
        return;
    }
    if (ShowMessage(this, "FindMultiMatch", "") != kAnswerFirst) return;
    ShowResultSet(first, set.set_number);
}

bool PurveyorMainFrame::ShowResultSet(const std::string &library, int32_t set) {
    RequestC1011 &load = *RequestC1011::Instance();
    // Loading comes first, so a failure leaves the user on the current page with only the error
    // shown.
    if (!Sent(this, [&](RequestResult &out) { load.LoadSet(out, library, set); })) return false;
    SearchSetInfo loaded = load.SetInfo();
    SelectMainTabPage(kSearchPage, -1);
    if (SearchPanes *panes = SearchPanesOf(this)) panes->ShowSetInBrief(loaded);
    return true;
}

void PurveyorMainFrame::FindOrderIndex(CodeSearchBar &bar) {
    const std::string code = bar.SelectedCode();
    const std::string text = TextOf(bar.SearchEdit(), kOrderTextWidth);
    RequestC0505 &find = *RequestC0505::Instance();
    if (!Sent(this, [&](RequestResult &out) { find.Find(out, settings_->library, code, text); })) return;
    const std::string status = find.Status();
    // "M" stands for several matches and "N" for none. Neither names one order, so the user is
    // offered the index at the text entered, with "Y" or "N" telling the index layout which case
    // it was.
    if (status == "N" || status == "M") {
        bool several = status == "M";
        if (ShowMessage(this, several ? "NoSingleIndexEntry" : "NoIndexEntry", "") != kAnswerFirst) return;
        if (index_layout_) index_layout_->SearchIndex("N", code, text, several ? "Y" : "N");
        SelectMainTabPage(kIndexPage, 1);
        return;
    }
    // Any other status counts as a single match, and the reply's own record and sequence are
    // opened.
    ShowOrder(find.DocNumber(), find.Sequence());
}

void PurveyorMainFrame::FindSerialIndex(CodeSearchBar &bar) {
    const std::string code = bar.SelectedCode();
    const std::string text = TextOf(bar.SearchEdit(), kSerialTextWidth);
    RequestC0335 &find = *RequestC0335::Instance();
    RequestResult out;
    ServerWaitScope wait;
    find.Send(out, settings_->library, code, text);
    wait.End();
    // A failed request shows its error and shows nothing else.
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // This is a flag, not a count: 1 means the hits were kept as a set.
    if (find.SeveralHits() == 1) {
        if (ShowMessage(this, "FindMultiMatch", "") != kAnswerFirst) return;
        // The set is looked up in the library the reply names, not in the first related library as
        // for a catalogue search.
        ShowResultSet(find.SetLibrary(), find.SetNumber());
        return;
    }
    ShowSerial(find.DocNumber(), find.ItemSequence());
}

// ---- Invoices ----

void PurveyorMainFrame::FindInvoice() {
    if (!invoice_bar_) return;
    // Cleared before the fields are checked, so the previous invoice's text goes even when a field
    // is blank and nothing is opened.
    invoice_bar_->SetInfoText("");
    std::string number = CollapsedBlanks(TextOf(invoice_bar_->InvoiceEdit(), kInvoiceWidth));
    std::string vendor = CollapsedBlanks(TextOf(invoice_bar_->SearchEdit(), kVendorWidth));
    // Both fields are needed; with either one blank the command ends without a message.
    if (!number.empty() && !vendor.empty()) OpenInvoice(vendor, number);
}

int PurveyorMainFrame::OpenInvoice(const std::string &vendor, const std::string &number) {
    PurveyorSettings &s = *settings_;
    UiApp *app = CurrentUi();
    // The bar may be missing when an invoice is opened from elsewhere, so both edits can be null
    // and are checked before use.
    UiWindow *vendor_edit = invoice_bar_ ? invoice_bar_->SearchEdit() : nullptr;
    UiWindow *number_edit = invoice_bar_ ? invoice_bar_->InvoiceEdit() : nullptr;
    // Without a library no invoice can be held: both fields and the stored invoice are cleared,
    // and the focus returns to the vendor, where entry starts.
    if (!s.HasLibrary()) {
        if (vendor_edit) {
            vendor_edit->SetText("");
            if (app) app->SetFocus(vendor_edit);
        }
        if (number_edit) number_edit->SetText("");
        s.ClearInvoice();
        return 0;
    }
    if (s.SetInvoice(vendor, number) != 1) {
        // The texts stay as typed and the focus goes to the number, so it can be corrected and
        // sent again.
        if (app && number_edit) app->SetFocus(number_edit);
        return 0;
    }
    // A newly created invoice opens tab 1 with the upper pane row active, while an existing one
    // opens tab 2 and leaves the active row alone.
    if (s.invoiceCreated) {
        SelectMainTabPage(kInvoicePage, 1);
        ActivatePaneRow(true, 0);
    } else {
        SelectMainTabPage(kInvoicePage, 2);
    }
    return 1;
}

void PurveyorMainFrame::OnVendorList() {
    if (!invoice_bar_) return;
    char code[32] = {}, name[160] = {};
    UiApp *app = CurrentUi();
    UiWindow *vendor_edit = invoice_bar_->SearchEdit();
    // A chosen vendor fills the vendor edit and moves the focus on to the invoice number. Any
    // other result leaves the text alone and returns the focus to the vendor edit.
    if (ShowVendorList(this, settings_->library, 0, 0, code, name, kVendorKind) == 1) {
        if (vendor_edit) vendor_edit->SetText(code);
        if (app && invoice_bar_->InvoiceEdit()) app->SetFocus(invoice_bar_->InvoiceEdit());
    } else if (app && vendor_edit) {
        app->SetFocus(vendor_edit);
    }
}

void PurveyorMainFrame::OnVendorChanged() {
    if (!invoice_bar_ || !invoice_bar_->InvoiceEdit()) return;
    // Cut to the same 20 bytes as in FindInvoice, so the invoice edit works with the vendor that
    // the search would use.
    std::string vendor = TextOf(invoice_bar_->SearchEdit(), kVendorWidth);
    invoice_bar_->InvoiceEdit()->SetExpandTexts(vendor.c_str(), nullptr);
}
