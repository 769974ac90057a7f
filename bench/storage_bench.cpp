// Storage engine against two embedded stores on the same machine in one run: SQLite (WAL,
// synchronous=OFF and NORMAL) and LMDB (MDB_NOSYNC and default). Workloads: bulk loads of
// 10^5 and 10^6 records of 100 B and 1 KB, random point reads by id at 10^5 and 10^6 records
// (`point_reads/<store>/<records>`: passes over 200,000 random ids after one pass to warm the
// caches, until the reads have run for a second), forward and backward range scans of 100
// records at 10^5 and 10^6 records (`records/<store>/<records>`), random updates with size
// changes at 10^5, posting lists (ascending ids into Zipf-distributed terms, reading whole
// lists, AND of two lists). --benchmark_filter=point_reads runs the point reads alone. The
// engine runs with the demo's rings (12 MB) and its point reads' leaf hints (2 MB), and
// SQLite with a page cache of the same size;
// the end lists the engine's ratios to LMDB and SQLite beside their goals, and the memory each
// store's own cache held at the end of its point reads (SQLite's page cache as it reports it).
// The reads and scans are timed by the thread's CPU time (they do no I/O), so that a loaded
// machine, on which the stores run one after the other under different loads, does not decide
// their ratios; loads and updates, whose syncs wait for the disk, by the clock.
//
// Each benchmark runs once (its own operation count) and reports ops/s and the blocks of
// 2048 bytes read and written per operation: the engine's own counters, SQLite's pager cache
// misses and writes (in 2048-byte units), LMDB's written bytes (reads are memory-mapped and
// not counted). A summary after the run gives the engine's figures as ratios to each peer.
// Data lives in a temporary directory under $KV_BENCH_DIR (default build/) and is removed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

#ifdef KV_HAVE_SQLITE3
#include <sqlite3.h>
#endif
#ifdef KV_HAVE_LMDB
#include <lmdb.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string baseDir;

// The engine's rings as the demo configures them, and the memory they take (a slot with its
// header every 2,240 bytes) with the point reads' hints of where leaves' data lies, which
// SQLite's page cache is given as well.
constexpr int kIndexSlots = 2048, kDataSlots = 4096;
constexpr long kRingKiB = (kIndexSlots + kDataSlots) * 2240L / 1024;
constexpr long kEngineKiB = kRingKiB + DBM_LEAF_HINT_BYTES / 1024;

// Read and write system calls of this process so far (syscr + syscw of /proc/self/io).
double ioCalls() {
    std::ifstream in("/proc/self/io");
    std::string k;
    uint64_t v = 0, n = 0;
    while (in >> k >> v)
        if (k == "syscr:" || k == "syscw:") n += v;
    return static_cast<double>(n);
}

// Bytes written by this process so far (syscalls), from /proc/self/io.
uint64_t writtenBytes() {
    std::ifstream in("/proc/self/io");
    std::string k;
    uint64_t v = 0;
    while (in >> k >> v)
        if (k == "wchar:") return v;
    return 0;
}

struct Io {
    double reads = 0, writes = 0; // 2048-byte blocks
    bool readsCounted = true;
};

// One store under test.
class Store {
public:
    virtual ~Store() = default;
    virtual const char *name() const = 0;
    virtual bool open(const std::string &dir) = 0;
    virtual void close() = 0;
    virtual void beginBulk() {}
    virtual void endBulk() {}
    virtual void put(uint32_t id, const std::string &data, bool load) = 0;
    virtual bool get(uint32_t id, std::string *out) = 0;
    virtual void update(uint32_t id, const std::string &data) = 0;
    virtual int scan(uint32_t from, int count, bool forward) = 0;
    virtual void listAdd(uint32_t term, uint32_t id) = 0;
    virtual void listRead(uint32_t term, std::vector<uint32_t> *ids) = 0; // descending
    virtual Io io() = 0;                                                  // cumulative
    // Bytes its own cache of pages holds now; -1 where it keeps none (LMDB reads the mapping).
    virtual long cacheBytes() { return -1; }
};

// ---- The engine ----

class Engine : public Store {
public:
    const char *name() const override { return "engine"; }
    bool open(const std::string &dir) override {
        std::string path = dir + "/pool";
        if (DBM_InitPool("BNCH", path.c_str()) != 0) return false;
        // The demo's rings (IndexSlots 2048, DataSlots 4096: 12 MB of blocks) for every
        // workload, whatever its size: the configuration the system ships.
        DBM_SetRingSlots(kIndexSlots, kDataSlots);
        int rc = DBM_OpenPool("BNCH", path.c_str(), 'U', 'W');
        DBM_SetRingSlots(0, 0);
        if (rc != 0) return false;
        return DBM_CreateFile("BNCH", 1, 'R', 4, 32, 'F', 32767, ' ') == 0 &&
               DBM_CreateFile("BNCH", 2, 'L', 4, 16, 'F', 4, ' ') == 0;
    }
    void close() override {
        DBM_Commit("BNCH");
        DBM_ClosePool("BNCH");
    }
    void endBulk() override { DBM_Commit("BNCH"); }
    void put(uint32_t id, const std::string &data, bool load) override {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(id));
        DbmDatum kd{4, k};
        DbmDatum d{static_cast<uint32_t>(data.size()), (uint8_t *)data.data()};
        int rc = load ? DBM_Load("BNCH", 1, &kd, &d) : DBM_Insert("BNCH", 1, &kd, &d);
        if (rc != 0) std::abort();
    }
    bool get(uint32_t id, std::string *out) override {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(id));
        DbmDatum kd{4, k};
        DbmDatum d{sizeof buf, buf};
        if (DBM_Read("BNCH", 1, &kd, &d, nullptr) != 0) return false;
        out->assign(reinterpret_cast<char *>(buf), d.length);
        return true;
    }
    void update(uint32_t id, const std::string &data) override {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(id));
        DbmDatum kd{4, k};
        DbmDatum d{static_cast<uint32_t>(data.size()), (uint8_t *)data.data()};
        if (DBM_Update("BNCH", 1, &kd, &d) != 0) std::abort();
    }
    int scan(uint32_t from, int count, bool forward) override {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(from));
        DbmDatum kd{4, k};
        DbmCursor cur{};
        DbmDatum d{sizeof buf, buf};
        int n = 0;
        int rc = DBM_Set("BNCH", 1, &kd, &cur, &d, nullptr);
        // The steps hand the records out in place, as LMDB's cursor does, instead of copying.
        DbmView v{};
        while (rc == 0 && ++n < count) {
            d.length = sizeof buf;
            rc = forward ? DBM_GetView("BNCH", 1, &kd, &cur, &v, &d)
                         : DBM_PreviousView("BNCH", 1, &kd, &cur, &v, &d);
            benchmark::DoNotOptimize(v.head);
        }
        return n;
    }
    void listAdd(uint32_t term, uint32_t id) override {
        uint8_t k[4], v[4];
        MEM_PutFW(k, static_cast<int32_t>(term));
        MEM_PutFW(v, static_cast<int32_t>(id));
        DbmDatum kd{4, k}, vd{4, v};
        if (DBM_ListIns("BNCH", 2, &kd, &vd) != 0) std::abort();
    }
    void listRead(uint32_t term, std::vector<uint32_t> *ids) override {
        ids->clear();
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(term));
        DbmDatum kd{4, k};
        DbmDatum d{sizeof buf, buf};
        DbmContinuation cont{};
        int rc = DBM_Read("BNCH", 2, &kd, &d, &cont);
        while (rc == 0 || rc == 2) {
            for (uint32_t i = 0; i < d.length; i += 4)
                ids->push_back((buf[i + 1] << 16) | (buf[i + 2] << 8) | buf[i + 3]);
            if (rc == 0) break;
            d.length = sizeof buf;
            rc = DBM_Next("BNCH", 2, &d, &cont);
        }
    }
    // The rings' slots as configured, each with its header, and the leaves' data hints (what
    // SQLite's cache is given).
    long cacheBytes() override { return kEngineKiB * 1024; }
    Io io() override {
        DbmCounters c{};
        DBM_PoolCounters("BNCH", &c);
        return {double(c.reads), double(c.writes), true};
    }

private:
    uint8_t buf[65536];
};

// ---- SQLite ----

#ifdef KV_HAVE_SQLITE3
class Sqlite : public Store {
public:
    explicit Sqlite(bool normal) : normal_(normal) {}
    const char *name() const override { return normal_ ? "sqlite-normal" : "sqlite-off"; }
    bool open(const std::string &dir) override {
        if (sqlite3_open((dir + "/db.sqlite").c_str(), &db_) != SQLITE_OK) return false;
        exec("PRAGMA journal_mode=WAL");
        exec(normal_ ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF");
        // As much memory for its page cache as the engine's rings and hints take.
        exec(("PRAGMA cache_size=-" + std::to_string(kEngineKiB)).c_str());
        exec("CREATE TABLE recs(id INTEGER PRIMARY KEY, data BLOB)");
        exec("CREATE TABLE post(term INTEGER, id INTEGER, PRIMARY KEY(term, id)) WITHOUT ROWID");
        prep(&ins_, "INSERT INTO recs(id, data) VALUES(?, ?)");
        prep(&sel_, "SELECT data FROM recs WHERE id = ?");
        prep(&upd_, "UPDATE recs SET data = ? WHERE id = ?");
        prep(&fwd_, "SELECT id, data FROM recs WHERE id >= ? ORDER BY id LIMIT ?");
        prep(&bwd_, "SELECT id, data FROM recs WHERE id <= ? ORDER BY id DESC LIMIT ?");
        prep(&padd_, "INSERT INTO post(term, id) VALUES(?, ?)");
        prep(&pread_, "SELECT id FROM post WHERE term = ? ORDER BY id DESC");
        pageSize_ = 4096;
        sqlite3_stmt *ps = nullptr;
        prep(&ps, "PRAGMA page_size");
        if (sqlite3_step(ps) == SQLITE_ROW) pageSize_ = sqlite3_column_int(ps, 0);
        sqlite3_finalize(ps);
        return true;
    }
    void close() override {
        for (sqlite3_stmt *s : {ins_, sel_, upd_, fwd_, bwd_, padd_, pread_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void beginBulk() override { exec("BEGIN"); }
    void endBulk() override { exec("COMMIT"); }
    void put(uint32_t id, const std::string &data, bool) override {
        sqlite3_bind_int64(ins_, 1, id);
        sqlite3_bind_blob(ins_, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        step(ins_);
    }
    bool get(uint32_t id, std::string *out) override {
        sqlite3_bind_int64(sel_, 1, id);
        bool found = sqlite3_step(sel_) == SQLITE_ROW;
        if (found)
            out->assign(static_cast<const char *>(sqlite3_column_blob(sel_, 0)),
                        sqlite3_column_bytes(sel_, 0));
        sqlite3_reset(sel_);
        return found;
    }
    void update(uint32_t id, const std::string &data) override {
        sqlite3_bind_blob(upd_, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upd_, 2, id);
        step(upd_);
    }
    int scan(uint32_t from, int count, bool forward) override {
        sqlite3_stmt *s = forward ? fwd_ : bwd_;
        sqlite3_bind_int64(s, 1, from);
        sqlite3_bind_int(s, 2, count);
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_blob(s, 1));
            ++n;
        }
        sqlite3_reset(s);
        return n;
    }
    void listAdd(uint32_t term, uint32_t id) override {
        sqlite3_bind_int64(padd_, 1, term);
        sqlite3_bind_int64(padd_, 2, id);
        step(padd_);
    }
    void listRead(uint32_t term, std::vector<uint32_t> *ids) override {
        ids->clear();
        sqlite3_bind_int64(pread_, 1, term);
        while (sqlite3_step(pread_) == SQLITE_ROW)
            ids->push_back(static_cast<uint32_t>(sqlite3_column_int64(pread_, 0)));
        sqlite3_reset(pread_);
    }
    long cacheBytes() override {
        int cur = 0, hi = 0;
        sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_USED, &cur, &hi, 0);
        return cur;
    }
    Io io() override {
        int cur = 0, hi = 0;
        sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &cur, &hi, 0);
        double misses = cur;
        sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &cur, &hi, 0);
        double scale = pageSize_ / 2048.0;
        return {misses * scale, double(cur) * scale, true};
    }

private:
    void exec(const char *sql) {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "?");
            std::abort();
        }
    }
    void prep(sqlite3_stmt **s, const char *sql) {
        if (sqlite3_prepare_v2(db_, sql, -1, s, nullptr) != SQLITE_OK) std::abort();
    }
    void step(sqlite3_stmt *s) {
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
    }
    bool normal_;
    int pageSize_ = 4096;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *ins_ = nullptr, *sel_ = nullptr, *upd_ = nullptr, *fwd_ = nullptr,
                 *bwd_ = nullptr, *padd_ = nullptr, *pread_ = nullptr;
};
#endif

// ---- LMDB ----

#ifdef KV_HAVE_LMDB
class Lmdb : public Store {
public:
    explicit Lmdb(bool nosync) : nosync_(nosync) {}
    const char *name() const override { return nosync_ ? "lmdb-nosync" : "lmdb-default"; }
    bool open(const std::string &dir) override {
        if (mdb_env_create(&env_) != 0) return false;
        mdb_env_set_mapsize(env_, size_t(8) << 30);
        mdb_env_set_maxdbs(env_, 4);
        if (mdb_env_open(env_, dir.c_str(), nosync_ ? MDB_NOSYNC : 0, 0640) != 0) return false;
        MDB_txn *t = nullptr;
        mdb_txn_begin(env_, nullptr, 0, &t);
        mdb_dbi_open(t, "recs", MDB_CREATE, &recs_);
        mdb_dbi_open(t, "post", MDB_CREATE | MDB_DUPSORT | MDB_DUPFIXED, &post_);
        mdb_txn_commit(t);
        return true;
    }
    void close() override { mdb_env_close(env_); }
    void beginBulk() override { mdb_txn_begin(env_, nullptr, 0, &bulk_); }
    void endBulk() override {
        mdb_txn_commit(bulk_);
        bulk_ = nullptr;
    }
    void put(uint32_t id, const std::string &data, bool load) override {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(id));
        MDB_val kv{4, k}, dv{data.size(), (void *)data.data()};
        MDB_txn *t = txn();
        if (mdb_put(t, recs_, &kv, &dv, load ? MDB_APPEND : 0) != 0) std::abort();
        done(t);
    }
    bool get(uint32_t id, std::string *out) override {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(id));
        MDB_val kv{4, k}, dv{};
        MDB_txn *t = nullptr;
        mdb_txn_begin(env_, nullptr, MDB_RDONLY, &t);
        bool found = mdb_get(t, recs_, &kv, &dv) == 0;
        if (found) out->assign(static_cast<char *>(dv.mv_data), dv.mv_size);
        mdb_txn_abort(t);
        return found;
    }
    void update(uint32_t id, const std::string &data) override { put(id, data, false); }
    int scan(uint32_t from, int count, bool forward) override {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(from));
        MDB_val kv{4, k}, dv{};
        MDB_txn *t = nullptr;
        mdb_txn_begin(env_, nullptr, MDB_RDONLY, &t);
        MDB_cursor *c = nullptr;
        mdb_cursor_open(t, recs_, &c);
        int n = 0;
        int rc = mdb_cursor_get(c, &kv, &dv, MDB_SET_RANGE);
        if (!forward) {
            // The last key at or below from.
            if (rc != 0)
                rc = mdb_cursor_get(c, &kv, &dv, MDB_LAST);
            else if (MEM_GetFW(kv.mv_data) != static_cast<int32_t>(from))
                rc = mdb_cursor_get(c, &kv, &dv, MDB_PREV);
        }
        while (rc == 0 && n < count) {
            benchmark::DoNotOptimize(dv.mv_data);
            ++n;
            rc = mdb_cursor_get(c, &kv, &dv, forward ? MDB_NEXT : MDB_PREV);
        }
        mdb_cursor_close(c);
        mdb_txn_abort(t);
        return n;
    }
    void listAdd(uint32_t term, uint32_t id) override {
        uint8_t k[4], v[4];
        MEM_PutFW(k, static_cast<int32_t>(term));
        MEM_PutFW(v, static_cast<int32_t>(id));
        MDB_val kv{4, k}, dv{4, v};
        MDB_txn *t = txn();
        if (mdb_put(t, post_, &kv, &dv, 0) != 0) std::abort();
        done(t);
    }
    void listRead(uint32_t term, std::vector<uint32_t> *ids) override {
        ids->clear();
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(term));
        MDB_val kv{4, k}, dv{};
        MDB_txn *t = nullptr;
        mdb_txn_begin(env_, nullptr, MDB_RDONLY, &t);
        MDB_cursor *c = nullptr;
        mdb_cursor_open(t, post_, &c);
        int rc = mdb_cursor_get(c, &kv, &dv, MDB_SET);
        if (rc == 0) rc = mdb_cursor_get(c, &kv, &dv, MDB_GET_MULTIPLE);
        while (rc == 0) {
            const uint8_t *p = static_cast<const uint8_t *>(dv.mv_data);
            for (size_t i = 0; i < dv.mv_size; i += 4)
                ids->push_back(static_cast<uint32_t>(MEM_GetFW(p + i)));
            rc = mdb_cursor_get(c, &kv, &dv, MDB_NEXT_MULTIPLE);
        }
        mdb_cursor_close(c);
        mdb_txn_abort(t);
        std::reverse(ids->begin(), ids->end()); // descending, as the engine delivers
    }
    Io io() override { return {0, double(writtenBytes()) / 2048.0, false}; }

private:
    MDB_txn *txn() {
        if (bulk_) return bulk_;
        MDB_txn *t = nullptr;
        mdb_txn_begin(env_, nullptr, 0, &t);
        return t;
    }
    void done(MDB_txn *t) {
        if (t != bulk_) mdb_txn_commit(t);
    }
    bool nosync_;
    MDB_env *env_ = nullptr;
    MDB_dbi recs_ = 0, post_ = 0;
    MDB_txn *bulk_ = nullptr;
};
#endif

std::vector<std::string> storeNames() {
    std::vector<std::string> n{"engine"};
#ifdef KV_HAVE_SQLITE3
    n.push_back("sqlite-off");
    n.push_back("sqlite-normal");
#endif
#ifdef KV_HAVE_LMDB
    n.push_back("lmdb-nosync");
    n.push_back("lmdb-default");
#endif
    return n;
}

std::unique_ptr<Store> makeStore(const std::string &name) {
#ifdef KV_HAVE_SQLITE3
    if (name == "sqlite-off") return std::make_unique<Sqlite>(false);
    if (name == "sqlite-normal") return std::make_unique<Sqlite>(true);
#endif
#ifdef KV_HAVE_LMDB
    if (name == "lmdb-nosync") return std::make_unique<Lmdb>(true);
    if (name == "lmdb-default") return std::make_unique<Lmdb>(false);
#endif
    return std::make_unique<Engine>();
}

// A store with its own directory, removed when done.
struct Opened {
    std::unique_ptr<Store> store;
    std::string dir;
    explicit Opened(const std::string &name) : store(makeStore(name)) {
        std::string tmpl = baseDir + "/kvbench-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (mkdtemp(buf.data()) == nullptr) std::abort();
        dir = buf.data();
        if (!store->open(dir)) {
            std::fprintf(stderr, "%s: cannot open a store in %s\n", name.c_str(), dir.c_str());
            std::abort();
        }
    }
    ~Opened() {
        store->close();
        fs::remove_all(dir);
    }
};

std::string payload(size_t n, uint32_t seed) {
    std::string s(n, 'x');
    for (size_t i = 0; i < n; i += 8)
        s[i] = static_cast<char>('a' + (seed + i) % 26);
    return s;
}

// Results for the summary: workload -> store -> figures.
struct Figures {
    double opsPerSec, readsPerOp, writesPerOp;
    bool readsCounted;
    double callsPerOp; // read and write system calls of the process per operation
};
std::map<std::string, std::map<std::string, Figures>> results;
std::vector<std::string> workloadOrder;

// The CPU time of this thread so far, in seconds.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// How a workload is timed: by the clock, or by this thread's CPU time for the reads and scans,
// which do no I/O (their blocks are in memory or the page cache): on a loaded machine the time
// the thread waits for a core is no part of their cost, and the stores, run one after the
// other, would otherwise be compared under different loads.
enum class Timing { Clock, Cpu };

// Runs fn (which does `ops` operations) once, records the figures and adds its time to
// *total; tag names its counters in the framework's table. ops is read after fn has run
// (fn may count them).
template <typename Fn>
void measure(benchmark::State &state, const std::string &workload, const char *tag, Store *s,
             const double &ops, double *total, Fn fn, Timing timing = Timing::Clock) {
    Io before = s->io();
    const double calls0 = ioCalls();
    const double cpu0 = threadCpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    fn();
    auto t1 = std::chrono::steady_clock::now();
    const double cpu = threadCpuSeconds() - cpu0;
    const double calls = ioCalls() - calls0;
    Io after = s->io();
    double secs = std::chrono::duration<double>(t1 - t0).count();
    *total += secs;
    const double timed = timing == Timing::Cpu && cpu > 0 ? cpu : secs;
    Figures f{ops / timed, (after.reads - before.reads) / ops, (after.writes - before.writes) / ops,
              after.readsCounted, calls / ops};
    std::string t(tag);
    state.counters[t + "_ops/s"] = f.opsPerSec;
    state.counters[t + "_rd/op"] = f.readsPerOp;
    state.counters[t + "_wr/op"] = f.writesPerOp;
    if (!results.count(workload)) workloadOrder.push_back(workload);
    results[workload][s->name()] = f;
}

void BulkLoad(benchmark::State &state, std::string name, int n, int size) {
    Opened o(name);
    std::vector<std::string> data{payload(size, 1), payload(size, 2), payload(size, 3)};
    std::string w = "bulk load " + std::to_string(n) + " x " + std::to_string(size) + " B";
    for (auto _ : state) {
        double total = 0;
        measure(state, w, "load", o.store.get(), n, &total, [&] {
            o.store->beginBulk();
            for (int i = 1; i <= n; ++i)
                o.store->put(i, data[i % 3], true);
            o.store->endBulk();
        });
        state.SetIterationTime(total);
    }
}

// Records 1..n of 100 B, stored in one bulk load.
void loadRecords(Store *s, int n) {
    s->beginBulk();
    for (int i = 1; i <= n; ++i)
        s->put(i, payload(100, i), true);
    s->endBulk();
}

// Scans of 100 records forward and backward from random keys on one store of n records of
// 100 B, and at 10^5 records random updates with size changes.
void Records(benchmark::State &state, std::string name, int n) {
    Opened o(name);
    Store *s = o.store.get();
    loadRecords(s, n);
    std::mt19937 rng(7);
    const int scans = 5000, updates = 20000;
    const std::string of = n >= 1000000 ? ", 10^6 records" : ", 10^5 records";
    // One pass of the scans' start keys warms the caches, as the point reads' first pass does.
    for (int i = 0; i < scans; ++i)
        benchmark::DoNotOptimize(s->scan(1 + rng() % n, 100, true));
    for (auto _ : state) {
        double total = 0;
        measure(
            state, "forward scans of 100" + of, "fwd", s, scans, &total,
            [&] {
                for (int i = 0; i < scans; ++i)
                    benchmark::DoNotOptimize(s->scan(1 + rng() % n, 100, true));
            },
            Timing::Cpu);
        measure(
            state, "backward scans of 100" + of, "bwd", s, scans, &total,
            [&] {
                for (int i = 0; i < scans; ++i)
                    benchmark::DoNotOptimize(s->scan(1 + rng() % n, 100, false));
            },
            Timing::Cpu);
        if (n < 1000000) {
            std::vector<std::string> sizes;
            for (int i = 0; i < 16; ++i)
                sizes.push_back(payload(20 + rng() % 2000, i));
            measure(state, "updates with size changes", "upd", s, updates, &total, [&] {
                for (int i = 0; i < updates; ++i)
                    s->update(1 + rng() % n, sizes[i % 16]);
            });
        }
        state.SetIterationTime(total);
    }
}

// Random point reads by id on one store of n records of 100 B: one pass over 200,000 random
// ids warms the caches, then passes over them are timed until the reads have run a second.
// The memory each store's own cache held at the end of its point reads, by workload, so that
// the summary shows the caches as large as configured.
std::map<std::string, std::map<std::string, long>> cacheAfterReads;

void PointReads(benchmark::State &state, std::string name, int n) {
    Opened o(name);
    Store *s = o.store.get();
    loadRecords(s, n);
    std::mt19937 rng(7);
    std::vector<uint32_t> ids(200000);
    for (auto &id : ids)
        id = 1 + rng() % n;
    std::string out;
    auto pass = [&] {
        for (uint32_t id : ids)
            if (!s->get(id, &out)) std::abort();
    };
    pass();
    const std::string w =
        std::string("point reads by id, ") + (n >= 1000000 ? "10^6" : "10^5") + " records";
    for (auto _ : state) {
        double total = 0, reads = 0;
        measure(
            state, w, "get", s, reads, &total,
            [&] {
                const auto t0 = std::chrono::steady_clock::now();
                do {
                    pass();
                    reads += static_cast<double>(ids.size());
                } while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1));
            },
            Timing::Cpu);
        state.SetIterationTime(total);
    }
    if (const long bytes = s->cacheBytes(); bytes >= 0) cacheAfterReads[w][name] = bytes;
}

// Zipf(1) over terms: cumulative weights and a sampler.
struct Zipf {
    std::vector<double> cdf;
    explicit Zipf(int terms) : cdf(terms) {
        double sum = 0;
        for (int i = 0; i < terms; ++i)
            cdf[i] = (sum += 1.0 / (i + 1));
        for (double &c : cdf)
            c /= sum;
    }
    uint32_t operator()(std::mt19937 &rng) const {
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        return 1 + static_cast<uint32_t>(std::lower_bound(cdf.begin(), cdf.end(), u) - cdf.begin());
    }
};

void Postings(benchmark::State &state, std::string name) {
    const int docs = 100000, perDoc = 10, terms = 10000;
    Opened o(name);
    Store *s = o.store.get();
    Zipf zipf(terms);
    std::mt19937 rng(11);
    std::vector<std::vector<uint32_t>> docTerms(docs);
    for (auto &t : docTerms) {
        while (static_cast<int>(t.size()) < perDoc) {
            uint32_t x = zipf(rng);
            if (std::find(t.begin(), t.end(), x) == t.end()) t.push_back(x);
        }
    }
    for (auto _ : state) {
        double total = 0;
        measure(state, "postings: add ascending ids", "add", s, double(docs) * perDoc, &total, [&] {
            s->beginBulk();
            for (int d = 0; d < docs; ++d)
                for (uint32_t t : docTerms[d])
                    s->listAdd(t, d + 1);
            s->endBulk();
        });
        std::vector<uint32_t> a, b, both;
        const int reads = 2000;
        measure(state, "postings: read whole list", "list", s, reads, &total, [&] {
            for (int i = 0; i < reads; ++i) {
                s->listRead(zipf(rng), &a);
                benchmark::DoNotOptimize(a.data());
            }
        });
        measure(state, "postings: AND of two lists", "and", s, reads, &total, [&] {
            for (int i = 0; i < reads; ++i) {
                s->listRead(zipf(rng), &a);
                s->listRead(zipf(rng), &b);
                both.clear();
                std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                                      std::back_inserter(both), std::greater<uint32_t>());
                benchmark::DoNotOptimize(both.data());
            }
        });
        state.SetIterationTime(total);
    }
}

void registerAll() {
    for (const std::string &st : storeNames()) {
        for (int n : {100000, 1000000})
            for (int size : {100, 1024})
                benchmark::RegisterBenchmark(
                    ("bulk_load/" + st + "/" + std::to_string(n) + "x" + std::to_string(size))
                        .c_str(),
                    BulkLoad, st, n, size)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    }
    for (int n : {100000, 1000000})
        for (const std::string &st : storeNames())
            benchmark::RegisterBenchmark(
                ("point_reads/" + st + "/" + std::to_string(n)).c_str(), PointReads, st, n)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (int n : {100000, 1000000})
        for (const std::string &st : storeNames())
            benchmark::RegisterBenchmark(("records/" + st + "/" + std::to_string(n)).c_str(), Records, st, n)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const std::string &st : storeNames())
        benchmark::RegisterBenchmark(("postings/" + st).c_str(), Postings, st)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

std::string fmt(double v) {
    char b[32];
    if (v >= 100)
        std::snprintf(b, sizeof b, "%.0f", v);
    else if (v >= 1)
        std::snprintf(b, sizeof b, "%.2f", v);
    else
        std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

void summary() {
    std::printf("\nSummary: ops/s, 2048-byte blocks read and written per operation; the engine as "
                "a ratio to each peer (ops/s: >1 = engine faster; blocks: <1 = engine touches "
                "fewer).\n");
    for (const std::string &w : workloadOrder) {
        auto &row = results[w];
        if (!row.count("engine")) continue;
        const Figures &e = row["engine"];
        std::printf("\n%s\n  %-14s %12s %10s %10s %12s %10s %10s\n", w.c_str(), "store", "ops/s",
                    "rd/op", "wr/op", "engine ops", "engine rd", "engine wr");
        for (const std::string &st : storeNames()) {
            if (!row.count(st)) continue;
            const Figures &f = row[st];
            std::string rd = f.readsCounted ? fmt(f.readsPerOp) : "mmap";
            std::string rr = st == "engine"                       ? ""
                             : f.readsCounted && f.readsPerOp > 0 ? fmt(e.readsPerOp / f.readsPerOp)
                                                                  : "-";
            std::string wr = st == "engine"      ? ""
                             : f.writesPerOp > 0 ? fmt(e.writesPerOp / f.writesPerOp)
                                                 : "-";
            std::string opr = st == "engine" ? "" : fmt(e.opsPerSec / f.opsPerSec);
            std::printf("  %-14s %12s %10s %10s %12s %10s %10s\n", st.c_str(),
                        fmt(f.opsPerSec).c_str(), rd.c_str(), fmt(f.writesPerOp).c_str(),
                        opr.c_str(), rr.c_str(), wr.c_str());
        }
    }
    std::printf("\nRead and write system calls per operation (the process, /proc/self/io)\n");
    for (const std::string &w : workloadOrder)
        for (const std::string &st : storeNames())
            if (results[w].count(st))
                std::printf("  %-28s %-14s %10s\n", w.c_str(), st.c_str(),
                            fmt(results[w][st].callsPerOp).c_str());
}

// The engine's ratio to a peer in a workload beside its goal (at least goal times the peer's
// operations a second); nothing when either did not run.
void goalLine(const std::string &workload, const char *peer, double goal) {
    auto row = results.find(workload);
    if (row == results.end() || !row->second.count("engine") || !row->second.count(peer)) return;
    double ratio = row->second["engine"].opsPerSec / row->second[peer].opsPerSec;
    std::printf("  %-44s %-13s %6.2fx   (goal: at least %.1fx) %s\n", workload.c_str(), peer, ratio, goal,
                ratio >= goal ? "met" : "MISSED");
}

void goals() {
    std::printf("\nGoals (the engine in the demo's configuration, %d index and %d data slots, %ld KiB, "
                "with %ld KiB of leaf hints; SQLite's cache as large; reads and scans timed by the "
                "thread's CPU time, loads by the clock)\n",
                kIndexSlots, kDataSlots, kRingKiB, DBM_LEAF_HINT_BYTES / 1024);
    for (const char *n : {"10^5", "10^6"}) {
        const std::string reads = std::string("point reads by id, ") + n + " records";
        goalLine(reads, "lmdb-nosync", 1.0);
        goalLine(reads, "sqlite-off", 5.0);
    }
    for (const char *n : {"10^5", "10^6"})
        for (const char *way : {"forward", "backward"}) {
            const std::string scans = std::string(way) + " scans of 100, " + n + " records";
            goalLine(scans, "lmdb-nosync", 0.8);
            goalLine(scans, "sqlite-off", 2.0);
        }
    for (int n : {100000, 1000000})
        for (int size : {100, 1024})
            goalLine("bulk load " + std::to_string(n) + " x " + std::to_string(size) + " B", "sqlite-off", 1.2);
    if (!cacheAfterReads.empty()) {
        std::printf("\nMemory of each store's own cache at the end of its point reads (KiB; the engine's "
                    "rings as configured with its leaf hints, SQLite's page cache as it reports it)\n");
        for (const auto &[w, stores] : cacheAfterReads)
            for (const auto &[st, bytes] : stores)
                std::printf("  %-44s %-14s %8ld\n", w.c_str(), st.c_str(), bytes / 1024);
    }
}

} // namespace

int main(int argc, char **argv) {
    const char *d = std::getenv("KV_BENCH_DIR");
    baseDir = d != nullptr && d[0] != 0 ? d : "build";
    fs::create_directories(baseDir);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    goals();
    return 0;
}
