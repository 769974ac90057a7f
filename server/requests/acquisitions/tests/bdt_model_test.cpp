// Budget postings against a reference model: random sequences of encumbrances, price and
// budget changes, partial and complete invoices, releases, cancellations and deletions over
// orders on three budgets. After every step the budgets' sums, their summaries and every
// order's and invoice line's postings must equal the model's, in whole hundredths, and no
// amount may stay on a budget that no order or invoice line names.
#include <cmath>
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
    std::map<int32_t, int64_t> enc; // current amount of its encumbrance on each budget
};

struct ModelLine {
    int32_t id = 0;
    std::map<int32_t, int64_t> inv; // its invoice postings by budget
    size_t order = 0;
};

// A stored posting: its budget and current amount.
struct Stored {
    int32_t id, budget;
    int64_t current;
};

int64_t cents(const std::string &text) {
    if (text == "<none>") return 0;
    std::string t = text;
    for (char &ch : t)
        if (ch == ',') ch = '.';
    return std::llround(std::stod(t) * 100.0);
}

// The postings of kind that link BTR of record id of file lists, in list order.
std::vector<Stored> postings(const char *file, int32_t id, const char *kind) {
    std::vector<Stored> out;
    for (int32_t t : AcqLinked(file, id, "BTR")) {
        EXPECT_EQ(AcqStored("BUDTR", t, "211"), kind) << "posting " << t;
        out.push_back({t, std::atoi(AcqStored("BUDTR", t, "BUD$L").c_str()),
                       cents(AcqStored("BUDTR", t, "221"))});
    }
    return out;
}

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

    // A budget the order has no encumbrance on; 0 when it has one on each.
    int32_t unusedBudget(const ModelOrder &o, std::mt19937 &rng) {
        std::vector<int32_t> free;
        for (int32_t b : budgets)
            if (o.enc.count(b) == 0) free.push_back(b);
        return free.empty() ? 0 : free[rng() % free.size()];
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
        o.enc[o.ownBudget] = c;
        orders.push_back(o);
    }

    // A further encumbrance of the order on another budget.
    void share(ModelOrder &o, std::mt19937 &rng) {
        int32_t budget = unusedBudget(o, rng);
        if (budget == 0) return;
        int64_t c = amount(rng);
        BudgetTransaction e = entryFor(o, "ENC", c);
        e.budget_id = budget;
        e.always_new = 1;
        ASSERT_EQ(BDT_Put(&e), 0);
        o.enc[budget] = c;
    }

    // A new price, and sometimes a new budget, of the order's first encumbrance.
    void change(ModelOrder &o, std::mt19937 &rng, bool newBudget) {
        std::vector<Stored> now = postings("ORDER", o.id, "ENC");
        int32_t first = now.empty() ? 0 : now[0].budget;
        int64_t c = rng() % 4 == 0 && first != 0 ? o.enc[first] : amount(rng);
        int32_t budget = first != 0 ? first : o.ownBudget;
        if (newBudget) {
            int32_t other = unusedBudget(o, rng);
            if (other != 0) budget = other;
        }
        BudgetTransaction e = entryFor(o, "ENC", c);
        e.budget_id = budget;
        ASSERT_EQ(BDT_Put(&e), 0);
        if (first != 0) o.enc.erase(first);
        o.enc[budget] = c;
    }

    void invoice(size_t index, std::mt19937 &rng, bool complete) {
        ModelOrder &o = orders[index];
        int64_t open = 0;
        for (auto &[b, c] : o.enc)
            open += c;
        int64_t c = complete && open > 0 ? open : amount(rng);
        ModelLine l;
        l.order = index;
        l.id = AcqStore("INVPY", {{"203", "0"}, {"ORD$L", AcqId(o.id)}});
        ASSERT_GT(l.id, 0);
        BudgetTransaction e = entryFor(o, "INV", c);
        e.invoice_line_id = l.id;
        e.always_new = 1;
        e.delete_encumbrances = complete ? 1 : 0;
        ASSERT_EQ(BDT_Invoice(&e), 0);
        std::vector<Stored> posted = postings("INVPY", l.id, "INV");
        if (o.enc.empty()) {
            // no encumbrance: the whole amount on the order's own budget
            l.inv[o.ownBudget] = c;
        } else {
            // One posting per encumbered budget, whole hundredths adding up to the amount,
            // each within a hundredth of its budget's part of the open amounts.
            ASSERT_EQ(posted.size(), o.enc.size());
            int64_t sum = 0;
            for (const Stored &p : posted) {
                ASSERT_EQ(o.enc.count(p.budget), 1u);
                sum += p.current;
                double exact = open > 0 ? static_cast<double>(c) * o.enc[p.budget] / open
                                        : static_cast<double>(c) / o.enc.size();
                EXPECT_LT(std::fabs(p.current - exact), 1.0) << p.current << " " << exact;
                l.inv[p.budget] = p.current;
            }
            EXPECT_EQ(sum, c);
            for (auto &[b, current] : o.enc) {
                if (complete)
                    current = 0; // kept for its initial amount, without current amounts
                else
                    current -= l.inv[b] < current ? l.inv[b] : current;
            }
        }
        lines.push_back(l);
    }

    void release(ModelLine &l) {
        // The postings go back in the line's list order: an order without any encumbrance
        // gets a new one from the first; later ones find only an encumbrance of their budget.
        std::vector<Stored> posted = postings("INVPY", l.id, "INV");
        ASSERT_EQ(PURVEYOR_ReleaseBudgetTrans(l.id), 0);
        ModelOrder &o = orders[l.order];
        for (const Stored &p : posted) {
            if (!o.alive) continue;
            if (o.enc.empty())
                o.enc[p.budget] = p.current;
            else if (o.enc.count(p.budget))
                o.enc[p.budget] += p.current;
        }
        l.inv.clear();
    }

    void cancel(ModelOrder &o) {
        ASSERT_EQ(PURVEYOR_SetOrderStat(static_cast<int32_t>(kTitle), o.sequence, nullptr, "LC"), 0);
        o.enc.clear();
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
        o.enc.clear();
    }

    void compare() {
        std::map<int32_t, int64_t> enc, inv;
        for (const ModelOrder &o : orders) {
            if (!o.alive) continue;
            std::map<int32_t, int64_t> got;
            for (const Stored &p : postings("ORDER", o.id, "ENC")) {
                EXPECT_EQ(got.count(p.budget), 0u) << "order " << o.id;
                got[p.budget] = p.current;
            }
            EXPECT_EQ(got, o.enc) << "order " << o.id;
            for (auto &[b, c] : o.enc)
                enc[b] += c;
        }
        for (const ModelLine &l : lines) {
            std::map<int32_t, int64_t> got;
            for (const Stored &p : postings("INVPY", l.id, "INV"))
                got[p.budget] += p.current;
            EXPECT_EQ(got, l.inv) << "line " << l.id;
            for (auto &[b, c] : l.inv)
                inv[b] += c;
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
                if (!lines[i].inv.empty()) posted.push_back(i);
            int op = static_cast<int>(rng() % 10);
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
                share(orders[pick], rng);
                break;
            case 4:
            case 5:
                invoice(pick, rng, false);
                break;
            case 6:
                invoice(pick, rng, true);
                break;
            case 7:
                if (!posted.empty()) release(lines[posted[rng() % posted.size()]]);
                break;
            case 8:
                cancel(orders[pick]);
                break;
            default:
                if (rng() % 3 == 0)
                    remove(orders[pick]);
                else
                    share(orders[pick], rng);
                break;
            }
            if (HasFatalFailure()) return;
            compare();
            if (HasFailure()) return;
        }
    }
};

TEST_F(BdtModel, RandomPostingSequencesKeepTheBalances) {
    for (unsigned seed : {1u, 7u, 2026u, 99u})
        run(seed, 50);
}

} // namespace
