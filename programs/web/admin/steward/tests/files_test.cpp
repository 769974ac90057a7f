// Steward's file, log and directory pages under lighttpd: files of the web host shown (HTML
// and text files, the line limit, paths outside the directories for viewing refused), job
// protocols, and, against a scripted server, FILE_GET and FILE_PUT at the reply's and the
// request's limits, the job log's links and the directory lists' paging; tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"

namespace {

using webharness::curl;

webharness::WebRuntime *web = nullptr;
std::string session;
std::string formToken; // the session's, read from a form of its pages

using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

std::string post(const std::vector<std::string> &pairs, const std::string &at = "") {
    return stewardpages::post(at.empty() ? session : at, formToken, pairs);
}

using stewardpages::windowLine;

// A scripted server: each C9010 answered with the data and total set; what it was sent.
struct Scripted {
    std::string data;
    int total = 0;
    std::vector<std::string> lines;
    std::vector<std::string> sentData;
    std::mutex mutex;
    webharness::StandIn peer{[this](int fd) { serve(fd); }};

    void serve(int fd) {
        std::string frame;
        if (!webharness::readFrame(fd, frame)) return;
        stewardpages::Request request(webharness::payload(frame));
        if (request.read) {
            std::lock_guard<std::mutex> hold(mutex);
            std::string cmd = request.cmdline();
            if (!stewardpages::adminCheck(cmd)) {
                lines.push_back(cmd.substr(0, cmd.find(" POOL=")));
                sentData.push_back(request.data());
            }
        }
        auto answer = stewardpages::newAnswer();
        answer->total_number_lines = total;
        stewardpages::sendAnswer(fd, *answer, data);
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> hold(mutex);
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

class Files : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("steward_files_"));
        web->addProgram("Steward", KV_STEWARD_PROGRAM);
        for (const char *d : {"/run/print", "/run/tmp", "/temp"}) std::filesystem::create_directories(web->dir() + d);
        ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "files test key of 32 bytes......", session, formToken));
    }
    static void TearDownTestSuite() {
        stewardpages::stopWeb(web);
    }
    static std::string print(const std::string &name) { return web->dir() + "/run/print/" + name; }
};

TEST_F(Files, FilesOfTheWebHostAreShownInsideTheViewingDirectoriesOnly) {
    webharness::writeFile(print("page.html"), "## - HTML\n<p id=\"own\">x</p>\n");
    webharness::writeFile(print("list.txt"), "a<b\nline two\n");
    std::string many;
    for (int i = 1; i <= 100001; ++i) many += "l" + std::to_string(i) + "\n";
    webharness::writeFile(print("long.txt"), many);
    symlink((web->dir() + "/etc/korvella.cfg").c_str(), print("out.txt").c_str());
    struct Case {
        const char *what;
        std::string path;
        std::vector<std::string> shows, lacks;
    } cases[] = {
        {"an HTML file", "../run/print/page.html", {"<p id=\"own\">x</p>"}, {"## - HTML", "<PRE>"}},
        {"a text file, escaped", "../run/print/list.txt", {"<PRE>\na&lt;b\nline two\n</PRE>"}, {"a<b"}},
        {"99999 lines, then MORE", "../run/print/long.txt", {"\nl99999\n\nMORE ...\n</PRE>"}, {"l100000"}},
        {"the configuration", "../etc/korvella.cfg", {"The file cannot be shown (", ": ../etc/korvella.cfg"}, {"Password"}},
        {"a link out of the print directory", "../run/print/out.txt", {"The file cannot be shown ("}, {"Password"}},
        {"a path climbing out", "../run/print/../../etc/korvella.cfg", {"The file cannot be shown ("}, {"Password"}},
        {"the system's password file", "../../../../../../etc/passwd", {"The file cannot be shown (", ": ../../../../../../etc/passwd"}, {"root:"}},
    };
    for (const Case &c : cases) {
        std::string page = post({"CMD=FILE_VIEW", "PATH=" + c.path});
        for (const std::string &s : c.shows) EXPECT_NE(page.find(s), std::string::npos) << c.what << ": " << s;
        for (const std::string &s : c.lacks) EXPECT_EQ(page.find(s), std::string::npos) << c.what << ": " << s;
    }
    // The output file of a command's last run, by the command's name.
    std::string page = post({"CMD=VIEWSTAT", "NAME=SEARCH"});
    EXPECT_NE(page.find("The file cannot be shown ("), std::string::npos) << page;
    // Other session variables are no output files.
    page = post({"CMD=VIEWSTAT", "NAME=ADMPASS"});
    EXPECT_NE(page.find("The operation is not known:"), std::string::npos) << page;
}

TEST_F(Files, JobProtocolsByNumber) {
    webharness::writeFile(web->dir() + "/run/prot.0042", "job 42 <ran>\n");
    std::string page = post({"CMD=VIEWPROT", "JOBNO=42"});
    EXPECT_NE(page.find("job 42 &lt;ran&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("<span id=\"job\">0042</span>"), std::string::npos) << page;
    EXPECT_NE(post({"CMD=VIEWPROT", "JOBNO=43"}).find("The protocol of the job cannot be opened:"), std::string::npos);
    // Without UtilProt the protocols are looked for in ../temp.
    web->set("Files", "UtilProt", "");
    webharness::writeFile(web->dir() + "/temp/prot.0007", "seven\n");
    page = post({"CMD=VIEWPROT", "JOBNO=7"});
    web->set("Files", "UtilProt", "../run/prot");
    EXPECT_NE(page.find("../temp/prot.0007"), std::string::npos) << page;
    EXPECT_NE(page.find("seven"), std::string::npos) << page;
}

TEST_F(Files, TransfersJobLogAndDirectoriesThroughAScriptedServer) {
    Scripted server;
    web->set("Communication", "Port", std::to_string(server.peer.port));
    // A reply of the most a transfer carries: shown read-only with message 163.
    server.data = std::string(99999, 'f');
    std::string page = post({"CMD=FILE_GET", "PATH=../run/print/big.txt", "ISO=N"});
    EXPECT_NE(page.find("READONLY>"), std::string::npos);
    EXPECT_NE(page.find("it cannot be stored back whole"), std::string::npos);
    EXPECT_EQ(server.taken(), std::vector<std::string>{"FILE_GET PATH=\"../run/print/big.txt\" ISO=\"N\""});
    server.data = "short\r\ntext <b>";
    page = post({"CMD=FILE_GET", "PATH=../run/print/small.txt", "ISO=N"});
    EXPECT_EQ(page.find("READONLY>"), std::string::npos);
    EXPECT_NE(page.find(">short\ntext &lt;b&gt;</textarea>"), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"N\" CHECKED>"), std::string::npos) << page;
    EXPECT_NE(page.find("The file has been transferred."), std::string::npos);
    server.taken();
    // A TEXT of the most a request carries goes whole; a longer one would be stored cut and is
    // refused.
    std::string text;
    for (int i = 0; text.size() < 99999; ++i) text += std::to_string(i % 10);
    post({"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/print/big.txt", "OVER=Y", "TEXT=" + text});
    ASSERT_EQ(server.taken(), std::vector<std::string>{"FILE_PUT PATH=\"../run/print/big.txt\" OVER=\"Y\""});
    ASSERT_EQ(server.sentData.size(), 3u);
    EXPECT_EQ(server.sentData[2], text); // the text alone, no closing zero byte
    page = post({"CMD=FILE_PUT", "FILE_PUT=Y", "PATH=../run/print/big.txt", "OVER=Y", "TEXT=" + text + "x"});
    EXPECT_NE(page.find("it cannot be stored back whole."), std::string::npos) << page.substr(0, 2000);
    EXPECT_TRUE(server.taken().empty());
    // An empty path is refused before anything is sent.
    EXPECT_NE(post({"CMD=FILE_GET", "PATH="}).find("Please give the path of the file."), std::string::npos);
    EXPECT_TRUE(server.taken().empty());

    // The job log: a line is linked where its job's protocol exists.
    webharness::writeFile(web->dir() + "/run/prot.0005", "five\n");
    server.data = windowLine("JOBNO=5") + windowLine("JOBLOG=000005 IMPORT <x>\n000006 EXPORT");
    page = post({"CMD=VIEWLOG", "JOBNO=5"});
    EXPECT_NE(page.find("JOBNO=5\">000005</a> IMPORT &lt;x&gt;\n000006 EXPORT"), std::string::npos) << page;
    EXPECT_NE(page.find("JOBNO=5&amp;PAGE=B\">Earlier jobs</a>"), std::string::npos) << page;
    EXPECT_EQ(server.taken(), std::vector<std::string>{"VIEWLOG JOBNO=\"5\""});

    // Directory lists: from the menu at 1 whatever START the session holds; NEXT goes on.
    server.data = windowLine("a.prt", "a.prt") + windowLine("b&c.prt", "b&c.prt");
    server.total = 100;
    post({"CMD=PRINT_DIR", "START=81"});
    server.taken();
    struct Case {
        const char *what;
        std::vector<std::string> pairs;
        const char *line;
    } cases[] = {
        {"LIST_DIR from the menu", {"CMD=LIST_DIR"}, "PRINT_DIR START=\"1\""},
        {"NEXT", {"CMD=LIST_DIR", "NEXT=Next"}, "PRINT_DIR START=\"41\""},
        {"PREV", {"CMD=PRINT_DIR", "PREV=Previous"}, "PRINT_DIR START=\"1\""},
        {"a start past the total", {"CMD=PRINT_DIR", "START=120"}, "PRINT_DIR START=\"60\""},
        {"MAIL_DIR without NEXT starts at 1", {"CMD=MAIL_DIR"}, "MAIL_DIR START=\"1\""},
    };
    for (const Case &c : cases) {
        page = post(c.pairs);
        EXPECT_EQ(server.taken(), std::vector<std::string>{c.line}) << c.what;
        EXPECT_NE(page.find("PATH=../run/print/b&amp;c.prt\">b&amp;c.prt</a>"), std::string::npos) << c.what << page;
        EXPECT_NE(page.find("</table>"), std::string::npos) << c.what;
    }
    web->set("Communication", "Port", std::to_string(web->relay.port()));
}

} // namespace
