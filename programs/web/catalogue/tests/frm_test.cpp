// Reply lines onto pages, in the test's own process: window lines built here are split into
// content slots and written through a small row template; the numbering, the supplement cut,
// the header mark, the accumulated text and the format check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/www.h"

namespace {

std::string num(long n, int width) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*ld", width, n);
    return b;
}

// One window-line entry: its columns and its supplement.
std::string entry(const std::vector<std::string> &columns, const std::string &supplement = "") {
    std::string body = num(static_cast<long>(columns.size()), 3) + "L";
    for (const std::string &c : columns) body += num(static_cast<long>(c.size() + 13), 4) + "ATTRIBUTE" + c;
    body += supplement;
    return num(static_cast<long>(body.size() + 4), 4) + body;
}

std::vector<std::string> supplements;
int keep(const char *s) {
    supplements.push_back(s);
    return 7; // the callback's result does not end the loop
}

class ReplyLines : public testing::Test {
protected:
    std::string dir, oldCwd;
    void SetUp() override {
        char tmpl[] = "/tmp/kvfrmXXXXXX";
        dir = mkdtemp(tmpl);
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        namespace fs = std::filesystem;
        fs::create_directories(dir + "/bin");
        fs::create_directories(dir + "/etc");
        fs::create_directories(dir + "/pages");
        std::ofstream(dir + "/etc/web.cfg")
            << "(WebApp)\nApplication=ENG\n(WebMessage)\neng=" << KV_SOURCE_DIR
            << "/demo/web/messages_eng.txt\n(PageSet)\neng=" << dir << "/pages/\n";
        std::ofstream(dir + "/pages/row.htt") << "[$0001|$0002|$0003|$1000|$1010|$1020|$1111]\n";
        ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
        PAR_FreeCfg();
        ASSERT_EQ(PAR_Config("web.cfg"), 0);
        FRM_Numbering(1, 0);
        supplements.clear();
    }
    void TearDown() override {
        WWW_FreePages(nullptr);
        WWW_FreeContent(nullptr);
        PAR_FreeCfg();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        std::filesystem::remove_all(dir);
    }
    // The rows FRM_VembaLine writes for the list, and its result.
    std::string rows(const std::string &list, int *rc) {
        EXPECT_EQ(WWW_ReadPages("row"), 0);
        DataBuffer b;
        MEM_DataInit(&b, 0);
        MEM_DataMove(&b, static_cast<uint32_t>(list.size()), list.data());
        std::string out = dir + "/out.txt";
        std::fflush(stdout);
        int saved = dup(1);
        FILE *f = std::fopen(out.c_str(), "w");
        dup2(fileno(f), 1);
        *rc = FRM_VembaLine(&b, keep);
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::fclose(f);
        MEM_DataFree(&b);
        WWW_FreePages(nullptr);
        return webharness::readFile(out);
    }
};

// Slot 1111 holds message 11 on the first row only; the slots are cleared after each row.
TEST_F(ReplyLines, ListsBecomeRowsOfSlots) {
    struct Case {
        const char *what;
        int step, offset;
        std::string list;
        std::string want;
    } cases[] = {
        {"an empty list", 1, 0, "", ""},
        {"a first entry length of 0", 1, 0, "0000" + entry({"a"}), ""},
        {"three columns, then a second line", 1, 0, entry({"a", "b", "c"}) + entry({"d", "e", "f"}) + "0000",
         "[a|b|c||||A parameter is missing or not valid.]\n[d|e|f||||]\n"},
        {"an empty value shows as a newline", 1, 0, entry({"a", "", "c"}),
         "[a|\n|c||||A parameter is missing or not valid.]\n"},
        {"a short line leaves the later slots empty", 1, 0, entry({"a", "b", "c"}) + entry({"d"}),
         "[a|b|c||||A parameter is missing or not valid.]\n[d||||||]\n"},
        {"step 10 and offset 990", 10, 990, entry({"x", "y", "z"}),
         "[|||x|y|z|A parameter is missing or not valid.]\n"},
        {"numbering below its bounds", 0, -5, entry({"a"}), "[a||||||A parameter is missing or not valid.]\n"},
        {"an entry longer than the list", 1, 0, entry({"a", "bcd"}).substr(0, 36),
         "[a|b|||||A parameter is missing or not valid.]\n"},
    };
    for (const Case &c : cases) {
        FRM_Numbering(c.step, c.offset);
        int rc = -1;
        EXPECT_EQ(rows(c.list, &rc), c.want) << c.what;
        EXPECT_EQ(rc, 0) << c.what;
    }
}

TEST_F(ReplyLines, SupplementsReachTheCallbackCutTo1024) {
    std::string longOne(1500, 'k');
    longOne[1023] = 'L';
    int rc = -1;
    std::string out = rows(entry({"a"}, longOne) + entry({"b"}) + entry({"c"}, "KEY2"), &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(supplements.size(), 2u);
    EXPECT_EQ(supplements[0], longOne.substr(0, 1024));
    EXPECT_EQ(supplements[1], "KEY2");
    // The line after the long supplement is read from its own start.
    EXPECT_NE(out.find("[b|"), std::string::npos) << out;
    EXPECT_NE(out.find("[c|"), std::string::npos) << out;
}

TEST_F(ReplyLines, SplitLineMovesToTheNextEntry) {
    std::string list = entry({"one", "two"}, "SUPP") + entry({"three"});
    const char *p = list.data() + 4;
    int32_t remaining = static_cast<int32_t>(list.size()) - 4;
    const char *supplement = nullptr;
    ASSERT_EQ(FRM_SplitLine(&supplement, &remaining, &p, std::stoi(list.substr(0, 4)) - 4), 0);
    ASSERT_NE(supplement, nullptr);
    EXPECT_STREQ(supplement, "SUPP");
    EXPECT_STREQ(WWW_GetContent(1), "one");
    EXPECT_STREQ(WWW_GetContent(2), "two");
    EXPECT_EQ(std::string(p, 4), list.substr(p - list.data(), 4));
    EXPECT_EQ(p - list.data(), static_cast<long>(list.size() - entry({"three"}).size()));
    EXPECT_EQ(remaining, static_cast<int32_t>(entry({"three"}).size()));
    // A line without supplement hands out none.
    p += 4;
    remaining -= 4;
    ASSERT_EQ(FRM_SplitLine(&supplement, &remaining, &p, remaining), 0);
    EXPECT_EQ(supplement, nullptr);
    EXPECT_EQ(remaining, 0);
}

TEST(ReplyText, ConcatStartsAtLengthZeroAndAppendsLines) {
    const char *text = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(FRM_Concat(&text, "first", &length), 0);
    EXPECT_EQ(FRM_Concat(&text, "second", &length), 0);
    EXPECT_EQ(std::string(text, length), "first\nsecond\n");
    std::string big(150000, 'x');
    EXPECT_EQ(FRM_Concat(&text, big.c_str(), &length), 0);
    EXPECT_EQ(length, 13u + 150001u);
    length = 0;
    EXPECT_EQ(FRM_Concat(&text, "again", &length), 0);
    EXPECT_STREQ(text, "again\n");
}

TEST(ReplyText, CheckFormCountsPercentS) {
    struct Case {
        const char *format;
        int count;
    } cases[] = {{"%s of %s", 2}, {"%d and %s", 1}, {"ends in %", 0}, {"", 0}, {"%S %5s", 0}};
    for (const Case &c : cases) EXPECT_EQ(FRM_CheckForm(c.format), c.count) << c.format;
    EXPECT_EQ(FRM_CheckForm(nullptr), 0);
}

} // namespace
