// The print daemon's settings: loading normalises SleepTime and Libraries, the target and
// library lists keep their bounds, and a joined list never exceeds what the readers take.
#include "client/printing/print_daemon_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"

namespace {

std::string Common(const char *key) {
    char value[1200] = {};
    ReadCommonSetting("PrintDaemon", key, "<none>", value, sizeof value, 0, false);
    return value;
}

TEST(PrintDaemonSettings, LoadingRewritesSleepTimeAndLibrariesInTheirNormalForm) {
    // The range is 1 to 300 and both ends are kept. Anything outside becomes 30, while "45x" is
    // read up to the first non-digit and gives 45.
    for (auto [stored, seconds] : std::vector<std::pair<const char *, int>>{
             {"0", 30}, {"999", 30}, {"-4", 30}, {"300", 300}, {"1", 1}, {"45x", 45}}) {
        PrintRoots roots;
        ASSERT_EQ(WriteCommonSetting("PrintDaemon", "SleepTime", stored), 1);
        ASSERT_EQ(WriteCommonSetting("PrintDaemon", "Libraries", " L-BIB , X  Y,TOOLONG"), 1);
        PrintDaemonSettings settings;
        EXPECT_EQ(settings.SleepTime(), seconds) << stored;
        EXPECT_EQ(Common("SleepTime"), std::to_string(seconds));
        // Blanks around a name go and a run of blanks inside shrinks to one. "TOOLONG" has seven
        // characters where five are allowed and is dropped whole, not cut.
        EXPECT_EQ(Common("Libraries"), "L-BIB,X Y");
        EXPECT_TRUE(settings.HasLibrary("L-BIB"));
        EXPECT_FALSE(settings.HasLibrary("l-bib"));
    }
}

TEST(PrintDaemonSettings, DefaultsAndTheBoundsOfBothLists) {
    PrintRoots roots;
    PrintDaemonSettings settings;
    EXPECT_EQ(settings.SleepTime(), 30);
    EXPECT_EQ(settings.Libraries(), std::vector<std::string>{"USM01"});
    EXPECT_EQ(settings.Targets(), std::vector<std::string>{""});
    settings.ClearTargets();
    // Targets are cut, not dropped: "PRINTER NUMBER0" becomes the ten characters "PRINTER NU". All
    // 32 then read the same, and 30 of them are kept, so duplicates are allowed and the bound is
    // 30.
    for (int i = 0; i < 32; ++i) settings.AddTarget("  PRINTER  NUMBER" + std::to_string(i));
    ASSERT_EQ(settings.Targets().size(), 30u);
    EXPECT_EQ(settings.Targets()[0], "PRINTER NU");
    settings.ClearLibraries();
    for (int i = 0; i < 205; ++i) settings.AddLibrary("L" + std::to_string(i % 1000));
    EXPECT_EQ(settings.Libraries().size(), 200u);
    settings.SetSleepTime(301);
    EXPECT_EQ(settings.SleepTime(), 30);
    ASSERT_EQ(settings.WriteTargets(), 1);
    settings.ReadTargets();
    EXPECT_EQ(settings.Targets().size(), 30u);
}

TEST(PrintDaemonSettings, AJoinedListStaysWithinAThousandCharacters) {
    std::vector<std::string> names(250, "ABCDE");  // 250 * 6 - 1 characters joined
    std::string joined = JoinSettingList(names, "Libraries");
    EXPECT_LE(joined.size(), 1000u);
    // 166 names of five characters with their commas make 995; one more would make 1001, so
    // joining stops at a whole name.
    EXPECT_EQ(joined.size(), 166u * 6 - 1);
    EXPECT_EQ(ReadSettingList(joined, 200, 5, false).size(), 166u);
    EXPECT_EQ(JoinSettingList({"A", "B"}, "Targets"), "A,B");
    // With the last argument true an empty text gives one empty entry, the same as the default
    // target list above.
    EXPECT_EQ(ReadSettingList("", 30, 10, true), std::vector<std::string>{""});
}

} // namespace
