// The vendor list's key read under the list's name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "apps/purveyor/admin/vendor_key.h"

namespace {

TEST(PurveyorVendorKey, ReadsCodeAndNameAndNoSubLibrary) {
    std::string code = "V-ALPHA", name = "Alpha Books";
    code.resize(20, ' ');
    name.resize(150, ' ');
    purveyor::VendorKey key = purveyor::VendorKey::Parse((code + name + "ZB").c_str());
    EXPECT_EQ(key.code, "V-ALPHA");
    EXPECT_EQ(key.name, "Alpha Books");
    EXPECT_TRUE(key.subLibrary.empty());
    purveyor::VendorKey none = purveyor::VendorKey::Parse(nullptr);
    EXPECT_TRUE(none.code.empty() && none.name.empty() && none.subLibrary.empty());
    // A key shorter than its fields: what is there.
    EXPECT_EQ(purveyor::VendorKey::Parse("V-BET").code, "V-BET");
}

// A line with a key reads the key; a line without one (Server's vendor list) its first two
// columns.
TEST(PurveyorVendorKey, FromALineByItsKeyElseItsFirstTwoColumns) {
    auto segment = [](const std::string &text) {
        char head[32];
        std::snprintf(head, sizeof head, "%04zu100L00000", text.size() + 13);
        return head + text;
    };
    std::string code = "V-KEY";
    code.resize(20, ' ');
    const std::string columns = "002L" + segment("V-ZETA   ") + segment("Zeta Media  ");
    purveyor::VendorKey keyed = purveyor::VendorKey::FromLine(columns + code + "Keyed Name");
    EXPECT_EQ(keyed.code, "V-KEY");
    EXPECT_EQ(keyed.name, "Keyed Name");
    purveyor::VendorKey plain = purveyor::VendorKey::FromLine(columns);
    EXPECT_EQ(plain.code, "V-ZETA");
    EXPECT_EQ(plain.name, "Zeta Media");
    EXPECT_TRUE(purveyor::VendorKey::FromLine("").code.empty());
}

}  // namespace
