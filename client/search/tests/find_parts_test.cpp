// The find view's working parts: the query history, the modes of FindTypes on their tabs, and
// the fixed find's query.
#include <gtest/gtest.h>

#include <string>

#include "client/search/find_parts.h"

namespace {

TEST(QueryHistory, TheNewestMovesToTheEndAndTheOldestGoesAt1000) {
    QueryHistory history;
    history.Add("sound");
    history.Add("music");
    history.Add("sound");  // the same find again: one entry, now the newest
    ASSERT_EQ(history.Texts().size(), 2u);
    EXPECT_EQ(history.Texts().back(), "sound");
    EXPECT_EQ(history.Listed(true), (std::vector<std::string>{"sound", "music"}));
    EXPECT_EQ(history.Listed(false), (std::vector<std::string>{"music", "sound"}));
    for (int i = 0; i < 1000; ++i) history.Add("q" + std::to_string(i));
    ASSERT_EQ(history.Texts().size(), QueryHistory::kMax);
    EXPECT_EQ(history.Texts().front(), "q0");  // "music" and "sound" went first
    EXPECT_EQ(history.Texts().back(), "q999");
}

TEST(FindModes, TheTabsOfFindTypesAndTheStartTab) {
    struct Case {
        const char *types, *sel;
        const char *used;
        int tabs, simple, ccl, fixed, start;
    };
    const Case cases[] = {
        {"C", "S", "C", 1, -3, 0, -3, 0},             // one tab; SelTab "S" not listed
        {"S,S", "S", "S,C,F", 3, 0, 1, 2, 0},         // a letter twice
        {"C,X", "C", "S,C,F", 3, 0, 1, 2, 1},         // an entry of another letter
        {"Fixed,Simple", "S", "Fixed,Simple", 2, 1, -3, 0, 1},
        {"", "", "S", 1, 0, -3, -3, 0},               // the defaults
        {"S,C,F,X", "F", "S,C,F,X", 3, 0, 1, 2, 2},   // only the first three count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.types) + " / " + c.sel);
        FindModes modes = ReadFindModes(c.types, c.sel);
        EXPECT_EQ(modes.types, c.used);
        EXPECT_EQ(modes.tabs, c.tabs);
        EXPECT_EQ(modes.simple, c.simple);
        EXPECT_EQ(modes.ccl, c.ccl);
        EXPECT_EQ(modes.fixed, c.fixed);
        EXPECT_EQ(modes.start_tab, c.start);
        EXPECT_EQ(modes.TabOf('C'), c.ccl);
        EXPECT_EQ(modes.TabOf('Z'), -3);
    }
}

TEST(FixedFind, ClausesOfTheFilledFieldsJoinedByAnd) {
    std::vector<FixedFindField> fields =
        FixedFindFields({{"BAR", "Barcode"}, {"TIT", "Title"}, {"AUTHOR", "Author of the work, the name as catalogued"}});
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[2].code, "AUTHO");
    EXPECT_EQ(fields[2].label.size(), 30u);
    EXPECT_EQ(FixedFindQuery(fields, {"", "sound", "Westrup"}), "(TIT = (sound)) AND (AUTHO = (Westrup))");
    EXPECT_EQ(FixedFindQuery(fields, {"123", "", ""}), "(BAR = (123))");
    EXPECT_EQ(FixedFindQuery(fields, {"", "", ""}), "");
    EXPECT_EQ(FixedFindQuery(fields, {std::string(60, 'x')}), "(BAR = (" + std::string(50, 'x') + "))");
    // No entries: one field, anywhere in the record.
    std::vector<FixedFindField> none = FixedFindFields({});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].code, "WRD");
    EXPECT_EQ(FixedFindQuery(none, {"bach"}), "(WRD = (bach))");
    // At most ten fields are kept, eight take part.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 12; ++i) many.push_back({"F" + std::to_string(i), "Field"});
    std::vector<FixedFindField> kept = FixedFindFields(many);
    EXPECT_EQ(kept.size(), 10u);
    std::vector<std::string> texts(10, "t");
    std::string query = FixedFindQuery(kept, texts);
    EXPECT_NE(query.find("(F7 = (t))"), std::string::npos);
    EXPECT_EQ(query.find("F8"), std::string::npos);
}

}  // namespace
