// One client of Farlink making finds in one session while a second client sends start-up
// requests (C0101): Farlink on the demo's farlink.cfg with zebrasrv (the demo's MARC 21
// records) as its target L-BIB, over loopback. The first client makes KV_FARLINK_FINDS finds
// (default 10,000) of three title words in turn; the second sends C0101 back to back on its own
// connection while the finds run. Reported: finds per second, p50 and p99 of a find and of
// the second client's C0101 (ms), and Farlink's resident memory after 100 finds and after the
// last (kB). Farlink is KV_FARLINK, else the build's programs/z3950/farlink/Farlink.
// scripts/bench-farlink runs it.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "programs/z3950/farlink/tests/farlink_support.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int envInt(const char *name, int fallback) {
    const char *v = std::getenv(name);
    int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

std::string farlinkProgram() {
    if (const char *value = std::getenv("KV_FARLINK")) return value;
    std::string server = programPath("KV_NO_SUCH_VARIABLE", "Server");
    return server.substr(0, server.rfind("/programs/server/")) + "/programs/z3950/farlink/Farlink";
}

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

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

void BM_FarlinkFinds(benchmark::State &state) {
    const int total = envInt("KV_FARLINK_FINDS", 10000);
    for (auto _ : state) {
        DemoRuntime demo;
        fltest::Zebra zebra;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_farlink_bench_") ||
            !zebra.start(demo.dir(), demo.dir() + "/data/records/samples.mrc")) {
            state.SkipWithError("no runtime or no zebrasrv");
            return;
        }
        std::string cfg = demo.dir() + "/etc/farlink.cfg";
        int port = WIRE_FreePort();
        fltest::SetCfg(cfg, "Communication", "Port", std::to_string(port));
        fltest::SetCfg(cfg, "L-BIB", "Target", "tcp:127.0.0.1:" + std::to_string(zebra.port) + "/Default");
        WireServer gateway;
        WireClient finder, other;
        if (!gateway.start(farlinkProgram(), demo.dir()) || !finder.open(port) || !other.open(port)) {
            state.SkipWithError("Farlink did not start");
            return;
        }
        WireLogin who = cataloguer();
        const char *queries[] = {"ti=network", "ti=internet", "ti=workshop"};
        std::vector<double> findMs, startMs;
        std::atomic<bool> done{false};
        long after100 = 0, afterAll = 0;
        int failed = 0;
        Clock::time_point began = Clock::now();
        std::thread finds([&] {
            for (int k = 0; k < total; ++k) {
                WireReply reply;
                Clock::time_point t = Clock::now();
                if (!finder.call(who, findRequest(who, queries[k % 3]), reply) ||
                    reply.header.error_control_id != 0)
                    ++failed;
                findMs.push_back(msSince(t));
                if (k == 99) after100 = residentKb(gateway.pid());
            }
            afterAll = residentKb(gateway.pid());
            done = true;
        });
        std::string startUp = WIRE_Header(who, "C0101", "");
        while (!done) {
            WireReply reply;
            Clock::time_point t = Clock::now();
            if (!other.call(who, startUp, reply) || reply.header.error_control_id != 0) ++failed;
            startMs.push_back(msSince(t));
        }
        finds.join();
        double seconds = msSince(began) / 1000;
        kill(gateway.pid(), SIGTERM);
        gateway.wait();
        zebra.stop();
        demo.remove();
        state.counters["finds"] = total;
        state.counters["finds_per_s"] = seconds > 0 ? total / seconds : 0;
        state.counters["find_p50_ms"] = percentile(findMs, 0.50);
        state.counters["find_p99_ms"] = percentile(findMs, 0.99);
        state.counters["c0101"] = static_cast<double>(startMs.size());
        state.counters["c0101_p50_ms"] = percentile(startMs, 0.50);
        state.counters["c0101_p99_ms"] = percentile(startMs, 0.99);
        state.counters["rss_after_100_kb"] = static_cast<double>(after100);
        state.counters["rss_after_all_kb"] = static_cast<double>(afterAll);
        state.counters["failed"] = failed;
    }
}
BENCHMARK(BM_FarlinkFinds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
