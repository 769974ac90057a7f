// Conversion tables: reading the table file, references, matching of fields and subfields and
// the record driver, each case a small table of the tests' data applied to one record.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "server/foundation/par.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::build;
using cnvtest::dump;
using cnvtest::table;

namespace {

TEST(ConversionReference, Forms) {
    struct Case {
        const char *text, *tag, *indicators, *occurrence, *code;
    } cases[] = {
        {"245$a", "245", "", "", "a"},       {"24510$a", "245", "10", "", "a"},
        {"245/10$a", "245", "10", "", "a"},  {"245/_", "245", " ", "", ""},
        {"700.2", "700", "", "2", ""},       {"700.12$b", "700", "", "12", "b"},
        {"700.2$b", "700", "", "2", "b"},    {"LDR", "LDR", "", "", ""},
        {"2451", "245", "1", "", ""},        {"245/1.3$c", "245", "1", "3", "c"},
        {"", "", "", "", ""},                {"24", "24", "", "", ""},
    };
    for (const Case &c : cases) {
        ElementRef r;
        CNV_ParseRef(c.text, &r);
        EXPECT_STREQ(r.tag, c.tag) << c.text;
        EXPECT_STREQ(r.indicators, c.indicators) << c.text;
        EXPECT_STREQ(r.occurrence, c.occurrence) << c.text;
        EXPECT_STREQ(r.code, c.code) << c.text;
    }
}

class ConversionTable : public testing::Test {
protected:
    void SetUp() override {
        CNV_TabClear();
        REC_Init(&target_, 60000, REC_EXTERNAL);
    }
    void TearDown() override {
        REC_Free(&source_);
        REC_Free(&target_);
        CNV_TabClear();
    }
    Record source_{}, target_{};
};

TEST_F(ConversionTable, Counts) {
    struct Case {
        const char *file;
        int count;
    } cases[] = {
        {"comments_only.tab", 1}, {"comments_default.tab", 1}, {"run_break.tab", 4},
        {"long_line.tab", 3},     {"no_such_file.tab", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CNV_TabCount(table(c.file).c_str()), c.count) << c.file;
    EXPECT_EQ(CNV_TabRead(nullptr), 0);
    EXPECT_EQ(CNV_TabCount(nullptr), 0);
    ASSERT_EQ(CNV_TabRead(table("long_line.tab").c_str()), 1);
    // The second piece of the long line is an entry of its own.
    ConversionEntry *e = CNV_TabGet(2);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->source.tag, "100");
    EXPECT_STREQ(e->target.tag, "600");
    EXPECT_EQ(std::string(CNV_TabGet(1)->parameter), std::string(29, 'P'));
    EXPECT_EQ(CNV_TabGet(3), nullptr);
}

// Fields of the sample record, and what each table makes of them.
TEST_F(ConversionTable, Matching) {
    const std::vector<std::string> record = {
        "100 1_ $aAuthor",
        "245 10 $aX $bY",
        "500 __ $aNote",
        "700 1_ $aFirst",
        "700 1_ $aSecond",
        "700 1_ $aThird",
    };
    struct Case {
        const char *file, *expected;
    } cases[] = {
        // Only comments: every field dropped.
        {"comments_only.tab", ""},
        {"comments_default.tab",
         "100/1=$aAuthor\n245/10=$aX$bY\n500=$aNote\n700/1=$aFirst\n700/1=$aSecond\n"
         "700/1=$aThird\n"},
        // "DEFAULT cnv_copy" names " cnv_copy": no default routine.
        {"default_blank.tab", ""},
        {"default_replaced.tab",
         "100/1=$aAuthor\n245/10=$aX$bY\n500=$aNote\n700/1=$aFirst\n700/1=$aSecond\n"
         "700/1=$aThird\n"},
        // 245$b lies beyond the run that begins at 245$a: the default routine takes it.
        {"run_break.tab",
         "100/1=$aAuthor\n245/10=Y\n500/10=$aX\n500=$aNote\n700/1=$aFirst\n700/1=$aSecond\n"
         "700/1=$aThird\n"},
        // The whole-field entry comes first and wins.
        {"field_first.tab", "246/10=$aX$bY\n"},
        {"occurrence.tab", "710/1=$aSecond\n"},
        // An entry with an empty source (a line beginning with a tab is a comment, so the
        // source is written as "") ends the table for matching.
        {"empty_source.tab", "110/1=$aAuthor\n"},
        // Names without a routine drop what they match (names compare exactly).
        {"unknown_routine.tab",
         "100/1=$aAuthor\n500=$aNote\n700/1=$aFirst\n700/1=$aSecond\n700/1=$aThird\n"},
        {"long_line.tab", "500/10=$aX\n600/1=$aAuthor\n"},
    };
    for (const Case &c : cases) {
        build(&source_, record);
        ASSERT_EQ(CNV_ARecord(&target_, &source_, table(c.file).c_str()), 0) << c.file;
        EXPECT_EQ(dump(&target_), c.expected) << c.file;
        EXPECT_EQ(target_.id, 7u) << c.file;
    }
}

TEST_F(ConversionTable, Indicators) {
    struct Case {
        std::vector<std::string> record;
        const char *expected;
    } cases[] = {
        {{"245 10 $aTen"}, "500/10=$aTen\n"},
        {{"245 14 $aFourteen"}, "501/14=$aFourteen\n"},
        {{"245 __ $aNone"}, "246=$aNone\n"},
        {{"245 _0 $aBlankFirst"}, ""},
    };
    for (const Case &c : cases) {
        build(&source_, c.record);
        ASSERT_EQ(CNV_ARecord(&target_, &source_, table("indicators.tab").c_str()), 0);
        EXPECT_EQ(dump(&target_), c.expected) << c.record[0];
    }
}

TEST_F(ConversionTable, FieldLookup) {
    ASSERT_EQ(CNV_TabRead(table("occurrence.tab").c_str()), 1);
    int index = -1;
    EXPECT_EQ(CNV_FldInTab("700", "", 2, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CNV_FldInTab("700", "", 1, &index), 0);
    EXPECT_EQ(index, 0);
    // A field asked for with occurrence 0 matches any occurrence.
    EXPECT_EQ(CNV_FldInTab("700", nullptr, 0, &index), 1);
    ASSERT_EQ(CNV_TabRead(table("run_break.tab").c_str()), 1);
    EXPECT_EQ(CNV_FldInTab("245", "10", 1, &index), 2);
    int at = index;
    EXPECT_EQ(CNV_SubInTab('a', &at), 1);
    EXPECT_EQ(at, 1);
    at = index;
    EXPECT_EQ(CNV_SubInTab('b', &at), 0);
    EXPECT_EQ(at, index);
}

// The 999th entry line and those after it are ignored.
TEST_F(ConversionTable, AtMost998Entries) {
    char dir[] = "/tmp/cnv_entries_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/many.tab";
    {
        std::ofstream out(path);
        for (int i = 0; i < 998; ++i)
            out << "001\t001\n";
        out << "245\t246\n500\t500\n";
    }
    EXPECT_EQ(CNV_TabCount(path.c_str()), 999);
    build(&source_, {"245 10 $aX", "500 __ $aY"});
    ASSERT_EQ(CNV_ARecord(&target_, &source_, path.c_str()), 0);
    EXPECT_EQ(dump(&target_), "");
    std::remove(path.c_str());
    rmdir(dir);
}

// Without a table the record is copied unchanged; a routine's negative result stops the record.
TEST_F(ConversionTable, WithoutTableCopies) {
    build(&source_, {"245 10 $aX $bY", "008 850101"});
    for (const char *name : {"", "/nonexistent/table"}) {
        ASSERT_EQ(CNV_ARecord(&target_, &source_, name), 0);
        EXPECT_EQ(dump(&target_), "008=850101\n245/10=$aX$bY\n") << name;
    }
    Record empty{};
    ASSERT_EQ(CNV_ARecord(&empty, &source_, nullptr), 0);
    EXPECT_EQ(dump(&empty), "008=850101\n245/10=$aX$bY\n");
    REC_Free(&empty);
}

// A routine's positive result ends the record's conversion without an error.
int stopAfterFirst(Record *target, Record *, FieldDesc *field, FieldDesc *, ConversionEntry *) {
    FieldDesc f = *field;
    REC_InsertField(target, &f, nullptr);
    return 1;
}

TEST_F(ConversionTable, PositiveResultEndsTheRecord) {
    ASSERT_EQ(CNV_TabRead(table("comments_default.tab").c_str()), 1);
    ConversionEntry *fallback = CNV_TabGet(0);
    ConversionRoutine saved = fallback->routine;
    fallback->routine = stopAfterFirst;
    build(&source_, {"100 1_ $aA", "245 10 $aB"});
    EXPECT_EQ(CNV_ARecord(&target_, &source_, table("comments_default.tab").c_str()), 0);
    EXPECT_EQ(dump(&target_), "100/1=$aA\n");
    fallback->routine = saved;
}

// CNV_Record converts in place by [Convert] name with the current file's name appended, and
// ConvTest names no file that this library could write without the internal format.
class ConversionInPlace : public demolib::DemoLib {
protected:
    std::string settings() const override {
        return "(Convert)\nTITLES = " + std::string(KV_SOURCE_DIR) +
               "/server/interchange/conversion/tests/data/titles\nEMPTY =\n";
    }
};

TEST_F(ConversionInPlace, ByConfiguredTable) {
    Record rec{};
    build(&rec, {"245 10 $aX $bY", "500 __ $aNote"});
    EXPECT_EQ(CNV_Record(&rec, "TITLES"), 0);
    EXPECT_EQ(dump(&rec), "246/10=$aX$bY\n");
    EXPECT_EQ(rec.marker, REC_UNORDERED);
    EXPECT_EQ(rec.id, 7u);
    for (const char *name : {"", "EMPTY", "NOT-CONFIGURED"}) {
        build(&rec, {"245 10 $aX"});
        EXPECT_EQ(CNV_Record(&rec, name), 0);
        EXPECT_EQ(dump(&rec), "245/10=$aX\n") << name;
    }
    REC_Free(&rec);
}

} // namespace
