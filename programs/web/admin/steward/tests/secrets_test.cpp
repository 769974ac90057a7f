// No page or file command of Steward shows a secret: under lighttpd with the real Server on the
// demo pool, the user tables, the key file, the session stores and the files their sessions
// name are refused by FILE_GET, FILE_PUT, FILE_VIEW and the directory list, by name, through
// "..", through links and by absolute paths; the server configuration comes with its passwords
// masked, and stored back as it came it keeps them. A request past the bound of its pairs is
// refused with the error page, the session untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"

namespace {

webharness::WebRuntime *web = nullptr;
std::string session;
std::string formToken;

std::string post(const std::vector<std::string> &pairs) { return stewardpages::post(session, formToken, pairs); }

class Secrets : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("steward_secrets_"));
        web->addProgram("Steward", KV_STEWARD_PROGRAM);
        std::filesystem::create_directories(web->dir() + "/run/tmp");
        std::filesystem::create_directories(web->dir() + "/run/print");
        const std::string server = web->demo.dir();
        for (const char *d : {"/run/print", "/run/tmp", "/run/backup"}) std::filesystem::create_directories(server + d);
        // Server's side: its key file, a session store whose session names a file of its own,
        // and links in the print folder to what holds secrets.
        webharness::writeFile(server + "/etc/steward.key", "server key of 32 bytes..........");
        webharness::writeFile(server + "/run/tmp/ABCDEFGHIJKL.TMP", "stored request ADMPASS=x\n");
        webharness::writeFile(server + "/run/tmp/MNOPQRSTUVWX.TMP", "a print file\n");
        webharness::writeFile(server + "/run/sessions.log",
                              "\n(ABCDEFGHIJKLMNOPQRST)\nADMPASS=sealed\nFILE_CGI=../run/tmp/ABCDEFGHIJKL.TMP\n");
        symlink("../../tables/users.tab", (server + "/run/print/users.txt").c_str());
        symlink("../../etc/steward.key", (server + "/run/print/key.txt").c_str());
        symlink("../../tables/farlink_users.tab", (server + "/run/print/gateway.txt").c_str());
        ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "secrets test key of 32 bytes....", session, formToken));
    }
    static void TearDownTestSuite() { stewardpages::stopWeb(web); }
};

TEST_F(Secrets, EveryFileHoldingSecretsIsRefusedByTheServersFileCommands) {
    const std::string server = web->demo.dir();
    const std::vector<std::string> paths = {
        "../tables/users.tab",
        "../tables/farlink_users.tab",
        "../etc/steward.key",
        "../run/sessions.log",
        "../run/tmp/ABCDEFGHIJKL.TMP",
        "../run/print/../../tables/users.tab",
        "../etc/../tables/farlink_users.tab",
        "../run/print/users.txt",
        "../run/print/key.txt",
        "../run/print/gateway.txt",
        server + "/etc/steward.key",
        server + "/tables/farlink_users.tab",
        server + "/run/sessions.log",
    };
    const std::string users = webharness::readFile(server + "/tables/users.tab");
    for (const std::string &path : paths) {
        std::string page = post({"CMD=FILE_GET", "PATH=" + path, "ISO=N"});
        EXPECT_NE(page.find("refused"), std::string::npos) << path << "\n" << page;
        for (const char *secret : {"ADMPASS=", "server key of", "Demo user table", "password hash"})
            EXPECT_EQ(page.find(secret), std::string::npos) << path;
        page = post({"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=" + path, "OVER=Y", "ISO=N", "TEXT=overwritten\n"});
        EXPECT_NE(page.find("refused"), std::string::npos) << path << "\n" << page;
    }
    EXPECT_EQ(webharness::readFile(server + "/tables/users.tab"), users);
    EXPECT_EQ(webharness::readFile(server + "/etc/steward.key"), "server key of 32 bytes..........");
    // A file of the temporary folder that no session names is fetched as before.
    std::string page = post({"CMD=FILE_GET", "PATH=../run/tmp/MNOPQRSTUVWX.TMP", "ISO=N"});
    EXPECT_NE(page.find("a print file"), std::string::npos) << page;
}

TEST_F(Secrets, TheDirectoryListLeavesOutTheSessionsFiles) {
    std::string page = post({"CMD=LIST_DIR", "DIR=Temp", "SUFFIX=TMP"});
    EXPECT_NE(page.find("MNOPQRSTUVWX.TMP"), std::string::npos) << page;
    EXPECT_EQ(page.find("ABCDEFGHIJKL.TMP"), std::string::npos) << page;
}

TEST_F(Secrets, TheConfigurationComesMaskedAndKeepsItsPasswordsWhenStoredBack) {
    const std::string config = web->demo.dir() + "/etc/korvella.cfg";
    const std::string before = webharness::readFile(config);
    ASSERT_NE(before.find("DEMO-ENVOY"), std::string::npos);
    std::string page = post({"CMD=FILE_GET", "PATH=../etc/korvella.cfg", "ISO=N"});
    EXPECT_EQ(page.find("DEMO-ENVOY"), std::string::npos) << page;
    EXPECT_NE(page.find("Password          = ********"), std::string::npos) << page;
    EXPECT_NE(page.find("MaxConns          = 200"), std::string::npos) << page;
    // The text as the page shows it, one setting changed, stored back.
    size_t open = page.find("<textarea");
    open = page.find('>', open) + 1;
    std::string text = page.substr(open, page.find("</textarea>", open) - open);
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    size_t idle = text.find("MaxIdle           = 300");
    ASSERT_NE(idle, std::string::npos) << text.substr(0, 500);
    text.replace(idle, 23, "MaxIdle           = 301");
    page = post({"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../etc/korvella.cfg", "OVER=Y", "ISO=N", "TEXT=" + text});
    EXPECT_NE(page.find("The file has been transferred."), std::string::npos) << page;
    std::string after = webharness::readFile(config);
    EXPECT_NE(after.find("MaxIdle           = 301"), std::string::npos);
    EXPECT_NE(after.find("Password          = DEMO-ENVOY"), std::string::npos) << after.substr(0, 3000);
    EXPECT_EQ(after.find("********"), std::string::npos) << after.substr(after.find("********") - 300, 400);
    webharness::writeFile(config, before);
}

TEST_F(Secrets, FileViewShowsNoSessionFileOfTheWebHost) {
    // Steward's own session store and a file its session names lie in folders for viewing.
    std::string store = webharness::readFile(web->dir() + "/run/sessions.log");
    ASSERT_NE(store.find("ADMPASS="), std::string::npos);
    webharness::writeFile(web->dir() + "/run/print/plain.txt", "plain\n");
    symlink("../sessions.log", (web->dir() + "/run/print/s.txt").c_str());
    for (const std::string &path : {std::string("../run/sessions.log"), std::string("../run/print/../sessions.log"),
                                    std::string("../run/print/s.txt"), web->dir() + "/run/sessions.log"}) {
        std::string page = post({"CMD=FILE_VIEW", "PATH=" + path});
        EXPECT_NE(page.find("The file cannot be shown ("), std::string::npos) << path << "\n" << page;
        EXPECT_EQ(page.find("ADMPASS"), std::string::npos) << path;
    }
    EXPECT_NE(post({"CMD=FILE_VIEW", "PATH=../run/print/plain.txt"}).find("plain"), std::string::npos);
}

// Of the folder the reports lie in, FILE_VIEW shows the reports alone (the batch log, the job
// protocols, the job and server logs with their older copies): the request log with its
// session ids, the pools and journals, the web server's configuration and the backups are
// refused; a configuration's dated backup is not shown with its password.
TEST_F(Secrets, FileViewShowsTheReportsOfTheRunFolderOnly) {
    const std::string run = web->dir() + "/run/";
    std::filesystem::create_directories(run + "backup");
    const std::string dated = "backup/korvella.cfg270101";
    for (const std::string &name : {"request.log", "request.log.1", "lib", "lib.jnl", "lighttpd.conf",
                                    "util.log", "util.log.2", "prot.0007", "job.log", "server.log", "util.log.x"})
        webharness::writeFile(run + name, "contents of " + name + " ;WWW;ABCDEFGHIJKLMNOPQRST\n");
    webharness::writeFile(run + dated, "(XService)\nPassword = DEMO-ADMIN\n");
    const struct {
        std::string name;
        bool shown;
    } rows[] = {{"request.log", false}, {"request.log.1", false}, {"lib", false}, {"lib.jnl", false},
                {"lighttpd.conf", false}, {dated, false}, {"util.log.x", false}, {"util.log", true},
                {"util.log.2", true}, {"prot.0007", true}, {"job.log", true}, {"server.log", true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::string page = post({"CMD=FILE_VIEW", "PATH=../run/" + r.name});
        EXPECT_EQ(page.find("contents of " + r.name) != std::string::npos, r.shown) << page;
        EXPECT_EQ(page.find("The file cannot be shown (") != std::string::npos, !r.shown) << page;
        EXPECT_EQ(page.find("DEMO-ADMIN"), std::string::npos);
    }
}

TEST_F(Secrets, ARequestPastThePairBoundIsRefusedAndTheSessionUntouched) {
    const std::string store = web->dir() + "/run/sessions.log";
    auto section = [&]() {
        std::string text = webharness::readFile(store);
        std::string id = session.substr(session.size() - 26, 20);
        size_t at = text.find("(" + id + ")");
        return at == std::string::npos ? std::string("<none>") : text.substr(at, text.find("\n(", at + 1) - at);
    };
    const std::string before = section();
    ASSERT_NE(before.find("TRANSACTION="), std::string::npos) << before;
    // 5,001 pairs, the language change among them.
    std::string body = "CMD=LANGUAGE&NAME=GER&FORMTOKEN=" + formToken;
    for (int i = 0; i < 4998; ++i) body += "&P" + std::to_string(i) + "=x";
    std::string page = webharness::curl({"--data-binary", body, session});
    EXPECT_NE(page.find("The request is too large for this service"), std::string::npos) << page.substr(0, 3000);
    EXPECT_NE(page.find("5001 pairs (5000)"), std::string::npos) << page.substr(0, 3000);
    EXPECT_EQ(stewardpages::tidyErrors(page), "");
    EXPECT_EQ(section(), before);
    // One pair fewer is served.
    body = body.substr(0, body.rfind('&'));
    page = webharness::curl({"--data-binary", body, session});
    EXPECT_EQ(page.find("The request is too large"), std::string::npos) << page.substr(0, 3000);
    EXPECT_NE(section().find("LANGUAGE=GER"), std::string::npos) << section();
    post({"CMD=LANGUAGE", "NAME=ENG"});
}

} // namespace
