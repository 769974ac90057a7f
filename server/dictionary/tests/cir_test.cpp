// Circulation parameter lines: wildcard fallbacks, item values and result buffers.
#include "server/dictionary/cir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"

namespace {

// The fake storage behind the fixture: a test fills this map, and fakeReader joins sublibrary,
// table and key with "|" to search it, so "ZB|Limit|0101" answers key 0101 of table Limit in
// sublibrary ZB.
std::map<std::string, std::string> gStored; // "sublib|table|key" -> line
std::vector<std::string> gAsked;            // keys looked up, in order
std::string gPool;
int gFile = 0;
// The return code of the next fake reads. SetUp puts it back to 0, so a test that sets an error
// code does not spoil the following one.
int gResult = 0;

// Replaces the storage read and records its arguments. It writes the line even when gResult
// reports a failure, so a test can tell whether the caller goes by the return code or by the text.
// A key without a line gives an empty text and no error.
int fakeReader(const char *pool, int file, const char *sublib, const char *table, const char *key,
               char *text) {
    gPool = pool;
    gFile = file;
    gAsked.push_back(key);
    auto it = gStored.find(std::string(sublib) + "|" + table + "|" + key);
    std::snprintf(text, LENDER_LINE_SIZE, "%s", it != gStored.end() ? it->second.c_str() : "");
    return gResult;
}

class CirTest : public ::testing::Test {
protected:
    // CTX_Clear sets current_pool to null, so it has to run before the pool is attached. The name
    // LIBA and file number 7 sit in the storage pool, which the lookups reach through current_pool
    // and its dd_pool.
    void SetUp() override {
        CTX_Clear(&COMM);
        ddPool_ = DataDictPool{};
        std::snprintf(ddPool_.name, sizeof ddPool_.name, "LIBA");
        ddPool_.setup_file = 7;
        pool_ = ApplDictPool{};
        pool_.dd_pool = &ddPool_;
        COMM.current_pool = &pool_;
        gStored.clear();
        gAsked.clear();
        gResult = 0;
        LENDER_TestReader(fakeReader);
        ASSERT_EQ(LENDER_Open(), 0);
    }
    void TearDown() override {
        LENDER_Close();
        LENDER_TestReader(nullptr);
        // COMM outlives the fixture, and the pointer leads to a member of it, so it must not stay
        // behind.
        COMM.current_pool = nullptr;
    }
    DataDictPool ddPool_;
    ApplDictPool pool_;
};

// Each row checks the line found and also the exact list of keys asked, which proves that the
// search runs from the most specific key to the most general and stops at the first hit. In the
// second row "AA##" answers as the third key, so the stored "####" is never asked.
TEST_F(CirTest, StatusFallbackOrder) {
    const struct {
        std::vector<std::string> stored; // keys that have a line (line text = the key)
        const char *key;
        const char *line;
        std::vector<std::string> asked;
    } rows[] = {
        {{"##BB"}, "AABB", "##BB", {"AABB", "##BB"}},
        {{"####", "AA##"}, "AABB", "AA##", {"AABB", "##BB", "AA##"}},
        {{"####"}, "AABB", "####", {"AABB", "##BB", "AA##", "####"}},
        {{"AABB", "####"}, "AABB", "AABB", {"AABB"}},
        {{}, "AABB", "", {"AABB", "##BB", "AA##", "####"}},
        {{"##", "####"}, "AA", "##", {"AA", "##"}},
        {{"####"}, "AA", "", {"AA", "##"}}, // two characters fall back to "##" only
        {{"##C"}, "ABC", "##C", {"ABC", "##C"}},
        {{"####"}, "ABC", "", {"ABC", "##C"}}, // other lengths stop after the first pair
        {{}, "AABBCC", "", {"AABBCC", "##BBCC"}},
        {{"ABCDEFGHIJ"}, "ABCDEFGHIJKL", "ABCDEFGHIJ", {"ABCDEFGHIJ"}}, // at most 10
    };
    for (const auto &r : rows) {
        gStored.clear();
        gAsked.clear();
        // The stored text is the key itself, so the line returned tells which fallback matched.
        for (const std::string &k : r.stored)
            gStored["ZB|ItemPeriod|" + k] = k;
        EXPECT_STREQ(LENDER_GetStatusLine("ItemPeriod", "ZB", r.key), r.line) << r.key;
        EXPECT_EQ(gAsked, r.asked) << r.key;
    }
    EXPECT_EQ(gPool, "LIBA");
    EXPECT_EQ(gFile, 7);
}

TEST_F(CirTest, DateFallbackAndExactLines) {
    gStored["ZB|Opening|####1225"] = "C";
    gStored["ZB|Opening|20261224"] = "OPEN=N,HOURS=9-12";
    gStored["ZB|Weekdays|Sun"] = "C";
    // No line exists for 20251225 itself; the year gives way to "####" and the line of ####1225
    // answers. For 20261223 below neither form has a line, and the result is an empty text, not
    // null.
    EXPECT_STREQ(LENDER_GetDateLine("Opening", "ZB", "20251225"), "C");
    EXPECT_STREQ(LENDER_GetDateLine("Opening", "ZB", "20261224"), "OPEN=N,HOURS=9-12");
    EXPECT_STREQ(LENDER_GetDateLine("Opening", "ZB", "20261223"), "");
    EXPECT_STREQ(LENDER_GetDateValue("Opening", "ZB", "20261224", "hours"), "9-12");
    EXPECT_STREQ(LENDER_GetDateValue("Opening", "ZB", "20251225", nullptr), "C");
    EXPECT_STREQ(LENDER_GetParmLine("Weekdays", "ZB", "Sun"), "C");
    EXPECT_STREQ(LENDER_GetParmLine("Weekdays", "ZB", "Mon"), "");
    EXPECT_STREQ(LENDER_GetParmLine("Weekdays", "XX", "Sun"), ""); // other sublibrary
    EXPECT_STREQ(LENDER_GetParmValue("Weekdays", "ZB", "Sun", nullptr), "C");
    // A failing read is an empty line.
    gResult = -212;
    // The line "C" is still stored and the fake reader still copies it, so the empty result here
    // comes from the return code alone.
    EXPECT_STREQ(LENDER_GetParmLine("Weekdays", "ZB", "Sun"), "");
}

TEST_F(CirTest, ItemValues) {
    // Two names of 60 characters that share their first 55 and differ in the last five, to test
    // where the comparison of names ends.
    std::string longName(60, 'N');
    std::string otherTail = longName.substr(0, 55) + "XXXXX";
    gStored["ZB|Limit|0101"] = "LOAN=Y,RENEW=3";
    gStored["ZB|Limit|X"] = "X";
    gStored["ZB|Limit|BL"] = "LOAN =Y, HOLD= ==5 ,A,B=2";
    gStored["ZB|Limit|LN"] = longName + "=long," + std::string(150, 'V').insert(0, "BIG=");
    const struct {
        const char *key;
        const char *item;
        std::string value;
    } rows[] = {
        {"0101", "RENEW", "3"},
        {"0101", "LOAN", "Y"},
        {"0101", "renew", "3"}, // letter case ignored
        {"0101", "HOLD", ""},
        {"0101", nullptr, "LOAN=Y"}, // no item name: the first part as written
        {"0101", "", "LOAN=Y"},
        {"X", nullptr, "X"},
        {"X", "X", ""},
        {"BL", "LOAN", ""}, // the blank before "=" belongs to the name
        {"BL", "LOAN ", "Y"},
        {"BL", "HOLD", "5 "}, // blanks and further "=" after the "=" are skipped
        {"BL", "B", ""},      // an item without "=" merges with the next one
        {"BL", "A,B", "2"},
        {"LN", otherTail.c_str(), "long"},   // names compare on their first 55 characters
        {"LN", "BIG", std::string(99, 'V')}, // values are cut to 99 characters
        {"none", "LOAN", ""},
    };
    // The value is compared as a std::string, so contents count and not addresses. A null item is
    // printed as "(null)" because a null char pointer must not be streamed.
    for (const auto &r : rows)
        EXPECT_EQ(LENDER_GetStatusValue("Limit", "ZB", r.key, r.item), r.value)
            << r.key << " " << (r.item ? r.item : "(null)");
}

// Two ways to be without a storage pool are tried: no current pool at all, and a current pool
// whose dd_pool is null. The empty gAsked at the end proves that the reader was not called in
// either case.
TEST_F(CirTest, NoCurrentPoolGivesEmptyTexts) {
    gStored["ZB|Limit|0101"] = "LOAN=Y";
    COMM.current_pool = nullptr;
    EXPECT_STREQ(LENDER_GetParmLine("Limit", "ZB", "0101"), "");
    EXPECT_STREQ(LENDER_GetStatusValue("Limit", "ZB", "0101", "LOAN"), "");
    EXPECT_STREQ(LENDER_GetDateLine("Limit", "ZB", "0101"), "");
    pool_.dd_pool = nullptr;
    COMM.current_pool = &pool_;
    EXPECT_STREQ(LENDER_GetParmLine("Limit", "ZB", "0101"), "");
    EXPECT_TRUE(gAsked.empty());
}

TEST_F(CirTest, LinesStayValidThroughEightFurtherFetches) {
    gStored["ZB|Limit|FIRST"] = "FIRST-LINE";
    gStored["ZB|Limit|OTHER"] = "OTHER-LINE";
    const char *first = LENDER_GetParmLine("Limit", "ZB", "FIRST");
    // Results live in a ring of LENDER_LINE_BUFFERS buffers. The first fetch took one and this
    // loop takes the rest, so the first text must survive each round. OTHER has a line under its
    // exact key, so no fallback reads come into play.
    for (int i = 0; i < LENDER_LINE_BUFFERS - 1; ++i) {
        LENDER_GetStatusLine("Limit", "ZB", "OTHER");
        EXPECT_STREQ(first, "FIRST-LINE") << i;
    }
    // The ring is now used up and starts again: this fetch returns the address of the first one,
    // and the old pointer shows the new text. A caller that needs a line for longer has to copy
    // it.
    const char *tenth = LENDER_GetParmLine("Limit", "ZB", "OTHER");
    EXPECT_EQ(tenth, first);
    EXPECT_STREQ(first, "OTHER-LINE");
}

TEST_F(CirTest, AClosedStoragePoolGivesNoLine) {
    LENDER_TestReader(nullptr);
    EXPECT_STREQ(LENDER_GetParmLine("Limit", "ZB", "0101"), "");
    EXPECT_STREQ(LENDER_GetStatusValue("Limit", "ZB", "0101", "LOAN"), "");
}

} // namespace
