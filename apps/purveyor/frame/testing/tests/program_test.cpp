// The program purveyor itself, copied into an installation tree of its own with its resources
// under resources/purveyor and the common ones under resources: it starts on the back end its
// --ui option names, logs in from password.dat and reports its title; an unknown back end is
// refused; a second start brings the first forward and ends without a frame of its own (the
// framework's start fails for it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/transport/testing/installed_program.h"

namespace {

using Spawned = InstalledProgram::Run;

class PurveyorProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installed.Make("kv-purveyor-", {KV_PURVEYOR, "purveyor", "purveyor",
                                                     std::string(KV_SOURCE_DIR) + "/apps/purveyor/resources", 1,
                                                     "ACQ", "DEMO-ACQ"}));
    }
    InstalledProgram installed;
};

TEST_F(PurveyorProgram, StartsHeadlessAndRefusesAnUnknownBackEnd) {
    Spawned run = installed.Start("--ui=headless");
    EXPECT_EQ(installed.Output(run, true), "purveyor: Purveyor 5.0          Not connected");  // no library here
    EXPECT_EQ(installed.Exit(run), 0);
    ::close(run.out);

    Spawned wrong = installed.Start("--ui=nothing");
    EXPECT_EQ(installed.Exit(wrong), 2);
    ::close(wrong.out);
}

TEST_F(PurveyorProgram, ASecondStartBringsTheFirstForwardOnWx) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Spawned first = installed.Start("--ui=wx");
    ASSERT_EQ(installed.Output(first, true), "purveyor: Purveyor 5.0          Not connected");
    Spawned second = installed.Start("--ui=headless");
    EXPECT_EQ(installed.Exit(second), 0);
    EXPECT_EQ(installed.Output(second, false), "");
    ::close(second.out);
    // The stop file ends the first at its next check.
    std::string stop = installed.root + "/purveyor/tab/stopapp.dat";
    std::filesystem::create_directories(std::filesystem::path(stop).parent_path());
    std::ofstream(stop) << "stop\n";
    EXPECT_EQ(installed.Exit(first), 0);
    ::close(first.out);
}

}  // namespace
