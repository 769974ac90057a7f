// Steward's code table page under lighttpd with the real Server on this test's own copy of the
// demo pool: a table chosen, entries saved, refused by name, listed escaped, deleted and
// restored; the TABLE_ commands as the recording relay saw them and what Server stored read
// back with TABLE_GET through the shared test client; tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/requests/wire/wire.h"

namespace {

using webharness::curl;
using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

webharness::WebRuntime *web = nullptr;
std::string session, formToken;

std::string post(const std::vector<std::string> &pairs) { return stewardpages::post(session, formToken, pairs); }

std::vector<std::string> sent(const char *command) { return stewardpages::sentStarting(*web, command); }

// What Server holds of the table in English, asked by the test's own client.
std::string stored(int table) {
    WireClient client;
    if (!client.open(web->demo.port)) return "no server";
    WireLogin admin;
    admin.application = "WAD";
    admin.user = "SYS";
    admin.password = "DEMO-ADMIN";
    std::string line = "TABLE_GET TABNO=" + std::to_string(table) + " LANGUAGE=ENG";
    std::string body = WIRE_Pad(line, 1000) + WIRE_Pad("", 100) + WIRE_Num(0, 9) + WIRE_Num(0, 9) + WIRE_Num(0, 6) +
                       WIRE_Num(10, 4) + WIRE_Num(0, 6);
    WireReply reply;
    if (!client.call(admin, WIRE_Header(admin, "C9010", "TABLE_GET") + body, reply)) return "no reply";
    return reply.record();
}

TEST(StewardTables, EntriesAreSavedRefusedListedDeletedAndRestored) {
    web = new webharness::WebRuntime;
    ASSERT_TRUE(web->start("steward_tables_"));
    web->addProgram("Steward", KV_STEWARD_PROGRAM);
    std::filesystem::create_directories(web->dir() + "/run");
    std::filesystem::create_directories(web->demo.dir() + "/run/backup");
    ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "tables test key of 32 bytes.....", session, formToken));

    // Table 0 (none chosen yet) lists nothing and asks Server for no entries.
    web->relay.clear();
    std::string page = curl({session + "?CMD=TABLES"});
    EXPECT_EQ(tidyErrors(page), "") << page;
    EXPECT_TRUE(sent("TABLE_").empty());

    // Table 1 chosen: its entries listed.
    page = post({"CMD=TABLES", "TABNO=001"});
    EXPECT_NE(page.find("<td>02</td><td>Short loan</td><td>02</td>"), std::string::npos) << page;

    // Entries posted with another table only switch to it: nothing stored.
    web->relay.clear();
    page = post({"CMD=TABLES", "TABNO=3", "NAME=ZZ", "TEXT=Never"});
    EXPECT_TRUE(sent("TABLE_PUT").empty());
    EXPECT_NE(page.find("<td>GEN</td>"), std::string::npos) << page;
    page = post({"CMD=TABLES", "TABNO=001"});

    // Entries in one TABLE_PUT, one without INFO stored with its name; names with a blank, an
    // "=" (which would split the pair that carries the entry) or longer than Server's 10
    // characters named on the page and not saved; markup in a name and a text kept as text.
    web->relay.clear();
    page = post({"CMD=TABLES", "TABNO=001", "NAME=07", "TEXT=Interlibrary loan", "INFO=", "NAME=bad name",
                 "TEXT=Refused", "NAME=<b>B</b>", "TEXT=<svg/onload=alert(2)>", "INFO=X1",
                 "NAME=a=b", "TEXT=Refused too", "NAME=ABCDEFGHIJK", "TEXT=Refused as well", "NAME=08",
                 "TEXT=Bindery, repair"});
    EXPECT_EQ(sent("TABLE_PUT").size(), 1u);
    EXPECT_NE(page.find("&quot;bad name&quot;, &quot;a=b&quot;, &quot;ABCDEFGHIJK&quot;"), std::string::npos) << page;
    std::string held = stored(1);
    EXPECT_NE(held.find("07=INFO=07,TEXT=Interlibrary loan"), std::string::npos) << held;
    EXPECT_NE(held.find("<b>B</b>=INFO=X1,TEXT=<svg/onload=alert(2)>"), std::string::npos) << held;
    EXPECT_EQ(held.find("Refused"), std::string::npos) << held;
    EXPECT_EQ(page.find("<svg/onload"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>B"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>&lt;b&gt;B&lt;/b&gt;</td><td>&lt;svg/onload=alert(2)&gt;</td><td>X1</td>"),
              std::string::npos)
        << page;
    // A text with "," is cut at the comma when it is read back.
    EXPECT_NE(page.find("<td>08</td><td>Bindery</td><td>08</td>"), std::string::npos) << page;

    // An entry deleted by its button's name (percent-encoded as the line hands it out), the
    // quote-free name in double quotes.
    web->relay.clear();
    page = post({"CMD=DEL_TABENT", "NAME=%3Cb%3EB%3C%2Fb%3E"});
    EXPECT_EQ(sent("TABLE_DEL"), std::vector<std::string>{"TABLE_DEL TABNO=1 LANGUAGE=\"ENG\" NAME=\"<b>B</b>\" POOL=\"L\""});
    EXPECT_EQ(stored(1).find("<b>"), std::string::npos);
    // A delete without NAME, or of a name the page would not save, sends nothing.
    web->relay.clear();
    EXPECT_NE(post({"CMD=DEL_TABENT"}).find("A required name or setting is missing."), std::string::npos);
    EXPECT_NE(post({"CMD=DEL_TABENT", "NAME=a\"b"}).find("A required name or setting is missing."), std::string::npos);
    EXPECT_TRUE(sent("TABLE_DEL").empty());
    // By GET nothing is stored.
    page = curl({session + "?CMD=TABLES&NAME=09&TEXT=Get&FORMTOKEN=" + formToken});
    EXPECT_NE(page.find("The form is not one of this session"), std::string::npos) << page;
    EXPECT_EQ(stored(1).find("09="), std::string::npos);

    // The day's first state restored.
    page = post({"CMD=LOAD_TABLE"});
    held = stored(1);
    EXPECT_EQ(held.find("07="), std::string::npos) << held;
    EXPECT_NE(held.find("03=INFO=03,TEXT=Reference only"), std::string::npos) << held;

    stewardpages::stopWeb(web);
}

} // namespace
