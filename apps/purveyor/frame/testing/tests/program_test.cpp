// The program purveyor itself, copied into an installation tree of its own with its resources
// under resources/purveyor and the common ones under resources: it starts on the back end its
// --ui option names, logs in from password.dat and reports its title; an unknown back end is
// refused.
#include <gtest/gtest.h>

#include <unistd.h>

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

}  // namespace
