// Z39.50 searches through Replier against zebrasrv: KV_REPLIER_RECORDS (default 10^5) records
// of scripts/synth-records (seed 1) are imported by the demo command file into a demo-library
// pool served by the real Server, and, from the same MARC 21 file, indexed by zebraidx and
// served by zebrasrv in one process (-S). Replier runs on the demo's replier.cfg in front of
// Server. A small ZOOM load client sends the same Bib-1 queries to both (one-word title,
// author phrase, two-term AND on title words, in turn), each search followed by the fetch of
// its first 10 records in MARC 21, from 1 and from 8 clients at once (one thread and one
// connection each, KV_REPLIER_QUERIES queries each, default 1,000). Before its timed run each server gets
// one untimed search and show: the first login of Replier's user at Server costs one full
// password hash (remembered afterwards), which is no part of the searches' rate. Reported:
// searches per second (search and show), p50 and p99 of one search and show (ms), failures.
// Programs: KV_SERVER and KV_REPLIER, else the build's. Data lives in a directory under /tmp
// and is removed.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <yaz/zoom.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RECORDS_SHOWN = 10;

int queriesPerClient() {
    const char *env = std::getenv("KV_REPLIER_QUERIES");
    int n = env != nullptr ? std::atoi(env) : 0;
    return n > 0 ? n : 1000;
}

long recordCount() {
    const char *env = std::getenv("KV_REPLIER_RECORDS");
    long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : 100000;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The build's program at programs/<folder>/<name>, or the path of env.
std::string buildProgram(const char *env, const std::string &folder, const char *name) {
    if (const char *value = std::getenv(env)) return value;
    std::string server = programPath("KV_NO_SUCH_VARIABLE", name);
    std::string root = server.substr(0, server.rfind("/programs/server/"));
    return root + "/programs/" + folder + "/" + name;
}

std::string readText(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The catalogue, the three programs and the queries, made once for all benchmarks.
struct Setup {
    DemoRuntime runtime;
    WireServer replier;
    std::string replierDir;
    int replierPort = 0;
    pid_t zebraPid = -1;
    int zebraPort = 0;
    bool ready = false;
    std::string failure;
    std::vector<std::string> queries;
    double loadSeconds = 0, indexSeconds = 0;

    Setup() { build(); }
    void fail(const std::string &why) { failure = why; }

    void build() {
        long n = recordCount();
        if (!runtime.make(KV_BENCH_SOURCE_DIR, "kv_replier_bench_", false)) return fail("no runtime directory");
        const std::string dir = runtime.dir();
        std::string gen = std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --seed 1 --count " +
                          std::to_string(n) + " --lines '" + dir + "/records/bib.txt' --marc '" + dir +
                          "/synth.mrc' --terms '" + dir + "/terms.txt'";
        if (WIRE_Run(gen) != 0) return fail("synth-records failed");
        runtime.set("MaxResults", "2000000");
        runtime.set("Logfile", "");
        if (!runtime.setPort()) return fail("no port");
        auto t = Clock::now();
        if (!runtime.load()) return fail("demo pool not built");
        loadSeconds = msSince(t) / 1000;
        if (!runtime.start(programPath("KV_SERVER", "Server"))) return fail("Server not started");

        std::string zebraDir = dir + "/zebra";
        std::ofstream(dir + "/zebra.cfg")
            << "profilePath: /usr/share/idzebra-2.0/tab\n"
               "modulePath: /usr/lib/x86_64-linux-gnu/idzebra-2.0/modules\n"
               "attset: bib1.att\nattset: explain.att\n"
               "recordType: grs.marcxml.marc21\nencoding: utf-8\n"
               "register: " + zebraDir + "/reg:20G\nlockDir: " + zebraDir + "/lock\n"
               "setTmpDir: " + zebraDir + "/tmp\n";
        t = Clock::now();
        std::string idx = "mkdir -p '" + zebraDir + "/reg' '" + zebraDir + "/lock' '" + zebraDir +
                          "/tmp' && cd '" + dir + "' && zebraidx -c zebra.cfg -l zebraidx.log init && "
                          "zebraidx -c zebra.cfg -l zebraidx.log update synth.mrc";
        if (WIRE_Run(idx) != 0) return fail("zebraidx failed");
        indexSeconds = msSince(t) / 1000;
        zebraPort = WIRE_FreePort();
        std::string pidFile = dir + "/zebrasrv.pid";
        if (WIRE_Run("cd '" + dir + "' && (zebrasrv -S -c zebra.cfg -l zebrasrv.log tcp:127.0.0.1:" +
                     std::to_string(zebraPort) + " > /dev/null 2>&1 & echo $! > '" + pidFile + "')") != 0)
            return fail("zebrasrv not started");
        std::ifstream(pidFile) >> zebraPid;

        // Replier on the demo's configuration, its log off.
        replierDir = dir + "/replier";
        mkdir(replierDir.c_str(), 0755);
        mkdir((replierDir + "/etc").c_str(), 0755);
        mkdir((replierDir + "/run").c_str(), 0755);
        std::string etc = std::string(KV_BENCH_SOURCE_DIR) + "/demo/etc/";
        std::ofstream(replierDir + "/etc/replier_rules.cfg") << readText(etc + "replier_rules.cfg");
        replierPort = WIRE_FreePort();
        std::string cfg = readText(etc + "replier.cfg");
        auto put = [&cfg](const std::string &key, const std::string &old, const std::string &value) {
            size_t at = cfg.find(key + old);
            if (at != std::string::npos) cfg.replace(at, key.size() + old.size(), key + value);
        };
        put("Port              = ", "2210", std::to_string(replierPort));
        put("Port              = ", "2068", std::to_string(runtime.port));
        put("Level             = ", "77", "0");
        std::ofstream(replierDir + "/etc/replier.cfg") << cfg;
        if (!replier.start(buildProgram("KV_REPLIER", "z3950/replier", "Replier"), replierDir))
            return fail("Replier not started");
        // Every server listens before the first query; a loaded machine may take a while.
        WireClient probe;
        if (!probe.open(zebraPort, 60000)) return fail("zebrasrv does not listen");
        if (!probe.open(replierPort, 60000)) return fail("Replier does not listen");
        if (!probe.open(runtime.port, 60000)) return fail("Server does not listen");
        makeQueries(dir);
        ready = !queries.empty();
        if (!ready) fail("no queries");
    }
    ~Setup() {
        replier.stop(SIGTERM);
        if (zebraPid > 0) WIRE_Run("kill " + std::to_string(zebraPid));
        runtime.remove();
    }

    // One-word title, author phrase and two-term AND queries in turn, from the records' words.
    void makeQueries(const std::string &dir) {
        std::vector<std::string> words;
        std::ifstream in(dir + "/terms.txt");
        std::string word;
        long count = 0;
        while (in >> word >> count && words.size() < 2000)
            if (count >= 5) words.push_back(word);
        std::vector<std::string> authors;
        FILE *dump = popen(("yaz-marcdump '" + dir + "/synth.mrc' | grep '^100 ' | head -5000").c_str(), "r");
        char line[512];
        while (dump != nullptr && std::fgets(line, sizeof line, dump) != nullptr) {
            std::string l(line);
            size_t at = l.find("$a ");
            if (at == std::string::npos) continue;
            std::string name = l.substr(at + 3);
            while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
                name.pop_back();
            authors.push_back(name);
        }
        if (dump != nullptr) pclose(dump);
        if (words.size() < 2 || authors.empty()) return;
        std::mt19937 rng(11);
        auto pick = [&rng](const std::vector<std::string> &from) {
            return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
        };
        for (int i = 0; i < 300; ++i) {
            queries.push_back("@attr 1=4 " + pick(words));
            queries.push_back("@attr 1=1003 @attr 4=1 @attr 6=3 \"" + pick(authors) + "\"");
            queries.push_back("@and @attr 1=4 " + pick(words) + " @attr 1=4 " + pick(words));
        }
    }
};

Setup &setup() {
    static Setup s;
    return s;
}

// CPU seconds of a process and its reaped children so far (utime, stime, cutime, cstime), -1
// when it cannot be read: Replier's ended association processes count with it.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 17 && fields >> f; ++i)
        if (i >= 14) ticks += std::atof(f.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Load {
    std::vector<double> ms;
    long failures = 0, hits = 0;
    double seconds = 0;
};

// clients threads, one ZOOM connection each, perClient searches and shows each.
Load runLoad(int port, const char *database, int clients, int perClient = queriesPerClient()) {
    Setup &s = setup();
    Load load;
    std::mutex lock;
    auto t = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            ZOOM_options o = ZOOM_options_create();
            ZOOM_options_set(o, "preferredRecordSyntax", "usmarc");
            ZOOM_options_set(o, "databaseName", database);
            ZOOM_connection z = ZOOM_connection_create(o);
            ZOOM_connection_connect(z, "127.0.0.1", port);
            std::vector<double> mine;
            long failures = 0, hits = 0;
            for (int i = 0; i < perClient; ++i) {
                const std::string &q = s.queries[(static_cast<size_t>(c) * 37 + i) % s.queries.size()];
                auto start = Clock::now();
                ZOOM_resultset r = ZOOM_connection_search_pqf(z, q.c_str());
                const char *message = nullptr, *info = nullptr;
                if (ZOOM_connection_error(z, &message, &info) != 0) {
                    ++failures;
                    ZOOM_resultset_destroy(r);
                    continue;
                }
                size_t size = ZOOM_resultset_size(r);
                hits += static_cast<long>(size);
                size_t wanted = std::min<size_t>(RECORDS_SHOWN, size);
                ZOOM_record records[RECORDS_SHOWN] = {};
                if (wanted > 0) ZOOM_resultset_records(r, records, 0, wanted);
                for (size_t k = 0; k < wanted; ++k) {
                    int len = 0;
                    if (records[k] == nullptr || ZOOM_record_get(records[k], "raw", &len) == nullptr)
                        ++failures;
                }
                ZOOM_resultset_destroy(r);
                mine.push_back(msSince(start));
            }
            ZOOM_connection_destroy(z);
            ZOOM_options_destroy(o);
            std::lock_guard<std::mutex> g(lock);
            load.ms.insert(load.ms.end(), mine.begin(), mine.end());
            load.failures += failures;
            load.hits += hits;
        });
    }
    for (auto &th : threads)
        th.join();
    load.seconds = msSince(t) / 1000;
    return load;
}

void report(benchmark::State &state, const Load &load) {
    Setup &s = setup();
    state.counters["records"] = static_cast<double>(recordCount());
    state.counters["clients"] = static_cast<double>(state.range(0));
    state.counters["searches_per_s"] =
        load.seconds > 0 ? static_cast<double>(load.ms.size()) / load.seconds : 0;
    state.counters["p50_ms"] = percentile(load.ms, 0.50);
    state.counters["p99_ms"] = percentile(load.ms, 0.99);
    state.counters["failures"] = static_cast<double>(load.failures);
    state.counters["mean_hits"] =
        load.ms.empty() ? 0 : static_cast<double>(load.hits) / static_cast<double>(load.ms.size());
    state.counters["load_s"] = s.loadSeconds;
    state.counters["zebra_index_s"] = s.indexSeconds;
}

void BM_Replier(benchmark::State &state) {
    Setup &s = setup();
    if (!s.ready) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    runLoad(s.replierPort, "L-BIB", 1, 1); // untimed
    Load load;
    const double server0 = cpuSeconds(s.runtime.server.pid()), replier0 = cpuSeconds(s.replier.pid());
    for (auto _ : state)
        load = runLoad(s.replierPort, "L-BIB", static_cast<int>(state.range(0)));
    report(state, load);
    // Which process the rate waits for: Server serves every association's calls on one thread.
    state.counters["server_cpu_share"] = (cpuSeconds(s.runtime.server.pid()) - server0) / load.seconds;
    state.counters["replier_cpu_share"] = (cpuSeconds(s.replier.pid()) - replier0) / load.seconds;
}

void BM_Zebra(benchmark::State &state) {
    Setup &s = setup();
    if (!s.ready) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    runLoad(s.zebraPort, "Default", 1, 1); // untimed
    Load load;
    const double zebra0 = cpuSeconds(s.zebraPid);
    for (auto _ : state)
        load = runLoad(s.zebraPort, "Default", static_cast<int>(state.range(0)));
    report(state, load);
    state.counters["zebrasrv_cpu_share"] = (cpuSeconds(s.zebraPid) - zebra0) / load.seconds;
}

BENCHMARK(BM_Zebra)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Replier)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
