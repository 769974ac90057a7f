// The texts of the location and statistic dialogs: a location's subfields parsed and built
// again by the location type, and a statistic code's parts split and joined by the delimiter.
#include "client/shared/item_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LocationField, ParsedAndBuiltByTheLocationType) {
    struct Case {
        const char *text, *type;
        LocationParts parts;
        const char *built;
    } cases[] = {
        {"$$kREF$$h123.45$$iv.2", "0", {"REF", "123.45", "v.2", "", ""}, "$$kREF$$h123.45$$iv.2"},
        {"$$kREF$$h123.45$$iv.2", "4", {"REF", "123.45", "v.2", "", ""}, "$$kREF$$j123.45$$iv.2"},
        {"$$kREF$$h123.45$$iv.2", "5x", {"REF", "123.45", "v.2", "", ""}, "$$kREF$$l123.45$$iv.2"},
        {"$$kREF$$h123.45$$iv.2", "", {"REF", "123.45", "v.2", "", ""}, "$$kREF$$h123.45$$iv.2"},
        // A later l subfield wins over the h before it.
        {"$$h111$$kP$$l222", "0", {"P", "222", "", "", ""}, "$$kP$$h222"},
        // An unknown code is dropped; trailing blanks go.
        {"$$xjunk$$hQA 76  $$mSUF $$2lcc", "0", {"", "QA 76", "", "SUF", "lcc"}, "$$hQA 76$$mSUF$$2lcc"},
        {"no subfields", "0", {"", "", "", "", ""}, ""},
        {"$$k", "0", {"", "", "", "", ""}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.type);
        LocationParts p = Form852Dlg::ParseField(c.text);
        EXPECT_EQ(p.prefix, c.parts.prefix);
        EXPECT_EQ(p.callNumber, c.parts.callNumber);
        EXPECT_EQ(p.itemPart, c.parts.itemPart);
        EXPECT_EQ(p.suffix, c.parts.suffix);
        EXPECT_EQ(p.source, c.parts.source);
        EXPECT_EQ(Form852Dlg::BuildField(p, c.type), c.built);
    }
}

TEST(SpecialLocation, BothPartsAlwaysWritten) {
    EXPECT_EQ(SpecialLocationDlg::BuildValue("GR", "USIG"), "$GR/USIG");
    EXPECT_EQ(SpecialLocationDlg::BuildValue("", "USIG"), "$/USIG");
    EXPECT_EQ(SpecialLocationDlg::BuildValue("", ""), "$/");
}

TEST(StatisticValue, SplitAndJoinedByTheDelimiter) {
    using Parts = std::vector<std::string>;
    struct Split {
        const char *text;
        char delimiter;
        Parts parts;
    } splits[] = {
        {"AB1Q11XYZ", '1', {"AB", "Q", "", "XYZ"}},
        {"AB", '1', {"AB", "", "", ""}},
        {"AB1Q", '1', {"AB", "Q", "", ""}},
        {"A 1B 1C 1D1E", '1', {"A", "B", "C", "D1E"}}, // the rest is part 4
        {"", '1', {"", "", "", ""}},
        {"X;Y;Z;W", ';', {"X", "Y", "Z", "W"}},
    };
    for (const Split &s : splits) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(ItemStatisticFormDlg::ParseValue(s.text, s.delimiter), s.parts);
    }
    std::string out = "kept";
    ASSERT_TRUE(ItemStatisticFormDlg::BuildValue({"AB", "Q", "", "XYZ"}, '1', &out));
    EXPECT_EQ(out, "AB1Q11XYZ");
    ASSERT_TRUE(ItemStatisticFormDlg::BuildValue({"", "", "", ""}, '1', &out));
    EXPECT_EQ(out, "111");
    // A part that holds the delimiter could not be parsed back: refused, out untouched.
    out = "kept";
    EXPECT_FALSE(ItemStatisticFormDlg::BuildValue({"01", "Q", "", ""}, '1', &out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(ItemStatisticFormDlg::BuildValue({"01", "Q", "", ""}, ';', &out));
    EXPECT_EQ(out, "01;Q;;");
}

} // namespace
