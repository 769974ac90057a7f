#include "server/foundation/dat.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/foundation/par.h"

namespace {

time_t g_now = 0;
time_t fakeClock() {
    return g_now;
}

// Seconds of noon UTC on a calendar date (the tests run with TZ=UTC).
time_t noonOf(int year, int month, int day) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    return timegm(&tm);
}

class DatTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        DAT_SetClock(fakeClock);
        g_now = noonOf(2026, 12, 21);
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        PAR_FreeCfg();
        if (!base_.empty()) {
            std::string cmd = "rm -rf '" + base_ + "'";
            ASSERT_EQ(0, system(cmd.c_str()));
        }
    }

    // Loads a main configuration with the given text as ../etc/korvella.cfg.
    void loadConfig(const std::string &text) {
        PAR_FreeCfg();
        if (base_.empty()) {
            char tmpl[] = "/tmp/dat_test.XXXXXX";
            ASSERT_NE(nullptr, mkdtemp(tmpl));
            base_ = tmpl;
            ASSERT_EQ(0, mkdir((base_ + "/etc").c_str(), 0755));
            ASSERT_EQ(0, mkdir((base_ + "/run").c_str(), 0755));
        }
        FILE *f = fopen((base_ + "/etc/korvella.cfg").c_str(), "w");
        ASSERT_NE(nullptr, f);
        fputs(text.c_str(), f);
        fclose(f);
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        ASSERT_EQ(0, chdir((base_ + "/run").c_str()));
        int rc = PAR_Config(nullptr);
        ASSERT_EQ(0, chdir(cwd));
        ASSERT_EQ(0, rc);
    }

    std::string base_;
};

// One date, 5 March 2024 (day 065 of a leap year), in every form 1 to 10.
const char *const kSameDate[11] = {
    nullptr,    "05.03.24", "05.03.2024", "03/05/24", "03/05/2024", "240305",
    "20240305", "24065",    "2024065",    "05/03/24", "05/03/2024",
};

TEST_F(DatTest, EveryFormConvertsToEveryForm) {
    char out[DAT_MAXTEXT];
    for (int in = 1; in <= 10; ++in) {
        for (int to = 1; to <= 10; ++to) {
            EXPECT_EQ(0, DAT_Convert(in, to, kSameDate[in], out)) << in << "->" << to;
            EXPECT_STREQ(kSameDate[to], out) << in << "->" << to;
        }
    }
    // Form 0 is today, by the clock.
    EXPECT_EQ(0, DAT_Convert(0, 6, nullptr, out));
    EXPECT_STREQ("20261221", out);
    EXPECT_EQ(0, DAT_Convert(0, 8, "ignored", out));
    EXPECT_STREQ("2026355", out);
}

TEST_F(DatTest, ConversionCases) {
    struct Row {
        int in;
        int out;
        const char *text;
        int rc;
        const char *expected;
    };
    const Row rows[] = {
        {6, 8, "20240229", 0, "2024060"},  // leap day
        {6, 6, "20230229", -1, ""},        // no leap day in 2023
        {6, 8, "2024022", -2, ""},         // seven digits in form 6
        {9, 6, "31/12/05", 0, "20051231"}, // two-digit year 05 is 2005
        {6, 9, "20051231", 0, "31/12/05"}, // and back
        {6, 1, "19991231", 0, "31.12.99"}, // two-digit form of a four-digit year
        {7, 6, "23366", -1, ""},           // day 366 of a common year
        {7, 6, "24366", 0, "20241231"},    // day 366 of a leap year
        {8, 6, "2023365", 0, "20231231"},
        {8, 6, "2023000", -1, ""}, // day 0 only in the empty date
        {8, 6, "0000000", 0, "00000000"},
        {6, 6, "19000229", -1, ""},        // 1900: divisible by 100, no leap year
        {6, 6, "20000229", 0, "20000229"}, // 2000: divisible by 400
        {6, 6, "21000229", -1, ""},
        {6, 6, "24000229", 0, "24000229"},
        {6, 6, "20241301", -1, ""}, // month 13
        {6, 6, "20240001", -1, ""}, // month 0 with a day
        {6, 6, "20240300", -1, ""}, // day 0 with a month
        {6, 6, "20240431", -1, ""}, // 31 April
        {2, 6, "31.01.2024", 0, "20240131"},
        {1, 6, "05-03-24", -2, ""},    // wrong separators
        {2, 6, "5.3.2024", -2, ""},    // digits missing
        {6, 6, "2024030a", -2, ""},    // a letter where a digit belongs
        {4, 6, "03/05/2024 ", -2, ""}, // longer than the pattern
        {11, 6, "20240305", -2, ""},   // unknown input form
        {6, 0, "20240305", -2, ""},    // form 0 is input only
        {6, 11, "20240305", -2, ""},   // unknown output form
        {-1, 6, "20240305", -2, ""},
        {6, 6, nullptr, -2, ""},
        // The all-zero date is valid and zeros in every form.
        {6, 2, "00000000", 0, "00.00.0000"},
        {6, 7, "00000000", 0, "00000"},
        {7, 2, "00000", 0, "00.00.0000"},
        {1, 6, "00.00.00", 0, "00000000"},
        {3, 10, "00/00/00", 0, "00/00/0000"},
    };
    for (const Row &r : rows) {
        char out[DAT_MAXTEXT] = "junk";
        EXPECT_EQ(r.rc, DAT_Convert(r.in, r.out, r.text, out)) << r.in << " " << r.text;
        EXPECT_STREQ(r.expected, out) << r.in << " " << (r.text ? r.text : "null");
    }
}

TEST_F(DatTest, CheckAndLeapYears) {
    EXPECT_EQ(0, DAT_Check(6, "00000000"));
    EXPECT_EQ(0, DAT_Check(2, "29.02.2024"));
    EXPECT_EQ(-1, DAT_Check(2, "29.02.2023"));
    EXPECT_EQ(-2, DAT_Check(2, "29.02.23"));
    const int leap[] = {0, 4, 1996, 2000, 2024, 2400};
    const int common[] = {1, 1900, 2023, 2100, 2200, 2300};
    for (int y : leap)
        EXPECT_EQ(1, DAT_LeapYear(y)) << y;
    for (int y : common)
        EXPECT_EQ(0, DAT_LeapYear(y)) << y;
}

TEST_F(DatTest, AddDays) {
    struct Row {
        const char *date;
        int days;
        int rc;
        const char *expected;
    };
    const Row rows[] = {
        {"20240101", -1, 0, "20231231"},
        {"20231231", 1, 0, "20240101"},
        {"20240228", 1, 0, "20240229"},
        {"20230228", 1, 0, "20230301"},
        {"20240101", 366, 0, "20250101"},
        {"20240301", -366, 0, "20230301"},
        {"20000101", 146097, 0, "24000101"}, // one whole 400-year cycle
        {"20000101", -146097, 0, "16000101"},
        {"20240305", 0, 0, "20240305"},
        {"99991231", 1, -1, ""}, // beyond four-digit years
        {"00000101", -1, -1, ""},
        {"20240230", 1, -1, ""}, // invalid input
    };
    for (const Row &r : rows) {
        char out[DAT_MAXTEXT];
        EXPECT_EQ(r.rc, DAT_AddDays(6, 6, r.date, out, r.days)) << r.date << " " << r.days;
        EXPECT_STREQ(r.expected, out) << r.date << " " << r.days;
    }
    char out[DAT_MAXTEXT];
    EXPECT_EQ(0, DAT_AddDays(2, 8, "01.01.2024", out, -1));
    EXPECT_STREQ("2023365", out);
    // The result may be written over the date itself.
    char same[DAT_MAXTEXT] = "20241231";
    EXPECT_EQ(0, DAT_AddDays(6, 6, same, same, 1));
    EXPECT_STREQ("20250101", same);
    EXPECT_EQ(0, DAT_AddMonth(6, 6, same, same, 1));
    EXPECT_STREQ("20250201", same);
}

TEST_F(DatTest, AddMonthAddsTheLengthsOfTheMonthsPassed) {
    struct Row {
        const char *date;
        int months;
        const char *expected;
    };
    const Row rows[] = {
        {"20230131", 1, "20230303"},  // 31 January + 31 days
        {"20240131", 1, "20240302"},  // in a leap year
        {"20240430", 1, "20240530"},  // 30 April + 30 days
        {"20231231", 1, "20240131"},  // December into January
        {"20241130", 3, "20250302"},  // November, December, January
        {"20240229", 12, "20250301"}, // twelve months from a leap day: 366 days
        {"20240315", 12, "20250315"}, // February 2025 counts 28 days
        {"20230115", 14, "20240315"}, // February 2024 counts 29 days
        {"20240115", 0, "20240115"},  {"20240115", -3, "20240115"}, // counts below 1 add nothing
    };
    for (const Row &r : rows) {
        char out[DAT_MAXTEXT];
        EXPECT_EQ(0, DAT_AddMonth(6, 6, r.date, out, r.months)) << r.date << " +" << r.months;
        EXPECT_STREQ(r.expected, out) << r.date << " +" << r.months;
    }
    char out[DAT_MAXTEXT];
    EXPECT_EQ(-1, DAT_AddMonth(6, 6, "20240131", out, 12 * 8000)); // beyond the year 9999
    EXPECT_EQ(-1, DAT_AddMonth(6, 6, "20240131", out, INT_MAX));
    EXPECT_EQ(-1, DAT_AddMonth(6, 6, "20240132", out, 1));
    EXPECT_STREQ("", out);
}

TEST_F(DatTest, Diff) {
    struct Row {
        int formA;
        const char *a;
        int formB;
        const char *b;
        long days;
    };
    const Row rows[] = {
        {6, "20240301", 6, "20240228", -2},   {6, "20240228", 6, "20240301", 2},
        {6, "20231231", 6, "20240101", 1},    {6, "20000101", 6, "20240101", 8766},
        {2, "01.03.2023", 6, "20230228", -1}, {8, "2024366", 4, "01/01/2025", 1},
        {6, "20240305", 6, "20240305", 0},
    };
    for (const Row &r : rows) {
        long days = 99;
        EXPECT_EQ(0, DAT_Diff(r.formA, r.formB, r.a, r.b, &days)) << r.a << " " << r.b;
        EXPECT_EQ(r.days, days) << r.a << " " << r.b;
    }
    long days = 99;
    EXPECT_EQ(-1, DAT_Diff(6, 6, "20240230", "20240301", &days));
    EXPECT_EQ(-2, DAT_Diff(6, 6, "20240301", "2024-03-01", &days));
}

TEST_F(DatTest, WeekdayWeekAndSeason) {
    struct Row {
        const char *date;
        int weekday; // 0 Sunday .. 6 Saturday
        int week;
        int season;
    };
    const Row rows[] = {
        {"19700101", 4, 1, 24},  {"20000101", 6, 1, 24},  {"20231231", 0, 53, 24},
        {"20240101", 1, 1, 24},  {"20240107", 0, 2, 24}, // day 7: 7 / 7 + 1
        {"20240229", 4, 9, 24},  {"20240301", 5, 9, 21},  {"20240601", 6, 22, 22},
        {"20240901", 0, 36, 23}, {"20241130", 6, 48, 23}, {"20241231", 2, 53, 24}, // day 366
        {"20261221", 1, 51, 24},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.weekday, DAT_Weekday(6, r.date)) << r.date;
        EXPECT_EQ(r.week, DAT_GetWeek(6, r.date)) << r.date;
        EXPECT_EQ(r.season, DAT_GetSeason(6, r.date)) << r.date;
    }
    EXPECT_EQ(1, DAT_Weekday(0, nullptr)); // today, 21 December 2026, a Monday
    EXPECT_EQ(-1, DAT_Weekday(6, "20240230"));
    EXPECT_EQ(-2, DAT_GetWeek(2, "2024-01-01"));
    // Form 6 is taken as it is; other forms are checked first.
    EXPECT_EQ(24, DAT_GetSeason(6, "20240230"));
    EXPECT_EQ(-1, DAT_GetSeason(2, "30.02.2024"));
    EXPECT_EQ(24, DAT_GetSeason(2, "15.12.2024"));
    EXPECT_EQ(-1, DAT_GetSeason(6, "20241301"));
}

TEST_F(DatTest, AgeCountsBirthdaysByMonthAndDay) {
    struct Row {
        int year, month, day; // today
        const char *birth;    // form 6
        const char *age;
    };
    const Row rows[] = {
        {2024, 2, 29, "20010301", "22"}, // birthday on 1 March not yet reached in a leap year
        {2024, 3, 1, "20010301", "23"},  {2024, 12, 31, "20011231", "23"},
        {2023, 2, 28, "20000229", "22"}, // born on a leap day
        {2023, 3, 1, "20000229", "23"},  {2024, 2, 29, "20000229", "24"},
        {2026, 12, 21, "20261221", "0"}, {2026, 12, 21, "20261222", ""}, // a date in the future
        {2026, 12, 21, "20270101", ""},
    };
    for (const Row &r : rows) {
        g_now = noonOf(r.year, r.month, r.day);
        char age[12] = "junk";
        EXPECT_EQ(0, DAT_Age(6, r.birth, age)) << r.birth;
        EXPECT_STREQ(r.age, age) << r.birth << " on " << r.year << "-" << r.month << "-" << r.day;
    }
    char age[12] = "junk";
    EXPECT_EQ(-1, DAT_Age(2, "30.02.2000", age));
    EXPECT_STREQ("", age);
    EXPECT_EQ(0, DAT_Age(6, "20000101", nullptr));
}

TEST_F(DatTest, SysdateTemplates) {
    g_now = noonOf(2026, 12, 21) - 12 * 3600 + 6 * 3600 + 28 * 60 + 9; // 06:28:09
    struct Row {
        const char *tmpl;
        const char *expected;
    };
    const Row rows[] = {
        {nullptr, "21.12.2026 06:28:09"},
        {"DD.MM.YYYY - HH.MI.SS", "21.12.2026 - 06.28.09"},
        {"YYYYMMDD", "20261221"},
        {"JJJJ-TTT", "2026-355"},
        {"DDD", "355"},
        {"TT.MM.JJ", "21.12.26"},
        {"YYYMMMM", "26Y1212"}, // YY, a lone Y copied, MM twice
        {"at HH:MI", "at 06:28"},
        {"", ""},
    };
    for (const Row &r : rows)
        EXPECT_STREQ(r.expected, DAT_Sysdate(r.tmpl)) << (r.tmpl ? r.tmpl : "null");
    // The buffer holds 99 characters and its terminator.
    std::string longTemplate(150, 'x');
    EXPECT_EQ(99u, strlen(DAT_Sysdate(longTemplate.c_str())));
    // Today is the stored form, with the century, whatever the template's last call was.
    DAT_Sysdate("YYMMDD");
    EXPECT_EQ(DAT_Today(), "20261221");
}

TEST_F(DatTest, FormatStoredDates) {
    struct Row {
        const char *date;
        const char *tmpl;
        const char *expected;
    };
    const Row rows[] = {
        {"20240305", nullptr, "05.03.2024 00:00:00"},
        {"20240305", "YYYY-MM-DD HH.MI.SS", "2024-03-05 00.00.00"},
        {"20240305", "DDD", "05D"},                 // no day of the year for stored dates
        {"20240305123456", "DD.MM.YY", "05.03.24"}, // only the first 8 characters count
        {"00000000", "YYYYMMDD", "00000000"},
        {"20240230", nullptr, ""},
        {"2024", nullptr, ""},
    };
    for (const Row &r : rows)
        EXPECT_STREQ(r.expected, DAT_Format(r.date, r.tmpl)) << r.date;
    EXPECT_STREQ("", DAT_Format(nullptr, nullptr));

    // An empty template means the configured one.
    loadConfig("(Templates)\nDate = MM/DD/YYYY\n");
    EXPECT_STREQ("03/05/2024", DAT_Format("20240305", ""));
}

TEST_F(DatTest, RecognizeTypedDates) {
    struct Row {
        const char *text;
        int dayFirstForm; // with a configured template that begins with DD
        int otherForm;    // without a configured template
    };
    const Row rows[] = {
        {"  05.03.2024  ", 2, 2}, {"05/03/2024", 10, 4}, {"05-03-2024", 0, 0},
        {"05.03.24", 1, 1},       {"05/03/24", 9, 3},    {" 20240305", 6, 6},
        {"05-03-24", 6, 6}, // eight characters without points or slashes
        {"240305", 5, 5},         {"24065", 7, 7},       {"2024065", 8, 8},
        {"5.3.24", 5, 5}, // decided by its length alone
        {"2024 03", 8, 8},        {"1", 0, 0},           {"", 0, 0},
        {"05.03/2024", 0, 0},
    };
    for (const Row &r : rows) {
        char text[32];
        snprintf(text, sizeof text, "%s", r.text);
        EXPECT_EQ(r.otherForm, DAT_Recognize(text, nullptr)) << "'" << r.text << "'";
    }
    EXPECT_EQ(0, DAT_Recognize(nullptr, nullptr)); // no template to examine

    loadConfig("(Templates)\nDate = DD.MM.YYYY\nDateENG = MM/DD/YY\n");
    for (const Row &r : rows) {
        char text[32];
        snprintf(text, sizeof text, "%s", r.text);
        EXPECT_EQ(r.dayFirstForm, DAT_Recognize(text, nullptr)) << "'" << r.text << "'";
    }
    char text[32] = " 05.03.2024 ";
    EXPECT_EQ(2, DAT_Recognize(text, nullptr));
    EXPECT_STREQ("05.03.2024", text); // blanks removed in place
    // A null text examines the template itself.
    EXPECT_EQ(2, DAT_Recognize(nullptr, nullptr));
    EXPECT_EQ(2, DAT_Recognize(nullptr, "GER"));     // no DateGER: the plain entry
    EXPECT_EQ(3, DAT_Recognize(nullptr, "ENGLISH")); // DateENG: month first
    char slashes[] = "05/03/24";
    EXPECT_EQ(3, DAT_Recognize(slashes, "ENG"));
}

} // namespace
