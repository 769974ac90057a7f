// The circulation lists and clean-ups (LOAN_OVER, CASH_LIST, PAY_LIST, CASH_DEL) on fixture
// records of the demo pool, with the clock on a fixed day and the calendar of a table reader
// of the test. Each test works in a sublibrary of its own, so that the records of one test are
// not listed by another.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "server/batch/tests/batch_support.h"
#include "server/batch/tests/mail_support.h"
#include "server/batch/tests/sms_gate.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/circulation/csh.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;

constexpr time_t DAY = 86400;
// Thursday 12 March 2026, 10:00 UTC, and the Monday after it.
time_t thursday() { return 1773309600; }
// Four days after Thursday the 12th is Monday the 16th, at the same hour.
time_t monday() { return 1773309600 + 4 * DAY; }

// The tests add and erase lines freely; SetUp puts the map back to its one starting line, so
// nothing carries over to the next test.
std::map<std::string, std::string> gLines; // "table/key" -> line, every sublibrary

// Answers table look-ups from gLines. A key that is not in the map gives an empty line with result
// 0, not an error, so a weekday without an entry is simply not closed. "Sublib" is answered for
// each key, which lets the tests invent sublibrary codes without defining them.
int reader(const char *, int, const char *, const char *table, const char *key, char *text) {
    text[0] = 0;
    if (std::strcmp(table, "Sublib") == 0) {
        std::snprintf(text, LENDER_LINE_SIZE, "ENG=Test");
        return 0;
    }
    auto it = gLines.find(std::string(table) + "/" + key);
    if (it != gLines.end()) std::snprintf(text, LENDER_LINE_SIZE, "%s", it->second.c_str());
    return 0;
}

// Holds the pool open for update for the length of a scope, with the current pool and the system
// user set as the record calls below need them. A pool still open from elsewhere is closed first,
// so two of these must not be nested: the inner one would close the pool under the outer. Let it
// go out of scope before the next batch line runs.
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

using Fields = std::vector<std::pair<std::string, std::string>>;

// Stores a record of the file from "TAG value" pairs (empty values left out); its number.
uint32_t store(const char *file, const Fields &fields, uint32_t number = 0) {
    // Each call opens the pool for itself and closes it on return, so the record is in place
    // before a batch line opens the pool.
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    // With 0 the insert assigns the number; any other value is the number wanted, which is how a
    // loan gets the number of its item.
    r.id = number;
    for (const auto &f : fields)
        if (!f.second.empty()) EXPECT_EQ(RCS_Add(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
    // The insert has left the record's number in r.id; it is taken out before the record is freed.
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

// Any failure to read counts as "not there". The pool is opened afresh, so deletions by a batch
// job that has just ended are seen.
bool exists(const char *file, uint32_t id) {
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    OwnedRecord r;
    return UTL_ReadRecord(id, &r.rec) == 0;
}

// A loan of an item made for it (numbered like it), due on due.
uint32_t loan(const std::string &sub, const std::string &due, const std::string &status = "A",
              uint32_t borrower = 1, const std::string &itemStatus = "01") {
    // The item status is stored twice, in the item's A95 and in the loan's 110; the FILTER cases
    // below test the loan's copy. The item comes first because its number becomes the loan's.
    uint32_t item = store("ITEMS", {{"SUB", sub}, {"A95", itemStatus}});
    return store("LOANS", {{"SUB", sub}, {"BOR$L", std::to_string(borrower)}, {"100", status},
                           {"103", due}, {"110", itemStatus}},
                 item);
}

// The search moves on by one character after a hit, so overlapping occurrences would each be
// counted.
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The first line of a record in the demo's list forms: a word and the record number.
std::string entry(const char *word, uint32_t id) {
    // The zero-padded nine digits and the line end make the match exact: number 12 gives "
    // 000000012" and a line end, which cannot be found inside the entry of number 120.
    char n[16];
    std::snprintf(n, sizeof n, " %09u\n", id);
    return word + std::string(n);
}

// Gives each test the same day, the same calendar and a built runtime. The runtime comes first, in
// SetUpTestSuite, because the record helpers above use the configuration and dictionaries that its
// construction loads into COMM.
class CircLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    // Starting point of each test: Thursday 12 March 2026, with Sunday as the only closed weekday.
    // A test that needs another day or calendar changes it in its own body.
    void SetUp() override {
        DAT_SetClock(&thursday);
        LENDER_TestReader(&reader);
        gLines = {{"Weekdays/Sun", "C"}};
    }
    // Clock and table reader are shared by the whole test program, so both are put back for the
    // tests of other files.
    void TearDown() override {
        LENDER_TestReader(nullptr);
        DAT_SetClock(nullptr);
    }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
};

// ---- LOAN_OVER ----

TEST_F(CircLists, OverdueLoansUpToTheCutOffOpeningDaysBack) {
    DAT_SetClock(&monday); // Monday 16 March 2026, the Sunday before it closed
    const std::string sub = "OA";
    std::map<std::string, uint32_t> due;
    // One loan for each day around the cut-off, so a cut-off wrong by a single day shows as one
    // loan too many or too few.
    for (const char *d : {"20260310", "20260311", "20260312", "20260313", "20260314", "20260315", "20260316"})
        due[d] = loan(sub, d);
    // SELECT counts opening days back from Monday the 16th. With only Sunday closed, 1 leads to
    // Saturday the 14th. With the whole weekend closed, 3 counts Friday, Thursday and Wednesday
    // and so ends on the 11th.
    struct Case {
        const char *select;
        bool saturdayClosed;
        const char *cutoff; // listed: every loan due on or before it
    } cases[] = {
        {"", false, "20260314"},       // SELECT empty: 1, over the closed Sunday to Saturday
        {"1", false, "20260314"},
        {"1", true, "20260313"},       // Saturday closed too: Friday
        {"3", true, "20260311"},       // a closed weekend: five calendar days back
        {"0", false, "20260316"},      // today
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("SELECT=") + c.select);
        // The calendar line outlives a case, so each case sets or removes it and does not depend
        // on the one before.
        if (c.saturdayClosed) gLines["Weekdays/Sat"] = "C";
        else gLines.erase("Weekdays/Sat");
        std::string line = "LOAN_OVER POOL=L SUBLIB=OA";
        if (c.select[0] != '\0') line += std::string(" SELECT=") + c.select;
        battest::BatchRun run = admin(line);
        ASSERT_EQ(run.result, 0) << run.console << run.protocol;
        char name[32];
        // The job number, padded to four digits, is the list's extension: job 12 writes
        // "overdue.0012".
        std::snprintf(name, sizeof name, "/overdue.%04d", run.job);
        EXPECT_NE(run.filename.find(name), std::string::npos) << run.filename;
        std::string list = DemoRuntime::read(run.filename);
        // rfind with position 0 matches only at the very start, so the marker has to be the first
        // line of the list.
        EXPECT_EQ(list.rfind("## - PLAIN\n", 0), 0u) << list;
        // Dates written as year, month, day sort as text in the order of time, so a string
        // comparison decides whether a loan belongs in the list.
        for (const auto &[d, id] : due)
            EXPECT_EQ(count(list, entry("Loan", id)), d <= std::string(c.cutoff) ? 1u : 0u) << d << "\n" << list;
        // An omitted SELECT has to appear in the console output as the default that was used, 1.
        EXPECT_NE(run.console.find(std::string("SELECT=") + (c.select[0] ? c.select : "1")), std::string::npos);
    }
    // A negative SELECT and one that is no number are refused, and list nothing.
    for (const char *bad : {"-2", "x1"}) {
        battest::BatchRun run = admin(std::string("LOAN_OVER POOL=L SUBLIB=OA SELECT=") + bad);
        EXPECT_EQ(run.result, -11) << bad;
        EXPECT_TRUE(run.filename.empty()) << bad;
    }
}

// Two loans of one sublibrary differ in item status and in their hold request, so each parameter
// has to separate them in its own way. A third loan, of another sublibrary, must stay out in each
// case, the inverted filter included.
TEST_F(CircLists, OverdueFilterInverseHoldTestAndAFailingFilter) {
    const std::string sub = "OB";
    uint32_t wanted = loan(sub, "20260301", "A", 1, "07");
    uint32_t plain = loan(sub, "20260302");
    uint32_t other = loan("OC", "20260301"); // another sublibrary
    // A request valid today on the first loan's item, an expired one on the second's.
    store("HOLDS", {{"SUB", sub}, {"ITM$L", std::to_string(wanted)}, {"BOR$L", "9"}, {"100", "A"},
                    {"103", "20260101"}, {"104", "20261231"}});
    // This request ended on 1 February, before the day of the clock, so HOLDREQ=y must not count
    // it for the second loan.
    store("HOLDS", {{"SUB", sub}, {"ITM$L", std::to_string(plain)}, {"BOR$L", "9"}, {"100", "A"},
                    {"103", "20260101"}, {"104", "20260201"}});
    // The two flags say which loans remain. HOLDREQ=y keeps the one with a valid request, the
    // filter keeps status 07, and INVERSE=Y keeps exactly what the filter would drop. SORT may
    // change the order but not the choice.
    struct Case {
        const char *params;
        bool wanted, plain;
    } cases[] = {
        {"", true, true},
        {"HOLDREQ=y", true, false},
        {"FILTER=\"110=07\"", true, false},
        {"FILTER=\"110=07\" INVERSE=Y", false, true},
        {"SORT=4", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        battest::BatchRun run = admin(std::string("LOAN_OVER POOL=L SUBLIB=OB ") + c.params);
        ASSERT_EQ(run.result, 0) << run.console << run.protocol;
        std::string list = DemoRuntime::read(run.filename);
        EXPECT_EQ(count(list, entry("Loan", wanted)), c.wanted ? 1u : 0u) << list;
        EXPECT_EQ(count(list, entry("Loan", plain)), c.plain ? 1u : 0u) << list;
        EXPECT_EQ(count(list, entry("Loan", other)), 0u) << list;
    }
    // A filter that cannot be read ends the job with its error, and no list is written.
    battest::BatchRun bad = admin("LOAN_OVER POOL=L SUBLIB=OB OUTPUT=badfilter FILTER=110");
    // The exact code is left open; the test asks only for a negative result.
    EXPECT_LT(bad.result, 0) << bad.console;
    EXPECT_FALSE(std::filesystem::exists(DemoRuntime::get().dir() + "/run/print/badfilter." +
                                         [&] {
                                             // The path is put together from the OUTPUT name and
                                             // the job number, so the check does not depend on
                                             // what the reply names after a failure.
                                             char n[8];
                                             std::snprintf(n, sizeof n, "%04d", bad.job);
                                             return std::string(n);
                                         }()))
        << bad.console;
    // A list form that does not exist is the job's result.
    EXPECT_EQ(admin("LOAN_OVER POOL=L SUBLIB=OB FORMAT=NOSUCHFORM").result, -455);
}

// ---- Cash lists ----

uint32_t cash(const std::string &sub, const std::string &date, const std::string &status,
              const std::string &sign, const std::string &amount, const std::string &cleared = "") {
    // Field 101 is the date of the entry and 203 the date it was cleared; an empty cleared date
    // leaves 203 out of the record. In the lists below, sign "C" comes out as a negative amount
    // and "D" as a positive one.
    return store("CASHT", {{"SUB", sub}, {"BOR$L", "1"}, {"101", date}, {"110", status},
                           {"201", sign}, {"202", amount}, {"203", cleared}, {"209", "Fee"}});
}

// The fixtures mix a decimal comma and a decimal point, and the list has to print both with a
// comma, right-aligned in 18 characters. The cleared total is 30,00 less the credit of 12,50,
// which makes 17,50. The entry of 20 March lies outside the range and must be missing from the
// totals as well.
TEST_F(CircLists, CashListSignedAmountsByStatusAndTheirTotals) {
    const std::string sub = "KA";
    uint32_t credit = cash(sub, "20260302", "C", "C", "12,50", "20260303");
    uint32_t debit = cash(sub, "20260302", "C", "D", "30.00", "20260303");
    uint32_t open = cash(sub, "20260303", "O", "D", "4,20");
    uint32_t waived = cash(sub, "20260304", "W", "D", "1,00");
    uint32_t later = cash(sub, "20260320", "O", "D", "9,99");
    // A range of two dates: VON and BIS are its dates.
    battest::BatchRun run = admin("CASH_LIST POOL=L SUBLIB=KA SELECT=\"20260301 < 20260310\"");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    // The console shows the selection with "DAT=" put before the range that was given.
    EXPECT_NE(run.console.find("SELECT=DAT=20260301 < 20260310"), std::string::npos) << run.console;
    std::string list = DemoRuntime::read(run.filename);
    EXPECT_NE(list.find("20260301"), std::string::npos) << list << run.console; // VON
    EXPECT_NE(list.find("20260310"), std::string::npos) << list; // BIS
    EXPECT_NE(list.find(entry("Entry", credit) + "Cleared [            -12,50] Fee"), std::string::npos) << list;
    EXPECT_NE(list.find(entry("Entry", debit) + "Cleared [             30,00] Fee"), std::string::npos) << list;
    EXPECT_NE(list.find(entry("Entry", open) + "Open [              4,20] Fee"), std::string::npos) << list;
    EXPECT_NE(list.find(entry("Entry", waived) + "Waived [              1,00] Fee"), std::string::npos) << list;
    EXPECT_EQ(list.find(entry("Entry", later)), std::string::npos) << list;
    EXPECT_NE(list.find("Total cleared [             17,50]Total open [              4,20]"
                        "Total waived [              1,00]"),
              std::string::npos)
        << list;

    // PAY_LIST: the paid ones of the payment dates, their total.
    battest::BatchRun paid = admin("PAY_LIST POOL=L SUBLIB=KA SELECT=20260303");
    ASSERT_EQ(paid.result, 0) << paid.console;
    std::string pays = DemoRuntime::read(paid.filename);
    EXPECT_NE(paid.filename.find("/paylist."), std::string::npos);
    // Only the two entries with a cleared date of 3 March count. The open one also has 3 March as
    // its entry date but no cleared date, so it would show up here if the list selected by field
    // 101.
    EXPECT_EQ(count(pays, "Entry "), 2u) << pays;
    EXPECT_NE(pays.find("Total paid [             17,50]"), std::string::npos) << pays;
}

// Separates two ways of having nothing to list: no transaction found for the date, which writes no
// file, and transactions found but none of the sublibrary, which writes a list with zero totals. A
// test for an empty result therefore has to look at the file, not only at the name in the reply.
TEST_F(CircLists, CashListOfNothingOrOfOtherSublibraries) {
    cash("KB", "20260305", "O", "D", "2,00");
    // Nothing found: no file, the reply names it all the same.
    battest::BatchRun none = admin("CASH_LIST POOL=L SUBLIB=KB SELECT=20250101");
    ASSERT_EQ(none.result, 0) << none.console;
    EXPECT_NE(none.filename.find("/cashlist."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(none.filename));
    // Found, but of another sublibrary: the head, no entry, zero sums with a decimal comma.
    battest::BatchRun other = admin("CASH_LIST POOL=L SUBLIB=KZ SELECT=20260305");
    ASSERT_EQ(other.result, 0) << other.console;
    std::string list = DemoRuntime::read(other.filename);
    EXPECT_EQ(list.find("Entry "), std::string::npos) << list;
    EXPECT_NE(list.find("Total cleared [              0,00]Total open [              0,00]"),
              std::string::npos)
        << list;
    // SELECT is required; a failing filter writes no list.
    EXPECT_EQ(admin("CASH_LIST POOL=L SUBLIB=KB").result, BAT_E_MISSING);
    // An empty SELECT is treated like a missing one.
    EXPECT_EQ(admin("PAY_LIST POOL=L SUBLIB=KB SELECT=").result, BAT_E_MISSING);
    // "SUB" alone has no comparison, so it cannot be read as a filter.
    battest::BatchRun bad = admin("CASH_LIST POOL=L SUBLIB=KB SELECT=20260305 FILTER=SUB");
    EXPECT_LT(bad.result, 0);
    EXPECT_FALSE(std::filesystem::exists(bad.filename));
}

// Seen from 12 March, SELECT=10 reaches back to 2 March: the paid entry of 1 January goes, the
// waived one of 7 March stays. SELECT=0 then takes the waived one too, but not the entry paid
// today, because an entry has to be older than the limit. Open entries and entries without a
// status stay at any age.
TEST_F(CircLists, CashDelDeletesSettledTransactionsOlderThanTheDays) {
    const std::string sub = "KD";
    struct Case {
        const char *what;
        std::string date, status;
        bool afterTen, afterZero; // kept by SELECT=10, then by SELECT=0
    } cases[] = {
        {"paid, old", "20260101", "C", false, false},
        {"waived, 5 days", "20260307", "W", true, false},
        {"paid today", "20260312", "C", true, true},
        {"open, old", "20260101", "O", true, true},
        {"no status, old", "20260101", "", true, true},
    };
    std::vector<uint32_t> ids;
    for (const Case &c : cases) ids.push_back(cash(sub, c.date, c.status, "D", "1,00"));
    // Old and paid like the first case, but of another sublibrary, so it shows that a run keeps to
    // its own SUBLIB.
    uint32_t other = cash("KE", "20260101", "C", "D", "1,00");
    battest::BatchRun ten = admin("CASH_DEL POOL=L SUBLIB=KD SELECT=10");
    ASSERT_EQ(ten.result, 0) << ten.console;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(exists("CASHT", ids[i]), cases[i].afterTen) << cases[i].what;
    // Works on what the first run left behind, so the two runs cannot change places.
    battest::BatchRun zero = admin("CASH_DEL POOL=L SUBLIB=KD SELECT=0");
    ASSERT_EQ(zero.result, 0) << zero.console;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(exists("CASHT", ids[i]), cases[i].afterZero) << cases[i].what;
    EXPECT_TRUE(exists("CASHT", other));
    EXPECT_NE(zero.console.find("SELECT=0"), std::string::npos) << zero.console;
    EXPECT_EQ(admin("CASH_DEL POOL=L SUBLIB=KD").result, BAT_E_MISSING); // SELECT
}

// ---- BLOCKDATE ----

std::string get(const char *file, uint32_t id, const char *ref) {
    // Opens the pool afresh, so what a finished job wrote is read back. A record that cannot be
    // read and a field that is absent both give an empty text.
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    OwnedRecord r;
    std::string out;
    if (UTL_ReadRecord(id, &r.rec) == 0) {
        char buf[256] = "";
        RCS_Get(&r.rec, ref, buf, sizeof buf - 1);
        out = buf;
    }
    return out;
}

// A borrower with his local record of the sublibrary (block-until date given); the numbers of
// both.
std::pair<uint32_t, uint32_t> borrower(const std::string &sub, const std::string &name,
                                       const std::string &blockedUntil = "") {
    // The user record holds name, language and home sublibrary; the block date, 229, belongs to
    // the local PERMS record linked through BOR$L. An empty date leaves the field out.
    uint32_t id = store("USERS", {{"ID", name}, {"NAM$a", name}, {"111", "ENG"}, {"SUB", sub}});
    uint32_t perm = store("PERMS", {{"SUB", sub}, {"BOR$L", std::to_string(id)}, {"201", "01"},
                                    {"229", blockedUntil}});
    return {id, perm};
}

// The first borrower's loans are 3 and 10 days late on 12 March, counted in calendar days, since
// the closed Sunday of 8 March lies among the ten. The longest gives 12 + 10 = 22 March, the sum
// 12 + 13 = 25 March, and the fixed rule 12 + 14 = 26 March. Each case has its own sublibrary, so
// no case meets the loans or block dates of another.
TEST_F(CircLists, BlockdateMovesTheBlockDateByTheRule) {
    struct Case {
        const char *rule, *sub;
        std::string until; // the first borrower's 229 afterwards
        const char *moved;
    } cases[] = {
        {"O", "BA", "20260322", "1 borrowers blocked"},   // the longest: 10 days
        {"S", "BB", "20260325", "1 borrowers blocked"},   // the sum: 13 days
        {"F:14", "BC", "20260326", "1 borrowers blocked"}, // fixed, no FIXBLOCK: 14 days
        {"X", "BD", "", "0 borrowers blocked"},          // no rule
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        auto [a, aPerm] = borrower(c.sub, std::string("Late") + c.sub);
        // This borrower is blocked until 2027, later than any date the rules give here, so the job
        // must not bring his date forward.
        auto [b, bPerm] = borrower(c.sub, std::string("Blocked") + c.sub, "20270101");
        for (const char *due : {"20260309", "20260302"}) loan(c.sub, due, "A", a);
        loan(c.sub, "20260312", "A", a);          // due on SELECT: not overdue
        loan(c.sub, "20260201", "C", a);          // claimed returned: never counted
        loan(c.sub, "20260301", "A", b);
        loan("BZ", "20260101", "A", a);           // another sublibrary
        PAR_PutParm(COMM.config_set, "Circulation", "Blockdate", c.rule);
        battest::BatchRun run = admin(std::string("BLOCKDATE POOL=L SUBLIB=") + c.sub + " SELECT=20260312");
        // The rule is taken out again before the assertions: ASSERT_EQ leaves the test on failure,
        // and the rule would otherwise stay in the shared settings for later tests.
        PAR_PutParm(COMM.config_set, "Circulation", "Blockdate", "");
        ASSERT_EQ(run.result, 0) << run.console << run.protocol;
        EXPECT_EQ(get("PERMS", aPerm, "229"), c.until);
        EXPECT_EQ(get("PERMS", bPerm, "229"), "20270101"); // later already: kept
        // The three selected records are the two late loans of the first borrower and the one of
        // the second. The number does not depend on the rule: with "X" three are still selected
        // and nobody is blocked.
        for (const char *line : {"Selection date 20260312", "3 records selected", c.moved})
            EXPECT_NE(run.console.find(line), std::string::npos) << line << "\n" << run.console;
    }
    // Eight characters long but not all digits, so the length alone does not make it a date.
    EXPECT_EQ(admin("BLOCKDATE POOL=L SUBLIB=BA SELECT=2026x312").result, -11);
}

// ---- BORR_LIST ----

TEST_F(CircLists, BorrowerListInIndexOrderWithItsTests) {
    // All four patrons get a local record in LB, so it is the home sublibrary that decides: LB or
    // none at all is listed, LX is not.
    const std::string sub = "LB";
    auto patron = [&](const std::string &barcode, const std::string &name, const std::string &home,
                      const std::string &note, const std::vector<std::string> &addressTypes) {
        uint32_t id = store("USERS", {{"ID", barcode}, {"NAM$a", name}, {"SUB", home}, {"203", note}});
        store("PERMS", {{"SUB", sub}, {"BOR$L", std::to_string(id)}, {"201", "01"}});
        for (const std::string &t : addressTypes)
            store("ADDRS", {{"BOR$L", std::to_string(id)}, {"100", name}, {"110", t}});
        return id;
    };
    uint32_t zed = patron("LB-1", "Zed", sub, "", {"01", "02"});
    uint32_t amy = patron("LB-2", "Amy", sub, "Call first", {"01"});
    uint32_t nohome = patron("LB-3", "Homeless", "", "", {});
    uint32_t other = patron("LB-4", "Elsewhere", "LX", "Note", {"02"});
    // SORT=NAMX turns the order into Amy, Homeless, Zed. ADDRTYPE=02 also fits the fourth patron,
    // whose home still keeps him out. OPACNOTE works only as a capital Y; the small letter leaves
    // the list as it is.
    struct Case {
        const char *params;
        std::vector<uint32_t> listed; // in this order
        std::vector<uint32_t> left;
    } cases[] = {
        {"", {zed, amy, nohome}, {other}},
        {"SORT=NAMX", {amy, nohome, zed}, {other}},
        {"ADDRTYPE=02", {zed}, {amy, nohome, other}},
        {"OPACNOTE=y", {zed, amy, nohome}, {other}},
        {"OPACNOTE=Y", {amy}, {zed, nohome, other}},
        {"FILTER=\"NAM$a=Amy\"", {amy}, {zed, nohome, other}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        battest::BatchRun run = admin(std::string("BORR_LIST POOL=L SUBLIB=LB ") + c.params);
        ASSERT_EQ(run.result, 0) << run.console << run.protocol;
        EXPECT_NE(run.filename.find("/borrlist."), std::string::npos) << run.filename;
        std::string list = DemoRuntime::read(run.filename);
        size_t last = 0;
        for (uint32_t id : c.listed) {
            size_t at = list.find(entry("Patron", id));
            ASSERT_NE(at, std::string::npos) << id << "\n" << list;
            // Positions have to rise from one patron to the next, which checks the order and not
            // just the presence. As last starts at 0, something must stand before the first
            // patron, too.
            EXPECT_GT(at, last) << id << "\n" << list;
            last = at;
        }
        for (uint32_t id : c.left) EXPECT_EQ(list.find(entry("Patron", id)), std::string::npos) << id;
    }
    // A code that is no browse index of the borrowers ends the job with that error, no file.
    battest::BatchRun empty = admin("BORR_LIST POOL=L SUBLIB=LB SORT=XYZ OUTPUT=emptylist");
    EXPECT_EQ(empty.result, -507) << empty.console;
    EXPECT_FALSE(std::filesystem::exists(DemoRuntime::get().dir() + "/run/print/emptylist." +
                                         [&] {
                                             char n[8];
                                             std::snprintf(n, sizeof n, "%04d", empty.job);
                                             return std::string(n);
                                         }()));
}

// ---- HOLD_LIST and HOLD_DEL ----

uint32_t request(const std::string &sub, const Fields &more) {
    // The tests below use two kinds of request: status "A" is waiting, with 104 as its last day,
    // and status "B" is on the shelf, with 106 as its last day there.
    Fields f = {{"SUB", sub}};
    f.insert(f.end(), more.begin(), more.end());
    return store("HOLDS", f);
}

// Full path of a job's output in run/print. With job 12, "holdlist" becomes "holdlist.0012".
std::string jobName(const std::string &name, int32_t job) {
    char n[16];
    std::snprintf(n, sizeof n, ".%04d", job);
    return DemoRuntime::get().dir() + "/run/print/" + name + n;
}

TEST_F(CircLists, HoldListOfTheDateWindows) {
    const std::string sub = "HL";
    uint32_t today = request(sub, {{"100", "A"}, {"104", "20260312"}});
    uint32_t ended = request(sub, {{"100", "A"}, {"104", "20260301"}});
    uint32_t later = request(sub, {{"100", "A"}, {"104", "20261231"}});
    uint32_t other = request("HX", {{"100", "A"}, {"104", "20260312"}});
    uint32_t shelf = request(sub, {{"100", "B"}, {"106", "20260315"}});
    // The last day itself still counts as current, so the request ending on 12 March is in the
    // default list and not among the overdue ones. SELECT=ALL joins both windows but not the shelf
    // request, which appears only under STATUS=H. "actual" in small letters works like the
    // default.
    struct Case {
        const char *params;
        std::vector<uint32_t> listed;
    } cases[] = {
        {"", {today, later}},
        {"SELECT=actual", {today, later}},
        {"SELECT=OVERDUE", {ended}},
        {"SELECT=ALL", {ended, today, later}},
        {"STATUS=H SELECT=ACT", {shelf}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        battest::BatchRun run = admin(std::string("HOLD_LIST POOL=L SUBLIB=HL HEADER=\"Hold requests\" ") + c.params);
        ASSERT_EQ(run.result, 0) << run.console << run.protocol;
        // The runtime folder is cut off the expected path, so the check holds whether the reply
        // names the file by a full or a relative path.
        EXPECT_NE(run.filename.find(jobName("holdlist", run.job).substr(DemoRuntime::get().dir().size())),
                  std::string::npos)
            << run.filename;
        std::string list = DemoRuntime::read(run.filename);
        EXPECT_NE(list.find("Hold requests"), std::string::npos) << list;
        // Comparing the number of entries makes sure that nothing beyond the expected requests is
        // listed.
        EXPECT_EQ(count(list, "Request "), c.listed.size()) << list;
        for (uint32_t id : c.listed) EXPECT_NE(list.find(entry("Request", id)), std::string::npos) << id << "\n" << list;
        EXPECT_EQ(list.find(entry("Request", other)), std::string::npos);
    }
}


// Four shelf requests have run out, each on an item of its own. Two items have a waiting request
// and are handed on, one is out on loan, and one has nobody waiting. All four old requests go in
// any case; what differs is what happens to the item afterwards.
TEST_F(CircLists, HoldDelHandsTheItemsOfShelfRequestsNotPickedUpOn) {
    const std::string sub = "HD";
    // The reader serves these two lines: the three shelf days lead to the new date in 106, and the
    // 2,00 is what each borrower who is handed an item owes afterwards.
    gLines["ItemPeriod/01"] = "HSHELF=3";
    gLines["ItemFines/0101"] = "HOLD=2,00";
    auto [mailed, mailedPerm] = borrower(sub, "Mailed");
    auto [printed, printedPerm] = borrower(sub, "Printed");
    auto [gone, gonePerm] = borrower(sub, "Gone");
    // Both borrowers have a telephone number in 113, but only this one has an e-mail address in
    // 106, so one pick-up notice is mailed, the other printed, and both get a text message.
    store("ADDRS", {{"BOR$L", std::to_string(mailed)}, {"100", "Mailed"}, {"106", "m@mail.invalid"}, {"113", "+4911"}});
    store("ADDRS", {{"BOR$L", std::to_string(printed)}, {"100", "Printed"}, {"113", "+4922"}});
    auto item = [&] { return store("ITEMS", {{"SUB", sub}, {"A95", "01"}}); };
    uint32_t i1 = item(), i2 = item(), i3 = item(), i4 = item();
    // Stored under the item's own number, which is how a loan belongs to its item.
    store("LOANS", {{"SUB", sub}, {"BOR$L", std::to_string(printed)}, {"100", "A"}, {"103", "20260401"}}, i3);
    auto onShelf = [&](uint32_t it, const char *until) {
        return request(sub, {{"ITM$L", std::to_string(it)}, {"BOR$L", std::to_string(gone)}, {"100", "B"},
                             {"105", "20260301"}, {"106", until}});
    };
    auto waiting = [&](uint32_t it, uint32_t bor, const char *pickup) {
        return request(sub, {{"ITM$L", std::to_string(it)}, {"BOR$L", std::to_string(bor)}, {"100", "A"},
                             {"103", "20260101"}, {"104", "20261231"}, {"206", pickup}});
    };
    // The shelf dates are all before 12 March and all different, so each expiry letter can be
    // recognised by its date further down.
    uint32_t e1 = onShelf(i1, "20260310"), e2 = onShelf(i2, "20260311"), e3 = onShelf(i3, "20260305"),
             e4 = onShelf(i4, "20260306");
    uint32_t w1 = waiting(i1, mailed, "HD");   // picked up where the item is: no transfer note
    uint32_t w2 = waiting(i2, printed, "HX");  // at another sublibrary: a transfer note
    uint32_t w3 = waiting(i3, mailed, "HD");   // its item is on loan: stays waiting
    uint32_t stays = onShelf(i4, "20260312");  // on the shelf until today
    uint32_t elsewhere = request("HX", {{"ITM$L", std::to_string(i4)}, {"100", "B"}, {"106", "20260301"}});

    battest::SmsGate gate;
    // The gate has to be running before its port goes into the URL below.
    ASSERT_TRUE(gate.start(DemoRuntime::get().dir()));
    PAR_PutParm(COMM.config_set, "SMSGate", "Params", "to=%1&text=%2");
    PAR_PutParm(COMM.config_set, "SMSGate", "GateURL", ("http://127.0.0.1:" + std::to_string(gate.port) + "/send").c_str());
    battest::BatchRun run = admin("HOLD_DEL POOL=L SUBLIB=HD STATUS=H HOLDCLR=y");
    // Cleared before the first assertion, so that a failure cannot leave later tests sending to a
    // gate that is gone.
    PAR_PutParm(COMM.config_set, "SMSGate", "GateURL", "");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;

    for (uint32_t id : {e1, e2, e3, e4}) EXPECT_FALSE(exists("HOLDS", id)) << id;
    for (uint32_t id : {w3, stays, elsewhere}) EXPECT_TRUE(exists("HOLDS", id)) << id;
    EXPECT_EQ(get("HOLDS", w3, "100"), "A");
    // A waiting request that gets the item changes in place: its status turns from A to B, the
    // waiting period in 103 and 104 is removed, and the shelf dates in 105 and 106 take over.
    for (auto [w, it] : {std::pair{w1, i1}, std::pair{w2, i2}}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(get("HOLDS", w, "100"), "B");
        // Compared as numbers, so zeros in front of the stored link do not matter.
        EXPECT_EQ(std::stoul(get("HOLDS", w, "ITM$L")), it);
        EXPECT_EQ(get("HOLDS", w, "101"), "20260312");
        EXPECT_EQ(get("HOLDS", w, "105"), "20260312");
        EXPECT_EQ(get("HOLDS", w, "102").size(), 4u);
        EXPECT_EQ(get("HOLDS", w, "103"), "");
        EXPECT_EQ(get("HOLDS", w, "104"), "");
        EXPECT_EQ(get("HOLDS", w, "106"), "20260316"); // three days on, past the closed Sunday
        EXPECT_EQ(get("HOLDS", w, "110"), "01");
    }
    {
        // The extra block closes the pool again before the mail job further down is run.
        InPool pool;
        for (uint32_t b : {mailed, printed}) {
            CshCents c = 0;
            // The balance is in cents, so the charge of 2,00 is 200.
            EXPECT_EQ(CSH_Balance(b, &c, nullptr), 0);
            EXPECT_EQ(c, 200) << b;
        }
    }

    // The hold letters of the demo show the request's borrower, dates and pick-up place.
    std::string expiry = DemoRuntime::read(jobName("holdclr_HD", run.job));
    // Each a page of the demo's style sheet, its values classed by their names.
    EXPECT_EQ(count(expiry, "## - HTML\n"), 4u) << expiry;
    // One letter per expired request: the stored 20260305 is printed as 05.03.2026.
    for (const char *until : {"05.03.2026", "06.03.2026", "10.03.2026", "11.03.2026"})
        EXPECT_EQ(count(expiry, std::string("class=\"until\">") + until + "<"), 1u) << until << "\n" << expiry;
    EXPECT_EQ(expiry.find("EMAIL_ADDRESS"), std::string::npos) << expiry;
    // Pick-up notice and receipt of each, the transfer note only for the other sublibrary.
    std::string reserv = DemoRuntime::read(jobName("reserv_HD", run.job));
    // All five are pages of the demo's style sheet; only the e-mail notice carries its
    // address, which the mail step sends.
    EXPECT_EQ(count(reserv, "## - HTML\n"), 5u) << reserv;
    // The mailed notice has to be the first page, its address line directly after the page marker.
    EXPECT_EQ(reserv.rfind("## - HTML\n## - EMAIL_ADDRESS m@mail.invalid\n", 0), 0u) << reserv;
    EXPECT_EQ(count(reserv, "EMAIL_ADDRESS"), 1u) << reserv;
    // Two pages for the borrower who picks up where the item is, and three for the other, whose
    // transfer note is the extra one; together the five pages counted above.
    EXPECT_EQ(count(reserv, "class=\"patron\">Mailed"), 2u) << reserv;
    EXPECT_EQ(count(reserv, "class=\"pickup\">HD<"), 2u) << reserv;
    EXPECT_EQ(count(reserv, "class=\"patron\">Printed"), 3u) << reserv;
    EXPECT_EQ(count(reserv, "class=\"pickup\">HX<"), 3u) << reserv;
    EXPECT_EQ(count(reserv, "class=\"until\">16.03.2026<"), 5u) << reserv;
    for (const char *line : {"4 records deleted", "5 letters on paper", "1 letters by e-mail"})
        EXPECT_NE(run.console.find(line), std::string::npos) << line << "\n" << run.console;

    std::string sms = DemoRuntime::read(gate.log);
    // The plus sign arrives URL-encoded as %2B, and the & after the digits makes sure the number
    // ends there.
    EXPECT_EQ(count(sms, "to=%2B4911&"), 1u) << sms;
    EXPECT_EQ(count(sms, "to=%2B4922&"), 1u) << sms;
    EXPECT_EQ(count(sms, "\n"), 2u) << sms;

    // The e-mail notice goes out through MAIL_FILE.
    battest::SmtpPeer peer("-");
    // Port 0 means the mail server of the test did not start; going on would only test a failed
    // connection.
    ASSERT_NE(peer.port, 0);
    PAR_Config(nullptr); // the main settings, as Server loads them
    // The address and sender are put into both the current and the main settings, so the mail job
    // finds them in either one.
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
        PAR_PutParm(set, "Communication", "Mail", ("127.0.0.1:" + std::to_string(peer.port)).c_str());
        PAR_PutParm(set, "WebApp", "MailFrom", "desk@library.test");
    }
    std::string name = jobName("reserv_HD", run.job);
    // NAME takes the file's name without its folder, so everything up to the last slash is cut
    // off.
    battest::BatchRun mailedRun = admin("MAIL_FILE NAME=" + name.substr(name.rfind('/') + 1));
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
        PAR_PutParm(set, "Communication", "Mail", "");
        PAR_PutParm(set, "WebApp", "MailFrom", "");
    }
    EXPECT_EQ(mailedRun.result, 0) << mailedRun.console;
    // The file holds five pages but only one with an address line, so exactly one mail may arrive.
    ASSERT_EQ(peer.mails(), 1) << mailedRun.console << mailedRun.protocol;
    EXPECT_EQ(battest::mailField(peer.mail(1), "m['rcpt']"), "['m@mail.invalid']");
    std::string body = battest::mailField(peer.mail(1), "m['parts'][0]['body']");
    EXPECT_NE(body.find("Mailed"), std::string::npos) << body;
    EXPECT_NE(body.find("16.03.2026"), std::string::npos) << body;

}

// Without STATUS the job works on waiting requests, judged by 104: 1 March is over, 12 March is
// today and still valid. Without HOLDCLR nothing is handed on, so neither letter file appears and
// the console has no line about letters.
TEST_F(CircLists, HoldDelOfExpiredRequestsWithoutNotices) {
    const std::string sub = "HE";
    auto [bor, perm] = borrower(sub, "Requester");
    uint32_t expired = request(sub, {{"BOR$L", std::to_string(bor)}, {"100", "A"}, {"104", "20260301"}});
    uint32_t current = request(sub, {{"BOR$L", std::to_string(bor)}, {"100", "A"}, {"104", "20260312"}});
    battest::BatchRun run = admin("HOLD_DEL POOL=L SUBLIB=HE");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    EXPECT_FALSE(exists("HOLDS", expired));
    EXPECT_TRUE(exists("HOLDS", current));
    EXPECT_FALSE(std::filesystem::exists(jobName("holdclr_HE", run.job)));
    EXPECT_FALSE(std::filesystem::exists(jobName("reserv_HE", run.job)));
    EXPECT_NE(run.console.find("1 records deleted"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find("letters on paper"), std::string::npos) << run.console;
}

} // namespace
