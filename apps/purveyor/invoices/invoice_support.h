// What the invoice page's forms share: the current library and invoice, the button rule, the
// program ini's flags, fixed-field texts and the number, date and text controls by id.
#pragma once

#include <cstddef>
#include <string>

class ABaseFormView;
class UiWindow;

namespace purveyor {

std::string InvoiceLibrary();
std::string InvoiceVendor();
std::string InvoiceNumber();
/// A flag of the program ini's [Invoice] section: on when the value is "Y" ignoring case.
bool InvoiceFlag(const char *key, const char *fallback);
/// A button handler runs only for an enabled and visible button.
bool Usable(UiWindow *button);
/// A fixed field's text, cut at its end and of its trailing blanks.
std::string FieldText(const char *text, size_t width);
/// The text copied into a fixed field of width characters (and its terminator).
void SetField(char *field, size_t width, const std::string &text);

double NumberIn(ABaseFormView &form, int id);
void PutNumber(ABaseFormView &form, int id, double value);
long DateIn(ABaseFormView &form, int id);
void PutDate(ABaseFormView &form, int id, const char *yyyymmdd);
std::string TextIn(ABaseFormView &form, int id);
void PutText(ABaseFormView &form, int id, const std::string &text);
bool CheckedIn(ABaseFormView &form, int id);
/// The current invoice's totals from Server (C0537) into the form's line count, invoice total
/// and lines total; a refusal is shown and leaves the controls as they were.
void ShowInvoiceTotals(ABaseFormView &form, int lineCount, int invoiceTotal, int linesTotal);
void PutCheck(ABaseFormView &form, int id, bool on);

}  // namespace purveyor
