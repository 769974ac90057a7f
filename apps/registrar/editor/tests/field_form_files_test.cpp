#include "apps/registrar/editor/field_form_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/core/settings.h"
#include "client/core/tests/core_support.h"

namespace {

// The search order: the longer prefix first, the form type before XX, the current language
// before ENG; names with characters outside [0-9A-Za-z#] are never formed.
TEST(FieldFormFiles, SearchOrderAndSafeNames) {
    TempDir dir;
    UseRoots(dir, 1);
    const std::string tab = BuildPathFor(ProgramNumber(), 1, {"libs", "DEMO", "tab", ""});
    std::filesystem::create_directories(tab);
    auto put = [&](const char *name) { WriteText(tab + name, "x"); };
    EXPECT_EQ(FindFormFile("24510", "BK", "DEMO", "GER"), "");
    put("245_XX.ENG");
    EXPECT_EQ(FindFormFile("24510", "BK", "DEMO", "GER"), tab + "245_XX.ENG");
    put("245_XX.GER");
    EXPECT_EQ(FindFormFile("24510", "BK", "DEMO", "GER"), tab + "245_XX.GER") << "the language first";
    put("2451_BK.GER");
    EXPECT_EQ(FindFormFile("24510", "BK", "DEMO", "GER"), tab + "2451_BK.GER") << "the longer prefix first";
    put("2451_XX.GER");
    EXPECT_EQ(FindFormFile("24510", "BK", "DEMO", "GER"), tab + "2451_BK.GER") << "the type before XX";
    EXPECT_EQ(FindFormFile("245  ", "SE", "DEMO", "GER"), tab + "245_XX.GER") << "blanks cut";

    // Unsafe parts: no name is formed from them.
    EXPECT_EQ(FindFormFile("24510", "../x", "DEMO", "GER"), tab + "2451_XX.GER");
    EXPECT_EQ(FindFormFile("24510", "BK", "../DEMO", "GER"), "");
    EXPECT_EQ(FindFormFile("24510", "BK", "DEMO", "../G"), tab + "245_XX.ENG");
    EXPECT_EQ(FindFormFile("2/510", "BK", "DEMO", "GER"), "");
    ClearRoots();
}

}  // namespace
