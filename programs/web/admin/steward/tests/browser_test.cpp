// Steward in chromium (playwright-core) through lighttpd with the real Server on the demo
// pool, as an administrator would use it: tests/browser/steward_walk.js walks the pages and
// leaves a screenshot of each in the build folder (steward-screens/).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"
#include "server/requests/wire/wire.h"

namespace {

TEST(StewardBrowser, AnAdministratorWalksThroughThePages) {
    const std::string script = KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/steward_walk.js";
    if (!std::filesystem::exists(KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/node_modules/playwright-core"))
        GTEST_FAIL() << "playwright-core is not installed (scripts/install-deps installs it)";
    webharness::WebRuntime web;
    ASSERT_TRUE(web.start("steward_browser_"));
    web.addProgram("Steward", KV_STEWARD_PROGRAM);
    // The web host's run folder is Server's: job protocols and print files lie where both look.
    std::filesystem::create_directory_symlink(web.demo.dir() + "/run", web.dir() + "/run");
    std::filesystem::create_directories(web.demo.dir() + "/run/backup");
    std::filesystem::create_directories(web.demo.dir() + "/run/save");
    // 45 titles of one word, for the walk to import: a search's set of more than one page.
    std::string titles;
    for (int i = 1; i <= 45; ++i)
        titles += "LDR  00000nam a2200000 a 4500\n24500$$aWalkabout number " + std::to_string(i) + ".\n\n";
    webharness::writeFile(web.demo.dir() + "/data/walk_titles.txt", titles);
    webharness::writeFile(web.demo.dir() + "/run/print/note.txt", "first line\n");
    webharness::writeFile(web.demo.dir() + "/run/print/letter.0001", "## - HTML\n<p id=\"letter\">A letter</p>\n");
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
    // The text changed in the browser was stored back by Server.
    EXPECT_EQ(webharness::readFile(web.demo.dir() + "/run/print/note.txt"), "first line\nadded in the browser\n");
    // The record changed in the editor, read back from Server as XML by the test's own client.
    WireClient client;
    ASSERT_TRUE(client.open(web.demo.port));
    WireLogin admin;
    admin.application = "WAD";
    admin.user = "SYS";
    admin.password = "DEMO-ADMIN";
    std::string body = WIRE_Pad("XGETREC IDN=2 TYPE=XML", 1000) + WIRE_Pad("", 100) + WIRE_Num(0, 9) +
                       WIRE_Num(0, 9) + WIRE_Num(0, 6) + WIRE_Num(10, 4) + WIRE_Num(0, 6);
    WireReply stored;
    ASSERT_TRUE(client.call(admin, WIRE_Header(admin, "C9010", "XGETREC") + body, stored));
    EXPECT_EQ(stored.header.error_code, 0);
    std::string record = stored.record();
    EXPECT_NE(record.find("<subfield code=\"a\">Edited in the browser</subfield>"), std::string::npos) << record;
    EXPECT_NE(record.find("<subfield code=\"c\">Walk Editor</subfield>"), std::string::npos) << record;
    // The configuration sent in the browser is the live file's; its backups were made.
    std::string live = webharness::readFile(web.config());
    EXPECT_TRUE(std::regex_search(live, std::regex("\nMaxPrintList *= *321\n"))) << live;
    EXPECT_TRUE(std::regex_search(live, std::regex("\nHoldAvail *= *N\n"))) << live;
    EXPECT_TRUE(std::regex_search(live, std::regex("\nTime *= *22:30\n"))) << live;
    int backups = 0;
    for (const auto &e : std::filesystem::directory_iterator(web.dir() + "/run/backup"))
        backups += e.path().filename().string().rfind("korvella.cfg", 0) == 0 ? 1 : 0;
    EXPECT_GE(backups, 1);
    std::string errors = webharness::readFile(web.dir() + "/cgi-stderr.log");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    web.stop();
}

} // namespace
