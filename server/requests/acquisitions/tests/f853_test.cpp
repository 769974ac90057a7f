// Issue prediction from 853 patterns on in-memory working records. Every expected date of the
// date tables comes from Python's datetime, run on the same cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_f853.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Owns one working record for a test: the constructor puts the fields in the order given and the
// destructor frees the record. The F853 functions change r in place, so a test reads their results
// back through get().
struct Pattern {
    Record r{};
    explicit Pattern(const Fields &fields) {
        // EXPECT, because ASSERT leaves through a return expression, which does not compile in a
        // constructor. A failed set-up is therefore reported and the test still runs on.
        EXPECT_EQ(REC_Init(&r, 8192, REC_EXTERNAL), 0);
        for (auto &f : fields)
            EXPECT_EQ(RCS_Put(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
    }
    ~Pattern() { REC_Free(&r); }
    std::string get(const char *ref) {
        char buf[256];
        return RCS_Get(&r, ref, buf, 255) == 0 ? std::string(buf) : std::string("<none>");
    }
};

// The oracle: each input line "start letter rule steps" ("-" for no rule) gives one output
// line of "date/week/season" per step, ending with "NONE" when a step finds no date.
const char *ORACLE = R"PY(
import calendar, datetime as dt, sys
MONTHS = {'a': 12, 'b': 2, 'f': 6, 'g': 24, 'h': 36, 'm': 1, 'q': 3, 't': 4}
DAYS = {'d': 1, 'e': 14, 'w': 7}
def season(d):
    return {12: 24, 1: 24, 2: 24}.get(d.month, 21 + (d.month - 3) // 3)
def step(d, f):
    if f in MONTHS:
        n = d.year * 12 + d.month - 1 + MONTHS[f]
        y, m = divmod(n, 12)
        return dt.date(y, m + 1, min(d.day, calendar.monthrange(y, m + 1)[1]))
    if f in DAYS:
        return d + dt.timedelta(days=DAYS[f])
    if f == 's':
        if d.day != 1:
            return dt.date(d.year + (d.month == 12), d.month % 12 + 1, 1)
        return d.replace(day=15)
    return None
def valid(d, rule):
    if len(rule) <= 2 or rule[0] not in 'po':
        return True
    values = rule[2:].split(',')
    weekday = (d.weekday() + 1) % 7
    t = rule[1]
    hit = any((t == 'D' and v != '' and int(v) == weekday) or
              (t == 'd' and v[:4] == d.strftime('%m%d') and len(v) >= 4) or
              (t == 'm' and v[:2] == d.strftime('%m') and len(v) >= 2) or
              (t == 's' and v != '' and int(v) == season(d)) for v in values)
    return hit == (rule[0] == 'p')
for line in sys.stdin.read().split('\n'):
    if not line.strip():
        continue
    start, f, rule, steps = line.split()
    rule = '' if rule == '-' else rule
    d = dt.datetime.strptime(start, '%Y%m%d').date()
    out = []
    for _ in range(int(steps)):
        n, c = None, d
        for count in range(366):
            c = step(c, f)
            if c is None:
                break
            if valid(c, rule):
                n = c
                break
        if n is None:
            out.append('NONE')
            break
        d = n
        out.append('%s/%d/%d' % (d.strftime('%Y%m%d'), d.timetuple().tm_yday // 7 + 1, season(d)))
    print(' '.join(out))
)PY";

// One run of the oracle and of the C++ code: start is YYYYMMDD, letter goes to 853$w, rule to
// 853$y, and steps is the number of issues predicted one after the other.
struct Case {
    std::string start;
    char letter;
    std::string rule;
    int steps;
};

// Writes the script and the cases to temporary files, runs python3 on them and splits its output
// into words. The script prints one line per case in input order, so row i belongs to case i. If
// python3 cannot run, rows are missing and the size check here only records it; callers must
// assert the size before they index the result.
std::vector<std::vector<std::string>> oracle(const std::vector<Case> &cases) {
    // mkstemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char script[] = "/tmp/kv_f853_oracle_XXXXXX";
    int fd = mkstemp(script);
    EXPECT_GE(fd, 0);
    // The stream takes over the descriptor, so fclose closes both and no separate close is needed.
    FILE *s = fdopen(fd, "w");
    std::fputs(ORACLE, s);
    std::fclose(s);
    char input[] = "/tmp/kv_f853_cases_XXXXXX";
    fd = mkstemp(input);
    EXPECT_GE(fd, 0);
    FILE *in = fdopen(fd, "w");
    for (const Case &c : cases)
        std::fprintf(in, "%s %c %s %d\n", c.start.c_str(), c.letter,
                     c.rule.empty() ? "-" : c.rule.c_str(), c.steps);
    // Closing flushes the buffered cases to disk. The command below opens the file by name and
    // would otherwise read a short or empty input.
    std::fclose(in);
    std::string command = std::string("python3 ") + script + " < " + input;
    FILE *p = popen(command.c_str(), "r");
    std::vector<std::vector<std::string>> out;
    // A step takes at most 15 characters with its blank, as in "20041231/53/24 ", so the 20 steps
    // of the longest case need about 300. A line longer than the buffer would be split into two
    // rows and shift the rows after it.
    char line[65536];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        out.push_back(row);
    }
    // pclose waits for the command to end, so the two files are removed only when python3 no
    // longer needs them.
    if (p != nullptr) pclose(p);
    std::remove(script);
    std::remove(input);
    EXPECT_EQ(out.size(), cases.size()) << "python3 oracle";
    return out;
}

// Runs the case through F853_NextIssue on a pattern with every chronology unit and compares
// each step's 863$3 and chronology values with the oracle's row. Returns the failures.
int runCase(const Case &c, const std::vector<std::string> &expected) {
    // With no 853$u fields there are no units per level, so the numbering has only 863$a to move.
    // The captions in $i to $m ask for the chronology values that are compared below.
    Fields f{{"853$a", "v.^"},    {"853$i", "(year)"},   {"853$j", "(month)"}, {"853$k", "(day)"},
             {"853$l", "(week)"}, {"853$m", "(season)"}, {"863$a", "1"},       {"863$3", c.start}};
    f.push_back({"853$w", std::string(1, c.letter)});
    // Without a rule the field is left out altogether; the "-" stands for that only in the
    // oracle's input, where each line must split into four words.
    if (!c.rule.empty()) f.push_back({"853$y", c.rule});
    Pattern p(f);
    PatternLevel levels[F853_LEVELS];
    // The levels are read once, before the loop, and carried from step to step, as the date in
    // 863$3 is. Each step therefore starts from the result of the one before.
    F853_GetLevels(&p.r, levels);
    int faults = 0;
    std::string where = c.start + " " + c.letter + " " + c.rule;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Kept to show that a step without a date leaves 863$3 as it was.
        std::string before = p.get("863$3");
        int rc = F853_NextIssue(&p.r, levels);
        if (expected[i] == "NONE") {
            if (rc != F853_NO_DATE || p.get("863$3") != before) {
                ADD_FAILURE() << where << " step " << i + 1 << ": wanted no date, got " << rc << " "
                              << p.get("863$3");
                ++faults;
            }
            // The script stops a case at its first "NONE", so nothing follows it in the row.
            break;
        }
        // Takes the oracle's word apart. In "20040115/3/24" the date fills positions 0 to 7 and
        // the week starts at 9; the search from 9 finds the second slash at 10, which gives week
        // "3" and season "24".
        std::string date = expected[i].substr(0, 8);
        size_t slash = expected[i].find('/', 9);
        std::string week = expected[i].substr(9, slash - 9);
        std::string season = expected[i].substr(slash + 1);
        std::string got = p.get("863$3") + "/" + p.get("863$l") + "/" + p.get("863$m");
        // Any return from 0 up counts as success, since a roll-over is reported as 1. Month and
        // day keep their leading zero, as in "01". The week is the day of the year divided by 7,
        // plus 1, and not the ISO week: 31 December 2004 is day 366, so week 53.
        bool ok = rc >= 0 && p.get("863$3") == date && p.get("863$i") == date.substr(0, 4) &&
                  p.get("863$j") == date.substr(4, 2) && p.get("863$k") == date.substr(6, 2) &&
                  p.get("863$l") == week && p.get("863$m") == season;
        if (!ok) {
            ADD_FAILURE() << where << " step " << i + 1 << ": wanted " << expected[i] << ", got "
                          << rc << " " << got;
            // The fourth fault ends the case, so that one wrong step does not fill the log with
            // its consequences.
            if (++faults > 3) break;
        }
    }
    return faults;
}

// Crosses twelve frequency letters with eighteen starts, 216 cases of 14 steps. Without a rule the
// oracle accepts the first date it reaches, so no row may hold fewer than 14 words.
TEST(PredictionDates, EveryFrequencyAgainstPythonDatetime) {
    // Starts on the 1st, the 15th and the 28th to 31st, at year ends, in the leap years
    // 2000, 2004 and 2024 and in the common year 2100.
    const char *starts[] = {"20040101", "20040115", "20040128", "20040129", "20040130", "20040131",
                            "20031231", "20041215", "20240229", "20231130", "20000131", "20000229",
                            "19991231", "21000131", "21000228", "20991231", "20991130", "20240531"};
    std::vector<Case> cases;
    for (char letter : std::string("abdefghmqstw"))
        for (const char *s : starts)
            cases.push_back({s, letter, "", 14});
    auto expected = oracle(cases);
    ASSERT_EQ(expected.size(), cases.size());
    int faults = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(expected[i].size(), 14u) << cases[i].start << " " << cases[i].letter;
        faults += runCase(cases[i], expected[i]);
    }
    EXPECT_EQ(faults, 0);
}

// A rule starts with p to keep the matching dates or o to omit them, then D for weekday with
// Sunday as 0, d for MMDD, m for month or s for season 21 to 24. The last three rows are the odd
// ones: an unknown first letter and a bare "p" restrict nothing, while the unknown unit in "pq01"
// never matches and so gives no date.
TEST(PredictionDates, RegularityAgainstPythonDatetime) {
    std::vector<Case> cases = {
        {"20040101", 'w', "pd0101,0615", 6}, {"20031225", 'w', "pd0101,0615", 4},
        {"20040101", 'w', "pd0229", 3},      {"20040102", 'w', "pd0229", 2},
        {"20040105", 'w', "pd0229", 2},      {"20040101", 'm', "om07,08", 14},
        {"20040531", 'm', "om07,08", 6},     {"20040101", 'd', "pD1,3,5", 20},
        {"20041230", 'd', "pD1,3,5", 10},    {"20040101", 'm', "ps21,23", 10},
        {"20040101", 'q', "os24", 8},        {"20040101", 'e', "oD0,6", 20},
        {"20040101", 'm', "xm07", 3},        {"20040101", 'w', "pq01", 2},
        {"20040101", 'm', "p", 3},
    };
    auto expected = oracle(cases);
    ASSERT_EQ(expected.size(), cases.size());
    int faults = 0, none = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        faults += runCase(cases[i], expected[i]);
        // "NONE" can come after real dates. Weekly from Friday 20040102 with "pd0229", the first
        // step finds 29 February 2008, also a Friday and 217 weeks on; the next such Friday is in
        // 2036, beyond the 366 tries.
        if (!expected[i].empty() && expected[i].back() == "NONE") ++none;
    }
    EXPECT_EQ(faults, 0);
    EXPECT_GE(none, 2) << "the table holds cases without a date within 366 steps";
}

// The anchors named in the issue, fixed here so that a wrong oracle cannot hide them.
TEST(PredictionDates, CalendarMonthsAndSemimonthlyAnchors) {
    // The dates are successive steps, so a day cut to a shorter month is not restored: monthly
    // from 31 January 2004 goes to 29 February and then to 29 March. Semimonthly goes from the 1st
    // to the 15th, and from any other day to the 1st of the next month.
    struct Row {
        const char *start;
        char letter;
        std::vector<const char *> dates;
    } rows[] = {
        {"20040131", 'm', {"20040229", "20040329", "20040429"}},
        {"20040101", 's', {"20040115", "20040201", "20040215"}},
        {"20041215", 's', {"20050101", "20050115"}},
        {"20031231", 'a', {"20041231", "20051231"}},
        {"20000229", 'a', {"20010228", "20020228"}},
        {"21000131", 'b', {"21000331", "21000531"}},
        {"20040228", 'd', {"20040229", "20040301"}},
        {"21000228", 'd', {"21000301"}},
        {"20041224", 'w', {"20041231", "20050107"}},
        {"20040115", 'h', {"20070115", "20100115"}},
    };
    for (const Row &row : rows) {
        // Eight digits and the end of the string. It is set once per row and not reset between the
        // calls, so each wanted date lies one step after the last.
        char date[9];
        std::snprintf(date, sizeof date, "%s", row.start);
        Pattern p(Fields{{"853$w", std::string(1, row.letter)}, {"863$3", row.start}});
        for (const char *want : row.dates) {
            ASSERT_EQ(F853_NextDate(&p.r, date), 0) << row.start << row.letter;
            EXPECT_STREQ(date, want) << row.start << " " << row.letter;
        }
    }
    char out[9];
    EXPECT_EQ(F853_AddMonths("20040131", out, 1), 0);
    EXPECT_STREQ(out, "20040229");
    // Two months in one call count from the original day and give 31 March, where two single steps
    // would give the 29th. A negative count goes back over the year end: November 2004 less 11 is
    // December 2003. A day that does not exist, or an empty date, gives -1.
    EXPECT_EQ(F853_AddMonths("20040131", out, 2), 0);
    EXPECT_STREQ(out, "20040331");
    EXPECT_EQ(F853_AddMonths("20041130", out, -11), 0);
    EXPECT_STREQ(out, "20031230");
    EXPECT_EQ(F853_AddMonths("20040230", out, 1), -1);
    EXPECT_EQ(F853_AddMonths("", out, 1), -1);
}

// The record could be numbered, with 12 units and 863$b at 3, so the test shows that a missing
// date also holds back the numbering. F853_NextIssue must change nothing when it returns
// F853_NO_DATE.
TEST(PredictionDates, LettersWithoutAStepGiveNoDate) {
    for (const char *w : {"c", "i", "j", "k", "l", "x", "z", ""}) {
        Pattern p(Fields{{"853$a", "v.^"},
                         {"853$u.1", "12"},
                         {"853$v.1", "r"},
                         {"853$b", "no.^"},
                         {"863$a", "5"},
                         {"863$b", "3"},
                         {"863$3", "20040301"}});
        // The empty string leaves 853$w out of the record, which tests a pattern with no frequency
        // at all.
        if (w[0] != 0) RCS_Put(&p.r, "853$w", w);
        char date[9] = "";
        EXPECT_EQ(F853_NextDate(&p.r, date), F853_NO_DATE) << w;
        EXPECT_STREQ(date, "") << w;
        PatternLevel levels[F853_LEVELS];
        F853_GetLevels(&p.r, levels);
        EXPECT_EQ(F853_NextIssue(&p.r, levels), F853_NO_DATE) << w;
        // Nothing moved: neither the date nor the numbering.
        EXPECT_EQ(p.get("863$3"), "20040301") << w;
        EXPECT_EQ(p.get("863$b"), "3") << w;
        EXPECT_EQ(levels[1].position, 0) << w;
    }
    // An unreadable date stays as it is.
    Pattern bad(Fields{{"853$w", "m"}, {"863$3", "2004013"}});
    char date[9] = "";
    EXPECT_EQ(F853_NextDate(&bad.r, date), F853_NO_DATE);
}

TEST(PredictionDates, ValidDateTable) {
    // A null rule means no 853$y. A rule without values, as "pd", or with an unknown first letter,
    // as "xd0101", accepts the date. An unknown unit matches nothing, so "pz1" refuses the date
    // and "oz1" accepts it. For weekdays, 20040104 is a Sunday and fits "pD0".
    struct Row {
        const char *rule;
        const char *date;
        int valid;
    } rows[] = {
        {nullptr, "20040101", 1},       {"pd", "20040102", 1},
        {"pd0101,0615", "20040101", 1}, {"pd0101,0615", "20040615", 1},
        {"pd0101,0615", "20040616", 0}, {"od0101", "20040101", 0},
        {"od0101", "20040102", 1},      {"om07,08", "20040715", 0},
        {"om07,08", "20040915", 1},     {"pm07", "20040701", 1},
        {"pD1,3,5", "20040105", 1},     {"pD1,3,5", "20040106", 0},
        {"pD0", "20040104", 1},         {"ps22", "20040601", 1},
        {"ps24", "20041201", 1},        {"ps24", "20040301", 0},
        {"os21", "20040301", 0},        {"xd0101", "20040505", 1},
        {"pz1", "20040505", 0},         {"oz1", "20040505", 1},
    };
    for (const Row &row : rows) {
        Pattern p(Fields{{"863$3", row.date}});
        if (row.rule != nullptr) RCS_Put(&p.r, "853$y", row.rule);
        EXPECT_EQ(F853_ValidDate(&p.r, row.date), row.valid) << row.rule << " " << row.date;
        // An empty date argument stands for the one in 863$3, which holds the same date here, so
        // the answer has to be the same.
        EXPECT_EQ(F853_ValidDate(&p.r, ""), row.valid) << "863$3 " << row.rule;
    }
}

// Numbering: each row runs calls issues from its start and lists "a.b.c:result" after each.
TEST(PredictionNumbers, RollOverTable) {
    // The result is 1 when 863$a moves and 0 otherwise. $u.1 and $v.1 belong to level b, $u.2 and
    // $v.2 to level c. With 4 and 3 units, 1.1.3 is followed by 1.2.1 with result 0, and 1.4.3 by
    // 2.1.1 with result 1. With "c" the lower number runs on: 5.12 is followed by 6.13. A level
    // with 0 units is passed over, so a full c moves a directly.
    struct Row {
        const char *name;
        Fields fields;
        int calls;
        std::string expected;
    } rows[] = {
        {"12 units, restart",
         {{"853$u.1", "12"}, {"853$v.1", "r"}, {"863$a", "5"}, {"863$b", "1"}},
         13,
         "5.2.:0 5.3.:0 5.4.:0 5.5.:0 5.6.:0 5.7.:0 5.8.:0 5.9.:0 5.10.:0 5.11.:0 5.12.:0 "
         "6.1.:1 6.2.:0"},
        {"12 units, continuing",
         {{"853$u.1", "12"}, {"853$v.1", "c"}, {"863$a", "5"}, {"863$b", "1"}},
         13,
         "5.2.:0 5.3.:0 5.4.:0 5.5.:0 5.6.:0 5.7.:0 5.8.:0 5.9.:0 5.10.:0 5.11.:0 5.12.:0 "
         "6.13.:1 6.14.:0"},
        {"two levels, 4 and 3",
         {{"853$u.1", "4"},
          {"853$v.1", "r"},
          {"853$u.2", "3"},
          {"853$v.2", "r"},
          {"863$a", "1"},
          {"863$b", "1"},
          {"863$c", "1"}},
         13,
         "1.1.2:0 1.1.3:0 1.2.1:0 1.2.2:0 1.2.3:0 1.3.1:0 1.3.2:0 1.3.3:0 1.4.1:0 1.4.2:0 "
         "1.4.3:0 2.1.1:1 2.1.2:0"},
        {"only a", {{"863$a", "7"}}, 3, "8..:1 9..:1 10..:1"},
        {"empty 863$a", {{"863$3", "20040101"}}, 2, "1..:1 2..:1"},
        {"units on level c only",
         {{"853$u.1", "0"},
          {"853$u.2", "2"},
          {"853$v.1", "c"},
          {"853$v.2", "r"},
          {"863$a", "1"},
          {"863$c", "1"}},
         3,
         "1..2:0 2..1:1 2..2:0"},
    };
    for (Row &row : rows) {
        Pattern p(row.fields);
        PatternLevel levels[F853_LEVELS];
        // Read once per row: the levels carry the position within the volume from call to call,
        // and reading them again between calls would lose it.
        F853_GetLevels(&p.r, levels);
        std::string got;
        for (int i = 0; i < row.calls; ++i) {
            int rc = F853_NextNumber(&p.r, levels);
            // An absent level shows as nothing between its dots, as in "8..:1".
            auto v = [&](const char *ref) {
                std::string s = p.get(ref);
                return s == "<none>" ? std::string() : s;
            };
            got += (got.empty() ? "" : " ") + v("863$a") + "." + v("863$b") + "." + v("863$c") +
                   ":" + std::to_string(rc);
        }
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

TEST(PredictionNumbers, WorkedExampleAndAlternativeNumbering) {
    Pattern p(Fields{{"853$u.1", "12"},
                     {"853$v.1", "r"},
                     {"853$g", "no.^"},
                     {"863$a", "5"},
                     {"863$b", "12"},
                     {"863$g", "40"}});
    PatternLevel levels[F853_LEVELS];
    F853_GetLevels(&p.r, levels);
    EXPECT_EQ(levels[1].units, 12);
    EXPECT_EQ(levels[1].continuity, 'r');
    EXPECT_EQ(levels[1].code, 'b');
    EXPECT_EQ(levels[0].units, 0);
    EXPECT_EQ(levels[0].code, 'a');
    // The position counts from 0, so 11 is the last of 12 units and matches 863$b at 12. It is set
    // by hand because the roll-over follows the position. The next call then takes b from 12 to 1
    // and a from 5 to 6.
    levels[1].position = 11;
    EXPECT_EQ(F853_NextNumber(&p.r, levels), 1);
    EXPECT_EQ(p.get("863$b"), "1");
    EXPECT_EQ(p.get("863$a"), "6");
    EXPECT_EQ(p.get("863$g"), "41");
    EXPECT_EQ(F853_NextNumber(&p.r, levels), 0);
    EXPECT_EQ(p.get("863$g"), "42"); // runs on without a roll-over
    EXPECT_EQ(p.get("863$b"), "2");
}

TEST(PredictionRecord, ExistCountLevelsAndDate) {
    Pattern both(Fields{{"853$a", "v.^"},
                        {"853$u.1", "12"},
                        {"853$u.2", "4"},
                        {"853$u.5", "x"},
                        {"853$v.1", "r"},
                        {"863$a", "1"},
                        {"863$3", "20040101"}});
    EXPECT_EQ(F853_Exist(&both.r), 1);
    // The sum of the units, 12 + 4, not their product. The unreadable "x" of $u.5 counts as 0, and
    // a level without $v has a blank as its continuity.
    EXPECT_EQ(F853_GetCount(&both.r), 16);
    PatternLevel levels[F853_LEVELS];
    F853_GetLevels(&both.r, levels);
    EXPECT_EQ(levels[2].units, 4);
    EXPECT_EQ(levels[2].continuity, ' ');
    EXPECT_EQ(levels[5].units, 0);
    EXPECT_EQ(levels[5].code, 'f');
    char date[9];
    F853_GetDate(&both.r, date);
    EXPECT_STREQ(date, "20040101");
    Pattern only853(Fields{{"853$a", "v.^"}});
    EXPECT_EQ(F853_Exist(&only853.r), 0);
    // The buffer still holds 20040101 from the call above, so the empty string shows that a record
    // without 863$3 clears it.
    F853_GetDate(&only853.r, date);
    EXPECT_STREQ(date, "");
    Pattern only863(Fields{{"863$a", "1"}});
    EXPECT_EQ(F853_Exist(&only863.r), 0);
    EXPECT_EQ(F853_Check(), 0);
}

// Descriptions without a pool: month and season values stand as their text keys.
TEST(PredictionDescription, CaptionsValuesAndCut) {
    // The value replaces the caret or the first name in parentheses, and a blank follows each
    // part. A caption with neither stands alone and its value is dropped. A second "(year)" stays
    // as text. The underscore becomes a blank in the first caption, while "b_^" keeps it. Capacity
    // cuts the finished text: 6 characters of "v.12 no.3 " leave "v.12 n". A null expected marks
    // the row whose text is built in the loop.
    struct Row {
        Fields fields;
        int capacity;
        const char *expected;
    } rows[] = {
        {{{"853$a", "Jg._^"}, {"863$a", "7"}}, 100, "Jg. 7 "},
        {{{"853$a", "v.^"},
          {"853$b", "no.^"},
          {"853$i", "(year)"},
          {"863$a", "12"},
          {"863$b", "3"},
          {"863$i", "2004"}},
         100,
         "v.12 no.3 2004 "},
        {{{"853$a", "a_^"}, {"853$b", "b_^"}, {"863$a", "1"}, {"863$b", "2"}}, 100, "a 1 b_2 "},
        {{{"853$a", "v.^"}, {"853$j", "(month)"}, {"863$a", "3"}, {"863$j", "03"}},
         100,
         "v.3 M03 "},
        {{{"853$j", "(season)"}, {"863$j", "22"}}, 100, "M22 "},
        {{{"853$i", "[(day)]"}, {"863$i", "05"}}, 100, "[05] "},
        {{{"853$i", "(year)/(year)"}, {"863$i", "2004"}}, 100, "2004/(year) "},
        {{{"853$a", "no caret"}, {"863$a", "9"}}, 100, "no caret "},
        {{{"853$a", "v.^"}, {"853$b", "no.^"}, {"863$a", "12"}, {"863$b", "3"}}, 6, "v.12 n"},
        {{{"853$a", "v.^"}, {"863$a", "1"}}, 0, ""},
        {{{"853$a", std::string(49, 'x') + "^"}, {"863$a", "123"}}, 100, nullptr},
    };
    for (Row &row : rows) {
        Pattern p(row.fields);
        char out[128];
        // The buffer is larger than the highest capacity in the table, 100, so the end of the
        // string fits as well.
        ASSERT_EQ(F853_GetNumber(&p.r, out, row.capacity), 0);
        if (row.expected != nullptr) {
            EXPECT_STREQ(out, row.expected);
        } else {
            // The caption stays within 50 characters: the number is cut at its end.
            EXPECT_EQ(std::string(out), std::string(49, 'x') + "1 ");
        }
    }
}

} // namespace
