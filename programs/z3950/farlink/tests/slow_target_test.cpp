// A slow, silent or refusing target delays only the client that asked: Farlink on the demo's
// farlink.cfg with zebrasrv as target L-BIB and, as target M-BIB, zebrasrv behind a proxy that
// holds each answer, a proxy that never answers, or a port that refuses. The times asserted
// are wide margins around the loop's behaviour (the proxy's delay is the peer's), not speeds.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "programs/z3950/farlink/tests/farlink_support.h"
#include "programs/z3950/farlink/tests/proxy_support.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/named_fields.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;
using fltest::SetCfg;

constexpr int kDelayMs = 1500;

struct Runtime {
    DemoRuntime demo;
    fltest::Zebra zebra;
    ~Runtime() {
        zebra.stop();
        demo.remove();
    }
};
Runtime *rt = nullptr;

WireLogin cataloguer(const std::string &library = "L-BIB") {
    WireLogin l;
    l.user = "CATALOGUER";
    l.password = "DEMO-CAT";
    l.library = library;
    return l;
}

// C1011 as the cataloguing client writes it.
std::string findRequest(const WireLogin &who, const std::string &query) {
    std::string body = WIRE_Pad(who.library, 20) + std::string(36, ' ') + WIRE_Num(0, 3);
    body += std::string(900, '0') + " " + WIRE_Pad(query, 500) + std::string(2000, ' ') + " " +
            WIRE_Num(0, 9) + WIRE_Num(0, 9) + WIRE_Num(0, 6);
    return WIRE_Header(who, "C1011", "") + body;
}

std::string field(const std::string &shown, const std::string &name) {
    size_t at = shown.find("\n" + name + ": ");
    if (at == std::string::npos) return "";
    at += name.size() + 3;
    return shown.substr(at, shown.find('\n', at) - at);
}

// A shown reply without its set number (each find makes a new set).
std::string withoutSetNumber(const std::string &shown) {
    std::istringstream in(shown);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("set_number: ", 0) != 0) out += line + "\n";
    return out;
}

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool replyWaiting(const WireClient &client) {
    pollfd p{client.fd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

class FarlinkSlowTarget : public testing::Test {
public:
    static void SetUpTestSuite() {
        rt = new Runtime;
        ASSERT_TRUE(rt->demo.make(KV_SOURCE_DIR, "farlink_slow_"));
        ASSERT_TRUE(rt->zebra.start(rt->demo.dir(), rt->demo.dir() + "/data/records/samples.mrc"));
    }
    static void TearDownTestSuite() {
        delete rt;
        rt = nullptr;
    }
    void TearDown() override {
        if (gateway == nullptr) return;
        // SIGTERM ends the gateway cleanly whatever its targets did.
        kill(gateway->pid(), SIGTERM);
        EXPECT_EQ(gateway->wait(), 0) << fltest::ReadText(rt->demo.dir() + "/err.log");
    }
    // Farlink with M-BIB at target, its Timeout and MaxConns.
    void startGateway(const std::string &target, int timeout, int maxConns = 50) {
        std::string cfg = rt->demo.dir() + "/etc/farlink.cfg";
        port = WIRE_FreePort();
        ASSERT_TRUE(SetCfg(cfg, "Communication", "Port", std::to_string(port)));
        ASSERT_TRUE(SetCfg(cfg, "Communication", "MaxConns", std::to_string(maxConns)));
        ASSERT_TRUE(SetCfg(cfg, "L-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(rt->zebra.port) + "/Default"));
        ASSERT_TRUE(SetCfg(cfg, "M-BIB", "Target", target));
        ASSERT_TRUE(SetCfg(cfg, "M-BIB", "Timeout", std::to_string(timeout)));
        gateway = std::make_unique<WireServer>();
        ASSERT_TRUE(gateway->start(KV_FARLINK_PROGRAM, rt->demo.dir()));
        ASSERT_TRUE(gateway->ready(port)) << gateway->err();
    }
    std::string proxied(const fltest::SlowProxy &proxy) {
        return "tcp:127.0.0.1:" + std::to_string(proxy.port) + "/Default";
    }
    // A find of the plain target on client: its reply shown, with its time.
    std::string plainFind(WireClient &client, int64_t &ms) {
        WireLogin who = cataloguer();
        WireReply reply;
        Clock::time_point start = Clock::now();
        EXPECT_TRUE(client.call(who, findRequest(who, "ti=network"), reply));
        ms = msSince(start);
        EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
        return WIRE_ShowReply("C1011", reply);
    }
    std::unique_ptr<WireServer> gateway;
    int port = 0;
};

// One client's find waits for the slow target while another client's find of the plain target
// is answered at once, as it is without the slow one; the slow reply equals zebrasrv's.
TEST_F(FarlinkSlowTarget, ASlowTargetDelaysOnlyItsOwnClient) {
    fltest::SlowProxy proxy;
    ASSERT_TRUE(proxy.start(rt->zebra.port, kDelayMs));
    startGateway(proxied(proxy), 20);
    // A connection sends its first request within a second of its opening.
    WireClient slow, other;
    ASSERT_TRUE(other.open(port));
    int64_t ms = 0;
    std::string alone = plainFind(other, ms);

    WireLogin viaProxy = cataloguer("M-BIB");
    ASSERT_TRUE(slow.open(port));
    Clock::time_point sent = Clock::now();
    ASSERT_TRUE(slow.send(viaProxy, findRequest(viaProxy, "ti=network")));
    ASSERT_TRUE(proxy.waitOpen(1, 30000)); // the gateway is at the slow target
    std::string beside = plainFind(other, ms);
    EXPECT_LT(ms, kDelayMs / 2) << "the other client waited for the slow target";
    EXPECT_FALSE(replyWaiting(slow)) << "the slow reply came before the other one";
    EXPECT_EQ(withoutSetNumber(beside), withoutSetNumber(alone));

    WireReply reply;
    ASSERT_TRUE(slow.receive(viaProxy, reply, 30000));
    EXPECT_GE(msSince(sent), kDelayMs);
    std::string shown = WIRE_ShowReply("C1011", reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    for (const char *name : {"no_results", "no_results_unfiltered", "query_long"})
        EXPECT_EQ(field(shown, name), field(alone, name)) << name;
    EXPECT_EQ(field(shown, "base"), "M-BIB");

    // The connection stays for the client's next request: one connection at the proxy.
    ASSERT_TRUE(slow.call(viaProxy, findRequest(viaProxy, "ti=internet"), reply, 30000));
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(proxy.accepted(), 1);

    // Two requests sent at once on one connection are answered in their order, the quick one
    // after the slow one.
    WireLogin plain = cataloguer();
    ASSERT_TRUE(slow.send(viaProxy, findRequest(viaProxy, "ti=network")));
    ASSERT_TRUE(slow.send(plain, findRequest(plain, "ti=network")));
    WireReply earlier, later;
    ASSERT_TRUE(slow.receive(viaProxy, earlier, 30000));
    ASSERT_TRUE(slow.receive(plain, later, 30000));
    EXPECT_EQ(field(WIRE_ShowReply("C1011", earlier), "base"), "M-BIB");
    EXPECT_EQ(field(WIRE_ShowReply("C1011", later), "base"), "L-BIB");

    // SIGTERM with a call parked at the target: it is cancelled and the gateway ends cleanly
    // (TearDown: exit status 0, nothing leaked).
    int before = proxy.received();
    ASSERT_TRUE(slow.send(viaProxy, findRequest(viaProxy, "ti=network")));
    ASSERT_TRUE(proxy.waitReceived(before + 1, 30000));
}

// Two connections of one client (one address) asking the same slow target at once take turns
// on the client's one target connection: both answered in full, the later after the earlier.
TEST_F(FarlinkSlowTarget, RequestsOfOneClientForOneTargetTakeTurns) {
    fltest::SlowProxy proxy;
    ASSERT_TRUE(proxy.start(rt->zebra.port, kDelayMs));
    startGateway(proxied(proxy), 20);
    WireLogin viaProxy = cataloguer("M-BIB");
    WireClient first, second;
    ASSERT_TRUE(first.open(port));
    ASSERT_TRUE(first.send(viaProxy, findRequest(viaProxy, "ti=network")));
    ASSERT_TRUE(proxy.waitOpen(1, 30000));
    ASSERT_TRUE(second.open(port));
    ASSERT_TRUE(second.send(viaProxy, findRequest(viaProxy, "ti=internet")));
    WireReply one, two;
    ASSERT_TRUE(first.receive(viaProxy, one, 30000));
    EXPECT_FALSE(replyWaiting(second)) << "the later request was answered first";
    ASSERT_TRUE(second.receive(viaProxy, two, 30000));
    EXPECT_EQ(one.header.error_control_id, 0) << one.header.error_text;
    EXPECT_EQ(two.header.error_control_id, 0) << two.header.error_text;
    EXPECT_EQ(field(WIRE_ShowReply("C1011", one), "query_long"), "ti=network");
    EXPECT_EQ(field(WIRE_ShowReply("C1011", two), "query_long"), "ti=internet");
    EXPECT_NE(field(WIRE_ShowReply("C1011", two), "no_results"), "0");
    EXPECT_EQ(proxy.accepted(), 1);
}

// A target that accepts and never answers: the time-out error after Timeout, others served
// meanwhile, the connection closed and opened anew by the next request. A client that goes
// away with its call pending leaves neither its slot nor the target connection behind.
TEST_F(FarlinkSlowTarget, ASilentTargetTimesOutAndAGoneClientCancelsItsCall) {
    fltest::SlowProxy silent;
    ASSERT_TRUE(silent.start(0, 0));
    constexpr int kTimeout = 3;
    startGateway(proxied(silent), kTimeout, 3);
    WireLogin viaProxy = cataloguer("M-BIB");
    {
        WireClient waiting, other;
        ASSERT_TRUE(waiting.open(port));
        Clock::time_point sent = Clock::now();
        ASSERT_TRUE(waiting.send(viaProxy, findRequest(viaProxy, "ti=network")));
        ASSERT_TRUE(silent.waitOpen(1, 30000));
        ASSERT_TRUE(other.open(port));
        int64_t ms = 0;
        plainFind(other, ms);
        EXPECT_LT(ms, 1000);
        EXPECT_FALSE(replyWaiting(waiting));

        WireReply reply;
        ASSERT_TRUE(waiting.receive(viaProxy, reply, 30000));
        int64_t waited = msSince(sent);
        EXPECT_GE(waited, kTimeout * 1000 - 100);
        EXPECT_LT(waited, kTimeout * 1000 + 15000); // before the 30 s the client waits
        EXPECT_EQ(reply.header.error_control_id, 999);
        EXPECT_STREQ(reply.header.error_text, "Target timed out");
        EXPECT_TRUE(silent.waitOpen(0, 2000)) << "the timed-out connection stays open";

        // The next request opens a new connection; its client leaves before any answer.
        ASSERT_TRUE(waiting.send(viaProxy, findRequest(viaProxy, "ti=network")));
        ASSERT_TRUE(silent.waitOpen(1, 30000));
        EXPECT_EQ(silent.accepted(), 2);
        sent = Clock::now();
        waiting.close();
        EXPECT_TRUE(silent.waitOpen(0, kTimeout * 1000 - 1000)) << "the call was not cancelled";
        EXPECT_LT(msSince(sent), kTimeout * 1000 - 500);
    }
    // Every slot is free again: MaxConns clients at once are served.
    std::vector<std::unique_ptr<WireClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<WireClient>());
        ASSERT_TRUE(clients.back()->open(port));
        int64_t ms = 0;
        EXPECT_EQ(field(plainFind(*clients.back(), ms), "no_results"), "3");
    }
}

// A target port that refuses: the connect error at once, long before the call's time-out
// (60 s, so that a loaded machine's slow first call is not mistaken for waiting).
TEST_F(FarlinkSlowTarget, ARefusingTargetGivesTheConnectErrorAtOnce) {
    int refused = WIRE_FreePort();
    startGateway("tcp:127.0.0.1:" + std::to_string(refused) + "/Default", 60);
    WireClient client, other;
    ASSERT_TRUE(client.open(port));
    WireLogin viaNothing = cataloguer("M-BIB");
    WireReply reply;
    Clock::time_point sent = Clock::now();
    ASSERT_TRUE(client.call(viaNothing, findRequest(viaNothing, "ti=network"), reply));
    EXPECT_LT(msSince(sent), 30000);
    EXPECT_EQ(reply.header.error_control_id, 999);
    std::string refusing = "tcp:127.0.0.1:" + std::to_string(refused) + "/Default";
    EXPECT_EQ(std::string(reply.header.error_text).rfind(refusing + " (M-BIB) error: Connect failed (10000)", 0), 0u)
        << reply.header.error_text;
    int64_t ms = 0;
    ASSERT_TRUE(other.open(port));
    EXPECT_EQ(field(plainFind(other, ms), "no_results"), "3");
}

} // namespace
