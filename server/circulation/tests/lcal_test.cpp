// The library calendar in process: closed days, due dates of the Period rules, validation,
// the day entries of today, and the calendar arithmetic against GNU date.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/tab.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/circulation/lcal.h"

namespace {

// ---- In-process tables: sublibrary "ZB" ----

std::map<std::string, std::string> gWeekdays; // "Sun" -> "C"
std::map<std::string, std::string> gOpening;  // "20261231" or "####0101" -> "C"
// A vector, not a map, because the walker hands the rules out by position and the tests decide
// their order.
std::vector<std::pair<std::string, std::string>> gPeriod; // key -> value, in key order
// The key is the item status, the borrower status and the day, such as "####20250303".
std::map<std::string, std::string> gStored;                // day entries
time_t gNow = 0;

time_t testClock() {
    return gNow;
}

// timegm reads the fields as UTC, which matches the TZ that SetUp sets; with another zone the
// library could see a different day or hour than the test names. tm counts years from 1900 and
// months from 0.
void setNow(int y, int m, int d, int hh = 10, int mi = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_min = mi;
    gNow = timegm(&tm);
}

// Knows two tables only; a request for another one gets empty text and result 0, like a missing
// line.
int reader(const char *, int, const char *sublib, const char *table, const char *key, char *text) {
    text[0] = 0;
    if (std::strcmp(sublib, "ZB") != 0) return 0;
    const std::map<std::string, std::string> *m = nullptr;
    if (std::strcmp(table, "Weekdays") == 0) m = &gWeekdays;
    if (std::strcmp(table, "Opening") == 0) m = &gOpening;
    if (m == nullptr) return 0;
    auto it = m->find(key);
    if (it != m->end()) std::snprintf(text, LENDER_LINE_SIZE, "%s", it->second.c_str());
    return 0;
}

// The walk's position has to outlive a call, since the walker gives one line per call.
size_t gWalk = 0;
// Mode "SET" starts again at the first rule and other modes go on from the last position. 0 means
// a line was given, 1 that the walk is over. With two rules, positions 0 and 1 are the rules, 2 is
// the "Reminder" line and 3 ends the walk, so the caller has to stop at the change of table and
// not take "PERIOD=7" for a rule.
int walker(const char *mode, char *sublib, char *table, char *key, char *text) {
    if (std::strcmp(mode, "SET") == 0) gWalk = 0;
    // The sublibrary's Period lines, then a line of another table ends the walk.
    if (std::strcmp(sublib, "ZB") != 0 || gWalk > gPeriod.size()) return 1;
    if (gWalk == gPeriod.size()) {
        // Moves past the size of gPeriod, so that the check above ends the walk on the next call.
        ++gWalk;
        std::strcpy(table, "Reminder");
        std::strcpy(key, "####1");
        std::strcpy(text, "PERIOD=7");
        return 0;
    }
    std::strcpy(table, "PERIOD"); // table names compare without regard to case
    std::snprintf(key, TAB_LINE_KEY_SIZE, "%s", gPeriod[gWalk].first.c_str());
    std::snprintf(text, SUP_TEXT_SIZE, "%s", gPeriod[gWalk].second.c_str());
    ++gWalk;
    return 0;
}

// Takes exactly LCAL_KEY_LEN characters of the key, so it does not rely on a terminator. 1 means
// no entry for that key.
int storedRead(const char *key, char *data) {
    auto it = gStored.find(std::string(key, LCAL_KEY_LEN));
    if (it == gStored.end()) return 1;
    std::snprintf(data, LCAL_DATA_LEN + 1, "%s", it->second.c_str());
    return 0;
}
// An entry with the same key is replaced. LCAL_DATA_LEN characters are read whatever they hold, so
// data must be at least that long.
int storedWrite(const char *key, const char *data) {
    gStored[std::string(key, LCAL_KEY_LEN)] = std::string(data, LCAL_DATA_LEN);
    return 0;
}
// At namespace level because the fixture passes its address to the library, which may use it until
// TearDown.
const LcalDayStore kStore{storedRead, storedWrite};

// Gives each test the same calendar: "ZB" closed on Sundays, 1 January and 25 December, with no
// Period rules and no day entries. Tables, rules, day entries and the clock come from the
// functions above, so a test only sets the time and its rules before it calls the library.
class Calendar : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // The C library takes up the changed TZ here; the clock's UTC seconds then turn into the
        // same local date and hour.
        tzset();
        // Saved before the first change below, since TearDown restores the whole structure from
        // it.
        saved_ = COMM;
        pool_.name = const_cast<char *>("L");
        std::strcpy(ddPool_.name, "LIB");
        ddPool_.setup_file = 91;
        pool_.dd_pool = &ddPool_;
        COMM.current_pool = &pool_;
        gWeekdays = {{"Sun", "C"}, {"Mon", "O"}, {"Tue", "O"}, {"Wed", "O"},
                     {"Thu", "O"}, {"Fri", "O"}, {"Sat", "O"}};
        gOpening = {{"####0101", "C"}, {"####1225", "C"}};
        gPeriod.clear();
        gStored.clear();
        LENDER_TestReader(reader);
        LCAL_TestRules(walker);
        LCAL_TestDays(&kStore);
        DAT_SetClock(testClock);
        // LCAL_Closed takes no sublibrary, so the one with test lines has to be selected
        // beforehand.
        LCAL_SelectSublib("ZB");
    }
    // Runs after a failed ASSERT too, so tests of this fixture may stop early without leaving
    // their hooks behind. COMM is restored because its current_pool points into the fixture, which
    // is destroyed after each test.
    void TearDown() override {
        LENDER_TestReader(nullptr);
        LCAL_TestRules(nullptr);
        LCAL_TestDays(nullptr);
        DAT_SetClock(nullptr);
        COMM = saved_;
    }
    // Takes the item status before the borrower status, the reverse of LCAL_GetDueDate. Kind 1
    // asks for the LOAN part of the rule and kind 2 for the LOANHOLD part. The hour and the index
    // of the rule are handed out only when asked for.
    static std::string due(const char *item, const char *borrower, int kind = 1,
                           std::string *hour = nullptr, int *index = nullptr) {
        char date[9], h[5];
        int i = LCAL_GetDueDate("ZB", borrower, item, date, h, kind);
        if (hour != nullptr) *hour = h;
        if (index != nullptr) *index = i;
        return date;
    }
    ServerContext saved_{};
    ApplDictPool pool_{};
    DataDictPool ddPool_{};
};

// Owns the lines that LCAL_Read allocates and frees them at the end of the scope, also when an
// ASSERT leaves the test early. Use a new one for each read in a loop.
struct Message {
    C0401Message msg{};
    ~Message() { MEM_Free(msg.lines); }
};

// Each status scores 2 when equal and 1 when the rule has "##", and a rule with a different status
// is out. For "AB" and "CD", "ABCD" has 4, "AB##" 3 and "####" 2, so LOAN=+1 wins and gives 4
// March. Every rule has its own number of days, so the due date tells which one was taken.
TEST_F(Calendar, BestRuleByScore) {
    setNow(2025, 3, 3); // a Monday; the due dates below are open days
    struct Row {
        const char *what;
        bool withAnyCd;
        const char *item;
        const char *borrower;
        const char *expected;
    } rows[] = {
        {"exact pair scores 4", false, "AB", "CD", "20250304"},
        {"item exact, borrower any scores 3", false, "AB", "EF", "20250305"},
        {"borrower exact, item any scores 3", true, "XY", "CD", "20250306"},
        {"both any scores 2", false, "XY", "CD", "20250307"},
        {"empty statuses take only any", false, "", "", "20250307"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        gPeriod = {{"####", "LOAN=+4"}, {"AB##", "LOAN=+2"}, {"ABCD", "LOAN=+1"}};
        // Only for its own row: with this rule the next row, which asks for the same pair, would
        // be due on 6 March instead of 7 March.
        if (r.withAnyCd) gPeriod.insert(gPeriod.begin(), {"##CD", "LOAN=+3"});
        EXPECT_EQ(due(r.item, r.borrower), r.expected);
    }
    // The only rule wants item status "AB", so "XY" finds none: the date is all zeros and the
    // index -1.
    gPeriod = {{"ABCD", "LOAN=+1"}};
    int index = 0;
    EXPECT_EQ(due("XY", "CD", 1, nullptr, &index), "00000000");
    EXPECT_EQ(index, -1);
}

// The days are added first, then a relative hour, which may carry into the next day, and a closed
// day moves the date on to the next open one. From 3 March 22:45, +14 days is 17 March and +2:30
// passes midnight, so the loan is due on 18 March at 0115. From 20 December 2022, +12 is 1 January
// 2023, closed as a date and as a Sunday, so 2 January. An absolute date moves in the same way,
// and a rule without an hour gives "0000".
TEST_F(Calendar, DueDatesOverClosedDaysYearEndsAndLeapYears) {
    struct Row {
        const char *what;
        int y, m, d, hh, mi;
        const char *value;
        const char *date;
        const char *hour;
    } rows[] = {
        {"relative hour past midnight", 2025, 3, 3, 22, 45, "LOAN=+14(+2:30)", "20250318", "0115"},
        {"relative hour within the day", 2025, 3, 3, 10, 0, "LOAN=+14(+2:30)", "20250317", "1230"},
        {"absolute hour", 2025, 3, 3, 10, 0, "LOAN=+1(18:00)", "20250304", "1800"},
        {"hour without minutes", 2025, 3, 3, 10, 0, "LOAN=+1(18)", "20250304", "1800"},
        {"+0 on a closed Sunday", 2025, 3, 2, 10, 0, "LOAN=+0", "20250303", "0000"},
        {"31 December open", 2022, 12, 20, 10, 0, "LOAN=+11", "20221231", "0000"},
        {"1 January and the Sunday closed", 2022, 12, 20, 10, 0, "LOAN=+12", "20230102", "0000"},
        {"1 January on a Thursday", 2025, 12, 20, 10, 0, "LOAN=+12", "20260102", "0000"},
        {"the Sunday after new year", 2025, 12, 20, 10, 0, "LOAN=+15", "20260105", "0000"},
        {"Christmas closed", 2025, 12, 20, 10, 0, "LOAN=+5", "20251226", "0000"},
        {"leap year 28 February + 1", 2024, 2, 28, 10, 0, "LOAN=+1", "20240229", "0000"},
        {"common year 28 February + 1", 2025, 2, 28, 10, 0, "LOAN=+1", "20250301", "0000"},
        {"absolute date", 2025, 3, 3, 10, 0, "LOAN=20250405", "20250405", "0000"},
        {"absolute date on a Sunday", 2025, 3, 3, 10, 0, "LOAN=20250406", "20250407", "0000"},
        {"the hold half only", 2025, 3, 3, 10, 0, "LOANHOLD=+7", "00000000", "0000"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        setNow(r.y, r.m, r.d, r.hh, r.mi);
        gPeriod = {{"####", r.value}};
        std::string hour;
        EXPECT_EQ(due("01", "01", 1, &hour), r.date);
        EXPECT_EQ(hour, r.hour);
    }
    setNow(2025, 3, 3);
    // Kind 2 must pass over RENEWMAX and LOAN and find LOANHOLD: 3 March and 2 days is 5 March, at
    // 12:00.
    gPeriod = {{"####", "RENEWMAX=3,LOAN=+7,LOANHOLD=+2(12:00)"}};
    std::string hour;
    EXPECT_EQ(due("01", "01", 2, &hour), "20250305");
    EXPECT_EQ(hour, "1200");
}

// Type "+" marks a relative value and "A" an absolute one. The period keeps the rule's own value
// in eight digits, "00000014" for +14 or the date itself, while the due fields hold the result for
// today. A part without an hour has hour type "A". The second rule has no LOANHOLD, which leaves
// its hold part at type "+" with zeros for date and hour.
TEST_F(Calendar, ReadGivesOneEntryPerRuleInWireForm) {
    setNow(2025, 3, 3, 22, 45);
    gPeriod = {{"####", "LOAN=+14(+2:30),LOANHOLD=+7"}, {"01##", "LOAN=20250405(18:00)"}};
    Message m;
    // Must stop the test on failure, since lines[0] and lines[1] are read below.
    ASSERT_EQ(LCAL_Read(&m.msg), 0);
    ASSERT_EQ(m.msg.no_lines, 2);
    const LcalEntry &a = m.msg.lines[0];
    EXPECT_STREQ(a.item_status, "##");
    EXPECT_STREQ(a.loan_type, "+");
    EXPECT_STREQ(a.loan_period, "00000014");
    EXPECT_STREQ(a.loan_due_date, "20250318");
    EXPECT_STREQ(a.loan_hour_type, "+");
    EXPECT_STREQ(a.loan_hour_period, "0230");
    EXPECT_STREQ(a.loan_due_hour, "0115");
    EXPECT_STREQ(a.held_period, "00000007");
    EXPECT_STREQ(a.held_due_date, "20250310");
    EXPECT_STREQ(a.held_hour_type, "A");
    const LcalEntry &b = m.msg.lines[1];
    EXPECT_STREQ(b.item_status, "01");
    EXPECT_STREQ(b.bor_status, "##");
    EXPECT_STREQ(b.loan_type, "A");
    EXPECT_STREQ(b.loan_period, "20250405");
    EXPECT_STREQ(b.loan_due_hour, "1800");
    EXPECT_STREQ(b.held_type, "+");
    EXPECT_STREQ(b.held_due_date, "00000000");
    EXPECT_STREQ(b.held_due_hour, "0000");
}

// The first bad rule ends the reading: in the row "unreadable date" the good third rule is not
// reached and one entry remains. Callers therefore have to look at the result, not just at the
// number of lines, and still own the entries read so far.
TEST_F(Calendar, ReadFailuresKeepTheEntriesBefore) {
    setNow(2025, 3, 3);
    struct Row {
        const char *what;
        std::vector<std::pair<std::string, std::string>> rules;
        int result;
        int lines;
    } rows[] = {
        {"no rule", {}, LCAL_NO_RULES, 0},
        {"short key", {{"####", "LOAN=+1"}, {"01", "LOAN=+1"}}, LCAL_BAD_RULE, 1},
        {"empty line", {{"####", "LOAN=+1"}, {"01##", ""}}, LCAL_BAD_RULE, 1},
        {"unreadable date", {{"####", "LOAN=+1"}, {"01##", "LOAN=2025-99"}, {"02##", "LOAN=+1"}},
         LCAL_BAD_RULE, 1},
        {"impossible date", {{"01##", "LOAN=20250231"}}, LCAL_BAD_RULE, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        gPeriod = r.rules;
        Message m;
        EXPECT_EQ(LCAL_Read(&m.msg), r.result);
        EXPECT_EQ(m.msg.no_lines, r.lines);
    }
}

// With no open day at all the search has to end by its own limit, LCAL_SEARCH_DAYS.
// LCAL_NextOpened then returns null, but has still raised the day count by the full limit, so days
// is no usable offset after a failure.
TEST_F(Calendar, EveryWeekdayClosedEndsTheSearch) {
    for (auto &d : gWeekdays)
        d.second = "C";
    setNow(2025, 3, 3);
    gPeriod = {{"####", "LOAN=+14"}};
    Message m;
    EXPECT_EQ(LCAL_Read(&m.msg), LCAL_BAD_RULE);
    EXPECT_EQ(due("01", "01"), "00000000");
    char date[9] = "";
    int days = 3;
    EXPECT_EQ(LCAL_NextOpened(date, "ZB", &days), nullptr);
    EXPECT_EQ(days, 3 + LCAL_SEARCH_DAYS);
}

// days goes in as the distance from today at which the search starts and comes back as the
// distance of the open day found. From 23 December, 1 means the 24th; the 24th to 26th are closed,
// so the result is the 27th and 4.
TEST_F(Calendar, NextOpenedCountsTheClosedDays) {
    setNow(2025, 12, 23); // Tuesday; 24 to 26 December closed in this table
    gOpening["####1224"] = "C";
    gOpening["####1226"] = "C";
    char date[9] = "";
    int days = 1;
    ASSERT_NE(LCAL_NextOpened(date, "ZB", &days), nullptr);
    EXPECT_STREQ(date, "20251227");
    EXPECT_EQ(days, 4);
    days = 0;
    // date still holds 27 December here, yet the answer is today: the search starts from the clock
    // and days, not from the text passed in. A null sublibrary is accepted.
    ASSERT_NE(LCAL_NextOpened(date, nullptr, &days), nullptr);
    EXPECT_STREQ(date, "20251223");
    EXPECT_EQ(days, 0);
}

// A day is closed if either its weekday or its date line says "C"; the "O" line for Sunday 2 March
// does not open it. The years 2026 and 2027 are matched through the "####" keys.
TEST_F(Calendar, ClosedDaysByWeekdayAndDate) {
    gOpening["20250305"] = "C";    // a Wednesday
    gOpening["20250302"] = "O";    // an open line on a Sunday
    struct Row {
        const char *date;
        int closed;
    } rows[] = {{"20250305", 1}, {"20250302", 1}, {"20250303", 0},
                {"20270101", 1}, {"20261225", 1}, {"20261224", 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.date);
        EXPECT_EQ(LCAL_Closed(r.date), r.closed);
    }
}

// Several dates break two rules, which fixes the order. 2 March 2025 is past and a Sunday and
// gives LCAL_BEFORE_TODAY; 1 March 2026 is too far and a Sunday and gives LCAL_TOO_FAR, so the
// closed day is tested last. The year limit is no plain count of days: 1 March 2025 to 2026 and 1
// March 2024 to 2025 are both 365 days, but only the first is refused. All zeros count as before
// today, not as invalid.
TEST_F(Calendar, ValidationInOrder) {
    struct Row {
        int y, m, d;
        const char *date;
        int result;
    } rows[] = {
        {2025, 3, 1, "20260301", LCAL_TOO_FAR}, {2025, 3, 1, "20260228", 0},
        {2024, 3, 1, "20250301", 0},            {2025, 3, 3, "20250302", LCAL_BEFORE_TODAY},
        {2025, 3, 3, "20250303", 0},            {2025, 3, 3, "20250231", LCAL_INVALID_DATE},
        {2025, 3, 3, "2025030", LCAL_INVALID_DATE}, {2025, 3, 3, "2025O310", LCAL_INVALID_DATE},
        {2025, 3, 3, "20250309", LCAL_CLOSED},  {2025, 3, 3, "00000000", LCAL_BEFORE_TODAY},
        {2025, 3, 1, "20260302", LCAL_TOO_FAR},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.date);
        setNow(r.y, r.m, r.d);
        EXPECT_EQ(LCAL_ValidatePeriod(r.date, "ZB"), r.result);
    }
}

// A stored entry replaces the rule's computed date only on the day in its key. The rule "02##" has
// a relative hour, whose result depends on the time of the request, and gets no entry.
TEST_F(Calendar, DayEntriesCountOnTheirDayOnly) {
    setNow(2025, 3, 3, 9, 0);
    gPeriod = {{"####", "LOAN=+14,LOANHOLD=+7"}, {"01##", "LOAN=+21,LOANHOLD=+7"},
               {"02##", "LOAN=+2(+1:00),LOANHOLD=+1"}};
    Message m;
    ASSERT_EQ(LCAL_Read(&m.msg), 0);
    ASSERT_EQ(m.msg.no_lines, 3);
    // Staff fix today's dates: the first rule due on Friday, 7 March.
    std::strcpy(m.msg.lines[0].loan_due_date, "20250307");
    // Only type and date change; the period stays 14, which is why the entry below begins with
    // "A00000014" followed by 20250307.
    std::strcpy(m.msg.lines[0].loan_type, "A");
    EXPECT_EQ(LCAL_Write(&m.msg), 0);
    EXPECT_EQ(gStored.size(), 2u); // the relative hour is not kept
    EXPECT_EQ(gStored.count("####20250303"), 1u);
    // Loan part, then hold part, each 26 characters: type, period (8), due date (8), hour type and
    // eight hour digits.
    EXPECT_EQ(gStored["####20250303"],
              "A0000001420250307A00000000+0000000720250310A00000000");
    // Item status "03" matches only "####", so the stored 7 March is given instead of 3 March +
    // 14, the 17th.
    EXPECT_EQ(due("03", "01"), "20250307");
    // The next day has no entry under its key, so the rule counts again: 4 March + 14 is 18 March.
    setNow(2025, 3, 4, 9, 0);
    EXPECT_EQ(due("03", "01"), "20250318");
}

// Entries are checked and written one by one, with no way back: when the third is refused, the two
// before it stay stored and the fourth is not tried. Both the loan and the hold date of an entry
// can refuse it; 9 March 2025 is a Sunday.
TEST_F(Calendar, WriteStopsAtTheFirstRefusedEntry) {
    setNow(2025, 3, 3);
    gPeriod = {{"####", "LOAN=+14,LOANHOLD=+7"}, {"01##", "LOAN=+21,LOANHOLD=+7"},
               {"02##", "LOAN=+7,LOANHOLD=+7"}, {"03##", "LOAN=+8,LOANHOLD=+7"}};
    Message m;
    ASSERT_EQ(LCAL_Read(&m.msg), 0);
    ASSERT_EQ(m.msg.no_lines, 4);
    struct Row {
        const char *loan;
        const char *held;
        int result;
    } rows[] = {{"20250309", "20250310", LCAL_CLOSED},
                {"20250310", "20250309", LCAL_CLOSED},
                {"20260310", "20250310", 0}, // a year ahead passes for the day entries
                {"20250301", "20250310", LCAL_BEFORE_TODAY},
                {"2025031", "20250310", LCAL_INVALID_DATE}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.loan);
        // Emptied for each row, so that the size below counts the writes of this row alone.
        gStored.clear();
        std::strcpy(m.msg.lines[2].loan_due_date, r.loan);
        std::strcpy(m.msg.lines[2].held_due_date, r.held);
        EXPECT_EQ(LCAL_Write(&m.msg), r.result);
        EXPECT_EQ(gStored.size(), r.result == 0 ? 4u : 2u);
    }
}

// The message's own sub_library goes first; the header's library is used only while that field is
// empty, as in the first call.
TEST_F(Calendar, SublibraryOfTheRequest) {
    Message m;
    std::strcpy(m.msg.header.library, "L-PAT");
    LCAL_SetSublib(&m.msg);
    EXPECT_STREQ(LCAL_Sublib(), "L-PAT");
    std::strcpy(m.msg.sub_library, "ZB");
    LCAL_SetSublib(&m.msg);
    EXPECT_STREQ(LCAL_Sublib(), "ZB");
}

// Weekdays, days of the year and day differences for every day of 1999 to 2101, against GNU
// date reading the same days as seconds since 1970.
TEST(CalendarArithmetic, AgreesWithGnuDate) {
    const long first = 915148800; // 1999-01-01 00:00 UTC
    // 103 years of 365 days and 25 leap days: 2000 is a leap year, 2100 is not, so both century
    // rules are covered.
    const int days = 37620;       // to 2101-12-31
    // A writable array, since mkstemp puts the real name in place of the X characters.
    char input[] = "/tmp/kv_lcal_days_XXXXXX";
    int fd = mkstemp(input);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    for (int i = 0; i < days; ++i)
        std::fprintf(f, "@%ld\n", first + 86400L * i);
    // Closed before the command starts, so that the buffered lines are in the file when date reads
    // it.
    std::fclose(f);
    // With -f one date process answers for all the days, one output line per input line and in the
    // same order, which lets i stand for the day.
    std::string command = std::string("TZ=UTC date -f ") + input + " +'%Y%m%d %w %j'";
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64];
    int i = 0, faults = 0;
    while (std::fgets(line, sizeof line, p) != nullptr) {
        char date[9];
        int weekday = 0, yday = 0;
        ASSERT_EQ(std::sscanf(line, "%8s %d %d", date, &weekday, &yday), 3) << line;
        char ours[DAT_MAXTEXT], ordinal[DAT_MAXTEXT];
        long diff = 0;
        // Format 6 is YYYYMMDD; format 8 has the day of the year after the four digits of the
        // year, hence ordinal + 4. The && chain reads each result only after its call returned 0.
        // For i = 0 the day is 19990101, a Friday: weekday 5, day 1, difference 0.
        bool ok = DAT_AddDays(6, 6, "19990101", ours, i) == 0 && std::strcmp(ours, date) == 0 &&
                  DAT_Weekday(6, date) == weekday && DAT_Convert(6, 8, date, ordinal) == 0 &&
                  std::atoi(ordinal + 4) == yday &&
                  DAT_Diff(6, 6, "19990101", date, &diff) == 0 && diff == i;
        // Prints the first five faults only, while the count goes on to the check at the end.
        if (!ok && ++faults <= 5) ADD_FAILURE() << "day " << i << ": " << line;
        ++i;
    }
    pclose(p);
    std::remove(input);
    // Without this, a date command that failed or stopped early would pass with no faults found.
    EXPECT_EQ(i, days);
    EXPECT_EQ(faults, 0);
}

} // namespace
