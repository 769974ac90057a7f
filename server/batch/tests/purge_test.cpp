// PURGE through the executor on the demo runtime, and the single-record purges of a borrower
// and a budget: what each rule takes, what it keeps with which message, the list file of TEST
// and its second test in LIST, and the retry of the bibliographic file.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/batch/tests/stat_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/index_entries.h"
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
        if (UTL_SetFile("USERS") != 0) return BAT_E_NO_FILE;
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
    EXPECT_EQ(admin("PURGE POOL=L FILE=CUR").result, BAT_E_PURGE_NO_RULE);
    EXPECT_EQ(admin("PURGE POOL=L FILE=ITM FUNC=TEST DATA=/etc/purgelist").result, BAT_E_PARAM);
    EXPECT_EQ(admin("PURGE POOL=L FILE=ITM FUNC=LIST DATA=missing.lst").result, BAT_E_PURGE_LIST);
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
    EXPECT_EQ(delUser(lending), BAT_E_PURGE_REFUSED);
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

// ---- The acquisitions rules and the borrower conditions, one case table per file ----

// What a case expects of one record after the run.
struct Fate {
    const char *type;
    uint32_t id;
    bool stays;
    const char *field = nullptr; // a field of a staying record that must be gone (a back reference)
};

struct RuleCase {
    const char *name;
    std::function<std::vector<Fate>()> fixture;
    const char *message; // the protocol text the case gives, nullptr for none
};

std::string yearsAgo(int years) {
    return std::to_string(std::atoi(DAT_Sysdate("YYYY")) - years);
}

class PurgeRules : public Purge {
protected:
    // Builds every case's fixture, runs the line once and checks each record's fate and the
    // message of each case.
    static void check(const std::string &line, const std::vector<RuleCase> &cases) {
        std::vector<std::vector<Fate>> fates;
        for (const RuleCase &c : cases) fates.push_back(c.fixture());
        battest::BatchRun run = admin(line);
        ASSERT_EQ(run.result, 0) << line << "\n" << run.protocol;
        for (size_t i = 0; i < cases.size(); ++i) {
            for (const Fate &f : fates[i]) {
                EXPECT_EQ(stored(f.type, f.id), f.stays)
                    << cases[i].name << ": " << f.type << " " << f.id << "\n" << run.protocol;
                if (f.field != nullptr && f.stays)
                    EXPECT_EQ(field(f.type, f.id, f.field), "")
                        << cases[i].name << ": " << f.type << " " << f.id << " keeps " << f.field;
            }
            if (cases[i].message != nullptr)
                EXPECT_TRUE(has(run, cases[i].message)) << cases[i].name << "\n" << run.protocol;
        }
    }
    static uint32_t order(const char *status, const std::string &date = "") {
        Fields f = {{"103", status}};
        if (!date.empty()) f.push_back({"105", date});
        return insert("ORDER", f);
    }
    static uint32_t invoice(bool paid, const std::string &year, uint32_t vendor = 0) {
        Fields f = {{"100", "INV-PURGE"}, {"111", year + "0101"}};
        if (paid) f.push_back({"119", "P"});
        if (vendor != 0) f.push_back({"VDR$L", nine(vendor)});
        return insert("INVHD", f);
    }
    static uint32_t payment(uint32_t invoiceId, uint32_t orderId = 0) {
        Fields f = {{"IVH$L", nine(invoiceId)}};
        if (orderId != 0) f.push_back({"ORD$L", nine(orderId)});
        return insert("INVPY", f);
    }
    static uint32_t transaction(uint32_t budget, uint32_t orderId, uint32_t paymentId) {
        Fields f = {{"211", "INP"}};
        if (budget != 0) f.push_back({"BUD$L", nine(budget)});
        if (orderId != 0) f.push_back({"ORD$L", nine(orderId)});
        if (paymentId != 0) f.push_back({"IVP$L", nine(paymentId)});
        return insert("BUDTR", f);
    }
    static uint32_t budget(const char *state, const char *until, const std::string &year = "") {
        Fields f = {{"COD", "B-PURGE"}};
        if (state != nullptr) f.push_back({"105", state});
        if (until != nullptr) f.push_back({"107", until});
        if (!year.empty()) f.push_back({"114", year});
        return insert("BUDGT", f);
    }
    static uint32_t vendor(const char *state) {
        return insert("VENDR", {{"COD", "V-PURGE"}, {"104", state}});
    }
    static int delBudget(uint32_t id) {
        InPool pool;
        if (UTL_SetFile("BUDGT") != 0) return BAT_E_NO_FILE;
        OwnedRecord r;
        int rc = UTL_ReadRecord(id, &r.rec);
        return rc != 0 ? rc : BAT_DelBudget(&r.rec);
    }
};

TEST_F(PurgeRules, Orders) {
    const std::string old = yearsAgo(3) + "0101", recent = yearsAgo(0) + "0101";
    check("PURGE POOL=L FILE=ORD MODE=ALL SELECT=2 VERBOSE=Y",
          {{"cancelled, its log goes with it",
            [] {
                uint32_t o = order("LC");
                uint32_t log = insert("ORDLG", {{"ORD$L", nine(o)}});
                return std::vector<Fate>{{"ORDER", o, false}, {"ORDLG", log, false}};
            },
            nullptr},
           {"cancelled with a budget transaction",
            [] {
                uint32_t o = order("VC");
                uint32_t t = transaction(0, o, 0);
                return std::vector<Fate>{{"ORDER", o, true}, {"BUDTR", t, true}};
            },
            "records depending on it could not all be deleted; kept"},
           {"closed and old, a transaction's reference removed",
            [old] {
                uint32_t o = order("CLS", old);
                uint32_t t = transaction(0, o, 0);
                return std::vector<Fate>{{"ORDER", o, false}, {"BUDTR", t, true, "ORD$L"}};
            },
            nullptr},
           {"closed and old with an invoice line",
            [old] {
                uint32_t o = order("CLS", old);
                uint32_t p = payment(invoice(true, yearsAgo(3)), o);
                return std::vector<Fate>{{"ORDER", o, true}, {"INVPY", p, true}};
            },
            "invoices refer to the closed order; kept"},
           {"closed this year",
            [recent] { return std::vector<Fate>{{"ORDER", order("CLS", recent), true}}; },
            nullptr},
           {"open", [] { return std::vector<Fate>{{"ORDER", order("NEW"), true}}; }, nullptr}});
    // Without a mode nothing is selected.
    check("PURGE POOL=L FILE=ORD SELECT=2",
          {{"cancelled, empty MODE",
            [] { return std::vector<Fate>{{"ORDER", order("LC"), true}}; }, nullptr},
           {"closed and old, empty MODE",
            [old] { return std::vector<Fate>{{"ORDER", order("CLS", old), true}}; }, nullptr}});
}

TEST_F(PurgeRules, Budgets) {
    check("PURGE POOL=L FILE=BUD MODE=EXPIRED VERBOSE=Y",
          {{"expired without transactions",
            [] { return std::vector<Fate>{{"BUDGT", budget(nullptr, "20200101"), false}}; },
            nullptr},
           {"expiry in the future",
            [] { return std::vector<Fate>{{"BUDGT", budget(nullptr, "20991231"), true}}; },
            nullptr},
           {"expired, a transaction of an open order",
            [] {
                uint32_t b = budget(nullptr, "20200101");
                uint32_t t = transaction(b, order("NEW"), 0);
                return std::vector<Fate>{{"BUDGT", b, true}, {"BUDTR", t, true}};
            },
            "open orders refer to it; kept"},
           {"expired, a transaction of an unpaid invoice",
            [] {
                uint32_t b = budget(nullptr, "20200101");
                uint32_t t = transaction(b, 0, payment(invoice(false, yearsAgo(1))));
                return std::vector<Fate>{{"BUDGT", b, true}, {"BUDTR", t, true}};
            },
            "unpaid invoices refer to it; kept"},
           {"expired, settled transactions go with it",
            [] {
                uint32_t b = budget(nullptr, "20200101");
                uint32_t t1 = transaction(b, order("CLS"), 0);
                uint32_t t2 = transaction(b, 0, payment(invoice(true, yearsAgo(1))));
                return std::vector<Fate>{{"BUDGT", b, false}, {"BUDTR", t1, false}, {"BUDTR", t2, false}};
            },
            nullptr},
           {"inactive but not expired: not this mode",
            [] { return std::vector<Fate>{{"BUDGT", budget("NA", nullptr, yearsAgo(1)), true}}; },
            nullptr}});
    check("PURGE POOL=L FILE=BUD MODE=NOTACTIVE",
          {{"inactive since last year",
            [] { return std::vector<Fate>{{"BUDGT", budget("NA", nullptr, yearsAgo(1)), false}}; },
            nullptr},
           {"inactive this year",
            [] { return std::vector<Fate>{{"BUDGT", budget("NA", nullptr, yearsAgo(0)), true}}; },
            nullptr}});
}

TEST_F(PurgeRules, Vendors) {
    check("PURGE POOL=L FILE=VEN VERBOSE=Y",
          {{"inactive, nothing refers to it",
            [] { return std::vector<Fate>{{"VENDR", vendor("NA"), false}}; }, nullptr},
           {"active", [] { return std::vector<Fate>{{"VENDR", vendor("AC"), true}}; }, nullptr},
           {"inactive with an open order (a status shorter than its field)",
            [] {
                uint32_t v = vendor("NA");
                uint32_t o = insert("ORDER", {{"103", "SV"}, {"VDR$L", nine(v)}});
                return std::vector<Fate>{{"VENDR", v, true}, {"ORDER", o, true}};
            },
            "open orders refer to it; kept"},
           {"inactive with an unpaid invoice",
            [] {
                uint32_t v = vendor("NA");
                return std::vector<Fate>{{"VENDR", v, true}, {"INVHD", invoice(false, yearsAgo(0), v), true}};
            },
            "unpaid invoices refer to it; kept"},
           {"inactive, a closed order and a paid invoice lose their reference",
            [] {
                uint32_t v = vendor("NA");
                uint32_t o = insert("ORDER", {{"103", "CLS"}, {"VDR$L", nine(v)}});
                uint32_t i = invoice(true, yearsAgo(0), v);
                return std::vector<Fate>{{"VENDR", v, false}, {"ORDER", o, true, "VDR$L"},
                                         {"INVHD", i, true, "VDR$L"}};
            },
            nullptr}});
}

TEST_F(PurgeRules, Invoices) {
    check("PURGE POOL=L FILE=IVH SELECT=2 VERBOSE=Y",
          {{"paid and old: its payments go, a transaction loses its reference",
            [] {
                uint32_t i = invoice(true, yearsAgo(3));
                uint32_t p = payment(i);
                uint32_t t = transaction(0, 0, p);
                return std::vector<Fate>{{"INVHD", i, false}, {"INVPY", p, false}, {"BUDTR", t, true, "IVP$L"}};
            },
            nullptr},
           {"unpaid and old", [] { return std::vector<Fate>{{"INVHD", invoice(false, yearsAgo(9)), true}}; },
            nullptr},
           {"paid this year", [] { return std::vector<Fate>{{"INVHD", invoice(true, yearsAgo(0)), true}}; },
            nullptr}});
}

TEST_F(PurgeRules, BorrowersWithSomethingOpen) {
    check("PURGE POOL=L FILE=PAT SELECT=30 VERBOSE=Y",
          {{"expired, a cleared charge goes with him",
            [] {
                uint32_t p = patron("PURGE-R1", "20200101");
                uint32_t cash = insert("CASHT", {{"BOR$L", nine(p)}, {"110", "C"}, {"201", "D"}, {"202", "5.00"}});
                return std::vector<Fate>{{"USERS", p, false}, {"CASHT", cash, false}};
            },
            nullptr},
           {"a hold",
            [] {
                uint32_t p = patron("PURGE-R2", "20200101");
                insert("HOLDS", {{"BOR$L", nine(p)}});
                return std::vector<Fate>{{"USERS", p, true}};
            },
            "the borrower has holds or routing lists; kept"},
           {"a routing list membership",
            [] {
                uint32_t p = patron("PURGE-R3", "20200101");
                insert("RMEMB", {{"BOR$L", nine(p)}});
                return std::vector<Fate>{{"USERS", p, true}};
            },
            "the borrower is on routing lists; kept"},
           {"an open balance",
            [] {
                uint32_t p = patron("PURGE-R4", "20200101");
                uint32_t cash = insert("CASHT", {{"BOR$L", nine(p)}, {"110", "O"}, {"201", "D"}, {"202", "5.00"}});
                return std::vector<Fate>{{"USERS", p, true}, {"CASHT", cash, true}};
            },
            "the borrower has an open balance; kept"}});
    // "-" passes over the age test: a borrower who has not expired goes, one with a loan stays.
    check("PURGE POOL=L FILE=PAT SELECT=-",
          {{"not expired", [] { return std::vector<Fate>{{"USERS", patron("PURGE-R5", "20991231"), false}}; },
            nullptr},
           {"not expired, a loan",
            [] {
                uint32_t p = patron("PURGE-R6", "20991231");
                loan(item("PURGE-R6-ITEM", "01"), "A", p);
                return std::vector<Fate>{{"USERS", p, true}};
            },
            nullptr}});
}

TEST_F(PurgeRules, ASingleBudgetGoesWithItsTransactionsOrNothingGoes) {
    struct Row {
        const char *name;
        std::function<uint32_t(uint32_t)> blocker; // a transaction of the budget; 0 for none
        const char *state, *until;
        int result;
    };
    const std::vector<Row> rows = {
        {"expired, settled", [](uint32_t b) { return transaction(b, order("CLS"), 0); }, nullptr, "20200101", 0},
        {"expired, no transactions", [](uint32_t) { return 0u; }, nullptr, "20200101", 0},
        {"an open order", [](uint32_t b) { return transaction(b, order("RSV"), 0); }, nullptr, "20200101", BAT_E_PURGE_REFUSED},
        {"an unpaid invoice",
         [](uint32_t b) { return transaction(b, 0, payment(invoice(false, yearsAgo(0)))); }, "NA", nullptr, BAT_E_PURGE_REFUSED},
        {"active, not expired", [](uint32_t) { return 0u; }, nullptr, "20991231", BAT_E_PURGE_REFUSED},
    };
    for (const Row &row : rows) {
        const uint32_t b = budget(row.state, row.until, yearsAgo(1));
        const uint32_t t = row.blocker(b);
        EXPECT_EQ(delBudget(b), row.result) << row.name;
        EXPECT_EQ(stored("BUDGT", b), row.result != 0) << row.name;
        if (t != 0) EXPECT_EQ(stored("BUDTR", t), row.result != 0) << row.name;
    }
}

TEST_F(Purge, ASingleBorrowerTakesHisCashTransactions) {
    const uint32_t p = patron("PURGE-S3", "20991231");
    const uint32_t cleared = insert("CASHT", {{"BOR$L", nine(p)}, {"110", "C"}, {"201", "D"}, {"202", "2.00"}});
    EXPECT_EQ(delUser(p), 0);
    EXPECT_FALSE(stored("USERS", p));
    EXPECT_FALSE(stored("CASHT", cleared));
    // An open balance refuses him, and nothing goes.
    const uint32_t owing = patron("PURGE-S4", "20991231");
    const uint32_t open = insert("CASHT", {{"BOR$L", nine(owing)}, {"110", "O"}, {"201", "D"}, {"202", "2.00"}});
    EXPECT_EQ(delUser(owing), BAT_E_PURGE_REFUSED);
    EXPECT_TRUE(stored("USERS", owing));
    EXPECT_TRUE(stored("CASHT", open));
}

// A storage fault at each change in turn: a dependant that cannot go keeps the record, the
// dependants deleted before it stay deleted, and the run names the record and the failure.
TEST_F(Purge, ADependantThatCannotGoKeepsTheRecordAndThoseBeforeStayDeleted) {
    bool partial = false, through = false;
    for (int allowed = 0; allowed < 80 && !through; ++allowed) {
        const uint32_t it = item(("PURGE-F" + std::to_string(allowed)).c_str(), "04");
        loan(it, "R");
        const uint32_t hold = insert("HOLDS", {{"ITM$L", nine(it)}});
        IDX_TestFailChange(allowed);
        battest::BatchRun run = admin("PURGE POOL=L FILE=ITM VERBOSE=Y");
        IDX_TestFailChange(-1);
        const bool itemStays = stored("ITEMS", it), loanStays = stored("LOANS", it),
                   holdStays = stored("HOLDS", hold);
        if (!itemStays) EXPECT_FALSE(loanStays || holdStays) << allowed << "\n" << run.protocol;
        if (run.result == 0) {
            through = !itemStays; // the fault fell after the last change of this item
            continue;
        }
        EXPECT_LT(run.result, 0);
        if (itemStays) {
            EXPECT_TRUE(has(run, "FILE=ITM IDN=" + std::to_string(it) + " ERROR=")) << run.protocol;
            EXPECT_TRUE(has(run, "records depending on it could not all be deleted; kept")) << run.protocol;
            if (!loanStays && holdStays) partial = true;
        }
    }
    EXPECT_TRUE(through);
    EXPECT_TRUE(partial) << "no fault fell between the loan and the hold";
}

// A borrower's orders: one that is not closed keeps him (195); closed ones stay, unlinked from
// him (his link and the fields 112 and 113 gone).
TEST_F(PurgeRules, BorrowersOrdersKeepHimOrAreUnlinked) {
    uint32_t closed = 0;
    check("PURGE POOL=L FILE=PAT SELECT=30 VERBOSE=Y",
          {{"an order not closed",
            [] {
                uint32_t p = patron("PURGE-O1", "20200101");
                uint32_t o = insert("ORDER", {{"103", "NEW"}, {"BOR$L", nine(p)}});
                return std::vector<Fate>{{"USERS", p, true}, {"ORDER", o, true}};
            },
            "the borrower has orders that are not closed; kept"},
           {"closed orders only",
            [&closed] {
                uint32_t p = patron("PURGE-O2", "20200101");
                closed = insert("ORDER", {{"103", "CLS"}, {"BOR$L", nine(p)}, {"BEN$L", nine(p)},
                                          {"112", "For the reading room"}, {"113", "Y"}});
                return std::vector<Fate>{{"USERS", p, false}, {"ORDER", closed, true, "BOR$L"}};
            },
            nullptr}});
    EXPECT_EQ(field("ORDER", closed, "BEN$L"), "");
    EXPECT_EQ(field("ORDER", closed, "112"), "");
    EXPECT_EQ(field("ORDER", closed, "113"), "");
    EXPECT_EQ(field("ORDER", closed, "103"), "CLS");
}

// Name and subject authorities go when no title names them; one a title names stays (168).
TEST_F(PurgeRules, AuthoritiesGoWhenNoTitleNamesThem) {
    struct File {
        const char *code, *type, *heading, *link;
    };
    for (const File &f : {File{"AUT", "AUTHS", "100$a", "NAL$L"}, File{"SBJ", "SUBJS", "150$a", "SAL$L"}}) {
        SCOPED_TRACE(f.code);
        check(std::string("PURGE POOL=L FILE=") + f.code + " VERBOSE=Y",
              {{"named by no title",
                [&f] { return std::vector<Fate>{{f.type, insert(f.type, {{f.heading, "Purge, Free"}}), false}}; },
                nullptr},
               {"named by a title",
                [&f] {
                    uint32_t a = insert(f.type, {{f.heading, "Purge, Named"}});
                    uint32_t t = insert("BIBLS", {{"245$a", "A title naming its authority"}, {f.link, nine(a)}});
                    return std::vector<Fate>{{f.type, a, true}, {"BIBLS", t, true}};
                },
                "records depending on it could not all be deleted; kept"}});
    }
}

// Counters of the event "DEL" on the files a purge deletes from: the purged item and borrower
// and the borrower's local records and addresses count; loans and cash transactions do not.
TEST_F(PurgeRules, DeletionsCountTheirStatisticsEvents) {
    struct Counted {
        const char *type, *key;
        long expected;
    };
    const Counted counted[] = {{"ITEMS", "PURGED-ITM", 1}, {"LOANS", "PURGED-LOA", 0},
                               {"USERS", "PURGED-PAT", 1}, {"PERMS", "PURGED-PRM", 1},
                               {"ADDRS", "PURGED-ADR", 1}, {"CASHT", "PURGED-CSH", 0}};
    std::vector<ApplDictCount> counters(std::size(counted));
    ApplDictPool *pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(pool, nullptr);
    ApplDictCount *before = pool->counts;
    {
        InPool open('I');
        for (size_t i = 0; i < counters.size(); ++i) {
            ASSERT_EQ(UTL_SetFile(counted[i].type), 0) << counted[i].type;
            ApplDictCount &c = counters[i];
            c = ApplDictCount{};
            c.next = i + 1 < counters.size() ? &counters[i + 1] : before;
            c.key = const_cast<char *>(counted[i].key);
            c.action = const_cast<char *>("DEL");
            c.name = const_cast<char *>(counted[i].key);
            c.number = static_cast<uint16_t>(90 + i);
            c.stat_file = 80;
            c.source_file = COMM.current_file->dd_file->number;
            c.by_sublibrary = 'N';
        }
    }
    pool->counts = counters.data();
    const uint32_t it = item("PURGE-EV-ITEM", "04");
    loan(it, "R");
    const uint32_t p = patron("PURGE-EV", "20200101");
    insert("CASHT", {{"BOR$L", nine(p)}, {"110", "C"}, {"201", "D"}, {"202", "1.00"}});
    battest::BatchRun items = admin("PURGE POOL=L FILE=ITM");
    battest::BatchRun borrowers = admin("PURGE POOL=L FILE=PAT SELECT=30");
    pool->counts = before;
    ASSERT_EQ(items.result, 0) << items.protocol;
    ASSERT_EQ(borrowers.result, 0) << borrowers.protocol;
    EXPECT_FALSE(stored("ITEMS", it));
    EXPECT_FALSE(stored("USERS", p));
    std::map<std::string, long> counts = stattest::counterRecords();
    for (const Counted &c : counted) EXPECT_EQ(counts[c.key], c.expected) << c.key;
}

} // namespace
