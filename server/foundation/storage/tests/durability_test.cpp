// What the disk holds after a power cut or a kill, from a recorded write log: every write,
// cut and sync of the pool files and the journal is recorded while a workload runs, and the
// files are rebuilt from the log for each cut.
//
// Group commit: each pass of "requests" ends with DBM_SyncChanges before its answers, one sync
// of the pool's redo log; the pool files and the journal are synced at the log's checkpoints.
// Cut at every sync and rebuilt with only the writes a sync of their file covered (a power
// cut), the pool holds every change answered as done, also with the cut between checkpoints or
// inside one; so it does after a kill at every write. Without the syncs the same cuts lose
// answers.
//
// Flush order: a group of changes kept in the cache and written by one flush, cut after every
// block write (a kill) and rebuilt with the writes before the cut: the repair finds a sound
// pool in which no block names an item that is not on the disk, and no item is left that
// nothing names.
//
// Groups: a group's end logs its journal entries in the append of its blocks and writes the
// journal behind that append; a journal write that fails there is made before the next entry.
//
// Evicted runs: a large ring writes the block it gives up together with the changed blocks
// just ahead of it, in one batch; cut at every write of such runs (a kill) and at every sync,
// the repaired pool is sound, holds every answered change and each record whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_internal.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int RECS = 1;  // record file: 12 inline bytes, the rest in chains
constexpr int LISTS = 2; // id lists
constexpr int DATA = 3;  // data file, emptied now and then (the mixed load's)

Bytes be4(uint32_t v) {
    Bytes k(4);
    MEM_PutFW(k.data(), static_cast<int32_t>(v));
    return k;
}

Bytes dataOf(uint32_t seed, size_t len) {
    Bytes d(len);
    for (size_t i = 0; i < len; ++i) d[i] = static_cast<uint8_t>(seed * 29 + i * 7 + 3);
    return d;
}

Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string &path, const Bytes &b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Event e (a write or a cut) applied to the image of its file; a write past the end grows the
// file with zeros.
void applyIo(std::map<std::string, Bytes> &files, const DbmIoEvent &e) {
    Bytes &f = files[e.path];
    if (e.kind == 'T') {
        f.resize(static_cast<size_t>(e.offset));
        return;
    }
    const size_t end = static_cast<size_t>(e.offset) + e.bytes.size();
    if (f.size() < end) f.resize(end, 0);
    std::memcpy(f.data() + e.offset, e.bytes.data(), e.bytes.size());
}

// Calls f with each record of an append to the redo log ("RL", kind, target, epoch, index or
// name's length, offset, length, name, bytes, check).
template <class F> void eachRecord(const Bytes &append, F f) {
    for (size_t at = 0; at + 26 <= append.size() && append[at] == 'R' && append[at + 1] == 'L';) {
        const uint8_t *r = append.data() + at;
        const size_t name = r[3] == 'J' ? (r[8] << 8 | r[9]) : 0;
        f(r, static_cast<size_t>(MEM_GetFW(r + 18)));
        at += 26 + name + static_cast<size_t>(MEM_GetFW(r + 18));
    }
}

// Journal record r of the redo log (n bytes) written into journal, the journal as the log's
// records rebuild it.
void putJournalRecord(Bytes &journal, const uint8_t *r, size_t n) {
    const size_t name = r[8] << 8 | r[9];
    const size_t at = static_cast<size_t>(MEM_GetFW(r + 14));
    if (journal.size() < at + n) journal.resize(at + n);
    std::memcpy(journal.data() + at, r + 22 + name, n);
}

// Whether the journal on the disk begins with what the log's records rebuilt of it.
bool journalHolds(const Bytes &onDisk, const Bytes &logged) {
    return onDisk.size() >= logged.size() && std::equal(logged.begin(), logged.end(), onDisk.begin());
}

// f(descriptor, what it is open on) for each descriptor of this process.
template <class F> void eachDescriptor(F f) {
    for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        f(std::stoi(e.path().filename().string()), fs::read_symlink(e.path(), ec).string());
    }
}

// A change the workload made: a record (key, data) or an id in a list.
struct Change {
    bool list;
    uint32_t key, value; // record: data seed and length in value's low and high half
    size_t answeredAt;   // events in the log when it was answered; 0: not answered
};

class DurabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-durable-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        journal = dir + "/lib.jnl";
        redo = dir + "/lib.redo";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, 12, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LISTS, 'L', 4, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        initial = readFile(path);
    }
    void TearDown() override {
        DBM_TestRecordIo(nullptr);
        DBM_CloseAll();
        DBM_SetRedo(true, 0);
        DBM_TestRedoKeptBlocks(0);
        fs::remove_all(dir);
    }

    // The files as the log leaves them at event `cut`: with `synced`, only the writes and cuts
    // that a later sync of their file (before cut) covered, and with `logAhead` also every
    // write of the redo log (the kernel wrote its pages out before the cut, the pool files'
    // not). Written to the rebuilt folder.
    void rebuild(size_t cut, bool synced, const std::string &to, bool logAhead = false) {
        std::map<std::string, Bytes> files{{path, initial}};
        std::map<std::string, size_t> lastSync;
        if (synced)
            for (size_t i = 0; i < cut; ++i)
                if (log[i].kind == 'S') lastSync[log[i].path] = i;
        for (size_t i = 0; i < cut; ++i) {
            const DbmIoEvent &e = log[i];
            if (e.kind == 'S') continue;
            if (synced && !(logAhead && e.path == redo) && (!lastSync.count(e.path) || lastSync[e.path] < i))
                continue;
            applyIo(files, e);
        }
        fs::remove_all(to);
        fs::create_directories(to);
        for (const auto &[p, b] : files) {
            ASSERT_TRUE(p == path || p == journal || p == redo) << p;
            writeFile(to + "/" + fs::path(p).filename().string(), b);
        }
    }

    // Opens the rebuilt pool with the repair and checks it: sound, every item named on disk.
    // Items on disk that nothing names yet (written ahead of the block that was to name them)
    // are counted in *stray.
    void openRebuilt(const std::string &at, int *stray = nullptr) {
        ASSERT_EQ(DBM_OpenPool("LIB", (at + "/lib").c_str(), 'C', ' '), 0);
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        if (stray != nullptr) *stray += rep.strayItems;
        else EXPECT_EQ(rep.strayItems, 0) << "items that nothing names";
    }

    bool holds(const Change &c) {
        Bytes k = be4(c.key), buf(40000);
        DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(buf.size()), buf.data()};
        if (!c.list) {
            if (DBM_Read("LIB", RECS, &kd, &dd, nullptr) != 0) return false;
            const Bytes want = dataOf(c.value & 0xFFFF, c.value >> 16);
            return Bytes(buf.begin(), buf.begin() + dd.length) == want;
        }
        if (DBM_Read("LIB", LISTS, &kd, &dd, nullptr) != 0) return false;
        for (uint32_t at = 0; at + 4 <= dd.length; at += 4)
            if ((static_cast<uint32_t>(MEM_GetFW(buf.data() + at)) & 0xFFFFFF) == c.value)
                return true;
        return false;
    }

    // Passes of one to five changes, each pass ended by the group commit (when sync) before
    // its changes are answered. Beside: the sync of a pass runs on a thread of its own while
    // the next pass makes its changes, as Server's loop runs it; the pass is answered once
    // its sync is finished.
    void workload(bool sync, char cache, int passes = 40, int perPass = 5, bool readBack = false,
                  bool beside = false) {
        // Recorded from the open on: the redo log begins there.
        mappedBefore = DBM_TestMappedWrites();
        DBM_TestRecordIo(&log);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache), 0);
        ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
        uint32_t next = 1;
        DbmSyncPlan *running = nullptr;
        std::thread syncer;
        struct Joined {
            std::thread &t;
            ~Joined() {
                if (t.joinable()) t.join(); // a failed assertion leaves it running
            }
        } joined{syncer};
        size_t runningFrom = 0, runningTo = 0; // the changes its pass made
        auto finishRunning = [&] {
            if (running == nullptr) return;
            syncer.join();
            EXPECT_EQ(DBM_SyncFinish(running), 0);
            running = nullptr;
            for (size_t i = runningFrom; i < runningTo; ++i) changes[i].answeredAt = log.size();
        };
        for (int pass = 0; pass < passes; ++pass) {
            const size_t first = changes.size();
            for (int r = 0; r <= pass % perPass; ++r, ++next) {
                Change c{};
                if (next % 3 == 0) {
                    c = {true, 1 + next % 4, next, 0};
                    Bytes k = be4(c.key), v = be4(c.value);
                    DbmDatum kd{4, k.data()}, vd{4, v.data()};
                    ASSERT_EQ(DBM_ListIns("LIB", LISTS, &kd, &vd), 0);
                } else {
                    // Small and long records in turn: a long one's head lands in the block a
                    // small one changed before, its tail in a block taken after.
                    const uint32_t len = next % 2 == 0 ? 40 + next % 50 : 2100 + (next * 577) % 4000;
                    c = {false, next, (len << 16) | next, 0};
                    Bytes k = be4(c.key), d = dataOf(next, len);
                    DbmDatum kd{4, k.data()}, dd{len, d.data()};
                    ASSERT_EQ(DBM_Insert("LIB", RECS, &kd, &dd), 0);
                    if (readBack) {
                        // Read at once: the chain's blocks are fetched from the head on, so
                        // that the tail's block is the newest of the ring, the head's older.
                        Bytes buf(40000);
                        DbmDatum rd{static_cast<uint32_t>(buf.size()), buf.data()};
                        ASSERT_EQ(DBM_Read("LIB", RECS, &kd, &rd, nullptr), 0);
                    }
                }
                changes.push_back(c);
            }
            if (beside) {
                finishRunning();
                running = DBM_SyncStart();
                ASSERT_NE(running, nullptr);
                runningFrom = first;
                runningTo = changes.size();
                syncer = std::thread(DBM_SyncRun, running);
                continue;
            }
            if (sync) ASSERT_EQ(DBM_SyncChanges(), 0);
            for (size_t i = first; i < changes.size(); ++i) changes[i].answeredAt = log.size();
        }
        finishRunning();
        DBM_TestRecordIo(nullptr);
        DBM_CloseAll();
        mapped = DBM_TestMappedWrites() - mappedBefore;
    }

    // Rebuilt at every sync of the log as a power cut leaves the files, the pool holds every
    // change answered before the cut.
    // With kills, at every write as well, rebuilt with every write before the cut; with
    // logAhead, a power cut at every write as well, with the log's writes all on the disk.
    void redoneWithScrambledBlocks(bool fewBytes);
    // Over the recorded writes of the pool: when a data block is written, every item of
    // another block that its items name is on the disk already. The items so named, counted.
    int namedItemsOnDisk() {
        Bytes disk = initial;
        int named = 0;
        auto itemOnDisk = [&](int32_t block, int item) {
            const size_t at = static_cast<size_t>(block) * DBM_BLOCK_SIZE;
            if (at + DBM_BLOCK_SIZE > disk.size()) return false;
            const uint8_t *b = disk.data() + at;
            if (b[17] != 0 || item > b[19]) return false;
            int off = 20;
            for (int i = 1; i < item; ++i) {
                const int n = MEM_GetHW(b + off);
                off += n == 0 ? 2 : n + 2;
                if (off >= DBM_BLOCK_SIZE) return false;
            }
            return MEM_GetHW(b + off) != 0;
        };
        for (const DbmIoEvent &e : log) {
            if (e.kind != 'W' || e.path != path) continue;
            for (size_t done = 0; done + DBM_BLOCK_SIZE <= e.bytes.size(); done += DBM_BLOCK_SIZE) {
                const uint8_t *b = e.bytes.data() + done;
                const int32_t block = static_cast<int32_t>((e.offset + done) / DBM_BLOCK_SIZE);
                if (b[17] == 0 && MEM_GetHW(b + 4) == RECS) {
                    int off = 20;
                    for (int i = 1; i <= b[19] && off + 2 <= DBM_BLOCK_SIZE; ++i) {
                        const int n = MEM_GetHW(b + off);
                        if (n == 0) {
                            off += 2;
                            continue;
                        }
                        const int32_t nb = MEM_GetFW(b + off + n - 3);
                        const int item = b[off + n + 1];
                        if (nb != 0 && nb != block) {
                            ++named;
                            EXPECT_TRUE(itemOnDisk(nb, item))
                                << "block " << block << " written naming item " << item << " of block "
                                << nb << " before that reached the disk";
                        }
                        off += n + 2;
                    }
                }
            }
            const size_t end = static_cast<size_t>(e.offset) + e.bytes.size();
            if (disk.size() < end) disk.resize(end, 0);
            std::memcpy(disk.data() + e.offset, e.bytes.data(), e.bytes.size());
        }
        return named;
    }

    // A load committed in two passes larger than the rings, cut inside its evicted runs.
    void evictedRuns();

    void expectAnsweredChangesAtEveryCut(bool kills = false, bool logAhead = false) {
        std::vector<std::pair<size_t, bool>> cuts;
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].kind == 'S' || logAhead) cuts.push_back({i + 1, true});
            else if (kills) cuts.push_back({i + 1, false});
        }
        ASSERT_GE(cuts.size(), 40u) << "a sync per pass";
        int checked = 0;
        for (auto [cut, power] : cuts) {
            SCOPED_TRACE(std::string(power ? "power cut" : "kill") + " after event " +
                         std::to_string(cut) + " of " + std::to_string(log.size()));
            rebuild(cut, power, dir + "/cut", logAhead);
            int stray = 0;
            openRebuilt(dir + "/cut", power ? nullptr : &stray);
            if (HasFatalFailure()) return;
            for (const Change &c : changes)
                if (c.answeredAt != 0 && c.answeredAt <= cut) {
                    EXPECT_TRUE(holds(c)) << (c.list ? "list " : "record ") << c.key << " value "
                                          << (c.value & 0xFFFF) << ": answered, then lost";
                    ++checked;
                }
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            if (HasFailure()) return;
        }
        std::printf("%zu cuts, %d answered changes found on the disk\n", cuts.size(), checked);
    }

    // A mixed load on a pool with the journal on: records put, grown, shrunk and deleted, ids
    // added and removed, a data file emptied now and then; passes of 1 to 12 changes, each ended
    // by a commit and the group commit. Cache 'G': write-through with the changes in groups of 1
    // to 8 and rings of 12 slots, so that blocks leave the cache in the middle of a group.
    void mixedLoad(char cache, int passes, uint32_t seed) {
        std::mt19937 rng(seed);
        std::set<uint32_t> recs, data;
        std::map<uint32_t, std::set<uint32_t>> lists;
        if (cache == 'G') DBM_SetRingSlots(12, 12);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache == 'W' ? 'W' : ' '), 0);
        DBM_SetRingSlots(0, 0);
        ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
        auto pick = [&](const std::set<uint32_t> &from) {
            auto it = from.begin();
            std::advance(it, rng() % from.size());
            return *it;
        };
        for (int pass = 0; pass < passes; ++pass) {
            const int n = 1 + static_cast<int>(rng() % 12);
            int grouped = 0;
            for (int c = 0; c < n; ++c) {
                if (cache == 'G' && grouped == 0) {
                    ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
                    grouped = 1 + static_cast<int>(rng() % 8);
                }
                const uint32_t what = rng() % 100;
                int rc = 0;
                if (what < 50) {
                    const bool remove = !recs.empty() && rng() % 4 == 0;
                    const uint32_t key =
                        remove || (!recs.empty() && rng() % 2) ? pick(recs) : 1 + rng() % 600;
                    Bytes k = be4(key);
                    DbmDatum kd{4, k.data()};
                    if (remove) {
                        rc = DBM_Delete("LIB", RECS, &kd);
                        recs.erase(key);
                    } else {
                        const uint32_t len = 1 + rng() % (rng() % 3 == 0 ? 7000 : 300);
                        Bytes d = dataOf(rng(), len);
                        DbmDatum dd{len, d.data()};
                        rc = recs.count(key) ? DBM_Update("LIB", RECS, &kd, &dd)
                                             : DBM_Insert("LIB", RECS, &kd, &dd);
                        recs.insert(key);
                    }
                } else if (what < 88) {
                    const uint32_t key = 1 + rng() % 8;
                    std::set<uint32_t> &ids = lists[key];
                    const bool remove = !ids.empty() && rng() % 3 == 0;
                    const uint32_t id = remove ? pick(ids) : 1 + rng() % 20000;
                    Bytes k = be4(key), v = be4(id);
                    DbmDatum kd{4, k.data()}, vd{4, v.data()};
                    if (remove || ids.count(id)) {
                        rc = DBM_ListDel("LIB", LISTS, &kd, &vd);
                        ids.erase(id);
                    } else {
                        rc = DBM_ListIns("LIB", LISTS, &kd, &vd);
                        ids.insert(id);
                    }
                } else if (what < 98) {
                    const uint32_t key = 1 + rng() % 200;
                    Bytes k(8, 0);
                    MEM_PutFW(k.data() + 4, static_cast<int32_t>(key));
                    DbmDatum kd{8, k.data()};
                    const uint32_t len = 1 + rng() % 3000;
                    Bytes d = dataOf(rng(), len);
                    DbmDatum dd{len, d.data()};
                    rc = data.count(key) ? DBM_Update("LIB", DATA, &kd, &dd)
                                         : DBM_Insert("LIB", DATA, &kd, &dd);
                    data.insert(key);
                } else {
                    rc = DBM_DeleteFile("LIB", DATA);
                    data.clear();
                }
                ASSERT_EQ(rc, 0) << "pass " << pass << ", change " << c;
                if (cache == 'G' && --grouped == 0) {
                    ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
                }
            }
            if (grouped > 0) {
                ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
            }
            ASSERT_EQ(DBM_Commit("LIB"), 0);
            ASSERT_EQ(DBM_SyncChanges(), 0);
        }
    }

    // The pool file and the journal as the redo log brings them back after a cut at event `cut`:
    // every write before the cut, and the writes after it up to the log's next append (the ones
    // its last append logged ahead of them).
    std::map<std::string, Bytes> redoneAt(size_t cut) {
        std::map<std::string, Bytes> files{{path, initial}};
        for (size_t i = 0; i < cut; ++i)
            if (log[i].kind != 'S' && log[i].path != redo) applyIo(files, log[i]);
        for (size_t i = cut; i < log.size(); ++i) {
            const DbmIoEvent &e = log[i];
            if (e.path == redo && e.kind == 'W' && e.bytes.size() >= 2 && e.bytes[0] == 'R' &&
                e.bytes[1] == 'L')
                break;
            if (e.kind != 'S' && e.path != redo) applyIo(files, e);
        }
        return files;
    }

    // The files of folder `at` after the log left there is written onto them equal the last
    // logged image of every byte (a file's growth reads as zeros).
    void expectRedoneAsLogged(const std::string &at, size_t cut) {
        ASSERT_EQ(dbm_RedoLeft((at + "/lib").c_str(), "LIB"), 0);
        for (const auto &[p, want] : redoneAt(cut)) {
            Bytes got = readFile(at + "/" + fs::path(p).filename().string());
            const size_t n = std::max(got.size(), want.size());
            got.resize(n, 0);
            Bytes expect = want;
            expect.resize(n, 0);
            if (got == expect) continue;
            size_t first = 0;
            while (got[first] == expect[first])
                ++first;
            ADD_FAILURE() << fs::path(p).filename().string()
                          << " differs from its last logged image at byte " << first << " (block "
                          << first / DBM_BLOCK_SIZE << ")";
        }
    }

    // A kill inside the log's append at event `append`, its first `kept` bytes written (a write
    // cut short at a page): every block, the log written onto it, is as before that append or as
    // the append logged it, never a mix of the two.
    void expectTornAppendRedoneWhole(const std::string &at, size_t append, size_t kept) {
        rebuild(append, false, at);
        const DbmIoEvent &e = log[append];
        Bytes torn = readFile(at + "/lib.redo");
        const size_t end = static_cast<size_t>(e.offset) + kept;
        if (torn.size() < end) torn.resize(end, 0);
        std::memcpy(torn.data() + e.offset, e.bytes.data(), kept);
        writeFile(at + "/lib.redo", torn);
        ASSERT_EQ(dbm_RedoLeft((at + "/lib").c_str(), "LIB"), 0);
        const std::map<std::string, Bytes> before = redoneAt(append), after = redoneAt(append + 1);
        for (const auto &[p, was] : before) {
            Bytes got = readFile(at + "/" + fs::path(p).filename().string()), now = after.at(p),
                  old = was;
            const size_t n = std::max({got.size(), now.size(), old.size()});
            for (Bytes *b : {&got, &now, &old})
                b->resize((n + DBM_BLOCK_SIZE - 1) / DBM_BLOCK_SIZE * DBM_BLOCK_SIZE, 0);
            if (p == journal) {
                EXPECT_TRUE(got == old || got == now)
                    << "the journal neither as before nor as after";
                continue;
            }
            for (size_t b = 0; b * DBM_BLOCK_SIZE < got.size(); ++b) {
                auto same = [&](const Bytes &x) {
                    return std::memcmp(got.data() + b * DBM_BLOCK_SIZE,
                                       x.data() + b * DBM_BLOCK_SIZE, DBM_BLOCK_SIZE) == 0;
                };
                EXPECT_TRUE(same(old) || same(now))
                    << "block " << b << " neither as before nor as after";
            }
        }
    }

    std::string dir, path, journal, redo;
    uint64_t mappedBefore = 0, mapped = 0; // blocks the workload wrote through the mapping
    Bytes initial;
    std::vector<DbmIoEvent> log;
    std::vector<Change> changes;
};

TEST_F(DurabilityTest, EveryChangeAnsweredAsDoneSurvivesAPowerCutAtEverySync) {
    workload(true, ' ');
    if (HasFatalFailure()) return;
    expectAnsweredChangesAtEveryCut();
}

// The same in write-back mode, whose flushes write their batches through the mapping, and with
// the copies cut short (the rest of a batch by pwrite), cut at every sync and every write.
TEST_F(DurabilityTest, BatchesThroughTheMappingWholeOrCutShortKeepEveryAnsweredChange) {
    for (int64_t shortAfter : {-1, 3}) {
        SCOPED_TRACE("copies cut short after " + std::to_string(shortAfter) + " blocks");
        log.clear();
        changes.clear();
        DBM_TestShortCopies(shortAfter);
        workload(true, 'W', 24, 5);
        DBM_TestShortCopies(-1);
        if (HasFatalFailure()) return;
        EXPECT_GT(mapped, 0u) << "the flushes' batches go through the mapping";
        expectAnsweredChangesAtEveryCut(true);
        if (HasFailure()) return;
        // The next round begins with the pool as formatted.
        writeFile(path, initial);
        fs::remove(journal);
    }
}

// One sync per pass: the redo log's alone, the pool files and the journal not synced until a
// checkpoint (none in this workload).
TEST_F(DurabilityTest, APassIsOneSyncOfTheRedoLog) {
    workload(true, ' ');
    if (HasFatalFailure()) return;
    int logSyncs = 0, others = 0;
    for (const DbmIoEvent &e : log)
        if (e.kind == 'S') (e.path == redo ? logSyncs : others) += 1;
    EXPECT_EQ(logSyncs, 40);
    EXPECT_EQ(others, 0);
}

// A group's end logs its journal entries in the same append as its blocks, ahead of them, and
// writes the journal only once that append is made; a kill at each write of the group's ends
// and a power cut at each sync leave the journal and the pool as the log has them.
TEST_F(DurabilityTest, AGroupsJournalEntriesGoWithItsBlocksAndReachTheJournalAfterThem) {
    DBM_TestRecordIo(&log);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
    uint32_t next = 1;
    for (int pass = 0; pass < 12; ++pass) {
        ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
        for (int i = 0; i <= pass % 3; ++i, ++next) {
            const uint32_t len = 30 + (next * 331) % 2500;
            Bytes k = be4(next), d = dataOf(next, len);
            DbmDatum kd{4, k.data()}, dd{len, d.data()};
            ASSERT_EQ(DBM_Insert("LIB", RECS, &kd, &dd), 0);
            changes.push_back({false, next, (len << 16) | next, 0});
        }
        ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
        ASSERT_EQ(DBM_SyncChanges(), 0);
        for (Change &c : changes)
            if (c.answeredAt == 0) c.answeredAt = log.size();
    }
    DBM_TestRecordIo(nullptr);
    DBM_CloseAll();

    // Every journal write follows the log append that holds its record, with no other write
    // between; that append logs the group's blocks behind the entry.
    int journalWrites = 0, aloneInAppend = 0, growths = 0;
    Bytes logged; // the journal as its records in the log rebuild it
    for (size_t i = 0; i < log.size(); ++i) {
        const DbmIoEvent &e = log[i];
        if (e.kind == 'W' && e.path == redo && e.bytes.size() >= 26 && e.bytes[0] == 'R') {
            int journalRecs = 0, blockRecs = 0;
            eachRecord(e.bytes, [&](const uint8_t *r, size_t n) {
                if (r[3] == 'J') {
                    ++journalRecs;
                    EXPECT_EQ(blockRecs, 0) << "a journal record behind the blocks it comes before";
                    putJournalRecord(logged, r, n);
                }
                blockRecs += r[3] == 'P';
                growths += r[2] == 'X';
            });
            if (journalRecs == 0) continue;
            aloneInAppend += blockRecs == 0;
            ASSERT_LT(i + 1, log.size());
            const DbmIoEvent &j = log[i + 1];
            EXPECT_EQ(j.path, journal) << "the journal's write right behind its record's append";
        }
        if (e.kind == 'W' && e.path == journal) {
            ++journalWrites;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(log[i - 1].path, redo) << "journal write " << journalWrites << " without its record just before";
        }
    }
    EXPECT_GE(journalWrites, 12);
    // The journal's mark comes before the pool's first block, and a growth inside a group takes
    // the entries so far ahead of it; every other group's entries share the append of its blocks.
    EXPECT_LE(aloneInAppend, 1 + growths) << "journal records appended by themselves";
    EXPECT_GT(journalWrites, 1 + growths);
    const Bytes onDisk = readFile(journal);
    // The close writes the last outcome after the log is gone.
    EXPECT_TRUE(journalHolds(onDisk, logged)) << "the journal differs from its records in the log";

    // A kill after every event and a power cut at every sync keep each answered change.
    expectAnsweredChangesAtEveryCut(true);
}

// A journal write that fails after its record reached the log (a full disk) leaves the group's
// change standing: the log's sync covers it, and the write is made again before the journal's
// next entry, so that the journal ends as its records in the log have it. Also where that next
// entry is one before which the journal's end is read off the file again (every 256 entries):
// the end read must count the held write, or the journal is taken for one that others write
// to and the next entry logged at a wrong place.
TEST_F(DurabilityTest, AJournalWriteThatFailsBehindItsRecordIsMadeBeforeTheNextEntry) {
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
    DbmPool *pool = DBM_FindPool("LIB");
    ASSERT_NE(pool, nullptr);
    uint32_t key = 1;
    std::vector<uint32_t> stored;
    auto group = [&] {
        ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
        Bytes k = be4(key), d = dataOf(key, 200);
        DbmDatum kd{4, k.data()}, dd{200, d.data()};
        ASSERT_EQ(DBM_Insert("LIB", RECS, &kd, &dd), 0);
        stored.push_back(key++);
    };
    group();
    ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
    ASSERT_EQ(DBM_SyncChanges(), 0);
    // The journal's descriptor, found by its name, made to fail every write for a while.
    int fd = -1;
    eachDescriptor([&](int d, const std::string &on) {
        if (on == journal) fd = d;
    });
    ASSERT_GE(fd, 0);
    for (const bool beforeRefresh : {false, true}) {
        SCOPED_TRACE(beforeRefresh ? "the next entry reads the journal's end" : "a plain next entry");
        while (beforeRefresh && pool->journalSince < 255) {
            group();
            ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
        }
        if (beforeRefresh) ASSERT_EQ(pool->journalSince, 255);
        ASSERT_EQ(DBM_SyncChanges(), 0);
        const int saved = ::dup(fd), full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        const auto journalBefore = fs::file_size(journal);
        ASSERT_EQ(::dup2(full, fd), fd);
        group();
        const int ended = DBM_GroupEnd("LIB");
        ::dup2(saved, fd);
        ::close(saved);
        ::close(full);
        EXPECT_EQ(ended, 0) << "the change stands: its entry is in the log";
        EXPECT_EQ(fs::file_size(journal), journalBefore) << "the journal's write was to fail";
        ASSERT_EQ(DBM_SyncChanges(), 0);
        // The next entry writes the held one first, then its own: the journal holds both, in order.
        group();
        ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
        ASSERT_EQ(DBM_SyncChanges(), 0);
        EXPECT_NE(pool->journalShared, 'S') << "the journal's end read without the held write";
        Bytes logged;
        eachRecord(readFile(redo), [&](const uint8_t *r, size_t n) {
            if (r[3] == 'J') putJournalRecord(logged, r, n);
        });
        const Bytes onDisk = readFile(journal);
        EXPECT_GT(onDisk.size(), journalBefore);
        EXPECT_TRUE(journalHolds(onDisk, logged)) << "the journal differs from its records in the log";
    }
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'R', ' '), 0);
    for (uint32_t k : stored)
        EXPECT_TRUE(holds({false, k, (200u << 16) | k, 0})) << "record " << k;
}

// The log's records between two syncs are each written once, never over zeros written just
// before them; the sync after them writes zeros ahead of its records, so that the next pass's
// records land in blocks the file already has and its sync grows nothing. The file holds the
// bytes recorded.
TEST_F(DurabilityTest, TheLogIsWrittenOnceBetweenSyncsAndGrownAheadAtTheSync) {
    DBM_TestRecordIo(&log);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    const std::string data(100, 'r');
    uint32_t id = 1;
    auto pass = [&](int records) {
        for (int i = 0; i < records; ++i, ++id) {
            uint8_t k[4];
            MEM_PutFW(k, static_cast<int32_t>(id));
            DbmDatum kd{4, k}, d{static_cast<uint32_t>(data.size()), (uint8_t *)data.data()};
            ASSERT_EQ(DBM_Load("LIB", RECS, &kd, &d), 0);
        }
        ASSERT_EQ(DBM_SyncChanges(), 0);
        // The zeros written ahead as the sync began are no change of their own: the next pass
        // without a change has nothing to sync.
        EXPECT_FALSE(DBM_Unsynced()) << "the sync's own zeros left the log to be synced again";
    };
    pass(600);
    if (HasFatalFailure()) return;
    const size_t firstPass = log.size();
    pass(3);
    if (HasFatalFailure()) return;
    DBM_TestRecordIo(nullptr);

    int64_t end = 0, written = 0, size = 0, sizeAtSync = -1;
    std::vector<std::pair<int64_t, int64_t>> ranges; // written since the last sync
    int syncs = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        const DbmIoEvent &e = log[i];
        if (e.path != redo) continue;
        if (e.kind == 'T') size = e.offset;
        if (e.kind == 'W') {
            const int64_t to = e.offset + static_cast<int64_t>(e.bytes.size());
            for (const auto &[from, upTo] : ranges)
                EXPECT_TRUE(to <= from || e.offset >= upTo)
                    << "log bytes " << e.offset << "-" << to << " written twice before a sync";
            ranges.emplace_back(e.offset, to);
            size = std::max(size, to);
            if (e.bytes.size() >= 2 && e.bytes[0] == 'R' && e.bytes[1] == 'L') end = std::max(end, to), written += to - e.offset;
            if (i > firstPass) EXPECT_LE(to, sizeAtSync) << "the second pass grew the log";
        }
        if (e.kind != 'S') continue;
        ++syncs;
        ranges.clear();
        if (i < firstPass) {
            EXPECT_GT(size, end) << "no zeros ahead of the records at the sync";
            sizeAtSync = size;
        }
    }
    EXPECT_EQ(syncs, 2);
    EXPECT_GT(written, 100 * 600) << "the records of the load";
    // The file holds what the recorder was told: the records, written in pieces from the
    // blocks' images, are the bytes the recorder took as one run.
    std::map<std::string, Bytes> files;
    for (const DbmIoEvent &e : log)
        if (e.path == redo && (e.kind == 'T' || (e.kind == 'W' && !e.bytes.empty()))) applyIo(files, e);
    EXPECT_TRUE(readFile(redo) == files[redo]) << "the log on disk differs from the writes recorded";
}

// A journal outside the pool's folder is not written through the redo log (which names no file
// elsewhere): each pass syncs it beside the log, and a power cut at every sync keeps every
// answered change.
TEST_F(DurabilityTest, AJournalElsewhereIsSyncedBesideTheRedoLog) {
    fs::create_directories(dir + "/elsewhere");
    journal = dir + "/elsewhere/lib.jnl";
    workload(true, ' ');
    if (HasFatalFailure()) return;
    int logSyncs = 0, journalSyncs = 0, logJournalRecords = 0;
    for (const DbmIoEvent &e : log) {
        if (e.kind == 'S') logSyncs += e.path == redo, journalSyncs += e.path == journal;
        // A record of the journal carries its name: the log holds none.
        if (e.kind == 'W' && e.path == redo && e.bytes.size() > 3 && e.bytes[3] == 'J') ++logJournalRecords;
    }
    EXPECT_EQ(logSyncs, 40);
    EXPECT_EQ(journalSyncs, 40);
    EXPECT_EQ(logJournalRecords, 0);
    expectAnsweredChangesAtEveryCut();
}

// Checkpoints every few kB: a power cut at every sync (between checkpoints, and inside one:
// the pool files synced and the log not yet emptied, or emptied) and a kill at every write
// leave every answered change on the disk, the files redone from the log at the open.
TEST_F(DurabilityTest, CutsBetweenAndInsideCheckpointsKeepEveryAnsweredChange) {
    DBM_SetRedo(true, 24 * 1024);
    workload(true, ' ', 30, 5, true);
    if (HasFatalFailure()) return;
    int checkpoints = 0;
    // A checkpoint begins the log again at its start.
    for (const DbmIoEvent &e : log) checkpoints += e.kind == 'W' && e.path == redo && e.offset == 0;
    EXPECT_GT(checkpoints, 3);
    expectAnsweredChangesAtEveryCut(true);
}

// The log is written over in place: grown ahead of its records with written zeros and begun
// again at its start after each checkpoint, so that a sync of a pass finds every byte it
// writes already in the file (its data alone to write, not the file's size). Only a few
// syncs after a growth and none after the first checkpoint see the file larger than at the
// sync before. A power cut at every sync and at every write, with the log's writes since its
// last sync on the disk or not (over older records of the log), and a kill at every write
// keep every answered change.
TEST_F(DurabilityTest, TheLogIsWrittenOverInPlaceAndEveryCutKeepsTheAnsweredChanges) {
    constexpr int64_t CHECKPOINT = 96 * 1024;
    DBM_SetRedo(true, CHECKPOINT);
    workload(true, ' ', 40, 5, true);
    if (HasFatalFailure()) return;
    int64_t size = 0, sizeAtSync = 0;
    int syncs = 0, grewAtSync = 0, grewAfterCheckpoint = 0, checkpoints = 0;
    for (const DbmIoEvent &e : log) {
        if (e.path != redo) continue;
        if (e.kind == 'T') size = 0;
        if (e.kind == 'W') {
            checkpoints += e.offset == 0 && size > 0;
            size = std::max(size, e.offset + static_cast<int64_t>(e.bytes.size()));
        }
        if (e.kind != 'S') continue;
        ++syncs;
        if (size > sizeAtSync) ++grewAtSync, grewAfterCheckpoint += checkpoints > 0;
        sizeAtSync = size;
    }
    EXPECT_GE(syncs, 40);
    EXPECT_GT(checkpoints, 2);
    EXPECT_LE(grewAtSync, 3) << "of " << syncs << " syncs, " << checkpoints << " checkpoints";
    EXPECT_EQ(grewAfterCheckpoint, 0);
    EXPECT_LE(size, CHECKPOINT + 4096 + 16 * 2100) << "grown past a checkpoint's size";
    for (bool logAhead : {false, true}) {
        SCOPED_TRACE(logAhead ? "the log's writes ahead of its syncs" : "the log as synced");
        expectAnsweredChangesAtEveryCut(!logAhead, logAhead);
        if (HasFailure()) return;
    }
}

// A block written again since the checkpoint is logged as the range of bytes that changed, its
// first write since the checkpoint whole: the records of pool blocks take under half of the
// blocks written. Rebuilt at every sync of the log as a power cut leaves the files, with every
// block that the synced records name filled with bytes it never held (whatever of its writes since
// the checkpoint reached the disk, torn or not yet synced), the open redoes each such block
// whole: the pool is sound and holds every answered change. So too when the log keeps the
// images of 3 blocks alone, and most blocks written again are logged whole.
TEST_F(DurabilityTest, ABlockWrittenAgainLogsWhatChangedAndItsRecordsRedoItWhole) {
    for (uint32_t kept : {0u, 3u}) {
        SCOPED_TRACE("images kept: " + std::to_string(kept));
        log.clear();
        changes.clear();
        writeFile(path, initial);
        fs::remove(journal);
        DBM_SetRedo(true, 64 * 1024);
        DBM_TestRedoKeptBlocks(kept);
        workload(true, ' ', 40, 5, true);
        DBM_TestRedoKeptBlocks(0);
        if (HasFatalFailure()) return;
        redoneWithScrambledBlocks(kept == 0);
        if (HasFailure()) return;
    }
}

void DurabilityTest::redoneWithScrambledBlocks(bool fewBytes) {
    size_t blockWrites = 0, poolRecordBytes = 0, partRecords = 0, checkpoints = 0;
    for (const DbmIoEvent &e : log) {
        if (e.kind == 'W' && e.path == path) blockWrites += e.bytes.size() / DBM_BLOCK_SIZE;
        if (e.kind != 'W' || e.path != redo) continue;
        checkpoints += e.offset == 0;
        // The records of the append: "RL", kind, target, epoch, index or name's length,
        // offset, length, name, bytes, check.
        for (size_t at = 0; at + 26 <= e.bytes.size() && e.bytes[at] == 'R';) {
            const uint8_t *r = e.bytes.data() + at;
            const size_t name = r[3] == 'J' ? (r[8] << 8 | r[9]) : 0;
            const size_t n = static_cast<size_t>(MEM_GetFW(r + 18));
            if (r[3] == 'P' && r[2] == 'W') poolRecordBytes += 26 + n, partRecords += n < DBM_BLOCK_SIZE;
            at += 26 + name + n;
        }
    }
    EXPECT_GT(checkpoints, 3u);
    EXPECT_GT(partRecords, 0u);
    if (fewBytes)
        EXPECT_LT(poolRecordBytes * 2, blockWrites * DBM_BLOCK_SIZE)
            << poolRecordBytes << " bytes of records for " << blockWrites << " block writes";
    else
        EXPECT_GT(poolRecordBytes * 2, blockWrites * DBM_BLOCK_SIZE)
            << poolRecordBytes << " bytes of records for " << blockWrites << " block writes";

    int checked = 0, scrambled = 0;
    for (size_t cut = 1; cut <= log.size(); ++cut) {
        if (log[cut - 1].kind != 'S' || log[cut - 1].path != redo) continue;
        SCOPED_TRACE("power cut after the log's sync at event " + std::to_string(cut));
        rebuild(cut, true, dir + "/cut");
        // The pool's blocks written since its last sync (a checkpoint) and before this one of
        // the log, whose records the log holds.
        size_t from = 0;
        for (size_t i = 0; i < cut; ++i)
            if (log[i].kind == 'S' && log[i].path == path) from = i + 1;
        Bytes pool = readFile(dir + "/cut/lib");
        for (size_t i = from; i < cut; ++i) {
            const DbmIoEvent &e = log[i];
            if (e.kind != 'W' || e.path != path || e.bytes.empty()) continue;
            const size_t end = static_cast<size_t>(e.offset) + e.bytes.size();
            if (pool.size() < end) pool.resize(end, 0);
            std::memset(pool.data() + e.offset, 0xA5, e.bytes.size());
            ++scrambled;
        }
        writeFile(dir + "/cut/lib", pool);
        openRebuilt(dir + "/cut");
        if (HasFatalFailure()) return;
        for (const Change &c : changes)
            if (c.answeredAt != 0 && c.answeredAt <= cut) {
                EXPECT_TRUE(holds(c)) << (c.list ? "list " : "record ") << c.key << ": answered, then lost";
                ++checked;
            }
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        if (HasFailure()) return;
    }
    EXPECT_GT(scrambled, 100);
    std::printf(
        "%zu bytes of pool records for %zu block writes; %d block writes scrambled, %d answered "
        "changes found on the disk\n",
        poolRecordBytes, blockWrites, scrambled, checked);
}

// Replay brings every block back as last logged, whether its record is whole or the range that
// changed, across checkpoints, with the kept images given up as others come (3 kept) or not:
// after a kill at every write (the files as written, the log's last append perhaps ahead of
// them) and after a power cut at every sync of the log (the pool's writes since its last sync
// overwritten with bytes they never held). A kill inside each append of the log, cut short at
// each of its pages, leaves every block as before that append or as it logged it, never a mix.
// In write-through mode with groups and small rings, and in write-back mode.
TEST_F(DurabilityTest, EveryCutRedoesEachBlockAsLastLogged) {
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", DATA, 'D', 8, 0, 'F', 32767, ' '), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    initial = readFile(path);
    struct Case {
        char cache;
        uint32_t kept;
    };
    for (const Case c : {Case{'G', 3}, Case{'W', 0}}) {
        SCOPED_TRACE(std::string("cache '") + c.cache + "', images kept " + std::to_string(c.kept));
        writeFile(path, initial);
        fs::remove(journal);
        log.clear();
        DBM_SetRedo(true, 24 * 1024);
        DBM_TestRedoKeptBlocks(c.kept);
        DBM_TestRecordIo(&log);
        mixedLoad(c.cache, 30, 77 + c.kept);
        DBM_TestRecordIo(nullptr);
        DBM_TestRedoKeptBlocks(0);
        DBM_CloseAll();
        if (HasFatalFailure()) return;
        int checkpoints = 0, parts = 0, kills = 0, powerCuts = 0, torn = 0;
        for (const DbmIoEvent &e : log)
            if (e.kind == 'W' && e.path == redo && e.bytes.size() > 26 && e.bytes[0] == 'R') {
                checkpoints += e.offset == 0;
                eachRecord(e.bytes, [&](const uint8_t *r, size_t n) {
                    parts += r[3] == 'P' && n < DBM_BLOCK_SIZE;
                });
            }
        EXPECT_GT(checkpoints, 3);
        EXPECT_GT(parts, 20) << "records of the ranges that changed";
        for (size_t cut = 1; cut <= log.size(); ++cut) {
            const DbmIoEvent &e = log[cut - 1];
            if (e.kind != 'S') {
                SCOPED_TRACE("kill after event " + std::to_string(cut) + " of " +
                             std::to_string(log.size()));
                rebuild(cut, false, dir + "/cut");
                expectRedoneAsLogged(dir + "/cut", cut);
                ++kills;
                if (e.path == redo && e.bytes.size() > 26 && e.bytes[0] == 'R')
                    for (size_t kept = 4096 - e.offset % 4096; kept < e.bytes.size();
                         kept += 4096) {
                        SCOPED_TRACE("the append cut short after " + std::to_string(kept) +
                                     " bytes");
                        expectTornAppendRedoneWhole(dir + "/cut", cut - 1, kept);
                        ++torn;
                        if (HasFailure()) return;
                    }
            } else if (e.path == redo) {
                SCOPED_TRACE("power cut after the log's sync at event " + std::to_string(cut));
                rebuild(cut, true, dir + "/cut");
                size_t from = 0;
                for (size_t i = 0; i < cut; ++i)
                    if (log[i].kind == 'S' && log[i].path == path) from = i + 1;
                // The blocks the log names since then; the others written since (a growth's
                // zeros) read as zeros or as before.
                std::set<int64_t> named;
                for (size_t i = from; i < cut; ++i) {
                    const DbmIoEvent &r = log[i];
                    if (r.kind != 'W' || r.path != redo) continue;
                    eachRecord(r.bytes, [&](const uint8_t *rec, size_t) {
                        if (rec[2] == 'W' && rec[3] == 'P')
                            named.insert(MEM_GetFW(rec + 14) / DBM_BLOCK_SIZE);
                    });
                }
                Bytes pool = readFile(dir + "/cut/lib");
                for (size_t i = from; i < cut; ++i) {
                    const DbmIoEvent &w = log[i];
                    if (w.kind != 'W' || w.path != path) continue;
                    for (int64_t b = w.offset / DBM_BLOCK_SIZE;
                         b * DBM_BLOCK_SIZE < w.offset + static_cast<int64_t>(w.bytes.size());
                         ++b) {
                        if (!named.count(b)) continue;
                        if (pool.size() < static_cast<size_t>(b + 1) * DBM_BLOCK_SIZE)
                            pool.resize(static_cast<size_t>(b + 1) * DBM_BLOCK_SIZE, 0);
                        std::memset(pool.data() + b * DBM_BLOCK_SIZE, 0xA5, DBM_BLOCK_SIZE);
                    }
                }
                writeFile(dir + "/cut/lib", pool);
                expectRedoneAsLogged(dir + "/cut", cut);
                ++powerCuts;
            }
            if (HasFailure()) return;
        }
        std::printf(
            "cache '%c', %u kept: %d checkpoints, %d kills, %d power cuts and %d appends cut short "
            "redone as logged\n",
            c.cache, c.kept, checkpoints, kills, powerCuts, torn);
    }
}

// The sync of each pass waits for the disk on a thread of its own while the next pass changes
// the pool: what that pass wrote is not taken as synced by the sync that ran beside it.
TEST_F(DurabilityTest, ASyncBesideTheNextChangesCoversOnlyWhatCameBeforeIt) {
    workload(true, ' ', 40, 5, false, true);
    if (HasFatalFailure()) return;
    expectAnsweredChangesAtEveryCut();
}

// The descriptors of this process open on the file at path: on it as it is (live), and on
// the file it was before it was removed or replaced (gone).
struct OpenOn {
    int live = 0, gone = 0;
};
OpenOn openOn(const std::string &file) {
    OpenOn n;
    eachDescriptor([&](int, const std::string &on) {
        if (on == file) ++n.live;
        else if (on == file + " (deleted)") ++n.gone;
    });
    return n;
}

// The redo log's syncs take one descriptor that the log keeps from its first sync until it
// closes, not one made and closed per pass. A log closed while a sync that lists it is out
// leaves that descriptor to the sync; the log opened after it (which may get the closed
// one's number) gets one of its own, and each sync syncs its own log.
TEST_F(DurabilityTest, TheRedoLogKeepsOneDescriptorForItsSyncsUntilItClosesAndTheyEnd) {
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    uint32_t id = 1;
    auto change = [&] {
        Bytes k = be4(id), d = dataOf(id, 60);
        ++id;
        DbmDatum kd{4, k.data()}, dd{60, d.data()};
        ASSERT_EQ(DBM_Insert("LIB", RECS, &kd, &dd), 0);
    };
    const OpenOn before = openOn(redo);
    EXPECT_EQ(before.live, 1) << "the log's own";
    for (int pass = 0; pass < 20; ++pass) {
        change();
        ASSERT_EQ(DBM_SyncChanges(), 0);
        const OpenOn now = openOn(redo);
        EXPECT_EQ(now.live, 2) << "pass " << pass << ": the log's and its syncs'";
        EXPECT_EQ(now.gone, 0);
    }

    // Closed with a sync out: the sync's descriptor outlives the log.
    change();
    DbmSyncPlan *first = DBM_SyncStart();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    EXPECT_EQ(openOn(redo).live, 0);
    EXPECT_EQ(openOn(redo).gone, 1) << "the removed log, for the sync still out";

    // Opened again with the first sync still out: the new log's sync has its own descriptor.
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    change();
    DbmSyncPlan *second = DBM_SyncStart();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(openOn(redo).live, 2) << "the new log's and its sync's";
    EXPECT_EQ(openOn(redo).gone, 1);
    DBM_SyncRun(first);
    DBM_SyncRun(second);
    EXPECT_EQ(DBM_SyncFinish(first), 0);
    EXPECT_EQ(openOn(redo).gone, 0) << "given up with the last sync that listed it";
    EXPECT_EQ(DBM_SyncFinish(second), 0);
    EXPECT_EQ(openOn(redo).live, 2) << "kept for the next pass";

    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    EXPECT_EQ(openOn(redo).live + openOn(redo).gone, 0) << "closed with the log";
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    for (uint32_t k = 1; k < id; ++k) {
        Bytes key = be4(k), buf(200);
        DbmDatum kd{4, key.data()}, rd{static_cast<uint32_t>(buf.size()), buf.data()};
        EXPECT_EQ(DBM_Read("LIB", RECS, &kd, &rd, nullptr), 0) << "record " << k;
    }
}

// The same workload without the group commit: a power cut at its end loses changes that were
// answered (so the test above would see a missing sync).
TEST_F(DurabilityTest, WithoutTheSyncsAnsweredChangesAreLost) {
    workload(false, ' ');
    if (HasFatalFailure()) return;
    rebuild(log.size(), true, dir + "/cut");
    openRebuilt(dir + "/cut");
    if (HasFatalFailure()) return;
    int lost = 0;
    for (const Change &c : changes) lost += holds(c) ? 0 : 1;
    EXPECT_GT(lost, 0);
}

// A kill at every block write of the flushes of a pool that writes back, for a crafted
// change: records whose chains grow, so that a chain's existing item, changed first, comes to
// name an item in a block taken after it. The files rebuilt with the writes before the cut
// are sound after the repair, with no item named that is not on the disk (a data block
// reaches the disk only after the blocks holding the new items it names), and each record
// reads as its old or its new value.
TEST_F(DurabilityTest, AKillAtEveryWriteOfAFlushLeavesNoItemNamedThatIsNotOnDisk) {
    constexpr uint32_t N = 24;
    auto put = [](uint32_t id, uint32_t seed, uint32_t len, bool update) {
        Bytes k = be4(id), d = dataOf(seed, len);
        DbmDatum kd{4, k.data()}, dd{len, d.data()};
        return update ? DBM_Update("LIB", RECS, &kd, &dd) : DBM_Insert("LIB", RECS, &kd, &dd);
    };
    auto oldLen = [](uint32_t id) { return 900 + id * 37; };
    auto newLen = [](uint32_t id) { return 5200 + id * 53; };
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    for (uint32_t id = 1; id <= N; ++id) ASSERT_EQ(put(id, id, oldLen(id), false), 0);
    ASSERT_EQ(DBM_SyncChanges(), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    initial = readFile(path);
    mappedBefore = DBM_TestMappedWrites();
    DBM_TestRecordIo(&log);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    for (uint32_t id = 1; id <= N; ++id) ASSERT_EQ(put(id, id + 100, newLen(id), true), 0);
    ASSERT_EQ(DBM_SyncChanges(), 0);
    DBM_TestRecordIo(nullptr);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // The rule itself over the recorded sequence.
    const int named = namedItemsOnDisk();
    EXPECT_GT(named, 0) << "the change names items of other blocks";

    int cuts = 0, updated = 0;
    for (size_t cut = 1; cut <= log.size(); ++cut) {
        if (log[cut - 1].kind != 'W' || log[cut - 1].path != path) continue;
        SCOPED_TRACE("kill after event " + std::to_string(cut) + " of " + std::to_string(log.size()));
        rebuild(cut, false, dir + "/cut");
        // The repair releases the items written ahead of their names: none is left.
        openRebuilt(dir + "/cut");
        if (HasFatalFailure()) return;
        for (uint32_t id = 1; id <= N; ++id) {
            Bytes k = be4(id), buf(40000);
            DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(buf.size()), buf.data()};
            ASSERT_EQ(DBM_Read("LIB", RECS, &kd, &dd, nullptr), 0) << "record " << id;
            const Bytes got(buf.begin(), buf.begin() + dd.length);
            const bool isNew = got == dataOf(id + 100, newLen(id));
            EXPECT_TRUE(isNew || got == dataOf(id, oldLen(id))) << "record " << id << " torn";
            updated += isNew ? 1 : 0;
        }
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        ++cuts;
        if (HasFailure()) return;
    }
    std::printf("%d kills, each repaired sound without orphan items, %d records found updated\n",
                cuts, updated);
    EXPECT_GT(DBM_TestMappedWrites() - mappedBefore, 0u) << "the flush wrote through the mapping";
    EXPECT_GT(cuts, 20);
}

// A load larger than the rings (256 slots each, large enough to write evicted blocks in
// runs), committed in two passes, each larger than the data ring: records of one piece and of
// chains across blocks, so that a block of a run names items of blocks written in the same
// run. Cut after every write of the runs of the second pass (a kill, also between the blocks
// of one run) and at every sync (a power cut), the repaired pool is sound, holds every
// answered record and reads each other record whole or not at all.
TEST_F(DurabilityTest, AKillInsideARunOfEvictedBlocksLeavesEachRecordWholeOrAbsent) {
    ASSERT_EQ(DBM_SetRingSlots(256, 256), 0);
    struct Reset {
        ~Reset() { DBM_SetRingSlots(0, 0); }
    } reset;
    // With the redo log, and without it, where the pool's writes themselves keep the order.
    for (bool logged : {true, false}) {
        SCOPED_TRACE(logged ? "redo log on" : "redo log off");
        DBM_SetRedo(logged, 0);
        log.clear();
        changes.clear();
        writeFile(path, initial);
        fs::remove(journal);
        evictedRuns();
        if (HasFailure()) return;
    }
}

void DurabilityTest::evictedRuns() {
    DBM_TestRecordIo(&log);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
    uint32_t next = 1;
    std::vector<std::pair<size_t, size_t>> passes; // the events of each pass before its sync
    for (int pass = 0; pass < 2; ++pass) {
        const size_t first = changes.size(), passFrom = log.size();
        for (int i = 0; i < 450; ++i, ++next) {
            const uint32_t len = next % 4 == 0 ? 2500 + (next * 131) % 2500 : 300 + (next * 577) % 900;
            Bytes k = be4(next), d = dataOf(next, len);
            DbmDatum kd{4, k.data()}, dd{len, d.data()};
            ASSERT_EQ(DBM_Insert("LIB", RECS, &kd, &dd), 0);
            changes.push_back({false, next, (len << 16) | next, 0});
        }
        passes.push_back({passFrom, log.size()});
        ASSERT_EQ(DBM_SyncChanges(), 0);
        for (size_t i = first; i < changes.size(); ++i) changes[i].answeredAt = log.size();
    }
    DBM_TestRecordIo(nullptr);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // Runs of evicted blocks: while a pass runs (its sync's flush aside), pool blocks written
    // several after one append to the redo log.
    size_t longest = 0, inRun = 0, evicted = 0;
    for (auto [from, to] : passes)
        for (size_t i = from; i < to; ++i) {
            const DbmIoEvent &e = log[i];
            if (e.path == redo && e.kind == 'W') inRun = 0;
            if (e.path != path || e.kind != 'W' || e.bytes.size() != DBM_BLOCK_SIZE) continue;
            ++evicted;
            longest = std::max(longest, ++inRun);
        }
    EXPECT_GE(longest, 8u) << "evicted blocks go in runs";
    EXPECT_GT(namedItemsOnDisk(), 0) << "blocks of the load name items of other blocks";
    EXPECT_GT(evicted, 256u);

    // Cut after every write of the runs evicted while the last pass ran (after an append to
    // the redo log and after each block of its run), and at every sync.
    std::vector<size_t> cuts;
    for (size_t i = passes.back().first; i < passes.back().second; ++i)
        if ((log[i].path == path || log[i].path == redo) && log[i].kind == 'W' &&
            log[i].bytes.size() >= DBM_BLOCK_SIZE)
            cuts.push_back(i + 1);
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].kind == 'S') cuts.push_back(i + 1);
    int whole = 0;
    for (size_t cut : cuts) {
        for (bool power : {false, true}) {
            if (power && log[cut - 1].kind != 'S') continue;
            SCOPED_TRACE(std::string(power ? "power cut" : "kill") + " after event " +
                         std::to_string(cut) + " of " + std::to_string(log.size()));
            rebuild(cut, power, dir + "/cut");
            int stray = 0;
            openRebuilt(dir + "/cut", &stray);
            if (HasFatalFailure()) return;
            for (const Change &c : changes) {
                Bytes k = be4(c.key), buf(40000);
                DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(buf.size()), buf.data()};
                const int rc = DBM_Read("LIB", RECS, &kd, &dd, nullptr);
                if (c.answeredAt != 0 && c.answeredAt <= cut)
                    EXPECT_EQ(rc, 0) << "record " << c.key << ": answered, then lost";
                if (rc != 0) continue;
                const Bytes got(buf.begin(), buf.begin() + dd.length);
                EXPECT_EQ(got, dataOf(c.value & 0xFFFF, c.value >> 16)) << "record " << c.key << " torn";
                ++whole;
            }
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            if (HasFailure()) return;
        }
    }
    std::printf("%zu events cut, %zu blocks evicted (runs up to %zu), %d records read whole\n",
                cuts.size(), evicted, longest, whole);
}

} // namespace
