// The invoice forms' own arithmetic: the ratio's wire text, the VAT from a percentage, the
// line's completed amounts and its balance check; the line key read under the Part's name.
#include <gtest/gtest.h>

#include <string>

#include "apps/purveyor/invoices/invoice_amounts.h"
#include "apps/purveyor/invoices/invoice_line_key.h"

namespace {

using namespace purveyor;

TEST(InvoiceAmounts, RatioTravelsAsSixAndSixDigits) {
    EXPECT_EQ(RatioWireText(1.5), "000001500000");
    EXPECT_EQ(RatioWireText(0), "000000000000");
    EXPECT_EQ(RatioWireText(0.000001), "000000000001");
    EXPECT_DOUBLE_EQ(RatioFromWire("000002250000"), 2.25);
    EXPECT_DOUBLE_EQ(RatioFromWire("000000000000"), 0);
    // A value of thirteen digits is longer than the field: the codec then sends twelve zeros.
    EXPECT_EQ(RatioWireText(1000000.0).size(), 13u);
}

TEST(InvoiceAmounts, VatOfAVatInclusiveTotal) {
    const struct {
        double total, percent, vat;
    } cases[] = {{110.00, 10, 10.00}, {0, 10, 0}, {100, 0, 0}, {124.00, 24, 24.00}, {10.00, 7, 0.65}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(VatFromPercent(c.total, c.percent), c.vat) << c.total << " " << c.percent;
}

TEST(InvoiceAmounts, CompletesTheTotalOrTheAddedAmount) {
    const struct {
        LineAmounts in, out;
    } cases[] = {
        {{100, 5, 0}, {100, 5, 105}},    // only the total 0
        {{100, 0, 120}, {100, 20, 120}}, // only the added amount 0
        {{100, 0, 90}, {100, 0, 90}},    // a total below the net leaves the added amount
        {{100, 0, 0}, {100, 0, 0}},      // both 0: nothing
        {{100, 5, 104}, {100, 5, 104}},  // both set: nothing
    };
    for (const auto &c : cases) {
        LineAmounts a = c.in;
        CompleteLineAmounts(a);
        EXPECT_DOUBLE_EQ(a.total, c.out.total) << c.in.net << " " << c.in.added << " " << c.in.total;
        EXPECT_DOUBLE_EQ(a.added, c.out.added) << c.in.net << " " << c.in.added << " " << c.in.total;
    }
}

TEST(InvoiceAmounts, BalanceCheck) {
    const struct {
        LineAmounts a;
        bool balanced;
    } cases[] = {
        {{100, 5, 105}, true},
        {{100, 5, 104}, false},
        {{100, 5, 90}, true},  // a total below the net passes
        {{100, 0, 0}, true},
        {{100, 5, 105.004}, true},
        {{100, 5, 105.02}, false},
    };
    for (const auto &c : cases) EXPECT_EQ(LineAmountsBalanced(c.a), c.balanced) << c.a.total;
    // An added amount of 0 is completed before the check, so the line always passes.
    LineAmounts a{100, 0, 130};
    CompleteLineAmounts(a);
    EXPECT_TRUE(LineAmountsBalanced(a));
    EXPECT_DOUBLE_EQ(ShownAddedAmount(100, 90), 0);
    EXPECT_DOUBLE_EQ(ShownAddedAmount(100, 105), 5);
}

TEST(InvoiceLineKey, ReadsTheSharedLayout) {
    EXPECT_TRUE(InvoiceLineKey::Parse(nullptr).Empty());
    std::string key = "HGBOOKS";
    key.resize(20, ' ');
    key += "INV-7";
    key.resize(50, ' ');
    key += "00003" "000000004" "00012";
    const InvoiceLineKey k = InvoiceLineKey::Parse(key.c_str());
    EXPECT_EQ(k.vendor, "HGBOOKS");
    EXPECT_EQ(k.invoice, "INV-7");
    EXPECT_EQ(k.line, 3);
    EXPECT_EQ(k.docNumber, 4);
    EXPECT_EQ(k.sequence, 12);
}

}  // namespace
