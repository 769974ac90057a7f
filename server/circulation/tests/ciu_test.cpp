// Circulation utilities in process: the loan and borrower counters and the closed days of
// the current sublibrary.
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/circulation/ciu.h"

namespace {

// The counter text holds the newest year, the year before it and, after "#-", a running total. A
// loan in a later year moves the first pair to second place and starts the new one at 1: "2023-5
// 2022-7 #-30" in 2024 drops 2022 and gives "2024-1 2023-5 #-31". A loan in the same year raises
// just the first count and the total.
TEST(Counters, LoanCounterMovesTheYearOnce) {
    struct Row {
        const char *act;
        long year;
        const char *expected;
    } rows[] = {
        {"2023-5 2022-7 #-30", 2024, "2024-1 2023-5 #-31"},
        {"2024-1 2023-5 #-31", 2024, "2024-2 2023-5 #-32"},
        {"", 2024, "2024-1 0-0 #-1"},
        {"2020-3 2019-1 #-9", 2024, "2024-1 2020-3 #-10"}, // years between are not kept
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.act);
        char out[64];
        CIU_NextLoanCounter(r.act, r.year, out, sizeof out);
        EXPECT_STREQ(out, r.expected);
    }
}

// Five year pairs without a total. A new year pushes the oldest pair out (2017-3 here), and the
// skipped years 2022 and 2023 get no pair of their own; empty text is filled up with 0-0.
TEST(Counters, BorrowerCounterKeepsFiveYears) {
    struct Row {
        const char *act;
        long year;
        const char *expected;
    } rows[] = {
        {"2021-4 2020-2 2019-0 2018-1 2017-3", 2024, "2024-1 2021-4 2020-2 2019-0 2018-1"},
        {"2024-1 2021-4 2020-2 2019-0 2018-1", 2024, "2024-2 2021-4 2020-2 2019-0 2018-1"},
        {"", 2024, "2024-1 0-0 0-0 0-0 0-0"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.act);
        char out[96];
        CIU_NextBorrowerCounter(r.act, r.year, out, sizeof out);
        EXPECT_STREQ(out, r.expected);
    }
}

std::map<std::string, std::string> gLines; // table "/" key -> line

// Returns 0 in every case: a missing line shows only as empty text, which the row "weekday without
// a line" depends on.
int reader(const char *, int, const char *sublib, const char *table, const char *key, char *text) {
    text[0] = 0;
    if (std::strcmp(sublib, "ZB") != 0) return 0;
    auto it = gLines.find(std::string(table) + "/" + key);
    if (it != gLines.end()) std::snprintf(text, LENDER_LINE_SIZE, "%s", it->second.c_str());
    return 0;
}

// 2 March 2025 is a Sunday, so its "O" date line does not reopen a weekday marked "C".
TEST(ClosedDays, DateLinesAndWeekdaysOfTheCurrentSublibrary) {
    // COMM is shared and will point at the local pool, so it must be put back before this function
    // ends.
    ServerContext saved = COMM;
    ApplDictPool pool{};
    DataDictPool ddPool{};
    std::strcpy(ddPool.name, "LIB");
    pool.dd_pool = &ddPool;
    COMM.current_pool = &pool;
    std::strcpy(COMM.sublibrary, "ZB");
    LENDER_TestReader(reader);
    gLines = {{"Weekdays/Sun", "C"},       {"Weekdays/Mon", "O,HOURS=09-18"},
              {"Weekdays/Wed", "O"},       {"Opening/20250305", "C"},
              {"Opening/20250302", "O"},   {"Opening/####0101", "C"}};
    struct Row {
        const char *what;
        const char *date;
        int closed;
    } rows[] = {
        {"closed date on an open weekday", "20250305", 1},
        {"open date on a closed weekday", "20250302", 1},
        {"open weekday", "20250303", 0},
        {"yearly closed day", "20260101", 1},
        {"weekday without a line", "20250304", 0},
        {"not a date", "2025", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(CIU_CloseDay(r.date), r.closed);
    }
    // The same date was closed under "ZB", so this shows that the answer follows COMM.sublibrary.
    std::strcpy(COMM.sublibrary, "XX");
    EXPECT_EQ(CIU_CloseDay("20250305"), 0);
    LENDER_TestReader(nullptr);
    COMM = saved;
}

} // namespace
