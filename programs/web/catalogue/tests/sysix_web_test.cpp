// The system index lists behind lighttpd with the real Server on the demo pool: chromium
// (headless, through playwright-core) tries them as a new user would (tests/browser/sysix.js),
// once as the demo sets the tree view and once with one open node per level; tidy at every
// page. Screenshots and the pages stay in the build tree (sysix-pages/).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"

namespace fs = std::filesystem;
using namespace webharness;

TEST(SystemIndexWeb, InTheBrowser) {
    WebRuntime web;
    ASSERT_TRUE(web.start("kvsysixweb"));
    web.addProgram("Lectern", KV_LECTERN_PROGRAM);
    std::string cfg = readFile(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg");
    cfg = std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"), "\nPort = " + std::to_string(web.relay.port()));
    writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    fs::create_directories(web.dir() + "/run/tmp");
    ASSERT_TRUE(web.startWeb());
    std::string out = fs::absolute("sysix-pages").string();
    fs::remove_all(out);
    std::string script = std::string(KV_SOURCE_DIR) + "/programs/web/catalogue/tests/browser/sysix.js";
    ASSERT_TRUE(fs::exists(std::string(KV_SOURCE_DIR) + "/programs/web/catalogue/tests/browser/node_modules/playwright-core"))
        << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome walk = run({"node", script, web.url("/Lectern"), out, "walk"});
    EXPECT_EQ(walk.status, 0) << walk.out;
    EXPECT_EQ(walk.out.find("FAIL"), std::string::npos) << walk.out;
    // One open node per level.
    writeFile(web.dir() + "/etc/lectern.cfg",
              std::regex_replace(cfg, std::regex("\nSingleNodePerLevel *= *N"), "\nSingleNodePerLevel = Y"));
    Outcome single = run({"node", script, web.url("/Lectern"), out, "single"});
    EXPECT_EQ(single.status, 0) << single.out;
    EXPECT_EQ(single.out.find("FAIL"), std::string::npos) << single.out;
    for (const char *name : {"list", "open-tree", "full-display", "single-node"})
        EXPECT_TRUE(fs::exists(out + "/" + name + ".png")) << name;
    int pages = 0;
    for (const auto &f : fs::directory_iterator(out + "/pages")) {
        ++pages;
        Outcome tidy = run({"tidy", "-errors", "-quiet", f.path().string()});
        EXPECT_EQ(tidy.status == 0 || tidy.status == 1, true) << f.path() << tidy.out;
    }
    EXPECT_GE(pages, 20);
    web.stop();
}
