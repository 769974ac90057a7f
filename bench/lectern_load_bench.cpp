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
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "programs/web/catalogue/testing/web_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace webharness;

long pagesPerClient() {
    const char *env = std::getenv("KV_LECTERN_PAGES");
    long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : 40;
}

std::string lecternPath() {
    if (const char *value = std::getenv("KV_LECTERN")) return value;
    std::string server = programPath("KV_SERVER_UNUSED", "Server");
    return server.substr(0, server.rfind("/programs/")) + "/programs/web/catalogue/Lectern";
}

// One HTTP/1.0 GET on a new connection; the whole answer, or "" on a failure.
std::string get(int port, const std::string &path, const std::string &cookie) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return "";
    }
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!cookie.empty()) request += "Cookie: KVSESSION=" + cookie + "\r\n";
    request += "\r\n";
    sendAll(fd, request);
    std::string answer;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
    close(fd);
    return answer;
}

struct Site {
    WebRuntime web;
    bool ok = false;
    Site() {
        ok = web.start("kvlecternload");
        if (!ok) return;
        web.addProgram("Lectern", lecternPath());
        std::string cfg = readFile(std::string(KV_BENCH_SOURCE_DIR) + "/demo/etc/lectern.cfg");
        cfg = std::regex_replace(cfg, std::regex("\nPort *= *[0-9]+"), "\nPort = " + std::to_string(web.relay.port()));
        // Sessions enough for every client of every run.
        cfg = std::regex_replace(cfg, std::regex("\nMaxConns *= *[0-9]+"), "\nMaxConns = 5000");
        writeFile(web.dir() + "/etc/lectern.cfg", cfg);
        std::filesystem::create_directories(web.dir() + "/run/tmp");
        ok = web.startWeb();
    }
    ~Site() { web.stop(); }
};

Site &site() {
    static Site s;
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
        for (std::string &id : sessions) {
            std::smatch m;
            std::string start = get(s.web.webPort, "/Lectern", "");
            if (std::regex_search(start, m, std::regex("KVSESSION=([A-Z]{20})"))) id = m[1].str();
        }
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
