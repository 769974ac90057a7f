// The vendor list's key read under the list's name.
#include <gtest/gtest.h>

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

}  // namespace
