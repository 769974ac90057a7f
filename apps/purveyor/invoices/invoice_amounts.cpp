// Invoice amounts (invoice_amounts.h).
#include "apps/purveyor/invoices/invoice_amounts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace purveyor {

namespace {

double Cents(double value) { return std::round(value * 100.0) / 100.0; }
// Half a cent is the limit, so a remainder of binary rounding such as 0.0000001 counts as 0 while
// 0.01 does not.
bool IsZero(double value) { return std::fabs(value) < 0.005; }

}  // namespace

std::string RatioWireText(double ratio) {
    char text[64];
    std::snprintf(text, sizeof text, "%12.0f", ratio * 1000000.0);
    // The width of 12 pads with spaces on the left, and the field needs zeros there: 1.5 prints as
    // "     1500000" and becomes "000001500000".
    for (char *p = text; *p; ++p)
        if (*p == ' ') *p = '0';
    return text;
}

double RatioFromWire(const char *field) {
    // Digits only, as Server reads the field: anything else counts as 0.
    long whole = 0, part = 0;
    for (int i = 0; field && i < 12 && field[i]; ++i) {
        const int digit = field[i] >= '0' && field[i] <= '9' ? field[i] - '0' : 0;
        if (i < 6) whole = whole * 10 + digit;
        else part = part * 10 + digit;
    }
    return double(whole) + double(part) / 1000000.0;
}

double VatFromPercent(double total, double percent) {
    // At -100 percent the divisor would be 0. Otherwise a total of 118 at 18 percent gives 118 x
    // 18 / 118 = 18.
    if (IsZero(100.0 + percent)) return 0;
    return Cents(total * percent / (100.0 + percent));
}

void CompleteLineAmounts(LineAmounts &a) {
    const bool noTotal = IsZero(a.total), noAdded = IsZero(a.added);
    if (noTotal && noAdded) return;
    if (noTotal) a.total = Cents(a.added + a.net);
    else if (noAdded && a.total >= a.net) a.added = Cents(a.total - a.net);
}

bool LineAmountsBalanced(const LineAmounts &a) {
    // Both at 0 means that the amounts were not filled in, so the net alone is accepted.
    if (IsZero(a.total) && IsZero(a.added)) return true;
    if (a.total < a.net) return true;
    // Subtracting 1e-9 makes a difference of a full cent fail even when binary rounding leaves it
    // slightly under 0.01.
    return std::fabs((a.net + a.added) - a.total) < 0.01 - 1e-9;
}

double ShownAddedAmount(double net, double total) {
    const double added = Cents(total - net);
    return added < 0 ? 0 : added;
}

}  // namespace purveyor
