/*
 * Drives a file-backed queue through its C functions and checks results both through those
 * functions and in the raw bytes. The file is a row of equal slots: slot 0 holds three big-endian
 * words, the slot length, R (entries consumed) and W (entries written), and entry n starts at byte
 * n * length. EXM_Init must create the file before EXM_Write can append. A consumer calls
 * EXM_Read, which reports entry R + 1 and its number, then passes that number to EXM_Quit to move
 * R on. The last test runs this cycle against several writing processes at once.
 */
#include "server/foundation/exm.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Gives each test a directory of its own. The queue file does not exist until the test creates it,
// so a test can also start from a hand-written file.
class ExmTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/exm_test.XXXXXX";
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
        path_ = dir_ + "/queue";
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    // Opens the file again on each call, so the result shows the last write. A missing file gives
    // an empty vector, which is why callers check the size before they index.
    std::vector<unsigned char> bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Each byte is widened to unsigned before the shift; a promoted int could not hold a top byte
    // of 0x80 or more shifted by 24. The bytes 00 00 00 5e give 94. The caller must make sure that
    // at + 3 is inside the vector.
    static uint32_t word(const std::vector<unsigned char> &b, size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
               b[at + 3];
    }

    // The counters start at -1, which no test expects, so an output left unset shows up. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    void expectCounts(int32_t r, int32_t w) {
        int32_t gotR = -1;
        int32_t gotW = -1;
        ASSERT_EQ(0, EXM_Info(path_.c_str(), &gotR, &gotW));
        EXPECT_EQ(r, gotR);
        EXPECT_EQ(w, gotW);
    }

    std::string dir_;
    std::string path_;
};

TEST_F(ExmTest, InitWritesTheHeaderSlot) {
    struct Row {
        int32_t asked;
        uint32_t length;
    };
    // The length is brought into the range 12 to 180: 5 and -3 become 12, 500 becomes 180, and
    // both limits are kept as asked. Twelve bytes are just enough for the three header words.
    const Row rows[] = {{5, 12}, {500, 180}, {94, 94}, {12, 12}, {180, 180}, {-3, 12}};
    for (const Row &r : rows) {
        ASSERT_EQ(0, EXM_Init(path_.c_str(), r.asked));
        std::vector<unsigned char> b = bytes();
        ASSERT_EQ(r.length, b.size()) << r.asked;
        EXPECT_EQ(r.length, word(b, 0));
        // Everything behind the length word is zero, so a new queue has R = W = 0.
        for (size_t i = 4; i < b.size(); ++i)
            EXPECT_EQ(0, b[i]) << r.asked << " byte " << i;
    }
    // Init truncates a queue in use.
    ASSERT_EQ(0, EXM_Write(path_.c_str(), "entry"));
    ASSERT_EQ(0, EXM_Init(path_.c_str(), 94));
    EXPECT_EQ(94u, bytes().size());
    expectCounts(0, 0);

    // Init creates the file but no missing directories above it.
    EXPECT_EQ(-1, EXM_Init((dir_ + "/no/such/dir/q").c_str(), 94));
}

TEST_F(ExmTest, WriteAppendsPaddedEntries) {
    ASSERT_EQ(0, EXM_Init(path_.c_str(), 94));
    ASSERT_EQ(0, EXM_Write(path_.c_str(), "0123456789"));
    std::vector<unsigned char> b = bytes();
    // 188 = 2 * 94, the header slot and one entry.
    ASSERT_EQ(188u, b.size());
    EXPECT_EQ(94u, word(b, 0));
    EXPECT_EQ(0u, word(b, 4));
    EXPECT_EQ(1u, word(b, 8));
    // Entry 1 fills bytes 94 to 187; its ten characters are bytes 94 to 103, and the rest of the
    // slot is zeros.
    EXPECT_EQ("0123456789", std::string(b.begin() + 94, b.begin() + 104));
    for (size_t i = 104; i < 188; ++i)
        EXPECT_EQ(0, b[i]) << i;

    // A text longer than the entry keeps its first 94 characters and no terminator.
    std::string longText(100, 'x');
    for (int i = 0; i < 100; ++i)
        longText[i] = static_cast<char>('A' + i % 26);
    ASSERT_EQ(0, EXM_Write(path_.c_str(), longText.c_str()));
    b = bytes();
    ASSERT_EQ(282u, b.size());
    EXPECT_EQ(longText.substr(0, 94), std::string(b.begin() + 188, b.end()));
    expectCounts(0, 2);

    int32_t n = 0;
    char text[200];
    // R becomes 1, so the reads below all get the long entry 2.
    ASSERT_EQ(0, EXM_Quit(path_.c_str(), 1));
    // 95 is the 94 characters plus the terminator, which the file does not hold and EXM_Read adds.
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, 95, &n));
    EXPECT_EQ(2, n);
    EXPECT_EQ(longText.substr(0, 94), text);
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, 5, &n)); // cut to size - 1
    EXPECT_STREQ("ABCD", text);
    ASSERT_EQ(0, EXM_Read(path_.c_str(), nullptr, 0, &n)); // only the number
    EXPECT_EQ(2, n);

    // Writing needs an existing queue and creates nothing.
    std::string missing = dir_ + "/missing";
    EXPECT_EQ(-1, EXM_Write(missing.c_str(), "text"));
    struct stat st {};
    EXPECT_NE(0, stat(missing.c_str(), &st));
}

TEST_F(ExmTest, ConsumerCycle) {
    ASSERT_EQ(0, EXM_Init(path_.c_str(), 20));
    // The old contents of text and n show that a read of an empty queue clears the text and sets
    // the number.
    char text[64] = "junk";
    int32_t n = -1;
    EXPECT_EQ(1, EXM_Read(path_.c_str(), text, sizeof text, &n)); // empty queue
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, n);

    for (const char *t : {"one", "two", "three"})
        ASSERT_EQ(0, EXM_Write(path_.c_str(), t));
    // Reading does not consume.
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("one", text);
    EXPECT_EQ(1, n);
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("one", text);
    EXPECT_EQ(1, n);
    // Without this call the next read would report entry 1 a third time.
    ASSERT_EQ(0, EXM_Quit(path_.c_str(), n));
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("two", text);
    EXPECT_EQ(2, n);

    // Quitting beyond W stops at W; then nothing waits and R = W is the number.
    ASSERT_EQ(0, EXM_Quit(path_.c_str(), 99));
    expectCounts(3, 3);
    EXPECT_EQ(1, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("", text);
    EXPECT_EQ(3, n);

    // All consumed: the next write starts again at entry 1; older entries are never read.
    ASSERT_EQ(0, EXM_Write(path_.c_str(), "four"));
    // The counters were 3 and 3. The write sets R back to 0 and W to 1, so "four" takes the slot
    // of "one", while the old slots 2 and 3 lie beyond W.
    expectCounts(0, 1);
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("four", text);
    EXPECT_EQ(1, n);
    ASSERT_EQ(0, EXM_Quit(path_.c_str(), n));
    EXPECT_EQ(1, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(80u, bytes().size()); // header and the three slots of the first round
}

TEST_F(ExmTest, ResetSetsTheCounters) {
    ASSERT_EQ(0, EXM_Init(path_.c_str(), 20));
    for (const char *t : {"a", "b", "c"})
        ASSERT_EQ(0, EXM_Write(path_.c_str(), t));
    ASSERT_EQ(0, EXM_Quit(path_.c_str(), 3));

    // Back to entry 1: a consumer reads the three entries again.
    ASSERT_EQ(0, EXM_Reset(path_.c_str(), 0, 3));
    expectCounts(0, 3);
    char text[8];
    int32_t n = 0;
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("a", text);

    // With R = 1 and W = 2 only entry 2 waits; "c" is still in the file but no longer counted.
    ASSERT_EQ(0, EXM_Reset(path_.c_str(), 1, 2));
    expectCounts(1, 2);
    ASSERT_EQ(0, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("b", text);
    EXPECT_EQ(2, n);

    ASSERT_EQ(0, EXM_Reset(path_.c_str(), 5, 2)); // R never beyond W
    expectCounts(2, 2);
    EXPECT_EQ(1, EXM_Read(path_.c_str(), text, sizeof text, &n));

    ASSERT_EQ(0, EXM_Reset(path_.c_str(), 0, 0));
    expectCounts(0, 0);
    ASSERT_EQ(0, EXM_Write(path_.c_str(), "d"));
    expectCounts(0, 1);
}

TEST_F(ExmTest, UnreadableQueues) {
    std::string missing = dir_ + "/missing";
    int32_t r = 0;
    int32_t w = 0;
    char text[8] = "junk";
    int32_t n = 77;
    EXPECT_EQ(-1, EXM_Read(missing.c_str(), text, sizeof text, &n));
    EXPECT_STREQ("", text);
    EXPECT_EQ(-1, EXM_Quit(missing.c_str(), 1));
    EXPECT_EQ(-1, EXM_Reset(missing.c_str(), 0, 0));
    EXPECT_EQ(-1, EXM_Info(missing.c_str(), &r, &w));

    // A header shorter than 12 bytes, and one with an impossible entry length.
    std::ofstream(path_, std::ios::binary) << std::string("\0\0\0\x5e\0", 5);
    EXPECT_EQ(-1, EXM_Write(path_.c_str(), "x"));
    EXPECT_EQ(-1, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_EQ(-1, EXM_Info(path_.c_str(), &r, &w));
    // Twelve bytes are a complete header, but the length word 0x7f000000 is far above 180.
    std::ofstream(path_, std::ios::binary) << std::string("\x7f\0\0\0\0\0\0\0\0\0\0\0", 12);
    EXPECT_EQ(-1, EXM_Write(path_.c_str(), "x"));
    EXPECT_EQ(-1, EXM_Info(path_.c_str(), &r, &w));

    // An entry counted but missing from the file reads as an empty queue.
    ASSERT_EQ(0, EXM_Init(path_.c_str(), 12));
    // W says 4 although the file ends after its 12-byte header, so entry 1 would start exactly at
    // the end of the file.
    ASSERT_EQ(0, EXM_Reset(path_.c_str(), 0, 4));
    EXPECT_EQ(1, EXM_Read(path_.c_str(), text, sizeof text, &n));
    EXPECT_EQ(0, n);
}

// Producers in several processes append while this process consumes: every entry arrives
// exactly once, and each producer's entries in the order written.
TEST_F(ExmTest, ConcurrentProducersLoseAndDuplicateNothing) {
    constexpr int kProducers = 4;
    constexpr int kEntries = 300;
    ASSERT_EQ(0, EXM_Init(path_.c_str(), 94));

    std::vector<pid_t> children;
    for (int p = 0; p < kProducers; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A failed gtest check in a child would not reach the parent's results, so the child
            // counts failures and reports them through its exit status.
            int failures = 0;
            for (int i = 0; i < kEntries; ++i) {
                char text[32];
                snprintf(text, sizeof text, "%d:%d", p, i);
                if (EXM_Write(path_.c_str(), text) != 0) ++failures;
            }
            // _exit skips the rest of the test and TearDown; a child that returned normally would
            // delete the directory the others are using.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }

    // operator[] creates a missing producer with 0, which is the number of its first entry.
    std::map<int, int> next; // producer -> next expected entry
    int received = 0;
    int duplicates = 0;
    int outOfOrder = 0;
    int running = kProducers;
    while (true) {
        char text[95];
        int32_t n = 0;
        int rc = EXM_Read(path_.c_str(), text, sizeof text, &n);
        ASSERT_GE(rc, 0);
        if (rc == 0) {
            int p = -1;
            int i = -1;
            ASSERT_EQ(2, sscanf(text, "%d:%d", &p, &i)) << text;
            if (i < next[p])
                ++duplicates;
            else if (i > next[p])
                ++outOfOrder;
            // Going on from the entry just received counts one gap once: if 5 is expected and 6
            // arrives, outOfOrder rises by one and 7 is expected next.
            next[p] = i + 1;
            ++received;
            ASSERT_EQ(0, EXM_Quit(path_.c_str(), n));
            continue;
        }
        // This test must stand before the polling below. Once the last child has been reaped, the
        // loop reads again, so entries written between an empty read and that child's exit are
        // still collected.
        if (running == 0) break; // every producer is done and the queue is empty
        for (pid_t &pid : children) {
            int status = 0;
            // WNOHANG keeps the consumer from blocking while producers write. A reaped child's pid
            // is set to 0, and the pid > 0 test keeps it from being waited for again.
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(kProducers * kEntries, received);
    EXPECT_EQ(0, duplicates);
    EXPECT_EQ(0, outOfOrder);
    // A producer whose last entries were lost would leave neither a gap nor a duplicate; its next
    // number would merely stop short of 300.
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(kEntries, next[p]) << p;
}

} // namespace
