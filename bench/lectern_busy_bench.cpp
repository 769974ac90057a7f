// The web catalogue at a busy hour: lighttpd and Lectern (a CGI run per page) in front of the
// real Server on the demo pool, many sessions at once. Three measures:
//  - ListAfterSearches: a patron's result list, read again after KV_BUSY_SEARCHES (20,000)
//    searches of 19 other patrons; list_there is 1 when his list still shows its hits.
//  - FullRecords: KV_BUSY_FULL (100,000) full-record pages of 20 patrons; the size of Server's
//    browse file and the number of files in Temp after a tenth of them and at the end, and
//    Server's CPU time per full record in each part (flat: neither grows with the pages).
//  - CpuPerFullRecord: Server's CPU time per full-record page with 10 and with 2,000 web
//    sessions (each with its session file in Temp, which Lectern shares with Server as the
//    demo does), and the pages' rate beside it: Server's CPU per page rises when pages come
//    more slowly (each wakes its loop), so a Lectern slowed by the sessions shows there too.
// Server's CPU time is read from /proc. Loopback only; programs from KV_LECTERN (else
// ../programs/web/catalogue/Lectern) and KV_SERVER. With KV_BUSY_PERF naming a folder, perf
// records Server (call graphs) over CpuPerFullRecord's timed pages into
// <folder>/server.<sessions>.data and lighttpd with its Lectern runs into web.<sessions>.data,
// so that the two can be compared. KV_BUSY_READERS (10): the patrons reading full records
// there at once.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/lectern_site.h"
#include "programs/web/catalogue/testing/web_harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using lecternbench::get;
using lecternbench::sessionOf;
using Site = lecternbench::Site;
namespace fs = std::filesystem;

long setting(const char *name, long fallback) {
    const char *env = std::getenv(name);
    long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : fallback;
}

// As the demo runs (make run): Lectern's session files and Server's object links share one
// Temp folder, Server's.
Site &makeSite() {
    static Site s("kvlecternbusy", false);
    if (!s.ok) return s;
    std::string cfg = webharness::readFile(s.web.dir() + "/etc/lectern.cfg");
    std::string temp = s.web.demo.dir() + "/run/tmp";
    cfg = std::regex_replace(cfg, std::regex("\nTemp *= *[^\n]*"), "\nTemp = " + temp);
    cfg = std::regex_replace(cfg, std::regex("\nSessionFiles *= *[^\n]*"), "\nSessionFiles = " + temp);
    webharness::writeFile(s.web.dir() + "/etc/lectern.cfg", cfg);
    return s;
}

Site &site() {
    static Site &s = makeSite();
    return s;
}

// Server's user and system CPU time so far, in ms.
double serverCpuMs(Site &s) {
    std::ifstream in("/proc/" + std::to_string(s.web.demo.server.pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15) ticks += std::atof(f.c_str());
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The size of Server's browse file (run/scanlst.tmp.<pid>).
double browseBytes(Site &s) {
    std::error_code ec;
    std::string path = s.web.demo.dir() + "/run/scanlst.tmp." + std::to_string(s.web.demo.server.pid());
    auto n = fs::file_size(path, ec);
    return ec ? 0 : static_cast<double>(n);
}

double tempFiles(Site &s) {
    double n = 0;
    for (const auto &e : fs::directory_iterator(s.web.demo.dir() + "/run/tmp")) {
        (void)e;
        ++n;
    }
    return n;
}

// perf recording Server and lighttpd with its CGI runs while it lives, when KV_BUSY_PERF
// names a folder.
class ServerProfile {
public:
    ServerProfile(Site &s, long sessions) {
        const char *dir = std::getenv("KV_BUSY_PERF");
        if (dir == nullptr || dir[0] == '\0') return;
        std::string tail = "." + std::to_string(sessions) + ".data";
        record(0, s.web.demo.server.pid(), std::string(dir) + "/server" + tail);
        record(1, s.web.webPid(), std::string(dir) + "/web" + tail);
        // perf attaches before the pages start.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ~ServerProfile() {
        for (pid_t pid : pids_) {
            if (pid <= 0) continue;
            kill(pid, SIGINT);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    ServerProfile(const ServerProfile &) = delete;
    ServerProfile &operator=(const ServerProfile &) = delete;

private:
    void record(int slot, pid_t target, const std::string &out) {
        std::string pid = std::to_string(target);
        pids_[slot] = fork();
        if (pids_[slot] == 0) {
            execlp("perf", "perf", "record", "-q", "-g", "-F", "2000", "-p", pid.c_str(), "-o", out.c_str(),
                   static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    pid_t pids_[2] = {-1, -1};
};

// A page of the session; counter keeps the session part's number going.
std::string page(Site &s, const std::string &id, int &counter, const std::string &path) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", counter++ % 99999 + 1);
    return get(s.web.webPort, "/Lectern/" + id + "-" + number + path, id);
}

// A session that has seen a second page (so that no new session displaces it) and has the
// list of a search.
std::string searchingSession(Site &s, int &counter, const std::string &words) {
    std::string id = sessionOf(get(s.web.webPort, "/Lectern", ""));
    page(s, id, counter, "/find-simple?F1=WRD&V1=" + words);
    return id;
}

const char *const words[] = {"computer", "history", "data", "library", "science", "rock", "bible", "world"};

void listAfterSearches(benchmark::State &state) {
    Site &s = site();
    if (!s.ok) {
        state.SkipWithError("the web catalogue did not start");
        return;
    }
    const long searches = setting("KV_BUSY_SEARCHES", 20000);
    for (auto _ : state) {
        int mine = 1;
        std::string reader = searchingSession(s, mine, "computer");
        bool before = page(s, reader, mine, "/present-current").find("id=\"hits\"") != std::string::npos;
        std::atomic<long> done{0}, failed{0};
        Clock::time_point begin = Clock::now();
        std::vector<std::thread> others;
        for (int c = 0; c < 19; ++c)
            others.emplace_back([&, c] {
                int counter = 1;
                std::string id = sessionOf(get(s.web.webPort, "/Lectern", ""));
                for (long i = c; done++ < searches; i += 19) {
                    std::string answer = page(s, id, counter, std::string("/find-simple?F1=WRD&V1=") + words[i % 8]);
                    if (answer.find(" 200 ") == std::string::npos) ++failed;
                }
            });
        for (std::thread &t : others) t.join();
        double took = std::chrono::duration<double>(Clock::now() - begin).count();
        std::string list = page(s, reader, mine, "/present-current");
        state.SetIterationTime(took);
        state.counters["searches"] = static_cast<double>(searches);
        state.counters["searches_per_s"] = took > 0 ? static_cast<double>(searches) / took : 0;
        state.counters["list_before"] = before ? 1 : 0;
        state.counters["list_there"] = list.find("id=\"hits\"") != std::string::npos ? 1 : 0;
        state.counters["failed"] = static_cast<double>(failed.load());
    }
}

// count full-record pages by patrons sessions at once; the Server CPU time they took (ms).
double fullRecords(Site &s, const std::vector<std::string> &sessions, long count, std::atomic<long> &failed) {
    double cpu = serverCpuMs(s);
    std::atomic<long> done{0};
    std::vector<std::thread> threads;
    for (size_t c = 0; c < sessions.size(); ++c)
        threads.emplace_back([&, c] {
            int counter = 100;
            for (long i = 0; done++ < count; ++i) {
                std::string answer = page(s, sessions[c], counter, "/full-set?NUM=" + std::to_string(i % 9 + 1));
                if (answer.find(" 200 ") == std::string::npos || answer.find("</html>") == std::string::npos) ++failed;
            }
        });
    for (std::thread &t : threads) t.join();
    return serverCpuMs(s) - cpu;
}

void fullRecordPages(benchmark::State &state) {
    Site &s = site();
    if (!s.ok) {
        state.SkipWithError("the web catalogue did not start");
        return;
    }
    const long total = setting("KV_BUSY_FULL", 100000);
    for (auto _ : state) {
        std::vector<std::string> sessions;
        for (int c = 0; c < 20; ++c) {
            int counter = 1;
            sessions.push_back(searchingSession(s, counter, "computer"));
        }
        std::atomic<long> failed{0};
        Clock::time_point begin = Clock::now();
        long first = total / 10;
        double cpuFirst = fullRecords(s, sessions, first, failed);
        state.counters["browse_bytes_tenth"] = browseBytes(s);
        state.counters["temp_files_tenth"] = tempFiles(s);
        double cpuRest = fullRecords(s, sessions, total - first, failed);
        double took = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(took);
        state.counters["pages"] = static_cast<double>(total);
        state.counters["pages_per_s"] = took > 0 ? static_cast<double>(total) / took : 0;
        state.counters["browse_bytes_end"] = browseBytes(s);
        state.counters["temp_files_end"] = tempFiles(s);
        state.counters["cpu_ms_per_page_tenth"] = cpuFirst / static_cast<double>(first);
        state.counters["cpu_ms_per_page_rest"] = cpuRest / static_cast<double>(total - first);
        state.counters["failed"] = static_cast<double>(failed.load());
    }
}

void cpuPerFullRecord(benchmark::State &state) {
    Site &s = site();
    if (!s.ok) {
        state.SkipWithError("the web catalogue did not start");
        return;
    }
    const long wanted = state.range(0);
    for (auto _ : state) {
        // Sessions of their own, each past its first page (so that none gives way to another).
        static std::vector<std::string> made;
        while (static_cast<long>(made.size()) < wanted) {
            std::string id = sessionOf(get(s.web.webPort, "/Lectern", ""));
            int counter = 1;
            page(s, id, counter, "/help");
            made.push_back(id);
        }
        std::vector<std::string> readers;
        for (int c = 0; c < setting("KV_BUSY_READERS", 10); ++c) {
            int counter = 1;
            readers.push_back(searchingSession(s, counter, "computer"));
        }
        std::atomic<long> failed{0};
        const long count = setting("KV_BUSY_CPU_PAGES", 5000);
        // A tenth of the pages first, not counted (caches warm whichever case runs first), and
        // the work the sessions' pages left behind (log writes, syncs) is not counted either.
        fullRecords(s, readers, count / 10, failed);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double cpu = 0;
        Clock::time_point begin;
        {
            ServerProfile profile(s, wanted);
            begin = Clock::now();
            cpu = fullRecords(s, readers, count, failed);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        state.counters["sessions"] = static_cast<double>(made.size());
        state.counters["temp_files"] = tempFiles(s);
        state.counters["cpu_ms_per_page"] = cpu / static_cast<double>(count);
        double took = std::chrono::duration<double>(Clock::now() - begin).count();
        state.counters["pages_per_s"] = took > 0 ? static_cast<double>(count) / took : 0;
        state.counters["failed"] = static_cast<double>(failed.load());
    }
}

} // namespace

BENCHMARK(listAfterSearches)->Name("ListAfterSearches")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(fullRecordPages)->Name("FullRecords")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(cpuPerFullRecord)->Name("CpuPerFullRecord")->ArgName("sessions")->Arg(10)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
