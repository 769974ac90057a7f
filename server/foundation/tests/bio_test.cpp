// Files and directories: streams, descriptors, locks and file-system services.
#include "server/foundation/bio.h"
#include "server/foundation/bio_aside.h"
#include "server/foundation/mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string str(const char *p) {
    return p != nullptr ? p : "(null)";
}

// A fresh directory per test, removed afterwards.
class BioTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/bio_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    void write(const std::string &name, const std::string &content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string &name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir;
};

struct OpenedFile {
    BioFile f;
    OpenedFile() { BIO_Init(&f); }
    ~OpenedFile() {
        BIO_Close(&f);
        BIO_LClose(&f);
    }
};

TEST_F(BioTest, InitLeavesNoDescriptorAndClosingAClosedHandleIsHarmless) {
    BioFile f;
    std::memset(&f, 0x55, sizeof f);
    BIO_Init(&f);
    EXPECT_EQ(f.descriptor, -1);
    EXPECT_EQ(f.stream, nullptr);
    EXPECT_EQ(f.name[0], '\0');
    EXPECT_EQ(BIO_LClose(&f), 0);
    EXPECT_EQ(BIO_Close(&f), 0);
    // Descriptor 0 stays untouched by closing an initialised handle.
    EXPECT_NE(fcntl(0, F_GETFD), -1);
}

// Each open mode of the three open functions: whether a missing file is created, an existing
// one truncated, and whether reading and writing are allowed.
TEST_F(BioTest, OpenModesFollowTheModeTable) {
    enum Kind { STREAM, LOW, SHARE };
    struct Row {
        Kind kind;
        char mode;
        bool exists;
        int rc;
        bool canRead;
        bool canWrite;
        const char *after; // content after writing "ZZ" where allowed (null: not checked)
    };
    const Row rows[] = {
        {STREAM, 'I', true, 0, true, false, "abcdef"},
        {STREAM, 'I', false, -1, false, false, nullptr},
        {STREAM, 'O', true, 0, false, true, "ZZ"},
        {STREAM, 'O', false, 0, false, true, "ZZ"},
        {STREAM, 'E', true, 0, false, true, "abcdefZZ"},
        {STREAM, 'E', false, 0, false, true, "ZZ"},
        {STREAM, 'U', true, 0, true, true, "ZZcdef"},
        {STREAM, 'U', false, -1, false, false, nullptr},
        {LOW, 'I', true, 0, true, false, "abcdef"},
        {LOW, 'O', true, 0, false, true, "ZZ"},
        {LOW, 'O', false, 0, false, true, "ZZ"},
        {LOW, 'E', true, 0, false, true, "abcdefZZ"},
        {LOW, 'X', true, 0, true, true, "ZZcdef"},
        {LOW, 'X', false, 0, false, true, "ZZ"}, // a new file is empty: nothing to read
        {LOW, 'U', false, -1, false, false, nullptr},
        {SHARE, 'I', true, 0, true, false, "abcdef"},
        {SHARE, 'O', true, 0, false, true, "ZZcdef"},
        {SHARE, 'O', false, -1, false, false, nullptr},
        {SHARE, 'C', false, 0, false, true, "ZZ"},
        {SHARE, 'C', true, 0, true, true, "ZZcdef"},
        {SHARE, 'U', false, -1, false, false, nullptr},
    };
    int i = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << i << " mode " << r.mode);
        std::string name = "f" + std::to_string(i++);
        if (r.exists) write(name, "abcdef");
        OpenedFile h;
        std::string p = path(name);
        int rc = r.kind == STREAM ? BIO_Open(&h.f, p.c_str(), r.mode, 'B')
                 : r.kind == LOW  ? BIO_LOpen(&h.f, p.c_str(), r.mode, 'B')
                                  : BIO_SHOpen(&h.f, p.c_str(), r.mode, 'B', 0);
        ASSERT_EQ(rc, r.rc);
        if (rc != 0) {
            EXPECT_EQ(h.f.descriptor, -1);
            EXPECT_FALSE(fs::exists(p));
            continue;
        }
        char buf[8];
        if (r.kind == STREAM) {
            EXPECT_EQ(BIO_Read(&h.f, buf, 2) == 2, r.canRead);
            BIO_SetPos(&h.f, 0, 'B');
            EXPECT_EQ(BIO_Write(&h.f, "ZZ", 2) == 0 && fflush(h.f.stream) == 0, r.canWrite);
            BIO_Close(&h.f);
        } else {
            EXPECT_EQ(BIO_LRead(&h.f, buf, 2) == 2, r.canRead);
            BIO_LSetPos(&h.f, 0, 'B');
            EXPECT_EQ(BIO_LWrite(&h.f, "ZZ", 2) == 0, r.canWrite);
            BIO_LClose(&h.f);
        }
        if (r.after != nullptr) {
            EXPECT_EQ(read(name), r.after);
        }
        if (!r.exists) {
            EXPECT_EQ(fs::status(p).permissions() & fs::perms::owner_all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

TEST_F(BioTest, OpenRefusesEmptyPathsAndNullHandles) {
    BioFile f;
    BIO_Init(&f);
    EXPECT_EQ(BIO_Open(&f, "", 'O', 'T'), -1);
    EXPECT_EQ(BIO_Open(&f, nullptr, 'O', 'T'), -1);
    EXPECT_EQ(BIO_Open(nullptr, path("x").c_str(), 'O', 'T'), -1);
    EXPECT_EQ(BIO_LOpen(&f, "", 'X', 'B'), -1);
    EXPECT_EQ(f.descriptor, -1);
    EXPECT_EQ(BIO_SHOpen(&f, nullptr, 'C', 'B', 0), -1);
    EXPECT_FALSE(fs::exists(path("x")));
    // A path longer than the path buffer is refused, not cut to another name.
    std::string longPath = dir + "/" + std::string(BIO_PATH_LEN, 'a');
    EXPECT_EQ(BIO_CompletePath(longPath.c_str()), nullptr);
    EXPECT_EQ(BIO_LOpen(&f, longPath.c_str(), 'X', 'B'), -1);
}

// Reading in 4096-byte pieces: the last piece, then (at an exact end) 0, then -1; after -1
// the stream reads again.
TEST_F(BioTest, ReadReportsTheEndOnlyAfterItWasReached) {
    struct Row {
        size_t size;
        std::vector<int> results;
    };
    const Row rows[] = {
        {5000, {4096, 904, -1, 0, -1}},
        {4096, {4096, 0, -1, 0, -1}},
        {0, {0, -1}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.size);
        write("r", std::string(r.size, 'x'));
        OpenedFile h;
        ASSERT_EQ(BIO_Open(&h.f, path("r").c_str(), 'I', 'B'), 0);
        std::vector<char> buf(4096);
        std::vector<int> got;
        for (size_t i = 0; i < r.results.size(); ++i)
            got.push_back(BIO_Read(&h.f, buf.data(), 4096));
        EXPECT_EQ(got, r.results);
    }
}

TEST_F(BioTest, GetLineDeliversLongLinesInPieces) {
    std::string longLine(300, 'L');
    write("lines", longLine + "\nshort\nlast");
    OpenedFile h;
    ASSERT_EQ(BIO_Open(&h.f, path("lines").c_str(), 'I', 'T'), 0);
    char buf[200];
    ASSERT_EQ(BIO_GetLine(&h.f, buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), std::string(199, 'L'));
    ASSERT_EQ(BIO_GetLine(&h.f, buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), std::string(101, 'L') + "\n");
    ASSERT_EQ(BIO_GetLine(&h.f, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "short\n");
    ASSERT_EQ(BIO_GetLine(&h.f, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(BIO_GetLine(&h.f, buf, sizeof buf), -1);
}

// Positioning letters on both kinds of handle; an unknown letter leaves the position alone.
TEST_F(BioTest, PositioningLetters) {
    write("p", "0123456789");
    struct Row {
        int64_t offset;
        char how;
        int64_t position; // expected position afterwards (-1: call fails)
    };
    const Row rows[] = {
        {4, 'A', 4}, {99, 'B', 0}, {-3, 'E', 10}, {2, 'R', 6}, {-1, 'R', 3}, {1, 'Q', -1},
    };
    OpenedFile s, d;
    ASSERT_EQ(BIO_Open(&s.f, path("p").c_str(), 'I', 'B'), 0);
    ASSERT_EQ(BIO_LOpen(&d.f, path("p").c_str(), 'I', 'B'), 0);
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.offset << r.how);
        ASSERT_EQ(BIO_SetPos(&s.f, 4, 'A'), 0);
        ASSERT_EQ(BIO_LSetPos(&d.f, 4, 'A'), 4);
        EXPECT_EQ(BIO_SetPos(&s.f, r.offset, r.how), r.position < 0 ? -1 : 0);
        EXPECT_EQ(BIO_LSetPos(&d.f, r.offset, r.how), r.position);
        int64_t expected = r.position < 0 ? 4 : r.position;
        EXPECT_EQ(BIO_GetPos(&s.f), expected);
        EXPECT_EQ(BIO_LGetPos(&d.f), expected);
    }
}

// Offsets and sizes beyond 4 GB are carried whole (the file is sparse).
TEST_F(BioTest, PositionsAndSizesAre64Bit) {
    const int64_t far = 5'000'000'000LL;
    OpenedFile h;
    ASSERT_EQ(BIO_LOpen(&h.f, path("big").c_str(), 'X', 'B'), 0);
    ASSERT_EQ(BIO_LSetPos(&h.f, far, 'A'), far);
    ASSERT_EQ(BIO_LWrite(&h.f, "end", 3), 0);
    EXPECT_EQ(BIO_LGetPos(&h.f), far + 3);
    EXPECT_EQ(BIO_LSetPos(&h.f, 0, 'E'), far + 3);
    BIO_LClose(&h.f);
    EXPECT_EQ(BIO_GetLength(path("big").c_str()), far + 3);

    ASSERT_EQ(BIO_Open(&h.f, path("big").c_str(), 'I', 'B'), 0);
    ASSERT_EQ(BIO_SetPos(&h.f, far, 'A'), 0);
    EXPECT_EQ(BIO_GetPos(&h.f), far);
    char buf[3];
    EXPECT_EQ(BIO_Read(&h.f, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "end");
}

TEST_F(BioTest, DescriptorReadsAndWritesAndReportsTheEnd) {
    OpenedFile h;
    ASSERT_EQ(BIO_LOpen(&h.f, path("d").c_str(), 'X', 'B'), 0);
    EXPECT_EQ(BIO_LWrite(&h.f, "hello", 5), 0);
    EXPECT_EQ(BIO_LCommit(&h.f), 0);
    BIO_LSetPos(&h.f, 0, 'B');
    char buf[16];
    EXPECT_EQ(BIO_LRead(&h.f, buf, sizeof buf), 5);
    EXPECT_EQ(BIO_LRead(&h.f, buf, sizeof buf), -1);
    EXPECT_EQ(BIO_LClose(&h.f), 0);
    EXPECT_EQ(h.f.descriptor, -1);
    EXPECT_EQ(BIO_LRead(&h.f, buf, 1), -1);
    EXPECT_EQ(BIO_LWrite(&h.f, "x", 1), -1);
}

// A commit that cannot make the data durable says so: here the descriptor is not open, or is a
// pipe, which cannot be synchronised.
TEST_F(BioTest, CommitReportsAFailedSync) {
    BioFile f;
    BIO_Init(&f);
    EXPECT_EQ(BIO_LCommit(&f), -1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    f.descriptor = fds[1];
    EXPECT_EQ(BIO_LCommit(&f), -1);
    BIO_LClose(&f);
    close(fds[0]);
}

// A byte-range lock excludes a second process until it is released; other ranges stay free.
TEST_F(BioTest, LockExcludesAnotherProcess) {
    write("counter", std::string(64, '0'));
    OpenedFile h;
    ASSERT_EQ(BIO_SHOpen(&h.f, path("counter").c_str(), 'C', 'B', 0), 0);
    ASSERT_EQ(BIO_LSetPos(&h.f, 0, 'A'), 0);
    ASSERT_EQ(BIO_LLock(&h.f, 12), 0);

    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        // Child: report 'E' when the range is held by the parent, 'F' when a disjoint range is
        // free, then wait in BIO_LLock and report 'A' once it was granted.
        BioFile c;
        BIO_Init(&c);
        char r = 'x';
        if (BIO_SHOpen(&c, path("counter").c_str(), 'U', 'B', 0) != 0) _exit(2);
        BIO_LSetPos(&c, 4, 'A');
        r = lockf(c.descriptor, F_TLOCK, 4) == -1 ? 'E' : 'e';
        (void)!::write(toParent[1], &r, 1);
        BIO_LSetPos(&c, 20, 'A');
        r = BIO_LLock(&c, 8) == 0 ? 'F' : 'f';
        BIO_LUnlock(&c, 8);
        (void)!::write(toParent[1], &r, 1);
        char go;
        if (::read(toChild[0], &go, 1) != 1) _exit(3);
        BIO_LSetPos(&c, 0, 'A');
        r = BIO_LLock(&c, 12) == 0 ? 'A' : 'a';
        (void)!::write(toParent[1], &r, 1);
        _exit(0);
    }
    char got[3] = {};
    ASSERT_EQ(::read(toParent[0], &got[0], 1), 1);
    ASSERT_EQ(::read(toParent[0], &got[1], 1), 1);
    EXPECT_EQ(got[0], 'E'); // excluded while the parent holds the range
    EXPECT_EQ(got[1], 'F'); // a range outside it is free
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    BIO_LSetPos(&h.f, 0, 'A');
    EXPECT_EQ(BIO_LUnlock(&h.f, 12), 0);
    ASSERT_EQ(::read(toParent[0], &got[2], 1), 1);
    EXPECT_EQ(got[2], 'A'); // the waiting lock is granted after the release
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

TEST_F(BioTest, FileServicesExistLengthDeleteMkdir) {
    write("a", "12345");
    EXPECT_EQ(BIO_FileExist(path("a").c_str()), 1);
    EXPECT_EQ(BIO_FileExist(path("none").c_str()), 0);
    EXPECT_EQ(BIO_GetLength(path("a").c_str()), 5);
    EXPECT_EQ(BIO_GetLength(path("none").c_str()), -1);
    EXPECT_EQ(BIO_Mkdir(path("sub").c_str()), 0);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(path("sub")).permissions() & fs::perms::all, fs::perms(0755 & ~mask));
    EXPECT_EQ(BIO_Mkdir(path("sub").c_str()), -1);
    EXPECT_EQ(BIO_Delete(path("a").c_str()), 0);
    EXPECT_EQ(BIO_Delete(path("a").c_str()), -1);
    EXPECT_EQ(BIO_FileExist(path("a").c_str()), 0);
}

// The date text equals the standard C library's form of the same local time.
TEST_F(BioTest, GetDateGivesTheStandardDateText) {
    write("d", "x");
    const time_t stamps[] = {1734599100, 951782400, 1704067199}; // 2024-12-19, leap day, eve
    for (time_t when : stamps) {
        SCOPED_TRACE(when);
        struct utimbuf times = {when, when};
        ASSERT_EQ(utime(path("d").c_str(), &times), 0);
        char got[32];
        ASSERT_EQ(BIO_GetDate(path("d").c_str(), got), 0);
        char expected[32];
        ctime_r(&when, expected);
        expected[24] = '\0';
        EXPECT_STREQ(got, expected);
    }
    char got[32];
    EXPECT_EQ(BIO_GetDate(path("none").c_str(), got), -1);
}

// A move replaces an existing target in one step: a failing move never costs the target.
// The file that the last descriptor's close frees, where that close ran, and how big it was.
struct AsideClose {
    std::mutex lock;
    std::condition_variable done;
    bool closed = false;
    std::thread::id thread;
    off_t size = 0;
} aside;

// A large file deleted aside loses its name at once and is freed by a close on a thread of
// its own; a small one is freed in the caller's time; a missing one is -1.
TEST_F(BioTest, DeleteAsideFreesALargeFileOnAThreadOfItsOwn) {
    BIO_SetAsideCloseHook([](int fd) {
        struct stat st {};
        fstat(fd, &st);
        ::close(fd);
        std::lock_guard<std::mutex> hold(aside.lock);
        aside.closed = true;
        aside.thread = std::this_thread::get_id();
        aside.size = st.st_size;
        aside.done.notify_all();
    });
    std::string small = dir + "/small", large = dir + "/large";
    std::ofstream(small) << "a few bytes";
    {
        std::ofstream out(large, std::ios::binary);
        std::string block(1 << 20, 'x');
        for (int i = 0; i < 3; ++i)
            out << block;
    }
    EXPECT_EQ(BIO_DeleteAside(small.c_str()), 0);
    EXPECT_FALSE(fs::exists(small));
    EXPECT_FALSE(aside.closed) << "a small file is freed on the spot";
    EXPECT_EQ(BIO_DeleteAside(large.c_str()), 0);
    EXPECT_FALSE(fs::exists(large));
    {
        std::unique_lock<std::mutex> hold(aside.lock);
        ASSERT_TRUE(aside.done.wait_for(hold, std::chrono::seconds(60), [] { return aside.closed; }));
    }
    EXPECT_NE(aside.thread, std::this_thread::get_id());
    EXPECT_EQ(aside.size, 3 << 20);
    EXPECT_EQ(BIO_DeleteAside(large.c_str()), -1);
    EXPECT_EQ(BIO_DeleteAside(""), -1);
    BIO_SetAsideCloseHook(nullptr);
}

TEST_F(BioTest, RenameReplacesTheTargetAtomically) {
    write("old", "new content");
    write("target", "previous");
    EXPECT_EQ(BIO_Rename(path("old").c_str(), path("target").c_str()), 0);
    EXPECT_EQ(read("target"), "new content");
    EXPECT_FALSE(fs::exists(path("old")));

    EXPECT_EQ(BIO_Rename(path("missing").c_str(), path("target").c_str()), -1);
    EXPECT_EQ(read("target"), "new content");

    // Backslashes count as slashes.
    fs::create_directory(path("sub"));
    write("sub/x", "X");
    std::string from = dir + "\\sub\\x";
    EXPECT_EQ(BIO_Rename(from.c_str(), path("y").c_str()), 0);
    EXPECT_EQ(read("y"), "X");
}

TEST_F(BioTest, RenameAcrossFileSystemsCopiesBesideTheTargetThenRenames) {
    char tmpl[] = "/dev/shm/bio_test_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no second file system";
    std::string other = tmpl;
    struct stat a, b;
    stat(other.c_str(), &a);
    stat(dir.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "no second file system";
    }
    std::string source = other + "/src";
    std::ofstream(source, std::ios::binary) << std::string(10000, 'q');
    chmod(source.c_str(), 0640);
    write("target", "previous");
    EXPECT_EQ(BIO_Rename(source.c_str(), path("target").c_str()), 0);
    EXPECT_EQ(read("target"), std::string(10000, 'q'));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(fs::status(path("target")).permissions() & fs::perms::all, fs::perms(0640));
    // No temporary file is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A source that cannot be copied (a pipe) leaves both entries as they were.
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    EXPECT_EQ(BIO_Rename(source.c_str(), path("target").c_str()), -1);
    EXPECT_EQ(read("target"), std::string(10000, 'q'));
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(other);
}

TEST_F(BioTest, CopyReportsTheFailingStep) {
    write("src", std::string(10000, 's') + "tail");
    EXPECT_EQ(BIO_Copy(path("src").c_str(), path("dst").c_str()), 0);
    EXPECT_EQ(read("dst"), read("src"));
    EXPECT_EQ(BIO_Copy(path("missing").c_str(), path("dst2").c_str()), -1);
    EXPECT_FALSE(fs::exists(path("dst2")));
    EXPECT_EQ(BIO_Copy(path("src").c_str(), path("nodir/dst").c_str()), -2);
    // Reading a directory fails after the open: a read error.
    fs::create_directory(path("adir"));
    EXPECT_EQ(BIO_Copy(path("adir").c_str(), path("dst3").c_str()), -3);
}

// Temporary names: the form, and with check the file reserved exclusively for the caller.
TEST_F(BioTest, TmpFileNamesAreUnpredictableAndReserved) {
    const std::regex form("/[A-Z]{12}\\.TMP");
    char *name = BIO_TmpFile("/nonexistent/dir", 0);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(std::regex_match(std::string(name).substr(16), form)) << name;
    EXPECT_EQ(std::string(name).substr(0, 16), "/nonexistent/dir");
    MEM_Free(name);

    std::set<std::string> seen;
    for (const std::string &d : {dir, dir + "/"}) {
        for (int i = 0; i < 20; ++i) {
            char *n = BIO_TmpFile(d.c_str(), 1);
            ASSERT_NE(n, nullptr);
            std::string s(n);
            MEM_Free(n);
            EXPECT_TRUE(std::regex_match(s.substr(dir.size()), form)) << s;
            EXPECT_TRUE(seen.insert(s).second) << "repeated " << s;
            struct stat st;
            ASSERT_EQ(lstat(s.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_size, 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    EXPECT_EQ(BIO_TmpFile(path("missing").c_str(), 1), nullptr);
}

// Regular files only, filtered, skipped and limited, in the order the file system gives them.
TEST_F(BioTest, GetDirectoryListsRegularFilesInFileSystemOrder) {
    for (const char *n : {"f1.txt", "f2.txt", "f3.log", "f4.txt", "f5.txt"})
        write(n, n);
    fs::create_directory(path("subdir"));
    std::vector<std::string> order; // what the file system returns, regular .txt files only
    DIR *d = opendir(dir.c_str());
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.substr(n.size() - 4) == ".txt") order.push_back(n);
    }
    closedir(d);
    auto txt = [](const char *n) {
        size_t l = std::strlen(n);
        return l > 4 && std::strcmp(n + l - 4, ".txt") == 0 ? 1 : 0;
    };
    BioDirEntry table[10];
    std::memset(table, 0, sizeof table);
    ASSERT_EQ(BIO_GetDirectory(dir.c_str(), table, 2, 1, +txt), 2);
    EXPECT_EQ(std::string(table[0].name), order[1]);
    EXPECT_EQ(std::string(table[1].name), order[2]);
    EXPECT_EQ(table[2].name[0], '\0');
    EXPECT_STREQ(table[0].size, "000000006");

    struct utimbuf times = {1734599100, 1734599100};
    utime(path(order[0]).c_str(), &times);
    ASSERT_EQ(BIO_GetDirectory(dir.c_str(), table, 1, 0, +txt), 1);
    time_t when = 1734599100;
    struct tm tm;
    localtime_r(&when, &tm);
    char expected[16];
    strftime(expected, sizeof expected, "%Y%m%d%H%M", &tm);
    EXPECT_STREQ(table[0].mtime, expected);

    EXPECT_EQ(BIO_GetDirectory(dir.c_str(), table, 10, 0, nullptr), 5);
    fs::create_directory(path("empty"));
    EXPECT_EQ(BIO_GetDirectory(path("empty").c_str(), table, 3, 0, nullptr), 0);
    EXPECT_EQ(BIO_GetDirectory(path("missing").c_str(), table, 3, 0, nullptr), 0);
}

TEST_F(BioTest, FindFileSearchesDepthFirstAndNeverEntersDotOrLinkedDirectories) {
    fs::create_directories(path("sub/deeper"));
    fs::create_directories(path(".hidden"));
    write("other.txt", "");
    write("sub/note", "");
    write("sub/report.pdf", "");
    write(".hidden/reply", "");
    const char *found = BIO_FindFile(dir.c_str(), "rep");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), path("sub/report.pdf"));
    EXPECT_EQ(str(BIO_FindFile((dir + "/").c_str(), "rep")), path("sub/report.pdf"));

    // Case counts; files beginning with '.' match, directories beginning with '.' are not entered.
    EXPECT_EQ(BIO_FindFile(dir.c_str(), "REP"), nullptr);
    EXPECT_EQ(BIO_FindFile(dir.c_str(), "reply"), nullptr);
    EXPECT_EQ(BIO_FindFile(dir.c_str(), ""), nullptr);
    EXPECT_EQ(BIO_FindFile(dir.c_str(), nullptr), nullptr);

    // A link back to the top would loop for ever if followed; links to directories are not
    // entered, while a link to a regular file counts as that file.
    fs::create_directory_symlink(dir, path("sub/deeper/loop"));
    fs::create_directory_symlink(path(".hidden"), path("visible"));
    EXPECT_EQ(BIO_FindFile(dir.c_str(), "reply"), nullptr);
    EXPECT_EQ(BIO_FindFile(dir.c_str(), "zzz"), nullptr);
    fs::create_symlink(path("sub/note"), path("sub/deeper/linked-file"));
    EXPECT_EQ(str(BIO_FindFile(dir.c_str(), "linked")), path("sub/deeper/linked-file"));
}

TEST_F(BioTest, SymlinkAndSymUnlinkByKindOfEntry) {
    write("file", "data");
    write("file2", "data2");
    fs::create_directory(path("adir"));
    mkfifo(path("fifo").c_str(), 0600);
    struct Row {
        const char *target;
        const char *link;
        int rc;
    };
    const Row links[] = {
        {"file", "l1", 0},     // new link
        {"file2", "l1", 0},    // replaces the existing link to a regular file
        {"missing", "l2", -1}, // target cannot be examined
        {"adir", "l3", -2},    // target is not a regular file
        {"file", "adir", -1},  // a directory is never removed: the name stays taken
        {"file", "fifo", -1},  // nor a pipe
    };
    for (const Row &r : links) {
        SCOPED_TRACE(r.link);
        EXPECT_EQ(BIO_Symlink(path(r.target).c_str(), path(r.link).c_str()), r.rc);
    }
    EXPECT_EQ(read("l1"), "data2");
    EXPECT_TRUE(fs::is_directory(path("adir")));

    fs::create_directory_symlink(path("adir"), path("dirlink"));
    const Row unlinks[] = {{nullptr, "l1", 0},
                           {nullptr, "missing", -1},
                           {nullptr, "dirlink", -2},
                           {nullptr, "fifo", -2}};
    for (const Row &r : unlinks) {
        SCOPED_TRACE(r.link);
        EXPECT_EQ(BIO_SymUnlink(path(r.link).c_str()), r.rc);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("l1"))));
    EXPECT_EQ(read("file2"), "data2"); // the link went, not its target
}

} // namespace
