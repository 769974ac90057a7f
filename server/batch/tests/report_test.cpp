// REPORT on fixture items of the demo pool: the table records of the XML printout (read back
// and checked by xmllint), rows and columns in order, empty values, the row length, the
// sublibrary test and a column list longer than the first counters held.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "server/batch/tests/stat_support.h"

namespace {

using namespace stattest;

std::string num(long v) {
    char b[24];
    std::snprintf(b, sizeof b, "%5ld", v);
    return b;
}
std::string pad(const std::string &s) { return s + std::string(s.size() < 15 ? 15 - s.size() : 0, ' '); }

// A table record as its fields 100, 101 ... in order.
std::vector<std::string> cells(const Line &line) {
    std::vector<std::string> out;
    for (int tag = 100; tag < 1000; ++tag) {
        auto it = line.find(std::to_string(tag));
        if (it == line.end()) break;
        out.push_back(it->second);
    }
    return out;
}

struct Item {
    std::string cal, col;
};

// A collection code as the items' CHAR(5) field gives it back.
std::string col(const std::string &c) { return c + std::string(5 - c.size(), ' '); }

void storeItems(const std::string &sub, const std::vector<Item> &items) {
    for (const Item &i : items) store("ITEMS", {{"SUB", sub}, {"CAL", i.cal}, {"COL", i.col}, {"BAR", "RP" + sub + i.cal}});
}

struct Table {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> totals;
};

Table report(const std::string &params, BatchRun *out = nullptr) {
    BatchRun r = admin("REPORT POOL=L FILE=ITM FORMAT=STATLIST MODE=XML " + params);
    if (out) *out = r;
    EXPECT_EQ(r.result, 0) << r.console << r.protocol;
    EXPECT_TRUE(wellFormed(r.filename)) << r.filename << "\n" << DemoRuntime::read(r.filename).substr(0, 3000);
    std::string xml = xmlOf(r.filename);
    // The page head stands in the printout before the table.
    EXPECT_LT(xml.find("<PRINTOUT><HEADER><TEXT>STATREP</TEXT>"), xml.find("<REPLIST>")) << xml;
    Table t;
    std::vector<Line> list = records(xml, "REPLIST");
    std::vector<Line> sum = records(xml, "REPSUM");
    EXPECT_FALSE(list.empty());
    if (!list.empty()) t.head = cells(list[0]);
    for (size_t i = 1; i < list.size(); ++i) t.rows.push_back(cells(list[i]));
    EXPECT_EQ(sum.size(), 1u) << xml;
    if (!sum.empty()) t.totals = cells(sum[0]);
    return t;
}

TEST(Report, CountsRowsAndColumnsOfTheSublibrary) {
    struct Case {
        const char *name, *sub;
        std::vector<Item> items;
        std::string params;
        Table want;
    };
    const std::vector<Case> cases = {
        {"one row and one column", "RA1", {{"S1", "C1"}, {"S1", "C1"}, {"S1", "C1"}}, "",
         {{" ", col("C1"), "Total"}, {{pad("S1"), num(3), num(3)}}, {"Total", num(3), num(3)}}},
        {"an empty row value counts under ---", "RA2", {{"", "C1"}, {"S1", "C1"}, {"S1", "C2"}}, "",
         {{" ", col("C1"), col("C2"), "Total"},
          {{pad("---"), num(1), num(0), num(1)}, {pad("S1"), num(1), num(1), num(2)}},
          {"Total", num(2), num(1), num(3)}}},
        {"no record counted", "RA9", {}, "",
         {{" ", "Total"}, {{pad(""), num(0)}}, {"Total", num(0)}}},
        {"LENGTH=3 cuts the row value", "RA3",
         {{"ABCDEFG", "C1"}, {"ABCXY12", "C2"}, {"AB", "C1"}}, "LENGTH=3",
         {{" ", col("C1"), col("C2"), "Total"},
          {{pad("AB"), num(1), num(0), num(1)}, {pad("ABC"), num(1), num(1), num(2)}},
          {"Total", num(2), num(1), num(3)}}},
        {"LENGTH=0 keeps 15 characters", "RA4", {{"ABCDEFGHIJKLMNOPQ", "C1"}}, "LENGTH=0",
         {{" ", col("C1"), "Total"}, {{"ABCDEFGHIJKLMNO", num(1), num(1)}}, {"Total", num(1), num(1)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeItems(c.sub, c.items);
        BatchRun run;
        Table t = report(std::string("SUBLIB=") + c.sub + " LINES=CAL COLUMNS=COL " + c.params, &run);
        EXPECT_EQ(t.head, c.want.head);
        EXPECT_EQ(t.rows, c.want.rows);
        EXPECT_EQ(t.totals, c.want.totals);
        EXPECT_NE(run.protocol.find(std::string("POOL=L FILE=ITM SUBLIB=") + c.sub), std::string::npos)
            << run.protocol;
        EXPECT_NE(run.filename.find("/REPORT."), std::string::npos) << run.filename;
    }
}

TEST(Report, AllSublibrariesAndARecordWithoutSublibrary) {
    storeItems("RB1", {{"X", "C1"}, {"Y", "C1"}});
    uint32_t nosub = store("ITEMS", {{"CAL", "NOSUB"}, {"COL", "C9"}, {"BAR", "RPNOSUB"}});
    // a sublibrary without items counts the record without sublibrary fields
    Table none = report("SUBLIB=QQQ LINES=CAL COLUMNS=COL NAME=NOSUB");
    EXPECT_EQ(none.head, (std::vector<std::string>{" ", col("C9"), "Total"}));
    EXPECT_EQ(none.rows, (std::vector<std::vector<std::string>>{{pad("NOSUB"), num(1), num(1)}}));

    BatchRun all = admin("SEARCH POOL=L FILE=ITM QUERY=\"IDN=1 < *\"");
    ASSERT_EQ(all.result, 0);
    Table every = report("SUBLIB=* LINES=SUB COLUMNS=COL");
    ASSERT_FALSE(every.totals.empty());
    EXPECT_EQ(every.totals.back(), num(all.totalLines - 1));
    bool sawRb1 = false, sawNone = false;
    for (const auto &row : every.rows) {
        sawRb1 = sawRb1 || row[0] == pad(col("RB1"));
        sawNone = sawNone || row[0] == pad("---");
    }
    EXPECT_TRUE(sawRb1);
    EXPECT_TRUE(sawNone);
    remove("ITEMS", nosub);
}

TEST(Report, TwoHundredFiftyColumnValuesAreAllCounted) {
    std::vector<Item> items;
    for (int i = 0; i < 250; ++i) {
        char cal[8];
        std::snprintf(cal, sizeof cal, "V%03d", 249 - i);
        items.push_back({cal, "C1"});
    }
    storeItems("RC1", items);
    Table t = report("SUBLIB=RC1 LINES=COL COLUMNS=CAL");
    ASSERT_EQ(t.head.size(), 252u) << ::testing::PrintToString(t.head);
    EXPECT_EQ(t.head[1], "V000");
    EXPECT_EQ(t.head[250], "V249");
    EXPECT_EQ(t.head[251], "Total");
    ASSERT_EQ(t.rows.size(), 1u);
    ASSERT_EQ(t.rows[0].size(), 252u);
    for (int i = 1; i <= 250; ++i) EXPECT_EQ(t.rows[0][static_cast<size_t>(i)], num(1)) << i;
    EXPECT_EQ(t.rows[0][251], num(250));
    ASSERT_EQ(t.totals.size(), 252u);
    EXPECT_EQ(t.totals[250], num(1));
    EXPECT_EQ(t.totals[251], num(250));
}

TEST(Report, PlainOutputAndRefusals) {
    storeItems("RD1", {{"S1", "C1"}});
    BatchRun plain = admin("REPORT POOL=L FILE=ITM FORMAT=STATLIST SUBLIB=RD1 LINES=CAL COLUMNS=COL OUTPUT=plainrep");
    ASSERT_EQ(plain.result, 0) << plain.console;
    std::string text = DemoRuntime::read(plain.filename);
    EXPECT_NE(text.find("## - PLAIN"), std::string::npos) << text;
    EXPECT_NE(text.find("Total"), std::string::npos) << text;
    // The page head: the header text, then the report's name, pool, sublibrary, file, rows and
    // columns, before the table.
    size_t head = text.find("STATREP");
    EXPECT_NE(head, std::string::npos) << text;
    size_t line = text.find("REPORT pool L sublibrary RD1 file ITM CAL COL");
    EXPECT_NE(line, std::string::npos) << text;
    EXPECT_LT(head, line);
    EXPECT_LT(line, text.find("Total")) << text;
    EXPECT_NE(plain.filename.find("/plainrep."), std::string::npos);
    EXPECT_EQ(admin("REPORT POOL=L FORMAT=STATLIST").result, BAT_E_MISSING); // FILE
    EXPECT_EQ(admin("REPORT POOL=L FILE=ITM FORMAT=NOSUCHFORM SUBLIB=RD1 LINES=CAL").result, -455);
}

// A printout that cannot be finished is the job's failure, with its message and no file
// named: with FORMAT and MODE at their defaults the HTML printout needs the style sheet of the
// file, which the demo does not have.
TEST(Report, APrintoutThatIsNotWrittenIsAFailure) {
    storeItems("RD1", {{"S1", "C1"}});
    BatchRun r = admin("REPORT POOL=L FILE=ITM SUBLIB=RD1 LINES=CAL COLUMNS=COL OUTPUT=defrep");
    EXPECT_LT(r.result, 0) << r.console;
    EXPECT_EQ(r.filename, "");
    // The error line names the file and the failure's text.
    EXPECT_NE(r.protocol.find("defrep.0"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find(" : 461 - The style sheet is not there"), std::string::npos)
        << r.protocol;
    EXPECT_NE(r.protocol.find("CANCELLED"), std::string::npos) << r.protocol;
    EXPECT_EQ(r.protocol.find(" END\n"), std::string::npos) << r.protocol;
}

} // namespace
