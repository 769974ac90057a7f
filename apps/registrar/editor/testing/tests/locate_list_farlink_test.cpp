// The locate dialog with a remote base: the demo Server builds the locate query of a title, and
// the base's library M-BIB (library.ini) is Farlink, the Z39.50 gateway, whose target is
// zebrasrv holding the demo's MARC 21 samples (idzebra-2.0's examples), both on free loopback
// ports. The line shows zebrasrv's hit count, and ShowRec lists its records, one chosen through
// its full display.
#include "apps/registrar/editor/locate_list.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/shared/record_display.h"
#include "client/ui/ui.h"
#include "server/requests/wire/wire.h"

namespace {

ClientServerFixture fixture;
WireServer farlink;
pid_t zebra = -1;
std::string zebraDir;

const char *kZebraExample = "/usr/share/doc/idzebra-2.0/examples/marc21/zebra.cfg";

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The key's line in the section of a configuration file of "key = value" lines set to value.
bool SetKey(const std::string &path, const std::string &section, const std::string &key,
            const std::string &value) {
    std::istringstream in(ReadAll(path));
    std::string out, line;
    bool inside = false, done = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '(') inside = line == "(" + section + ")";
        if (inside && !done && line.compare(0, key.size(), key) == 0 &&
            line.find_first_not_of(' ', key.size()) != std::string::npos &&
            line[line.find_first_not_of(' ', key.size())] == '=') {
            line = key + " = " + value;
            done = true;
        }
        out += line + "\n";
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
    return done;
}

// zebrasrv over the samples, indexed first with the examples' MARC 21 configuration; its port.
int StartZebra(const std::string &dir, const std::string &marcFile) {
    zebraDir = dir + "/zebra";
    std::istringstream example(ReadAll(kZebraExample));
    std::string config, line;
    while (std::getline(example, line))
        if (line.rfind("modulePath:", 0) != 0) config += line + "\n";
    if (config.empty()) return 0;
    config += "modulePath: /usr/lib/x86_64-linux-gnu/idzebra-2.0/modules\n";
    config += "register: " + zebraDir + "/register:20M\n";
    if (WIRE_Run("mkdir -p '" + zebraDir + "/register'") != 0) return 0;
    std::ofstream(zebraDir + "/zebra.cfg") << config;
    if (WIRE_Run("cd '" + zebraDir + "' && zebraidx -c zebra.cfg update '" + marcFile +
                 "' > index.log 2>&1") != 0)
        return 0;
    const int port = WIRE_FreePort();
    zebra = fork();
    if (zebra == 0) {
        if (chdir(zebraDir.c_str()) != 0) _exit(127);
        // What zebrasrv writes before its log opens goes to a file of its own.
        const int out = ::open("zebra.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        const std::string listen = "tcp:@:" + std::to_string(port);
        execlp("zebrasrv", "zebrasrv", "-c", "zebra.cfg", "-v", "all", "-l", "zebra.log",
               listen.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    WireClient probe;
    return zebra > 0 && probe.open(port) ? port : 0;
}

// The hits of zebrasrv's last search, as its log names them ("Search Default OK <hits> ...").
int LastZebraHits() {
    const std::string log = ReadAll(zebraDir + "/zebra.log");
    const size_t at = log.rfind("Search Default OK ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 18);
}

AListBox *ListOf(UiTestDriver &d) { return dynamic_cast<AListBox *>(d.Control(LocateList::kList)); }

std::string ResultAt(AListBox *list, int i) {
    std::string line;
    list->GetLine(&line, i);
    std::string text = ScreenLineSegmentText(line.c_str(), 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

class LocateListFarlink : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_locate_remote_", nullptr, true));
        const std::string dir = fixture.Runtime().dir();
        const int zebraPort = StartZebra(dir, dir + "/data/records/samples.mrc");
        ASSERT_GT(zebraPort, 0) << ReadAll(zebraDir + "/index.log");
        // The gateway's M-BIB is zebrasrv; the demo's CCL rules name the locate queries' indexes.
        const std::string cfg = dir + "/etc/farlink.cfg";
        const int port = WIRE_FreePort();
        ASSERT_TRUE(SetKey(cfg, "Communication", "Port", std::to_string(port)));
        ASSERT_TRUE(SetKey(cfg, "M-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(zebraPort) + "/Default"));
        ASSERT_TRUE(farlink.start(KV_FARLINK_PROGRAM, dir));
        ASSERT_TRUE(farlink.ready(port)) << farlink.err();
        std::string name = "Remote catalogue";
        name.resize(31, ' ');
        std::ofstream(dir + "/client/install/vembacom/tab/library.ini", std::ios::app)
            << name << "M-BIB 127.0.0.1:" << port << "\n";
        ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
    }
    static void TearDownTestSuite() {
        farlink.stop(SIGTERM);
        if (zebra > 0) {
            kill(zebra, SIGTERM);
            waitpid(zebra, nullptr, 0);
            zebra = -1;
        }
        fixture.Close();
    }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        path = fixture.Runtime().dir() + "/locate.dat";
        char line[64];
        std::snprintf(line, sizeof line, "%-26s %-20s %-5s", "Remote by author", "SAME-AUTHOR",
                      "M-BIB");
        std::ofstream(path) << line << "\n";
        WriteCommonZadIviSetting("Locate", "SelectedBase", nullptr);
        frame.Create(nullptr, 0, {0, 0, 1000, 700}, "frame");
    }
    void TearDown() override {
        frame.Destroy();
        DialogsServerTest::TearDown();
    }

    UiFrameWindow frame;
    std::string path;
};

TEST_F(LocateListFarlink, TheRemoteBaseGivesTheTargetsCountAndItsRecords) {
    std::string located;
    int32_t chosen[kShowDocMaxChosen] = {};
    int32_t chosenCount = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 1);
        d.Press(IDOK);
        const int hits = LastZebraHits();
        ASSERT_GT(hits, 0) << "zebrasrv searched";
        EXPECT_EQ(ResultAt(list, 0), std::to_string(hits));
        // The samples hold the title twice: the record display lists both, from the target.
        ASSERT_GE(hits, 2);
        // The second record taken from the list's full display, whose TREEINFO form the
        // gateway's dictionaries give the target's library.
        d.OnNextModal([](UiTestDriver &shown) {
            ASSERT_EQ(shown.ListLines(ShowDocShort::kSingleList).size(), 2u);
            shown.ClickListLine(ShowDocShort::kSingleList, 1);
            shown.OnNextModal([](UiTestDriver &full) {
                EXPECT_FALSE(full.ListLines(ShowDocFull::kList).empty());
                full.Press(ShowDocFull::kSelect);
            });
            shown.Press(ShowDocShort::kSelect);
        });
        d.Press(LocateList::kShowRec);
    });
    EXPECT_EQ(RunLocateList(&frame, "L-BIB", &located, 1, nullptr, path, chosen, &chosenCount,
                            false),
              IDOK);
    EXPECT_EQ(located, "M-BIB");
    EXPECT_GT(chosen[0], 0) << "an entry of the gateway's set";
}

} // namespace
