// How the cash dialogs take an amount from a number edit: whole hundredths, halves away from
// zero, so that a decimal half held as its binary neighbour below still rounds up.
#include <gtest/gtest.h>

#include <cmath>

#include "apps/lender/patron/cash_dialogs.h"

namespace {

TEST(CashAmount, HundredthsRoundHalvesAwayFromZero) {
    struct Case {
        double value;
        int64_t hundredths;
    } cases[] = {
        {12.505, 1251}, {-12.505, -1251}, {12.504, 1250}, {0.005, 1}, {-0.005, -1},
        {1.015, 102},   {2.675, 268},     {0.0, 0},       {12.5, 1250}, {999999999999.99, 99999999999999},
        {0.1 + 0.2, 30}, {NAN, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(AmountHundredths(c.value), c.hundredths) << c.value;
}

}  // namespace
