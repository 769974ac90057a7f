// Updater's settings from the common ini, the list lines of Server's rows against an
// installation root the test makes, and the download loop over all or the selected lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/updater/download.h"
#include "apps/updater/update_plan.h"
#include "client/core/settings.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a private temporary tree with its own data and install roots, so that the
// settings reader and the date comparison work on files the test made. The roots and the program
// number are set through functions outside the fixture, so they must be in place before commonIni
// or PlanUpdate resolves a path.
class UpdatePlan : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-updater-plan-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so root can be taken from
        // pattern only after it succeeds.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(7);
        fs::create_directories(root + "/install/bin");
        std::ofstream(root + "/install/bin/x.so") << "x";
        std::ofstream(root + "/install/bin/same.so") << "s";
        // Both files are stamped half a minute past 05:06 while the rows carry whole minutes, so
        // same.so has to compare equal to 202603040506.
        ASSERT_EQ(std::system(("touch -d '2026-03-04 05:06:30' '" + root + "/install/bin/x.so' '" +
                               root + "/install/bin/same.so'").c_str()),
                  0);
    }
    void TearDown() override {
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void commonIni(const std::string &text) {
        std::string path = GetSettingsFilePath(ProgramNumber(), 2);
        fs::create_directories(fs::path(path).parent_path());
        // Opening truncates the file, so no key of an earlier row survives into the next one.
        std::ofstream(path) << text;
    }
    std::string root;
};

TEST_F(UpdatePlan, SettingsAreCutOrFallBackToTheirDefaults) {
    // In the last row ABC is under five characters and gives the default, the type is cut to ten,
    // and NO is two characters long, so it gives the default Y instead of being read as N.
    struct Row {
        const char *ini;
        const char *library, *type;
        bool minimize;
    } rows[] = {
        {"", "PCVER", "", true},
        {"[VersionControl]\nLibrary = PCVERX\nType = desk\nMinimize = N\n", "PCVER", "desk", false},
        {"[VersionControl]\nLibrary = L-BIB\nMinimize = y\n", "L-BIB", "", true},
        {"[VersionControl]\nLibrary = ABC\nType = abcdefghijklm\nMinimize = NO\n", "PCVER", "abcdefghij", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ini);
        commonIni(r.ini);
        UpdateSettings s = ReadUpdateSettings();
        EXPECT_EQ(s.library, r.library);
        EXPECT_EQ(s.type, r.type);
        EXPECT_EQ(s.minimize, r.minimize);
    }
}

TEST_F(UpdatePlan, OnlyFilesNewerOnTheServerAndRefusedPathsAreListed) {
    std::vector<UpdateListRow> rows = {
        {"/srv/version/bin/x.so", "202603040507", "04.03.2026 05:07", 5},    // a minute newer
        {"/srv/version/bin/same.so", "202603040506", "04.03.2026 05:06", 6}, // the same minute
        {"/srv/version/bin/Spooler", "202001010000", "01.01.2020 00:00", 7}, // no local file
        {"/srv/other/bin/y.so", "209901010000", "", 8},                       // no marker
        {"/srv/version/../etc/passwd", "209901010000", "", 9},                // refused
    };
    // Of the five rows, same.so drops out as equal and y.so for lack of the marker folder. Spooler
    // stays in spite of its 2020 date, because a missing local file counts as older than any
    // server time.
    std::vector<UpdateLine> lines = PlanUpdate(rows, "");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].localPath, "../../bin/x.so");
    EXPECT_EQ(lines[0].localTimeText, "04 Mar 2026 05:06");
    EXPECT_EQ(lines[0].serverTimeText, "04.03.2026 05:07");
    EXPECT_EQ(lines[1].localPath, "../../bin/Spooler");
    EXPECT_EQ(lines[1].localTimeText, "NEW");
    EXPECT_EQ(lines[1].size, 7);
    EXPECT_TRUE(lines[2].refused);
    EXPECT_EQ(lines[2].localPath, "");
    // None of the paths has a desk folder, so even the row refused above is left out.
    EXPECT_TRUE(PlanUpdate(rows, "desk").empty());
}

TEST_F(UpdatePlan, DownloadsRunInListOrderAndStopAtTheFirstFailure) {
    std::vector<UpdateLine> lines(4);
    for (size_t i = 0; i < lines.size(); ++i) lines[i].localPath = "../../bin/f" + std::to_string(i);
    lines[1].refused = true;
    struct Row {
        const char *name;
        std::vector<size_t> which;
        size_t failing; // index whose install fails, 99 none
        std::vector<size_t> tried;
        int code;
        size_t installed;
    } rows[] = {
        {"all", {}, 99, {0, 2, 3}, 0, 3},
        {"selected, in list order", {3, 0}, 99, {0, 3}, 0, 2},
        {"a refused line is never fetched", {1}, 99, {}, 0, 0},
        {"the first failure stops", {}, 2, {0, 2}, kDownloadWrongSize, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<size_t> tried;
        DownloadOutcome outcome = DownloadLines(lines, r.which, [&](const UpdateLine &line) {
            // The subtraction gives the index only because DownloadLines hands over the element of
            // lines itself; a copy would make it meaningless.
            size_t i = static_cast<size_t>(&line - lines.data());
            tried.push_back(i);
            return i == r.failing ? kDownloadWrongSize : kDownloadInstalled;
        });
        EXPECT_EQ(tried, r.tried);
        EXPECT_EQ(outcome.code, r.code);
        EXPECT_EQ(outcome.installed, r.installed);
        // failed stays 0 without a failure, which is also a valid index, so it is compared only
        // when there is a code.
        if (r.code != 0) EXPECT_EQ(outcome.failed, r.failing);
    }
}

} // namespace
