// The system index lists behind lighttpd with the real Server on the demo pool: chromium
// (headless, through playwright-core) tries them as a new user would (tests/browser/sysix.js),
// once as the demo sets the tree view and once with one open node per level; tidy at every
// page. Screenshots and the pages stay in the build tree (sysix-pages/).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/browser_walks.h"
#include "programs/web/catalogue/tests/page_runs.h"

namespace fs = std::filesystem;
using namespace webharness;

TEST(SystemIndexWeb, InTheBrowser) {
    WebRuntime web;
    ASSERT_TRUE(web.start("kvsysixweb"));
    web.addProgram("Lectern", KV_LECTERN_PROGRAM);
    std::string cfg = pageruns::demoConfig(web);
    writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    fs::create_directories(web.dir() + "/run/tmp");
    ASSERT_TRUE(web.startWeb());
    std::string out = fs::absolute("sysix-pages").string();
    fs::remove_all(out);
    std::string script = browserwalks::script("sysix.js");
    ASSERT_TRUE(browserwalks::playwrightInstalled()) << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome walk = run({"node", script, web.url("/Lectern"), out, "walk"});
    browserwalks::expectWalked(walk);
    // One open node per level.
    writeFile(web.dir() + "/etc/lectern.cfg",
              std::regex_replace(cfg, std::regex("\nSingleNodePerLevel *= *N"), "\nSingleNodePerLevel = Y"));
    Outcome single = run({"node", script, web.url("/Lectern"), out, "single"});
    browserwalks::expectWalked(single);
    browserwalks::expectShots(out, {"list", "open-tree", "full-display", "single-node"});
    EXPECT_GE(browserwalks::tidyPages(out), 20);
    web.stop();
}
