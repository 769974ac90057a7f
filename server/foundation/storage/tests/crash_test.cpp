// Crashes: every write of a splitting insert cut short in turn, every write of single changes
// (chained records that grow, shrink or go, an index split, an id-list run that moves) in
// both cache modes, and a writer process killed with SIGKILL; the repair open must restore
// LAST, FREE, CHAIN and the id counters and leave an index that the walker finds sound,
// holding exactly what was stored before the crash (or, for a change cut short, after it).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

namespace fs = std::filesystem;
using Key = std::string;

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-crash-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
    }
    void TearDown() override {
        DBM_TestFailWrites(-1);
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    std::string dir, path;
};

Key numKey(int k, uint64_t n) {
    Key key(k, '\0');
    int w = std::min(k, 8);
    for (int i = 0; i < w; ++i) key[i] = static_cast<char>(n >> (8 * (w - 1 - i)));
    for (int i = w; i < k; ++i) key[i] = static_cast<char>('a' + (n + i) % 26);
    return key;
}

// Search and insert or delete, as the access operations do.
int put(int file, const Key &key, bool load = false) {
    DbmSelection sel;
    int rc = DBM_Select("LIB", file, &sel);
    if (rc != 0) return rc;
    std::vector<uint8_t> kb(key.begin(), key.end());
    std::vector<uint8_t> data(sel.fcb->entryLen, 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(key[i % key.size()] | 1);
    DbmKeyPath path = {};
    path.key = kb.data();
    path.data = data.data();
    rc = DBM_IndexGet(&sel, &path);
    if (rc < 0) return rc;
    if (rc == 0) return DBM_E_INDEX;
    return load ? DBM_IndexLoad(&sel, &path) : DBM_IndexPut(&sel, &path);
}

int del(int file, const Key &key) {
    DbmSelection sel;
    int rc = DBM_Select("LIB", file, &sel);
    if (rc != 0) return rc;
    std::vector<uint8_t> kb(key.begin(), key.end());
    DbmKeyPath path = {};
    path.key = kb.data();
    rc = DBM_IndexGet(&sel, &path);
    if (rc != 0) return rc;
    return DBM_IndexDel(&sel, &path);
}

// Writes the OPEN byte of block 0 directly.
void setMark(const std::string &path, char mark) {
    FILE *f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 20, SEEK_SET);
    std::fputc(mark, f);
    std::fclose(f);
}

// The keys with data of a file, in index order.
std::vector<Key> keysOf(int file) {
    std::vector<Key> keys;
    DbmSelection sel;
    EXPECT_EQ(DBM_Select("LIB", file, &sel), 0);
    std::vector<uint8_t> kb(sel.index->indexLen);
    DbmKeyPath path = {};
    path.key = kb.data();
    for (int rc = DBM_IndexFirst(&sel, &path); rc == 0; rc = DBM_IndexNext(&sel, &path))
        keys.emplace_back(kb.begin(), kb.end());
    return keys;
}

// Writes to the pool files so far (through the test seam, which counts them down).
constexpr int32_t plenty = 1 << 30;
uint64_t writes() {
    int32_t left = DBM_TestFailWrites(plenty);
    return static_cast<uint64_t>(plenty - left);
}

// After the repair: sound, and holding `keys`, plus `maybe` when it is not empty.
void expectRepaired(const std::set<Key> &keys, const Key &maybe, int file) {
    DbmPool *p = DBM_FindPool("LIB");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pcb.error, 'S');
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.unreachable, 0) << "blocks that nothing reaches";
    EXPECT_EQ(int64_t{p->pcb.last + 1} * DBM_BLOCK_SIZE, int64_t(fs::file_size(p->file.file.name)));
    std::vector<Key> found = keysOf(file);
    std::set<Key> got(found.begin(), found.end());
    std::set<Key> with = keys;
    if (!maybe.empty()) with.insert(maybe);
    EXPECT_TRUE(got == keys || got == with) << got.size() << " keys, expected " << keys.size();
}

TEST_F(CrashTest, EveryWriteOfASplitCutShort) {
    // Entries of 184 bytes (11 a leaf) and inner entries of 104 (19 a block): a few hundred
    // keys give splits that reach two levels up.
    const int n = 700;
    std::vector<uint64_t> order(n);
    for (int i = 0; i < n; ++i) order[i] = static_cast<uint64_t>(i) * 2654435761u % 100003;
    auto fresh = [&]() {
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", 1, 'D', 100, 84, 'F', 0, 'F'), 0);
    };
    // A clean run: the writes of every insert, and which inserts split the root.
    fresh();
    DBM_TestFailWrites(plenty);
    std::vector<int> cost(n);
    int rootSplit = -1, widest = 0, cascade = -1;
    for (int i = 0; i < n; ++i) {
        int level = DBM_FindPool("LIB")->pcb.fcb[1]->level;
        uint64_t w0 = writes();
        ASSERT_EQ(put(1, numKey(100, order[i])), 0);
        cost[i] = static_cast<int>(writes() - w0);
        if (rootSplit < 0 && DBM_FindPool("LIB")->pcb.fcb[1]->level > level && level > 0)
            rootSplit = i;
        if (cost[i] >= cost[widest] && i != rootSplit) widest = i;
        // A leaf and an inner block split below the root: N, W, N1, W1 and their parent.
        if (cost[i] == 5 && DBM_FindPool("LIB")->pcb.fcb[1]->level == level) cascade = i;
    }
    DBM_TestFailWrites(-1);
    ASSERT_GE(rootSplit, 0);
    ASSERT_GE(cascade, 0) << "a split of a leaf and of its parent";
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    std::printf("crash points: root split at insert %d (%d writes), two-level split at %d, "
                "widest insert %d (%d writes)\n",
                rootSplit, cost[rootSplit], cascade, widest, cost[widest]);

    for (int target : {rootSplit, cascade, widest}) {
        for (int cut = 0; cut < cost[target]; ++cut) {
            SCOPED_TRACE("insert " + std::to_string(target) + ", writes allowed " +
                         std::to_string(cut) + " of " + std::to_string(cost[target]));
            fresh();
            std::set<Key> stored;
            for (int i = 0; i < target; ++i) {
                ASSERT_EQ(put(1, numKey(100, order[i])), 0);
                stored.insert(numKey(100, order[i]));
            }
            DBM_TestFailWrites(cut);
            EXPECT_LT(put(1, numKey(100, order[target])), 0);
            DBM_ClosePool("LIB"); // nothing more reaches the disk: the pool stays marked open
            DBM_TestFailWrites(-1);
            // Before any repair the cut-short index is readable: every key stored before is
            // found by a search and by a scan (the mark is lifted for a read-only look).
            setMark(path, 0);
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
            for (const Key &key : stored) {
                DbmSelection sel;
                ASSERT_EQ(DBM_Select("LIB", 1, &sel), 0);
                std::vector<uint8_t> kb(key.begin(), key.end());
                DbmKeyPath kp = {};
                kp.key = kb.data();
                ASSERT_EQ(DBM_IndexGet(&sel, &kp), 0);
            }
            std::vector<Key> scanned = keysOf(1);
            std::set<Key> seen(scanned.begin(), scanned.end());
            seen.erase(numKey(100, order[target]));
            EXPECT_EQ(seen, stored);
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            setMark(path, 'O');
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), DBM_E_INUSE);
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
            expectRepaired(stored, numKey(100, order[target]), 1);
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            // The repaired pool takes the rest.
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
            for (int i = target; i < n; i += 3) {
                int rc = put(1, numKey(100, order[i]));
                ASSERT_TRUE(rc == 0 || (i == target && rc == DBM_E_INDEX)) << rc;
            }
            DbmCheckReport rep;
            ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        }
    }
}

TEST_F(CrashTest, ReuseOfAnEmptiedEntryCutShort) {
    // Blocks of 11 entries; the first leaf full, its last key deleted, then a key that takes
    // the emptied entry: the leaf is written, then its parent's separator.
    auto prepare = [&]() {
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", 1, 'D', 100, 84, 'F', 0, 'F'), 0);
        for (int i = 1; i <= 25; ++i) ASSERT_EQ(put(1, numKey(100, i * 10), true), 0);
        ASSERT_EQ(put(1, numKey(100, 15)), 0);
        ASSERT_EQ(del(1, numKey(100, 100)), 0);
    };
    std::set<Key> stored;
    for (int i = 1; i <= 25; ++i) stored.insert(numKey(100, i * 10));
    stored.insert(numKey(100, 15));
    stored.erase(numKey(100, 100));
    for (int cut = 0; cut < 2; ++cut) {
        SCOPED_TRACE("writes allowed " + std::to_string(cut));
        prepare();
        DBM_TestFailWrites(cut);
        EXPECT_EQ(put(1, numKey(100, 25)), DBM_E_WRITE);
        DBM_ClosePool("LIB");
        DBM_TestFailWrites(-1);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
        expectRepaired(stored, numKey(100, 25), 1);
        // Keys between the new and the old separator go where they belong.
        ASSERT_EQ(put(1, numKey(100, 95)), 0);
        ASSERT_EQ(put(1, numKey(100, 99)), 0);
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
}

TEST_F(CrashTest, RepairRestoresCountersAndChain) {
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 1, 'R', 4, 12, 'F', 0, 'F'), 0);
    for (int id = 1; id <= 3000; ++id) ASSERT_EQ(put(1, numKey(4, id), true), 0);
    // A released block heads the chain; then block 0 and the table are written as they were
    // long ago: LAST id 0, FREE 24, CHAIN pointing at a block now in use.
    DbmPool *p = DBM_FindPool("LIB");
    DbmBlockBuffer b;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(DBM_BufGetFree('D', p, p->pcb.fcb[1], &b), 0);
    int32_t freed = b.block;
    ASSERT_EQ(DBM_BufPut('D', p, p->pcb.fcb[1], 0, freed, &b), 0);
    ASSERT_EQ(DBM_BufRelease('D', p, p->pcb.fcb[1], 0, freed, &b), 0);
    ASSERT_EQ(DBM_BufFlush(p), 0);
    const int32_t last = p->pcb.last;
    ASSERT_EQ(p->pcb.free, freed + 1);
    DbmFcb stale = *p->pcb.fcb[1];
    const int16_t level = stale.level;
    ASSERT_GE(level, 1);
    stale.last = 0;
    stale.level = 0;
    ASSERT_EQ(DBM_FcbPut(p, &stale), 0);
    DbmPcb keep = p->pcb;
    p->pcb.free = 24;
    p->pcb.chain = 25; // an index block by now
    ASSERT_EQ(DBM_PcbPut(p), 0);
    p->pcb = keep;
    DBM_TestFailWrites(0);
    DBM_ClosePool("LIB");
    DBM_TestFailWrites(-1);

    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    p = DBM_FindPool("LIB");
    EXPECT_EQ(p->pcb.last, last);
    EXPECT_EQ(p->pcb.free, freed) << "the released block at the top is free again";
    EXPECT_EQ(p->pcb.chain, 0) << "a chain headed by a block in use is dropped";
    EXPECT_EQ(p->pcb.fcb[1]->last, 3000);
    EXPECT_EQ(p->pcb.fcb[1]->level, level) << "LEVEL follows the root block START names";
    DbmCheckReport rep;
    EXPECT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
}

TEST_F(CrashTest, RepairGivesLostBlocksBackToTheFreeChain) {
    // Released after block 0 was last written: after the crash its CHAIN knows none of them.
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 1, 'R', 4, 12, 'F', 32767, ' '), 0);
    std::vector<uint8_t> k(4), d(5000, 'r');
    DbmDatum kd{4, k.data()}, dd{5000, d.data()};
    for (int id = 1; id <= 6; ++id) {
        MEM_PutFW(k.data(), id);
        ASSERT_EQ(DBM_Insert("LIB", 1, &kd, &dd), 0);
    }
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    for (int id = 1; id <= 5; ++id) {
        MEM_PutFW(k.data(), id);
        ASSERT_EQ(DBM_Delete("LIB", 1, &kd), 0);
    }
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    const int32_t freed = rep.freeBlocks;
    ASSERT_GE(freed, 10);
    DBM_TestFailWrites(0);
    DBM_ClosePool("LIB");
    DBM_TestFailWrites(-1);

    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    DbmPool *p = DBM_FindPool("LIB");
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.unreachable, 0);
    EXPECT_EQ(rep.freeBlocks, freed);
    int32_t index = 0;
    for (int32_t n : rep.blocks) index += n;
    EXPECT_EQ(index + rep.dataBlocks + rep.freeBlocks, p->pcb.free - DBM_FIRST_BLOCK)
        << "every block below FREE is in use or free";
    // The blocks serve again before the pool grows: records of one whole block each.
    const int32_t free = p->pcb.free;
    dd.length = 12 + DBM_ITEM_MAX;
    for (int id = 1; id <= 5; ++id) {
        MEM_PutFW(k.data(), id);
        ASSERT_EQ(DBM_Insert("LIB", 1, &kd, &dd), 0);
    }
    EXPECT_EQ(p->pcb.free, free);
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.unreachable, 0);
    EXPECT_EQ(rep.freeBlocks, freed - 5);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
}

TEST_F(CrashTest, RepairDropsHintsToBlocksTheFileDoesNotOwn) {
    // Hints as a crash may leave them: a block of another file, a free block, one beyond FREE.
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    for (int f = 1; f <= 4; ++f) ASSERT_EQ(DBM_CreateFile("LIB", f, 'R', 4, 4, 'F', 32767, ' '), 0);
    std::vector<uint8_t> k(4), d(300, 'h');
    for (int f = 1; f <= 4; ++f) {
        MEM_PutFW(k.data(), f);
        DbmDatum kd{4, k.data()}, dd{300, d.data()};
        ASSERT_EQ(DBM_Insert("LIB", f, &kd, &dd), 0);
    }
    DbmPool *p = DBM_FindPool("LIB");
    const int32_t own = p->pcb.fcb[1]->hintBlock, other = p->pcb.fcb[2]->hintBlock;
    ASSERT_NE(own, 0);
    ASSERT_NE(other, 0);
    // File 4's datum goes: its block is free.
    const int32_t freedBlock = p->pcb.fcb[4]->hintBlock;
    ASSERT_NE(freedBlock, 0);
    MEM_PutFW(k.data(), 4);
    DbmDatum kd{4, k.data()};
    ASSERT_EQ(DBM_Delete("LIB", 4, &kd), 0);
    struct Row {
        int file;
        int32_t hint;
        bool kept;
    } rows[] = {{1, own, true}, {2, own, false}, {3, freedBlock, false},
                {4, p->pcb.free + 3, false}};
    ASSERT_NE(own, other);
    for (const Row &r : rows) {
        DbmFcb f = *p->pcb.fcb[r.file];
        f.hintBlock = r.hint;
        f.hintFree = 1000;
        ASSERT_EQ(DBM_FcbPut(p, &f), 0);
    }
    DBM_TestFailWrites(0);
    DBM_ClosePool("LIB");
    DBM_TestFailWrites(-1);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    p = DBM_FindPool("LIB");
    for (const Row &r : rows) {
        SCOPED_TRACE("file " + std::to_string(r.file));
        EXPECT_EQ(p->pcb.fcb[r.file]->hintBlock, r.kept ? r.hint : 0);
    }
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
}

TEST_F(CrashTest, UnsoundPoolIsRefusedAndLeftForTheRecovery) {
    // A record whose chain runs into a block that reads as free: the repair cannot mend it.
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 1, 'R', 4, 12, 'F', 32767, ' '), 0);
    std::vector<uint8_t> k(4), d(6000, 'r');
    MEM_PutFW(k.data(), 7);
    DbmDatum kd{4, k.data()}, dd{6000, d.data()};
    ASSERT_EQ(DBM_Insert("LIB", 1, &kd, &dd), 0);
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", 1, &sel), 0);
    DbmKeyPath kp = {};
    kp.key = k.data();
    ASSERT_EQ(DBM_IndexGet(&sel, &kp), 0);
    const int32_t chained = MEM_GetFW(kp.own + sel.fcb->entryLen - 5);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    {
        FILE *f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::vector<char> zeros(DBM_BLOCK_SIZE, 0);
        std::fseek(f, long(chained) * DBM_BLOCK_SIZE, SEEK_SET);
        std::fwrite(zeros.data(), 1, zeros.size(), f);
        std::fclose(f);
    }
    setMark(path, 'O');
    for (int attempt = 0; attempt < 2; ++attempt) {
        ::testing::internal::CaptureStdout();
        const int rc = DBM_OpenPool("LIB", path.c_str(), 'C', ' ');
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_LT(rc, 0);
        EXPECT_NE(rc, DBM_E_INUSE);
        EXPECT_NE(log.find("DBM: REPAIR POOL=LIB REFUSED, NOT SOUND: RESTORE THE SAVE AND REPLAY "
                           "THE JOURNAL"),
                  std::string::npos)
            << log;
        EXPECT_EQ(DBM_FindPool("LIB"), nullptr);
    }
    // Mode 'U' refuses the faulty pool; the recovery's replay (mode 'R') and a look (mode
    // 'I') open it.
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), DBM_E_FAULTY);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'R', ' '), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
}

// A record of the writer process: an operation about to run ('I') or done ('D').
struct Note {
    char phase;
    char op; // 'P' insert, 'X' delete
    int16_t file;
    char key[32];
};

[[noreturn]] void writer(const std::string &path, uint32_t seed, int out) {
    if (DBM_OpenPool("LIB", path.c_str(), 'U', ' ') != 0) _exit(2);
    std::mt19937 rng(seed);
    DbmSelection sel;
    DBM_Select("LIB", 1, &sel);
    int32_t id = sel.index->last;
    for (;;) {
        Note note = {};
        note.phase = 'I';
        int what = static_cast<int>(rng() % 10);
        Key key;
        if (what < 4) {
            note.file = 1;
            note.op = 'P';
            id += 1 + static_cast<int32_t>(rng() % 3);
            key = numKey(4, static_cast<uint64_t>(id));
        } else {
            note.file = 2;
            note.op = what < 8 ? 'P' : 'X';
            key = numKey(32, rng() % 20000);
        }
        std::memcpy(note.key, key.data(), key.size());
        if (write(out, &note, sizeof note) != sizeof note) _exit(3);
        int rc = note.op == 'P' ? put(note.file, key) : del(note.file, key);
        if (rc < 0 && rc != DBM_E_INDEX) _exit(4);
        note.phase = 'D';
        note.op = rc == 0 ? note.op : 'N'; // 'N': nothing changed
        if (write(out, &note, sizeof note) != sizeof note) _exit(3);
    }
}

TEST_F(CrashTest, KilledWriterIsRepaired) {
    const uint32_t seed = 424242;
    std::printf("crash: seed %u\n", seed);
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 1, 'R', 4, 12, 'F', 0, 'F'), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 2, 'D', 32, 20, 'F', 0, 'F'), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    std::set<Key> model[3];
    std::mt19937 rng(seed);
    for (int round = 0; round < 4; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writer(path, seed + round, fds[1]);
        }
        close(fds[1]);
        // Let it run for a while, then kill it wherever it is.
        const int target = 1500 + static_cast<int>(rng() % 1500);
        Note note, pending = {};
        int done = 0;
        bool killed = false;
        while (read(fds[0], &note, sizeof note) == sizeof note) {
            if (note.phase == 'I') {
                pending = note;
                continue;
            }
            pending = {};
            const int k = note.file == 1 ? 4 : 32;
            Key key(note.key, k);
            if (note.op == 'P') model[note.file].insert(key);
            if (note.op == 'X') model[note.file].erase(key);
            if (++done == target && !killed) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
        for (int file : {1, 2}) {
            Key maybe;
            if (pending.phase == 'I' && pending.file == file && pending.op == 'P')
                maybe = Key(pending.key, file == 1 ? 4 : 32);
            std::set<Key> expect = model[file];
            if (pending.phase == 'I' && pending.file == file && pending.op == 'X') {
                // A delete in flight: the key may be gone.
                Key gone(pending.key, 32);
                std::vector<Key> found = keysOf(file);
                if (std::find(found.begin(), found.end(), gone) == found.end()) expect.erase(gone);
            }
            expectRepaired(expect, maybe, file);
            std::vector<Key> found = keysOf(file);
            model[file] = std::set<Key>(found.begin(), found.end());
        }
        DbmPool *p = DBM_FindPool("LIB");
        if (!model[1].empty()) {
            EXPECT_GE(p->pcb.fcb[1]->last, MEM_GetFW(model[1].rbegin()->data()));
        }
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
}

// ---- Single changes cut short at every write, in both cache modes ----

constexpr int RECS = 1;  // record file: 12 inline bytes, the rest in chains
constexpr int LISTS = 2; // list file: 8 inline bytes
constexpr int WIDE = 3;  // data file of 184-byte entries: 11 to a leaf

std::vector<uint8_t> be4(uint32_t v) {
    std::vector<uint8_t> k(4);
    MEM_PutFW(k.data(), static_cast<int32_t>(v));
    return k;
}

std::vector<uint8_t> bytesOf(uint32_t seed, size_t len) {
    std::vector<uint8_t> d(len);
    for (size_t i = 0; i < len; ++i) d[i] = static_cast<uint8_t>(seed * 13 + i * 5 + 1);
    return d;
}

int putRecord(uint32_t id, size_t len, uint32_t seed, bool update = false) {
    std::vector<uint8_t> k = be4(id), d = bytesOf(seed, len);
    DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(len), d.data()};
    return update ? DBM_Update("LIB", RECS, &kd, &dd) : DBM_Insert("LIB", RECS, &kd, &dd);
}

int addId(uint32_t key, uint32_t id) {
    std::vector<uint8_t> k = be4(key), v = be4(id);
    DbmDatum kd{4, k.data()}, vd{4, v.data()};
    return DBM_ListIns("LIB", LISTS, &kd, &vd);
}

// The trailer of a list's entry: its first run, or the inline length with item 0.
DbmItemPtr listHead(uint32_t key) {
    DbmSelection sel;
    EXPECT_EQ(DBM_Select("LIB", LISTS, &sel), 0);
    std::vector<uint8_t> k = be4(key);
    DbmKeyPath kp = {};
    kp.key = k.data();
    if (DBM_IndexGet(&sel, &kp) != 0) return {0, 0};
    const int l = sel.fcb->entryLen;
    return {MEM_GetFW(kp.own + l - 5), kp.own[l - 1]};
}

// Everything the pool holds: file, key -> data (lists as their raw items).
using Content = std::map<std::pair<int, std::string>, std::string>;

Content content() {
    Content c;
    for (int file : {RECS, LISTS, WIDE}) {
        DbmSelection sel;
        EXPECT_EQ(DBM_Select("LIB", file, &sel), 0);
        std::vector<uint8_t> k(sel.index->indexLen, 0);
        DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
        DbmCursor cur{};
        std::vector<uint8_t> buf(40000);
        DbmDatum d{static_cast<uint32_t>(buf.size()), buf.data()};
        DbmContinuation cont{};
        int rc = DBM_Set("LIB", file, &kd, &cur, &d, &cont);
        while (rc == 0 || rc == 2) {
            std::string key(k.begin(), k.end()), data(buf.begin(), buf.begin() + d.length);
            while (rc == 2) {
                d.length = static_cast<uint32_t>(buf.size());
                rc = DBM_Next("LIB", file, &d, &cont);
                EXPECT_GE(rc, 0);
                data.append(buf.begin(), buf.begin() + d.length);
            }
            c[{file, key}] = data;
            d.length = static_cast<uint32_t>(buf.size());
            rc = DBM_Get("LIB", file, &kd, &cur, &d, &cont);
        }
        EXPECT_EQ(rc, 3);
    }
    return c;
}

struct Change {
    const char *name;
    std::function<void()> prepare; // on a fresh pool with the three files, write-through
    std::function<int()> change;
};

class CutShortTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-cut-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
    }
    void TearDown() override {
        DBM_TestFailWrites(-1);
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    void restore() { fs::copy_file(dir + "/before", path, fs::copy_options::overwrite_existing); }
    std::string dir, path;
};

TEST_P(CutShortTest, EachChangeIsWholeOrAbsentAfterRepair) {
    const char cache = GetParam();
    // Records of many sizes sharing their first parts' blocks; the one changed is id 50.
    auto records = [] {
        for (uint32_t id = 1; id <= 40; ++id)
            ASSERT_EQ(putRecord(id, 20 + (id * 389) % 4500, id), 0);
        ASSERT_EQ(putRecord(50, 5000, 50), 0);
        for (uint32_t id = 60; id <= 70; ++id) ASSERT_EQ(putRecord(id, 900, id), 0);
    };
    // Id lists whose only runs share the hint block until it is full; the next id for a list
    // there moves its run to another block. moveKey/moveId: that change, found by a clean run.
    uint32_t moveKey = 0, moveId = 0;
    auto lists = [&](bool findMove) {
        uint32_t id = 1;
        for (int step = 0; step < 5000; ++step, ++id) {
            const uint32_t key = 1 + step % 9;
            DbmItemPtr before = listHead(key);
            if (!findMove && key == moveKey && id == moveId) return;
            ASSERT_EQ(addId(key, id * 3), 0);
            DbmItemPtr after = listHead(key);
            if (findMove && before.item != 0 && after.block != before.block) {
                moveKey = key;
                moveId = id;
                return;
            }
        }
        FAIL() << "no run moved";
    };
    // Keys of 100 bytes into leaves of 11, then keys between them until one splits a leaf
    // below the root (splitKey, found by a clean run).
    uint64_t splitKey = 0;
    auto wide = [&](bool findSplit) {
        for (int i = 1; i <= 60; ++i) ASSERT_EQ(put(WIDE, numKey(100, i * 10)), 0);
        DbmSelection sel;
        ASSERT_EQ(DBM_Select("LIB", WIDE, &sel), 0);
        for (uint64_t n = 301; n < 310; ++n) {
            if (!findSplit && n == splitKey) return;
            DbmCheckReport rep;
            ASSERT_EQ(DBM_CheckIndex(&sel, &rep), 0) << rep.text;
            ASSERT_EQ(put(WIDE, numKey(100, n)), 0);
            DbmCheckReport now;
            ASSERT_EQ(DBM_CheckIndex(&sel, &now), 0) << now.text;
            if (findSplit && now.blocks[0] > rep.blocks[0] && sel.index->level > 0) {
                splitKey = n;
                return;
            }
        }
        FAIL() << "no split";
    };
    const Change changes[] = {
        {"update of a chained record that grows", records, [] { return putRecord(50, 9000, 51, true); }},
        {"update of a chained record that shrinks", records, [] { return putRecord(50, 2100, 52, true); }},
        {"delete of a chained record", records,
         [] {
             std::vector<uint8_t> k = be4(50);
             DbmDatum kd{4, k.data()};
             return DBM_Delete("LIB", RECS, &kd);
         }},
        {"index split", [&] { wide(false); }, [&] { return put(WIDE, numKey(100, splitKey)); }},
        {"id-list run move", [&] { lists(false); },
         [&] { return addId(moveKey, moveId * 3); }},
    };
    auto fresh = [&](const std::function<void()> &prepare) {
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, 12, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LISTS, 'L', 4, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", WIDE, 'D', 100, 84, 'F', 0, 'F'), 0);
        prepare();
    };
    // The run move and the split are found once, on a scratch pool.
    fresh([&] {
        lists(true);
        wide(true);
    });
    ASSERT_NE(moveKey, 0u);
    ASSERT_NE(splitKey, 0u);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    for (const Change &c : changes) {
        SCOPED_TRACE(std::string(c.name) + ", cache '" + std::string(1, cache) + "'");
        fresh(c.prepare);
        if (::testing::Test::HasFatalFailure()) return;
        const Content before = content();
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        fs::copy_file(path, dir + "/before", fs::copy_options::overwrite_existing);

        // A clean run: the writes of the change and its commit, and what it leads to.
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', cache), 0);
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        const int32_t leavesBefore = rep.blocks[0];
        DBM_TestFailWrites(plenty);
        const uint64_t w0 = writes();
        ASSERT_EQ(c.change(), 0);
        ASSERT_EQ(DBM_Commit("LIB"), 0);
        const int cost = static_cast<int>(writes() - w0);
        DBM_TestFailWrites(-1);
        const Content after = content();
        ASSERT_NE(after, before);
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        if (std::string(c.name) == "index split")
            ASSERT_GT(rep.blocks[0], leavesBefore) << "the insert split a leaf";
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        ASSERT_GE(cost, 2);
        std::printf("%s, cache '%c': %d writes\n", c.name, cache, cost);

        for (int cut = 0; cut < cost; ++cut) {
            SCOPED_TRACE("writes allowed " + std::to_string(cut) + " of " + std::to_string(cost));
            restore();
            std::fflush(stdout); // the child must not write out the parent's buffered lines
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The writer dies after `cut` writes: nothing later reaches the disk.
                if (DBM_OpenPool("LIB", path.c_str(), 'U', cache) != 0) _exit(2);
                DBM_TestFailWrites(cut);
                c.change();
                DBM_Commit("LIB");
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
            ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
            const Content got = content();
            EXPECT_TRUE(got == before || got == after)
                << "neither before nor after the change (" << got.size() << " keys)";
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CacheModes, CutShortTest, ::testing::Values(' ', 'W'),
                         [](const auto &info) {
                             return std::string(info.param == 'W' ? "WriteBack" : "WriteThrough");
                         });

} // namespace
