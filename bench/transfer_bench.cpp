// File transfer over loopback: a 20 MB print file fetched from Server (always sent
// gzip-compressed, as every file above 50,000 bytes), once of random bytes that do not
// compress and once of print text that does, and the latency that another client's requests
// see meanwhile (a session start C0101 each, pooled percentiles and the worst). The "idle"
// run measures that client alone. Server runs on a demo runtime (DemoRuntime); the program
// is taken from KV_SERVER, else ../server/requests/common/ beside this program's folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/transfer.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t FILE_SIZE = 20u * 1024 * 1024;

WireLogin admin() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.application = "UTIL";
    return l;
}

// One runtime and Server for every run; the two print files written once.
struct Bench {
    DemoRuntime runtime;
    bool ready = false;
    Bench() {
        if (!runtime.make(KV_BENCH_SOURCE_DIR, "kv_bench_ftp_") || !runtime.setPort()) return;
        if (!runtime.load()) return;
        std::string print = runtime.dir() + "/run/print";
        WIRE_Run("mkdir -p '" + print + "'");
        std::string data(FILE_SIZE, 0);
        std::mt19937 gen(7);
        for (char &c : data)
            c = static_cast<char>(gen() & 0xFF);
        std::ofstream(print + "/random.prt", std::ios::binary) << data;
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = "Overdue notice 000123  due 2026-12-24  fine 1.50\n"[i % 49];
        std::ofstream(print + "/text.prt", std::ios::binary) << data;
        ready = runtime.start(programPath("KV_SERVER", "Server"));
    }
    ~Bench() { runtime.remove(); }
};

Bench &bench() {
    static Bench b;
    return b;
}

// File: 0 none (the other client alone for a while), 1 random bytes, 2 print text.
void BM_Fetch20MB(benchmark::State &state) {
    Bench &b = bench();
    if (!b.ready) {
        state.SkipWithError("the demo runtime or Server did not start");
        return;
    }
    int kind = static_cast<int>(state.range(0));
    std::string path = b.runtime.dir() + "/run/print/" + (kind == 1 ? "random.prt" : "text.prt");
    WireLogin login = admin();
    std::string request = WIRE_Header(login, "C0101", "");
    std::vector<double> latencies;
    double seconds = 0;
    size_t sent = 0;
    for (auto _ : state) {
        WireClient fetcher, other;
        if (!fetcher.open(b.runtime.port) || !other.open(b.runtime.port)) {
            state.SkipWithError("no connection");
            return;
        }
        WireReply reply;
        if (!fetcher.call(login, request, reply) || !other.call(login, request, reply)) {
            state.SkipWithError("no login");
            return;
        }
        std::atomic<bool> done{false};
        std::vector<double> mine;
        std::thread side([&] {
            while (!done.load()) {
                auto t0 = Clock::now();
                WireReply r;
                if (!other.call(login, request, r)) break;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        });
        auto t0 = Clock::now();
        if (kind == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        } else {
            WireFetch f;
            if (!WIRE_Fetch(fetcher.fd(), "FTP", path, f, 120000) || f.token[0] != '+') {
                done = true;
                side.join();
                state.SkipWithError("fetch failed");
                return;
            }
            sent += f.data.size();
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        done = true;
        side.join();
        latencies.insert(latencies.end(), mine.begin(), mine.end());
    }
    if (kind != 0) {
        state.counters["file_MB_per_s"] =
            static_cast<double>(FILE_SIZE) * static_cast<double>(state.iterations()) / 1e6 / seconds;
        state.counters["sent_MB"] = static_cast<double>(sent) / 1e6 /
                                    static_cast<double>(state.iterations());
    }
    state.counters["other_requests"] = static_cast<double>(latencies.size());
    state.counters["other_p50_ms"] = percentile(latencies, 0.5);
    state.counters["other_p99_ms"] = percentile(latencies, 0.99);
    state.counters["other_max_ms"] = percentile(latencies, 1.0);
}

BENCHMARK(BM_Fetch20MB)
    ->ArgName("file")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
