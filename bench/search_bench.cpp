// Catalogue search on a large synthetic catalogue: KV_SEARCH_RECORDS (default 10^5) records of
// scripts/synth-records (seed 1: Zipf title words, authors and subjects, years, ISBNs) are
// imported by the demo command file into a demo-library pool; the real Server is started on it and
// a client sends two-term AND queries on title words over loopback as C1011 (WTI=a AND WTI=b),
// then asks for the first page of the set as a brief list (C1005, at most 40 lines).
// Query classes: frequent with frequent (two of the 20 most frequent words), frequent with
// rare and rare with rare (words held by 5 to 50 records per 10^5). The same records, as
// MARC 21, are indexed by zebraidx and served by zebrasrv; the same queries go to it through
// YAZ (ZOOM: the search, then the first 40 records). Each benchmark reports p50 and p99 of
// the search alone and of search and first page (ms), and the queries whose hit counts differ
// between the two servers. Program: KV_SERVER, else ../server/requests/common/
// beside this program's folder. Data lives in a directory under /tmp and is removed.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <yaz/zoom.h>

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/search.h"
#include "server/foundation/lst.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int QUERIES_PER_CLASS = 300;

long recordCount() {
    const char *env = std::getenv("KV_SEARCH_RECORDS");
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

struct Query {
    std::string a, b;
};

// The catalogue, the two servers and the query classes, made once for all benchmarks.
struct Catalogue {
    DemoRuntime runtime;
    std::string zebraDir;
    pid_t zebraPid = -1;
    int zebraPort = 0;
    bool ready = false;
    std::string failure;
    std::vector<Query> classes[3];
    double loadSeconds = 0, indexSeconds = 0;

    Catalogue() { build(); }
    void build() {
        long n = recordCount();
        std::string prefix = "kv_search_";
        if (!runtime.make(KV_BENCH_SOURCE_DIR, prefix, false)) return fail("no runtime directory");
        const std::string dir = runtime.dir();
        std::string gen = std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --seed 1 --count " +
                          std::to_string(n) + " --lines '" + dir + "/records/bib.txt' --marc '" + dir +
                          "/synth.mrc' --terms '" + dir + "/terms.txt'";
        if (WIRE_Run(gen) != 0) return fail("synth-records failed");
        // Complete sets for every class, the request log off, and rings for a large pool.
        runtime.set("MaxResults", "2000000");
        runtime.set("Logfile", "");
        if (n > 200000) {
            runtime.set("IndexSlots", "32768");
            runtime.set("DataSlots", "65536");
        }
        if (!runtime.setPort()) return fail("no port");
        auto t = Clock::now();
        if (!runtime.load()) return fail("demo pool not built");
        loadSeconds = msSince(t) / 1000;
        if (!runtime.start(programPath("KV_SERVER", "Server"))) return fail("Server not started");

        zebraDir = dir + "/zebra";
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
        if (WIRE_Run("cd '" + dir + "' && (zebrasrv -c zebra.cfg -l zebrasrv.log tcp:127.0.0.1:" +
                     std::to_string(zebraPort) + " > /dev/null 2>&1 & echo $! > '" + pidFile + "')") != 0)
            return fail("zebrasrv not started");
        std::ifstream(pidFile) >> zebraPid;
        WireClient probe; // both servers listen before the first query
        if (!probe.open(zebraPort) || !probe.open(runtime.port)) return fail("a server does not listen");
        makeQueries(dir + "/terms.txt", n);
        ready = true;
    }
    ~Catalogue() {
        if (zebraPid > 0) WIRE_Run("kill " + std::to_string(zebraPid));
        runtime.remove();
    }
    void fail(const std::string &why) { failure = why; }

    void makeQueries(const std::string &terms, long n) {
        std::vector<std::string> frequent, rare;
        std::ifstream in(terms);
        std::string word;
        long count = 0;
        double scale = static_cast<double>(n) / 100000.0;
        while (in >> word >> count) {
            if (frequent.size() < 20) frequent.push_back(word);
            if (count >= 5 * scale && count <= 50 * scale) rare.push_back(word);
        }
        std::mt19937 rng(7);
        auto pick = [&](const std::vector<std::string> &from) {
            return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
        };
        for (int i = 0; i < QUERIES_PER_CLASS && !frequent.empty() && !rare.empty(); ++i) {
            Query ff{pick(frequent), pick(frequent)};
            while (ff.b == ff.a)
                ff.b = pick(frequent);
            classes[0].push_back(ff);
            classes[1].push_back({pick(frequent), pick(rare)});
            Query rr{pick(rare), pick(rare)};
            while (rr.b == rr.a)
                rr.b = pick(rare);
            classes[2].push_back(rr);
        }
    }
};

Catalogue &catalogue() {
    static Catalogue c;
    return c;
}

WireLogin cataloguer() {
    WireLogin l;
    l.user = "CATALOGUER";
    l.password = "DEMO-CAT";
    return l;
}

// One C1011 search and its first C1005 page on Server: the hit count, -1 on a failure.
long korvellaQuery(WireClient &client, const Query &q, double *searchMs, double *totalMs) {
    auto t = Clock::now();
    C1011Message find{};
    IFC_IniC1011(&find);
    std::snprintf(find.query, sizeof find.query, "WTI=%s AND WTI=%s", q.a.c_str(), q.b.c_str());
    std::snprintf(find.adjacent, sizeof find.adjacent, "N");
    std::string packed = WIRE_Pack(find, [](int32_t &l, char *&c, C1011Message *m) {
        return IFC_PutC1011(l, c, m, 1);
    });
    WireReply r;
    if (!client.call(cataloguer(), WIRE_Header(cataloguer(), "C1011", "") + packed.substr(IFC_HDR_LEN), r) ||
        r.header.error_control_id != 0)
        return -1;
    std::string back = r.record();
    IFC_IniC1011(&find);
    int32_t left = static_cast<int32_t>(back.size());
    char *cursor = back.data();
    IFC_GetC1011(left, cursor, &find, 1);
    long hits = find.no_results;
    int32_t set = find.set_number;
    LST_Free(&find.setnumbers);
    *searchMs = msSince(t);

    C1005Message page{};
    IFC_IniC1005(&page);
    page.set_number = set;
    std::string body = WIRE_Pack(page, [](int32_t &l, char *&c, C1005Message *m) {
        return IFC_PutC1005(l, c, m, 1);
    });
    WireReply p;
    if (!client.call(cataloguer(), WIRE_Header(cataloguer(), "C1005", "SET") + body.substr(IFC_HDR_LEN), p) ||
        p.header.error_control_id != 0)
        return -1;
    *totalMs = msSince(t);
    return hits;
}

// The same on zebrasrv: the search, then the first 40 records.
long zebraQuery(ZOOM_connection z, const Query &q, double *searchMs, double *totalMs) {
    auto t = Clock::now();
    std::string pqf = "@and @attr 1=4 " + q.a + " @attr 1=4 " + q.b;
    ZOOM_resultset r = ZOOM_connection_search_pqf(z, pqf.c_str());
    const char *message = nullptr, *info = nullptr;
    if (ZOOM_connection_error(z, &message, &info) != 0) {
        ZOOM_resultset_destroy(r);
        return -1;
    }
    long hits = static_cast<long>(ZOOM_resultset_size(r));
    *searchMs = msSince(t);
    size_t wanted = std::min<size_t>(40, static_cast<size_t>(hits));
    std::vector<ZOOM_record> records(wanted > 0 ? wanted : 1);
    if (wanted > 0) ZOOM_resultset_records(r, records.data(), 0, wanted);
    for (size_t i = 0; i < wanted; ++i) {
        int len = 0;
        if (records[i] != nullptr) ZOOM_record_get(records[i], "raw", &len);
    }
    ZOOM_resultset_destroy(r);
    *totalMs = msSince(t);
    return hits;
}

const char *CLASS_NAMES[3] = {"frequent_frequent", "frequent_rare", "rare_rare"};

void report(benchmark::State &state, const std::vector<double> &search, const std::vector<double> &total,
            long mismatches, long failures) {
    Catalogue &c = catalogue();
    state.counters["records"] = static_cast<double>(recordCount());
    state.counters["p50_search_ms"] = percentile(search, 0.50);
    state.counters["p99_search_ms"] = percentile(search, 0.99);
    state.counters["p50_ms"] = percentile(total, 0.50);
    state.counters["p99_ms"] = percentile(total, 0.99);
    state.counters["hit_mismatches"] = static_cast<double>(mismatches);
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["load_s"] = c.loadSeconds;
    state.counters["zebra_index_s"] = c.indexSeconds;
}

// Hit counts of the queries on zebrasrv, for the comparison of the two answers.
std::vector<long> zebraHits[3];

void BM_Korvella(benchmark::State &state) {
    Catalogue &c = catalogue();
    if (!c.ready) {
        state.SkipWithError(c.failure.c_str());
        return;
    }
    const std::vector<Query> &queries = c.classes[state.range(0)];
    WireClient client;
    if (!client.open(c.runtime.port)) {
        state.SkipWithError("no connection to Server");
        return;
    }
    std::vector<double> search, total;
    std::vector<long> hits;
    long failures = 0;
    size_t i = 0;
    for (auto _ : state) {
        double s = 0, t = 0;
        long h = korvellaQuery(client, queries[i++ % queries.size()], &s, &t);
        if (h < 0) ++failures;
        hits.push_back(h);
        search.push_back(s);
        total.push_back(t);
    }
    long mismatches = 0;
    const std::vector<long> &other = zebraHits[state.range(0)];
    for (size_t k = 0; k < hits.size() && k < other.size(); ++k)
        if (hits[k] != other[k]) ++mismatches;
    report(state, search, total, other.empty() ? -1 : mismatches, failures);
    state.SetLabel(CLASS_NAMES[state.range(0)]);
}

void BM_Zebra(benchmark::State &state) {
    Catalogue &c = catalogue();
    if (!c.ready) {
        state.SkipWithError(c.failure.c_str());
        return;
    }
    const std::vector<Query> &queries = c.classes[state.range(0)];
    ZOOM_options o = ZOOM_options_create();
    ZOOM_options_set(o, "preferredRecordSyntax", "usmarc");
    ZOOM_options_set(o, "databaseName", "Default");
    ZOOM_connection z = ZOOM_connection_create(o);
    ZOOM_connection_connect(z, "127.0.0.1", c.zebraPort);
    std::vector<double> search, total;
    std::vector<long> &hits = zebraHits[state.range(0)];
    hits.clear();
    long failures = 0;
    size_t i = 0;
    for (auto _ : state) {
        double s = 0, t = 0;
        long h = zebraQuery(z, queries[i++ % queries.size()], &s, &t);
        if (h < 0) ++failures;
        hits.push_back(h);
        search.push_back(s);
        total.push_back(t);
    }
    ZOOM_connection_destroy(z);
    ZOOM_options_destroy(o);
    report(state, search, total, 0, failures);
    state.SetLabel(CLASS_NAMES[state.range(0)]);
}

// zebrasrv first, so that the hit counts of Server can be compared with its answers.
BENCHMARK(BM_Zebra)->DenseRange(0, 2)->Iterations(QUERIES_PER_CLASS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Korvella)->DenseRange(0, 2)->Iterations(QUERIES_PER_CLASS)->Unit(benchmark::kMillisecond);

} // namespace
