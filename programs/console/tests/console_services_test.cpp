// The program Console has Server's services: the acquisitions jobs, the XML record template
// through the style sheet and an import whose titles are marked for publishing answer in
// Console, with Server stopped, as the same lines answer through Server's batch request on a
// runtime built alike. Beside a running Server, Console names the cause and a command file
// ends with a failure status.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/ifc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Piped {
    std::string out;
    int status = -1;
};

// Console in the runtime's run folder with the text as its command file.
Piped console(const DemoRuntime &rt, const std::string &input) {
    std::string in = rt.dir() + "/console-input.txt";
    std::ofstream(in, std::ios::binary) << input;
    std::string command =
        "cd '" + rt.dir() + "/run' && '" KV_CONSOLE_PROGRAM "' < '" + in + "' 2>&1";
    Piped p;
    FILE *f = popen(command.c_str(), "r");
    if (f == nullptr) return p;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        p.out.append(buf, n);
    int st = pclose(f);
    p.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return p;
}

// One line through Server's batch request: the message number (0 for none) and the reply's
// text after the fixed fields.
struct Answer {
    int error = -1;
    std::string text;
    std::string reply;
};

Answer serverLine(int port, const std::string &line) {
    WireLogin who;
    who.user = "SYS";
    who.password = "DEMO-ADMIN";
    std::string body =
        WIRE_Pad(line, 1000) + WIRE_Pad("", 100) + std::string(9 + 9 + 6 + 4 + 6, '0');
    WireClient client;
    WireReply r;
    Answer a;
    if (!client.open(port) || !client.call(who, WIRE_Header(who, "C9010", "") + body, r))
        return a;
    a.error = r.header.error_control_id;
    a.text = r.header.error_text;
    std::string rec = r.record();
    if (rec.size() > static_cast<size_t>(IFC_HDR_LEN) + 1134)
        a.reply = rec.substr(IFC_HDR_LEN + 1134);
    return a;
}

// The lines both programs run, in this order. The import stores its two titles one by one
// (not as a bulk load), so they are marked for publishing: the first export of the changes
// holds them.
const char *const kTitles = "24500$$aQuokka field guide\n\n24500$$aQuokka habitats\n\n";
const std::vector<std::string> kLines = {
    "ORDER POOL=L SUBLIB=ZB",
    "CLAIM POOL=L SUBLIB=ZB",
    "BUDG_CRO POOL=L SELECT=2025 MODE=N",
    "BUDG_SWAP POOL=L TO=B-MUS FROM=B-ART",
    "XNEWREC POOL=L FILE=BIB TYPE=HTML",
    "IMPORT POOL=L FILE=BIB DATA=quokka.bib DOUBLE=I",
    "PUBLISH POOL=L DATA=after.xml SELECT=NEXT",
};

// The published file of a runtime, wherever its data folder puts it.
std::string published(const DemoRuntime &rt, const std::string &name) {
    for (const char *folder : {"/data/", "/run/", "/run/print/"}) {
        std::string text = WIRE_ReadFile(rt.dir() + folder + name);
        if (!text.empty()) return text;
    }
    return "";
}

class ConsoleServices : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new DemoRuntime;
        ASSERT_TRUE(server->make(KV_SOURCE_DIR, "kv_cons_server_"));
        ASSERT_TRUE(server->setPort());
        ASSERT_TRUE(server->load());
        std::ofstream(server->dir() + "/data/quokka.bib", std::ios::binary) << kTitles;
        ASSERT_TRUE(server->start(KV_SERVER_PROGRAM));
        alone = new DemoRuntime;
        ASSERT_TRUE(alone->make(KV_SOURCE_DIR, "kv_cons_alone_"));
        ASSERT_TRUE(alone->load());
        std::ofstream(alone->dir() + "/data/quokka.bib", std::ios::binary) << kTitles;
    }
    static void TearDownTestSuite() {
        server->remove();
        alone->remove();
        delete server;
        delete alone;
        server = alone = nullptr;
    }
    static DemoRuntime *server;
    static DemoRuntime *alone;
};
DemoRuntime *ConsoleServices::server = nullptr;
DemoRuntime *ConsoleServices::alone = nullptr;

TEST_F(ConsoleServices, ConsoleAloneAnswersAsServersBatchRequest) {
    std::string input = "LOGIN USER=SYS PASS=DEMO-ADMIN\n";
    for (const std::string &l : kLines)
        input += l + "\n";
    Piped c = console(*alone, input + "END\n");
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out.find("not there"), std::string::npos) << c.out;
    for (const std::string &l : kLines) {
        SCOPED_TRACE(l);
        Answer s = serverLine(server->port, l);
        EXPECT_EQ(s.error, 0) << s.text;
        // Console's error line would begin with the line itself.
        EXPECT_EQ(c.out.find(l + " : "), std::string::npos) << c.out;
        if (l.rfind("XNEWREC", 0) == 0) {
            // The template through the display style sheet, the same page in both.
            EXPECT_NE(s.reply.find("<"), std::string::npos) << s.reply;
            EXPECT_EQ(s.reply.find("<document"), std::string::npos) << s.reply;
            EXPECT_NE(c.out.find(s.reply.substr(0, s.reply.find('\n'))), std::string::npos)
                << c.out << "\nServer:\n" << s.reply;
        }
    }
    std::string viaServer = published(*server, "after.xml");
    std::string viaConsole = published(*alone, "after.xml");
    EXPECT_GE(count(viaServer, "Quokka field guide"), 1u) << viaServer;
    EXPECT_GE(count(viaServer, "Quokka habitats"), 1u) << viaServer;
    EXPECT_EQ(count(viaConsole, "Quokka"), count(viaServer, "Quokka")) << viaConsole;
    EXPECT_EQ(count(viaConsole, "<record>"), count(viaServer, "<record>")) << viaConsole;
}

TEST_F(ConsoleServices, BesideARunningServerTheCommandFileEndsWithTheCause) {
    // Server holds the pool from its first request that opens the library.
    WireLogin who;
    who.user = "SYS";
    who.password = "DEMO-ADMIN";
    WireClient client;
    WireReply r;
    ASSERT_TRUE(client.open(server->port));
    ASSERT_TRUE(client.call(who, WIRE_Header(who, "C0101", ""), r));
    ASSERT_EQ(r.header.error_code, 0) << r.header.error_text;
    Piped c = console(*server, "LOGIN USER=SYS PASS=DEMO-ADMIN\nGET_INFO WHAT=INDEXES POOL=L\n"
                               "SEARCH POOL=L FILE=BIB QUERY=\"IDN=1\"\nHELP\n");
    EXPECT_NE(c.status, 0) << c.out;
    EXPECT_NE(c.out.find(" : 211 - The library's pool is in use by another program (for "
                         "example Server); stop it, or send the command to Server as a batch "
                         "request"),
              std::string::npos)
        << c.out;
    // The run ends at the first such line: HELP after it does not run.
    EXPECT_EQ(c.out.find("XNEWREC"), std::string::npos) << c.out;
    // Server goes on answering.
    EXPECT_EQ(serverLine(server->port, "SEARCH POOL=L FILE=BIB QUERY=\"IDN=1\"").error, 0);
}

TEST_F(ConsoleServices, ServerStoppedByDownWritesTheShutdownJobLine) {
    ASSERT_EQ(serverLine(server->port, "DOWN").error, 0);
    EXPECT_EQ(server->server.wait(), 0);
    std::string out = server->server.out() + server->server.err();
    EXPECT_EQ(out.find("not there"), std::string::npos) << out;
    EXPECT_EQ(out.find("No protocol line"), std::string::npos) << out;
    // The batch log ([Files] UtilLog) and the job's own protocol ([Files] UtilProt and the
    // job number) hold the shutdown job's line.
    std::string log = WIRE_ReadFile(server->dir() + "/run/util.log");
    size_t at = log.find(" SHUTDOWN ");
    ASSERT_NE(at, std::string::npos) << log;
    size_t job = log.rfind("JOB ", at);
    ASSERT_NE(job, std::string::npos) << log;
    int number = std::atoi(log.substr(job + 4, 6).c_str());
    char name[32];
    std::snprintf(name, sizeof name, "/run/prot.%04d", number);
    std::string protocol = WIRE_ReadFile(server->dir() + name);
    EXPECT_NE(protocol.find(log.substr(job, 19)), std::string::npos) << name << ": " << protocol;
}

} // namespace
