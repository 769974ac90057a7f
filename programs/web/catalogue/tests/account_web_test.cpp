// The patron's account and the basket behind lighttpd with the real Server on the demo pool:
// chromium (headless, through playwright-core) tries them as a patron would
// (tests/browser/account.js), tidy at every page. Screenshots and the pages stay in the build
// tree (account-pages/).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/browser_walks.h"
#include "programs/web/catalogue/tests/page_runs.h"

namespace fs = std::filesystem;
using namespace webharness;

TEST(AccountWeb, InTheBrowser) {
    WebRuntime web;
    ASSERT_TRUE(web.start("kvaccount"));
    web.addProgram("Lectern", KV_LECTERN_PROGRAM);
    std::string cfg = pageruns::demoConfig(web);
    // The walk keeps the basket on the patron's e-shelf between logins.
    cfg = std::regex_replace(cfg, std::regex("\neShelf *= *N"), "\neShelf = Y");
    writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    fs::create_directories(web.dir() + "/run/tmp");
    ASSERT_TRUE(web.startWeb());
    std::string out = fs::absolute("account-pages").string();
    fs::remove_all(out);
    std::string script = browserwalks::script("account.js");
    ASSERT_TRUE(browserwalks::playwrightInstalled()) << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome browser = run({"node", script, web.url("/Lectern"), out});
    browserwalks::expectWalked(browser);
    browserwalks::expectShots(out, {"login", "overview", "basket", "hold-form", "hold-placed", "hold-listed", "account", "loans", "loan-detail",
                             "renewed", "fees", "order-detail", "requests", "request-detail", "address", "pin-changed",
                             "basket-filled", "eshelf"});
    EXPECT_GE(browserwalks::tidyPages(out), 10);
    web.stop();
}
