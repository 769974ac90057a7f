// Steward's circulation table pages under lighttpd with the real Server on this test's own copy
// of the demo pool: rows saved (two in one SETUP_PUT, an empty one dropped), converted,
// refused, listed, deleted and restored; what Server stored read back with SETUP_GET through
// the shared test client; tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/wire.h"

namespace {

using webharness::curl;

webharness::WebRuntime *web = nullptr;
std::string session;
std::string formToken;

using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

std::string post(const std::vector<std::string> &pairs, const std::string &at = "") {
    return stewardpages::post(at.empty() ? session : at, formToken, pairs);
}

// The command lines of the C9010 requests the relay saw that begin with command.
std::vector<std::string> sent(const char *command) { return stewardpages::sentStarting(*web, command, true); }

// What Server holds of the session's sub-library's block, asked by the test's own client.
std::string stored(const std::string &block) {
    WireClient client;
    if (!client.open(web->demo.port)) return "no server";
    WireLogin admin;
    admin.application = "WAD";
    admin.user = "SYS";
    admin.password = "DEMO-ADMIN";
    std::string line = "SETUP_GET SUBLIB=\"ZB\" BLOCK=\"" + block + "\"";
    std::string body = WIRE_Pad(line, 1000) + WIRE_Pad("", 100) + WIRE_Num(0, 9) + WIRE_Num(0, 9) + WIRE_Num(0, 6) +
                       WIRE_Num(10, 4) + WIRE_Num(0, 6);
    WireReply reply;
    if (!client.call(admin, WIRE_Header(admin, "C9010", "SETUP_GET") + body, reply)) return "no reply";
    return reply.record();
}

class CircTables : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("steward_circ_"));
        web->addProgram("Steward", KV_STEWARD_PROGRAM);
        std::filesystem::create_directories(web->dir() + "/run");
        std::filesystem::create_directories(web->demo.dir() + "/run/backup");
        ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "circ test key of 32 bytes.......", session, formToken));
    }
    static void TearDownTestSuite() {
        stewardpages::stopWeb(web);
    }
};

TEST_F(CircTables, RemindersAreSavedConvertedListedDeletedAndRestored) {
    std::string before = stored("Reminder");
    web->relay.clear();
    std::string page = curl({session + "?CMD=REMINDS"});
    EXPECT_EQ(tidyErrors(page), "") << page;
    EXPECT_TRUE(sent("SETUP_PUT").empty()) << "shown without a post";

    // Two rows in one SETUP_PUT, an empty one dropped; no LEVEL is level 0, PERIOD "14 days"
    // is 14, FINE "2,5" is 2.50, LETTER not posted is "N".
    web->relay.clear();
    page = post({"CMD=REMINDS", "II=01", "BB=02", "PERIOD=14 days", "FINE=2,5", "II=01", "BB=03", "LEVEL=2",
                 "PERIOD=30", "FINE=4", "LETTER=Y", "II=05", "BB=02", "PERIOD=", "FINE="});
    EXPECT_EQ(sent("SETUP_PUT").size(), 1u);
    std::string held = stored("Reminder");
    EXPECT_NE(held.find("01020=PERIOD=14,FINE=2.50,LETTER=N"), std::string::npos) << held;
    EXPECT_NE(held.find("01032=PERIOD=30,FINE=4.00,LETTER=Y"), std::string::npos) << held;
    EXPECT_EQ(held.find("0502"), std::string::npos) << held;
    // The status select boxes are offered again after the save, and an entry of any status
    // ("##") is shown as such.
    EXPECT_NE(page.find("<option value=\"05\">Reference only</option>"), std::string::npos) << page;
    EXPECT_NE(page.find("<option value=\"09\">Staff</option>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>##</td><td>##</td><td>3</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>01</td><td>02</td><td>0</td><td>14</td><td>2.50</td><td><input type=\"checkbox\" disabled ></td>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<td>2</td><td>30</td><td>4.00</td><td><input type=\"checkbox\" disabled CHECKED>"),
              std::string::npos)
        << page;

    // A value with a comma or line break, and a row without borrower status, refused.
    for (std::vector<std::string> bad : {std::vector<std::string>{"CMD=REMINDS", "II=01", "BB=02", "LEVEL=1", "LETTER=Y,N"},
                                         std::vector<std::string>{"CMD=REMINDS", "II=01", "PERIOD=7"}}) {
        web->relay.clear();
        page = post(bad);
        EXPECT_NE(page.find("A required name or setting is missing."), std::string::npos) << page;
        EXPECT_TRUE(sent("SETUP_PUT").empty()) << bad.back();
    }

    // Deleted (by GET refused), then the day's first state restored.
    std::string byGet = curl({session + "?CMD=DEL_REMIND&STATUS=01032&FORMTOKEN=" + formToken});
    EXPECT_NE(byGet.find("The form is not one of this session"), std::string::npos) << byGet;
    page = post({"CMD=DEL_REMIND", "STATUS=01032"});
    EXPECT_EQ(stored("Reminder").find("01032="), std::string::npos);
    EXPECT_NE(stored("Reminder").find("01020="), std::string::npos);
    post({"CMD=LOAD_REMIND"});
    EXPECT_EQ(stored("Reminder"), before);
}

TEST_F(CircTables, PeriodsLimitsFinesAndPermissionsKeepTheirRows) {
    // A Period row without borrower status is refused instead of stored under a short key.
    web->relay.clear();
    std::string page = post({"CMD=PERIODS", "II=01", "LOAN=14"});
    EXPECT_NE(page.find("A required name or setting is missing."), std::string::npos) << page;
    EXPECT_NE(page.find(" BB</p>"), std::string::npos) << page;
    EXPECT_TRUE(sent("SETUP_PUT").empty());

    struct Case {
        const char *block;
        std::vector<std::string> pairs;
        std::string storedLine, shown;
    } cases[] = {
        {"Period", {"CMD=PERIODS", "II=07", "BB=08", "LOAN=21", "LATE=3"}, "0708=LOAN=21,LATE=3",
         "<td>07</td><td>08</td><td>21</td><td></td><td>3</td>"},
        {"ItemPeriod", {"CMD=IPERIODS", "II=07", "HSHELF=5"}, "07=HSHELF=5", "<td>07</td><td>5</td><td></td>"},
        {"Limit", {"CMD=LIMITS", "II=07", "BB=08", "LOAN=<b>"}, "0708=LOAN=<b>", "<td>&lt;b&gt;</td>"},
        {"ItemFines", {"CMD=FINES", "II=07", "BB=08", "LOAN=1.5", "LATE=x"}, "0708=LOAN=1.5,LATE=x",
         "<td>1.50</td><td>0.00</td><td>0.00</td><td>0.00</td>"},
        {"BorrFines", {"CMD=BFINES", "BB=08", "CARD=3"}, "08=CARD=3", "<td>08</td><td>3.00</td>"},
        {"ItemPermission", {"CMD=IPERMS", "II=07", "LOAN=Y", "RENEW=Y", "AGE=16 years"},
         "07=LOAN=Y,RENEW=Y,AGE=16,HOLD=N,MHOLD=N,RECALL=N,RESERVE=N", "<td>16</td>"},
        {"BorrPermission", {"CMD=BPERMS", "BB=08", "SLOAN=Y"},
         "08=SLOAN=Y,LOAN=N,HOLD=N,MHOLD=N,RENEW=N,LATE=N,OVERRIDE=N,RECALL=N,RESERVE=N,CLRENEW=N,RROOM=N,SRETURN=N", ""},
    };
    for (const Case &c : cases) {
        page = post(c.pairs);
        std::string held = stored(c.block);
        EXPECT_NE(held.find(c.storedLine), std::string::npos) << c.block << "\n" << held;
        EXPECT_NE(page.find(c.shown), std::string::npos) << c.block << "\n" << page;
        EXPECT_EQ(page.find("<h1>Error</h1>"), std::string::npos) << c.block << "\n" << page;
    }
    // Unknown page commands are no table: a DEL_ without STATUS names it.
    page = post({"CMD=DEL_PERIOD"});
    EXPECT_NE(page.find(" STATUS</p>"), std::string::npos) << page;
}

} // namespace
