// Definition-file parser: statement scanning, value readers, labels, error report.
#include "server/dictionary/gen_parse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"

namespace {

// Scratch directory for one test; the destructor removes the files made through write() and then
// the directory itself.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/kv_gen_parse_XXXXXX";
        // mkdtemp fills in the X characters inside tmpl and returns that same array, so dir_ has
        // to copy the name before the constructor ends.
        dir_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        for (const auto &f : files_)
            std::remove(f.c_str());
        // rmdir removes only an empty directory, which is why the files go first; a file created
        // here without write() would leave the directory behind.
        rmdir(dir_.c_str());
    }
    // Writing a name a second time replaces the file, as the scan cases do with scan.def. The path
    // is then listed twice, and the second remove merely fails with its result ignored. The
    // temporary stream is closed at the end of its statement, so the text is on disk when the path
    // is returned.
    std::string write(const std::string &name, const std::string &text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

// Value text at pos up to the next comma or the end of the line.
std::string value(const char *pos) {
    std::string v;
    // The cast keeps bytes above 127 as text where char is signed. Tab, newline and the
    // terminating zero are all below 32 and end the value.
    while (static_cast<unsigned char>(*pos) > 31 && *pos != ',')
        v += *pos++;
    return v;
}

// Every statement of the file as "line:KEYWORD=value[PARAM=value...]", joined by " | ".
std::string scan(const std::string &path) {
    EXPECT_EQ(GEN_OpenFile(path.c_str()), 0);
    std::string out;
    const char *pos = nullptr;
    // GEN_NextDef leaves pos at the statement's value; the inner loop then takes its parameters
    // until GEN_END, after which the next statement can be asked for.
    for (int k; (k = GEN_NextDef(&pos)) != GEN_END;) {
        if (!out.empty()) out += " | ";
        // The number is taken before the parameters are read, because continuation lines move it
        // on.
        out += std::to_string(GEN_LineNumber()) + ":";
        // A label has no entry in the keyword table, so its parenthesis is put back by hand:
        // "(L1)" arrives as "L1)" and is written as "(L1)". Keywords carry their own equals sign.
        out += k == GEN_LABEL ? "(" + value(pos) : GEN_Keywords[k] + value(pos);
        for (int p; (p = GEN_NextPar(&pos)) != GEN_END;)
            out += std::string("[") + GEN_Keywords[p] + value(pos) + "]";
    }
    GEN_CloseFile(0);
    return out;
}

TEST(GenParse, KeywordTableHas148EntriesEndingInEquals) {
    EXPECT_STREQ(GEN_Keywords[GEN_KW_POOL], "POOL=");
    EXPECT_STREQ(GEN_Keywords[GEN_KW_TYPE], "TYPE=");
    EXPECT_STREQ(GEN_Keywords[GEN_KW_NFINDIC], "NFINDIC=");
    EXPECT_STREQ(GEN_Keywords[GEN_KEYWORD_COUNT - 1], "REFFORM=");
    for (int i = 0; i < GEN_KEYWORD_COUNT; ++i) {
        std::string kw = GEN_Keywords[i];
        EXPECT_EQ(kw.back(), '=') << kw;
        // Comparing each keyword with those before it covers every pair once; a duplicate would
        // make one of the two numbers unreachable by name.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(kw, GEN_Keywords[j]);
    }
}

TEST(GenParse, StatementsParametersAndContinuations) {
    const std::string long_head = "TAG=245,TEXT=" + std::string(99 - 13, 'x');
    // The first column decides what a line is: "TAG=245" followed by a tab and "TYPE=CHAR" gives
    // one statement with a parameter, while the same text without the tab gives two statements. A
    // null expected value stands for the long-line case, whose result is put together in the loop.
    struct Case {
        const char *what;
        std::string text;
        const char *expected;
    } cases[] = {
        {"blank before equals sign is skipped", "FILE =1,TYPE=DATA\nTAG=100\n", "2:TAG=100"},
        {"parameter after comma", "TAG=245,TYPE=CHAR\n", "1:TAG=245[TYPE=CHAR]"},
        {"parameter after comma and blank is skipped", "TAG=245, TYPE=CHAR\n", "1:TAG=245"},
        {"continuation with a tab", "TAG=245\n\tTYPE=CHAR,INDIC=Y\n",
         "1:TAG=245[TYPE=CHAR][INDIC=Y]"},
        {"continuation with blanks", "TAG=245,SUB=A\n     TYPE=MAIN\n",
         "1:TAG=245[SUB=A][TYPE=MAIN]"},
        {"a letter starts a new statement", "TAG=245\nTYPE=CHAR\n", "1:TAG=245 | 2:TYPE=CHAR"},
        {"comment between statement and continuation", "TAG=245\n* note\n TYPE=CHAR\n",
         "1:TAG=245[TYPE=CHAR]"},
        {"unknown parameter skipped", "TAG=245,XYZ=1,TYPE=CHAR\n", "1:TAG=245[TYPE=CHAR]"},
        {"unknown statement and stray continuation skipped", "hello there\n TYPE=CHAR\nTAG=1\n",
         "3:TAG=1"},
        {"label statements", "(L1)\nTAG=1\n(L2) trailing\n", "1:(L1) | 2:TAG=1 | 3:(L2) trailing"},
        {"empty continuation line", "TAG=1\n   \n\tTYPE=DATE\nTAG=2",
         "1:TAG=1[TYPE=DATE] | 4:TAG=2"},
        {"a 150-character line is two lines", long_head + "INDEX=5,SOURCE=245$a\n", nullptr},
        {"lower-case keyword is no keyword", "tag=1\nTAG=2\n", "2:TAG=2"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        std::string path = dir.write("scan.def", c.text);
        std::string expected =
            c.expected ? c.expected
                       : "1:TAG=245[TEXT=" + std::string(86, 'x') + "] | 2:INDEX=5[SOURCE=245$a]";
        EXPECT_EQ(scan(path), expected) << c.what;
    }
}

TEST(GenParse, TextValues) {
    // The arena owns all texts returned below, so they are released together at the end and not
    // one by one.
    BlockArena *arena = MEM_BlkInit();
    // A # takes at most three digits as a byte code: "#0651" is byte 65, 'A', followed by the
    // character 1. Without digits it gives byte 0, so "x#y" needs an expectation with an explicit
    // length. A missing value reads as a newline, but a value ended at once by a comma is empty.
    struct Case {
        const char *pos;
        std::string expected;
    } cases[] = {
        {"'It''s',X=", "It's"},
        {"#065BC,", "ABC"},
        {"\n", "\n"},
        {"", "\n"},
        {"abc def", "abc"},
        {"'a, b',NEXT=", "a, b"},
        {"#035x", "#x"},
        {"#0651", "A1"},
        {"x#y", std::string("x\0y", 3)},
        {",NEXT=", ""},
    };
    for (const auto &c : cases) {
        char *text = nullptr;
        ASSERT_EQ(GEN_GetText(c.pos, &text, arena), 0) << c.pos;
        size_t n = 0;
        // For "x#y" the count passes the zero at index 1 because 1 < 3, and stops at 3. A result
        // longer than expected is counted to its own end, so surplus characters fail the
        // comparison as well.
        while (text[n] || n < c.expected.size())
            ++n; // counts through an embedded zero byte of the expectation
        EXPECT_EQ(std::string(text, n), c.expected) << c.pos;
    }
    MEM_BlkFree(&arena);
}

TEST(GenParse, TextFailsWithoutMemory) {
    // Starts as a non-null value so that the null check below proves the failing call has reset
    // it.
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(GEN_GetText("abc", &text, nullptr), GEN_NO_MEMORY);
    EXPECT_EQ(text, nullptr);
}

TEST(GenParse, NumbersBytesAndPermissions) {
    // Leading blanks and a plus sign are accepted and reading stops at the first other character,
    // so "12:FIX" is 12. Values above 65535 are held at 65535, and a minus sign gives 0.
    struct NumCase {
        const char *pos;
        unsigned expected;
    } numbers[] = {{"42,", 42},      {"  7", 7},       {"+3", 3}, {"x", 0},
                   {"65535", 65535}, {"70000", 65535}, {"-5", 0}, {"12:FIX", 12}};
    for (const auto &c : numbers)
        EXPECT_EQ(GEN_GetNumber(c.pos), c.expected) << c.pos;

    // A code is reduced to one byte: 300 - 256 = 44. An opening quote is passed over before the
    // byte is read, also in front of a # code.
    struct ByteCase {
        const char *pos;
        unsigned expected;
    } bytes[] = {{"#9,", 9},   {"'A", 'A'}, {"x", 'x'},  {"#035", 35},
                 {"#300", 44}, {"#", 0},    {"'#65", 65}};
    for (const auto &c : bytes)
        EXPECT_EQ(GEN_GetByte(c.pos), c.expected) << c.pos;

    // Digit n from 1 to 8 sets bit n - 1: "1+3" is 1 + 4 = 5 and "1 2 8" is 1 + 2 + 128 = 0x83.
    // Bits are combined, not added, so "8+8" stays 0x80. An unexpected character ends the list,
    // which leaves "2+X3" at 2.
    struct PermCase {
        const char *pos;
        unsigned expected;
    } perms[] = {{"1+3", 5},          {"ALL", 255}, {"0", 0}, {"9", 0},     {"1 2 8,X", 0x83},
                 {"2+3,ACCDEL=1", 6}, {"2+X3", 2},  {"", 0},  {"8+8", 0x80}};
    for (const auto &c : perms)
        EXPECT_EQ(GEN_GetPerm(c.pos), c.expected) << c.pos;
}

TEST(GenParse, NamesPathsAndWords) {
    // max counts characters without the terminating zero. stop is an additional end character,
    // with 0 for none; blank, comma and colon end an unquoted name anyway.
    struct NameCase {
        const char *pos;
        int max;
        char stop;
        const char *expected;
    } names[] = {
        {"245(*)", 3, '(', "245"},
        {"ABCDEFGHIJKL", 10, 0, "ABCDEFGHIJ"},
        {"'O''Neil Ltd',X", 20, 0, "O'Neil Ltd"},
        {"LIB CODE", 10, 0, "LIB"},
        {"a:b", 10, 0, "a"},
        {"NAME)", 11, ')', "NAME"},
        {"x,y", 10, 0, "x"},
    };
    for (const auto &c : names) {
        char dest[32];
        EXPECT_STREQ(GEN_GetName(dest, c.pos, c.max, c.stop), c.expected) << c.pos;
    }
    // Room for the largest limit used below, 15 characters, and the terminating zero.
    char path[16];
    EXPECT_STREQ(GEN_GetPath(path, "../trl/a.trl,TYPE=", 15), "../trl/a.trl");
    EXPECT_STREQ(GEN_GetPath(path, "/a b", 15), "/a");
    EXPECT_STREQ(GEN_GetPath(path, "0123456789ABCDEFGH", 5), "01234");

    // A word matches when the text begins with it, so longer words stand before their own
    // beginnings: with D first, a first-match search would answer 9 for DATETIME. The empty word
    // closes the table and supplies the default.
    const GenWord table[] = {{"DATETIME", 6}, {"DATE", 5}, {"D", 9}, {"", 1}};
    EXPECT_EQ(GEN_GetDef("DATETIME", table), 6);
    EXPECT_EQ(GEN_GetDef("DATE(8)", table), 5);
    EXPECT_EQ(GEN_GetDef("DAY", table), 9);
    EXPECT_EQ(GEN_GetDef("CHAR", table), 1);
    // Spelled out as single characters because a string literal would need a thirteenth place for
    // its zero.
    const GenWord full[] = {{{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}, 7},
                            {"", 0}};
    EXPECT_EQ(GEN_GetDef("ABCDEFGHIJKLM", full), 7); // a 12-character word has no terminator
    EXPECT_EQ(GEN_GetDef("ABCDEFGHIJK", full), 0);
}

TEST(GenParse, OpenFileRefusesMissingLongAndUnreadableNames) {
    EXPECT_EQ(GEN_OpenFile(nullptr), -1);
    EXPECT_EQ(GEN_OpenFile(""), -1);
    EXPECT_EQ(GEN_OpenFile("/nonexistent/dir/file.def"), -1);
    EXPECT_EQ(GEN_OpenFile(("/tmp/" + std::string(GEN_FILE_NAME_MAX, 'a')).c_str()), -1);
    // The argument comes back unchanged even though no file is open, so a caller can close and
    // pass on its result in one expression.
    EXPECT_EQ(GEN_CloseFile(7), 7);
}

// Owner places for label references in the tests below.
struct Entry {
    // The place a reference fills in: its address goes to GEN_GetSymb, and GEN_LabResolve later
    // stores the labelled entry there.
    Entry *list;
    int id;
};

TEST(GenParse, LabelsResolveToTheFirstOfTheirName) {
    ASSERT_EQ(GEN_InitSymb(), 0);
    Entry a{nullptr, 1}, b{nullptr, 2}, c{nullptr, 3};
    Entry parent{nullptr, 0};
    // GEN_GetLabel takes the name and GEN_InsLabel ties it to an entry, so the two calls have to
    // come in pairs.
    ASSERT_EQ(GEN_GetLabel("DUP)"), 0);
    GEN_InsLabel(&a);
    ASSERT_EQ(GEN_GetLabel("DUP)"), 0);
    GEN_InsLabel(&b);
    ASSERT_EQ(GEN_GetLabel("OTHER)"), 0);
    GEN_InsLabel(&c);
    ASSERT_EQ(GEN_GetSymb(GEN_SYMB_LABEL, "DUP,TYPE=X", &parent.list), 0);
    ASSERT_EQ(GEN_GetSymb(7, "ignored", &c), 0);
    ASSERT_EQ(GEN_GetSymb(99, "nokind", &c), 0);
    const GenSymbol *s = GEN_SymbolTab();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "DUP");
    // Symbols are listed in the order they were recorded, without the three labels. Kind 99 is
    // stored as 0.
    EXPECT_EQ(s->next->kind, 7);
    EXPECT_EQ(s->next->next->kind, 0);

    GEN_TestMode(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GEN_LabResolve(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // An ambiguous name is reported but is no error: the result is 0 and the earlier entry wins.
    EXPECT_EQ(parent.list, &a);
    EXPECT_EQ(out, "\nLABEL DUP AMBIGUOUS");
    GEN_TestMode(0);
    EXPECT_EQ(GEN_FreeSymb(5), 5);
    EXPECT_EQ(GEN_SymbolTab(), nullptr);
}

TEST(GenParse, UndefinedLabels) {
    Entry p1{nullptr, 0}, p2{nullptr, 0};
    // The result is the same in both modes; only the messages depend on test mode. Resolving goes
    // on after the first undefined label, so both are named.
    for (int test_mode : {1, 0}) {
        ASSERT_EQ(GEN_InitSymb(), 0);
        ASSERT_EQ(GEN_GetSymb(GEN_SYMB_LABEL, "NOWHERE", &p1.list), 0);
        ASSERT_EQ(GEN_GetSymb(GEN_SYMB_LABEL, "GONE", &p2.list), 0);
        GEN_TestMode(test_mode);
        testing::internal::CaptureStdout();
        EXPECT_EQ(GEN_LabResolve(), GEN_LABEL_UNDEFINED);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, test_mode ? "\nLABEL NOWHERE NOT DEFINED\nLABEL GONE NOT DEFINED" : "");
        GEN_FreeSymb(0);
    }
    GEN_TestMode(0);
}

TEST(GenParse, ErrorReportNamesFileLineAndStatement) {
    TempDir dir;
    std::string path = dir.write("err.def", "* head\nTAG=100\nINDEX=1,BAD=2\n TYPE=X\nTAG=2\n");
    ASSERT_EQ(GEN_OpenFile(path.c_str()), 0);
    const char *pos = nullptr;
    ASSERT_EQ(GEN_NextDef(&pos), GEN_KW_TAG);
    ASSERT_EQ(GEN_NextPar(&pos), GEN_END);
    ASSERT_EQ(GEN_NextDef(&pos), GEN_KW_INDEX);
    ASSERT_EQ(GEN_NextPar(&pos), GEN_KW_TYPE); // on the continuation line
    GEN_TestMode(1);
    testing::internal::CaptureStdout();
    // The answer tells the reader whether to stop: 0 goes on after an ordinary error in test mode,
    // while lack of memory gives 1 even there.
    EXPECT_EQ(GEN_PrtError(-145), 0);
    EXPECT_EQ(GEN_PrtError(GEN_NO_MEMORY), 1);
    std::string out = testing::internal::GetCapturedStdout();
    std::string line = "\nERROR-145 IN " + path + " LINE 4:\n  TYPE=X\n";
    EXPECT_EQ(out, line + "\nERROR-141 IN " + path + " LINE 4:\n  TYPE=X\n");

    // Once the statement has ended the next line is current; the report still shows the
    // statement's own last line.
    ASSERT_EQ(GEN_NextPar(&pos), GEN_END);
    testing::internal::CaptureStdout();
    GEN_PrtError(-145);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);

    GEN_TestMode(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GEN_PrtError(-145), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    GEN_CloseFile(0);
}

// Reading loop: records what each statement handler saw.
struct Trace {
    std::vector<std::string> seen;
    int fail_on = -1; // statement number whose handler fails with -145
    int files = 0;
};

// Leaves the parameters unread, so the reading loop itself has to get past TYPE=X to the next
// statement.
int trace_statement(int number, const char **pos, void *context) {
    auto *t = static_cast<Trace *>(context);
    // The addition binds tighter than the conditional, so a label is recorded as "(" alone.
    t->seen.push_back(number == GEN_LABEL ? "(" : GEN_Keywords[number] + value(*pos));
    return number == t->fail_on ? -145 : 0;
}

void trace_file(void *context) {
    ++static_cast<Trace *>(context)->files;
}

TEST(GenParse, ReadFilesFromLastToFirst) {
    TempDir dir;
    std::string a = dir.write("a.def", "TAG=A1\nTAG=A2\n");
    std::string b = dir.write("b.def", "TAG=B1,TYPE=X\n");
    // Either an empty string or a null pointer ends the list; the second list below uses the
    // latter.
    const char *files[] = {a.c_str(), b.c_str(), ""};
    Trace t;
    GenReader reader{trace_statement, trace_file, &t, -143};
    EXPECT_EQ(GEN_ReadFiles(files, &reader), 0);
    EXPECT_EQ(t.seen, (std::vector<std::string>{"TAG=B1", "TAG=A1", "TAG=A2"}));
    EXPECT_EQ(t.files, 2);

    const char *missing[] = {a.c_str(), "/nonexistent.def", nullptr};
    Trace m;
    GenReader mreader{trace_statement, nullptr, &m, -143};
    EXPECT_EQ(GEN_ReadFiles(missing, &mreader), -143);
    // The missing file is last in the list and therefore opened first; its failure ends the
    // reading before a.def is touched.
    EXPECT_TRUE(m.seen.empty());
}

TEST(GenParse, AnErrorStopsOnlyAtTheEndOfAFileOrOutsideTestMode) {
    TempDir dir;
    std::string mid = dir.write("mid.def", "TAG=1\nINDEX=1,X=1\nTAG=2\n");
    std::string last = dir.write("last.def", "TAG=1\nINDEX=1,X=1\n");
    struct Case {
        std::string file;
        int test_mode;
        int result;
        size_t statements;
    } cases[] = {
        {mid, 1, 0, 3},     // reported, reading goes on
        {last, 1, -145, 2}, // the file's last statement failed
        {mid, 0, -145, 2},  // outside test mode the first error ends the reading
    };
    // In test mode a later good statement replaces the error result: mid.def ends with TAG=2 and
    // gives 0, last.def ends with the failing INDEX and gives -145.
    for (const auto &c : cases) {
        const char *files[] = {c.file.c_str(), nullptr};
        Trace t;
        t.fail_on = GEN_KW_INDEX;
        GenReader reader{trace_statement, nullptr, &t, -143};
        GEN_TestMode(c.test_mode);
        testing::internal::CaptureStdout();
        EXPECT_EQ(GEN_ReadFiles(files, &reader), c.result) << c.file << c.test_mode;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(t.seen.size(), c.statements);
        EXPECT_EQ(out.find("ERROR-145") != std::string::npos, c.test_mode == 1);
    }
    GEN_TestMode(0);
}

} // namespace
