// CompareLocalFileDate over a table of server paths against an installation root the test
// makes, its files touched to chosen times with touch -d.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/updater/local_files.h"
#include "client/core/settings.h"

namespace fs = std::filesystem;

namespace {

class LocalFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-updater-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root + "/bin");
        fs::create_directories(root + "/tab");
        fs::create_directories(root + "/outside");
        std::ofstream(root + "/bin/x.so") << "x";
        std::ofstream(root + "/tab/window.dat") << "w";
        ASSERT_EQ(std::system(("touch -d '2026-03-04 05:06:30' '" + root + "/bin/x.so' '" + root +
                               "/tab/window.dat'").c_str()),
                  0);
        // A link inside the installation root that leads out of it.
        fs::create_directory_symlink("/etc", root + "/tab/etc");
        SetInstallRoot(root);
    }
    void TearDown() override {
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
};

TEST_F(LocalFiles, ServerPathsMapBelowTheInstallationRootOrAreRefused) {
    const LocalFileMatch M = LocalFileMatch::Mapped, N = LocalFileMatch::NoMarker,
                         R = LocalFileMatch::Refused;
    struct Row {
        const char *type, *serverPath;
        LocalFileMatch match;
        const char *path, *time, *text;
    } rows[] = {
        {"", "/srv/kv/client/version/bin/x.so", M, "../../bin/x.so", "202603040506", "04 Mar 2026 05:06"},
        {"desk", "/srv/kv/client/desk/bin/x.so", M, "../../bin/x.so", "202603040506", "04 Mar 2026 05:06"},
        {"desk", "/srv/kv/client/version/bin/x.so", N, "", "", ""},
        {"", "/srv/kv/client/version/tab/window.dat", M, "../../tab/window.dat", "202603040506",
         "04 Mar 2026 05:06"},
        {"", "/srv/kv/client/version/bin/Spooler", M, "../../bin/Spooler", "000000000000", "NEW"},
        {"", "/srv/kv/client/other/bin/x.so", N, "", "", ""},
        // The first marker counts: what follows it is the rest.
        {"", "/srv/version/kv/version/bin/x.so", M, "../../kv/version/bin/x.so", "000000000000", "NEW"},
        {"", "/version/../etc/passwd", R, "", "", ""},
        {"", "/version/bin/../../etc/passwd", R, "", "", ""},
        {"", "/version//x", R, "", "", ""},
        {"", "/version/./bin/x.so", R, "", "", ""},
        {"", "/version/", R, "", "", ""},
        {"", "/version/bin\\..\\..\\x", R, "", "", ""},
        {"", "/version/tab/etc/passwd", R, "", "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.type) + " " + r.serverPath);
        LocalFile out;
        out.path = "stale";
        EXPECT_EQ(CompareLocalFileDate(r.type, r.serverPath, out), r.match);
        EXPECT_EQ(out.path, r.path);
        EXPECT_EQ(out.time, r.time);
        EXPECT_EQ(out.timeText, r.text);
    }
}

// The list takes a file when its local time is smaller than the server's: the same minute is
// not newer, a local file one minute older is.
TEST_F(LocalFiles, TheSameMinuteIsNotOlderAndAMinuteBeforeIs) {
    LocalFile out;
    ASSERT_EQ(CompareLocalFileDate("", "/c/version/bin/x.so", out), LocalFileMatch::Mapped);
    EXPECT_FALSE(out.time < std::string("202603040506"));
    EXPECT_TRUE(out.time < std::string("202603040507"));
    ASSERT_EQ(std::system(("touch -d '2026-03-04 05:05:59' '" + root + "/bin/x.so'").c_str()), 0);
    ASSERT_EQ(CompareLocalFileDate("", "/c/version/bin/x.so", out), LocalFileMatch::Mapped);
    EXPECT_TRUE(out.time < std::string("202603040506"));
    EXPECT_EQ(LocalFileTarget(root + "/", out.path), root + "/bin/x.so");
}

} // namespace
