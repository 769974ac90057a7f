// Script files with includes: the joined text, the source records, the file and line that
// error reports name, and the include names that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/script/ziz/tests/ziz_support.h"
#include "server/script/ziz/ziz.h"

namespace {

namespace fs = std::filesystem;

// The report callback is a plain function without a context argument, so it gathers the texts in
// this global. SetUp empties it for each test.
std::string reports;
void onReport(const char *text) { reports += text; }

// Gives each test a temporary folder: main scripts lie in it directly, included files in its lib
// folder, which the configuration names as ScriptDir. The class hides the global record type of
// the same name, so the tests write ::ZizSource for a record.
class ZizSource : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_zizs_XXXXXX";
        dir_ = mkdtemp(tmpl);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when PAR_ReadFile opens it further down.
        std::ofstream(dir_ + "/main.cfg") << "(Files)\nScriptDir = " << dir_ << "/lib\n";
        fs::create_directory(dir_ + "/lib");
        // COMM is global, so its configuration is saved here and put back in TearDown, after the
        // test's own set has been freed.
        saved_ = COMM.config_set;
        COMM.config_set = PAR_ReadFile((dir_ + "/main.cfg").c_str(), 0);
        reports.clear();
    }
    void TearDown() override {
        ZIZ_ClearSource(0);
        PAR_FreeMem(COMM.config_set);
        COMM.config_set = saved_;
        fs::remove_all(dir_);
    }
    // Creates no folders: a test that writes to lib/sub has to create it first.
    void write(const std::string &name, const std::string &content) {
        std::ofstream(dir_ + "/" + name) << content;
    }
    // Reads the script and runs the joined text.
    ziztest::Result runFile(const std::string &name, int *readResult = nullptr) {
        // If reading fails, the result is empty and joined_ keeps its former value, so such tests
        // look at readResult, which is set before the early return. After a successful read, the
        // source records stay available for ZIZ_SourceInfo until TearDown clears them.
        DataBuffer *text = nullptr;
        int rc = ZIZ_ReadSource((dir_ + "/" + name).c_str(), &text, onReport);
        if (readResult != nullptr) *readResult = rc;
        if (rc != 0) return {};
        joined_ = std::string(text->data, text->length);
        return ziztest::run(joined_);
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string dir_;
    std::string joined_;
    int saved_ = 0;
};

TEST_F(ZizSource, ErrorInTheThirdLineOfAScriptWithoutIncludes) {
    write("s.ziz", "x = 1\ny = 2\nz = \"a\" + 1\nx\n");
    ziztest::Result r = runFile("s.ziz");
    EXPECT_EQ(r.err, path("s.ziz") + "(3/#127): ZIZ Error 127\n");
    EXPECT_EQ(r.status, 127);
    int line = 0;
    ::ZizSource *record = nullptr;
    ZIZ_SourceInfo(2, &line, &record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(path("s.ziz"), record->name);
    EXPECT_EQ(line, 2);
}

TEST_F(ZizSource, LinesKeepTheirNumbersAfterSetup) {
    write("s.ziz", "setup(0, 5000, 0)\nx = 1\ny\n");
    ziztest::Result r = runFile("s.ziz");
    EXPECT_EQ(r.err, path("s.ziz") + "(3/#122): ZIZ Error 122 = \"y\"\n");
}

TEST_F(ZizSource, TwoLevelsOfIncludes) {
    write("main.ziz", "a = 1\n#include <one.ziz>\nc = a + b\nc\n");
    write("lib/one.ziz", "#include <sub/two.ziz>\nb = 2 + t\n");
    fs::create_directory(dir_ + "/lib/sub");
    write("lib/sub/two.ziz", "t = 10\n");
    ziztest::Result r = runFile("main.ziz");
    EXPECT_EQ(joined_, "a = 1\nt = 10\nb = 2 + t\nc = a + b\nc\n");
    EXPECT_EQ(r.out, "\t13\n");
    EXPECT_EQ(reports, "");
    // Records in reading order with the lines read before each file.
    int line = 0;
    ::ZizSource *record = nullptr;
    ZIZ_SourceInfo(1, &line, &record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->before, 0);
    ASSERT_NE(record->next, nullptr);
    EXPECT_STREQ(record->next->name, "one.ziz");
    // before counts the lines read from all files so far, directives included, although these do
    // not appear in the joined text. For one.ziz these are a = 1 and the directive itself;
    // sub/two.ziz adds the directive in one.ziz and gets 3.
    EXPECT_EQ(record->next->before, 2);
    ASSERT_NE(record->next->next, nullptr);
    EXPECT_STREQ(record->next->next->name, "sub/two.ziz");
    EXPECT_EQ(record->next->next->before, 3);
}

TEST_F(ZizSource, ErrorInAnIncludedLineNamesThatFileAndLine) {
    write("main.ziz", "a = 1\n#include <one.ziz>\na\ny = 2\n");
    write("lib/one.ziz", "b = 1\nb = b + \"x\"\n");
    ziztest::Result r = runFile("main.ziz");
    EXPECT_EQ(r.err, "one.ziz(2/#128): ZIZ Error 128\n");
    // Lines after the include belong to the including file again.
    struct Case {
        int joinedLine;
        const char *file;
        int line;
    } cases[] = {{1, "main.ziz", 1}, {2, "one.ziz", 1}, {3, "one.ziz", 2}, {4, "main.ziz", 3},
                 {5, "main.ziz", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.joinedLine);
        int line = 0;
        ::ZizSource *record = nullptr;
        ZIZ_SourceInfo(c.joinedLine, &line, &record);
        ASSERT_NE(record, nullptr);
        // The record of the main file holds the full path it was opened with, that of an include
        // just the name in the directive, so only the last part is compared.
        EXPECT_EQ(fs::path(record->name).filename(), c.file);
        EXPECT_EQ(line, c.line);
    }
}

// Nothing is inserted between the files: x = 1 without a newline and the line " + 2" after the
// directive become one statement.
TEST_F(ZizSource, IncludedFileWithoutFinalNewlineRunsIntoTheNextLine) {
    write("main.ziz", "#include <part.ziz>\n + 2\nx\n");
    write("lib/part.ziz", "x = 1");
    ziztest::Result r = runFile("main.ziz");
    EXPECT_EQ(joined_, "x = 1 + 2\nx\n");
    EXPECT_EQ(r.out, "\t3\n");
}

TEST_F(ZizSource, LongLinesArriveInPiecesOf254) {
    std::string comment = "// " + std::string(597, 'c') + "\n"; // 600 characters with newline
    write("main.ziz", comment + "#include <b.ziz>\ny\n");
    write("lib/b.ziz", "z = 1\n");
    ziztest::Result r = runFile("main.ziz");
    EXPECT_EQ(joined_, comment + "z = 1\ny\n");
    // The reader counted three pieces for the long line; reports name the file's own lines.
    EXPECT_EQ(r.err, path("main.ziz") + "(3/#122): ZIZ Error 122 = \"y\"\n");
    int line = 0;
    ::ZizSource *record = nullptr;
    ZIZ_SourceInfo(2, &line, &record);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "b.ziz");
    // Three pieces of the long line and the directive make 4, so before counts pieces as read and
    // not the lines of the file.
    EXPECT_EQ(record->before, 4);
}

TEST_F(ZizSource, FailingAndRefusedIncludesAreReportedAndSkipped) {
    write("outside.ziz", "bad = 1\n");
    // outside.ziz exists next to lib, so ../outside.ziz is refused for its name and not because
    // the file is missing. The directive without angle brackets is dropped without a report, which
    // leaves four reports for five directives.
    write("main.ziz", "#include <missing.ziz>\n#include <../outside.ziz>\n#include <" + dir_ +
                          "/outside.ziz>\n#include <sub/../../outside.ziz>\n#include missing\n"
                          "x = 1\nx\n");
    ziztest::Result r = runFile("main.ziz");
    EXPECT_EQ(reports, "ZIZ Error 102 = \"missing.ziz\"\nZIZ Error 102 = \"../outside.ziz\"\n"
                       "ZIZ Error 102 = \"" +
                           dir_ + "/outside.ziz\"\nZIZ Error 102 = \"sub/../../outside.ziz\"\n");
    EXPECT_EQ(joined_, "x = 1\nx\n");
    EXPECT_EQ(r.out, "\t1\n");
}

// A directive has to start in the first column. With a blank before it, the line stays in the
// joined text and fails there as a syntax error.
TEST_F(ZizSource, IncludeAfterABlankIsNoDirective) {
    write("main.ziz", " #include <x.ziz>\n");
    ziztest::Result r = runFile("main.ziz");
    EXPECT_EQ(joined_, " #include <x.ziz>\n");
    EXPECT_EQ(r.status, 103);
}

// loop.ziz includes itself. The inner include is reported once with 102 and skipped, and reading
// still succeeds with the rest of the main file.
TEST_F(ZizSource, IncludeCycleEnds) {
    write("main.ziz", "#include <loop.ziz>\nx = 1\n");
    write("lib/loop.ziz", "#include <loop.ziz>\n");
    int rc = -1;
    runFile("main.ziz", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(reports, "ZIZ Error 102 = \"loop.ziz\"\n");
    EXPECT_EQ(joined_, "x = 1\n");
}

// For the main file, unlike an include, 102 is also the result of the read, and an empty file
// counts as a failure just like a missing one.
TEST_F(ZizSource, MainFileMissingOrEmpty) {
    write("empty.ziz", "");
    int rc = 0;
    runFile("empty.ziz", &rc);
    EXPECT_EQ(rc, 102);
    runFile("none.ziz", &rc);
    EXPECT_EQ(rc, 102);
    EXPECT_EQ(reports, "ZIZ Error 102 = \"" + path("empty.ziz") + "\"\nZIZ Error 102 = \"" +
                           path("none.ziz") + "\"\n");
}

TEST_F(ZizSource, ClearingForgetsTheRecords) {
    write("s.ziz", "x = 1\n");
    runFile("s.ziz");
    ZIZ_ClearSource(0);
    // line and record start with other values, so the 0 and the null pointer checked below must
    // have been written by ZIZ_SourceInfo.
    int line = 7;
    ::ZizSource dummy{};
    ::ZizSource *record = &dummy;
    ZIZ_SourceInfo(1, &line, &record);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(line, 0);
    // ZIZ_ClearSource hands back the number it is given, here with no records left to clear.
    EXPECT_EQ(ZIZ_ClearSource(5), 5);
}

} // namespace
