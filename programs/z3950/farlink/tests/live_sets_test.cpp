// Farlink as a process with zebrasrv as its target, one client making many finds in one
// session: the sets the session keeps are bounded, so the process's memory after 10,000 finds
// is what it was after 100.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "programs/z3950/farlink/tests/farlink_support.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using fltest::SetCfg;

WireLogin cataloguer() {
    WireLogin l;
    l.user = "CATALOGUER";
    l.password = "DEMO-CAT";
    l.library = "L-BIB";
    return l;
}

// C1011 as the cataloguing client writes it.
std::string findRequest(const WireLogin &who, const std::string &query) {
    std::string body = WIRE_Pad(who.library, 20) + std::string(36, ' ') + WIRE_Num(0, 3);
    body += std::string(900, '0') + " " + WIRE_Pad(query, 500) + std::string(2000, ' ') + " " +
            WIRE_Num(0, 9) + WIRE_Num(0, 9) + WIRE_Num(0, 6);
    return WIRE_Header(who, "C1011", "") + body;
}

// The resident memory of a process in kB (VmRSS), -1 when it cannot be read.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

TEST(FarlinkLiveSets, MemoryAfterTenThousandFindsIsThatAfterAHundred) {
    DemoRuntime demo;
    ASSERT_TRUE(demo.make(KV_SOURCE_DIR, "farlink_sets_"));
    fltest::Zebra zebra;
    ASSERT_TRUE(zebra.start(demo.dir(), demo.dir() + "/data/records/samples.mrc"));
    std::string cfg = demo.dir() + "/etc/farlink.cfg";
    int port = WIRE_FreePort();
    ASSERT_TRUE(SetCfg(cfg, "Communication", "Port", std::to_string(port)));
    ASSERT_TRUE(SetCfg(cfg, "L-BIB", "Target", "tcp:127.0.0.1:" + std::to_string(zebra.port) + "/Default"));
    // A sanitizer build keeps freed memory aside for a while; the gateway's own is measured.
    std::string sanitizer = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (sanitizer + (sanitizer.empty() ? "" : ":") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
    WireServer gateway;
    bool started = gateway.start(KV_FARLINK_PROGRAM, demo.dir());
    setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    ASSERT_TRUE(started);
    ASSERT_TRUE(gateway.ready(port)) << gateway.err();
    WireClient client;
    ASSERT_TRUE(client.open(port));
    WireLogin who = cataloguer();
    const char *queries[] = {"ti=network", "ti=internet", "ti=workshop"};
    auto finds = [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            WireReply reply;
            ASSERT_TRUE(client.call(who, findRequest(who, queries[k % 3]), reply)) << k;
            ASSERT_EQ(reply.header.error_control_id, 0) << k << " " << reply.header.error_text;
        }
    };
    finds(0, 100);
    long after100 = residentKb(gateway.pid());
    ASSERT_GT(after100, 0);
    finds(100, 10000);
    long after10000 = residentKb(gateway.pid());
    EXPECT_LT(after10000 - after100, 5 * 1024) << after100 << " kB after 100, " << after10000
                                                << " kB after 10,000";
    kill(gateway.pid(), SIGTERM);
    EXPECT_EQ(gateway.wait(), 0);
    zebra.stop();
    demo.remove();
}

} // namespace
