// Loans and returns through Server over loopback: each client lends an item of its own (C0441)
// and takes it back (C0442) 1, 100 or 1000 days after its due date, so that the return books
// an overdue fine over that many days; requests per second and p50/p99 latency per request,
// with the header-only request (a code without a dispatch row) as the floor of the same run.
// The pool has the pool's journal on (SaveFile) and a synthetic library: KV_BENCH_ITEMS items
// (default 10^5) over a fifth as many synthetic titles (scripts/synth-records), KV_BENCH_PATRONS
// patrons (default 10^4) with a local record each, a hold on every tenth title that no client
// lends, and KV_BENCH_CASH cash transactions per client borrower (default 200; 5 for the
// others). Runs are bounded by KV_BENCH_CYCLES loan-and-return cycles (default 2000) and by
// time. KV_BENCH_SYNC=N runs with group commit off (scripts/bench-stores sets the two against
// each other). With one client, the CPU time of Server's loop thread per loan, per return and
// per header-only request is read around each request (/proc/<pid>/schedstat): loan_cpu_us
// (mean) and loan_cpu_p50_us, and their kin. Program: KV_SERVER, else
// ../server/requests/common/ beside this one.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int TIME_LIMIT_SECONDS = 20; // per run
constexpr int MAX_CLIENTS = 50;
constexpr int ITEMS_PER_CLIENT = 10;

int setting(const char *name, int fallback) {
    const char *env = std::getenv(name);
    int n = env != nullptr ? std::atoi(env) : 0;
    return n > 0 ? n : fallback;
}

// The date days after YYYYMMDD.
std::string addDays(const std::string &date, int days) {
    using namespace std::chrono;
    year_month_day ymd{year{std::stoi(date.substr(0, 4))},
                       month{static_cast<unsigned>(std::stoi(date.substr(4, 2)))},
                       day{static_cast<unsigned>(std::stoi(date.substr(6, 2)))}};
    year_month_day later{sys_days{ymd} + std::chrono::days{days}};
    char out[16];
    std::snprintf(out, sizeof out, "%04d%02u%02u", static_cast<int>(later.year()),
                  static_cast<unsigned>(later.month()), static_cast<unsigned>(later.day()));
    return out;
}

// Today on the Server's clock, and the due date its loans get (LOAN=+28 of item status 01).
const char *const kToday = "20240201 1000";
const char *const kDue = "20240229";

struct Library {
    DemoRuntime runtime;
    bool ready = false;

    bool build() {
        const int items = setting("KV_BENCH_ITEMS", 100000);
        const int patrons = std::max(setting("KV_BENCH_PATRONS", 10000), MAX_CLIENTS);
        const int cash = setting("KV_BENCH_CASH", 200);
        // The clients' titles and at least one more that the other items share.
        const int titles = std::max(items / 5, MAX_CLIENTS * ITEMS_PER_CLIENT + 1);
        if (!runtime.make(KV_BENCH_SOURCE_DIR, "kv_loanbench_", false)) return false;
        const std::string d = runtime.dir();
        std::string synth = std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --count " +
                            std::to_string(titles) + " --lines '" + d + "/records/bib.txt'";
        if (WIRE_Run(synth) != 0) return false;
        {
            // Client c lends items c*10+1 ... c*10+10, each of a title of its own (titles 1 to
            // 500); the other items share the rest of the titles.
            std::ofstream it(d + "/records/items.txt");
            for (int i = 1; i <= items; ++i) {
                int title = i <= MAX_CLIENTS * ITEMS_PER_CLIENT
                                ? i
                                : MAX_CLIENTS * ITEMS_PER_CLIENT + 1 +
                                      (i % (titles - MAX_CLIENTS * ITEMS_PER_CLIENT));
                char line[128];
                std::snprintf(line, sizeof line, "BAR B%09d\nBIB %09d\nSUB ZB\nA95 01\n\n", i, title);
                it << line;
            }
            std::ofstream pa(d + "/records/patrons.txt");
            std::ofstream pe(d + "/records/perms.txt");
            std::ofstream ca(d + "/records/cash.txt");
            for (int p = 1; p <= patrons; ++p) {
                char line[256];
                std::snprintf(line, sizeof line,
                              "ID  P%013d\nNAM 1  $a Patron $b N%d\n102 Patron\nSUB ZB\n\n", p, p);
                pa << line;
                std::snprintf(line, sizeof line,
                              "SUB ZB\nBOR    $L %09d\n201 01\n202 20991231\n206 N\n218 999999,00\n\n",
                              p);
                pe << line;
                int entries = p <= MAX_CLIENTS ? cash : 5;
                for (int e = 0; e < entries; ++e) {
                    std::snprintf(line, sizeof line,
                                  "101 20230101\n110 %s\n200 0014\n201 D\n202         1,00\nSUB ZB\n"
                                  "BOR    $L %09d\n\n",
                                  e % 2 == 0 ? "C" : "O", p);
                    ca << line;
                }
            }
            // Holds on titles no client lends.
            std::ofstream ho(d + "/records/holds.txt");
            for (int t = MAX_CLIENTS * ITEMS_PER_CLIENT + 1; t <= titles; t += 10) {
                char line[192];
                std::snprintf(line, sizeof line,
                              "BIB    $L %09d\nBOR    $L %09d\nSUB ZB\n100 V\n103 20240101\n"
                              "104 20241231\n\n",
                              t, MAX_CLIENTS + 1 + (t % (patrons - MAX_CLIENTS)));
                ho << line;
            }
        }
        if (!runtime.setPort()) return false;
        runtime.set("MaxConns", "64");
        runtime.set("Logfile", "");
        // KV_BENCH_SYNC=N turns group commit off ([Storage] Sync), to set against the default.
        if (const char *sync = std::getenv("KV_BENCH_SYNC"); sync != nullptr && sync[0] != 0)
            if (!runtime.set("Sync", sync)) return false;
        if (!runtime.writeConfig(runtime.config() + "\n(Test)\nClock = " + d + "/clock\n"))
            return false;
        std::ofstream(d + "/clock") << kToday << "\n";
        if (!runtime.load()) return false;
        return runtime.start(programPath("KV_SERVER", "Server"));
    }

    ~Library() {
        pid_t pid = runtime.server.pid();
        if (pid > 0) {
            kill(pid, SIGTERM);
            siginfo_t info{};
            waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        }
        runtime.remove();
    }
};

Library &library() {
    static Library lib;
    if (!lib.ready) lib.ready = lib.build();
    return lib;
}

WireLogin desk() {
    WireLogin l;
    l.user = "DESK";
    l.password = "DEMO-DESK";
    l.application = "LENDER";
    l.library = "L-PAT";
    return l;
}

std::string loanRequest(long borrower, int item) {
    char b[260];
    std::snprintf(b, sizeof b, "%012ldB%09d%-20s%03d%-1s%-162s", borrower, item, "", 0, "", "");
    return WIRE_Header(desk(), "C0441", "") + b;
}

std::string returnRequest(int item, const std::string &date) {
    char head[40];
    std::snprintf(head, sizeof head, "B%09d%-20s%-1s", item, "", "");
    char tail[16];
    std::snprintf(tail, sizeof tail, "%-8s%-4s", date.c_str(), "1200");
    return WIRE_Header(desk(), "C0442", "") + head + std::string(13069, ' ') + tail;
}

// The first failures of a run go to standard error: which request, and what Server answered.
std::atomic<int> failuresShown{0};
void showFailure(int client, const char *what, int item, const WireReply *reply) {
    if (failuresShown.fetch_add(1) >= 20) return;
    if (reply == nullptr)
        std::fprintf(stderr, "client %d, %s of item %d: no answer\n", client, what, item);
    else
        std::fprintf(stderr, "client %d, %s of item %d: error %d/%d %s %s\n", client, what, item,
                     reply->header.error_code, reply->header.error_control_id,
                     reply->header.error_alpha, reply->header.error_text);
}

// CPU time the process's main thread (Server's loop) has run so far, in microseconds
// (/proc/<pid>/schedstat, nanoseconds); -1 when it cannot be read.
double loopCpuUs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = -1;
    if (!(in >> ns)) return -1;
    return ns / 1000.0;
}

double percentile(std::vector<double> &sorted, double p) {
    return sorted[std::min(sorted.size() - 1,
                           static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

// Arguments: clients; days late of each return (0: the header-only request instead).
void BM_LoanCycle(benchmark::State &state) {
    const int clients = static_cast<int>(state.range(0));
    const int late = static_cast<int>(state.range(1));
    Library &lib = library();
    if (!lib.ready) {
        state.SkipWithError("the library could not be built");
        return;
    }
    const std::string returned = addDays(kDue, late);
    const std::string floor = WIRE_Header(desk(), "C0166", "");
    std::vector<std::vector<double>> perClient(static_cast<size_t>(clients));
    // With one client, Server's loop CPU per request of each kind (the loan, the return, or
    // the header-only request), read around each request: [0] first of a cycle, [1] second.
    const pid_t server = lib.runtime.server.pid();
    std::vector<double> loopCpu[2];
    std::atomic<long> failed{0};
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<int> left{setting("KV_BENCH_CYCLES", 2000)};
        auto deadline = Clock::now() + std::chrono::seconds(TIME_LIMIT_SECONDS);
        auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                WireClient client;
                if (!client.open(lib.runtime.port)) {
                    ++failed;
                    return;
                }
                WireLogin l = desk();
                auto &mine = perClient[static_cast<size_t>(c)];
                for (int n = 0; left.fetch_sub(1) > 0 && Clock::now() < deadline; ++n) {
                    int item = c * ITEMS_PER_CLIENT + 1 + n % ITEMS_PER_CLIENT;
                    std::vector<std::string> requests;
                    if (late == 0) {
                        requests = {floor, floor};
                    } else {
                        requests = {loanRequest(c + 1, item), returnRequest(item, returned)};
                    }
                    for (size_t k = 0; k < requests.size(); ++k) {
                        const char *what = late == 0 ? "floor" : k == 0 ? "loan" : "return";
                        WireReply reply;
                        const double cpu0 = clients == 1 ? loopCpuUs(server) : -1;
                        auto t0 = Clock::now();
                        if (!client.call(l, requests[k], reply)) {
                            showFailure(c, what, item, nullptr);
                            ++failed;
                            return;
                        }
                        mine.push_back(
                            std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                        if (cpu0 >= 0) loopCpu[k].push_back(loopCpuUs(server) - cpu0);
                        if (late != 0 && reply.header.error_code != 0) {
                            showFailure(c, what, item, &reply);
                            ++failed;
                        }
                    }
                }
            });
        }
        for (auto &t : threads)
            t.join();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::vector<double> latencies;
    for (auto &v : perClient)
        latencies.insert(latencies.end(), v.begin(), v.end());
    if (latencies.empty()) {
        state.SkipWithError("no request answered");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const double count = static_cast<double>(latencies.size());
    state.counters["requests"] = count;
    state.counters["req_per_s"] = count / seconds;
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["failures"] = static_cast<double>(failed.load());
    for (int k = 0; k < 2; ++k) {
        if (loopCpu[k].empty()) continue;
        std::sort(loopCpu[k].begin(), loopCpu[k].end());
        double sum = 0;
        for (double v : loopCpu[k])
            sum += v;
        const char *kind = late == 0 ? "floor" : k == 0 ? "loan" : "return";
        if (late == 0 && k == 1) continue;
        state.counters[std::string(kind) + "_cpu_us"] = sum / static_cast<double>(loopCpu[k].size());
        state.counters[std::string(kind) + "_cpu_p50_us"] = percentile(loopCpu[k], 0.50);
    }
    state.SetLabel(late == 0 ? "header-only request (floor)"
                             : "loan and return, " + std::to_string(late) + " days late");
}

BENCHMARK(BM_LoanCycle)
    ->ArgNames({"clients", "late"})
    ->ArgsProduct({{1, 8, 20, 50}, {0, 1, 100, 1000}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
