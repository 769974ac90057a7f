// Budget postings against a reference model: random sequences of encumbrances, price and
// budget changes, partial and complete invoices, releases, cancellations and deletions over
// orders on three budgets. After every step the budgets' sums, their summaries and every
// order's and invoice line's postings must equal the model's, in whole hundredths, and no
// amount may stay on a budget that no order or invoice line names.
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/tests/acq_support.h"
#include "server/services/bud.h"
#include "server/services/utl.h"

namespace {

constexpr long kTitle = 3;
constexpr int64_t kCredit = 1000000000; // 10,000,000.00 on each budget

struct ModelOrder {
    int32_t id = 0;
    long sequence = 0;
    int32_t ownBudget = 0; // BUD$L of the order record
    bool alive = true;
    bool hasEnc = false; // an encumbrance record exists
    int32_t encBudget = 0;
    int64_t enc = 0; // its current amount
};

struct ModelLine {
    int32_t id = 0;
    int32_t budget = 0; // of its one invoice posting; 0 when it has none
    int64_t amount = 0;
    size_t order = 0;
};

class BdtModel : public AcqPool {
protected:
    std::vector<int32_t> budgets;
    std::vector<ModelOrder> orders;
    std::vector<ModelLine> lines;

    void start() {
        budgets.clear();
        orders.clear();
        lines.clear();
        for (int i = 0; i < 3; ++i)
            budgets.push_back(AcqBudget(kCredit));
    }

    static int64_t amount(std::mt19937 &rng) {
        return std::uniform_int_distribution<int64_t>(1, 50000)(rng);
    }

    BudgetTransaction entryFor(const ModelOrder &o, const char *kind, int64_t c) {
        BudgetTransaction e;
        BDT_Init(&e);
        std::strcpy(e.kind, kind);
        e.order_id = o.id;
        e.title_number = kTitle;
        e.order_sequence = o.sequence;
        e.amount = static_cast<double>(c) / 100.0;
        return e;
    }

    void newOrder(std::mt19937 &rng) {
        ModelOrder o;
        o.ownBudget = budgets[rng() % budgets.size()];
        o.id = AcqOrder(kTitle, o.ownBudget);
        ASSERT_GT(o.id, 0);
        o.sequence = std::atol(AcqStored("ORDER", o.id, "SEQ").c_str());
        ASSERT_GT(o.sequence, 0);
        int64_t c = amount(rng);
        BudgetTransaction e = entryFor(o, "ENC", c);
        e.budget_id = o.ownBudget;
        ASSERT_EQ(BDT_Put(&e), 0);
        o.hasEnc = true;
        o.encBudget = o.ownBudget;
        o.enc = c;
        orders.push_back(o);
    }

    // A new price, and sometimes a new budget, of the order's encumbrance.
    void change(ModelOrder &o, std::mt19937 &rng, bool newBudget) {
        int64_t c = rng() % 4 == 0 && o.hasEnc ? o.enc : amount(rng);
        int32_t budget = o.hasEnc ? o.encBudget : o.ownBudget;
        if (newBudget) budget = budgets[rng() % budgets.size()];
        BudgetTransaction e = entryFor(o, "ENC", c);
        e.budget_id = budget;
        ASSERT_EQ(BDT_Put(&e), 0);
        o.hasEnc = true;
        o.encBudget = budget;
        o.enc = c;
    }

    void invoice(size_t index, std::mt19937 &rng, bool complete) {
        ModelOrder &o = orders[index];
        int64_t c = complete && o.hasEnc && o.enc > 0 ? o.enc : amount(rng);
        ModelLine l;
        l.order = index;
        l.id = AcqStore("INVPY", {{"203", "0"}, {"ORD$L", AcqId(o.id)}});
        ASSERT_GT(l.id, 0);
        BudgetTransaction e = entryFor(o, "INV", c);
        e.invoice_line_id = l.id;
        e.always_new = 1;
        e.delete_encumbrances = complete ? 1 : 0;
        ASSERT_EQ(BDT_Invoice(&e), 0);
        l.amount = c;
        if (o.hasEnc) {
            l.budget = o.encBudget;
            if (complete)
                o.enc = 0; // kept for its initial amount, without current amounts
            else
                o.enc -= c < o.enc ? c : o.enc;
        } else {
            l.budget = o.ownBudget;
        }
        lines.push_back(l);
    }

    void release(ModelLine &l) {
        ASSERT_EQ(PURVEYOR_ReleaseBudgetTrans(l.id), 0);
        if (l.budget == 0) return;
        ModelOrder &o = orders[l.order];
        if (o.alive) {
            if (!o.hasEnc) {
                o.hasEnc = true;
                o.encBudget = l.budget;
                o.enc = l.amount;
            } else if (o.encBudget == l.budget) {
                o.enc += l.amount;
            }
        }
        l.budget = 0;
        l.amount = 0;
    }

    void cancel(ModelOrder &o) {
        ASSERT_EQ(PURVEYOR_SetOrderStat(static_cast<int32_t>(kTitle), o.sequence, nullptr, "LC"), 0);
        o.hasEnc = false;
        o.enc = 0;
    }

    void remove(ModelOrder &o) {
        ASSERT_EQ(UTL_SetFile("ORDER"), 0);
        ASSERT_EQ(PURVEYOR_DelBtr(o.id, "ENC"), 0);
        ASSERT_EQ(UTL_SetFile("ORDER"), 0);
        Record rec{};
        ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(o.id), &rec), 0);
        ASSERT_EQ(UTL_DeleteRecord(&rec), 0);
        REC_Free(&rec);
        o.alive = false;
        o.hasEnc = false;
        o.enc = 0;
    }

    static int64_t cents(const std::string &text) {
        if (text == "<none>") return 0;
        std::string t = text;
        for (char &ch : t)
            if (ch == ',') ch = '.';
        return std::llround(std::stod(t) * 100.0);
    }

    void compare() {
        std::map<int32_t, int64_t> enc, inv;
        for (const ModelOrder &o : orders) {
            if (!o.alive) continue;
            std::vector<int32_t> trs = AcqLinked("ORDER", o.id, "BTR");
            ASSERT_EQ(trs.size(), o.hasEnc ? 1u : 0u) << "order " << o.id;
            if (o.hasEnc) {
                EXPECT_EQ(AcqStored("BUDTR", trs[0], "211"), "ENC");
                EXPECT_EQ(std::atoi(AcqStored("BUDTR", trs[0], "BUD$L").c_str()), o.encBudget);
                EXPECT_EQ(cents(AcqStored("BUDTR", trs[0], "221")), o.enc) << "order " << o.id;
                EXPECT_EQ(cents(AcqStored("BUDTR", trs[0], "222")), o.enc) << "order " << o.id;
                enc[o.encBudget] += o.enc;
            }
        }
        for (const ModelLine &l : lines) {
            std::vector<int32_t> trs = AcqLinked("INVPY", l.id, "BTR");
            ASSERT_EQ(trs.size(), l.budget != 0 ? 1u : 0u) << "line " << l.id;
            if (l.budget != 0) {
                EXPECT_EQ(AcqStored("BUDTR", trs[0], "211"), "INV");
                EXPECT_EQ(std::atoi(AcqStored("BUDTR", trs[0], "BUD$L").c_str()), l.budget);
                EXPECT_EQ(cents(AcqStored("BUDTR", trs[0], "221")), l.amount);
                inv[l.budget] += l.amount;
            }
        }
        for (int32_t b : budgets) {
            BudgetSums sums;
            AcqSums(b, sums);
            EXPECT_EQ(sums[0], kCredit) << "budget " << b;
            EXPECT_EQ(sums[4], enc[b]) << "budget " << b;
            EXPECT_EQ(sums[5], inv[b]) << "budget " << b;
            EXPECT_EQ(sums[6], 0) << "budget " << b;
            Record summary{};
            ASSERT_EQ(PURVEYOR_BudgetSummary(b, &summary), 0);
            char text[32];
            ASSERT_EQ(RCS_Get(&summary, "FRB", text, 31), 0);
            EXPECT_EQ(cents(text), kCredit - inv[b] - enc[b]) << "budget " << b;
            ASSERT_EQ(RCS_Get(&summary, "ACB", text, 31), 0);
            EXPECT_EQ(cents(text), kCredit - inv[b]) << "budget " << b;
            REC_Free(&summary);
            // Every posting on the budget is its allocation or is named by a living order or
            // invoice line.
            for (int32_t t : AcqLinked("BUDGT", b, "BTR")) {
                std::string kind = AcqStored("BUDTR", t, "211");
                if (kind == "ILC") continue;
                if (kind == "ENC") {
                    int32_t order = std::atoi(AcqStored("BUDTR", t, "ORD$L").c_str());
                    EXPECT_NE(AcqStored("ORDER", order, "NUM"), "<gone>") << "posting " << t;
                } else {
                    EXPECT_EQ(kind, "INV");
                    int32_t line = std::atoi(AcqStored("BUDTR", t, "IVP$L").c_str());
                    EXPECT_NE(AcqStored("INVPY", line, "203"), "<gone>") << "posting " << t;
                }
            }
        }
    }

    void run(unsigned seed, int steps) {
        std::mt19937 rng(seed);
        start();
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            std::vector<size_t> living;
            for (size_t i = 0; i < orders.size(); ++i)
                if (orders[i].alive) living.push_back(i);
            std::vector<size_t> posted;
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].budget != 0) posted.push_back(i);
            int op = static_cast<int>(rng() % 9);
            if (living.empty() || (op == 0 && living.size() < 6)) op = 0;
            size_t pick = living.empty() ? 0 : living[rng() % living.size()];
            switch (op) {
            case 0:
                newOrder(rng);
                break;
            case 1:
                change(orders[pick], rng, false);
                break;
            case 2:
                change(orders[pick], rng, true);
                break;
            case 3:
            case 4:
                invoice(pick, rng, false);
                break;
            case 5:
                invoice(pick, rng, true);
                break;
            case 6:
                if (!posted.empty()) release(lines[posted[rng() % posted.size()]]);
                break;
            case 7:
                cancel(orders[pick]);
                break;
            default:
                if (rng() % 3 == 0)
                    remove(orders[pick]);
                else
                    invoice(pick, rng, false);
                break;
            }
            if (HasFatalFailure()) return;
            compare();
            if (HasFailure()) return;
        }
    }
};

TEST_F(BdtModel, RandomPostingSequencesKeepTheBalances) {
    for (unsigned seed : {1u, 7u, 2026u})
        run(seed, 45);
}

} // namespace
