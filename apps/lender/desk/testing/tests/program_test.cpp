// The program lender itself, copied into an installation tree of its own with its resources
// under resources/lender and the common ones under resources: it starts on the back end its
// --ui option names, logs in from password.dat and reports its title; a second start brings
// the first forward and ends without a frame of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

struct Spawned {
    pid_t pid = 0;
    int out = -1;
};

class LenderProgram : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-lender-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources", root + "/resources", fs::copy_options::recursive);
        fs::remove_all(root + "/resources/install");
        fs::copy(std::string(KV_SOURCE_DIR) + "/apps/lender/resources", root + "/resources/lender",
                 fs::copy_options::recursive);
        fs::create_directories(root + "/apps/lender/bin");
        program = root + "/apps/lender/bin/lender";
        fs::copy_file(KV_LENDER, program);
        SetInstallRoot(root);
        SetDataRoot(root);
        SetProgramNumber(3);
        LoginState login;
        login.program = 3;
        login.userName = "DESK";
        login.password = "DEMO-DESK";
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
    // Everything the program wrote until it closed its output or the bound passed.
    std::string Output(const Spawned &run, bool first_line_only) {
        std::string text;
        for (int waited = 0; waited < 120000;) {
            if (first_line_only && text.find('\n') != std::string::npos) break;
            pollfd p{run.out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                waited += 100;
                continue;
            }
            char c[256];
            ssize_t n = ::read(run.out, c, sizeof c);
            if (n <= 0) break;
            text.append(c, size_t(n));
        }
        return first_line_only ? text.substr(0, text.find('\n')) : text;
    }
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

TEST_F(LenderProgram, StartsHeadlessAndRefusesAnUnknownBackEnd) {
    Spawned run = Start("--ui=headless");
    EXPECT_EQ(Output(run, true), "lender: Lender 5.0          Not connected");  // no library here
    EXPECT_EQ(Exit(run), 0);
    ::close(run.out);

    Spawned wrong = Start("--ui=nothing");
    EXPECT_EQ(Exit(wrong), 2);
    ::close(wrong.out);
}

TEST_F(LenderProgram, ASecondStartBringsTheFirstForwardOnWx) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Spawned first = Start("--ui=wx");
    ASSERT_EQ(Output(first, true), "lender: Lender 5.0          Not connected");
    // The second copy finds the first, brings it forward and ends without a frame.
    Spawned second = Start("--ui=headless");
    EXPECT_EQ(Exit(second), 0);
    EXPECT_EQ(Output(second, false), "");
    ::close(second.out);
    // The stop file ends the first at its next check.
    std::string stop = root + "/lender/tab/stopapp.dat";
    fs::create_directories(fs::path(stop).parent_path());
    std::ofstream(stop) << "stop\n";
    EXPECT_EQ(Exit(first), 0);
    ::close(first.out);
}

}  // namespace
