// Spooler's settings and local file names against a common ini and ZadIvi.ini of their own:
// the sleep time, the lists of libraries and targets with what they leave out, the log flag and
// the position; the local names' number running from 99 back to 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "apps/spooler/spooler_dialog.h"
#include "apps/spooler/spooler_settings.h"
#include "client/core/settings.h"

namespace fs = std::filesystem;

namespace {

class SpoolerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-spooler-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ + "/data/vembacom/tab");
        fs::create_directories(root_ + "/install/vembacom/tab");
        SetDataRoot(root_ + "/data");
        SetInstallRoot(root_ + "/install");
        SetProgramNumber(5);
    }
    void TearDown() override {
        SetDataRoot("");
        SetInstallRoot("");
        fs::remove_all(root_);
    }
    static void Set(const char *key, const char *value) {
        WriteCommonSetting("PrintDaemon", key, value);
    }
    std::string root_;
};

TEST_F(SpoolerSettingsTest, SleepTimeReadsThreeCharactersWithin1To300) {
    struct Case {
        const char *value;
        int sleep;
    } cases[] = {{nullptr, 30}, {"0", 30},    {"abc", 30}, {"301", 30}, {"1000", 100},
                 {"1", 1},      {"300", 300}, {"45s", 45}, {"", 30}};
    for (const Case &c : cases) {
        Set("SleepTime", c.value);
        EXPECT_EQ(SpoolerSettings().SleepTime(), c.sleep) << (c.value ? c.value : "missing");
    }
}

TEST_F(SpoolerSettingsTest, ListsKeepEveryPieceAndLeaveOutWhatDoesNotFit) {
    using List = std::vector<std::string>;
    Set("Libraries", " L-BIB ,  ,KVL01\t, TOOLONG");
    Set("Targets", nullptr);
    SpoolerSettings s;
    // Blanks around codes go, an empty piece stays an (unknown) code, a long code is dropped.
    EXPECT_EQ(s.Libraries(), (List{"L-BIB", "", "KVL01"}));
    EXPECT_EQ(s.Targets(), (List{""})); // no Targets: one empty target
    ASSERT_EQ(s.Dropped().size(), 1u);
    EXPECT_EQ(s.Dropped()[0], (std::pair<std::string, std::string>{"Libraries", "TOOLONG"}));
    // Nothing given: the default library.
    Set("Libraries", "");
    Set("Targets", "LASER, ,a-very-long-target");
    s.Reload();
    EXPECT_EQ(s.Libraries(), (List{"USM01"}));
    EXPECT_EQ(s.Targets(), (List{"LASER", ""}));
    ASSERT_EQ(s.Dropped().size(), 1u);
    EXPECT_EQ(s.Dropped()[0].second, "a-very-long-target");
    // At most 30 targets (the rest ignored) and 200 codes (the rest noted, each).
    std::string targets, codes;
    for (int i = 0; i < 32; ++i)
        targets += (i ? "," : "") + std::string("T") + std::to_string(i);
    for (int i = 0; i < 202; ++i)
        codes += (i ? "," : "") + std::to_string(i);
    Set("Targets", targets.c_str());
    Set("Libraries", codes.c_str());
    s.Reload();
    EXPECT_EQ(s.Targets().size(), 30u);
    EXPECT_EQ(s.Targets().back(), "T29");
    EXPECT_EQ(s.Libraries().size(), 200u);
    ASSERT_EQ(s.Dropped().size(), 2u);
    EXPECT_EQ(s.Dropped()[1].second, "201");
}

TEST_F(SpoolerSettingsTest, LogFlagAndPosition) {
    struct Case {
        const char *value;
        bool log;
    } cases[] = {{nullptr, true}, {"N", false}, {"n", false},
                 {"Y", true},     {"No", true}, {"Yes", true}};
    for (const Case &c : cases) {
        Set("LogFile", c.value);
        EXPECT_EQ(SpoolerSettings::LogWanted(), c.log) << (c.value ? c.value : "missing");
    }
    EXPECT_EQ(SpoolerSettings::Position(), "Center");
    Set("Position", "10,20");
    EXPECT_EQ(SpoolerSettings::Position(), "10,20");
}

TEST_F(SpoolerSettingsTest, LocalFileNamesRunFrom99BackTo1) {
    struct Case {
        const char *stored;
        const char *name, *next;
    } cases[] = {{nullptr, "spooler01.~82", "2"},
                 {"99", "spooler99.~82", "1"},
                 {"5", "spooler05.~82", "6"},
                 {"150", "spooler50.~82", "151"}};
    for (const Case &c : cases) {
        if (c.stored) WriteCommonZadIviSetting("PrintDaemon", "LocalFileNumber", c.stored);
        EXPECT_EQ(SpoolerDialog::NextLocalFileName(), c.name);
        char next[100] = {};
        ReadCommonZadIviSetting("PrintDaemon", "LocalFileNumber", "", next, sizeof next, 1, false);
        EXPECT_STREQ(next, c.next);
    }
}

} // namespace
