// The cash library's exact amounts and the open days of a late return, in process: money in
// hundredths, days times a rate rounded once, and closed days of a table reader of the test.
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/circulation/csh.h"

namespace {

TEST(CashAmounts, TextsAndHundredths) {
    struct Row {
        const char *text;
        bool number;
        CshCents cents;
    } rows[] = {
        {"12,50", true, 1250},     {"       12,50", true, 1250}, {"0.125", true, 13},
        {"0.124", true, 12},       {"-0.125", true, -13},        {"20", true, 2000},
        {"+3", true, 300},         {"", false, 0},               {"abc", false, 0},
        {"1,2,3", false, 0},       {"  0,00  ", true, 0},        {"999999999.99", true, 99999999999},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        // Starts at -1 so that the 0 expected of unreadable texts proves the output is written on
        // failure too.
        CshCents c = -1;
        EXPECT_EQ(CSH_ParseCents(r.text, &c), r.number);
        EXPECT_EQ(c, r.cents);
    }
    EXPECT_EQ(CSH_CentsText(1250), "       12,50");
    EXPECT_EQ(CSH_CentsText(5), "        0,05");
    EXPECT_EQ(CSH_CentsText(0), "        0,00");
    EXPECT_EQ(CSH_CentsText(-30), "       -0,30");
    // The 12-character width is a minimum: this amount takes 15 characters and is not cut.
    EXPECT_EQ(CSH_CentsText(12345678901234), "123456789012,34");
}

// The product is rounded, not the rate. 3 x 0,125 is 37.5 hundredths and gives 38, where a rate
// rounded first to 13 would give 39; 7 x 0.333 gives 233, not 231.
TEST(CashAmounts, DaysTimesRateRoundsOnce) {
    struct Row {
        long days;
        const char *rate;
        CshCents cents;
    } rows[] = {
        {3, "0.10", 30},   {3, "0,125", 38},   {2, "0.125", 25}, {1, "0.005", 1},
        {5, "0.50", 250},  {1000, "0.20", 20000}, {7, "0.333", 233}, {0, "1.00", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.days) + " x " + r.rate);
        CshCents c = -1;
        EXPECT_TRUE(CSH_DaysTimesRate(r.days, r.rate, &c));
        EXPECT_EQ(c, r.cents);
    }
    CshCents c = 7;
    EXPECT_FALSE(CSH_DaysTimesRate(3, "", &c));
    EXPECT_EQ(c, 0);
}

TEST(CashAmounts, SignsAndTypes) {
    char indicator[2] = "";
    CshCents a = -1250;
    CSH_ToAmount(&a, indicator);
    EXPECT_EQ(a, 1250);
    EXPECT_STREQ(indicator, "C");
    a = 0;
    CSH_ToAmount(&a, indicator);
    EXPECT_STREQ(indicator, "D");
    a = 30;
    CSH_ToSigned(&a, "C");
    EXPECT_EQ(a, -30);
    // "D" leaves the value as it is: -30 stays negative instead of turning into 30.
    CSH_ToSigned(&a, "D");
    EXPECT_EQ(a, -30);
    EXPECT_EQ(CSH_CodeLookup("LATE"), 14);
    EXPECT_EQ(CSH_CodeLookup("CARRY"), 101);
    // Codes are compared with regard to case, and an unknown code gives 0.
    EXPECT_EQ(CSH_CodeLookup("late"), 0);
    EXPECT_EQ(CSH_CodeLookup("NOSUCH"), 0);
}

std::map<std::string, std::string> gLines; // table "/" key -> line

// Only "ZB" has lines; other sublibraries and missing keys give empty text with result 0.
int reader(const char *, int, const char *sublib, const char *table, const char *key, char *text) {
    text[0] = 0;
    if (std::strcmp(sublib, "ZB") != 0) return 0;
    auto it = gLines.find(std::string(table) + "/" + key);
    if (it != gLines.end()) std::snprintf(text, LENDER_LINE_SIZE, "%s", it->second.c_str());
    return 0;
}

// The due date itself is not counted but the return date is, if open. From Friday 7 March to
// Monday 10 March, Saturday and Sunday drop out and Monday leaves 1. In the 1000-day row 1000 -
// 286 - 1 is 713: 1 January 2022 is a Saturday and already among the weekend days, so only 1
// January 2021 is taken off besides.
TEST(CashFines, OpenDaysLateLeaveClosedDaysOut) {
    ServerContext saved = COMM;
    ApplDictPool pool{};
    DataDictPool ddPool{};
    std::strcpy(ddPool.name, "LIB");
    pool.dd_pool = &ddPool;
    COMM.current_pool = &pool;
    std::strcpy(COMM.sublibrary, "ZB");
    LENDER_TestReader(reader);
    gLines = {{"Weekdays/Sat", "C"}, {"Weekdays/Sun", "C"}, {"Opening/####0101", "C"}};
    struct Row {
        const char *what;
        const char *due;
        const char *back;
        long days;
    } rows[] = {
        {"Friday to Monday over a closed weekend", "20250307", "20250310", 1},
        {"31 December to 2 January, 1 January closed", "20251231", "20260102", 1},
        {"28 February to 1 March 2024 (leap year, a Friday)", "20240228", "20240301", 2},
        {"28 February to 1 March 2025 (Friday to Saturday)", "20250228", "20250301", 0},
        {"back on the due date", "20250310", "20250310", 0},
        {"back before it", "20250310", "20250307", 0},
        {"no due date", "00000000", "20250310", 0},
        {"invalid due date", "20250230", "20250310", 0},
        {"invalid return date", "20250310", "2025031", 0},
        // 1000 days from a Monday: 142 weeks and 6 days, 286 weekend days, 1 January 2021
        {"1000 days", "20200106", "20221002", 713},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(CSH_OpenDaysLate(r.due, r.back), r.days);
    }
    // The reader and COMM are process-wide; left in place, they would reach later tests, COMM with
    // a pointer to a pool that is gone.
    LENDER_TestReader(nullptr);
    COMM = saved;
}

} // namespace
