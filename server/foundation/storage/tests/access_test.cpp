// Access operations: ids and their limit, missing keys by open mode, positioning and steps
// (walks either way over many blocks against a model; the same walks with changes between
// their steps through large rings, which step in place, and small ones; backward walks over a
// three-level index that changes between them, against a model; walks past a split the parent
// does not know; point reads of two pools by turns while their data moves), locks, counting,
// emptying (one walk, progress lines, ids afterwards, sub files) and dropping files, and the
// commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_internal.h"

namespace {

namespace fs = std::filesystem;

constexpr int RECS = 30; // record file, key 4, 8 bytes inline
constexpr int LIST = 31; // list file
constexpr int MAIN = 32; // main record file with two sub files
constexpr int SUB1 = 33;
constexpr int SUB2 = 34;

class AccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-access-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        open('U');
        ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, 8, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LIST, 'L', 4, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateMainFile("LIB", MAIN, 'R', 4, 0, 'F'), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", SUB1, 'D', MAIN, 8, 1000, ' '), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", SUB2, 'D', MAIN, 8, 1000, ' '), 0);
    }
    void TearDown() override {
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    void open(char mode) { ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), mode, ' '), 0); }
    void reopen(char mode) {
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        open(mode);
    }
    // A second pool of the records' shape beside LIB, its rings of 512 slots (every other pool
    // of these tests keeps the small default rings).
    void openLargeRingPool(const char *name, const std::string &at) {
        ASSERT_EQ(DBM_SetRingSlots(512, 512), 0);
        ASSERT_EQ(DBM_InitPool(name, at.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(name, at.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_SetRingSlots(0, 0), 0);
        ASSERT_EQ(DBM_CreateFile(name, RECS, 'R', 4, 8, 'F', 32767, ' '), 0);
    }
    std::string dir, path;
};

struct Key {
    uint8_t b[4];
    DbmDatum d{4, b};
    explicit Key(uint32_t id) { MEM_PutFW(b, static_cast<int32_t>(id)); }
    uint32_t id() const { return static_cast<uint32_t>(MEM_GetFW(b)); }
};

int put(int file, uint32_t id, const std::string &data, char op = 'W') {
    Key k(id);
    DbmDatum d{static_cast<uint32_t>(data.size()),
               reinterpret_cast<uint8_t *>(const_cast<char *>(data.data()))};
    return op == 'U' ? DBM_Update("LIB", file, &k.d, &d) : DBM_Insert("LIB", file, &k.d, &d);
}

std::string get(int file, uint32_t id, int *rc) {
    Key k(id);
    uint8_t buf[2000];
    DbmDatum d{sizeof buf, buf};
    *rc = DBM_Read("LIB", file, &k.d, &d, nullptr);
    return std::string(reinterpret_cast<char *>(buf), *rc == 0 ? d.length : 0);
}

TEST_F(AccessTest, IdsAndTheirLimit) {
    int32_t id = -1;
    ASSERT_EQ(DBM_ResetId("LIB", RECS), 0);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 0);
    ASSERT_EQ(put(RECS, 16777214, "x"), 0); // LAST follows the key
    ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777215);
    EXPECT_EQ(DBM_NewId("LIB", RECS, &id), -225);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777215);
    EXPECT_EQ(put(RECS, 16777216, "x"), -234); // beyond the id limit
    EXPECT_EQ(put(RECS, 0xFFFFFFF0u, "x"), -234);
    ASSERT_EQ(DBM_ResetId("LIB", RECS), 0);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777214);
    reopen('U'); // LAST reached the disk
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777214);
    // A sub file's ids are its main file's.
    ASSERT_EQ(DBM_NewId("LIB", SUB1, &id), 0);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(DBM_NewId("LIB", MAIN, &id), 0);
    EXPECT_EQ(id, 2);
}

TEST_F(AccessTest, MissingKeysByMode) {
    struct Row {
        char mode;
        int update, erase, listDel;
    } rows[] = {{'U', 1, 1, 1}, {'C', 1, 1, 1}, {'I', 1, 1, 1}, {'R', 0, 0, 0}};
    uint32_t id = 10;
    for (const Row &r : rows) {
        reopen(r.mode);
        ++id;
        EXPECT_EQ(put(RECS, id, "new", 'U'), r.update) << r.mode;
        int rc = 0;
        EXPECT_EQ(get(RECS, id, &rc), r.update == 0 ? "new" : "");
        EXPECT_EQ(rc, r.update == 0 ? 0 : 1);
        Key k(id + 100);
        EXPECT_EQ(DBM_Delete("LIB", RECS, &k.d), r.erase);
        Key v(5);
        EXPECT_EQ(DBM_ListDel("LIB", LIST, &k.d, &v.d), r.listDel);
    }
    // Mode 'I' reads only.
    reopen('I');
    EXPECT_EQ(put(RECS, 99, "x"), -213);
    int rc = 0;
    get(RECS, 99, &rc);
    EXPECT_EQ(rc, 1);
}

TEST_F(AccessTest, PositioningAndSteps) {
    for (uint32_t id : {20u, 10u, 30u})
        ASSERT_EQ(put(RECS, id, "r" + std::to_string(id)), 0);
    // A null key: 1 and no log line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(DBM_Read("LIB", RECS, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Key k(15);
    DbmCursor cur{};
    uint8_t buf[100];
    DbmDatum d{sizeof buf, buf};
    ASSERT_EQ(DBM_Set("LIB", RECS, &k.d, &cur, &d, nullptr), 0);
    EXPECT_EQ(k.id(), 20u); // the next greater key, written back
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), d.length), "r20");
    ASSERT_EQ(DBM_Previous("LIB", RECS, &k.d, &cur, nullptr, nullptr), 0);
    EXPECT_EQ(k.id(), 10u) << "the cursor stands on the entry found: a step back leaves it";
    EXPECT_EQ(DBM_Previous("LIB", RECS, &k.d, &cur, nullptr, nullptr), 3);
    ASSERT_EQ(DBM_Get("LIB", RECS, &k.d, &cur, nullptr, nullptr), 0);
    EXPECT_EQ(k.id(), 10u) << "off the front, a step forward gives the first entry";
    Key k2(20);
    ASSERT_EQ(DBM_Set("LIB", RECS, &k2.d, &cur, nullptr, nullptr), 0);
    ASSERT_EQ(DBM_Get("LIB", RECS, &k2.d, &cur, nullptr, nullptr), 0);
    EXPECT_EQ(k2.id(), 30u);
    EXPECT_EQ(DBM_Get("LIB", RECS, &k2.d, &cur, nullptr, nullptr), 3);
    EXPECT_EQ(cur.block, 0);
    EXPECT_EQ(DBM_Get("LIB", RECS, &k2.d, &cur, nullptr, nullptr), -231);
    Key k3(31);
    EXPECT_EQ(DBM_Set("LIB", RECS, &k3.d, &cur, nullptr, nullptr), 3);
    int32_t len = 0;
    Key k4(30);
    ASSERT_EQ(DBM_GetLength("LIB", RECS, &k4.d, &len), 0);
    EXPECT_EQ(len, 3);
    int32_t n = 0;
    ASSERT_EQ(DBM_Count("LIB", RECS, &n), 0);
    EXPECT_EQ(n, 3);
}

// A walk of steps either way from a positioning, over an index of many blocks with gaps left
// by deletes, meets the model's neighbours: each step goes to the entry next to the one the
// cursor stands on, in both directions and after a change of direction.
TEST_F(AccessTest, StepsEitherWayFromAPositioningMeetTheNeighbours) {
    std::vector<uint32_t> model;
    for (uint32_t id = 10; id < 6000; id += 3) {
        ASSERT_EQ(put(RECS, id, "r"), 0);
        model.push_back(id);
    }
    for (size_t i = 0; i < model.size(); i += 7) {
        Key k(model[i]);
        ASSERT_EQ(DBM_Delete("LIB", RECS, &k.d), 0);
    }
    for (size_t i = 0; i < model.size(); i += 7) model[i] = 0;
    std::erase(model, 0u);
    uint32_t seed = 12345;
    auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int walk = 0; walk < 200; ++walk) {
        const uint32_t start = rnd() % 6100;
        Key k(start);
        DbmCursor cur{};
        auto at = std::lower_bound(model.begin(), model.end(), start);
        int rc = DBM_Set("LIB", RECS, &k.d, &cur, nullptr, nullptr);
        if (at == model.end()) {
            EXPECT_EQ(rc, 3) << start;
            continue;
        }
        ASSERT_EQ(rc, 0) << start;
        ASSERT_EQ(k.id(), *at);
        long pos = at - model.begin(); // the model's entry the cursor stands on
        for (int s = 0; s < 40; ++s) {
            const bool forward = rnd() % 3 == 0;
            rc = forward ? DBM_Get("LIB", RECS, &k.d, &cur, nullptr, nullptr)
                         : DBM_Previous("LIB", RECS, &k.d, &cur, nullptr, nullptr);
            const long want = forward ? pos + 1 : pos - 1;
            if (want < 0 || want >= long(model.size())) {
                ASSERT_EQ(rc, 3) << "walk " << walk << " step " << s;
                if (forward) break;
                pos = -1; // in front of the first entry
                continue;
            }
            ASSERT_EQ(rc, 0) << "walk " << walk << " step " << s;
            ASSERT_EQ(k.id(), model[want]) << "walk " << walk << " step " << s;
            pos = want;
        }
    }
}

// Steps through rings of 256 slots or more read the leaf the cursor stands on and the data
// block read last in place, without asking the rings again; rings of 10 slots ask them at
// every step. The same walks with the same changes between their steps (inserts that split
// leaves, deletes that leave gaps, updates that grow and shrink chains, data read whole and
// cut short) give the same results, keys and data through both, and without changes they meet
// the model's neighbours.
TEST_F(AccessTest, StepsThroughLargeRingsGiveWhatStepsThroughSmallRingsGive) {
    openLargeRingPool("BIG", dir + "/big");
    if (HasFatalFailure()) return;
    const char *pools[] = {"LIB", "BIG"};
    auto data = [](uint32_t id, uint32_t salt) {
        // 1 to 3 bytes stay in the entry; longer data has a chain, beyond 2,021 bytes of two
        // items or more.
        const size_t lens[] = {1, 3, 20, 100, 2500};
        return std::string(lens[(id + salt) % 5], static_cast<char>('a' + (id * 7 + salt) % 26));
    };
    auto store = [&](char op, uint32_t id, const std::string &v) {
        int rc[2];
        for (int p = 0; p < 2; ++p) {
            Key k(id);
            DbmDatum d{static_cast<uint32_t>(v.size()),
                       reinterpret_cast<uint8_t *>(const_cast<char *>(v.data()))};
            rc[p] = op == 'W'   ? DBM_Insert(pools[p], RECS, &k.d, &d)
                    : op == 'U' ? DBM_Update(pools[p], RECS, &k.d, &d)
                                : DBM_Delete(pools[p], RECS, &k.d);
        }
        ASSERT_EQ(rc[0], rc[1]) << op << " " << id;
        ASSERT_EQ(rc[0], 0) << op << " " << id;
    };
    std::vector<uint32_t> model;
    for (uint32_t id = 10; id < 9000; id += 2) {
        store('W', id, data(id, 0));
        model.push_back(id);
    }
    struct Seen {
        int rc;
        uint32_t key;
        std::string data;
        int16_t offset;
    };
    uint32_t seed = 777;
    auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (const bool changes : {false, true}) {
        for (int walk = 0; walk < 150; ++walk) {
            const uint32_t start = rnd() % 9100;
            DbmCursor cur[2] = {};
            Key k[2] = {Key(start), Key(start)};
            uint8_t buf[2][3000];
            auto read = [&](int p, char how, uint32_t room) {
                DbmDatum d{room, buf[p]};
                const int rc = how == 'S'   ? DBM_Set(pools[p], RECS, &k[p].d, &cur[p], &d, nullptr)
                               : how == 'G' ? DBM_Get(pools[p], RECS, &k[p].d, &cur[p], &d, nullptr)
                                            : DBM_Previous(pools[p], RECS, &k[p].d, &cur[p], &d, nullptr);
                return Seen{rc, k[p].id(),
                            std::string(reinterpret_cast<char *>(buf[p]), rc >= 0 ? d.length : 0),
                            cur[p].offset};
            };
            auto both = [&](char how, uint32_t room, const char *what, int s) {
                const Seen a = read(0, how, room), b = read(1, how, room);
                EXPECT_EQ(a.rc, b.rc) << what << " walk " << walk << " step " << s;
                EXPECT_EQ(a.offset, b.offset) << what << " walk " << walk << " step " << s;
                if (a.rc == 0 || a.rc == 2) {
                    EXPECT_EQ(a.key, b.key) << what << " walk " << walk << " step " << s;
                    EXPECT_EQ(a.data, b.data) << what << " walk " << walk << " step " << s;
                }
                return a;
            };
            Seen at = both('S', sizeof buf[0], "set", 0);
            auto pos = std::lower_bound(model.begin(), model.end(), start);
            if (!changes) {
                ASSERT_EQ(at.rc, pos == model.end() ? 3 : 0) << start;
                if (at.rc == 0) ASSERT_EQ(at.key, *pos);
            }
            if (at.rc != 0) continue;
            long i = pos - model.begin();
            for (int s = 1; s <= 60; ++s) {
                if (changes && rnd() % 4 == 0) {
                    // A change near the cursor: a new odd key, an update or a delete of an
                    // entry the walk may meet.
                    const uint32_t near = at.key + rnd() % 40 - 20;
                    const uint32_t c = rnd() % 3;
                    int rc = 0;
                    if (near % 2 == 1 && c == 0) {
                        std::string was = get(RECS, near, &rc);
                        if (rc == 3) store('W', near, data(near, s));
                    } else if (c == 1) {
                        get(RECS, near, &rc);
                        if (rc == 0) store('U', near, data(near, s + 1));
                    } else {
                        get(RECS, near, &rc);
                        if (rc == 0) store('D', near, "");
                    }
                    if (HasFailure()) return;
                }
                const bool forward = rnd() % 3 != 0;
                // Now and then too little room: the record is cut short (2).
                const uint32_t room = rnd() % 5 == 0 ? 10 : sizeof buf[0];
                at = both(forward ? 'G' : 'P', room, forward ? "get" : "previous", s);
                if (HasFailure()) return;
                if (!changes) {
                    const long want = forward ? i + 1 : i - 1;
                    if (want < 0 || want >= long(model.size())) {
                        ASSERT_EQ(at.rc, 3);
                        break;
                    }
                    ASSERT_EQ(at.rc, room < 100 && data(model[want], 0).size() > room ? 2 : 0);
                    ASSERT_EQ(at.key, model[want]);
                    ASSERT_EQ(at.data, data(model[want], 0).substr(0, room));
                    i = want;
                } else if (at.rc != 0 && at.rc != 2) {
                    break;
                }
            }
        }
    }
    // A sub file's steps pass over the entries that hold only the other sub file's part.
    ASSERT_EQ(DBM_CreateMainFile("BIG", MAIN, 'R', 4, 0, 'F'), 0);
    ASSERT_EQ(DBM_CreateSubFile("BIG", SUB1, 'D', MAIN, 8, 1000, ' '), 0);
    ASSERT_EQ(DBM_CreateSubFile("BIG", SUB2, 'D', MAIN, 8, 1000, ' '), 0);
    std::vector<uint32_t> sub1;
    for (uint32_t id = 1; id < 3000; ++id)
        for (const char *pool : pools) {
            Key k(id);
            std::string v = data(id, 1);
            DbmDatum d{static_cast<uint32_t>(v.size()), reinterpret_cast<uint8_t *>(v.data())};
            ASSERT_EQ(DBM_Insert(pool, id % 5 == 0 ? SUB1 : SUB2, &k.d, &d), 0);
            if (id % 5 == 0 && pool == pools[0]) sub1.push_back(id);
        }
    // Both count a request for every block a step reads, whether the ring is asked or not.
    uint32_t requests[2] = {};
    for (int p = 0; p < 2; ++p) {
        const char *pool = pools[p];
        DbmCounters before{};
        ASSERT_EQ(DBM_PoolCounters(pool, &before), 0);
        for (const bool forward : {true, false}) {
            Key k(forward ? 1 : sub1.back());
            DbmCursor cur{};
            uint8_t buf[3000];
            DbmDatum d{sizeof buf, buf};
            ASSERT_EQ(DBM_Set(pool, SUB1, &k.d, &cur, &d, nullptr), 0);
            std::vector<uint32_t> seen;
            int rc = 0;
            do {
                ASSERT_EQ(std::string(reinterpret_cast<char *>(buf), d.length), data(k.id(), 1));
                seen.push_back(k.id());
                d.length = sizeof buf;
                rc = forward ? DBM_Get(pool, SUB1, &k.d, &cur, &d, nullptr)
                             : DBM_Previous(pool, SUB1, &k.d, &cur, &d, nullptr);
            } while (rc == 0);
            EXPECT_EQ(rc, 3) << pool;
            if (!forward) std::reverse(seen.begin(), seen.end());
            EXPECT_EQ(seen, sub1) << pool << (forward ? " forward" : " backward");
        }
        DbmCounters after{};
        ASSERT_EQ(DBM_PoolCounters(pool, &after), 0);
        requests[p] = static_cast<uint32_t>(after.requests - before.requests);
    }
    EXPECT_EQ(requests[0], requests[1]);
}

// Steps that hand the record out in place give what the copying steps give, in both
// directions, through small and large rings and over every shape of record: all in the
// entry, the rest in one item (in place), a rest of several items (copied into the spill
// buffer, cut short there when it has too little room), the ids of a list (copied). Between
// the steps the file changes near the cursor: a view taken before a change reports that it
// no longer holds, and one that holds has the bytes a read of its key gives.
TEST_F(AccessTest, ViewStepsGiveWhatCopyingStepsGive) {
    openLargeRingPool("BIG", dir + "/big");
    if (HasFatalFailure()) return;
    ASSERT_EQ(DBM_CreateFile("BIG", LIST, 'L', 4, 8, 'F', 4, ' '), 0);
    auto data = [](uint32_t id, uint32_t salt) {
        // Runs of neighbours whose rests are one item each, the next item of their block.
        const size_t lens[] = {1, 20, 100, 100, 100, 100, 3, 100, 100, 2500};
        std::string v(lens[(id / 2 + salt) % 10], ' ');
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<char>('a' + (id * 7 + salt + i) % 26);
        return v;
    };
    auto text = [](const DbmView &v) {
        return std::string(reinterpret_cast<const char *>(v.head), v.headLength) +
               std::string(reinterpret_cast<const char *>(v.rest), v.rest ? v.restLength : 0);
    };
    for (const char *pool : {"LIB", "BIG"}) {
        for (uint32_t id = 10; id < 4000; id += 2) {
            Key k(id);
            std::string v = data(id, 0);
            DbmDatum d{static_cast<uint32_t>(v.size()), reinterpret_cast<uint8_t *>(v.data())};
            ASSERT_EQ(DBM_Insert(pool, RECS, &k.d, &d), 0);
            uint8_t one[4];
            MEM_PutFW(one, static_cast<int32_t>(id));
            DbmDatum lv{4, one};
            if (id % 50 == 0) ASSERT_EQ(DBM_ListIns(pool, LIST, &k.d, &lv), 0);
        }
        uint32_t seed = 4242;
        auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        int held = 0, refused = 0;
        for (const int file : {RECS, LIST}) {
            for (int walk = 0; walk < 60; ++walk) {
                const bool changes = walk % 2 == 1;
                const uint32_t start = rnd() % 4100;
                Key kc(start), kv(start);
                DbmCursor cc{}, cv{};
                uint8_t bc[3000], spill[3000];
                DbmDatum dc{sizeof bc, bc}, ds{sizeof spill, spill};
                int rc = DBM_Set(pool, file, &kc.d, &cc, &dc, nullptr);
                ASSERT_EQ(DBM_Set(pool, file, &kv.d, &cv, &ds, nullptr), rc);
                for (int s = 0; rc == 0 && s < 80; ++s) {
                    const bool forward = rnd() % 3 != 0;
                    // Now and then a spill buffer too small for a long rest (or any entry).
                    const uint32_t room = rnd() % 6 == 0 ? (rnd() % 2 ? 4 : 50) : sizeof spill;
                    dc.length = sizeof bc;
                    ds.length = room;
                    DbmView v{};
                    rc = forward ? DBM_Get(pool, file, &kc.d, &cc, &dc, nullptr)
                                 : DBM_Previous(pool, file, &kc.d, &cc, &dc, nullptr);
                    const int rv = forward ? DBM_GetView(pool, file, &kv.d, &cv, &v, &ds)
                                           : DBM_PreviousView(pool, file, &kv.d, &cv, &v, &ds);
                    const std::string whole(reinterpret_cast<char *>(bc), rc == 0 ? dc.length : 0);
                    ASSERT_EQ(cv.block, cc.block);
                    ASSERT_EQ(cv.offset, cc.offset);
                    if (rc != 0) {
                        ASSERT_EQ(rv, rc) << pool << " file " << file << " walk " << walk;
                        break;
                    }
                    ASSERT_EQ(kv.id(), kc.id());
                    // The spill buffer's room limits only what is copied into it.
                    if (rv == 2) {
                        ASSERT_EQ(v.head, spill);
                        ASSERT_EQ(v.headLength, room);
                        ASSERT_EQ(text(v), whole.substr(0, room)) << kc.id();
                    } else {
                        ASSERT_EQ(rv, 0) << pool << " file " << file << " key " << kc.id();
                        ASSERT_EQ(text(v), whole)
                            << pool << " file " << file << " key " << kc.id() << " room " << room;
                    }
                    ASSERT_TRUE(DBM_ViewHolds(&v));
                    if (!changes || rnd() % 3 != 0) continue;
                    // A change near the cursor, then the view is asked whether it still holds.
                    const uint32_t near = kc.id() + rnd() % 10 - 5;
                    if (file == RECS) {
                        Key k(near);
                        std::string nv = data(near, s + 1);
                        DbmDatum d{static_cast<uint32_t>(nv.size()), reinterpret_cast<uint8_t *>(nv.data())};
                        const int c = static_cast<int>(rnd() % 3);
                        if (c == 0) DBM_Insert(pool, RECS, &k.d, &d);
                        else if (c == 1) DBM_Update(pool, RECS, &k.d, &d);
                        else DBM_Delete(pool, RECS, &k.d);
                    } else {
                        Key k(near);
                        uint8_t one[4];
                        MEM_PutFW(one, static_cast<int32_t>(near));
                        DbmDatum lv{4, one};
                        DBM_ListIns(pool, LIST, &k.d, &lv);
                    }
                    if (DBM_ViewHolds(&v)) {
                        ++held;
                        if (rv == 0) {
                            uint8_t now[3000];
                            DbmDatum d{sizeof now, now};
                            ASSERT_EQ(DBM_Read(pool, file, &kv.d, &d, nullptr), 0);
                            ASSERT_EQ(text(v), std::string(reinterpret_cast<char *>(now), d.length));
                        }
                    } else {
                        ++refused;
                    }
                }
            }
        }
        EXPECT_GT(refused, 0) << pool;
    }
    // A step without a view or without a cursor is refused.
    Key k(10);
    DbmCursor none{};
    DbmView v{};
    EXPECT_EQ(DBM_GetView("LIB", RECS, &k.d, &none, &v, nullptr), DBM_E_CURSOR);
    EXPECT_FALSE(DBM_ViewHolds(&v));
    EXPECT_EQ(DBM_GetView("LIB", RECS, &k.d, &none, nullptr, nullptr), DBM_E_ARG);
}

// A view of a record kept across a change to the tree: an update of the record, inserts
// behind it in its leaf, a delete of its neighbour, a close: none of them leaves the view
// reported as holding. A commit that writes nothing may leave it holding, with its bytes.
TEST_F(AccessTest, AViewKeptAcrossAChangeIsRefused) {
    openLargeRingPool("BIG", dir + "/big");
    if (HasFatalFailure()) return;
    const std::string hundred(100, 'h');
    for (uint32_t id = 1; id <= 200; ++id) {
        Key k(id * 10);
        DbmDatum d{100, reinterpret_cast<uint8_t *>(const_cast<char *>(hundred.data()))};
        ASSERT_EQ(DBM_Insert("BIG", RECS, &k.d, &d), 0);
    }
    struct Case {
        const char *what;
        std::function<void()> change;
        uint32_t next; // the key the step after the change gives
        bool refused;
    };
    const std::string other(100, 'o');
    DbmDatum od{100, reinterpret_cast<uint8_t *>(const_cast<char *>(other.data()))};
    const Case cases[] = {
        {"update of the record", [&] { Key k(510); ASSERT_EQ(DBM_Update("BIG", RECS, &k.d, &od), 0); }, 520, true},
        {"inserts into its leaf", [&] {
             for (uint32_t id = 511; id < 520; ++id) {
                 Key k(id);
                 ASSERT_EQ(DBM_Insert("BIG", RECS, &k.d, &od), 0);
             }
         }, 511, true},
        {"delete of its neighbour", [&] { Key k(511); ASSERT_EQ(DBM_Delete("BIG", RECS, &k.d), 0); }, 512, true},
        {"commit", [&] { ASSERT_EQ(DBM_Commit("BIG"), 0); }, 512, false},
        {"close", [&] { ASSERT_EQ(DBM_ClosePool("BIG"), 0); }, 0, true}, // no step after it
    };
    for (const Case &c : cases) {
        // Stands on 500 and takes the view of the record behind it, 510.
        Key k(500);
        DbmCursor cur{};
        uint8_t buf[200];
        DbmDatum d{sizeof buf, buf};
        ASSERT_EQ(DBM_Set("BIG", RECS, &k.d, &cur, &d, nullptr), 0);
        DbmView v{};
        DbmDatum first{sizeof buf, buf};
        ASSERT_EQ(DBM_GetView("BIG", RECS, &k.d, &cur, &v, &first), 0);
        ASSERT_EQ(k.id(), 510u);
        ASSERT_TRUE(DBM_ViewHolds(&v)) << c.what;
        // In place: the rest in its data block (the entry's part in the leaf, or copied
        // into the spill buffer when the data block was not the one read last).
        EXPECT_NE(v.rest, nullptr) << c.what;
        EXPECT_NE(v.rest, buf + v.headLength) << c.what;
        EXPECT_EQ(v.headLength + v.restLength, 100u) << c.what;
        c.change();
        if (HasFatalFailure()) return;
        if (c.refused) EXPECT_FALSE(DBM_ViewHolds(&v)) << c.what;
        if (DBM_ViewHolds(&v)) {
            uint8_t now[200];
            DbmDatum nd{sizeof now, now};
            ASSERT_EQ(DBM_Read("BIG", RECS, &k.d, &nd, nullptr), 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(v.head), v.headLength) +
                          std::string(reinterpret_cast<const char *>(v.rest), v.restLength),
                      std::string(reinterpret_cast<char *>(now), nd.length))
                << c.what;
        }
        if (c.next == 0) continue;
        // The cursor itself stays sound: the next step gives the record behind 510 now.
        DbmDatum spill{sizeof buf, buf};
        ASSERT_EQ(DBM_GetView("BIG", RECS, &k.d, &cur, &v, &spill), 0) << c.what;
        EXPECT_EQ(k.id(), c.next) << c.what;
        ASSERT_TRUE(DBM_ViewHolds(&v));
    }
}

// A cursor whose offset lies in front of its leaf's first entry (no step leaves one there)
// steps as one in front of that entry, by every kind of step, through small and large rings:
// forward to the first entry, back to the entry before the leaf.
TEST_F(AccessTest, ACursorInFrontOfItsLeafStepsAsFromItsStart) {
    openLargeRingPool("BIG", dir + "/big");
    if (HasFatalFailure()) return;
    const std::string hundred(100, 'c');
    for (const char *pool : {"LIB", "BIG"})
        for (uint32_t id = 1; id <= 600; ++id) {
            Key k(id);
            DbmDatum d{100, reinterpret_cast<uint8_t *>(const_cast<char *>(hundred.data()))};
            ASSERT_EQ(DBM_Insert(pool, RECS, &k.d, &d), 0);
        }
    for (const char *pool : {"LIB", "BIG"}) {
        Key k(300);
        DbmCursor at{};
        uint8_t buf[200];
        DbmDatum d{sizeof buf, buf};
        ASSERT_EQ(DBM_Set(pool, RECS, &k.d, &at, &d, nullptr), 0);
        for (const char way : {'G', 'P', 'g', 'p'}) { // copying, in place; forward, back
            auto step = [&](int16_t offset, uint32_t *id) {
                DbmCursor c{at.block, offset};
                Key s(0);
                DbmDatum sd{sizeof buf, buf};
                DbmView v{};
                int rc = way == 'G' ? DBM_Get(pool, RECS, &s.d, &c, &sd, nullptr)
                       : way == 'P' ? DBM_Previous(pool, RECS, &s.d, &c, &sd, nullptr)
                       : way == 'g' ? DBM_GetView(pool, RECS, &s.d, &c, &v, &sd)
                                    : DBM_PreviousView(pool, RECS, &s.d, &c, &v, &sd);
                *id = s.id();
                return rc;
            };
            uint32_t want = 0;
            ASSERT_EQ(step(0, &want), 0) << pool << " " << way;
            for (const int16_t offset : {int16_t(-1), int16_t(-12), int16_t(-1000), int16_t(INT16_MIN)}) {
                // The leaf held by the ring as the step looks at it, as after a positioning.
                Key again(300);
                DbmCursor c{};
                ASSERT_EQ(DBM_Set(pool, RECS, &again.d, &c, &d, nullptr), 0);
                uint32_t got = 0;
                EXPECT_EQ(step(offset, &got), 0) << pool << " " << way << " " << offset;
                EXPECT_EQ(got, want) << pool << " " << way << " " << offset;
            }
        }
    }
}

// Scans of records loaded in key order, the rest of most in the item behind the one before in
// its data block, walked with the in-place steps against a model: runs either way that cross
// leaves and data blocks and turn around inside a block, with records kept in their entry, rests
// of several items, and between some steps a change near the cursor (an update, a delete, an
// insert), a point read of a far key, a step of a second cursor or a copying step. Every step
// gives the model's neighbour, stands where a copying step stands, and asks the rings for as
// many blocks as the copying step; a view holds until the next change.
TEST_F(AccessTest, InPlaceScansOfRecordsMeetTheModelAcrossLeavesAndDataBlocks) {
    openLargeRingPool("BIG", dir + "/big");
    if (HasFatalFailure()) return;
    // 4-byte keys, 32 bytes of each record in its entry; the records of ONE have no rest of
    // several items, whose first item a view asks for before it copies the rest as a read does.
    constexpr int WIDE = 40, ONE = 41;
    ASSERT_EQ(DBM_CreateFile("BIG", WIDE, 'R', 4, 32, 'F', 32767, ' '), 0);
    ASSERT_EQ(DBM_CreateFile("BIG", ONE, 'R', 4, 32, 'F', 32767, ' '), 0);
    auto data = [](uint32_t id, uint32_t version, bool several = true) {
        const size_t size = several && id % 37 == 0 ? 2500 : id % 23 == 0 ? 10 : 100;
        std::string v(size, ' ');
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<char>('a' + (id * 7 + version * 3 + i) % 26);
        return v;
    };
    std::map<uint32_t, std::string> model;
    for (uint32_t id = 2; id <= 6000; id += 2) {
        Key k(id);
        std::string v = data(id, 0);
        DbmDatum d{static_cast<uint32_t>(v.size()), reinterpret_cast<uint8_t *>(v.data())};
        ASSERT_EQ(DBM_Load("BIG", WIDE, &k.d, &d), 0);
        model[id] = v;
        std::string o = data(id, 0, false);
        DbmDatum od{static_cast<uint32_t>(o.size()), reinterpret_cast<uint8_t *>(o.data())};
        ASSERT_EQ(DBM_Load("BIG", ONE, &k.d, &od), 0);
    }
    ASSERT_EQ(DBM_Commit("BIG"), 0);
    auto text = [](const DbmView &v) {
        return std::string(reinterpret_cast<const char *>(v.head), v.headLength) +
               std::string(reinterpret_cast<const char *>(v.rest), v.rest ? v.restLength : 0);
    };
    uint32_t seed = 977;
    auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    enum Between { Nothing, Update, Delete, Insert, FarRead, OtherCursor, CopyingStep };
    const char *names[] = {"nothing", "update", "delete", "insert", "far read", "other cursor",
                           "copying step"};
    // Walks without changes: the in-place steps ask the rings for as many blocks as the copying
    // steps over the same entries, walked alone from the same positioning.
    for (int walk = 0; walk < 10; ++walk) {
        const uint32_t start = 1 + rnd() % 6000;
        std::vector<bool> ways;
        for (int s = 0; s < 400; ++s)
            ways.push_back(s == 0 ? rnd() % 2 == 0 : (rnd() % 60 == 0) != ways.back());
        uint64_t requests[2] = {};
        std::vector<std::string> seen[2];
        for (int copying = 0; copying < 2; ++copying) {
            Key k(start);
            DbmCursor cur{};
            uint8_t buf[3000];
            DbmDatum d{sizeof buf, buf};
            ASSERT_EQ(DBM_Set("BIG", ONE, &k.d, &cur, &d, nullptr), 0);
            DbmCounters c0{}, c1{};
            ASSERT_EQ(DBM_PoolCounters("BIG", &c0), 0);
            for (const bool forward : ways) {
                d.length = sizeof buf;
                DbmView v{};
                int rc;
                if (copying) {
                    rc = forward ? DBM_Get("BIG", ONE, &k.d, &cur, &d, nullptr)
                                 : DBM_Previous("BIG", ONE, &k.d, &cur, &d, nullptr);
                } else {
                    rc = forward ? DBM_GetView("BIG", ONE, &k.d, &cur, &v, &d)
                                 : DBM_PreviousView("BIG", ONE, &k.d, &cur, &v, &d);
                }
                if (rc != 0) break;
                const std::string got =
                    copying ? std::string(reinterpret_cast<char *>(buf), d.length) : text(v);
                seen[copying].push_back(std::to_string(k.id()) + "=" + got);
            }
            ASSERT_EQ(DBM_PoolCounters("BIG", &c1), 0);
            requests[copying] = c1.requests - c0.requests;
        }
        EXPECT_EQ(seen[0], seen[1]) << "walk " << walk;
        EXPECT_EQ(requests[0], requests[1]) << "walk " << walk;
    }
    for (int walk = 0; walk < 40; ++walk) {
        // Walks 0-9 change nothing between their steps; the others now and then.
        const uint32_t start = 1 + rnd() % 6000;
        Key kv(start), kc(start), ko(start);
        DbmCursor cv{}, cc{}, co{};
        uint8_t bc[3000], spill[3000], bo[3000];
        DbmDatum dc{sizeof bc, bc}, ds{sizeof spill, spill}, dother{sizeof bo, bo};
        ASSERT_EQ(DBM_Set("BIG", WIDE, &kv.d, &cv, &ds, nullptr), 0);
        ASSERT_EQ(DBM_Set("BIG", WIDE, &kc.d, &cc, &dc, nullptr), 0);
        ASSERT_EQ(DBM_Set("BIG", WIDE, &ko.d, &co, &dother, nullptr), 0);
        auto at = model.find(kv.id());
        ASSERT_NE(at, model.end());
        bool forward = rnd() % 2 == 0;
        bool exact = true;
        for (int s = 0; s < 400; ++s) {
            if (rnd() % 60 == 0) forward = !forward; // runs, turning now and then
            SCOPED_TRACE(::testing::Message() << "walk " << walk << " step " << s << " from "
                                              << kv.id() << (forward ? " forward" : " back"));
            ds.length = sizeof spill;
            DbmView v{};
            const int rv = forward ? DBM_GetView("BIG", WIDE, &kv.d, &cv, &v, &ds)
                                   : DBM_PreviousView("BIG", WIDE, &kv.d, &cv, &v, &ds);
            dc.length = sizeof bc;
            const int rc = forward ? DBM_Get("BIG", WIDE, &kc.d, &cc, &dc, nullptr)
                                   : DBM_Previous("BIG", WIDE, &kc.d, &cc, &dc, nullptr);
            ASSERT_EQ(rv, rc);
            ASSERT_EQ(cv.block, cc.block);
            ASSERT_EQ(cv.offset, cc.offset);
            if (rv != 0) {
                ASSERT_EQ(rv, 3);
                if (exact) {
                    ASSERT_EQ(forward ? std::next(at) : at, forward ? model.end() : model.begin());
                }
                break;
            }
            ASSERT_EQ(kv.id(), kc.id());
            ASSERT_EQ(text(v), std::string(reinterpret_cast<char *>(bc), dc.length));
            ASSERT_EQ(model.count(kv.id()), 1u);
            ASSERT_EQ(text(v), model[kv.id()]);
            // Without an entry taken or given since the positioning, the step meets the model's
            // neighbour (a cursor left behind an entry that moved gives what its offset names).
            if (exact) {
                ASSERT_EQ(kv.id(), (forward ? std::next(at) : std::prev(at))->first);
            }
            at = model.find(kv.id());
            ASSERT_TRUE(DBM_ViewHolds(&v));
            const Between between =
                walk < 10 || rnd() % 4 != 0 ? Nothing : static_cast<Between>(1 + rnd() % 6);
            SCOPED_TRACE(names[between]);
            const uint32_t near = kv.id() + rnd() % 9 - 4;
            Key kn(near);
            std::string nv = data(near, s + 1);
            DbmDatum nd{static_cast<uint32_t>(nv.size()), reinterpret_cast<uint8_t *>(nv.data())};
            uint8_t far[3000];
            DbmDatum fd{sizeof far, far};
            Key kf(1 + (kv.id() + 3000) % 6000);
            switch (between) {
            case Nothing:
                continue;
            case Update:
                // An update to the value a record has already changes nothing.
                if (model.count(near) == 0 || model[near] == nv) continue;
                ASSERT_EQ(DBM_Update("BIG", WIDE, &kn.d, &nd), 0);
                model[near] = nv;
                break;
            case Delete:
                if (near == kv.id() || model.count(near) == 0) continue;
                ASSERT_EQ(DBM_Delete("BIG", WIDE, &kn.d), 0);
                model.erase(near);
                exact = false;
                break;
            case Insert:
                if (near == 0 || model.count(near) != 0) continue;
                ASSERT_EQ(DBM_Insert("BIG", WIDE, &kn.d, &nd), 0);
                model[near] = nv;
                exact = false;
                break;
            case FarRead:
                DBM_Read("BIG", WIDE, &kf.d, &fd, nullptr);
                break;
            case OtherCursor: {
                // A view step of another cursor in between takes the memory of the last step.
                DbmView ov{};
                dother.length = sizeof bo;
                const int ro = DBM_GetView("BIG", WIDE, &ko.d, &co, &ov, &dother);
                if (ro == 0) {
                    ASSERT_EQ(model.count(ko.id()), 1u);
                    ASSERT_EQ(text(ov), model[ko.id()]);
                }
                break;
            }
            case CopyingStep: {
                // A copying step of a copy of the cursor, whose steps then go on from there.
                DbmCursor copy = cv;
                Key kk(kv.id());
                dother.length = sizeof bo;
                const int rk = DBM_Get("BIG", WIDE, &kk.d, &copy, &dother, nullptr);
                if (rk == 0) {
                    ASSERT_EQ(std::string(reinterpret_cast<char *>(bo), dother.length),
                              model.upper_bound(kv.id())->second);
                }
                break;
            }
            }
            at = model.find(kv.id());
            if (between == Update || between == Delete || between == Insert) {
                EXPECT_FALSE(DBM_ViewHolds(&v));
            }
        }
    }
    DbmCheckReport rep{};
    EXPECT_EQ(DBM_CheckPool("BIG", &rep), 0);
}

// Backward walks over a three-level index whose leaves split and empty between the walks,
// checked at every step against a model, through small and large rings. A step back out of a
// leaf takes its left neighbour from the parent the last descent recorded when that parent
// still holds the leaf: so do walks with nothing in between, while walks interleaved with
// point reads of far keys (descents to other parents) and with steps in another file take
// the descent. Walking back the whole file so asks for less than one and a half times the
// blocks that walking it forward asks for.
TEST_F(AccessTest, BackwardWalksOverChangingParentsMeetTheModel) {
    constexpr int WIDE = 40; // key 60: 29 entries a leaf, 31 an inner block
    struct Case {
        int slots;
        const char *pool;
    } cases[] = {{0, "SML"}, {512, "LRG"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pool);
        ASSERT_EQ(DBM_SetRingSlots(c.slots, c.slots), 0);
        const std::string where = dir + "/" + c.pool;
        ASSERT_EQ(DBM_InitPool(c.pool, where.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(c.pool, where.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_SetRingSlots(0, 0), 0);
        ASSERT_EQ(DBM_CreateFile(c.pool, WIDE, 'D', 60, 8, 'F', 8, 'F'), 0);
        ASSERT_EQ(DBM_CreateFile(c.pool, RECS, 'R', 4, 8, 'F', 32767, ' '), 0);
        struct Wide {
            uint8_t b[60] = {};
            DbmDatum d{60, b};
            explicit Wide(uint32_t id) { MEM_PutFW(b, static_cast<int32_t>(id)); }
            uint32_t id() const { return static_cast<uint32_t>(MEM_GetFW(b)); }
        };
        auto value = [](uint32_t id, uint32_t round) {
            return std::string(8, static_cast<char>('A' + (id + round) % 26));
        };
        std::map<uint32_t, std::string> model;
        auto store = [&](uint32_t id, const std::string &v) {
            Wide k(id);
            DbmDatum d{8, reinterpret_cast<uint8_t *>(const_cast<char *>(v.data()))};
            const bool had = model.count(id) != 0;
            ASSERT_EQ(had ? DBM_Update(c.pool, WIDE, &k.d, &d) : DBM_Insert(c.pool, WIDE, &k.d, &d),
                      0)
                << id;
            model[id] = v;
        };
        auto erase = [&](uint32_t id) {
            Wide k(id);
            ASSERT_EQ(DBM_Delete(c.pool, WIDE, &k.d), model.erase(id) != 0 ? 0 : 1) << id;
        };
        // Every fourth key, so that later inserts land inside full leaves and split them.
        for (uint32_t id = 4; id <= 24000; id += 4) store(id, value(id, 0));
        for (uint32_t id = 1; id <= 50; ++id) {
            Key k(id);
            DbmDatum d{3, reinterpret_cast<uint8_t *>(const_cast<char *>("rec"))};
            ASSERT_EQ(DBM_Insert(c.pool, RECS, &k.d, &d), 0);
        }
        if (HasFailure()) return;
        uint32_t seed = 4242;
        auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        // A walk back from start for up to steps entries; between its steps now and then a
        // point read far away or a step in another file.
        auto walkBack = [&](uint32_t start, int steps, bool interleave) {
            Wide k(start);
            DbmCursor cur{};
            uint8_t buf[16];
            DbmDatum d{sizeof buf, buf};
            int rc = DBM_Set(c.pool, WIDE, &k.d, &cur, &d, nullptr);
            auto at = model.lower_bound(start);
            ASSERT_EQ(rc, at == model.end() ? 3 : 0) << start;
            if (rc != 0) return;
            ASSERT_EQ(k.id(), at->first);
            DbmCursor other{};
            Key ok(1);
            uint8_t obuf[16];
            DbmDatum od{sizeof obuf, obuf};
            ASSERT_EQ(DBM_Set(c.pool, RECS, &ok.d, &other, &od, nullptr), 0);
            for (int s = 0; s < steps; ++s) {
                if (interleave && rnd() % 3 == 0) {
                    if (rnd() % 2 == 0) {
                        int got = 0;
                        Wide far(rnd() % 24100);
                        uint8_t fb[16];
                        DbmDatum fd{sizeof fb, fb};
                        got = DBM_Read(c.pool, WIDE, &far.d, &fd, nullptr);
                        ASSERT_EQ(got, model.count(far.id()) != 0 ? 0 : 1) << far.id();
                    } else {
                        od.length = sizeof obuf;
                        const int orc = DBM_Get(c.pool, RECS, &ok.d, &other, &od, nullptr);
                        ASSERT_TRUE(orc == 0 || orc == 3);
                        if (orc == 3) {
                            ASSERT_EQ(DBM_Set(c.pool, RECS, &ok.d, &other, &od, nullptr), 0);
                        }
                    }
                }
                d.length = sizeof buf;
                rc = DBM_Previous(c.pool, WIDE, &k.d, &cur, &d, nullptr);
                if (at == model.begin()) {
                    ASSERT_EQ(rc, 3) << "before " << at->first;
                    return;
                }
                --at;
                ASSERT_EQ(rc, 0) << "before " << std::next(at)->first;
                ASSERT_EQ(k.id(), at->first);
                ASSERT_EQ(std::string(reinterpret_cast<char *>(buf), d.length), at->second);
            }
        };
        for (int round = 1; round <= 12; ++round) {
            // Inserts that split leaves and parents, runs of deletes that empty whole leaves
            // (their separators stay without data) and updates.
            for (int n = 0; n < 400; ++n) {
                const uint32_t id = 1 + rnd() % 24000;
                const uint32_t what = rnd() % 8;
                if (what < 5) {
                    store(id, value(id, round));
                } else if (what < 7) {
                    erase(id);
                } else {
                    for (uint32_t j = id; j < id + 90; ++j) erase(j);
                }
                if (HasFailure()) return;
            }
            for (int walk = 0; walk < 8; ++walk) {
                walkBack(rnd() % 24100, 150 + rnd() % 150, walk % 2 == 1);
                if (HasFailure()) return;
            }
        }
        // The whole file forward and back, from the same ends, counting requests.
        DbmCounters c0{}, c1{}, c2{};
        ASSERT_EQ(DBM_PoolCounters(c.pool, &c0), 0);
        {
            Wide k(0);
            DbmCursor cur{};
            uint8_t buf[16];
            DbmDatum d{sizeof buf, buf};
            int rc = DBM_Set(c.pool, WIDE, &k.d, &cur, &d, nullptr);
            size_t n = 0;
            while (rc == 0) {
                ++n;
                d.length = sizeof buf;
                rc = DBM_Get(c.pool, WIDE, &k.d, &cur, &d, nullptr);
            }
            ASSERT_EQ(rc, 3);
            ASSERT_EQ(n, model.size());
        }
        ASSERT_EQ(DBM_PoolCounters(c.pool, &c1), 0);
        walkBack(model.rbegin()->first, static_cast<int>(model.size()), false);
        if (HasFailure()) return;
        ASSERT_EQ(DBM_PoolCounters(c.pool, &c2), 0);
        const uint64_t forward = c1.requests - c0.requests, backward = c2.requests - c1.requests;
        // A descent for each leaf left would ask for over one and a half times as many.
        EXPECT_LT(backward * 2, forward * 3) << forward;
        ASSERT_EQ(DBM_ClosePool(c.pool), 0);
    }
}

// A split the parent never heard of (the crash between the split leaf's write and its
// parent's, made here by writing the parent as it was before): the leaves hold every entry and
// link to each other, the parent names the split leaf for both halves. Walks either way, from
// either end, and reads meet every entry.
TEST_F(AccessTest, WalksBothWaysPassASplitTheParentDoesNotKnow) {
    for (uint32_t id = 1; id <= 2000; ++id) ASSERT_EQ(put(RECS, id, "v" + std::to_string(id % 7)), 0);
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", RECS, &sel), 0);
    ASSERT_EQ(sel.index->level, 1); // a root above the leaves
    const int32_t root = sel.index->start;
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    {
        // Root entries: key (4) | child (4). Entry j-1 (the split leaf's own) goes, entry j (the
        // new right leaf's) names the split leaf: the parent as it was before the split.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        uint8_t b[DBM_BLOCK_SIZE];
        f.seekg(static_cast<std::streamoff>(root) * DBM_BLOCK_SIZE);
        ASSERT_TRUE(f.read(reinterpret_cast<char *>(b), sizeof b));
        ASSERT_EQ(b[17], 4);
        ASSERT_EQ(b[18], 2);
        const int n = b[19];
        ASSERT_GE(n, 6);
        const int j = n / 2;
        uint8_t *c = b + 20;
        std::memcpy(c + j * 8 + 4, c + (j - 1) * 8 + 4, 4);
        std::memmove(c + (j - 1) * 8, c + j * 8, static_cast<size_t>(n - j) * 8);
        std::memset(c + (n - 1) * 8, 0, 8);
        b[19] = static_cast<uint8_t>(n - 1);
        MEM_PutHW(b + 6, static_cast<int16_t>(MEM_GetHW(b + 6) + 8));
        f.seekp(static_cast<std::streamoff>(root) * DBM_BLOCK_SIZE);
        ASSERT_TRUE(f.write(reinterpret_cast<char *>(b), sizeof b));
    }
    struct Rings {
        int slots;
    } rings[] = {{0}, {512}};
    for (const Rings &r : rings) {
        SCOPED_TRACE(r.slots);
        ASSERT_EQ(DBM_SetRingSlots(r.slots, r.slots), 0);
        open('U');
        ASSERT_EQ(DBM_SetRingSlots(0, 0), 0);
        for (uint32_t id = 1; id <= 2000; id += 37) {
            int rc = 0;
            EXPECT_EQ(get(RECS, id, &rc), "v" + std::to_string(id % 7)) << id;
        }
        for (const bool forward : {true, false}) {
            Key k(forward ? 0 : 2000);
            DbmCursor cur{};
            uint8_t buf[16];
            DbmDatum d{sizeof buf, buf};
            int rc = DBM_Set("LIB", RECS, &k.d, &cur, &d, nullptr);
            std::vector<uint32_t> seen;
            while (rc == 0) {
                seen.push_back(k.id());
                d.length = sizeof buf;
                rc = forward ? DBM_Get("LIB", RECS, &k.d, &cur, &d, nullptr)
                             : DBM_Previous("LIB", RECS, &k.d, &cur, &d, nullptr);
            }
            EXPECT_EQ(rc, 3);
            ASSERT_EQ(seen.size(), 2000u) << (forward ? "forward" : "backward");
            for (size_t i = 0; i < seen.size(); ++i)
                ASSERT_EQ(seen[i], forward ? i + 1 : 2000 - i) << (forward ? "forward" : "backward");
        }
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
    open('U');
}

TEST_F(AccessTest, Locks) {
    struct Row {
        const char *op;
        int32_t owner;
        int rc;
    } rows[] = {{"lock", 7, 0},   {"lock", 7, 0},      {"lock", 8, -230}, {"test", 8, -230},
                {"test", 7, 0},   {"unlock", 8, -230}, {"unlock", 0, 0},  {"lock", 8, 0},
                {"unlock", 8, 0}, {"test", 9, 0}};
    for (const Row &r : rows) {
        int rc = std::strcmp(r.op, "lock") == 0     ? DBM_Lock("LIB", RECS, r.owner)
                 : std::strcmp(r.op, "unlock") == 0 ? DBM_Unlock("LIB", RECS, r.owner)
                                                    : DBM_TestLock("LIB", RECS, r.owner);
        EXPECT_EQ(rc, r.rc) << r.op << " " << r.owner;
    }
    EXPECT_EQ(DBM_Lock("LIB", 999, 1), -204);
    EXPECT_EQ(DBM_Lock("XX", RECS, 1), -203);
}

TEST_F(AccessTest, DeleteFileOneWalkAndIds) {
    for (uint32_t id = 1; id <= 2500; ++id)
        ASSERT_EQ(put(RECS, id, std::string(id % 7 == 0 ? 300 : 5, 'a' + id % 26)), 0);
    // The first leaf's last key survives the delete as an empty separator.
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", RECS, &sel), 0);
    uint8_t kb[4] = {};
    DbmKeyPath p{};
    p.key = kb;
    ASSERT_EQ(DBM_IndexFirst(&sel, &p), 0);
    DbmBlockBuffer *leaf = nullptr;
    ASSERT_EQ(DBM_BufGet('I', sel.pool, sel.index, 1, p.block[0], &leaf), 0);
    uint32_t separator = static_cast<uint32_t>(
        MEM_GetFW(leaf->content() + (leaf->count - 1) * (4 + sel.index->entryLen)));
    ASSERT_GT(separator, 1u);
    ASSERT_LT(separator, 2500u);

    DbmCounters before{}, after{};
    ASSERT_EQ(DBM_PoolCounters("LIB", &before), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(DBM_DeleteFile("LIB", RECS), 0);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(DBM_PoolCounters("LIB", &after), 0);
    for (const char *line :
         {"DBM: DELETE FILE=030 COUNT=0001000", "DBM: DELETE FILE=030 COUNT=0002000",
          "DBM: DELETE FILE=030 COUNT=0002500"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // One walk: a few buffer requests per key, not a search from the first entry each time.
    EXPECT_LT(after.requests - before.requests, 2500u * 4);
    int32_t id = 0, n = -1;
    ASSERT_EQ(DBM_Count("LIB", RECS, &n), 0);
    EXPECT_EQ(n, 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.unreachable, 0);
    EXPECT_EQ(rep.dataBlocks, 0);
    ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 1);
    // Re-inserting the separator's id raises LAST, so no id in use is issued again.
    ASSERT_EQ(put(RECS, separator, "back"), 0);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(static_cast<uint32_t>(id), separator);
    ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
    EXPECT_EQ(static_cast<uint32_t>(id), separator + 1);
}

TEST_F(AccessTest, SubFilesDeleteAndDrop) {
    for (uint32_t id = 1; id <= 10; ++id)
        ASSERT_EQ(put(SUB1, id, "one" + std::to_string(id)), 0);
    for (uint32_t id = 5; id <= 15; ++id)
        ASSERT_EQ(put(SUB2, id, "two" + std::to_string(id)), 0);
    int32_t n = 0, id = 0;
    ASSERT_EQ(DBM_Count("LIB", SUB1, &n), 0);
    EXPECT_EQ(n, 10);
    ASSERT_EQ(DBM_DeleteFile("LIB", SUB1), 0);
    ASSERT_EQ(DBM_Count("LIB", SUB1, &n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(DBM_Count("LIB", SUB2, &n), 0);
    EXPECT_EQ(n, 11);
    int rc = 0;
    EXPECT_EQ(get(SUB2, 5, &rc), "two5");
    // The other sub file's records keep their ids.
    ASSERT_EQ(DBM_LastId("LIB", MAIN, &id), 0);
    EXPECT_EQ(id, 15);
    EXPECT_EQ(DBM_DropFile("LIB", SUB2), -236);
    ASSERT_EQ(DBM_DropFile("LIB", SUB1), 0);
    EXPECT_EQ(DBM_Count("LIB", SUB1, &n), -204);
    ASSERT_EQ(put(RECS, 1, "x"), 0);
    EXPECT_EQ(DBM_DropFile("LIB", RECS), -236);
    Key k(1);
    ASSERT_EQ(DBM_Delete("LIB", RECS, &k.d), 0);
    ASSERT_EQ(DBM_DropFile("LIB", RECS), 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
}

TEST_F(AccessTest, DeletingAMainFileReleasesItsSubFilesChains) {
    for (uint32_t id = 1; id <= 50; ++id) {
        ASSERT_EQ(put(SUB1, id, std::string(900, 'a')), 0);
        ASSERT_EQ(put(SUB2, id, std::string(20, 'b')), 0);
    }
    ASSERT_EQ(DBM_DeleteFile("LIB", MAIN), 0);
    int32_t n = -1;
    ASSERT_EQ(DBM_Count("LIB", SUB1, &n), 0);
    EXPECT_EQ(n, 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.dataBlocks, 0);
    EXPECT_EQ(rep.unreachable, 0);
}

TEST_F(AccessTest, CommitReportsWhatCannotBeMadeDurable) {
    ASSERT_EQ(put(RECS, 1, "x"), 0);
    EXPECT_EQ(DBM_Commit("LIB"), 0);
    ASSERT_EQ(DBM_SetSave("LIB", (dir + "/save").c_str()), 0);
    EXPECT_EQ(DBM_Commit("LIB"), 0);
    // The version mark the journal begins with, then the commit entry with its checks.
    EXPECT_EQ(fs::file_size(dir + "/save"), DBM_JournalMarkSize() + 30u);
    ASSERT_EQ(DBM_SetSave("LIB", (dir + "/missing/save").c_str()), 0);
    EXPECT_EQ(DBM_Commit("LIB"), -226);
    EXPECT_EQ(put(RECS, 2, "y"), -226); // nothing changes without its journal entry
    int rc = 0;
    get(RECS, 2, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(DBM_Commit("XX"), -203);
}

} // namespace

namespace {

// Point reads against a model while the records' data moves between blocks, through two pools
// of the same shape read by turns (their leaves and files carry the same numbers): a read
// asks for the data block its leaf last showed for its key, and must deliver what the entry
// names now whatever that hint says.
TEST_F(AccessTest, PointReadsFollowDataThatMoves) {
    openLargeRingPool("TWIN", dir + "/other");
    if (HasFatalFailure()) return;
    const char *pools[] = {"LIB", "TWIN"};
    std::map<uint32_t, std::string> model[2];
    auto value = [](int p, uint32_t id, int round, size_t len) {
        return std::string(len, static_cast<char>('a' + (id * 7 + round * 3 + p) % 26));
    };
    auto store = [&](int p, char op, uint32_t id, const std::string &v) {
        Key k(id);
        DbmDatum d{static_cast<uint32_t>(v.size()),
                   reinterpret_cast<uint8_t *>(const_cast<char *>(v.data()))};
        const int rc = op == 'W'   ? DBM_Insert(pools[p], RECS, &k.d, &d)
                       : op == 'U' ? DBM_Update(pools[p], RECS, &k.d, &d)
                                   : DBM_Delete(pools[p], RECS, &k.d);
        ASSERT_EQ(rc, 0) << op << " " << id << " in " << pools[p];
        if (op == 'D')
            model[p].erase(id);
        else
            model[p][id] = v;
    };
    auto readAll = [&](const char *phase) {
        // Every id by turns in both pools, twice (the second time with the hints learnt), and
        // ids that were never stored or are gone.
        for (int pass = 0; pass < 2; ++pass)
            for (uint32_t id = 1; id <= 6100; id += 1 + (id % 3)) {
                for (int p = 0; p < 2; ++p) {
                    uint8_t buf[4000];
                    Key k(id);
                    DbmDatum d{sizeof buf, buf};
                    const int rc = DBM_Read(pools[p], RECS, &k.d, &d, nullptr);
                    auto it = model[p].find(id);
                    if (it == model[p].end()) {
                        ASSERT_EQ(rc, 1) << phase << ": id " << id << " in " << pools[p];
                        continue;
                    }
                    ASSERT_EQ(rc, 0) << phase << ": id " << id << " in " << pools[p];
                    ASSERT_EQ(std::string(reinterpret_cast<char *>(buf), d.length), it->second)
                        << phase << ": id " << id << " in " << pools[p];
                }
            }
    };
    // Rows: what each round does to which ids, and the lengths it gives them (data of more
    // than 5 bytes lies in data blocks; over 2,021 bytes in chains of two items or more).
    struct Round {
        const char *phase;
        char op;
        uint32_t from, to, every;
        size_t len;
    };
    const Round rounds[] = {
        {"even ids loaded", 'W', 2, 6000, 2, 90},
        {"every third grown", 'U', 6, 6000, 6, 700},
        {"every fifth shrunk into its entry", 'U', 10, 6000, 10, 2},
        {"odd ids inserted between (leaves split)", 'W', 1, 6001, 2, 60},
        // 13 records a data block: a leaf's entries point into four data blocks or more.
        {"all grown, in id order", 'U', 1, 6001, 1, 165},
        {"every seventh deleted", 'D', 7, 6001, 7, 0},
        {"a run moved into chains", 'U', 3000, 3400, 1, 2500},
    };
    int round = 0;
    for (const Round &r : rounds) {
        for (int p = 0; p < 2; ++p)
            for (uint32_t id = r.from; id <= r.to; id += r.every) {
                if (r.op != 'W' && model[p].count(id) == 0) continue;
                store(p, r.op, id, value(p, id, round, r.len + (p == 1 ? id % 5 : 0)));
                if (HasFatalFailure()) return;
            }
        readAll(r.phase);
        if (HasFatalFailure()) return;
        ++round;
    }
    for (const char *pool : pools) {
        DbmCheckReport rep;
        EXPECT_EQ(DBM_CheckPool(pool, &rep), 0) << rep.text;
    }
}

} // namespace
