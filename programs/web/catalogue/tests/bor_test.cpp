// The patron account in the test's own process with a CGI environment, through the recording
// relay to the real Server on the demo pool: the login by POST only and the session's new id,
// the login gate and the request it keeps, the web server's user, the overview, the PIN change
// with the current PIN checked, and the balance texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/bor.h"
#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "server/codecs/gen/c01.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

constexpr const char *CARD = "20001000000001";

time_t clockNow = 1767268245; // 2026-01-01 11:50:45 UTC
time_t testClock() { return clockNow; }

class Account : public testing::Test {
protected:
    static WebRuntime *web;
    static std::string oldCwd;
    static void SetUpTestSuite() { pageruns::startSuite(web, oldCwd, "kvbor"); }
    static void TearDownTestSuite() { pageruns::stopSuite(web, oldCwd); }
    // A run of the session (a new one when fresh) with the function path and the form's pairs,
    // as a POST body when post is set.
    std::string extra;
    void run(const std::string &path, const std::string &query = "", bool fresh = false, bool post = false) {
        pageruns::sessionRun(*web, pageruns::demoConfig(*web) + extra, path, query, fresh, post);
    }
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        DAT_SetClock(testClock);
        unsetenv("REMOTE_USER");
        unsetenv("AUTH_TYPE");
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        pageruns::endRuns();
        unsetenv("HTTP_COOKIE");
        unsetenv("REMOTE_USER");
        unsetenv("AUTH_TYPE");
    }
    std::string page(int *rc) {
        testing::internal::CaptureStdout();
        *rc = PAC_Request();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    static long patron() { return LOG_GetLong(WWW_LibPrefix("USERID")); }
    // The keys of the C0106 requests sent since the last run.
    std::vector<std::string> keysSent() {
        std::vector<std::string> out;
        for (const Relay::Connection &c : web->relay.connections())
            for (const std::string &f : frames(c.request)) {
                std::string p = payload(f);
                if (p.size() <= COM_ENVELOPE || p.compare(COM_ENVELOPE, 5, "C0106") != 0) continue;
                std::string record = p.substr(COM_ENVELOPE);
                C0106Message m;
                IFC_IniC0106(&m);
                char *cursor = record.data();
                int32_t left = static_cast<int32_t>(record.size());
                IFC_GetC0106(left, cursor, &m, 0);
                out.push_back(m.key);
            }
        return out;
    }
    // Whether a request of the code went out since the last run.
    bool sentCode(const char *code) {
        for (const Relay::Connection &c : web->relay.connections())
            for (const std::string &f : frames(c.request)) {
                std::string p = payload(f);
                if (p.size() > COM_ENVELOPE && p.compare(COM_ENVELOPE, 5, code) == 0) return true;
            }
        return false;
    }
    // A fresh session's login by POST: its result.
    int signIn(const std::string &pin) { return signInAs(CARD, pin); }
    int signInAs(const std::string &card, const std::string &pin) {
        run("/bor-verify", "USER=" + card + "&PASS=" + pin, true, true);
        int rc = -1;
        page(&rc);
        return rc;
    }
};
WebRuntime *Account::web = nullptr;
std::string Account::oldCwd;

// Without a message file of the language the decimal mark is the comma; the demo's English
// messages give the point.
TEST(Balance, Texts) {
    struct Case {
        char kind;
        double amount;
        const char *text;
    } cases[] = {{'C', 0, "0,00"}, {'D', 0, "0,00"}, {'C', 3, "3,00"}, {'D', 3, "-3,00"}, {'D', 12.5, "-12,50"}};
    for (const Case &c : cases) EXPECT_STREQ(BOR_FormatBalance(c.kind, c.amount), c.text) << c.kind << c.amount;
}

// A GET carrying USER and PASS logs nobody in (message 156); the POST does, on a new session
// id with the session's variables kept, writes "start", and the old id opens a new session.
TEST_F(Account, LoginByPostOnNewId) {
    run("/bor-verify", std::string("USER=") + CARD + "&PASS=JS-SECRET", true);
    LOG_PutString("KEPT", "yes");
    int rc = -1;
    std::string out = page(&rc);
    EXPECT_GE(rc, 0);
    EXPECT_NE(out.find("Please give your card number and PIN."), std::string::npos) << out;
    EXPECT_EQ(patron(), 0);
    EXPECT_TRUE(keysSent().empty());
    std::string before = LOG_GetSessionId();
    run("/bor-verify", std::string("USER=") + CARD + "&PASS=JS-SECRET", false, true);
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_GT(patron(), 0);
    std::string after = LOG_GetSessionId();
    EXPECT_NE(after, before);
    EXPECT_STREQ(LOG_GetString("KEPT"), "yes");
    EXPECT_NE(out.find("Search the catalogue"), std::string::npos) << out;
    EXPECT_EQ(out.find("JS-SECRET"), std::string::npos);
    // The id known before the login opens a session without the patron.
    LOG_Off();
    setenv("PATH_INFO", ("/" + before + "-00002/bor-info").c_str(), 1);
    setenv("HTTP_COOKIE", ("KVSESSION=" + before).c_str(), 1);
    ASSERT_EQ(LOG_In(), 0);
    EXPECT_NE(LOG_GetSessionId(), before);
    EXPECT_EQ(patron(), 0);

    EXPECT_LT(signIn("WRONG"), 0);
    EXPECT_EQ(patron(), 0);
}

// The overview behind the gate: without a patron the login form, the request kept; the login
// then runs it and shows the patron's name, counts and balance.
TEST_F(Account, GateKeepsTheRequest) {
    run("/bor-info", "", true);
    int rc = -1;
    std::string out = page(&rc);
    EXPECT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("name=\"PASS\""), std::string::npos) << out;
    EXPECT_STRNE(LOG_GetString("FILE_BOR_CGI"), "");
    run("/bor-verify", std::string("USER=") + CARD + "&PASS=JS-SECRET", false, true);
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("id=\"patron-name\">"), std::string::npos) << out;
    EXPECT_NE(out.find("Smith"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("id=\"balance\">-?[0-9]+[.][0-9][0-9]<"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("id=\"loans\">[0-9]+<"))) << out;
}

// The web server's user: trusted only where [WebApp] RemoteUser says that the web server logs
// the patrons in, and then only with AUTH_TYPE; its last path component upper-cased is the key
// sent. Server takes such a login only from the service user marked as the web front end, as
// the demo's WEB is: a card's key makes the session the patron's, a key that is no card's is
// refused and the login form follows (the login through lighttpd's own authentication is in
// remote_user_web_test).
TEST_F(Account, RemoteUser) {
    struct Case {
        const char *setting; // [WebApp] RemoteUser
        const char *remote;  // null: unset
        const char *auth;
        const char *key; // the key sent, "" for none
    } cases[] = {
        {"Y", "REALM\\20001000000001", "Basic", CARD},
        {"Y", "REALM\\20001000000001", nullptr, ""},
        {"Y", nullptr, "Basic", ""},
        {"Y", "REALM\\jsmith", "Basic", "JSMITH"},
        {"N", "REALM\\20001000000001", "Basic", ""},
        {"", "REALM\\20001000000001", "Basic", ""}, // the demo's "No"
    };
    for (const Case &c : cases) {
        extra = c.setting[0] != 0 ? std::string("\n(WebApp)\nRemoteUser = ") + c.setting + "\n" : "";
        run("/bor-info", "", true);
        if (c.remote != nullptr) setenv("REMOTE_USER", c.remote, 1);
        else unsetenv("REMOTE_USER");
        if (c.auth != nullptr) setenv("AUTH_TYPE", c.auth, 1);
        else unsetenv("AUTH_TYPE");
        int rc = -1;
        std::string out = page(&rc);
        const bool card = std::string(c.key) == CARD;
        EXPECT_EQ(patron(), card ? 1 : 0) << c.key;
        std::vector<std::string> keys = keysSent();
        if (c.key[0] == 0) EXPECT_TRUE(keys.empty()) << c.setting << " " << (c.remote ? c.remote : "");
        else if (!keys.empty()) EXPECT_EQ(keys[0], c.key);
        else ADD_FAILURE() << "no login sent for " << c.key;
        EXPECT_EQ(out.find("name=\"PASS\"") != std::string::npos, !card) << out;
    }
    extra.clear();
}

// The PIN change: a wrong current PIN changes nothing, new PINs differing in one character give
// 159, a good change 174; the new PIN then logs in and the old one not.
TEST_F(Account, PinChange) {
    ASSERT_GE(signIn("JS-SECRET"), 0);
    run("/bor-chgpass", "PIN=WRONG&NEWPIN=NEW-SECRET&VERIFY=NEW-SECRET", false, true);
    int rc = -1;
    page(&rc);
    EXPECT_LT(rc, 0);
    run("/bor-chgpass", "PIN=JS-SECRET&NEWPIN=NEW-SECRET&VERIFY=NEW-SECRFT", false, true);
    std::string out = page(&rc);
    EXPECT_NE(out.find("The two new PINs differ."), std::string::npos) << out;
    run("/bor-chgpass", "PIN=JS-SECRET&NEWPIN=NEW-SECRET&VERIFY=NEW-SECRET", false, false);
    out = page(&rc);
    EXPECT_NE(out.find("Please give the new PIN twice."), std::string::npos) << out; // not by GET
    EXPECT_GE(signIn("JS-SECRET"), 0); // nothing changed so far
    run("/bor-chgpass", "PIN=JS-SECRET&NEWPIN=NEW-SECRET&VERIFY=NEW-SECRET", false, true);
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("Your PIN has been changed."), std::string::npos) << out;
    EXPECT_LT(signIn("JS-SECRET"), 0);
    ASSERT_GE(signIn("NEW-SECRET"), 0);
    run("/bor-chgpass", "PIN=NEW-SECRET&NEWPIN=JS-SECRET&VERIFY=JS-SECRET", false, true);
    page(&rc);
    EXPECT_GE(rc, 0) << ERR_Form("%O %T");
}

// The dates of the forms: both modes as one table (today is 2026-01-01).
TEST(Dates, Checks) {
    DAT_SetClock(testClock);
    struct Case {
        const char *from, *to;
        int mode, result;
    } cases[] = {
        {"20260101", "", 1, 0},         {"20260101", "20260301", 1, 0}, {"20251231", "", 1, 20},
        {"", "", 1, 20},                {"20251231", "", 4, 0},         {"20260301", "20260201", 4, 20},
        {"20260301", "00000000", 4, 0}, {"20260301", "00000000", 1, 0}, {"20261301", "", 4, 20},
        {"", "", 4, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BOR_CheckDates(c.from, c.to, c.mode), c.result) << c.from << " " << c.to << " " << c.mode;
    DAT_SetClock(nullptr);
}

// A hold asked for from the item list while logged out: the login form, then the check runs
// (the hold form); dates of the past refused (157, nothing sent); the hold placed (182) and in
// the patron's holds; another patron's hold numbers refused, the hold kept.
TEST_F(Account, HoldRequests) {
    run("/hold-request", "BASE=L-BIB&IDN=1&SEQ=1", true);
    int rc = -1;
    std::string out = page(&rc);
    EXPECT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("name=\"PASS\""), std::string::npos) << out;
    run("/bor-verify", std::string("USER=") + CARD + "&PASS=JS-SECRET", false, true);
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("hold-send"), std::string::npos) << out;

    run("/hold-send", "BASE=L-BIB&IDN=1&SEQ=1&FROM=31.12.2025");
    out = page(&rc);
    EXPECT_NE(out.find("Please check the dates"), std::string::npos) << out;
    EXPECT_FALSE(sentCode("C0419")); // the page before is drawn again, nothing placed
    run("/hold-send", "BASE=L-BIB&IDN=1&SEQ=1&FROM=&TO=00000000&NOTE=desk");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("Your request has been placed."), std::string::npos) << out;
    long first = 1;
    int more = 0;
    const DataBuffer *list = nullptr;
    ASSERT_EQ(DBA_C0405(&first, &more, &list, 0, 0, 0), 0) << ERR_Form(nullptr);
    ASSERT_NE(list, nullptr);
    std::string holds(list->data, list->length);
    size_t key = holds.find("000000001000001");
    ASSERT_NE(key, std::string::npos) << holds;
    std::string item = holds.substr(key + 9, 6), hseq = holds.substr(key + 15, 4); // the supplement: title 9, item 6, hold 4

    // The holds list: the row's link names the hold and numbers the row from START.
    run("/bor-holdlist");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("bor-holddetail?IDN=1&amp;SEQ=" + std::to_string(std::stol(item)) + "&amp;HSEQ=" +
                       std::to_string(std::stol(hseq)) + "&amp;NUM=1\">1</a>"),
              std::string::npos)
        << out;
    // The cash list holds the demo's open late fee of patron 1 alone: the hold charged nothing.
    // Its amount has the point, as the balance of the English pages has.
    run("/bor-cashlist");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    size_t entry = out.find("<tr class=\"entry\">");
    ASSERT_NE(entry, std::string::npos) << out;
    EXPECT_EQ(out.find("<tr class=\"entry\">", entry + 1), std::string::npos) << out;
    EXPECT_NE(out.find("<td>05.10.2026</td>", entry), std::string::npos) << out;
    EXPECT_NE(out.find("1.00</td>", entry), std::string::npos) << out;
    EXPECT_EQ(out.find("id=\"next-page\""), std::string::npos) << out;

    // Patron 2 names patron 1's hold: refused as text, the hold stays.
    ASSERT_GE(signInAs("20001000000002", "AS-SECRET"), 0);
    run("/hold-delete", "IDN=1&SEQ=" + item + "&HSEQ=" + hseq);
    out = page(&rc);
    EXPECT_LT(rc, 0);
    ASSERT_GE(signIn("JS-SECRET"), 0);
    first = 1;
    ASSERT_EQ(DBA_C0405(&first, &more, &list, 0, 0, 0), 0);
    EXPECT_NE(std::string(list->data, list->length).find("000000001" + item + hseq), std::string::npos);
    // His own hold reaches Server, which keeps a hold whose copy waits on the shelf while the
    // library writes no clear-shelf receipts for the web: its words, no page of success.
    run("/hold-delete", "IDN=1&SEQ=" + item + "&HSEQ=" + hseq);
    out = page(&rc);
    EXPECT_LT(rc, 0);
    EXPECT_STREQ(ERR_Form("%O"), "159") << ERR_Form(nullptr);
    EXPECT_EQ(out.find("Your request has been deleted."), std::string::npos) << out;

    run("/hold-delete", "IDN=1&SEQ=1");
    EXPECT_EQ(page(&rc).find("Your request has been deleted."), std::string::npos);
    EXPECT_EQ(rc, -105);
}

// Renewals: LoanRenew "N" answers 140 for one loan while "/all-renew" still renews.
TEST_F(Account, Renewals) {
    extra = "\n(Permissions)\nLoanRenew = N\n";
    ASSERT_GE(signIn("JS-SECRET"), 0);
    run("/loan-renew", "IDN=1&SEQ=1");
    int rc = -1;
    std::string out = page(&rc);
    EXPECT_NE(out.find("This function is not offered by the library."), std::string::npos) << out;
    EXPECT_FALSE(sentCode("C0445"));
    run("/all-renew");
    out = page(&rc);
    EXPECT_GE(rc, 0) << ERR_Form("%O %T");
    // Patron 1's loans cannot be renewed from the web today: the page never says that the
    // loans have been renewed.
    EXPECT_EQ(out.find("Your loans have been renewed."), std::string::npos) << out;
    EXPECT_TRUE(out.find("No loan has been renewed.") != std::string::npos ||
                out.find("Not every loan could be renewed:") != std::string::npos)
        << out;
    EXPECT_TRUE(sentCode("C0445"));
    extra.clear();
}

} // namespace

namespace {

constexpr const char *READER = "20002000000001";

// The numbers of the rows' links of a list page (each link's query values in turn).
std::vector<std::vector<std::string>> rowLinks(const std::string &page, const std::string &function) {
    std::vector<std::vector<std::string>> out;
    std::regex link(function + "\\?([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> values;
        std::string query = (*it)[1];
        std::regex value("=([0-9]+)");
        for (auto v = std::sregex_iterator(query.begin(), query.end(), value); v != std::sregex_iterator(); ++v)
            values.push_back((*v)[1]);
        out.push_back(values);
    }
    return out;
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The patron's picture: Server's file copied into the session under a random name with its
// extension (never the server's name), shown by message 251, the copy of an earlier overview
// removed; a patron of whom Server keeps no picture gets none and the page goes on.
TEST_F(Account, Picture) {
    ASSERT_GE(signInAs(READER, "ML-SECRET"), 0) << ERR_Form("%O %T");
    std::string first;
    for (int round = 0; round < 2; ++round) {
        run("/bor-info");
        int rc = -1;
        std::string out = page(&rc);
        ASSERT_GE(rc, 0) << ERR_Form("%O %T");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("<img id=\"patron-picture\" src=\"/downloads/([A-Z]{12}\\.png)\"")))
            << out;
        std::string local = web->dir() + "/run/tmp/" + m[1].str();
        EXPECT_EQ(readFile(local), readFile(std::string(KV_SOURCE_DIR) + "/demo/run/pictures/zwart.png"));
        EXPECT_EQ(fs::path(LOG_GetString("FILE_BOR_PICT")).filename().string(), m[1].str());
        EXPECT_EQ(out.find("zwart.png"), std::string::npos) << "the server's name stays unknown" << out;
        if (round == 0) first = local;
        else {
            EXPECT_NE(local, first);
            EXPECT_FALSE(fs::exists(first)) << "the earlier copy removed";
        }
    }
    ASSERT_GE(signIn("JS-SECRET"), 0) << ERR_Form("%O %T");
    run("/bor-info");
    int rc = -1;
    std::string out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("Smith"), std::string::npos) << out;
    EXPECT_EQ(out.find("patron-picture"), std::string::npos) << out;
    EXPECT_STREQ(LOG_GetString("FILE_BOR_PICT"), "");
}

// The demo's account patron on the real Server: the overview's counts and balance, her loans,
// requests, fees from START 21 and orders with their detail pages; another patron naming her
// entries is refused as text; the request for a copy still on loan is deleted (180).
TEST_F(Account, TheAccountPatronsEntries) {
    ASSERT_GE(signInAs(READER, "ML-SECRET"), 0) << ERR_Form("%O %T");
    run("/bor-info");
    int rc = -1;
    std::string out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    for (const char *cell : {"id=\"loans\">2<", "id=\"holds\">2<", "id=\"orders\">1<", "id=\"balance\">-23.50<"})
        EXPECT_NE(out.find(cell), std::string::npos) << cell << out;

    const std::string serial = std::to_string(WIRE_LENDING_SERIAL);
    run("/bor-loanlist");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    auto loans = rowLinks(out, "bor-loandetail");
    ASSERT_EQ(loans.size(), 2u) << out;
    // Each loan names its title and its state in words, its due date in the language's form.
    static const std::regex loanRow("<td class=\"title\">([^<]+)</td><td class=\"due\">([0-9]{2}\\.[0-9]{2}\\.[0-9]{4})</td>"
                                    "<td>[^<]*</td><td class=\"state\">([^<]*)</td>");
    std::vector<std::string> loanTitles;
    for (std::sregex_iterator m(out.begin(), out.end(), loanRow), end; m != end; ++m) {
        loanTitles.push_back((*m)[1]);
        EXPECT_EQ((*m)[3], "On loan") << out;
    }
    EXPECT_EQ(loanTitles.size(), 2u) << out;
    EXPECT_EQ(loans[0][0], serial);
    run("/bor-loandetail", "IDN=" + loans[1][0] + "&SEQ=" + loans[1][1] + "&NUM=2");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("<span id=\"row-number\">2</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"title-idn\" data-idn=\"000000073\""), std::string::npos) << out;
    EXPECT_GE(count(out, "<tr class=\"detail-line\">"), 2) << out;
    EXPECT_NE(out.find("loan-renew?IDN=" + serial + "&amp;SEQ=" + loans[1][1] + "\""), std::string::npos) << out;
    EXPECT_EQ(count(out, "class=\"renew\""), 1) << "the heading line has no link" << out;

    run("/bor-holdlist");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    auto holds = rowLinks(out, "bor-holddetail");
    ASSERT_EQ(holds.size(), 2u) << out;
    // Each request names its title (through its copy where it names one) and its state in words.
    static const std::regex holdRow("<td class=\"title\">([^<]+)</td><td class=\"state\">([^<]+)</td>"
                                    "<td>\\s*([0-9.]*)\\s*</td>");
    int holdRows = 0;
    for (std::sregex_iterator m(out.begin(), out.end(), holdRow), end; m != end; ++m) {
        ++holdRows;
        EXPECT_TRUE(std::regex_match((*m)[3].str(), std::regex("|[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}"))) << (*m)[3] << out;
        EXPECT_NE(std::string("Waiting for a copy|Waiting for this copy|Being fetched for you|Ready for pickup").find((*m)[2]),
                  std::string::npos) << out;
    }
    EXPECT_EQ(holdRows, 2) << out;
    for (const auto &h : holds) {
        run("/bor-holddetail", "IDN=" + h[0] + "&SEQ=" + h[1] + "&HSEQ=" + h[2] + "&NUM=" + h[3]);
        out = page(&rc);
        ASSERT_GE(rc, 0) << ERR_Form("%O %T");
        // The request whose copy is fetched from the shelf (status S) has no delete link:
        // Server keeps it.
        bool shelf = out.find("class=\"state\">Being fetched for you<") != std::string::npos;
        EXPECT_EQ(out.find("hold-delete?IDN=" + h[0] + "&amp;SEQ=" + h[1] + "&amp;HSEQ=" + h[2] + "\"") != std::string::npos,
                  !shelf)
            << out;
    }

    // 22 fees: the page from START 21 numbers its rows 21 and 22.
    run("/bor-cashlist", "START=21");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_EQ(count(out, "<tr class=\"entry\">"), 2) << out;
    EXPECT_NE(out.find("<span class=\"row\">21</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<span class=\"row\">22</span>"), std::string::npos) << out;

    // The open order (the closed one is not listed) and its title.
    run("/bor-orderlist");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    auto orders = rowLinks(out, "bor-orderdetail");
    ASSERT_EQ(orders.size(), 1u) << out;
    EXPECT_NE(out.find("NUM=1\">Details</a>"), std::string::npos) << "a link with a text" << out;
    run("/bor-orderdetail", "OID=" + orders[0][0] + "&NUM=1");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("id=\"title-idn\" data-idn=\"000000073\""), std::string::npos) << out;
    EXPECT_EQ(LOG_GetLong(WWW_LibPrefix("IDN")), WIRE_LENDING_SERIAL);

    // The required numbers, as a table.
    struct Missing {
        const char *path, *query, *field;
    } missing[] = {{"/bor-loandetail", "IDN=73", "SEQ"}, {"/bor-loandetail", "SEQ=1", "IDN"},
                   {"/bor-holddetail", "IDN=73&SEQ=3", "HSEQ"}, {"/bor-orderdetail", "OID=0", "OID"}};
    for (const Missing &m : missing) {
        run(m.path, m.query);
        out = page(&rc);
        EXPECT_EQ(rc, WWW_ERR_NULL) << m.path << m.query;
        EXPECT_STREQ(ERR_Form("%v"), m.field) << m.path << m.query;
    }

    // Patron 5 names her entries: each refused as text, nothing shown, the hold kept.
    ASSERT_GE(signInAs("20002000000002", "PJ-SECRET"), 0) << ERR_Form("%O %T");
    // The request for issue 3 (on loan to patron 5; first in the title's queue), not the one
    // for issue 4 on the shelf.
    auto waiting = std::find_if(holds.begin(), holds.end(), [](const auto &h) { return h[2] == "1"; });
    ASSERT_NE(waiting, holds.end());
    const std::string wait = "IDN=" + (*waiting)[0] + "&SEQ=" + (*waiting)[1] + "&HSEQ=" + (*waiting)[2];
    struct Foreign {
        const char *path;
        std::string query;
    } foreign[] = {{"/bor-loandetail", "IDN=" + loans[0][0] + "&SEQ=" + loans[0][1]},
                   {"/bor-holddetail", wait},
                   {"/hold-delete", wait},
                   {"/bor-orderdetail", "OID=" + orders[0][0]}};
    for (const Foreign &f : foreign) {
        run(f.path, f.query);
        out = page(&rc);
        EXPECT_LT(rc, 0) << f.path;
        EXPECT_STRNE(ERR_Form("%T"), "") << f.path;
        // The page before shows Server's own words, never the error format (message 1).
        PAC_ErrSet(rc);
        const char *said = WWW_GetContent(PAC_SLOT_ERROR);
        ASSERT_NE(said, nullptr) << f.path;
        EXPECT_STRNE(said, "") << f.path;
        EXPECT_EQ(std::string(said).find('%'), std::string::npos) << f.path << said;
        WWW_FreeContent(nullptr);
        EXPECT_EQ(out.find("<tr class=\"detail-line\">"), std::string::npos) << f.path << out;
        EXPECT_EQ(out.find("Your request has been deleted."), std::string::npos) << f.path << out;
    }

    // Her request for issue 3, which patron 5 has on loan, is deleted: 180 and one request left.
    ASSERT_GE(signInAs(READER, "ML-SECRET"), 0) << ERR_Form("%O %T");
    run("/bor-holdlist");
    out = page(&rc);
    ASSERT_EQ(rowLinks(out, "bor-holddetail").size(), 2u) << out;
    run("/hold-delete", wait);
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("Your request has been deleted."), std::string::npos) << out;
    EXPECT_EQ(rowLinks(out, "bor-holddetail").size(), 1u) << out;
}

} // namespace

namespace {

// The account patron's address: the form shows it; TO before FROM gives message 157 and sends
// nothing; an address with TO "00000000" goes to Server as a correction (169, the overview).
TEST_F(Account, AddressFormAndChange) {
    ASSERT_GE(signInAs(READER, "ML-SECRET"), 0) << ERR_Form("%O %T");
    run("/bor-getaddr");
    int rc = -1;
    std::string out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    for (const char *value : {"value=\"7 Quay Road\"", "value=\"DT1 7QR\"", "value=\"maja.zwart@mail.invalid\"",
                              "value=\"+44 7700 900004\""})
        EXPECT_NE(out.find(value), std::string::npos) << value << out;

    run("/bor-putaddr", "A01=8+Quay+Road&A03=Demo+Town&FROM=02.01.2027&TO=01.01.2027");
    out = page(&rc);
    EXPECT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("Please check the dates"), std::string::npos) << out;
    EXPECT_FALSE(sentCode("C0125"));

    run("/bor-putaddr", "A01=8+Quay+Road&A03=Demo+Town&ZIP=DT1+8QR&EMAIL=maja.zwart%40mail.invalid&FROM=&TO=00000000");
    out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_TRUE(sentCode("C0125"));
    EXPECT_NE(out.find("Your address has been changed"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"patron-name\""), std::string::npos) << out;
}

} // namespace
