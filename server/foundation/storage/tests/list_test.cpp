// Id lists in storage: a randomized run of DBM_ListIns/ListLoad/ListDel against a multiset
// (repeat counts capped at 254, lists moving between inline and chained forms, run splits,
// long lists changed in the middle through their directories of runs) with the walker, the
// count, the reading into an id list and the probe of ids after every batch, and the layouts
// of the forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

namespace fs = std::filesystem;

constexpr int L13 = 20; // list file, key 4, 8 bytes inline + 5: two ids inline
constexpr int L5 = 21;  // list file without inline room: every list is chained
constexpr int LFX = 22; // fixed list file: one id per key

using Ids = std::map<uint32_t, int>; // id -> repeat count

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-list-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", L13, 'L', 4, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", L5, 'L', 4, 0, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LFX, 'L', 4, 4, 'F', 4, 'F'), 0);
    }
    void TearDown() override {
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    void checkPool() {
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        EXPECT_EQ(rep.unreachable, 0);
        EXPECT_EQ(rep.strayItems, 0);
    }
    std::string dir, path;
};

int listOp(char op, int file, uint32_t key, uint32_t id) {
    uint8_t k[4], v[4];
    MEM_PutFW(k, static_cast<int32_t>(key));
    MEM_PutFW(v, static_cast<int32_t>(id));
    DbmDatum kd{4, k}, vd{4, v};
    if (op == 'D') return DBM_ListDel("LIB", file, &kd, &vd);
    if (op == 'L') return DBM_ListLoad("LIB", file, &kd, &vd);
    return DBM_ListIns("LIB", file, &kd, &vd);
}

// The list under key read with a buffer of `buffer` bytes and DBM_Next; 1 when absent.
int readList(int file, uint32_t key, Ids *out, size_t buffer = 40,
             std::vector<uint32_t> *order = nullptr) {
    out->clear();
    uint8_t k[4];
    MEM_PutFW(k, static_cast<int32_t>(key));
    DbmDatum kd{4, k};
    std::vector<uint8_t> buf(buffer);
    DbmDatum d{static_cast<uint32_t>(buffer), buf.data()};
    DbmContinuation cont{};
    int rc = DBM_Read("LIB", file, &kd, &d, &cont);
    uint32_t last = 0xFFFFFFFF;
    for (;;) {
        if (rc < 0 || rc == 1) return rc;
        EXPECT_EQ(d.length % 4, 0u);
        for (uint32_t i = 0; i < d.length; i += 4) {
            uint32_t id = (buf[i + 1] << 16) | (buf[i + 2] << 8) | buf[i + 3];
            EXPECT_LT(id, last) << "descending";
            last = id;
            (*out)[id] = buf[i];
            if (order) order->push_back(id);
        }
        if (rc == 0) return 0;
        EXPECT_EQ(rc, 2);
        d.length = static_cast<uint32_t>(buffer);
        rc = DBM_Next("LIB", file, &d, &cont);
    }
}

// DBM_ListCount, DBM_ListIds and DBM_ListHas against the model: the count of values, the
// values appended behind the ids an id list holds already, and of a random descending probe
// (ids held and not held, next to held ones) exactly those held.
void expectCountAndProbes(int file, uint32_t key, const Ids &ids, uint32_t range,
                          std::mt19937 &rng) {
    uint8_t k[4];
    MEM_PutFW(k, static_cast<int32_t>(key));
    DbmDatum kd{4, k};
    int64_t count = -1;
    int rc = DBM_ListCount("LIB", file, &kd, &count);
    ASSERT_EQ(rc, ids.empty() ? 1 : 0) << key;
    EXPECT_EQ(count, static_cast<int64_t>(ids.size())) << key;
    {
        IdList list{};
        ASSERT_EQ(LST_Alloc(&list, 1 + static_cast<int32_t>(rng() % 3)), 0);
        ASSERT_EQ(LST_Put(&list, 0x7FFFFFFF), 0);
        rc = DBM_ListIds("LIB", file, &kd, &list);
        std::vector<int32_t> got(list.ids, list.ids + list.count), want{0x7FFFFFFF};
        LST_Free(&list);
        ASSERT_EQ(rc, ids.empty() ? 1 : 0) << key;
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            want.push_back(static_cast<int32_t>(it->first));
        EXPECT_EQ(got, want) << "key " << key;
    }
    std::vector<int32_t> probe;
    for (int i = 0; i < 60; ++i) {
        uint32_t id = 1 + rng() % range;
        if (!ids.empty() && i % 2 == 0) {
            auto it = ids.begin();
            std::advance(it, rng() % ids.size());
            id = it->first + (i % 3 == 0 ? 1 : 0);
        }
        probe.push_back(static_cast<int32_t>(id));
    }
    std::sort(probe.rbegin(), probe.rend());
    probe.erase(std::unique(probe.begin(), probe.end()), probe.end());
    std::vector<int32_t> want, got(probe.size());
    for (int32_t id : probe)
        if (ids.count(static_cast<uint32_t>(id))) want.push_back(id);
    int32_t kept = -1;
    rc = DBM_ListHas("LIB", file, &kd, probe.data(), static_cast<int32_t>(probe.size()),
                     got.data(), &kept);
    ASSERT_EQ(rc, ids.empty() ? 1 : 0) << key;
    ASSERT_GE(kept, 0);
    got.resize(static_cast<size_t>(kept));
    EXPECT_EQ(got, want) << "key " << key;
}

TEST_F(ListTest, RandomizedAgainstMultiset) {
    struct Run {
        uint32_t seed;
        int file;
        int keys;
        uint32_t ids;
    } runs[] = {{21, L13, 4, 4000},
                {22, L5, 4, 4000},
                {23, L13, 40, 60},
                // Many short chained lists: blocks of many runs, holes among them.
                {24, L5, 400, 300},
                // Lists of many runs, changed in the middle: their directories of runs.
                {25, L5, 2, 100000}};
    for (const Run &run : runs) {
        std::printf("lists: seed %u file %d\n", run.seed, run.file);
        std::mt19937 rng(run.seed);
        std::map<uint32_t, Ids> model;
        size_t longest = 0;
        for (int batch = 0; batch < 30; ++batch) {
            for (int i = 0; i < 300; ++i) {
                // A skewed key choice makes some lists long (runs split) and others short.
                uint32_t key = 1 + std::min<uint32_t>(rng() % run.keys, rng() % run.keys);
                Ids &ids = model[key];
                int what = rng() % 20;
                uint32_t id;
                if (what < 2 && !ids.empty()) {
                    id = ids.begin()->first; // the same id again: repeat counts
                } else {
                    id = 1 + rng() % run.ids;
                }
                bool del = batch >= 20 ? what < 13 : what < 6;
                if (del) {
                    if (!ids.empty() && rng() % 3 != 0) {
                        auto it = ids.begin();
                        std::advance(it, rng() % ids.size());
                        id = it->first;
                    }
                    int rc = listOp('D', run.file, key, id);
                    auto it = ids.find(id);
                    if (it == ids.end()) {
                        ASSERT_EQ(rc, 1) << key << " " << id;
                    } else {
                        ASSERT_EQ(rc, 0);
                        if (it->second > 0)
                            --it->second;
                        else
                            ids.erase(it);
                    }
                } else {
                    ASSERT_EQ(listOp(what % 2 ? 'L' : 'W', run.file, key, id), 0);
                    auto it = ids.find(id);
                    if (it == ids.end())
                        ids[id] = 0;
                    else if (it->second < 254)
                        ++it->second;
                }
                if (ids.empty()) model.erase(key);
            }
            checkPool();
            for (auto &[key, ids] : model)
                longest = std::max(longest, ids.size());
            for (int key = 1; key <= run.keys + 1; ++key) {
                Ids got;
                // Buffers hold at least an inline list (8 bytes): a continuation names a run.
                int rc = readList(run.file, key, &got, 4 * (2 + rng() % 30));
                if (model.count(key)) {
                    ASSERT_EQ(rc, 0) << key;
                    ASSERT_EQ(got, model[key]) << "key " << key << " batch " << batch;
                } else {
                    ASSERT_EQ(rc, 1) << key;
                }
                expectCountAndProbes(run.file, key, model.count(key) ? model[key] : Ids{},
                                     run.ids, rng);
            }
        }
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        std::printf("  longest list %zu ids, %d runs at the end\n", longest, rep.items);
        if (run.ids > 1000) {
            EXPECT_GT(longest, 900u); // lists of several runs (505 ids fill one)
        }
        ASSERT_EQ(DBM_DeleteFile("LIB", run.file), 0);
        checkPool();
    }
}

// DBM_ListHas with many ids, against each form of list: ids of about the list's length are
// matched as it is read once (as bits of the ids, or merged when they are too sparse for
// bits), many fewer probed run by run; every way keeps exactly the ids the list holds.
TEST_F(ListTest, ManyIdsAreMatchedAgainstEveryFormOfList) {
    struct Case {
        const char *what;
        int file;
        uint32_t listed, listRange; // ids in the list, drawn from 1..listRange
        uint32_t asked, askRange;   // ids asked for, drawn from 1..askRange
    } cases[] = {
        {"chained, ids of about its length", L5, 20000, 40000, 6000, 40000},
        {"chained, many fewer ids: probed", L5, 20000, 40000, 600, 40000},
        {"chained, ids too sparse for bits", L5, 3000, 16777215, 2000, 16777215},
        {"chained, ids wider than the list", L5, 2000, 5000, 4000, 900000},
        {"inline", L13, 2, 3000, 1000, 3000},
        {"fixed", LFX, 1, 3000, 800, 3000},
    };
    std::mt19937 rng(31);
    uint32_t key = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++key;
        std::vector<uint32_t> listed;
        while (listed.size() < c.listed) listed.push_back(1 + rng() % c.listRange);
        if (c.listRange == 16777215) listed.push_back(16777215); // the highest id there is
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        for (size_t i = 0; i < listed.size(); ++i) {
            ASSERT_EQ(listOp('L', c.file, key, listed[i]), 0);
            // Repeat counts are not part of the value.
            if (i % 7 == 0 && c.file != LFX) ASSERT_EQ(listOp('W', c.file, key, listed[i]), 0);
        }
        std::vector<int32_t> asked;
        // Half of the ids asked are listed ones, the rest drawn at random.
        for (size_t i = 0; asked.size() < c.asked; ++i)
            asked.push_back(static_cast<int32_t>(i % 2 ? listed[rng() % listed.size()]
                                                       : 1 + rng() % c.askRange));
        std::sort(asked.rbegin(), asked.rend());
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        std::vector<int32_t> want;
        for (int32_t id : asked)
            if (std::binary_search(listed.begin(), listed.end(), static_cast<uint32_t>(id)))
                want.push_back(id);
        ASSERT_FALSE(want.empty());
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(key));
        DbmDatum kd{4, k};
        std::vector<int32_t> got(asked.size(), -1);
        int32_t kept = -1;
        ASSERT_EQ(DBM_ListHas("LIB", c.file, &kd, asked.data(), static_cast<int32_t>(asked.size()),
                              got.data(), &kept),
                  0);
        ASSERT_GE(kept, 0);
        got.resize(static_cast<size_t>(kept));
        EXPECT_EQ(got, want);
    }
    checkPool();
}

// The ids of the list under key with the first id of each of its runs: read one item a call,
// a call that starts a run delivers the first 4 bytes of the run its continuation names.
void runsOf(int file, uint32_t key, std::vector<int32_t> *ids, std::vector<int32_t> *firsts) {
    ids->clear();
    firsts->clear();
    uint8_t k[4], buf[4];
    MEM_PutFW(k, static_cast<int32_t>(key));
    DbmDatum kd{4, k}, d{4, buf};
    DbmContinuation cont{};
    int rc = DBM_Read("LIB", file, &kd, &d, &cont);
    for (;;) {
        ASSERT_GE(rc, 0);
        ASSERT_NE(rc, 1);
        ASSERT_EQ(d.length, 4u);
        const int32_t id = MEM_GetFW(buf) & 0xFFFFFF;
        ids->push_back(id);
        if (cont.delivered == 4 || firsts->empty()) firsts->push_back(id);
        if (rc == 0) return;
        d.length = 4;
        rc = DBM_Next("LIB", file, &d, &cont);
    }
}

// An AND of descending ids with a stored list of many runs (DBM_ListHas), as a table of the
// ids asked and the ids kept: ids at the first and last place of every run and just beside
// them, none, one, ids around the list and between its ids, the whole list. Few ids are
// probed run by run, many matched as the list is read once; both keep exactly what the list
// holds, also after ids in the middle leave (a run emptied) and join it.
TEST_F(ListTest, AndWithAListOfManyRuns) {
    constexpr uint32_t key = 7, single = 8, absent = 9;
    std::vector<int32_t> listed; // the model, descending: odd ids 12001 ... 3
    for (int32_t id = 3; id <= 12001; id += 2) {
        ASSERT_EQ(listOp('L', L5, key, static_cast<uint32_t>(id)), 0);
        listed.insert(listed.begin(), id);
    }
    ASSERT_EQ(listOp('L', L5, single, 777), 0);
    auto ask = [&](uint32_t k, const std::vector<int32_t> &ids, int expectRc = 0) {
        uint8_t kb[4];
        MEM_PutFW(kb, static_cast<int32_t>(k));
        DbmDatum kd{4, kb};
        std::vector<int32_t> got(ids.size() + 1, -1);
        int32_t kept = -1;
        EXPECT_EQ(DBM_ListHas("LIB", L5, &kd, ids.data(), static_cast<int32_t>(ids.size()),
                              got.data(), &kept),
                  expectRc);
        got.resize(static_cast<size_t>(std::max(kept, 0)));
        return got;
    };
    auto descending = [](std::vector<int32_t> v) {
        std::sort(v.rbegin(), v.rend());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as loaded" : "after changes in the middle");
        std::vector<int32_t> stored, firsts;
        runsOf(L5, key, &stored, &firsts);
        ASSERT_EQ(stored, listed);
        ASSERT_GE(firsts.size(), 12u); // many runs: the list has a directory of them
        // Each run's first and last id and the even ids beside them.
        std::vector<int32_t> edges, beside;
        for (int32_t first : firsts) {
            const auto at = std::find(listed.begin(), listed.end(), first);
            ASSERT_NE(at, listed.end());
            edges.push_back(first);
            if (at != listed.begin()) edges.push_back(*(at - 1)); // the last of the run before
            for (int32_t id : {first + 1, first - 1}) beside.push_back(id);
        }
        edges = descending(edges);
        beside = descending(beside);
        std::vector<int32_t> evens, every101, around, all = listed;
        for (int32_t id = 2; id <= 12002; id += 2) evens.push_back(id);
        evens = descending(evens);
        for (size_t i = 0; i < listed.size(); i += 101) every101.push_back(listed[i]);
        around = descending({20000, 12003, listed.front(), listed.back(), 2, 1});
        const int32_t mid = listed[listed.size() / 2];
        struct Case {
            const char *what;
            uint32_t key;
            std::vector<int32_t> asked, kept;
            int rc = 0;
        } cases[] = {
            {"no ids", key, {}, {}},
            {"one id held", key, {mid}, {mid}},
            {"one id not held", key, {mid + 1}, {}},
            {"the first and last ids of every run", key, edges, edges},
            {"the ids beside every run's ends", key, beside, {}},
            {"every 101st id", key, every101, every101},
            {"ids above, below and at the ends", key, around, {listed.front(), listed.back()}},
            {"every id between the list's: disjoint", key, evens, {}},
            {"the whole list", key, all, all},
            {"a list of one id, asked once", single, {777}, {777}},
            {"a list of one id, its neighbours", single, {778, 776}, {}},
            {"a list of one id, many ids", single, evens, {}},
            {"no list", absent, {mid}, {}, 1},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(ask(c.key, c.asked, c.rc), c.kept);
        }
        // Every id alone, and with its neighbours.
        for (size_t i = 0; i < listed.size(); ++i) {
            const int32_t id = listed[i];
            ASSERT_EQ(ask(key, {id}), std::vector<int32_t>{id}) << id;
            ASSERT_EQ(ask(key, {id + 1, id, id - 1}), std::vector<int32_t>{id}) << id;
        }
        if (round == 1) break;
        // The ids of about two runs in the middle leave, two come back among them and one
        // joins above the highest.
        for (int32_t id = 5001; id <= 6001; id += 2) {
            ASSERT_EQ(listOp('D', L5, key, static_cast<uint32_t>(id)), 0);
            listed.erase(std::find(listed.begin(), listed.end(), id));
        }
        for (int32_t id : {5501, 5601, 12005}) {
            ASSERT_EQ(listOp('W', L5, key, static_cast<uint32_t>(id)), 0);
            listed.push_back(id);
        }
        listed = descending(listed);
        checkPool();
    }
}

// A few ids probed against long lists whose runs spread over their span in very different
// ways, as a table of list shapes: the ids kept are exactly a plain intersection of the ids
// with the list, for single ids (each run's ends and the ids beside them, gaps, ids above
// and below the list) and for sets of two to eight ids drawn at random.
TEST_F(ListTest, FewIdsAgainstListsOfUnevenRuns) {
    struct Shape {
        const char *what;
        std::vector<int32_t> ids; // ascending
    };
    std::mt19937 rng(11);
    auto build = [](int32_t from, int32_t count, auto step) {
        std::vector<int32_t> v;
        int32_t id = from;
        for (int32_t i = 0; i < count; ++i, id = step(id, i)) v.push_back(id);
        return v;
    };
    std::vector<Shape> shapes;
    shapes.push_back({"evenly spread", build(5, 6000, [](int32_t id, int32_t) { return id + 7; })});
    {
        std::set<int32_t> r;
        while (r.size() < 6000) r.insert(1 + static_cast<int32_t>(rng() % 0xFFFFF0));
        shapes.push_back({"at random over the whole id range", {r.begin(), r.end()}});
    }
    {
        // A sparse head of low ids and a dense block far above: a guess from the span lands
        // in the head for most ids of the block.
        auto v = build(1, 300, [](int32_t id, int32_t) { return id + 20000; });
        for (int32_t id = 9000000; id < 9006000; ++id) v.push_back(id);
        shapes.push_back({"a sparse head below a dense block", v});
    }
    {
        auto v = build(10, 6000, [](int32_t id, int32_t) { return id + 1; });
        for (int32_t id = 16000000; id < 16777000; id += 4000) v.push_back(id);
        shapes.push_back({"a dense block below a sparse tail up to the last id", v});
    }
    auto growing = [](int32_t id, int32_t i) { return id + 1 + i * i / 16000; };
    shapes.push_back({"growing gaps", build(1, 6000, growing)});
    {
        auto v = build(100, 3000, [](int32_t id, int32_t) { return id + 3; });
        auto w = build(12000000, 3000, [](int32_t id, int32_t) { return id + 3; });
        v.insert(v.end(), w.begin(), w.end());
        shapes.push_back({"two clusters far apart", v});
    }
    uint32_t key = 100;
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.what);
        ++key;
        for (int32_t id : shape.ids) ASSERT_EQ(listOp('L', L5, key, static_cast<uint32_t>(id)), 0);
        std::vector<int32_t> stored, firsts;
        runsOf(L5, key, &stored, &firsts);
        ASSERT_EQ(stored, std::vector<int32_t>(shape.ids.rbegin(), shape.ids.rend()));
        ASSERT_GE(firsts.size(), 8u); // a directory of runs, probed run by run
        uint8_t kb[4];
        MEM_PutFW(kb, static_cast<int32_t>(key));
        DbmDatum kd{4, kb};
        auto check = [&](std::vector<int32_t> asked) {
            std::sort(asked.rbegin(), asked.rend());
            asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
            std::vector<int32_t> want;
            std::set_intersection(asked.begin(), asked.end(), stored.begin(), stored.end(),
                                  std::back_inserter(want), std::greater<>());
            std::vector<int32_t> got(asked.size() + 1, -1);
            int32_t kept = -1;
            ASSERT_EQ(DBM_ListHas("LIB", L5, &kd, asked.data(), static_cast<int32_t>(asked.size()),
                                  got.data(), &kept),
                      0);
            got.resize(static_cast<size_t>(std::max(kept, 0)));
            ASSERT_EQ(got, want) << asked.size() << " ids, the first " << asked[0];
        };
        std::vector<int32_t> singles = {1, shape.ids.front() - 1, shape.ids.back() + 1,
                                        0xFFFFFE, shape.ids[shape.ids.size() / 2]};
        for (size_t i = 0; i < stored.size(); ++i)
            if (i == 0 || std::find(firsts.begin(), firsts.end(), stored[i]) != firsts.end()) {
                for (size_t j : {i, i + 1})  // a run's first id and the last of the run before
                    if (j > 0 && j <= stored.size()) singles.push_back(stored[j - 1]);
                singles.push_back(stored[i] + 1);
                singles.push_back(stored[i] - 1);
            }
        for (int i = 0; i < 200; ++i) {
            singles.push_back(shape.ids[rng() % shape.ids.size()]);
            singles.push_back(1 + static_cast<int32_t>(rng() % 0xFFFFF0));
        }
        for (int32_t id : singles)
            if (id > 0 && id < 0xFFFFFF) check({id});
        for (int i = 0; i < 200; ++i) {
            std::vector<int32_t> few;
            const int n = 2 + static_cast<int>(rng() % 7);
            for (int j = 0; j < n; ++j)
                few.push_back(j % 2 == 0 ? shape.ids[rng() % shape.ids.size()]
                                         : 1 + static_cast<int32_t>(rng() % 0xFFFFF0));
            check(few);
        }
    }
    checkPool();
}

TEST_F(ListTest, RepeatCountsAndOrder) {
    Ids got;
    // Three inserts and two deletes leave the id with count 0; a third delete removes it, a
    // fourth finds nothing.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(listOp('W', L13, 1, 77), 0);
    ASSERT_EQ(listOp('W', L13, 1, 5), 0);
    ASSERT_EQ(listOp('D', L13, 1, 77), 0);
    ASSERT_EQ(listOp('D', L13, 1, 77), 0);
    ASSERT_EQ(readList(L13, 1, &got), 0);
    EXPECT_EQ(got, (Ids{{5, 0}, {77, 0}}));
    ASSERT_EQ(listOp('D', L13, 1, 77), 0);
    ASSERT_EQ(listOp('D', L13, 1, 77), 1);
    // 300 inserts keep the count at 254.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(listOp('W', L13, 2, 9), 0);
    ASSERT_EQ(readList(L13, 2, &got), 0);
    EXPECT_EQ(got, (Ids{{9, 254}}));
    // 900, 500 and 100 read back in that order.
    std::vector<uint32_t> order;
    for (uint32_t id : {500u, 100u, 900u})
        ASSERT_EQ(listOp('W', L5, 3, id), 0);
    ASSERT_EQ(readList(L5, 3, &got, 40, &order), 0);
    EXPECT_EQ(order, (std::vector<uint32_t>{900, 500, 100}));
    // Deleting the only id deletes the key.
    ASSERT_EQ(listOp('W', L13, 4, 1), 0);
    ASSERT_EQ(listOp('D', L13, 4, 1), 0);
    EXPECT_EQ(readList(L13, 4, &got), 1);
    // A fixed list file holds one value per key.
    ASSERT_EQ(listOp('W', LFX, 5, 12), 0);
    ASSERT_EQ(listOp('W', LFX, 5, 12), 0);
    EXPECT_EQ(listOp('W', LFX, 5, 13), -214);
    EXPECT_EQ(listOp('D', LFX, 5, 13), 1);
    ASSERT_EQ(readList(LFX, 5, &got), 0);
    EXPECT_EQ(got, (Ids{{12, 1}}));
    ASSERT_EQ(listOp('D', LFX, 5, 12), 0);
    ASSERT_EQ(listOp('D', LFX, 5, 12), 0);
    EXPECT_EQ(readList(LFX, 5, &got), 1);
    checkPool();
}

TEST_F(ListTest, InlineAndChainedForms) {
    DbmSelection sel;
    auto entry = [&](uint32_t key) {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(key));
        DbmKeyPath p{};
        p.key = k;
        EXPECT_EQ(DBM_Select("LIB", L13, &sel), 0);
        EXPECT_EQ(DBM_IndexGet(&sel, &p), 0);
        return std::vector<uint8_t>(p.own, p.own + 13);
    };
    ASSERT_EQ(listOp('W', L13, 1, 10), 0);
    ASSERT_EQ(listOp('W', L13, 1, 20), 0);
    std::vector<uint8_t> e = entry(1);
    EXPECT_EQ(MEM_GetFW(e.data() + 8), 8); // two ids inline
    EXPECT_EQ(e[12], 0);
    ASSERT_EQ(listOp('W', L13, 1, 30), 0); // the third moves the list into a run of 12 bytes
    e = entry(1);
    EXPECT_NE(e[12], 0);
    EXPECT_EQ(MEM_Test(e.data(), 8), 0); // inline area cleared
    DbmBlockBuffer *b = nullptr;
    ASSERT_EQ(DBM_BufGet('D', sel.pool, sel.fcb, 0, MEM_GetFW(e.data() + 8), &b), 0);
    EXPECT_EQ(MEM_GetHW(b->content()), 12 + 5);
    ASSERT_EQ(listOp('D', L13, 1, 20), 0); // back to 8 bytes: inline again, run released
    e = entry(1);
    EXPECT_EQ(MEM_GetFW(e.data() + 8), 8);
    EXPECT_EQ(e[12], 0);
    checkPool();

    // Reading with a 40-byte buffer delivers 10 items per call; a 10-byte buffer 8 bytes.
    for (uint32_t id = 1; id <= 25; ++id)
        ASSERT_EQ(listOp('W', L13, 2, id), 0);
    uint8_t k[4];
    MEM_PutFW(k, 2);
    DbmDatum kd{4, k};
    uint8_t buf[40];
    DbmDatum d{40, buf};
    DbmContinuation cont{};
    ASSERT_EQ(DBM_Read("LIB", L13, &kd, &d, &cont), 2);
    EXPECT_EQ(d.length, 40u);
    EXPECT_NE(cont.block, 0);
    d.length = 40;
    ASSERT_EQ(DBM_Next("LIB", L13, &d, &cont), 2);
    EXPECT_EQ(MEM_GetFW(buf) & 0xFFFFFF, 15); // the 11th item: 25 ... 16, then 15
    d.length = 10;
    ASSERT_EQ(DBM_Next("LIB", L13, &d, &cont), 2);
    EXPECT_EQ(d.length, 8u);
    EXPECT_EQ(MEM_GetFW(buf) & 0xFFFFFF, 5);
    d.length = 40;
    ASSERT_EQ(DBM_Next("LIB", L13, &d, &cont), 0);
    EXPECT_EQ(d.length, 12u);
}

TEST_F(ListTest, DeleteFileFreesEveryRun) {
    // Long lists of many runs: deleting the file leaves no block behind.
    for (uint32_t key = 1; key <= 3; ++key)
        for (uint32_t id = 1; id <= 1500; ++id)
            ASSERT_EQ(listOp('L', L5, key, id * 3), 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_GE(rep.items, 9);
    ASSERT_EQ(DBM_DeleteFile("LIB", L5), 0);
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.items, 0);
    EXPECT_EQ(rep.unreachable, 0);
    EXPECT_EQ(rep.dataBlocks, 0);
    int32_t n = -1;
    ASSERT_EQ(DBM_Count("LIB", L5, &n), 0);
    EXPECT_EQ(n, 0);
}

// Every write of a list change cut short in turn: after the repair open the pool is sound and
// the list is either as before or as after the change.
TEST_F(ListTest, EveryWriteOfAChangeCutShort) {
    struct Case {
        const char *what;
        int file;
        int before; // ids 1..before inserted (ascending, as a load does)
        char op;
        uint32_t id;
        uint32_t dropTo = 0; // ids 2..dropTo deleted before the change
    } cases[] = {
        {"inline list moves into a run", L13, 2, 'W', 3},
        {"a full run splits", L13, 505, 'W', 1000},
        {"a full block moves the run", L5, 300, 'W', 301},
        {"a run goes back inline", L13, 3, 'D', 2},
        {"the last id of a run leaves", L5, 506, 'D', 1, 253},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", L13, 'L', 4, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", L5, 'L', 4, 0, 'F', 4, ' '), 0);
        for (uint32_t id = 1; id <= uint32_t(c.before); ++id)
            ASSERT_EQ(listOp('W', c.file, 1, id), 0);
        // A second list fills the block of a run that must move (L5 only).
        if (c.file == L5 && c.before == 300) {
            for (uint32_t id = 1; id <= 203; ++id)
                ASSERT_EQ(listOp('W', c.file, 2, id), 0);
        }
        for (uint32_t id = 2; id <= c.dropTo; ++id)
            ASSERT_EQ(listOp('D', c.file, 1, id), 0);
        Ids old;
        ASSERT_EQ(readList(c.file, 1, &old), 0);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        fs::copy_file(path, dir + "/template", fs::copy_options::overwrite_existing);
        Ids changed = old;
        if (c.op == 'D') {
            changed.erase(c.id);
        } else {
            changed[c.id] = 0;
        }
        for (int cut = 0;; ++cut) {
            SCOPED_TRACE(std::string(c.what) + ", writes allowed " + std::to_string(cut));
            fs::copy_file(dir + "/template", path, fs::copy_options::overwrite_existing);
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
            DBM_TestFailWrites(cut);
            int rc = listOp(c.op, c.file, 1, c.id);
            int32_t left = DBM_TestFailWrites(-1);
            DBM_ClosePool("LIB");
            if (rc == 0 && left > 0) {
                std::printf("  %s: %d writes\n", c.what, cut - left);
                // The change needed fewer writes than allowed: every cut point was tried.
                ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
                break;
            }
            ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
            DbmCheckReport rep;
            ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
            Ids got;
            rc = readList(c.file, 1, &got);
            ASSERT_TRUE(rc == 0 || (rc == 1 && changed.empty()));
            EXPECT_TRUE(got == old || got == changed) << got.size() << " ids";
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
            ASSERT_LT(cut, 50);
        }
    }
}

} // namespace
