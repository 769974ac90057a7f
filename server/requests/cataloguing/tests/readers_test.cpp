// The readers the update and the check lines share: flat-record entries, the deletion mark,
// the check buffers, parameter expansion and the cutting of browse link values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/requests/cataloguing/catr.h"

namespace {

// The four digits count head and data but not themselves: "DEL  L" with "$$aY" is 6 + 4, giving
// "0010DEL  L$$aY".
std::string entry(const std::string &head, const std::string &data) {
    char length[8];
    // The width of 4 is a minimum, so the 45000-character row gets the five digits 45006. That row
    // still expects the too-long result, not the malformed one.
    std::snprintf(length, sizeof length, "%04zu", head.size() + data.size());
    return length + head + data;
}

TEST(FlatRecord, EntriesAndDeletionMark) {
    // The bad lengths miss on either side: 0020 claims 20 characters where ten follow, and 0005 is
    // less than the six-character head. The mark quoted inside field 500 must not count, because
    // entries are found by stepping over lengths, not by searching the text.
    struct Row {
        const char *name;
        std::string text;
        int result;
        bool mark;
    } rows[] = {
        {"mark with blank indicators", entry("DEL  L", "$$aY"), 0, true},
        {"mark with other indicators", entry("24510L", "$$aT") + entry("DEL01L", "$$bx$$aY"), 0, true},
        {"subfield a not exactly Y", entry("DEL  L", "$$aYES"), 0, false},
        {"the mark's text inside another field", entry("500  L", "$$aSee 0010DEL  L$$aY"), 0, false},
        {"plain data of a field DEL", entry("DEL  L", "Y"), 0, false},
        {"length past the end", "0020DEL  L$$aY", CATR_BAD_FLAT, false},
        {"length below a field head", "0005DEL  ", CATR_BAD_FLAT, false},
        {"no digits", "00x0DEL  L$$aY", CATR_BAD_FLAT, false},
        {"too long", entry("500  L", std::string(45000, 'x')), CATR_FLAT_TOO_LONG, false},
        {"empty", "", 0, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new vector for each row keeps one row's entries out of the next. The mark is also
        // asked for after a failed read and must then be false.
        std::vector<FlatEntry> entries;
        EXPECT_EQ(CATR_FlatEntries(r.text.data(), r.text.size(), &entries), r.result);
        EXPECT_EQ(CATR_HasDeletionMark(entries), r.mark);
    }
}

TEST(CheckBuffers, DecodeAndExpand) {
    // The first buffer is a two-digit count and four-digit check numbers: 02, 0141, 0199. Each
    // check has five parameters, whose two-digit length includes the marker: "03Lbb" is L and
    // "bb", while "00" has no marker. Check 141 uses up five "00" before those of 199 begin.
    std::vector<CheckEntry> e = DecodeCheckBuffers("0201410199", "0000000000" "02La" "03Lbb" "00" "01L" "02Le",
                                                   "00070012");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].number, 141);
    EXPECT_EQ(e[0].position, 7);
    EXPECT_EQ(e[1].number, 199);
    EXPECT_EQ(e[1].position, 12);
    EXPECT_EQ(e[1].params[0], "a");
    EXPECT_EQ(e[1].params[1], "bb");
    EXPECT_EQ(e[1].params[2], "");
    EXPECT_EQ(e[1].markers[3], 'L'); // a length of 1: the marker without text
    EXPECT_EQ(e[1].params[3], "");
    EXPECT_EQ(e[1].params[4], "e");
    // A count above what the numbers hold stops at the last whole number.
    EXPECT_EQ(DecodeCheckBuffers("050141", "", "").size(), 1u);
    EXPECT_TRUE(DecodeCheckBuffers("00", "", "").empty());
    // A count that is no number gives an empty list, as a count of zero does.
    EXPECT_TRUE(DecodeCheckBuffers("x1", "", "").empty());

    const std::string p[5] = {"one", "two", "three", "four", "five"};
    // "&&" yields one ampersand and uses up both, so the 1 after it stays text. Before anything
    // else that is not a parameter number, or at the end, the ampersand is dropped.
    struct Row {
        const char *text;
        const char *expected;
    } rows[] = {
        {"&1 &2 &3 &4 &5", "one two three four five"},
        {"&&1", "&1"},
        {"&9", "9"},
        {"a&", "a"},
        {"no parameters", "no parameters"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ExpandParameters(r.text, p), r.expected) << r.text;
}

TEST(BrowseValue, LinkValuesCut) {
    // "$$L" and nine digits make 12 characters, "$$a" makes 15. JUMP drops 15 and INDEX 12, each
    // only when something follows.
    const std::string prefix = "$$L000000042$$a";
    struct Row {
        const char *action;
        std::string value;
        std::string expected;
    } rows[] = {
        {"JUMP", prefix + "Title", "Title"},
        {"JUMP", prefix, prefix}, // exactly 15 characters: nothing follows the prefix
        {"INDEX", prefix + "Title", "$$aTitle"},
        {"INDEX", "$$L000000042", "$$L000000042"},
        {"INDEX", "$$L000000042$", "$"},
        {"JUMP", "plain term of twenty chars", "plain term of twenty chars"},
        {"", prefix + "Title", prefix + "Title"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CATR_CutLinkValue(r.action, r.value.c_str()), r.expected) << r.action << r.value;
}

} // namespace
