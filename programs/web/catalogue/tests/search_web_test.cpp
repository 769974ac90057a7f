// The catalogue's searches behind lighttpd with the real Server on the demo pool, tried in
// chromium as a new user would (tests/browser/search.js): the demo gains fourteen titles of two
// years and one whose title and author hold markup, an author facet beside the year facet.
// Screenshots and the pages stay in the build tree (search-pages/); tidy reads every page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/browser_walks.h"
#include "programs/web/catalogue/tests/page_runs.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

// The titles the searches find: "Bindweed quillwort title 1" to 14 (odd years 2001, even 2002)
// and the title with markup.
void addTitles(DemoRuntime &demo) {
    std::ofstream bib(demo.dir() + "/records/bib.txt", std::ios::app);
    for (int i = 1; i <= 14; ++i)
        bib << "\n00000nam a2200000 a 4500\n"
            << "008 240101s2024    xx            000 0 eng d\n"
            << "100 1  $a Writer " << static_cast<char>('A' + i - 1) << "\n"
            << "245 10 $a Bindweed quillwort title " << i << "\n"
            << "264  1 $c " << (i % 2 == 0 ? "2002" : "2001") << "\n";
    bib << "\n00000nam a2200000 a 4500\n"
        << "008 240101s2024    xx            000 0 eng d\n"
        << "100 1  $a <script>alert(1)</script>, Ann\n"
        << "245 10 $a <script>alert(1)</script> quillwort \"><img src=x onerror=alert(2)>\n"
        << "264  1 $c 2024\n"
        << "856 40 $u javascript://%0Aalert(3)\n";
    bib.close();
    // The author facet: a sort form of the author index.
    std::ofstream(demo.dir() + "/dict/appl_form.ad", std::ios::app)
        << "\nFORM=SORT,NAME=AUT,POOL=L,FILE=BIB,TAG=SRTWEBAUT\n(SRTWEBAUT)\nTAG=100$a,LENG=40,TYPE=FXL\n";
    std::string config = demo.config();
    config = std::regex_replace(config, std::regex("\nIndex *= *YEA\n"), "\nIndex = YEA\nIndex = AUT\n");
    demo.writeConfig(config);
}

TEST(SearchWeb, InTheBrowser) {
    WebRuntime web;
    ASSERT_TRUE(web.start("kvsearch", addTitles));
    web.addProgram("Lectern", KV_LECTERN_PROGRAM);
    std::string cfg = pageruns::demoConfig(web);
    writeFile(web.dir() + "/etc/lectern.cfg", cfg);
    fs::create_directories(web.dir() + "/run/tmp");
    ASSERT_TRUE(web.startWeb());

    std::string out = fs::absolute("search-pages").string();
    fs::remove_all(out);
    std::string script = browserwalks::script("search.js");
    ASSERT_TRUE(browserwalks::playwrightInstalled()) << "playwright-core is not installed (scripts/install-deps installs it)";
    Outcome browser = run({"node", script, web.url("/Lectern"), out});
    browserwalks::expectWalked(browser);

    browserwalks::expectShots(out, {"form", "form-complex", "list", "history", "no-hits", "scan", "scan-entry", "scan-proposed", "full", "full-record", "items", "item-detail",
                             "selection", "auto-full", "items-serial", "items-volume-page2", "item-detail-serial",
                             "item-local", "items-sublib", "items-markup", "full-serial"});
    EXPECT_GE(browserwalks::tidyPages(out), 20);
    web.stop();
}

} // namespace
