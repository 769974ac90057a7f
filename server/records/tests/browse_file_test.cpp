// Browse file: entry layout and numbering, cut terms, reads out of range, a file left by an
// earlier run, a partial entry at the end, and one file per process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/browse_file.h"

namespace {

namespace fs = std::filesystem;

struct Buf {
    DataBuffer b{0, 0, nullptr};
    explicit Buf(const std::string &s = "") {
        if (!s.empty()) MEM_DataMove(&b, static_cast<uint32_t>(s.size()), s.data());
    }
    ~Buf() { MEM_DataFree(&b); }
    std::string str() const { return b.data ? std::string(b.data, b.length) : std::string(); }
};

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One entry as the file holds it.
std::string entryBytes(const std::string &code, const std::string &term, int32_t id) {
    std::string e(TMP_ENTRY_SIZE, '\0');
    e.replace(0, code.size(), code);
    e[3] = static_cast<char>(term.size());
    MEM_PutFW(&e[4], id);
    e.replace(8, term.size(), term);
    return e;
}

class BrowseFile : public ::testing::Test {
protected:
    std::string dir, base;
    int paramSet = 0, savedSet = 0;

    void SetUp() override {
        char tmpl[] = "/tmp/kvtmp-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        base = dir + "/scan.tmp";
        configure("TempIndex=" + base);
    }
    void TearDown() override {
        TMP_CloseIndex();
        COMM.config_set = savedSet;
        if (paramSet > 0) PAR_FreeMem(paramSet);
        fs::remove_all(dir);
    }
    void configure(const std::string &line) {
        TMP_CloseIndex();
        if (paramSet > 0) {
            COMM.config_set = savedSet;
            PAR_FreeMem(paramSet);
        }
        std::string cfg = dir + "/test.cfg";
        std::ofstream(cfg) << "(Files)\n" << line << "\n";
        paramSet = PAR_ReadFile(cfg.c_str(), 0);
        ASSERT_GT(paramSet, 0);
        savedSet = COMM.config_set;
        COMM.config_set = paramSet;
    }
    std::string ownPath() const { return base + "." + std::to_string(getpid()); }
    int32_t put(const std::string &term, const char *code, const int32_t *id) {
        Buf t(term);
        int32_t number = -7;
        EXPECT_EQ(TMP_PutIndex(&t.b, id, code, &number), 0);
        return number;
    }
};

TEST_F(BrowseFile, NumberingAndEntryLayout) {
    ASSERT_EQ(TMP_OpenIndex(), 0);
    EXPECT_EQ(std::string(TMP_FilePath()), ownPath());
    EXPECT_EQ(fs::file_size(ownPath()), 0u);
    for (int32_t i = 1; i <= 10; ++i) {
        int32_t id = 1000 + i;
        EXPECT_EQ(put("TERM " + std::to_string(i), "TIT", &id), i);
    }
    std::string file = readFile(ownPath());
    ASSERT_EQ(file.size(), 1360u);
    // The tenth entry starts at byte 1224.
    EXPECT_EQ(file.substr(1224), entryBytes("TIT", "TERM 10", 1010));
    EXPECT_EQ(file.substr(1224, 12), std::string("TIT\x07\x00\x00\x03\xF2TERM", 12));

    // Entries are reached directly, in any order.
    Buf term;
    int32_t id = 0;
    char code[4] = "xxx";
    ASSERT_EQ(TMP_GetIndex(&term.b, &id, code, 3), 0);
    EXPECT_EQ(term.str(), "TERM 3");
    EXPECT_EQ(id, 1003);
    EXPECT_STREQ(code, "TIT");
    ASSERT_EQ(TMP_GetIndex(&term.b, nullptr, nullptr, 10), 0);
    EXPECT_EQ(term.str(), "TERM 10");

    // Closing deletes the file; a closed file neither takes nor gives entries.
    EXPECT_EQ(TMP_CloseIndex(), 0);
    EXPECT_FALSE(fs::exists(ownPath()));
    EXPECT_STREQ(TMP_FilePath(), "");
    Buf t("x");
    int32_t number = 5;
    EXPECT_EQ(TMP_PutIndex(&t.b, nullptr, nullptr, &number), -1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(TMP_GetIndex(&term.b, nullptr, nullptr, 1), -1);
    EXPECT_EQ(TMP_CloseIndex(), 0);
}

TEST_F(BrowseFile, EntriesReadBackTable) {
    ASSERT_EQ(TMP_OpenIndex(), 0);
    int32_t mark = -42, big = 16777215;
    struct Row {
        const char *what;
        std::string term;
        const char *code;
        const int32_t *id;
        std::string termBack; // also the caller's term after the write
        std::string codeBack; // three bytes
        int32_t idBack;
    } rows[] = {
        {"term of 200 bytes", std::string(200, 'a'), "AUT", &big, std::string(128, 'a'), "AUT",
         16777215},
        {"term of exactly 128", std::string(128, 'b'), "AUT", &big, std::string(128, 'b'), "AUT",
         16777215},
        {"no code and no id", "Paris", nullptr, nullptr, "Paris", std::string(3, '\0'), 0},
        {"empty term", "", "SUB", &mark, "", "SUB", -42},
        {"term with zero bytes", std::string("a\0b", 3), "KEY", &big, std::string("a\0b", 3), "KEY",
         16777215},
    };
    for (const Row &r : rows) {
        Buf t(r.term);
        int32_t number = 0;
        ASSERT_EQ(TMP_PutIndex(&t.b, r.id, r.code, &number), 0) << r.what;
        EXPECT_EQ(t.str(), r.termBack) << r.what;
        Buf back("previous");
        int32_t id = 99;
        char code[4] = "zzz";
        ASSERT_EQ(TMP_GetIndex(&back.b, &id, code, number), 0) << r.what;
        EXPECT_EQ(back.str(), r.termBack) << r.what;
        EXPECT_EQ(std::string(code, 3), r.codeBack) << r.what;
        EXPECT_EQ(code[3], '\0') << r.what;
        EXPECT_EQ(id, r.idBack) << r.what;
    }
    // A null term stores an empty one; the read grows a term buffer that is too small.
    int32_t number = 0;
    ASSERT_EQ(TMP_PutIndex(nullptr, nullptr, "TIT", &number), 0);
    Buf small;
    ASSERT_EQ(TMP_GetIndex(&small.b, nullptr, nullptr, 1), 0);
    EXPECT_EQ(small.str(), std::string(128, 'a'));
    EXPECT_GE(small.b.size, 128u);
}

// A page shown again reaches the same terms: an entry equal to one already written gets its
// number again and the file stays as it is; an entry that differs in any part is new.
TEST_F(BrowseFile, EqualEntriesAreWrittenOnce) {
    ASSERT_EQ(TMP_OpenIndex(), 0);
    int32_t id = 4, other = 5;
    for (int page = 0; page < 50; ++page) {
        EXPECT_EQ(put("SMITH, JOHN", "AUT", &id), 1);
        EXPECT_EQ(put("ROCKS", "SUB", nullptr), 2);
    }
    EXPECT_EQ(fs::file_size(ownPath()), 2u * TMP_ENTRY_SIZE);
    EXPECT_EQ(put("SMITH, JOHN", "AUT", &other), 3) << "another record";
    EXPECT_EQ(put("SMITH, JOHN", "TIT", &id), 4) << "another index";
    EXPECT_EQ(put("SMITH, JOH", "AUT", &id), 5) << "another term";
    EXPECT_EQ(put(std::string(200, 'x'), "AUT", &id), 6);
    EXPECT_EQ(put(std::string(130, 'x'), "AUT", &id), 6) << "equal once cut to 128";
    EXPECT_EQ(put("SMITH, JOHN", "AUT", &id), 1);
    EXPECT_EQ(fs::file_size(ownPath()), 6u * TMP_ENTRY_SIZE);
    // A file opened anew numbers its entries afresh.
    TMP_CloseIndex();
    ASSERT_EQ(TMP_OpenIndex(), 0);
    EXPECT_EQ(put("ROCKS", "SUB", nullptr), 1);
}

TEST_F(BrowseFile, ReadsOutOfRange) {
    ASSERT_EQ(TMP_OpenIndex(), 0);
    put("one", "TIT", nullptr);
    put("two", "TIT", nullptr);
    for (int32_t n : {0, -1, 3, 1000}) {
        Buf term("left over");
        int32_t id = 77;
        EXPECT_EQ(TMP_GetIndex(&term.b, &id, nullptr, n), -1) << n;
        EXPECT_EQ(term.b.length, 0u) << n;
        EXPECT_EQ(id, 77) << n;
    }
    EXPECT_EQ(TMP_GetIndex(nullptr, nullptr, nullptr, 1), -1);
}

TEST_F(BrowseFile, FileOfAnEarlierRunAndPartialEntry) {
    // Two entries left by an earlier run of this process's name: used unchanged.
    std::string earlier = entryBytes("TIT", "old one", 1) + entryBytes("AUT", "old two", 2);
    std::ofstream(ownPath(), std::ios::binary) << earlier;
    ASSERT_EQ(TMP_OpenIndex(), 0);
    EXPECT_EQ(TMP_OpenIndex(), 0); // open already: kept
    int32_t id = 3;
    EXPECT_EQ(put("new", "SUB", &id), 3);
    Buf term;
    ASSERT_EQ(TMP_GetIndex(&term.b, nullptr, nullptr, 2), 0);
    EXPECT_EQ(term.str(), "old two");
    EXPECT_EQ(readFile(ownPath()).substr(0, 272), earlier);
    TMP_CloseIndex();

    // A partial entry at the end (a short write): the next entry starts at the next boundary
    // and reads back under its own number.
    std::ofstream(ownPath(), std::ios::binary) << entryBytes("TIT", "whole", 1) << "half";
    ASSERT_EQ(TMP_OpenIndex(), 0);
    id = 9;
    EXPECT_EQ(put("after", "AUT", &id), 3);
    EXPECT_EQ(put("next", "AUT", &id), 4);
    ASSERT_EQ(TMP_GetIndex(&term.b, &id, nullptr, 3), 0);
    EXPECT_EQ(term.str(), "after");
    EXPECT_EQ(id, 9);
    ASSERT_EQ(TMP_GetIndex(&term.b, nullptr, nullptr, 4), 0);
    EXPECT_EQ(term.str(), "next");
}

TEST_F(BrowseFile, NamesFromTheConfiguration) {
    // Without TempIndex the name is ../temp/scanlst.tmp of the working directory.
    configure("SetFile=unused");
    fs::create_directories(dir + "/temp");
    fs::create_directories(dir + "/bin");
    std::string cwd = fs::current_path();
    ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
    int rc = TMP_OpenIndex();
    std::string path = TMP_FilePath();
    bool created = fs::exists(dir + "/temp/scanlst.tmp." + std::to_string(getpid()));
    TMP_CloseIndex();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(path, "../temp/scanlst.tmp." + std::to_string(getpid()));
    EXPECT_TRUE(created);

    // A name that does not fit the handle with its process suffix is refused, as is a
    // directory that does not exist.
    configure("TempIndex=" + dir + "/" + std::string(100, 'n'));
    EXPECT_EQ(TMP_OpenIndex(), -1);
    configure("TempIndex=" + dir + "/missing/scan.tmp");
    EXPECT_EQ(TMP_OpenIndex(), -1);
}

TEST_F(BrowseFile, EachProcessHasItsOwnFile) {
    ASSERT_EQ(TMP_OpenIndex(), 0);
    put("parent one", "TIT", nullptr);
    put("parent two", "TIT", nullptr);

    // Another program with the same configuration numbers its own entries from 1 (a forked
    // child stands for it: it lets go of the inherited handle and opens a file of its own).
    auto inChild = [](auto body) {
        pid_t child = fork();
        if (child == 0) _exit(body());
        int status = -1;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string parentPath = ownPath();
    EXPECT_EQ(inChild([&] {
                  if (TMP_OpenIndex() != 0) return 1;
                  if (std::string(TMP_FilePath()) == parentPath) return 2;
                  Buf t("child");
                  int32_t number = 0;
                  if (TMP_PutIndex(&t.b, nullptr, "AUT", &number) != 0 || number != 1) return 3;
                  if (TMP_GetIndex(&t.b, nullptr, nullptr, 2) != -1) return 4;
                  TMP_CloseIndex();
                  return 0;
              }),
              0);
    // A child that only ends closes nothing of the parent's.
    EXPECT_EQ(inChild([] {
                  TMP_CloseIndex();
                  return std::string(TMP_FilePath()).empty() ? 0 : 1;
              }),
              0);

    // The parent's file is untouched, and the child has removed its own.
    EXPECT_EQ(fs::file_size(ownPath()), 2u * TMP_ENTRY_SIZE);
    Buf term;
    ASSERT_EQ(TMP_GetIndex(&term.b, nullptr, nullptr, 2), 0);
    EXPECT_EQ(term.str(), "parent two");
    EXPECT_EQ(put("parent three", "TIT", nullptr), 3);
    int files = 0;
    for (const auto &e : fs::directory_iterator(dir))
        files += e.path().filename().string().rfind("scan.tmp.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1);
}

} // namespace
