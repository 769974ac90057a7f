// Steward in chromium (playwright-core) through lighttpd with the real Server on the demo
// pool, as an administrator would use it: tests/browser/steward_walk.js walks the pages and
// leaves a screenshot of each in the build folder (steward-screens/).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"

namespace {

TEST(StewardBrowser, AnAdministratorWalksThroughThePages) {
    const std::string script = KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/steward_walk.js";
    if (!std::filesystem::exists(KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/node_modules/playwright-core"))
        GTEST_FAIL() << "playwright-core is not installed (scripts/install-deps installs it)";
    webharness::WebRuntime web;
    ASSERT_TRUE(web.start("steward_browser_"));
    web.addProgram("Steward", KV_STEWARD_PROGRAM);
    std::filesystem::create_directories(web.dir() + "/run");
    std::string key = web.dir() + "/etc/steward.key";
    webharness::writeFile(key, std::string("steward browser walk key 32 byte"));
    chmod(key.c_str(), 0600);
    ASSERT_TRUE(web.startWeb());
    const std::string shots = KV_BINARY_DIR "/steward-screens";
    std::filesystem::create_directories(shots);
    webharness::Outcome o = webharness::run({"node", script, web.url("/Steward"), shots});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.find("FAIL"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("ok logout shows Index"), std::string::npos) << o.out;
    std::string errors = webharness::readFile(web.dir() + "/cgi-stderr.log");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    web.stop();
}

} // namespace
