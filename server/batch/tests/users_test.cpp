// USER_ commands through the executor on the demo runtime: the user table, the users' pool
// parameters and the rights codes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"

namespace {

using battest::DemoRuntime;

class Users : public testing::Test {
protected:
    static void SetUpTestSuite() {
        DemoRuntime::get();
        USR_SetHashCost(4); // new hashes quickly made; the form stays the same
    }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    static std::vector<std::string> info(const std::string &name, const char *pool = "L") {
        battest::BatchRun r = admin("USER_INFO NAME=" + name + " POOL=" + pool);
        EXPECT_EQ(r.result, 0) << name;
        return r.lines;
    }
    static std::string table() { return DemoRuntime::read(DemoRuntime::get().dir() + "/tables/users.tab"); }
};

TEST_F(Users, AddGivesNameRightsAndDefaultFunctionsInThePool) {
    ASSERT_EQ(admin("USER_ADD NAME=smith PERM=SEA+CAT POOL=L FUNC=DEFAULT SUBLIB=zb").result, 0);
    EXPECT_EQ(info("SMITH"), (std::vector<std::string>{"NAME=SMITH", "GROUP=00", "POOL=L",
                                                      "SUBLIB=ZB", "PERM=+SEA+CAT",
                                                      "FUNC=+EXP+IMP"}));
    EXPECT_EQ(USR_Check("SMITH", "SMITH"), 0) << "without PASS= the password is the name";
    EXPECT_NE(table().find("\nSMITH     0"), std::string::npos) << table();
    // A list with a trailing "+" and a cut code reads to its end and no further.
    ASSERT_EQ(admin("USER_ADD NAME=trail PERM=SEA+CAT+ POOL=L").result, 0);
    EXPECT_EQ(info("TRAIL")[4], "PERM=+SEA+CAT");
    ASSERT_EQ(admin("USER_ADD NAME=cut PERM=\"CIR CA\" POOL=L").result, 0);
    EXPECT_EQ(info("CUT")[4], "PERM=+CIR");
    // A name is one line of the table: no blanks, no comment mark.
    std::string before = table();
    for (const char *line : {"USER_ADD NAME=\"two words\"", "USER_ADD NAME=*hidden"})
        EXPECT_EQ(admin(line).result, -124) << line;
    EXPECT_EQ(table(), before);
}

TEST_F(Users, APasswordGivenIsKeptOnlyAsItsHash) {
    battest::BatchRun r = admin("USER_ADD NAME=jones PASS=Secret7");
    ASSERT_EQ(r.result, 0);
    std::string t = table();
    EXPECT_EQ(t.find("SECRET7"), std::string::npos);
    EXPECT_EQ(t.find("Secret7"), std::string::npos);
    size_t line = t.find("JONES");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(t[line + 47], '$') << t.substr(line, 80);
    EXPECT_EQ(USR_Check("JONES", "SECRET7"), 0);
    EXPECT_NE(USR_Check("JONES", "JONES"), 0);
    for (const std::string &seen :
         {r.protocol, r.console, DemoRuntime::read(DemoRuntime::get().dir() + "/run/util.log")})
        EXPECT_EQ(seen.find("ecret7"), std::string::npos) << seen;
}

TEST_F(Users, UpdateOfOneselfMustKeepTheAdministrationRight) {
    ASSERT_EQ(admin("USER_ADD NAME=boss PERM=ADM+SEA PASS=BOSSPW").result, 0);
    std::string before = table();
    battest::BatchRun drop = DemoRuntime::get().run("BOSS", "BOSSPW", "USER_UPD NAME=boss PERM=SEA");
    EXPECT_EQ(drop.result, -128);
    EXPECT_EQ(table(), before);
    battest::BatchRun keep =
        DemoRuntime::get().run("BOSS", "BOSSPW", "USER_UPD NAME=boss PERM=ADM+CAT GROUP=3");
    EXPECT_EQ(keep.result, 0);
    EXPECT_EQ(USR_Check("BOSS", "BOSSPW"), 0) << "the password stays";
    battest::BatchRun boss = admin("USER_INFO NAME=BOSS");
    ASSERT_EQ(boss.lines.size(), 6u) << boss.result;
    EXPECT_EQ(boss.lines[1], "GROUP=03");
    EXPECT_EQ(admin("USER_UPD NAME=sys PERM=SEA").result, -129);
    EXPECT_EQ(admin("USER_UPD NAME=nobody").result, -124);
    EXPECT_EQ(DemoRuntime::get().run("DESK", "DEMO-DESK", "USER_LIST").result, -129);
}

TEST_F(Users, CopyKeepsAnExistingUsersPasswordAndNeverTargetsSys) {
    ASSERT_EQ(admin("USER_ADD NAME=source PERM=CIR+ITM POOL=L FUNC=CLI+LST").result, 0);
    ASSERT_EQ(admin("USER_ADD NAME=target PASS=KEEPME").result, 0);
    EXPECT_EQ(admin("USER_COPY NAME=source TO=sys").result, -129);
    ASSERT_EQ(admin("USER_COPY NAME=source TO=target POOL=L").result, 0);
    EXPECT_EQ(USR_Check("TARGET", "KEEPME"), 0);
    std::vector<std::string> copied = info("TARGET");
    EXPECT_EQ(copied[4], "PERM=+ITM+CIR");
    EXPECT_EQ(copied[5], "FUNC=+LST+CLI");
    ASSERT_EQ(admin("USER_COPY NAME=source TO=fresh").result, 0);
    EXPECT_EQ(USR_Check("FRESH", "FRESH"), 0);
}

TEST_F(Users, DeleteWithAPoolKeepsTheUserWithoutItTheUserGoes) {
    ASSERT_EQ(admin("USER_ADD NAME=gone PERM=SEA POOL=L FUNC=LST").result, 0);
    ASSERT_EQ(admin("USER_DEL NAME=gone POOL=L").result, 0);
    std::vector<std::string> kept = info("GONE");
    EXPECT_EQ(kept[5], "FUNC=") << "no pool parameters left";
    EXPECT_NE(table().find("GONE "), std::string::npos);
    ASSERT_EQ(admin("USER_DEL NAME=gone").result, 0);
    EXPECT_EQ(table().find("GONE "), std::string::npos);
    EXPECT_EQ(admin("USER_INFO NAME=gone").result, -124);
    EXPECT_EQ(admin("USER_DEL NAME=sys").result, -128) << "not oneself";
}

TEST_F(Users, ListWithoutAPoolShowsOnlyTheAdministratorsFunctions) {
    battest::BatchRun r = admin("USER_LIST");
    ASSERT_EQ(r.result, 0);
    size_t sys = r.protocol.find("       SYS  00         ADM\n");
    ASSERT_NE(sys, std::string::npos) << r.protocol;
    size_t desk = r.protocol.find("      DESK  ");
    ASSERT_NE(desk, std::string::npos) << r.protocol;
    std::string sysLines = r.protocol.substr(sys, desk - sys);
    EXPECT_NE(sysLines.find("          \n          +DWN+POL+SAV+USR"), std::string::npos)
        << sysLines;
    std::string deskLines = r.protocol.substr(desk, r.protocol.find('\n', desk + 60) - desk);
    EXPECT_EQ(deskLines.find('+'), std::string::npos) << deskLines;
}

} // namespace
