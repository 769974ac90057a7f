// Steward's server configuration and downtime pages under lighttpd with the real Server on the
// demo pool: korvella.cfg of the web host changed through a session's working copy and sent
// over the live file with its backups; the settings the page may not write and values not of
// their kind refused with nothing written; tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/foundation/par.h"

namespace {

using webharness::curl;
using webharness::readFile;
using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

webharness::WebRuntime *web = nullptr;

struct Session {
    std::string url, token;
    std::string post(const std::vector<std::string> &pairs) const { return stewardpages::post(url, token, pairs); }
    std::string get(const std::string &query) const { return curl({url + "?" + query}); }
};

Session login() {
    Session s;
    std::string form = curl({web->url("/Steward?Top")});
    s.url = sessionUrl(stewardpages::post(sessionUrl(form), "", {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=DEMO-ADMIN"}));
    s.token = tokenOf(curl({s.url + "?CMD=BATCH"}));
    return s;
}

std::string live() { return readFile(web->config()); }
std::string tempDir() { return web->dir() + "/run/tmp"; }
std::string backupDir() { return web->dir() + "/run/backup"; }

std::set<std::string> filesIn(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.insert(e.path().string());
    return names;
}

// The working copies made since the set of files before.
std::vector<std::string> madeSince(const std::set<std::string> &before) {
    std::vector<std::string> made;
    for (const std::string &f : filesIn(tempDir()))
        if (before.count(f) == 0) made.push_back(f);
    return made;
}

// A key's value in a configuration file ("" when absent).
std::string valueIn(const std::string &path, const char *section, const char *key) {
    int set = PAR_ReadFile(path.c_str(), 0);
    if (set < 0) return "<unreadable>";
    std::string v = PAR_GetString(set, section, key);
    PAR_FreeMem(set);
    return v;
}

class StewardSysconf : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("steward_sysconf_"));
        web->addProgram("Steward", KV_STEWARD_PROGRAM);
        std::filesystem::create_directories(tempDir());
        std::filesystem::create_directories(backupDir());
        std::string key = web->dir() + "/etc/steward.key";
        webharness::writeFile(key, std::string("sysconf test key of 32 bytes...."));
        chmod(key.c_str(), 0600);
        ASSERT_TRUE(web->startWeb());
    }
    static void TearDownTestSuite() { stewardpages::stopWeb(web); }
};

TEST_F(StewardSysconf, TheWorkingCopyIsMadeByTheConfigurationPageAndSentWithBackups) {
    // SEND_SYSCONF in a new session without a working copy sends nothing.
    Session first = login();
    ASSERT_EQ(first.token.size(), 32u);
    const std::string before = live();
    std::set<std::string> temp = filesIn(tempDir());
    std::string page = first.post({"CMD=SEND_SYSCONF", "BLOCK=Limits", "MaxPrintList=77"});
    EXPECT_EQ(live(), before);
    EXPECT_TRUE(filesIn(backupDir()).empty());
    // ... and shows the live file, making the working copy from it.
    EXPECT_NE(page.find("id=\"maxprintlist\" name=\"MaxPrintList\" value=\"" +
                        valueIn(web->config(), "Limits", "MaxPrintList") + "\""),
              std::string::npos)
        << page;
    EXPECT_EQ(madeSince(temp).size(), 1u);

    // DOWNTIME in a new session makes no working copy; SYSCONF does, showing the live settings.
    Session s = login();
    temp = filesIn(tempDir());
    page = s.get("CMD=DOWNTIME");
    EXPECT_EQ(tidyErrors(page), "") << page;
    EXPECT_TRUE(madeSince(temp).empty());
    page = s.get("CMD=SYSCONF");
    EXPECT_EQ(tidyErrors(page), "") << page;
    std::vector<std::string> made = madeSince(temp);
    ASSERT_EQ(made.size(), 1u);
    const std::string working = made[0];
    EXPECT_NE(page.find("name=\"Port\" value=\"" + std::to_string(web->relay.port()) + "\""), std::string::npos) << page;
    EXPECT_NE(page.find("name=\"Confirm\" value=\"Y\" >"), std::string::npos) << "Confirm N: not checked\n" << page;
    EXPECT_EQ(live(), before);

    // Settings kept in the working copy: MaxPrintList, a check box under NEEDS left unchecked
    // saved as "N", one checked as "Y".
    page = s.post({"CMD=SYSCONF", "BLOCK=Limits", "MaxPrintList=250", "BLOCK=Sublibs", "NEEDS=SublibMode",
                   "BLOCK=PoolSave", "NEEDS=Confirm", "Confirm=Y"});
    EXPECT_EQ(valueIn(working, "Limits", "MaxPrintList"), "250");
    EXPECT_EQ(valueIn(working, "Sublibs", "SublibMode"), "N");
    EXPECT_EQ(valueIn(working, "PoolSave", "Confirm"), "Y");
    EXPECT_EQ(live(), before);

    // Sent with a further change posted along: the live file holds both, backed up dated and
    // undated; a second send of the day keeps both kinds of backup.
    page = s.post({"CMD=SEND_SYSCONF", "BLOCK=TreeView", "MaxLevel=7"});
    EXPECT_EQ(valueIn(web->config(), "Limits", "MaxPrintList"), "250");
    EXPECT_EQ(valueIn(web->config(), "TreeView", "MaxLevel"), "7");
    EXPECT_NE(page.find("name=\"MaxLevel\" value=\"7\""), std::string::npos) << page;
    std::set<std::string> backups = filesIn(backupDir());
    EXPECT_GE(backups.size(), 2u);
    bool holdsTheOld = false;
    for (const std::string &b : backups) holdsTheOld = holdsTheOld || readFile(b) == before;
    EXPECT_TRUE(holdsTheOld);
    std::string afterFirst = live();
    s.post({"CMD=SEND_SYSCONF", "BLOCK=Limits", "MaxPrintList=251"});
    EXPECT_EQ(valueIn(web->config(), "Limits", "MaxPrintList"), "251");
    bool holdsTheFirstSend = false;
    for (const std::string &b : filesIn(backupDir())) holdsTheFirstSend = holdsTheFirstSend || readFile(b) == afterFirst;
    EXPECT_TRUE(holdsTheFirstSend);

    // The first session's working copy was made before these sends: its send is refused.
    std::string sent = live();
    page = first.post({"CMD=SEND_SYSCONF"});
    EXPECT_NE(page.find("The live file has changed since this session"), std::string::npos) << page;
    EXPECT_EQ(live(), sent);

    // A send by GET changes nothing; nor does a POST with the token from another site's page
    // (its Origin), while one from this host's page is taken.
    page = s.get("CMD=SEND_SYSCONF&FORMTOKEN=" + s.token);
    EXPECT_NE(page.find("The form is not one of this session"), std::string::npos) << page;
    sent = live();
    auto fromOrigin = [&s](const std::string &origin) {
        return curl({"-H", "Origin: " + origin, "--data-urlencode", "CMD=SEND_SYSCONF", "--data-urlencode",
                     "BLOCK=Limits", "--data-urlencode", "MaxPrintList=999", "--data-urlencode", "FORMTOKEN=" + s.token,
                     s.url});
    };
    page = fromOrigin("http://elsewhere.example");
    EXPECT_NE(page.find("The form is not one of this session"), std::string::npos) << page;
    EXPECT_EQ(live(), sent);
    std::string own = web->url("");
    own = own.substr(0, own.find('/', 7));
    fromOrigin(own);
    EXPECT_EQ(valueIn(web->config(), "Limits", "MaxPrintList"), "999");
}

TEST_F(StewardSysconf, OnlyThePagesSettingsWithValuesOfTheirKindAreWritten) {
    Session s = login();
    std::set<std::string> temp = filesIn(tempDir());
    s.get("CMD=SYSCONF");
    std::vector<std::string> made = madeSince(temp);
    ASSERT_EQ(made.size(), 1u);
    const std::string working = made[0], copy = readFile(working), before = live();
    struct Refused {
        const char *what;
        std::vector<std::string> pairs;
        const char *named;
    } cases[] = {
        {"a key of the address filter", {"BLOCK=Ipfilter", "Allowed=0.0.0.0/0"}, "Ipfilter Allowed"},
        {"the key of the web programs", {"BLOCK=Webapp", "DESKey=0123456789abcdef"}, "Webapp DESKey"},
        {"a key the page does not show", {"BLOCK=Communication", "Port=2070", "Foo=bar"}, "Communication Foo"},
        {"a port that is no number", {"BLOCK=Communication", "Port=80x"}, "Communication Port"},
        {"a value with a line break", {"BLOCK=Limits", "MaxPrintList=12\r\n(Ipfilter)\r\nAllowed=*"}, "Limits MaxPrintList"},
        {"a mail address with a line break", {"BLOCK=Communication", "Mail=a@b\r\nDESKey=1"}, "Communication Mail"},
        {"a time of day not HH:MI", {"BLOCK=Shutdown", "Time=25:00"}, "Shutdown Time"},
        {"a weekday not named", {"BLOCK=Shutdown", "Weekday=Monday"}, "Shutdown Weekday"},
        {"a check box neither Y nor N", {"BLOCK=PoolSave", "Confirm=yes"}, "PoolSave Confirm"},
        {"a host with a blank", {"BLOCK=Communication", "Host=a b"}, "Communication Host"},
        {"a check box under NEEDS that is not one", {"BLOCK=Limits", "NEEDS=MaxJobNo"}, "Limits MaxJobNo"},
        {"a BLOCK longer than 35 characters", {"BLOCK=" + std::string(36, 'L'), "MaxPrintList=5"}, "BLOCK"},
    };
    for (const Refused &c : cases) {
        std::vector<std::string> pairs{"CMD=SYSCONF"};
        pairs.insert(pairs.end(), c.pairs.begin(), c.pairs.end());
        std::string page = s.post(pairs);
        EXPECT_NE(page.find("This setting cannot be changed on this page"), std::string::npos) << c.what << "\n" << page;
        EXPECT_NE(page.find(c.named), std::string::npos) << c.what << "\n" << page;
        EXPECT_EQ(readFile(working), copy) << c.what;
        EXPECT_EQ(live(), before) << c.what;
    }
    // Sent: still nothing of them in the live file.
    s.post({"CMD=SEND_SYSCONF", "BLOCK=Ipfilter", "Allowed=*"});
    EXPECT_EQ(live(), before);
    // Accepted forms: weekday names, one range, a host address.
    s.post({"CMD=SYSCONF", "BLOCK=Shutdown", "Weekday=Mon Wed Fri", "BLOCK=Communication", "Host=127.0.0.1"});
    EXPECT_EQ(valueIn(working, "Shutdown", "Weekday"), "Mon Wed Fri");
    s.post({"CMD=SYSCONF", "BLOCK=Shutdown", "Weekday=Mon-Fri"});
    EXPECT_EQ(valueIn(working, "Shutdown", "Weekday"), "Mon-Fri");
}

TEST_F(StewardSysconf, TheDowntimeIsSetClearedAndSent) {
    Session s = login();
    std::set<std::string> temp = filesIn(tempDir());
    s.get("CMD=SYSCONF");
    std::vector<std::string> made = madeSince(temp);
    ASSERT_EQ(made.size(), 1u);
    const std::string working = made[0];

    // A weekday alone stops at 00:00; a time with seconds keeps hours and minutes.
    std::string page = s.post({"CMD=DOWNTIME", "WEEKDAY=Sat"});
    EXPECT_EQ(valueIn(working, "Shutdown", "Weekday"), "Sat");
    EXPECT_EQ(valueIn(working, "Shutdown", "Time"), "00:00");
    EXPECT_NE(page.find("<span id=\"shuttime\">00:00</span>"), std::string::npos) << page;
    s.post({"CMD=DOWNTIME", "TIME=21:30:15"});
    EXPECT_EQ(valueIn(working, "Shutdown", "Time"), "21:30");
    EXPECT_EQ(valueIn(working, "Shutdown", "Weekday"), "Sat");
    // CLEAR removes both, also with a time and a weekday posted.
    s.post({"CMD=DOWNTIME", "CLEAR=Y", "TIME=10:00", "WEEKDAY=Mon"});
    EXPECT_EQ(valueIn(working, "Shutdown", "Weekday"), "");
    EXPECT_EQ(valueIn(working, "Shutdown", "Time"), "");
    // A time not HH:MI is refused, the working copy unchanged.
    std::string copy = readFile(working);
    page = s.post({"CMD=DOWNTIME", "TIME=7pm"});
    EXPECT_NE(page.find("This setting cannot be changed on this page"), std::string::npos) << page;
    EXPECT_EQ(readFile(working), copy);
    // SEND_DOWNTIME with a time posted puts it into the live file.
    page = s.post({"CMD=SEND_DOWNTIME", "TIME=22:15"});
    EXPECT_EQ(valueIn(web->config(), "Shutdown", "Time"), "22:15");
    EXPECT_NE(page.find("<span id=\"shuttime\">22:15</span>"), std::string::npos) << page;
}

} // namespace
