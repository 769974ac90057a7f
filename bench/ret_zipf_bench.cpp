// Retrieval on a large catalogue: KV_RET_RECORDS (default 10^6) bibliographic records of the
// demo library whose titles hold 6 words drawn from a Zipf distribution over 100,000 words,
// stored through REC_Insert into a pool opened write-back with rings that hold the index
// lists' working set. Then 2-term AND queries on title words: typical pairs (two words drawn
// from the same distribution), every pair of the 10 most frequent words, and a frequent word
// with a rare one (100 words planted in one to three records each), each way round; both words in one value (a
// frequent and a rare word); then updates of random old records (the first tenth of the ids)
// to new titles drawn the same way, which take the old id out of frequent words' lists and
// put it back.
// Every answer, also after the updates, is checked against an in-memory model of the
// postings. Reports the load rate, the read and write system calls per stored record, the
// query latencies and the update latency (p50, p99). Data lives in a temporary directory
// under $KV_BENCH_DIR (default /tmp) and is removed.
// With KV_RET_KEEP=<dir> the store lives in <dir> and is kept: a run that finds no store
// there loads it, updates it and leaves it with its model (<dir>/model); a run that finds
// one of the same size only opens it and measures the queries twice (the first round warms
// the cache as the load and updates would), so that the queries can be rerun in seconds
// against the same files. KV_RET_RARE_ONLY=1 then leaves out the typical pairs and the
// pairs of the most frequent words (a profile of the queries of rare words alone).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/query_parser.h"
#include "server/records/field_references.h"
#include "server/records/hooks.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/retrieval.h"

namespace {

namespace fs = std::filesystem;

std::string sourceDir() {
    if (const char *s = std::getenv("KV_SOURCE_DIR")) return s;
    return KV_BENCH_SOURCE_DIR; // __FILE__ is relative to the build directory
}

double ioCalls() {
    std::ifstream in("/proc/self/io");
    std::string k;
    uint64_t v = 0, n = 0;
    while (in >> k >> v)
        if (k == "syscr:" || k == "syscw:") n += v;
    return static_cast<double>(n);
}

// Word of rank r (0 = most frequent, below 26^4): "zq" and 4 letters, never a stop word.
std::string word(uint32_t r) {
    std::string w = "zq";
    for (int i = 0; i < 4; ++i, r /= 26) w += static_cast<char>('a' + r % 26);
    return w;
}

struct Zipf {
    std::vector<double> cdf;
    explicit Zipf(int n) : cdf(n) {
        double sum = 0;
        for (int i = 0; i < n; ++i) cdf[i] = (sum += 1.0 / (i + 1));
        for (double &c : cdf) c /= sum;
    }
    uint32_t operator()(std::mt19937 &rng) const {
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        return static_cast<uint32_t>(std::lower_bound(cdf.begin(), cdf.end(), u) - cdf.begin());
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_ZipfTitleAnd(benchmark::State &state) {
    const int records = std::getenv("KV_RET_RECORDS") ? std::atoi(std::getenv("KV_RET_RECORDS"))
                                                      : 1000000;
    const int vocabulary = 100000, perTitle = 6;
    // The demo dictionaries and library pool.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) std::abort();
    if (chdir((sourceDir() + "/demo/dict").c_str()) != 0) std::abort();
    const char *dd[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
    const char *ad[] = {"appl.ad", "appl_form.ad", nullptr};
    GEN_TestMode(1);
    if (GEN_DDOpen(dd, &COMM.data_dict) != 0) std::abort();
    if (GEN_ADOpen(ad, &COMM.data_dict, &COMM.appl_dict) != 0) std::abort();
    GEN_TestMode(0);
    if (chdir(cwd) != 0) std::abort();
    CTX_LimitDefaults(&COMM);
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *bib = GEN_DDFile(pool->files, 1);
    ApplDictFile *appl = GEN_ADFile(COMM.current_pool->files, "BIB");
    USR_SetSystemUser();
    // No publishing service here: its trigger would log a "not there" line per record.
    REC_HOOKS.publishing_trigger = [](DataDictFile *, Record *, Record *) { return 0; };
    const char *keep = std::getenv("KV_RET_KEEP");
    fs::path dir;
    if (keep) {
        dir = keep;
        fs::create_directories(dir);
    } else {
        const char *base = std::getenv("KV_BENCH_DIR");
        std::string t = std::string(base ? base : "/tmp") + "/ret_zipf_bench_XXXXXX";
        if (mkdtemp(t.data()) == nullptr) std::abort();
        dir = t;
    }
    const std::string path = (dir / pool->name).string();
    const fs::path modelFile = dir / "model";
    const bool kept = keep && fs::exists(modelFile);
    if (!kept && DBM_InitPool(pool->name, path.c_str()) != 0) std::abort();
    // Rings of 16,384 index and 32,767 data slots (96 MB): the leaves and the head runs of the
    // frequent words' lists stay cached while the load appends to them. Measured on 10^6
    // records: 3.6 read/write calls per record against 5.5 with half the slots each.
    DBM_SetRingSlots(16384, 32767);
    if (DBM_OpenPool(pool->name, path.c_str(), 'U', 'W') != 0) std::abort();
    DBM_SetRingSlots(0, 0);
    if ((kept ? POOL_Check(pool) : POOL_Init(pool)) != 0) std::abort();

    Zipf zipf(vocabulary);
    std::mt19937 rng(2024);
    // Rare words, planted apart from the distribution so that every size has them: word
    // vocabulary + k is held by 1 to 3 records drawn at random from the whole load (the
    // distribution's own tail holds dozens of records a word at 10^7).
    const int rareWords = 100;
    std::vector<std::vector<uint32_t>> planted(static_cast<size_t>(records));
    {
        std::mt19937 place(7);
        for (int k = 0; k < rareWords; ++k)
            for (int j = 0; j <= k % 3; ++j)
                planted[place() % static_cast<uint32_t>(records)].push_back(
                    static_cast<uint32_t>(vocabulary + k));
    }
    std::vector<std::vector<int32_t>> postings(vocabulary + rareWords); // ascending ids per word
    // A title of perTitle distinct words drawn from the distribution (their ranks in *ws).
    auto drawTitle = [&](std::vector<uint32_t> *ws) {
        while (static_cast<int>(ws->size()) < perTitle) {
            uint32_t w = zipf(rng);
            if (std::find(ws->begin(), ws->end(), w) == ws->end()) ws->push_back(w);
        }
        std::string title;
        for (uint32_t w : *ws) title += (title.empty() ? "" : " ") + word(w);
        return title;
    };
    // The model of a kept store: the size, then each word's count and ids.
    auto saveModel = [&] {
        std::ofstream out(modelFile, std::ios::binary);
        const int64_t n = records;
        out.write(reinterpret_cast<const char *>(&n), sizeof n);
        for (const auto &p : postings) {
            const int64_t c = static_cast<int64_t>(p.size());
            out.write(reinterpret_cast<const char *>(&c), sizeof c);
            out.write(reinterpret_cast<const char *>(p.data()),
                      static_cast<std::streamsize>(c * sizeof(int32_t)));
        }
        if (!out) std::abort();
    };
    auto loadModel = [&] {
        std::ifstream in(modelFile, std::ios::binary);
        int64_t n = 0;
        in.read(reinterpret_cast<char *>(&n), sizeof n);
        if (n != records) {
            std::fprintf(stderr, "ret_zipf_bench: the store in %s holds %lld records, not %d\n",
                         dir.c_str(), static_cast<long long>(n), records);
            std::abort();
        }
        for (auto &p : postings) {
            int64_t c = 0;
            in.read(reinterpret_cast<char *>(&c), sizeof c);
            p.resize(static_cast<size_t>(c));
            in.read(reinterpret_cast<char *>(p.data()),
                    static_cast<std::streamsize>(c * sizeof(int32_t)));
        }
        if (!in) std::abort();
    };
    double loadSecs = 0, calls = 0;
    for (auto _ : state) {
        if (kept) {
            loadModel();
            state.SetIterationTime(0);
            continue;
        }
        const double c0 = ioCalls();
        auto t0 = std::chrono::steady_clock::now();
        for (int n = 0; n < records; ++n) {
            std::vector<uint32_t> ws;
            std::string title = drawTitle(&ws);
            for (uint32_t w : planted[static_cast<size_t>(n)])
                if (std::find(ws.begin(), ws.end(), w) == ws.end()) {
                    ws.push_back(w);
                    title += " " + word(w);
                }
            Record r{};
            REC_Init(&r, 32000, REC_EXTERNAL);
            r.id = 0;
            RCS_Add(&r, "245$a", title.c_str());
            REC_PutHead(&r);
            if (REC_Insert(pool, bib, &r) != 0) std::abort();
            for (uint32_t w : ws) postings[w].push_back(r.id);
            REC_Free(&r);
        }
        if (DBM_Commit(pool->name) != 0) std::abort();
        loadSecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        calls = ioCalls() - c0;
        state.SetIterationTime(loadSecs);
    }
    state.counters["records"] = records;
    state.counters["load_records/s"] = kept ? 0 : records / loadSecs;
    state.counters["load_syscalls/record"] = calls / records;

    // Queries, each answer checked against the model.
    std::vector<QueryNode> nodes(COMM.max_aspects);
    std::vector<QueryTerm> terms(COMM.max_aspects);
    std::vector<int32_t> sets(COMM.max_aspects);
    int wrong = 0;
    auto ask = [&](uint32_t a, uint32_t b, const char *between = " AND WTI=") {
        std::string text = "WTI=" + word(a) + between + word(b);
        auto t0 = std::chrono::steady_clock::now();
        IdList result{};
        char q[RET_QUERY_TEXT + 1];
        int rc = NRM_Request('R', text.c_str(), nodes.data(), terms.data(), sets.data());
        if (rc == 0) rc = RET_Execute(COMM.current_pool, appl, nodes.data(), &result, q);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        // The model's answer: a list much shorter than the other is looked up in it id by
        // id, so that the check of a rare word does not stream a frequent word's whole list
        // through the processor's caches before the next query is timed.
        std::vector<int32_t> want;
        const auto &pa = postings[a], &pb = postings[b];
        const auto &shorter = pa.size() <= pb.size() ? pa : pb;
        const auto &longer = pa.size() <= pb.size() ? pb : pa;
        if (shorter.size() * 64 < longer.size()) {
            for (int32_t id : shorter)
                if (std::binary_search(longer.begin(), longer.end(), id)) want.push_back(id);
        } else {
            std::set_intersection(pa.begin(), pa.end(), pb.begin(), pb.end(),
                                  std::back_inserter(want));
        }
        std::reverse(want.begin(), want.end());
        std::vector<int32_t> got(result.ids, result.ids + result.count);
        LST_Free(&result);
        if (rc != 0 || got != want) {
            if (++wrong <= 3)
                std::fprintf(stderr, "ret_zipf_bench: %s: rc %d, %zu ids, expected %zu\n",
                             text.c_str(), rc, got.size(), want.size());
        }
        return ms;
    };
    // A search of both words in one value: ANDed by the search itself.
    auto askWords = [&](uint32_t a, uint32_t b) { return ask(a, b, " "); };
    // Rare words: the planted ones still held by a record (one to three records each).
    std::vector<uint32_t> rare;
    auto pickRare = [&] {
        rare.clear();
        for (uint32_t w = vocabulary; w < uint32_t(vocabulary + rareWords); ++w)
            if (!postings[w].empty()) rare.push_back(w);
    };
    pickRare();
    std::vector<double> typical, frequent, frequentRare, rareFrequent, wordsRare;
    // KV_RET_RARE_ONLY=1 (for a profile of a kept store): only the queries of rare words.
    const bool rareOnly = kept && std::getenv("KV_RET_RARE_ONLY") != nullptr;
    // Per frequent AND rare query: block fetches of the cache, block reads into it, page faults.
    double fetches = 0, reads = 0, faults = 0;
    auto measure = [&] {
        typical.clear();
        frequent.clear();
        frequentRare.clear();
        rareFrequent.clear();
        wordsRare.clear();
        for (int i = 0; i < (rareOnly ? 0 : 300); ++i) {
            uint32_t a = zipf(rng), b = zipf(rng);
            if (a == b) b = (b + 1) % vocabulary;
            typical.push_back(ask(a, b));
        }
        for (int round = 0; round < (rareOnly ? 0 : 3); ++round)
            for (uint32_t a = 0; a < 10; ++a)
                for (uint32_t b = a + 1; b < 10; ++b) frequent.push_back(ask(a, b));
        fetches = reads = faults = 0;
        for (size_t i = 0; i < rare.size(); ++i) {
            const uint32_t f = static_cast<uint32_t>(i % 3); // the 3 most frequent words
            DbmCounters c0{}, c1{};
            rusage u0{}, u1{};
            DBM_PoolCounters(pool->name, &c0);
            getrusage(RUSAGE_SELF, &u0);
            frequentRare.push_back(ask(f, rare[i]));
            getrusage(RUSAGE_SELF, &u1);
            DBM_PoolCounters(pool->name, &c1);
            fetches += static_cast<double>(c1.requests - c0.requests);
            reads += static_cast<double>(c1.reads - c0.reads);
            faults += static_cast<double>(u1.ru_minflt - u0.ru_minflt + u1.ru_majflt - u0.ru_majflt);
            rareFrequent.push_back(ask(rare[i], f));
            wordsRare.push_back(askWords(f, rare[i]));
        }
    };
    measure();

    // Updates of old records: new titles, the old words' lists lose the id and the new ones
    // take it, in the middle of the frequent words' lists.
    std::vector<double> updates;
    const int updateCount = kept ? 0 : 200;
    std::vector<std::vector<uint32_t>> titles(kept ? 0 : static_cast<size_t>(records) + 1);
    for (uint32_t w = 0; w < uint32_t(kept ? 0 : vocabulary + rareWords); ++w)
        for (int32_t id : postings[w]) titles[id].push_back(w);
    for (int i = 0; i < updateCount; ++i) {
        const int32_t id = 1 + static_cast<int32_t>(rng() % std::max(1, records / 10));
        std::vector<uint32_t> ws;
        const std::string title = drawTitle(&ws);
        Record r{};
        REC_Init(&r, 32000, REC_EXTERNAL);
        if (REC_Read(pool, bib, static_cast<uint32_t>(id), &r, 32000, REC_EXTERNAL) != 0)
            std::abort();
        if (RCS_Update(&r, "245$a", title.c_str()) < 0) std::abort();
        auto t0 = std::chrono::steady_clock::now();
        if (REC_Update(pool, bib, &r, nullptr) != 0) std::abort();
        updates.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        REC_Free(&r);
        for (uint32_t w : titles[id]) {
            auto &p = postings[w];
            p.erase(std::lower_bound(p.begin(), p.end(), id));
        }
        for (uint32_t w : ws) {
            auto &p = postings[w];
            p.insert(std::lower_bound(p.begin(), p.end(), id), id);
        }
        titles[id] = ws;
    }
    // The answers after the updates (lists and their directories changed in the middle).
    pickRare();
    measure();
    if (keep && !kept) {
        if (DBM_Commit(pool->name) != 0) std::abort();
        saveModel();
    }

    state.counters["typical_p50_ms"] = percentile(typical, 0.5);
    state.counters["typical_p99_ms"] = percentile(typical, 0.99);
    state.counters["top10_p50_ms"] = percentile(frequent, 0.5);
    state.counters["top10_p99_ms"] = percentile(frequent, 0.99);
    state.counters["frequent_rare_p50_ms"] = percentile(frequentRare, 0.5);
    state.counters["rare_frequent_p50_ms"] = percentile(rareFrequent, 0.5);
    state.counters["words_rare_p50_ms"] = percentile(wordsRare, 0.5);
    state.counters["old_update_p50_ms"] = percentile(updates, 0.5);
    state.counters["old_update_p99_ms"] = percentile(updates, 0.99);
    state.counters["wrong_answers"] = wrong;
    if (kept) loadSecs = 0;
    std::printf("ret_zipf_bench: %d records loaded at %.0f records/s, %.1f read/write system "
                "calls per record; typical pairs p50 %.3f ms p99 %.3f ms; pairs of the 10 most "
                "frequent words p50 %.3f ms p99 %.3f ms; frequent AND rare p50 %.1f us p99 "
                "%.1f us (%.1f block fetches, %.2f block reads, %.2f page faults a query), "
                "rare AND frequent p50 %.1f us, one value frequent rare p50 %.1f us; "
                "update of an old record p50 %.3f ms p99 %.3f ms; %d wrong answers\n",
                records, kept ? 0.0 : records / loadSecs, calls / records, percentile(typical, 0.5),
                percentile(typical, 0.99), percentile(frequent, 0.5), percentile(frequent, 0.99),
                1000 * percentile(frequentRare, 0.5), 1000 * percentile(frequentRare, 0.99),
                fetches / std::max<size_t>(1, rare.size()), reads / std::max<size_t>(1, rare.size()),
                faults / std::max<size_t>(1, rare.size()),
                1000 * percentile(rareFrequent, 0.5), 1000 * percentile(wordsRare, 0.5),
                percentile(updates, 0.5), percentile(updates, 0.99), wrong);
    if (wrong > 0) state.SkipWithError("answers differ from the model");
    if (const int rc = DBM_CloseAll(); rc != 0 && keep) {
        std::fprintf(stderr, "ret_zipf_bench: the store was not closed: %d\n", rc);
        std::abort();
    }
    COMM.current_pool = nullptr;
    GEN_ADClose(&COMM.appl_dict);
    GEN_DDClose(&COMM.data_dict);
    if (!keep) fs::remove_all(dir);
}

BENCHMARK(BM_ZipfTitleAnd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
