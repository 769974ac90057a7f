// The login by the web server's own authentication: lighttpd's mod_auth guards one path
// (/LecternAuth, Lectern under a second name) with a password file the test makes; Lectern
// there takes REMOTE_USER as the patron only with [WebApp] RemoteUser "Y", and the real Server
// takes such a login without PIN only from the service user marked as the web front end (the
// demo's WEB; the test's copy gives it the circulation right as well, which alone would not
// do). curl
// checks the refusals, chromium (tests/browser/remote_user.js) the overview with the patron's
// picture; tidy on every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/browser_walks.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

constexpr const char *CARD = "20002000000001"; // the demo's account patron Zwart
constexpr const char *DOOR = "door-4711";       // her password in the web server's file

// The circulation right (permission 4) for the web service user WEB: in the user table, and
// in the pool's command that restates the users' rights.
void circulationRight(DemoRuntime &demo) {
    std::string path = demo.dir() + "/tables/users.tab";
    std::string table = readFile(path);
    size_t at = table.find("\nWEB       ");
    ASSERT_NE(at, std::string::npos);
    table[at + 1 + 15 + 3] = '1';
    writeFile(path, table);
    path = demo.dir() + "/scripts/demo_pool.cmd";
    std::string commands = readFile(path);
    at = commands.find("NAME=WEB GROUP=4 SUBLIB=ZB PERM=SEA+WWW");
    ASSERT_NE(at, std::string::npos);
    commands.replace(at, 39, "NAME=WEB GROUP=4 SUBLIB=ZB PERM=SEA+CIR+WWW");
    writeFile(path, commands);
}

class RemoteUser : public testing::Test {
protected:
    WebRuntime web;
    std::string cfg;
    void SetUp() override {
        ASSERT_TRUE(web.start("kvremote", circulationRight));
        web.addProgram("Lectern", KV_LECTERN_PROGRAM);
        web.addProgram("LecternAuth", KV_LECTERN_PROGRAM);
        cfg = readFile(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg");
        cfg = std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"), "\nPort = " + std::to_string(web.relay.port()));
        fs::create_directories(web.dir() + "/run/tmp");
        // The web server's users: the card numbers, one under a realm's name ("DEMO\card").
        writeFile(web.dir() + "/web-users.txt", std::string(CARD) + ":" + DOOR + "\nDEMO\\20001000000001:other-door\n");
        std::string guard = "auth.backend = \"plain\"\n"
                            "auth.backend.plain.userfile = \"" + web.dir() + "/web-users.txt\"\n"
                            "auth.require = ( \"/LecternAuth\" => ( \"method\" => \"basic\", \"realm\" => \"Demo Library\", "
                            "\"require\" => \"valid-user\" ) )\n";
        ASSERT_TRUE(web.startWeb({"mod_auth", "mod_authn_file"}, guard));
    }
    void TearDown() override { web.stop(); }
    void remoteUser(const char *value) {
        writeFile(web.dir() + "/etc/lectern.cfg",
                  std::regex_replace(cfg, std::regex("\nRemoteUser *= *[^\n]*"), std::string("\nRemoteUser = ") + value));
    }
    // The overview of a new session of the program (its start page first, which names the
    // session), with curl's further arguments.
    std::string overview(const std::string &program, std::vector<std::string> args) {
        std::vector<std::string> first = args;
        first.push_back(web.url("/" + program));
        std::smatch m;
        std::string start = curl(first);
        if (!std::regex_search(start, m, std::regex("/" + program + "/([A-Za-z0-9]+)-[0-9]{5}"))) return start;
        args.push_back(web.url("/" + program + "/" + m[1].str() + "-00002/bor-info"));
        return curl(args);
    }
    static bool loginForm(const std::string &page) { return page.find("name=\"PASS\"") != std::string::npos; }
};

TEST_F(RemoteUser, ThroughTheWebServersLogin) {
    remoteUser("Yes");
    // The guarded path: nobody without the web server's password.
    EXPECT_EQ(curl({"-o", "/dev/null", "-w", "%{http_code}", web.url("/LecternAuth/bor-info")}), "401");
    EXPECT_EQ(curl({"-o", "/dev/null", "-w", "%{http_code}", "-u", std::string(CARD) + ":wrong",
                    web.url("/LecternAuth/bor-info")}),
              "401");
    // Her card with the web server's password: her overview, no PIN asked.
    std::string page = overview("LecternAuth", {"-u", std::string(CARD) + ":" + DOOR});
    EXPECT_NE(page.find("Zwart"), std::string::npos) << page;
    EXPECT_FALSE(loginForm(page)) << page;
    EXPECT_NE(page.find("<span id=\"balance\">-23.50</span>"), std::string::npos) << page;
    // Her picture: a copy of Server's file under a random name, served by the web server.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex("src=\"/downloads/([A-Z]{12}\\.png)\""))) << page;
    EXPECT_EQ(curl({web.url("/downloads/" + m[1].str())}), readFile(std::string(KV_SOURCE_DIR) + "/demo/run/pictures/zwart.png"));
    // A realm's name before the card: its last component is the key.
    page = overview("LecternAuth", {"-u", "DEMO\\20001000000001:other-door"});
    EXPECT_NE(page.find("Smith"), std::string::npos) << page;
    EXPECT_FALSE(loginForm(page)) << page;
    EXPECT_EQ(page.find("patron-picture"), std::string::npos) << "no picture kept for him" << page;

    // The unguarded path: the web server authenticated nobody, so a REMOTE_USER a client might
    // try to send in a header is nobody's login.
    page = overview("Lectern", {"-H", std::string("Remote-User: ") + CARD, "-H", "Auth-Type: Basic"});
    EXPECT_TRUE(loginForm(page)) << page;

    // Without RemoteUser "Y" the web server's user is no patron: the login form.
    for (const char *setting : {"No", ""}) {
        remoteUser(setting);
        page = overview("LecternAuth", {"-u", std::string(CARD) + ":" + DOOR});
        EXPECT_TRUE(loginForm(page)) << setting << page;
        EXPECT_EQ(page.find("Zwart"), std::string::npos) << setting;
    }

    // Chromium answers the web server's challenge and sees her overview and loans.
    remoteUser("Yes");
    std::string out = fs::absolute("remote-user-pages").string();
    fs::remove_all(out);
    std::string script = browserwalks::script("remote_user.js");
    ASSERT_TRUE(browserwalks::playwrightInstalled()) << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome browser = run({"node", script, web.url("/LecternAuth"), CARD, DOOR, out});
    browserwalks::expectWalked(browser);
    EXPECT_TRUE(fs::exists(out + "/remote-user.png"));
    EXPECT_GE(browserwalks::tidyPages(out), 2);
}

} // namespace
