// Steward in chromium (playwright-core) through lighttpd with the real Server on the demo pool
// against what a lesser user or another site's page would try: tests/browser/steward_safety.js
// stores markup through the code table page, logs DESK in, posts from another site and without
// the form token, and asks for a climbing path; the configuration and the print file are read
// back here unchanged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"

namespace {

TEST(StewardSafety, MarkupStaysTextAndNoLesserUserOrOtherSiteChangesAnything) {
    const std::string script = KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/steward_safety.js";
    if (!std::filesystem::exists(KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/node_modules/playwright-core"))
        GTEST_FAIL() << "playwright-core is not installed (scripts/install-deps installs it)";
    webharness::WebRuntime web;
    ASSERT_TRUE(web.start("steward_safety_"));
    web.addProgram("Steward", KV_STEWARD_PROGRAM);
    std::filesystem::create_directory_symlink(web.demo.dir() + "/run", web.dir() + "/run");
    std::filesystem::create_directories(web.demo.dir() + "/run/backup");
    std::filesystem::create_directories(web.demo.dir() + "/run/save");
    webharness::writeFile(web.demo.dir() + "/run/print/note.txt", "first line\n");
    std::string key = web.dir() + "/etc/steward.key";
    webharness::writeFile(key, std::string("steward safety walk key 32 bytes"));
    chmod(key.c_str(), 0600);
    ASSERT_TRUE(web.startWeb());
    const std::string config = webharness::readFile(web.config());
    webharness::Outcome o = webharness::run({"node", script, web.url("/Steward")});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.find("FAIL"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("ok the table restored"), std::string::npos) << o.out;
    EXPECT_EQ(webharness::readFile(web.config()), config);
    EXPECT_EQ(webharness::readFile(web.demo.dir() + "/run/print/note.txt"), "first line\n");
    std::string errors = webharness::readFile(web.dir() + "/cgi-stderr.log");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    web.stop();
}

} // namespace
