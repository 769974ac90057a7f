// A bounded load on the web catalogue: simple searches through lighttpd and Lectern (a CGI run
// per page) to the real Server on the demo pool, by 1, 8 and 32 clients at once, each in its own
// session. Every client sends KV_LECTERN_PAGES pages (default 40; the run ends after 120 s
// whatever is left). Counters: pages per second, p50 and p99 of a page (ms), and the Server
// calls per page that the recording relay between Lectern and Server counted. A second run of
// the help page (no Server call) at the same client counts shows the cost of the CGI run and of
// the counter-file lock that orders the runs of all sessions: pages per second that do not grow
// with the clients are runs taking turns on the lock. Loopback only; programs from KV_LECTERN
// (else ../programs/web/catalogue/Lectern) and KV_SERVER.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/lectern_site.h"
#include "programs/web/catalogue/testing/web_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace webharness;

long pagesPerClient() {
    const char *env = std::getenv("KV_LECTERN_PAGES");
    long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : 40;
}

using lecternbench::get;
using lecternbench::sessionOf;
using Site = lecternbench::Site;

Site &site() {
    // Through the relay, which counts the Server calls of each page.
    static Site s("kvlecternload", true);
    return s;
}

void load(benchmark::State &state, const std::string &page, bool search) {
    Site &s = site();
    if (!s.ok) {
        state.SkipWithError("the web catalogue did not start");
        return;
    }
    const int clients = static_cast<int>(state.range(0));
    const long pages = pagesPerClient();
    for (auto _ : state) {
        // Each client's session first (not measured).
        std::vector<std::string> sessions(static_cast<size_t>(clients));
        for (std::string &id : sessions) id = sessionOf(get(s.web.webPort, "/Lectern", ""));
        s.web.relay.clear();
        std::mutex mutex;
        std::vector<double> latencies;
        std::atomic<long> failed{0};
        const Clock::time_point begin = Clock::now(), deadline = begin + std::chrono::seconds(120);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                const std::string &id = sessions[static_cast<size_t>(c)];
                std::vector<double> mine;
                for (long i = 0; i < pages && Clock::now() < deadline; ++i) {
                    Clock::time_point t = Clock::now();
                    std::string answer = get(s.web.webPort, "/Lectern/" + id + "-00001" + page, id);
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
                    bool good = answer.find(" 200 ") != std::string::npos &&
                                (!search || answer.find("id=\"hits\"") != std::string::npos);
                    if (!good) ++failed;
                }
                std::lock_guard<std::mutex> lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        for (std::thread &t : threads) t.join();
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        state.counters["pages"] = static_cast<double>(latencies.size());
        state.counters["pages_per_s"] = seconds > 0 ? static_cast<double>(latencies.size()) / seconds : 0;
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["failed"] = static_cast<double>(failed.load());
        state.counters["calls_per_page"] =
            latencies.empty() ? 0 : static_cast<double>(s.web.relay.connections().size()) / static_cast<double>(latencies.size());
    }
}

void BM_SimpleSearch(benchmark::State &state) { load(state, "/find-simple?F1=WRD&V1=computer", true); }
void BM_HelpPage(benchmark::State &state) { load(state, "/help", false); }

} // namespace

BENCHMARK(BM_SimpleSearch)->ArgName("clients")->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_HelpPage)->ArgName("clients")->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
