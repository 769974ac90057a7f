// Record store: REC_Insert and REC_Update of bibliographic records of the demo library with
// 50 to 200 index terms each (title words and subject terms), with the journal on and off;
// and the record load: 10^5 records of 10 terms (about as many changes per record as an
// import of MARC records makes) stored one after the other with the demo configuration (its
// cache rings of 2,048 index and 4,096 data slots, write-through, the journal on), once with
// the journal's entries checked (CRC-32C, a journal this engine begins) and once with a journal
// begun unchecked (the format before the checks, which the engine goes on appending in), so
// that the two figures give the cost of the checks.
// Reports records per second and index-list changes per second. Data lives in a temporary
// directory under $KV_BENCH_DIR (default /tmp) and is removed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec_store.h"

namespace {

namespace fs = std::filesystem;

std::string sourceDir() {
    if (const char *s = std::getenv("KV_SOURCE_DIR")) return s;
    return KV_BENCH_SOURCE_DIR; // __FILE__ is relative to the build directory
}

struct Demo {
    DataDictPool *pool = nullptr;
    DataDictFile *bib = nullptr;
    fs::path dir;
    Demo() {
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
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        pool = COMM.current_pool->dd_pool;
        bib = GEN_DDFile(pool->files, 1);
        USR_SetSystemUser();
        const char *base = std::getenv("KV_BENCH_DIR");
        std::string t = std::string(base ? base : "/tmp") + "/rec_store_bench_XXXXXX";
        if (mkdtemp(t.data()) == nullptr) std::abort();
        dir = t;
    }
    ~Demo() {
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    // slots: the cache rings' sizes (0 = the engine's default for the pool); unchecked: the
    // journal begun in the format without checks (a commit entry with format byte 0).
    void open(bool journal, int indexSlots = 0, int dataSlots = 0, bool unchecked = false) {
        DBM_CloseAll();
        static int n = 0;
        std::string name = "B" + std::to_string(++n % 100);
        std::strncpy(pool->name, name.c_str(), sizeof pool->name - 1);
        std::string path = (dir / name).string();
        fs::remove(path);
        fs::remove(path + ".jnl");
        if (DBM_InitPool(name.c_str(), path.c_str()) != 0) std::abort();
        DBM_SetRingSlots(indexSlots, dataSlots);
        int rc = DBM_OpenPool(name.c_str(), path.c_str(), 'U', ' ');
        DBM_SetRingSlots(0, 0);
        if (rc != 0) std::abort();
        if (POOL_Init(pool) != 0) std::abort();
        if (unchecked) {
            const char commit[22] = {0, 0, 0, 1}; // time key 1, counter 0, kind 0, format 0
            FILE *f = std::fopen((path + ".jnl").c_str(), "wb");
            if (f == nullptr || std::fwrite(commit, 1, sizeof commit, f) != sizeof commit) std::abort();
            std::fclose(f);
        }
        if (journal && DBM_SetSave(name.c_str(), (path + ".jnl").c_str()) != 0) std::abort();
    }
};

Demo &demo() {
    static Demo d;
    return d;
}

// A record with `terms` index terms: title words, the rest as subjects.
void build(std::mt19937 &rnd, int terms, uint32_t id, Record *r) {
    REC_Init(r, 32000, REC_EXTERNAL);
    r->id = id;
    auto word = [&]() {
        std::string w;
        uint32_t v = rnd() % 20000;
        for (int i = 0; i < 6; ++i, v /= 7)
            w += char('a' + v % 7 + (i % 3) * 6);
        return w;
    };
    std::string title;
    int words = terms / 2;
    for (int i = 0; i < words; ++i) {
        if (i) title += ' ';
        title += word();
    }
    RCS_Add(r, "245$a", title.c_str()); // words title terms + 1 title term
    for (int i = words + 1; i < terms; ++i)
        RCS_Add(r, "650$a", word().c_str());
    REC_PutHead(r);
}

void BM_Insert(benchmark::State &state) {
    Demo &d = demo();
    d.open(state.range(1) != 0);
    std::mt19937 rnd(7);
    for (auto _ : state) {
        state.PauseTiming();
        Record r{};
        build(rnd, int(state.range(0)), 0, &r);
        state.ResumeTiming();
        if (REC_Insert(d.pool, d.bib, &r) != 0) state.SkipWithError("insert failed");
        REC_Free(&r);
    }
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["terms/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                   benchmark::Counter::kIsRate);
}

void BM_Update(benchmark::State &state) {
    Demo &d = demo();
    d.open(state.range(1) != 0);
    std::mt19937 rnd(11);
    const uint32_t stored = 500;
    for (uint32_t id = 1; id <= stored; ++id) {
        Record r{};
        build(rnd, int(state.range(0)), id, &r);
        if (REC_Insert(d.pool, d.bib, &r) != 0) std::abort();
        REC_Free(&r);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Record r{};
        build(rnd, int(state.range(0)), 1 + rnd() % stored, &r);
        state.ResumeTiming();
        if (REC_Update(d.pool, d.bib, &r, nullptr) != 0) state.SkipWithError("update failed");
        REC_Free(&r);
    }
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Each update removes the old version's terms and adds the new version's.
    state.counters["terms/s"] = benchmark::Counter(double(state.iterations() * state.range(0) * 2),
                                                   benchmark::Counter::kIsRate);
}

// The demo configuration's pool section: IndexSlots 2048, DataSlots 4096, a save file.
// The records are built outside the timing 1,000 at a time and then stored one after the
// other: the timer is paused once per 1,000 records, not once per record, so that its own
// cost stays out of the figure.
constexpr int kLoadBatch = 1000;

// Argument: 1 the journal's entries checked, 0 a journal begun unchecked.
// KV_BENCH_PWRITE=1: the flushes' batches go by pwrite, block by block, instead of one copy
// through the file's mapping (to weigh the mapped write path against pwrite alone);
// KV_BENCH_REDO=0: the pool without its redo log (to weigh what the log costs a load).
void BM_RecordLoad(benchmark::State &state) {
    if (const char *p = std::getenv("KV_BENCH_PWRITE"); p != nullptr && p[0] == '1') DBM_BatchByMapping(false);
    if (const char *r = std::getenv("KV_BENCH_REDO"); r != nullptr && r[0] == '0') DBM_SetRedo(false, 0);
    Demo &d = demo();
    d.open(true, 2048, 4096, state.range(0) == 0);
    std::mt19937 rnd(13);
    std::vector<Record> batch(kLoadBatch);
    for (auto _ : state) {
        state.PauseTiming();
        for (Record &r : batch) {
            r = Record{};
            build(rnd, 10, 0, &r);
        }
        state.ResumeTiming();
        for (Record &r : batch) {
            if (REC_Insert(d.pool, d.bib, &r) != 0) state.SkipWithError("insert failed");
            REC_Free(&r);
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(state.iterations() * kLoadBatch),
                                                     benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RecordLoad)
    ->ArgName("checked")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(100000 / kLoadBatch)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert)
    ->ArgsProduct({{50, 100, 200}, {0, 1}})
    ->ArgNames({"terms", "journal"})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update)
    ->ArgsProduct({{50, 100, 200}, {0, 1}})
    ->ArgNames({"terms", "journal"})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
