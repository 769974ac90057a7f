// Lectern's pages run in the test's own process: each run sets up the CGI environment of one
// request against the demo's lectern.cfg, pointed at the fixture's relay (and at its mail server
// when it has one) with lines changed or added, and carries the session on.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace pageruns {

// A demo patron's card and PIN.
constexpr const char *kDemoCard = "20001000000001";

// The CGI environment of one GET request of the session id (a new session when empty) to the
// function path with the form input, and the pairs read from it.
inline void setRequest(const std::string &id, const std::string &path, const std::string &query) {
    setenv("REMOTE_ADDR", "127.0.0.1", 1);
    setenv("REQUEST_METHOD", "GET", 1);
    setenv("QUERY_STRING", query.c_str(), 1);
    setenv("PATH_INFO", ((id.empty() ? "/-" : "/" + id + "-00001") + path).c_str(), 1);
    if (id.empty())
        unsetenv("HTTP_COOKIE");
    else
        setenv("HTTP_COOKIE", ("KVSESSION=" + id).c_str(), 1);
    WWW_ReadPairs();
}

// The suite's runtime started under name with its run/tmp, and the working directory its bin;
// the directory before into oldCwd.
inline void startSuite(webharness::WebRuntime *&web, std::string &oldCwd, const char *name) {
    web = new webharness::WebRuntime;
    ASSERT_TRUE(web->start(name));
    std::filesystem::create_directories(web->dir() + "/run/tmp");
    char buf[4096];
    oldCwd = getcwd(buf, sizeof buf);
    ASSERT_EQ(chdir((web->dir() + "/bin").c_str()), 0);
}

// The bytes as lower-case hex digits.
inline std::string hex(const std::string &bytes) {
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// The hex text of a golden file of tests/golden: blanks, line ends and "#" comments left out.
inline std::string golden(const std::string &name) {
    std::string text = webharness::readFile(std::string(KV_SOURCE_DIR) + "/programs/web/catalogue/tests/golden/" + name);
    std::string out;
    bool comment = false;
    for (char c : text) {
        if (c == '#') comment = true;
        if (c == '\n') comment = false;
        if (!comment && std::isxdigit(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

// Back to oldCwd, and the suite's runtime stopped and dropped.
inline void stopSuite(webharness::WebRuntime *&web, const std::string &oldCwd) {
    EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    web->stop();
    delete web;
    web = nullptr;
}

// What the runs of a test leave: the session, the pairs, the content, the pages, Lectern's state
// and the configuration.
inline void endRuns() {
    LOG_Off();
    WWW_ClearPairs(nullptr);
    WWW_FreeContent(nullptr);
    WWW_FreePages(nullptr);
    PAC_Reset();
    PAR_FreeCfg();
}

// The demo's lectern.cfg with the Port of web's relay.
inline std::string demoConfig(webharness::WebRuntime &web) {
    std::string cfg = webharness::readFile(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg");
    return std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"),
                              "\nPort = " + std::to_string(web.relay.port()));
}

// The session and configuration of the runs before dropped, and lectern.cfg of web written as
// the demo's pointed at its relay with lines added at the end.
inline void newSession(webharness::WebRuntime &web, const std::string &lines) {
    LOG_Off();
    WWW_ClearPairs(nullptr);
    PAC_Reset();
    PAR_FreeCfg();
    webharness::writeFile(web.dir() + "/etc/lectern.cfg", demoConfig(web) + lines);
}

// A run of the session id (a new one when empty) to the function path with the form input on
// the lectern.cfg written: the run before freed, the configuration read, the session opened and
// its id into id, the relay's record of the run before cleared.
inline void openRun(webharness::WebRuntime &web, std::string &id, const std::string &path,
                    const std::string &input) {
    LOG_Off();
    WWW_ClearPairs(nullptr);
    WWW_FreeContent(nullptr);
    PAC_Reset();
    PAR_FreeCfg();
    EXPECT_EQ(PAR_Config("lectern.cfg"), 0);
    TXT_Lang("ENG");
    setRequest(id, path, input);
    ERR_Clear(nullptr);
    EXPECT_EQ(LOG_In(), 0);
    id = LOG_GetSessionId();
    G_PAC.refreshCount = 0;
    web.relay.clear();
}

// One run of the session (a new one when fresh) on cfg written as lectern.cfg: the run before
// freed, the configuration read, the request's pairs read (as from a POST body when post is
// set) and the session opened; the relay's record of the run before cleared.
inline void sessionRun(webharness::WebRuntime &web, const std::string &cfg, const std::string &path,
                       const std::string &query, bool fresh, bool post) {
    std::string id = fresh ? "" : LOG_GetSessionId();
    LOG_Off();
    WWW_ClearPairs(nullptr);
    WWW_FreeContent(nullptr);
    PAR_FreeCfg();
    if (fresh) PAC_Reset();
    webharness::writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    ASSERT_EQ(PAR_Config("lectern.cfg"), 0);
    TXT_Lang("ENG");
    setRequest(id, path, query);
    if (post) setenv("REQUEST_METHOD", "POST", 1);
    ERR_Clear(nullptr);
    ASSERT_EQ(LOG_In(), 0);
    G_PAC.refreshCount = 0;
    web.relay.clear();
}

class PageRuns : public testing::Test {
protected:
    // The suite's runtime the runs talk to.
    virtual webharness::WebRuntime &runtime() = 0;
    // The port the configuration's Mail names; 0 keeps the demo's line.
    virtual int mailPort() { return 0; }

    // Lines replacing the demo's own (key = value of any section) or added at the end.
    std::vector<std::pair<std::string, std::string>> change;
    std::string extra;

    void run(const std::string &path, const std::string &query = "", bool fresh = false,
             bool post = false) {
        webharness::WebRuntime &web = runtime();
        std::string cfg = demoConfig(web);
        if (mailPort() > 0)
            cfg = std::regex_replace(cfg, std::regex("\nMail *= *[^\n]*"),
                                     "\nMail = 127.0.0.1:" + std::to_string(mailPort()));
        for (const auto &[key, value] : change)
            cfg = std::regex_replace(cfg, std::regex("\n" + key + " *= *[^\n]*"),
                                     value.empty() ? "\n" : "\n" + key + " = " + value);
        sessionRun(web, cfg + extra, path, query, fresh, post);
    }
    void TearDown() override {
        endRuns();
        unsetenv("HTTP_COOKIE");
    }
    std::string page(int *rc) {
        testing::internal::CaptureStdout();
        *rc = PAC_Request();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    // The page of the run; its result into *rc when given.
    std::string call(const std::string &path, const std::string &query, int *rc = nullptr,
                     bool post = true) {
        run(path, query, false, post);
        int r = -1;
        std::string out = page(&r);
        if (rc != nullptr) *rc = r;
        return out;
    }
    void signIn(const std::string &card = kDemoCard, const std::string &pin = "JS-SECRET") {
        run("/bor-verify", "USER=" + card + "&PASS=" + pin, true, true);
        int rc = -1;
        page(&rc);
        ASSERT_GE(rc, 0) << ERR_Form("%O %T");
        ASSERT_GT(LOG_GetLong(WWW_LibPrefix("USERID")), 0);
    }
    // A list of the demo's records with entries 1 to 3 ticked.
    void tickThree() {
        int rc = -1;
        std::string out = call("/find-simple", "F1=WRD&V1=a*", &rc, false);
        ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
        for (int n = 1; n <= 3; ++n) {
            call("/short-select", "NUM=" + std::to_string(n) + "&MARK=on", &rc, false);
            ASSERT_GE(rc, 0) << ERR_Form("%O %T");
        }
    }
};

} // namespace pageruns
