// The client's own arithmetic on invoice amounts: the currency ratio's twelve-digit wire text,
// the VAT amount from a VAT-inclusive total and a percentage, and an invoice line's added
// amount, total and balance check. Amounts are in currency units with two decimals.
#pragma once

#include <string>

namespace purveyor {

/// The ratio as six integer and six decimal digits (1.5 -> "000001500000"); a value that does
/// not fit twelve digits gives a longer text, which the codec sends as twelve zeros.
std::string RatioWireText(double ratio);
/// The ratio of a twelve-digit field: the first six digits plus the last six over 1000000.
double RatioFromWire(const char *field);
/// The VAT part of a VAT-inclusive total: total x percent / (100 + percent), rounded to cents.
double VatFromPercent(double total, double percent);

/// An invoice line's amounts as the form reads them.
struct LineAmounts {
    double net = 0, added = 0, total = 0;
};
/// Completes the total or the added amount from the other: with only the total 0 the total
/// becomes net + added; with only the added amount 0 and the total not below the net the added
/// amount becomes total - net; otherwise nothing changes.
void CompleteLineAmounts(LineAmounts &a);
/// True when the line passes the balance check: total and added both 0, a total below the net,
/// or net + added within a cent of the total.
bool LineAmountsBalanced(const LineAmounts &a);
/// The added amount a stored line shows: total - net, 0 when that is negative.
double ShownAddedAmount(double net, double total);

}  // namespace purveyor
