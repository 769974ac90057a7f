// Batch parameter lists: command lines parsed into a command and its entries, and the
// lookups on them.
#include "server/dictionary/batpar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A parsed line with its storage. The list points at the array in the same object, so a copy would
// still refer to the entries of the original.
struct Parsed {
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    explicit Parsed(const char *line) {
        list.entries = entries;
        // Set before parsing, so that the tests can see that the parser leaves the job number
        // alone.
        list.job_number = 77;
        BAT_Parmlist(&list, line);
    }
    Entries got() const {
        Entries out;
        for (int i = 0; i < list.count; ++i)
            out.emplace_back(entries[i].name, entries[i].value);
        return out;
    }
};

TEST(BatParmlist, LinesAsCaseTable) {
    // As long as a value may be, so whatever follows it in the two long lines is excess. Names are
    // cut too: the table expects 19 characters of a 25-letter command and 14 of a 21-letter
    // parameter name.
    const std::string v200(200, 'v');
    // The excess holds "B=9" inside the quotes; it must not turn into a parameter, while C after
    // the closing quote must be found.
    const std::string longQuoted = "LIST A=\"" + v200 + "tail B=9\" C=3";
    // Without quotes the excess runs to the next blank, so "XYZ=1" belongs to the value of A and
    // is dropped.
    const std::string longPlain = "LIST A=" + v200 + "XYZ=1 C=3";
    // No closing quote: the value runs to the end of the line, 5 + 250 characters, of which the
    // first 200 are kept.
    const std::string unclosed = "LIST A=\"open " + std::string(250, 'u');
    struct Case {
        std::string line;
        std::string command;
        Entries entries;
    } cases[] = {
        {"EXPORT pool=a FILE= \"x y.txt\"", "EXPORT", {{"POOL", "a"}, {"FILE", "x y.txt"}}},
        {"SEARCH POOL = A", "SEARCH", {}},
        {"Q A=\"say \"\"hi\"\" now\"", "Q", {{"A", "say \"hi\" now"}}},
        {"LIST A= B=1", "LIST", {{"A", "B=1"}}},
        {"LIST A=", "LIST", {{"A", ""}}},
        {"LIST A=\"\"", "LIST", {{"A", ""}}},
        {"LIST A=\"x\"B=2", "LIST", {{"A", "x"}, {"B", "2"}}},
        {"LIST A=1\tB=2", "LIST", {{"A", "1"}}},
        {"LIST A=1 WORD B=2", "LIST", {{"A", "1"}}},
        {"LIST =1 B=2", "LIST", {}},
        {" A=1 B=2", "", {{"A", "1"}, {"B", "2"}}},
        {" LIST A=1", "", {}},
        {"LIST A=1\r\n", "LIST", {{"A", "1"}}},
        {"abcdefghijklmnopqrstuvwxy K=1", "ABCDEFGHIJKLMNOPQRS", {{"K", "1"}}},
        {"X abcdefghijklmnopqrstu=v", "X", {{"ABCDEFGHIJKLMN", "v"}}},
        {"X K=\xe4\xf6 \xc4=1", "X", {{"K", "\xe4\xf6"}, {"\xc4", "1"}}},
        // Over-long values: the rest is read past, never taken as a parameter.
        {longQuoted, "LIST", {{"A", v200}, {"C", "3"}}},
        {longPlain, "LIST", {{"A", v200}, {"C", "3"}}},
        {unclosed, "LIST", {{"A", ("open " + std::string(250, 'u')).substr(0, 200)}}},
    };
    // All cases share one test, so each check prints its line to show which one failed.
    for (const Case &c : cases) {
        Parsed p(c.line.c_str());
        EXPECT_EQ(p.list.command, c.command) << c.line;
        EXPECT_EQ(p.got(), c.entries) << c.line;
        EXPECT_EQ(p.list.job_number, 77) << c.line;
    }
}

TEST(BatParmlist, AbsentLineAndMissingArray) {
    Parsed p(nullptr);
    EXPECT_STREQ(p.list.command, "");
    EXPECT_EQ(p.list.count, 0);

    // A list without an entry array: the command is still taken, while parameters are dropped,
    // lookups give an empty text and an expansion adds nothing.
    BatchParmList bare{};
    BAT_Parmlist(&bare, "CMD A=1");
    EXPECT_STREQ(bare.command, "CMD");
    EXPECT_EQ(bare.count, 0);
    EXPECT_STREQ(BAT_Param(&bare, "A"), "");
    BAT_ParmExpand(&bare, "A", "1");
    EXPECT_EQ(bare.count, 0);
}

TEST(BatParmlist, HoldsAtMost64EntriesAndRefusesMore) {
    // Builds "MANY P1=1 P2=2" and so on up to n, so name and value tell the position of an entry.
    auto line = [](int n) {
        std::string l = "MANY";
        for (int i = 1; i <= n; ++i)
            l += " P" + std::to_string(i) + "=" + std::to_string(i);
        return l;
    };
    // One entry more than the parser may use; a write past the limit would change the guard, which
    // is checked last, after both the parse and the expansion have met a full list.
    BatchParm entries[BAT_MAX_PARMS + 1];
    entries[BAT_MAX_PARMS].name[0] = 'Z'; // guard entry behind the caller's 64
    entries[BAT_MAX_PARMS].name[1] = '\0';
    BatchParmList list{};
    list.entries = entries;
    EXPECT_EQ(BAT_Parmlist(&list, line(BAT_MAX_PARMS).c_str()), 0);
    // Words that are no parameter do not count against the limit; only a 65th parameter is
    // refused.
    EXPECT_EQ(BAT_Parmlist(&list, (line(BAT_MAX_PARMS) + " trailing words").c_str()), 0);
    // The refusal does not empty the list: the first 64 entries stay usable, as the checks below
    // show.
    EXPECT_EQ(BAT_Parmlist(&list, line(BAT_MAX_PARMS + 1).c_str()), -11);
    ASSERT_EQ(list.count, BAT_MAX_PARMS);
    EXPECT_STREQ(entries[0].name, "P1");
    EXPECT_STREQ(entries[63].name, "P64");
    EXPECT_STREQ(BAT_Param(&list, "P65"), "");
    BAT_ParmExpand(&list, "POOL", "A");
    EXPECT_EQ(list.count, BAT_MAX_PARMS);
    EXPECT_STREQ(entries[BAT_MAX_PARMS].name, "Z");
}

TEST(BatParmlist, LookupsCopiesAndExpansion) {
    // POOL appears twice with different values to show that a lookup ignores case and takes the
    // first.
    Parsed p("JOB Pool=A POOL=B EMPTY=\"\" Name=MixedCase");
    EXPECT_STREQ(BAT_Param(&p.list, "pool"), "A");
    EXPECT_STREQ(BAT_Param(&p.list, "missing"), "");

    // Five characters and the terminator, matching the width of 5 passed to each copy.
    char target[6];
    BAT_ParmCopy(&p.list, "empty", target, "DEF", 5, 0);
    EXPECT_STREQ(target, ""); // present and empty beats the default
    BAT_ParmCopy(&p.list, "absent", target, nullptr, 5, 0);
    EXPECT_STREQ(target, "");
    // The last argument of 1 turns the copy into capitals, and the default is cut to the width
    // like a value: "deflt-long" becomes "DEFLT". With 0 the case stays, as "Mixed" shows below.
    BAT_ParmCopy(&p.list, "absent", target, "deflt-long", 5, 1);
    EXPECT_STREQ(target, "DEFLT");
    BAT_ParmCopy(&p.list, "name", target, nullptr, 5, 0);
    EXPECT_STREQ(target, "Mixed");
    BAT_ParmCopy(&p.list, "name", nullptr, "x", 5, 0); // no target: nothing happens

    int before = p.list.count;
    // An expansion only adds what is absent: POOL exists in another case, so neither its value nor
    // the count changes.
    BAT_ParmExpand(&p.list, "pOoL", "Z");
    EXPECT_EQ(p.list.count, before);
    EXPECT_STREQ(BAT_Param(&p.list, "POOL"), "A");
    // Expanded entries follow the rules of a parsed line: the name is put in capitals and cut to
    // 14 characters, and an unquoted value ends at the blank.
    BAT_ParmExpand(&p.list, "sublibrary_longer", "ZB rest");
    // The quotes keep the blank inside the value, and the "G" after the closing quote is dropped.
    BAT_ParmExpand(&p.list, "lang", "\"E N\"G");
    // Stops the test here on a wrong count, because the next checks index the entry that should
    // have been added.
    ASSERT_EQ(p.list.count, before + 2);
    EXPECT_STREQ(p.entries[before].name, "SUBLIBRARY_LON");
    EXPECT_STREQ(p.entries[before].value, "ZB");
    EXPECT_STREQ(BAT_Param(&p.list, "LANG"), "E N");
}

} // namespace
