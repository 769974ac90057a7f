// DownloadClientFile with fetches the test plays: installed by rename with the modes of the
// old or the new file, a wrong size or a failed fetch leaving the target as it was and no
// temporary file, a program that runs while its file is replaced.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/updater/download.h"

// Checks the installer without a server: each test hands it a fetch that writes fixed bytes, then
// looks at the target's content and mode and at how many files are left in its folder. Each test
// works in a fresh temporary folder that TearDown removes. environ is declared here for
// posix_spawn, which passes the test's environment to the child program.
extern char **environ;
namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string, which differs from the contents expected below.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// 0 stands for a missing file; none of the expected modes is 0.
mode_t modeOf(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class Download : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string holds the real folder name
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "kv-updater-dl-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root + "/bin");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A fetch that writes text into the temporary file and answers ok.
    static FetchInto writes(const std::string &text, bool ok = true) {
        // text and ok are captured by value, because the returned function is called after writes
        // has ended.
        return [text, ok](const std::string &temporary) {
            std::ofstream(temporary, std::ios::binary | std::ios::trunc) << text;
            return ok;
        };
    }
    size_t filesIn(const std::string &folder) {
        size_t n = 0;
        // The iterator also yields names that start with a dot, so a forgotten temporary file is
        // counted.
        for (const auto &e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    std::string root;
};

TEST_F(Download, InstallsWithTheModeOfTheOldFileOrOfANewOne) {
    struct Row {
        const char *name;
        int oldMode; // 0: no old file
        bool program;
        mode_t expected;
    } rows[] = {
        {"bin/Spooler", 0, true, 0755},
        {"tab/window.dat", 0, false, 0644},
        {"bin/kept.sh", 0750, true, 0750},
        {"bin/x.so", 0600, true, 0600},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string target = root + "/" + r.name;
        if (r.oldMode != 0) {
            std::ofstream(target) << "old";
            // Set explicitly, since the mode of a file made by ofstream depends on the umask.
            chmod(target.c_str(), static_cast<mode_t>(r.oldMode));
        }
        EXPECT_EQ(DownloadClientFile(writes("new content"), target, 11, r.program),
                  kDownloadInstalled);
        EXPECT_EQ(readFile(target), "new content");
        EXPECT_EQ(modeOf(target), r.expected);
    }
    // The three are Spooler, kept.sh and x.so.
    EXPECT_EQ(filesIn(root + "/bin"), 3u) << "a temporary file was left";
}

TEST_F(Download, AWrongSizeOrAFailedFetchLeavesTheTargetAsItWas) {
    const std::string target = root + "/bin/x.so";
    std::ofstream(target) << "old";
    struct Row {
        const char *name;
        FetchInto fetch;
        long size;
        int result;
    } rows[] = {
        {"short", writes("new"), 11, kDownloadWrongSize},
        {"long", writes("new content and more"), 11, kDownloadWrongSize},
        {"cancelled half way", writes("new co", false), 11, kDownloadFailed},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(DownloadClientFile(r.fetch, target, r.size, true), r.result);
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(filesIn(root + "/bin"), 1u) << "a temporary file was left";
    }
}

// A program running from the file being replaced keeps running; the file is the new one.
TEST_F(Download, ARunningProgramsFileIsReplacedWhileItRuns) {
    const std::string target = root + "/bin/Spooler";
    fs::copy_file("/bin/sleep", target);
    chmod(target.c_str(), 0755);
    pid_t pid = 0;
    // 300 seconds of sleep, long enough for the program to be still running when its file is
    // replaced.
    char arg0[] = "Spooler", arg1[] = "300";
    char *argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(posix_spawn(&pid, target.c_str(), nullptr, nullptr, argv, environ), 0);
    const std::string replacement = readFile("/bin/true");
    EXPECT_EQ(DownloadClientFile(writes(replacement), target, static_cast<long>(replacement.size()), true),
              kDownloadInstalled);
    EXPECT_EQ(readFile(target), replacement);
    EXPECT_EQ(modeOf(target), 0755u);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is running and its pid once it has ended.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the running program ended";
    kill(pid, SIGTERM);
    // Waits for the end and collects the child; the status then shows that SIGTERM ended it and
    // not an earlier crash or exit.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

} // namespace
