// Configuration files: reading, lookups, changes and writing back.
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/par_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string str(const char *p) {
    return p != nullptr ? p : "(null)";
}

using Listing = std::vector<std::pair<std::string, std::string>>;

Listing listOf(ParamSet set, const char *section) {
    ParamList list;
    list.section = section;
    EXPECT_EQ(PAR_GetList(set, &list), 0);
    Listing out;
    for (ParamEntry *e = list.first; e != nullptr; e = e->next)
        out.emplace_back(e->name, str(e->value));
    PAR_FreeList(&list);
    return out;
}

// Everything a set holds: the top level, then each section's entries.
Listing wholeSet(ParamSet set) {
    Listing all = listOf(set, nullptr);
    Listing top = all;
    for (const auto &entry : top) {
        if (entry.second != "(null)") continue;
        for (const auto &e : listOf(set, entry.first.c_str()))
            all.emplace_back(entry.first + "/" + e.first, e.second);
    }
    return all;
}

class ParTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/par_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        MEM_TestFailAlloc(0);
        for (int set = 1; set <= 20; ++set)
            PAR_FreeMem(set);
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
    // Loads text as a parameter file and returns its set.
    ParamSet load(const std::string &text) {
        write("in.cfg", text);
        ParamSet set = PAR_ReadFile(path("in.cfg").c_str(), 0);
        EXPECT_GE(set, 3);
        return set;
    }
    // Writes set to a file, reads it back and returns the new set.
    ParamSet writeAndReload(ParamSet set, const std::string &name = "out.cfg") {
        EXPECT_EQ(PAR_WriteFile(set, path(name).c_str()), 0);
        ParamSet again = PAR_ReadFile(path(name).c_str(), 0);
        EXPECT_GE(again, 3);
        return again;
    }
    std::string dir;
};

// The line syntax: comments, escapes, blanks, control bytes, headings and name limits.
TEST_F(ParTest, LineSyntax) {
    const std::string name50(50, 'A');
    struct Row {
        std::string text;
        const char *section;
        std::string key;
        const char *value; // null: the key is not there
    };
    const Row rows[] = {
        {"(Limits)\nMaxRecords = 7000  * more than default", "limits", "MAXRECORDS", "7000"},
        {"Path = /data/a\\*b", nullptr, "Path", "/data/a*b"},
        {"Text = 50% off", nullptr, "Text", "50% off"},
        {"Mail = a=b", nullptr, "mail", "a=b"},
        {"Host\t= server", nullptr, "Host", ""},
        {"(  Files  )\nX = 1", "FILES", "X", "1"},
        {"(Files\nX = 1", "Files", "X", "1"},
        {"(S) text after the heading\nK = v", "S", "K", "v"},
        {"* comment\n   \n  K = v  \n", nullptr, "K", "v"},
        {"*K = v", nullptr, "K", nullptr},
        {"\\(K = v", nullptr, "(K", "v"},
        {"\\*K = v", nullptr, "*K", "v"},
        {"K = a\\\\*b", nullptr, "K", "a\\*b"},
        {"K = a\\**b", nullptr, "K", "a*"},
        {"K = v1\r\nL = v2\r\n", nullptr, "K", "v1"},
        {"K =", nullptr, "K", ""},
        {"K", nullptr, "K", ""},
        {"= v", nullptr, "", "v"},
        {"K = ==x", nullptr, "K", "==x"},
        {name50 + "AAAAAAAAAA=v", nullptr, name50, "AAAAAAAAAA=v"},
        {name50 + "= v", nullptr, name50, "v"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        ParamSet set = load(r.text);
        int n = 1;
        const char *got = PAR_GetParm(set, r.section, r.key.c_str(), &n);
        EXPECT_EQ(str(got), str(r.value));
        EXPECT_STREQ(PAR_GetString(set, r.section, r.key.c_str()), r.value ? r.value : "");
        PAR_FreeMem(set);
    }
}

TEST_F(ParTest, NumbersAndCharacters) {
    ParamSet set = load("(L)\nN =  -42abc\nBig = 5000000000\nC = yes\nP = +7\n");
    EXPECT_EQ(PAR_GetInt(set, "L", "N"), -42);
    EXPECT_EQ(PAR_GetInt(set, "L", "P"), 7);
    EXPECT_EQ(PAR_GetLong(set, "L", "Big"), 5000000000L);
    EXPECT_EQ(PAR_GetChar(set, "L", "C"), 'y');
    EXPECT_EQ(PAR_GetInt(set, "L", "none"), 0);
    EXPECT_EQ(PAR_GetLong(set, "none", "N"), 0);
    EXPECT_EQ(PAR_GetChar(set, "L", "none"), 0);
}

// Repeated keys: value 1 is the last one read; listing and writing keep the file's order.
TEST_F(ParTest, RepeatedKeys) {
    ParamSet set = load("(Net)\nPort = 1\nPort = 2\nHost = h\nport = 3\n");
    EXPECT_STREQ(PAR_GetString(set, "Net", "Port"), "3");
    int n = 0;
    std::vector<std::string> values;
    while (const char *v = PAR_GetNext(set, "Net", "Port", &n))
        values.push_back(v);
    EXPECT_EQ(values, (std::vector<std::string>{"3", "2", "1"}));
    n = 0;
    EXPECT_STREQ(PAR_GetParm(set, "Net", "Port", &n), "3");
    EXPECT_EQ(n, 1);
    n = 4;
    EXPECT_EQ(PAR_GetParm(set, "Net", "Port", &n), nullptr);
    EXPECT_EQ(listOf(set, "Net"),
              (Listing{{"Host", "h"}, {"Port", "1"}, {"Port", "2"}, {"Port", "3"}}));
    ASSERT_EQ(PAR_WriteFile(set, path("out.cfg").c_str()), 0);
    EXPECT_EQ(read("out.cfg"), "\n(Net)\nHost=h\nPort=1\nPort=2\nPort=3\n");
}

// A heading repeated further down continues its section; keys above the first heading belong
// to the top level and come back as top-level keys after writing.
TEST_F(ParTest, SectionsContinueAndTopLevelKeysStayKeys) {
    ParamSet set = load("Top = 1\nAlso = 2\n(A)\nx = 1\n(B)\ny = 2\n(a)\nz = 3\n");
    EXPECT_STREQ(PAR_GetString(set, "A", "x"), "1");
    EXPECT_STREQ(PAR_GetString(set, "A", "z"), "3");
    EXPECT_STREQ(PAR_GetString(set, nullptr, "Top"), "1");
    EXPECT_STREQ(PAR_GetString(set, nullptr, "A"), ""); // a section, not a key
    EXPECT_EQ(PAR_GetString(set, "Top", "x")[0], '\0');
    EXPECT_EQ(listOf(set, nullptr),
              (Listing{{"A", "(null)"}, {"Also", "2"}, {"B", "(null)"}, {"Top", "1"}}));
    ParamSet again = writeAndReload(set);
    EXPECT_EQ(read("out.cfg"), "Also=2\nTop=1\n\n(A)\nx=1\nz=3\n\n(B)\ny=2\n");
    EXPECT_STREQ(PAR_GetString(again, nullptr, "Top"), "1");
    EXPECT_EQ(wholeSet(again), wholeSet(set));
}

TEST_F(ParTest, SetsHandedOutAndMissing) {
    EXPECT_STREQ(PAR_GetString(1, "A", "x"), "");
    EXPECT_STREQ(PAR_GetString(7, "A", "x"), "");
    EXPECT_STREQ(PAR_GetString(99, "A", "x"), "");
    int n = 1;
    EXPECT_EQ(PAR_GetParm(7, "A", "x", &n), nullptr);
    EXPECT_EQ(listOf(7, nullptr), Listing{});
    EXPECT_EQ(PAR_AddParm(7, "A", "x", "1"), -5);
    EXPECT_EQ(PAR_ChgParm(7, "A", "x", "1", 1), -5);
    EXPECT_EQ(PAR_DelParm(7, "A", "x", 1), -5);
    EXPECT_EQ(PAR_WriteFile(7, path("w").c_str()), -5);
    EXPECT_EQ(PAR_MemSize(7), 0u);

    EXPECT_EQ(PAR_ReadFile(path("missing.cfg").c_str(), 0), -1);
    write("a.cfg", "(S)\nk = v\n");
    std::vector<ParamSet> sets;
    for (int i = 0; i < 18; ++i)
        sets.push_back(PAR_ReadFile(path("a.cfg").c_str(), 0));
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(sets[i], 3 + i);
    EXPECT_EQ(PAR_ReadFile(path("a.cfg").c_str(), 0), -5);
    EXPECT_EQ(PAR_FreeMem(5), 5);
    EXPECT_STREQ(PAR_GetString(5, "S", "k"), "");
    EXPECT_EQ(PAR_ReadFile(path("a.cfg").c_str(), 0), 5);
    EXPECT_STREQ(PAR_GetString(5, "S", "k"), "v");
}

// Memory is counted by 500-byte chunks; a read that runs out of memory hands out no set.
TEST_F(ParTest, MemoryCountedByChunksAndExhaustionHandsOutNoSet) {
    std::string text = "(S)\n";
    for (int i = 0; i < 60; ++i)
        text += "Key" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
    write("big.cfg", text);
    ParamSet set = PAR_ReadFile(path("big.cfg").c_str(), 0);
    ASSERT_EQ(set, 3);
    size_t size = PAR_MemSize(set);
    EXPECT_GT(size, 508u * 5);
    EXPECT_EQ(size % 508, 0u);
    PAR_FreeMem(set);
    EXPECT_EQ(PAR_MemSize(set), 0u);

    int failures = 0;
    for (int nth = 1; nth < 100; ++nth) {
        MEM_TestFailAlloc(nth);
        int rc = PAR_ReadFile(path("big.cfg").c_str(), 0);
        MEM_TestFailAlloc(0);
        if (rc == 3) break;
        ++failures;
        EXPECT_EQ(rc, -6);
        EXPECT_EQ(PAR_MemSize(3), 0u);
    }
    EXPECT_GT(failures, 4);
    EXPECT_STREQ(PAR_GetString(3, "S", "Key59"), "value 59");
}

TEST_F(ParTest, WritingAnEmptySetLeavesTheFileUntouched) {
    ParamSet set = load("* nothing but comments\n\n");
    write("keep.cfg", "keep");
    EXPECT_EQ(PAR_WriteFile(set, path("keep.cfg").c_str()), 0);
    EXPECT_EQ(read("keep.cfg"), "keep");
}

TEST_F(ParTest, ChangesAddsAndDeletes) {
    ParamSet set = load("(S)\nK = 1\nK = 2\nK = 3\n");
    // Changing what does not exist changes nothing; putting it adds it.
    EXPECT_EQ(PAR_ChgParm(set, "S", "New", "x", 1), 0);
    EXPECT_STREQ(PAR_GetString(set, "S", "New"), "");
    EXPECT_EQ(PAR_ChgParm(set, "S", "K", "x", 9), 0);
    EXPECT_EQ(PAR_PutParm(set, "S", "New", "x"), 0);
    EXPECT_STREQ(PAR_GetString(set, "S", "New"), "x");
    EXPECT_EQ(PAR_PutParm(set, "S", "New", "y"), 0);
    EXPECT_EQ(listOf(set, "S"), (Listing{{"K", "1"}, {"K", "2"}, {"K", "3"}, {"New", "y"}}));

    // Values by number (1 = newest): replace, empty, remove; value 1 is never removed.
    EXPECT_EQ(PAR_ChgParm(set, "S", "K", " two ", 2), 0);
    EXPECT_EQ(PAR_ChgParm(set, "S", "K", "   ", 3), 0);
    EXPECT_EQ(listOf(set, "S"), (Listing{{"K", "(null)"}, {"K", "two"}, {"K", "3"}, {"New", "y"}}));
    EXPECT_EQ(PAR_ChgParm(set, "S", "K", nullptr, 2), 0);
    EXPECT_EQ(PAR_ChgParm(set, "S", "K", nullptr, 1), 0);
    EXPECT_EQ(listOf(set, "S"), (Listing{{"K", "(null)"}, {"K", "(null)"}, {"New", "y"}}));
    int n = 1;
    EXPECT_STREQ(PAR_GetParm(set, "S", "K", &n), "");

    // Adding: names cut to 49 characters, then trimmed; values trimmed; caller's text unchanged.
    char value[] = "  spaced  ";
    EXPECT_EQ(PAR_AddParm(set, "  T  ", (" " + std::string(60, 'k')).c_str(), value), 0);
    EXPECT_STREQ(value, "  spaced  ");
    EXPECT_STREQ(PAR_GetString(set, "t", std::string(48, 'k').c_str()), "spaced");
    EXPECT_EQ(PAR_AddParm(set, nullptr, "x", "y"), 0);
    EXPECT_EQ(PAR_AddParm(set, "Empty", nullptr, nullptr), 0);
    EXPECT_EQ(listOf(set, nullptr),
              (Listing{{"Empty", "(null)"}, {"S", "(null)"}, {"T", "(null)"}}));
}

// The change count moves with every load, change and free, never with a lookup, so that values
// read once are read again exactly when they may differ.
TEST_F(ParTest, ChangeCountFollowsEveryChange) {
    uint64_t before = PAR_Changes();
    ParamSet set = load("(S)\nK = 1\n");
    uint64_t loaded = PAR_Changes();
    EXPECT_GT(loaded, before);
    PAR_GetString(set, "S", "K");
    int n = 0;
    PAR_GetNext(set, "S", "K", &n);
    EXPECT_EQ(PAR_Changes(), loaded);
    uint64_t last = loaded;
    for (auto change : std::vector<std::function<void()>>{
             [&] { PAR_AddParm(set, "S", "L", "2"); },
             [&] { PAR_ChgParm(set, "S", "K", "3", 1); },
             [&] { PAR_PutParm(set, "S", "K", "4"); },
             [&] { PAR_DelParm(set, "S", "L", 1); },
             [&] { PAR_FreeMem(set); },
         }) {
        change();
        EXPECT_GT(PAR_Changes(), last);
        last = PAR_Changes();
    }
}

// Deleting: a section goes with its keys; a deleted value drops out of the numbering, so that
// lookups, listing and the written file agree. A deleted section added again comes back empty.
TEST_F(ParTest, DeletedEntriesVanishEverywhere) {
    ParamSet set = load("(A)\nK = 1\nK = 2\nL = x\n(B)\nM = m\n");
    EXPECT_EQ(PAR_DelParm(set, "A", "K", 1), 0);
    EXPECT_STREQ(PAR_GetString(set, "A", "K"), "1");
    EXPECT_EQ(listOf(set, "A"), (Listing{{"K", "1"}, {"L", "x"}}));
    EXPECT_EQ(PAR_DelParm(set, "A", "K", 1), 0);
    EXPECT_STREQ(PAR_GetString(set, "A", "K"), "");
    int n = 1;
    EXPECT_EQ(PAR_GetParm(set, "A", "K", &n), nullptr);
    EXPECT_EQ(PAR_AddParm(set, "A", "K", "again"), 0);
    EXPECT_STREQ(PAR_GetString(set, "A", "K"), "again");
    EXPECT_EQ(PAR_DelParm(set, "A", "none", 1), 0);

    EXPECT_EQ(PAR_DelParm(set, "B", nullptr, 0), 0);
    EXPECT_STREQ(PAR_GetString(set, "B", "M"), "");
    EXPECT_EQ(listOf(set, nullptr), (Listing{{"A", "(null)"}}));
    ParamSet again = writeAndReload(set);
    EXPECT_EQ(wholeSet(again), wholeSet(set));
    EXPECT_EQ(read("out.cfg"), "\n(A)\nK=again\nL=x\n");

    EXPECT_EQ(PAR_AddParm(set, "b", "N", "n"), 0);
    EXPECT_EQ(listOf(set, "B"), (Listing{{"N", "n"}}));
}

// A configuration in the system's syntax reads, writes back and reads again to the same values,
// and writing the re-read set gives the same file.
TEST_F(ParTest, SampleConfigurationSurvivesWriteAndRead) {
    std::string sample =
        std::string(KV_SOURCE_DIR) + "/server/foundation/tests/data/par_sample.cfg";
    ParamSet set = PAR_ReadFile(sample.c_str(), 0);
    ASSERT_EQ(set, 3);
    EXPECT_STREQ(PAR_GetString(set, nullptr, "Version"), "3.2");
    EXPECT_STREQ(PAR_GetString(set, "Directories", "Print"), "/data/print/*");
    EXPECT_STREQ(PAR_GetString(set, "Directories", "Backup"), "/data/backup*old");
    EXPECT_STREQ(PAR_GetString(set, "Communication", "Timeout"), "600");
    EXPECT_STREQ(PAR_GetString(set, "Communication", "Encryption"), "DES");
    EXPECT_STREQ(PAR_GetString(set, "Texts", "Greeting"), "Welcome, dear reader = friend");
    EXPECT_STREQ(PAR_GetString(set, "Texts", "(Note)"), "a key that begins with a parenthesis");
    EXPECT_STREQ(PAR_GetString(set, "Texts", "*Star"), "a key that begins with a star");
    EXPECT_STREQ(PAR_GetString(set, "SHUTDOWN", "time"), "23:30");
    EXPECT_EQ(listOf(set, "IPFilter"), (Listing{{"Allow", "192.168.1."},
                                                {"Allow", "10.0.0.1"},
                                                {"Allow", "127.0.0.1"},
                                                {"Deny", "(null)"}}));

    ParamSet again = writeAndReload(set, "first.cfg");
    EXPECT_EQ(wholeSet(again), wholeSet(set));
    ASSERT_EQ(PAR_WriteFile(again, path("second.cfg").c_str()), 0);
    EXPECT_EQ(read("second.cfg"), read("first.cfg"));
}

// Names and values that the syntax treats specially are written so that they read back.
TEST_F(ParTest, SpecialCharactersAreEscapedOnWriting) {
    struct Row {
        const char *section, *key, *value;
    };
    const Row rows[] = {
        {"S", "a*b", "x*y"}, {"S", "(k", "v"},    {"S", "*k", "*v"},     {"S", "\\k", "\\*v"},
        {"S", "\\*k", "v*"}, {"S", "k\\", "v\\"}, {"S*x", "k", "v"},     {"(S", "k", "v"},
        {"S", "k", "=v"},    {"*S", "k", "**"},   {"S", "k", "a\\\\*b"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.section << " " << r.key << " " << r.value);
        ParamSet set = load("");
        ASSERT_EQ(PAR_AddParm(set, r.section, r.key, r.value), 0);
        ASSERT_STREQ(PAR_GetString(set, r.section, r.key), r.value);
        ParamSet again = writeAndReload(set);
        EXPECT_STREQ(PAR_GetString(again, r.section, r.key), r.value) << read("out.cfg");
        EXPECT_EQ(wholeSet(again), wholeSet(set));
        PAR_FreeMem(set);
        PAR_FreeMem(again);
    }
}

// What cannot be written so that it reads back the same is refused, and the file is kept.
TEST_F(ParTest, UnwritableEntriesLeaveTheFileAsItWas) {
    struct Row {
        const char *section, *key, *value;
    };
    const std::string longValue(200, 'v');
    const Row rows[] = {
        {"S", "a=b", "v"},                    // '=' would end the key
        {"S", "k", "one\nS2=injected"},       // a line break would add entries
        {"S", "k", "tab\there"},              // a control byte would end the line
        {"a)b", "k", "v"},                    // ')' would end the heading
        {"S", "key-name", longValue.c_str()}, // longer than a line
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key);
        write("kept.cfg", "(Old)\nk=v\n");
        ParamSet set = load("(Fine)\nk = v\n");
        ASSERT_EQ(PAR_AddParm(set, r.section, r.key, r.value), 0);
        EXPECT_EQ(PAR_WriteFile(set, path("kept.cfg").c_str()), -1);
        EXPECT_EQ(read("kept.cfg"), "(Old)\nk=v\n");
        PAR_FreeMem(set);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The file is replaced in one step: a reader of the old file keeps seeing it whole, the file
// keeps its permissions, a link keeps pointing at it, and no temporary file stays behind.
TEST_F(ParTest, WritingReplacesTheFileAtomically) {
    write("cfg", "(Old)\nk=old\n");
    chmod(path("cfg").c_str(), 0640);
    fs::create_symlink(path("cfg"), path("link"));
    std::ifstream reader(path("cfg"));
    ParamSet set = load("(New)\nk = new\n");
    ASSERT_EQ(PAR_WriteFile(set, path("link").c_str()), 0);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "(Old)\nk=old\n");
    EXPECT_EQ(read("cfg"), "\n(New)\nk=new\n");
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(fs::status(path("cfg")).permissions() & fs::perms::all, fs::perms(0640));
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cfg", "in.cfg", "link"}));
    EXPECT_EQ(PAR_WriteFile(set, path("missing/cfg").c_str()), -1);
}

// A line longer than 199 bytes is reported and skipped as a whole, never split into further
// keys; what follows a comment star or a control byte does not count towards the length.
TEST_F(ParTest, OverLongLinesAreReportedAndSkipped) {
    const std::string fits = "K=" + std::string(197, 'f') + "\r";        // 199 bytes and CR
    const std::string tooLong = "L=" + std::string(198, 'x') + "=Bogus"; // 206 bytes
    const std::string longComment = "M = m * " + std::string(300, 'c');  // comment after 6
    const std::string zeroByte = std::string("Z = z") + '\0' + std::string(250, 'z') + "=Bogus";
    std::string text = "(S)\n" + fits + "\n" + tooLong + "\n" + longComment + "\n" + zeroByte +
                       "\nN = n\n" + std::string(300, 'y') + "=Bogus";
    testing::internal::CaptureStderr();
    ParamSet set = load(text);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("line 3 "), std::string::npos) << report;
    EXPECT_NE(report.find("line 7 "), std::string::npos) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2) << report;
    EXPECT_EQ(listOf(set, "S"),
              (Listing{{"K", std::string(197, 'f')}, {"M", "m"}, {"N", "n"}, {"Z", "z"}}));
}

// The main configuration lives in set 2, read from "../etc/".
TEST_F(ParTest, MainConfiguration) {
    fs::create_directories(path("etc"));
    fs::create_directories(path("run"));
    write("etc/korvella.cfg", "(Communication)\nPort = 4711\n");
    write("etc/other.cfg", "(Other)\nK = o\n");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(path("run").c_str()), 0);

    EXPECT_EQ(PAR_Config(nullptr), 0);
    EXPECT_EQ(PAR_GetInt(PAR_MAINSET, "communication", "port"), 4711);
    EXPECT_EQ(PAR_Config(nullptr), -5);
    write("etc/korvella.cfg", "(Communication)\nPort = 4712\n");
    EXPECT_EQ(PAR_ReConfig(), 0);
    EXPECT_EQ(PAR_GetInt(PAR_MAINSET, "Communication", "Port"), 4712);
    PAR_FreeCfg();
    EXPECT_STREQ(PAR_GetString(PAR_MAINSET, "Communication", "Port"), "");
    EXPECT_EQ(PAR_Config("other.cfg"), 0);
    EXPECT_STREQ(PAR_GetString(PAR_MAINSET, "Other", "K"), "o");
    PAR_FreeCfg();
    EXPECT_EQ(PAR_Config("missing.cfg"), -3);
    // Further files never take set 2.
    EXPECT_EQ(PAR_ReadFile("../etc/other.cfg", 0), 3);

    ASSERT_EQ(chdir(cwd), 0);
}

} // namespace

// Keys and sections that arrive in order (as a written file gives them back) keep the trees
// balanced: 20,000 of them make a tree of logarithmic height, not a list; the text read back
// from memory is the set the file gives.
TEST_F(ParTest, OrderedNamesKeepTheTreeBalanced) {
    std::string text = "(S)\n";
    for (int i = 0; i < 20000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "K%06d", i);
        text += std::string(key) + "=" + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 2000; ++i) text += "(T" + std::to_string(100000 + i) + ")\nX=1\n";
    int set = PAR_ReadText(text.data(), text.size());
    ASSERT_GT(set, 0);
    EXPECT_LE(PAR_Height(set, "S"), 30); // 2 log2(20,000) + 1
    EXPECT_LE(PAR_Height(set, nullptr), 24);
    EXPECT_STREQ(PAR_GetString(set, "S", "K019999"), "19999");
    EXPECT_STREQ(PAR_GetString(set, "T101999", "X"), "1");
    std::string back;
    ASSERT_EQ(PAR_WriteText(set, &back), 0);
    int again = PAR_ReadText(back.data(), back.size());
    std::string twice;
    ASSERT_EQ(PAR_WriteText(again, &twice), 0);
    EXPECT_EQ(back, twice);
    EXPECT_EQ(back.substr(0, 24), "\n(S)\nK000000=0\nK000001=1");
    PAR_FreeMem(again);
    PAR_FreeMem(set);
}
