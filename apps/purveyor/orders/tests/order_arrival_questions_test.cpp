// The questions a new arrival asks and the units it starts with, without a window or a server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/purveyor/orders/order_arrivals.h"

namespace {

using Questions = std::vector<std::string>;

TEST(ArrivalUnitQuestions, TheUnitsAndTheBoxChooseTheQuestions) {
    const struct {
        const char *type;
        int ordered, arrived, units;
        bool complete;
        Questions want;
    } cases[] = {
        // An order of type "O" keeps its box off: nothing is asked, whatever the units.
        {"O", 10, 0, 12, false, {}},
        {"O", 10, 0, 3, false, {}},
        // 12 of 10 with the box on: too many.
        {"M", 10, 0, 12, true, {"ArrivalUnitsToMany"}},
        // ... and with the box off also "covers but not complete".
        {"M", 10, 4, 8, false, {"ArrivalUnitsToMany", "ArrivalUnitsCoversAndNotCmp"}},
        // The total equal to the ordered units counts as covering.
        {"M", 10, 6, 4, false, {"ArrivalUnitsCoversAndNotCmp"}},
        {"M", 10, 6, 4, true, {}},
        // Fewer than ordered with the box on.
        {"M", 10, 2, 3, true, {"ArrivalUnitsCmpAndNotCovers"}},
        {"M", 10, 2, 3, false, {}},
        {"S", 5, 0, 5, true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArrivalUnitQuestions(c.type, c.ordered, c.arrived, c.units, c.complete), c.want)
            << c.type << " " << c.ordered << "/" << c.arrived << "+" << c.units << (c.complete ? " complete" : "");
}

TEST(ArrivalDefaultUnits, WhatIsStillToComeNeverBelowZero) {
    EXPECT_EQ(ArrivalDefaultUnits(10, 4), 6);
    EXPECT_EQ(ArrivalDefaultUnits(10, 10), 0);
    EXPECT_EQ(ArrivalDefaultUnits(3, 5), 0);
}

}  // namespace
