// Job log: ring numbering, entry layout, formatting and stepping.
#include "server/dictionary/job.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/counter_file.h"

namespace {

time_t gNow = 0;
time_t fixedClock() {
    return gNow;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_job_XXXXXX";
        dir_ = mkdtemp(tmpl);
        log_ = dir_ + "/job.log";
        seq_ = dir_ + "/job.seq";
        setenv("TZ", "UTC", 1);
        tzset();
        gNow = 1766300000; // 21.12.2025 06:53:20 UTC
        DAT_SetClock(fixedClock);
        CTX_Clear(&COMM);
    }
    void TearDown() override {
        JOB_End();
        DAT_SetClock(nullptr);
        if (COMM.config_set > 0) PAR_FreeMem(COMM.config_set);
        COMM.config_set = 0;
        std::filesystem::remove_all(dir_);
    }
    void limits(const std::string &text) {
        if (COMM.config_set > 0) PAR_FreeMem(COMM.config_set);
        std::string cfg = dir_ + "/main.cfg";
        std::ofstream(cfg) << "(Limits)\n" << text << "\n";
        COMM.config_set = PAR_ReadFile(cfg.c_str(), 1);
        ASSERT_GT(COMM.config_set, 0);
    }
    std::string get(int32_t job) {
        char text[JOB_TEXT_SIZE];
        return JOB_Get(job, text) == 0 ? std::string(text) : std::string("(fail)");
    }
    std::string dir_, log_, seq_;
};

const std::string kBlank19(19, ' ');

TEST_F(JobTest, FreshLogFileAndSequence) {
    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    std::string bytes = readFile(log_);
    EXPECT_EQ(bytes.size(), 3636u); // 101 entries of 36 bytes
    EXPECT_EQ(bytes, std::string(3636, '\0'));
    EXPECT_EQ(readFile(seq_), std::string("\0\0\0\0\0\0\0\1\0\0\0\x64", 12));
    char text[JOB_TEXT_SIZE];
    EXPECT_EQ(JOB_Get(1, text), -1); // empty entry
    int32_t job = 0;
    EXPECT_EQ(JOB_GetPrev(&job, text), -1); // nothing handed out yet
    EXPECT_EQ(job, 0);

    // MaxJobNo 0 is the default as well; an existing log file is kept as it is.
    JOB_End();
    limits("MaxJobNo = 0");
    std::filesystem::remove(log_);
    JOB_Init(log_.c_str(), seq_.c_str());
    EXPECT_EQ(readFile(log_).size(), 3636u);
}

TEST_F(JobTest, RingNumberingAndEntryLayout) {
    limits("MaxJobNo = 3");
    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    EXPECT_EQ(readFile(log_).size(), 4u * 36);
    const char *commands[] = {"FIRST", "SECOND", "THIRD", "FOURTH", "FIFTH"};
    const int32_t expected[] = {1, 2, 3, 1, 2};
    for (int i = 0; i < 5; ++i) {
        int32_t job = -7;
        ASSERT_EQ(JOB_Open(&job, commands[i], "DESK"), 0);
        EXPECT_EQ(job, expected[i]) << i;
    }
    // The fourth job replaced the first one's entry.
    EXPECT_EQ(get(1).substr(0, 17), "000001 FOURTH    ");
    EXPECT_EQ(get(3).substr(0, 17), "000003 THIRD     ");

    // Layout of entry 2 (the fifth job, running): number, names, start, end 0, result 1.
    std::string bytes = readFile(log_);
    std::string e = bytes.substr(36, 36);
    EXPECT_EQ(MEM_GetFW(e.data()), 2);
    EXPECT_EQ(e.substr(4, 10), std::string("FIFTH\0\0\0\0\0", 10));
    EXPECT_EQ(e.substr(14, 10), std::string("DESK\0\0\0\0\0\0", 10));
    EXPECT_EQ(MEM_GetFW(e.data() + 24), 1766300000);
    EXPECT_EQ(MEM_GetFW(e.data() + 28), 0);
    EXPECT_EQ(MEM_GetFW(e.data() + 32), 1);
    EXPECT_EQ(get(2), "000002 FIFTH      DESK       0001 21.12.2025 06:53:20 " + kBlank19);

    gNow += 65;
    ASSERT_EQ(JOB_Close(2, -124), 0);
    EXPECT_EQ(get(2), "000002 FIFTH      DESK       -124 21.12.2025 06:53:20 21.12.2025 06:54:25");
    ASSERT_EQ(JOB_Close(3, 0), 0);
    EXPECT_EQ(get(3).substr(29, 5), "0000 ");
}

TEST_F(JobTest, SequenceIsASharedCounterFile) {
    // Another program taking numbers from the same counter file moves the job numbers on.
    limits("MaxJobNo = 3");
    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    int32_t job = 0;
    ASSERT_EQ(JOB_Open(&job, "FIRST", "SYS"), 0);
    EXPECT_EQ(job, 1);
    long taken = 0;
    ASSERT_EQ(SQC_Next(seq_.c_str(), &taken), 0);
    EXPECT_EQ(taken, 2);
    ASSERT_EQ(JOB_Open(&job, "SECOND", "SYS"), 0);
    EXPECT_EQ(job, 3);
    long last = 0;
    ASSERT_EQ(SQC_LastValue(seq_.c_str(), &last), 0);
    EXPECT_EQ(last, 3);
    // The newest job is the counter's last value; the ring wraps after the highest number.
    char text[JOB_TEXT_SIZE];
    int32_t newest = 0;
    ASSERT_EQ(JOB_GetPrev(&newest, text), 0);
    EXPECT_EQ(newest, 3);
    ASSERT_EQ(JOB_Open(&job, "THIRD", "SYS"), 0);
    EXPECT_EQ(job, 1);
}

TEST_F(JobTest, NamesAtAndBeyondTheFieldWidth) {
    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    int32_t job = 0;
    ASSERT_EQ(JOB_Open(&job, "TENCHARSXY", "USERNAME10"), 0);
    EXPECT_EQ(get(job).substr(0, 33), "000001 TENCHARSXY USERNAME10 0001");
    ASSERT_EQ(JOB_Open(&job, "MUCH-TOO-LONG-NAME", "A-VERY-LONG-USER"), 0);
    EXPECT_EQ(get(job).substr(0, 33), "000002 MUCH-TOO-L A-VERY-LON 0001");
    std::string e = readFile(log_).substr(36, 36);
    EXPECT_EQ(MEM_GetFW(e.data() + 24), 1766300000); // the names did not reach the start time
    ASSERT_EQ(JOB_Open(&job, nullptr, nullptr), 0);
    EXPECT_EQ(get(job).substr(0, 33), "000003                       0001");
}

TEST_F(JobTest, TimesAreUnsigned) {
    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    gNow = static_cast<time_t>(4026531840u); // a time key above 2^31
    int32_t job = 0;
    ASSERT_EQ(JOB_Open(&job, "LATER", "SYS"), 0);
    ASSERT_EQ(JOB_Close(job, 0), 0);
    EXPECT_EQ(get(job),
              "000001 LATER      SYS        0000 05.08.2097 09:04:00 05.08.2097 09:04:00");
}

TEST_F(JobTest, SteppingThroughTheRing) {
    limits("MaxJobNo = 3");
    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    int32_t job = 0;
    for (const char *c : {"A", "B"})
        ASSERT_EQ(JOB_Open(&job, c, "U"), 0);
    char text[JOB_TEXT_SIZE];
    // From 0: the newest first, then backwards; the empty third entry ends the walk.
    job = 0;
    ASSERT_EQ(JOB_GetPrev(&job, text), 0);
    EXPECT_EQ(job, 2);
    ASSERT_EQ(JOB_GetPrev(&job, text), 0);
    EXPECT_EQ(job, 1);
    EXPECT_EQ(JOB_GetPrev(&job, text), -1); // below 1 is MaxJobNo, still empty
    EXPECT_EQ(job, 1);
    job = 0;
    ASSERT_EQ(JOB_GetNext(&job, text), 0);
    EXPECT_EQ(job, 2);
    EXPECT_EQ(JOB_GetNext(&job, text), -1);
    EXPECT_EQ(job, 2);

    ASSERT_EQ(JOB_Open(&job, "C", "U"), 0);
    job = 1;
    ASSERT_EQ(JOB_GetPrev(&job, text), 0);
    EXPECT_EQ(job, 3);
    EXPECT_EQ(std::string(text).substr(0, 8), "000003 C");
    ASSERT_EQ(JOB_GetNext(&job, text), 0);
    EXPECT_EQ(job, 1);
    // A larger MaxJobNo takes effect for stepping at once, for numbering after a clear.
    limits("MaxJobNo = 5");
    job = 3;
    EXPECT_EQ(JOB_GetNext(&job, text), -1); // entry 4 does not exist yet
    ASSERT_EQ(JOB_Open(&job, "D", "U"), 0);
    EXPECT_EQ(job, 1);
    ASSERT_EQ(JOB_Clear(), 0);
    EXPECT_EQ(readFile(log_).size(), 6u * 36);
    for (int32_t want = 1; want <= 5; ++want) {
        ASSERT_EQ(JOB_Open(&job, "E", "U"), 0);
        EXPECT_EQ(job, want);
    }
}

TEST_F(JobTest, FailuresAnswerMinusOne) {
    char text[JOB_TEXT_SIZE];
    int32_t job = 5;
    // No log path: set up without file.
    EXPECT_EQ(JOB_Init(nullptr, seq_.c_str()), 0);
    EXPECT_EQ(JOB_Open(&job, "X", "Y"), -1);
    EXPECT_EQ(JOB_Close(1, 0), -1);
    EXPECT_EQ(JOB_Get(1, text), -1);
    EXPECT_EQ(JOB_Clear(), -1);
    EXPECT_EQ(JOB_Init("", seq_.c_str()), 0);
    EXPECT_EQ(JOB_Open(&job, "X", "Y"), -1);
    // A log file that cannot be opened.
    EXPECT_EQ(JOB_Init((dir_ + "/no/such/dir/job.log").c_str(), seq_.c_str()), 0);
    EXPECT_EQ(JOB_Open(&job, "X", "Y"), -1);
    EXPECT_EQ(job, 5);

    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    ASSERT_EQ(JOB_Open(&job, "X", "Y"), 0);
    EXPECT_EQ(JOB_Get(0, text), -1);
    EXPECT_EQ(JOB_Get(-3, text), -1);
    EXPECT_EQ(JOB_Get(1, nullptr), -1);
    EXPECT_EQ(JOB_Get(500, text), -1); // beyond the file
    EXPECT_EQ(JOB_Open(nullptr, "X", "Y"), -1);
    EXPECT_EQ(JOB_Close(0, 0), -1);
    EXPECT_EQ(JOB_GetNext(nullptr, text), -1);
    // Without the sequence file no number can be taken.
    std::filesystem::remove(seq_);
    EXPECT_EQ(JOB_Open(&job, "X", "Y"), -1);
    int32_t start = 0;
    EXPECT_EQ(JOB_GetPrev(&start, text), -1);
    // A sequence file of 11 bytes is refused too.
    std::ofstream(seq_, std::ios::binary) << std::string(11, '\0');
    EXPECT_EQ(JOB_Open(&job, "X", "Y"), -1);
    JOB_End();
    EXPECT_EQ(JOB_Get(1, text), -1);
}

// Two processes taking numbers at once never get the same one.
TEST_F(JobTest, ConcurrentWritersGetDistinctNumbers) {
    ASSERT_EQ(JOB_Init(log_.c_str(), seq_.c_str()), 0);
    constexpr int kJobs = 40;
    auto worker = [&](const char *name) {
        for (int i = 0; i < kJobs; ++i) {
            int32_t job = 0;
            if (JOB_Open(&job, name, "BATCH") != 0 || JOB_Close(job, 0) != 0) _exit(1);
        }
        _exit(0);
    };
    pid_t a = fork();
    if (a == 0) worker("LEFT");
    pid_t b = fork();
    if (b == 0) worker("RIGHT");
    int status = 0;
    ASSERT_EQ(waitpid(a, &status, 0), a);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(waitpid(b, &status, 0), b);
    EXPECT_EQ(status, 0);
    std::set<std::string> names;
    for (int32_t j = 1; j <= 2 * kJobs; ++j) {
        std::string line = get(j);
        ASSERT_NE(line, "(fail)") << j;
        names.insert(line.substr(7, 5));
    }
    EXPECT_EQ(names, (std::set<std::string>{"LEFT ", "RIGHT"}));
    EXPECT_EQ(get(2 * kJobs + 1), "(fail)");
}

} // namespace
