// Printouts, feedback, the order form, profiles and the self-service station behind lighttpd
// with the real Server on the demo pool and an SMTP server on a loopback port (aiosmtpd):
// chromium (headless, through playwright-core) tries them as a patron would
// (tests/browser/printout.js), tidy at every page; the mails that arrive are read part by
// part. Screenshots and the pages stay in the build tree (printout-pages/).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/browser_walks.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "programs/web/catalogue/tests/smtp_peer.h"

namespace fs = std::filesystem;
using namespace webharness;

TEST(PrintoutWeb, InTheBrowser) {
    WebRuntime web;
    ASSERT_TRUE(web.start("kvprint"));
    web.addProgram("Lectern", KV_LECTERN_PROGRAM);
    fs::create_directories(web.dir() + "/run/tmp");
    mailpeer::SmtpPeer smtp(web.dir());
    ASSERT_GT(smtp.port, 0);
    std::string cfg = pageruns::demoConfig(web);
    cfg = std::regex_replace(cfg, std::regex("\nMail *= *[^\n]*"),
                             "\nMail = 127.0.0.1:" + std::to_string(smtp.port));
    // ValidUser missing reads as "Y".
    cfg = std::regex_replace(cfg, std::regex("\nValidUser *= *[^\n]*"), "\n");
    writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    ASSERT_TRUE(web.startWeb());
    std::string out = fs::absolute("printout-pages").string();
    fs::remove_all(out);
    std::string script =
        browserwalks::script("printout.js");
    ASSERT_TRUE(browserwalks::playwrightInstalled()) << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome browser = run({"node", script, web.url("/Lectern"), out});
    browserwalks::expectWalked(browser);

    // The profile run went to Server as its batch line, after the profile's GET.
    bool got = false, ran = false;
    for (const Relay::Connection &c : web.relay.connections())
        for (const std::string &f : frames(c.request)) {
            std::string p = payload(f);
            if (p.size() <= COM_ENVELOPE) continue;
            if (p.compare(COM_ENVELOPE, 5, "C9008") == 0 && p.find("GET") != std::string::npos)
                got = true;
            if (p.compare(COM_ENVELOPE, 5, "C9010") == 0 && p.find("SDI_RUN SELECT=") != std::string::npos)
                ran = got;
        }
    EXPECT_TRUE(ran) << "the SDI_RUN line after the profile's GET";

    // The mails in the order the script sent them.
    ASSERT_EQ(smtp.count(), 6) << browser.out;
    std::string list = smtp.mail(1), login = smtp.mail(2), full = smtp.mail(3),
                feedback = smtp.mail(4), basket = smtp.mail(5), order = smtp.mail(6);
    for (const std::string *m : {&list, &login, &full, &feedback, &basket, &order})
        EXPECT_NE(m->find("\"from\": \"library@demo.invalid\""), std::string::npos) << *m;
    // Three ticked entries: the cover as the body, the printout attached, types of their lines.
    EXPECT_NE(list.find("\"rcpt\": [\"reader@example.org\"]"), std::string::npos) << list;
    // The cover is "## - PLAIN", the demo's list format a page of its style sheet
    // ("## - HTML"), the record's XML left out.
    EXPECT_TRUE(std::regex_search(
        list,
        std::regex("\"parts\": \\[\\{\"body\": \"\\\\nMy reading list\\\\n\", \"cte\": \"7bit\", "
                   "\"filename\": \"\", \"type\": \"text/plain\"\\}, \\{\"body\": "
                   "\"[^\"]*<html>.*\"filename\": \"[A-Z]{12}\\.htm\", \"type\": \"text/html\"")))
        << list;
    EXPECT_NE(list.find("<li>"), std::string::npos) << list;
    EXPECT_EQ(list.find("<ENTRY>"), std::string::npos) << list;
    EXPECT_EQ(list.find("## - "), std::string::npos) << list;
    EXPECT_NE(login.find("The records you asked"), std::string::npos)
        << "no heading: the cover file: " << login;
    EXPECT_NE(full.find("One record"), std::string::npos) << full;
    EXPECT_NE(feedback.find("\"rcpt\": [\"library@demo.invalid\"]"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find("=== MESSAGE ===\\nMore maps, please."), std::string::npos) << feedback;
    EXPECT_NE(basket.find("My basket"), std::string::npos) << basket;
    EXPECT_NE(order.find("\"rcpt\": [\"library@demo.invalid\"]"), std::string::npos) << order;
    EXPECT_NE(order.find("id=\\\"slot1\\\">Ann Reader<"), std::string::npos) << order;
    EXPECT_NE(order.find("id=\\\"slot2\\\">first line second line<"), std::string::npos) << order;
    EXPECT_NE(order.find("\"type\": \"text/html\""), std::string::npos) << order;

    browserwalks::expectShots(out, {"list-mailed", "download", "login-before-mail", "feedback", "order-form", "order-sent",
          "profiles-empty", "self-service-item", "profile-new", "profiles", "self-service-lent",
          "download-pdf", "profile-run", "profile-deleted"});
    EXPECT_GE(browserwalks::tidyPages(out), 20);
    web.stop();
}
