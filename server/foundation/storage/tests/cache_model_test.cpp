// The block cache against a model: random fetches, stores, free blocks, releases and flushes
// on a small and a large ring, in both cache modes. After every step the ring's hash must
// answer what a search of every slot answers, every block must read back as last stored, and
// after the pool is closed and opened again the disk must hold the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_check_structs.h"
#include "server/foundation/storage/dbm_internal.h"

namespace {

namespace fs = std::filesystem;

struct Shape {
    int slots;
    char cache;
};

class CacheModelTest : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-cachemodel-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
    }
    void TearDown() override {
        DBM_SetRingSlots(0, 0);
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    std::string dir, path;
};

// These tests store raw bytes through the cache: the checks of block contents are off.
struct RawBlocks : ::testing::Environment {
    void SetUp() override { DBM_TestContentChecks(false); }
};
const auto *const rawBlocks = ::testing::AddGlobalTestEnvironment(new RawBlocks);

// Takes a free data block of fcb and stores it with first as its one content byte: the
// block's number, 0 when either step failed.
int32_t storeFreeBlock(DbmPool *pool, DbmFcb *fcb, uint8_t first) {
    DbmBlockBuffer b;
    dbm_ClearBuffer(&b);
    if (DBM_BufGetFree('D', pool, fcb, &b) != 0) return 0;
    b.content()[0] = first;
    b.freeBytes = DBM_CONTENT_SIZE - 1;
    return DBM_BufPut('D', pool, fcb, 0, b.block, &b) == 0 ? b.block : 0;
}

int linearFind(const DbmBufferRing &r, int32_t block) {
    for (int i = 0; i < r.slots; ++i)
        if (r.slot[i]->block == block) return i;
    return -1;
}

TEST_P(CacheModelTest, HashAgreesWithASearchOfEverySlot) {
    const Shape shape = GetParam();
    ASSERT_EQ(DBM_SetRingSlots(shape.slots, shape.slots), 0);
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', shape.cache), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 7, 'D', 4, 4, 'F', 100, ' '), 0);
    DbmPool *pool = DBM_FindPool("LIB");
    DbmFcb *fcb = pool->pcb.fcb[7];
    ASSERT_EQ(pool->dataRing.slots, shape.slots);
    ASSERT_EQ(pool->indexRing.slots, shape.slots);

    std::map<int32_t, uint8_t> model; // data block -> its first content byte
    std::vector<int32_t> live;
    std::mt19937 rng(77 + shape.slots);
    auto agree = [&] {
        for (const DbmBufferRing *r : {&pool->indexRing, &pool->dataRing}) {
            const char letter = r == &pool->indexRing ? 'I' : 'D';
            for (int32_t b = 0; b <= pool->pcb.last; ++b)
                ASSERT_EQ(dbm_RingFind(pool, letter, b), b == 0 ? -1 : linearFind(*r, b))
                    << letter << " block " << b;
        }
    };
    auto stored = [&](int32_t blk, uint8_t v) {
        DbmBlockBuffer b;
        dbm_ClearBuffer(&b);
        DbmBlockBuffer *slot = nullptr;
        ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blk, &slot), 0);
        dbm_CopyBuffer(&b, slot);
        b.content()[0] = v;
        b.freeBytes = DBM_CONTENT_SIZE - 1;
        ASSERT_EQ(DBM_BufPut('D', pool, fcb, 0, blk, &b), 0);
        model[blk] = v;
    };
    for (int step = 0; step < 3000; ++step) {
        const int what = static_cast<int>(rng() % 100);
        if (what < 15 || live.size() < 4) {
            const int32_t blk = storeFreeBlock(pool, fcb, static_cast<uint8_t>(step));
            ASSERT_NE(blk, 0);
            model[blk] = static_cast<uint8_t>(step);
            live.push_back(blk);
        } else if (what < 55) {
            const int32_t blk = live[rng() % live.size()];
            DbmBlockBuffer *slot = nullptr;
            ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blk, &slot), 0);
            ASSERT_EQ(slot->content()[0], model[blk]) << "block " << blk;
        } else if (what < 85) {
            stored(live[rng() % live.size()], static_cast<uint8_t>(rng()));
        } else if (what < 95) {
            const size_t i = rng() % live.size();
            const int32_t blk = live[i];
            DbmBlockBuffer *slot = nullptr;
            ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blk, &slot), 0);
            DbmBlockBuffer b;
            dbm_CopyBuffer(&b, slot);
            ASSERT_EQ(DBM_BufRelease('D', pool, fcb, 0, blk, &b), 0);
            model.erase(blk);
            live.erase(live.begin() + static_cast<long>(i));
        } else {
            ASSERT_EQ(DBM_BufFlush(pool), 0);
        }
        agree();
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    pool = DBM_FindPool("LIB");
    fcb = pool->pcb.fcb[7];
    for (const auto &[blk, v] : model) {
        DbmBlockBuffer *slot = nullptr;
        ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blk, &slot), 0);
        EXPECT_EQ(slot->content()[0], v) << "block " << blk << " on disk";
        agree();
    }
}

// The largest ring: its position starts one step past the last slot and must wrap to slot 0
// (a step in 16 bits went negative). Blocks stored through it read back after the pool is
// closed and opened again.
TEST(RingSlots, TheLargestRingWrapsToItsFirstSlot) {
    char tmpl[] = "/tmp/kvdbm-ringmax-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/lib";
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_SetRingSlots(1, 32767), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    DBM_SetRingSlots(0, 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 7, 'D', 4, 4, 'F', 100, ' '), 0);
    DbmPool *pool = DBM_FindPool("LIB");
    DbmFcb *fcb = pool->pcb.fcb[7];
    ASSERT_EQ(pool->dataRing.slots, 32767);
    std::vector<int32_t> blocks;
    for (int i = 0; i < 3; ++i) {
        const int32_t blk = storeFreeBlock(pool, fcb, static_cast<uint8_t>(40 + i));
        ASSERT_NE(blk, 0);
        EXPECT_GE(pool->dataRing.position, 0);
        EXPECT_EQ(dbm_RingFind(pool, 'D', blk), pool->dataRing.position);
        blocks.push_back(blk);
    }
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    pool = DBM_FindPool("LIB");
    for (int i = 0; i < 3; ++i) {
        DbmBlockBuffer *slot = nullptr;
        ASSERT_EQ(DBM_BufGet('D', pool, pool->pcb.fcb[7], 0, blocks[i], &slot), 0);
        EXPECT_EQ(slot->content()[0], 40 + i);
    }
    DBM_CloseAll();
    fs::remove_all(tmpl);
}

// A block fetched now and then stays in the ring while many other blocks pass through it, in
// a small ring (fetched within every turn) and in a large one, where a fetch leaves a block
// in its slot while the position is far from it (fetched within every turn).
TEST(RingSlots, ABlockFetchedNowAndThenStaysWhileOthersPassThrough) {
    struct Row {
        int slots, every; // ring size; the kept block is fetched after this many others
    } rows[] = {{10, 8}, {300, 140}, {300, 280}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.slots);
        char tmpl[] = "/tmp/kvdbm-ringkeep-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string path = std::string(tmpl) + "/lib";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_SetRingSlots(10, row.slots), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        DBM_SetRingSlots(0, 0);
        ASSERT_EQ(DBM_CreateFile("LIB", 7, 'D', 4, 4, 'F', 100, ' '), 0);
        DbmPool *pool = DBM_FindPool("LIB");
        DbmFcb *fcb = pool->pcb.fcb[7];
        std::vector<int32_t> blocks; // blocks[0] is the kept one
        for (int i = 0; i < 3 * row.slots; ++i) {
            const int32_t blk = storeFreeBlock(pool, fcb, static_cast<uint8_t>(i));
            ASSERT_NE(blk, 0);
            blocks.push_back(blk);
        }
        DbmBlockBuffer *slot = nullptr;
        ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[0], &slot), 0);
        size_t next = 1;
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < row.every; ++i) {
                ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[next], &slot), 0);
                next = next + 1 < blocks.size() ? next + 1 : 1;
            }
            const uint64_t reads = pool->counters.reads;
            ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[0], &slot), 0);
            EXPECT_EQ(pool->counters.reads, reads) << "round " << round << ": read again";
            EXPECT_EQ(slot->content()[0], 0);
        }
        // The others went round: each of them was read again.
        EXPECT_GT(pool->counters.reads, uint64_t(20 * row.every / 2));
        DBM_CloseAll();
        fs::remove_all(tmpl);
    }
}

TEST(RingSlots, SizesOfLaterOpens) {
    EXPECT_EQ(DBM_SetRingSlots(-1, 0), DBM_E_ARG);
    EXPECT_EQ(DBM_SetRingSlots(0, 32768), DBM_E_ARG);
    char tmpl[] = "/tmp/kvdbm-ringslots-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/lib";
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    struct Row {
        int index, data, wantIndex, wantData;
    } rows[] = {{0, 0, 10, 10}, {64, 0, 64, 10}, {1, 2000, 1, 2000}};
    for (const Row &r : rows) {
        ASSERT_EQ(DBM_SetRingSlots(r.index, r.data), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        DbmPool *p = DBM_FindPool("LIB");
        EXPECT_EQ(p->indexRing.slots, r.wantIndex);
        EXPECT_EQ(p->dataRing.slots, r.wantData);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
    DBM_SetRingSlots(0, 0);
    fs::remove_all(tmpl);
}

// Sizes a pool's configuration leaves open: a quarter of the pool's blocks each, from 10 to
// 16,384 slots, growing with the pool while it is open (changed blocks of write-back mode
// stay in the grown ring); a size the configuration names is kept.
TEST(RingSlots, DefaultSizesFollowThePool) {
    struct Size {
        int32_t blocks;
        int slots;
    } sizes[] = {{32, 10}, {43, 10}, {400, 100}, {65536, 16384}, {1000000, 16384}};
    for (const Size &s : sizes) EXPECT_EQ(DBM_DefaultRingSlots(s.blocks), s.slots) << s.blocks;

    char tmpl[] = "/tmp/kvdbm-ringdefault-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/lib";
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_ConfigRingSlots(0, 0), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    DbmPool *p = DBM_FindPool("LIB");
    EXPECT_EQ(p->indexRing.slots, 10);
    EXPECT_EQ(p->dataRing.slots, 10);
    ASSERT_EQ(DBM_CreateFile("LIB", 7, 'R', 4, 16, 'F', 32767, ' '), 0);
    auto record = [](int id) { return std::string(1000, static_cast<char>('a' + id % 26)); };
    const int n = 2000;
    for (int id = 1; id <= n; ++id) {
        uint8_t k[4];
        MEM_PutFW(k, id);
        std::string d = record(id);
        DbmDatum kd{4, k}, dd{static_cast<uint32_t>(d.size()), reinterpret_cast<uint8_t *>(d.data())};
        ASSERT_EQ(DBM_Insert("LIB", 7, &kd, &dd), 0);
    }
    const int grown = DBM_DefaultRingSlots(p->pcb.last + 1);
    EXPECT_GT(grown, 200);
    EXPECT_GE(p->dataRing.slots * 5 / 4, grown);
    EXPECT_GT(p->dataRing.slots, 10);
    EXPECT_GT(p->indexRing.slots, 10);
    auto readBack = [&] {
        std::vector<uint8_t> buf(2000);
        for (int id = 1; id <= n; ++id) {
            uint8_t k[4];
            MEM_PutFW(k, id);
            DbmDatum kd{4, k}, dd{static_cast<uint32_t>(buf.size()), buf.data()};
            ASSERT_EQ(DBM_Read("LIB", 7, &kd, &dd, nullptr), 0);
            ASSERT_EQ(std::string(buf.begin(), buf.begin() + dd.length), record(id)) << id;
        }
    };
    readBack();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    ASSERT_EQ(DBM_ConfigRingSlots(0, 64), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    p = DBM_FindPool("LIB");
    EXPECT_EQ(p->indexRing.slots, DBM_DefaultRingSlots(p->pcb.last + 1));
    EXPECT_EQ(p->dataRing.slots, 64);
    readBack();
    DbmCheckReport rep;
    EXPECT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    DBM_SetRingSlots(0, 0);
    fs::remove_all(tmpl);
}

INSTANTIATE_TEST_SUITE_P(Rings, CacheModelTest,
                         ::testing::Values(Shape{3, ' '}, Shape{3, 'W'}, Shape{257, ' '},
                                           Shape{257, 'W'}),
                         [](const auto &info) {
                             return std::to_string(info.param.slots) +
                                    (info.param.cache == 'W' ? "_writeback" : "_writethrough");
                         });

} // namespace
