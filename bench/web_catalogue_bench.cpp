// The web catalogue's two heaviest requests through the real Server on a large synthetic
// catalogue, and what they cost the other clients: Server serves one request at a time, so a
// second client that sends the cheapest request (a code without a dispatch row, answered by
// the header alone) waits while they run.
//   - C9002 INFO: the positions of 10^4 selected records in a set of all KV_WEB_RECORDS
//     (default 10^5) records, each found by a linear search of the set. The selection is the
//     first 10^4 records (by author and title) of the records 1 to half the count; the large
//     set has the same order, so they lie interleaved with the other half among its first
//     2 * 10^4 entries.
//   - C9014: facets over [Facets] Lookup 500 records of that set, the holdings link, the year
//     and an index facet whose values are nearly all distinct (author and title, the sort
//     form TIT added to the runtime's dictionary).
// Counters: p50 and p99 of the heavy request (ms) and of the second client's requests sent
// meanwhile, and how many it sent. Records of scripts/synth-records (seed 1) imported by the
// demo command file; program from KV_SERVER, else ../server/requests/common/.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "server/foundation/ifc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int HEAVY_REQUESTS = 30;
constexpr long SELECTED = 10000;

long recordCount() {
    const char *env = std::getenv("KV_WEB_RECORDS");
    long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : 100000;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

std::string num(long n, int width) {
    std::string s = std::to_string(n);
    return s.size() >= static_cast<size_t>(width) ? s : std::string(width - s.size(), '0') + s;
}
std::string pad(const std::string &s, size_t width) {
    std::string r = s.substr(0, width);
    r.resize(width, ' ');
    return r;
}

WireLogin web() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.application = "WWW";
    return l;
}

// One request over a kept connection; the reply's error number (negative: no reply).
int call(WireClient &client, const std::string &code, const std::string &body,
         const std::string &action, std::string *record = nullptr) {
    WireReply r;
    if (!client.call(web(), WIRE_Header(web(), code, action) + body, r, 600000)) return -1;
    if (record != nullptr) *record = r.record();
    return r.header.error_control_id;
}

// The catalogue, the large set and the selection, made once for both benchmarks.
struct Catalogue {
    DemoRuntime runtime;
    bool ready = false;
    std::string failure;
    long all = 0, selection = 0, allCount = 0, selected = 0;
    double loadSeconds = 0;

    Catalogue() { build(); }
    ~Catalogue() { runtime.remove(); }
    void fail(const std::string &why) { failure = why; }

    // A search with its set number and count (C9012 FIND, one line of list).
    bool find(WireClient &client, const std::string &query, long *set, long *count) {
        std::string record;
        std::string body = pad(query, 250) + pad("", 10) + num(0, 6) + num(0, 6) + num(1, 4) + num(1, 4);
        if (call(client, "C9012", body, "FIND", &record) != 0) return false;
        if (record.size() < static_cast<size_t>(IFC_HDR_LEN) + 280) return false;
        std::string b = record.substr(IFC_HDR_LEN);
        *count = std::atol(b.substr(260, 6).c_str());
        *set = std::atol(b.substr(266, 6).c_str());
        return *set > 0;
    }

    void build() {
        long n = recordCount();
        if (!runtime.make(KV_BENCH_SOURCE_DIR, "kv_web_", false)) return fail("no runtime directory");
        const std::string dir = runtime.dir();
        if (WIRE_Run(std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --seed 1 --count " +
                     std::to_string(n) + " --lines '" + dir + "/records/bib.txt'") != 0)
            return fail("synth-records failed");
        std::ofstream(dir + "/dict/appl_form.ad", std::ios::app)
            << "\nFORM=SORT,NAME=TIT,POOL=L,FILE=BIB,TAG=SRTAUTTIT\n";
        std::string cfg = runtime.config();
        size_t at = cfg.find("\nIndex             = YEA");
        if (at == std::string::npos) return fail("no [Facets] Index in the configuration");
        cfg.insert(at, "\nIndex             = TIT");
        if (!runtime.writeConfig(cfg)) return fail("configuration not written");
        runtime.set("Lookup", "500");
        runtime.set("MaxResults", "2000000");
        runtime.set("Logfile", "");
        if (!runtime.setPort()) return fail("no port");
        auto t = Clock::now();
        if (!runtime.load()) return fail("demo pool not built");
        loadSeconds = msSince(t) / 1000;
        if (!runtime.start(programPath("KV_SERVER", "Server"))) return fail("Server not started");

        WireClient client;
        if (!client.open(runtime.port)) return fail("Server does not listen");
        long half = 0, halfCount = 0;
        if (!find(client, "IDN=1 < *", &all, &allCount)) return fail("the large set");
        if (!find(client, "IDN=1 < " + std::to_string(n / 2), &half, &halfCount)) return fail("the half");
        std::string record;
        std::string body = num(half, 9) + num(0, 9) + num(0, 6) + num(0, 9) + num(0, 1);
        if (call(client, "C9002", body, "ALL", &record) != 0) return fail("the selection");
        std::string b = record.substr(IFC_HDR_LEN);
        selection = std::atol(b.substr(9, 9).c_str());
        selected = std::atol(b.substr(24, 9).c_str());
        ready = selection > 0;
    }
};

Catalogue &catalogue() {
    static Catalogue c;
    return c;
}

// Runs the heavy request state's iterations while a second client sends cheap requests.
void measure(benchmark::State &state, const std::string &code, const std::string &body,
             const std::string &action) {
    Catalogue &c = catalogue();
    if (!c.ready) {
        state.SkipWithError(("catalogue not ready: " + c.failure).c_str());
        return;
    }
    WireClient heavy;
    if (!heavy.open(c.runtime.port)) {
        state.SkipWithError("no connection");
        return;
    }
    // The second client is a child process: the wire client's compression keeps state of its
    // own that two threads must not share. It sends until the pipe closes, then writes its
    // latencies to a file.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const std::string waitsFile = c.runtime.dir() + "/second.txt";
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[1]);
        std::vector<double> mine;
        WireClient cheap;
        if (cheap.open(c.runtime.port)) {
            for (;;) {
                pollfd p{pipeFds[0], POLLIN, 0};
                if (poll(&p, 1, 0) != 0) break; // closed: the heavy requests are done
                auto t = Clock::now();
                if (call(cheap, "C0166", "", "") < 0) break;
                mine.push_back(msSince(t));
            }
        }
        std::ofstream out(waitsFile);
        for (double w : mine)
            out << w << "\n";
        out.close();
        _exit(0);
    }
    close(pipeFds[0]);
    std::vector<double> took;
    int failures = 0, lastError = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        int rc = call(heavy, code, body, action);
        if (rc != 0) {
            ++failures;
            lastError = rc;
        }
        took.push_back(msSince(t));
    }
    close(pipeFds[1]);
    if (child > 0) waitpid(child, nullptr, 0);
    std::vector<double> waits;
    std::ifstream in(waitsFile);
    for (double w; in >> w;)
        waits.push_back(w);
    state.counters["records"] = static_cast<double>(c.allCount);
    state.counters["selected"] = static_cast<double>(c.selected);
    state.counters["p50_ms"] = percentile(took, 0.50);
    state.counters["p99_ms"] = percentile(took, 0.99);
    state.counters["second_p50_ms"] = percentile(waits, 0.50);
    state.counters["second_p99_ms"] = percentile(waits, 0.99);
    state.counters["second_requests"] = static_cast<double>(waits.size());
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["last_error"] = static_cast<double>(lastError);
    state.counters["load_s"] = c.loadSeconds;
}

void BM_SelectionInfo(benchmark::State &state) {
    Catalogue &c = catalogue();
    measure(state, "C9002", num(c.all, 9) + num(c.selection, 9) + num(0, 6) + num(0, 9) + num(0, 1),
            "INFO");
}

void BM_Facets(benchmark::State &state) {
    measure(state, "C9014", num(catalogue().all, 6), "");
}

} // namespace

BENCHMARK(BM_SelectionInfo)->Iterations(HEAVY_REQUESTS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Facets)->Iterations(HEAVY_REQUESTS)->Unit(benchmark::kMillisecond)->UseRealTime();
