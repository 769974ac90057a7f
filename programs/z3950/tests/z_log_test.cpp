/*
 * Checks the log by writing lines and comparing the whole file, or captured standard error, with
 * the expected text. A fixed clock and time zone make the stamp of each line predictable, so every
 * expected line is that stamp, the level names and the message. ZLOG_Init sets both mask and file
 * for the process, so each test calls it before it writes.
 */
#include "programs/z3950/z_log.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <yaz/log.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "programs/z3950/tests/z3950_support.h"
#include "server/foundation/dat.h"

namespace {

// 30.12.2026 01:02:03 UTC.
time_t fixedClock() {
    return 1798592523;
}
const std::string kStamp = "30.12.2026 01:02:03: ";

class ZlogTest : public testing::Test {
protected:
    void SetUp() override {
        // The stamp would otherwise shift with the zone of the machine; tzset makes the new value
        // take effect.
        setenv("TZ", "UTC0", 1);
        tzset();
        DAT_SetClock(fixedClock);
    }
    void TearDown() override { DAT_SetClock(nullptr); }
};

// First in the file: nothing has set a file yet in this process.
TEST_F(ZlogTest, APathThatDoesNotOpenKeepsStandardError) {
    ASSERT_EQ(ZLOG_File(), stderr);
    ZLOG_Init(ZLOG_DEFAULT_MASK, "/nonexistent-dir-of-the-tests/z3950.log");
    EXPECT_EQ(ZLOG_File(), stderr);
    ZLOG_Init(ZLOG_DEFAULT_MASK, "");
    EXPECT_EQ(ZLOG_File(), stderr);
    testing::internal::CaptureStderr();
    ZLOG_Put(ZLOG_WARN, "still here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kStamp + "[warn] still here\n");
}

TEST_F(ZlogTest, TheDefaultMaskWritesWarnAndDropsDebug) {
    LogFile log;
    ZLOG_Init(ZLOG_DEFAULT_MASK, log.path().c_str());
    // The level comes back whether or not the line was written, so the return value does not tell
    // if the mask let it through.
    EXPECT_EQ(ZLOG_Put(ZLOG_DEBUG, "not written %d", 1), ZLOG_DEBUG);
    EXPECT_EQ(ZLOG_Put(ZLOG_WARN, "written %d", 2), ZLOG_WARN);
    EXPECT_EQ(log.text(), kStamp + "[warn] written 2\n");
}

TEST_F(ZlogTest, TheErrorBitAppendsTheSystemTextAndHasNoName) {
    LogFile log;
    ZLOG_Init(ZLOG_DEFAULT_MASK, log.path().c_str());
    // Set right before the call, since any library call in between could change errno.
    errno = ENOENT;
    ZLOG_Put(ZLOG_WARN | ZLOG_ERRNO, "open %s", "x.cfg");
    EXPECT_EQ(log.text(), kStamp + "[warn] open x.cfg [No such file or directory]\n");
}

TEST_F(ZlogTest, ThePrefixNamesEachLevelBitInTableOrder) {
    const struct {
        int level;
        std::string prefix;
    } cases[] = {{ZLOG_FATAL, "[fatal]"},
                 {ZLOG_LOG | ZLOG_FATAL, "[fatal][log]"},
                 {ZLOG_DEBUG | ZLOG_MALLOC, "[debug][malloc]"},
                 {ZLOG_SERVER, "[all]"}}; // no name of its own: the first entry it meets
    for (const auto &c : cases) {
        LogFile log;
        // The mask lets all the levels of the table through, and a new file per case leaves
        // exactly one line to compare. The order of the names is fixed by the log: LOG with FATAL
        // still gives "[fatal][log]".
        ZLOG_Init(0xff, log.path().c_str());
        ZLOG_Put(c.level, "m");
        EXPECT_EQ(log.text(), kStamp + c.prefix + " m\n") << c.level;
    }
}

TEST_F(ZlogTest, LevelZeroSilencesEveryLine) {
    LogFile log;
    ZLOG_Init(0, log.path().c_str());
    ZLOG_Put(ZLOG_FATAL, "a");
    ZLOG_Put(ZLOG_ALL | ZLOG_MALLOC, "b");
    // The toolkit's own lines obey the same mask, even fatal ones.
    yaz_log(YLOG_FATAL, "c");
    EXPECT_EQ(log.text(), "");
}

TEST_F(ZlogTest, ASecondFileClosesTheFirst) {
    LogFile first, second;
    ZLOG_Init(ZLOG_DEFAULT_MASK, first.path().c_str());
    // Noted while the first file is open, as the second ZLOG_Init replaces it.
    int firstDescriptor = fileno(ZLOG_File());
    ZLOG_Put(ZLOG_LOG, "one");
    ZLOG_Init(ZLOG_DEFAULT_MASK, second.path().c_str());
    ZLOG_Put(ZLOG_LOG, "two");
    EXPECT_EQ(first.text(), kStamp + "[log] one\n");
    EXPECT_EQ(second.text(), kStamp + "[log] two\n");
    // The first file's descriptor is closed (or reused for something else).
    char target[PATH_MAX] = {};
    std::string link = "/proc/self/fd/" + std::to_string(firstDescriptor);
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    // readlink fails on a closed descriptor; if the number was reused, the link names another
    // file. The test for n < 0 must come first, because n is also the length of the string, which
    // readlink does not terminate.
    EXPECT_TRUE(n < 0 || std::string(target, n) != first.path());
}

TEST_F(ZlogTest, AFileIsAppendedTo) {
    LogFile log;
    ZLOG_Init(ZLOG_DEFAULT_MASK, log.path().c_str());
    ZLOG_Put(ZLOG_LOG, "before");
    // Opening the same path again must not truncate it, or "before" would be lost.
    ZLOG_Init(ZLOG_DEFAULT_MASK, log.path().c_str());
    ZLOG_Put(ZLOG_LOG, "after");
    EXPECT_EQ(log.text(), kStamp + "[log] before\n" + kStamp + "[log] after\n");
}

TEST_F(ZlogTest, TheToolkitsLinesArriveInTheSameForm) {
    LogFile log;
    ZLOG_Init(ZLOG_DEFAULT_MASK, log.path().c_str());
    yaz_log(YLOG_WARN, "from the toolkit %d", 5);
    yaz_log(YLOG_DEBUG, "not written");
    errno = EACCES;
    yaz_log(YLOG_LOG | YLOG_ERRNO, "denied");
    EXPECT_EQ(log.text(), kStamp + "[warn] from the toolkit 5\n" + kStamp +
                              "[log] denied [Permission denied]\n");
}

TEST_F(ZlogTest, ALongMessageIsCutAt4000Characters) {
    LogFile log;
    ZLOG_Init(ZLOG_DEFAULT_MASK, log.path().c_str());
    std::string message(5000, 'x');
    ZLOG_Put(ZLOG_LOG, "%s", message.c_str());
    // The limit applies to the message alone: of 5000 characters 4000 remain, and stamp, level
    // name and line end are added to them.
    EXPECT_EQ(log.text(), kStamp + "[log] " + std::string(ZLOG_MESSAGE_MAX, 'x') + "\n");
}

} // namespace
