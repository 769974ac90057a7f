// The basket in the test's own process with a CGI environment, through the recording relay to
// the real Server on the demo pool: the file's bytes against golden files, storing, the checks
// of the form's values, deletion and clearing, the paged display with the lines Server sends,
// and the e-shelf of a logged-in patron (stored with every change, merged at login).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/basket.h"
#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

using pageruns::golden;
using pageruns::hex;

int getC9018(int32_t &left, char *&cursor, C9018Message *m) { return IFC_GetC9018(left, cursor, m); }

class Basket : public testing::Test {
protected:
    static WebRuntime *web;
    static std::string oldCwd;
    static void SetUpTestSuite() { pageruns::startSuite(web, oldCwd, "kvbasket"); }
    static void TearDownTestSuite() { pageruns::stopSuite(web, oldCwd); }
    std::string extra;
    // A run of the session (a new one when fresh) with the function path and the form's pairs.
    void run(const std::string &path, const std::string &query = "", bool fresh = false) {
        pageruns::sessionRun(*web, pageruns::demoConfig(*web) + extra, path, query, fresh, false);
    }
    void TearDown() override {
        pageruns::endRuns();
        unsetenv("HTTP_COOKIE");
    }
    // The handler's page and result.
    template <typename F>
    std::string page(F handler, int *rc) {
        testing::internal::CaptureStdout();
        *rc = handler();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    std::string file() { return LOG_GetString("FILE_COLL"); }
    std::vector<C9018Message> shelves() {
        std::vector<C9018Message> out;
        for (const Relay::Connection &c : web->relay.connections())
            for (const std::string &f : frames(c.request)) {
                std::string p = payload(f);
                if (p.size() <= COM_ENVELOPE || p.compare(COM_ENVELOPE, 5, "C9018") != 0) continue;
                std::string record = p.substr(COM_ENVELOPE);
                C9018Message m;
                IFC_IniC9018(&m);
                char *cursor = record.data();
                int32_t left = static_cast<int32_t>(record.size());
                getC9018(left, cursor, &m);
                out.push_back(m);
            }
        return out;
    }
};
WebRuntime *Basket::web = nullptr;
std::string Basket::oldCwd;

// Two stores make the golden file: the base cut to 5, the note cut to 200, zero padding; the
// same record again changes nothing (163); the first item deleted leaves the second.
TEST_F(Basket, FileBytes) {
    run("/basket-store", "BASE=L-BIBXY&IDN=2&NOTE=" + std::string(250, 'n'), true);
    int rc = -1;
    std::string out = page(BASKET_AddOne, &rc);
    ASSERT_EQ(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("The record has been put in your basket."), std::string::npos) << out;
    std::string path = file();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::canonical(path).parent_path(), fs::canonical(web->dir() + "/run/tmp")) << path;
    run("/basket-store", "BASE=L-BIB&IDN=3");
    ASSERT_EQ(BASKET_AddOne(), 0);
    EXPECT_EQ(hex(readFile(path)), golden("basket_two.hex"));
    run("/basket-store", "BASE=L-BIB&IDN=3&NOTE=again");
    out = page(BASKET_AddOne, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("The record is in your basket already."), std::string::npos) << out;
    EXPECT_EQ(hex(readFile(path)), golden("basket_two.hex"));
    run("/basket-delete", "NUM=1");
    out = page(BASKET_DeleteOne, &rc);
    EXPECT_EQ(rc, 0) << ERR_Form("%O %T");
    EXPECT_EQ(hex(readFile(path)), golden("basket_one.hex"));
    EXPECT_TRUE(web->relay.connections().size() >= 1u); // the display's lines from Server
}

// The form's values and the positions: a table of refusals, a store that names another base, a
// delete beyond the end, the only item deleted, clearing.
TEST_F(Basket, ChecksAndDeletion) {
    run("/basket-store", "", true);
    struct Case {
        const char *query;
        int (*handler)();
        int code;
        const char *text;
    } cases[] = {
        {"BASE=L-BIB&IDN=0", BASKET_AddOne, -105, "IDN"},
        {"BASE=L-BIB&IDN=x2", BASKET_AddOne, -105, "IDN"},
        {"IDN=2", BASKET_AddOne, -105, "BASE"},
        {"NUM=0", BASKET_DeleteOne, -105, ""},
        {"NUM=1", BASKET_DeleteOne, -153, ""},  // no basket yet
        {"", BASKET_Clear, 146, ""},
        {"", BASKET_Mail, -105, "FORMAT"},
    };
    for (const Case &c : cases) {
        run("/x", c.query);
        EXPECT_EQ(c.handler(), c.code) << c.query;
        EXPECT_STREQ(ERR_Form("%v"), c.text) << c.query;
        EXPECT_EQ(file(), "") << c.query;
    }
    run("/basket-store", "BASE=L-BIB&IDN=2");
    ASSERT_EQ(BASKET_AddOne(), 0);
    run("/basket-store", "BASE=ABC&IDN=2");
    ASSERT_EQ(BASKET_AddOne(), 0);
    std::vector<BasketItem> items;
    ASSERT_EQ(BASKET_Load(items), 0);
    ASSERT_EQ(items.size(), 2u); // the same number from another base is another item
    std::string path = file();
    std::string before = readFile(path);
    run("/basket-delete", "NUM=7");
    int rc = -1;
    std::string out = page(BASKET_DeleteOne, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(readFile(path), before);
    EXPECT_NE(out.find("id=\"basket-count\">2<"), std::string::npos) << out;
    run("/basket-delete", "NUM=2");
    ASSERT_EQ(page(BASKET_DeleteOne, &rc).empty(), false);
    run("/basket-delete", "NUM=1");
    out = page(BASKET_DeleteOne, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(file(), "");
    EXPECT_NE(out.find("id=\"basket-count\">0<"), std::string::npos) << out;
    EXPECT_EQ(out.find("class=\"entry\""), std::string::npos) << out;

    run("/basket-store", "BASE=L-BIB&IDN=3");
    ASSERT_EQ(BASKET_AddOne(), 0);
    path = file();
    run("/basket-clear");
    out = page(BASKET_Clear, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(file(), "");
    EXPECT_NE(out.find("Your basket has been emptied."), std::string::npos) << out;
}

// The display: the rows of the page's items with Server's lines, the position's delete link,
// the note escaped; a next button with one item more than the page holds, none with as many.
TEST_F(Basket, Display) {
    extra = "\n(WebApp)\nCookies = no\n";
    run("/basket-store", "BASE=L-BIB&IDN=2&NOTE=%3Cb%3Emine%3C%2Fb%3E", true);
    ASSERT_EQ(BASKET_AddOne(), 0);
    run("/basket-display");
    int rc = -1;
    std::string out = page(BASKET_Display, &rc);
    ASSERT_EQ(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("basket-delete?NUM=1"), std::string::npos) << out;
    EXPECT_NE(out.find("&lt;b&gt;mine&lt;/b&gt;"), std::string::npos) << out;
    EXPECT_EQ(out.find("<b>mine"), std::string::npos) << out;
    std::vector<BasketItem> items;
    ASSERT_EQ(BASKET_Load(items), 0);
    for (int32_t n = 3; static_cast<long>(items.size()) < G_PAC.shortLines; ++n) {
        BasketItem item{};
        item.number = n;
        std::snprintf(item.base, sizeof item.base, "L-BIB");
        BASKET_AddEntry(items, item);
    }
    ASSERT_EQ(BASKET_Save(file(), items), 0);
    run("/basket-display");
    out = page(BASKET_Display, &rc);
    EXPECT_EQ(out.find("Next</a>"), std::string::npos) << out;
    BasketItem more{};
    more.number = 999;
    std::snprintf(more.base, sizeof more.base, "L-BIB");
    items.push_back(more);
    ASSERT_EQ(BASKET_Save(file(), items), 0);
    run("/basket-display");
    out = page(BASKET_Display, &rc);
    EXPECT_NE(out.find("Next</a>"), std::string::npos) << out;
}

// The e-shelf: nothing sent with eShelf "N"; logged in with it on, the first store sends PUT
// with one item; a login with an e-shelf of three of which one is in the basket appends the two
// others in e-shelf order and stores the merged basket again.
TEST_F(Basket, EShelf) {
    run("/basket-store", "BASE=L-BIB&IDN=2", true);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form("%O %T");
    web->relay.clear();
    ASSERT_EQ(BASKET_AddOne(), 0);
    EXPECT_TRUE(shelves().empty());

    extra = "\n(Permissions)\neShelf = Y\n";
    run("/basket-store", "BASE=L-BIB&IDN=4", true);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form("%O %T");
    std::vector<BasketItem> none;
    ASSERT_EQ(DBA_C9018(&none, 1), 0);
    web->relay.clear();
    ASSERT_EQ(BASKET_AddOne(), 0);
    std::vector<C9018Message> sent = shelves();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sent[0].header.action, "PUT");
    EXPECT_EQ(sent[0].no_eshelf, 1);
    EXPECT_EQ(sent[0].eshelf[0].idnr, 4);

    std::vector<BasketItem> shelf(3);
    for (int i = 0; i < 3; ++i) std::snprintf(shelf[static_cast<size_t>(i)].base, 6, "L-BIB");
    shelf[0].number = 5;
    shelf[1].number = 2;
    shelf[2].number = 3;
    ASSERT_EQ(DBA_C9018(&shelf, 1), 0);
    run("/basket-store", "BASE=L-BIB&IDN=2", true); // a new session: its basket holds 2
    ASSERT_EQ(BASKET_AddOne(), 0);
    ASSERT_EQ(DBA_C0106("20001000000001", "JS-SECRET", 1), 0) << ERR_Form("%O %T");
    std::vector<BasketItem> items;
    ASSERT_EQ(BASKET_Load(items), 0);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].number, 2);
    EXPECT_EQ(items[1].number, 5);
    EXPECT_EQ(items[2].number, 3);
    std::vector<BasketItem> back;
    ASSERT_EQ(DBA_C9018(&back, 0), 0);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].number, 5);
}

// The demo's e-shelf of its account patron (imported with its entries' record links): her
// login brings titles 3 and 5 into an empty basket, in the e-shelf's order.
TEST_F(Basket, TheDemosEShelf) {
    extra = "\n(Permissions)\neShelf = Y\n";
    run("/basket-display", "", true);
    ASSERT_EQ(DBA_C0106("20002000000001", "ML-SECRET", 1), 0) << ERR_Form("%O %T");
    std::vector<BasketItem> items;
    ASSERT_EQ(BASKET_Load(items), 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].number, 3);
    EXPECT_EQ(items[1].number, 5);
    EXPECT_STREQ(items[0].base, "L-BIB");
}

} // namespace

namespace {

// The ticked entries of a short list go into the basket ("/short-basket", the selection's
// record numbers from Server): 162, each once (163 when all are there already); without ticks
// message 161 and no basket.
TEST_F(Basket, TickedEntries) {
    auto request = [this](const std::string &path, const std::string &query, bool fresh = false) {
        run(path, query, fresh);
        int rc = -1;
        std::string out = page(PAC_Request, &rc);
        EXPECT_GE(rc, 0) << path << ERR_Form("%O %T");
        if (rc >= 0 && G_PAC.refreshCount == 0) PAC_SaveCGI(nullptr);
        return out;
    };
    request("/find-simple", "F1=WRD&V1=computer", true);
    std::string out = request("/short-basket", "");
    EXPECT_NE(out.find("Please tick at least one entry"), std::string::npos) << out;
    EXPECT_STREQ(file().c_str(), "");
    request("/short-select", "NUM=1&MARK=on");
    request("/short-select", "NUM=2&MARK=on");
    out = request("/short-basket", "");
    EXPECT_NE(out.find("The record has been put in your basket."), std::string::npos) << out;
    std::vector<BasketItem> items;
    ASSERT_EQ(BASKET_Load(items), 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].number, items[1].number);
    for (const BasketItem &item : items) EXPECT_STREQ(item.base, "L-BIB");
    out = request("/short-basket", "");
    EXPECT_NE(out.find("The record is in your basket already."), std::string::npos) << out;
    items.clear();
    ASSERT_EQ(BASKET_Load(items), 0);
    EXPECT_EQ(items.size(), 2u);
}

} // namespace
