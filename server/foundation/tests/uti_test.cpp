/*
 * Exercises the utility functions for time watches, time keys, error lines, program starts, file
 * names and the system name. The fixture gives each test a fresh temporary directory and replaces
 * the clock of the date functions, so a test moves time by assigning g_now and then calls the
 * function under test. Results of started programs are read as wait statuses, which is why the
 * WIFEXITED and WIFSIGNALED macros come before any exit code or signal number. Clock, timezone,
 * signal settings and the running watch belong to the whole process, so a test that changes one
 * must not leave it behind for the next.
 */
#include "server/foundation/uti.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

// Seconds since the epoch that fakeClock reports. It stands still until a test assigns it, so two
// calls in a row see the same second.
time_t g_now = 0;
time_t fakeClock() {
    return g_now;
}

// stat follows links and any failure counts as absent, so a dangling link or an unreachable
// directory also gives false.
bool exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty string, so a missing log shows up as a text
// mismatch.
std::string readAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class UtiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected lines contain clock times, so the zone must be fixed; tzset makes the C
        // library take up the new TZ value.
        setenv("TZ", "UTC", 1);
        tzset();
        DAT_SetClock(fakeClock);
        g_now = 1797834489; // 21.12.2026 06:28:09 UTC
        // mkdtemp overwrites the X characters in place, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/uti_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override {
        // The watch lives outside the fixture; a test that ends with it running would otherwise
        // hand its start time to the next one.
        UTI_TimeOut(UTI_TIMEOUT_STOP, 0);
        DAT_SetClock(nullptr);
        PAR_FreeCfg();
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    // Loads a main configuration with the given text as ../etc/korvella.cfg.
    void loadConfig(const std::string &text) {
        // PAR_Config looks for ../etc relative to the working directory, hence the sibling
        // directories etc and run and the change into run around the call.
        PAR_FreeCfg();
        mkdir((dir_ + "/etc").c_str(), 0755);
        mkdir((dir_ + "/run").c_str(), 0755);
        std::ofstream(dir_ + "/etc/korvella.cfg") << text;
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        ASSERT_EQ(0, chdir((dir_ + "/run").c_str()));
        int rc = PAR_Config(nullptr);
        // The working directory is restored before rc is checked, because a failing ASSERT returns
        // at once and would leave the process in run.
        ASSERT_EQ(0, chdir(cwd));
        ASSERT_EQ(0, rc);
    }

    // Path without a trailing slash; tests append "/name" themselves.
    std::string dir_;
};

TEST_F(UtiTest, TimeOutWatchOnTheClockSeam) {
    g_now = 1000;
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_CHECK, 60)); // not started
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_START, 60));
    g_now = 1060;
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_CHECK, 60)); // exactly 60 seconds: not more
    g_now = 1061;
    EXPECT_EQ(1, UTI_TimeOut(UTI_TIMEOUT_CHECK, 60));
    // Without a limit the answer is 0 although 61 seconds have passed, and the watch keeps
    // running: the check with 60 below still gives 1.
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_CHECK, 0)); // no limit
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_CHECK, -5));
    EXPECT_EQ(0, UTI_TimeOut(7, 60)); // unknown operation
    EXPECT_EQ(1, UTI_TimeOut(UTI_TIMEOUT_CHECK, 60));

    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_START, 60)); // a new start restarts the watch
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_CHECK, 60));
    // 939 seconds after the restart at 1061, well over the limit, so the 0 from the next check can
    // only come from the stop.
    g_now = 2000;
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_STOP, 0));
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_CHECK, 60));

    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_START, 0)); // a start without seconds stops it
    g_now = 9000;
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_CHECK, 60));

    // Start time 0 must not be taken for "not started": at 11 the elapsed time is 11, more than
    // 10.
    g_now = 0; // a start at the clock's origin still runs
    EXPECT_EQ(0, UTI_TimeOut(UTI_TIMEOUT_START, 10));
    g_now = 11;
    EXPECT_EQ(1, UTI_TimeOut(UTI_TIMEOUT_CHECK, 10));
}

TEST_F(UtiTest, TimeKeysHoldBeyond2038) {
    // Includes the last second a signed 32-bit value can hold, the first one past it, and the
    // largest unsigned 32-bit value.
    const time_t times[] = {0, 1798093689, 2147483647, 2147483648, 4026531840, 4294967295};
    for (time_t t : times) {
        g_now = t;
        UtiTimeKey key = UTI_TimeKey();
        EXPECT_EQ(static_cast<UtiTimeKey>(t), key);
        // Through a full word on disk and back.
        unsigned char word[4];
        // The word is written as signed: 2147483648 goes in as -2147483648, and the cast after
        // reading must turn it back into the positive key.
        MEM_PutFW(word, static_cast<int32_t>(key));
        UtiTimeKey back = static_cast<UtiTimeKey>(MEM_GetFW(word));
        EXPECT_EQ(t, UTI_GetTime(back)) << t;
        EXPECT_GE(UTI_GetTime(back), 0);
    }
    // Later keys compare greater, also across 2038.
    g_now = 2147483647;
    UtiTimeKey before = UTI_TimeKey();
    g_now = 2147483648;
    EXPECT_GT(UTI_TimeKey(), before);
}

TEST_F(UtiTest, ErrorLinesHaveTheDateForm) {
    std::string file = dir_ + "/error.log";
    UTI_Error("first", file.c_str());
    // 3661 seconds are 1 hour, 1 minute and 1 second, which takes 06.28.09 to 07.29.10.
    g_now += 3661;
    UTI_Error("second : part", file.c_str());
    // A null message adds no line, not even a bare date; the file holds just the two lines before
    // it.
    UTI_Error(nullptr, file.c_str());
    EXPECT_EQ("21.12.2026 - 06.28.09 : first\n"
              "21.12.2026 - 07.29.10 : second : part\n",
              readAll(file));

    // A message in the date functions' own buffer survives.
    std::string own = dir_ + "/own.log";
    UTI_Error(DAT_Format("20240305", "DD.MM.YYYY"), own.c_str());
    EXPECT_EQ("21.12.2026 - 07.29.10 : 05.03.2024\n", readAll(own));

    // The limit of 200 characters applies to the message alone; date, separator and newline come
    // on top.
    std::string longMessage(250, 'm');
    std::string cut = dir_ + "/cut.log";
    UTI_Error(longMessage.c_str(), cut.c_str());
    EXPECT_EQ("21.12.2026 - 07.29.10 : " + std::string(200, 'm') + "\n", readAll(cut));

    // A file that cannot be opened drops the line.
    std::string missing = dir_ + "/no/such/dir/error.log";
    UTI_Error("lost", missing.c_str());
    EXPECT_FALSE(exists(missing));

    // Without a file name the message goes to standard output with no date in front, and a null
    // message prints nothing.
    testing::internal::CaptureStdout();
    UTI_Error("to standard output", nullptr);
    UTI_Error(nullptr, nullptr);
    EXPECT_EQ("to standard output\n", testing::internal::GetCapturedStdout());
}

TEST_F(UtiTest, SystemRunsConfiguredCommandLines) {
    // UTI_System edits its argument in place, so the command must be a writable array and not a
    // string literal.
    char exitCode[] = "exit 3";
    int status = UTI_System(exitCode);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));

    // Every '\' becomes '/' in place before the shell sees the line.
    std::string line = "touch " + dir_ + "\\made";
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    status = UTI_System(command.data());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(exists(dir_ + "/made"));
    EXPECT_STREQ(("touch " + dir_ + "/made").c_str(), command.data());
}

TEST_F(UtiTest, SubstitutedValuesNeverReachTheShellAsSyntax) {
    // &1 takes the first value and &2 the second, so success leaves two files with the values as
    // names.
    std::string configured = "touch " + dir_ + "/&1 " + dir_ + "/&2";
    const char *good[] = {"report-2024_01.txt", "a=b,c@host:50%+x"};
    int status = UTI_SystemSubst(configured.c_str(), good, 2);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(exists(dir_ + "/report-2024_01.txt"));
    EXPECT_TRUE(exists(dir_ + "/a=b,c@host:50%+x"));

    const std::string pwned = dir_ + "/pwned";
    const std::string refused[] = {
        "x; touch " + pwned,
        "$(touch " + pwned + ")",
        "`touch " + pwned + "`",
        "a|b",
        "a&b",
        "a>b",
        "a<b",
        "a b",
        "a\nb",
        "a\tb",
        "*",
        "a?",
        "~",
        "'q'",
        "\"q\"",
        "a\\b",
        "a(b)",
        "{a,b}",
        "[ab]",
        "a#b",
        "a!b",
        "a^b",
    };
    // The second value is harmless each time, which shows that one bad value is enough to refuse
    // the whole line.
    for (const std::string &value : refused) {
        const char *values[] = {value.c_str(), "ok"};
        EXPECT_EQ(UTI_SYS_REFUSED, UTI_SystemSubst(configured.c_str(), values, 2)) << value;
    }
    EXPECT_FALSE(exists(pwned));

    // Placeholders without a value stay as they are; nothing to substitute runs the line.
    std::string plain = "test '&1' = '&''1'";
    status = UTI_SystemSubst(plain.c_str(), nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(UtiTest, ArgumentVectorRunsWithoutShell) {
    std::string odd = dir_ + "/x; touch pwned $(id)";
    const char *touch[] = {"touch", odd.c_str(), nullptr};
    int status = UTI_SystemArgv(touch);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(exists(odd)); // one file with that literal name

    // test exits with 0 only if both copies arrive as single, equal arguments; splitting at the
    // blanks would make the expression invalid.
    std::string injected = "x; touch " + dir_ + "/pwned; `touch " + dir_ + "/pwned`";
    const char *compare[] = {"test", injected.c_str(), "=", injected.c_str(), nullptr};
    status = UTI_SystemArgv(compare);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(exists(dir_ + "/pwned"));

    // A program that runs and fails gives an ordinary wait status, whereas one that cannot be
    // started gives UTI_SYS_FAILED.
    const char *fails[] = {"false", nullptr};
    status = UTI_SystemArgv(fails);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

    const char *missing[] = {"/no/such/program", nullptr};
    EXPECT_EQ(UTI_SYS_FAILED, UTI_SystemArgv(missing));
    const char *empty[] = {nullptr};
    EXPECT_EQ(UTI_SYS_FAILED, UTI_SystemArgv(empty));
}

// A program starts with no signal blocked and SIGPIPE at its default, whatever the caller
// blocks or ignores (the Server's loop blocks SIGTERM and SIGHUP and ignores SIGPIPE).
TEST_F(UtiTest, ProgramStartsWithTheDefaultSignals) {
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigaddset(&term, SIGHUP);
    // Blocked signals and ignored dispositions both survive fork and exec, so the child would
    // inherit this state unless it is reset before the program starts.
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &term, &before));
    struct sigaction ignore = {}, pipeBefore = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, sigaction(SIGPIPE, &ignore, &pipeBefore));
    for (int sig : {SIGTERM, SIGHUP, SIGPIPE}) {
        // The shell signals itself: with the caller's mask or disposition it would go on to
        // exit 3.
        const std::string line = "kill -" + std::to_string(sig) + " $$; exit 3";
        const char *argv[] = {"sh", "-c", line.c_str(), nullptr};
        const int status = UTI_SystemArgv(argv);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
    }
    // Put back the saved disposition and mask, since later tests run in the same process.
    sigaction(SIGPIPE, &pipeBefore, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST_F(UtiTest, FileNameHelpers) {
    struct Base {
        const char *path;
        const char *base;
    };
    const Base bases[] = {
        {"D:\\temp\\a.txt", "a.txt"}, {"dir/", ""},       {"/a/b/c", "c"},
        {"C:file", "file"},           {"plain", "plain"},
    };
    for (const Base &b : bases)
        EXPECT_STREQ(b.base, UTI_Basename(b.path)) << b.path;

    struct Strip {
        const char *name;
        const char *stripped;
    };
    // Only the last dot counts, and a dot in first place starts a name, not an extension.
    const Strip strips[] = {
        {"a.txt", "a"},
        {"archive.tar.gz", "archive.tar"},
        {".profile", ".profile"},
        {"README", "README"},
        {"a.", "a"},
        {"", ""},
    };
    for (const Strip &s : strips)
        EXPECT_STREQ(s.stripped, UTI_StripExt(s.name)) << s.name;
    std::string longName(255, 'n');
    EXPECT_STREQ(longName.c_str(), UTI_StripExt(longName.c_str()));

    struct Ext {
        const char *name;
        const char *ext; // null: none
    };
    // An extension can be too long to count: "json" with 4 characters is returned, "backup" with 6
    // is not.
    const Ext exts[] = {
        {"data.xml", "xml"}, {"archive.tar.gz", "gz"}, {"file.backup", nullptr},
        {"README", nullptr}, {"file.", nullptr},       {"a.json", "json"},
    };
    for (const Ext &e : exts) {
        const char *got = UTI_Extension(e.name);
        if (e.ext == nullptr)
            EXPECT_EQ(nullptr, got) << e.name;
        else
            EXPECT_STREQ(e.ext, got) << e.name;
    }
}

// A folder named through ".." and a link: the real path, for a file there and for one not made
// yet; nothing for a missing folder or a path longer than the width.
TEST_F(UtiTest, FetchablePathsAreRealPaths) {
    char real[4096];
    // The temporary directory may itself be reached through a link, so expected paths are built
    // from its resolved form.
    ASSERT_NE(nullptr, realpath(dir_.c_str(), real));
    const std::string root = real;
    mkdir((dir_ + "/run").c_str(), 0755);
    mkdir((dir_ + "/tmp").c_str(), 0755);
    std::ofstream(dir_ + "/tmp/A.TMP") << "x";
    ASSERT_EQ(0, symlink((dir_ + "/tmp").c_str(), (dir_ + "/link").c_str()));
    // "/tmp/A.TMP" has 10 characters, so a width of root plus 10 fits exactly and plus 9 gives
    // nothing. The "none" cases fail because the folder must exist, even where ".." would cancel
    // it out in the text.
    struct Case {
        std::string path;
        size_t width;
        std::string expected;
    } cases[] = {
        {dir_ + "/run/../tmp/A.TMP", 200, root + "/tmp/A.TMP"},
        {dir_ + "/link/A.TMP", 200, root + "/tmp/A.TMP"},
        {dir_ + "/run/../tmp/new.prt", 200, root + "/tmp/new.prt"},
        {dir_ + "/none/../tmp/A.TMP", 200, ""},
        {dir_ + "/none/new.prt", 200, ""},
        {dir_ + "/run/../tmp/A.TMP", root.size() + 10, root + "/tmp/A.TMP"},
        {dir_ + "/run/../tmp/A.TMP", root.size() + 9, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UTI_FetchablePath(c.path, c.width), c.expected) << c.path << " " << c.width;
        // A reply field of width + 1 bytes gets the real path, or the name as made.
        std::vector<char> field(c.width + 1, '#');
        // The '#' filling means the text ends correctly only if a terminator is written. When no
        // real path is available, the field holds the given name cut to width characters.
        UTI_AnswerFetchable(field.data(), field.size(), c.path.c_str());
        const std::string made = c.path.substr(0, c.width);
        EXPECT_EQ(std::string(field.data()), c.expected.empty() ? made : c.expected) << c.path;
    }
}

TEST_F(UtiTest, SystemNameMatchesUname) {
    FILE *p = popen("uname -s", "r");
    ASSERT_NE(nullptr, p);
    char expected[300] = {};
    ASSERT_NE(nullptr, fgets(expected, sizeof expected, p));
    pclose(p);
    expected[strcspn(expected, "\n")] = '\0';
    // The preset text makes the comparison fail if the call returns 0 without filling the buffer.
    char name[300] = "unchanged";
    EXPECT_EQ(0, REG_UnixVersion(name));
    EXPECT_STREQ(expected, name);
}

} // namespace
