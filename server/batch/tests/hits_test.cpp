// LEND_HITS and BIB_LOANS on fixture counter records of the demo's counter LOA (loans per
// title, month and sublibrary) with the clock on 15 March 2026: the ranking, replacing the
// lowest entry, the key prefix of period and sublibrary, serial material, and the titles
// printed with their field HIT (XML checked by xmllint), and the demo's page of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "server/batch/tests/stat_support.h"
#include "server/foundation/dat.h"

namespace {

using namespace stattest;

time_t march15() { return 1773568800; } // 15 March 2026

struct Hits : ::testing::Test {
    void SetUp() override {
        DemoRuntime::get();
        DAT_SetClock(march15);
    }
    void TearDown() override { DAT_SetClock(nullptr); }
};

std::string key(const std::string &head, uint32_t title, bool serial = false) {
    char b[16];
    std::snprintf(b, sizeof b, "%09u", title);
    return "LOA" + head + (serial ? "&" : "") + b;
}

// The printed titles as (record number, HIT) in order.
std::vector<std::pair<std::string, std::string>> printed(const BatchRun &run) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string xml = xmlOf(run.filename);
    size_t pos = 0;
    while (true) {
        size_t end = 0;
        std::string rec = between(xml, "<REPREC>", "</REPREC>", pos, &end);
        if (end == std::string::npos) break;
        pos = end;
        size_t x = 0;
        std::string id = between(rec, "<id>", "</id>", 0, &x);
        std::string hit = between(rec, "<hit>", "</hit>", 0, &x);
        out.emplace_back(id, hit);
    }
    return out;
}

std::vector<std::string> hits(const BatchRun &run) {
    std::vector<std::string> out;
    for (const auto &p : printed(run)) out.push_back(p.second);
    return out;
}

BatchRun lend(const std::string &params) {
    BatchRun r = admin("LEND_HITS POOL=L COUNT=2 MODE=XML " + params);
    EXPECT_EQ(r.result, 0) << r.console << r.protocol;
    if (r.result == 0) {
        EXPECT_TRUE(wellFormed(r.filename)) << DemoRuntime::read(r.filename).substr(0, 3000);
    }
    return r;
}

TEST_F(Hits, LendHitsKeepsTheHighestCounts) {
    const long counts[] = {5, 9, 2, 9, 7};
    for (uint32_t t = 1; t <= 5; ++t) counter(key("HT1--202603", t), counts[t - 1]);
    counter(key("HT1--202602", 6), 50); // another month
    BatchRun r = lend("SUBLIB=HT1 GROUP=3");
    EXPECT_EQ(hits(r), (std::vector<std::string>{"9", "9", "7"}));
    auto ranked = printed(r);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[2].first, "000000005");
    EXPECT_NE(r.filename.find("/lenderhits."), std::string::npos);
    EXPECT_NE(r.protocol.find("POOL=L SUBLIB=HT1 NAME="), std::string::npos);

    // three equal lowest counts: a higher one replaces the first of them
    for (uint32_t t = 1; t <= 3; ++t) counter(key("HT2--202603", t), 4);
    counter(key("HT2--202603", 4), 6);
    BatchRun equal = lend("SUBLIB=HT2 GROUP=3");
    auto list = printed(equal);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (std::pair<std::string, std::string>{"000000004", "6"}));
    EXPECT_EQ(list[1].second, "4");
    EXPECT_EQ(list[2].second, "4");
    EXPECT_NE(list[1].first, "000000001"); // the first of the three gave way
    EXPECT_NE(list[2].first, "000000001");

    // Without a mode the demo's form prints a page of its style sheet: the ranks, counts and
    // titles as the cells of one table, no element of the titles' XML.
    BatchRun page = admin("LEND_HITS POOL=L COUNT=2 SUBLIB=HT1 GROUP=3");
    ASSERT_EQ(page.result, 0) << page.console << page.protocol;
    const std::string html = DemoRuntime::read(page.filename);
    EXPECT_EQ(html.rfind("## - HTML\n", 0), 0u) << html.substr(0, 300);
    for (const char *cell : {"class=\"rank\">1<", "class=\"hit\">9<", "class=\"rank\">3<",
                             "class=\"hit\">7<", "class=\"id\">000000005<"})
        EXPECT_NE(html.find(cell), std::string::npos) << cell << "\n" << html;
    for (const char *raw : {"<REPREC", "<REPLIST", "<TEXT"})
        EXPECT_EQ(html.find(raw), std::string::npos) << raw << "\n" << html;

    BatchRun none = admin("LEND_HITS POOL=L COUNT=2 GROUP=0 SUBLIB=HT1");
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.filename.empty()) << none.filename;
    EXPECT_EQ(admin("LEND_HITS POOL=L GROUP=3").result, BAT_E_PARAM);
    EXPECT_EQ(admin("LEND_HITS POOL=L GROUP=3 COUNT=9").result, BAT_E_PARAM);
}

TEST_F(Hits, LendHitsKeyPrefixOfPeriodSublibraryAndMaterial) {
    counter(key("HT3--202303", 1), 5);
    counter(key("HT3--202304", 2), 8);
    EXPECT_EQ(hits(lend("SUBLIB=HT3 FROM=2023")), (std::vector<std::string>{"5"})); // + this month
    counter(key("AB---202603", 3), 3);
    EXPECT_EQ(hits(lend("SUBLIB=AB")), (std::vector<std::string>{"3"}));
    counter(key("HT5--202603", 1, true), 4);
    counter(key("HT5--202603", 2), 6);
    EXPECT_EQ(hits(lend("SUBLIB=HT5 MATERIAL=S")), (std::vector<std::string>{"4"}));
    EXPECT_EQ(hits(lend("SUBLIB=HT5 MATERIAL=X")), (std::vector<std::string>{"6"}));
    EXPECT_EQ(hits(lend("SUBLIB=HT5")), (std::vector<std::string>{"6", "4"}));
}

TEST_F(Hits, BibLoansRanksTheTitlesOfAQuery) {
    counter(key("ZB---202603", 1), 3);
    counter(key("ZB---202603", 2), 11);
    counter(key("ZB---202603", 3), 7);
    counter(key("ZB---202603", 9), 50); // not in the query
    BatchRun r = admin("BIB_LOANS POOL=L COUNT=2 MODE=XML GROUP=2 FROM=20260301 QUERY=\"IDN=1 < 4\"");
    ASSERT_EQ(r.result, 0) << r.console << r.protocol;
    EXPECT_TRUE(wellFormed(r.filename));
    EXPECT_EQ(hits(r), (std::vector<std::string>{"11", "7"}));
    EXPECT_NE(r.filename.find("/bibloans."), std::string::npos);
}

} // namespace
