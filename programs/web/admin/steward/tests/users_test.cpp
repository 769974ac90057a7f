// Steward's user page and the patrons' profile pages under lighttpd with the real Server on
// this test's own copy of the demo pool (users shown, changed, added and deleted and read back;
// a patron's profiles listed by barcode, shown, changed, saved as new and deleted), the commands
// as the recording relay saw them; against a scripted server the reply readers (a permission
// list with an unknown code, a profile of more than 19 lines, a list row without a number);
// tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"

namespace {

using webharness::curl;
using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

webharness::WebRuntime *web = nullptr;
std::string session, formToken;

std::string post(const std::vector<std::string> &pairs) { return stewardpages::post(session, formToken, pairs); }

std::vector<std::string> sent(const char *command) { return stewardpages::sentStarting(*web, command); }

// The codes whose check boxes (of the permissions, PERM, or of both lists) the user page shows
// checked.
std::set<std::string> checked(const std::string &page, bool permOnly = false) {
    std::set<std::string> codes;
    static const std::regex both("name=\"(?:PERM|FUNC)\" value=\"([A-Z0-9]{3})\" CHECKED");
    static const std::regex perm("name=\"PERM\" value=\"([A-Z0-9]{3})\" CHECKED");
    const std::regex &box = permOnly ? perm : both;
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it) codes.insert((*it)[1]);
    return codes;
}

using stewardpages::windowLine;

// A scripted server: each C9010 answered with the data; the command lines it was sent.
struct Scripted {
    std::string data;
    std::vector<std::string> lines;
    std::vector<std::string> sentData; // the request lines of each request
    std::mutex mutex;
    webharness::StandIn peer{[this](int fd) { serve(fd); }};

    void serve(int fd) {
        std::string frame;
        if (!webharness::readFrame(fd, frame)) return;
        stewardpages::Request request(webharness::payload(frame));
        if (request.read) {
            std::lock_guard<std::mutex> hold(mutex);
            if (!stewardpages::adminCheck(request.cmdline())) {
                lines.push_back(request.cmdline());
                sentData.push_back(request.data());
            }
        }
        stewardpages::sendAnswer(fd, *stewardpages::newAnswer(), data);
    }
};

class StewardUsers : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("steward_users_"));
        web->addProgram("Steward", KV_STEWARD_PROGRAM);
        std::filesystem::create_directories(web->dir() + "/run");
        ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "users test key of 32 bytes......", session, formToken));
    }
    static void TearDownTestSuite() {
        stewardpages::stopWeb(web);
    }
};

TEST_F(StewardUsers, UsersAreShownChangedAddedAndDeleted) {
    // The page alone lists the users.
    std::string page = curl({session + "?CMD=MAINT_USER"});
    EXPECT_EQ(tidyErrors(page), "") << page;
    EXPECT_NE(page.find("<option value=\"DESK\">"), std::string::npos) << page;

    // A demo user shown with its boxes; without POOL the pool parameter goes empty.
    web->relay.clear();
    page = post({"CMD=MAINT_USER", "NAME=", "NAME=DESK", "GET=Show"});
    EXPECT_EQ(sent("USER_"), (std::vector<std::string>{"USER_INFO POOL=\"\" NAME=\"DESK\" LANGUAGE=\"ENG\""}));
    EXPECT_NE(page.find("id=\"newname\" name=\"NAME\" size=\"10\" value=\"DESK\""), std::string::npos) << page;
    page = post({"CMD=MAINT_USER", "NAME=DESK", "POOL=L", "GET=Show"});
    EXPECT_EQ(checked(page).count("CIR"), 1u) << page;
    EXPECT_EQ(checked(page).count("ADM"), 0u) << page;

    // A user added, changed with PERM ADM and CAT (sent "+ADM+CAT", read back checked in
    // slots 10 and 12), the areas of slots 15 and 16 by their codes FRL and PRV, deleted.
    web->relay.clear();
    page = post({"CMD=MAINT_USER", "NAME=WALKER", "POOL=L", "GROUP=05", "PERM=SEA", "ADD=Add"});
    std::vector<std::string> users = sent("USER_");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].rfind("USER_ADD POOL=\"L\" NAME=\"WALKER\" GROUP=\"05\" PERM=\"+SEA\"", 0), 0u) << users[0];
    EXPECT_EQ(users[1].rfind("USER_INFO POOL=\"L\" NAME=\"WALKER\"", 0), 0u) << users[1];
    EXPECT_EQ(checked(page), (std::set<std::string>{"SEA"})) << page;
    web->relay.clear();
    page = post({"CMD=MAINT_USER", "NAME=WALKER", "POOL=L", "PERM=ADM", "PERM=CAT", "UPDATE=Change"});
    users = sent("USER_");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_NE(users[0].find("PERM=\"+ADM+CAT\""), std::string::npos) << users[0];
    EXPECT_EQ(users[1].rfind("USER_INFO", 0), 0u) << users[1];
    EXPECT_EQ(checked(page, true), (std::set<std::string>{"ADM", "CAT"})) << page;
    EXPECT_NE(page.find("id=\"perm_adm\" name=\"PERM\" value=\"ADM\" CHECKED"), std::string::npos) << page;
    page = post({"CMD=MAINT_USER", "NAME=WALKER", "POOL=L", "PERM=FRL", "PERM=PRV", "UPDATE=Change"});
    EXPECT_EQ(checked(page, true), (std::set<std::string>{"FRL", "PRV"})) << page;
    // The form as the page fills it (its pool too): the profile alone goes by its own button,
    // the user stays; Delete removes the user, and the page says what went.
    web->relay.clear();
    page = post({"CMD=MAINT_USER", "NAME=WALKER", "POOL=L", "DELPROFILE=Delete the pool profile only"});
    EXPECT_EQ(sent("USER_DEL"), (std::vector<std::string>{"USER_DEL POOL=\"L\" NAME=\"WALKER\" LANGUAGE=\"ENG\""}));
    EXPECT_NE(page.find("The profile of user WALKER in pool L has been deleted; the user stays."),
              std::string::npos) << page;
    EXPECT_NE(page.find("<option value=\"WALKER\">"), std::string::npos) << "the user stays";
    page = post({"CMD=MAINT_USER", "NAME=WALKER", "DELPROFILE=Delete the pool profile only"});
    EXPECT_NE(page.find("<h1>Error</h1>"), std::string::npos) << "the profile's pool is needed";
    web->relay.clear();
    page = post({"CMD=MAINT_USER", "NAME=WALKER", "POOL=L", "DELETE=Delete the user"});
    EXPECT_EQ(page.find("<h1>Error</h1>"), std::string::npos) << page;
    EXPECT_EQ(sent("USER_DEL"), (std::vector<std::string>{"USER_DEL POOL=\"\" NAME=\"WALKER\" LANGUAGE=\"ENG\""}));
    EXPECT_NE(page.find("The user WALKER has been deleted."), std::string::npos) << page;
    EXPECT_EQ(page.find("The command has been run."), std::string::npos) << page;
    EXPECT_EQ(page.find("<option value=\"WALKER\">"), std::string::npos) << page;
    page = curl({session + "?CMD=MAINT_USER"});
    EXPECT_EQ(page.find("<option value=\"WALKER\">"), std::string::npos) << page;
    // A change by GET is refused and sends nothing.
    web->relay.clear();
    page = curl({session + "?CMD=MAINT_USER&NAME=DESK&DELETE=Delete&FORMTOKEN=" + formToken});
    EXPECT_NE(page.find("The form is not one of this session"), std::string::npos) << page;
    EXPECT_TRUE(sent("USER_DEL").empty());
}

TEST_F(StewardUsers, EveryPageChecksTheAdministratorRightWithServer) {
    // A second administrator logs in; its right taken away by SYS, every page of its session
    // (those that ask Server nothing else, those that do, the menus) is refused and shows
    // nothing, and nothing but Server's check is sent.
    post({"CMD=MAINT_USER", "NAME=ADMIN2", "PERM=ADM", "PERM=SEA", "ADD=Add"});
    std::string form = curl({web->url("/Steward?Top")});
    std::string other =
        sessionUrl(stewardpages::post(sessionUrl(form), "", {"CMD=LOGIN", "ADMUSER=ADMIN2", "ADMPASS=ADMIN2"}));
    ASSERT_FALSE(other.empty());
    EXPECT_NE(curl({other + "?CMD=SYSCONF"}).find("Server configuration</h1>"), std::string::npos);
    post({"CMD=MAINT_USER", "NAME=ADMIN2", "PERM=SEA", "UPDATE=Change"});
    for (const char *query : {"CMD=SYSCONF", "CMD=DOWNTIME", "CMD=FILE_VIEW&PATH=../run/print/x", "CMD=VIEWPROT&JOBNO=1",
                              "CMD=TABLES&TABNO=1", "CMD=SUBLIBS", "CMD=PERIODS", "CMD=MAINT_USER&NAME=SYS&GET=Show",
                              "CMD=SDI_SEARCH&BARCODE=20001000000003", "CMD=ServiceMenu", "StartLender"}) {
        web->relay.clear();
        std::string page = curl({other + "?" + query});
        EXPECT_NE(page.find("Please log in as administrator first."), std::string::npos) << query << "\n" << page;
        EXPECT_EQ(page.find("name=\"Port\""), std::string::npos) << query;
        EXPECT_EQ(page.find("Maps and atlases"), std::string::npos) << query;
        EXPECT_EQ(stewardpages::sentLines(*web, true), (std::vector<std::string>{"USER_INFO NAME=\"ADMIN2\" POOL=\"\" LANGUAGE=\"ENG\""}))
            << query;
    }
    post({"CMD=MAINT_USER", "NAME=ADMIN2", "DELETE=Delete"});
}

TEST_F(StewardUsers, APatronsProfilesAreListedShownChangedSavedAsNewAndDeleted) {
    // The search form, then patron 3's two profiles by barcode, with their links.
    std::string page = curl({session + "?CMD=SDI_SEARCH"});
    EXPECT_EQ(tidyErrors(page), "") << page;
    page = post({"CMD=SDI_SEARCH", "BARCODE=20001000000003"});
    EXPECT_NE(page.find("Maps and atlases"), std::string::npos) << page;
    EXPECT_NE(page.find("Local history"), std::string::npos) << page;
    std::smatch m;
    static const std::regex show("CMD=SDI_GET&amp;IDN=([0-9]+)\">Show");
    std::vector<std::string> ids;
    for (std::sregex_iterator it(page.begin(), page.end(), show), end; it != end; ++it) ids.push_back((*it)[1]);
    ASSERT_EQ(ids.size(), 2u) << page;
    EXPECT_NE(page.find("name=\"IDN\" value=\"" + ids[0] + "\""), std::string::npos) << "its delete button\n" << page;
    EXPECT_NE(page.find("<span id=\"sdibarcode\">20001000000003</span>"), std::string::npos) << page;

    // One shown: its fields, the list boxes with the stored value selected, the active box.
    page = curl({session + "?CMD=SDI_GET&IDN=" + ids[0]});
    EXPECT_EQ(tidyErrors(page), "") << page;
    std::string profile = page.find("Maps and atlases") != std::string::npos ? ids[0] : ids[1];
    page = curl({session + "?CMD=SDI_GET&IDN=" + profile});
    EXPECT_NE(page.find("name=\"100\" value=\"Maps and atlases\""), std::string::npos) << page;
    EXPECT_NE(page.find("<option value=\"M\" selected>monthly</option>"), std::string::npos) << page;
    EXPECT_NE(page.find("name=\"111\" value=\"AC\" CHECKED"), std::string::npos) << page;
    EXPECT_NE(page.find("name=\"BOR$a\" value=\"20001000000003\""), std::string::npos) << page;

    // Changed: the active box posted unchecked goes as "NA", an empty text field empty.
    web->relay.clear();
    page = post({"CMD=SDI_MODIFY", "IDN=" + profile, "BOR$a=20001000000003", "100=Maps, atlases and globes",
                 "109=", "101=WRD=atlas", "107=W", "108=N", "103=BRIEF", "SUB=ZB"});
    EXPECT_EQ(sent("SDI_MODIFY").size(), 1u);
    EXPECT_NE(page.find("Maps, atlases and globes"), std::string::npos) << "the patron's list again\n" << page;
    page = curl({session + "?CMD=SDI_GET&IDN=" + profile});
    EXPECT_NE(page.find("name=\"111\" value=\"AC\" >"), std::string::npos) << "no longer active\n" << page;
    EXPECT_NE(page.find("name=\"109\" value=\"\""), std::string::npos) << page;
    EXPECT_NE(page.find("<option value=\"W\" selected>weekly</option>"), std::string::npos) << page;

    // A text with quotes and markup stays inside its field.
    post({"CMD=SDI_MODIFY", "IDN=" + profile, "BOR$a=20001000000003", "100=Maps, atlases and globes",
          "109=He said \"x\" <b>y</b>"});
    page = curl({session + "?CMD=SDI_GET&IDN=" + profile});
    EXPECT_NE(page.find("name=\"109\" value=\"He said &quot;x&quot; &lt;b&gt;y&lt;/b&gt;\""), std::string::npos) << page;

    // Saved as new with NEW although an IDN is given: a third profile of the patron.
    web->relay.clear();
    page = post({"CMD=SDI_MODIFY", "NEW=Save as new", "IDN=" + profile, "BOR$a=20001000000003", "100=Globes",
                 "101=WRD=globe", "111=AC"});
    EXPECT_EQ(sent("SDI_NEW").size(), 1u);
    EXPECT_TRUE(sent("SDI_MODIFY").empty());
    EXPECT_NE(page.find("Globes"), std::string::npos) << page;
    EXPECT_NE(page.find("Maps, atlases and globes"), std::string::npos) << page;

    // A new profile's form; deleted: the list then of no patron, the session's barcode empty.
    page = curl({session + "?CMD=SDI_PREPARE"});
    EXPECT_EQ(tidyErrors(page), "") << page;
    EXPECT_NE(page.find("<option value=\"D\">daily</option>"), std::string::npos) << page;
    page = post({"CMD=SDI_DELETE", "IDN=" + profile});
    EXPECT_NE(page.find("<span id=\"sdibarcode\"></span>"), std::string::npos) << page;
    EXPECT_EQ(page.find("Maps, atlases and globes"), std::string::npos) << page;
    EXPECT_NE(page.find("Globes"), std::string::npos) << "all profiles listed\n" << page;
    // A delete by GET is refused.
    page = curl({session + "?CMD=SDI_DELETE&IDN=1&FORMTOKEN=" + formToken});
    EXPECT_NE(page.find("The form is not one of this session"), std::string::npos) << page;
}

TEST_F(StewardUsers, RepliesAreReadAsTheirFormsSay) {
    Scripted server;
    web->set("Communication", "Port", std::to_string(server.peer.port));
    // A permission list with a code of no area checks the known ones only.
    server.data = windowLine("NAME=X") + windowLine("PERM=+ADM+XYZ+CAT") + windowLine("FUNC=+SAV");
    std::string page = post({"CMD=MAINT_USER", "NAME=X", "GET=Show"});
    EXPECT_EQ(checked(page), (std::set<std::string>{"ADM", "CAT", "SAV"})) << page;

    // A profile of more than 19 lines: the fields of the first 19 only.
    std::string lines;
    for (int i = 0; i < 18; ++i) lines += windowLine("XXX=filler");
    server.data = lines + windowLine("100=the 19th line") + windowLine("109=the 20th line");
    page = curl({session + "?CMD=SDI_GET&IDN=4"});
    EXPECT_NE(page.find("name=\"100\" value=\"the 19th line\""), std::string::npos) << page;
    EXPECT_EQ(page.find("the 20th line"), std::string::npos) << page;

    // A list row whose key is no number has no links; one with a number has both.
    server.data = windowLine("heading") + windowLine("not numbered", "ABC") + windowLine("numbered", "42");
    page = post({"CMD=SDI_SEARCH", "BARCODE=1"});
    EXPECT_EQ(page.find("IDN=0"), std::string::npos) << page;
    EXPECT_NE(page.find("CMD=SDI_GET&amp;IDN=42\""), std::string::npos) << page;
    EXPECT_NE(page.find("name=\"IDN\" value=\"42\""), std::string::npos) << page;
    size_t row = page.find("not numbered");
    ASSERT_NE(row, std::string::npos) << page;
    EXPECT_EQ(page.substr(row, page.find("</div>", row) - row).find("IDN="), std::string::npos) << page;

    // The check box posted unchecked goes as "NA", an empty field empty.
    server.data = windowLine("BOR$a=5");
    post({"CMD=SDI_NEW", "100=", "101=WRD=x"});
    {
        // SDI_NEW, then the list of the patron the reply named.
        std::lock_guard<std::mutex> hold(server.mutex);
        ASSERT_GE(server.lines.size(), 2u);
        size_t at = server.lines.size() - 2;
        EXPECT_EQ(server.lines[at].rfind("SDI_NEW", 0), 0u) << server.lines[at];
        EXPECT_EQ(server.lines[at + 1].rfind("SDI_SEARCH BARCODE=\"5\"", 0), 0u) << server.lines[at + 1];
        const std::string &data = server.sentData[at];
        EXPECT_NE(data.find("111=NA"), std::string::npos) << data;
        EXPECT_NE(data.find("01C01100=0"), std::string::npos) << "100 sent empty\n" << data;
        EXPECT_EQ(data.find("109="), std::string::npos) << "not posted, left out\n" << data;
    }
    web->set("Communication", "Port", std::to_string(web->relay.port()));
}

} // namespace
