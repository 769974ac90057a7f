// Budget postings on the demo pool: encumbrances, invoice splits in whole hundredths, changes,
// deletions, the return of invoiced amounts and the checks of right and cover.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/tests/acq_support.h"
#include "server/services/bud.h"
#include "server/services/utl.h"

namespace {

// These tests post through the BDT_ calls and then read the stored records back, so they check
// both the result code and what reached the pool. A request is built by entry(), or by invoice()
// when an invoice line is needed, and transactionsOf(), invoicedOn() and AcqSums() show its
// effect. Amounts take three forms that must not be mixed: requests carry doubles in whole units,
// budgets and sums count hundredths, and stored fields are text with a decimal comma. A posting of
// 100.00 therefore fits a budget made with AcqBudget(100000) and reads back as "100,00".
class Bdt : public AcqPool {};

// BDT_Init runs first, so whatever is not set here keeps its default. A test that needs a
// currency, a budget code, a line or always_new sets it on the returned entry.
BudgetTransaction entry(const char *kind, int32_t order, int32_t budget, double amount) {
    BudgetTransaction e;
    BDT_Init(&e);
    std::strcpy(e.kind, kind);
    e.order_id = order;
    e.budget_id = budget;
    e.amount = amount;
    return e;
}

// The order's transactions as "kind 220/221/222 on budget".
struct Tr {
    std::string kind, initial, current, standard;
    int32_t budget;
};
// The result follows the owner's link order, which the tests do not rely on: where several
// postings are expected they compare by budget or sort first.
std::vector<Tr> transactionsOf(const char *owner, int32_t id) {
    std::vector<Tr> out;
    for (int32_t t : AcqLinked(owner, id, "BTR"))
        out.push_back({AcqStored("BUDTR", t, "211"), AcqStored("BUDTR", t, "220"),
                       AcqStored("BUDTR", t, "221"), AcqStored("BUDTR", t, "222"),
                       std::atoi(AcqStored("BUDTR", t, "BUD$L").c_str())});
    return out;
}

// The invoice postings (kind "INV") of budget: their 221 amounts.
std::vector<std::string> invoicedOn(int32_t budget) {
    std::vector<std::string> out;
    // A budget links its encumbrances as well as its invoice postings, hence the filter on the
    // kind.
    for (int32_t t : AcqLinked("BUDGT", budget, "BTR"))
        if (AcqStored("BUDTR", t, "211") == "INV") out.push_back(AcqStored("BUDTR", t, "221"));
    return out;
}

// Invoices a new line of amount for the order; the line record is created first.
int invoice(int32_t order, double amount, int32_t *line = nullptr, bool deleteEnc = false) {
    int32_t l = AcqStore("INVPY", {{"203", "0"}, {"ORD$L", AcqId(order)}});
    // Handed out before the posting, so the caller has the line's number whatever BDT_Invoice
    // returns.
    if (line != nullptr) *line = l;
    // Budget 0 leaves the choice to BDT_Invoice: the budgets of the order's encumbrances or,
    // without any, the order's own budget.
    BudgetTransaction e = entry("INV", order, 0, amount);
    e.invoice_line_id = l;
    e.always_new = 1;
    e.delete_encumbrances = deleteEnc ? 1 : 0;
    return BDT_Invoice(&e);
}

TEST(BdtSplit, SharesAddUpToTheAmountInWholeHundredths) {
    struct Row {
        // Shares must add up exactly to the total. 10000 over three equal weights gives 3333 each,
        // and the spare hundredth goes to the first; a negative total mirrors this. Weights that
        // are all 0 count as equal, so 200 becomes 100 and 100.
        int64_t total;
        std::vector<int64_t> weights, shares;
    } rows[] = {
        {10000, {1, 1, 1}, {3334, 3333, 3333}},
        {9000, {6000, 4000}, {5400, 3600}},
        {1, {1, 1, 1}, {1, 0, 0}},
        {200, {0, 0}, {100, 100}},
        {-10000, {1, 1, 1}, {-3334, -3333, -3333}},
        {10001, {5000, 5000}, {5001, 5000}},
        {999999999999, {1, 2, 4}, {142857142857, 285714285714, 571428571428}},
    };
    for (const Row &r : rows) {
        // No expected share is -7, so an element that BDT_Split leaves unwritten shows up as a
        // difference.
        std::vector<int64_t> out(r.weights.size(), -7);
        BDT_Split(r.total, r.weights.data(), static_cast<int>(r.weights.size()), out.data());
        EXPECT_EQ(out, r.shares) << r.total;
    }
    char text[32];
    // The sign has to survive although the whole part is 0.
    BDT_AmountText(-5, text, sizeof text);
    EXPECT_STREQ(text, "       -0,05");
    BDT_PlainAmount(123456, text, sizeof text);
    EXPECT_STREQ(text, "1234.56");
    // 0.29 * 100 is slightly below 29 in binary floating point, so cutting off instead of rounding
    // would give 28.
    EXPECT_EQ(BDT_Cents(0.29), 29);
    EXPECT_EQ(BDT_Cents(33.335), 3334);
}

TEST_F(Bdt, NewOrderEncumbersOnceAndLogsIt) {
    std::string code;
    int32_t budget = AcqBudget(100000, &code);
    int32_t order = AcqOrder(0, budget);
    BudgetTransaction e = entry("ENC", order, budget, 100.00);
    ASSERT_EQ(BDT_Put(&e), 0);
    // BDT_Put reports back in the request itself: whether it stored anything, the transaction's
    // number, the budget's code and the amount in the standard currency.
    EXPECT_EQ(e.posted, 1);
    EXPECT_GT(e.transaction_id, 0);
    EXPECT_EQ(std::string(e.budget_code), code);
    EXPECT_DOUBLE_EQ(e.budget_amount, 100.00);
    auto trs = transactionsOf("ORDER", order);
    ASSERT_EQ(trs.size(), 1u);
    EXPECT_EQ(trs[0].kind, "ENC");
    // The three amounts agree because the posting is in EUR, the standard currency; in a foreign
    // currency 222 differs from 221.
    EXPECT_EQ(trs[0].initial, "100,00");
    EXPECT_EQ(trs[0].current, "100,00");
    EXPECT_EQ(trs[0].standard, "100,00");
    EXPECT_EQ(trs[0].budget, budget);
    EXPECT_EQ(AcqStored("BUDTR", e.transaction_id, "213$c"), "EUR");
    auto log = AcqLog(order);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(0, 2), "09");
    EXPECT_NE(log[0].find(code), std::string::npos) << log[0];
    // The log writes amounts with a point, unlike the stored fields.
    EXPECT_NE(log[0].find("100.00"), std::string::npos) << log[0];

    // The same amount again stores nothing and logs nothing.
    BudgetTransaction again = entry("ENC", order, budget, 100.00);
    ASSERT_EQ(BDT_Put(&again), 0);
    EXPECT_EQ(again.posted, 0);
    // Even when nothing is stored, the caller learns the number of the existing encumbrance.
    EXPECT_EQ(again.transaction_id, e.transaction_id);
    EXPECT_EQ(AcqLog(order).size(), 1u);

    // A changed amount changes the one encumbrance, its initial amount too.
    BudgetTransaction changed = entry("ENC", order, budget, 80.50);
    ASSERT_EQ(BDT_Put(&changed), 0);
    EXPECT_EQ(changed.posted, 1);
    trs = transactionsOf("ORDER", order);
    ASSERT_EQ(trs.size(), 1u);
    EXPECT_EQ(trs[0].initial, "80,50");
    EXPECT_EQ(trs[0].current, "80,50");
    EXPECT_EQ(AcqLog(order).size(), 2u);
}

TEST_F(Bdt, AnOrderWithoutOwnerOrBudgetPostsNothing) {
    // The budget holds nothing, yet the result is 0 and not -913: without an order the call ends
    // quietly and cover plays no part.
    BudgetTransaction e = entry("ENC", 0, AcqBudget(0), 10.0);
    EXPECT_EQ(BDT_Put(&e), 0);
    EXPECT_EQ(e.posted, 0);
    int32_t order = AcqOrder(0, 0);
    BudgetTransaction none = entry("ENC", order, 0, 10.0);
    EXPECT_EQ(BDT_Put(&none), 0);
    EXPECT_EQ(none.posted, 0);
    EXPECT_TRUE(transactionsOf("ORDER", order).empty());
    BudgetTransaction unknown = entry("ENC", order, 0, 10.0);
    // With budget_id 0 the code names the budget. An unknown code is an error, whereas naming no
    // budget at all is not.
    std::strcpy(unknown.budget_code, "NO-SUCH-BUDGET");
    EXPECT_EQ(BDT_Put(&unknown), -457);
}

TEST_F(Bdt, InvoiceSplitsOverTheEncumberingBudgets) {
    // Which of equal shares takes the spare hundredth follows the order's list of postings, so
    // the shares are compared by their amounts and each budget's posting and remaining
    // encumbrance by its budget.
    struct Row {
        std::vector<int64_t> encumbered;
        int64_t invoiced;
        std::vector<int64_t> posted, left; // by budget; 0 in posted: any of the equal shares
    } rows[] = {
        {{6000, 4000}, 9000, {5400, 3600}, {600, 400}},
        {{1000, 1000, 1000}, 10000, {}, {0, 0, 0}},
        {{5000, 5000, 5000}, 10000, {}, {}},
        {{10000}, 15000, {15000}, {0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.invoiced);
        // The order has no budget of its own, so the split can only come from the encumbrances.
        int32_t order = AcqOrder(0, 0);
        std::vector<int32_t> budgets;
        for (int64_t amount : r.encumbered) {
            budgets.push_back(AcqBudget(100000));
            BudgetTransaction e = entry("ENC", order, budgets.back(), amount / 100.0);
            // Without always_new the second call would move the order's one encumbrance to the
            // next budget instead of adding another.
            e.always_new = 1;
            ASSERT_EQ(BDT_Put(&e), 0);
        }
        // In the first row 90.00 is split 6000 to 4000, giving 54.00 and 36.00, which leaves 6.00
        // and 4.00 encumbered. The last row invoices 150.00 against 100.00 encumbered: the whole
        // amount is posted and the encumbrance stops at 0.
        ASSERT_EQ(invoice(order, r.invoiced / 100.0), 0);
        std::vector<int64_t> posted;
        int64_t sum = 0;
        for (size_t i = 0; i < budgets.size(); ++i) {
            BudgetSums sums;
            AcqSums(budgets[i], sums);
            // In the sums of a budget, 5 is the invoiced and 4 the still encumbered amount, both
            // in hundredths.
            posted.push_back(sums[5]);
            sum += sums[5];
            // An empty list in the row means that the value per budget is not fixed; the general
            // rule below and the sorted comparison still apply.
            if (!r.posted.empty()) EXPECT_EQ(sums[5], r.posted[i]) << i;
            if (!r.left.empty()) EXPECT_EQ(sums[4], r.left[i]) << i;
            // What was not invoiced stays encumbered, never below 0.
            int64_t rest = r.encumbered[i] - sums[5];
            EXPECT_EQ(sums[4], rest < 0 ? 0 : rest) << i;
        }
        EXPECT_EQ(sum, r.invoiced);
        if (r.posted.empty()) {
            std::sort(posted.begin(), posted.end());
            EXPECT_EQ(posted, (std::vector<int64_t>{3333, 3333, 3334}));
        }
    }
}

TEST_F(Bdt, InvoiceCanDeleteTheEncumbrances) {
    int32_t a = AcqBudget(100000);
    int32_t order = AcqOrder(0, a);
    BudgetTransaction e = entry("ENC", order, a, 70.00);
    ASSERT_EQ(BDT_Put(&e), 0);
    // Without the deletion flag 50.00 of the 70.00 would stay encumbered.
    ASSERT_EQ(invoice(order, 20.00, nullptr, true), 0);
    EXPECT_EQ(invoicedOn(a), std::vector<std::string>{"20,00"});
    auto trs = transactionsOf("ORDER", order);
    ASSERT_EQ(trs.size(), 1u); // kept for its initial amount, without current amounts
    EXPECT_EQ(trs[0].initial, "70,00");
    EXPECT_EQ(trs[0].current, "<none>");
    EXPECT_EQ(trs[0].standard, "<none>");
}

TEST_F(Bdt, OrderWithoutUsableEncumbranceIsInvoicedOnItsOwnBudget) {
    int32_t own = AcqBudget(100000);
    int32_t order = AcqOrder(0, own);
    ASSERT_EQ(invoice(order, 25.00), 0);
    EXPECT_EQ(invoicedOn(own), std::vector<std::string>{"25,00"});

    // Without a budget of its own the call fails instead of succeeding without a posting.
    int32_t bare = AcqOrder(0, 0);
    EXPECT_EQ(invoice(bare, 25.00), -457);

    // A budget that does not cover the amount refuses it, and nothing is posted.
    int32_t poor = AcqBudget(1000);
    int32_t order2 = AcqOrder(0, poor);
    // The budget holds 10.00 against an invoice of 25.00.
    EXPECT_EQ(invoice(order2, 25.00), -913);
    EXPECT_TRUE(invoicedOn(poor).empty());
}

TEST_F(Bdt, RightAndCoverAreChecked) {
    int32_t budget = AcqBudget(5000);
    int32_t order = AcqOrder(0, budget);
    BudgetTransaction big = entry("INV", order, budget, 60.00);
    big.always_new = 1;
    EXPECT_EQ(BDT_Put(&big), -913);
    EXPECT_EQ(big.posted, 0);
    EXPECT_TRUE(invoicedOn(budget).empty());

    // A user without the budget right (no permission 9, no charge right) is refused.
    UserEntry *saved = COMM.current_user;
    ASSERT_EQ(USR_Check("CATALOGUER", "DEMO-CAT"), 0);
    // 10.00 is within the budget's 50.00, so only the missing right can cause the refusal.
    BudgetTransaction e = entry("ENC", order, budget, 10.00);
    EXPECT_EQ(BDT_Put(&e), -914);
    EXPECT_TRUE(transactionsOf("ORDER", order).empty());
    COMM.current_user = saved;
}

TEST_F(Bdt, ChangedBudgetMovesTheEncumbrance) {
    int32_t a = AcqBudget(100000), b = AcqBudget(100000);
    int32_t order = AcqOrder(0, a);
    BudgetTransaction e = entry("ENC", order, a, 40.00);
    ASSERT_EQ(BDT_Put(&e), 0);
    // Without always_new a different budget on the same order moves the existing encumbrance and
    // takes the new amount along.
    BudgetTransaction moved = entry("ENC", order, b, 45.00);
    ASSERT_EQ(BDT_Put(&moved), 0);
    EXPECT_EQ(moved.posted, 1);
    auto trs = transactionsOf("ORDER", order);
    ASSERT_EQ(trs.size(), 1u);
    EXPECT_EQ(trs[0].budget, b);
    EXPECT_EQ(trs[0].current, "45,00");
    BudgetSums sa, sb;
    AcqSums(a, sa);
    AcqSums(b, sb);
    // The old budget must get its 40.00 free again, otherwise the order would weigh on both
    // budgets.
    EXPECT_EQ(sa[4], 0);
    EXPECT_EQ(sb[4], 4500);

    // A move that the new budget does not cover leaves the encumbrance where it was.
    int32_t poor = AcqBudget(0);
    BudgetTransaction refused = entry("ENC", order, poor, 45.00);
    EXPECT_EQ(BDT_Put(&refused), -913);
    trs = transactionsOf("ORDER", order);
    ASSERT_EQ(trs.size(), 1u);
    EXPECT_EQ(trs[0].budget, b);
}

TEST_F(Bdt, ResetGivesOnlyTheReturnedAmountBack) {
    int32_t a = AcqBudget(100000), b = AcqBudget(100000);
    int32_t order = AcqOrder(0, a);
    // Two encumbrances on the same budget and one on another show that the return reaches just one
    // of them.
    for (int32_t budget : {a, a, b}) {
        BudgetTransaction e = entry("ENC", order, budget, 30.00);
        e.always_new = 1;
        ASSERT_EQ(BDT_Put(&e), 0);
    }
    BudgetTransaction back = entry("INV", order, a, 12.50);
    ASSERT_EQ(BDT_Reset(&back), 0);
    auto trs = transactionsOf("ORDER", order);
    ASSERT_EQ(trs.size(), 3u);
    // Which of the two on this budget takes the 12.50 is left open, so their amounts are sorted:
    // one stays at 30.00, the other becomes 42.50.
    std::vector<std::string> onA;
    for (const Tr &t : trs) {
        EXPECT_EQ(t.initial, "30,00");
        if (t.budget == a)
            onA.push_back(t.current);
        else
            EXPECT_EQ(t.current, "30,00");
    }
    std::sort(onA.begin(), onA.end());
    EXPECT_EQ(onA, (std::vector<std::string>{"30,00", "42,50"}));

    // An order without transactions gets a new encumbrance of the amount.
    int32_t fresh = AcqOrder(0, a);
    BudgetTransaction first = entry("INV", fresh, a, 7.00);
    ASSERT_EQ(BDT_Reset(&first), 0);
    trs = transactionsOf("ORDER", fresh);
    ASSERT_EQ(trs.size(), 1u);
    EXPECT_EQ(trs[0].kind, "ENC");
    EXPECT_EQ(trs[0].current, "7,00");
    // Without an order there is nothing to return to, and that counts as success.
    BudgetTransaction none = entry("INV", 0, a, 7.00);
    EXPECT_EQ(BDT_Reset(&none), 0);
}

TEST_F(Bdt, ResetConvertsIntoTheEncumbrancesCurrency) {
    // 100 JPY are 0,61 EUR (the demo's ratio since 2000); the encumbrance keeps its currency.
    struct Row {
        // The returned amount is converted before it is added. 6.10 EUR / 0.61 * 100 are 1000 JPY,
        // so 50.00 becomes 1050.00; the other way 1000 JPY are 6.10 EUR and 20.00 becomes 26.10.
        const char *encumbrance, *given;
        double encumbered, back;
        int result;
        const char *after;
    } rows[] = {
        {"JPY", "EUR", 50.00, 6.10, 0, "1050,00"},
        {"EUR", "JPY", 20.00, 1000.00, 0, "26,10"},
        {"EUR", "EUR", 20.00, 1.25, 0, "21,25"},
        {"EUR", "XXX", 20.00, 1.25, -457, "20,00"}, // no ratio: nothing goes back
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.encumbrance) + " " + r.given);
        int32_t a = AcqBudget(100000);
        int32_t order = AcqOrder(0, a);
        BudgetTransaction e = entry("ENC", order, a, r.encumbered);
        std::strcpy(e.currency, r.encumbrance);
        e.always_new = 1;
        ASSERT_EQ(BDT_Put(&e), 0);
        BudgetTransaction back = entry("INV", order, a, r.back);
        std::strcpy(back.currency, r.given);
        EXPECT_EQ(BDT_Reset(&back), r.result);
        auto trs = transactionsOf("ORDER", order);
        ASSERT_EQ(trs.size(), 1u);
        EXPECT_EQ(trs[0].current, r.after);
        EXPECT_EQ(AcqStored("BUDTR", e.transaction_id, "213$c"), r.encumbrance);
    }
}

TEST_F(Bdt, ChangeSumAndDeletion) {
    int32_t a = AcqBudget(100000);
    int32_t order = AcqOrder(0, a);
    BudgetTransaction zero = entry("INV", order, a, 5.00);
    // The request names no transaction, so there is nothing to change and the call still succeeds.
    EXPECT_EQ(BDT_ChangeSum(&zero), 0);
    EXPECT_EQ(zero.posted, 0);

    BudgetTransaction enc = entry("ENC", order, a, 50.00);
    ASSERT_EQ(BDT_Put(&enc), 0);
    // Budget 0 is allowed here: the transaction's number is enough, and the call fills in the
    // budget from it.
    BudgetTransaction change = entry("ENC", order, 0, 20.00);
    change.transaction_id = enc.transaction_id;
    ASSERT_EQ(BDT_ChangeSum(&change), 0);
    EXPECT_EQ(change.posted, 1);
    EXPECT_EQ(change.budget_id, a);
    EXPECT_EQ(AcqStored("BUDTR", enc.transaction_id, "221"), "20,00");
    // Unlike a repeated BDT_Put, which rewrites the initial amount too, BDT_ChangeSum leaves it
    // alone.
    EXPECT_EQ(AcqStored("BUDTR", enc.transaction_id, "220"), "50,00");
    EXPECT_EQ(AcqLog(order).size(), 2u);

    // An encumbrance without initial amount goes; other kinds are left alone.
    BudgetTransaction noInitial = entry("ENC", order, a, 0.0);
    noInitial.always_new = 1;
    ASSERT_EQ(BDT_Put(&noInitial), 0);
    int32_t line = 0;
    ASSERT_EQ(invoice(order, 1.00, &line), 0);
    IdList ids{};
    LST_Alloc(&ids, 0);
    for (int32_t t : AcqLinked("ORDER", order, "BTR"))
        LST_Put(&ids, t);
    // The invoice posting hangs on the line, not among the order's transactions, so it is added
    // separately to test that the kind "ENC" spares it.
    for (int32_t t : AcqLinked("INVPY", line, "BTR"))
        LST_Put(&ids, t);
    EXPECT_EQ(BDT_DelTrans(&ids, "ENC"), 0);
    LST_Free(&ids);
    auto trs = transactionsOf("ORDER", order);
    // The encumbrance of 0.00 is gone; the one with an initial amount keeps its record but loses
    // its current amounts.
    ASSERT_EQ(trs.size(), 1u);
    EXPECT_EQ(trs[0].initial, "50,00");
    EXPECT_EQ(trs[0].current, "<none>");
    EXPECT_EQ(trs[0].standard, "<none>");
    EXPECT_EQ(invoicedOn(a), std::vector<std::string>{"1,00"});
}

TEST_F(Bdt, ChangedInvoiceLineIsSplitAgain) {
    int32_t a = AcqBudget(100000), b = AcqBudget(100000);
    int32_t order = AcqOrder(0, 0);
    for (auto [budget, amount] : {std::pair{a, 30.00}, std::pair{b, 10.00}}) {
        BudgetTransaction e = entry("ENC", order, budget, amount);
        e.always_new = 1;
        ASSERT_EQ(BDT_Put(&e), 0);
    }
    int32_t line = 0;
    ASSERT_EQ(invoice(order, 20.00, &line), 0);
    EXPECT_EQ(invoicedOn(a), std::vector<std::string>{"15,00"});
    EXPECT_EQ(invoicedOn(b), std::vector<std::string>{"5,00"});
    // The same line without always_new replaces its earlier postings. 1001 hundredths split 3 to 1
    // are 750.75 and 250.25; cut to 750 and 250 they leave one spare, which goes to the first
    // budget.
    BudgetTransaction e = entry("INV", order, 0, 10.01);
    e.invoice_line_id = line;
    ASSERT_EQ(BDT_Invoice(&e), 0);
    EXPECT_EQ(invoicedOn(a), std::vector<std::string>{"7,51"});
    EXPECT_EQ(invoicedOn(b), std::vector<std::string>{"2,50"});
}

TEST_F(Bdt, ForeignCurrencyIsConvertedIntoTheStandardCurrency) {
    int32_t a = AcqBudget(100000);
    int32_t order = AcqOrder(0, a);
    BudgetTransaction e = entry("ENC", order, a, 100.00);
    std::strcpy(e.currency, "USD");
    ASSERT_EQ(BDT_Put(&e), 0);
    // The budget is charged in the standard currency, here 0.92 EUR for a dollar, while 221 keeps
    // the amount in the order's currency.
    EXPECT_DOUBLE_EQ(e.budget_amount, 92.00);
    EXPECT_EQ(AcqStored("BUDTR", e.transaction_id, "221"), "100,00");
    EXPECT_EQ(AcqStored("BUDTR", e.transaction_id, "222"), "92,00");
}

} // namespace
