// A long batch job through C9010 beside a circulation desk: an EXPORT, or a CHECK, of a pool
// of 10^5 generated titles (KV_BENCH_TITLES) runs on a Server that slices it ([Batch] Slice = 5 ms)
// and on a second Server, on a copy of the pool, whose slices never end before the job (the
// job run whole, as before the loop sliced it). Runs: 0 the sliced job while a desk sends a
// session start (C0101) every 50 ms on another connection, 1 the sliced job alone, 2 the whole
// job alone. Reported: the job's seconds, and for run 0 the desk's requests, p50, p99 and
// worst latency and how many took more than 100 ms. Server is taken from KV_SERVER, else
// ../server/requests/common/ beside this program's folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

int titles() {
    const char *env = std::getenv("KV_BENCH_TITLES");
    int n = env != nullptr ? std::atoi(env) : 0;
    return n > 0 ? n : 100000;
}

WireLogin admin() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    return l;
}

std::string pad(const std::string &s, size_t width) {
    std::string t = s.substr(0, width);
    return t + std::string(width - t.size(), ' ');
}

std::string batchRecord(const std::string &line) {
    return WIRE_Header(admin(), "C9010", "") + pad(line, 1000) + pad("", 100) +
           std::string(9 + 9 + 6 + 4 + 6, '0');
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the value of the first line that begins with key.
bool setLine(std::string &cfg, const std::string &key, const std::string &value) {
    size_t at = cfg.find("\n" + key);
    if (at == std::string::npos) return false;
    size_t end = cfg.find('\n', at + 1);
    cfg.replace(at, end - at, "\n" + pad(key, 18) + "= " + value);
    return true;
}

struct Bench {
    DemoRuntime runtime;
    std::string wholeDir;
    int wholePort = 0;
    WireServer whole;
    bool ready = false;
    Bench() {
        if (!runtime.make(KV_BENCH_SOURCE_DIR, "kv_bench_batch_")) return;
        {
            std::ofstream bib(runtime.dir() + "/records/bib.txt", std::ios::app);
            for (int i = 1; i <= titles(); ++i)
                bib << "\n00000nam a2200000 a 4500\n"
                    << "008 240101s2024    xx            000 0 eng d\n"
                    << "100 1  $a Author " << i % 5000 << "\n"
                    << "245 10 $a Generated title number " << i << " of the benchmark\n"
                    << "264  1 $c " << (1950 + i % 75) << "\n";
        }
        if (!runtime.writeConfig(runtime.config() + "\n(Batch)\nSlice             = 5\n")) return;
        if (!runtime.setPort() || !runtime.load()) return;
        wholeDir = runtime.dir() + "_whole";
        if (WIRE_Run("cp -a '" + runtime.dir() + "' '" + wholeDir + "'") != 0) return;
        wholePort = WIRE_FreePort();
        std::string cfg = readFile(wholeDir + "/etc/korvella.cfg");
        if (!setLine(cfg, "Port", std::to_string(wholePort)) ||
            !setLine(cfg, "Slice", "1000000000"))
            return;
        std::ofstream(wholeDir + "/etc/korvella.cfg") << cfg;
        std::string program = programPath("KV_SERVER", "Server");
        ready = runtime.start(program) && whole.start(program, wholeDir);
    }
    ~Bench() {
        whole.stop();
        WIRE_Run("rm -rf '" + wholeDir + "'");
        runtime.remove();
    }
};

Bench &bench() {
    static Bench b;
    return b;
}

void BM_JobBesideADesk(benchmark::State &state, const char *line) {
    Bench &b = bench();
    if (!b.ready) {
        state.SkipWithError("the runtimes or the Servers did not start");
        return;
    }
    const int run = static_cast<int>(state.range(0));
    const int port = run == 2 ? b.wholePort : b.runtime.port;
    const std::string request = batchRecord(line);
    const bool exporting = std::string(line).rfind("EXPORT", 0) == 0;
    const std::string desk = WIRE_Header(admin(), "C0101", "");
    std::vector<double> latencies;
    double seconds = 0;
    long written = 0;
    for (auto _ : state) {
        WireClient job, other;
        WireReply r;
        if (!job.open(port) || !other.open(port) || !other.call(admin(), desk, r)) {
            state.SkipWithError("no connection");
            return;
        }
        std::atomic<bool> done{false};
        std::vector<double> mine;
        std::thread side([&] {
            if (run != 0) return;
            auto next = Clock::now();
            while (!done.load()) {
                std::this_thread::sleep_until(next);
                next += std::chrono::milliseconds(50);
                auto t0 = Clock::now();
                WireReply dr;
                if (!other.call(admin(), desk, dr)) break;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        });
        auto t0 = Clock::now();
        bool ok = job.call(admin(), request, r, 3600 * 1000) && r.header.error_control_id == 0;
        std::string rec = r.record();
        if (ok && exporting && rec.size() >= static_cast<size_t>(IFC_HDR_LEN) + 1134)
            written = std::atol(rec.substr(IFC_HDR_LEN + 1128, 6).c_str());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        done = true;
        side.join();
        if (!ok) {
            state.SkipWithError("the export failed");
            return;
        }
        latencies.insert(latencies.end(), mine.begin(), mine.end());
    }
    state.counters["job_s"] = seconds / static_cast<double>(state.iterations());
    if (exporting) state.counters["records_written"] = static_cast<double>(written);
    if (run == 0) {
        state.counters["desk_requests"] = static_cast<double>(latencies.size());
        state.counters["desk_p50_ms"] = percentile(latencies, 0.5);
        state.counters["desk_p99_ms"] = percentile(latencies, 0.99);
        state.counters["desk_max_ms"] = percentile(latencies, 1.0);
        state.counters["desk_over_100ms"] = static_cast<double>(
            std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms > 100; }));
    }
}

// The export, and the consistency walk of the whole pool (the repair open's and the pool
// check): each run 0 beside a desk, 1 alone, 2 whole.
const bool registered = [] {
    const std::pair<const char *, const char *> jobs[] = {
        {"export", "EXPORT POOL=L FILE=BIB DATA=bench.txt"}, {"check", "CHECK POOL=L"}};
    for (const auto &[name, line] : jobs)
        benchmark::RegisterBenchmark((std::string("BM_JobBesideADesk/") + name).c_str(),
                                     BM_JobBesideADesk, line)
            ->ArgName("run")
            ->Arg(0)
            ->Arg(1)
            ->Arg(2)
            ->Iterations(3)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    return true;
}();

} // namespace
