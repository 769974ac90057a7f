// Steward's opening calendar under lighttpd with the real Server on this test's own copy of the
// demo pool, both on the fixed day of the test build's [Test] Clock: the weekdays saved, closed
// days added (dated and every year), refused and deleted, the day's first state restored; the
// commands as the recording relay saw them; tidy on every page; a loan's due date that Server
// computes moving past a day closed on the page.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/wire.h"

namespace {

using webharness::curl;

webharness::WebRuntime *web = nullptr;
std::string session;
std::string formToken; // the session's, read from a form of its pages

using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

std::string post(const std::vector<std::string> &pairs, const std::string &at = "") {
    return stewardpages::post(at.empty() ? session : at, formToken, pairs);
}

std::vector<std::string> sentLines() { return stewardpages::sentLines(*web); }

WireLogin desk() {
    WireLogin l;
    l.user = "DESK";
    l.password = "DEMO-DESK";
    l.application = "LENDER";
    l.library = "L-PAT";
    return l;
}

// The due date Server gives a loan of the item to the borrower: the item lent at the desk
// (C0441) and given back at once (C0442), whose answer names the loan's due date; "" when the
// loan or the return fails.
std::string dueDateOfALoan(long borrower, const std::string &barcode) {
    WireClient client;
    if (!client.open(web->demo.port)) return "";
    WireLogin l = desk();
    char loan[209];
    std::snprintf(loan, sizeof loan, "%012ld%-30.30s%03d%-1.1s%-162.162s", borrower, barcode.c_str(), 0, "", "");
    WireReply lent, back;
    if (!client.call(l, WIRE_Header(l, "C0441", "") + loan, lent)) return "";
    EXPECT_TRUE(lent.header.error_code == 0 || lent.header.error_code == 20) << lent.header.error_text;
    char head[33];
    std::snprintf(head, sizeof head, "%-30.30s%-1.1s", barcode.c_str(), "");
    std::string giveBack = std::string(head) + std::string(13069, ' ') + std::string(12, ' ');
    if (!client.call(l, WIRE_Header(l, "C0442", "") + giveBack, back)) return "";
    EXPECT_TRUE(back.header.error_code == 0 || back.header.error_code == 20) << back.header.error_text;
    std::string record = back.record();
    constexpr size_t due = 13112; // the due date's place in the return's answer
    return record.size() >= IFC_HDR_LEN + due + 8 ? record.substr(IFC_HDR_LEN + due, 8) : "";
}

// The calendar's state as the page shows it: the open days' boxes and the closed days' lines.
struct Shown {
    std::vector<std::string> open;
    std::string yearly, dated;
};
Shown shown(const std::string &page) {
    Shown s;
    static const std::regex box("name=\"WDAY\" value=\"([A-Za-z]{3})\" CHECKED");
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it) s.open.push_back((*it)[1]);
    auto part = [&page](const char *id) {
        size_t at = page.find(std::string("<div id=\"") + id + "\">");
        size_t end = at == std::string::npos ? at : page.find("</div>", at);
        return at == std::string::npos ? std::string() : page.substr(at, end - at);
    };
    s.yearly = part("yearly");
    s.dated = part("dated");
    return s;
}

TEST(StewardCalendar, WeekdaysAndClosedDaysAreKeptOnServer) {
    web = new webharness::WebRuntime;
    ASSERT_TRUE(web->start("steward_kal_"));
    web->addProgram("Steward", KV_STEWARD_PROGRAM);
    // Server and Steward on Monday, 1 March 2027.
    const std::string clock = web->demo.dir() + "/clock";
    webharness::writeFile(clock, "20270301 1000\n");
    web->demo.server.stop(SIGINT);
    ASSERT_TRUE(web->demo.writeConfig(web->demo.config() + "\n(Test)\nClock = " + clock + "\n"));
    ASSERT_TRUE(web->demo.start(KV_SERVER_PROGRAM));
    web->set("Test", "Clock", clock);
    std::filesystem::create_directories(web->dir() + "/run");
    // Server saves a block into its backup folder before the day's first change.
    std::filesystem::create_directories(web->demo.dir() + "/run/backup");
    ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "calendar test key of 32 bytes...", session, formToken));

    // The page as it stands: shown by GET, nothing changed.
    std::string first = curl({session + "?CMD=OPENING"});
    EXPECT_EQ(tidyErrors(first), "") << first;
    const Shown before = shown(first);

    // The weekday form without any WDAY closes all seven; with Mon to Fri those five are open.
    web->relay.clear();
    EXPECT_TRUE(shown(post({"CMD=OPENING", "YEAR="})).open.empty());
    std::vector<std::string> lines = sentLines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("SETUP_PUT SUBLIB=\"ZB\" BLOCK=\"Weekdays\"", 0), 0u) << lines[0];
    Shown week = shown(post({"CMD=OPENING", "YEAR=", "WDAY=Mon", "WDAY=Tue", "WDAY=wed", "WDAY=Thu", "WDAY=Fri"}));
    EXPECT_EQ(week.open, (std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri"}));

    // Closed days: a dated one and one of every year; the same day again changes nothing.
    Shown days = shown(post({"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=15", "FMONTH=3", "YEAR=2027"}));
    EXPECT_NE(days.dated.find("20270315"), std::string::npos) << days.dated;
    days = shown(post({"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=24", "VMONTH=12", "YEAR="}));
    EXPECT_NE(days.yearly.find("%23%23%23%231224"), std::string::npos) << days.yearly;
    // Neither the shown day nor its DATE value carries a year (the page's random form tokens
    // may hold any digits, so only those two places are looked at).
    EXPECT_EQ(days.yearly.find("<p>2000"), std::string::npos) << "day and month only\n" << days.yearly;
    EXPECT_EQ(days.yearly.find("value=\"2000"), std::string::npos) << "day and month only\n" << days.yearly;
    web->relay.clear();
    post({"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=15", "FMONTH=3", "YEAR=2027"});
    for (const std::string &l : sentLines()) EXPECT_EQ(l.find("SETUP_PUT"), std::string::npos) << l;

    // Refused before anything is sent: the 31st of April, texts that are no numbers, the 29th
    // of February of every year outside a leap year.
    struct Refusal {
        std::vector<std::string> pairs;
        const char *named;
    } refusals[] = {
        {{"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=31", "FMONTH=4", "YEAR="}, "0431"}, // "####0431": the page shows "##" as breaks
        {{"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=1x", "FMONTH=4", "YEAR="}, "DAY"},
        {{"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=1", "FMONTH=123", "YEAR="}, "MONTH"},
        {{"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=1", "FMONTH=1", "YEAR=20271"}, "YEAR"},
        {{"CMD=OPENING", "ADD_CLOSED=Y", "FMONTH=1", "YEAR="}, "DAY"},
    };
    for (const Refusal &r : refusals) {
        web->relay.clear();
        std::string page = post(r.pairs);
        EXPECT_NE(page.find("A required name or setting is missing."), std::string::npos) << r.named << "\n" << page;
        EXPECT_NE(page.find(std::string(r.named) + "</p>"), std::string::npos) << r.named << "\n" << page;
        EXPECT_EQ(sentLines(), std::vector<std::string>{}) << r.named;
    }
    // The 29th of February of every year: refused in 2027, kept in the leap year 2028.
    std::string leap = post({"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=29", "FMONTH=2", "YEAR="});
    EXPECT_NE(leap.find("A required name or setting is missing."), std::string::npos) << leap;
    webharness::writeFile(clock, "20280301 1000\n");
    leap = post({"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=29", "FMONTH=2", "YEAR="});
    EXPECT_NE(shown(leap).yearly.find("0229"), std::string::npos) << leap;
    webharness::writeFile(clock, "20270301 1000\n");

    // A day deleted.
    days = shown(post({"CMD=DEL_CLOSED", "DATE=####1224"}));
    EXPECT_EQ(days.yearly.find("1224"), std::string::npos) << days.yearly;
    EXPECT_NE(days.dated.find("20270315"), std::string::npos) << days.dated;

    // The restore brings back the first state of the day of both blocks.
    Shown restored = shown(post({"CMD=LOAD_KAL"}));
    EXPECT_EQ(restored.open, before.open);
    EXPECT_EQ(restored.dated.find("20270315"), std::string::npos) << restored.dated;

    // A loan of 28 days (the demo's items of status 01) falls due on Monday, 29 March; once
    // the page closes that day, Server moves the due date of the next loan past it.
    EXPECT_EQ(dueDateOfALoan(1, "30001000000001"), "20270329");
    days = shown(post({"CMD=OPENING", "ADD_CLOSED=Y", "FDAY=29", "FMONTH=3", "YEAR=2027"}));
    EXPECT_NE(days.dated.find("20270329"), std::string::npos) << days.dated;
    EXPECT_EQ(dueDateOfALoan(1, "30001000000001"), "20270330");

    // A change by GET is refused.
    std::string byGet = curl({session + "?CMD=DEL_CLOSED&DATE=20270315&FORMTOKEN=" + formToken});
    EXPECT_NE(byGet.find("The form is not one of this session"), std::string::npos) << byGet;

    stewardpages::stopWeb(web);
}

} // namespace
