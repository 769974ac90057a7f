// The crash guard: a real program that writes through a null pointer, with a stub reporter in
// its folder that records each start.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so callers can poll for one
// that has yet to appear.
std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CrashGuard : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        starts = tmp + "/starts";
        // Set before the fork, so the probe and the stub it starts inherit it; the stub's shell
        // expands the name when it runs.
        setenv("KV_REPORT_LOG", starts.c_str(), 1);
        std::string stub = std::string(KV_CRASH_DIR) + "/NuvCrashReport";
        // The stub is written under a name with this process's number and then renamed over the
        // real one, so a test process running beside this one finds either the old script or the
        // new one, whole.
        std::string part = stub + "." + std::to_string(getpid());
        // The unnamed stream is closed at the end of this statement, before the rename. A start
        // with the single argument crash_probe adds the line "1:crash_probe".
        std::ofstream(part) << "#!/bin/sh\necho \"$#:$1\" >> \"$KV_REPORT_LOG\"\n";
        chmod(part.c_str(), 0755);
        fs::rename(part, stub);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }
    // Runs the probe, traced when asked; answers the signal that ended it (0: none).
    int Crash(const std::string &mode, bool traced = false, bool core = false) {
        std::string probe = std::string(KV_CRASH_DIR) + "/crash_probe";
        pid_t pid = fork();
        if (pid == 0) {
            // Makes the test the tracer: the child then stops at its exec and at each signal it
            // gets, and waits to be continued.
            if (traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            if (core) {
                // A core file in the temporary folder; the sanitizer would switch it off.
                rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
                setrlimit(RLIMIT_CORE, &unlimited);
                setenv("ASAN_OPTIONS", "disable_coredump=0", 1);
                if (chdir(tmp.c_str()) != 0) _exit(126);
            }
            execl(probe.c_str(), probe.c_str(), tmp.c_str(), mode.c_str(), (char *)nullptr);
            // _exit skips the exit handlers and buffered output copied from the parent. As an
            // ordinary end it makes Crash answer 0, which no test here expects.
            _exit(127);
        }
        int status = 0;
        for (;;) {
            if (waitpid(pid, &status, 0) != pid) return -1;
            if (!WIFSTOPPED(status)) break;
            int sig = WSTOPSIG(status);
            // The stop after exec arrives as SIGTRAP and is swallowed, since delivering it would
            // kill the probe. Any other signal is passed on: for SIGSEGV, 11 goes back in and the
            // guard's handler runs.
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(sig == SIGTRAP ? 0 : sig));
        }
        // The reporter runs on by itself; its whole line (the file appears before the line is
        // written) is awaited for at most twenty seconds, a loaded machine starts sh slowly.
        for (int i = 0; i < 2000 && !traced; ++i) {
            std::string line = Slurp(starts);
            if (!line.empty() && line.back() == '\n') break;
            poll(nullptr, 0, 10);
        }
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    std::string Log() const { return Slurp(tmp + "/files/Nuverrlog.txt"); }
    std::string tmp, starts;
};

TEST_F(CrashGuard, NullWriteIsReportedInOrder) {
    EXPECT_EQ(Crash("null"), SIGSEGV);  // the system's default course after the report
    std::string log = Log();
    const char *sections[] = {"crash_probe caused a Segmentation Fault (signal 11)",
                              "Exception handler called in signal handler.",
                              "Error occurred at",
                              "Access to location 0000000000000000 caused an access violation.",
                              "Context:",
                              "Bytes at the program counter:",
                              "Stack:\n0x",
                              "Modules:",
                              "Backtrace:",
                              "===== [end of Nuverrlog.txt] ====="};
    size_t at = 0;
    for (const char *s : sections) {
        size_t found = log.find(s, at);
        ASSERT_NE(found, std::string::npos) << s << "\n" << log;
        // The next search begins at this hit, so a section that stands earlier in the log than its
        // predecessor is not found.
        at = found;
    }
    EXPECT_EQ(log.find("SECRETPW9"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat((tmp + "/files/Nuverrlog.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Slurp(starts), "1:crash_probe\n");  // one start, the file name its one argument
}

// The hand-written report names its place as "probe". The null write after it still ends the
// program with SIGSEGV, but adds no second report and no second reporter start.
TEST_F(CrashGuard, OnlyTheFirstCrashIsReported) {
    EXPECT_EQ(Crash("twice"), SIGSEGV);
    std::string log = Log();
    EXPECT_NE(log.find("Exception handler called in probe."), std::string::npos) << log;
    EXPECT_EQ(log.find("signal handler"), std::string::npos);
    EXPECT_EQ(Slurp(starts), "1:crash_probe\n");
}

TEST_F(CrashGuard, EscapingExceptionIsReported) {
    EXPECT_EQ(Crash("throw"), SIGABRT);
    EXPECT_NE(Log().find("an Uncaught C++ Exception"), std::string::npos) << Log();
    EXPECT_EQ(Slurp(starts), "1:crash_probe\n");
}

// The log is still written; only the reporter is left out. Crash does not wait for the stub's line
// here, as none is expected.
TEST_F(CrashGuard, UnderATracerNoReporterStarts) {
    EXPECT_EQ(Crash("null", true), SIGSEGV);
    EXPECT_NE(Log().find("Backtrace:"), std::string::npos);
    EXPECT_FALSE(fs::exists(starts));
}

TEST_F(CrashGuard, TheSystemsCoreFileShowsTheFault) {
    std::string pattern = Slurp("/proc/sys/kernel/core_pattern");
    // A pattern that starts with '|' feeds the core to a program and one with '/' names a folder
    // of its own; in both cases the search of tmp below would not fit.
    if (pattern.empty() || pattern[0] == '|' || pattern.find('/') != std::string::npos)
        GTEST_SKIP() << "core files are not written into the working folder here: " << pattern;
    EXPECT_EQ(Crash("null", false, true), SIGSEGV);
    std::string core;
    for (const auto &entry : fs::directory_iterator(tmp))
        if (entry.path().filename().string().rfind("core", 0) == 0) core = entry.path().string();
    ASSERT_FALSE(core.empty());
    std::string probe = std::string(KV_CRASH_DIR) + "/crash_probe";
    std::string trace;
    if (FILE *gdb = popen(("gdb -batch -nx -ex bt " + probe + " " + core + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, gdb)) trace.append(buffer, n);
        pclose(gdb);
    }
    EXPECT_NE(trace.find("WriteThroughNull"), std::string::npos) << trace;
    EXPECT_NE(trace.find("GuardedWinMain"), std::string::npos) << trace;
}

}  // namespace
