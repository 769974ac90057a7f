// Farlink as a process, started from the demo's farlink.cfg in a runtime of its own and driven
// by the shared test client: Server's handlers in its table, the refusals of its dispatch and
// set-up, the channel encryption it takes, its start failures and its shutdown by signal.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <fstream>
#include <string>

#include "programs/z3950/farlink/tests/farlink_support.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/named_fields.h"
#include "server/requests/wire/wire.h"

namespace {

using fltest::ReadText;
using fltest::SetCfg;

// A Farlink process on a demo runtime of its own, its farlink.cfg changed before the start.
struct Gateway {
    DemoRuntime demo;
    WireServer process;
    int port = 0;
    std::string cfg() const { return demo.dir() + "/etc/farlink.cfg"; }
    bool make() {
        if (!demo.make(KV_SOURCE_DIR, "farlink_", false)) return false;
        port = WIRE_FreePort();
        return SetCfg(cfg(), "Communication", "Port", std::to_string(port));
    }
    bool start() { return process.start(KV_FARLINK_PROGRAM, demo.dir()); }
    std::string out() const { return ReadText(demo.dir() + "/out.log"); }
    std::string err() const { return ReadText(demo.dir() + "/err.log"); }
    ~Gateway() {
        process.stop();
        demo.remove();
    }
};

WireLogin login(const std::string &user, const std::string &password) {
    WireLogin l;
    l.user = user;
    l.password = password;
    return l;
}

const WireLogin admin = login("SYS", "DEMO-ADMIN");

class FarlinkProgram : public testing::Test {
public:
    static void SetUpTestSuite() {
        gateway = new Gateway;
        ASSERT_TRUE(gateway->make());
        // A service description file: the reply envelope carries the code's description.
        std::ofstream(gateway->demo.dir() + "/etc/info.txt") << "0101Start-up data of the client\n";
        ASSERT_TRUE(SetCfg(gateway->cfg(), "Communication", "Info", "../etc/info.txt"));
        ASSERT_TRUE(gateway->start());
        ASSERT_TRUE(gateway->process.ready(gateway->port)) << gateway->process.err();
    }
    static void TearDownTestSuite() {
        delete gateway;
        gateway = nullptr;
    }
    static Gateway *gateway;
};
Gateway *FarlinkProgram::gateway = nullptr;

bool call(int port, const WireLogin &who, const std::string &record, WireReply &reply) {
    WireClient client;
    return client.open(port) && client.call(who, record, reply);
}

// C0101 and C0111 are Server's own handlers, run on the gateway's dictionaries and user table.
TEST_F(FarlinkProgram, ServerHandlersOfTheTableAnswer) {
    WireReply reply;
    ASSERT_TRUE(call(gateway->port, admin, WIRE_Header(admin, "C0101", ""), reply));
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    // The reply envelope: the module's short name and the service description.
    EXPECT_EQ(reply.payload.substr(30, 6), "Common");
    EXPECT_EQ(reply.payload.substr(50, 30), "Start-up data of the client   ");
    std::string shown = WIRE_ShowReply("C0101", reply);
    EXPECT_NE(shown.find("relation_library: L-BIB"), std::string::npos) << shown;

    std::string record;
    ASSERT_EQ(WIRE_PackNamed(admin, "C0111", "", {}, record), "");
    ASSERT_TRUE(call(gateway->port, admin, record, reply));
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_GT(reply.record().size(), static_cast<size_t>(IFC_HDR_LEN));

    // The request log has both lines of each request, the password masked.
    std::string log = ReadText(gateway->demo.dir() + "/run/farlink_request.log");
    EXPECT_NE(log.find("IN "), std::string::npos);
    EXPECT_NE(log.find("OUT"), std::string::npos);
    EXPECT_EQ(log.find("DEMO-ADMIN"), std::string::npos);
}

// Refusals before any handler: the header alone with the message of the number.
TEST_F(FarlinkProgram, DispatchAndSetUpRefusalsAnswerTheHeaderAlone) {
    struct Case {
        const char *name;
        const char *code;
        const char *library;
        const char *application;
        const char *user;
        const char *password;
        int number;
        const char *text;
    } cases[] = {
        {"code outside the table", "C0206", "L-BIB", "CAT", "SYS", "DEMO-ADMIN", 99, ""},
        {"unknown pool", "C0101", "X-BIB", "CAT", "SYS", "DEMO-ADMIN", 151, "This library is not defined"},
        {"unknown file", "C0101", "L-XYZ", "CAT", "SYS", "DEMO-ADMIN", 152,
         "This file is not defined in the library"},
        {"no application id", "C0101", "L-BIB", "", "SYS", "DEMO-ADMIN", 150,
         "The requesting application is not known"},
        {"wrong password", "C0101", "L-BIB", "CAT", "SYS", "WRONG", 125, "Wrong password"},
        {"batch request without the administration right", "C9010", "L-BIB", "WAD", "CATALOGUER",
         "DEMO-CAT", 129, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WireLogin who = login(c.user, c.password);
        who.library = c.library;
        who.application = c.application;
        WireReply reply;
        ASSERT_TRUE(call(gateway->port, who, WIRE_Header(who, c.code, ""), reply));
        EXPECT_EQ(reply.header.error_control_id, c.number) << reply.header.error_text;
        EXPECT_EQ(reply.header.error_alpha, std::string("L"));
        EXPECT_EQ(reply.record().size(), static_cast<size_t>(IFC_HDR_LEN));
        if (c.text[0] != 0) {
            EXPECT_EQ(std::string(reply.header.error_text), c.text);
        } else {
            EXPECT_NE(reply.header.error_text[0], 0);
        }
    }
    // The administrator passes the right check of the batch row; a request without a command
    // line answers 99, as Server's does.
    WireLogin warden = admin;
    warden.application = "WAD";
    WireReply reply;
    ASSERT_TRUE(call(gateway->port, warden, WIRE_Header(warden, "C9010", ""), reply));
    EXPECT_EQ(reply.header.error_control_id, 99);
}

// Encryption 3 is taken as 0: a client that does not encrypt is answered; with 1 it is not.
TEST(FarlinkStart, EncryptionOutsideItsRangeIsNone) {
    for (const char *mode : {"3", "1"}) {
        SCOPED_TRACE(mode);
        Gateway g;
        ASSERT_TRUE(g.make());
        ASSERT_TRUE(SetCfg(g.cfg(), "Communication", "Encryption", mode));
        ASSERT_TRUE(fltest::DropSection(g.cfg(), "IpfilterUNENCRYPTED"));
        ASSERT_TRUE(g.start());
        WireClient client;
        ASSERT_TRUE(client.open(g.port));
        WireReply reply;
        // The answer expected may take long on a loaded machine; the one not expected is given
        // a few seconds to come.
        bool expected = std::string(mode) == "3";
        bool answered =
            client.call(admin, WIRE_Header(admin, "C0101", ""), reply, expected ? 30000 : 5000) &&
            reply.header.error_control_id == 0;
        EXPECT_EQ(answered, expected);
    }
}

// A connection without a request for more than MaxIdle seconds is closed (the test clock
// moves six minutes past MaxIdle 300); the peer sees the end.
TEST(FarlinkStart, IdleConnectionsCloseAfterMaxIdle) {
    Gateway g;
    ASSERT_TRUE(g.make());
    std::string clock = g.demo.dir() + "/clock";
    std::ofstream(clock) << "20260105 1000\n";
    ASSERT_TRUE(SetCfg(g.cfg(), "Test", "Clock", clock));
    ASSERT_TRUE(g.start());
    WireClient client;
    ASSERT_TRUE(client.open(g.port));
    WireReply reply;
    ASSERT_TRUE(client.call(admin, WIRE_Header(admin, "C0101", ""), reply));
    std::ofstream(clock) << "20260105 1006\n";
    // The loop looks for idle rows at least once a second.
    pollfd p{client.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char byte;
    EXPECT_EQ(recv(client.fd(), &byte, 1, 0), 0) << "closed by the gateway";
    EXPECT_NE(g.out().find("Timed out"), std::string::npos) << g.out();
}

// Start failures end with 1 before a socket is opened.
TEST(FarlinkStart, RefusesToStartWithoutPortOrDesKey) {
    struct Case {
        const char *key;
        const char *value;
        const char *message;
    } cases[] = {
        {"Port", "0", "Invalid configuration parameter: Port"},
        {"Encryption", "2", "Encryption 2 (DES) needs the key file named by DESKey - not started"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Gateway g;
        ASSERT_TRUE(g.make());
        ASSERT_TRUE(SetCfg(g.cfg(), "Communication", c.key, c.value));
        ASSERT_TRUE(g.start());
        EXPECT_EQ(g.process.wait(), 1);
        EXPECT_NE(g.err().find(c.message), std::string::npos) << g.err();
    }
}

// SIGTERM: the loop ends, the shutdown job is written, exit 0.
TEST(FarlinkStart, SigtermShutsDownWithTheShutdownJob) {
    Gateway g;
    ASSERT_TRUE(g.make());
    ASSERT_TRUE(g.start());
    WireClient client;
    ASSERT_TRUE(client.open(g.port));
    WireReply reply;
    ASSERT_TRUE(client.call(admin, WIRE_Header(admin, "C0101", ""), reply));
    kill(g.process.pid(), SIGTERM);
    EXPECT_EQ(g.process.wait(), 0);
    EXPECT_NE(g.out().find("Korvella 5.0 Z39.50 gateway"), std::string::npos) << g.out();
    EXPECT_NE(g.out().find("Signal 15 received..."), std::string::npos) << g.out();
    EXPECT_NE(g.out().find("Performing shutdown"), std::string::npos);
    EXPECT_NE(ReadText(g.demo.dir() + "/run/farlink_job.log").find("SHUTDOWN"), std::string::npos);
}

} // namespace
