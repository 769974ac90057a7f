// Data chains and record data: a randomized run of DBM_Insert/Update/Delete/Read against
// std::map with the walker after every batch, and the chain layouts (inline limit, first part
// in the hint block, holes, block release, in-place rewrites), the 32,767-byte limit and
// inserts over existing keys with and without a journal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_internal.h"

namespace {

namespace fs = std::filesystem;

constexpr int RECS = 10; // record file: key 4, index data 40 (+5 pointer), DATALEN 32767
constexpr int DATA = 11; // data file: key 8 fixed, index data 0 (+5): everything in chains
constexpr int FIX = 12;  // data file with fixed data of 16 bytes
constexpr int INL = 40;  // inline bytes of RECS and SUBD
constexpr int MAIN = 14; // main record file of two sub files
constexpr int SUBD = 15; // sub file like RECS
constexpr int SUBE = 16; // sub file with 8 fixed bytes

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-data-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        open();
        ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, INL, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", DATA, 'D', 8, 0, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", FIX, 'D', 4, 16, 'F', 16, 'F'), 0);
        ASSERT_EQ(DBM_CreateMainFile("LIB", MAIN, 'R', 4, 0, 'F'), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", SUBD, 'D', MAIN, INL, 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", SUBE, 'D', MAIN, 8, 8, 'F'), 0);
    }
    void TearDown() override {
        DBM_TestFailWrites(-1);
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    void open(char mode = 'U', char writeBack = ' ') {
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), mode, writeBack), 0);
    }
    void reopen(char mode = 'U', char writeBack = ' ') {
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        open(mode, writeBack);
    }
    void checkPool() {
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        EXPECT_EQ(rep.unreachable, 0);
        EXPECT_EQ(rep.strayItems, 0);
    }
    std::string dir, path;
};

std::vector<uint8_t> key4(uint32_t id) {
    std::vector<uint8_t> k(4);
    MEM_PutFW(k.data(), static_cast<int32_t>(id));
    return k;
}

std::string pattern(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((seed * 131 + i * 7 + (i >> 8)) & 0xFF);
    if (n > 0 && s[n - 1] == 0) s[n - 1] = 1;
    return s;
}

int insert(int file, std::vector<uint8_t> key, const std::string &data, char op = 'W') {
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    DbmDatum d{static_cast<uint32_t>(data.size()),
               reinterpret_cast<uint8_t *>(const_cast<char *>(data.data()))};
    if (op == 'U') return DBM_Update("LIB", file, &k, &d);
    if (op == 'L') return DBM_Load("LIB", file, &k, &d);
    return DBM_Insert("LIB", file, &k, &d);
}

int erase(int file, std::vector<uint8_t> key) {
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    return DBM_Delete("LIB", file, &k);
}

// The whole data under key (GetLength first), or the result when not 0.
int readAll(int file, std::vector<uint8_t> key, std::string *out) {
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    int32_t len = 0;
    int rc = DBM_GetLength("LIB", file, &k, &len);
    if (rc != 0) return rc;
    std::vector<uint8_t> buf(len + 1);
    DbmDatum d{static_cast<uint32_t>(len), buf.data()};
    rc = DBM_Read("LIB", file, &k, &d, nullptr);
    if (rc != 0) return rc;
    out->assign(reinterpret_cast<char *>(buf.data()), d.length);
    return 0;
}

// Every key of the file in order with its data, through DBM_Set and DBM_Get.
std::map<uint32_t, std::string> scan(int file) {
    std::map<uint32_t, std::string> all;
    std::vector<uint8_t> key(4, 0), buf(40000);
    DbmDatum k{4, key.data()};
    DbmCursor cur{};
    DbmDatum d{static_cast<uint32_t>(buf.size()), buf.data()};
    int rc = DBM_Set("LIB", file, &k, &cur, &d, nullptr);
    while (rc == 0) {
        all[static_cast<uint32_t>(MEM_GetFW(key.data()))].assign(
            reinterpret_cast<char *>(buf.data()), d.length);
        d.length = static_cast<uint32_t>(buf.size());
        rc = DBM_Get("LIB", file, &k, &cur, &d, nullptr);
    }
    EXPECT_EQ(rc, 3);
    return all;
}

TEST_F(DataTest, RandomizedAgainstMap) {
    const size_t sizes[] = {1,          INL - 1, INL,        INL + 1, 2021,  2021 + INL,
                            2022 + INL, 4042,    4043 + INL, 20000,   32766, 32767};
    struct Run {
        uint32_t seed;
        bool journal;
        char writeBack;
        int file;
    } runs[] = {{11, false, ' ', RECS},
                {12, true, ' ', RECS},
                {13, false, 'W', RECS},
                {14, true, ' ', SUBD}};
    for (const Run &run : runs) {
        std::printf("records: seed %u journal %d write-back %c file %d\n", run.seed, run.journal,
                    run.writeBack, run.file);
        const int RECS = run.file;
        reopen('U', run.writeBack);
        ASSERT_EQ(DBM_DeleteFile("LIB", RECS), 0);
        ASSERT_EQ(DBM_DeleteFile("LIB", SUBE), 0);
        // A sub file shares its entries with a sibling holding 8 fixed bytes.
        std::map<uint32_t, std::string> sibling;
        if (run.journal) {
            ASSERT_EQ(DBM_SetSave("LIB", (dir + "/save").c_str()), 0);
        }
        std::mt19937 rng(run.seed);
        std::map<uint32_t, std::string> model;
        auto pickSize = [&]() -> size_t {
            int r = rng() % 16;
            if (r < 12) return sizes[r];
            if (r < 14) return 1 + rng() % 300;
            return 1 + rng() % 32767;
        };
        for (int batch = 0; batch < 25; ++batch) {
            for (int i = 0; i < 80; ++i) {
                uint32_t id = 1 + rng() % 150;
                int what = rng() % 10;
                bool has = model.count(id) > 0;
                if (what < 4) {
                    std::string d = pattern(pickSize(), rng());
                    int rc = insert(RECS, key4(id), d, rng() % 2 ? 'W' : 'L');
                    if (has) {
                        ASSERT_EQ(rc, -232) << id;
                    } else {
                        ASSERT_EQ(rc, 0) << id;
                        model[id] = d;
                    }
                } else if (what < 7) {
                    // Updates also with the same data and with empty data (a delete).
                    std::string d = rng() % 8 == 0          ? std::string()
                                    : has && rng() % 6 == 0 ? model[id]
                                                            : pattern(pickSize(), rng());
                    int rc = insert(RECS, key4(id), d, 'U');
                    ASSERT_EQ(rc, has ? 0 : 1);
                    if (has && d.empty())
                        model.erase(id);
                    else if (has)
                        model[id] = d;
                } else if (what < 9) {
                    ASSERT_EQ(erase(RECS, key4(id)), has ? 0 : 1);
                    model.erase(id);
                } else {
                    std::string d = pattern(32768 + rng() % 100, rng());
                    ASSERT_EQ(insert(RECS, key4(id), d, has ? 'U' : 'W'), -234);
                }
                if (RECS == SUBD && rng() % 3 == 0) {
                    uint32_t sid = 1 + rng() % 150;
                    if (sibling.count(sid)) {
                        ASSERT_EQ(erase(SUBE, key4(sid)), 0);
                        sibling.erase(sid);
                    } else {
                        std::string d = pattern(8, sid);
                        ASSERT_EQ(insert(SUBE, key4(sid), d), 0);
                        sibling[sid] = d;
                    }
                }
                std::string got;
                int rc = readAll(RECS, key4(id), &got);
                if (model.count(id)) {
                    ASSERT_EQ(rc, 0);
                    ASSERT_EQ(got, model[id]) << "id " << id;
                } else {
                    ASSERT_EQ(rc, 1);
                }
            }
            checkPool();
            ASSERT_EQ(scan(RECS), model);
            if (RECS == SUBD) {
                ASSERT_EQ(scan(SUBE), sibling);
            }
        }
        reopen();
        ASSERT_EQ(scan(RECS), model);
        checkPool();
        ASSERT_EQ(DBM_SetSave("LIB", nullptr), 0);
    }
}

// Many short chain items share each data block; after every change (an item made a hole, the
// last slot removed, an item appended, a rest rewritten) every record reads back whole in
// ascending, descending and random order, so that item lookups in a block just read see the
// block as it is now.
TEST_F(DataTest, ShortItemsReadInAnyOrderAfterEachChange) {
    for (char writeBack : {' ', 'W'}) {
        SCOPED_TRACE(writeBack);
        reopen('U', writeBack);
        ASSERT_EQ(DBM_DeleteFile("LIB", RECS), 0);
        std::mt19937 rng(writeBack == 'W' ? 5 : 6);
        std::map<uint32_t, std::string> model;
        auto readsBack = [&](std::vector<uint32_t> ids) {
            for (uint32_t id : ids) {
                std::string got;
                const int rc = readAll(RECS, key4(id), &got);
                if (model.count(id)) {
                    ASSERT_EQ(rc, 0) << id;
                    ASSERT_EQ(got, model[id]) << id;
                } else {
                    ASSERT_EQ(rc, 1) << id;
                }
            }
        };
        std::vector<uint32_t> up, down, shuffled;
        for (uint32_t id = 1; id <= 120; ++id) up.push_back(id);
        down.assign(up.rbegin(), up.rend());
        shuffled = up;
        for (int step = 0; step < 600; ++step) {
            const uint32_t id = 1 + rng() % 120;
            // Rests of 1 to 60 bytes behind the inline part: dozens of items per block.
            const std::string d = pattern(INL + 1 + rng() % 60, rng());
            const int what = static_cast<int>(rng() % 3);
            if (what == 0 && !model.count(id)) {
                ASSERT_EQ(insert(RECS, key4(id), d), 0);
                model[id] = d;
            } else if (what == 1 && model.count(id)) {
                ASSERT_EQ(insert(RECS, key4(id), d, 'U'), 0);
                model[id] = d;
            } else if (model.count(id)) {
                ASSERT_EQ(erase(RECS, key4(id)), 0);
                model.erase(id);
            }
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            for (const auto *order : {&up, &down, &shuffled}) {
                readsBack(*order);
                if (::testing::Test::HasFatalFailure()) return;
            }
            if (step % 50 == 0) ASSERT_EQ(scan(RECS), model);
        }
        ASSERT_EQ(scan(RECS), model);
        checkPool();
    }
}

TEST_F(DataTest, ChainLayouts) {
    DbmSelection sel;
    // Exactly L-5 bytes stay inline with length L-5 and item byte 0.
    ASSERT_EQ(insert(RECS, key4(1), pattern(INL, 1)), 0);
    ASSERT_EQ(insert(RECS, key4(2), pattern(INL + 1, 2)), 0);
    ASSERT_EQ(insert(RECS, key4(3), pattern(INL + 2021 + 10, 3)), 0);
    ASSERT_EQ(DBM_Select("LIB", RECS, &sel), 0);
    struct Row {
        uint32_t id;
        int32_t trailerLen; // -1: chained
        std::vector<int> items;
    } rows[] = {{1, INL, {}}, {2, -1, {1}}, {3, -1, {10, 2021}}};
    for (const Row &r : rows) {
        std::vector<uint8_t> k = key4(r.id);
        DbmKeyPath p{};
        p.key = k.data();
        ASSERT_EQ(DBM_IndexGet(&sel, &p), 0);
        const uint8_t *t = p.own + INL;
        if (r.trailerLen >= 0) {
            EXPECT_EQ(MEM_GetFW(t), r.trailerLen);
            EXPECT_EQ(t[4], 0);
            continue;
        }
        ASSERT_NE(t[4], 0);
        DbmItemPtr ptr{MEM_GetFW(t), t[4]};
        std::vector<int> lens;
        while (ptr.block != 0) {
            DbmBlockBuffer *b = nullptr;
            ASSERT_EQ(DBM_BufGet('D', sel.pool, sel.fcb, 0, ptr.block, &b), 0);
            int off = 0;
            ASSERT_EQ(dbm_FindSlot(b, ptr.item, &off), 0);
            lens.push_back(MEM_GetHW(b->content() + off) - 5);
            if (lens.back() == 2021) {
                EXPECT_EQ(b->freeBytes, 0); // a full piece fills a block
            }
            int n = MEM_GetHW(b->content() + off);
            ptr = {MEM_GetFW(b->content() + off + n - 3), b->content()[off + n + 1]};
        }
        EXPECT_EQ(lens, r.items) << r.id;
    }
    checkPool();
}

TEST_F(DataTest, HolesAndRelease) {
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", DATA, &sel), 0);
    std::string a = pattern(100, 1), b = pattern(200, 2), c = pattern(300, 3);
    DbmItemPtr pa{}, pb{}, pc{};
    DbmDataRequest ra{100, nullptr, reinterpret_cast<uint8_t *>(a.data())};
    DbmDataRequest rb{200, nullptr, reinterpret_cast<uint8_t *>(b.data())};
    DbmDataRequest rc{300, nullptr, reinterpret_cast<uint8_t *>(c.data())};
    ASSERT_EQ(DBM_DataPut(&sel, &ra, &pa), 0);
    ASSERT_EQ(DBM_DataPut(&sel, &rb, &pb), 0);
    ASSERT_EQ(DBM_DataPut(&sel, &rc, &pc), 0);
    // The three share one block through the hint.
    ASSERT_EQ(pa.block, pb.block);
    ASSERT_EQ(pb.block, pc.block);
    EXPECT_EQ(pa.item, 1);
    EXPECT_EQ(pc.item, 3);
    auto block = [&]() {
        DbmBlockBuffer *blk = nullptr;
        EXPECT_EQ(DBM_BufGet('D', sel.pool, sel.fcb, 0, pa.block, &blk), 0);
        return *blk;
    };
    DbmDataRequest none{0, nullptr, nullptr};
    ASSERT_EQ(DBM_DataDel(&sel, &none, pb), 0);
    DbmBlockBuffer img = block();
    EXPECT_EQ(img.count, 3);                        // item 2 is a hole
    EXPECT_EQ(img.freeBytes, 2028 - 107 - 2 - 307); // the hole keeps its 2 length bytes
    // Item 3 keeps its number and reads correctly through an entry part pointing at it.
    uint8_t part[5];
    MEM_PutFW(part, pc.block);
    part[4] = pc.item;
    std::vector<uint8_t> buf(400);
    DbmDataRequest get{400, part, buf.data()};
    ASSERT_EQ(DBM_DataGet(&sel, &get, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf.data()), get.length), c);
    ASSERT_EQ(DBM_DataDel(&sel, &none, pc), 0);
    img = block();
    EXPECT_EQ(img.count, 2); // removed completely; the hole remains
    EXPECT_EQ(img.freeBytes, 2028 - 107 - 2);
    // The only item left: the block goes to the free chain.
    int32_t chain = sel.pool->pcb.chain;
    ASSERT_EQ(DBM_DataDel(&sel, &none, pa), 0);
    EXPECT_EQ(sel.pool->pcb.chain, pa.block);
    EXPECT_NE(chain, sel.pool->pcb.chain);
}

TEST_F(DataTest, ReadingInPiecesAndUnchangedUpdates) {
    std::string big = pattern(5000, 9);
    ASSERT_EQ(insert(RECS, key4(7), big), 0);
    std::vector<uint8_t> k = key4(7), buf(4000);
    DbmDatum key{4, k.data()};
    DbmDatum d{4000, buf.data()};
    DbmContinuation cont{};
    ASSERT_EQ(DBM_Read("LIB", RECS, &key, &d, &cont), 2);
    EXPECT_EQ(d.length, 4000u);
    EXPECT_EQ(std::memcmp(buf.data(), big.data(), 4000), 0);
    EXPECT_EQ(cont.block, 0); // no continuation for record files
    ASSERT_EQ(DBM_Next("LIB", RECS, &d, &cont), -233);

    // An update with identical data writes nothing; a changed one writes a new chain and
    // releases the old one (never a mix of both after a crash): the blocks in use stay as
    // many. A change of the inline start alone keeps the chain.
    DbmCounters before{}, after{};
    ASSERT_EQ(DBM_PoolCounters("LIB", &before), 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    const int32_t inUse = rep.dataBlocks;
    ASSERT_EQ(insert(RECS, key4(7), big, 'U'), 0);
    ASSERT_EQ(DBM_PoolCounters("LIB", &after), 0);
    EXPECT_EQ(after.writes, before.writes);
    big[3000] ^= 0x55;
    big += "tail";
    ASSERT_EQ(insert(RECS, key4(7), big, 'U'), 0);
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.dataBlocks, inUse);
    ASSERT_EQ(DBM_PoolCounters("LIB", &before), 0);
    big[1] ^= 0x55;
    ASSERT_EQ(insert(RECS, key4(7), big, 'U'), 0);
    ASSERT_EQ(DBM_PoolCounters("LIB", &after), 0);
    EXPECT_EQ(after.writes, before.writes + 1); // the leaf only
    std::string got;
    ASSERT_EQ(readAll(RECS, key4(7), &got), 0);
    EXPECT_EQ(got, big);
    checkPool();
}

TEST_F(DataTest, LimitsAndExistingKeys) {
    struct Row {
        int file;
        size_t size;
        int rc;
    } rows[] = {
        {RECS, 32767, 0}, {RECS, 32768, -234}, {RECS, 70000, -234}, {FIX, 16, 0}, {FIX, 17, -214},
    };
    uint32_t id = 100;
    for (const Row &r : rows) {
        ++id;
        EXPECT_EQ(insert(r.file, key4(id), pattern(r.size, id)), r.rc) << r.size;
        std::string got;
        EXPECT_EQ(readAll(r.file, key4(id), &got), r.rc == 0 ? 0 : 1);
        if (r.rc == 0 && r.file == RECS) {
            EXPECT_EQ(got, pattern(r.size, id));
        }
    }
    // An update to more than 32,767 bytes leaves the record as it was.
    EXPECT_EQ(insert(RECS, key4(101), pattern(40000, 1), 'U'), -234);
    std::string got;
    ASSERT_EQ(readAll(RECS, key4(101), &got), 0);
    EXPECT_EQ(got, pattern(32767, 101));

    // An insert over an existing key fails alike with and without a journal; replay mode 'R'
    // replaces the data.
    for (bool journal : {false, true}) {
        ASSERT_EQ(DBM_SetSave("LIB", journal ? (dir + "/save").c_str() : nullptr), 0);
        EXPECT_EQ(insert(RECS, key4(101), "other"), -232);
        EXPECT_EQ(insert(RECS, key4(101), "other", 'L'), -232);
        ASSERT_EQ(readAll(RECS, key4(101), &got), 0);
        EXPECT_EQ(got, pattern(32767, 101));
    }
    ASSERT_EQ(DBM_SetSave("LIB", nullptr), 0);
    reopen('R');
    EXPECT_EQ(insert(RECS, key4(101), "other"), 0);
    ASSERT_EQ(readAll(RECS, key4(101), &got), 0);
    EXPECT_EQ(got, "other");
    checkPool();
}

TEST_F(DataTest, RecordsAboveDatalenStayChangeable) {
    // DATALEN 100: a longer record (stored before DATALEN was lowered, or by an insert) can
    // still be updated and deleted.
    ASSERT_EQ(DBM_CreateFile("LIB", 13, 'D', 4, 8, 'F', 100, ' '), 0);
    ASSERT_EQ(insert(13, key4(1), pattern(500, 1)), 0);
    ASSERT_EQ(insert(13, key4(1), pattern(600, 2), 'U'), 0);
    std::string got;
    ASSERT_EQ(readAll(13, key4(1), &got), 0);
    EXPECT_EQ(got, pattern(600, 2));
    ASSERT_EQ(erase(13, key4(1)), 0);
    EXPECT_EQ(readAll(13, key4(1), &got), 1);
    checkPool();
}

// Every write of a record change cut short in turn: after the repair open the pool is sound
// and the record reads; changes that do not rewrite a chain in place leave it as before or as
// after.
TEST_F(DataTest, EveryWriteOfAChangeCutShort) {
    struct Case {
        const char *what;
        size_t before; // 0 = absent
        char op;
        size_t after;
        bool whole; // old or new, never a mix
    } cases[] = {
        {"insert of a chained record", 0, 'W', 5000, true},
        {"update that grows the chain", 5000, 'U', 9000, false},
        {"update back inline", 9000, 'U', 30, true},
        {"delete of a chained record", 5000, 'D', 0, true},
    };
    for (const Case &c : cases) {
        reopen();
        ASSERT_EQ(DBM_DeleteFile("LIB", RECS), 0);
        for (uint32_t id = 1; id <= 5; ++id)
            ASSERT_EQ(insert(RECS, key4(id), pattern(3000, id)), 0);
        if (c.before > 0) {
            ASSERT_EQ(insert(RECS, key4(9), pattern(c.before, 1)), 0);
        }
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        fs::copy_file(path, dir + "/template", fs::copy_options::overwrite_existing);
        const std::string old = c.before ? pattern(c.before, 1) : "";
        const std::string now = c.after ? pattern(c.after, 2) : "";
        for (int cut = 0;; ++cut) {
            SCOPED_TRACE(std::string(c.what) + ", writes allowed " + std::to_string(cut));
            ASSERT_LT(cut, 50);
            fs::copy_file(dir + "/template", path, fs::copy_options::overwrite_existing);
            open();
            DBM_TestFailWrites(cut);
            int rc = c.op == 'D' ? erase(RECS, key4(9)) : insert(RECS, key4(9), now, c.op);
            int32_t left = DBM_TestFailWrites(-1);
            DBM_ClosePool("LIB");
            if (rc == 0 && left > 0) {
                std::printf("  %s: %d writes\n", c.what, cut - left);
                open();
                break;
            }
            open('C');
            DbmCheckReport rep;
            ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
            std::string got;
            rc = readAll(RECS, key4(9), &got);
            ASSERT_TRUE(rc == 0 || (rc == 1 && (old.empty() || now.empty())));
            if (c.whole) {
                EXPECT_TRUE(got == old || got == now) << got.size() << " bytes";
            }
            for (uint32_t id = 1; id <= 5; ++id) {
                ASSERT_EQ(readAll(RECS, key4(id), &got), 0);
                EXPECT_EQ(got, pattern(3000, id));
            }
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        }
    }
}


// Blocks the rings lack are read in place from the file mapping, and copied only to change.
// With rings of three slots nearly every read is such a block: in both cache modes and in
// groups, every read and scan must give what was last written (no slot shows a block older
// or newer than the one its fields were decoded from; the test build checks each slot served
// in place against its file as it is handed out), across growths of the pool, commits and
// reopens.
TEST_F(DataTest, ReadsInPlaceSeeEveryChangeInEachCacheMode) {
    for (const char writeBack : {' ', 'W', 'G'}) {
        SCOPED_TRACE(std::string("cache mode '") + writeBack + "'");
        DBM_SetRingSlots(3, 3);
        reopen('U', writeBack == 'G' ? ' ' : writeBack);
        ASSERT_EQ(DBM_DeleteFile("LIB", RECS), 0);
        std::map<uint32_t, std::string> model;
        std::mt19937 rng(writeBack);
        bool grouped = false;
        auto readsBack = [&](uint32_t id) {
            std::string got;
            const int rc = readAll(RECS, key4(id), &got);
            auto it = model.find(id);
            if (it == model.end()) {
                EXPECT_EQ(rc, 1) << "id " << id;
            } else {
                ASSERT_EQ(rc, 0) << "id " << id;
                ASSERT_EQ(got, it->second) << "id " << id;
            }
        };
        for (int step = 0; step < 1500; ++step) {
            if (writeBack == 'G' && step % 7 == 0) {
                if (grouped) ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
                ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
                grouped = true;
            }
            const uint32_t id = 1 + rng() % 300;
            // Inline, a rest in a shared block, and chains over several blocks.
            const size_t sizes[] = {INL, INL + 1 + rng() % 200, 2500 + rng() % 5000};
            const std::string d = pattern(sizes[rng() % 3], rng());
            const int what = static_cast<int>(rng() % 4);
            if (what <= 1 && !model.count(id)) {
                ASSERT_EQ(insert(RECS, key4(id), d), 0);
                model[id] = d;
            } else if (what <= 2 && model.count(id)) {
                ASSERT_EQ(insert(RECS, key4(id), d, 'U'), 0);
                model[id] = d;
            } else if (model.count(id)) {
                ASSERT_EQ(erase(RECS, key4(id)), 0);
                model.erase(id);
            }
            for (int r = 0; r < 4; ++r) {
                readsBack(r == 0 ? id : 1 + rng() % 300);
                if (::testing::Test::HasFatalFailure()) return;
            }
            if (step % 150 == 149) ASSERT_EQ(scan(RECS), model);
            if (step % 400 == 399) {
                if (grouped) ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
                grouped = false;
                ASSERT_EQ(DBM_Commit("LIB"), 0);
                if (step % 800 == 799) reopen('U', writeBack == 'G' ? ' ' : writeBack);
            }
        }
        if (grouped) ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
        DbmCounters c{};
        ASSERT_EQ(DBM_PoolCounters("LIB", &c), 0);
        EXPECT_GT(c.inPlace, c.reads / 2) << "reads " << c.reads;
        ASSERT_EQ(scan(RECS), model);
        reopen();
        ASSERT_EQ(scan(RECS), model);
        checkPool();
    }
    DBM_SetRingSlots(0, 0);
}

// A slot served in place lies in read-only memory: a write that skips dbm_BufChangeInPlace
// faults at once instead of reaching the file behind the cache's back; the change step gives
// the slot its own copy, whose change reaches the file only through the cache.
TEST_F(DataTest, ASlotServedInPlaceChangesOnlyThroughTheCache) {
    ASSERT_EQ(insert(RECS, key4(1), pattern(INL + 100, 1)), 0);
    reopen();
    std::string got;
    ASSERT_EQ(readAll(RECS, key4(1), &got), 0); // its data block is now in the data ring
    DbmPool *pool = DBM_FindPool("LIB");
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", RECS, &sel), 0);
    DbmBlockBuffer *slot = nullptr;
    for (int i = 0; i < pool->dataRing.slots && slot == nullptr; ++i)
        if (pool->dataRing.slot[i]->block != 0) slot = pool->dataRing.slot[i];
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(DBM_BufGet('D', pool, sel.fcb, 0, slot->block, &slot), 0);
    ASSERT_NE(slot->view, nullptr);
    // The death test runs in a process started afresh: a fork would copy the slot first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(slot->content()[0] ^= 1, "");
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_EQ(dbm_BufChangeInPlace('D', pool, slot), 0);
    EXPECT_EQ(slot->view, nullptr);
    ASSERT_EQ(readAll(RECS, key4(1), &got), 0);
    EXPECT_EQ(got, pattern(INL + 100, 1));
}

// A block written other than from its own slot (an undo, a repair, the other ring) must not
// leave a slot serving it in place with the header it decoded before: the slot goes, and the
// next fetch reads the block as written.
TEST_F(DataTest, AWriteBesideTheSlotDropsTheSlotServingTheBlockInPlace) {
    ASSERT_EQ(insert(RECS, key4(1), pattern(INL + 100, 1)), 0);
    reopen();
    std::string got;
    ASSERT_EQ(readAll(RECS, key4(1), &got), 0);
    DbmPool *pool = DBM_FindPool("LIB");
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", RECS, &sel), 0);
    DbmBlockBuffer *slot = nullptr;
    for (int i = 0; i < pool->dataRing.slots && slot == nullptr; ++i)
        if (pool->dataRing.slot[i]->view != nullptr) slot = pool->dataRing.slot[i];
    ASSERT_NE(slot, nullptr);
    const int32_t block = slot->block;
    DbmBlockBuffer copy;
    dbm_CopyBuffer(&copy, slot);
    copy.content()[12] ^= 0xFF; // a data byte of the first item
    dbm_EncodeHeader(&copy);
    ASSERT_EQ(DBM_PoolWrite(&pool->file, copy.image, block, DBM_BLOCK_SIZE), 0);
    for (int i = 0; i < pool->dataRing.slots; ++i) EXPECT_NE(pool->dataRing.slot[i]->block, block);
    ASSERT_EQ(DBM_BufGet('D', pool, sel.fcb, 0, block, &slot), 0);
    EXPECT_EQ(slot->content()[12], copy.content()[12]);
}

// A forked child inherits the pool's lock and may write its files: before the fork every slot
// served in place gets its own copy, so that what the child writes never shows through a
// slot whose header was decoded before.
TEST_F(DataTest, AForkGivesTheSlotsServedInPlaceTheirOwnCopies) {
    for (uint32_t id = 1; id <= 40; ++id) ASSERT_EQ(insert(RECS, key4(id), pattern(INL + 300, id)), 0);
    reopen();
    std::string got;
    for (uint32_t id = 1; id <= 40; ++id) ASSERT_EQ(readAll(RECS, key4(id), &got), 0);
    DbmPool *pool = DBM_FindPool("LIB");
    auto served = [&] {
        int n = 0;
        for (DbmBufferRing *r : {&pool->indexRing, &pool->dataRing})
            for (int i = 0; i < r->slots; ++i) n += r->slot[i]->view != nullptr;
        return n;
    };
    ASSERT_GT(served(), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(served() == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(served(), 0);
    for (uint32_t id = 1; id <= 40; ++id) {
        ASSERT_EQ(readAll(RECS, key4(id), &got), 0);
        EXPECT_EQ(got, pattern(INL + 300, id));
    }
}

} // namespace
