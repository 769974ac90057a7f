// The acquisitions library on the demo pool as the demo command file builds it: look-ups, the status of
// an order and its items, the expected arrival date, the log writer and the sublibrary test.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/script/record/scr.h"
#include "server/services/sys.h"
#include "server/services/utl.h"

namespace {

// One demo pool serves the whole suite, so records stored by one test are still there for the
// next. Tests therefore make their own records and codes and do not count on an empty file.
DemoRuntime runtime;
std::string runtimeDir;

// 2026-03-10 09:30 local time.
time_t fixedClock() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 give March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 10;
    t.tm_hour = 9;
    t.tm_min = 30;
    // A negative value lets mktime work out whether daylight saving time applies on that day.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Stores a new record of the application file name; its id.
int32_t store(const char *name, const Fields &fields) {
    // The file has to be selected first, because the prepare and insert calls below take it from
    // COMM.current_file.
    EXPECT_EQ(UTL_SetFile(name), 0);
    Record rec{};
    EXPECT_EQ(REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
    for (auto &f : fields)
        EXPECT_EQ(RCS_Insert(&rec, f.first.c_str(), f.second.c_str()), 0) << f.first;
    int rc = REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec, 'N');
    EXPECT_LE(rc > 0 ? 0 : rc, 0);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec), 0);
    // The id is copied out before REC_Free releases the record.
    int32_t id = static_cast<int32_t>(rec.id);
    REC_Free(&rec);
    return id;
}

// A field of a stored record, "<none>" when absent, "<gone>" when the record is not stored.
std::string stored(const char *name, int32_t id, const char *ref) {
    // This leaves the file called name selected, so a test that goes on with another file must
    // call UTL_SetFile again.
    if (UTL_SetFile(name) != 0) return "<nofile>";
    Record rec{};
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return "<gone>";
    char buf[512];
    std::string v = RCS_Get(&rec, ref, buf, 511) == 0 ? std::string(buf) : "<none>";
    REC_Free(&rec);
    return v;
}

// The log entries of an order: action and text of each.
std::vector<std::string> logOf(int32_t order) {
    std::vector<std::string> out;
    EXPECT_EQ(UTL_SetFile("ORDER"), 0);
    IdList ids{};
    LST_Alloc(&ids, 0);
    // The links are those of a record in the current file, so ORDER must still be selected here.
    // The full id list is collected before stored() switches to ORDLG in the loop.
    EXPECT_EQ(UTL_GetLinkList(static_cast<uint32_t>(order), "ORL", nullptr, &ids), 0);
    for (uint32_t i = 0; i < ids.count; ++i)
        out.push_back(stored("ORDLG", ids.ids[i], "302") + " " +
                      stored("ORDLG", ids.ids[i], "304"));
    LST_Free(&ids);
    return out;
}

// The number is shared by all prefixes and never reset, so successive calls give, say, "V1", "N2",
// "ACQ3". Look-ups by code then cannot hit a record of an earlier test.
int counter = 0;
std::string unique(const char *prefix) { return prefix + std::to_string(++counter); }

int32_t vendor(const Fields &extra) {
    Fields f{{"COD", unique("V")}, {"NAM", "Vendor"}};
    f.insert(f.end(), extra.begin(), extra.end());
    return store("VENDR", f);
}

// Extra fields are added to the generated NUM and do not replace it. An order given a NUM of its
// own carries two.
int32_t order(const Fields &extra) {
    Fields f{{"NUM", unique("N")}};
    f.insert(f.end(), extra.begin(), extra.end());
    return store("ORDER", f);
}

int32_t item(int32_t ord, const char *status) {
    char id[16];
    // The link is written as nine digits with leading zeros: order 12 becomes "000000012".
    std::snprintf(id, sizeof id, "%09d", ord);
    Fields f{{"BAR", unique("ACQ")}, {"ORD$L", id}};
    // An empty status leaves the field out instead of storing it empty.
    if (status[0] != 0) f.push_back({"A97", status});
    return store("ITEMS", f);
}

class Purveyor : public testing::Test {
public:
    static void SetUpTestSuite() {
        // These steps build on one another, and each ASSERT ends the set-up at the first failure:
        // the runtime is made, then loaded, then its pool is opened.
        ASSERT_TRUE(runtime.make(KV_SOURCE_DIR, "kv_acqlib_", false));
        runtimeDir = runtime.dir();
        ASSERT_TRUE(runtime.load());
        ASSERT_EQ(runtime.open("L-BIB"), 0);
    }
    static void TearDownTestSuite() { runtime.remove(); }
    // The dates expected below are all counted from this fixed day, so a test run on another day
    // gives the same results.
    void SetUp() override { DAT_SetClock(fixedClock); }
    void TearDown() override { DAT_SetClock(nullptr); }
};

TEST_F(Purveyor, StatusSetsTheItemsAndLogsTheirChange) {
    // Each row is tried on a fresh order with three items. An item at "03" keeps that status in
    // all rows, and the unknown status "XYZ" is accepted for the order but leaves the items alone.
    struct Row {
        const char *status;
        const char *a97[3]; // items that were "01", "02", "03"
        bool logged;
    } rows[] = {
        {"NEW", {"01", "01", "03"}, true}, {"IP", {"01", "01", "03"}, true},
        {"RSV", {"02", "02", "03"}, true}, {"SV", {"02", "02", "03"}, true},
        {"CLS", {"03", "03", "03"}, true}, {"XYZ", {"01", "02", "03"}, false},
        {"LC", {"<gone>", "<gone>", "03"}, false},
    };
    // Ten days from the fixed date would be 20260320. Finding 20260101 after "SV" therefore shows
    // that the order's own date was kept and not computed anew.
    int32_t ven = vendor({{"206$a", "AA"}, {"206$b", "10"}});
    char venId[16];
    std::snprintf(venId, sizeof venId, "%09d", ven);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.status);
        int32_t ord = order({{"100", "M"}, {"VDR$L", venId}, {"127", "20260101"}});
        int32_t items[3] = {item(ord, "01"), item(ord, "02"), item(ord, "03")};
        // Creating the items left ITEMS selected, so ORDER must be selected again before the order
        // is read by its id.
        ASSERT_EQ(UTL_SetFile("ORDER"), 0);
        Record rec{};
        ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(ord), &rec), 0);
        ASSERT_EQ(PURVEYOR_SetOrderStat(0, 0, &rec, r.status), 0);
        char buf[64];
        ASSERT_EQ(RCS_Get(&rec, "103", buf, 63), 0);
        EXPECT_STREQ(buf, r.status);
        ASSERT_EQ(RCS_Get(&rec, "104", buf, 63), 0);
        EXPECT_STREQ(buf, "20260310");
        // Only "SV" keeps the expected arrival date, and it sets the date sent.
        bool sv = std::strcmp(r.status, "SV") == 0;
        EXPECT_EQ(RCS_Get(&rec, "127", buf, 63) == 0 ? std::string(buf) : "<none>",
                  sv ? "20260101" : "<none>");
        EXPECT_EQ(RCS_Get(&rec, "105", buf, 63) == 0 ? std::string(buf) : "<none>",
                  sv ? "20260310" : "<none>");
        REC_Free(&rec);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(stored("ITEMS", items[i], "A97"), r.a97[i]) << i;
        // A cancelled order's item that is kept loses its order link.
        if (std::strcmp(r.status, "LC") == 0) {
            EXPECT_EQ(stored("ITEMS", items[2], "ORD$L"), "<none>");
        }
        std::vector<std::string> log = logOf(ord);
        if (r.logged) {
            // There is one entry for the call, not one for each item: "CLS" changes two items,
            // from "01" and "02" to "03", and still logs once.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].substr(0, 3), "05 ");
            EXPECT_NE(log[0].find(r.a97[0]), std::string::npos) << log[0];
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST_F(Purveyor, StatusWithoutExpectedDateComputesItAndStoresAnOrderItRead) {
    int32_t ven = vendor({{"206$a", "AA"}, {"206$b", "10"}});
    char venId[16];
    std::snprintf(venId, sizeof venId, "%09d", ven);
    // The order has no field 127, so "SV" has no date to keep and works one out from the vendor's
    // days: 10 March plus 10 is 20 March.
    int32_t ord = order({{"100", "M"}, {"VDR$L", venId}});
    ASSERT_EQ(UTL_SetFile("ORDER"), 0);
    Record rec{};
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(ord), &rec), 0);
    EXPECT_EQ(PURVEYOR_SetOrderStat(0, 0, &rec, "SV"), 0);
    char buf[64];
    EXPECT_EQ(RCS_Get(&rec, "127", buf, 63), 0);
    EXPECT_STREQ(buf, "20260320");
    // A passed record is changed in memory only.
    EXPECT_EQ(stored("ORDER", ord, "103"), "<none>");
    REC_Free(&rec);
}

TEST_F(Purveyor, ProcessStatusLimitChangesOnlyTheFirstItems) {
    int32_t ord = order({});
    std::vector<int32_t> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(item(ord, "01"));
    ASSERT_EQ(UTL_SetFile("ORDER"), 0);
    ASSERT_EQ(PURVEYOR_SetProcessStat(ord, "02", 2), 0);
    int changed = 0;
    for (int32_t it : items)
        changed += stored("ITEMS", it, "A97") == "02";
    // The items are counted, so the check does not depend on which two of the five were changed.
    EXPECT_EQ(changed, 2);
    // Nothing to change: no log entry.
    ASSERT_EQ(PURVEYOR_SetProcessStat(ord, "01", 0), 0);
    ASSERT_EQ(PURVEYOR_SetProcessStat(ord, "01", 0), 0);
    // Three calls leave two entries: the limited change and the first reset. With limit 0 that
    // reset takes both changed items back to "01", so 0 means no limit, and the repeat finds
    // nothing left to do.
    EXPECT_EQ(logOf(ord).size(), 2u);
}

TEST_F(Purveyor, ExpectedArrivalByOrderTypeAndDeliveryType) {
    // Each pair holds a delivery type in $a and its days in $b. The day counts differ, so the
    // resulting date shows which pair was used.
    int32_t ven = vendor({{"206$a", "AA"}, {"206$b", "5"}, {"207$a", "BB"}, {"207$b", "12"},
                          {"209$a", "CC"}, {"209$b", "30"}});
    char venId[16];
    std::snprintf(venId, sizeof venId, "%09d", ven);
    struct Row {
        // An empty delivery or days means that the order is stored without field 123 or 147. In
        // the fifth row the order's 3 days win over both the 12 of "BB" and the 30 of 209$b.
        const char *type, *delivery, *days;
        const char *expected;
    } rows[] = {
        {"M", "", "", "20260315"},   // 206$b
        {"M", "BB", "", "20260322"}, // the delivery type's days
        {"M", "ZZ", "", "20260310"}, // no days for that type: today
        {"O", "", "", "20260409"},   // 209$b
        {"O", "BB", "3", "20260313"},// the order's own days
        {"S", "", "", "<none>"},     // unchanged
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.type) + r.delivery);
        Fields f{{"100", r.type}, {"VDR$L", venId}};
        if (r.delivery[0]) f.push_back({"123", r.delivery});
        if (r.days[0]) f.push_back({"147", r.days});
        int32_t ord = order(f);
        ASSERT_EQ(UTL_SetFile("ORDER"), 0);
        Record rec{};
        ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(ord), &rec), 0);
        // Type "S" also returns 0, although no date is set, so the return code alone does not tell
        // whether field 127 was written.
        EXPECT_EQ(PURVEYOR_SetNewEda(0, 0, &rec), 0);
        char buf[64];
        EXPECT_EQ(RCS_Get(&rec, "127", buf, 63) == 0 ? std::string(buf) : "<none>", r.expected);
        REC_Free(&rec);
    }
    // Without a vendor link there are no days to look up, and the call reports this as an error
    // instead of falling back to today.
    int32_t noVendor = order({{"100", "M"}});
    ASSERT_EQ(UTL_SetFile("ORDER"), 0);
    Record rec{};
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(noVendor), &rec), 0);
    EXPECT_EQ(PURVEYOR_SetNewEda(0, 0, &rec), PURVEYOR_E_NOTFOUND);
    REC_Free(&rec);
}

TEST_F(Purveyor, SublibraryOfTheRecordDecides) {
    // One matching SUB among several is enough. A vendor without SUB is open to any sublibrary,
    // while an id that is not stored gives 0.
    int32_t both = vendor({{"SUB", "AA"}, {"SUB", "BB"}});
    int32_t open = vendor({});
    struct Row {
        int32_t id;
        const char *sub;
        int expected;
    } rows[] = {{both, "AA", 1}, {both, "BB", 1}, {both, "CC", 0}, {open, "CC", 1}, {999999, "AA", 0}};
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    // The check reads VENDR while BIBLS is the caller's file. It must put the caller's file back,
    // also when the record is not found, or the caller's next access would go to the wrong file.
    ApplDictFile *caller = COMM.current_file;
    for (const Row &r : rows) {
        EXPECT_EQ(PURVEYOR_CheckSublib("VENDR", r.id, r.sub), r.expected) << r.sub;
        EXPECT_EQ(COMM.current_file, caller);
    }
}

TEST_F(Purveyor, LogEntryWithoutIdOrActionWritesNothing) {
    int32_t ord = order({});
    // A missing id or action still returns 0, so a caller cannot tell from the code that nothing
    // was logged.
    EXPECT_EQ(PURVEYOR_OrderLog(0, "01", "x", nullptr), 0);
    EXPECT_EQ(PURVEYOR_OrderLog(ord, "", "x", nullptr), 0);
    EXPECT_TRUE(logOf(ord).empty());
    ASSERT_EQ(PURVEYOR_OrderLog(ord, "03", "saved", "second"), 0);
    std::vector<std::string> log = logOf(ord);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "03 saved");
}

TEST_F(Purveyor, CodesAreLookedUpAsOneExactTerm) {
    // The second code contains quotes and an OR. Taken as a query expression it would also match
    // the plain code, so finding record b shows that it was searched as a single term.
    std::string plain = unique("K"), quoted = plain + "\" OR COD=\"" + plain;
    int32_t a = store("VENDR", {{"COD", plain}, {"NAM", "A"}});
    int32_t b = store("VENDR", {{"COD", quoted}, {"NAM", "B"}});
    int32_t id = -1;
    EXPECT_EQ(PURVEYOR_GetVendor(plain.c_str(), &id), 0);
    EXPECT_EQ(id, a);
    EXPECT_EQ(PURVEYOR_GetVendor(quoted.c_str(), &id), 0);
    EXPECT_EQ(id, b);
    EXPECT_EQ(PURVEYOR_GetVendor("NO-SUCH-VENDOR", &id), PURVEYOR_NO_VENDOR);
    // A failed look-up sets the id to 0, so the id of the preceding success does not linger.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(PURVEYOR_GetBudget("NO-SUCH-BUDGET", &id), PURVEYOR_E_NOTFOUND);

    // The number with "A" added starts with the duplicated one, so finding it also shows that the
    // longer number is told apart from the shorter.
    std::string num = unique("DUP");
    int32_t one = order({{"NUM", num + "A"}});
    order({{"NUM", num}});
    order({{"NUM", num}});
    EXPECT_EQ(PURVEYOR_GetOrderByNum((num + "A").c_str(), &id), 0);
    EXPECT_EQ(id, one);
    // Two orders share this number. The look-up picks neither and answers as if there were none.
    EXPECT_EQ(PURVEYOR_GetOrderByNum(num.c_str(), &id), PURVEYOR_E_NOTFOUND);
    EXPECT_EQ(id, 0);
}

} // namespace
