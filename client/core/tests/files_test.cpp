// File copies, tree removal, folder paths and temporary files.
#include "client/core/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "client/core/settings.h"
#include "client/core/tests/core_support.h"

namespace {

namespace fs = std::filesystem;

// The link itself is examined, not its target. A failed lstat gives 0xFFFF, which no real mode can
// equal, because the mask keeps results at or below 07777.
unsigned ModeOf(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// Counts direct entries only, links and hidden names included, and throws when the folder can't be
// opened.
size_t EntriesIn(const std::string &folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ClientFiles, CopyFileDataReplacesTheTargetOnlyWithAWholeCopy) {
    TempDir dir;
    std::string big(150000, '\0');
    // The product alone repeats every 256 bytes; adding i / 300 shifts the pattern, so lost or
    // swapped blocks show up. Index 256 gives byte 0 like index 0, but index 512 gives 1.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 300);
    WriteText(dir.File("source"), big);
    WriteText(dir.File("target"), "old content");
    EXPECT_EQ(CopyFileData(dir.File("source").c_str(), dir.File("target").c_str()), 1);
    EXPECT_EQ(ReadText(dir.File("target")), big);
    EXPECT_EQ(ModeOf(dir.File("target")), 0600u);
    EXPECT_EQ(CopyFileData(dir.File("source").c_str(), dir.File("new").c_str()), 1);
    EXPECT_EQ(ReadText(dir.File("new")), big);

    // A source that fails while it is read (a folder), one that is missing, and a target folder
    // that is missing: the old target stays whole and no temporary file is left.
    fs::create_directories(dir.File("folder"));
    WriteText(dir.File("target"), "old content");
    // Taken once "folder" exists, so that a temporary file left beside the target by a failing
    // copy would raise the later count.
    const size_t entries = EntriesIn(dir.path());
    EXPECT_EQ(CopyFileData(dir.File("folder").c_str(), dir.File("target").c_str()), 0);
    EXPECT_EQ(CopyFileData(dir.File("missing").c_str(), dir.File("target").c_str()), 0);
    EXPECT_EQ(CopyFileData(dir.File("source").c_str(), dir.File("nowhere/target").c_str()), 0);
    EXPECT_EQ(ReadText(dir.File("target")), "old content");
    EXPECT_EQ(EntriesIn(dir.path()), entries);
}

TEST(ClientFiles, DeletePathTreeRemovesLinksWithoutFollowingThem) {
    TempDir dir;
    // "outside" lies beside the tree and is reachable from it only through links, so its files are
    // lost only if a link is followed.
    fs::create_directories(dir.File("outside/deep"));
    WriteText(dir.File("outside/keep.txt"), "keep");
    WriteText(dir.File("outside/deep/keep.txt"), "keep");
    fs::create_directories(dir.File("tree/a/b"));
    WriteText(dir.File("tree/a/b/file"), "x");
    WriteText(dir.File("tree/top"), "x");
    fs::create_directory_symlink(dir.File("outside"), dir.File("tree/a/to-outside"));
    fs::create_symlink(dir.File("outside/keep.txt"), dir.File("tree/file-link"));
    // A dangling link looks absent to a check that follows links, yet its entry would still keep
    // the parent folder from being removed.
    fs::create_symlink(dir.File("nothing"), dir.File("tree/dangling"));

    EXPECT_EQ(DeletePathTree(dir.File("tree").c_str()), 1);
    // symlink_status looks at the name itself, so a leftover link counts as existing even when its
    // target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("tree"))));
    EXPECT_EQ(ReadText(dir.File("outside/keep.txt")), "keep");
    EXPECT_EQ(ReadText(dir.File("outside/deep/keep.txt")), "keep");

    // A link given as the path goes itself, also written with a trailing "/"; a file goes; a
    // missing path answers 0.
    fs::create_directory_symlink(dir.File("outside"), dir.File("link"));
    EXPECT_EQ(DeletePathTree(dir.File("link").c_str()), 1);
    // Creating the link again throws if the name is still taken, so this also proves that the
    // previous call removed it.
    fs::create_directory_symlink(dir.File("outside"), dir.File("link"));
    // With a trailing slash, path lookup resolves the link to its folder. The link must still be
    // what goes, and the folder's content must stay.
    EXPECT_EQ(DeletePathTree((dir.File("link") + "//").c_str()), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("link"))));
    EXPECT_TRUE(fs::exists(dir.File("outside/deep/keep.txt")));
    EXPECT_EQ(DeletePathTree(dir.File("outside/keep.txt").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir.File("outside/keep.txt")));
    EXPECT_EQ(DeletePathTree(dir.File("missing").c_str()), 0);
    EXPECT_EQ(DeletePathTree(""), 0);
}

TEST(ClientFiles, CreateFolderPathMakesEveryLevel) {
    TempDir dir;
    EXPECT_EQ(CreateFolderPath((dir.File("a/b/c")).c_str()), 1);
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    // A path that already exists counts as success, with or without the trailing slash.
    EXPECT_EQ(CreateFolderPath((dir.File("a/b/c/")).c_str()), 1);
    EXPECT_EQ(CreateFolderPath((dir.File("a//d")).c_str()), 1);
    EXPECT_TRUE(fs::is_directory(dir.File("a/d")));
    EXPECT_EQ(CreateFolderPath("relative/path"), 0);
    EXPECT_EQ(CreateFolderPath("nofolder"), 0);
    WriteText(dir.File("file"), "x");
    // A regular file stands where a folder level is needed, so the path can't be made.
    EXPECT_EQ(CreateFolderPath((dir.File("file/sub")).c_str()), 0);
}

// Points TMPDIR into the test's own folder, so that the default location is predictable and
// nothing touches the real system folder.
class ClientTempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        UseRoots(dir_, 2);
        const char *old = std::getenv("TMPDIR");
        // Copied before setenv, which may invalidate the pointer from getenv. hadTmp_ keeps an
        // unset variable apart from one set to an empty string, so TearDown can restore either.
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        fs::create_directories(dir_.File("system-tmp"));
        ::setenv("TMPDIR", dir_.File("system-tmp").c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp_) ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else ::unsetenv("TMPDIR");
        ClearRoots();
    }
    // The effective user id ends the name: user 1000 gets "system-tmp/korvella-1000".
    std::string DefaultFolder() const {
        return dir_.File("system-tmp/korvella-" + std::to_string(::geteuid()));
    }
    TempDir dir_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

TEST_F(ClientTempFiles, NamesAreNewFilesOfTheUserInAPrivateFolder) {
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) { // all within one second
        std::string path;
        ASSERT_TRUE(MakeUniqueTempPath(path));
        EXPECT_EQ(fs::path(path).parent_path().string(), DefaultFolder());
        // The call creates the file as well as naming it, which reserves the name against later
        // calls.
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(fs::file_size(path), 0u);
        EXPECT_EQ(ModeOf(path), 0600u);
        names.insert(path);
    }
    // The set drops duplicates, so one repeated name would leave fewer than 50.
    EXPECT_EQ(names.size(), 50u);
    EXPECT_EQ(ModeOf(DefaultFolder()), 0700u);

    // A wider folder of the user's own is tightened.
    ::chmod(DefaultFolder().c_str(), 0755);
    std::string path;
    ASSERT_TRUE(MakeUniqueTempPath(path));
    EXPECT_EQ(ModeOf(DefaultFolder()), 0700u);
}

TEST_F(ClientTempFiles, AFolderPlacedByAnotherIsRefused) {
    // A link where the per-user folder belongs, pointing to a folder the planter can read.
    fs::create_directories(dir_.File("planted"));
    fs::create_directory_symlink(dir_.File("planted"), DefaultFolder());
    // A non-empty start value shows that a refused call clears the path.
    std::string path = "kept?";
    EXPECT_FALSE(MakeUniqueTempPath(path));
    EXPECT_EQ(path, "");
    EXPECT_EQ(EntriesIn(dir_.File("planted")), 0u);
    // Removes only the link, which frees the name for a real folder in the next case.
    fs::remove(DefaultFolder());
    // Giving a folder to another user needs root, so other users run only the link case.
    if (::geteuid() == 0) { // a folder of another user
        fs::create_directories(DefaultFolder());
        ASSERT_EQ(::chown(DefaultFolder().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(MakeUniqueTempPath(path));
        EXPECT_EQ(EntriesIn(DefaultFolder()), 0u);
    }
}

TEST_F(ClientTempFiles, TheConfiguredTempDirIsUsedAndMadeWhenMissing) {
    const std::string mine = dir_.File("mine/tmp");
    // Only the parent is made here; "tmp" is left for MakeUniqueTempPath to create, with the mode
    // checked below.
    fs::create_directories(dir_.File("mine"));
    ASSERT_EQ(WriteCommonSetting("Main", "TempDir", (mine + "/").c_str()), 1);
    std::string a, b;
    ASSERT_TRUE(MakeUniqueTempPath(a));
    ASSERT_TRUE(MakeUniqueTempPath(b));
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path().string(), mine);
    EXPECT_EQ(ModeOf(mine), 0700u);
    EXPECT_EQ(ModeOf(a), 0600u);
}

} // namespace
