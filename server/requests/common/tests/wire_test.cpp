// The common requests over the wire: the real Server on a demo pool built by the demo loader.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "server/core/req.h"
#include "server/requests/common/reqc.h"
#include "server/requests/wire/wire.h"

namespace {

// One demo runtime and Server for the whole suite.
struct Demo {
    std::string dir;
    std::string clientFiles;
    int port = 0;
    WireServer server;
};
Demo *demo = nullptr;

class Wire : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new Demo;
        char t[] = "/tmp/kv_wire_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        demo->dir = t;
        const std::string &d = demo->dir;
        std::string src = KV_SOURCE_DIR;
        ASSERT_EQ(WIRE_Run("cp -R '" + src + "/demo/.' '" + d + "/' && mkdir -p '" + d +
                           "/run/tmp' && '" + src + "/scripts/demo-records' '" + d +
                           "/records/bib.txt'"),
                  0);
        // Client program files: 150 files in two folders, a hidden folder and a symbolic link
        // loop that the walk must pass over.
        demo->clientFiles = d + "/client";
        ASSERT_EQ(WIRE_Run("mkdir -p '" + demo->clientFiles + "/a' '" + demo->clientFiles +
                           "/b' '" + demo->clientFiles + "/.hidden' && cd '" + demo->clientFiles +
                           "' && for i in $(seq 1 75); do echo x > a/f$i; echo y > b/g$i; done && "
                           "echo z > .hidden/h && ln -s .. b/loop"),
                  0);
        demo->port = WIRE_FreePort();
        std::string cfg = d + "/etc/korvella.cfg";
        std::ifstream in(cfg);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto set = [&](const std::string &key, const std::string &value) {
            size_t at = text.find("\n" + key);
            ASSERT_NE(at, std::string::npos) << key;
            size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, key + " = " + value);
        };
        set("Port", std::to_string(demo->port));
        set("ClientVersion", demo->clientFiles);
        std::ofstream(cfg) << text;
        ASSERT_EQ(WIRE_Run("cd '" + d + "/run' && '" KV_LOADER_PROGRAM "' > ../loader.log 2>&1"), 0);
        ASSERT_TRUE(demo->server.start(KV_SERVER_PROGRAM, d));
        REQC_Install();
    }
    static void TearDownTestSuite() {
        demo->server.stop();
        WIRE_Run("rm -rf '" + demo->dir + "'");
        delete demo;
        demo = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    WireReply send(const WireLogin &login, const std::string &code, const std::string &action,
                   const std::string &body = "") {
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        return reply;
    }
    static WireLogin as(const char *user, const char *password, const char *library = "L-BIB",
                        const char *application = "UTIL") {
        WireLogin l;
        l.user = user;
        l.password = password;
        l.library = library;
        l.application = application;
        return l;
    }
    static std::string body(const WireReply &r) {
        std::string rec = r.record();
        return rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    }
    static std::string trim(std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    WireClient client_;
};

TEST_F(Wire, SessionStartByLibrary) {
    struct Row {
        const char *library;
        const char *relation;
        const char *relations;
    } rows[] = {{"L-BIB", "BIB", "001"}, {"L-PAT", "", "000"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.library);
        WireReply reply = send(as("SYS", "DEMO-ADMIN", r.library), "C0101", "");
        ASSERT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        EXPECT_STREQ(reply.header.action, "  500 3");
        EXPECT_STREQ(reply.header.error_text, "Dec 11 2018");
        std::string b = body(reply);
        ASSERT_GE(b.size(), 9396u);
        EXPECT_EQ(trim(b.substr(0, 3)), r.relation);
        EXPECT_EQ(b.substr(3, 3), r.relations);
        EXPECT_EQ(b.substr(2506, 5), "ZB   ");
        EXPECT_EQ(b.substr(2515, 2), "02");
        EXPECT_EQ(b.substr(2517, 6), "ENGGER");
        EXPECT_EQ(b.substr(2547, 3), "012");
        EXPECT_EQ(trim(b.substr(2550, 50)), "January");
        EXPECT_EQ(trim(b.substr(2550 + 11 * 50, 50)), "December");
    }
    // Find codes: the items-flagged indexes of the bibliographic file.
    std::string b = body(send(as("SYS", "DEMO-ADMIN"), "C0101", ""));
    EXPECT_EQ(b.substr(8550, 2), "04");
    EXPECT_EQ(trim(b.substr(8552, 5)), "WRD");
    EXPECT_EQ(trim(b.substr(8552 + 35, 5)), "WTI");
    EXPECT_EQ(b.substr(8832, 2), "00");
}

TEST_F(Wire, LoginCheck) {
    std::string fields = "ZB   " + std::string(20, 'F') + std::string(20, 'S') + "N";
    WireReply ok = send(as("SYS", "DEMO-ADMIN", "L", "CAT"), "C0111", "", fields);
    EXPECT_EQ(ok.header.error_code, 0);
    EXPECT_EQ(body(ok), fields);
    WireReply wrong = send(as("SYS", "WRONG", "L", "CAT"), "C0111", "", fields);
    EXPECT_EQ(wrong.header.error_control_id, 125);
    EXPECT_STREQ(wrong.header.error_text, "Wrong password");
    EXPECT_EQ(wrong.record().size(), static_cast<size_t>(IFC_HDR_LEN)); // the handler was not called
}

TEST_F(Wire, RecordLocksRowByRow) {
    struct Row {
        const char *user;
        const char *password;
        const char *action;
        int result;
    } rows[] = {
        {"SYS", "DEMO-ADMIN", "UNLOCK", 112}, {"SYS", "DEMO-ADMIN", "LOCK", 0},
        {"SYS", "DEMO-ADMIN", "LOCK", 111},   {"DESK", "DEMO-DESK", "UNLOCK", 113},
        {"DESK", "DEMO-DESK", "LOCK", 111},   {"SYS", "DEMO-ADMIN", "UNLOCK", 0},
        {"SYS", "DEMO-ADMIN", "UNLOCK", 112}, {"DESK", "DEMO-DESK", "OTHER", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.user) + " " + r.action);
        WireReply reply = send(as(r.user, r.password, "L-PAT", "LENDER"), "C0110", r.action,
                               "LOCKKEY000000007");
        EXPECT_EQ(reply.header.error_control_id, r.result) << reply.header.error_text;
        EXPECT_EQ(body(reply), "LOCKKEY000000007");
    }
}

TEST_F(Wire, ClientFilesStopAtOneHundredAndStayInPlace) {
    char before[PATH_MAX] = "";
    std::string proc = "/proc/" + std::to_string(demo->server.pid()) + "/cwd";
    ASSERT_GT(readlink(proc.c_str(), before, sizeof before - 1), 0);
    WireReply reply = send(as("SYS", "DEMO-ADMIN"), "C0112", "", "WIN32     ");
    ASSERT_EQ(reply.header.error_code, 0) << reply.header.error_text;
    std::string b = body(reply);
    ASSERT_GE(b.size(), 14u + 100 * (12 + 20 + 9 + 200));
    EXPECT_EQ(b.substr(10, 4), "0100");
    size_t names = 14 + 100 * (12 + 20 + 9);
    std::string first = trim(b.substr(names, 200));
    EXPECT_EQ(first.rfind(demo->clientFiles + "/", 0), 0u) << first;
    for (int i = 0; i < 100; ++i) {
        std::string name = trim(b.substr(names + static_cast<size_t>(i) * 200, 200));
        EXPECT_EQ(name.find(".hidden"), std::string::npos) << name;
        EXPECT_EQ(name.find("loop"), std::string::npos) << name;
    }
    char after[PATH_MAX] = "";
    ASSERT_GT(readlink(proc.c_str(), after, sizeof after - 1), 0);
    EXPECT_STREQ(before, after);
}

TEST_F(Wire, EveryRowWithAHandlerAnswersAndEveryOtherIsUnknown) {
    for (int i = 0; i < REQ_TABLE_ROWS; ++i) {
        const ServiceEntry &row = ServTab[i];
        SCOPED_TRACE(row.code);
        WireReply reply = send(as("SYS", "DEMO-ADMIN"), row.code, "");
        bool unknown = reply.header.error_control_id == 99 && reply.header.error_code == 99;
        EXPECT_EQ(unknown, REQ_Handler(&row) == nullptr) << reply.header.error_text;
    }
}

} // namespace
