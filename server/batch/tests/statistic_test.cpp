// STATISTIC and ARRIVSTAT on the demo pool with the clock on 15 March 2026: counter records
// of the file CNT stored as fixtures, the period defaults, the COUNT list, groups of items
// with counter 0, percentages and the sum line of the XML printout (checked by xmllint); the
// rebuild of the new-items counter from the items' arrival dates.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "server/batch/tests/stat_support.h"
#include "server/foundation/dat.h"

namespace {

using namespace stattest;

time_t march15() { return 1773568800; } // Sunday 15 March 2026, 10:00 UTC

struct Clock : ::testing::Test {
    void SetUp() override {
        DemoRuntime::get();
        DAT_SetClock(march15);
    }
    void TearDown() override { DAT_SetClock(nullptr); }
};

std::string num(long v) {
    char b[24];
    std::snprintf(b, sizeof b, "%5ld", v);
    return b;
}

// The group lines and the sum line of a STATISTIC run.
struct Report {
    BatchRun run;
    std::vector<Line> lines, sum;
    const Line *group(const std::string &value) const {
        for (const Line &l : lines)
            if (l.count("100") && l.at("100") == value) return &l;
        return nullptr;
    }
};

Report statistic(const std::string &params) {
    Report r;
    r.run = admin("STATISTIC POOL=L FILE=ITM FORMAT=STATLIST MODE=XML " + params);
    EXPECT_EQ(r.run.result, 0) << r.run.console << r.run.protocol;
    if (r.run.result != 0) return r;
    EXPECT_TRUE(wellFormed(r.run.filename)) << DemoRuntime::read(r.run.filename);
    std::string xml = xmlOf(r.run.filename);
    r.lines = records(xml, "REPLIST");
    r.sum = records(xml, "REPSUM");
    return r;
}

// The counts of a line in the columns 101 ... 110 ("" where the line has none).
std::vector<std::string> counts(const Line *line, int columns) {
    std::vector<std::string> out;
    for (int c = 0; c < columns; ++c) {
        std::string tag = std::to_string(101 + c);
        out.push_back(line != nullptr && line->count(tag) ? line->at(tag) : "");
    }
    return out;
}

// Counter 3 (LOY): loans per year, no sublibrary, the two characters after the year the group.
void yearlyLoans() {
    counter("LOY2025AA", 4);
    counter("LOY2026AA", 5);
    counter("LOY2026BB", 7);
    counter("LOY2027AA", 9);
}

TEST_F(Clock, StatisticPeriodsDefaultToTheYearOrFromsPeriod) {
    yearlyLoans();
    struct Case {
        const char *name, *params;
        long aa, bb;
    } cases[] = {
        {"no FROM and TO: the current year", "", 5, 7},
        {"FROM only: its period", "FROM=2025", 4, 0},
        {"a range of years", "FROM=2025 TO=20271231", 18, 7},
        {"a full date takes its year", "FROM=20260601 TO=20261231", 5, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report r = statistic(std::string("COUNT=3 ") + c.params);
        EXPECT_EQ(counts(r.group("AA"), 1)[0], num(c.aa));
        if (c.bb == 0)
            EXPECT_EQ(r.group("BB"), nullptr);
        else
            EXPECT_EQ(counts(r.group("BB"), 1)[0], num(c.bb));
        EXPECT_TRUE(r.sum.empty()); // no SUM, no sum line
        EXPECT_NE(r.run.protocol.find("POOL=L SUBLIB=ZB NAME=REPORT"), std::string::npos)
            << r.run.protocol;
    }
    EXPECT_EQ(admin("STATISTIC POOL=L FILE=ITM FORMAT=STATLIST COUNT=3 FROM=2027 TO=2025").result,
              BAT_E_PARAM);
    EXPECT_EQ(admin("STATISTIC POOL=L FILE=ITM COUNT=3").result, BAT_E_PARAM);
}

TEST_F(Clock, StatisticCountListPercentagesAndSumLine) {
    yearlyLoans();
    // counter 9 is not defined: its column stays 0 and has no percentages
    Report three = statistic("COUNT=\"3, 9,3\" SUM=STATSUM");
    const Line *aa = three.group("AA");
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(counts(aa, 4), (std::vector<std::string>{num(5), num(0), num(5), num(0)}));
    EXPECT_EQ(aa->at("201"), " 41.7");
    EXPECT_EQ(aa->count("202"), 0u);
    EXPECT_EQ(aa->at("203"), " 41.7");
    EXPECT_EQ(aa->count("204"), 0u);
    EXPECT_EQ(three.group("BB")->at("201"), " 58.3");
    ASSERT_EQ(three.sum.size(), 1u);
    const Line &sum = three.sum[0];
    EXPECT_EQ(sum.count("100"), 0u);
    EXPECT_EQ(counts(&sum, 3), (std::vector<std::string>{num(12), num(0), num(12)}));
    EXPECT_EQ(sum.at("201"), "100.0");
    EXPECT_EQ(sum.count("202"), 0u);
    EXPECT_EQ(sum.at("203"), "100.0");

    // separated by blanks only the first number counts
    Report one = statistic("COUNT=\"3 9 3\"");
    EXPECT_EQ(counts(one.group("AA"), 3), (std::vector<std::string>{num(5), num(0), num(0)}));
    EXPECT_EQ(one.group("AA")->count("203"), 0u);
}

TEST_F(Clock, StatisticGroupsCountRecordsInColumnZero) {
    for (const char *col : {"AAA", "AAA", "BBB"}) store("ITEMS", {{"SUB", "ST1"}, {"COL", col}, {"BAR", std::string("ST") + col}});
    store("ITEMS", {{"SUB", "ST2"}, {"COL", "AAA"}, {"BAR", "ST2AAA"}});
    counter("NEWST1--202603AAA", 3);
    counter("NEWST1--202512AAA", 50); // last year
    counter("NEWST1--202602CCC", 2);
    counter("NEWST2--202603AAA", 40); // another sublibrary
    // ten counter numbers: the tenth would be column 10, which is not counted
    Report r = statistic("SUBLIB=ST1 GROUP=COL COUNT=1,1,1,1,1,1,1,1,1,1 SUM=STATSUM");
    EXPECT_EQ(counts(r.group("AAA"), 10),
              (std::vector<std::string>{num(2), num(3), num(3), num(3), num(3), num(3), num(3),
                                        num(3), num(3), num(3)}));
    EXPECT_EQ(counts(r.group("BBB"), 2), (std::vector<std::string>{num(1), num(0)}));
    EXPECT_EQ(counts(r.group("CCC"), 2), (std::vector<std::string>{num(0), num(2)}));
    EXPECT_EQ(r.group("AAA")->count("111"), 0u);
    ASSERT_EQ(r.sum.size(), 1u);
    EXPECT_EQ(counts(&r.sum[0], 2), (std::vector<std::string>{num(3), num(5)}));
    EXPECT_EQ(r.group("AAA")->at("201"), " 66.7");
    EXPECT_EQ(r.group("CCC")->at("202"), " 40.0");

    // every sublibrary: a per-sublibrary counter counts only FROM's period, whatever TO is
    Report all = statistic("SUBLIB=* COUNT=1 FROM=202603 TO=202612");
    EXPECT_EQ(counts(all.group("AAA"), 1), (std::vector<std::string>{num(43)}));
    EXPECT_EQ(all.group("CCC"), nullptr);

    // LENGTH cuts both sides alike
    Report cut = statistic("SUBLIB=ST1 GROUP=COL COUNT=1 LENGTH=1");
    EXPECT_EQ(counts(cut.group("A"), 2), (std::vector<std::string>{num(2), num(3)}));
    EXPECT_EQ(counts(cut.group("C"), 2), (std::vector<std::string>{num(0), num(2)}));
}

TEST_F(Clock, StatisticTakesMissingParametersFromItsSetUpSection) {
    store("ITEMS", {{"SUB", "ZB"}, {"COL", "SETUP"}, {"BAR", "STSETUP"}});
    BatchRun r = admin("STATISTIC POOL=L NAME=NEWITEMS MODE=XML");
    ASSERT_EQ(r.result, 0) << r.console << r.protocol;
    std::string xml = xmlOf(r.filename);
    EXPECT_NE(xml.find("SETUP"), std::string::npos);
    EXPECT_EQ(records(xml, "REPSUM").size(), 1u);
    EXPECT_NE(r.filename.find("/NEWITEMS."), std::string::npos) << r.filename;
}

TEST_F(Clock, ArrivStatRebuildsTheNewItemsCounter) {
    for (const char *date : {"20260310", "20260311", "20260402"})
        store("ITEMS", {{"SUB", "AS1"}, {"COL", "ARC"}, {"A02$a", date}, {"BAR", std::string("AS") + date}});
    store("ITEMS", {{"SUB", "AS1"}, {"COL", "ARC"}, {"BAR", "ASNODATE"}}); // no arrival date
    counter("NEWAS1--202601OLD", 12);
    counter("LOY2026ZZ", 3);

    BatchRun two = admin("ARRIVSTAT POOL=L KEY=NE");
    EXPECT_EQ(two.result, BAT_E_PARAM);
    EXPECT_EQ(counterRecords().count("NEWAS1--202601OLD"), 1u);
    EXPECT_EQ(admin("ARRIVSTAT POOL=L KEY=LOY").result, BAT_E_PARAM); // not a NEW counter of items

    BatchRun first = admin("ARRIVSTAT POOL=L KEY=NEWX");
    ASSERT_EQ(first.result, 0) << first.console << first.protocol;
    std::map<std::string, long> once = counterRecords();
    EXPECT_EQ(once.count("NEWAS1--202601OLD"), 0u);
    auto at = [&](const std::string &key) { return once.count(key) ? once.at(key) : -1; };
    EXPECT_EQ(at("NEWAS1--202603ARC  "), 2);
    EXPECT_EQ(at("NEWAS1--202604ARC  "), 1);
    EXPECT_EQ(at("LOY2026ZZ"), 3);
    EXPECT_NE(first.protocol.find("POOL=L KEY=NEW"), std::string::npos) << first.protocol;
    EXPECT_NE(first.protocol.find("1 records deleted"), std::string::npos) << first.protocol;

    BatchRun second = admin("ARRIVSTAT POOL=L KEY=NEW");
    ASSERT_EQ(second.result, 0) << second.console;
    EXPECT_EQ(counterRecords(), once);
    size_t created = 0;
    for (const auto &kv : once) created += kv.first.rfind("NEW", 0) == 0;
    EXPECT_NE(second.protocol.find(std::to_string(created) + " records deleted"), std::string::npos)
        << second.protocol;
    EXPECT_EQ(admin("ARRIVSTAT POOL=Q KEY=NEW").result, BAT_E_NO_POOL);
}

} // namespace
