// The screen-line parsers and the builder of lines from tab_col.dat.
#include "client/controls/screen_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <filesystem>

#include "client/controls/masked_edit.h"
#include "client/controls/tests/controls_support.h"
#include "client/core/date_format.h"
#include "client/text/fonts.h"

namespace {

// A line is three count digits and a letter, then the segments, then the key. A segment opens with
// 13 characters, four for its length, three for its width in percent and six for its attribute,
// and the length includes them. In the placeholder row 0027 leaves 27 - 13 = 14 characters of
// text, "EMPTY-76 567 5", and the rest is the key.
TEST(ScreenLine, SegmentsSpansAndKeys) {
    struct Case {
        const char *what, *line;
        int index;
        const char *attribute;  // null: no such segment
        // Counts the attribute and the text but not the seven digits before them, so 0027 gives
        // 20.
        int length;
        // Fractions of the full width, where the start is the sum of the widths before the
        // segment: 030 then 070 puts the second at 0.30 to 1.00, and a first width of 000 leaves
        // the second starting at 0.
        float start, end;
        const char *key;
    } cases[] = {
        {"placeholder", "001L0027100L01C01EMPTY-76 567 567 567 567", 0, "L01C01", 20, 0.0f, 1.0f,
         "67 567 567"},
        {"second of two", "002L0014030L01C01A0014070L01C02BKEY", 1, "L01C02", 7, 0.30f, 1.00f, "KEY"},
        {"hidden first", "002L0014000L01C01A0014100L01C01Bk", 1, "L01C01", 7, 0.0f, 1.0f, "k"},
        {"head below 13", "001L0005100L01C01abc", 0, nullptr, 0, 0, 0, ""},
        {"length past the end", "001L0099100L01C01abc", 0, nullptr, 0, 0, 0, ""},
        {"not a number", "001L00x4100L01C01!", 0, nullptr, 0, 0, 0, ""},
        {"count beyond the segments", "002L0014100L01C01!", 1, nullptr, 0, 0, 0, ""},
        {"short line", "00", 0, nullptr, 0, 0, 0, ""},
        {"no segments", "000LKEY", 0, nullptr, 0, 0, 0, "KEY"},
    };
    for (const Case &c : cases) {
        // The -1 values can't pass for a result, so a parser that leaves the length unset on a bad
        // line fails the check for 0.
        int length = -1;
        float start = -1, end = -1;
        const char *a = ScreenLineSegment(c.line, c.index, &length, &start, &end);
        if (!c.attribute) {
            EXPECT_EQ(a, nullptr) << c.what;
            EXPECT_EQ(length, 0) << c.what;
        } else {
            ASSERT_NE(a, nullptr) << c.what;
            // The pointer leads into the line itself, where text follows the attribute without a
            // terminator, so six characters are cut out before comparing.
            EXPECT_EQ(std::string(a, 6), c.attribute) << c.what;
            EXPECT_EQ(length, c.length) << c.what;
            EXPECT_FLOAT_EQ(start, c.start) << c.what;
            EXPECT_FLOAT_EQ(end, c.end) << c.what;
        }
        // A malformed segment gives an empty key, while a count of 000 makes everything after the
        // letter the key.
        EXPECT_STREQ(ScreenLineKey(c.line), c.key) << c.what;
        // The key always lies inside the string.
        EXPECT_LE(ScreenLineKey(c.line), c.line + std::strlen(c.line)) << c.what;
    }
    int length = 0, width = 0;
    EXPECT_NE(ScreenLineSegmentWidth("002L0014030L01C01A0014070L01C01B", 1, &length, &width), nullptr);
    EXPECT_EQ(width, 70);
    EXPECT_EQ(ScreenLineSegmentCount("003Lxyz"), 3);
    EXPECT_EQ(ScreenLineSegmentCount("0x3L"), 0);
    // 0016 leaves 16 - 13 = 3 characters, so "##" stays in the text and the "C" after it belongs
    // to the key.
    EXPECT_EQ(ScreenLineSegmentText("002L0014030L01C01A0016070L01C01B##C", 1), "B##");
}

class TabColTest : public ControlsTest {
protected:
    // The column table is static and outlives a builder, so it is dropped before and after a test;
    // otherwise rows loaded from one test's file would answer in the next.
    void SetUp() override {
        ControlsTest::SetUp();
        TabColLine::FreeColumnTable();
    }
    void TearDown() override {
        TabColLine::FreeColumnTable();
        // A test may have set a language table that is its own local variable, so the pointer must
        // not outlast it.
        SetCurrentLanguageTable(nullptr);
        ControlsTest::TearDown();
    }
    // Makes one table row in fixed columns, 57 characters for a three-character width and the
    // default font and colour.
    static std::string Row(const std::string &list, char letter, const std::string &caption, int field,
                           const char *width, const char *font = "01", const char *colour = "C01") {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%-20s %c %-20s %02d %s %s %s", list.c_str(), letter,
                      caption.c_str(), field, width, font, colour);
        return buf;
    }
};

// A claim line as Server writes it: two columns whose first row opens with a date by Server's
// template, the key after them.
std::string claimLine(const std::string &first, const std::string &second) {
    char head[64];
    std::string line = "002L";
    // An empty text still gives a valid segment of length 0013, the head alone.
    std::snprintf(head, sizeof head, "%04d050L01C01", int(first.size()) + 13);
    line += head + first;
    std::snprintf(head, sizeof head, "%04d050L01C01", int(second.size()) + 13);
    return line + head + second + "000000001000010000100001";
}

class ScreenLineDates : public ControlsTest {};

TEST_F(ScreenLineDates, ClaimDatesInTheUsersStyle) {
    // The settings are written into the test's own tree.
    DateFormat dates;
    // The controls keep a pointer to this local object, which is why it is taken back at the end
    // of the test.
    SetControlDates(&dates);
    dates.SaveDisplayStyles(37, 0);  // DD.MM.YYYY
    struct Case {
        const char *what;
        std::string first, second, shown_first, shown_second;
    } cases[] = {
        {"claim and reply", "20261215##Two copies still outstanding", "20261220##Sent on Monday",
         "15.12.2026##Two copies still outstanding", "20.12.2026##Sent on Monday"},
        {"no reply", "20040320##Issue not received", "##------------------",
         "20.03.2004##Issue not received", "##------------------"},
        {"a date alone", "20040229", "", "29.02.2004", ""},
        {"already shown", "15.12.2026##Text", "", "15.12.2026##Text", ""},
        {"no such day", "20230229##Text", "2026121##x", "20230229##Text", "2026121##x"},
        {"longer number", "202612150##Text", "", "202612150##Text", ""},
    };
    // A date is rewritten when exactly eight digits form a real day and "##" or the end of the
    // text follows. It grows from 8 to 10 characters, so the segment length must grow too:
    // "20040229" goes from 0021 to 0023. With a stale length the second segment and the key would
    // be read from the wrong place.
    for (const Case &c : cases) {
        const std::string shown = ShownClaimDates(claimLine(c.first, c.second).c_str());
        EXPECT_EQ(ScreenLineSegmentText(shown.c_str(), 0), c.shown_first) << c.what;
        EXPECT_EQ(ScreenLineSegmentText(shown.c_str(), 1), c.shown_second) << c.what;
        EXPECT_STREQ(ScreenLineKey(shown.c_str()), "000000001000010000100001") << c.what;
        EXPECT_EQ(ScreenLineSegmentAttribute(shown.c_str(), 1), "L01C01") << c.what;
    }
    // A line without the segment is returned as it is.
    EXPECT_EQ(ScreenLineWithShownDate("000LKEY", 0), "000LKEY");
    SetControlDates(nullptr);
}

TEST_F(TabColTest, CaptionAndDataLinesFromTheTable) {
    // One character short of a full row, with the last colour digit missing, so the row is not
    // counted as a column.
    std::string short_line = Row("MYLIST", 'L', "Short", 3, "050").substr(0, 56);
    Common("tab_col.dat", "! comment line that is long enough to be a column if it were one\n" +
                              Row("MYLIST", 'L', "Title", 1, "030") + "   \t\n" +
                              Row("OTHER", 'L', "Other", 1, "100") + "\n" +
                              Row("mylist", 'X', "Price", 2, "070", "02", "C07") + "IGNORED\n" +
                              short_line + "\n");
    TabColLine b;
    // List names match in any case, and the key is the name as the caller wrote it. The segment
    // letter comes from the row, the line's letter from the argument.
    EXPECT_EQ(b.BuildHeaderLine("MyList", 'L'),
              "002L0018030L01C01Title0018070X02C07PriceMyList");
    // Title, Other and Price; the comment, the blank line and the short row don't count, and text
    // after a full row does no harm.
    EXPECT_EQ(TabColLine::ColumnRowCount(), 3);
    // Fields are numbered from 1 in the order they are added, and a row's field number picks one.
    // Width, font and colour come from the row, the letter from this call.
    b.AddField('L', "Dune");
    b.SetKey("0000042");
    // Field 2 was never added: a blank with the letter "L".
    EXPECT_EQ(b.BuildLine("MYLIST", 'R'), "002R0017030L01C01Dune0014070L02C07 0000042");
    // The fields survive building as long as the language stays.
    EXPECT_EQ(b.BuildLine("MYLIST", 'R'), "002R0017030L01C01Dune0014070L02C07 0000042");
    // Becomes field 2 and takes the place of the blank: 13 + 5 characters make 0018.
    b.AddField('B', "12.50");
    EXPECT_EQ(b.BuildLine("MYLIST", 'L'), "002L0017030L01C01Dune0018070B02C0712.500000042");
    // An unknown list still carries the key that was set, not the list's name.
    EXPECT_EQ(b.BuildLine("NOLIST", 'L'), "000L0000042");
    // A twentieth field is ignored.
    for (int i = 0; i < 25; ++i) b.AddField('L', "f");
    // Two fields were there already, so the 25 more run past the limit and the count stops at it.
    EXPECT_EQ(b.FieldCount(), TabColLine::kFields);
}

TEST_F(TabColTest, ALanguageChangeReloadsAndEmptiesTheBuilder) {
    Common("tab_col.dat", Row("MYLIST", 'L', "Title", 1, "100") + "\n");
    Write("install/vembacom/tab/ara/tab_col.dat", Row("MYLIST", 'L', "Arabic", 1, "100") + "\n");
    Write("install/vembacom/tab/conv_lng.dat", "ENG L English\nARA R Arabic\n");
    LanguageTable languages;
    SetCurrentLanguageTable(&languages);
    TabColLine b;
    b.AddField('L', "Dune");
    EXPECT_EQ(b.BuildLine("MYLIST", 'L'), "001L0017100L01C01Dune");
    // Selects the second language, counting from 0. The next build reads that language's table and
    // has lost "Dune", so field 1 comes out as a blank of length 0014.
    languages.Select(1);
    EXPECT_EQ(b.BuildLine("MYLIST", 'R'), "001R0014100L01C01 ");
    EXPECT_EQ(b.BuildHeaderLine("MYLIST", 'R'), "001R0019100L01C01ArabicMYLIST");
}

TEST_F(TabColTest, NoTableGivesListsWithoutColumns) {
    TabColLine b;
    b.SetKey("K");
    // With no table file the count is 000, and the key follows at once: the list name in a header,
    // the set key in a data line.
    EXPECT_EQ(b.BuildHeaderLine("SPOOLER_LIBS", 'L'), "000LSPOOLER_LIBS");
    EXPECT_EQ(b.BuildLine("SPOOLER_LIBS", 'L'), "000LK");
}

TEST_F(TabColTest, TheShippedTableHasTheFrameworksLists) {
    // The copy does not create missing folders, so they are made first.
    std::filesystem::create_directories(root + "/install/vembacom/tab/eng");
    std::filesystem::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/tab_col.dat",
                          root + "/install/vembacom/tab/eng/tab_col.dat",
                          std::filesystem::copy_options::overwrite_existing);
    TabColLine b;
    for (const char *list : {"SPOOLER_LIBS", "TRANS_LOG_LIST", "SRV_HISTORY_LIST", "SEAR_RESULT_LIST"}) {
        std::string caption = b.BuildHeaderLine(list, 'L');
        int n = ScreenLineSegmentCount(caption.c_str());
        EXPECT_GE(n, 3) << list;
        int sum = 0;
        for (int i = 0; i < n; ++i) {
            int length = 0, width = 0;
            ASSERT_NE(ScreenLineSegmentWidth(caption.c_str(), i, &length, &width), nullptr) << list;
            sum += width;
        }
        // Spans are running sums of the widths, so the last column ends exactly at the right edge
        // only when they add up to 100.
        EXPECT_EQ(sum, 100) << list;
        EXPECT_STREQ(ScreenLineKey(caption.c_str()), list);
    }
}

}  // namespace
