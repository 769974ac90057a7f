// Lectern behind lighttpd with the real Server on the demo pool: the demo's lectern.cfg,
// messages and templates; chromium (headless, through playwright-core) tries it as a new user
// would (tests/browser/lectern.js), curl looks at the answers' headers, tidy at every page.
// Screenshots and the pages stay in the build tree (lectern-pages/).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/browser_walks.h"
#include "server/foundation/testing/free_port.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

class LecternWeb : public testing::Test {
protected:
    static WebRuntime *web;
    static void SetUpTestSuite() {
        web = new WebRuntime;
        ASSERT_TRUE(web->start("kvlectern"));
        web->addProgram("Lectern", KV_LECTERN_PROGRAM);
        std::string cfg = readFile(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg");
        cfg = std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"), "\nPort = " + std::to_string(web->relay.port()));
        writeFile(web->dir() + "/etc/lectern.cfg", cfg);
        fs::create_directories(web->dir() + "/run/tmp");
        ASSERT_TRUE(web->startWeb());
    }
    static void TearDownTestSuite() {
        web->stop();
        delete web;
        web = nullptr;
    }
    static std::string sessions() { return readFile(web->dir() + "/run/lectern_sessions.log"); }
};
WebRuntime *LecternWeb::web = nullptr;

// The headers of the first answer: the session cookie, HttpOnly and SameSite=Lax.
TEST_F(LecternWeb, StartPageAndSessionCookie) {
    std::string answer = curl({"-i", web->url("/Lectern")});
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(answer, m, std::regex("Set-Cookie: KVSESSION=([A-Z]{20}); Path=/Lectern; HttpOnly; SameSite=Lax\r?\n")))
        << answer;
    EXPECT_NE(answer.find("/" + m[1].str() + "-"), std::string::npos) << answer;
    EXPECT_NE(answer.find("name=\"V1\""), std::string::npos) << answer;
    // Under HTTPS the cookie travels over HTTPS only.
    Outcome https = run({"env", "-C", web->dir() + "/bin", "./Lectern"}, "",
                        {"HTTPS=on", "REMOTE_ADDR=127.0.0.1", "REQUEST_METHOD=GET", "QUERY_STRING=",
                         "PATH_INFO=", "SCRIPT_NAME=/Lectern"});
    EXPECT_NE(https.out.find("HttpOnly; SameSite=Lax; Secure\n"), std::string::npos) << https.out;
}

// A malformed session part: the page "restart"; a configuration that cannot be read.
TEST_F(LecternWeb, RestartAndMissingConfiguration) {
    std::string answer = curl({web->url("/Lectern/ABC-00001/help")});
    EXPECT_NE(answer.find("Please start again."), std::string::npos) << answer;
    Outcome none = run({"env", "-C", "/", web->dir() + "/bin/Lectern"}, "",
                       {"REMOTE_ADDR=127.0.0.1", "REQUEST_METHOD=GET", "QUERY_STRING="});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("Error reading configuration!"), std::string::npos) << none.out;
}

// A request past the pair bound (5,000) gets a page with the words of message 118, and the
// diagnosis on the web server's error log is in the catalogue's language, without source paths.
TEST_F(LecternWeb, ARequestPastThePairBoundGetsAPage) {
    std::string body = "func=find-b";
    for (int i = 0; i < 5001; ++i)
        body += "&x=" + std::to_string(i);
    writeFile(web->dir() + "/pairs.txt", body);
    std::string before = readFile(web->dir() + "/cgi-stderr.log");
    std::string answer = curl({"-i", "--data-binary", "@" + web->dir() + "/pairs.txt", web->url("/Lectern")});
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer.substr(0, 400);
    EXPECT_NE(answer.find("Content-type: text/html"), std::string::npos) << answer.substr(0, 400);
    EXPECT_NE(answer.find("The request is too large for this service"), std::string::npos) << answer;
    std::string logged = readFile(web->dir() + "/cgi-stderr.log").substr(before.size());
    EXPECT_NE(logged.find("Korvella diagnosis"), std::string::npos) << logged;
    EXPECT_NE(logged.find("5002 pairs (5000)"), std::string::npos) << logged;
    for (const char *german : {"Diagnose", "Fehler", "Zeile"})
        EXPECT_EQ(logged.find(german), std::string::npos) << logged;
    EXPECT_EQ(logged.find(".cpp"), std::string::npos) << logged;
}

// The pages on a phone of 390 x 844 (tests/browser/phone.js): the start page, a result list,
// a full record and the account in the screen's width with targets of 44 px, the markup's
// language, landmarks and skip link; the screenshots stay in the build tree (phone-pages/).
TEST_F(LecternWeb, PagesOnAPhone) {
    ASSERT_TRUE(browserwalks::playwrightInstalled()) << "playwright-core is not installed (scripts/install-deps installs it)";
    std::string out = fs::absolute("phone-pages").string();
    fs::remove_all(out);
    Outcome walk = run({"node", browserwalks::script("phone.js"), web->url("/Lectern"), out});
    browserwalks::expectWalked(walk);
    browserwalks::expectShots(out, {"phone-start", "phone-list", "phone-full", "phone-account"});
    EXPECT_GE(browserwalks::tidyPages(out), 4);
}

// Chromium through the pages; then the end of the first session as the server and the session
// store saw it, and tidy on every page the browser was given.
TEST_F(LecternWeb, InTheBrowser) {
    std::string out = fs::absolute("lectern-pages").string();
    fs::remove_all(out);
    web->relay.clear();
    std::string script = browserwalks::script("lectern.js");
    ASSERT_TRUE(browserwalks::playwrightInstalled()) << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome browser = run({"node", script, web->url("/Lectern"), out});
    browserwalks::expectWalked(browser);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(browser.out, m, std::regex("SESSION one ([A-Z]{20})"))) << browser.out;
    std::string first = m[1].str();

    // "/end-session" sent C9099 LOGOUT in the first session's name.
    bool logout = false;
    for (const Relay::Connection &c : web->relay.connections())
        for (const std::string &f : frames(c.request)) {
            std::string p = payload(f);
            if (p.find("C9099") != std::string::npos && p.find("LOGOUT") != std::string::npos &&
                p.find(first) != std::string::npos)
                logout = true;
        }
    EXPECT_TRUE(logout);

    // The session and its files are gone; every file left is named by a session still open.
    std::string store = sessions();
    EXPECT_EQ(store.find("(" + first + ")"), std::string::npos) << store;
    std::set<std::string> named;
    std::istringstream lines(store);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("FILE_", 0) == 0) named.insert(fs::path(line.substr(line.find('=') + 1)).filename().string());
    EXPECT_FALSE(named.empty()) << store;
    for (const auto &f : fs::directory_iterator(web->dir() + "/run/tmp"))
        EXPECT_TRUE(named.count(f.path().filename().string())) << f.path() << " is no session's file";

    // Screenshots of the pages the issue names, tidy on every page, no bare error number.
    browserwalks::expectShots(out, {"start", "options", "error", "error-on-previous-page", "message", "bye"});
    int pages = 0;
    for (const auto &f : fs::directory_iterator(out + "/pages")) {
        ++pages;
        Outcome tidy = run({"tidy", "-errors", "-quiet", f.path().string()});
        EXPECT_EQ(tidy.status == 0 || tidy.status == 1, true) << f.path() << tidy.out;
        std::string page = readFile(f.path().string());
        std::string visible = std::regex_replace(page, std::regex("<[^>]*>"), " ");
        EXPECT_FALSE(std::regex_search(visible, std::regex("-[0-9]{2,3}\\b"))) << f.path() << visible;
    }
    EXPECT_GE(pages, 15);
}

// A loopback port free at the moment.
int freePort() { return TEST_FreePort(); } // below the ephemeral range, reserved for this process

// What the README tells: `make run` (scripts/run-demo) also starts lighttpd with Lectern and
// prints the catalogue's address, which shows the start page; lighttpd ends with Server.
TEST(MakeRun, StartsTheWebCatalogue) {
    std::string rt = fs::temp_directory_path().string() + "/kvrun-lectern-" + std::to_string(getpid());
    fs::remove_all(rt);
    std::string server = KV_SERVER_PROGRAM;
    std::string console = fs::path(server).parent_path().string() + "/../console/Console";
    std::string script =
        "coproc DEMO { exec env KV_RUNTIME='" + rt + "' KV_PORT=" + std::to_string(freePort()) +
        " KV_WEB_PORT=" + std::to_string(freePort()) + " '" + KV_SOURCE_DIR + "/scripts/run-demo' '" +
        server + "' '" + console + "' 2>&1; }\n"
        "pid=$DEMO_PID; url=\n"
        "while read -r -t 600 line <&\"${DEMO[0]}\"; do echo \"$line\"; "
        "case $line in *'web catalogue at '*) url=${line##* }; break;; esac; done\n"
        "[ -n \"$url\" ] || { kill $pid; exit 3; }\n"
        "curl -s --max-time 30 --retry 30 --retry-connrefused --retry-delay 1 \"$url\"\n"
        "kill -TERM $pid; wait $pid\n"
        "curl -s --max-time 5 \"$url\" > /dev/null && echo 'STILL SERVING'\n"
        "exit 0\n";
    Outcome r = run({"bash", "-c", script});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("run-demo: the web catalogue at http://127\\.0\\.0\\.1:[0-9]+/Lectern")))
        << r.out;
    EXPECT_NE(r.out.find("name=\"V1\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("STILL SERVING"), std::string::npos) << r.out;
    fs::remove_all(rt);
}

} // namespace
