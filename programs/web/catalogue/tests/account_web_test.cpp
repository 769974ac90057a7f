// The patron's account and the basket behind lighttpd with the real Server on the demo pool:
// chromium (headless, through playwright-core) tries them as a patron would
// (tests/browser/account.js), tidy at every page. Screenshots and the pages stay in the build
// tree (account-pages/).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"

namespace fs = std::filesystem;
using namespace webharness;

TEST(AccountWeb, InTheBrowser) {
    WebRuntime web;
    ASSERT_TRUE(web.start("kvaccount"));
    web.addProgram("Lectern", KV_LECTERN_PROGRAM);
    std::string cfg = readFile(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg");
    // The walk keeps the basket on the patron's e-shelf between logins.
    cfg = std::regex_replace(cfg, std::regex("\neShelf *= *N"), "\neShelf = Y");
    cfg = std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"), "\nPort = " + std::to_string(web.relay.port()));
    writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    fs::create_directories(web.dir() + "/run/tmp");
    ASSERT_TRUE(web.startWeb());
    std::string out = fs::absolute("account-pages").string();
    fs::remove_all(out);
    std::string script = std::string(KV_SOURCE_DIR) + "/programs/web/catalogue/tests/browser/account.js";
    ASSERT_TRUE(fs::exists(std::string(KV_SOURCE_DIR) + "/programs/web/catalogue/tests/browser/node_modules/playwright-core"))
        << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome browser = run({"node", script, web.url("/Lectern"), out});
    EXPECT_EQ(browser.status, 0) << browser.out;
    EXPECT_EQ(browser.out.find("FAIL"), std::string::npos) << browser.out;
    for (const char *name : {"login", "overview", "basket", "hold-form", "hold-placed", "hold-listed", "account", "loans", "loan-detail",
                             "renewed", "fees", "order-detail", "requests", "request-detail", "address", "pin-changed",
                             "basket-filled", "eshelf"})
        EXPECT_TRUE(fs::exists(out + "/" + name + ".png")) << name;
    int pages = 0;
    for (const auto &f : fs::directory_iterator(out + "/pages")) {
        ++pages;
        Outcome tidy = run({"tidy", "-errors", "-quiet", f.path().string()});
        EXPECT_EQ(tidy.status == 0 || tidy.status == 1, true) << f.path() << tidy.out;
    }
    EXPECT_GE(pages, 10);
    web.stop();
}
