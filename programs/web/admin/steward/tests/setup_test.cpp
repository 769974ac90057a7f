// The stored settings' access layer in this process: a configuration file edited through the
// session's working copy and sent over the live file with its backups, and the setup blocks'
// batch commands as a scripted stand-in for Server receives them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/setup.h"
#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"

namespace {

namespace fs = std::filesystem;

struct Sent {
    std::string cmdline;
    std::string data;
};
// Requests in the order they came. SetUp empties it, so the index and the count in a test speak of
// that test's commands alone.
std::vector<Sent> sent;
std::string dir;
webharness::StandIn *peer = nullptr;

// The one reply given to every request: a freshly initialised C9010 with nothing added but the
// service name. IFC_PutC9010 encodes it into buf and leaves the length in n, and 100 blanks go in
// front of the encoded bytes.
std::string answer() {
    auto msg = std::make_unique<C9010Message>();
    IFC_IniC9010(msg.get());
    std::snprintf(msg->header.service, sizeof msg->header.service, "C9010");
    std::vector<char> buf(400000);
    char *cursor = buf.data();
    int32_t n = 0;
    IFC_PutC9010(n, cursor, msg.get(), 0);
    MEM_DataFree(&msg->reply);
    return std::string(100, ' ') + std::string(buf.data(), static_cast<size_t>(n));
}

const std::string kLive = "(Communication)\nHost = 127.0.0.1\nPort = %PORT%\nCompress = 3\nVersionId = 5.0\n"
                          "(Webapp)\nApplication = ENG\nLog = ../run/sessions.log\nCounter = ../run/counter.dat\n"
                          "MaxConns = 10\n(Directories)\nTemp = ../run/temp\nBackup = ../run/backup\n"
                          "(Sublibs)\nDefault = ZB\n(Limits)\nMaxPrintList = 100\n";

class StewardSetup : public testing::Test {
public:
    static void SetUpTestSuite() {
        // Serves one connection: a frame that cannot be read ends it without an answer, while a
        // request that cannot be decoded is still answered but not recorded.
        peer = new webharness::StandIn([](int fd) {
            std::string frame;
            if (!webharness::readFrame(fd, frame)) return;
            stewardpages::Request request(webharness::payload(frame), 1);
            if (request.read) sent.push_back({request.cmdline(), request.data()});
            webharness::sendAll(fd, webharness::framed(answer()));
        });
        char pattern[] = "/tmp/steward_setup_XXXXXX";
        // mkdtemp writes the name it chose into pattern, which therefore has to be an array and
        // not a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char *d : {"/bin", "/etc", "/run/temp", "/run/backup", "/web"}) fs::create_directories(dir + d);
        std::string cfg = kLive;
        cfg.replace(cfg.find("%PORT%"), 6, std::to_string(peer->port));
        webharness::writeFile(dir + "/etc/korvella.cfg", cfg);
        // The configuration's paths begin with "..", so the process has to stand in bin before
        // they are used; "../run/temp" then lies inside the test's own directory.
        ASSERT_EQ(chdir((dir + "/bin").c_str()), 0);
        // The variables a web server would hand to a CGI program, set before the session is
        // opened.
        setenv("REMOTE_ADDR", "127.0.0.1", 1);
        setenv("PATH_INFO", "", 1);
        ASSERT_EQ(PAR_Config(nullptr), 0);
        ASSERT_EQ(LOG_In(), 0);
        TXT_Lang("ENG");
    }
    static void TearDownTestSuite() {
        LOG_Off();
        PAR_FreeCfg();
        delete peer;
        peer = nullptr;
        fs::remove_all(dir);
    }

protected:
    // The session is opened once for the suite, so its variables outlive a test. Removing them
    // makes each test start without a working copy and without a chosen sublibrary, and emptying
    // the backup folder lets a test check that nothing was saved there. The live file is not put
    // back, so tests compare with what live() gave them.
    void SetUp() override {
        sent.clear();
        LOG_DelString("FILE_CONFIG");
        LOG_DelString("FILE_CONFIG_HASH");
        LOG_DelString("SUBLIB");
        for (const auto &e : fs::directory_iterator(dir + "/run/backup")) fs::remove(e.path());
    }
    // The last batch command's reply stays in the shared DBA_Batch() message until it is freed
    // here.
    void TearDown() override { MEM_DataFree(&DBA_Batch().reply); }
    static std::string live() { return webharness::readFile(dir + "/etc/korvella.cfg"); }
    // MaxPrintList changed to value in the working copy (made at the first write).
    static void edit(const char *value) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(SETUP_OpenTable(SETUP_CONFIG), 0);
        ASSERT_EQ(SETUP_PutParm("Limits", "MaxPrintList", value), 0);
        ASSERT_EQ(SETUP_FreeTable(SETUP_WriteTable(SETUP_CONFIG)), 0);
    }
};

TEST_F(StewardSetup, TheWorkingCopyIsMadeAtTheFirstWriteAndSentWithItsBackups) {
    const std::string before = live();
    // Without a working copy a send does nothing.
    EXPECT_EQ(SETUP_WriteFile(SETUP_CONFIG), 0);
    EXPECT_EQ(live(), before);
    EXPECT_TRUE(fs::is_empty(dir + "/run/backup"));

    // The first visit reads the live file and writes the working copy in Temp.
    ASSERT_EQ(SETUP_OpenTable(SETUP_CONFIG), 0);
    // The 100 comes from kLive. This test is the only one whose send succeeds, and it leaves 300
    // in the live file.
    EXPECT_STREQ(SETUP_GetString("Limits", "MaxPrintList"), "100");
    ASSERT_EQ(SETUP_FreeTable(SETUP_WriteTable(SETUP_CONFIG)), 0);
    std::string working = LOG_GetString("FILE_CONFIG");
    ASSERT_EQ(working.rfind("../run/temp/", 0), 0u) << working;
    EXPECT_TRUE(fs::exists(working));
    EXPECT_EQ(live(), before);

    // Edits go on in the working copy; the live file changes with the send only.
    edit("250");
    EXPECT_EQ(LOG_GetString("FILE_CONFIG"), working);
    EXPECT_EQ(live(), before);
    ASSERT_EQ(SETUP_WriteFile(SETUP_CONFIG), 0) << ERR_Form(nullptr);
    // The dated name is the file's name with the day added, such as korvella.cfg270101 for 1
    // January 2027.
    const std::string dated = dir + "/run/backup/korvella.cfg" + DAT_Sysdate("YYMMDD");
    EXPECT_NE(live().find("250"), std::string::npos) << live();
    EXPECT_EQ(webharness::readFile(dir + "/run/backup/korvella.cfg"), before);
    EXPECT_EQ(webharness::readFile(dated), before);

    // A second send of the day: the dated backup keeps the day's first state, the undated one
    // the state before this send.
    const std::string afterFirst = live();
    // Three states are now told apart: the dated backup holds 100, the undated one 250 and the
    // live file 300.
    edit("300");
    ASSERT_EQ(SETUP_WriteFile(SETUP_CONFIG), 0) << ERR_Form(nullptr);
    EXPECT_NE(live().find("300"), std::string::npos) << live();
    EXPECT_EQ(webharness::readFile(dir + "/run/backup/korvella.cfg"), afterFirst);
    EXPECT_EQ(webharness::readFile(dated), before);
}

TEST_F(StewardSetup, ASendAfterTheLiveFileChangedIsRefused) {
    // The working copy is made from the live file as it stands here, before the change below.
    edit("400");
    // Another session's send or a hand edit in between.
    const std::string changed = live() + "* a hand edit\n";
    webharness::writeFile(dir + "/etc/korvella.cfg", changed);
    EXPECT_EQ(SETUP_WriteFile(SETUP_CONFIG), SETUP_ERR_CHANGED);
    EXPECT_EQ(live(), changed);
    EXPECT_TRUE(fs::is_empty(dir + "/run/backup"));
    // A table number that is not known is refused by opening and sending alike.
    EXPECT_EQ(SETUP_OpenTable(99), SETUP_ERR_ROW);
    EXPECT_EQ(SETUP_WriteFile(99), SETUP_ERR_ROW);
}

TEST_F(StewardSetup, TheBlocksCommandsAsServerReceivesThem) {
    LOG_PutString("SUBLIB", "ZW");
    ASSERT_EQ(PSUP_GetList("Periods"), 0);
    // The block SUBLIB is asked for with an empty SUBLIB, although the session holds ZW.
    ASSERT_EQ(PSUP_GetList("SUBLIB"), 0);
    // Quotes inside a value are doubled in the command: 01 "x" goes out as "01 ""x""".
    ASSERT_EQ(PSUP_DelParm("Periods", "01 \"x\""), 0);
    ASSERT_EQ(PSUP_DelBlock("Reminds"), 0);
    ASSERT_EQ(PSUP_Load("Periods"), 0);
    // With no sublibrary in the session, the Default of (Sublibs) is taken, so ZB appears from
    // here on.
    LOG_DelString("SUBLIB");
    ASSERT_EQ(PSUP_GetList("Limits"), 0);
    // No pair collected: no SETUP_PUT; two pairs: one.
    PSUP_InitList();
    ASSERT_EQ(PSUP_WriteList("Periods"), 0);
    PSUP_InitList();
    ASSERT_EQ(FRM_AddPair("0101", "LOAN=14,RENEW=7"), 0);
    ASSERT_EQ(FRM_AddPair("0102", "LOAN=28"), 0);
    ASSERT_EQ(PSUP_WriteList("Periods"), 0);
    // A name that does not fit the command is refused; nothing is sent.
    EXPECT_EQ(PSUP_DelParm("Periods", std::string(80, 'e').c_str()), SETUP_ERR_NAME);
    // Seven commands for nine calls: the write of an empty list and the refused name have no
    // entry, and the size check below proves that they sent nothing.
    std::vector<std::string> want = {
        "SETUP_GET SUBLIB=\"ZW\" BLOCK=\"Periods\"",
        "SETUP_GET SUBLIB=\"\" BLOCK=\"SUBLIB\"",
        "SETUP_DEL SUBLIB=\"ZW\" BLOCK=\"Periods\" ENTRY=\"01 \"\"x\"\"\"",
        "SETUP_DLB SUBLIB=\"ZW\" BLOCK=\"Reminds\"",
        "SETUP_LOD SUBLIB=\"ZW\" BLOCK=\"Periods\"",
        "SETUP_GET SUBLIB=\"ZB\" BLOCK=\"Limits\"",
        "SETUP_PUT SUBLIB=\"ZB\" BLOCK=\"Periods\"",
    };
    ASSERT_EQ(sent.size(), want.size());
    // Only the beginning of each command line is compared; what follows it is left open.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(sent[i].cmdline.substr(0, want[i].size()), want[i]) << sent[i].cmdline;
    // Each pair travels as name=value, and the value may itself hold "=" and ",".
    EXPECT_NE(sent.back().data.find("0101=LOAN=14,RENEW=7"), std::string::npos) << sent.back().data;
    EXPECT_NE(sent.back().data.find("0102=LOAN=28"), std::string::npos) << sent.back().data;
}

TEST_F(StewardSetup, ValuesAreCutFromTheirItems) {
    // Names match in either case, blanks and empty items before a name are skipped, and a null
    // name takes the value after the first "=", so "=  5,x" gives 5. A name not found, or one
    // without "=", gives an empty string, not null.
    struct Case {
        const char *text, *name, *value;
    } cases[] = {
        {"LOAN=14,RENEW=7", "renew", "7"},
        {"LOAN=14,RENEW=7", "LOAN", "14"},
        {" , LOAN=14", "LOAN", "14"},
        {"=  5,x", nullptr, "5"},
        {"LOAN=14,RENEW=7", "FINE", ""},
        {"TEXT=a,b", "TEXT", "a"}, // a value holding "," is cut at it
        {"NOEQUALS", "NOEQUALS", ""},
        {"", nullptr, ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(PSUP_CutValue(c.text, c.name), c.value) << c.text << " " << (c.name ? c.name : "-");
    // A value of 200 characters is cut to PSUP_LINE_MAX, not refused.
    std::string longValue = "X=" + std::string(200, 'v');
    EXPECT_EQ(std::strlen(PSUP_CutValue(longValue.c_str(), "X")), PSUP_LINE_MAX);
}

} // namespace
