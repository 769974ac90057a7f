// Fifty self-check machines at once against one Kiosk (MaxConns 60, error detection on) and
// the real Server on a demo-pool runtime, over loopback: each machine cycles login, patron
// information and check-out with its patron's PIN, and check-in of its own item, for KV_BENCH_SECONDS (default 60) or
// KV_BENCH_CYCLES cycles (default 100,000), whichever ends first. Reports messages per second,
// p50 and p99 per message type, and the failed, malformed and mis-checksummed answers (all
// must be 0). Kiosk and Server are taken from KV_KIOSK and KV_SERVER, else the build's
// programs/sip2 and programs/server folders. scripts/bench-kiosk runs it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "programs/sip2/tests/kiosk_load_support.h"
#include "programs/sip2/tests/kiosk_support.h"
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

} // namespace
