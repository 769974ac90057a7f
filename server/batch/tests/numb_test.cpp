// Number ranges through the executor on the demo runtime: patterns taken and refused and how
// they print back, the next number NUMB_LIST shows, export and import, refused names.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

time_t fixedNow = 0;
time_t fixedClock() { return fixedNow; }

// A pattern as a command line value: quoted, its double quotes doubled.
std::string pat(const std::string &text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

class Numbers : public testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    static BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // The NUMB_LIST line of a range, from its name on; empty when it is not listed.
    static std::string listed(const std::string &file, const std::string &name) {
        BatchRun r = admin("NUMB_LIST POOL=L FILE=" + file);
        EXPECT_EQ(r.result, 0) << r.protocol;
        size_t at = r.protocol.find("  " + name + " ");
        if (at == std::string::npos) return "";
        size_t end = r.protocol.find('\n', at);
        return r.protocol.substr(at + 2, end - at - 2);
    }
    static std::string exported(const std::string &name) {
        BatchRun r = admin("NUMB_EXP POOL=L DATA=" + name);
        EXPECT_EQ(r.result, 0) << r.protocol;
        return DemoRuntime::read(DemoRuntime::get().dir() + "/data/" + name);
    }
    static time_t at(int year, int month, int day) {
        struct tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = 12;
        t.tm_isdst = -1;
        return mktime(&t);
    }
};

TEST_F(Numbers, PatternsAreTakenApartAndPrintedBack) {
    struct Case {
        const char *name;
        const char *pattern;
        int result;
        const char *printed;
    } cases[] = {
        {"HYPHEN", "YYYY-DDDDD", -11, ""},
        {"QUOTED", "YYYY\"-\"DDDDD", 0, "YYYY + \"-\" + DDDDD"},
        {"PLUS", "\"B\"+yyYY+ddd", 0, "\"B\" + YYYY + ddd"},
        {"BLANKS", "YYYY + \" \" + DDD", 0, "YYYY + \" \" + DDD"},
        {"QUOTE", "\"A\"\"B\"DD", 0, "\"A\"\"B\" + DD"},
        {"OPEN", "DD\"X-", 0, "DD + \"X-\""},
        {"LETTER", "DDX", -11, ""},
        {"EMPTY", "\"\"", -11, ""},
    };
    for (const Case &c : cases) {
        BatchRun r = admin(std::string("NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=") + c.name +
                           " PATTERN=" + pat(c.pattern));
        EXPECT_EQ(r.result, c.result) << c.name << r.protocol;
        std::string line = listed("BIB", c.name);
        if (c.result != 0) {
            EXPECT_EQ(line, "") << c.name;
            continue;
        }
        EXPECT_NE(line.find(std::string("000000000  ") + c.printed + "  NEXT:  "),
                  std::string::npos)
            << c.name << ": " << line;
    }
    EXPECT_NE(listed("BIB", "QUOTED").find("NEXT:  " + std::string(DAT_Sysdate("YYYY")) + "-00001"),
              std::string::npos);
    // Names, groups and files that do not name a range.
    struct Refused {
        const char *line;
        int result;
    } refused[] = {
        {"NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=ELEVENCHARS PATTERN=D", -11},
        {"NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME= PATTERN=D", BAT_E_MISSING},
        {"NUMB_ADD POOL=L FILE=BIB GROUP=0 NAME=X PATTERN=D", -11},
        {"NUMB_ADD POOL=L FILE=BIB GROUP=65536 NAME=X PATTERN=D", -11},
        {"NUMB_ADD POOL=L FILE=BIB GROUP=2 NAME=X PATTERN=D", -11},
        {"NUMB_ADD POOL=L FILE=HOL GROUP=1 NAME=X PATTERN=D", -11},
        {"NUMB_ADD POOL=L FILE=XYZ GROUP=1 NAME=X PATTERN=D", -152},
        {"NUMB_ADD POOL=Q FILE=BIB GROUP=1 NAME=X PATTERN=D", -151},
        {"NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=QUOTED PATTERN=D", -232},
        {"NUMB_UPD POOL=L FILE=BIB GROUP=1 NAME=MISSING PATTERN=D", -11},
        {"NUMB_UPD POOL=L FILE=BIB GROUP=1 NAME=QUOTED PATTERN=D-", -11},
        {"NUMB_SET POOL=L FILE=BIB GROUP=1 NAME=MISSING VALUE=5", 1},
        {"NUMB_DEL POOL=L FILE=BIB GROUP=1 NAME=MISSING", -11},
    };
    for (const Refused &c : refused)
        EXPECT_EQ(admin(c.line).result, c.result) << c.line;
    EXPECT_EQ(listed("BIB", "ELEVENCHAR"), "");
    EXPECT_NE(listed("BIB", "QUOTED").find("YYYY + \"-\" + DDDDD"), std::string::npos)
        << "the refused add and update left it";
}

TEST_F(Numbers, ListShowsTheNextNumberWithoutDrawingIt) {
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=PAT GROUP=2 NAME=WIDE PATTERN=DDD").result, 0);
    ASSERT_EQ(admin("NUMB_SET POOL=L FILE=PAT GROUP=2 NAME=WIDE VALUE=1234").result, 0);
    EXPECT_NE(listed("PAT", "WIDE").find("000001234  DDD  NEXT:  1235"), std::string::npos)
        << listed("PAT", "WIDE");
    EXPECT_NE(listed("PAT", "WIDE").find("NEXT:  1235"), std::string::npos) << "nothing stored";
    ASSERT_EQ(admin("NUMB_UPD POOL=L FILE=PAT GROUP=2 NAME=wide PATTERN=" + pat("\"P\"DDDDDD")).result, 0);
    EXPECT_NE(listed("PAT", "WIDE").find("000001234  \"P\" + DDDDDD  NEXT:  P001235"),
              std::string::npos)
        << listed("PAT", "WIDE");
    // A yearly counter starts again at 1 in a new year.
    fixedNow = at(2026, 12, 31);
    DAT_SetClock(fixedClock);
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=ORD GROUP=3 NAME=YEARLY PATTERN=" + pat("YY\"/\"ddd")).result, 0);
    ASSERT_EQ(admin("NUMB_SET POOL=L FILE=ORD GROUP=3 NAME=YEARLY VALUE=57").result, 0);
    EXPECT_NE(listed("ORD", "YEARLY").find("NEXT:  26/058"), std::string::npos)
        << listed("ORD", "YEARLY");
    fixedNow = at(2027, 1, 2);
    EXPECT_NE(listed("ORD", "YEARLY").find("NEXT:  27/001"), std::string::npos)
        << listed("ORD", "YEARLY");
    DAT_SetClock(nullptr);
    ASSERT_EQ(admin("NUMB_DEL POOL=L FILE=PAT GROUP=2 NAME=WIDE").result, 0);
    EXPECT_EQ(listed("PAT", "WIDE"), "");
}

TEST_F(Numbers, ExportAndImportCarryTheRangesWithTheirCounters) {
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=CARRIED PATTERN=" + pat("\"C\"DDDD")).result, 0);
    ASSERT_EQ(admin("NUMB_SET POOL=L FILE=BIB GROUP=1 NAME=CARRIED VALUE=77").result, 0);
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=ORD GROUP=3 NAME=ORDERS PATTERN=YYYYDDDD").result, 0);
    const std::string first = exported("ranges.txt");
    EXPECT_NE(first.find("BIB:001 NAME=CARRIED,PATTERN=\"C\" + DDDD,COUNTER=000000077\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("ORD:003 NAME=ORDERS,PATTERN=YYYY + DDDD,COUNTER=000000000\n"),
              std::string::npos);
    // Into an emptied counter file: every range again, with its counter.
    ASSERT_EQ(admin("DELETE POOL=L FILES=90").result, 0);
    EXPECT_EQ(exported("empty.txt"), "");
    BatchRun imported = admin("NUMB_IMP POOL=L DATA=ranges.txt");
    ASSERT_EQ(imported.result, 0) << imported.protocol;
    EXPECT_NE(imported.protocol.find("FILE BIB : "), std::string::npos) << imported.protocol;
    EXPECT_TRUE(exported("again.txt") == first);
    // An existing range is refused with the journal on and off, and stays as it was.
    ASSERT_EQ(admin("NUMB_SET POOL=L FILE=BIB GROUP=1 NAME=CARRIED VALUE=90").result, 0);
    const std::string changed = exported("changed.txt");
    const std::string journal = PAR_GetString(COMM.config_set, "LIB", "SaveFile");
    for (bool on : {true, false}) {
        PAR_PutParm(COMM.config_set, "LIB", "SaveFile", on ? journal.c_str() : "");
        BatchRun again = admin("NUMB_IMP POOL=L DATA=ranges.txt");
        EXPECT_EQ(again.result, 0);
        EXPECT_NE(again.protocol.find("BIB:001 NAME=CARRIED : 232 - "), std::string::npos)
            << again.protocol;
        EXPECT_TRUE(exported("refused.txt") == changed) << "journal " << on;
    }
    PAR_PutParm(COMM.config_set, "LIB", "SaveFile", journal.c_str());
    // Lines that cannot be taken apart are passed over; bad names and patterns are reported.
    DemoRuntime::get().write("data/odd.txt",
                             "no colon here\n"
                             "BIB:000 NAME=ZERO,PATTERN=D\n"
                             "XYZ:001 NAME=NOFILE,PATTERN=D\n"
                             "BIB:001 NAME=ELEVENCHARS,PATTERN=D\n"
                             "BIB:001 NAME=BADPAT,PATTERN=D-D\n"
                             "bib:001 NAME=nocounter,PATTERN=DD\r\n");
    BatchRun odd = admin("NUMB_IMP POOL=L DATA=odd.txt");
    EXPECT_EQ(odd.result, 0);
    EXPECT_NE(odd.protocol.find("BIB:001 NAME=ELEVENCHARS : 11 - "), std::string::npos)
        << odd.protocol;
    EXPECT_NE(odd.protocol.find("BIB:001 NAME=BADPAT : 11 - "), std::string::npos);
    EXPECT_EQ(odd.protocol.find("NOFILE"), std::string::npos);
    EXPECT_NE(listed("BIB", "NOCOUNTER").find("000000000  DD  NEXT:  01"), std::string::npos)
        << listed("BIB", "NOCOUNTER");
    EXPECT_EQ(admin("NUMB_IMP POOL=L DATA=missing.txt").result, -13);
    EXPECT_EQ(admin("NUMB_EXP POOL=L DATA=../../outside.txt").result, -11);
}

} // namespace
