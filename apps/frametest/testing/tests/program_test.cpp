// The program frametest itself, copied into an installation tree of its own: it starts with
// the back end its --ui option names, logs in from password.dat, reports its title and runs
// until the stop file ends it (wx) or nothing is left to do (headless).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/transport/testing/installed_program.h"

namespace fs = std::filesystem;

namespace {

using Spawned = InstalledProgram::Run;

class Program : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(installed.Make("kv-frametest-", {KV_FRAMETEST, "lender", "frametest", "", 3, "SYS", "DEMO-ADMIN"})); }
    Spawned Start(const std::string &option) { return installed.Start(option); }
    std::string Output(const Spawned &run, bool firstLineOnly) { return installed.Output(run, firstLineOnly); }
    int Exit(const Spawned &run) { return installed.Exit(run); }
    InstalledProgram installed;
    const std::string &root = installed.root;
};

TEST_F(Program, StartsHeadlessAndEndsWhenNothingIsLeft) {
    Spawned run = Start("--ui=headless");
    EXPECT_EQ(Output(run, true), "frametest: Lender 5.0          Not connected");  // no library here
    EXPECT_EQ(Exit(run), 0);
    ::close(run.out);

    Spawned wrong = Start("--ui=nothing");
    EXPECT_EQ(Exit(wrong), 2);
    ::close(wrong.out);
}

TEST_F(Program, StartsOnWxAndTheStopFileEndsIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Spawned run = Start("--ui=wx");
    EXPECT_EQ(Output(run, true), "frametest: Lender 5.0          Not connected");  // no library here
    // An administrator writes the stop file: the program ends at its next 5-second check.
    std::string stop = root + "/lender/tab/stopapp.dat";
    fs::create_directories(fs::path(stop).parent_path());
    std::ofstream(stop) << "stop\n";
    EXPECT_EQ(Exit(run), 0);
    ::close(run.out);
}

} // namespace
