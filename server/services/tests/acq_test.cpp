// Acquisitions support: exact decimal amounts, the standard currency and the parameter files
// chosen per pool and sublibrary.
#include "server/services/acq.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/services/cur.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/par.h"

namespace {

TEST(AcqAmounts, DecimalTextsInHundredths) {
    // Rounding is to the nearest cent, half away from zero: "  -3,456" is -345.6 cents and gives
    // -346, "0,005" is half a cent and gives 1. Either comma or point starts the decimals, and a
    // second separator ends the number, so "1.234,5" is read as 1.234 and gives 123. With max 3,
    // "12345" is read as 123.
    struct Row {
        const char *text;
        size_t max;
        int64_t cents;
    } rows[] = {
        {"12,5", 16, 1250},
        {"12.50", 16, 1250},
        {"  -3,456", 16, -346},
        {"0,005", 16, 1},
        {"-0,005", 16, -1},
        {"0,0049", 16, 0},
        {"1.234,5", 16, 123},
        {"", 16, 0},
        {"abc", 16, 0},
        {"+7", 16, 700},
        {"123456789012345678", 20, 0}, // beyond int64 as cents
        {"1000000000000,01", 16, 100000000000001},
        {"12345", 3, 12300}, // only the first characters count
    };
    for (const Row &r : rows)
        EXPECT_EQ(ACQU_Cents(r.text, r.max), r.cents) << r.text;

    int64_t m = 0, out = 0;
    int scale = 0;
    // The number comes back as an integer and its count of decimals, trailing zeros included:
    // "2,50" is 250 with scale 2.
    EXPECT_TRUE(ACQU_Decimal("2,50", 14, &m, &scale));
    EXPECT_EQ(m, 250);
    EXPECT_EQ(scale, 2);
    // Nineteen digits are refused, although this value would still fit into an int64_t.
    EXPECT_FALSE(ACQU_Decimal("1234567890123456789", 20, &m, &scale));
    // The third argument is a power of ten. The rate 2,5 % is 250 with scale 2, and the percentage
    // adds two more places: 100000 * 250 / 10^4 = 2500 cents.
    ASSERT_TRUE(ACQU_MulDiv(100000, 250, 4, &out)); // 1000,00 * 2,5 %
    EXPECT_EQ(out, 2500);
    ASSERT_TRUE(ACQU_MulDiv(-15, 1, 1, &out));
    EXPECT_EQ(out, -2); // half away from zero
}

// Needs no storage pool: parameter files in a temporary directory, a configuration set that names
// them, and a bare pool entry in COMM are enough for the lookups.
class AcqParms : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_acqparm_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        write(dir_ + "/items_a_zb.cfg", "(ORDERZB)\nZ30_STATUS = 01\nZ30_COLL = GEN\n"
                                        "(#####ZB)\nZ30_STATUS = 99\n");
        write(dir_ + "/items.cfg", "(ORDER)\nZ30_STATUS = 02\n");
        // Two levels are set up: the section Acquisition holds the general file, and AcquisitionA
        // with the key ItemDefaultZB holds the one for pool ACQ and sublibrary ZB.
        write(dir_ + "/korvella.cfg", "(Acquisition)\nCurrency = EUR\nItemDefault = " + dir_ +
                                          "/items.cfg\n(AcquisitionA)\nItemDefaultZB = " + dir_ +
                                          "/items_a_zb.cfg\n");
        set_ = PAR_ReadFile((dir_ + "/korvella.cfg").c_str(), 1);
        ASSERT_GT(set_, 0);
        // The set in use before is remembered, because COMM outlives this test and TearDown has to
        // put it back.
        savedSet_ = COMM.config_set;
        COMM.config_set = set_;
        pool_ = ApplDictPool{};
        // The pool entry keeps a pointer to the name, so the text is a member that lives as long
        // as the pool.
        pool_.name = name_;
        COMM.current_pool = &pool_;
        std::strcpy(COMM.sublibrary, "ZB");
    }
    void TearDown() override {
        COMM.current_pool = nullptr;
        COMM.sublibrary[0] = 0;
        COMM.config_set = savedSet_;
        PAR_FreeMem(set_);
        std::filesystem::remove_all(dir_);
    }
    static void write(const std::string &path, const std::string &text) {
        std::ofstream(path) << text;
    }
    // Copies a parameter section into a map, a missing value becoming an empty text. If a name
    // occurs twice the later entry wins. A section that does not exist gives an empty map, since
    // the call still returns 0.
    std::map<std::string, std::string> section(int handle, const char *a, const char *b) {
        ParamList list;
        std::map<std::string, std::string> out;
        EXPECT_EQ(ACQU_GetParmList(handle, a, b, &list), 0);
        for (ParamEntry *e = list.first; e != nullptr; e = e->next)
            out[e->name] = e->value ? e->value : "";
        // The entries belong to the list, so it is freed after their texts are copied.
        PAR_FreeList(&list);
        return out;
    }
    std::string dir_;
    int set_ = 0, savedSet_ = 0;
    char name_[4] = "ACQ";
    ApplDictPool pool_{};
};

TEST_F(AcqParms, FilesPerPoolAndSublibrary) {
    EXPECT_STREQ(CUR_Standard(), "EUR");

    int h = ACQU_ParmOpen("ItemDefault"); // pool A, sublibrary ZB: the pool's own file
    ASSERT_GT(h, 0);
    // The two name parts are joined to one section name: "ORDER" and "ZB" find (ORDERZB).
    auto order = section(h, "ORDER", "ZB");
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(order["Z30_STATUS"], "01");
    EXPECT_EQ(order["Z30_COLL"], "GEN");
    EXPECT_EQ(section(h, "#####", "ZB")["Z30_STATUS"], "99");
    // There is no falling back within a file: it has (ORDERZB) but no (ORDER), so the list stays
    // empty.
    EXPECT_TRUE(section(h, "ORDER", nullptr).empty());
    EXPECT_EQ(ACQU_ParmClose(h), h);

    std::strcpy(COMM.sublibrary, "XY"); // no file for this sublibrary: the general one
    h = ACQU_ParmOpen("ItemDefault");
    ASSERT_GT(h, 0);
    EXPECT_EQ(section(h, "ORDER", nullptr)["Z30_STATUS"], "02");
    // A null part adds nothing to the name, whether it is the first or the second.
    EXPECT_EQ(section(h, nullptr, "ORDER")["Z30_STATUS"], "02");
    EXPECT_EQ(ACQU_ParmClose(h), h);

    EXPECT_LT(ACQU_ParmOpen("SerItemDefault"), 0); // not configured
    // Closing hands back its argument, also for 0 and for a negative result of a failed open.
    EXPECT_EQ(ACQU_ParmClose(0), 0);
    EXPECT_EQ(ACQU_ParmClose(-1), -1);
}

} // namespace
