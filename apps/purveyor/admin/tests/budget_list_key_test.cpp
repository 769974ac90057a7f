// The budget list's key: the key's four parts, or the first column of a line whose key is
// blank (as Server's budget lines are).
#include <gtest/gtest.h>

#include <string>

#include "apps/purveyor/admin/budget_views.h"

namespace {

// Blank-fills s to a fixed column width; resize would also cut a longer text, so width must be at
// least its length.
std::string pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

// The key is read by offset: code at 0 to 49, part5 at 50 to 54, part2 at 55 and 56, type at 57,
// with padding dropped. "B-SHORT" ends inside the code, so its other parts are empty. Types W and
// G count as summaries, H or no type does not.
TEST(PurveyorBudgetListKey, PartsOfTheKeyAndTheLineType) {
    struct Case {
        std::string key, code, part5, part2, type;
        bool summary;
    } cases[] = {
        {pad("B-ART", 50) + pad("ZB", 5) + "AC" + "H", "B-ART", "ZB", "AC", "H", false},
        {pad("B-ART", 50) + pad("", 5) + "  " + "W", "B-ART", "", "", "W", true},
        {pad("GRP1", 50) + pad("ZB", 5) + "  " + "G", "GRP1", "ZB", "", "G", true},
        {"B-SHORT", "B-SHORT", "", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        BudgetListKey k = BudgetListKey::Parse(c.key.c_str());
        EXPECT_EQ(k.code, c.code);
        EXPECT_EQ(k.part5, c.part5);
        EXPECT_EQ(k.part2, c.part2);
        EXPECT_EQ(k.type, c.type);
        EXPECT_EQ(k.Summary(), c.summary);
    }
    BudgetListKey none = BudgetListKey::Parse(nullptr);
    EXPECT_TRUE(none.code.empty() && none.type.empty());
}

TEST(PurveyorBudgetListKey, ALineWithABlankKeyGivesItsFirstColumn) {
    // Each segment's length counts its own 13-character head: 0033 is 13 + 20, 0026 is 13 + 13.
    // The 58 blanks are a whole empty key (50 + 5 + 2 + 1), so the code has to come from the first
    // segment.
    const std::string line = "004U0033020L01000B-ART               0026050L01000Zeta art fund" + pad("", 58);
    EXPECT_EQ(BudgetListKey::FromLine(line).code, "B-ART");
    EXPECT_TRUE(BudgetListKey::FromLine("").code.empty());
}

}  // namespace
