// Shared set-up of the acquisitions library tests.
#include "server/requests/acquisitions/tests/acq_support.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/services/utl.h"

namespace {

// Sets up a demo pool once per test suite, pins the date clock for each test, and stores or reads
// fixture records through the current pool and file in COMM. The record helpers first select their
// file with UTL_SetFile, and that choice stays in force afterwards, so a caller cannot count on
// its own earlier selection. The runtime and the counter are shared by the whole test process.
DemoRuntime runtime;
int counter = 0;

// 2026-03-10 09:30 local time.
time_t fixedClock() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026; the -1 below lets
    // mktime work out summer time.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 10;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

void AcqPool::SetUpTestSuite() {
    ASSERT_TRUE(runtime.make(KV_SOURCE_DIR, "kv_acqbdt_", false));
    ASSERT_TRUE(runtime.load());
    ASSERT_EQ(runtime.open("L-BIB"), 0);
}

void AcqPool::TearDownTestSuite() {
    runtime.remove();
}

void AcqPool::SetUp() {
    DAT_SetClock(fixedClock);
}

void AcqPool::TearDown() {
    DAT_SetClock(nullptr);
}

int32_t AcqStore(const char *name, const AcqFields &fields) {
    if (UTL_SetFile(name) != 0) return 0;
    Record rec{};
    if (REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return 0;
    for (auto &f : fields)
        EXPECT_EQ(RCS_Insert(&rec, f.first.c_str(), f.second.c_str()), 0) << f.first;
    // A positive result of REC_Prepare is accepted; REC_Insert must give exactly 0.
    int rc = REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec, 'N');
    EXPECT_GE(rc, 0) << name;
    rc = REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec);
    EXPECT_EQ(rc, 0) << name;
    // The number is read after the insert and before the record is freed; a failed insert gives 0.
    int32_t id = rc == 0 ? static_cast<int32_t>(rec.id) : 0;
    REC_Free(&rec);
    return id;
}

std::string AcqStored(const char *name, int32_t id, const char *ref) {
    if (UTL_SetFile(name) != 0) return "<nofile>";
    Record rec{};
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return "<gone>";
    char buf[512];
    std::string v = RCS_Get(&rec, ref, buf, 511) == 0 ? std::string(buf) : "<none>";
    REC_Free(&rec);
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    size_t start = v.find_first_not_of(' ');
    return start == std::string::npos ? v : v.substr(start);
}

std::vector<int32_t> AcqLinked(const char *name, int32_t id, const char *link) {
    std::vector<int32_t> out;
    if (UTL_SetFile(name) != 0) return out;
    IdList ids{};
    LST_Alloc(&ids, 0);
    // A failed link read gives the same empty list as a record without links.
    if (UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &ids) == 0)
        for (uint32_t i = 0; i < ids.count; ++i)
            out.push_back(ids.ids[i]);
    LST_Free(&ids);
    return out;
}

std::vector<std::string> AcqLog(int32_t order) {
    std::vector<std::string> out;
    for (int32_t id : AcqLinked("ORDER", order, "ORL"))
        out.push_back(AcqStored("ORDLG", id, "302") + " " + AcqStored("ORDLG", id, "304"));
    return out;
}

std::string AcqUnique(const char *prefix) {
    // One counter serves all prefixes: "B" then "N" gives B1 and N2 in a fresh process.
    return prefix + std::to_string(++counter);
}

std::string AcqId(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%09d", id);
    return text;
}

int32_t AcqBudget(int64_t credit, std::string *code) {
    std::string c = AcqUnique("B");
    int32_t id = AcqStore("BUDGT", {{"COD", c}, {"100", c}, {"NAM", "Budget " + c}});
    if (code != nullptr) *code = c;
    if (credit != 0) {
        BudgetTransaction e;
        BDT_Init(&e);
        std::strcpy(e.kind, "ILC");
        e.budget_id = id;
        e.unchecked = 1;
        e.always_new = 1;
        // credit is in hundredths: 12345 posts 123.45.
        e.amount = static_cast<double>(credit) / 100.0;
        EXPECT_EQ(BDT_Put(&e), 0);
    }
    return id;
}

int32_t AcqOrder(long title, int32_t budget) {
    AcqFields f{{"NUM", AcqUnique("N")}, {"100", "M"}};
    if (title > 0) f.push_back({"BIB", AcqId(static_cast<int32_t>(title))});
    if (budget > 0) f.push_back({"BUD$L", AcqId(budget)});
    return AcqStore("ORDER", f);
}

void AcqSums(int32_t budget, BudgetSums sums) {
    // Zeroed in the caller's array, so no earlier values remain there if the sum fails.
    for (int i = 0; i < BTR_SLOTS; ++i)
        sums[i] = 0;
    EXPECT_EQ(UTL_SetFile("BUDGT"), 0);
    EXPECT_EQ(BTR_Sum(budget, BTR_ALL, sums), 0);
}
