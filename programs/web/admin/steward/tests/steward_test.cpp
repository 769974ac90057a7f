// Steward under lighttpd with the real Server on the demo pool, its calls recorded by the
// relay between them: the dispatch of the first pair and CMD as one table of cases, the
// login (its refusals, what it sends, the session it leaves), the navigation pages, and tidy
// on every page shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "programs/web/admin/steward/steward.h"
#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"

namespace {

using webharness::curl;
using webharness::readFile;

webharness::WebRuntime *web = nullptr;

const std::string PASSWORD = "DEMO-ADMIN";

// The C9010 requests the relay saw, as Server reads them.
std::vector<C9010Message> sentRequests() {
    std::vector<C9010Message> out;
    stewardpages::eachRequest(*web, [&](const stewardpages::Request &r) {
        out.push_back(*r.msg);
        out.back().reply = DataBuffer{};
    });
    return out;
}

// tidy's verdict on a page: "" when it reports no error, else its report.
std::string tidyErrors(const std::string &page) {
    webharness::Outcome o = webharness::run({"tidy", "-q", "-e", "--show-warnings", "no"}, page);
    return o.status >= 2 ? o.out + " (status " + std::to_string(o.status) + ")" : "";
}

using stewardpages::sessionUrl;

std::string sessionId(const std::string &url) {
    size_t slash = url.rfind('/');
    return slash == std::string::npos ? "" : url.substr(slash + 1, 20);
}

class Steward : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("steward_"));
        web->addProgram("Steward", KV_STEWARD_PROGRAM);
        std::filesystem::create_directories(web->dir() + "/run");
        writeKey();
        web->set("Webapp", "Logprot", "../run/webprot.log");
        ASSERT_TRUE(web->startWeb());
    }
    static void TearDownTestSuite() {
        std::string errors = readFile(web->dir() + "/cgi-stderr.log");
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
        web->stop();
        delete web;
        web = nullptr;
    }
    static void writeKey() {
        std::string key = web->dir() + "/etc/steward.key";
        webharness::writeFile(key, std::string("0123456789abcdef0123456789ABCDEF"));
        chmod(key.c_str(), 0600);
    }

protected:
    void SetUp() override { web->relay.clear(); }

    // A page by GET of the address (the script's when none), checked by tidy.
    static std::string get(const std::string &query, const std::string &at = "") {
        std::string url = (at.empty() ? web->url("/Steward") : at) + (query.empty() ? "" : "?" + query);
        std::string page = curl({url});
        EXPECT_EQ(tidyErrors(page), "") << url << "\n" << page;
        return page;
    }
    // A page by POST of the pairs to the address, checked by tidy.
    static std::string post(const std::string &at, const std::vector<std::string> &pairs) {
        std::vector<std::string> args;
        for (const std::string &p : pairs) {
            args.push_back("--data-urlencode");
            args.push_back(p);
        }
        args.push_back(at.empty() ? web->url("/Steward") : at);
        std::string page = curl(args);
        EXPECT_EQ(tidyErrors(page), "") << page;
        return page;
    }
    // A new session logged in as the demo administrator: its address.
    static std::string login() {
        std::string form = get("Top");
        std::string page = post(sessionUrl(form), {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=" + PASSWORD});
        EXPECT_NE(page.find("id=\"pool\""), std::string::npos) << page;
        return sessionUrl(page);
    }
};

// Steward's session cookie lives under its own address: a browser that holds the catalogue's
// cookie (under /Lectern) keeps it when Steward is opened on the same host.
TEST_F(Steward, ItsSessionCookieLeavesTheCataloguesAlone) {
    std::string answer = curl({"-i", web->url("/Steward")});
    EXPECT_TRUE(std::regex_search(answer, std::regex("Set-Cookie: KVSESSION=[A-Z]{20}; Path=/Steward; HttpOnly; SameSite=Lax\r?\n")))
        << answer;
    std::string jar = web->dir() + "/cookies.txt";
    webharness::writeFile(jar, "127.0.0.1\tFALSE\t/Lectern\tFALSE\t0\tKVSESSION\tLECTERNSESSIONIDABCDE\n");
    curl({"-b", jar, "-c", jar, web->url("/Steward")});
    std::string kept = readFile(jar);
    EXPECT_TRUE(std::regex_search(kept, std::regex("/Lectern\tFALSE\t0\tKVSESSION\tLECTERNSESSIONIDABCDE"))) << kept;
    EXPECT_TRUE(std::regex_search(kept, std::regex("/Steward\t[A-Z]+\t0\tKVSESSION\t[A-Z]{20}"))) << kept;
}

TEST_F(Steward, TheFirstPairAndCmdChooseWhatIsShown) {
    std::string logged = login();
    ASSERT_FALSE(logged.empty());
    web->relay.clear();
    struct Case {
        const char *what;
        bool loggedIn;
        const char *query;
        const char *shows;
        const char *also = nullptr;
    } cases[] = {
        {"no pair", false, "", "Korvella web administration</h1>"},
        {"no CMD", false, "X=1", "The operation (op) is missing."},
        {"an empty CMD", true, "CMD=", "The operation (op) is missing."},
        {"a command before login", false, "CMD=Top", "Please log in as administrator first."},
        {"a bare Top before login", false, "Top", "Administrator login</h1>"},
        {"a bare StartLender before login", false, "StartLender", "Administrator login</h1>"},
        {"a bare VIEWLOG before login", false, "VIEWLOG", "Please log in as administrator first."},
        {"a command in lower case", true, "CMD=viewlog", "Job log</h1>"},
        {"a part of a name", true, "CMD=VIEW", "The operation is not known:", ": VIEW"},
        {"a bare name not in the table", true, "NOSUCH", "The operation is not known:", ": NOSUCH"},
        {"a bare name that is no page name", true, "..%2Fetc", "The operation is not known:", ": ../etc"},
        {"a page name that is a path", true, "CMD=FLUSH&NAME=..%2Fetc%2Fx", "The operation is not known:", ": ../etc/x"},
        {"a page by name", true, "CMD=FLUSH&NAME=LenderMenu", "Circulation</h1>"},
        {"a bare Top after login", true, "Top", "id=\"pool\""},
    };
    // An address whose session part cannot be used: the page Restart.
    EXPECT_NE(get("CMD=Top", web->url("/Steward/NOSESSION")).find("Session ended</h1>"), std::string::npos);
    for (const Case &c : cases) {
        std::string page = get(c.query, c.loggedIn ? logged : "");
        EXPECT_NE(page.find(c.shows), std::string::npos) << c.what << "\n" << page;
        if (c.also != nullptr) EXPECT_NE(page.find(c.also), std::string::npos) << c.what << "\n" << page;
    }
    // Of these, besides the administrator check before every page after the login, only the job
    // log asked anything of Server.
    std::vector<C9010Message> sent = sentRequests();
    std::erase_if(sent, [](const C9010Message &m) { return stewardpages::adminCheck(m.cmdline); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sent[0].header.action, "VIEWLOG");
}

TEST_F(Steward, TheLoginSendsTheFormsLoginAndRefusesWhatItMust) {
    std::string at = sessionUrl(get("Top"));
    struct Case {
        const char *what;
        std::vector<std::string> pairs;
        const char *shows;
        const char *sentUser; // null: nothing sent
    } cases[] = {
        {"an empty password", {"CMD=login", "ADMUSER=SYS", "ADMPASS="}, "Please enter your user name and your password.", nullptr},
        {"an empty user", {"CMD=LOGIN", "ADMUSER=", "ADMPASS=x"}, "Please enter your user name and your password.", nullptr},
        {"no password field", {"CMD=LOGIN", "ADMUSER=SYS"}, "A required name or setting is missing. ADMPASS", nullptr},
        {"a user of 12 characters", {"CMD=LOGIN", "ADMUSER=ABCDEFGHIJKL", "ADMPASS=secret"}, "Error:", "ABCDEFGHIJ"},
        {"a wrong password", {"CMD=login", "ADMUSER=SYS", "ADMPASS=WRONG"}, "Error:", "SYS"},
        {"a user without the administrator right", {"CMD=LOGIN", "ADMUSER=DESK", "ADMPASS=DEMO-DESK"}, "Error:", "DESK"},
    };
    for (const Case &c : cases) {
        web->relay.clear();
        std::string page = post(at, c.pairs);
        EXPECT_NE(page.find(c.shows), std::string::npos) << c.what << "\n" << page;
        EXPECT_EQ(page.find("id=\"pool\""), std::string::npos) << c.what;
        std::vector<C9010Message> sent = sentRequests();
        if (c.sentUser == nullptr) {
            EXPECT_TRUE(sent.empty()) << c.what;
            continue;
        }
        // First Server's check of the administrator right, which refuses these logins.
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_STREQ(sent[0].header.user_name, c.sentUser) << c.what;
        EXPECT_STREQ(sent[0].header.action, "USER_INFO") << c.what;
        EXPECT_EQ(std::string(sent[0].cmdline), "USER_INFO NAME=\"" + std::string(c.sentUser) + "\" POOL=\"\" LANGUAGE=\"ENG\"")
            << c.what;
    }
    // A login in a query string is not taken: the password would stand in the access log.
    web->relay.clear();
    std::string page = get("CMD=LOGIN&ADMUSER=SYS&ADMPASS=" + PASSWORD, at);
    EXPECT_NE(page.find("A required name or setting is missing."), std::string::npos) << page;
    EXPECT_TRUE(sentRequests().empty());
    // Still not logged in.
    EXPECT_NE(get("CMD=Top", at).find("Please log in as administrator first."), std::string::npos);
}

TEST_F(Steward, ALoginKeepsNoClearPasswordAndMovesTheSession) {
    std::string form = get("StartLender");
    std::string before = sessionId(sessionUrl(form));
    ASSERT_FALSE(before.empty());
    std::string page = post(sessionUrl(form), {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=" + PASSWORD});
    // The pending task: the menu of StartLender in the frame of Top.
    EXPECT_NE(page.find("NAME=LenderMenu"), std::string::npos) << page;
    std::string after = sessionId(sessionUrl(page));
    ASSERT_FALSE(after.empty());
    EXPECT_NE(before, after);
    std::string sessions = readFile(web->dir() + "/run/sessions.log");
    EXPECT_EQ(sessions.find("(" + before + ")"), std::string::npos) << sessions;
    size_t own = sessions.find("(" + after + ")");
    ASSERT_NE(own, std::string::npos) << sessions;
    std::string section = sessions.substr(own, sessions.find("\n(", own + 1) - own);
    EXPECT_NE(section.find("ADMUSER=SYS"), std::string::npos) << section;
    EXPECT_NE(section.find("ADMPASS="), std::string::npos) << section;
    EXPECT_NE(section.find("POOL=L"), std::string::npos) << section;
    EXPECT_NE(section.find("MENU=LenderMenu"), std::string::npos) << section;
    EXPECT_EQ(section.find("TASK="), std::string::npos) << section;
    // The old address no longer reaches the logged-in session.
    EXPECT_NE(get("CMD=Top", sessionUrl(form)).find("Please log in as administrator first."), std::string::npos);
    // A command after the login runs under the stored login.
    web->relay.clear();
    std::string pools = get("CMD=SELPOOL", sessionUrl(page));
    EXPECT_NE(pools.find("selected>"), std::string::npos) << pools;
    // The administrator check first, then the page's own request.
    std::vector<C9010Message> sent = sentRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::string(sent[0].cmdline), "USER_INFO NAME=\"SYS\" POOL=\"\" LANGUAGE=\"ENG\"");
    for (const C9010Message &m : sent) {
        EXPECT_STREQ(m.header.user_name, "SYS");
        EXPECT_STREQ(m.header.user_password, PASSWORD.c_str());
        EXPECT_STREQ(m.header.library, "L-BIB");
    }
    // Nowhere on disk in clear: session store, protocol log, Server's request log.
    for (const std::string &file : {web->dir() + "/run/sessions.log", web->dir() + "/run/webprot.log",
                                    web->demo.dir() + "/run/request.log"}) {
        std::string text = readFile(file);
        EXPECT_FALSE(text.empty()) << file;
        EXPECT_EQ(text.find(PASSWORD), std::string::npos) << file;
    }
}

TEST_F(Steward, NavigationPagesKeepTheirChoices) {
    std::string at = login();
    // The sub-library list preselects the current one; a choice shows the current menu.
    std::string sublibs = get("CMD=SELSUBL", at);
    EXPECT_NE(sublibs.find("<select id=\"sublib\" name=\"SUBLIB\">"), std::string::npos) << sublibs;
    get("StartStat", at);
    std::string menu = post(at, {"CMD=SETSUBL", "SUBLIB=ZB"});
    EXPECT_NE(menu.find("Statistics</h1>"), std::string::npos) << menu;
    std::string again = get("CMD=SELSUBL", at);
    EXPECT_NE(again.find("value=\"ZB\" selected"), std::string::npos) << again;
    // SETPOOL without POOL changes nothing and shows the current menu.
    EXPECT_NE(post(at, {"CMD=SETPOOL"}).find("Statistics</h1>"), std::string::npos);
    // The language applies from the next page on.
    std::string same = get("CMD=LANGUAGE&NAME=GER", at);
    EXPECT_NE(same.find("Administration of pool"), std::string::npos) << same;
    std::string next = get("CMD=Top", at);
    EXPECT_NE(next.find("Verwaltung des Pools"), std::string::npos) << next;
    // The logout ends the session: its address leads to the login again.
    std::string index = get("CMD=LOGOUT", at);
    EXPECT_NE(index.find("Korvella web administration</h1>"), std::string::npos) << index;
    EXPECT_NE(get("CMD=Top", at).find("Please log in as administrator first."), std::string::npos);
}

// The nine start menus link every command of the table but those reached from the pages of
// their own commands and the navigation; each link, followed by GET as a browser does, opens
// its form or, for a command that only reads, its answer, never an error page.
TEST_F(Steward, EveryMenuLinksItsCommandsAndEachLinkOpens) {
    std::string at = login();
    const char *menus[] = {"AdmiMenu", "LenderMenu", "PurveyorMenu", "SeriMenu", "StatMenu",
                           "BatchMenu",  "SetupMenu",  "IntfMenu",     "ProfMenu"};
    std::set<std::string> linked;
    std::vector<std::string> queries;
    static const std::regex link("href=\"[^\"?]*\\?(CMD=([A-Za-z_]+)[^\"]*)\"");
    for (const char *menu : menus) {
        std::string page = get(std::string("CMD=FLUSH&NAME=") + menu, at);
        for (std::sregex_iterator m(page.begin(), page.end(), link), end; m != end; ++m) {
            std::string query = std::regex_replace((*m)[1].str(), std::regex("&amp;"), "&");
            if ((*m)[2] == "ServiceMenu" || (*m)[2] == "Top") continue;
            linked.insert((*m)[2]);
            queries.push_back(query);
        }
    }
    // Reached from the navigation, a start page, or the page of the command they belong to (the
    // set's list and records from a search, the store of a fetched file ...).
    const std::set<std::string> inPages = {
        "LOGIN",   "LOGOUT",  "LANGUAGE", "Top",         "ServiceMenu", "SELPOOL", "SETPOOL",
        "SELSUBL", "SETSUBL", "FLUSH",    "RESTORE",     "LIST_SET",    "DISPLAY", "GET",
        "XGETREC", "XPUTREC", "XLIST",    "FILE_PUT",    "LIST_SDI",    "SDI_GET", "SDI_PREPARE",
        "SDI_DELETE", "SDI_MODIFY", "SDI_NEW"};
    for (const AdmCommand *row = ADM_Table; row->name != nullptr; ++row) {
        std::string name = row->name;
        bool ownPage = name.rfind("DEL_", 0) == 0 || name.rfind("LOAD_", 0) == 0 ||
                       name.rfind("SEND_", 0) == 0 || name.rfind("Start", 0) == 0;
        EXPECT_TRUE(linked.count(name) != 0 || inPages.count(name) != 0 || (ownPage && name != "DEL_FILE"))
            << name << " is linked from no menu";
    }
    EXPECT_GE(queries.size(), 100u);
    for (const std::string &query : queries) {
        std::string page = get(query, at);
        EXPECT_EQ(page.find("<h1>Error</h1>"), std::string::npos) << query << "\n" << page;
    }
    // A command that only reads runs from its link: the list of users is made at once.
    web->relay.clear();
    std::string users = get("CMD=USER_LIST", at);
    EXPECT_NE(users.find("The command has been run."), std::string::npos) << users;
    EXPECT_EQ(stewardpages::sentStarting(*web, "USER_LIST").size(), 1u);
    // One that changes something still needs the session's form: a deletion by GET is refused.
    std::string refused = get("CMD=DELETE&FILES=BIB&SELECT=IDN%3D2", at);
    EXPECT_NE(refused.find("The form is not one of this session"), std::string::npos) << refused;
    EXPECT_TRUE(stewardpages::sentStarting(*web, "DELETE").empty());
}

// An error page says in words what went wrong (and the value it concerns); where in the program
// it arose goes to the protocol log only.
TEST_F(Steward, AnErrorPageSaysInWordsWhatWentWrong) {
    std::string at = login();
    std::string log = web->dir() + "/run/webprot.log";
    struct Case {
        const char *query;
        const char *words;
        const char *function;
    } cases[] = {
        {"CMD=VIEW", "Error: The operation is not known: VIEW", "ADM_Request"},
        {"CMD=DELETE&FILES=BIB&SELECT=IDN%3D2", "Error: The form is not one of this session", "ADM_BatchCommand"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(log);
        std::string page = get(c.query, at);
        EXPECT_NE(page.find(c.words), std::string::npos) << c.query << "\n" << page;
        for (const char *internal : {"code -", "module", "wad_", c.function, "line "})
            EXPECT_EQ(page.find(internal), std::string::npos) << c.query << ": " << internal << "\n" << page;
        std::string written = readFile(log);
        // The protocol log names the module and line, no source file.
        EXPECT_NE(written.find(c.function), std::string::npos) << c.query << "\n" << written;
        EXPECT_EQ(written.find("wad_"), std::string::npos) << c.query << "\n" << written;
    }
}

TEST_F(Steward, WithoutItsKeyNoLoginIsMade) {
    std::string key = web->dir() + "/etc/steward.key";
    std::filesystem::remove(key);
    std::string page = post(sessionUrl(get("Top")), {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=" + PASSWORD});
    writeKey();
    EXPECT_NE(page.find("AdminKey is missing or cannot be read"), std::string::npos) << page;
    EXPECT_TRUE(sentRequests().empty());
}

} // namespace
