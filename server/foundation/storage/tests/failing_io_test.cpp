// Writes, syncs and reads of the pool files and the journal that fail while the process goes
// on: a change that fails is undone, so that the cache never holds a half change that a
// later flush or the close would write, and every error comes out of the public operation.
//
// The workload harness fails one write or sync at a time, each of a small workload (records
// with chains, id lists, index splits, commits) in both cache modes, then closes, reopens the
// pool as usual and finds it sound, without a leaked block, holding exactly the changes that
// reported success.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_check_structs.h"
#include "server/foundation/storage/dbm_internal.h"

namespace {

namespace fs = std::filesystem;

constexpr int RECS = 1;  // record file: 12 inline bytes, the rest in chains
constexpr int LISTS = 2; // id lists: 8 inline bytes, then runs
constexpr int WIDE = 3;  // data file of 184-byte entries: 11 to a leaf

using Bytes = std::vector<uint8_t>;

Bytes be4(uint32_t v) {
    Bytes k(4);
    MEM_PutFW(k.data(), static_cast<int32_t>(v));
    return k;
}

Bytes wideKey(uint32_t n) {
    Bytes k(100, 0);
    MEM_PutFW(k.data(), static_cast<int32_t>(n));
    for (size_t i = 4; i < k.size(); ++i) k[i] = static_cast<uint8_t>('a' + (n + i) % 26);
    return k;
}

Bytes bytesOf(uint32_t seed, size_t len) {
    Bytes d(len);
    for (size_t i = 0; i < len; ++i) d[i] = static_cast<uint8_t>(seed * 13 + i * 5 + 1);
    return d;
}

// Everything the pool holds: (file, key) -> data; a list as its raw items.
using Content = std::map<std::pair<int, Bytes>, Bytes>;

Content content() {
    Content c;
    for (int file : {RECS, LISTS, WIDE}) {
        DbmSelection sel;
        EXPECT_EQ(DBM_Select("LIB", file, &sel), 0);
        Bytes k(sel.index->indexLen, 0), buf(40000);
        DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
        DbmCursor cur{};
        DbmDatum d{static_cast<uint32_t>(buf.size()), buf.data()};
        DbmContinuation cont{};
        int rc = DBM_Set("LIB", file, &kd, &cur, &d, &cont);
        while (rc == 0 || rc == 2) {
            Bytes data(buf.begin(), buf.begin() + d.length);
            while (rc == 2) {
                d.length = static_cast<uint32_t>(buf.size());
                rc = DBM_Next("LIB", file, &d, &cont);
                EXPECT_GE(rc, 0);
                data.insert(data.end(), buf.begin(), buf.begin() + d.length);
            }
            c[{file, k}] = data;
            d.length = static_cast<uint32_t>(buf.size());
            rc = DBM_Get("LIB", file, &kd, &cur, &d, &cont);
        }
        EXPECT_EQ(rc, 3) << "scan of file " << file;
    }
    return c;
}

// The id list of a model entry: items of 4 bytes (repeat count 0, the id's low 3 bytes) in
// descending order.
Bytes listBytes(const std::set<uint32_t> &ids) {
    Bytes b;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        Bytes v = be4(*it);
        v[0] = 0;
        b.insert(b.end(), v.begin(), v.end());
    }
    return b;
}

// One step of the workload: a change (with what it leads to in the model) or a commit.
struct Step {
    enum Kind { PUT, DEL, ADD, REMOVE, WIDEPUT, COMMIT } kind;
    uint32_t key;
    uint32_t value; // data length, or the id
};

// Records that grow into chains, shrink and go; lists that leave their entries and lose
// ids again; keys of 100 bytes that split leaves and the root; a commit every few changes.
std::vector<Step> workload() {
    std::vector<Step> w;
    int since = 0;
    auto add = [&](Step s) {
        w.push_back(s);
        if (++since == 7) {
            w.push_back({Step::COMMIT, 0, 0});
            since = 0;
        }
    };
    for (uint32_t i = 1; i <= 8; ++i) add({Step::PUT, i, 20 + (i * 911) % 4300});
    for (uint32_t i = 1; i <= 26; ++i) add({Step::WIDEPUT, i * 7 % 29 + 1, 0});
    for (uint32_t i = 1; i <= 9; ++i) add({Step::ADD, 1 + i % 3, 1000 - i * 37});
    add({Step::PUT, 3, 6100});
    add({Step::PUT, 5, 40});
    add({Step::DEL, 2, 0});
    add({Step::REMOVE, 2, 1000 - 1 * 37});
    add({Step::REMOVE, 1, 1000 - 3 * 37});
    add({Step::PUT, 9, 2500});
    add({Step::DEL, 7, 0});
    for (uint32_t i = 30; i <= 35; ++i) add({Step::WIDEPUT, i, 0});
    w.push_back({Step::COMMIT, 0, 0});
    return w;
}

struct Model {
    Content want; // what every change that reported success leads to
    int failed = 0, commitsFailed = 0;
    std::map<uint32_t, std::set<uint32_t>> lists;
};

int run(const Step &s, Model *m) {
    Bytes k = s.kind == Step::WIDEPUT ? wideKey(s.key) : be4(s.key);
    DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
    int rc = 0;
    switch (s.kind) {
    case Step::COMMIT:
        rc = DBM_Commit("LIB");
        if (rc != 0) ++m->commitsFailed;
        return rc;
    case Step::PUT: {
        Bytes d = bytesOf(s.key * 31 + s.value, s.value);
        DbmDatum dd{s.value, d.data()};
        const bool present = m->want.count({RECS, k}) > 0;
        rc = present ? DBM_Update("LIB", RECS, &kd, &dd) : DBM_Insert("LIB", RECS, &kd, &dd);
        if (rc == 0) m->want[{RECS, k}] = d;
        break;
    }
    case Step::DEL:
        rc = DBM_Delete("LIB", RECS, &kd);
        if (rc == 0) m->want.erase({RECS, k});
        break;
    case Step::ADD:
    case Step::REMOVE: {
        Bytes v = be4(s.value);
        DbmDatum vd{4, v.data()};
        rc = s.kind == Step::ADD ? DBM_ListIns("LIB", LISTS, &kd, &vd)
                                 : DBM_ListDel("LIB", LISTS, &kd, &vd);
        if (rc == 0) {
            auto &ids = m->lists[s.key];
            if (s.kind == Step::ADD) ids.insert(s.value);
            else ids.erase(s.value);
            if (ids.empty()) m->want.erase({LISTS, k});
            else m->want[{LISTS, k}] = listBytes(ids);
        }
        break;
    }
    case Step::WIDEPUT: {
        Bytes d(84, static_cast<uint8_t>(s.key | 1));
        DbmDatum dd{84, d.data()};
        rc = DBM_Insert("LIB", WIDE, &kd, &dd);
        if (rc == 0) m->want[{WIDE, k}] = d;
        break;
    }
    }
    if (rc < 0) ++m->failed;
    return rc;
}

class FailingIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In memory where there is room: the workload syncs hundreds of times.
        char tmpl[64];
        std::snprintf(tmpl, sizeof tmpl, "%s/kvdbm-failing-XXXXXX",
                      fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        journal = dir + "/lib.save";
    }
    void TearDown() override {
        DBM_TestFailAt(-1);
        DBM_TestFailWrites(-1);
        DBM_TestFailReads(-1);
        DBM_TestFailJournal(-1);
        DBM_CloseAll();
        DBM_SetRedo(true, 0);
        fs::remove_all(dir);
    }
    // A new pool with the three files, closed.
    void format() {
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, 12, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LISTS, 'L', 4, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", WIDE, 'D', 100, 84, 'F', 0, 'F'), 0);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
    // The recovery after a failed sync, as RECOVER runs it: the open for update refuses the
    // pool; the save (the copy "base") is restored and the journal replayed onto it in mode
    // 'R', which clears the pool's recovery note.
    void recover() {
        EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), DBM_E_FAULTY);
        EXPECT_TRUE(fs::exists(path + ".recover"));
        // As RESTORE puts a save in place: the redo log of the pool it replaces goes.
        fs::remove(path + ".redo");
        fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'R', ' '), 0);
        ASSERT_EQ(DBM_Replay("LIB", journal.c_str(), 0, nullptr, nullptr), 0);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        EXPECT_FALSE(fs::exists(path + ".recover"));
    }
    // Closed, reopened for update as usual, and checked: sound, no block lost, no item
    // stray, LAST above every record id.
    void expectSound(const Content &want) {
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        EXPECT_EQ(rep.unreachable, 0) << "blocks that nothing reaches";
        EXPECT_EQ(rep.strayItems, 0) << "items that nothing names";
        const Content got = content();
        EXPECT_TRUE(got == want) << got.size() << " keys, expected " << want.size();
        for (const auto &[at, d] : want) {
            auto it = got.find(at);
            EXPECT_TRUE(it != got.end() && it->second == d)
                << "file " << at.first << " key " << MEM_GetFW(at.second.data())
                << (it == got.end() ? " missing" : " differs");
        }
        int32_t last = 0;
        ASSERT_EQ(DBM_LastId("LIB", RECS, &last), 0);
        for (const auto &[at, data] : got)
            if (at.first == RECS) EXPECT_GE(last, MEM_GetFW(at.second.data()));
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
    std::string dir, path, journal;
};

class FailingIoModeTest : public FailingIoTest, public ::testing::WithParamInterface<char> {};

TEST_P(FailingIoModeTest, EveryWriteAndSyncOfAWorkloadFailsInTurn) {
    const char cache = GetParam();
    const std::vector<Step> steps = workload();
    format();
    if (HasFatalFailure()) return;
    fs::copy_file(path, dir + "/base");

    // A clean run counts the writes and syncs, from the open to the close.
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache), 0);
    ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
    Model clean;
    DBM_TestFailAt(0);
    for (const Step &s : steps) ASSERT_EQ(run(s, &clean), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    const int32_t total = DBM_TestFailAt(-1);
    ASSERT_GT(total, 50);
    expectSound(clean.want);
    std::printf("cache '%c': %d writes and syncs\n", cache, total);

    int failedChanges = 0, failedCommits = 0, failedCloses = 0, repaired = 0, lostSyncs = 0;
    for (int32_t n = 1; n <= total; ++n) {
        SCOPED_TRACE("cache '" + std::string(1, cache) + "', write or sync " + std::to_string(n) +
                     " of " + std::to_string(total) + " fails");
        fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
        fs::remove(journal);
        fs::remove(path + ".redo");
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache), 0);
        ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
        Model m;
        DBM_TestFailAt(n);
        for (const Step &s : steps) run(s, &m);
        int rc = DBM_ClosePool("LIB");
        DBM_TestFailAt(-1);
        if (rc == DBM_E_FAULTY) {
            ++lostSyncs;
            recover();
        } else if (rc != 0) {
            ++failedCloses;
            // Blocks that could not be written keep the pool open for another try; a control
            // block that could not be written leaves the in-use mark (unless the torn write
            // of block 0 cleared it), and the repair mends the rest.
            if (DBM_FindPool("LIB") != nullptr) {
                ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            } else {
                int open = DBM_OpenPool("LIB", path.c_str(), 'U', ' ');
                if (open == DBM_E_INUSE) {
                    ++repaired;
                    open = DBM_OpenPool("LIB", path.c_str(), 'C', ' ');
                }
                ASSERT_EQ(open, 0);
                ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            }
        }
        failedChanges += m.failed;
        failedCommits += m.commitsFailed;
        expectSound(m.want);
        if (HasFailure()) return;
    }
    std::printf("cache '%c': %d changes, %d commits and %d closes failed, %d repairs, %d failed "
                "syncs recovered\n",
                cache, failedChanges, failedCommits, failedCloses, repaired, lostSyncs);
    EXPECT_GT(lostSyncs, 0);
    EXPECT_GT(failedChanges, 0);
    EXPECT_GT(failedCommits, 0);
}

// A read that fails part-way through a change: the change is undone, also where the cache
// keeps a block's image on disk instead of a copy (write-back), and nothing else is lost.
TEST_P(FailingIoModeTest, EveryReadOfAWorkloadFailsInTurn) {
    const char cache = GetParam();
    const std::vector<Step> steps = workload();
    format();
    if (HasFatalFailure()) return;
    fs::copy_file(path, dir + "/base");

    // Rings of three slots: most fetches read, and changed blocks are pushed out mid-change.
    auto open = [&] {
        DBM_SetRingSlots(3, 3);
        const int rc = DBM_OpenPool("LIB", path.c_str(), 'U', cache);
        DBM_SetRingSlots(0, 0);
        return rc;
    };
    constexpr int32_t kMany = 1 << 30;
    ASSERT_EQ(open(), 0);
    Model clean;
    DBM_TestFailReads(kMany);
    for (const Step &s : steps) ASSERT_EQ(run(s, &clean), 0);
    const int32_t total = kMany - DBM_TestFailReads(-1);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_GT(total, 20);
    expectSound(clean.want);

    int failedChanges = 0;
    for (int32_t n = 0; n < total; ++n) {
        SCOPED_TRACE("cache '" + std::string(1, cache) + "', read " + std::to_string(n + 1) +
                     " of " + std::to_string(total) + " fails");
        fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
        ASSERT_EQ(open(), 0);
        Model m;
        DBM_TestFailReads(n);
        for (const Step &s : steps) run(s, &m);
        DBM_TestFailReads(-1);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        failedChanges += m.failed;
        expectSound(m.want);
        if (HasFailure()) return;
    }
    EXPECT_GT(failedChanges, 0);
}

// ---- Each call site family: the error of the read or write comes out ----

int putRecord(uint32_t id, uint32_t len) {
    Bytes k = be4(id), d = bytesOf(id, len);
    DbmDatum kd{4, k.data()}, dd{len, d.data()};
    return DBM_Insert("LIB", RECS, &kd, &dd);
}

int readRecord(uint32_t id) {
    Bytes k = be4(id), buf(40000);
    DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(buf.size()), buf.data()};
    return DBM_Read("LIB", RECS, &kd, &dd, nullptr);
}

struct Case {
    const char *name;
    char cache;
    std::function<void()> setup; // on the new pool, then closed
    std::function<void()> warm;  // after the reopen, before the failure
    char seam;                   // 'R' reads, 'W' pool writes, 'J' journal writes, 'A' one write or sync
    int32_t allowed;             // reads or writes that still pass ('A': the one that fails)
    std::function<int()> op;
    int expect;
    std::function<void()> after; // more checks once the failure is off
};

TEST_F(FailingIoTest, EveryCallSiteFamilyReportsTheError) {
    // The syncs of a pool without a redo log (each commit syncs its journal and its files);
    // with the log, the failed syncs below.
    DBM_SetRedo(false, 0);
    DbmCursor cursor{};
    auto records = [] {
        ASSERT_EQ(putRecord(1, 300), 0); // 12 bytes inline, the rest in the hint block
        ASSERT_EQ(putRecord(2, 40), 0);
        ASSERT_EQ(putRecord(3, 5000), 0);
    };
    auto freeChain = [&] {
        records();
        Bytes k = be4(3);
        DbmDatum kd{4, k.data()};
        ASSERT_EQ(DBM_Delete("LIB", RECS, &kd), 0); // its blocks head the free chain
    };
    auto indexOnly = [] {
        int32_t n = 0;
        ASSERT_EQ(DBM_Count("LIB", RECS, &n), 0);
    };
    auto newId = [&] { // the index cached, and id 4 issued: its insert leaves the table alone
        indexOnly();
        int32_t id = 0;
        ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
        ASSERT_EQ(id, 4);
    };
    auto reopen = [&](char cache) {
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache), 0);
    };
    const Case cases[] = {
        {"the hint block a new chain's first part goes to", ' ', records, newId, 'R', 0,
         [] { return putRecord(4, 12 + 2021 + 67); }, DBM_E_READ, nullptr},
        {"the free chain's first block", ' ', freeChain, newId, 'R', 0,
         [] { return putRecord(4, 12 + 2021); }, DBM_E_READ, nullptr},
        {"an index block of a search", ' ', records, nullptr, 'R', 0,
         [] { return readRecord(1); }, DBM_E_READ, nullptr},
        {"the cursor block of a step", ' ', records,
         [&] {
             Bytes k = be4(1);
             DbmDatum kd{4, k.data()};
             ASSERT_EQ(DBM_Set("LIB", RECS, &kd, &cursor, nullptr, nullptr), 0);
             reopen(' ');
         },
         'R', 0,
         [&] {
             Bytes k(4);
             DbmDatum kd{4, k.data()};
             return DBM_Get("LIB", RECS, &kd, &cursor, nullptr, nullptr);
         },
         DBM_E_READ, nullptr},
        {"a data block of a chain", ' ', records, indexOnly, 'R', 0, [] { return readRecord(1); },
         DBM_E_READ, nullptr},
        {"counting", ' ', records, nullptr, 'R', 0,
         [] {
             int32_t n = 0;
             return DBM_Count("LIB", RECS, &n);
         },
         DBM_E_READ, nullptr},
        {"a stored block", ' ', records, indexOnly, 'W', 0, [] { return putRecord(5, 40); },
         DBM_E_WRITE, nullptr},
        {"a released block", ' ', records, indexOnly, 'W', 1,
         [] {
             Bytes k = be4(1);
             DbmDatum kd{4, k.data()};
             return DBM_Delete("LIB", RECS, &kd);
         },
         DBM_E_WRITE, nullptr},
        {"a table entry", ' ', records, nullptr, 'W', 0,
         [] {
             int32_t id = 0;
             return DBM_NewId("LIB", RECS, &id);
         },
         DBM_E_WRITE, nullptr},
        {"a changed block pushed out of the ring", 'W', records,
         [] {
             for (uint32_t id = 10; id < 24; ++id) ASSERT_EQ(putRecord(id, 12 + 2021), 0);
         },
         'W', 0, [] { return readRecord(1); }, DBM_E_WRITE, nullptr},
        {"the writes of a commit", 'W', records, [] { ASSERT_EQ(putRecord(6, 900), 0); }, 'W', 0,
         [] { return DBM_Commit("LIB"); }, DBM_E_WRITE, nullptr},
        {"the journal's sync at a commit", ' ', records, [] { ASSERT_EQ(putRecord(6, 900), 0); },
         'A', 1, [] { return DBM_Commit("LIB"); }, DBM_E_JWRITE, nullptr},
        {"the pool's sync at a commit", ' ', records, [] { ASSERT_EQ(putRecord(6, 900), 0); }, 'A',
         2, [] { return DBM_Commit("LIB"); }, DBM_E_WRITE, nullptr},
        {"the journal entry of a change", ' ', records, nullptr, 'J', 0,
         [] { return putRecord(7, 3000); }, DBM_E_JWRITE, nullptr},
        {"the journal entry that carries the last change's outcome", 'W', records,
         [] { ASSERT_EQ(putRecord(6, 900), 0); }, 'J', 0, [] { return putRecord(7, 3000); },
         DBM_E_JWRITE, nullptr},
        {"emptying a file", ' ', records, nullptr, 'W', 0, [] { return DBM_DeleteFile("LIB", RECS); },
         DBM_E_WRITE, nullptr},
        {"dropping a file", ' ', records, nullptr, 'W', 1, [] { return DBM_DropFile("LIB", WIDE); },
         DBM_E_WRITE, [] { EXPECT_EQ(DBM_FileInfo("LIB", WIDE, nullptr, nullptr, nullptr, nullptr), 0); }},
        {"creating a file", ' ', records, nullptr, 'W', 1,
         [] { return DBM_CreateFile("LIB", 4, 'D', 8, 20, 'F', 0, 'F'); }, DBM_E_WRITE,
         [] { EXPECT_EQ(DBM_FileInfo("LIB", 4, nullptr, nullptr, nullptr, nullptr), DBM_E_FILE); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", cache '" + std::string(1, c.cache) + "'");
        // What the pool holds without the operation.
        fs::remove_all(dir);
        fs::create_directories(dir);
        format();
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        c.setup();
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        fs::copy_file(path, dir + "/base");
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', c.cache), 0);
        if (c.warm) c.warm();
        const Content want = content();
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);

        fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', c.cache), 0);
        ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
        if (c.warm) c.warm();
        if (HasFatalFailure()) return;
        switch (c.seam) {
        case 'R': DBM_TestFailReads(c.allowed); break;
        case 'W': DBM_TestFailWrites(c.allowed); break;
        case 'J': DBM_TestFailJournal(c.allowed); break;
        default: DBM_TestFailAt(c.allowed); break;
        }
        ::testing::internal::CaptureStdout(); // the log lines of the failure
        const int rc = c.op();
        ::testing::internal::GetCapturedStdout();
        DBM_TestFailReads(-1);
        DBM_TestFailWrites(-1);
        DBM_TestFailJournal(-1);
        DBM_TestFailAt(-1);
        EXPECT_EQ(rc, c.expect);
        if (c.after) c.after();
        const int closed = DBM_ClosePool("LIB");
        if (closed == DBM_E_FAULTY) {
            // A failed sync: no later change is taken, and the pool waits for the recovery.
            EXPECT_TRUE(c.expect == DBM_E_JWRITE || c.expect == DBM_E_WRITE);
            recover();
        } else {
            ASSERT_EQ(closed, 0);
        }
        expectSound(want);
        if (HasFailure()) return;
    }
}

TEST_F(FailingIoTest, AnUndoThatCannotFinishWaitsAndACloseLeavesItToTheRepair) {
    format();
    auto wide = [](uint32_t n) {
        Bytes k = wideKey(n), d(84, static_cast<uint8_t>(n | 1));
        DbmDatum kd{100, k.data()}, dd{84, d.data()};
        return DBM_Insert("LIB", WIDE, &kd, &dd);
    };
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    for (uint32_t n = 1; n <= 11; ++n) ASSERT_EQ(wide(n * 10), 0); // a full leaf
    const Content want = content();
    ::testing::internal::CaptureStdout();
    // The disk takes no write: the split fails, and so does its undo, which waits.
    DBM_TestFailWrites(0);
    EXPECT_EQ(wide(55), DBM_E_WRITE);
    EXPECT_EQ(wide(56), DBM_E_WRITE) << "no change while an undo waits";
    EXPECT_EQ(DBM_Commit("LIB"), DBM_E_WRITE);
    EXPECT_EQ(DBM_ClosePool("LIB"), DBM_E_WRITE);
    DBM_TestFailWrites(-1);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("DBM: POOL=LIB CLOSED WITH A FAILED CHANGE NOT UNDONE: REPAIR IT"),
              std::string::npos)
        << log;
    EXPECT_EQ(DBM_FindPool("LIB"), nullptr);
    // The close wrote nothing but the mark: the next open repairs.
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), DBM_E_INUSE);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.unreachable, 0);
    EXPECT_TRUE(content() == want);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // A disk that takes writes again before the close: the next change finishes the undo.
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    DBM_TestFailWrites(0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(wide(55), DBM_E_WRITE);
    ::testing::internal::GetCapturedStdout();
    DBM_TestFailWrites(-1);
    ASSERT_EQ(wide(56), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    Content more = want;
    more[{WIDE, wideKey(56)}] = Bytes(84, static_cast<uint8_t>(56 | 1));
    expectSound(more);
}

// A group's end writes the table entry of the ids it issued in one batch with its blocks:
// each write of that batch fails in turn, and the next end writes what the failed one left,
// the table entry included, so that LAST on disk is never behind a stored id.
TEST_F(FailingIoTest, AGroupsEndThatFailsWritesItsIdsOnTheNextEnd) {
    auto lastOnDisk = [&] {
        // File RECS's entry in table block 1: LAST at byte 12 of the entry.
        std::FILE *f = std::fopen(path.c_str(), "rb");
        uint8_t b[4] = {};
        const long at = DBM_BLOCK_SIZE + DBM_HEADER_SIZE + RECS * DBM_FCB_SIZE + 12;
        const bool read = f != nullptr && std::fseek(f, at, SEEK_SET) == 0 &&
                          std::fread(b, 1, 4, f) == 4;
        if (f != nullptr) std::fclose(f);
        return read ? MEM_GetFW(b) : -1;
    };
    bool ended = false; // a group's end that took every write: each one has been failed
    for (int allowed = 0; !ended && allowed < 64; ++allowed) {
        SCOPED_TRACE("writes allowed: " + std::to_string(allowed));
        format();
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
        Content want;
        for (int i = 0; i < 3; ++i) {
            int32_t id = 0;
            ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
            Bytes k = be4(static_cast<uint32_t>(id)), d = bytesOf(id, 30 + 600 * i);
            DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(d.size()), d.data()};
            ASSERT_EQ(DBM_Insert("LIB", RECS, &kd, &dd), 0);
            want[{RECS, k}] = d;
        }
        DBM_TestFailWrites(allowed);
        ::testing::internal::CaptureStdout();
        const int rc = DBM_GroupEnd("LIB");
        ::testing::internal::GetCapturedStdout();
        DBM_TestFailWrites(-1);
        ended = rc == 0;
        if (!ended) {
            EXPECT_EQ(rc, DBM_E_WRITE);
            ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
        }
        EXPECT_EQ(lastOnDisk(), 3) << "the ids issued, before the close writes the table";
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        expectSound(want);
        if (HasFailure()) return;
        fs::remove(path);
    }
    EXPECT_TRUE(ended);
}

// A sync that fails (of the pool files, of the journal) is not retried: the pool takes no
// further change and no commit, says so in the log and to every caller, writes nothing more
// at its close, and the next open for update refuses it until the recovery has replayed the
// journal onto the save, which holds every change that was answered as done.
TEST_F(FailingIoTest, AFailedSyncTakesNoFurtherChangeUntilTheRecovery) {
    DBM_SetRedo(false, 0); // the journal and the pool files synced by themselves
    struct Case {
        const char *name;
        int32_t failAt; // the sync of the commit that fails (1 the journal's, 2 the pool's)
        int expect;
        const char *logged;
    } cases[] = {
        {"the journal's sync", 1, DBM_E_JWRITE, "SYNC OF THE JOURNAL FAILED"},
        {"the pool's sync", 2, DBM_E_WRITE, "SYNC OF THE POOL FILES FAILED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        format();
        fs::copy_file(path, dir + "/base");
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
        ASSERT_EQ(putRecord(1, 300), 0);
        ASSERT_EQ(DBM_Commit("LIB"), 0);
        ASSERT_EQ(putRecord(2, 2500), 0);
        const Content want = content();
        ::testing::internal::CaptureStdout();
        DBM_TestFailAt(c.failAt);
        EXPECT_EQ(DBM_Commit("LIB"), c.expect);
        DBM_TestFailAt(-1);
        EXPECT_EQ(DBM_Commit("LIB"), DBM_E_FAULTY) << "a failed sync is never retried";
        EXPECT_EQ(putRecord(3, 40), DBM_E_FAULTY) << "no further change";
        EXPECT_EQ(DBM_DeleteFile("LIB", RECS), DBM_E_FAULTY);
        EXPECT_EQ(DBM_ClosePool("LIB"), DBM_E_FAULTY);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string("DBM: POOL=LIB ") + c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("RESTORE THE SAVE AND REPLAY THE JOURNAL"), std::string::npos);
        // A look is allowed; an update open waits for the recovery.
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), DBM_E_FAULTY);
        recover();
        expectSound(want);
        if (HasFailure()) return;
    }
}

// With the redo log, a failed sync of the pool files or the journal at a checkpoint is no dead
// end: the log holds every write since the last checkpoint, so the next open writes it again
// onto the files, the recovery note goes, and after the repair the pool serves with every
// change that was answered (committed). A failed sync of the log itself still asks for the
// recovery from the save.
TEST_F(FailingIoTest, AFailedCheckpointSyncIsRedoneAtTheNextOpen) {
    struct Case {
        const char *name;
        const char *logged;
        bool redone;
    } cases[] = {
        {"the pool files' sync", "SYNC OF THE POOL FILES FAILED", true},
        {"the journal's sync", "SYNC OF THE JOURNAL FAILED", true},
        {"the redo log's sync", "SYNC OF THE REDO LOG FAILED", false},
    };
    for (const Case &c : cases) {
        // The n-th write or sync after the commit is the one named: found by trying in turn.
        bool found = false;
        for (int32_t n = 1; n <= 40 && !found; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", failing " + std::to_string(n));
            fs::remove_all(dir);
            fs::create_directories(dir);
            format();
            fs::copy_file(path, dir + "/base");
            DBM_SetRedo(true, 0);
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
            ASSERT_EQ(DBM_SetSave("LIB", journal.c_str()), 0);
            for (uint32_t id = 1; id <= 6; ++id) ASSERT_EQ(putRecord(id, 300 + 900 * id), 0);
            ASSERT_EQ(DBM_Commit("LIB"), 0);
            // Every later write starts a checkpoint; the log's own sync fails at a commit (the
            // journal, replayed onto the save, holds the change before it).
            if (c.redone) DBM_SetRedo(true, 1);
            else ASSERT_EQ(putRecord(7, 5000), 0);
            const Content want = content();
            ::testing::internal::CaptureStdout();
            DBM_TestFailAt(n);
            const int rc = c.redone ? putRecord(7, 5000) : DBM_Commit("LIB");
            DBM_TestFailAt(-1);
            DBM_SetRedo(true, 0);
            const int closed = DBM_ClosePool("LIB");
            const std::string log = ::testing::internal::GetCapturedStdout();
            if (log.find(std::string("DBM: POOL=LIB ") + c.logged) == std::string::npos) {
                DBM_CloseAll();
                continue;
            }
            found = true;
            EXPECT_NE(rc, 0);
            EXPECT_EQ(closed, DBM_E_FAULTY);
            ASSERT_TRUE(fs::exists(path + ".recover"));
            ::testing::internal::CaptureStdout();
            const int reopened = DBM_OpenPool("LIB", path.c_str(), 'U', ' ');
            const std::string again = ::testing::internal::GetCapturedStdout();
            if (!c.redone) {
                EXPECT_EQ(reopened, DBM_E_FAULTY);
                recover();
                expectSound(want);
                continue;
            }
            EXPECT_NE(again.find("REDONE AFTER THE FAILED SYNC"), std::string::npos) << again;
            EXPECT_FALSE(fs::exists(path + ".recover"));
            // Left in use: the repair, as after any crash, then served.
            EXPECT_EQ(reopened, DBM_E_INUSE);
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            expectSound(want);
        }
        EXPECT_TRUE(found) << c.name << ": no failure of it was seen";
        if (HasFailure()) return;
    }
}

// Room for an undo record that cannot be had (memory exhausted), at each record a change
// keeps in turn: the change fails with DBM_E_MEMORY, and the pool is as it was before it, in
// both cache modes, for changes that take blocks from FREE and the free chain, split index
// levels, grow and shrink chains, and define a file.
TEST_F(FailingIoTest, AnUndoRecordWithoutRoomLeavesThePoolAsItWas) {
    auto wide = [](uint32_t n) {
        Bytes k = wideKey(n), d(84, static_cast<uint8_t>(n | 1));
        DbmDatum kd{100, k.data()}, dd{84, d.data()};
        return DBM_Insert("LIB", WIDE, &kd, &dd);
    };
    auto setup = [&] {
        for (uint32_t id = 1; id <= 6; ++id) ASSERT_EQ(putRecord(id, 300 + 700 * id), 0);
        for (uint32_t n = 1; n <= 11; ++n) ASSERT_EQ(wide(n * 10), 0); // a full leaf
        Bytes k = be4(2);
        DbmDatum kd{4, k.data()};
        ASSERT_EQ(DBM_Delete("LIB", RECS, &kd), 0); // its blocks head the free chain
    };
    struct Op {
        const char *name;
        std::function<int()> run;
    } ops[] = {
        {"a long new record (free chain, then FREE)", [] { return putRecord(40, 9000); }},
        {"a record's chain grown", [] {
             Bytes k = be4(1), d = bytesOf(7, 6000);
             DbmDatum kd{4, k.data()}, dd{6000, d.data()};
             return DBM_Update("LIB", RECS, &kd, &dd);
         }},
        {"a record's chain shrunk", [] {
             Bytes k = be4(5), d = bytesOf(8, 30);
             DbmDatum kd{4, k.data()}, dd{30, d.data()};
             return DBM_Update("LIB", RECS, &kd, &dd);
         }},
        {"a leaf split", [&] { return wide(55); }},
        {"an id into a list", [] {
             Bytes k = be4(9), v = be4(77);
             DbmDatum kd{4, k.data()}, vd{4, v.data()};
             return DBM_ListIns("LIB", LISTS, &kd, &vd);
         }},
        {"a file defined", [] { return DBM_CreateFile("LIB", 4, 'D', 8, 20, 'F', 0, 'F'); }},
    };
    format();
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    setup();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    fs::copy_file(path, dir + "/base");
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    const Content want = content();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    int failures = 0;
    for (char cache : {' ', 'W'})
        for (const Op &op : ops) {
            // The records the change keeps, counted on a run that succeeds.
            fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache), 0);
            DBM_TestFailUndoAt(0);
            ASSERT_EQ(op.run(), 0) << op.name;
            const int32_t records = DBM_TestFailUndoAt(-1);
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            ASSERT_GT(records, 1) << op.name;
            for (int32_t n = 1; n <= records; ++n) {
                SCOPED_TRACE(std::string(op.name) + ", cache '" + cache + "', undo record " +
                             std::to_string(n) + " of " + std::to_string(records));
                fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
                ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache), 0);
                ::testing::internal::CaptureStdout();
                DBM_TestFailUndoAt(n);
                EXPECT_EQ(op.run(), DBM_E_MEMORY);
                DBM_TestFailUndoAt(-1);
                ::testing::internal::GetCapturedStdout();
                EXPECT_TRUE(content() == want) << "as it was, in the cache";
                ASSERT_EQ(DBM_ClosePool("LIB"), 0);
                expectSound(want);
                ++failures;
                if (HasFailure()) return;
            }
        }
    std::printf("%d changes failed for want of undo room, each undone\n", failures);
}

// In write-back mode a record appended to a data block that an earlier change left changed
// in the ring (a load's next record) keeps no copy of the block's used part unless it needs
// one. When the change fails at any of its undo records, the block, with the earlier record
// in it, is put back as it was; so it is when the block's slot is given up during the
// change (rings of 3 slots, a record of several pieces).
TEST_F(FailingIoTest, AFailedAppendToABlockChangedBeforeLeavesTheBlockAsItWas) {
    format();
    fs::copy_file(path, dir + "/base");
    for (int slots : {10, 3}) {
        for (uint32_t len : {200u, 5000u}) {
            SCOPED_TRACE(std::to_string(slots) + " slots, a record of " + std::to_string(len) + " B");
            ASSERT_EQ(DBM_SetRingSlots(slots, slots), 0);
            auto before = [&] {
                fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
                ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
                for (uint32_t id = 1; id <= 3; ++id) ASSERT_EQ(putRecord(id, 150 + id), 0);
            };
            before();
            const Content want = content();
            DBM_TestFailUndoAt(0);
            ASSERT_EQ(putRecord(9, len), 0);
            const int32_t records = DBM_TestFailUndoAt(-1);
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            ASSERT_GT(records, 1);
            for (int32_t n = 1; n <= records; ++n) {
                SCOPED_TRACE("undo record " + std::to_string(n) + " of " + std::to_string(records));
                before();
                DBM_TestFailUndoAt(n);
                EXPECT_EQ(putRecord(9, len), DBM_E_MEMORY);
                DBM_TestFailUndoAt(-1);
                EXPECT_TRUE(content() == want) << "as it was, in the cache";
                ASSERT_EQ(DBM_Commit("LIB"), 0);
                ASSERT_EQ(DBM_ClosePool("LIB"), 0);
                expectSound(want);
                if (HasFailure()) break;
            }
            DBM_SetRingSlots(0, 0);
            if (HasFailure()) return;
        }
    }
}

// A leaf changed in the ring already (a load's earlier entries) that takes an entry in its
// slot keeps for the undo the bytes from the entry's place on, and the bytes before it only
// when it needs them. A change that puts an entry in at one place and then one at an earlier
// place, and fails, leaves the leaf as it was: so it does when the leaf's slot is given up
// between the two (rings of 3 slots, the other files' index blocks fetched).
TEST_F(FailingIoTest, AFailedChangeOfALeafsTailLeavesTheLeafAsItWas) {
    format();
    fs::copy_file(path, dir + "/base");
    for (int slots : {10, 3}) {
        SCOPED_TRACE(std::to_string(slots) + " slots");
        fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
        ASSERT_EQ(DBM_SetRingSlots(slots, slots), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
        for (uint32_t id : {10, 20, 30, 40}) ASSERT_EQ(putRecord(id, 8), 0); // inline: the leaf alone
        const Content want = content();
        DbmPool *pool = DBM_FindPool("LIB");
        ASSERT_NE(pool, nullptr);
        DbmSelection sel, other;
        ASSERT_EQ(DBM_Select("LIB", RECS, &sel), 0);
        ASSERT_EQ(sel.index->level, 0) << "one leaf";
        const int e = sel.index->indexLen + sel.index->entryLen;
        ASSERT_EQ(dbm_BeginChange(pool, {RECS}), 0);
        // Entry `place` copied in at its own place with key `id`: the entries behind move up.
        auto putAt = [&](int place, uint32_t id) {
            DbmBlockBuffer *b = nullptr;
            ASSERT_EQ(DBM_BufGet('I', pool, sel.index, 1, sel.index->start, &b), 0);
            ASSERT_EQ(dbm_BufChangeTailInPlace('I', pool, b, place * e), 0);
            uint8_t *c = b->content();
            std::memmove(c + (place + 1) * e, c + place * e, static_cast<size_t>(b->count - place) * e);
            MEM_PutFW(c + place * e, static_cast<int32_t>(id));
            ++b->count;
            b->freeBytes = static_cast<int16_t>(b->freeBytes - e);
            ASSERT_EQ(dbm_BufPutInPlace('I', pool, sel.index, 1, b), 0);
        };
        putAt(3, 35);
        if (HasFatalFailure()) return;
        for (int file : {LISTS, WIDE}) {
            DbmBlockBuffer *b = nullptr;
            ASSERT_EQ(DBM_Select("LIB", file, &other), 0);
            ASSERT_EQ(DBM_BufGet('I', pool, other.index, other.index->level + 1, other.index->start, &b), 0);
        }
        putAt(1, 15);
        if (HasFatalFailure()) return;
        EXPECT_EQ(dbm_EndChange(pool, DBM_E_WRITE), DBM_E_WRITE);
        EXPECT_TRUE(content() == want) << "as it was, in the cache";
        ASSERT_EQ(DBM_Commit("LIB"), 0);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        DBM_SetRingSlots(0, 0);
        expectSound(want);
        if (HasFailure()) return;
    }
}

// The cache's change state follows a failed change: Damaged while its undo waits, Idle again
// once the next change finished it. An operation the state does not allow (a store or a new
// change over an undo that waits, a change begun inside a change) aborts the test build with
// the operation and the state named.
TEST_F(FailingIoTest, TheCacheStateFollowsAFailedChangeAndStopsWhatItDoesNotAllow) {
    if (!DBM_ChecksFull()) GTEST_SKIP() << "the state checks are off in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto wide = [](uint32_t n) {
        Bytes k = wideKey(n), d(84, static_cast<uint8_t>(n | 1));
        DbmDatum kd{100, k.data()}, dd{84, d.data()};
        return DBM_Insert("LIB", WIDE, &kd, &dd);
    };
    format();
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    DbmPool *pool = DBM_FindPool("LIB");
    ASSERT_NE(pool, nullptr);
    for (uint32_t n = 1; n <= 11; ++n) ASSERT_EQ(wide(n * 10), 0); // a full leaf
    EXPECT_STREQ(dbm_CacheState(pool), "Idle");
    ASSERT_EQ(dbm_BeginChange(pool, {WIDE}), 0);
    EXPECT_STREQ(dbm_CacheState(pool), "Changing");
    EXPECT_DEATH(dbm_BeginChange(pool, {WIDE}),
                 "STATE FAULT, Pool=LIB: dbm_BeginChange in state Changing");
    EXPECT_EQ(dbm_EndChange(pool, 0), 0);
    EXPECT_STREQ(dbm_CacheState(pool), "Idle");

    ::testing::internal::CaptureStdout();
    DBM_TestFailWrites(0); // the split fails, and so does its undo
    EXPECT_EQ(wide(55), DBM_E_WRITE);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(dbm_CacheState(pool), "Damaged");
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", WIDE, &sel), 0);
    DbmBlockBuffer copy{};
    auto store = [&] {
        DbmBlockBuffer *b = nullptr;
        if (DBM_BufGet('I', pool, sel.index, 1, sel.index->start, &b) == 0) dbm_CopyBuffer(&copy, b);
        DBM_BufPut('I', pool, sel.index, 1, copy.block, &copy);
    };
    EXPECT_DEATH(store(), "STATE FAULT, Pool=LIB: DBM_BufPut in state Damaged");
    EXPECT_DEATH(dbm_BeginChange(pool, {WIDE}),
                 "STATE FAULT, Pool=LIB: dbm_BeginChange in state Damaged");
    DBM_TestFailWrites(-1);
    ASSERT_EQ(wide(56), 0) << "the next change finishes the undo first";
    EXPECT_STREQ(dbm_CacheState(pool), "Idle");
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    Content want;
    for (uint32_t n = 1; n <= 11; ++n)
        want[{WIDE, wideKey(n * 10)}] = Bytes(84, static_cast<uint8_t>((n * 10) | 1));
    want[{WIDE, wideKey(56)}] = Bytes(84, static_cast<uint8_t>(56 | 1));
    expectSound(want);
}

INSTANTIATE_TEST_SUITE_P(CacheModes, FailingIoModeTest, ::testing::Values(' ', 'W'),
                         [](const auto &info) {
                             return std::string(info.param == 'W' ? "WriteBack" : "WriteThrough");
                         });

} // namespace
