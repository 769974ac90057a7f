// The acquisitions and subscription lists on fixture orders, arrivals, subscriptions and
// invoices of the demo pool, the clock on Thursday 12 March 2026: SUBS_RENEW's renewal range,
// STORD_CLM's overdue standing orders (intervals, the last arrival of the link list, an order
// whose dates cannot be compared) and INVH_LIST's search, filter and inverse.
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
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The day counts in the standing order cases hang on this date: February 2026 has 28 days, so 30
// days back is 10 February and 31 days back is 9 February.
time_t thursday() { return 1773309600; } // 12 March 2026, 10:00 UTC

// Keeps the pool open for direct record work as long as the object lives. The constructor also
// sets the current pool and the system user in the shared COMM; the destructor closes the pool but
// does not set these back.
struct InPool {
    InPool() {
        // A pool still open under this name is closed first, so that the opening below takes
        // effect with its own path and mode.
        if (DBM_FindPool("LIB") != nullptr) DBM_ClosePool("LIB");
        DBM_OpenPool("LIB", PAR_GetString(COMM.config_set, "LIB", "Path"), 'U', ' ');
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
    }
    ~InPool() { DBM_ClosePool("LIB"); }
};

// Inserts one record and returns its id, which serves both as a link value in other records and to
// find the record in a list. Nothing here deletes the records again, so the tests keep apart by
// sublibraries and number prefixes of their own.
uint32_t store(const char *file, const Fields &fields) {
    // Has to come before the insert, which works through COMM.current_pool. The pool is closed
    // when the function returns, so it is not held open while a command runs.
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    // An empty value leaves the field out of the record; the cases use this for an order without a
    // renewal date or without an interval.
    for (const auto &f : fields)
        if (!f.second.empty()) EXPECT_EQ(RCS_Put(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0) << file;
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

std::string n(uint32_t id) { return std::to_string(id); }

// Pads to nine digits as the lists print ids: 42 becomes 000000042 and cannot match as the
// beginning of 421. The largest uint32_t has ten digits and still fits the buffer.
std::string id9(uint32_t id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09u", id);
    return t;
}

// The search goes on one character after a hit, so overlapping hits count as well. Comparing the
// result with exactly 1 also catches a record that is listed twice.
size_t count(const std::string &text, const std::string &what) {
    size_t k = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
    return k;
}

class SerialLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    void SetUp() override { DAT_SetClock(&thursday); }
    void TearDown() override { DAT_SetClock(nullptr); }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
};

TEST_F(SerialLists, RenewalListTakesTheSubscriptionsWhoseOrderFallsDueInTheRange) {
    // Both ends belong to the range: 1 and 31 March are listed, 28 February and 1 April are not.
    // An order without a renewal date stays out, and so does the SR2 one, whose date lies in the
    // range but whose sublibrary was not asked for.
    struct Case {
        const char *sub, *renewal;
        bool listed;
    } cases[] = {{"SR1", "20260301", true},  {"SR1", "20260331", true}, {"SR1", "20260315", true},
                 {"SR1", "20260228", false}, {"SR1", "20260401", false}, {"SR1", "", false},
                 {"SR2", "20260310", false}};
    std::vector<uint32_t> subs;
    for (const Case &c : cases) {
        uint32_t order = store("ORDER", {{"NUM", std::string("SR-") + c.renewal}, {"SUB", c.sub},
                                         {"145", c.renewal}});
        // The subscription holds no date itself; it points through ORD$L to its order, whose field
        // 145 decides. subs is filled in step with cases, so one index serves both in the check
        // below.
        subs.push_back(store("ABONN", {{"SUB", c.sub}, {"ORD$L", n(order)}}));
    }
    battest::BatchRun run = admin("SUBS_RENEW POOL=L SUBLIB=SR1 FROM=20260301 TO=20260331 HEADER=Renewals");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(run.console.find("SUBLIB=SR1 MODE= FROM=20260301 TO=20260331"), std::string::npos)
        << run.console;
    std::string out = DemoRuntime::read(run.filename);
    EXPECT_NE(run.filename.find("subrenew."), std::string::npos);
    EXPECT_NE(out.find("Renewals"), std::string::npos) << out;
    for (size_t i = 0; i < subs.size(); ++i)
        EXPECT_EQ(count(out, "Subscription " + id9(subs[i])), cases[i].listed ? 1u : 0u)
            << cases[i].sub << " " << cases[i].renewal << "\n" << out;

    // A range that ends before it starts is no error: the list is written with its header and
    // without entries. A date with hyphens, in contrast, ends the run with -11.
    run = admin("SUBS_RENEW POOL=L SUBLIB=SR1 FROM=20260401 TO=20260301 HEADER=Backwards");
    ASSERT_EQ(run.result, 0) << run.console;
    out = DemoRuntime::read(run.filename);
    EXPECT_NE(out.find("Backwards"), std::string::npos) << out;
    EXPECT_EQ(out.find("Subscription "), std::string::npos) << out;
    EXPECT_EQ(admin("SUBS_RENEW POOL=L SUBLIB=SR1 FROM=2026-03-01").result, -11);
}

TEST_F(SerialLists, StandingOrderClaimsTheOrdersPastTheirInterval) {
    // An order is due once more days than its interval have passed, so exactly 30 is not enough.
    // Where there are arrivals, the last one in link order counts, not the latest by date: with
    // 20260201 last, 39 days have passed and the order is listed although another arrival is 10
    // days old; with 20260302 last it is not.
    struct Case {
        const char *what, *type, *status, *sent, *interval;
        std::vector<const char *> arrivals; // in link order
        bool listed;
    } cases[] = {
        {"sent 30 days ago", "O", "SV", "20260210", "30", {}, false},
        {"sent 31 days ago", "O", "SV", "20260209", "30", {}, true},
        {"no interval", "O", "SV", "20250101", "", {}, false},
        {"interval 0", "O", "SV", "20250101", "0", {}, false},
        {"measured from the last arrival of the list", "O", "SV", "20250101", "30",
         {"20260302", "20260201"}, true},
        {"its last arrival is recent", "O", "SV", "20250101", "30", {"20260201", "20260302"}, false},
        {"not sent", "O", "IP", "20250101", "30", {}, false},
        {"not a standing order", "S", "SV", "20250101", "30", {}, false},
        {"a date that is no date", "O", "SV", "20261340", "30", {}, false},
    };
    std::vector<uint32_t> orders;
    // With nine cases, SOC-1 to SOC-9 sort alike as text and as numbers. A tenth would become
    // SOC-10, which as text comes before SOC-2.
    int k = 0;
    for (const Case &c : cases) {
        // Order numbers sort the cases into the index order; the bad date comes last.
        uint32_t order = store("ORDER", {{"NUM", "SOC-" + std::to_string(++k)}, {"100", c.type},
                                         {"103", c.status}, {"105", c.sent}, {"147", c.interval},
                                         {"SUB", "SC1"}});
        // Link positions start at 1 and follow the case's list, whatever the dates are.
        int s = 0;
        for (const char *a : c.arrivals)
            store("ARRIV", {{"ORD$L", n(order)}, {"ORD$s", std::to_string(++s)}, {"301", a}});
        orders.push_back(order);
    }
    // Overdue like the listed ones but in another sublibrary, so its absence shows that SUBLIB=
    // limits the list.
    uint32_t elsewhere = store("ORDER", {{"NUM", "SOC-0"}, {"100", "O"}, {"103", "SV"},
                                         {"105", "20250101"}, {"147", "30"}, {"SUB", "SC2"}});
    battest::BatchRun run = admin("STORD_CLM POOL=L SUBLIB=SC1");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    EXPECT_NE(run.filename.find("stordclaim."), std::string::npos) << run.filename;
    std::string out = DemoRuntime::read(run.filename);
    for (size_t i = 0; i < orders.size(); ++i)
        EXPECT_EQ(count(out, "Order " + id9(orders[i])), cases[i].listed ? 1u : 0u)
            << cases[i].what << "\n" << out << run.console << run.protocol;
    EXPECT_EQ(out.find("Order " + id9(elsewhere)), std::string::npos) << out;
    // orders.back() is the order with month 13 and day 40, so that case has to stay last in the
    // table. Such an order is named once in the protocol and does not make the run fail.
    EXPECT_EQ(count(run.protocol, "Order " + id9(orders.back()) + ": its dates cannot be compared"), 1u)
        << run.protocol;

    // No sent standing order matches: no file.
    run = admin("STORD_CLM POOL=L SUBLIB=SC1 FILTER=NUM=SOC-NONE OUTPUT=stord_none");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_TRUE(run.filename.empty()) << run.filename;
    EXPECT_EQ(DemoRuntime::read(DemoRuntime::get().dir() + "/run/print/stord_none." + std::to_string(run.job)), "");
}

TEST_F(SerialLists, InvoiceListSearchesFiltersAndInverts) {
    uint32_t a = store("INVHD", {{"100", "IL2021A"}, {"VDR$a", "ILA"}});
    uint32_t b = store("INVHD", {{"100", "IL2021B"}, {"VDR$a", "ILB"}});
    uint32_t c = store("INVHD", {{"100", "IL2022A"}, {"VDR$a", "ILA"}});
    // Other invoices in the pool are not looked at, just those in the two vectors. INVERSE=y turns
    // the filter round within the search range: it yields b, but not c, which lies outside IL2021A
    // to IL2021Z.
    struct Case {
        const char *line;
        std::vector<uint32_t> in, out;
    } cases[] = {
        {"INVH_LIST POOL=L ASPECT=NUM SELECT=\"IL2021A < IL2021Z\"", {a, b}, {c}},
        {"INVH_LIST POOL=L ASPECT=NUM SELECT=\"IL2021A < IL2021Z\" FILTER=VDR$a=ILA", {a}, {b, c}},
        {"INVH_LIST POOL=L ASPECT=NUM SELECT=\"IL2021A < IL2021Z\" INVERSE=y FILTER=VDR$a=ILA", {b}, {a, c}},
        {"INVH_LIST POOL=L", {a, b, c}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.line);
        battest::BatchRun run = admin(std::string(k.line) + " HEADER=Invoices");
        ASSERT_EQ(run.result, 0) << run.console;
        std::string out = DemoRuntime::read(run.filename);
        EXPECT_NE(out.find("Invoices"), std::string::npos) << out;
        for (uint32_t id : k.in) EXPECT_EQ(count(out, "Invoice " + id9(id)), 1u) << out;
        for (uint32_t id : k.out) EXPECT_EQ(count(out, "Invoice " + id9(id)), 0u) << out;
    }
    battest::BatchRun run = admin("INVH_LIST POOL=L ASPECT=NUM SELECT=\"IL2021A < IL2021Z\"");
    // The console shows the search as the run took it: ASPECT= and SELECT= joined into one
    // expression, and a FORMAT that the command line did not give.
    EXPECT_NE(run.console.find("FORMAT=INVLIST SELECT=NUM=IL2021A < IL2021Z"), std::string::npos) << run.console;
    EXPECT_LT(admin("INVH_LIST POOL=L SELECT=XYZ=1").result, 0);
}

} // namespace
