// The budget jobs (BUDG_LIST, BUDG_CRO, BUDG_SWAP) run through the batch executor on the demo
// runtime with this library's acquisitions services: fixture budgets with their transactions,
// each test with codes and years of its own, the clock on a fixed day. The swap without
// criteria, which moves every order's transactions, runs last.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/index_entries.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/bud.h"
#include "server/requests/acquisitions/req_batch.h"
#include "server/services/utl.h"
#include "server/requests/acquisitions/tests/batch_records.h"

namespace {

using battest::DemoRuntime;

using namespace acqbatch;


// Stores budgets, orders and transactions in the demo pool, runs one budget job per command line
// through admin(), and then checks the job's result, its texts and the records as they now stand.
// Amounts go in as texts with a decimal comma, while sums() gives hundredths, so "10,50" is read
// back as 1050. Transactions link to a budget by record number, but orders name it by code in
// BUD$a. The records stay in the pool from test to test, so codes and years must not be shared
// between tests.
uint32_t budget(const std::string &code, const std::string &initial) {
    uint32_t id = store("BUDGT", {{"COD", code}, {"100", code}});
    store("BUDTR", {{"211", "ILC"}, {"221", initial}, {"222", initial}, {"BUD$L", link(id)}});
    return id;
}

void encumbrance(uint32_t order, uint32_t budget, const std::string &amount) {
    store("BUDTR", {{"211", "ENC"}, {"221", amount}, {"222", amount}, {"BUD$L", link(budget)},
                    {"ORD$L", link(order)}});
}

// Puts the same amount in 221 and 222. With order 0 the ORD$L value is an empty text. Fields in
// more come last, such as 225 "Y" for the invoice in the carry-over test.
void transaction(const char *kind, uint32_t budgetId, const std::string &amount, uint32_t order = 0,
                 const Fields &more = {}) {
    Fields f{{"211", kind}, {"221", amount}, {"222", amount}, {"BUD$L", link(budgetId)},
             {"ORD$L", order != 0 ? link(order) : ""}};
    f.insert(f.end(), more.begin(), more.end());
    store("BUDTR", f);
}

// A budget taking part in the carry-over of its year.
uint32_t yearBudget(const std::string &code, const std::string &year, const std::string &flag = "Y") {
    // Tests select the odd years 2031 to 2039, and the copies land in the even year after, so no
    // run picks up a budget that another test's run created. 003 gets a date here so that a test
    // can see it missing from the copy.
    return store("BUDGT", {{"COD", code}, {"100", code}, {"114", year}, {"115", flag},
                           {"106", year + "0101"}, {"107", year + "1231"}, {"003", "20250101"}});
}

// An unknown code is expected to leave id at 0 while BUD_GetId still answers 0, so tests use 0 for
// "no such budget".
uint32_t budgetId(const std::string &code) {
    InPool pool;
    EXPECT_EQ(UTL_SetFile("BUDGT"), 0);
    int32_t id = 0;
    EXPECT_EQ(BUD_GetId(code.c_str(), &id), 0);
    return static_cast<uint32_t>(id);
}

// The sums of the budget in hundredths: ILC ALC CRO TRN ENC INP IPA.
std::vector<int64_t> sums(uint32_t id) {
    InPool pool;
    // Starts at zero, and the first seven slots are copied out while the pool is still open. Tests
    // index the result: 2 is CRO, 4 is ENC.
    BudgetSums s = {};
    EXPECT_EQ(UTL_SetFile("BUDGT"), 0);
    EXPECT_EQ(BTR_Sum(static_cast<int32_t>(id), BTR_ALL, s), 0);
    return std::vector<int64_t>(s, s + 7);
}

uint32_t order(const std::string &number, const std::string &type, const std::string &budgetCode,
               const Fields &more = {}) {
    Fields f{{"NUM", number}, {"102", number}, {"100", type}, {"118", "VSWAP"},
             {"BUD$a", budgetCode}};
    f.insert(f.end(), more.begin(), more.end());
    return store("ORDER", f);
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool has(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

class BatchBudgets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DemoRuntime::get();
    }
    // With this clock the job's date is 20260312, which the carry-over test expects in 002 of the
    // copied budget.
    void SetUp() override { DAT_SetClock(&thursday); }
    void TearDown() override { DAT_SetClock(nullptr); }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
};

TEST_F(BatchBudgets, ListGroupsTheBudgetsWithTheirSums) {
    // BLB is stored first, so BLA standing before it in the output shows that the job sorts.
    for (const char *code : {"BLB", "BLA"}) {
        uint32_t id = store("BUDGT", {{"COD", code}, {"100", code}, {"114", "2099"}, {"SUB", "BL"}});
        // The third letter picks the amount: BLA gets 100,00 and BLB 200,00. Each has 30,00
        // encumbered, which leaves BLA the 70,00 of the FRB case, and the two together make the
        // 300,00 of the year.
        transaction("ILC", id, code[2] == 'A' ? "100,00" : "200,00");
        transaction("ENC", id, "30,00");
    }
    struct Case {
        const char *line;
        size_t a, b;     // lines naming each budget
        std::string sum; // a sum line that must be there
    } cases[] = {
        {"BUDG_LIST POOL=L SUBLIB=BL OUTPUT=./bl_default", 2, 2, "Budget BLA\nIAL 100,00"},
        {"BUDG_LIST POOL=L SUBLIB=BL SELECT=2 OUTPUT=./bl_sums", 1, 1, "Budget BLB\nIAL 200,00"},
        {"BUDG_LIST POOL=L SUBLIB=BL SELECT=0 OUTPUT=./bl_lines", 1, 1, "FRB 70,00"},
        {"BUDG_LIST POOL=L SUBLIB=BL SORT=114 OUTPUT=./bl_years", 1, 1, "Budget 2099\nIAL 300,00"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.line);
        battest::BatchRun run = admin(k.line);
        ASSERT_EQ(run.result, 0) << run.console;
        std::string out = DemoRuntime::read(run.filename);
        ASSERT_FALSE(out.empty()) << run.filename;
        EXPECT_EQ(count(out, "Budget BLA\n"), k.a) << out;
        EXPECT_EQ(count(out, "Budget BLB\n"), k.b) << out;
        EXPECT_TRUE(has(out, k.sum)) << out;
        EXPECT_LT(out.find("Budget BLA\n"), out.find("Budget BLB\n")) << out;
    }
}

TEST_F(BatchBudgets, CarryOverCopiesTheBudgetsOfTheYearIntoTheNext) {
    // Only the first of the three should be carried over: the second has flag N, the third belongs
    // to 2030.
    uint32_t old = yearBudget("CRA2031", "2031");
    uint32_t out = yearBudget("CRN2031", "2031", "N");
    uint32_t other = yearBudget("CRO2030", "2030");
    transaction("ILC", old, "1000,00");
    transaction("ALC", old, "200,00");
    // 225 "Y" puts this invoice in the last slot, IPA, rather than INP.
    transaction("INV", old, "300,00", 0, {{"225", "Y"}});
    uint32_t monograph = order("CR-M", "M", "CRA2031");
    uint32_t standing = order("CR-O", "O", "CRA2031", {{"CUR$a", "EUR"}});
    transaction("ENC", old, "50,00", monograph);
    transaction("ENC", old, "60,00", standing, {{"220", "60,00"}});
    battest::BatchRun run = admin("BUDG_CRO POOL=L SELECT=2031 VALUE=10 MODE=Y ENC_CRO=Y");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    EXPECT_TRUE(has(run.protocol, "Budget CRA2032 created")) << run.protocol;
    uint32_t copy = budgetId("CRA2032");
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(budgetId("CRN2032"), 0u);
    EXPECT_EQ(budgetId("CRO2031"), 0u);
    EXPECT_EQ(get("BUDGT", copy, "114"), "2032");
    EXPECT_EQ(get("BUDGT", copy, "106"), "20320101");
    EXPECT_EQ(get("BUDGT", copy, "107"), "20321231");
    EXPECT_EQ(get("BUDGT", copy, "002"), "20260312");
    EXPECT_EQ(get("BUDGT", copy, "003"), "");
    // NA in 105 marks the budget as closed; the two left out keep the field empty.
    EXPECT_EQ(get("BUDGT", old, "105"), "NA");
    EXPECT_EQ(get("BUDGT", out, "105"), "");
    EXPECT_EQ(get("BUDGT", other, "105"), "");
    // ILC 1000 + 10 %, the remainder 1000 + 200 - 300 carried, the monograph's encumbrance
    // moved and the standing order's posted again.
    std::vector<int64_t> now = sums(copy), was = sums(old);
    // ENC is 5000 moved plus 6000 posted again, hence 11000. The 200,00 allocation is not copied
    // as ALC; it only counts in the remainder of 90000.
    EXPECT_EQ(now, (std::vector<int64_t>{110000, 0, 90000, 0, 11000, 0, 0}));
    // The old budget keeps its ILC and ALC, loses the remainder through a negative CRO, and still
    // holds the standing order's 6000.
    EXPECT_EQ(was, (std::vector<int64_t>{100000, 20000, -90000, 0, 6000, 0, 30000}));

    battest::BatchRun again = admin("BUDG_CRO POOL=L SELECT=2031 VALUE=10 MODE=Y ENC_CRO=Y");
    ASSERT_EQ(again.result, 0) << again.console;
    EXPECT_TRUE(has(again.protocol, "Budget CRA2032 exists already")) << again.protocol;
    EXPECT_FALSE(has(again.protocol, "created")) << again.protocol;
    EXPECT_EQ(sums(copy), now);
    EXPECT_EQ(sums(old), was);
}

TEST_F(BatchBudgets, CarryOverWithoutModeYPostsNoRemainderAndStillCloses) {
    uint32_t old = yearBudget("CRB2033", "2033");
    transaction("ILC", old, "500,00");
    // No VALUE is given, so the initial allocation is expected to go over unchanged, 500,00 as
    // 50000.
    battest::BatchRun run = admin("BUDG_CRO POOL=L SELECT=2033 MODE=N");
    ASSERT_EQ(run.result, 0) << run.console;
    uint32_t copy = budgetId("CRB2034");
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(sums(copy), (std::vector<int64_t>{50000, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sums(old)[2], 0);
    EXPECT_EQ(get("BUDGT", old, "105"), "NA");
}

TEST_F(BatchBudgets, ACarryOverThatStoppedPartWayIsCompleted) {
    // Where earlier runs stopped: right after the new budget was inserted; after the remainder
    // went onto the new budget, before it was taken off the old one.
    struct Case {
        const char *what, *year, *next;
        bool initial, remainder; // already on the new budget
    } cases[] = {
        {"after the insert", "2035", "2036", false, false},
        {"between the two remainder postings", "2039", "2040", true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string code = std::string("CRC") + k.year, next = std::string("CRC") + k.next;
        uint32_t old = yearBudget(code, k.year);
        transaction("ILC", old, "400,00");
        // Plays the copy a stopped run left behind. The old budget has no 105 yet, in contrast to
        // one carried over fully.
        uint32_t copy = yearBudget(next, k.next);
        // In the second case the copy already has both postings, so just the -400,00 on the old
        // budget is left to do. Posting either again would give 80000 instead of 40000.
        if (k.initial) transaction("ILC", copy, "400,00");
        if (k.remainder) transaction("CRO", copy, "400,00");
        std::string line = std::string("BUDG_CRO POOL=L VALUE=0 MODE=Y SELECT=") + k.year;
        battest::BatchRun run = admin(line);
        ASSERT_EQ(run.result, 0) << run.console;
        EXPECT_TRUE(has(run.protocol, "Budget " + next + " created")) << run.protocol;
        EXPECT_FALSE(has(run.protocol, "exists already")) << run.protocol;
        // The same number as before: the job went on with the stored budget and made no second
        // one.
        EXPECT_EQ(budgetId(next), copy);
        const std::vector<int64_t> whole{40000, 0, 40000, 0, 0, 0, 0};
        EXPECT_EQ(sums(copy), whole);
        EXPECT_EQ(sums(old), (std::vector<int64_t>{40000, 0, -40000, 0, 0, 0, 0}));
        EXPECT_EQ(get("BUDGT", old, "105"), "NA");
        battest::BatchRun again = admin(line);
        EXPECT_TRUE(has(again.protocol, "Budget " + next + " exists already")) << again.protocol;
        EXPECT_EQ(sums(copy), whole);
        EXPECT_EQ(sums(old)[2], -40000);
    }
}

TEST_F(BatchBudgets, SwapMovesTheTransactionsOfTheSelectedOrders) {
    uint32_t from = budget("SWFROM", "1000,00"), to = budget("SWTO", "1000,00");
    uint32_t other = budget("SWOTHER", "1000,00");
    uint32_t a = order("SW-A", "M", "SWFROM"), b = order("SW-B", "M", "SWOTHER");
    uint32_t c = order("SW-C", "M", "SWTO");
    // Order a has two postings, 1000 + 550 = 1550 hundredths, to show that all of an order's
    // postings move.
    transaction("ENC", from, "10,00", a);
    transaction("ENC", from, "5,50", a);
    transaction("ENC", other, "20,00", b);
    transaction("ENC", to, "7,00", c);
    EXPECT_EQ(admin("BUDG_SWAP POOL=L TO=NOSUCHBUDGET FROM=SWFROM").result, -915);
    EXPECT_EQ(admin("BUDG_SWAP POOL=L FROM=SWFROM").result, -14); // TO is required
    EXPECT_EQ(sums(from)[4], 1550);

    // The codes are given in lower case and must still find SWTO and SWFROM.
    battest::BatchRun run = admin("BUDG_SWAP POOL=L TO=swto FROM=swfrom");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_EQ(sums(from)[4], 0);
    EXPECT_EQ(sums(to)[4], 1550 + 700);
    EXPECT_EQ(sums(other)[4], 2000);
    EXPECT_EQ(get("ORDER", a, "BUD$a"), "SWTO");
    EXPECT_EQ(get("ORDER", b, "BUD$a"), "SWOTHER");
    // Each moved posting leaves two entries, one deletion and one addition, so order a has four.
    // Sorting frees the check from the order in which they were written.
    std::vector<std::string> log = orderLog(a);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"09 Budget SWFROM: posting of 10.00 (SWAP-DEL) deleted",
                                             "09 Budget SWFROM: posting of 5.50 (SWAP-DEL) deleted",
                                             "09 Budget SWTO: 10.00 posted as SWAP-ADD",
                                             "09 Budget SWTO: 5.50 posted as SWAP-ADD"}));
    EXPECT_TRUE(orderLog(b).empty());

    // Onto the budget it is on already: relinked and logged all the same.
    battest::BatchRun same = admin("BUDG_SWAP POOL=L TO=SWTO FROM=SWTO");
    ASSERT_EQ(same.result, 0) << same.console;
    // The 700 of order c and the 1550 that came from order a are on SWTO by now; taking off and
    // posting again leaves 2250.
    EXPECT_EQ(sums(to)[4], 1550 + 700);
    log = orderLog(c);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"09 Budget SWTO: 7.00 posted as SWAP-ADD",
                                             "09 Budget SWTO: posting of 7.00 (SWAP-DEL) deleted"}));
}

TEST_F(BatchBudgets, AFailureForOneBudgetOrOrderIsTheResultAndTheOthersGoOn) {
    // The first change of the run fails once: the first budget's copy is not stored.
    uint32_t first = yearBudget("CRF2037", "2037"), second = yearBudget("CRS2037", "2037");
    transaction("ILC", first, "10,00");
    transaction("ILC", second, "20,00");
    // Armed after the fixtures are stored, since an earlier store could use up the failure; -1
    // switches it off again before the checks.
    IDX_TestFailChange(0);
    battest::BatchRun run = admin("BUDG_CRO POOL=L SELECT=2037");
    IDX_TestFailChange(-1);
    EXPECT_EQ(run.result, -213) << run.console;
    // The budget handled first failed; the one after it was carried over all the same.
    bool firstFailed = budgetId("CRF2038") == 0;
    EXPECT_NE(budgetId(firstFailed ? "CRS2038" : "CRF2038"), 0u);
    EXPECT_EQ(get("BUDGT", firstFailed ? first : second, "105"), "");
    EXPECT_EQ(get("BUDGT", firstFailed ? second : first, "105"), "NA");
    battest::BatchRun again = admin("BUDG_CRO POOL=L SELECT=2037");
    EXPECT_EQ(again.result, 0) << again.console;
    EXPECT_NE(budgetId("CRF2038"), 0u);
    EXPECT_NE(budgetId("CRS2038"), 0u);
    EXPECT_TRUE(has(again.protocol, firstFailed ? "Budget CRS2038 exists already"
                                                : "Budget CRF2038 exists already"))
        << again.protocol;

    uint32_t from = budget("SWFAILA", "100,00");
    budget("SWFAILB", "100,00");
    uint32_t a = order("SW-FA", "M", "SWFAILA"), b = order("SW-FB", "M", "SWFAILA");
    transaction("ENC", from, "1,00", a);
    transaction("ENC", from, "2,00", b);
    // Here the order of work matters: order a is stored before b and is expected to take the
    // failure, so b moves alone.
    IDX_TestFailChange(0);
    battest::BatchRun swap = admin("BUDG_SWAP POOL=L TO=SWFAILB FROM=SWFAILA");
    IDX_TestFailChange(-1);
    EXPECT_EQ(swap.result, -213) << swap.console;
    EXPECT_EQ(get("ORDER", a, "BUD$a"), "SWFAILA"); // walked first: its transaction failed
    EXPECT_EQ(get("ORDER", b, "BUD$a"), "SWFAILB");
}

// Last: every order's transactions move.
TEST_F(BatchBudgets, ZSwapWithoutCriteriaTakesEveryOrderWithTransactions) {
    uint32_t from = budget("SWALLA", "100,00"), to = budget("SWALLB", "100,00");
    uint32_t a = order("SW-ALL", "O", "SWALLA");
    transaction("ENC", from, "3,00", a);
    // Has no transaction, so nothing moves and BUD$a keeps its code.
    uint32_t none = order("SW-NONE", "O", "SWALLA");
    // No FROM: orders of the earlier tests go to SWALLB as well, so its ENC is at least the 300
    // posted here and may be more.
    battest::BatchRun run = admin("BUDG_SWAP POOL=L TO=SWALLB");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_EQ(sums(from)[4], 0);
    EXPECT_GE(sums(to)[4], 300);
    EXPECT_EQ(get("ORDER", a, "BUD$a"), "SWALLB");
    EXPECT_EQ(get("ORDER", none, "BUD$a"), "SWALLA");
}

} // namespace
