// Patrons at once on the web catalogue: lighttpd and Lectern (a CGI run per page) in front of
// the real Server on the demo pool. Each patron has a session of his own and loops over the
// start page, a simple search, the short list, the first full record and the next record for
// KV_WEB_SECONDS (default 60) seconds; 1, 5 and 20 patrons. Counters: pages per second, p50 and
// p99 of each page kind (ms), failed pages. Two more measures: the help page (no Server call)
// at one patron, and the CPU time of one run (user and system, measured on Lectern runs this
// program starts itself) with 10 and with 2,000 sessions in the store. Loopback only;
// programs from KV_LECTERN (else ../programs/web/catalogue/Lectern) and KV_SERVER.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/lectern_site.h"
#include "programs/web/catalogue/testing/web_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace webharness;

double seconds() {
    const char *env = std::getenv("KV_WEB_SECONDS");
    double n = env != nullptr ? std::atof(env) : 0;
    return n > 0 ? n : 60;
}

using lecternbench::get;
using lecternbench::sessionOf;
using Site = lecternbench::Site;

Site &site() {
    // The demo's Server has room for the connections of every run at once from the web host.
    static Site s("kvwebpatrons", false);
    return s;
}

struct Kind {
    const char *name;
    const char *path; // behind the session part
    const char *mark; // a text the page must hold
};
const Kind kinds[] = {
    {"start", "", "</html>"},
    {"search", "/find-simple?F1=WRD&V1=computer", "id=\"hits\""},
    {"short_list", "/present-current", "</html>"},
    {"full_record", "/full-set?NUM=1", "</html>"},
    {"next_record", "/full-set?NUM=2", "</html>"},
};

void patrons(benchmark::State &state) {
    Site &s = site();
    if (!s.ok) {
        state.SkipWithError("the web catalogue did not start");
        return;
    }
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::string> sessions(static_cast<size_t>(clients));
        for (std::string &id : sessions) id = sessionOf(get(s.web.webPort, "/Lectern", ""));
        std::mutex mutex;
        std::map<std::string, std::vector<double>> latencies;
        std::atomic<long> failed{0}, pages{0};
        const Clock::time_point begin = Clock::now();
        const Clock::time_point end = begin + std::chrono::milliseconds(static_cast<long>(seconds() * 1000));
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                const std::string &id = sessions[static_cast<size_t>(c)];
                std::map<std::string, std::vector<double>> mine;
                int n = 1;
                while (Clock::now() < end) {
                    for (const Kind &k : kinds) {
                        char counter[8];
                        std::snprintf(counter, sizeof counter, "%05d", n++ % 99999 + 1);
                        Clock::time_point t = Clock::now();
                        std::string answer = get(s.web.webPort, "/Lectern/" + id + "-" + counter + k.path, id);
                        mine[k.name].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
                        ++pages;
                        if (answer.find(" 200 ") == std::string::npos || answer.find(k.mark) == std::string::npos) {
                            // The first few failed pages go to standard error, so that a run
                            // says what broke: the kind and the page's error text or head.
                            if (++failed <= 3) {
                                size_t at = answer.find("id=\"message\">");
                                std::string said = at != std::string::npos ? answer.substr(at + 14, 160)
                                                                           : answer.substr(0, 160);
                                std::lock_guard<std::mutex> lock(mutex);
                                std::fprintf(stderr, "failed page %s: %s\n", k.name, said.c_str());
                            }
                        }
                    }
                }
                std::lock_guard<std::mutex> lock(mutex);
                for (auto &[kind, v] : mine) latencies[kind].insert(latencies[kind].end(), v.begin(), v.end());
            });
        for (std::thread &t : threads) t.join();
        double took = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(took);
        state.counters["pages_per_s"] = took > 0 ? static_cast<double>(pages.load()) / took : 0;
        state.counters["failed"] = static_cast<double>(failed.load());
        for (const Kind &k : kinds) {
            state.counters[std::string(k.name) + "_p50_ms"] = percentile(latencies[k.name], 0.50);
            state.counters[std::string(k.name) + "_p99_ms"] = percentile(latencies[k.name], 0.99);
        }
    }
}

// The help page, which calls no Server, at one patron.
void helpPage(benchmark::State &state) {
    Site &s = site();
    if (!s.ok) {
        state.SkipWithError("the web catalogue did not start");
        return;
    }
    for (auto _ : state) {
        std::string id = sessionOf(get(s.web.webPort, "/Lectern", ""));
        std::vector<double> v;
        long failed = 0;
        Clock::time_point begin = Clock::now();
        for (int i = 0; i < 300; ++i) {
            Clock::time_point t = Clock::now();
            std::string answer = get(s.web.webPort, "/Lectern/" + id + "-00001/help", id);
            v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
            if (answer.find(" 200 ") == std::string::npos) ++failed;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        state.counters["p50_ms"] = percentile(v, 0.50);
        state.counters["p99_ms"] = percentile(v, 0.99);
        state.counters["failed"] = static_cast<double>(failed);
    }
}

// One Lectern run started here with the CGI environment of a GET: its CPU time in ms.
double cpuOfRun(Site &s, const std::string &pathInfo, const std::string &cookie, const std::string &address) {
    pid_t child = fork();
    if (child == 0) {
        if (chdir((s.web.dir() + "/bin").c_str()) != 0) _exit(2);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("GATEWAY_INTERFACE", "CGI/1.1", 1);
        setenv("REQUEST_METHOD", "GET", 1);
        setenv("QUERY_STRING", "", 1);
        setenv("PATH_INFO", pathInfo.c_str(), 1);
        setenv("SCRIPT_NAME", "/Lectern", 1);
        setenv("SERVER_NAME", "127.0.0.1", 1);
        setenv("SERVER_PORT", std::to_string(s.web.webPort).c_str(), 1);
        setenv("REMOTE_ADDR", address.c_str(), 1);
        if (!cookie.empty()) setenv("HTTP_COOKIE", ("KVSESSION=" + cookie).c_str(), 1);
        std::string program = s.web.dir() + "/bin/Lectern";
        execl(program.c_str(), "Lectern", static_cast<char *>(nullptr));
        _exit(3);
    }
    int status = 0;
    rusage use{};
    wait4(child, &status, 0, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000.0 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000.0;
}

// The CPU time of a run of the help page with state.range(0) sessions in the store.
void cpuPerRun(benchmark::State &state) {
    Site &s = site();
    if (!s.ok) {
        state.SkipWithError("the web catalogue did not start");
        return;
    }
    const int wanted = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::filesystem::remove(s.web.dir() + "/run/lectern_sessions.log");
        std::filesystem::remove(s.web.dir() + "/run/lectern_sessions.log.idx");
        std::string id = sessionOf(get(s.web.webPort, "/Lectern", ""));
        for (int i = 1; i < wanted; ++i)
            cpuOfRun(s, "/help", "", "10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1");
        std::vector<double> v;
        Clock::time_point begin = Clock::now();
        for (int i = 0; i < 200; ++i) v.push_back(cpuOfRun(s, "/" + id + "-00001/help", id, "127.0.0.1"));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        double sum = 0;
        for (double x : v) sum += x;
        state.counters["cpu_ms_mean"] = sum / static_cast<double>(v.size());
        state.counters["cpu_ms_p50"] = percentile(v, 0.50);
    }
}

} // namespace

BENCHMARK(patrons)->Name("Patrons")->ArgName("patrons")->Arg(1)->Arg(5)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(helpPage)->Name("HelpPage")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(cpuPerRun)->Name("CpuPerRun")->ArgName("sessions")->Arg(10)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
