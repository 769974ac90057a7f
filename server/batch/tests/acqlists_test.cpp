// The acquisitions lists (CURR_LIST, ITEM_NEW, ITEM_INV, ORDR_LIST, VEND_LIST) on fixture
// records of the demo pool, each test with a sublibrary or codes of its own, the clock on a
// fixed day; the lists are the demo's plain print forms, read back as text.
#include <cstdio>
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
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Thursday 12 March 2026, 10:00 UTC.
time_t thursday() { return 1773309600; }

// Keeps the pool LIB open for one scope and points the global COMM at it, which storeOpen relies
// on. A pool that is already open is closed first, and the destructor closes it again, so these
// scopes must not be nested: the inner one would leave the outer without its pool.
struct InPool {
    InPool() {
        if (DBM_FindPool("LIB") != nullptr) DBM_ClosePool("LIB");
        ok = DBM_OpenPool("LIB", PAR_GetString(COMM.config_set, "LIB", "Path"), 'U', ' ') == 0;
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
    }
    ~InPool() { DBM_ClosePool("LIB"); }
    bool ok = false;
};

// Needs a live InPool, because the insert takes pool and file from COMM. UTL_SetFile therefore
// comes before the insert. The checks are EXPECT and not ASSERT, since ASSERT cannot be used in a
// function that returns a value.
uint32_t storeOpen(const char *file, const Fields &fields) {
    EXPECT_EQ(UTL_SetFile(file), 0);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    for (const auto &f : fields)
        if (!f.second.empty()) {
            EXPECT_EQ(RCS_Add(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
        }
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
    // Copied before REC_Free, so that the return does not read a released record.
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

// Opens and closes the pool around a single insert, so the pool is closed again when a test goes
// on to run its batch line. Inside an InPool scope storeOpen is the one to call.
uint32_t store(const char *file, const Fields &fields) {
    InPool pool;
    return storeOpen(file, fields);
}

// Nine digits with leading zeros, the form the tests put into an item's BIB field: 42 becomes
// 000000042.
std::string link(uint32_t id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09u", id);
    return t;
}

// Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool has(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

class AcqLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    void SetUp() override { DAT_SetClock(&thursday); }
    // The clock is global, so it is reset after each test and the fixed day does not reach tests
    // outside this fixture.
    void TearDown() override { DAT_SetClock(nullptr); }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // The list a line writes without the blanks that end its lines; empty when it writes none.
    static std::string list(const battest::BatchRun &run) {
        std::string text = run.filename.empty() ? "" : DemoRuntime::read(run.filename), out;
        for (char c : text) {
            // Blanks are dropped when the newline arrives, so "Item IV-1   " ends as "Item IV-1"
            // directly before its newline. The expectations can then include the newline and match
            // a whole value, not just its beginning.
            if (c == '\n')
                while (!out.empty() && out.back() == ' ') out.pop_back();
            out += c;
        }
        return out;
    }
};

TEST_F(AcqLists, ItemInventoryTakesTheFormOfItsSortNumber) {
    for (const char *bar : {"IV-2", "IV-1"})
        store("ITEMS", {{"BAR", bar}, {"SUB", "IV"}, {"A02$a", "20260305"}});
    // One item differs in the sublibrary only and the next in the date only. Both would match
    // "Item IV-" as well, so the count of 2 below shows that each condition excludes its item.
    store("ITEMS", {{"BAR", "IV-OTHER"}, {"SUB", "IX"}, {"A02$a", "20260305"}});
    store("ITEMS", {{"BAR", "IV-LATER"}, {"SUB", "IV"}, {"A02$a", "20260306"}});
    // Sort number 7 without a FORMAT ends in -455, while 3 with FORMAT=INVLIST runs. Leaving out
    // SELECT gives -11.
    struct Case {
        const char *line;
        int result;
    } cases[] = {
        {"ITEM_INV POOL=L SUBLIB=IV SELECT=20260305 OUTPUT=./iv_plain", 0},
        {"ITEM_INV POOL=L SUBLIB=IV SELECT=20260305 FORMAT=INVLIST SORT=3 OUTPUT=./iv_sorted", 0},
        {"ITEM_INV POOL=L SUBLIB=IV SELECT=20260305 SORT=7 OUTPUT=./iv_noform", -455},
        {"ITEM_INV POOL=L SUBLIB=IV OUTPUT=./iv_noselect", -11},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.line);
        battest::BatchRun run = admin(k.line);
        EXPECT_EQ(run.result, k.result) << run.console;
        if (k.result != 0) continue;
        std::string out = list(run);
        EXPECT_EQ(count(out, "Item IV-"), 2u) << out;
        EXPECT_TRUE(has(out, "Item IV-1\n")) << out;
        EXPECT_TRUE(has(out, "Item IV-2\n")) << out;
    }
}

TEST_F(AcqLists, NewItemsArePrintedUnderTheirTitleOnce) {
    uint32_t title = store("BIBLS", {{"245$a", "Fresh arrivals"}});
    uint32_t other = store("BIBLS", {{"245$a", "Older arrivals"}});
    for (const char *bar : {"NI-1", "NI-2"})
        store("ITEMS", {{"BAR", bar}, {"SUB", "NI"}, {"BIB", link(title)}, {"A02$a", "20260307"}});
    // The only item with an A97 field and also the only one of its title. When CHKPROC drops it,
    // the title has to disappear with it.
    store("ITEMS", {{"BAR", "NI-PROC"}, {"SUB", "NI"}, {"BIB", link(other)}, {"A02$a", "20260307"},
                    {"A97", "01"}});
    // Shares its title with NI-1 and NI-2, so only its date can keep it off the list.
    store("ITEMS", {{"BAR", "NI-OLD"}, {"SUB", "NI"}, {"BIB", link(title)}, {"A02$a", "20250101"}});
    battest::BatchRun run = admin("ITEM_NEW POOL=L SUBLIB=NI SELECT=20260307 OUTPUT=./ni_all");
    ASSERT_EQ(run.result, 0) << run.console;
    std::string out = list(run);
    EXPECT_EQ(count(out, "Title Fresh arrivals\n"), 1u) << out;
    // The items are looked for from the title onwards, which checks that they are printed below it
    // and not just somewhere in the list.
    size_t at = out.find("Title Fresh arrivals\n");
    ASSERT_NE(at, std::string::npos);
    std::string after = out.substr(at);
    EXPECT_TRUE(has(after, "Item NI-1\n")) << out;
    EXPECT_TRUE(has(after, "Item NI-2\n")) << out;
    EXPECT_FALSE(has(out, "NI-OLD")) << out;
    EXPECT_TRUE(has(out, "Title Older arrivals\n")) << out;
    EXPECT_TRUE(has(out, "Item NI-PROC\n")) << out;
    // Y and J must have the same effect. The flag is part of the output name, so each run writes
    // its own file.
    for (const char *flag : {"Y", "J"}) {
        SCOPED_TRACE(flag);
        battest::BatchRun checked = admin(std::string("ITEM_NEW POOL=L SUBLIB=NI SELECT=20260307 CHKPROC=") +
                                          flag + " OUTPUT=./ni_checked" + flag);
        ASSERT_EQ(checked.result, 0) << checked.console;
        std::string c = list(checked);
        EXPECT_FALSE(has(c, "NI-PROC")) << c;
        EXPECT_FALSE(has(c, "Older arrivals")) << c;
        EXPECT_EQ(count(c, "Title Fresh arrivals\n"), 1u) << c;
        EXPECT_EQ(count(c, "Item NI-"), 2u) << c;
    }
}

TEST_F(AcqLists, OrderListTotalsThePrintedOrdersOfTheSublibrary) {
    store("ORDER", {{"NUM", "RL-1"}, {"SUB", "RL"}, {"120", "ZL"}, {"129", "2"}, {"134", "10,00"}});
    store("ORDER", {{"NUM", "RL-2"}, {"SUB", "RL"}, {"120", "ZL"}, {"129", "3"}, {"134", "20,50"}});
    // Has the same field 120 as the other two, so the filter alone would let it through and only
    // SUBLIB keeps it out. Its 100 units would also spoil the totals, which are 2 + 3 = 5 units
    // and 10,00 + 20,50 = 30,50.
    store("ORDER", {{"NUM", "RX-1"}, {"SUB", "RX"}, {"120", "ZL"}, {"129", "100"}, {"134", "999,00"}});
    battest::BatchRun run = admin("ORDR_LIST POOL=L SUBLIB=RL FILTER=\"120 = ZL\" OUTPUT=./rl_orders");
    ASSERT_EQ(run.result, 0) << run.console;
    std::string out = list(run);
    EXPECT_TRUE(has(out, "Order RL-1\nUnits 2\nAmount 10,00\n")) << out;
    EXPECT_TRUE(has(out, "Order RL-2\n")) << out;
    EXPECT_FALSE(has(out, "RX-1")) << out;
    // the total amount in the 14 places of the amount form
    EXPECT_TRUE(has(out, "Units 5\nAmount " + std::string(9, ' ') + "30,50\n")) << out;
    // A filter that matches no order is not an error: the result is 0 and the list text is empty.
    battest::BatchRun none = admin("ORDR_LIST POOL=L SUBLIB=RL FILTER=\"120 = QQ\" OUTPUT=./rl_none");
    EXPECT_EQ(none.result, 0) << none.console;
    EXPECT_EQ(list(none), "");
}

TEST_F(AcqLists, VendorListListsEveryVendor) {
    {
        // One scope for all 1200 inserts, so the pool is opened once and not per vendor. The block
        // ends before the batch run and closes it.
        InPool pool;
        for (int i = 1; i <= 1200; ++i) {
            char code[16];
            // Four digits with leading zeros make the text order of the codes equal to their
            // number order, so VL0001 belongs before VL1200.
            std::snprintf(code, sizeof code, "VL%04d", i);
            storeOpen("VENDR", {{"COD", code}, {"SUB", "VL"}});
        }
    }
    battest::BatchRun run = admin("VEND_LIST POOL=L SUBLIB=VL OUTPUT=./vl_all");
    ASSERT_EQ(run.result, 0) << run.console;
    std::string out = list(run);
    EXPECT_EQ(count(out, "Vendor VL"), 1200u);
    EXPECT_LT(out.find("Vendor VL0001\n"), out.find("Vendor VL1200\n"));
}

TEST_F(AcqLists, CurrencyListShowsTheRatioValidOnTheDate) {
    {
        InPool pool;
        Record r{};
        REC_Init(&r, 4000, REC_EXTERNAL);
        RCS_Put(&r, "100", "ZZQ");
        RCS_Put(&r, "101", "Test crown");
        // The currency is created before its ratios, which refer to it by the same code in field
        // 100.
        ASSERT_EQ(CUR_New(&r), 0);
        REC_Free(&r);
        for (const auto &ratio : std::vector<std::pair<const char *, const char *>>{
                 {"20260101", "1,25"}, {"20260401", "1,50"}}) {
            // A new record for each ratio, so no field of the first is carried into the second.
            Record q{};
            REC_Init(&q, 4000, REC_EXTERNAL);
            RCS_Put(&q, "100", "ZZQ");
            RCS_Put(&q, "110", ratio.first);
            RCS_Put(&q, "111", ratio.second);
            ASSERT_EQ(CUR_NewRatio(&q), 0);
            REC_Free(&q);
        }
    }
    // The year alone must give the January ratio, although the April one also lies in 2026. A day
    // in May must give the April ratio, the later of the two that have begun by then.
    struct Case {
        const char *line, *from;
    } cases[] = {
        {"CURR_LIST POOL=L SELECT=2026 OUTPUT=./cur_year", "From 20260101\nRatio 1,25"},
        {"CURR_LIST POOL=L SELECT=20260501 OUTPUT=./cur_may", "From 20260401\nRatio 1,50"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.line);
        battest::BatchRun run = admin(k.line);
        ASSERT_EQ(run.result, 0) << run.console;
        std::string out = list(run);
        // Searching from the ZZQ line onwards keeps a currency printed earlier from satisfying the
        // check.
        size_t at = out.find("Currency ZZQ\n");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_TRUE(has(out.substr(at), k.from)) << out;
    }
    // Month 13 and day 45 do not exist. The line is refused with -11, the result ITEM_INV gives
    // when SELECT is left out.
    EXPECT_EQ(admin("CURR_LIST POOL=L SELECT=2026-13-45 OUTPUT=./cur_bad").result, -11);
}

} // namespace
