// Lectern in the test's own process, on the demo's lectern.cfg (with a port of the test's own,
// where no Server listens), messages and templates in a scratch runtime: the function lookup,
// the option cookies, the request and set files against golden bytes, the refresh limit, the
// set checks, the page-name check, the session ids, and the page buttons, record id and error
// lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/testing/free_port.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace fs = std::filesystem;
using webharness::readFile;
using webharness::writeFile;

namespace {

time_t now = 1767225600;
time_t testClock() { return now; }

using pageruns::golden;
using pageruns::hex;

int loads = 0;
long loaded = 0;
int countLoad(long number) {
    ++loads;
    loaded = number;
    return 0;
}

class Lectern : public testing::Test {
protected:
    std::string dir, oldCwd;

    void SetUp() override {
        char tmpl[] = "/tmp/kvpacXXXXXX";
        dir = mkdtemp(tmpl);
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        fs::create_directories(dir + "/bin");
        fs::create_directories(dir + "/etc");
        fs::create_directories(dir + "/run/tmp");
        fs::copy(std::string(KV_SOURCE_DIR) + "/demo/web", dir + "/web", fs::copy_options::recursive);
        fs::copy(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg", dir + "/etc/lectern.cfg");
        // No Server: a port of the test's own, where nothing listens (the demo's may serve).
        int port = TEST_FreePort();
        ASSERT_NE(port, 0);
        configure("Communication", "Port", std::to_string(port));
        ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
        DAT_SetClock(testClock);
        setenv("REMOTE_ADDR", "127.0.0.1", 1);
        setenv("REQUEST_METHOD", "GET", 1);
        unsetenv("HTTP_COOKIE");
        unsetenv("CONTENT_LENGTH");
        PAC_LoadSet = countLoad;
        loads = 0;
    }
    void TearDown() override {
        LOG_Off();
        WWW_ClearPairs(nullptr);
        WWW_FreeContent(nullptr);
        WWW_FreePages(nullptr);
        PAC_Reset();
        PAR_FreeCfg();
        PAC_LoadSet = nullptr;
        DAT_SetClock(nullptr);
        unsetenv("HTTP_COOKIE");
        unsetenv("PATH_INFO");
        unsetenv("QUERY_STRING");
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        fs::remove_all(dir);
    }
    // Adds or replaces a line of lectern.cfg (the configuration is read at the next open).
    void configure(const std::string &section, const std::string &key, const std::string &value) {
        std::string text = readFile(dir + "/etc/lectern.cfg");
        size_t at = text.find("(" + section + ")\n");
        ASSERT_NE(at, std::string::npos);
        size_t line = text.find("\n" + key + " ", at);
        size_t next = text.find("\n(", at + 1);
        if (line != std::string::npos && (next == std::string::npos || line < next)) {
            size_t end = text.find('\n', line + 1);
            text.replace(line + 1, end - line - 1, key + " = " + value);
        } else {
            text.insert(at + section.size() + 3, key + " = " + value + "\n");
        }
        writeFile(dir + "/etc/lectern.cfg", text);
    }
    // Opens a run as Lectern's main does: configuration, pairs, session (new unless id is
    // given with its cookie), cookies and language.
    void open(const std::string &path, const std::string &query = "", const std::string &id = "") {
        WWW_ClearPairs(nullptr);
        LOG_Off();
        PAR_FreeCfg();
        unsetenv("HTTP_COOKIE");
        ASSERT_EQ(PAR_Config("lectern.cfg"), 0);
        TXT_Lang("ENG");
        setenv("QUERY_STRING", query.c_str(), 1);
        setenv("PATH_INFO", ((id.empty() ? "/-" : "/" + id + "-00001") + path).c_str(), 1);
        if (!id.empty()) setenv("HTTP_COOKIE", ("KVSESSION=" + id).c_str(), 1);
        WWW_ReadPairs();
        ERR_Clear(nullptr);
        ASSERT_EQ(LOG_In(), 0);
        OPT_AddCookies(0);
        G_PAC.refreshCount = 0;
    }
    // The page the call writes on standard output.
    template <typename F> std::string page(F call) {
        testing::internal::CaptureStdout();
        call();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

// The lookup runs in table order over each name's length, without regard to case.
TEST_F(Lectern, FunctionLookup) {
    struct Row {
        const char *path;
        const char *row; // the name of the row found, or null for -109
    } rows[] = {
        {"", ""},
        {"/", nullptr},
        {"/nothing", nullptr},
        {"/FIND-SIMPLE", "/find-simple"},
        {"/Find-Simple?x", "/find-simple"},
        {"/find-simplest-of-all", "/find-simple"},
        {"/form/find-simple", "/form/find-simple"},
        {"/historyplus", "/history"},
        {"/history-exec", "/history-exec"},
        {"/history-cross", "/history-cross"},
        {"/form/custom-news", "/form/custom-"},
        {"/form/filter-genre", "/form/filter-"},
        {"/help", "/help"},
        {"/option", "/option"},
        {"/option-display", "/option-display"},
        {"/sdi-new", "/sdi-new"},
        {"/form/sdi-new", "/form/sdi-new"},
        {"/fin", nullptr},
        {" /find-simple", nullptr},
    };
    for (const Row &r : rows) {
        int found = PAC_FindFunction(r.path);
        if (r.row == nullptr) {
            EXPECT_EQ(found, PAC_ERR_FUNCTION) << r.path;
            EXPECT_STREQ(ERR_Form("%e|%v"), (std::string("-109|") + r.path).c_str());
        } else {
            ASSERT_GE(found, 0) << r.path;
            EXPECT_STREQ(PAC_Functions[found].name, r.row) << r.path;
        }
    }
    // The table: 103 rows, row 0 the start page, the end row empty; flags and pages as named.
    EXPECT_STREQ(PAC_Functions[0].page, "start");
    EXPECT_EQ(PAC_Functions[PAC_FUNCTION_ROWS].name, nullptr);
    EXPECT_STREQ(PAC_Functions[PAC_FUNCTION_ROWS - 1].name, "/node-close");
    int flagged = 0, pages = 0;
    for (int i = 0; i < PAC_FUNCTION_ROWS; ++i) {
        flagged += PAC_Functions[i].flag;
        pages += PAC_Functions[i].page != nullptr;
    }
    EXPECT_EQ(flagged, 25);
    EXPECT_EQ(pages, 26);
}

// Cookie items: names compared whole, values that fit their option, [WebApp] Cookies "No".
TEST_F(Lectern, OptionCookies) {
    struct Row {
        const char *cookies;
        const char *option;
        const char *value; // session value afterwards
        bool cookiesOn = true;
    } rows[] = {
        {"AUTO-FULL=1", "AUTO-FULL", "1"},
        {"x=1; AUTO-FULL=1; y=2", "AUTO-FULL", "1"},
        {"xAUTO-FULL=1", "AUTO-FULL", ""},
        {"AUTO-FULLx=1", "AUTO-FULL", ""},
        {"CURPAGE=bye", "CURPAGE", ""},
        {"SHORT-NO-LINES=25", "SHORT-NO-LINES", "25"},
        {"SHORT-NO-LINES=2x", "SHORT-NO-LINES", ""},
        {"SHORT-NO-LINES=../../etc", "SHORT-NO-LINES", ""},
        {"LANGUAGE=eng", "LANGUAGE", "eng"},
        {"LANGUAGE=xyz", "LANGUAGE", ""},
        {"LANGUAGE=../x", "LANGUAGE", ""},
        {"FORCE_MOBILE=Y", "FORCE_MOBILE", "Y"},
        {"FORCE_MOBILE=yes", "FORCE_MOBILE", ""},
        {"DOC-LNG=ger", "DOC-LNG", "ger"},
        {"DOC-LNG=g3r", "DOC-LNG", ""},
        {"AUTO-FULL=1", "AUTO-FULL", "", false},
    };
    for (const Row &r : rows) {
        configure("WebApp", "Cookies", r.cookiesOn ? "Yes" : "No");
        open("");
        setenv("HTTP_COOKIE", r.cookies, 1);
        OPT_AddCookies(0);
        EXPECT_STREQ(LOG_GetString(r.option), r.value) << r.cookies << (r.cookiesOn ? "" : " (off)");
    }
    // An empty value clears an option the session holds.
    configure("WebApp", "Cookies", "Yes");
    open("");
    LOG_PutString("AUTO-FULL", "1");
    setenv("HTTP_COOKIE", "AUTO-FULL=", 1);
    OPT_AddCookies(0);
    EXPECT_STREQ(LOG_GetString("AUTO-FULL"), "");
    // Values: the session's own, else [Options].
    EXPECT_STREQ(OPT_Value("SHORT-NO-LINES"), "10");
    LOG_PutString("SHORT-NO-LINES", "30");
    OPT_ReadComm(0);
    EXPECT_EQ(G_PAC.shortLines, 30);
    EXPECT_EQ(G_PAC.shortFormat, 0);
}

// The request file: 300 bytes of path, a 32-bit big-endian length, the raw input.
TEST_F(Lectern, RequestFiles) {
    open("/option", "SHORT-NO-LINES=25&AUTO-FULL=1");
    ASSERT_EQ(PAC_SaveCGI(nullptr), 0);
    std::string file = LOG_GetString("FILE_CGI");
    EXPECT_EQ(fs::canonical(fs::path(file).parent_path()), fs::canonical(dir + "/run/tmp"));
    EXPECT_EQ(hex(readFile(file)), golden("request_option.hex"));

    // A path of 300 characters or more is kept cut to 300 and comes back so.
    std::string longPath = "/help" + std::string(400, 'x');
    LOG_PutPathInfo(longPath.c_str());
    ASSERT_EQ(PAC_SaveCGI(nullptr), 0);
    EXPECT_EQ(readFile(file).size(), 304u + 29u);
    LOG_PutPathInfo("/elsewhere");
    ASSERT_EQ(PAC_RecoverCGI(nullptr), 0);
    EXPECT_EQ(std::string(LOG_GetPathInfo()), longPath.substr(0, 300));
    EXPECT_STREQ(WWW_GetValByName("SHORT-NO-LINES"), "25");
    EXPECT_STREQ(WWW_GetValByName("AUTO-FULL"), "1");

    // Files that are not whole: nothing is read beyond their bytes.
    std::string bytes = readFile(file);
    struct Row {
        const char *what;
        std::string content;
        int rc;
    } rows[] = {
        {"length word beyond the file", bytes.substr(0, 300) + std::string("\x00\x00\x10\x00", 4) + "abc", -1},
        {"negative length", bytes.substr(0, 300) + std::string("\xff\xff\xff\xff", 4), -1},
        {"head cut short", bytes.substr(0, 303), -1},
        {"empty input", bytes.substr(0, 300) + std::string(4, '\0'), 0},
    };
    for (const Row &r : rows) {
        writeFile(file, r.content);
        EXPECT_EQ(PAC_RecoverCGI(nullptr), r.rc) << r.what;
    }
    EXPECT_EQ(PAC_RecoverCGI("FILE_BOR_CGI"), PAC_ERR_NOREQUEST);

    // A fixed refresh page, its input emptied.
    ASSERT_EQ(PAC_FixCGI("/present-current", 1), 0);
    EXPECT_EQ(hex(readFile(file)).substr(0, 32), hex("/present-current"));
    EXPECT_EQ(readFile(file).size(), 304u);
}

// The set files: a 287-byte head and the ids; the checks of the set number given and of the
// count against the file's bytes.
TEST_F(Lectern, SetFiles) {
    open("");
    ASSERT_EQ(PAC_PutSet("FILE_BLST", 7, 42, "WRD=river", "L-BIB"), 0);
    std::string blst = LOG_GetString("FILE_BLST");
    EXPECT_EQ(hex(readFile(blst)), golden("set_blst.hex"));

    IdList ticks{};
    ASSERT_EQ(LST_Alloc(&ticks, 4), 0);
    ticks.ids[0] = 3;
    ticks.ids[1] = 5;
    ticks.count = 2;
    ASSERT_EQ(PAC_Store("FILE_SELC", 7, 2, "", "L-BIB", &ticks), 0);
    LST_Free(&ticks);
    std::string selc = LOG_GetString("FILE_SELC");
    std::string ticked = readFile(selc);
    EXPECT_EQ(hex(ticked), golden("set_selc.hex"));

    EXPECT_EQ(PAC_PutSet("FILE_OTHER", 1, 1, "", ""), PAC_ERR_SETKEY);
    EXPECT_STREQ(ERR_Form("%e|%v"), "-105|FILE_OTHER");

    // Read back; the pool becomes the session's POOL.
    PAC_SetClear(&G_PAC.listSet);
    ASSERT_EQ(PAC_GetSet("FILE_BLST"), 0);
    EXPECT_EQ(G_PAC.listSet.number, 7);
    EXPECT_EQ(G_PAC.listSet.ids.count, 42u);
    EXPECT_STREQ(G_PAC.listSet.query, "WRD=river");
    EXPECT_STREQ(LOG_GetString("POOL"), "L-BIB");
    ASSERT_EQ(PAC_GetSet("FILE_SELC"), 0);
    ASSERT_EQ(G_PAC.selectionSet.ids.count, 2u);
    EXPECT_EQ(G_PAC.selectionSet.ids.ids[1], 5);

    // Emptied selection: no set, count 0.
    ASSERT_EQ(PAC_PutSet("FILE_SELC", 0, 0, "", ""), 0);
    ASSERT_EQ(PAC_GetSet("FILE_SELC"), 0);
    EXPECT_EQ(G_PAC.selectionSet.number, 0);
    EXPECT_EQ(G_PAC.selectionSet.ids.count, 0u);
    EXPECT_EQ(G_PAC.selectionSet.ids.ids, nullptr);

    // RES: the list set's own number loads nothing; a number Server gave this session is
    // loaded; one it never gave is refused.
    struct Row {
        const char *query;
        int rc, loads;
    } rows[] = {
        {"RES=7", 0, 0},
        {"RES=0", 0, 0},
        {"RES=12", PAC_ERR_SET, 0},
        {"RES=9", 0, 1},
    };
    for (const Row &r : rows) {
        open("/present-set", r.query, LOG_GetSessionId());
        PAC_NoteSet(9);
        loads = 0;
        ASSERT_EQ(PAC_GetSet("FILE_BLST"), r.rc) << r.query;
        EXPECT_EQ(loads, r.loads) << r.query;
    }
    EXPECT_EQ(loaded, 9);

    // SET of the present and sort rows: only a number Server gave this session.
    struct SetRow {
        const char *path, *query;
        int rc;
    } sets[] = {
        {"/present-set", "SET=9", -154}, // given, but the session has no history
        {"/present-set", "SET=12", PAC_ERR_SET},
        {"/present-set", "", PAC_ERR_SET},
        {"/short-sort", "SET=9&KEY=99", -105}, // given, but no sort definition
        {"/short-sort", "SET=-9&KEY=01", PAC_ERR_SET},
    };
    for (const SetRow &r : sets) {
        open(r.path, r.query, LOG_GetSessionId());
        EXPECT_EQ(PAC_Request(), r.rc) << r.path << "?" << r.query;
    }

    // A head whose count needs more bytes than the file holds, or that is cut short.
    const std::string &bytes = ticked;
    struct Bad {
        const char *what;
        std::string content;
    } bad[] = {
        {"count beyond the file", bytes.substr(0, 22) + std::string("\x00\x00\x00\x03", 4) + bytes.substr(26)},
        {"capacity below the count", bytes.substr(0, 18) + std::string("\x00\x00\x00\x01", 4) + bytes.substr(22)},
        {"head cut short", bytes.substr(0, 200)},
    };
    for (const Bad &b : bad) {
        open("", "", LOG_GetSessionId());
        ASSERT_EQ(PAC_Store("FILE_SELC", 7, 2, "", "", nullptr), 0);
        writeFile(selc, b.content);
        EXPECT_EQ(PAC_GetSet("FILE_SELC"), PAC_ERR_SET) << b.what;
        EXPECT_STREQ(ERR_Form("%e|%v"), ("-151|" + selc).c_str());
    }
}

// Refreshes nest at most three deep; the fourth shows "error". A remembered request whose
// handler itself shows a message (nothing ticked) refreshes again and again.
TEST_F(Lectern, RefreshesEndOnTheErrorPage) {
    open("/form/short-mail");
    ASSERT_EQ(PAC_SaveCGI(nullptr), 0);
    std::string out = page([] { EXPECT_EQ(PAC_ErrOut(PAC_ERR_FUNCTION), PAC_ERR_FUNCTION); });
    EXPECT_EQ(G_PAC.refreshCount, PAC_REFRESH_MAX + 1);
    EXPECT_NE(out.find("<h2>Sorry</h2>"), std::string::npos) << out;
    EXPECT_NE(out.find("Please tick at least one entry"), std::string::npos) << out;

    // The first failing request of a new session has nothing to replay: "error", its text.
    open("/nothing");
    G_PAC.refreshCount = 0;
    out = page([] {
        int rc = PAC_Request();
        EXPECT_EQ(rc, PAC_ERR_FUNCTION);
        PAC_ErrOut(rc);
    });
    EXPECT_NE(out.find("<h2>Sorry</h2>"), std::string::npos) << out;
    EXPECT_NE(out.find("This page does not exist."), std::string::npos) << out;
    // The patron reads words, never the module, line or number.
    EXPECT_EQ(out.find("pac_request"), std::string::npos) << out;
    EXPECT_EQ(out.find("109"), std::string::npos) << out;

    // A remembered page comes back with the error on it.
    open("/help");
    ASSERT_EQ(PAC_SaveCGI(nullptr), 0);
    std::string id = LOG_GetSessionId();
    open("/find-simple", "", id);
    out = page([] { PAC_ErrOut(PAC_Request()); });
    EXPECT_NE(out.find("<h2>Help</h2>"), std::string::npos) << out;
    EXPECT_NE(out.find("not available"), std::string::npos) << out;
    EXPECT_EQ(G_PAC.refreshCount, 1);
}

// Page names from the path: letters, digits, "_" and "-" within the template layer's length.
TEST_F(Lectern, PathPages) {
    struct Row {
        std::string path;
        int rc; // -109: refused before any template is looked for
    } rows[] = {
        {"/help", 0},
        {"/form/custom-" + std::string(WWW_PAGENAME_MAX - 7, 'a'), 0},
        {"/form/custom-" + std::string(WWW_PAGENAME_MAX - 6, 'a'), PAC_ERR_FUNCTION},
        {"/form/custom-a.b", PAC_ERR_FUNCTION},
        {"/form/custom-a%2e%2e", PAC_ERR_FUNCTION},
        {"/form/custom-..%2f..%2fetc", PAC_ERR_FUNCTION},
        {"/help/", PAC_ERR_FUNCTION},
        {"/form/custom-nothing", WWW_ERR_PAGE},
    };
    writeFile(dir + "/web/lectern/eng/custom-" + std::string(WWW_PAGENAME_MAX - 7, 'a') + ".htt",
              "<html>\n<title>c</title>custom\n");
    for (const Row &r : rows) {
        open(r.path);
        LOG_PutString("CURPAGE", "before");
        int rc = 0;
        std::string out = page([&rc] { rc = PAC_Request(); });
        EXPECT_EQ(rc, r.rc) << r.path;
        EXPECT_EQ(out.find("Content-type") != std::string::npos, r.rc == 0) << r.path << out;
        if (r.rc == PAC_ERR_FUNCTION) EXPECT_STREQ(LOG_GetString("CURPAGE"), "before") << r.path;
    }
    open("/form/custom-x.y");
    EXPECT_EQ(PAC_Request(), PAC_ERR_FUNCTION);
    EXPECT_STREQ(ERR_Form("%e|%v"), "-109|custom-x.y");
}

// Options page, option setting and the flag of rows that are not remembered.
TEST_F(Lectern, OptionsAndFlags) {
    open("/option-display");
    int rc = -1;
    std::string out = page([&rc] { rc = PAC_Request(); });
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("value=\"10\""), std::string::npos) << out;
    EXPECT_STREQ(LOG_GetString("CURPAGE"), "option-display");
    std::string id = LOG_GetSessionId();
    open("/option", "SHORT-NO-LINES=20&BASE=L-BIB", id);
    out = page([&rc] { rc = PAC_Request(); });
    EXPECT_EQ(rc, 0) << out;
    EXPECT_STREQ(LOG_GetString("SHORT-NO-LINES"), "20");
    EXPECT_STREQ(LOG_GetString("POOL"), "L-BIB");
    EXPECT_NE(out.find("Search the catalogue"), std::string::npos);
    // A flagged row's success is 1, which the run does not remember.
    open("/form/basket-note", "IDN=000000012", id);
    out = page([&rc] { rc = PAC_Request(); });
    EXPECT_EQ(rc, 1) << out;
}

// 1,000 new sessions, 1,000 different ids.
TEST_F(Lectern, NewSessionsHaveDistinctIds) {
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        now += 4000; // the earlier sessions expire, so the session file stays small
        open("");
        ids.insert(LOG_GetSessionId());
    }
    EXPECT_EQ(ids.size(), 1000u);
}

// Page buttons, the record id and error lines.
TEST_F(Lectern, ButtonsRecordIdAndErrorLines) {
    struct Row {
        const char *what;
        int step;
        bool more;
        int start;
        const char *previous; // slot 5000, "" when empty
        const char *next;     // slot 5100
    } rows[] = {
        {"first page with more", 10, true, 1, "Previous</span>", "START=11\">Next</a>"},
        {"last page", 10, false, 21, "START=11\">Previous</a>", "Next</span>"},
        {"middle page", 10, true, 11, "START=1\">Previous</a>", "START=21\">Next</a>"},
        {"one page", 10, false, 1, "", ""},
        {"no page length", 0, true, 5, "", ""},
        {"start 5, step 10", 10, false, 5, "START=-5\">Previous</a>", "Next</span>"},
    };
    open("/basket-display");
    for (const Row &r : rows) {
        WWW_FreeContent(nullptr);
        LOG_PutInt("MAX_PAGELEN", r.step);
        EXPECT_EQ(FRM_SimplePageButtons(r.more, r.start), 0) << r.what;
        const char *p = WWW_GetContent(5000);
        const char *n = WWW_GetContent(5100);
        std::string ps = p ? p : "", ns = n ? n : "";
        EXPECT_EQ(ps.empty(), r.previous[0] == 0) << r.what << " " << ps;
        EXPECT_EQ(ns.empty(), r.next[0] == 0) << r.what << " " << ns;
        EXPECT_NE(ps.find(r.previous), std::string::npos) << r.what << " " << ps;
        EXPECT_NE(ns.find(r.next), std::string::npos) << r.what << " " << ns;
        if (ns.find("href") != std::string::npos) EXPECT_NE(ns.find("/basket-display?"), std::string::npos) << ns;
    }
    // Other slots for the buttons.
    WWW_FreeContent(nullptr);
    FRM_ButtonNumbering(900, 1000);
    LOG_PutInt("MAX_PAGELEN", 10);
    EXPECT_EQ(FRM_SimplePageButtons(true, 1), 0);
    EXPECT_NE(WWW_GetContent(900), nullptr);
    EXPECT_NE(WWW_GetContent(1000), nullptr);
    FRM_ButtonReset();

    // A missing link text while its button is due: -111 with the number.
    std::string messages = dir + "/web/lectern_eng.txt";
    std::string text = readFile(messages);
    writeFile(messages, text.substr(0, text.find("235 ")) + text.substr(text.find("250 ")));
    open("/basket-display", "", LOG_GetSessionId());
    LOG_PutInt("MAX_PAGELEN", 10);
    EXPECT_EQ(FRM_SimplePageButtons(true, 1), -111);
    EXPECT_STREQ(ERR_Form("%e|%v"), "-111|235");
    writeFile(messages, text);

    // Record id: the IDN pair, else the session's library-prefixed IDN.
    struct Id {
        const char *query;
        long session;
        const char *slot;
    } ids[] = {{"IDN=42", 0, "000000042"}, {"IDN=0", 123, "000000123"}, {"", 123, "000000123"}, {"", 0, "000000000"}};
    for (const Id &i : ids) {
        open("/full-record", i.query, LOG_GetSessionId());
        LOG_PutLong(WWW_LibPrefix("IDN"), i.session);
        WWW_FreeContent(nullptr);
        EXPECT_EQ(FRM_BibId(), 0);
        EXPECT_STREQ(WWW_GetContent(1), i.slot) << i.query;
    }

    // Error lines: column 1 of each line spread at "##", from slot 7000 on.
    auto line = [](const std::string &column) {
        std::string body = "001L" + std::string(4 - std::to_string(column.size() + 13).size(), '0') +
                           std::to_string(column.size() + 13) + "ATTRIBUTE" + column;
        std::string len = std::to_string(body.size() + 4);
        return std::string(4 - len.size(), '0') + len + body;
    };
    struct Lines {
        const char *what;
        std::vector<std::string> columns;
        std::vector<std::pair<int, const char *>> slots; // null: slot absent
    } cases[] = {
        {"plain, then cut", {"x", "y##z##"},
         {{7000, "x"}, {7001, "\n"}, {7010, "y"}, {7011, "\n"}, {7020, "z"}, {7021, "\n"}, {7030, nullptr}}},
        {"last part not closed", {"a##b##c"}, {{7000, "a"}, {7010, "b"}, {7020, "c"}, {7021, "\n"}}},
        {"empty column", {""}, {{7000, nullptr}, {7001, nullptr}}},
        {"cut lines push the next line on", {"a##b##", "c"}, {{7020, "c"}, {7021, "\n"}}},
        {"no lines", {}, {{7000, nullptr}}},
    };
    for (const Lines &c : cases) {
        WWW_FreeContent(nullptr);
        std::string bytes;
        for (const std::string &col : c.columns) bytes += line(col);
        if (!bytes.empty()) bytes += "0000";
        DataBuffer b{static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()), bytes.data()};
        EXPECT_EQ(FRM_ErrorLines(&b), 0) << c.what;
        for (const auto &[slot, want] : c.slots) {
            const char *got = WWW_GetContent(slot);
            if (want == nullptr)
                EXPECT_EQ(got, nullptr) << c.what << " slot " << slot << " " << (got ? got : "");
            else
                EXPECT_STREQ(got ? got : "(none)", want) << c.what << " slot " << slot;
        }
        if (!c.columns.empty()) {
            EXPECT_STREQ(WWW_GetContent(70), "<div class=\"server-errors\">");
            EXPECT_STREQ(WWW_GetContent(71), "</div>");
        }
    }
    // Every part of a text is content, escaped at output: Server's text may repeat a value a
    // patron typed.
    WWW_FreeContent(nullptr);
    std::string bytes = line("<i>a</i>##<script>b</script>##<img src=x onerror=c>") + "0000";
    DataBuffer marked{static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()), bytes.data()};
    EXPECT_EQ(FRM_ErrorLines(&marked), 0);
    for (int slot : {7000, 7010, 7020}) {
        ASSERT_NE(WWW_GetContent(slot), nullptr) << slot;
        EXPECT_EQ(WWW_ContentTranslated(slot), 1) << slot << " " << WWW_GetContent(slot);
    }
}

} // namespace
