// The layouts' height rules without a window: the lowered default by the screen's dots per
// inch, "stored, at least" and the serial copies' band.
#include <gtest/gtest.h>

#include "apps/purveyor/frame/tab_layout.h"

namespace {

TEST(TabLayout, TheLoweredDefaultFollowsTheScreen) {
    const std::pair<int, int> cases[] = {{96, 300}, {72, 300}, {120, 400}, {135, 500}, {144, 900}, {110, 900}};
    for (auto [dpi, d] : cases) EXPECT_EQ(TabLayout::LoweredDefaultFor(dpi), d) << dpi;
}

TEST(TabLayout, StoredHeightsObeyTheirRules) {
    struct Case {
        int stored, minimum, at_least;
    } const cases[] = {{150, 220, 220}, {350, 220, 350}, {220, 220, 220}, {0, 250, 250}, {-1, 300, 300}};
    for (const Case &k : cases) EXPECT_EQ(TabLayout::AtLeast(k.stored, k.minimum), k.at_least) << k.stored;
    const std::pair<int, int> copies[] = {{150, 300}, {199, 300}, {200, 200}, {250, 250}, {300, 300}, {450, 300}, {0, 300}};
    for (auto [stored, shown] : copies) EXPECT_EQ(TabLayout::SerialCopiesHeight(stored, 300), shown) << stored;
}

}  // namespace
