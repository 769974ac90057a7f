// The program lender itself, copied into an installation tree of its own with its resources
// under resources/lender and the common ones under resources: it starts on the back end its
// --ui option names, logs in from password.dat and reports its title; a second start brings
// the first forward and ends without a frame of its own.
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

class LenderProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(installed.Make("kv-lender-", {KV_LENDER, "lender", "lender", std::string(KV_SOURCE_DIR) + "/apps/lender/resources", 3, "DESK", "DEMO-DESK"})); }
    Spawned Start(const std::string &option) { return installed.Start(option); }
    std::string Output(const Spawned &run, bool firstLineOnly) { return installed.Output(run, firstLineOnly); }
    int Exit(const Spawned &run) { return installed.Exit(run); }
    InstalledProgram installed;
    const std::string &root = installed.root;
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
