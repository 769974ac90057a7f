// The frame's sibling commands between two client processes and the Spooler's stop with the
// last client, against a stub Spooler process. This test program and the peer program lie in
// the apps folder of one installation, as the receivers demand of their peers.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;
extern char **environ;

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls the condition every 50 ms up to a generous bound (a loaded machine is slow).
bool WaitFor(const std::function<bool()> &condition) {
    for (int i = 0; i < 2400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

class FrameSiblings : public testing::Test {
protected:
    void SetUp() override {
        root = KV_SIBLING_ROOT;
        std::string pattern = (fs::temp_directory_path() / "kv-frame-siblings-XXXXXX").string();
        work = ::mkdtemp(pattern.data());
        fs::create_directories(work + "/run");
        fs::permissions(work + "/run", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (work + "/run").c_str(), 1);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources", root + "/resources",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ofstream(root + "/vembacom/tab/vembacom.ini") << "[PrintDaemon]\nSpoolerAutoDeactivate=Y\n";
        SetInstallRoot(root);
        SetDataRoot(root);
        SetProgramNumber(1);
        SetResourceFolder(root + "/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    }
    void TearDown() override {
        for (pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        RequestRegistry::DeleteAll();
        app.reset();
        SetInstallRoot("");
        SetDataRoot("");
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    pid_t Start(const char *role) {
        std::string program = KV_SIBLING_PEER, r = role;
        char *argv[] = {program.data(), r.data(), root.data(), work.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        pids.push_back(pid);
        EXPECT_TRUE(WaitFor([&] { return fs::exists(work + "/" + r + ".ready"); })) << role;
        return pid;
    }
    // The exit code, waited for within a generous bound; -1 when it did not end.
    int Exit(pid_t pid) {
        int status = 0;
        bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) return -1;
        std::erase(pids, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    std::string root, work;
    std::vector<pid_t> pids;
    std::unique_ptr<UiApp> app;
};

TEST_F(FrameSiblings, CommandsBetweenTwoClientsAndTheSpoolerWithTheLast) {
    pid_t spooler = Start("spooler");
    pid_t client = Start("client");

    // The probe, a login taken over ("user/": an empty password), the login query.
    EXPECT_EQ(SendToSibling(3, 1), 0);
    std::string text = "ANNA/";
    EXPECT_EQ(SendToSibling(3, 4, &text), 0);
    text.clear();
    EXPECT_EQ(SendToSibling(3, 5, &text), 0);
    EXPECT_EQ(text, "/ANNA/");  // no profile, the user, the empty password
    text = "NOSLASH";
    EXPECT_EQ(SendToSibling(3, 4, &text), kSiblingFailed);
    // 7 and above reach the program's 1324; unhandled it answers 0.
    text = "x";
    EXPECT_EQ(SendToSibling(3, 7, &text), 0);

    // While a library selection runs, "ready?" is busy and the login still answers.
    text.clear();
    EXPECT_EQ(SendToSibling(3, 40, &text), 0);
    EXPECT_TRUE(WaitFor([] { return SendToSibling(3, 2) == kSiblingBusy; }));
    text.clear();
    EXPECT_EQ(SendToSibling(3, 5, &text), 0);
    EXPECT_EQ(text, "/ANNA/");  // no profile, the user, the empty password
    std::ofstream(work + "/release") << "go\n";
    EXPECT_TRUE(WaitFor([] { return SendToSibling(3, 2) == 0; }));

    // The Spooler runs: a second start starts nothing.
    {
        AMDIMainFrame frame(nullptr, 7102);
        ASSERT_TRUE(frame.CreateFrame({0, 0, 800, 600}));
        EXPECT_TRUE(frame.SpoolerAutoDeactivate());
        EXPECT_EQ(frame.StartSpooler(), -1);
    }  // closing this client while Lender runs leaves the Spooler
    EXPECT_EQ(ReadAll(work + "/spooler.log"), "");

    // Command 3 runs the close sequence: "ExitApp" first.
    EXPECT_EQ(SendToSibling(3, 3), 0);
    EXPECT_EQ(Exit(client), 0);
    EXPECT_NE(ReadAll(work + "/boxes.log").find("Close the program"), std::string::npos);
    EXPECT_TRUE(WaitFor([] { return !FindProgramWindow(3); }));

    // The last client goes: the Spooler hears 32 and ends.
    {
        AMDIMainFrame frame(nullptr, 7102);
        ASSERT_TRUE(frame.CreateFrame({0, 0, 800, 600}));
    }
    EXPECT_EQ(Exit(spooler), 0);
    EXPECT_EQ(ReadAll(work + "/spooler.log"), "32\n");
}

} // namespace
