// Sequence counter files: wrap-around, limits, bad files and concurrent processes.
#include "server/foundation/counter_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives the sequence counter functions on real files in a temporary directory that is removed
// along with its TempDir object. One test walks a counter through wrap-around, start-value rules
// and error codes, reading the file's raw bytes in between. The other forks processes that draw
// from one shared file; they report through their exit status and an output file apiece, which the
// parent reads after waiting for them.
struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/foundation_sqc_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(Counters, WrapLimitsAndBadFiles) {
    TempDir dir;
    std::string p = dir.path + "/job.cnt";
    ASSERT_EQ(SQC_Init(p.c_str(), 1, 3), 0);
    std::vector<long> got;
    for (int i = 0; i < 5; ++i) {
        long v = 0;
        ASSERT_EQ(SQC_Next(p.c_str(), &v), 0);
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<long>{1, 2, 3, 1, 2}));
    long last = 0;
    EXPECT_EQ(SQC_LastValue(p.c_str(), &last), 0);
    EXPECT_EQ(last, 2);

    ASSERT_EQ(SQC_Init(p.c_str(), 5, 2), 0); // highest below start becomes start
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The 12 bytes are three four-byte numbers, high byte first: 4, 5 and 5. The leading 4 is one
    // below the start, so the first SQC_Next gives 5. The explicit length keeps the zero bytes in
    // the string.
    EXPECT_EQ(bytes, std::string("\0\0\0\4\0\0\0\5\0\0\0\5", 12));
    long v = 0;
    ASSERT_EQ(SQC_Next(p.c_str(), &v), 0);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(SQC_Next(p.c_str(), &v), 0);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(SQC_Init(p.c_str(), 0, 0), 0); // start 0 counts as 1
    ASSERT_EQ(SQC_Next(p.c_str(), &v), 0);
    EXPECT_EQ(v, 1);

    std::string shortFile = dir.path + "/short.cnt";
    // Eleven bytes, one less than a counter file holds. v is still 1 here, so the 0 below shows
    // that a failed call clears it.
    std::ofstream(shortFile, std::ios::binary) << std::string(11, '\0');
    EXPECT_EQ(SQC_Next(shortFile.c_str(), &v), SQC_E_LOCK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(SQC_LastValue(shortFile.c_str(), &v), SQC_E_LOCK);
    EXPECT_EQ(SQC_Next((dir.path + "/missing").c_str(), &v), SQC_E_OPEN);
    EXPECT_EQ(SQC_LastValue((dir.path + "/missing").c_str(), &v), SQC_E_OPEN);
    EXPECT_EQ(SQC_Init((dir.path + "/no/such/dir").c_str(), 1, 9), SQC_E_OPEN);
}

TEST(Counters, ConcurrentProcessesGetUniqueValues) {
    TempDir dir;
    std::string p = dir.path + "/c.cnt";
    ASSERT_EQ(SQC_Init(p.c_str(), 1, 1000000), 0);
    constexpr int kProcs = 6, kEach = 200;
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcs; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string out = dir.path + "/out" + std::to_string(i);
            FILE *f = std::fopen(out.c_str(), "w");
            int bad = f == nullptr;
            for (int k = 0; k < kEach && !bad; ++k) {
                long v = 0;
                if (SQC_Next(p.c_str(), &v) != 0)
                    bad = 1;
                else
                    std::fprintf(f, "%ld\n", v);
            }
            if (f) std::fclose(f);
            // _exit runs no destructors, so the child leaves the parent's directory alone; it
            // flushes no stdio either, which is why fclose comes first.
            _exit(bad);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<long> all;
    size_t count = 0;
    for (int i = 0; i < kProcs; ++i) {
        std::ifstream in(dir.path + "/out" + std::to_string(i));
        for (long v; in >> v; ++count)
            all.insert(v);
    }
    EXPECT_EQ(count, size_t(kProcs * kEach));
    EXPECT_EQ(all.size(), count); // no value handed out twice
    EXPECT_EQ(*all.begin(), 1);
    // 1200 distinct values between 1 and 1200 also mean that no number was skipped.
    EXPECT_EQ(*all.rbegin(), kProcs * kEach);
}

} // namespace
