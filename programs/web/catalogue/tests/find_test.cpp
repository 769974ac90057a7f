// Lectern's searches and result pages in the test's own process with a CGI environment, through
// the recording relay to the real Server on the demo pool: the find texts each form sends (read
// back with the codec), the presort, the session values after a search, the short list's head,
// rows, buttons, facets and sort links, the form builders, and the content links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/find.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/full.h"
#include "programs/web/catalogue/items.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scan.h"
#include "programs/web/catalogue/scr.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/dictionary/gen_edit.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"
#include "server/records/display_formats.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

struct Sent {
    std::string service, action, query, adjacent;
    long set = 0;
};

class Searches : public testing::Test {
protected:
    static WebRuntime *web;
    static std::string oldCwd;
    static void SetUpTestSuite() { pageruns::startSuite(web, oldCwd, "kvfind"); }
    static void TearDownTestSuite() { pageruns::stopSuite(web, oldCwd); }
    std::string extra;
    std::string id;
    // lectern.cfg of the demo with the relay's port and the test's lines; a new session.
    void configure(const std::string &lines = "") {
        extra = lines;
        id.clear();
        pageruns::newSession(*web, extra);
    }
    // One run of the session (a new one the first time): the function path and the form
    // input; the page written, and the request remembered as Lectern's main does.
    std::string run(const std::string &path, const std::string &input, int *rc = nullptr) {
        pageruns::openRun(*web, id, path, input);
        testing::internal::CaptureStdout();
        int result = PAC_Request();
        // What the request sent, before a failure's refresh runs the request before again.
        lastSent = decode();
        if (result == 0 && G_PAC.refreshCount == 0) PAC_SaveCGI(nullptr);
        else if (result < 0) PAC_ErrOut(result);
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        if (rc != nullptr) *rc = result;
        return out;
    }
    std::vector<Sent> lastSent;
    // The finds and sorts the last run's request sent (its refresh not counted).
    std::vector<Sent> sent() { return lastSent; }
    std::vector<Sent> decode() {
        std::vector<Sent> out;
        for (const Relay::Connection &c : web->relay.connections())
            for (const std::string &f : frames(c.request)) {
                std::string p = payload(f);
                if (p.size() <= COM_ENVELOPE) continue;
                std::string record = p.substr(COM_ENVELOPE);
                char *cursor = record.data();
                int32_t left = static_cast<int32_t>(record.size());
                Sent s;
                if (record.compare(0, 5, "C1011") == 0) {
                    C1011Message m;
                    IFC_IniC1011(&m);
                    IFC_GetC1011(left, cursor, &m, 0);
                    LST_Free(&m.setnumbers);
                    s = {"C1011", m.header.action, m.query, m.adjacent, m.set_number};
                } else if (record.compare(0, 5, "C1021") == 0) {
                    C1021Message m;
                    IFC_IniC1021(&m);
                    IFC_GetC1021(left, cursor, &m, 0);
                    s = {"C1021", m.header.action, m.sort_code[0], m.sequence, m.set_number};
                } else {
                    s.service = record.substr(0, 5);
                }
                out.push_back(s);
            }
        return out;
    }
    std::vector<Sent> finds() {
        std::vector<Sent> out;
        for (const Sent &s : sent())
            if (s.service == "C1011") out.push_back(s);
        return out;
    }
    void TearDown() override {
        pageruns::endRuns();
        unsetenv("HTTP_COOKIE");
    }
    static int count(const std::string &text, const std::string &what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};
WebRuntime *Searches::web = nullptr;
std::string Searches::oldCwd;

// The find texts of the field forms as Server received them, the mode letter beside them; a
// refused form sends nothing and names its fault.
TEST_F(Searches, FindTextsOfTheForms) {
    configure("\n(SearchTermsL)\nAUTOTRUNC = WTI,AUT\n");
    struct Row {
        const char *path;
        std::string input;
        const char *query, *mode;
        int rc;
    } rows[] = {
        {"/find-simple", "F1=WTI&V1=rose+garden&O1=NOT&F2=AUT&V2=smith", "WTI=rose garden* NOT AUT=smith*", "N", 0},
        {"/find-fix", "F1=TIT&V1=rose+garden&O1=NOT&F2=AUT&V2=smith&A1=yes", "TIT=rose garden NOT AUT=smith*", "Y", 0},
        // A value ending in "*" (blanks after it) gets no second one.
        {"/find-simple", "F1=WTI&V1=comput*+&F2=YEA&V2=1977", "WTI=comput* AND YEA=1977", "N", 0},
        // F2 without F1: no leading operator, O1 unused.
        {"/find-simple", "F2=AUT&V2=mairs&O1=OR", "AUT=mairs*", "N", 0},
        // The brackets of the form: C<n> before field n and after field n-1.
        {"/find-simple", "C1=(&F1=WTI&V1=puget&O1=or&F2=WTI&V2=bible&C3=)", "(WTI=puget*  OR WTI=bible*)", "N", 0},
        {"/find-simple", "F1=WTI&V1=&F2=&V2=x", "", "N", -1}, // nothing to search: Server decides
        {"/find-simple", "F1=WTI&V1=a&O1=XOR&F2=WTI&V2=b", nullptr, nullptr, WWW_ERR_NULL},
        {"/find-simple", "F1=WTI&V1=" + std::string(497, 'q'), nullptr, nullptr, FIND_ERR_TOOLONG},
        {"/find-simple", "F1=WTI&V1=" + std::string(490, 'q') + "&F2=WTI&V2=qqqqqqq", nullptr, nullptr, FIND_ERR_TOOLONG},
        {"/find-ccl", "CCL_TERM=WTI%3Dpuget+OR+WTI%3Dbible", "WTI=puget OR WTI=bible", "N", 0},
        {"/find-ccl", "CCL_TERM=SET%3D99999+AND+AUT%3Dsmith", nullptr, nullptr, PAC_ERR_SET},
        {"/find-ccl", "CCL_TERM=WTI%3Dx&BASE=L-PAT", nullptr, nullptr, WWW_ERR_NULL},
        {"/find-ccl", "NOTHING=1", nullptr, nullptr, WWW_ERR_NULL},
    };
    for (const Row &r : rows) {
        const std::string &input = r.input;
        int rc = 1;
        run(r.path, input, &rc);
        std::vector<Sent> f = finds();
        if (r.query == nullptr) {
            EXPECT_EQ(rc, r.rc) << input << ERR_Form(nullptr);
            EXPECT_TRUE(f.empty()) << input << " sent " << f[0].query;
            continue;
        }
        EXPECT_EQ(rc, r.rc) << input << ERR_Form(nullptr);
        ASSERT_FALSE(f.empty()) << input;
        EXPECT_EQ(f[0].query, r.query) << input;
        EXPECT_EQ(f[0].adjacent, r.mode) << input;
    }
    // The refusals' own words reach the page.
    std::string out = run("/find-simple", "F1=WTI&V1=" + std::string(497, 'q'));
    EXPECT_NE(out.find("Your search is too long. Please shorten it."), std::string::npos) << out;
}

// A set of this session may be named: the expert search and the facet of the current set.
TEST_F(Searches, SetsOfTheSessionFilterAndFacet) {
    configure();
    std::string out = run("/find-simple", "F1=WRD&V1=computer");
    long set = G_PAC.listSet.number;
    ASSERT_GT(set, 0) << out;
    EXPECT_GT(G_PAC.listSet.ids.count, 5u);
    run("/find-ccl", "CCL_TERM=SET%3D" + std::to_string(set) + "+AND+WTI%3Dwashington");
    ASSERT_EQ(finds().size(), 1u);
    EXPECT_EQ(finds()[0].query, "SET=" + std::to_string(set) + " AND WTI=washington");
    long narrowed = G_PAC.listSet.number;

    // The facet of the current set: "SET=n AND AUT=value"; four characters are too few.
    run("/facet", "QUERY=WTI%3Acomputer");
    ASSERT_GE(finds().size(), 1u);
    EXPECT_EQ(finds()[0].query, "SET=" + std::to_string(narrowed) + " AND WTI=computer");
    int rc = 0;
    run("/facet", "QUERY=AUT%3A", &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL);
    EXPECT_TRUE(finds().empty());

    // The filter of the current set: a range, mode F; nothing left shows message 164.
    run("/find-simple", "F1=WRD&V1=computer");
    run("/filter", "F1=YEA&OP=%3E%3D&V1=1970&V2=1975");
    ASSERT_GE(finds().size(), 1u);
    EXPECT_EQ(finds()[0].query, "YEA>=1970 < 1975");
    EXPECT_EQ(finds()[0].adjacent, "F");
    EXPECT_EQ(finds()[0].action, "FILTER");
    out = run("/filter", "F1=YEA&V1=1066");
    EXPECT_NE(out.find("Nothing in the list matches this choice."), std::string::npos) << out;
    run("/filter", "V1=1066", &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL);
}

// After a search with hits: the words kept, the form's values, the new-result flags, the
// selection cleared; the presort only for 2 to MaxSort hits and not for a library beginning
// "Z".
TEST_F(Searches, SessionValuesAndThePresort) {
    configure();
    run("/find-simple", "F1=WRD&V1=computer&F2=WRD&V2=rose+garden+of+St.+Kilda&O1=OR");
    EXPECT_STREQ(LOG_GetString("WORDS"), "computer,rose,garden,Kilda");
    EXPECT_STREQ(LOG_GetString("FILL_2"), "rose garden of St. Kilda");
    EXPECT_EQ(LOG_GetLong("SCAN_SEQ"), 0);
    EXPECT_EQ(LOG_GetInt("NEWRESULT"), 0) << "reset by the presentation";
    EXPECT_STREQ(LOG_GetString("full_format"), "001");
    EXPECT_STREQ(LOG_GetString("SORT"), "YEAR");
    std::vector<Sent> s = sent();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[1].service, "C1021");
    EXPECT_EQ(s[1].query, "2");
    EXPECT_EQ(s[1].set, G_PAC.listSet.number);

    // One hit: no presort. More than MaxSort: none. The words with wildcards or comparisons
    // are not marked.
    run("/find-simple", "F1=WTI&V1=puget&O1=OR&F2=WRD&V2=zzyzx*");
    for (const Sent &x : sent()) EXPECT_NE(x.service, "C1021");
    EXPECT_STREQ(LOG_GetString("WORDS"), "puget");
    configure("\n(Webapp)\nMaxSort = 3\n");
    run("/find-simple", "F1=WRD&V1=computer");
    for (const Sent &x : sent()) EXPECT_NE(x.service, "C1021");
    EXPECT_STREQ(LOG_GetString("SORT"), "");

    // A library beginning "Z" (its own server: a stand-in that answers the find with 5 hits).
    std::vector<std::string> asked;
    StandIn z([&](int fd) {
        std::string frame;
        if (!readFrame(fd, frame)) return;
        std::string record = payload(frame).substr(COM_ENVELOPE);
        asked.push_back(record.substr(0, 5));
        if (record.compare(0, 5, "C1011") != 0) return;
        C1011Message r;
        IFC_IniC1011(&r);
        std::snprintf(r.header.service, sizeof r.header.service, "C1011");
        std::snprintf(r.header.library, sizeof r.header.library, "ZBIB");
        r.set_number = 77;
        r.no_results = 5;
        static char buffer[COM_BUFFER];
        char *cursor = buffer;
        int32_t length = 0;
        IFC_PutC1011(length, cursor, &r, 0);
        LST_Free(&r.setnumbers);
        sendAll(fd, framed(std::string(COM_ENVELOPE, ' ') + std::string(buffer, static_cast<size_t>(length))));
    });
    configure("\n(Libraries)\nZBIB = 127.0.0.1:" + std::to_string(z.port) + "\n");
    run("/find-simple", "BASE=ZBIB&F1=WRD&V1=computer");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "C1011");
    for (const std::string &a : asked) EXPECT_NE(a, "C1021");
}

// The complex search: each row on its own, the combination of the rows with hits; a row
// without hits shows "000000" and empties the combination.
TEST_F(Searches, ComplexRows) {
    configure();
    run("/find-complex", "F1=WTI&V1=computer&F2=WTI&V2=washington&A2=Y&F3=AUT&V3=");
    std::vector<Sent> f = finds();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].query, "WTI=computer");
    EXPECT_EQ(f[1].query, "WTI=washington");
    EXPECT_EQ(f[1].adjacent, "Y");
    EXPECT_EQ(f[2].query.rfind("SET=", 0), 0u) << f[2].query;
    EXPECT_NE(f[2].query.find(" AND SET="), std::string::npos) << f[2].query;
    EXPECT_STREQ(LOG_GetString("KOMPLEX_F3"), "AUT");

    std::string out = run("/find-complex", "F1=WTI&V1=computer&F2=WTI&V2=zzyzx");
    f = finds();
    ASSERT_EQ(f.size(), 2u) << "no combination after a row without hits";
    long first = G_PAC.listSet.number;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(out, m, std::regex("id=\"result2\">000000<"))) << out;
    EXPECT_TRUE(std::regex_search(out, m, std::regex("id=\"total\">000000<"))) << out;
    EXPECT_TRUE(std::regex_search(out, m, std::regex("id=\"result1\"><a class=\"set\"[^>]*SET=" + std::to_string(first) + "\">"))) << out;
    EXPECT_NE(out.find("<option value=\"WTI\" SELECTED>"), std::string::npos) << out;
    run("/present-current", "");
    EXPECT_EQ(G_PAC.listSet.number, first) << "the current set is row 1's";
}

// A search without hits: message 160 on the page before with the form's value again; the
// multi-base search of several libraries ends on the history page.
TEST_F(Searches, NoHitsAndSeveralBases) {
    configure();
    run("", "");
    std::string out = run("/find-simple", "F1=WRD&V1=zzyzxq");
    EXPECT_NE(out.find("Nothing was found."), std::string::npos) << out;
    EXPECT_NE(out.find("value=\"zzyzxq\""), std::string::npos) << out;
    EXPECT_NE(out.find("Search the catalogue"), std::string::npos) << out;
    out = run("/find-multibase", "F1=WTI&V1=computer&BASE1=L-BIB");
    EXPECT_NE(out.find("Search history"), std::string::npos) << out;
    EXPECT_STREQ(LOG_GetString("POOL"), "");
    int rc = 0;
    run("/find-multibase", "F1=WTI&V1=computer", &rc);
    EXPECT_EQ(rc, FIND_ERR_NOBASE);
    run("/find-multibase", "F1=WTI&V1=computer&BASE=L-PAT", &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL) << "a pool the catalogue does not serve";
    EXPECT_TRUE(finds().empty());
}

// The short list of a real set: head, rows with their links and check boxes, the sort links of
// the heads that have a sort, the facet column, the selection; paging by NUM.
TEST_F(Searches, ShortList) {
    configure("\n(Options)\nPRESORT =\nSHORT-NO-LINES = 3\n");
    std::string out = run("/find-simple", "F1=WRD&V1=computer");
    long set = G_PAC.listSet.number;
    long hits = G_PAC.listSet.ids.count;
    ASSERT_GT(hits, 7) << out;
    EXPECT_EQ(count(out, "<tr class=\"entry\">"), 3) << out;
    EXPECT_NE(out.find("<span id=\"first\">1</span> to <span id=\"last\">3</span> of <span id=\"hits\">" + std::to_string(hits)), std::string::npos) << out;
    EXPECT_NE(out.find("<span id=\"query\">WRD=computer</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("href=\"http:///" + id + "-"), std::string::npos) << out;
    EXPECT_NE(out.find("/full-set?SET=" + std::to_string(set) + "&amp;NUM=3\">3</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"pos3\""), std::string::npos) << out;
    EXPECT_NE(out.find("short-jump?SET=" + std::to_string(set) + "&amp;NUM=4\">Next</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("<span class=\"button off\">Previous</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("short-sort?SET=" + std::to_string(set) + "&amp;KEY=Author\">Author</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("KEY=Year\">Year</a>"), std::string::npos) << out;
    EXPECT_EQ(out.find("KEY=TITLE"), std::string::npos) << "no sort of that name";
    EXPECT_NE(out.find("Choose a column head"), std::string::npos) << out;
    EXPECT_NE(out.find("<table class=\"facet\">"), std::string::npos) << out;
    EXPECT_NE(out.find("/facet?QUERY=HOL%2D"), std::string::npos) << out;
    EXPECT_NE(out.find("alt=\"\""), std::string::npos) << "the media picture of [MediaPix]: " << out;

    // NUM within the set moves the page; 0, too large or absent keeps the position.
    out = run("/short-jump", "NUM=5");
    EXPECT_EQ(LOG_GetInt("CUR_POSITION"), 5);
    EXPECT_NE(out.find("NUM=2\">Previous</a>"), std::string::npos) << out;
    for (const char *num : {"NUM=0", "NUM=99999", "", "NUM=x"}) {
        run("/short-jump", num);
        EXPECT_EQ(LOG_GetInt("CUR_POSITION"), 5) << num;
    }
    // A tick of entry 6 of 5 to 7 anchors at 7, of entry 7 at 7; the box of 6 is checked;
    // select all and deselect all.
    out = run("/short-select", "NUM=6&MARK=on");
    EXPECT_NE(out.find("location.hash = \"pos7\""), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("id=\"pos6\"[^>]*checked>"))) << out;
    EXPECT_FALSE(std::regex_search(out, std::regex("id=\"pos7\"[^>]*checked>"))) << out;
    out = run("/short-select", "NUM=7&MARK=on");
    EXPECT_NE(out.find("location.hash = \"pos7\""), std::string::npos) << out;
    out = run("/short-select", "NUM=7&MARK=off");
    EXPECT_FALSE(std::regex_search(out, std::regex("id=\"pos7\"[^>]*checked>"))) << out;
    out = run("/short-jump", "NUM=2");
    EXPECT_EQ(out.find("location.hash"), std::string::npos) << "the tick is used up";
    out = run("/select-all", "");
    EXPECT_EQ(count(out, "checked>"), count(out, "<tr class=\"entry\">")) << out;
    out = run("/deselect-all", "");
    EXPECT_EQ(count(out, "checked>"), 0) << out;

    // A second click on a sortable head reverses the order.
    run("/short-sort", "SET=" + std::to_string(set) + "&KEY=AUTHOR");
    std::vector<Sent> s = sent();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].adjacent, "") << "ascending";
    out = run("/short-sort", "SET=" + std::to_string(set) + "&KEY=AUTHOR");
    s = sent();
    EXPECT_EQ(s[0].adjacent, "D");
    EXPECT_NE(out.find("<p id=\"sort\">Author and title</p>"), std::string::npos) << out;
}

// The page buttons of the list head as a table: (hits, lines, position) to the previous and
// next positions (0: the blind button; -1: no button at all).
TEST_F(Searches, ListButtons) {
    configure();
    run("/help", "");
    struct Row {
        long hits, lines, position, previous, next;
    } rows[] = {
        {25, 10, 21, 11, 0}, {25, 10, 5, 1, 15}, {25, 10, 1, 0, 11}, {10, 10, 1, -1, -1},
        {11, 10, 11, 1, 0},  {3, 0, 2, 1, 3},    {3, -4, 1, 0, 2},
    };
    for (const Row &r : rows) {
        WWW_FreeContent(nullptr);
        G_PAC.listSet.number = 42;
        G_PAC.listSet.ids.count = static_cast<uint32_t>(r.hits);
        G_PAC.shortLines = static_cast<int32_t>(r.lines);
        long last = std::min(r.position + PAC_ListLines() - 1, r.hits);
        ASSERT_EQ(PAC_ListHead(r.position, last), 0) << ERR_Form(nullptr);
        std::string previous = SCR_Slot(900), next = SCR_Slot(1000);
        std::string what = std::to_string(r.hits) + "/" + std::to_string(r.lines) + "/" + std::to_string(r.position);
        if (r.previous > 0) EXPECT_NE(previous.find("NUM=" + std::to_string(r.previous) + "\""), std::string::npos) << what << previous;
        else if (r.previous == 0) EXPECT_NE(previous.find("button off"), std::string::npos) << what << previous;
        else EXPECT_EQ(previous, "") << what;
        if (r.next > 0) EXPECT_NE(next.find("NUM=" + std::to_string(r.next) + "\""), std::string::npos) << what << next;
        else if (r.next == 0) EXPECT_NE(next.find("button off"), std::string::npos) << what << next;
        else EXPECT_EQ(next, "") << what;
    }
    // A set of 1 and one above MaxSort: no sort hint.
    for (long hits : {1L, 501L}) {
        WWW_FreeContent(nullptr);
        G_PAC.listSet.ids.count = static_cast<uint32_t>(hits);
        PAC_ListHead(1, 1);
        EXPECT_EQ(SCR_Slot(600), "") << hits;
    }
}

// One row rewritten: the position and title links, the check box, the items link, the media
// picture (none without a [MediaPix] entry); values from Server are escaped.
TEST_F(Searches, RowsAndContentLinks) {
    configure();
    run("/help", "");
    G_PAC.listSet.number = 42;
    struct Media {
        const char *code, *shown;
    } media[] = {{"am", "<img class=\"media\" src=\"http:///book.png\" alt=\"\">"},
                 {"as=A \"serial\"", "<img class=\"media\" src=\"http:///serial.png\" alt=\"A &quot;serial&quot;\">"},
                 {"zz", ""}};
    for (const Media &m : media) {
        WWW_FreeContent(nullptr);
        WWW_AddContent(100, "7");
        WWW_AddContent(300, m.code);
        WWW_AddContent(500, "<script>alert(1)</script>");
        WWW_AddContent(700, "2");
        ASSERT_EQ(PAC_ListRow({7}, "000000026 rest"), 0) << ERR_Form(nullptr);
        EXPECT_EQ(SCR_Slot(300), m.shown) << m.code;
        EXPECT_NE(SCR_Slot(500).find(">&lt;script&gt;alert(1)&lt;/script&gt;</a>"), std::string::npos) << SCR_Slot(500);
        EXPECT_NE(SCR_Slot(200).find("checked"), std::string::npos);
        EXPECT_NE(SCR_Slot(700).find("item-global?BASE=L%2DBIB&amp;IDN=26\">2</a>"), std::string::npos) << SCR_Slot(700);
    }
    WWW_FreeContent(nullptr);
    EXPECT_EQ(PAC_ListRow({}, nullptr), WWW_ERR_NULL) << "a row without a position";

    // Content links: the address and text escaped; only http, https and paths become links.
    std::string htm = std::string(30, ' ') + "HTM", img = std::string(30, ' ') + "IMG", other = std::string(30, ' ') + "URL";
    struct Link {
        const char *text, *rest;
        int slot;
        std::string shown;
    } links[] = {
        {"www.example.org/a", htm.c_str(), 200, "<a href=\"http://www.example.org/a\" rel=\"noopener noreferrer\">www.example.org/a</a>"},
        {"/local/page", htm.c_str(), 200, "<a href=\"/local/page\" rel=\"noopener noreferrer\">/local/page</a>"},
        {"javascript://%0Aalert(3)", htm.c_str(), 200, "javascript://%0Aalert(3)"},
        {"javascript://%0Aalert(3)", other.c_str(), 200, "javascript://%0Aalert(3)"},
        {"data:text/html,x", other.c_str(), 200, "data:text/html,x"},
        {"https://x.org/?a=1&b=\"2\"", other.c_str(), 200, "<a href=\"https://x.org/?a=1&amp;b=&quot;2&quot;\" rel=\"noopener noreferrer\">https://x.org/?a=1&amp;b=&quot;2&quot;</a>"},
        {"http://x.org/c.jpg", img.c_str(), PAC_SLOT_PICTURE, "<img class=\"cover\" src=\"http://x.org/c.jpg\" alt=\"http://x.org/c.jpg\">"},
    };
    for (const Link &l : links) {
        WWW_FreeContent(nullptr);
        ASSERT_EQ(PAC_Content2URL(l.text, 200, l.rest), 0) << l.text;
        std::string shown = SCR_Slot(l.slot);
        if (l.slot == 200 && !WWW_ContentTranslated(200)) EXPECT_EQ(shown, l.shown) << l.text;
        else if (l.slot == 200) EXPECT_EQ(SCR_Html(shown), l.shown) << l.text << ": shown as text";
        else EXPECT_EQ(shown, l.shown) << l.text;
        if (l.slot != 200) EXPECT_EQ(SCR_Slot(200), "") << "the text slot emptied";
    }
    // OPAC_LINK: an empty address leaves slot 200; a javascript: address is text.
    WWW_FreeContent(nullptr);
    WWW_AddContent(200, "Other catalogue");
    ASSERT_EQ(PAC_OPACLink(" "), 0);
    EXPECT_EQ(SCR_Slot(200), "Other catalogue");
    ASSERT_EQ(PAC_OPACLink(" opac.example.org/x?id=1"), 0);
    EXPECT_EQ(SCR_Slot(200), "<a href=\"http://opac.example.org/x?id=1\" rel=\"noopener noreferrer\">Other catalogue</a>");
    WWW_AddContent(200, "Other catalogue");
    ASSERT_EQ(PAC_OPACLink(" javascript://alert(4)"), 0);
    EXPECT_EQ(SCR_Slot(200), "Other catalogue");
    EXPECT_EQ(WWW_ContentTranslated(200), 1);
}

// Link-resolver buttons: one per entry with data and a section with Pattern and Output; the
// values encoded, the names kept.
TEST_F(Searches, LinkResolverButtons) {
    configure("\n(Locate1)\nPattern = 990\nOutput = 3001\nBaseURL = https://resolver.example.org/go\n"
              "(Locate2)\nPattern = 991\nOutput = 3002\n(Locate3)\nOutput = 3003\n"
              "(LocateBIB4)\nPattern = 991\nOutput = 3004\nCharset = ISO\n");
    std::string messages = readFile(web->dir() + "/web/lectern_eng.txt");
    writeFile(web->dir() + "/web/lectern_eng.txt",
              messages + "\n990 <a href=\"%s?%s\">Find it</a>\n991 <a href=\"/local?%s\">Here</a>\n");
    run("/help", "");
    ASSERT_EQ(TARNEL_CreateButtons({"title=A b&issn=1234-5678", "", "x=1"}, nullptr), 0) << ERR_Form(nullptr);
    EXPECT_EQ(SCR_Slot(3001), "<a href=\"https://resolver.example.org/go?title=A%20b&amp;issn=1234%2D5678\">Find it</a>");
    EXPECT_EQ(SCR_Slot(3002), "") << "an entry without data makes no button";
    EXPECT_EQ(SCR_Slot(3003), "") << "a section without Pattern makes none";
    // With a file code: the sections of its first three characters; data converted to Latin-1.
    ASSERT_EQ(TARNEL_CreateButtons({"", "", "", "au=M\xC3\xBCller"}, "BIBLS"), 0) << ERR_Form(nullptr);
    EXPECT_EQ(SCR_Slot(3004), "<a href=\"/local?au=M%FCller\">Here</a>");
    writeFile(web->dir() + "/web/lectern_eng.txt", messages);
}

// The form builders: option lines with the code pre-selected and its long name, the
// libraries, the sub-library options from Server; a missing list is an error.
TEST_F(Searches, FormBuilders) {
    configure("\n(SearchTermsL)\nREFINE = TITAUT\n");
    std::string out = run("/form/find-simple", "");
    EXPECT_NE(out.find("<option value=\"WRD\">All words</option>\n<option value=\"WTI\">Title words</option>"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("<select id=\"sublib\" name=\"SUBLIB\">\n<option value=\"\">All sub-libraries</option>\n<option value=\"[^\"]+\">"))) << out;
    EXPECT_STREQ(LOG_GetString("QUERY_SCREEN"), "find-simple");
    out = run("/form/find-multibase", "");
    EXPECT_NE(out.find("<input type=\"checkbox\" name=\"BASE\" value=\"L-BIB\" checked> L-BIB</label>"), std::string::npos) << out;
    run("/find-simple", "F1=WRD&V1=computer");
    out = run("/form/refine", "");
    EXPECT_NE(out.find("<select id=\"f1\" name=\"F1\">\n<option value=\"TIT\">Titles</option>\n<option value=\"AUT\">Names</option>\n\n</select>"), std::string::npos) << out;
    EXPECT_NE(out.find("value=\"SET=" + std::to_string(G_PAC.listSet.number) + " AND \""), std::string::npos) << out;
    WWW_FreeContent(nullptr);
    WWW_AddContent(1000, "AUT");
    ASSERT_EQ(SCR_InsertAspects("REFINE", 1000), 0);
    EXPECT_EQ(SCR_Slot(1000), "<option value=\"TIT\">Titles</option>\n<option value=\"AUT\" SELECTED>Names</option>\n");
    EXPECT_EQ(SCR_InsertAspects("UNKNOWN", 1000), WWW_ERR_NULL);

    // "/scan-take" after a browse from the fixed-field form: the other values back, the term
    // in its field.
    run("/form/find-fix", "");
    // The browse of field 2 (S2) instead of a search: the index around its value.
    int rc = 0;
    out = run("/find-fix", "F1=WTI&V1=garden&F2=AUT&V2=mairs&S2=Browse&F3=YEA&V3=1977", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(finds().empty());
    EXPECT_NE(out.find("<b>mairs</b>"), std::string::npos) << out;
    EXPECT_EQ(LOG_GetInt("SCAN_SRC"), 2);
    out = run("/scan-take", "TERM=Mairs%2C+John+W.");
    EXPECT_NE(out.find("id=\"v1\" name=\"V1\" size=\"40\" value=\"garden\""), std::string::npos) << out;
    EXPECT_NE(out.find("value=\"Mairs, John W.\""), std::string::npos) << out;
    EXPECT_NE(out.find("value=\"1977\""), std::string::npos) << out;
}

// The text helpers: conversions filled in turn with their widths, escaping of every special.
TEST_F(Searches, TextHelpers) {
    EXPECT_EQ(SCR_Fill(" %3s ", {"OR"}), "  OR ");
    EXPECT_EQ(SCR_Fill("SET=%ld AND %s=%s", {"12", "AUT", "smith"}), "SET=12 AND AUT=smith");
    EXPECT_EQ(SCR_Fill("%d%% of %s", {"5"}), "5% of ");
    EXPECT_EQ(SCR_Conversions("%s %ld %% %-3s"), 3);
    EXPECT_EQ(SCR_Html("<a href=\"x\" title='y'>&</a>"), "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
    EXPECT_EQ(SCR_Url("a b&c=d'", 0), "a%20b%26c%3Dd");
    EXPECT_EQ(SCR_Url("a=b c&d=e/f", 1), "a=b%20c&d=e%2Ff");
}

} // namespace

namespace {

// A search without hits with a suggestion of the library's own server (a stand-in answering
// the find with no hits and the spelling request with a suggestion that holds markup): the
// suggestion is a link on the page before, encoded in its address and escaped as text.
TEST_F(Searches, SpellingSuggestion) {
    std::vector<std::string> actions;
    int answered = 0;
    StandIn speller([&](int fd) {
        std::string frame;
        if (!readFrame(fd, frame)) return;
        std::string record = payload(frame).substr(COM_ENVELOPE);
        if (record.compare(0, 5, "C1011") != 0) return;
        C1011Message m;
        IFC_IniC1011(&m);
        char *in = record.data();
        int32_t left = static_cast<int32_t>(record.size());
        IFC_GetC1011(left, in, &m, 0);
        LST_Free(&m.setnumbers);
        actions.push_back(m.header.action);
        C1011Message r;
        IFC_IniC1011(&r);
        std::snprintf(r.header.service, sizeof r.header.service, "C1011");
        std::snprintf(r.header.library, sizeof r.header.library, "L-BIB");
        if (std::strcmp(m.header.action, "SPELLING") == 0)
            std::snprintf(r.query_long, sizeof r.query_long, "garden <b>party</b>");
        static char buffer[COM_BUFFER];
        char *cursor = buffer;
        int32_t length = 0;
        IFC_PutC1011(length, cursor, &r, 0);
        LST_Free(&r.setnumbers);
        ++answered;
        sendAll(fd, framed(std::string(COM_ENVELOPE, ' ') + std::string(buffer, static_cast<size_t>(length))));
    });
    configure("\n(Libraries)\nL-BIB = 127.0.0.1:" + std::to_string(speller.port) + "\n");
    run("", "");
    std::string out = run("/find-simple", "F1=WRD&V1=gardn");
    ASSERT_EQ(actions, (std::vector<std::string>{"", "SPELLING"}));
    EXPECT_NE(out.find("Nothing was found."), std::string::npos) << out;
    EXPECT_NE(out.find("Did you mean <a id=\"suggestion\" href=\"http:///" + id + "-"), std::string::npos) << out;
    EXPECT_NE(out.find("/find-simple?F1=WRD&amp;V1=garden%20%3Cb%3Eparty%3C%2Fb%3E\">garden &lt;b&gt;party&lt;/b&gt;</a>?"),
              std::string::npos)
        << out;
}

} // namespace

namespace {

// SHORT-FORMAT 1: each entry of the page in display format "001" (sent as "WWW"), its first
// line with the position's link and the check box.
TEST_F(Searches, FormattedList) {
    configure("\n(Options)\nSHORT-FORMAT = 1\nSHORT-NO-LINES = 2\nPRESORT =\n");
    std::string out = run("/find-simple", "F1=WTI&V1=computer");
    long set = G_PAC.listSet.number;
    ASSERT_GT(set, 0) << out;
    EXPECT_EQ(count(out, "/full-set?SET=" + std::to_string(set) + "&amp;NUM="), 2) << out;
    EXPECT_EQ(count(out, "type=\"checkbox\""), 2) << out;
    EXPECT_GT(count(out, "<p class=\"line\">"), 4) << out;
    EXPECT_NE(out.find("<span class=\"field\">Title</span>"), std::string::npos) << out;
    int c9001 = 0;
    for (const Sent &s : sent()) c9001 += s.service == "C9001" ? 1 : 0;
    EXPECT_EQ(c9001, 2);
}

} // namespace

namespace {

// A window line: entry length, column count, layout kind, each column with its 13 head bytes,
// then the supplement.
std::string windowLine(const std::vector<std::string> &columns, const std::string &supplement) {
    std::string body = (std::string(3, '0') + std::to_string(columns.size())).substr(std::to_string(columns.size()).size()) + "1";
    for (const std::string &c : columns) {
        std::string n = std::to_string(c.size() + 13);
        body += std::string(4 - n.size(), '0') + n + std::string(9, ' ') + c;
    }
    body += supplement;
    std::string n = std::to_string(body.size() + 4);
    return std::string(4 - n.size(), '0') + n + body;
}

// The browse form's pages on the real Server: the fields of C1020 as sent, the rows with their
// counts, the links to an entry's records and into the form, the buttons; the proposed browse
// of a search without hits with the typed term (escaped) between the fifth and sixth entries;
// the records of an entry with the index head above the list.
TEST_F(Searches, IndexBrowse) {
    configure();
    run("/form/scan", "");
    std::string out = run("/scan-start", "SCAN_CODE=AUT&SCAN_START=m");
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].service, "C1020");
    EXPECT_NE(out.find("<span id=\"index\">Names</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<option value=\"AUT\" SELECTED>Names</option>"), std::string::npos) << out;
    EXPECT_EQ(count(out, "<tr class=\"entry\">"), 10) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("<tr class=\"entry\"><td>[1-9][0-9]*</td><td><a class=\"entry-records\" href=\"[^\"]*/find-scan\\?SEQ=[0-9]{9}\">"))) << out;
    EXPECT_NE(out.find("/scan-take?TERM="), std::string::npos) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("scan-continue\\?SEQ=([0-9]+)\">Next"))) << out;
    std::string next = m[1].str();
    out = run("/scan-continue", "SEQ=" + next);
    EXPECT_GE(count(out, "<tr class=\"entry\">"), 1) << out;
    EXPECT_NE(out.find("<span id=\"index\">Names</span>"), std::string::npos) << "the index of the session: " << out;
    out = run("/scan-previous", "SEQ=" + next);
    EXPECT_GE(count(out, "<tr class=\"entry\">"), 1) << out;

    // The records of an entry: the short list with the index head.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("find-scan\\?SEQ=([0-9]{9})\">([^<]*)</a>"))) << out;
    std::string entry = m[2].str();
    out = run("/find-scan", "SEQ=" + m[1].str());
    EXPECT_NE(out.find("<span id=\"head-index\">Names</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<tr class=\"head-entry\">"), std::string::npos) << out;
    EXPECT_NE(out.find("<span id=\"hits\">"), std::string::npos) << out;
    EXPECT_GT(LOG_GetLong("SCAN_SEQ"), 0);
    // A new search has no index head.
    out = run("/find-simple", "F1=WRD&V1=computer");
    EXPECT_EQ(out.find("head-index"), std::string::npos) << out;

    // A search without hits in an index of SCAN: the browse around the typed term, which shows
    // as text between the fifth and the sixth entry.
    run("/form/find-simple", "");
    out = run("/find-simple", "F1=AUT&V1=m%3Ci%3Ex%3C%2Fi%3E");
    EXPECT_NE(out.find("Nothing was found for your words"), std::string::npos) << out;
    size_t term = out.find("<b>m&lt;i&gt;x&lt;/i&gt;</b>");
    ASSERT_NE(term, std::string::npos) << out;
    EXPECT_EQ(count(out.substr(0, term), "<tr class=\"entry\">"), 6) << "five entries, then the term's row: " << out;
    EXPECT_EQ(LOG_GetInt("SCAN_SRC"), 1);
}

// The rows of a reply: the header line not written, counts without leading zeros, ">500"
// kept, a flag "Y" entry linked, the term only before a sixth line.
TEST_F(Searches, ScanRows) {
    configure();
    run("/help", "");
    std::string head = windowLine({"Records", "Entry"}, "");
    std::string yes = "ACC  YYN  000000042", no = "ACC  NYN  000000043";
    DataBuffer reply{};
    std::string lines = head + windowLine({"0000012", "Smith"}, yes) + windowLine({">000500", "Smyth"}, no) +
                        windowLine({"x12", "S<m>"}, no) + "0000";
    MEM_DataMove(&reply, static_cast<uint32_t>(lines.size()), lines.data());
    std::string page = [&] {
        testing::internal::CaptureStdout();
        EXPECT_EQ(WWW_ReadPages("scan-table-row"), 0);
        EXPECT_EQ(PAC_ScanRows(&reply, "typed"), 0) << ERR_Form(nullptr);
        WWW_FreePages(nullptr);
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }();
    EXPECT_EQ(count(page, "<tr class=\"entry\">"), 3) << page;
    EXPECT_EQ(page.find("typed"), std::string::npos) << "fewer than six lines: " << page;
    EXPECT_EQ(page.find("Records"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>12</td><td><a class=\"entry-records\" href=\"http:///" + id + "-"), std::string::npos) << page;
    EXPECT_NE(page.find("/find-scan?SEQ=000000042\">Smith</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>&gt;500</td><td>Smyth</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>x12</td><td>S&lt;m&gt;</td><td><a class=\"take\" href=\"http:///" + id), std::string::npos) << page;
    EXPECT_NE(page.find("/scan-take?TERM=S%3Cm%3E\">"), std::string::npos) << page;
    MEM_DataFree(&reply);
}

} // namespace

namespace {

// The marking of search words as a table: whole words only, ignoring case, the text's own
// spelling kept; the marked text escaped around the markers.
TEST(FullRecordText, MarkedWords) {
    struct Row {
        const char *text, *words, *marked;
    } rows[] = {
        {"Gardens and garden party", "garden", "Gardens and \x1Cgarden\x1D party"},
        {"Garden of roses", "garden", "\x1CGarden\x1D of roses"},
        {"the garden", "GARDEN", "the \x1Cgarden\x1D"},
        {"rose garden; Rose", "rose,garden", "\x1Crose\x1D \x1Cgarden\x1D; \x1CRose\x1D"},
        {"gardening", "garden", "gardening"},
        {"", "garden", ""},
    };
    for (const Row &r : rows) EXPECT_EQ(PAC_FullMark(r.text, r.words), r.marked) << r.text;
    EXPECT_EQ(PAC_FullMarkedHtml("a <b> \x1Cgarden\x1D & \"x\""), "a &lt;b&gt; <mark>garden</mark> &amp; &quot;x&quot;");
}

// A record in full from the short list: its place, the previous and next records, the tabs;
// the search words marked; the selection view of ticks 4, 9 and 2 showing 9; "/full-record".
TEST_F(Searches, FullRecord) {
    configure("\n(Options)\nPRESORT =\n");
    run("/find-simple", "F1=WRD&V1=computer");
    long set = G_PAC.listSet.number;
    long hits = G_PAC.listSet.ids.count;
    ASSERT_GE(hits, 9);
    std::string out = run("/full-set", "SET=" + std::to_string(set) + "&NUM=1");
    EXPECT_NE(out.find("<span id=\"place\">1</span> of <span id=\"count\">" + std::to_string(hits) + "</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<span class=\"button off\">Previous record</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("NUM=2\">Next record</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("class=\"tab current\" href"), std::string::npos) << out;
    // The word marked where it stands, a title's or (all words reach subjects) a subject's.
    EXPECT_TRUE(std::regex_search(out, std::regex("<mark>[Cc]omputer</mark>"))) << out;
    EXPECT_EQ(LOG_GetInt("CUR_POSITION"), 1);
    int rc = 0;
    run("/full-set", "NUM=0", &rc);
    EXPECT_EQ(rc, PAC_ERR_FULLPOS);

    // The second format: the record field by field, no word marked.
    out = run("/full-set", "NUM=2&FRM=002");
    EXPECT_NE(out.find("class=\"tab current\" href=\"http:///" + id), std::string::npos) << out;
    EXPECT_EQ(out.find("<mark>"), std::string::npos) << out;
    EXPECT_NE(out.find("NUM=1\">Previous record</a>"), std::string::npos) << out;

    // The selection view of three ticks: place 1 of 3 first, its neighbours from the selection.
    run("/present-current", "");
    for (const char *tick : {"NUM=4&MARK=on", "NUM=9&MARK=on", "NUM=2&MARK=on"}) run("/short-select", tick);
    out = run("/view-selected", "");
    EXPECT_NE(out.find("<span id=\"place\">1</span> of <span id=\"count\">3</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<span class=\"button off\">Previous record</span>"), std::string::npos) << out;
    EXPECT_EQ(LOG_GetInt("FULLSELECTION"), 1);
    // The selection in the order of the ticks: 9 is the second, after 4 and before 2.
    out = run("/full-set", "NUM=9");
    EXPECT_NE(out.find("<span id=\"place\">2</span> of <span id=\"count\">3</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("NUM=4\">Previous record</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("NUM=2\">Next record</a>"), std::string::npos) << out;
    out = run("/full-set", "NUM=2");
    EXPECT_NE(out.find("NUM=9\">Previous record</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("<span class=\"button off\">Next record</span>"), std::string::npos) << out;

    // A record named by number; none, or a pool the catalogue does not serve, refused.
    out = run("/full-record", "BASE=L-BIB&IDN=000000010");
    EXPECT_NE(out.find("<span id=\"idn\">000000010</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<tr class=\"line\">"), std::string::npos) << out;
    // A title with items: its copies line, the count linking to its item list.
    char itemTitle[16];
    std::snprintf(itemTitle, sizeof itemTitle, "%09u", WIRE_ITEM_TITLE);
    out = run("/full-record", std::string("BASE=L-BIB&IDN=") + itemTitle);
    EXPECT_EQ(count(out, "<a class=\"items\""), 1) << out;
    EXPECT_NE(out.find(std::string("/item-global?BASE=L%2DBIB&amp;IDN=") + itemTitle + "\">Copies</a></th>"), std::string::npos) << out;
    run("/full-record", "BASE=L-BIB", &rc);
    EXPECT_EQ(rc, PAC_ERR_FULLPOS);
    run("/full-record", "BASE=L-PAT&IDN=1", &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL);
}

// The line links as a table: each supplement's rewrite of slots 100 and 200.
TEST_F(Searches, LineLinks) {
    configure();
    run("/help", "");
    G_PAC.recordNumber = 26;
    struct Row {
        const char *supplement, *label, *text;
    } rows[] = {
        // ACC_LINK with LKR_LINK: both apply.
        {"ACC_LINK000000042YLKR_LINKL-BIB000000007", "<a class=\"index\" href=\"http:///%s-00001/find-scan?SEQ=000000042\">Author</a>",
         "<a class=\"index\" href=\"http:///%s-00001/find-scan?SEQ=000000042\">A &lt;b&gt;</a> <a class=\"linked\" href=\"http:///%s-00001/full-record?BASE=L%2DBIB&amp;IDN=000000007\">(show)</a>"},
        // ... and a SET_LINK behind them is not read.
        {"ACC_LINK000000042YLKR_LINKL-BIB000000007SET_LINK000000009L-BIB", "<a class=\"index\" href=\"http:///%s-00001/find-scan?SEQ=000000042\">Author</a>",
         "<a class=\"index\" href=\"http:///%s-00001/find-scan?SEQ=000000042\">A &lt;b&gt;</a> <a class=\"linked\" href=\"http:///%s-00001/full-record?BASE=L%2DBIB&amp;IDN=000000007\">(show)</a>"},
        {"ACC_LINK000000042N", "<a class=\"index\" href=\"http:///%s-00001/find-scan?SEQ=000000042\">Author</a>", "A <b>"},
        {"LKR_LINKX-OTH000000007", "Author", "A &lt;b&gt; <a class=\"linked\" href=\"http:///%s-00001/full-record?BASE=X%2DOTH&amp;IDN=000000007\" rel=\"noopener noreferrer\">(in another library)</a>"},
        {"GLOBAL_ITEM", "<a class=\"items\" href=\"http:///%s-00001/item-global?BASE=L%2DBIB&amp;IDN=000000026\">Author</a>", "A <b>"},
        {"SUB_LIB_ITEM     ", "<a class=\"items\" href=\"http:///%s-00001/item-global?BASE=L%2DBIB&amp;IDN=000000026\">Author</a>", "A <b>"},
        {"SUB_LIB_ITEMZB   ", "<a class=\"items\" href=\"http:///%s-00001/item-sublib?BASE=L%2DBIB&amp;IDN=000000026&amp;SUB=ZB\">Author</a>", "A <b>"},
        {"OPAC_EMPH", "Author", "<em>A &lt;b&gt;</em>"},
        // An address without a scheme is a relative link, escaped.
        {"EXTERNAL_LINK", "Author", "<a href=\"A &lt;b&gt;\" rel=\"noopener noreferrer\">A &lt;b&gt;</a>"},
    };
    for (const Row &r : rows) {
        WWW_FreeContent(nullptr);
        WWW_AddContent(100, "Author");
        WWW_AddContent(200, "A <b>");
        ASSERT_EQ(PAC_FullLineLinks(r.supplement), 0) << r.supplement << ERR_Form(nullptr);
        auto expand = [&](std::string t) {
            for (size_t at; (at = t.find("%s")) != std::string::npos;) t.replace(at, 2, id);
            return t;
        };
        auto shown = [](int slot) { return std::regex_replace(SCR_Slot(slot), std::regex("-[0-9]{5}/"), "-00001/"); };
        EXPECT_EQ(shown(100), expand(r.label)) << r.supplement;
        EXPECT_EQ(shown(200), expand(r.text)) << r.supplement;
    }
}

} // namespace

namespace {

// AUTO-FULL 1: a one-hit search shows its record in full, a two-hit search the list; a second
// presentation of the one-hit set is its list (the set is no longer new).
TEST_F(Searches, AutoFull) {
    configure("\n(Options)\nAUTO-FULL = 1\n");
    std::string out = run("/find-simple", "F1=WTI&V1=puget");
    EXPECT_NE(out.find("<span id=\"place\">1</span> of <span id=\"count\">1</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<span class=\"button off\">Previous record</span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<span class=\"button off\">Next record</span>"), std::string::npos) << out;
    out = run("/present-current", "");
    EXPECT_NE(out.find("<span id=\"hits\">1</span>"), std::string::npos) << out;
    out = run("/find-simple", "F1=WTI&V1=puget&O1=OR&F2=WTI&V2=bible");
    EXPECT_NE(out.find("<span id=\"hits\">2</span>"), std::string::npos) << out;
}

} // namespace

namespace {

// The items of an item title of the demo: with [Permissions] ExactRequest a hold link per item
// and none for the title, without it one for the title and none in the rows; the sublibrary
// list after a global one; the filters kept while paging; no hold link without HoldRequest; the
// detail of one item; the refusals.
TEST_F(Searches, ItemsOfATitle) {
    configure("\n(Permissions)\nExactRequest = Y\n");
    run("/help", "");
    // Title 1 has the demo's first copies (items.txt).
    std::string serial = std::to_string(WIRE_SERIAL_TITLE), title = "1";
    std::string out = run("/item-global", "BASE=L-BIB&IDN=" + title);
    int items = count(out, "<tr class=\"item\">");
    ASSERT_GT(items, 0) << out;
    EXPECT_EQ(count(out, "class=\"hold\""), items) << out;
    EXPECT_EQ(count(out, "class=\"detail\""), items) << out;
    EXPECT_NE(out.find("<p class=\"title-hold\"></p>"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"title-idn\" data-idn=\"000000001\""), std::string::npos) << out;
    EXPECT_STREQ(LOG_GetString("SUBLIB"), "");

    configure();
    run("/help", "");
    out = run("/item-global", "IDN=" + title);
    int copies = count(out, "<tr class=\"item\">");
    ASSERT_GT(copies, 0) << out;
    EXPECT_EQ(count(out, "class=\"hold\""), 1) << out;
    EXPECT_NE(out.find("hold-request?BASE=L%2DBIB&amp;IDN=" + title + "&amp;SEQ=0&amp;VOLUME="), std::string::npos) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("item-detail\\?BASE=L%2DBIB&amp;IDN=" + title + "&amp;SEQ=([0-9]+)\""))) << out;
    std::string sequence = m[1].str();

    // The sublibrary list without SUB takes the session's SUBLIB (empty after the global list).
    out = run("/item-sublib", "IDN=" + title);
    EXPECT_EQ(count(out, "<tr class=\"item\">"), copies) << out;
    EXPECT_STREQ(LOG_GetString("SUBLIB"), "");

    // The filters of a new list, kept while paging.
    run("/item-global", "IDN=" + serial + "&VOLUME=%3Cb%3E1&YEAR=2001");
    EXPECT_STREQ(LOG_GetString("FILTER_VOLUME"), "<b>1");
    run("/item-global", "START=11");
    EXPECT_STREQ(LOG_GetString("FILTER_VOLUME"), "<b>1");
    EXPECT_STREQ(LOG_GetString("FILTER_YEAR"), "2001");
    run("/item-global", "IDN=" + serial);
    EXPECT_STREQ(LOG_GetString("FILTER_VOLUME"), "");

    // One item in detail.
    out = run("/item-detail", "IDN=" + title + "&SEQ=" + sequence);
    EXPECT_NE(out.find("<tr class=\"detail-line\">"), std::string::npos) << "SEQ=" << sequence << out;
    int rc = 0;
    run("/item-detail", "IDN=" + title, &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL);
    run("/item-local", "BASE=L-BIB", &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL);
    run("/item-global", "BASE=L-PAT&IDN=" + title, &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL) << "a pool the catalogue does not serve";

    // Without HoldRequest no hold link anywhere.
    configure("\n(Permissions)\nHoldRequest = N\n");
    run("/help", "");
    out = run("/item-global", "IDN=" + serial);
    EXPECT_EQ(count(out, "class=\"hold\""), 0) << out;
    out = run("/item-global", "IDN=" + title);
    EXPECT_EQ(count(out, "class=\"hold\""), 0) << out;
}

} // namespace

namespace {

// The links of an item's detail line as Server writes it (its title line, its own LKR_LINK
// supplement or the one Server writes for an outside address in its place): EXTERNAL_LINK links
// the line's text, its keyword read without regard to case; LKR_LINK makes no link here.
TEST_F(Searches, ItemLineLinks) {
    configure();
    run("/help", "");
    const DataBuffer *isbd = nullptr, *detail = nullptr;
    int serial = -1;
    ASSERT_EQ(DBA_C9006Detail(WIRE_ITEM_TITLE, 1, &isbd, &detail, &serial), 0) << ERR_Form(nullptr);
    ASSERT_TRUE(detail != nullptr && detail->length > 4);
    std::string reply(detail->data, detail->length);
    std::string line = reply.substr(0, std::stoul(reply.substr(0, 4)));
    FRM_Numbering(100, 0);
    const char *own = nullptr, *at = line.data() + 4;
    int32_t left = static_cast<int32_t>(line.size()) - 4;
    ASSERT_EQ(FRM_SplitLine(&own, &left, &at, left), 0);
    ASSERT_NE(own, nullptr) << line;
    const std::string lkr = own;
    ASSERT_EQ(lkr.compare(0, 8, "LKR_LINK"), 0) << line;
    const std::string columns = line.substr(0, line.size() - lkr.size());
    const std::string label = SCR_Slot(100), text = SCR_Slot(200);
    ASSERT_EQ(label, "Title") << line;
    ASSERT_FALSE(text.empty());
    WWW_FreeContent(nullptr);

    // Server's supplement of a line whose step has INFO='EXTERNAL_LINK,URL'.
    EditNode node{};
    node.info = const_cast<char *>("EXTERNAL_LINK,URL");
    DataBuffer value{}, written{};
    MEM_DataInit(&value, 0);
    MEM_DataInit(&written, FRM_SUPPL_SIZE);
    MEM_DataMove(&value, static_cast<uint32_t>(text.size()), text.data());
    FRM_LinkSupplement(&written, &node, nullptr, &value, 0, 0);
    std::string external(written.data, written.length);
    MEM_DataFree(&value);
    MEM_DataFree(&written);
    ASSERT_EQ(external.compare(0, 13, "EXTERNAL_LINK"), 0) << external;
    auto spelt = [&](const char *keyword) { return keyword + external.substr(13); };

    const std::string shown = SCR_Html(text);
    const std::string linked = "<td><a href=\"" + shown + "\" rel=\"noopener noreferrer\">" + shown + "</a></td>";
    const std::string plain = "<td>" + shown + "</td>";
    struct Case {
        std::string supplement, cell;
    } cases[] = {
        {lkr, plain},
        {external, linked},
        {spelt("external_link"), linked},
        {spelt("External_Link"), linked},
    };
    for (const Case &c : cases) {
        std::string withLink = columns + c.supplement;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04zu", withLink.size());
        withLink.replace(0, 4, digits);
        DataBuffer list{};
        MEM_DataInit(&list, 0);
        MEM_DataMove(&list, static_cast<uint32_t>(withLink.size()), withLink.data());
        ASSERT_EQ(WWW_ReadPages("itemdetail-table-row"), 0);
        FRM_Numbering(100, 0);
        testing::internal::CaptureStdout();
        int rc = FRM_VembaLine(&list, ITEM_LinkCallback);
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        WWW_FreePages(nullptr);
        MEM_DataFree(&list);
        EXPECT_EQ(rc, 0) << c.supplement;
        EXPECT_NE(out.find("<th>" + label + "</th>" + c.cell), std::string::npos) << c.supplement << "\n" << out;
    }
}

// The demo's lending serial (fifteen issues in volumes 1 and 2 of 2024 and 2025): a hold link
// per issue and none for the title without ExactRequest, the filter splitter with its volumes
// and years, the volume filter kept on the second page, an issue's detail with its own hold
// link, and the title found by its union identifier (VID).
TEST_F(Searches, ItemsOfALendingSerial) {
    configure();
    run("/help", "");
    std::string serial = std::to_string(WIRE_LENDING_SERIAL);
    std::string out = run("/item-global", "BASE=L-BIB&IDN=" + serial);
    EXPECT_NE(out.find("Quillon reading room monthly."), std::string::npos) << out;
    EXPECT_EQ(count(out, "<tr class=\"item\">"), 10) << out;
    EXPECT_EQ(count(out, "class=\"hold\""), 10) << out;
    EXPECT_NE(out.find("<p class=\"title-hold\"></p>"), std::string::npos) << out;
    for (const char *option : {"<option value=\"1\">1</option>", "<option value=\"2\">2</option>",
                               "<option value=\"2024\">2024</option>", "<option value=\"2025\">2025</option>"})
        EXPECT_NE(out.find(option), std::string::npos) << option << out;
    EXPECT_NE(out.find("START=11"), std::string::npos) << out;
    out = run("/item-global", "START=11");
    EXPECT_EQ(count(out, "<tr class=\"item\">"), 5) << out;

    // Volume 1 has twelve issues: its second page holds two, the filter kept and shown chosen.
    struct Case {
        const char *query;
        int first, second; // rows of the first and the second page (-1 none)
        const char *volume, *year;
    } cases[] = {
        {"&VOLUME=1", 10, 2, "1", ""},
        {"&VOLUME=2", 3, -1, "2", ""},
        {"&YEAR=2025", 3, -1, "", "2025"},
        {"&VOLUME=1&YEAR=2025", 0, -1, "1", "2025"},
    };
    for (const Case &c : cases) {
        out = run("/item-global", "IDN=" + serial + c.query);
        EXPECT_EQ(count(out, "<tr class=\"item\">"), c.first) << c.query << out;
        EXPECT_EQ(out.find("START=11") != std::string::npos, c.second >= 0) << c.query << out;
        if (c.second < 0) continue;
        out = run("/item-global", "START=11");
        EXPECT_EQ(count(out, "<tr class=\"item\">"), c.second) << c.query << out;
        EXPECT_STREQ(LOG_GetString("FILTER_VOLUME"), c.volume) << c.query;
        EXPECT_STREQ(LOG_GetString("FILTER_YEAR"), c.year) << c.query;
        EXPECT_EQ(out.find("v.2 no."), std::string::npos) << c.query << out;
        EXPECT_NE(out.find("hold-request?BASE=L%2DBIB&amp;IDN=" + serial), std::string::npos) << out;
        EXPECT_NE(out.find("VOLUME=1\""), std::string::npos) << "the hold link keeps the volume" << out;
    }

    // An issue in detail: its own hold link, the serial's.
    std::smatch m;
    out = run("/item-global", "IDN=" + serial);
    ASSERT_TRUE(std::regex_search(out, m, std::regex("item-detail\\?BASE=L%2DBIB&amp;IDN=" + serial + "&amp;SEQ=([0-9]+)\"")))
        << out;
    std::string sequence = m[1].str();
    out = run("/item-detail", "IDN=" + serial + "&SEQ=" + sequence);
    EXPECT_NE(out.find("<tr class=\"detail-line\">"), std::string::npos) << out;
    EXPECT_EQ(count(out, "class=\"hold\""), 1) << out;
    EXPECT_NE(out.find("&amp;SEQ=" + sequence), std::string::npos) << out;

    // The union identifier names the title (its brackets part of one quoted value); one that
    // names none shows message 160 on the page before.
    out = run("/item-local", "VID=(DEMO)QRM-0001");
    EXPECT_NE(out.find("Quillon reading room monthly."), std::string::npos) << out;
    EXPECT_EQ(count(out, "<tr class=\"item\">"), 10) << out;
    EXPECT_EQ(LOG_GetLong(WWW_LibPrefix("IDN")), WIRE_LENDING_SERIAL);
    int rc = 0;
    out = run("/item-local", "VID=(DEMO)NONE-0000", &rc);
    EXPECT_GE(rc, 0);
    EXPECT_NE(out.find("Nothing was found."), std::string::npos) << out;
}

} // namespace
