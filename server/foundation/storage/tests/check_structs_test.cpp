// The structure checkers: each finds a corrupted copy of a sound structure taken from a real
// pool (a flipped byte, a wrong length, entries out of order), and in the test build a block
// corrupted on disk or a slot corrupted in the cache stops the process naming the structure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_internal.h"
#include "server/foundation/storage/dbm_check_structs.h"

namespace {

namespace fs = std::filesystem;

constexpr int REC = 1;  // record file, data chained
constexpr int LST = 2;  // list file without inline room: every list is a run

class CheckStructsTest : public ::testing::Test {
protected:
    // Builds a sound pool with real content, so the checkers are tried on structures the engine
    // made itself. Record id holds 100 + id bytes of the value id, for example 103 bytes of 3 for
    // record 3. The ids 10 to 400 all go to the one list under key 7, which fills a run long
    // enough to have neighbours to compare.
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-checks-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", REC, 'R', 4, 0, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LST, 'L', 4, 0, 'F', 4, ' '), 0);
        for (int32_t id = 1; id <= 40; ++id) {
            uint8_t k[4];
            MEM_PutFW(k, id);
            std::vector<uint8_t> data(static_cast<size_t>(100 + id), static_cast<uint8_t>(id));
            DbmDatum kd{4, k}, dd{static_cast<uint32_t>(data.size()), data.data()};
            ASSERT_EQ(DBM_Insert("LIB", REC, &kd, &dd), 0);
            uint8_t v[4];
            MEM_PutFW(v, id * 10);
            // The key buffer is reused: it held the record's id for the insert above and must be
            // set to 7 only after that insert.
            MEM_PutFW(k, 7);
            DbmDatum vd{4, v};
            ASSERT_EQ(DBM_ListIns("LIB", LST, &kd, &vd), 0);
        }
        pool = DBM_FindPool("LIB");
        ASSERT_NE(pool, nullptr);
    }
    // The pool is closed before its directory goes. Some tests have closed LIB themselves by then.
    void TearDown() override {
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    // A working copy of the block that the file's entry for key leads to (level 0: the data
    // block of its chain or run; otherwise the leaf).
    DbmBlockBuffer copyOf(int file, int32_t key, bool data) {
        // Searches the index as a read would, then follows one more step for data. The copy is
        // returned by value, so a test can spoil it without touching the cached slot. The checks
        // here are EXPECT because an ASSERT can't be used in a function that returns a value.
        DbmSelection sel;
        EXPECT_EQ(DBM_Select("LIB", file, &sel), 0);
        uint8_t k[4];
        MEM_PutFW(k, key);
        DbmKeyPath p{};
        p.key = k;
        EXPECT_EQ(DBM_IndexGet(&sel, &p), 0);
        DbmBlockBuffer *b = nullptr;
        if (data) {
            // The entry ends in a 5-byte trailer: a 4-byte block number, then one byte for the
            // item within that block. Hence the block number starts 5 bytes before the entry's
            // end.
            const int32_t blk = MEM_GetFW(p.own + sel.fcb->entryLen - 5);
            EXPECT_EQ(DBM_BufGet('D', pool, sel.fcb, 0, blk, &b), 0);
        } else {
            EXPECT_EQ(DBM_BufGet('I', pool, sel.index, 1, p.block[0], &b), 0);
        }
        DbmBlockBuffer copy;
        dbm_CopyBuffer(&copy, b);
        return copy;
    }
    std::string dir, path;
    // Points at the engine's own pool, as DBM_FindPool gave it. A test that closes LIB must not
    // use it afterwards.
    DbmPool *pool = nullptr;
};

// One way to spoil a block. The file also settles which key is looked up: 7 for the list file, 3
// for the record file.
struct BlockCase {
    const char *name;
    bool data;                                   // a data block (else an index leaf)
    int file;
    std::function<void(DbmBlockBuffer &)> spoil; // the corruption
    const char *structure;                       // the structure the fault names
};

TEST_F(CheckStructsTest, BlockCheckerFindsEachCorruption) {
    // The expected name shows which check must speak. Kind and reserved word are faults of the
    // common header, so they are reported as "block" whatever the block holds. Owner 0 differs by
    // type: in a leaf it is an index fault, while a data block with owner 0 counts as free, and
    // the entries still in it are the fault. In the list case the first item's last byte is
    // zeroed: 400 (0x190) becomes 256 (0x100), below the 390 that follows in a descending run.
    const BlockCase cases[] = {
        {"leaf keys out of order", false, REC,
         [](DbmBlockBuffer &b) { b.content()[0] = 0xFE; }, "index block"},
        {"leaf free bytes off by one", false, REC, [](DbmBlockBuffer &b) { --b.freeBytes; },
         "index block"},
        {"byte behind the leaf entries", false, REC,
         [](DbmBlockBuffer &b) { b.image[DBM_BLOCK_SIZE - 1] = 1; }, "index block"},
        {"leaf of file 0", false, REC, [](DbmBlockBuffer &b) { b.owner = 0; }, "index block"},
        {"leaf level byte 0", false, REC, [](DbmBlockBuffer &b) { b.level = 0; }, "index block"},
        {"kind 3", false, REC, [](DbmBlockBuffer &b) { b.kind = 3; }, "block"},
        {"reserved word set", true, REC, [](DbmBlockBuffer &b) { b.reserved = 1; }, "block"},
        {"slot length one too long", true, REC,
         [](DbmBlockBuffer &b) { MEM_PutHW(b.content(), MEM_GetHW(b.content()) + 1); },
         "data block"},
        {"slot length below the pointer", true, REC,
         [](DbmBlockBuffer &b) { MEM_PutHW(b.content(), 3); }, "data block"},
        {"byte behind the slots", true, REC,
         [](DbmBlockBuffer &b) { b.image[DBM_BLOCK_SIZE - 1] = 0x40; }, "data block"},
        {"one slot more than the bytes hold", true, REC, [](DbmBlockBuffer &b) { ++b.count; },
         "data block"},
        {"data block with a right link", true, REC, [](DbmBlockBuffer &b) { b.next = 30; },
         "data block"},
        {"list run out of order", true, LST,
         [](DbmBlockBuffer &b) { b.content()[2 + 3] = 0; }, "id list"},
        {"list repeat count 255", true, LST, [](DbmBlockBuffer &b) { b.content()[2] = 255; },
         "id list"},
        {"free block that holds entries", true, REC,
         [](DbmBlockBuffer &b) { b.owner = 0; }, "free block"},
    };
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        DbmBlockBuffer b = copyOf(c.file, c.file == LST ? 7 : 3, c.data);
        DbmFault f{};
        // The copy must pass before it is spoiled; otherwise a failure below would prove nothing
        // about the corruption.
        ASSERT_EQ(DBM_CheckBlock(pool, &b, true, &f), 0) << f.text;
        c.spoil(b);
        EXPECT_LT(DBM_CheckBlock(pool, &b, true, &f), 0);
        EXPECT_STREQ(f.structure, c.structure) << f.text;
    }
}

TEST_F(CheckStructsTest, ControlBlockAndTableCheckersFindFaults) {
    DbmFault f{};
    ASSERT_EQ(DBM_CheckPcb(&pool->pcb, &f), 0) << f.text;
    // Each change breaks one field of a fresh copy. FREE may be one past LAST when no block below
    // it is unused, so the first case takes last + 2; CHAIN must name an existing block, so last +
    // 1 is already too far.
    const std::function<void(DbmPcb &)> pcbFaults[] = {
        [](DbmPcb &p) { p.free = p.last + 2; },
        [](DbmPcb &p) { p.chain = p.last + 1; },
        [](DbmPcb &p) { p.first = 23; },
        [](DbmPcb &p) { p.init = 0; },
        [](DbmPcb &p) { p.error = 'X'; },
    };
    for (const auto &spoil : pcbFaults) {
        // A copy of the control block, so the open pool keeps its sound values and can still be
        // closed below.
        DbmPcb p = pool->pcb;
        spoil(p);
        EXPECT_LT(DBM_CheckPcb(&p, &f), 0);
        EXPECT_STREQ(f.structure, "block 0");
    }
    ASSERT_EQ(DBM_CheckFcb(pool->pcb.fcb[REC], &f), 0) << f.text;
    // These start from the record file's entry, whose data is variable; the third case claims
    // plain data and a list at once.
    const std::function<void(DbmFcb &)> fcbFaults[] = {
        [](DbmFcb &c) { c.indexLen = 200; },
        [](DbmFcb &c) { c.kind = 0x10; },
        [](DbmFcb &c) { c.dataFlags = DBM_DATA_DATA | DBM_DATA_LIST | DBM_DATA_VARIABLE; },
        [](DbmFcb &c) { c.level = 10; },
        [](DbmFcb &c) { c.entryLen = 3; }, // variable data needs its 5-byte trailer
    };
    for (const auto &spoil : fcbFaults) {
        DbmFcb c = *pool->pcb.fcb[REC];
        spoil(c);
        EXPECT_LT(DBM_CheckFcb(&c, &f), 0);
        EXPECT_STREQ(f.structure, "file table entry");
    }
    // File-table block 1 as the disk holds it: sound, then a flipped byte in a free entry,
    // then file 2's entry moved to file 3's place.
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    std::vector<uint8_t> image(DBM_BLOCK_SIZE);
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Block 0 is the control block, so the first table block starts one block size into the file.
    std::fseek(file, DBM_BLOCK_SIZE, SEEK_SET);
    ASSERT_EQ(std::fread(image.data(), 1, image.size(), file), image.size());
    std::fclose(file);
    ASSERT_EQ(DBM_CheckTable(image.data(), 1, &f), 0) << f.text;
    std::vector<uint8_t> flipped = image;
    // Place 10 belongs to neither created file. The XOR changes the byte whatever it held, so the
    // case doesn't depend on its value.
    flipped[DBM_HEADER_SIZE + 10 * DBM_FCB_SIZE + 7] ^= 0x01;
    EXPECT_LT(DBM_CheckTable(flipped.data(), 1, &f), 0);
    EXPECT_STREQ(f.structure, "file table");
    std::vector<uint8_t> moved = image;
    // An entry's place in the table stands for its file number. The entry is intact, and its old
    // place is cleared below so that it isn't there twice: what remains wrong is the place alone,
    // which the checker can tell because it is given the block's number.
    std::memcpy(moved.data() + DBM_HEADER_SIZE + 3 * DBM_FCB_SIZE,
                moved.data() + DBM_HEADER_SIZE + 2 * DBM_FCB_SIZE, DBM_FCB_SIZE);
    std::memset(moved.data() + DBM_HEADER_SIZE + 2 * DBM_FCB_SIZE, 0, DBM_FCB_SIZE);
    EXPECT_LT(DBM_CheckTable(moved.data(), 1, &f), 0);
    EXPECT_STREQ(f.structure, "file table");
}

// Entries are built by hand at fixed offsets: pool name at 8, file number at 12, operation at 15,
// entry kind at 16, key length at 17, data length at 18, then key and data behind the header. The
// lengths must add up to the size: 4 + 3 gives the 7 bytes added here.
TEST(CheckStructs, JournalEntryChecker) {
    // A change entry of operation 1 for file 5 with a 4-byte key and 3 bytes of data.
    std::vector<uint8_t> e(DBM_JOURNAL_HEADER + 7, 0);
    MEM_PutFW(e.data(), 1000);
    std::memcpy(e.data() + 8, "LIB", 3);
    MEM_PutHW(e.data() + 12, 5);
    e[15] = DBM_J_INSERT;
    e[16] = DBM_J_KIND_CHANGE;
    e[17] = 4;
    MEM_PutFW(e.data() + 18, 3);
    DbmFault f{};
    ASSERT_EQ(DBM_CheckJournalEntry(e.data(), e.size(), &f), 0) << f.text;
    // A commit has no file, operation, key or data: apart from the first word the header stays
    // zero.
    std::vector<uint8_t> commit(DBM_JOURNAL_HEADER, 0);
    MEM_PutFW(commit.data(), 1000);
    ASSERT_EQ(DBM_CheckJournalEntry(commit.data(), commit.size(), &f), 0) << f.text;

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"operation 9", e}, {"data length one too long", e}, {"entry kind 3", e},
        {"delete-file entry with a key", e}, {"commit naming a file", commit},
        {"cut short", std::vector<uint8_t>(e.begin(), e.end() - 1)},
    };
    // The cases are spoiled by position, so these indexes must follow the order of the array
    // above. The last case needs no line here, being cut by one byte where it is built. In case 1
    // the data length becomes 4 while only 3 bytes are there.
    cases[0].bytes[15] = 9;
    MEM_PutFW(cases[1].bytes.data() + 18, 4);
    cases[2].bytes[16] = 3;
    cases[3].bytes[15] = DBM_J_DELETEFILE;
    MEM_PutHW(cases[4].bytes.data() + 12, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(DBM_CheckJournalEntry(c.bytes.data(), c.bytes.size(), &f), 0);
        EXPECT_STREQ(f.structure, "journal entry");
    }
}

TEST(CheckStructs, ListChecker) {
    // Items of 4 bytes in descending order. The first byte is a repeat count and takes no part in
    // the order: the second item has count 2 and id 20, and as a whole word it would be larger
    // than the 30 before it.
    const uint8_t sound[] = {0, 0, 0, 30, 2, 0, 0, 20, 0, 0, 0, 10};
    DbmFault f{};
    EXPECT_EQ(DBM_CheckList(sound, sizeof sound, 4, &f), 0) << f.text;
    // The order is strict, so an equal neighbour is a fault too.
    const uint8_t twice[] = {0, 0, 0, 30, 0, 0, 0, 30};
    EXPECT_LT(DBM_CheckList(twice, sizeof twice, 4, &f), 0);
    EXPECT_LT(DBM_CheckList(sound, 10, 4, &f), 0); // not whole items
    EXPECT_STREQ(f.structure, "id list");
}

TEST_F(CheckStructsTest, RingCheckerFindsASlotOutOfPlace) {
    DbmFault f{};
    ASSERT_EQ(DBM_CheckRing(pool, 'I', &f), 0) << f.text;
    ASSERT_EQ(DBM_CheckRing(pool, 'D', &f), 0) << f.text;
    DbmBufferRing &r = pool->dataRing;
    // Block 0 marks an empty slot. The loop leaves a at the first filled slot and b at the last,
    // since later hits overwrite b: filled slots 2, 3 and 5 give a = 2 and b = 5. With fewer than
    // two filled slots b stays -1 and the test stops.
    int a = -1, b = -1;
    for (int i = 0; i < r.slots; ++i)
        if (r.slot[i]->block != 0) (a < 0 ? a : b) = i;
    ASSERT_GE(b, 0);
    std::swap(r.slot[a], r.slot[b]); // the hash still names the old places
    EXPECT_LT(DBM_CheckRing(pool, 'D', &f), 0);
    EXPECT_STREQ(f.structure, "cache ring");
    EXPECT_LT(DBM_CheckSlot(pool, 'D', r.slot[a], r.slot[a]->block, &f), 0);
    // Swapping back must satisfy the checker again, which shows that the order alone was the fault
    // and leaves a sound ring for TearDown to close.
    std::swap(r.slot[a], r.slot[b]);
    EXPECT_EQ(DBM_CheckRing(pool, 'D', &f), 0) << f.text;
}

// In the test build the engine itself stops at a corrupted structure.
class CheckStructsDeathTest : public CheckStructsTest {
protected:
    // The skip comes before the pool is built, as there is nothing to stop the process without the
    // full checks. In the "threadsafe" style the child runs the test again from its start, so it
    // builds a pool and directory of its own, and the steps before EXPECT_DEATH must be
    // repeatable.
    void SetUp() override {
        if (!DBM_ChecksFull()) GTEST_SKIP() << "the checks are off in this build";
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        CheckStructsTest::SetUp();
    }
};

TEST_F(CheckStructsDeathTest, FlippedByteOnDiskStopsTheRead) {
    DbmBlockBuffer b = copyOf(REC, 3, true);
    // Closed before the file is changed, so that the later read has to fetch the block from disk
    // and not from the cache. The block number in b stays usable because b is a copy.
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    FILE *file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    // The first content byte is the high byte of the first slot's length, so 0x7F makes that
    // length at least 32,512.
    std::fseek(file, long(b.block) * DBM_BLOCK_SIZE + DBM_HEADER_SIZE, SEEK_SET);
    std::fputc(0x7F, file); // the first slot's length now reaches past the used bytes
    std::fclose(file);
    // Opens the pool again and reads record 3, whose chain leads to the spoiled block. Its 103
    // bytes would fit the buffer, so a short buffer can't be what stops the read.
    auto read = [this] {
        DBM_OpenPool("LIB", path.c_str(), 'U', ' ');
        uint8_t k[4];
        MEM_PutFW(k, 3);
        std::vector<uint8_t> buf(400);
        DbmDatum kd{4, k}, dd{400, buf.data()};
        DbmContinuation cont{};
        DBM_Read("LIB", REC, &kd, &dd, &cont);
    };
    EXPECT_DEATH(read(), "CHECK FAILED, data block, Pool=LIB");
}

TEST_F(CheckStructsDeathTest, CorruptedCopyStoredStopsTheCache) {
    // The fault is made in a private copy and enters the cache through DBM_BufPut, so it is the
    // store that must stop, before a later read meets the block.
    auto store = [this] {
        DbmBlockBuffer b = copyOf(REC, 3, false);
        b.content()[0] = 0xFE; // the first key above the second
        DBM_BufPut('I', pool, pool->pcb.fcb[REC], 1, b.block, &b);
    };
    EXPECT_DEATH(store(), "CHECK FAILED, index block, Pool=LIB");
}

TEST_F(CheckStructsDeathTest, WrongJournalEntryStopsTheWrite) {
    // The journal has to be set for the pool first, so that DBM_SavePut has an entry to write.
    ASSERT_EQ(DBM_SetSave("LIB", (dir + "/journal").c_str()), 0);
    auto journal = [this] {
        // Pool, file table entry and the 4-byte key fit together; the file number alone is wrong.
        DbmSaveRequest r{};
        r.pool = pool;
        r.fcb = pool->pcb.fcb[REC];
        r.file = 1000; // no such file number
        uint8_t k[4] = {0, 0, 0, 1};
        r.key = k;
        DBM_SavePut(DBM_J_DELETE, &r);
    };
    EXPECT_DEATH(journal(), "CHECK FAILED, journal entry, Pool=LIB");
}

} // namespace
