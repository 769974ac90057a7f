// Search profiles and the self-service station in the test's own process with a CGI
// environment, through the recording relay to the real Server on the demo pool (and a stand-in
// for the replies the demo cannot give).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/sdi.h"
#include "programs/web/catalogue/self.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

constexpr const char *CARD = "20001000000001";
constexpr const char *WEBER = "20001000000003";

class Station : public pageruns::PageRuns {
protected:
    static WebRuntime *web;
    static std::string oldCwd;
    static void SetUpTestSuite() {
        web = new WebRuntime;
        ASSERT_TRUE(web->start("kvsdi"));
        fs::create_directories(web->dir() + "/run/tmp");
        ASSERT_TRUE(web->startWeb());
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir((web->dir() + "/bin").c_str()), 0);
    }
    static void TearDownTestSuite() {
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        web->stop();
        delete web;
        web = nullptr;
    }
    webharness::WebRuntime &runtime() override { return *web; }
    // Whether a request of the code carrying text went out since the last run.
    bool sentWith(const char *code, const std::string &text) {
        for (const Relay::Connection &c : web->relay.connections())
            for (const std::string &f : frames(c.request)) {
                std::string p = payload(f);
                if (p.size() > COM_ENVELOPE && p.compare(COM_ENVELOPE, 5, code) == 0 &&
                    p.find(text) != std::string::npos)
                    return true;
            }
        return false;
    }
};
WebRuntime *Station::web = nullptr;
std::string Station::oldCwd;

// The profile numbers of the list's rows.
std::vector<std::string> profileLinks(const std::string &page) {
    std::vector<std::string> out;
    std::regex link("sdi-get\\?IDN=([0-9]+)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link);
         it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// A patron without profiles: the empty list and no page buttons; /sdi-prepare fills the search
// from history entry 2 (the older of two searches), not for 0 or an entry not there.
TEST_F(Station, EmptyListAndPreparedForm) {
    signIn();
    int rc = -1;
    std::string out = call("/bor-sdilist", "", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("There is nothing to show."), std::string::npos) << out;
    EXPECT_EQ(out.find("id=\"next-page\""), std::string::npos) << out;
    EXPECT_EQ(out.find("Next</a>"), std::string::npos) << out;
    EXPECT_TRUE(profileLinks(out).empty());
    call("/find-simple", "F1=WRD&V1=maps", &rc, false);
    call("/find-simple", "F1=WRD&V1=history", &rc, false);
    struct Case {
        const char *query;
        const char *search; // the search field's value
    } cases[] = {
        {"SET=2", "WRD=maps"}, {"SET=1", "WRD=history"}, {"SET=0", ""}, {"", ""}, {"SET=9", ""}};
    for (const Case &c : cases) {
        out = call("/sdi-prepare", c.query, &rc, false);
        ASSERT_GE(rc, 0) << c.query << ERR_Form("%O %T");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            out, m, std::regex("name=\"SDI_SEARCH\" size=\"60\" value=\"([^\"]*)\"")))
            << out;
        EXPECT_NE(std::string(m[1]).find(c.search), std::string::npos) << c.query << " " << m[1];
        if (c.search[0] == 0) EXPECT_EQ(std::string(m[1]), "") << c.query;
        EXPECT_NE(out.find("name=\"SDI_ACTIVE\" value=\"AC\""), std::string::npos) << out;
    }
}

// Create (176), show, change (175), run (165, the SDI_RUN line sent), delete (177), all on
// the real Server; another patron's profile refused as text, run and deleted for nobody else.
TEST_F(Station, ProfileLifecycle) {
    signIn(WEBER, "KW-SECRET");
    int rc = -1;
    std::string out = call("/bor-sdilist", "", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::vector<std::string> before = profileLinks(out);
    EXPECT_EQ(before.size(), 2u) << out;
    out =
        call("/sdi-new",
             "SDI_NAME=Atlases&SDI_SEARCH=WRD%3Datlas&SDI_ITYPE=W&SDI_ICOUNT=1&SDI_ACTIVE=AC", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The profile has been created."), std::string::npos) << out;
    std::vector<std::string> after = profileLinks(out);
    ASSERT_EQ(after.size(), 3u) << out;
    std::string made;
    for (const std::string &n : after)
        if (std::find(before.begin(), before.end(), n) == before.end()) made = n;
    ASSERT_FALSE(made.empty());
    out = call("/sdi-get", "IDN=" + made, &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("value=\"Atlases\""), std::string::npos) << out;
    EXPECT_NE(out.find("value=\"WRD=atlas\""), std::string::npos) << out;
    out = call("/sdi-modify",
               "IDN=" + made + "&SDI_NAME=Atlases+and+globes&SDI_SEARCH=WRD%3Datlas&SDI_ITYPE=W",
               &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The profile has been changed."), std::string::npos) << out;
    EXPECT_NE(out.find("Atlases and globes"), std::string::npos) << out;
    // The run: the command line goes out after the profile was shown to be his own, and Server
    // runs it for the web service user (function right 10 of the demo's pool entry).
    out = call("/sdi-run", "IDN=" + made, &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_TRUE(sentWith("C9008", "GET"));
    EXPECT_TRUE(sentWith("C9010", "SDI_RUN SELECT=\"IDN=" + std::to_string(std::stol(made)) + "\""))
        << out;
    EXPECT_NE(out.find("The profile is being run"), std::string::npos) << out;
    EXPECT_EQ(profileLinks(out).size(), 3u) << out;
    for (const char *path : {"/sdi-get", "/sdi-modify", "/sdi-run", "/sdi-delete"}) {
        run(path, "IDN=0", false, true);
        int (*handler)() = std::string(path) == "/sdi-get"      ? SDI_Get
                           : std::string(path) == "/sdi-modify" ? SDI_Modify
                           : std::string(path) == "/sdi-run"    ? SDI_Run
                                                                : SDI_Delete;
        EXPECT_EQ(handler(), WWW_ERR_NULL) << path;
        EXPECT_STREQ(ERR_Form("%v"), "IDN") << path;
    }

    // Another patron: the profile is refused, shown as text; no run is sent for it.
    signIn();
    out = call("/sdi-get", "IDN=" + made, &rc, false);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(out.find("Atlases"), std::string::npos) << out;
    EXPECT_NE(std::string(ERR_Form(nullptr)).find("Permission denied"), std::string::npos)
        << ERR_Form(nullptr);
    out = call("/sdi-run", "IDN=" + made, &rc);
    EXPECT_LT(rc, 0);
    EXPECT_FALSE(sentWith("C9010", "SDI_RUN"));

    // Another patron's deletion is refused too and leaves the profile.
    out = call("/sdi-delete", "IDN=" + made, &rc);
    EXPECT_LT(rc, 0);
    EXPECT_NE(std::string(ERR_Form(nullptr)).find("Permission denied"), std::string::npos)
        << ERR_Form(nullptr);

    // The owner deletes it (the profile file's delete right of the web service user): 177 and
    // the list without it.
    signIn(WEBER, "KW-SECRET");
    out = call("/sdi-delete", "IDN=" + made, &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_TRUE(sentWith("C9008", "DELETE"));
    EXPECT_NE(out.find("The profile has been deleted."), std::string::npos) << out;
    EXPECT_EQ(profileLinks(out), before) << out;
    out = call("/sdi-get", "IDN=" + made, &rc, false);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(out.find("Atlases"), std::string::npos) << out;
}

// The action button by SelfService and the item's loan status.
TEST_F(Station, ActionButtons) {
    struct Case {
        const char *setting;
        const char *status;
        const char *button; // "" none
    } cases[] = {
        {"Y", "", "self-loan"}, {"Y", "R", "self-loan"}, {"Y", "A", "self-return"},
        {"L", "", "self-loan"}, {"L", "R", "self-loan"}, {"L", "A", ""},
        {"R", "", ""},          {"R", "R", ""},          {"R", "A", "self-return"},
    };
    for (const Case &c : cases) {
        change = {{"SelfService", c.setting}};
        run("/", "", true);
        WWW_FreeContent(nullptr);
        ASSERT_EQ(SELF_ActionButton(c.status, 42), 0);
        const char *slot = WWW_GetContent(1000);
        std::string got = slot != nullptr ? slot : "";
        if (c.button[0] == 0)
            EXPECT_EQ(got, "") << c.setting << c.status;
        else {
            EXPECT_NE(got.find(std::string("id=\"") + c.button + "\""), std::string::npos)
                << c.setting << c.status << got;
            EXPECT_NE(got.find("value=\"42\""), std::string::npos) << got;
        }
    }
    change = {{"SelfService", "N"}};
    run("/", "", true);
    int rc = -1;
    std::string out = call("/self-service", "", &rc, false);
    EXPECT_NE(out.find("This function is not offered by the library."), std::string::npos) << out;
}

// A loan (171) and a return (172) on the demo's data: the item on loan after the loan, free
// after the return.
TEST_F(Station, LoanAndReturn) {
    signIn(WEBER, "KW-SECRET");
    int rc = -1;
    std::string out = call("/self-service", "", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("name=\"BAR\""), std::string::npos) << out;
    out = call("/self-getitem", "BAR=30001000000002", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(out, m, std::regex("id=\"self-loan\"|name=\"IDN\" value=\"([0-9]+)\"")))
        << out;
    ASSERT_TRUE(std::regex_search(
        out, m,
        std::regex("name=\"IDN\" value=\"([0-9]+)\"><input type=\"submit\" id=\"self-loan\"")))
        << out;
    std::string item = m[1];
    out = call("/self-loan", "IDN=" + item, &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The item has been lent to you."), std::string::npos) << out;
    out = call("/self-getitem", "BAR=30001000000002", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("id=\"self-return\""), std::string::npos) << "on loan now: " << out;
    out = call("/self-return", "IDN=" + item, &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The item has been returned."), std::string::npos) << out;
    out = call("/self-getitem", "BAR=30001000000002", &rc);
    EXPECT_NE(out.find("id=\"self-loan\""), std::string::npos) << "free again: " << out;
    // The refusals of the forms.
    run("/self-getitem", "", false, true);
    EXPECT_EQ(SELF_Check(), WWW_ERR_NULL);
    EXPECT_STREQ(ERR_Form("%v"), "BAR");
    run("/self-loan", "IDN=0", false, true);
    EXPECT_EQ(SELF_LoanItem(), WWW_ERR_NULL);
    run("/self-return", "", false, true);
    EXPECT_EQ(SELF_ReturnItem(), WWW_ERR_NULL);
}

// SelfVerify "N": from an address of (IpfilterSELF) a check with USER sets SELFUSER and a
// second without USER keeps it; from any other address the login gate.
TEST_F(Station, NoVerifyOnlyAtTheStation) {
    change = {{"SelfVerify", "N"}};
    signIn(WEBER, "KW-SECRET"); // Server serves self-service only to a session's own patron
    int rc = -1;
    std::string out = call("/self-getitem", std::string("BAR=30001000000001&USER=") + WEBER, &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    long user = LOG_GetLong(WWW_LibPrefix("SELFUSER"));
    EXPECT_GT(user, 0);
    EXPECT_NE(out.find(std::to_string(user) + "!"), std::string::npos) << out;
    EXPECT_NE(out.find("Weber"), std::string::npos) << out;
    out = call("/self-getitem", "BAR=30001000000001", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_EQ(LOG_GetLong(WWW_LibPrefix("SELFUSER")), user);
    EXPECT_TRUE(sentWith("C9007", "30001000000001"));

    // Another address: SelfVerify "N" does not hold; the login form.
    run("/self-service", "", true);
    setenv("REMOTE_ADDR", "127.0.0.2", 1);
    EXPECT_FALSE(SELF_NoVerify());
    out = page(&rc);
    EXPECT_NE(out.find("name=\"PASS\""), std::string::npos) << out;
    run("/self-service", "", true);
    EXPECT_TRUE(SELF_NoVerify());
    out = page(&rc);
    EXPECT_EQ(out.find("name=\"PASS\""), std::string::npos) << out;
    // Without the filter section nobody is a station.
    change = {{"SelfVerify", "N"}, {"Allowed", ""}};
    run("/self-service", "", true);
    EXPECT_FALSE(SELF_NoVerify());
    // Without USER and without SELFUSER: -105 naming USER.
    change = {{"SelfVerify", "N"}};
    run("/self-getitem", "BAR=30001000000001", true, true);
    EXPECT_EQ(SELF_Check(), WWW_ERR_NULL);
    EXPECT_STREQ(ERR_Form("%v"), "USER");
}

// A loan answered with two error lines (from a stand-in answering as Server does when the
// patron may not borrow): message 183 and both lines.
TEST_F(Station, LoanWithTwoErrorLines) {
    auto line = [](const std::string &column) {
        std::string body = "001L" +
                           std::string(4 - std::to_string(column.size() + 13).size(), '0') +
                           std::to_string(column.size() + 13) + "ATTRIBUTE" + column;
        std::string len = std::to_string(body.size() + 4);
        return std::string(4 - len.size(), '0') + len + body;
    };
    std::string errors =
        line("The patron has overdue loans.") + line("The patron owes 12,50.") + "0000";
    C9007Message answer;
    IFC_IniC9007(&answer);
    std::snprintf(answer.header.service, sizeof answer.header.service, "C9007");
    answer.header.error_code = 20;
    answer.no_error_lines = 2;
    MEM_DataFree(&answer.error_lines);
    answer.error_lines.data = static_cast<char *>(MEM_Alloc(errors.size()));
    std::memcpy(answer.error_lines.data, errors.data(), errors.size());
    answer.error_lines.length = answer.error_lines.size = static_cast<uint32_t>(errors.size());
    static char buffer[COM_BUFFER];
    char *cursor = buffer;
    int32_t length = 0;
    IFC_PutC9007(length, cursor, &answer, 0);
    MEM_DataFree(&answer.error_lines);
    MEM_DataFree(&answer.data_lines);
    std::string record(buffer, static_cast<size_t>(length));
    StandIn standIn([&record](int fd) {
        std::string frame;
        if (!readFrame(fd, frame)) return;
        sendAll(fd, framed(std::string(COM_ENVELOPE, ' ') + record));
    });
    run("/", "", true);
    LOG_PutLong(WWW_LibPrefix("SELFUSER"), 3);
    extra = "\n(Libraries)\nL-BIB = 127.0.0.1:" + std::to_string(standIn.port) + "\n";
    int rc = -1;
    std::string out = call("/self-loan", "IDN=2", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The item could not be lent:"), std::string::npos) << out;
    EXPECT_NE(out.find("The patron has overdue loans."), std::string::npos) << out;
    EXPECT_NE(out.find("The patron owes 12,50."), std::string::npos) << out;
    EXPECT_EQ(out.find("The item has been lent"), std::string::npos) << out;
}

// The order of the requests of a run and a deletion (a stand-in answering as Server does): the
// run only after the GET of the patron's profile, then the command line; each then the list
// with its message.
TEST_F(Station, RunAndDeleteTaken) {
    auto put = [](auto &m, auto putter) {
        static char buffer[COM_BUFFER];
        char *cursor = buffer;
        int32_t length = 0;
        putter(length, cursor, &m, 0);
        return std::string(buffer, static_cast<size_t>(length));
    };
    C9008Message profile;
    IFC_IniC9008(&profile);
    std::snprintf(profile.header.service, sizeof profile.header.service, "C9008");
    profile.sdi_idn = 17;
    std::string got = put(profile, IFC_PutC9008);
    profile.sdi_idn = 0;
    std::string list = put(profile, IFC_PutC9008);
    MEM_DataFree(&profile.listdsp);
    C9010Message ran;
    IFC_IniC9010(&ran);
    std::snprintf(ran.header.service, sizeof ran.header.service, "C9010");
    std::string batch = put(ran, IFC_PutC9010);
    MEM_DataFree(&ran.reply);
    struct Case {
        const char *path;
        std::vector<std::string> replies;
        std::vector<std::string> codes; // of the requests, in order
        const char *message;
    } cases[] = {
        {"/sdi-run", {got, batch, list}, {"C9008", "C9010", "C9008"}, "The profile is being run"},
        {"/sdi-delete", {got, list}, {"C9008", "C9008"}, "The profile has been deleted."},
    };
    for (const Case &c : cases) {
        std::vector<std::string> received;
        StandIn standIn([&c, &received](int fd) {
            std::string frame;
            if (!readFrame(fd, frame)) return;
            received.push_back(payload(frame));
            size_t n = received.size() - 1;
            if (n < c.replies.size())
                sendAll(fd, framed(std::string(COM_ENVELOPE, ' ') + c.replies[n]));
        });
        extra = "";
        run("/", "", true);
        LOG_PutLong(WWW_LibPrefix("USERID"), 3);
        extra = "\n(Libraries)\nL-BIB = 127.0.0.1:" + std::to_string(standIn.port) + "\n";
        int rc = -1;
        std::string out = call(c.path, "IDN=17", &rc);
        ASSERT_GE(rc, 0) << c.path << ERR_Form("%O %T") << out;
        ASSERT_EQ(received.size(), c.codes.size()) << c.path;
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(received[i].compare(COM_ENVELOPE, 5, c.codes[i]), 0) << c.path << i;
        if (c.codes.size() == 3)
            EXPECT_NE(received[1].find("SDI_RUN SELECT=\"IDN=17\""), std::string::npos);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("There is nothing to show."), std::string::npos) << out;
    }
}

} // namespace

namespace {

// Server refuses patron 5 (his loan overdue, his card blocked as lost) the issue that waits on
// the shelf for patron 4: message 183 with both of Server's error lines, the issue not lent.
TEST_F(Station, LoanRefusedByServerWithTwoLines) {
    signIn("20002000000002", "PJ-SECRET");
    int rc = -1;
    std::string out = call("/self-getitem", "BAR=30002000000004", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        out, m, std::regex("name=\"IDN\" value=\"([0-9]+)\"><input type=\"submit\" id=\"self-loan\"")))
        << out;
    std::string item = m[1];
    out = call("/self-loan", "IDN=" + item, &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The item could not be lent:"), std::string::npos) << out;
    EXPECT_NE(out.find("The borrower has overdue loans"), std::string::npos) << out;
    EXPECT_NE(out.find("Library card reported lost"), std::string::npos) << out;
    EXPECT_EQ(out.find("The item has been lent"), std::string::npos) << out;
    out = call("/self-getitem", "BAR=30002000000004", &rc);
    EXPECT_NE(out.find("id=\"self-loan\""), std::string::npos) << "not lent: " << out;
}

} // namespace
