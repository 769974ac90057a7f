// A patron's long lists through lighttpd with the real Server on the demo pool: 21 loans, holds
// and open orders more for patron 3 (loans of copies of the demo's title of 55 items) page from
// START 21, the first row of that page numbered 21 and linked to its entry. curl signs in by
// POST as the login form does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

// Loans of patron 3 on items 30 to 50, holds on 21 copies of that title and 21 open orders.
void entries(DemoRuntime &demo) {
    std::ofstream loans(demo.dir() + "/records/loans.txt", std::ios::app);
    std::ofstream holds(demo.dir() + "/records/holds.txt", std::ios::app);
    std::ofstream orders(demo.dir() + "/records/orders.txt", std::ios::app);
    for (int n = 0; n < 21; ++n) {
        loans << "\nITM    $L 0000000" << 30 + n << "\nBOR    $L 000000003\nSUB ZB\n100 A\n101 20261201\n103 20270115\n";
        holds << "\nBOR    $L 000000003\nBIB    $L 000000026\nSUB ZB\n100 S\nSEQ " << n + 1 << "\n";
        orders << "\nBIB 000000001\nSUB ZB\n103 SV\nBOR    $L 000000003\n";
    }
}

TEST(AccountLists, FromStart21) {
    WebRuntime web;
    ASSERT_TRUE(web.start("kvlists", entries));
    web.addProgram("Lectern", KV_LECTERN_PROGRAM);
    std::string cfg = readFile(std::string(KV_SOURCE_DIR) + "/demo/etc/lectern.cfg");
    cfg = std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"), "\nPort = " + std::to_string(web.relay.port()));
    writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    fs::create_directories(web.dir() + "/run/tmp");
    ASSERT_TRUE(web.startWeb());

    std::smatch m;
    std::string start = curl({web.url("/Lectern")});
    ASSERT_TRUE(std::regex_search(start, m, std::regex("/Lectern/([A-Z]{20})-[0-9]{5}"))) << start;
    std::string signedIn = curl({"-d", "USER=20001000000003&PASS=KW-SECRET", web.url("/Lectern/" + m[1].str() + "-00002/bor-verify")});
    ASSERT_TRUE(std::regex_search(signedIn, m, std::regex("/Lectern/([A-Z]{20})-[0-9]{5}"))) << signedIn;
    std::string session = m[1].str();

    struct List {
        const char *path, *detail; // the list and its rows' detail function
    } lists[] = {{"bor-loanlist", "bor-loandetail"}, {"bor-holdlist", "bor-holddetail"}, {"bor-orderlist", "bor-orderdetail"}};
    int step = 3;
    for (const List &l : lists) {
        char at[8];
        std::snprintf(at, sizeof at, "-%05d/", step++);
        std::string first = curl({web.url("/Lectern/" + session + at + l.path)});
        EXPECT_NE(first.find(std::string(l.path) + "?START=11\""), std::string::npos) << "a next page " << first;
        std::snprintf(at, sizeof at, "-%05d/", step++);
        std::string page = curl({web.url("/Lectern/" + session + at + l.path + "?START=21")});
        ASSERT_TRUE(std::regex_search(page, m, std::regex(std::string("<tr class=\"entry\"><td><a class=\"row\" href=\"[^\"]*") +
                                                            l.detail + "\\?[^\"]*NUM=([0-9]+)\">([^<]*)</a>")))
            << l.path << page;
        EXPECT_EQ(m[1].str(), "21") << l.path << " the first row of the page numbered 21";
        Outcome tidy = run({"tidy", "-errors", "-quiet"}, page);
        EXPECT_TRUE(tidy.status == 0 || tidy.status == 1) << l.path << tidy.out;
    }
    web.stop();
}

} // namespace
