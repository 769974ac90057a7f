// The program frametest itself, copied into an installation tree of its own: it starts with
// the back end its --ui option names, logs in from password.dat, reports its title and runs
// until the stop file ends it (wx) or nothing is left to do (headless).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/settings.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"

namespace fs = std::filesystem;
extern char **environ;

namespace {

// A program run with its stdout on a pipe.
struct Spawned {
    pid_t pid = 0;
    int out = -1;
};

class Program : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-frametest-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources", root + "/resources",
                 fs::copy_options::recursive);
        fs::create_directories(root + "/apps/lender/bin");
        program = root + "/apps/lender/bin/frametest";
        fs::copy_file(KV_FRAMETEST, program);
        // The login the program finds in password.dat (the default profile's data root is the
        // installation root).
        SetInstallRoot(root);
        SetDataRoot(root);
        SetProgramNumber(3);
        LoginState login;
        login.program = 3;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        ASSERT_TRUE(SaveLogin());
        std::ofstream(root + "/vembacom/tab/vembacom.ini") << "[Main]\nActivateSplashWindow=N\nVersion=5.0\n";
    }
    void TearDown() override {
        SetLoginState(LoginState{});
        SetInstallRoot("");
        SetDataRoot("");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Spawned Start(const std::string &option) {
        int pipe_fds[2];
        EXPECT_EQ(::pipe(pipe_fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        std::string arg = option;
        char *argv[] = {program.data(), arg.data(), nullptr};
        Spawned run;
        EXPECT_EQ(::posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        run.out = pipe_fds[0];
        return run;
    }
    // The program's first line, waited for up to a generous bound.
    std::string FirstLine(const Spawned &run) {
        std::string line;
        for (int waited = 0; waited < 120000 && line.find('\n') == std::string::npos;) {
            pollfd p{run.out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                waited += 100;
                continue;
            }
            char c[256];
            ssize_t n = ::read(run.out, c, sizeof c);
            if (n <= 0) break;
            line.append(c, size_t(n));
        }
        return line.substr(0, line.find('\n'));
    }
    // The exit code, waited for up to a generous bound; -1 when it did not end.
    int Exit(const Spawned &run) {
        for (int i = 0; i < 1200; ++i) {
            int status = 0;
            if (::waitpid(run.pid, &status, WNOHANG) == run.pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            ::poll(nullptr, 0, 100);
        }
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, nullptr, 0);
        return -1;
    }
    std::string root, program;
};

TEST_F(Program, StartsHeadlessAndEndsWhenNothingIsLeft) {
    Spawned run = Start("--ui=headless");
    EXPECT_EQ(FirstLine(run), "frametest: Lender 5.0          Not connected");  // no library here
    EXPECT_EQ(Exit(run), 0);
    ::close(run.out);

    Spawned wrong = Start("--ui=nothing");
    EXPECT_EQ(Exit(wrong), 2);
    ::close(wrong.out);
}

TEST_F(Program, StartsOnWxAndTheStopFileEndsIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Spawned run = Start("--ui=wx");
    EXPECT_EQ(FirstLine(run), "frametest: Lender 5.0          Not connected");  // no library here
    // An administrator writes the stop file: the program ends at its next 5-second check.
    std::string stop = root + "/lender/tab/stopapp.dat";
    fs::create_directories(fs::path(stop).parent_path());
    std::ofstream(stop) << "stop\n";
    EXPECT_EQ(Exit(run), 0);
    ::close(run.out);
}

} // namespace
