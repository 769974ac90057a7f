// The currency list line's key read under the list's name, and the ratio as it goes out.
#include <gtest/gtest.h>

#include <string>

#include "apps/purveyor/admin/currency_views.h"
#include "client/shared/acquisition_requests.h"

namespace {

TEST(CurrencyLine, ReadsTheKeyAndWritesTheRatioInMillionths) {
    CurrencyLine none = CurrencyLine::Parse(nullptr);
    EXPECT_EQ(none.units, 1);
    EXPECT_EQ(none.ratio, 0);
    EXPECT_EQ(none.ratioDate, 0);
    EXPECT_TRUE(none.code.empty() && none.name.empty());

    std::string name = "Pound sterling";
    name.resize(50, ' ');
    CurrencyLine gbp = CurrencyLine::Parse(("GBP20260105000001" + name + "000000850000").c_str());
    EXPECT_EQ(gbp.code, "GBP");
    EXPECT_EQ(gbp.ratioDate, 20260105);
    EXPECT_EQ(gbp.units, 1);
    EXPECT_EQ(gbp.name, "Pound sterling");
    EXPECT_DOUBLE_EQ(gbp.ratio, 0.85);

    // No ratio valid at the list date: date 0.
    EXPECT_EQ(CurrencyLine::Parse(("JPY00000000000100" + name + "000000000000").c_str()).ratioDate, 0);

    struct {
        double ratio;
        const char *wire;
    } cases[] = {{1.5, "000001500000"}, {0, "000000000000"}, {0.85, "000000850000"}, {999999.999999, "999999999999"}};
    for (const auto &c : cases) EXPECT_EQ(CurrencyRateText(c.ratio), c.wire) << c.ratio;
}

}  // namespace
