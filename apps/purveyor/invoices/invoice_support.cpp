// The invoice page's shared helpers (invoice_support.h).
#include "apps/purveyor/invoices/invoice_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/settings.h"
#include "client/frame/form_view.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/invoice_requests.h"

namespace purveyor {

// Like the two getters below, it reads the current settings at each call, so a caller sees the
// invoice that is current now. Without settings the result is empty text, which looks the same as
// a value not set.
std::string InvoiceLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}
std::string InvoiceVendor() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->invoiceVendor : "";
}
std::string InvoiceNumber() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->invoiceNumber : "";
}

bool InvoiceFlag(const char *key, const char *fallback) {
    char value[8] = {};
    ReadProgramSetting("Invoice", key, fallback, value, sizeof value, 0, false);
    // The whole value is compared: "y" turns the flag on, "Yes" does not.
    return ::strcasecmp(value, "Y") == 0;
}

bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

std::string FieldText(const char *text, size_t width) {
    // A full field may have no terminator, so the length is bounded by width before the string is
    // built. A field of blanks only ends up empty.
    std::string s(text, ::strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void SetField(char *field, size_t width, const std::string &text) {
    // The field needs width + 1 bytes. The precision cuts longer text: "EURO" in a width of 3 is
    // stored as "EUR". Shorter text is terminated, not padded with blanks.
    std::snprintf(field, width + 1, "%.*s", int(width), text.c_str());
}

// A missing control or one of another type also gives 0, so the caller can't tell it from an
// entered 0.
double NumberIn(ABaseFormView &form, int id) {
    UiWindow *w = form.GetControl(id, BDLG_NONE);
    if (auto *e = dynamic_cast<ANumberEdit *>(w)) return e->GetValue();
    if (auto *d = dynamic_cast<ANumberDisplay *>(w)) return d->GetValue();
    return 0;
}
void PutNumber(ABaseFormView &form, int id, double value) {
    if (value == 0) value = 0;  // a negated 0 (a debit of nothing) shows as 0.00
    UiWindow *w = form.GetControl(id, BDLG_NONE);
    if (auto *e = dynamic_cast<ANumberEdit *>(w)) e->SetValue(value);
    else if (auto *d = dynamic_cast<ANumberDisplay *>(w)) d->SetValue(value);
}
long DateIn(ABaseFormView &form, int id) {
    auto *e = dynamic_cast<ADateEdit *>(form.GetControl(id, BDLG_NONE));
    return e ? e->GetDateValue() : 0;
}
void PutDate(ABaseFormView &form, int id, const char *yyyymmdd) {
    // The digits become one number, "20261215" giving 20261215; text without leading digits gives
    // 0. The pointer must not be null.
    if (auto *e = dynamic_cast<ADateEdit *>(form.GetControl(id, BDLG_NONE))) e->SetDateValue(std::atol(yyyymmdd));
}
std::string TextIn(ABaseFormView &form, int id) {
    UiWindow *w = form.Item(id);
    return w ? w->Text() : "";
}
void PutText(ABaseFormView &form, int id, const std::string &text) {
    if (UiWindow *w = form.Item(id)) w->SetText(text);
}
bool CheckedIn(ABaseFormView &form, int id) {
    UiWindow *w = form.Item(id);
    // Only state 1 counts as checked; a missing control reads as unchecked.
    return w && w->Check() == 1;
}
void PutCheck(ABaseFormView &form, int id, bool on) {
    if (UiWindow *w = form.Item(id)) w->SetCheck(on ? 1 : 0);
}

void ShowInvoiceTotals(ABaseFormView &form, int lineCount, int invoiceTotal, int linesTotal) {
    // The request object is shared and keeps the reply, so the totals are read from it before
    // anything sends it again.
    RequestC0537 &request = *RequestC0537::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, InvoiceLibrary(), InvoiceVendor(), InvoiceNumber());
    // The wait ends here, not at the end of the scope, so that it is over before a refusal is
    // shown.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(&form, out);
        return;
    }
    PutText(form, lineCount, request.LineCount());
    PutNumber(form, invoiceTotal, request.InvoiceTotal());
    PutNumber(form, linesTotal, request.LinesTotal());
}

}  // namespace purveyor
