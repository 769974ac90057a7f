// Diagnostic lines: lines built without a format read as the formatted ones, and the lines of
// standard output are written at most every SVC_FLUSH_MS while deferred.
#include "server/frame/svc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

TEST(SvcLines, BuiltLinesReadAsTheFormattedOnes) {
    struct Row {
        const char *text;
        long value;
    } rows[] = {{"", 0}, {"Read ", 2355}, {" [", -17}, {"x", LONG_MAX}, {"y", LONG_MIN}};
    for (const Row &r : rows) {
        char want[SVC_LINE_SIZE];
        std::snprintf(want, sizeof want, "%s%ld|\n", r.text, r.value);
        testing::internal::CaptureStdout();
        SvcLine line;
        line.add(r.text).add(r.value).add("|\n");
        line.out(SVC_TRAFFIC);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
    }
    // Cut to the line buffer as SVC_Printf cuts.
    testing::internal::CaptureStdout();
    SvcLine line;
    for (int i = 0; i < SVC_LINE_SIZE; ++i)
        line.add("ab");
    line.out(SVC_TRAFFIC);
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), static_cast<size_t>(SVC_LINE_SIZE - 1));
}

TEST(SvcLines, DeferredLinesAreDueEveryFewMilliseconds) {
    SVC_Defer(1);
    EXPECT_EQ(SVC_FlushDue(1000), -1); // nothing waits
    SVC_MsgOut("one\n", SVC_TRAFFIC);
    EXPECT_EQ(SVC_FlushDue(1000), -1); // the first lines go at once
    SVC_MsgOut("two\n", SVC_TRAFFIC);
    EXPECT_EQ(SVC_FlushDue(1005), SVC_FLUSH_MS - 5);
    EXPECT_EQ(SVC_FlushDue(1000 + SVC_FLUSH_MS - 1), 1);
    EXPECT_EQ(SVC_FlushDue(1000 + SVC_FLUSH_MS), -1); // written now
    EXPECT_EQ(SVC_FlushDue(1000 + SVC_FLUSH_MS + 1), -1);
    // A clock that went back does not hold the lines.
    SVC_MsgOut("three\n", SVC_TRAFFIC);
    EXPECT_EQ(SVC_FlushDue(10), -1);
    SVC_Defer(0);
}

} // namespace
