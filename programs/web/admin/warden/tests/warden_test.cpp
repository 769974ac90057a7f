// Warden under lighttpd against Farlink on the demo's farlink.cfg, with zebrasrv as its target
// L-BIB holding generated MARC 21 records: the first pair and the login, the menus, the batch
// pages EXPORT and EXECUTE, FILE_GET and FILE_PUT, the job log and a job's protocol, and
// SETSHUT with DOWN ending the gateway; tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/admin/warden/tests/warden_zebra.h"
#include "server/requests/wire/wire.h"

namespace {

using webharness::curl;

const std::string PASSWORD = "DEMO-ADMIN";
constexpr int kPlain = 3;
constexpr int kOther = 2; // titled "other", which no export here asks for

std::string marcRecord(int id, const std::string &title) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"001", std::to_string(id) + "\x1e"}, {"245", "10\x1f" "a" + title + "\x1e"}};
    std::string directory, data;
    for (auto &[tag, body] : fields) {
        char entry[13];
        std::snprintf(entry, sizeof entry, "%s%04zu%05zu", tag.c_str(), body.size(), data.size());
        directory += entry;
        data += body;
    }
    directory += "\x1e";
    size_t base = 24 + directory.size();
    char leader[25];
    std::snprintf(leader, sizeof leader, "%05zunam  22%05zu   4500", base + data.size() + 1, base);
    return std::string(leader) + directory + data + "\x1d";
}

struct Runtime {
    webharness::WebRuntime web;
    wardenzebra::Zebra zebra;
    WireServer farlink;
    int port = 0;
    std::string gateway() const { return web.demo.dir(); }
    std::string run(const std::string &name) const { return gateway() + "/run/" + name; }
    ~Runtime() {
        farlink.stop();
        zebra.stop();
        web.stop();
    }
};
Runtime *rt = nullptr;

std::string tidyErrors(const std::string &page) { return stewardpages::tidyErrors(page); }

std::string sessionUrl(const std::string &page) {
    std::smatch m;
    static const std::regex url("(http://[^\"?]*/Warden/[A-Z]{20}-[0-9]{5})");
    return std::regex_search(page, m, url) ? std::string(m[1]) : "";
}

std::string tokenOf(const std::string &page) { return stewardpages::tokenOf(page); }

// The hits of query on zebrasrv itself, under the gateway's CCL rules.
int zebraHits(const std::string &query) {
    return wardenzebra::Hits(rt->zebra.port, rt->gateway() + "/etc/farlink.ccl", query);
}

int marcRecords(const std::string &path) {
    return std::atoi(wardenzebra::Capture("yaz-marcdump -p '" + path + "' 2>/dev/null | grep -c '^001 '").c_str());
}

class Warden : public testing::Test {
public:
    static void SetUpTestSuite() {
        rt = new Runtime;
        ASSERT_TRUE(rt->web.start("warden_"));
        std::string records;
        for (int i = 1; i <= kPlain; ++i) records += marcRecord(i, "plain record");
        for (int i = 1; i <= kOther; ++i) records += marcRecord(100 + i, "other record");
        std::string marc = rt->gateway() + "/targets.mrc";
        std::ofstream(marc, std::ios::binary) << records;
        ASSERT_TRUE(rt->zebra.start(rt->gateway(), marc));
        // The gateway runs from the demo's run/, Warden from www/bin with a farlink.cfg of its
        // own naming the gateway's port and protocol files.
        std::string cfg = rt->gateway() + "/etc/farlink.cfg";
        rt->port = WIRE_FreePort();
        ASSERT_TRUE(wardenzebra::SetCfg(cfg, "Communication", "Port", std::to_string(rt->port)));
        ASSERT_TRUE(wardenzebra::SetCfg(cfg, "L-BIB", "Target",
                                   "tcp:127.0.0.1:" + std::to_string(rt->zebra.port) + "/Default"));
        std::string own = rt->web.dir() + "/etc/farlink.cfg";
        std::filesystem::copy_file(cfg, own);
        ASSERT_TRUE(wardenzebra::SetCfg(own, "Communication", "Host", "127.0.0.1"));
        ASSERT_TRUE(wardenzebra::SetCfg(own, "Files", "UtilProt", rt->run("farlink_prot")));
        std::filesystem::create_directories(rt->web.dir() + "/run/tmp");
        std::filesystem::create_directories(rt->web.dir() + "/run/backup");
        // The gateway backs a replaced file up into its [Directories] Backup first.
        std::filesystem::create_directories(rt->run("backup"));
        ASSERT_TRUE(wardenzebra::SetCfg(own, "A-CAT", "Target", "tcp:127.0.0.1:9/Default"));
        ASSERT_TRUE(wardenzebra::SetCfg(own, "A-CAT", "Pass", "secret-pass"));
        ASSERT_TRUE(wardenzebra::SetCfg(own, "A-CAT", "Scan", "Y"));
        std::string key = rt->web.dir() + "/etc/steward.key";
        webharness::writeFile(key, std::string("0123456789abcdef0123456789ABCDEF"));
        chmod(key.c_str(), 0600);
        rt->web.addProgram("Warden", KV_WARDEN_PROGRAM);
        ASSERT_TRUE(rt->web.startWeb());
        ASSERT_TRUE(rt->farlink.start(KV_FARLINK_PROGRAM, rt->gateway()));
        ASSERT_TRUE(rt->farlink.ready(rt->port)) << rt->farlink.err();
    }
    static void TearDownTestSuite() {
        delete rt;
        rt = nullptr;
    }

protected:
    std::string get(const std::string &query, const std::string &url = "") {
        std::string page = curl({(url.empty() ? rt->web.url("/Warden") : url) + "?" + query});
        EXPECT_EQ(tidyErrors(page), "") << page.substr(0, 2000);
        return page;
    }
    std::string post(const std::string &url, const std::vector<std::string> &pairs, const std::string &token = "") {
        return stewardpages::post(url, token, pairs);
    }
    // A logged-in session: its address and form token.
    void login(std::string *url, std::string *token) {
        std::string page = get("StartAdmz");
        ASSERT_NE(page.find("Gateway administrator login"), std::string::npos) << page;
        std::string logged = post(sessionUrl(page), {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=" + PASSWORD});
        ASSERT_NE(logged.find("Gateway administration, pool"), std::string::npos) << logged;
        *url = sessionUrl(logged);
        std::string menu = get("StartAdmz", *url);
        *token = tokenOf(get("CMD=EXPORT", *url));
        ASSERT_FALSE(token->empty());
    }
};

// Before the login a bare Start or Top shows the login page, any other name asks for the
// login; the login comes by POST only and is followed by ZLogged, never the start menu.
TEST_F(Warden, FirstPairAndLogin) {
    EXPECT_NE(get("StartAdmz").find("Gateway administrator login"), std::string::npos);
    EXPECT_NE(get("Top").find("Gateway administrator login"), std::string::npos);
    EXPECT_EQ(get("EXPORT").find("Gateway administrator login"), std::string::npos);
    std::string page = get("StartSetupz");
    std::string url = sessionUrl(page);
    ASSERT_FALSE(url.empty()) << page;
    // A login in the query string is not read.
    std::string byGet = get("CMD=LOGIN&ADMUSER=SYS&ADMPASS=" + PASSWORD, url);
    EXPECT_EQ(byGet.find("Gateway administration, pool"), std::string::npos) << byGet;
    std::string wrong = post(url, {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=wrong"});
    EXPECT_EQ(wrong.find("Gateway administration, pool"), std::string::npos) << wrong;
    std::string logged = post(url, {"CMD=LOGIN", "ADMUSER=SYS", "ADMPASS=" + PASSWORD});
    EXPECT_NE(logged.find("Gateway administration, pool"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("id=\"menu\""), std::string::npos) << logged;
    std::string session = sessionUrl(logged);
    EXPECT_NE(session, url);  // the logged-in session has a new id
    std::string admz = get("StartAdmz", session);
    EXPECT_NE(admz.find("AdmzMenu"), std::string::npos) << admz;
    EXPECT_NE(admz.find("CMD=EXPORT"), std::string::npos) << admz;
    std::string setupz = get("StartSetupz", session);
    EXPECT_NE(setupz.find("CMD=SYSCONF"), std::string::npos) << setupz;
    EXPECT_NE(get("NoSuchRow", session).find("NoSuchRow"), std::string::npos);
}

// EXPORT through the gateway: the form until SELECT comes, then the records the target finds
// written raw into the export directory, MARC 21 and MAB; without the form token nothing runs.
TEST_F(Warden, ExportThroughTheGateway) {
    std::string url, token;
    login(&url, &token);
    std::string form = get("CMD=EXPORT", url);
    EXPECT_NE(form.find("name=\"SELECT\""), std::string::npos) << form;
    std::string done = post(url, {"CMD=EXPORT", "POOL=L", "FILE=BIB", "SELECT=ti=plain", "DATA=web.mrc"}, token);
    // As many records as the same search finds in zebrasrv, which holds others too.
    ASSERT_EQ(zebraHits("ti=plain"), kPlain);
    EXPECT_EQ(zebraHits("ti=record"), kPlain + kOther);
    EXPECT_EQ(marcRecords(rt->run("export/web.mrc")), zebraHits("ti=plain")) << done;
    EXPECT_NE(done.find("CMD=VIEWPROT"), std::string::npos) << done;  // the job's protocol link
    post(url, {"CMD=EXPORT", "POOL=L", "FILE=BIB", "SELECT=ti=plain", "DATA=web.mab", "TYPE=MABI"}, token);
    std::string mab = wardenzebra::ReadText(rt->run("export/web.mab"));
    EXPECT_EQ(mab.size(), wardenzebra::ReadText(rt->run("export/web.mrc")).size() + kPlain);
    // Without the form token, and by GET, nothing is sent.
    post(url, {"CMD=EXPORT", "POOL=L", "FILE=BIB", "SELECT=ti=plain", "DATA=forged.mrc", "FORMTOKEN=0"});
    get("CMD=EXPORT&POOL=L&FILE=BIB&SELECT=ti%3Dplain&DATA=byget.mrc", url);
    EXPECT_FALSE(std::filesystem::exists(rt->run("export/forged.mrc")));
    EXPECT_FALSE(std::filesystem::exists(rt->run("export/byget.mrc")));
    // A value longer than a batch parameter keeps is refused, not cut.
    std::string longer = post(url, {"CMD=EXPORT", "POOL=L", "FILE=BIB", "SELECT=ti=plain",
                                    "DATA=" + std::string(201, 'x')}, token);
    EXPECT_NE(longer.find("DATA"), std::string::npos) << longer;
}

// EXECUTE runs a command file of the command directory line by line.
TEST_F(Warden, ExecuteACommandFile) {
    std::string url, token;
    login(&url, &token);
    std::filesystem::create_directories(rt->run("commands"));
    std::ofstream(rt->run("commands/two.cmd"))
        << "EXPORT POOL=L FILE=BIB DATA=one.mrc SELECT=\"ti=plain\"\n! a comment\nEXPORT POOL=L FILE=BIB DATA=two.mrc SELECT=\"ti=plain\"\n";
    post(url, {"CMD=EXECUTE", "COMMAND=two.cmd"}, token);
    EXPECT_EQ(marcRecords(rt->run("export/one.mrc")), kPlain);
    EXPECT_EQ(marcRecords(rt->run("export/two.mrc")), kPlain);
}

// A typed command and USER_LIST, which the gateway's table does not have: it answers an
// unknown name with success and nothing, so the page shows no error.
TEST_F(Warden, TypedCommandAndUserList) {
    std::string url, token;
    login(&url, &token);
    std::string typed = post(url, {"CMD=BATCH", "TEXTCMD=EXPORT POOL=L FILE=BIB DATA=typed.mrc SELECT=\"ti=plain\""}, token);
    EXPECT_EQ(typed.find("class=\"error\""), std::string::npos) << typed;
    EXPECT_EQ(marcRecords(rt->run("export/typed.mrc")), kPlain);
    std::string users = post(url, {"CMD=USER_LIST", "LIST=Y"}, token);
    EXPECT_EQ(users.find("class=\"error\""), std::string::npos) << users;
    EXPECT_NE(users.find("<h1>Users</h1>"), std::string::npos) << users;
}

// FILE_PUT and FILE_GET through the gateway: a file holding markup shows as text.
TEST_F(Warden, FileTransferShowsText) {
    std::string url, token;
    login(&url, &token);
    EXPECT_NE(get("CMD=FILE_GET", url).find("name=\"PATH\""), std::string::npos);
    post(url, {"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/export/note.txt", "OVER=Y",
               "TEXT=<script>alert(1)</script>"}, token);
    EXPECT_EQ(wardenzebra::ReadText(rt->run("export/note.txt")), "<script>alert(1)</script>");
    std::string page = post(url, {"CMD=FILE_GET", "PATH=../run/export/note.txt"});
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << page;
    // Lines as a browser posts them (CR LF).
    post(url, {"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/export/lines.txt", "OVER=Y", "TEXT=one\r\ntwo\r\n"}, token);
    EXPECT_NE(wardenzebra::ReadText(rt->run("export/lines.txt")).find("two"), std::string::npos);
    // An existing file replaced.
    std::string replaced = post(url, {"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/export/lines.txt", "OVER=Y", "TEXT=three\r\n"}, token);
    EXPECT_EQ(wardenzebra::ReadText(rt->run("export/lines.txt")), "three\n") << replaced;
    // A store without the form token changes nothing.
    post(url, {"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/export/note.txt", "OVER=Y", "TEXT=changed"});
    EXPECT_EQ(wardenzebra::ReadText(rt->run("export/note.txt")), "<script>alert(1)</script>");
}

// VIEWPROT shows 999 lines of a protocol, then the MORE line; VIEWLOG links the jobs.
TEST_F(Warden, ProtocolAndJobLog) {
    std::string url, token;
    login(&url, &token);
    std::string text;
    for (int i = 1; i <= 1500; ++i) text += "line " + std::to_string(i) + "\n";
    std::ofstream(rt->run("farlink_prot.4242")) << text;
    std::string page = get("CMD=VIEWPROT&JOBNO=4242", url);
    EXPECT_NE(page.find("line 999\n"), std::string::npos) << page.substr(0, 500);
    EXPECT_EQ(page.find("line 1000"), std::string::npos);
    EXPECT_NE(page.find("MORE ..."), std::string::npos);
    post(url, {"CMD=EXPORT", "POOL=L", "FILE=BIB", "SELECT=ti=plain", "DATA=log.mrc"}, token);
    for (const auto &e : std::filesystem::directory_iterator(rt->gateway() + "/run"))
        if (e.path().filename().string().rfind("farlink_prot.", 0) == 0) std::filesystem::remove(e.path());
    std::string log = get("CMD=VIEWLOG", url);
    EXPECT_NE(log.find("EXPORT"), std::string::npos) << log;
    EXPECT_NE(log.find("CMD=VIEWPROT"), std::string::npos) << log;
    // Every line is linked, also a job whose protocol is gone.
    size_t lines = 0, links = 0;
    for (size_t at = log.find("EXPORT"); at != std::string::npos; at = log.find("EXPORT", at + 1)) ++lines;
    for (size_t at = log.find("CMD=VIEWPROT"); at != std::string::npos; at = log.find("CMD=VIEWPROT", at + 1)) ++links;
    EXPECT_GE(links, lines) << log;
}

// The target page: a target chosen, created, its check box saved as N, its password never
// shown and kept when posted empty, deleted; keys and sections it may not write refused with
// nothing written; a send writing farlink.cfg after its backup; the downtime page.
TEST_F(Warden, TargetPages) {
    std::string url, token;
    login(&url, &token);
    std::string live = rt->web.dir() + "/etc/farlink.cfg";
    std::string page = post(url, {"CMD=SYSCONF", "ZLIB=a-cat"});
    EXPECT_NE(page.find("value=\"A-CAT\""), std::string::npos) << page;
    EXPECT_NE(page.find("tcp:127.0.0.1:9/Default"), std::string::npos) << page;
    EXPECT_EQ(page.find("secret-pass"), std::string::npos) << page;
    EXPECT_NE(page.find("id=\"scan\" name=\"Scan\" value=\"Y\" CHECKED"), std::string::npos) << page;
    // A-CAT saved with an empty Pass and Scan unchecked: Pass kept, Scan N.
    post(url, {"CMD=SYSCONF", "PUT_TARGET=Y", "BLOCK=A-CAT", "Target=tcp:127.0.0.1:9/Default", "Pass=",
               "NEEDS=Scan", "NEEDS=Navigate", "ZLIB=A-CAT"}, token);
    std::string copy = rt->web.dir() + "/run/tmp";
    page = post(url, {"CMD=SYSCONF", "PUT_TARGET=Y", "BLOCK=X-NEW", "Target=tcp:127.0.0.1:10/Default"}, token);
    EXPECT_NE(page.find("<option value=\"X-NEW\">"), std::string::npos) << page;
    // Refused whole: another key, another section, a line break, a BLOCK of 36 characters.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"BLOCK=X-NEW", "Target=tcp:a", "DESKey=k"},
             {"BLOCK=Communication", "Port=1"},
             {"BLOCK=X-NEW", "Target=tcp:a\r\n(Ipfilter)"},
             {"BLOCK=" + std::string(36, 'X')}}) {
        std::vector<std::string> pairs = {"CMD=SYSCONF", "PUT_TARGET=Y"};
        pairs.insert(pairs.end(), bad.begin(), bad.end());
        std::string refused = post(url, pairs, token);
        EXPECT_NE(refused.find("class=\"error\""), std::string::npos) << bad[1] << refused;
    }
    EXPECT_EQ(wardenzebra::ReadText(live).find("X-NEW"), std::string::npos);  // not sent yet
    post(url, {"CMD=SEND_SYSCONF"}, token);
    std::string sent = wardenzebra::ReadText(live);
    EXPECT_NE(sent.find("(X-NEW)"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("tcp:a"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("DESKey            =\nk"), std::string::npos);
    EXPECT_NE(sent.find("secret-pass"), std::string::npos);  // the empty Pass kept it
    size_t acat = sent.find("(A-CAT)");
    ASSERT_NE(acat, std::string::npos);
    std::string section = sent.substr(acat, sent.find("\n(", acat + 1) - acat);
    EXPECT_TRUE(std::regex_search(section, std::regex("\nScan *= *N\n"))) << section;
    EXPECT_FALSE(std::filesystem::is_empty(rt->web.dir() + "/run/backup"));
    // X-NEW deleted and sent.
    post(url, {"CMD=SYSCONF", "ZLIB=X-NEW"});
    post(url, {"CMD=SYSCONF", "DEL_TARGET=Y"}, token);
    post(url, {"CMD=SEND_SYSCONF"}, token);
    EXPECT_EQ(wardenzebra::ReadText(live).find("(X-NEW)"), std::string::npos);
    // A change without the form token writes nothing.
    post(url, {"CMD=SYSCONF", "PUT_TARGET=Y", "BLOCK=Y-NEW", "Target=t", "FORMTOKEN=0"});
    post(url, {"CMD=SEND_SYSCONF", "FORMTOKEN=0"});
    EXPECT_EQ(wardenzebra::ReadText(live).find("Y-NEW"), std::string::npos);
    // The downtime, sent with its pairs.
    post(url, {"CMD=SEND_DOWNTIME", "TIME=22:30:00", "WEEKDAY=Mon-Fri"}, token);
    std::string down = wardenzebra::ReadText(live);
    EXPECT_NE(down.find("22:30"), std::string::npos) << down;
    EXPECT_NE(down.find("Mon-Fri"), std::string::npos) << down;
    EXPECT_NE(get("CMD=DOWNTIME", url).find("22:30"), std::string::npos);
}

// The German pages: after LANGUAGE GER every page of the table from demo/web/warden/ger, with
// the German messages; tidy on each; ENG brings the English ones back.
TEST_F(Warden, GermanPages) {
    std::string url, token;
    login(&url, &token);
    // The page of the switch is still in the language its texts were read in.
    EXPECT_NE(get("CMD=LANGUAGE&NAME=GER", url).find("Gateway administration, pool"), std::string::npos);
    struct Page {
        const char *query, *text;
    } pages[] = {
        {"CMD=Top", "Verwaltung des Gateways, Pool"},
        {"StartAdmz", "Befehlsdatei ausführen"},
        {"StartSetupz", "Ruhezeit"},
        {"CMD=EXPORT", "Fortschritt alle"},
        {"CMD=EXECUTE", "Befehlsdatei"},
        {"CMD=BATCH", "Stapelbefehl"},
        {"CMD=FILE_GET", "Dateiübertragung"},
        {"CMD=SETSHUT", "Sofort beenden"},
        {"CMD=VIEWPROT", "Protokoll des Auftrags"},
        {"CMD=VIEWLOG", "Auftragsprotokoll"},
        {"CMD=SYSCONF", "Ziele des Gateways"},
        {"CMD=DOWNTIME", "Ruhezeit des Gateways"},
        {"CMD=SELPOOL", "Pool wählen"},
    };
    for (const Page &p : pages)
        EXPECT_NE(get(p.query, url).find(p.text), std::string::npos) << p.query << "\n" << get(p.query, url);
    // A command's outcome in the German message, written as UTF-8 like the page.
    std::string done = post(url, {"CMD=EXPORT", "POOL=L", "FILE=BIB", "SELECT=ti=plain", "DATA=german.mrc"}, token);
    EXPECT_NE(done.find("Der Befehl wurde ausgeführt."), std::string::npos) << done;
    EXPECT_EQ(marcRecords(rt->run("export/german.mrc")), zebraHits("ti=plain"));
    get("CMD=LANGUAGE&NAME=ENG", url);
    EXPECT_NE(get("CMD=Top", url).find("Gateway administration, pool"), std::string::npos);
}

// In chromium against a lesser user and other sites (tests/browser/warden_safety.js): DESK's
// login refused and its direct addresses changing nothing, a target holding markup shown as
// text with no dialog, a foreign Origin and POSTs without the form token refused, another
// site's form not reaching the session, ../../etc/passwd refused. Read back here: the live
// farlink.cfg as it was, no file written, no refused target in any working copy, the gateway
// still running.
TEST_F(Warden, SafetyInTheBrowser) {
    const std::string modules = KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/node_modules/playwright-core";
    if (!std::filesystem::exists(modules))
        GTEST_FAIL() << "playwright-core is not installed (scripts/install-deps installs it)";
    const std::string live = rt->web.dir() + "/etc/farlink.cfg";
    const std::string before = wardenzebra::ReadText(live);
    webharness::Outcome o = webharness::run(
        {"node", KV_SOURCE_DIR "/programs/web/admin/warden/tests/browser/warden_safety.js", rt->web.url("/Warden"), modules});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.find("FAIL"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("safety done"), std::string::npos) << o.out;
    EXPECT_EQ(wardenzebra::ReadText(live), before);
    for (const char *name : {"export/desk.txt", "export/notoken.txt", "export/desk.mrc", "export/notoken.mrc",
                             "export/notoken-typed.mrc"})
        EXPECT_FALSE(std::filesystem::exists(rt->run(name))) << name;
    for (const auto &e : std::filesystem::recursive_directory_iterator(rt->web.dir() + "/run")) {
        if (!e.is_regular_file()) continue;
        std::string text = wardenzebra::ReadText(e.path().string());
        for (const char *refused : {"(D-ESK)", "(X-ORG)", "(X-TOK)", "(X-XSS)"})
            EXPECT_EQ(text.find(refused), std::string::npos) << refused << " in " << e.path();
    }
    // Neither DESK's nor the token-less SETSHUT DOWN reached the gateway.
    WireClient probe;
    EXPECT_TRUE(probe.open(rt->port));
    std::string errors = webharness::readFile(rt->web.dir() + "/cgi-stderr.log");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// The same pages in chromium (playwright-core) as an administrator walks them; a screenshot of
// each in warden-screens/ of the build folder.
TEST_F(Warden, BrowserWalk) {
    const std::string modules = KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/node_modules/playwright-core";
    if (!std::filesystem::exists(modules))
        GTEST_FAIL() << "playwright-core is not installed (scripts/install-deps installs it)";
    std::ofstream(rt->run("export/browser.txt")) << "<script>alert(1)</script>\n";
    std::string text;
    for (int i = 1; i <= 1500; ++i) text += "line " + std::to_string(i) + "\n";
    std::ofstream(rt->run("farlink_prot.4343")) << text;
    const std::string shots = KV_BINARY_DIR "/warden-screens";
    std::filesystem::create_directories(shots);
    webharness::Outcome o = webharness::run(
        {"node", KV_SOURCE_DIR "/programs/web/admin/warden/tests/browser/warden_walk.js", rt->web.url("/Warden"), shots, modules});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("walk done"), std::string::npos) << o.out;
    EXPECT_EQ(marcRecords(rt->run("export/browser.mrc")), zebraHits("ti=plain"));
    EXPECT_EQ(wardenzebra::ReadText(rt->run("export/browser.mab")).size(),
              wardenzebra::ReadText(rt->run("export/browser.mrc")).size() + kPlain);
    EXPECT_EQ(wardenzebra::ReadText(rt->run("export/browser.txt")), "stored from the browser\n");
    EXPECT_EQ(wardenzebra::ReadText(rt->run("export/browser-new.txt")), "a new file\n");
    EXPECT_EQ(marcRecords(rt->run("export/browser-typed.mrc")), zebraHits("ti=plain"));
    std::string live = wardenzebra::ReadText(rt->web.dir() + "/etc/farlink.cfg");
    EXPECT_EQ(live.find("(X-NEW)"), std::string::npos);
    EXPECT_NE(live.find("secret-pass"), std::string::npos);
}

// SETSHUT with DOWN ends the gateway cleanly (exit 0). Last: the gateway is gone after it.
TEST_F(Warden, ZzSetShutDownStopsTheGateway) {
    std::string url, token;
    login(&url, &token);
    EXPECT_NE(get("CMD=SETSHUT", url).find("name=\"TIME\""), std::string::npos);
    // In chromium: the shutdown page, Stop now checked and run.
    const std::string modules = KV_SOURCE_DIR "/programs/web/admin/steward/tests/browser/node_modules/playwright-core";
    if (!std::filesystem::exists(modules))
        GTEST_FAIL() << "playwright-core is not installed (scripts/install-deps installs it)";
    const std::string shots = KV_BINARY_DIR "/warden-screens";
    std::filesystem::create_directories(shots);
    webharness::Outcome o = webharness::run(
        {"node", KV_SOURCE_DIR "/programs/web/admin/warden/tests/browser/warden_walk.js", rt->web.url("/Warden"), shots, modules, "down"});
    ASSERT_EQ(o.status, 0) << o.out; // else the gateway may not end by itself
    EXPECT_EQ(rt->farlink.wait(), 0) << rt->farlink.err();
}

} // namespace
