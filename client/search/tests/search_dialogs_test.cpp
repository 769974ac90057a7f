// The print format line and the remembered sort choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/core/settings.h"
#include "client/search/search_dialogs.h"

namespace fs = std::filesystem;

namespace {

TEST(SearchFormatLine, SegmentLengthIsTheCaptionPlusThirteen) {
    EXPECT_EQ(SearchFormatLine("Twenty characters ok"), "001L0033100L01C01Twenty characters ok");
    EXPECT_EQ(SearchFormatLine(""), "001L0013100L01C01");
}

TEST(SearchSortMemory, PartsKeysAndOrder) {
    char tmpl[] = "/tmp/kv_sort_XXXXXX";
    std::string root = mkdtemp(tmpl);
    fs::create_directories(root + "/data");
    SetProgramNumber(3);
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    struct Case { const char *stored; const char *first, *second; char order; };
    const Case cases[] = {
        {nullptr, "", "", 'D'},          // nothing remembered
        {"^,TI", "", "TI", 'D'},         // two parts: descending, "^" no first key
        {"AU,^,A", "AU", "", 'A'},
        {"AU,TI,X", "AU", "TI", 'D'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        WriteCommonZadIviSetting("SearchSort", "L-BIB", c.stored);
        SearchSortChoice choice = ReadSearchSort("L-BIB");
        EXPECT_EQ(choice.first, c.first);
        EXPECT_EQ(choice.second, c.second);
        EXPECT_EQ(choice.order, c.order);
    }
    EXPECT_EQ(SearchSortValue({"", "TI", 'A'}), "^,TI,A");
    EXPECT_EQ(SearchSortValue({"AU", "", 'D'}), "AU,^,D");
    SetDataRoot("");
    SetInstallRoot("");
    fs::remove_all(root);
}

}  // namespace
