// Diagnostic lines: lines built without a format read as the formatted ones, and the lines of
// standard output are written at most every SVC_FLUSH_MS while deferred.
#include "server/frame/svc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

// Bounded traffic lines: on standard output they stop at the size with one line saying so;
// in a file they go on, the full file moved aside whole (older copies renumbered, those past
// keep removed). Other levels are never bounded.
TEST(SvcLines, TrafficLinesAreBoundedOnStandardOutputAndRotatedInAFile) {
    const std::string line(99, 'x');
    SVC_SetTraffic("", 1000, 0);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 50; ++i) {
        SVC_MsgOut((line + "\n").c_str(), SVC_TRAFFIC);
        SVC_MsgOut("notice\n", SVC_NOTICE);
    }
    std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 10u); // 10 lines of 100 bytes fit 1000
    EXPECT_NE(out.find("[Trace] MaxSize reached"), std::string::npos);
    EXPECT_EQ(out.find("[Trace] MaxSize reached"), out.rfind("[Trace] MaxSize reached"));
    size_t notices = 0;
    for (size_t at = out.find("notice"); at != std::string::npos; at = out.find("notice", at + 1)) ++notices;
    EXPECT_EQ(notices, 50u);

    char dir[] = "/tmp/kv_svc_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/trace.log";
    SVC_SetTraffic(path.c_str(), 1000, 2);
    for (int i = 0; i < 45; ++i)
        SVC_MsgOut((std::to_string(i % 10) + line.substr(1) + "\n").c_str(), SVC_TRAFFIC);
    auto size = [](const std::string &p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1L;
    };
    EXPECT_EQ(size(path), 500);          // lines 40 to 44
    EXPECT_EQ(size(path + ".1"), 1000);  // 30 to 39
    EXPECT_EQ(size(path + ".2"), 1000);  // 20 to 29
    EXPECT_EQ(size(path + ".3"), -1);    // beyond keep
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SVC_SetTraffic(nullptr, -1, 0);
    testing::internal::CaptureStdout();
    SVC_MsgOut("free again\n", SVC_TRAFFIC);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "free again\n");
    std::string cmd = std::string("rm -rf '") + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

time_t fakeNow = 1000000;
time_t fakeClock() { return fakeNow; }

// Error and notice lines of one kind: SVC_KIND_LINES of them an interval, then one line that
// counts the rest and shows the last; another kind keeps its own count; all of them stop at
// their bound with one line saying so.
TEST(SvcLines, ErrorAndNoticeLinesAreLimitedPerKindAndBounded) {
    SVC_SetLineClock(fakeClock);
    SVC_BoundLines(-1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 25; ++i) {
        SVC_Printf(SVC_ERROR, "Address %s rejected (%d)\n", "10.0.0.1", i);
        if (i < 3) SVC_Printf(SVC_NOTICE, "Client Closed Connection\n");
    }
    SVC_Summarize(0); // the interval is not over: nothing yet
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    auto count = [](const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(err, "rejected"), static_cast<size_t>(SVC_KIND_LINES)) << err;
    EXPECT_EQ(count(out, "Client Closed Connection\n"), 3u) << out;
    EXPECT_EQ(err.find("more lines"), std::string::npos) << err;

    fakeNow += SVC_KIND_SECONDS;
    testing::internal::CaptureStderr();
    SVC_FlushDue(0); // the loop's every pass
    SVC_Printf(SVC_ERROR, "Address %s rejected (%d)\n", "10.0.0.1", 99);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "15 more lines of this kind in 60 s, the last: Address 10.0.0.1 rejected (24)\n"
                   "Address 10.0.0.1 rejected (99)\n");

    // The bound: the lines that fit, then one line, then nothing.
    SVC_BoundLines(100);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i)
        SVC_Printf(SVC_ERROR, "Line %d of twenty bytes\n", i); // 24 bytes each
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(err, "of twenty bytes"), 4u) << err;
    EXPECT_EQ(count(err, "Error and notice lines end here"), 1u) << err;
    SVC_BoundLines(-1);
    SVC_SetLineClock(nullptr);
}

} // namespace
