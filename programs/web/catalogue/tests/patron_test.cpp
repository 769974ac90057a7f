// The catalogue as a patron meets it, in the test's own process through the relay to the real
// Server on the demo pool: whole runs of Lectern (one answer with one header), the list after a
// login, availability and due dates of lent items, the sorts on the demo records, the search box
// reaching authors, the account links of every page's head and the readable account lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/www.h"

using namespace webharness;

namespace {

time_t clockNow = 1767268245; // 2026-01-01 11:50:45 UTC
time_t testClock() { return clockNow; }

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Patron : public pageruns::PageRuns {
protected:
    static WebRuntime *web;
    static std::string oldCwd;
    static void SetUpTestSuite() { pageruns::startSuite(web, oldCwd, "kvpatron"); }
    static void TearDownTestSuite() { pageruns::stopSuite(web, oldCwd); }
    WebRuntime &runtime() override { return *web; }
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        DAT_SetClock(testClock);
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        PageRuns::TearDown();
    }

    // A whole run of Lectern as the web server starts it (GET), on the session of the runs
    // before: its answer on standard output.
    std::string mainRun(const std::string &path, const std::string &query) {
        std::string id = LOG_GetSessionId();
        pageruns::endRuns();
        writeFile(web->dir() + "/etc/lectern.cfg", pageruns::demoConfig(*web));
        pageruns::setRequest(id, path, query);
        web->relay.clear();
        testing::internal::CaptureStdout();
        PAC_Main();
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        // The next runs carry on with the session the answer names.
        std::smatch m;
        if (std::regex_search(out, m, std::regex("KVSESSION=([A-Za-z0-9]+)"))) {
            pageruns::setRequest(m[1], "", "");
            EXPECT_EQ(PAR_Config("lectern.cfg"), 0);
            EXPECT_EQ(LOG_In(), 0);
        }
        return out;
    }
};

WebRuntime *Patron::web = nullptr;
std::string Patron::oldCwd;

// A list seen before the login is one whole page after it: one header, the list's rows, and
// the rows of the set searched again for the session's new id.
TEST_F(Patron, ListAfterTheLoginIsOneWholePage) {
    int rc = -1;
    run("/find-simple", "F1=WRD&V1=a*", true, false);
    std::string before = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << before;
    size_t rows = count(before, "<tr class=\"entry\">");
    ASSERT_GT(rows, 0u) << before;
    call("/bor-verify", "USER=" + std::string(pageruns::kDemoCard) + "&PASS=JS-SECRET", &rc, true);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    ASSERT_GT(LOG_GetLong(WWW_LibPrefix("USERID")), 0);
    std::string out = mainRun("/short-jump", "NUM=1");
    EXPECT_EQ(count(out, "Content-type:"), 1u) << out;
    EXPECT_EQ(count(out, "<html"), 1u) << out;
    EXPECT_EQ(count(out, "<tr class=\"entry\">"), rows) << out;
    EXPECT_EQ(out.find("The set is not there"), std::string::npos) << out;
}

// A lent copy reads as on loan with its due date wherever a copy's line is shown: the copies
// list, the full record's item lines and one copy's detail; copies of this library are no
// copies of another library, and a copy on the shelf says so in words.
TEST_F(Patron, LentCopiesShowTheirDueDate) {
    int rc = -1;
    run("/item-global", "BASE=L-BIB&IDN=000000073", true, false);
    std::string list = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << list;
    std::string full = call("/full-record", "BASE=L-BIB&IDN=000000073", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << full;
    // Issues 1 and 2 (patron 4, due 15 and 22 January 2027) and issue 3 (patron 5).
    for (const std::string *out : {&list, &full}) {
        EXPECT_NE(out->find("On loan, due 15.01.2027"), std::string::npos) << *out;
        EXPECT_NE(out->find("On loan, due 22.01.2027"), std::string::npos) << *out;
        EXPECT_NE(out->find("On loan, due 01.12.2026"), std::string::npos) << *out;
        EXPECT_NE(out->find("On shelf"), std::string::npos) << *out;
        EXPECT_EQ(out->find("ON_SHELF"), std::string::npos) << *out;
        EXPECT_EQ(out->find("in another library"), std::string::npos) << *out;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(list, m, std::regex("item-detail\\?BASE=L%2DBIB&amp;IDN=73&amp;SEQ=([0-9]+)\"")));
    std::string detail = call("/item-detail", "BASE=L-BIB&IDN=000000073&SEQ=" + m[1].str(), &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << detail;
    EXPECT_EQ(detail.find("ON_LOAN"), std::string::npos) << detail;
    EXPECT_EQ(detail.find("ON_SHELF"), std::string::npos) << detail;
    EXPECT_TRUE(detail.find("On loan, due") != std::string::npos || detail.find("On shelf") != std::string::npos) << detail;
}

// The cells of the short list's rows: author, title, year.
struct Row {
    std::string author, title, year;
};
std::vector<Row> listRows(const std::string &html) {
    std::vector<Row> rows;
    std::string page = std::regex_replace(html, std::regex("\n"), " ");
    std::regex row("<tr class=\"entry\">(.*?)</tr>");
    std::regex cell("<td>(.*?)</td>");
    std::regex tag("<[^>]*>");
    for (auto r = std::sregex_iterator(page.begin(), page.end(), row); r != std::sregex_iterator(); ++r) {
        std::string text = (*r)[1];
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(text.begin(), text.end(), cell); c != std::sregex_iterator(); ++c)
            cells.push_back(std::regex_replace((*c)[1].str(), tag, ""));
        if (cells.size() >= 6) rows.push_back({cells[3], cells[4], cells[5]});
    }
    return rows;
}

// The letters and digits of a text, lower case: what the order of names and titles goes by.
std::string folded(const std::string &text) {
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The sorts of the list give the order their names say, row by row: AUTHOR by the author the
// list shows (the main entry, else the first other name), then the title; YEAR newest first,
// the years of older records (260) counted too.
TEST_F(Patron, SortsGiveTheOrderTheirNamesSay) {
    change = {{"PRESORT", ""}};
    int rc = -1;
    run("/find-simple", "F1=WRD&V1=a*", true, false);
    std::string out = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::string set = std::to_string(G_PAC.listSet.number);
    out = call("/short-sort", "SET=" + set + "&KEY=AUTHOR", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    std::vector<Row> rows = listRows(out);
    ASSERT_GE(rows.size(), 5u) << out;
    for (size_t i = 1; i < rows.size(); ++i) {
        std::string a = folded(rows[i - 1].author), b = folded(rows[i].author);
        EXPECT_TRUE(a < b || (a == b && folded(rows[i - 1].title) <= folded(rows[i].title)))
            << "row " << i << ": " << rows[i - 1].author << " before " << rows[i].author;
    }
    out = call("/short-sort", "SET=" + set + "&KEY=YEAR", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    rows = listRows(out);
    ASSERT_GE(rows.size(), 5u) << out;
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i - 1].year.empty()) << "row " << i;
        EXPECT_GE(rows[i - 1].year, rows[i].year) << "row " << i << ": " << rows[i - 1].title;
    }
    // The presort of a new list is the year's too.
    change.clear();
    run("/find-simple", "F1=WRD&V1=a*", true, false);
    rows = listRows(page(&rc));
    ASSERT_GE(rows.size(), 5u);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].year, rows[i].year) << "row " << i;
}

// The one box of the start page (all words) reaches the words of authors and subjects, as AUT=
// does for a name.
TEST_F(Patron, TheSearchBoxFindsAuthors) {
    change = {{"PRESORT", ""}};
    for (const char *name : {"Wood", "Collins", "wood"}) {
        int rc = -1;
        run("/find-simple", std::string("F1=WRD&V1=") + name, true, false);
        std::string out = page(&rc);
        ASSERT_GE(rc, 0) << name << ": " << ERR_Form("%O %T") << out;
        bool found = false;
        for (const Row &r : listRows(out))
            if (folded(r.author).find(folded(name)) != std::string::npos) found = true;
        EXPECT_TRUE(found) << name << out;
    }
}

// Every page's head links the login and the basket, or the account, the basket and the log
// out once the patron is logged in, and carries the search box; the start page keeps its own
// box only.
TEST_F(Patron, EveryPageLinksTheAccountAndCarriesASearchBox) {
    int rc = -1;
    run("", "", true, false);
    std::string start = page(&rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << start;
    EXPECT_NE(start.find("id=\"login-link\""), std::string::npos) << start;
    EXPECT_EQ(count(start, "name=\"V1\""), 1u) << start;
    const char *const paths[][2] = {{"/help", ""}, {"/item-global", "BASE=L-BIB&IDN=000000073"},
                                    {"/find-simple", "F1=WRD&V1=a*"}, {"/basket-display", ""}};
    for (const auto &p : paths) {
        std::string out = call(p[0], p[1], &rc, false);
        EXPECT_NE(out.find("/bor-info\">Log in</a>"), std::string::npos) << p[0] << out;
        EXPECT_NE(out.find("/basket-display\">Basket</a>"), std::string::npos) << p[0] << out;
        EXPECT_NE(out.find("<input type=\"text\" id=\"search-box\" name=\"V1\""), std::string::npos) << p[0] << out;
        EXPECT_EQ(out.find("Your account"), std::string::npos) << p[0];
    }
    // The login link: the login form, then the overview.
    std::string form = call("/bor-info", "", &rc, false);
    EXPECT_NE(form.find("name=\"PASS\""), std::string::npos) << form;
    std::string overview = call("/bor-verify", "USER=" + std::string(pageruns::kDemoCard) + "&PASS=JS-SECRET", &rc, true);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << overview;
    for (const auto &p : paths) {
        std::string out = call(p[0], p[1], &rc, false);
        EXPECT_NE(out.find("/bor-info\">Your account</a>"), std::string::npos) << p[0] << out;
        EXPECT_NE(out.find("/end-session\">Log out</a>"), std::string::npos) << p[0] << out;
        EXPECT_NE(out.find("/basket-display\">Basket</a>"), std::string::npos) << p[0] << out;
        EXPECT_EQ(out.find(">Log in</a>"), std::string::npos) << p[0];
    }
}

// The account reads in words and the language's forms: the balance with the English decimal
// mark, each loan with its due date, a note that leads into the message it stands beside, the
// farewell naming the catalogue rather than a library code.
TEST_F(Patron, TheAccountReadsInWords) {
    signIn("20002000000001", "ML-SECRET");
    int rc = -1;
    std::string info = call("/bor-info", "", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << info;
    EXPECT_NE(info.find("<span id=\"balance\">-23.50</span> <span id=\"balance-word\">owed by you</span>"), std::string::npos) << info;
    std::string loans = call("/bor-loanlist", "", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << loans;
    EXPECT_NE(loans.find("<td class=\"due\">15.01.2027</td>"), std::string::npos) << loans;
    EXPECT_NE(loans.find("<td class=\"due\">22.01.2027</td>"), std::string::npos) << loans;
    std::string none = call("/find-simple", "F1=WRD&V1=zzyzxq", &rc, false);
    EXPECT_NE(none.find("<p id=\"explain\">Please note:</p><p class=\"error\" id=\"message\">Nothing was found."), std::string::npos) << none;
    std::string bye = call("/end-session", "", &rc, false);
    EXPECT_NE(bye.find("Thank you for using the Demo Library catalogue."), std::string::npos) << bye;
    EXPECT_EQ(bye.find("L-BIB"), std::string::npos) << bye;
}

// A request whose copy waits on the shelf cannot be deleted from the web: its detail offers no
// delete link, while a request still waiting for a copy on loan does.
TEST_F(Patron, OnlyDeletableRequestsOfferTheirDeletion) {
    signIn("20002000000001", "ML-SECRET");
    int rc = -1;
    std::string shelf = call("/bor-holddetail", "IDN=73&SEQ=0&HSEQ=2&NUM=1", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << shelf;
    EXPECT_NE(shelf.find("class=\"state\">Being fetched for you<"), std::string::npos) << shelf;
    EXPECT_EQ(shelf.find("Delete this request"), std::string::npos) << shelf;
    std::string waiting = call("/bor-holddetail", "IDN=73&SEQ=0&HSEQ=1&NUM=2", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << waiting;
    EXPECT_NE(waiting.find("Delete this request"), std::string::npos) << waiting;
}

} // namespace
