// The circulation notice jobs on fixture borrowers and loans of the demo pool, with the
// parameter lines of each case given by a table reader of the test, the clock on a fixed day
// and the letters made HTML by the demo's letter style sheet (libxslt). Each test works in a
// sublibrary of its own, so that the loans of one test are not walked by another.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "server/batch/tests/batch_support.h"
#include "server/batch/tests/mail_support.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/circulation/csh.h"
#include "server/foundation/mem.h"
#include "server/services/sys.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;

// Thursday 12 March 2026, 10:00 UTC.
time_t thursday() { return 1773309600; }

std::map<std::string, std::string> gLines; // "table/key" -> line, every sublibrary

// Stands in for the library's parameter tables by looking up "table/key" in gLines. A key that is
// not there gives an empty text and still 0, so a missing line looks like an empty one, not like
// an error. Every sublibrary name is accepted, which lets each test invent its own.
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

// Keeps the pool LIB open for one scope and makes L the current pool, which store() needs. Scopes
// must not nest: the inner one closes the pool that the outer one still works on. A test that
// holds an InPool therefore calls store() directly, not the helpers that open their own.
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

// Stores a record of the file from "TAG value" pairs; its number.
uint32_t store(const char *file, const std::vector<std::pair<std::string, std::string>> &fields,
               uint32_t number = 0) {
    EXPECT_EQ(UTL_SetFile(file), 0);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    r.id = number;
    for (const auto &f : fields)
        if (!f.second.empty()) {
            // Empty values never get here, so a field given as "" is absent from the record, not
            // stored empty.
            EXPECT_EQ(RCS_Add(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
        }
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
    // With number 0 the insert picks the number and leaves it in the record; it is taken before
    // REC_Free.
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

// Reads one field in a pool scope of its own. A missing record and a missing field both give "".
std::string get(const char *file, uint32_t id, const char *ref) {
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

// A borrower of the sublibrary: status, cash limit and, unless noAddress, an address with
// the e-mail address given (none when empty).
uint32_t borrower(const std::string &sub, const std::string &name, const std::string &status,
                  const std::string &email, const std::string &limit = "", bool noAddress = false) {
    InPool pool;
    uint32_t id = store("USERS", {{"ID", name}, {"NAM$a", name}, {"111", "ENG"}, {"SUB", sub}});
    std::string link = std::to_string(id);
    store("PERMS", {{"SUB", sub}, {"BOR$L", link}, {"201", status}, {"218", limit}});
    if (!noAddress) store("ADDRS", {{"BOR$L", link}, {"100", name}, {"106", email}});
    return id;
}

// The short form {due} gives a loan of status A with item and borrower status 01, never reminded
// and never recalled. The arguments after it are count, last reminder, item status, borrower
// status, loan status, loan date and recall date.
struct Loan {
    std::string due, count, last, itemStatus, borrowerStatus, status, loaned, recalled;
    Loan(std::string d, std::string c = "", std::string l = "", std::string is = "01",
         std::string bs = "01", std::string st = "A", std::string lo = "", std::string re = "")
        : due(std::move(d)), count(std::move(c)), last(std::move(l)), itemStatus(std::move(is)),
          borrowerStatus(std::move(bs)), status(std::move(st)), loaned(std::move(lo)),
          recalled(std::move(re)) {}
};

// A loan numbered like the item made for it.
uint32_t loan(const std::string &sub, uint32_t bor, const Loan &l) {
    InPool pool;
    uint32_t item = store("ITEMS", {{"SUB", sub}});
    // The loan takes the number of its item, so the number returned serves for both: hold() links
    // to the item with it and get() reads the loan.
    return store("LOANS", {{"SUB", sub}, {"BOR$L", std::to_string(bor)}, {"100", l.status},
                           {"101", l.loaned}, {"103", l.due}, {"110", l.itemStatus},
                           {"111", l.borrowerStatus}, {"120", l.count}, {"121", l.last},
                           {"202", l.recalled}},
                 item);
}

// A hold request on the item of a loan (none: without item).
uint32_t hold(const std::string &sub, uint32_t item, const std::string &status, const std::string &type) {
    InPool pool;
    return store("HOLDS", {{"SUB", sub}, {"ITM$L", item != 0 ? std::to_string(item) : ""},
                           {"100", status}, {"104", "20261231"}, {"208", type}});
}

CshCents balance(uint32_t bor) {
    InPool pool;
    CshCents c = 0;
    EXPECT_EQ(CSH_Balance(bor, &c, nullptr), 0);
    return c;
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string printFile(const std::string &name) { return DemoRuntime::get().dir() + "/run/print/" + name; }

class Notices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DemoRuntime::get();
    }
    void SetUp() override {
        DAT_SetClock(&thursday);
        LENDER_TestReader(&reader);
        // Sunday is the one closed day unless a test adds another. Postage for borrower status 01
        // is 1.50 on paper and 0.50 by e-mail; the sums in the tests rest on these.
        gLines = {{"Weekdays/Sun", "C"},
                  {"BorrFines/01", "POSTAGE=1.50,EMAIL=0.50"},
                  {"BorrFines/##", "POSTAGE=1.00,EMAIL=0.20"}};
    }
    void TearDown() override {
        // Both hooks outlive a test, so they are reset; other suites in the program must not run
        // on the fixed day and these tables.
        LENDER_TestReader(nullptr);
        DAT_SetClock(nullptr);
    }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    static std::string letterFile(const std::string &name, const battest::BatchRun &run, char pass) {
        char n[64];
        // Job 7 gives remind_RA.0007L for the paper letters and remind_RA.0007M for the e-mail
        // letters.
        std::snprintf(n, sizeof n, "%s.%04d%c", name.c_str(), run.job, pass);
        return printFile(n);
    }
};

TEST_F(Notices, RemindTakesTheLoansWhoseReminderIsDueAndBooksWhatTheCashFileShows) {
    // A key is item status, borrower status and the number of reminders the loan already has:
    // ####0 prices the first reminder, ####1 the second. PERIOD counts opening days.
    gLines["Reminder/####0"] = "PERIOD=3,FINE=1.00";
    gLines["Reminder/####1"] = "PERIOD=3,FINE=2.00";
    gLines["Reminder/####9"] = "PERIOD=1,FINE=9.00";
    gLines["Reminder/##070"] = "PERIOD=5,FINE=0.70"; // "##" for the item status
    gLines["Reminder/05##0"] = "PERIOD=0,FINE=0.50"; // "##" for the borrower status
    gLines["Reminder/06060"] = "PERIOD=3,FINE=0.30,LETTER=NONE";
    const std::string sub = "RA";
    uint32_t a = borrower(sub, "Adams", "01", "", "5,00");
    uint32_t b = borrower(sub, "Brown", "01", "");
    uint32_t c = borrower(sub, "Clark", "01", "clark@mail.invalid");
    // Opening days are counted after the due date, or after a later reminder. Due on Monday 9
    // March, the 10th, 11th and 12th make 3, so the loan is taken on the 12th; due on the 10th
    // there are 2. From Saturday the 7th the closed Sunday is left out: 9 to 12 March are 4 of the
    // 5 needed. A reminder older than the due date no longer counts, so count 2 restarts at level
    // 0 and becomes 1.
    struct Case {
        const char *what;
        uint32_t bor;
        Loan loan;
        bool reminded;
        std::string count; // 120 afterwards
    } cases[] = {
        {"due on SELECT: not walked", a, {"20260312"}, false, ""},
        {"due the day before: 3 opening days not passed", a, {"20260311"}, false, ""},
        {"due 3 days before: 3 opening days not passed", a, {"20260310"}, false, ""},
        {"3 opening days passed on SELECT", a, {"20260309"}, true, "1"},
        {"5 opening days over a closed Sunday not passed", a, {"20260307", "", "", "01", "07"}, false, ""},
        {"due after its last reminder: starts at 0", a, {"20260301", "2", "20260220"}, true, "1"},
        {"reminded today", a, {"20260201", "1", "20260312"}, false, "1"},
        {"count 9 stays 9", a, {"20260201", "9", "20260310"}, true, "9"},
        {"period 0 from a closed Sunday", a, {"20260308", "", "", "05", "01"}, true, "1"},
        {"no letter at level 0", b, {"20260301", "", "", "06", "06"}, true, "1"},
        {"the letter at level 1", b, {"20260220", "1", "20260301"}, true, "2"},
        {"e-mail borrower", c, {"20260301"}, true, "1"},
    };
    std::vector<uint32_t> ids;
    for (const Case &k : cases) ids.push_back(loan(sub, k.bor, k.loan));
    battest::BatchRun run = admin("REMIND POOL=L SUBLIB=RA SELECT=20260312");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // A loan that is passed over keeps its old date and count.
        EXPECT_EQ(get("LOANS", ids[i], "121"), cases[i].reminded ? "20260312" : cases[i].loan.last);
        EXPECT_EQ(get("LOANS", ids[i], "120"), cases[i].count);
        EXPECT_EQ(get("LOANS", ids[i], "F01"), "");
    }
    // Fines 1 + 1 + 9 + 0.50 and postage 1.50 for Adams, who reaches his limit of 5.00.
    EXPECT_EQ(balance(a), 1300);
    // Brown pays 0.30 for the loan without a letter, 2.00 for the other and 1.50 postage once;
    // Clark pays 1.00 and the e-mail rate of 0.50.
    EXPECT_EQ(balance(b), 30 + 200 + 150);
    EXPECT_EQ(balance(c), 100 + 50);
    std::string blocks = get("USERS", a, "112") + get("USERS", a, "114") + get("USERS", a, "116");
    EXPECT_NE(blocks.find('4'), std::string::npos) << blocks;

    std::string paper = DemoRuntime::read(letterFile("remind_RA", run, 'L'));
    std::string mail = DemoRuntime::read(letterFile("remind_RA", run, 'M'));
    // Each letter starts with this line, so its count is the number of letters: Adams and Brown on
    // paper, Clark by e-mail.
    EXPECT_EQ(count(paper, "## - HTML\n"), 2u) << paper;
    EXPECT_EQ(count(mail, "## - HTML\n## - EMAIL_ADDRESS clark@mail.invalid\n"), 1u) << mail;
    EXPECT_NE(mail.find("ID Clark"), std::string::npos) << mail;
    EXPECT_EQ(paper.find("ID Clark"), std::string::npos);
    // Each part of a letter shows its record's fields ("TAG value"). Brown's letter: its head
    // at the second level group, its foot the fines since then.
    size_t brown = paper.find("ID Brown");
    ASSERT_NE(brown, std::string::npos) << paper;
    std::string letter = paper.substr(brown);
    // The loan due on 1 March had LETTER=NONE, so it is charged but not listed; its 0.30 still
    // shows in F03: 0.30 + 2.00 + 1.50 = 3.80.
    EXPECT_EQ(letter.find("103 20260301"), std::string::npos) << letter;
    EXPECT_NE(letter.find("103 20260220 110 01 111 01 120 1 121 20260301"), std::string::npos) << letter;
    EXPECT_NE(letter.find("F01 2.00 F02 1.50 F03 3.80"), std::string::npos) << letter;
    std::string adams = paper.substr(0, brown);
    EXPECT_NE(adams.find("ID Adams"), std::string::npos) << adams;
    for (const char *due : {"103 20260309", "103 20260301", "103 20260308", "103 20260201"})
        EXPECT_NE(adams.find(due), std::string::npos) << due << "\n" << adams;
    // Each loan part opens with its field 100, so this counts the loans in the letter.
    EXPECT_EQ(count(adams, "<p>100 A "), 4u) << adams;
    EXPECT_NE(adams.find("F01 11.50 F02 1.50 F03 13.00"), std::string::npos) << adams;

    // Five loans got their first reminder, one its second, and the one with count 9 is reported as
    // the tenth. Fines are 11.50 + 2.30 + 1.00 = 14.80, postage 1.50 + 1.50 + 0.50 = 3.50.
    for (const char *line : {"Reminder 1", "Reminder 2", "Reminder 10", "5 loans", "1 loans",
                             "Fines: 14.80", "Fees: 3.50", "2 letters on paper", "1 letters by e-mail",
                             "7 loans of 3 borrowers selected"})
        EXPECT_NE(run.console.find(line), std::string::npos) << line << "\n" << run.console;
    // Would appear if the loan with count 2 had gone on from there instead of starting again at
    // level 0.
    EXPECT_EQ(run.console.find("Reminder 3"), std::string::npos);
}

TEST_F(Notices, RemindWithoutDueLoansWritesNoFile) {
    gLines["Reminder/####0"] = "PERIOD=3,FINE=1.00";
    battest::BatchRun run = admin("REMIND POOL=L SUBLIB=RZ SELECT=20260312");
    ASSERT_EQ(run.result, 0) << run.console;
    // A run with nothing to remind is a success with zero totals; neither letter file is created
    // and no level group is printed.
    EXPECT_FALSE(std::filesystem::exists(letterFile("remind_RZ", run, 'L')));
    EXPECT_FALSE(std::filesystem::exists(letterFile("remind_RZ", run, 'M')));
    for (const char *line : {"0 letters on paper", "0 letters by e-mail", "Fines: 0.00", "Fees: 0.00"})
        EXPECT_NE(run.console.find(line), std::string::npos) << line << "\n" << run.console;
    EXPECT_EQ(run.console.find("Reminder "), std::string::npos);
}

TEST_F(Notices, AFailedPaperPassLeavesNoMailFileAndALetterFileThereRefusesTheJob) {
    gLines["Reminder/####0"] = "PERIOD=3,FINE=1.00";
    const std::string sub = "RF";
    uint32_t mailed = borrower(sub, "Mailed", "01", "m@mail.invalid");
    // Has no address record, which makes the paper pass fail with -457.
    uint32_t lost = borrower(sub, "Nowhere", "01", "", "", true);
    uint32_t l1 = loan(sub, mailed, {"20260301"});
    uint32_t l2 = loan(sub, lost, {"20260301"});
    battest::BatchRun run = admin("REMIND POOL=L SUBLIB=RF SELECT=20260312");
    EXPECT_EQ(run.result, -457);
    // The paper pass comes first and its failure ends the job, so the mail pass has not begun: no
    // M file, no mail total, and no count on the loan of the e-mail borrower.
    EXPECT_FALSE(std::filesystem::exists(letterFile("remind_RF", run, 'M')));
    EXPECT_EQ(run.console.find("letters by e-mail"), std::string::npos) << run.console;
    char line[80];
    std::snprintf(line, sizeof line, "Error -457 on BEN=%07u CNT=01 VBU=%07u", lost, l2);
    EXPECT_NE(run.protocol.find(line), std::string::npos) << run.protocol;
    EXPECT_EQ(get("LOANS", l1, "120"), "");

    // The same with a letter file there already: refused before any change.
    const std::string sub2 = "RX";
    uint32_t bor = borrower(sub2, "Xavier", "01", "");
    uint32_t l3 = loan(sub2, bor, {"20260301"});
    // OUTPUT is the name before the pass letter: the paper pass adds L and meets takenL. Count,
    // balance and the old text must all be unchanged afterwards.
    std::string out = DemoRuntime::get().write("run/print/taken", "");
    DemoRuntime::get().write("run/print/takenL", "old letters\n");
    battest::BatchRun refused = admin("REMIND POOL=L SUBLIB=RX SELECT=20260312 OUTPUT=" + out);
    EXPECT_EQ(refused.result, -13);
    EXPECT_NE(refused.protocol.find("takenL"), std::string::npos) << refused.protocol;
    EXPECT_EQ(get("LOANS", l3, "120"), "");
    EXPECT_EQ(DemoRuntime::read(out + "L"), "old letters\n");
    EXPECT_EQ(balance(bor), 0);
}

TEST_F(Notices, DueDateNoticesOfTheModesAndTheStatusList) {
    // Saturday is closed as well as Sunday, so the two opening days after Thursday the 12th are
    // Friday the 13th and Monday the 16th.
    gLines["Weekdays/Sat"] = "C";
    const std::string sub = "NA";
    uint32_t bor = borrower(sub, "Notified", "01", "");
    uint32_t mailed = borrower(sub, "Mailed", "01", "n@mail.invalid");
    for (const char *due : {"20260310", "20260312", "20260313", "20260314", "20260316", "20260317"})
        loan(sub, bor, {due});
    loan(sub, mailed, {"20260316"});
    // Thursday, SELECT=2 over a closed weekend: the target is Monday 16 March.
    struct Case {
        const char *mode;
        std::vector<std::string> listed;
    } cases[] = {
        {"1", {"20260316"}},
        {"2", {"20260310", "20260312", "20260313", "20260314", "20260316"}},
        {"3", {"20260312", "20260313", "20260314", "20260316"}},
    };
    // Mode 1 takes the target day alone, mode 2 what is due up to it, overdue loans too, and mode
    // 3 what is due from today to it. The runs share the same loans, so a notice does not keep a
    // loan from being listed again.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("MODE=") + c.mode);
        battest::BatchRun run = admin(std::string("DDNOTIFY POOL=L SUBLIB=NA SELECT=2 MODE=") + c.mode);
        ASSERT_EQ(run.result, 0) << run.console;
        EXPECT_NE(run.console.find("DATE=20260316"), std::string::npos) << run.console;
        std::string paper = DemoRuntime::read(letterFile("notify_NA", run, 'L'));
        std::string mail = DemoRuntime::read(letterFile("notify_NA", run, 'M'));
        EXPECT_EQ(count(paper, "## - HTML\n"), 1u) << paper;
        EXPECT_EQ(count(paper, "<p>100 A "), c.listed.size()) << paper;
        for (const std::string &d : c.listed) EXPECT_NE(paper.find("103 " + d), std::string::npos) << d;
        EXPECT_EQ(paper.find("103 20260317"), std::string::npos);
        EXPECT_EQ(paper.find("ID Mailed"), std::string::npos);
        EXPECT_NE(mail.find("## - EMAIL_ADDRESS n@mail.invalid\n"), std::string::npos) << mail;
    }

    // Statuses 01 and 02 left out; no status and "1" (a part of 01) pass.
    const std::string sub2 = "NB";
    uint32_t b2 = borrower(sub2, "Listed", "01", "");
    for (const char *status : {"01", "02", "03", "", "1"}) loan(sub2, b2, {"20260316", "", "", "01", status});
    // There is no SELECT here; that the loans due on the 16th are listed shows that the default
    // reaches the same target. The blank after the comma must not become part of 02.
    battest::BatchRun run = admin("DDNOTIFY POOL=L SUBLIB=NB MODE=1 BOR=\"01, 02\" BOR_INCL=n");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(run.console.find("BOR=01, 02 BOR_INCL=N"), std::string::npos) << run.console;
    std::string paper = DemoRuntime::read(letterFile("notify_NB", run, 'L'));
    EXPECT_EQ(count(paper, "<p>100 A "), 3u) << paper;
    EXPECT_EQ(paper.find("111 01"), std::string::npos) << paper;
    EXPECT_EQ(paper.find("111 02"), std::string::npos) << paper;
    EXPECT_NE(paper.find("111 03"), std::string::npos) << paper;
    EXPECT_NE(paper.find("111 1 "), std::string::npos) << paper;
}

TEST_F(Notices, RecallShortensTheLoanNeverLengthensIt) {
    gLines["Period/####"] = "LOAN=+28,RECALLMIN=7,RECALLMAX=14";
    gLines["Period/02##"] = "LOAN=+7,RECALLMIN=2";
    const std::string sub = "CA";
    uint32_t bor = borrower(sub, "Recalled", "01", "");
    uint32_t mailed = borrower(sub, "Mailed", "01", "r@mail.invalid");
    // Type 1 counts RECALLMIN from the loan date: 10 March + 7 = 17 March. From 1 January that
    // gives the 8th, long past, so tomorrow, the 13th, is taken. Type 2 counts from today; the
    // line for item status 02 has no RECALLMAX, and the 3 days named lead to Sunday the 15th,
    // moved on to Monday the 16th. An earlier due date stays: the 15th is before the 17th, yet
    // that loan still counts as recalled.
    struct Case {
        const char *what;
        Loan loan;
        std::string status, type;
        std::string due; // 103 afterwards; recalled when it differs or 202 is today
        bool recalled;
    } cases[] = {
        {"loan date + RECALLMIN", {"20260401", "", "", "01", "01", "A", "20260310"}, "M", "1", "20260317", true},
        {"type 2: today + RECALLMAX 3, past Sunday", {"20260401", "", "", "02", "01", "A", "20260310"}, "M", "2", "20260316", true},
        {"in the past: tomorrow", {"20260401", "", "", "01", "01", "A", "20260101"}, "M", "1", "20260313", true},
        {"never lengthened", {"20260315", "", "", "01", "01", "A", "20260310"}, "M", "1", "20260315", true},
        {"recalled already", {"20260401", "", "", "01", "01", "A", "20260310", "20260301"}, "M", "1", "20260401", false},
        {"request not active", {"20260401", "", "", "01", "01", "A", "20260310"}, "A", "1", "20260401", false},
        {"type 0", {"20260401", "", "", "01", "01", "A", "20260310"}, "M", "0", "20260401", false},
        {"type 3", {"20260401", "", "", "01", "01", "A", "20260310"}, "M", "3", "20260401", false},
    };
    std::vector<uint32_t> ids;
    for (const Case &c : cases) {
        ids.push_back(loan(sub, bor, c.loan));
        hold(sub, ids.back(), c.status, c.type);
    }
    // The job has to pass over a request that names no item instead of failing on it.
    hold(sub, 0, "M", "1"); // without item
    uint32_t m = loan(sub, mailed, {"20260401", "", "", "01", "01", "A", "20260310"});
    hold(sub, m, "M", "1");
    battest::BatchRun run = admin("RECALL POOL=L SUBLIB=CA");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(get("LOANS", ids[i], "103"), cases[i].due);
        EXPECT_EQ(get("LOANS", ids[i], "202"), cases[i].recalled ? "20260312" : cases[i].loan.recalled);
        // 203 keeps the due date from before the recall; it is filled even when the date did not
        // change, as for the loan due on the 15th.
        EXPECT_EQ(get("LOANS", ids[i], "203"), cases[i].recalled ? cases[i].loan.due : "");
    }
    std::string paper = DemoRuntime::read(letterFile("recall_CA", run, 'L'));
    std::string mail = DemoRuntime::read(letterFile("recall_CA", run, 'M'));
    EXPECT_EQ(count(paper, "## - HTML\n"), 1u) << paper;
    EXPECT_EQ(count(paper, "<p>100 A "), 4u) << paper;
    EXPECT_NE(mail.find("## - EMAIL_ADDRESS r@mail.invalid\n"), std::string::npos) << mail;
    EXPECT_EQ(paper.find("ID Mailed"), std::string::npos);
    EXPECT_EQ(get("LOANS", m, "103"), "20260317");
    for (const char *line : {"1 letters on paper", "1 letters by e-mail", "5 loans of 2 borrowers selected"})
        EXPECT_NE(run.console.find(line), std::string::npos) << line << "\n" << run.console;
}

TEST_F(Notices, AppealTakesLoansPastTheirLastReminderLevel) {
    gLines["Reminder/####1"] = "PERIOD=0,FINE=1.00";
    gLines["Reminder/02##1"] = "PERIOD=5,FINE=1.00";
    const std::string sub = "PA";
    uint32_t paperOnly = borrower(sub, "Paper", "01", "");
    uint32_t mailed = borrower(sub, "Mailed", "01", "p@mail.invalid");
    {
        InPool pool;
        ASSERT_EQ(UTL_SetFile("USERS"), 0);
        OwnedRecord r;
        ASSERT_EQ(UTL_ReadRecord(mailed, &r.rec), 0);
        // The block is set beforehand to see that the job does not add it a second time; the check
        // of the slots below expects one 5.
        RCS_Put(&r.rec, "112", "5");
        ASSERT_EQ(REC_Update(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r.rec, nullptr), 0);
    }
    // The first and the last of these loans are taken. At count 1 the general line has PERIOD=0,
    // so no further reminder follows, while item status 02 with PERIOD=5 still has one to come.
    // Count 0 is too early. SELECT is the earliest last reminder accepted: 12 and 13 March pass, 1
    // March does not.
    uint32_t taken = loan(sub, paperOnly, {"20260201", "1", "20260312"});
    uint32_t further = loan(sub, paperOnly, {"20260201", "1", "20260312", "02"});
    uint32_t never = loan(sub, paperOnly, {"20260201", "0", "20260312"});
    uint32_t before = loan(sub, paperOnly, {"20260201", "1", "20260301"});
    uint32_t other = loan(sub, mailed, {"20260202", "1", "20260313"});
    battest::BatchRun run = admin("APPEAL POOL=L SUBLIB=PA SELECT=20260312 BLOCK=Y");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    std::string letters = DemoRuntime::read(printFile("appeal_PA." + [&] {
        char n[8];
        std::snprintf(n, sizeof n, "%04d", run.job);
        return std::string(n);
    }()));
    EXPECT_EQ(count(letters, "## - HTML\n"), 2u) << letters;
    EXPECT_EQ(letters.find("EMAIL_ADDRESS"), std::string::npos) << letters;
    EXPECT_NE(letters.find("103 20260201 110 01 111 01 120 1 121 20260312"), std::string::npos) << letters;
    EXPECT_NE(letters.find("103 20260202"), std::string::npos) << letters;
    EXPECT_EQ(count(letters, "<p>100 A "), 2u) << letters;
    (void)taken, (void)further, (void)never, (void)before, (void)other;
    // Postage alone: an appeal does not book the FINE of the table line, and the e-mail borrower
    // gets a paper letter at the paper rate too.
    EXPECT_EQ(balance(paperOnly), 150);
    EXPECT_EQ(balance(mailed), 150);
    std::string slots = get("USERS", mailed, "112") + get("USERS", mailed, "114") + get("USERS", mailed, "116");
    EXPECT_EQ(count(slots, "5"), 1u) << slots;
    EXPECT_NE((get("USERS", paperOnly, "112") + get("USERS", paperOnly, "114")).find('5'), std::string::npos);
    for (const char *line : {"2 loans", "2 letters on paper", "Fees: 3.00", "2 borrowers blocked",
                             "BLOCK=Y"})
        EXPECT_NE(run.console.find(line), std::string::npos) << line << "\n" << run.console;

    // GROUP takes the loans of that borrower status only.
    const std::string sub2 = "PG";
    uint32_t g = borrower(sub2, "Grouped", "01", "");
    // The borrower's own status is 01, so GROUP is compared with the status in the loan. The
    // second loan has 0, a part of 07 that must not match.
    loan(sub2, g, {"20260201", "1", "20260312", "01", "07"});
    loan(sub2, g, {"20260203", "1", "20260312", "01", "0"});
    battest::BatchRun grouped = admin("APPEAL POOL=L SUBLIB=PG SELECT=20260312 GROUP=07");
    ASSERT_EQ(grouped.result, 0) << grouped.console;
    EXPECT_NE(grouped.console.find("1 loans"), std::string::npos) << grouped.console;
}

TEST_F(Notices, TheEmailLettersOfRemindGoOutOneMailPerBorrower) {
    gLines["Reminder/####0"] = "PERIOD=3,FINE=1.00";
    const std::string sub = "RM";
    uint32_t d1 = borrower(sub, "Dora", "01", "dora@mail.invalid");
    uint32_t d2 = borrower(sub, "Dirk", "01", "dirk@mail.invalid");
    uint32_t p = borrower(sub, "Paula", "01", "");
    // Dora has two loans to show that they share one letter and one postage: 2 x 1.00 + 0.50.
    // Paula has no e-mail address, so no mail may go to her.
    for (uint32_t b : {d1, d1, d2, p}) loan(sub, b, {"20260301"});
    battest::BatchRun run = admin("REMIND POOL=L SUBLIB=RM SELECT=20260312");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_EQ(balance(d1), 200 + 50);
    battest::SmtpPeer peer("-");
    ASSERT_NE(peer.port, 0);
    PAR_Config(nullptr); // the main settings, as Server loads them
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
        PAR_PutParm(set, "Communication", "Mail", ("127.0.0.1:" + std::to_string(peer.port)).c_str());
        PAR_PutParm(set, "WebApp", "MailFrom", "desk@library.test");
    }
    std::string name = letterFile("remind_RM", run, 'M');
    name = name.substr(name.rfind('/') + 1);
    battest::BatchRun mailed = admin("MAIL_FILE NAME=" + name);
    // Cleared before the ASSERTs, which leave the test on failure; otherwise later tests would
    // still point at the port of a peer that is gone.
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
        PAR_PutParm(set, "Communication", "Mail", "");
        PAR_PutParm(set, "WebApp", "MailFrom", "");
    }
    ASSERT_EQ(mailed.result, 0) << mailed.console;
    ASSERT_EQ(peer.mails(), 2) << mailed.console;
    std::vector<std::string> rcpts = {battest::mailField(peer.mail(1), "m['rcpt']"),
                                      battest::mailField(peer.mail(2), "m['rcpt']")};
    std::sort(rcpts.begin(), rcpts.end());
    EXPECT_EQ(rcpts[0], "['dirk@mail.invalid']");
    EXPECT_EQ(rcpts[1], "['dora@mail.invalid']");
    for (int n : {1, 2}) {
        std::string m = peer.mail(n);
        EXPECT_EQ(battest::mailField(m, "m['subject']"), "Reminder");
        std::string body = battest::mailField(m, "m['parts'][0]['body']");
        bool dora = battest::mailField(m, "m['rcpt']").find("dora") != std::string::npos;
        EXPECT_NE(body.find(dora ? "ID Dora" : "ID Dirk"), std::string::npos) << body;
        EXPECT_EQ(count(body, "<p>100 A "), dora ? 2u : 1u) << body;
    }
}

// REMIND in a child process whose console lines come through a pipe; the child is killed
// with SIGKILL once it reports that many letters. Whether it got that far.
bool remindKilledAt(const std::string &line, const std::string &when) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Text still buffered here would be copied by fork and come out again on the child's side,
    // into the pipe.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        // Output to a pipe is fully buffered by default; the progress lines would then arrive in
        // blocks, and the kill would come long after the count it waits for.
        setvbuf(stdout, nullptr, _IOLBF, 0);
        // The child sets up for itself what one job line needs: language, sign-on, parameter list,
        // reply buffer and messages. It is forked here so that the test has a pid to kill.
        SYS_GEN("", "ENG", 0);
        USR_Check("SYS", "DEMO-ADMIN");
        BatchParm entries[BAT_MAX_PARMS];
        BatchParmList list{};
        list.entries = entries;
        BAT_Parmlist(&list, line.c_str());
        BatchReply reply{};
        MEM_DataInit(&reply.reply, 50000);
        BAT_MsgOpen(nullptr);
        BAT_Exec(&list, &reply);
        // Ends without the destructors and exit handlers copied from the test process, which would
        // act on things the parent still uses.
        _exit(0);
    }
    // With this end open in the parent, fgets would never see the end of the pipe when the child
    // finishes without the awaited line.
    close(fds[1]);
    FILE *in = fdopen(fds[0], "r");
    char text[4096];
    bool killed = false;
    while (!killed && std::fgets(text, sizeof text, in) != nullptr)
        if (std::strstr(text, when.c_str()) != nullptr) killed = kill(pid, SIGKILL) == 0;
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(in);
    // kill also succeeds on a child that has ended but is not yet waited for, so the wait status
    // decides whether the signal really stopped it.
    return killed && WIFSIGNALED(status);
}

TEST_F(Notices, AKilledRemindRunAgainRemindsAndChargesEveryLoanOnce) {
    gLines["Reminder/####0"] = "PERIOD=1,FINE=1.00";
    const std::string sub = "RK";
    constexpr int kBorrowers = 500, kLoans = 20;
    std::vector<uint32_t> borrowers, loans;
    {
        // One pool scope serves the whole fixture; borrower() and loan() would open and close the
        // pool on each call.
        InPool pool;
        ASSERT_TRUE(pool.ok);
        std::string due = "19900101";
        for (int b = 0; b < kBorrowers; ++b) {
            std::string name = "K" + std::to_string(b);
            uint32_t id = store("USERS", {{"ID", name}, {"111", "ENG"}, {"SUB", sub}});
            std::string link = std::to_string(id);
            store("PERMS", {{"SUB", sub}, {"BOR$L", link}, {"201", "01"}});
            store("ADDRS", {{"BOR$L", link}, {"100", name}});
            borrowers.push_back(id);
            for (int l = 0; l < kLoans; ++l) {
                char next[DAT_MAXTEXT] = "";
                // Each loan gets the next day as its due date, from 2 January 1990 on. The date is
                // thus unique and identifies the loan in a letter; 10,000 days end in 2017, so all
                // loans are overdue on SELECT.
                DAT_AddDays(6, 6, due.c_str(), next, 1);
                due = next;
                loans.push_back(store("LOANS", {{"SUB", sub}, {"BOR$L", link}, {"100", "A"},
                                                {"103", due}, {"110", "01"}, {"111", "01"}}));
            }
        }
    }
    const std::string line = "REMIND POOL=L SUBLIB=RK SELECT=20260312";
    // The kill falls after letter 200 of 500, so some loans are already changed and others
    // untouched.
    ASSERT_TRUE(remindKilledAt(line, "200 letters written of 500"));
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);
    // The same line again: loans whose last reminder is the SELECT date are not due, so this run
    // takes up the rest.
    battest::BatchRun again = admin(line);
    ASSERT_EQ(again.result, 0) << again.protocol;

    // Every loan reminded once, in a letter of one of the two runs.
    std::set<std::string> lettered;
    for (auto &e : std::filesystem::directory_iterator(DemoRuntime::get().dir() + "/run/print")) {
        std::string n = e.path().filename().string();
        if (n.rfind("remind_RK.", 0) != 0) continue;
        std::string text = DemoRuntime::read(e.path().string());
        for (size_t at = text.find("103 "); at != std::string::npos; at = text.find("103 ", at + 1))
            lettered.insert(text.substr(at + 4, 8));
    }
    // Stays open to the end, so the fields are read directly; get() and balance() would close the
    // pool under these loops.
    InPool pool;
    ASSERT_EQ(UTL_SetFile("LOANS"), 0);
    size_t reminded = 0;
    for (uint32_t id : loans) {
        OwnedRecord r;
        ASSERT_EQ(UTL_ReadRecord(id, &r.rec), 0);
        char count[8] = "", last[16] = "", due[16] = "";
        RCS_Get(&r.rec, "120", count, 7);
        RCS_Get(&r.rec, "121", last, 15);
        RCS_Get(&r.rec, "103", due, 15);
        // A loan reminded by both runs would have count 2, one missed by both would have none;
        // neither is counted here.
        reminded += std::string(count) == "1" && std::string(last) == "20260312";
        EXPECT_EQ(lettered.count(due), 1u) << due;
    }
    EXPECT_EQ(reminded, loans.size());
    // Fines 20 x 1.00 and the postage of 1.50 once; twice for the letter the kill repeated.
    int repeated = 0;
    for (uint32_t b : borrowers) {
        CshCents c = 0;
        ASSERT_EQ(CSH_Balance(b, &c, nullptr), 0);
        // In cents, 2150 is the normal balance. 2300 has the postage twice but the fines once, and
        // is tolerated for one borrower at most. Fines charged twice would fail for whichever
        // borrower has them.
        if (c == 2000 + 300) ++repeated;
        else EXPECT_EQ(c, 2000 + 150) << b;
    }
    EXPECT_LE(repeated, 1);
}

} // namespace
