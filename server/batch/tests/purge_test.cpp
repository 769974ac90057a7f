// PURGE through the executor on the demo runtime, and the single-record purges of a borrower
// and a budget: what each rule takes, what it keeps with which message, the list file of TEST
// and its second test in LIST, and the retry of the bibliographic file.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;
using Fields = std::vector<std::pair<const char *, std::string>>;

const char *kPool = "LIB";

std::string nine(uint32_t id) {
    char b[16];
    std::snprintf(b, sizeof b, "%09lu", static_cast<unsigned long>(id));
    return b;
}

class Purge : public testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // The demo pool opened in this process (the jobs open it afresh).
    struct InPool {
        explicit InPool(char mode = 'U') {
            if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
            ok = DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), mode, ' ') == 0;
            COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
            USR_SetSystemUser();
        }
        ~InPool() { DBM_ClosePool(kPool); }
        bool ok = false;
    };
    // Stores a new record of the record type (with the id given, or a new one); its id.
    static uint32_t insert(const char *type, const Fields &fields, uint32_t id = 0) {
        InPool pool;
        EXPECT_TRUE(pool.ok);
        EXPECT_EQ(UTL_SetFile(type), 0) << type;
        Record r{};
        REC_Init(&r, 32000, REC_EXTERNAL);
        r.id = id;
        for (const auto &f : fields) EXPECT_EQ(RCS_Add(&r, f.first, f.second.c_str()), 0) << f.first;
        REC_PutHead(&r);
        EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0) << type;
        uint32_t made = r.id;
        REC_Free(&r);
        return made;
    }
    // A field of a stored record; "(none)" when the record is not stored.
    static std::string field(const char *type, uint32_t id, const char *ref) {
        InPool pool('I');
        if (UTL_SetFile(type) != 0) return "(no file)";
        OwnedRecord r;
        if (UTL_ReadRecord(id, &r.rec) != 0) return "(none)";
        char v[201] = "";
        RCS_Get(&r.rec, ref, v, 200);
        return v;
    }
    static bool stored(const char *type, uint32_t id) { return field(type, id, "001") != "(none)"; }
    static uint32_t item(const char *barcode, const char *state) {
        return insert("ITEMS", {{"BAR", barcode}, {"A97", state}});
    }
    static void loan(uint32_t itemId, const char *status, uint32_t patron = 0) {
        Fields f = {{"ITM$L", nine(itemId)}, {"100", status}};
        if (patron != 0) f.push_back({"BOR$L", nine(patron)});
        insert("LOANS", f, itemId);
    }
    static uint32_t patron(const char *id, const char *expiry) {
        uint32_t p = insert("USERS", {{"ID", id}, {"SUB", "ZB"}});
        Fields local = {{"SUB", "ZB"}, {"BOR$L", nine(p)}, {"201", "01"}};
        if (expiry != nullptr) local.push_back({"202", expiry});
        insert("PERMS", local);
        insert("ADDRS", {{"BOR$L", nine(p)}, {"100", "1 Purge Street"}});
        return p;
    }
    static int delUser(uint32_t id) {
        InPool pool;
        if (UTL_SetFile("USERS") != 0) return -152;
        OwnedRecord r;
        int rc = UTL_ReadRecord(id, &r.rec);
        return rc != 0 ? rc : BAT_DelUser(&r.rec);
    }
    static bool has(const battest::BatchRun &run, const std::string &text) {
        return run.protocol.find(text) != std::string::npos;
    }
};

TEST_F(Purge, WithdrawnItemsGoWithTheirLoansUnlessOnLoan) {
    const uint32_t gone = item("PURGE-A", "04"), onLoan = item("PURGE-B", "04"),
                   kept = item("PURGE-C", "01");
    loan(gone, "R");
    loan(onLoan, "A");
    battest::BatchRun run = admin("PURGE POOL=L FILE=ITM VERBOSE=Y");
    ASSERT_EQ(run.result, 0) << run.protocol;
    EXPECT_FALSE(stored("ITEMS", gone));
    EXPECT_FALSE(stored("LOANS", gone)) << "the returned loan goes with the item";
    EXPECT_TRUE(stored("ITEMS", onLoan));
    EXPECT_TRUE(stored("LOANS", onLoan));
    EXPECT_TRUE(stored("ITEMS", kept));
    EXPECT_TRUE(has(run, "the item is on loan; kept")) << run.protocol;
    EXPECT_TRUE(has(run, "Record " + std::to_string(gone) + " deleted")) << run.protocol;
    for (const char *total : {"records read", "records selected", "records deleted"})
        EXPECT_TRUE(has(run, total)) << total;
}

TEST_F(Purge, TestListsTheCandidatesAndListTestsEachAgain) {
    const uint32_t first = item("PURGE-T1", "04"), second = item("PURGE-T2", "04");
    battest::BatchRun test = admin("PURGE POOL=L FILE=ITM FUNC=TEST DATA=items.lst");
    ASSERT_EQ(test.result, 0) << test.protocol;
    EXPECT_TRUE(stored("ITEMS", first));
    EXPECT_TRUE(stored("ITEMS", second));
    EXPECT_TRUE(has(test, "records read") && has(test, "records selected"));
    EXPECT_FALSE(has(test, "records deleted")) << test.protocol;
    const std::string listPath = std::string(BAT_Folder(BAT_PATH_DATA)) + "/items.lst";
    const std::string list = DemoRuntime::read(listPath);
    EXPECT_EQ(list.rfind("FILE=ITM\n", 0), 0u) << list;
    EXPECT_NE(list.find("\n" + std::to_string(first) + " selected\n"), std::string::npos) << list;
    EXPECT_NE(list.find("\n" + std::to_string(second) + " selected\n"), std::string::npos) << list;

    // The second item went on loan since: LIST keeps it, the first goes.
    loan(second, "A");
    battest::BatchRun del = admin("PURGE POOL=L FILE=ITM FUNC=LIST DATA=items.lst");
    ASSERT_EQ(del.result, 0) << del.protocol;
    EXPECT_FALSE(stored("ITEMS", first));
    EXPECT_TRUE(stored("ITEMS", second));
    EXPECT_TRUE(has(del, "the item is on loan; kept")) << del.protocol;

    // A list written for another file deletes nothing.
    const uint32_t third = item("PURGE-T3", "04");
    DemoRuntime::get().write("data/other.lst", "FILE=PAT\n" + std::to_string(third) + " x\n");
    battest::BatchRun other = admin("PURGE POOL=L FILE=ITM FUNC=LIST DATA=other.lst");
    EXPECT_EQ(other.result, 0);
    EXPECT_TRUE(has(other, "The list was written for another file: PAT (current file ITM)"))
        << other.protocol;
    EXPECT_TRUE(stored("ITEMS", third));

    // A misspelt function selects and deletes as DIRECT.
    battest::BatchRun direct = admin("PURGE POOL=L FILE=ITM FUNC=DIRCT");
    ASSERT_EQ(direct.result, 0) << direct.protocol;
    EXPECT_FALSE(stored("ITEMS", third));
}

TEST_F(Purge, RefusesWithoutRuleOrRightOrWithAListPathOutside) {
    EXPECT_EQ(admin("PURGE POOL=L FILE=CUR").result, -11);
    EXPECT_EQ(admin("PURGE POOL=L FILE=ITM FUNC=TEST DATA=/etc/purgelist").result, BAT_E_PARAM);
    EXPECT_EQ(admin("PURGE POOL=L FILE=ITM FUNC=LIST DATA=missing.lst").result, -13);
    // A user whose batch functions grant neither the purge nor the update right.
    {
        InPool pool;
        char modules[USP_MODULE_LEN + 1], batch[USP_BATCH_LEN + 1];
        USP_Init(modules, USP_MODULE_LEN, 0);
        USP_Init(batch, USP_BATCH_LEN, 0);
        ASSERT_EQ(USP_Put("CATALOGUER", "ZB", modules, batch), 0);
    }
    EXPECT_EQ(DemoRuntime::get().run("CATALOGUER", "DEMO-CAT", "PURGE POOL=L FILE=ITM").result,
              BAT_E_PERMISSION);
}

TEST_F(Purge, BorrowersGoOnlyWithoutLoansAndAfterTheirExpiry) {
    const uint32_t free = patron("PURGE-P1", "20200101"), lending = patron("PURGE-P2", "20200101"),
                   undated = patron("PURGE-P3", nullptr), current = patron("PURGE-P4", "20991231");
    const uint32_t book = item("PURGE-L1", "01");
    loan(book, "A", lending);
    battest::BatchRun run = admin("PURGE POOL=L FILE=PAT SELECT=30 VERBOSE=Y");
    ASSERT_EQ(run.result, 0) << run.protocol;
    EXPECT_FALSE(stored("USERS", free));
    EXPECT_TRUE(stored("USERS", lending));
    EXPECT_TRUE(stored("USERS", undated));
    EXPECT_TRUE(stored("USERS", current));
    EXPECT_TRUE(has(run, "the borrower has loans; kept")) << run.protocol;
    EXPECT_TRUE(has(run, "the borrower has no expiry date; kept")) << run.protocol;
}

TEST_F(Purge, ASingleBorrowerGoesWithHisLocalRecordsOrNothingGoes) {
    const uint32_t lending = patron("PURGE-S1", "20991231");
    loan(item("PURGE-S1-ITEM", "01"), "A", lending);
    EXPECT_EQ(delUser(lending), -905);
    EXPECT_TRUE(stored("USERS", lending));

    // The age test is not made: a borrower who has not expired goes as well.
    const uint32_t free = patron("PURGE-S2", "20991231");
    std::vector<uint32_t> locals, addresses;
    {
        InPool pool('I');
        ASSERT_EQ(UTL_SetFile("USERS"), 0);
        IdList l{};
        ASSERT_EQ(UTL_GetLinkList(free, "PRM", nullptr, &l), 0);
        for (uint32_t i = 0; i < l.count; ++i) locals.push_back(static_cast<uint32_t>(l.ids[i]));
        ASSERT_EQ(UTL_GetLinkList(free, "ADR", nullptr, &l), 0);
        for (uint32_t i = 0; i < l.count; ++i) addresses.push_back(static_cast<uint32_t>(l.ids[i]));
        LST_Free(&l);
    }
    ASSERT_FALSE(locals.empty());
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(delUser(free), 0);
    EXPECT_FALSE(stored("USERS", free));
    for (uint32_t id : locals) EXPECT_FALSE(stored("PERMS", id));
    for (uint32_t id : addresses) EXPECT_FALSE(stored("ADDRS", id));
}

TEST_F(Purge, BibliographicRecordsFreedInTheFirstPassGoInTheRetry) {
    // Without a valid date in SELECT nothing is selected.
    battest::BatchRun bad = admin("PURGE POOL=L FILE=BIB SELECT=2026-01 VERBOSE=Y");
    ASSERT_EQ(bad.result, 0) << bad.protocol;
    EXPECT_TRUE(has(bad, "SELECT=2026-01 is not a date YYYYMMDD")) << bad.protocol;
    EXPECT_TRUE(has(bad, "0 records selected")) << bad.protocol;

    const uint32_t host = insert("BIBLS", {{"245$a", "Purge host"}});
    const uint32_t part = insert("BIBLS", {{"245$a", "Purge part"}, {"773$w", nine(host)}});
    battest::BatchRun run = admin("PURGE POOL=L FILE=BIB");
    ASSERT_EQ(run.result, 0) << run.protocol;
    EXPECT_FALSE(stored("BIBLS", part));
    EXPECT_FALSE(stored("BIBLS", host));
    EXPECT_NE(run.console.find("=== Retry for"), std::string::npos) << run.console;
}

} // namespace
