// Fifty self-check machines at once against one Kiosk (MaxConns 60, error detection on) and
// the real Server on a demo-pool runtime, over loopback: each machine cycles login, patron
// information and check-out with its patron's PIN, and check-in of its own item, for KV_BENCH_SECONDS (default 60) or
// KV_BENCH_CYCLES cycles (default 100,000), whichever ends first. Reports messages per second,
// p50 and p99 per message type, and the failed, malformed and mis-checksummed answers (all
// must be 0). Kiosk and Server are taken from KV_KIOSK and KV_SERVER, else the build's
// programs/sip2 and programs/server folders. scripts/bench-kiosk runs it.
//
// BM_KioskLoginFlood: 50 machines, each from an address of its own, send wrong logins of DESK
// without a pause while one machine logged in before the flood asks for an item's information
// every 100 ms for KV_BENCH_SECONDS (default 10): how many of its messages were answered with
// Server's data (goal: all) and how long each waited (goal: within 1 s); and once a second a
// new machine's right login of DESK: how many got in and the longest wait.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "programs/sip2/tests/kiosk_load_support.h"
#include "programs/sip2/tests/kiosk_support.h"
#include "programs/sip2/tests/sip2_support.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

int envInt(const char *name, int fallback) {
    const char *v = std::getenv(name);
    int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

void BM_KioskLoad(benchmark::State &state) {
    const int machines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DemoRuntime demo;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_kiosk_bench_")) {
            state.SkipWithError("no runtime");
            return;
        }
        sip2test::AddLoadRecords(demo, machines);
        WireClient server;
        if (!demo.setPort() || !demo.load() || !demo.start(programPath("KV_SERVER", "Server")) ||
            !server.open(demo.port)) {
            demo.remove();
            state.SkipWithError("Server did not start");
            return;
        }
        sip2test::LoadFigures f;
        {
            sip2test::KioskRun kiosk(demo, {{{"SelfCheck", "MaxConns"}, "60"},
                                            {{"SelfCheck", "Queue"}, "60"},
                                            {{"SelfCheck", "ErrorDetection"}, "Y"}});
            f = sip2test::RunKioskLoad(kiosk.port, machines, envInt("KV_BENCH_SECONDS", 60),
                                       envInt("KV_BENCH_CYCLES", 100000));
            kiosk.process.stop();
        }
        demo.remove();
        state.counters["msgs_per_s"] = f.seconds > 0 ? f.messages / f.seconds : 0;
        state.counters["messages"] = static_cast<double>(f.messages);
        state.counters["failed"] = static_cast<double>(f.failed);
        state.counters["malformed"] = static_cast<double>(f.malformed);
        state.counters["bad_checksum"] = static_cast<double>(f.checksum);
        for (auto &[id, values] : f.latency_us) {
            state.counters["p50_us_" + id] = percentile(values, 0.50);
            state.counters["p99_us_" + id] = percentile(values, 0.99);
        }
        if (!f.first_problem.empty()) std::fprintf(stderr, "first problem: %s\n", f.first_problem.c_str());
    }
}
BENCHMARK(BM_KioskLoad)->ArgName("machines")->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_KioskLoginFlood(benchmark::State &state) {
    constexpr int kFlooders = 50;
    for (auto _ : state) {
        DemoRuntime demo;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_kiosk_flood_")) {
            state.SkipWithError("no runtime");
            return;
        }
        WireClient server;
        if (!demo.setPort() || !demo.load() || !demo.start(programPath("KV_SERVER", "Server")) ||
            !server.open(demo.port)) {
            demo.remove();
            state.SkipWithError("Server did not start");
            return;
        }
        std::vector<double> waits, loginWaits;
        long answered = 0, asked = 0, logins = 0, loggedIn = 0;
        std::atomic<long> flooded{0};
        double seconds = 0;
        {
            sip2test::KioskRun kiosk(demo, {{{"SelfCheck", "MaxConns"}, "60"},
                                            {{"SelfCheck", "Queue"}, "60"},
                                            {{"IpfilterSIP", "Allowed"}, "127.0.\\*.\\*"}});
            sip2test::Sip2Client machine;
            std::string answer;
            if (!machine.open(kiosk.port, 10000, "127.0.0.1", "127.0.2.1") ||
                !machine.Exchange(sip2test::LoginMessage("DESK", "DEMO-DESK"), answer) ||
                answer.compare(0, 3, "941") != 0) {
                state.SkipWithError("the machine's login failed");
                return;
            }
            std::atomic<bool> stop{false};
            std::vector<std::thread> flood;
            for (int a = 0; a < kFlooders; ++a)
                flood.emplace_back([&, a] {
                    sip2test::Sip2Client c;
                    if (!c.open(kiosk.port, 10000, "127.0.0.1", "127.0.1." + std::to_string(a + 2))) return;
                    std::string got;
                    while (!stop && c.Exchange(sip2test::LoginMessage("DESK", "WRONG"), got))
                        ++flooded;
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // the flood gets going
            auto start = std::chrono::steady_clock::now();
            auto until = start + std::chrono::seconds(envInt("KV_BENCH_SECONDS", 10));
            while (std::chrono::steady_clock::now() < until) {
                auto t0 = std::chrono::steady_clock::now();
                ++asked;
                bool ok = machine.Exchange("1720260315    100000AOMAIN|AB30001000000001|ACt|", answer);
                waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                // Server's data: the item's title; a failed call answers with the Common text.
                if (ok && answer.compare(0, 2, "18") == 0 && answer.find("|AJ") != std::string::npos &&
                    answer.find("|AJ|") == std::string::npos)
                    ++answered;
                // Once a second a new machine logs in with DESK's right password.
                if (asked % 10 == 0) {
                    sip2test::Sip2Client fresh;
                    auto l0 = std::chrono::steady_clock::now();
                    ++logins;
                    if (fresh.open(kiosk.port, 10000, "127.0.0.1", "127.0.3." + std::to_string(logins)) &&
                        fresh.Exchange(sip2test::LoginMessage("DESK", "DEMO-DESK"), answer) &&
                        answer.compare(0, 3, "941") == 0)
                        ++loggedIn;
                    loginWaits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0).count());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            stop = true;
            for (auto &t : flood)
                t.join();
            kiosk.process.stop();
        }
        demo.remove();
        std::sort(waits.begin(), waits.end());
        state.counters["asked"] = static_cast<double>(asked);
        state.counters["answered"] = static_cast<double>(answered);
        state.counters["p50_ms"] = waits.empty() ? 0 : percentile(waits, 0.50);
        state.counters["max_ms"] = waits.empty() ? 0 : waits.back();
        std::sort(loginWaits.begin(), loginWaits.end());
        state.counters["right_logins"] = static_cast<double>(logins);
        state.counters["right_logins_in"] = static_cast<double>(loggedIn);
        state.counters["login_max_ms"] = loginWaits.empty() ? 0 : loginWaits.back();
        state.counters["wrong_logins_per_s"] = seconds > 0 ? static_cast<double>(flooded.load()) / seconds : 0;
    }
}
BENCHMARK(BM_KioskLoginFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
