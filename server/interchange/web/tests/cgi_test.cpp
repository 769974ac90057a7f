// Form input, cookies and the run's URLs as the CGI program reads them behind a real web
// server, fetched with curl.
#include <gtest/gtest.h>

#include <string>

#include "web_support.h"

using namespace webtest;

namespace {

// Each test fetches a page of the CGI program with curl and compares single lines of its
// plain-text answer, picked out by field and pairLines. These patterns serve twice: they go into
// the configuration of the mobile program, and grep gets them to work out the expected answer. The
// broken second one stands before two good ones, so an error in it must not end the search.
const char *const mobilePatterns[] = {"iPhone", "([unclosed", "Android.*Mobile", "Opera M(ini|obi)"};

// One server runs for the whole suite. The programs differ only in name and configuration, and all
// are added before the server starts.
class CgiInput : public ::testing::Test {
protected:
    static WebServer *server;
    static void SetUpTestSuite() {
        server = new WebServer;
        server->addCgi("pairs", demoConfig(""));
        std::string patterns = "(Mobiles)\n";
        for (std::string p : mobilePatterns) { // a '*' would start a comment
            // Going on at + 2 steps over both the inserted backslash and the '*'; a smaller step
            // would find the same '*' again without end. In "Android.*Mobile" the '*' moves from 8
            // to 9 and the search goes on at 10.
            for (size_t at = p.find('*'); at != std::string::npos; at = p.find('*', at + 2))
                p.insert(at, "\\");
            patterns += "Agent=" + p + "\n";
        }
        std::string base = demoConfig("");
        // Drops the demo configuration's own patterns and all that follows them, so that only the
        // patterns above decide. The section must be there: erase throws when find gives npos.
        base.erase(base.find("(Mobiles)"));
        // The forced choice is kept in a session, so this program needs a session file and a
        // counter file, both placed in the server's directory.
        server->addCgi("mobile", base + patterns + "(WebApp)\nLog=" + server->dir.path +
                                     "/sessions.log\nCounter=" + server->dir.path + "/counter.dat\n");
        server->addCgi("pairs_root", demoConfig("(WebApp)\nServroot=https://lib.example\n"
                                                "Whoami=https://lib.example/cgi/opac\n"));
        // The server reports its own port; these two runs see the ones a server on 8080
        // and on 443 of lib.example would report.
        server->addCgiWrapper("pairs_p8080", demoConfig(""),
                              "SERVER_PORT=8080 SERVER_NAME=lib.example");
        server->addCgiWrapper("pairs_p443", demoConfig(""), "SERVER_PORT=443 SERVER_NAME=lib.example");
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
};
WebServer *CgiInput::server = nullptr;

// The line of the program's answer that begins with key.
std::string field(const std::string &reply, const std::string &key) {
    // The added line feed lets the first line match like the others, and only at its beginning.
    // For "rc=0" the key "rc=" is found at 0, the value starts at 4 and ends before the next line
    // feed. An absent line gives "<missing>", which differs from an empty value.
    std::string answer = "\n" + reply;
    size_t at = answer.find("\n" + key);
    if (at == std::string::npos) return "<missing>";
    at += 1 + key.size();
    return answer.substr(at, answer.find('\n', at) - at);
}

std::string pairLines(const std::string &answer) {
    std::string out;
    size_t at = 0;
    while ((at = answer.find("\npair ", at)) != std::string::npos) {
        size_t end = answer.find('\n', at + 1);
        out += answer.substr(at + 6, end - at - 6) + ";";
        // Goes on at the line feed that ends this pair, since the same one begins the next "\npair
        // ". Two lines a=1 and b=2 become "a=1;b=2;".
        at = end;
    }
    return out;
}

// The program shows '%' and bytes outside printable ASCII as %XX, so the expected texts carry one
// more encoding than the data. A raw "x%2526y" means the buffer still holds x%26y, while the pair
// reads x&y, already decoded. The %E4 of a pair is a single decoded byte, and its '+' has become a
// blank.
TEST_F(CgiInput, QueriesAndBodies) {
    struct Row {
        const char *what;
        std::vector<std::string> args; // curl arguments besides the URL
        const char *path;
        const char *rc;
        const char *pairs;
        const char *raw;
    } rows[] = {
        {"split before decoding", {}, "/cgi/pairs.cgi?a=1&b=x%26y&c=%E4+z", "0",
         "a=1;b=x&y;c=%E4 z;", "a=1&b=x%2526y&c=%25E4+z"},
        {"no = at all", {}, "/cgi/pairs.cgi?abc", "0", "abc=(null);", "abc"},
        {"empty name", {}, "/cgi/pairs.cgi?=x", "-104", "", "=x"},
        {"piece without = joins the next", {}, "/cgi/pairs.cgi?a&b=c&d", "0", "a&b=c;", "a&b=c&d"},
        {"GET without query", {}, "/cgi/pairs.cgi", "-101", "", "(null)"},
        {"POST body", {"--data-binary", "USER=&USER=anna&x=%3D"}, "/cgi/pairs.cgi", "0",
         "USER=;USER=anna;x==;", "USER=&USER=anna&x=%253D"},
        {"POST without length", {"-H", "Transfer-Encoding: chunked", "--data-binary", "@/dev/null"},
         "/cgi/pairs.cgi", "-100", "", "(null)"},
        {"POST of an empty body", {"--data-binary", ""}, "/cgi/pairs.cgi", "-100", "",
         "(null)"},
    };
    for (const Row &row : rows) {
        std::vector<std::string> args = row.args;
        args.push_back(server->url(row.path));
        std::string answer = curl(args);
        SCOPED_TRACE(row.what);
        EXPECT_EQ(field(answer, "rc="), row.rc) << answer;
        EXPECT_EQ(pairLines(answer), row.pairs);
        EXPECT_EQ(field(answer, "raw="), row.raw);
    }
}

TEST_F(CgiInput, ValueLookups) {
    // The trailing blanks of "USER  " are ignored by the value lookup; the search for a
    // non-empty value passes over the first, empty USER.
    std::string answer = curl({server->url("/cgi/pairs.cgi?USER++=&USER=anna")});
    // The value lookup takes the first USER although it is empty. An empty result means the name
    // was sent without a value, "(null)" that it was not sent.
    EXPECT_EQ(field(answer, "getval USER="), "");
    EXPECT_EQ(field(answer, "lookfor USER="), "anna");
    answer = curl({server->url("/cgi/pairs.cgi?USER++=bert&USER=anna")});
    EXPECT_EQ(field(answer, "getval USER="), "bert");
    answer = curl({server->url("/cgi/pairs.cgi?OTHER=1")});
    EXPECT_EQ(field(answer, "getval USER="), "(null)");
    EXPECT_EQ(field(answer, "lookfor USER="), "(null)");
}

// Each header holds a trap for a plain text search: xUSERID stands before USERID and contains it,
// and SESSIONUSERID ends in both USERID and ID but must match neither. The row with "  ID = 5 "
// shows that blanks around name and value do not count.
TEST_F(CgiInput, CookiesAreFoundByWholeName) {
    struct Row {
        const char *header;
        const char *userid, *xuserid, *id;
    } rows[] = {
        {"xUSERID=evil; USERID=42", "42", "evil", "(null)"},
        {"USERID=7;ID=3", "7", "(null)", "3"},
        {"  ID = 5 ;xUSERID=1", "(null)", "1", "5"},
        {"SESSIONUSERID=9", "(null)", "(null)", "(null)"},
    };
    for (const Row &row : rows) {
        std::string answer =
            curl({"-H", std::string("Cookie: ") + row.header, server->url("/cgi/pairs.cgi?q=1")});
        SCOPED_TRACE(row.header);
        EXPECT_EQ(field(answer, "cookie USERID="), row.userid);
        EXPECT_EQ(field(answer, "cookie xUSERID="), row.xuserid);
        EXPECT_EQ(field(answer, "cookie ID="), row.id);
    }
}

// Port 443 gives https and is left out of the address, while 8080 gives http and stays in it. In
// the last row the configured Servroot and Whoami win over what the server reports.
TEST_F(CgiInput, RootAndScriptUrls) {
    // The test server's port is known only at run time, so the expected address is put together
    // here.
    std::string own = "http://127.0.0.1:" + std::to_string(server->port);
    struct Row {
        const char *path;
        std::string root, whoami;
    } rows[] = {
        {"/cgi/pairs.cgi?q=1", own, own + "/cgi/pairs.cgi"},
        {"/cgi/pairs_p8080.sh?q=1", "http://lib.example:8080",
         "http://lib.example:8080/cgi/pairs_p8080.sh"},
        {"/cgi/pairs_p443.sh?q=1", "https://lib.example", "https://lib.example/cgi/pairs_p443.sh"},
        {"/cgi/pairs_root.cgi?q=1", "https://lib.example", "https://lib.example/cgi/opac"},
    };
    for (const Row &row : rows) {
        std::string answer = curl({server->url(row.path)});
        SCOPED_TRACE(row.path);
        EXPECT_EQ(field(answer, "root="), row.root) << answer;
        EXPECT_EQ(field(answer, "whoami="), row.whoami);
    }
}

// The agents include near misses: an Android tablet without "Mobile", and "iphone" in lower case,
// since matching minds case. The Android phone matches only the pattern after the broken one.
TEST_F(CgiInput, MobileClientsByPatternsAsGrepMatches) {
    const char *agents[] = {
        "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)",
        "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari/537.36",
        "Mozilla/5.0 (Linux; Android 14; Tablet) Safari/537.36",
        "Opera/9.80 (J2ME/MIDP; Opera Mobi/9.80)",
        "Mozilla/5.0 (X11; Linux x86_64) Firefox/120.0",
        "iphone in lower case",
    };
    for (const char *agent : agents) {
        bool expected = false;
        // Only status 0 is a match. Each pattern gets a grep of its own, so the broken one cannot
        // spoil the result of the others.
        for (const char *p : mobilePatterns) // grep's status 2 for the broken one is no match
            if (run({"grep", "-E", "-q", "--", p}, std::string(agent) + "\n").status == 0)
                expected = true;
        std::string answer = curl({"-A", agent, server->url("/cgi/mobile.cgi")});
        SCOPED_TRACE(agent);
        EXPECT_EQ(field(answer, "mobile="), expected ? "1" : "0");
        // Mobile clients read the mobile message file, whose counter has seven places.
        EXPECT_EQ(field(answer, "msg250="),
                  expected ? "You are visitor %c%c%c%c%c%c%c." : "You are visitor %c%c%c%c%c%c.");
    }
    // The user's own choice in the session wins over the browser's name.
    struct Force {
        const char *force, *agent, *mobile;
    } forces[] = {
        {"N", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", "0"},
        {"Y", "Mozilla/5.0 (X11; Linux x86_64) Firefox/120.0", "1"},
    };
    // Each choice contradicts what the browser's name alone would give: N comes with an iPhone, Y
    // with a desktop Firefox. The login is checked as well, because without an open session
    // LOG_PutString refuses to store the choice.
    for (const Force &f : forces) {
        std::string answer =
            curl({"-A", f.agent, server->url(std::string("/cgi/mobile.cgi?force=") + f.force)});
        EXPECT_EQ(field(answer, "login="), "0") << answer;
        EXPECT_EQ(field(answer, "mobile="), f.mobile) << f.force;
    }
    // No user agent at all is a desktop browser.
    EXPECT_EQ(field(curl({"-H", "User-Agent:", server->url("/cgi/mobile.cgi")}), "mobile="), "0");
}

} // namespace
