// STAT_GRP and PRV_METHOD on fixture orders, items, invoices, arrivals and subscriptions of
// the demo pool, the clock in March 2026: units and amounts per item status, subscription
// code and acquisition method, each order's amount taken once; the XML checked by xmllint.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "server/batch/tests/stat_support.h"
#include "server/foundation/dat.h"

namespace {

using namespace stattest;

time_t march15() { return 1773568800; } // 15 March 2026

struct AcqStat : ::testing::Test {
    void SetUp() override {
        DemoRuntime::get();
        DAT_SetClock(march15);
    }
    void TearDown() override { DAT_SetClock(nullptr); }
};

std::string link(uint32_t id) {
    char b[16];
    std::snprintf(b, sizeof b, "%09u", id);
    return b;
}

// An order of the sublibrary with its items (their statuses) and one invoice line.
uint32_t order(const std::string &sub, const std::string &type, const std::string &invoiced,
               const std::vector<std::string> &items, const std::string &amount,
               const std::string &method = "P", const std::string &code = "",
               const std::string &paidOn = "") {
    uint32_t id = store("ORDER", {{"SUB", sub}, {"100", type}, {"115", invoiced}, {"111", method}, {"110", code}});
    int n = 0;
    for (const std::string &status : items)
        store("ITEMS", {{"SUB", sub}, {"STA", status}, {"ORD$L", link(id)}, {"BAR", sub + std::to_string(id) + "-" + std::to_string(++n)}});
    if (!amount.empty()) {
        uint32_t head = paidOn.empty() ? 0 : store("INVHD", {{"119", "P"}, {"116", paidOn}, {"100", "INV" + sub}});
        store("INVPY", {{"ORD$L", link(id)}, {"206", amount}, {"IVH$L", head ? link(head) : ""}});
    }
    return id;
}

void arrival(uint32_t ord, const std::string &units, const std::string &date) {
    store("ARRIV", {{"ORD$L", link(ord)}, {"300", units}, {"301", date}});
}

struct Result {
    BatchRun run;
    std::vector<Line> lines, sum;
    const Line *line(const std::string &key) const {
        for (const Line &l : lines)
            if (l.count("100") && l.at("100") == key) return &l;
        return nullptr;
    }
};

Result run(const std::string &command) {
    Result r;
    r.run = admin(command + " MODE=XML");
    EXPECT_EQ(r.run.result, 0) << r.run.console << r.run.protocol;
    if (r.run.result != 0) return r;
    EXPECT_TRUE(wellFormed(r.run.filename)) << DemoRuntime::read(r.run.filename);
    std::string xml = xmlOf(r.run.filename);
    r.lines = records(xml, "REPLIST");
    r.sum = records(xml, "REPSUM");
    return r;
}

std::string at(const Line *l, const char *tag) {
    return l != nullptr && l->count(tag) ? l->at(tag) : "<none>";
}

TEST_F(AcqStat, StatGrpSharesTheInvoicedAmountOverTheUnits) {
    uint32_t three = order("AQ1", "M", "D", {"S1", "S2"}, "-90");
    arrival(three, "3", "20260310");
    Result r = run("STAT_GRP POOL=L SUBLIB=AQ1 FROM=2026");
    ASSERT_EQ(r.lines.size(), 3u);
    for (const char *key : {"---", "S1", "S2"}) {
        SCOPED_TRACE(key);
        const Line *l = r.line(key);
        EXPECT_EQ(at(l, "101"), "    1");
        EXPECT_EQ(at(l, "102"), "    1");
        EXPECT_EQ(at(l, "103"), "    0");
        EXPECT_EQ(at(l, "201"), "30.00");
        EXPECT_EQ(at(l, "202"), "30.00");
        EXPECT_EQ(at(l, "203"), "0.00");
    }
    ASSERT_EQ(r.sum.size(), 1u); // no FORMAT: the sum line of the default form
    EXPECT_EQ(at(&r.sum[0], "100"), "<none>");
    EXPECT_EQ(at(&r.sum[0], "101"), "    3");
    EXPECT_EQ(at(&r.sum[0], "201"), "90.00");
    EXPECT_NE(r.run.filename.find("/purveyorgroup."), std::string::npos) << r.run.filename;
    EXPECT_NE(r.run.protocol.find("POOL=L SUBLIB=AQ1 NAME="), std::string::npos);

    // not invoiced ("D"): the units count with no money
    uint32_t open = order("AQ2", "M", "A", {"S1"}, "-40");
    arrival(open, "2", "20260311");
    Result o = run("STAT_GRP POOL=L SUBLIB=AQ2 FROM=2026 FORMAT=PURVEYORSTGR");
    EXPECT_EQ(at(o.line("S1"), "101"), "    1");
    EXPECT_EQ(at(o.line("S1"), "201"), "0.00");
    EXPECT_EQ(at(o.line("---"), "101"), "    1");
    EXPECT_TRUE(o.sum.empty()); // FORMAT given, no SUM

    // two arrivals of one order in the period take its amount once; one outside adds nothing
    uint32_t twice = order("AQ3", "M", "D", {}, "-90");
    arrival(twice, "1", "20260301");
    arrival(twice, "1", "20260302");
    arrival(twice, "4", "20250302");
    Result t = run("STAT_GRP POOL=L SUBLIB=AQ3");
    EXPECT_EQ(at(t.line("---"), "101"), "    2");
    EXPECT_EQ(at(t.line("---"), "201"), "90.00");
    EXPECT_EQ(admin("STAT_GRP POOL=L FROM=2027 TO=2026").result, BAT_E_PARAM);
}

TEST_F(AcqStat, StatGrpCountsSubscriptionsOfSerialOrdersByTheirCode) {
    uint32_t serial = order("AQ4", "S", "D", {}, "-60");
    for (const char *code : {"PRINT", "PRINT", ""})
        store("ABONN", {{"ORD$L", link(serial)}, {"002", "20260105"}, {"125", code}, {"SUB", "AQ4"}});
    store("ABONN", {{"ORD$L", link(serial)}, {"002", "20240105"}, {"125", "OLD"}});
    Result r = run("STAT_GRP POOL=L SUBLIB=AQ4");
    EXPECT_EQ(at(r.line("PRINT"), "101"), "    2");
    EXPECT_EQ(at(r.line("PRINT"), "102"), "    0");
    EXPECT_EQ(at(r.line("PRINT"), "103"), "    2");
    EXPECT_EQ(at(r.line("PRINT"), "203"), "40.00");
    EXPECT_EQ(at(r.line("---"), "203"), "20.00");
    EXPECT_EQ(r.line("OLD"), nullptr);
}

TEST_F(AcqStat, PurveyorMethodWritesItsFiveLines) {
    Result empty = run("PRV_METHOD POOL=L SUBLIB=PM0");
    ASSERT_EQ(empty.lines.size(), 5u);
    const char *letters[] = {"P", "E", "D", "G", "-"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(at(&empty.lines[static_cast<size_t>(i)], "100"), letters[i]);
        EXPECT_EQ(at(&empty.lines[static_cast<size_t>(i)], "101"), "0");
        EXPECT_EQ(at(&empty.lines[static_cast<size_t>(i)], "206"), "0.00");
    }
    EXPECT_NE(empty.run.filename.find("/purveyormethod."), std::string::npos);
    ASSERT_EQ(empty.sum.size(), 1u);

    // method X counts under "-"; the paid amount shows for the default period (this year),
    // once although a second arrival of the order lies outside it
    uint32_t x = order("PM1", "M", "D", {}, "-50", "X", "IS", "20260115");
    arrival(x, "2", "20260301");
    arrival(x, "5", "20250301");
    uint32_t e = order("PM1", "M", "D", {}, "-10", "E", "AV", "20250101"); // paid last year
    arrival(e, "1", "20260302");
    Result r = run("PRV_METHOD POOL=L SUBLIB=PM1");
    const Line *dash = r.line("-");
    EXPECT_EQ(at(dash, "101"), "2");
    EXPECT_EQ(at(dash, "104"), "2");
    EXPECT_EQ(at(dash, "106"), "0");
    EXPECT_EQ(at(dash, "201"), "50.00");
    EXPECT_EQ(at(dash, "204"), "50.00");
    EXPECT_EQ(at(dash, "205"), "0.00");
    EXPECT_EQ(at(r.line("E"), "101"), "1");
    EXPECT_EQ(at(r.line("E"), "106"), "1");
    EXPECT_EQ(at(r.line("E"), "201"), "0.00");
    ASSERT_EQ(r.sum.size(), 1u);
    EXPECT_EQ(at(&r.sum[0], "101"), "3");
    EXPECT_EQ(at(&r.sum[0], "201"), "50.00");
    // a subscription counts its issues that arrived in the period
    uint32_t serial = order("PM3", "S", "D", {}, "-30", "G", "SE", "20260201");
    uint32_t sub = store("ABONN", {{"ORD$L", link(serial)}, {"SUB", "PM3"}});
    int n = 0;
    for (const char *date : {"20260110", "20260210", "20250110", ""})
        store("ITEMS", {{"SUB", "PM3"}, {"ABO$L", link(sub)}, {"A02$b", date}, {"BAR", "PM3-" + std::to_string(++n)}});
    Result s = run("PRV_METHOD POOL=L SUBLIB=PM3");
    EXPECT_EQ(at(s.line("G"), "101"), "2");
    EXPECT_EQ(at(s.line("G"), "105"), "2");
    EXPECT_EQ(at(s.line("G"), "201"), "30.00");
    EXPECT_EQ(at(s.line("G"), "205"), "30.00");

    // another sublibrary counts none of it
    Result other = run("PRV_METHOD POOL=L SUBLIB=PM2");
    EXPECT_EQ(at(other.line("-"), "101"), "0");
}

} // namespace
