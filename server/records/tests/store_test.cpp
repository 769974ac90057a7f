// Record storing on the demo library: a random run of inserts, updates and deletes, with
// passing storage faults at random steps, leaves index lists and link lists exactly as a
// rebuild from scratch of the final records gives them; ids, limits and permissions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/index_entries.h"
#include "server/records/record_links.h"
#include "server/records/field_references.h"
#include "server/records/rec_store.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

std::string hex(const uint8_t *p, int n) {
    static const char *d = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::string id9(uint32_t id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09u", id);
    return t;
}

class Store : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir((std::string(KV_SOURCE_DIR) + "/demo/dict").c_str()), 0);
        const char *dd[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        const char *ad[] = {"appl.ad", "appl_form.ad", nullptr};
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        int a = GEN_DDOpen(dd, &COMM.data_dict);
        int b = GEN_ADOpen(ad, &COMM.data_dict, &COMM.appl_dict);
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(a, 0) << out;
        ASSERT_EQ(b, 0) << out;
        ASSERT_EQ(chdir(cwd_), 0);
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        ASSERT_NE(COMM.current_pool, nullptr);
        pool_ = COMM.current_pool->dd_pool;
        ASSERT_NE(pool_, nullptr);
        USR_SetSystemUser();
        char t[] = "/tmp/records_store_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
    }
    void TearDown() override {
        IDX_TestFailChange(-1);
        DBM_CloseAll();
        COMM.current_pool = nullptr;
        COMM.current_user = nullptr;
        GEN_ADClose(&COMM.appl_dict);
        GEN_DDClose(&COMM.data_dict);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    void openPool(const char *name) {
        std::string path = dir_ + "/" + name;
        std::strncpy(pool_->name, name, sizeof pool_->name - 1);
        ASSERT_EQ(DBM_InitPool(name, path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(name, path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);
    }

    DataDictFile *file(int n) { return GEN_DDFile(pool_->files, static_cast<uint16_t>(n)); }

    // An external record of file n.
    void build(uint32_t id, const Values &v, Record *out) {
        ASSERT_EQ(REC_Init(out, 4000, REC_EXTERNAL), 0);
        out->id = id;
        for (auto &[ref, value] : v)
            ASSERT_EQ(RCS_Add(out, ref.c_str(), value.c_str()), 0) << ref;
        REC_PutHead(out);
    }

    // Every key of the index and link-list files with its ids, as "file:key" -> ids.
    std::map<std::string, std::vector<int32_t>> lists() {
        std::map<std::string, std::vector<int32_t>> all;
        for (DataDictFile *f = pool_->files; f; f = f->next) {
            if (f->number < 101 || f->number > 149) continue;
            uint8_t key[DBM_MAX_KEY] = {};
            std::vector<uint8_t> buf(64);
            DbmDatum k{f->index_len, key}, d{64, buf.data()};
            DbmCursor c{};
            DbmContinuation cont{};
            int rc = DBM_Set(pool_->name, f->number, &k, &c, &d, &cont);
            while (rc == DBM_OK || rc == DBM_MORE) {
                auto &ids = all[std::to_string(f->number) + ":" + hex(key, f->index_len)];
                for (;;) {
                    for (uint32_t i = 0; i + 4 <= d.length; i += 4)
                        ids.push_back(MEM_GetFW(buf.data() + i));
                    if (rc != DBM_MORE) break;
                    d = {64, buf.data()};
                    rc = DBM_Next(pool_->name, f->number, &d, &cont);
                }
                d = {64, buf.data()};
                rc = DBM_Get(pool_->name, f->number, &k, &c, &d, &cont);
            }
            EXPECT_TRUE(rc == DBM_NOTFOUND || rc == DBM_EOF) << rc;
        }
        return all;
    }

    // Every stored record of file n in internal form: id -> bytes behind the head.
    std::map<uint32_t, std::string> records(int n) {
        std::map<uint32_t, std::string> all;
        uint8_t key[DBM_MAX_KEY] = {};
        DbmDatum k{4, key};
        DbmCursor c{};
        int rc = DBM_Set(pool_->name, n, &k, &c, nullptr, nullptr);
        while (rc == DBM_OK) {
            uint32_t id = static_cast<uint32_t>(MEM_GetFW(key));
            Record r{};
            EXPECT_EQ(REC_Read(pool_, file(n), id, &r, REC_MaxRecLen(), REC_INTERNAL), 0);
            all[id] = std::string(reinterpret_cast<char *>(r.buffer) + REC_HEAD_SIZE,
                                  r.length - REC_HEAD_SIZE);
            REC_Free(&r);
            rc = DBM_Get(pool_->name, n, &k, &c, nullptr, nullptr);
        }
        return all;
    }

    char cwd_[4096] = {};
    std::string dir_;
    DataDictPool *pool_ = nullptr;
};

// Generated values of the demo catalogue: titles, names, subjects, years, host links of
// parts; holdings per sublibrary; items with title, holdings and volume.
struct Generator {
    std::mt19937 rnd;
    explicit Generator(uint32_t seed) : rnd(seed) {}
    int pick(int n) { return static_cast<int>(rnd() % uint32_t(n)); }
    std::string word() {
        static const char *w[] = {"river", "stone", "history", "garden",  "light",  "winter",
                                  "music", "city",  "ocean",   "science", "forest", "letters",
                                  "the",   "night", "atlas",   "bridge"};
        return w[pick(16)];
    }
    Values bib(uint32_t highBib) {
        Values v;
        std::string title = word() + " " + word();
        if (pick(3) == 0) title += " " + word();
        v.push_back({"245/0" + std::to_string(pick(5)) + "$a", title});
        if (pick(2)) v.push_back({"245$b", word() + " " + word()});
        static const char *names[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Frost"};
        v.push_back({"100$a", names[pick(6)]});
        for (int i = pick(3); i > 0; --i)
            v.push_back({"700$a", names[pick(6)]});
        for (int i = pick(3); i > 0; --i)
            v.push_back({"650$a", word()});
        v.push_back({"264$c", std::to_string(1950 + pick(70))});
        if (highBib > 0 && pick(4) == 0) {
            v.push_back({"773$w", id9(1 + uint32_t(pick(int(highBib))))});
            v.push_back({"773$g", "Bd. " + std::to_string(1 + pick(9))});
        }
        return v;
    }
    Values hol(uint32_t highBib) {
        static const char *subs[] = {"MAIN", "EAST", "WEST", "BRANCHX"};
        return {{"004", id9(1 + uint32_t(pick(int(highBib))))},
                {"852$b", subs[pick(4)]},
                {"852$h", "QA " + std::to_string(pick(900))}};
    }
    Values itm(uint32_t highBib, uint32_t highHol, int serial) {
        return {{"BAR", "B" + std::to_string(serial)},
                {"BIB", id9(1 + uint32_t(pick(int(highBib))))},
                {"HOL", id9(1 + uint32_t(pick(int(highHol))))},
                {"ENU", "v." + std::to_string(1 + pick(20))}};
    }
};

TEST_F(Store, RandomRunAgreesWithRebuildAlsoWithFaults) {
    const uint32_t seed = 20261221;
    std::printf("store random run: seed %u\n", seed);
    Generator g(seed);
    openPool("STA");
    // The model: what each stored record should be, per file.
    std::map<int, std::map<uint32_t, Values>> model;
    int serial = 0;
    auto insert = [&](int n, Values v, bool faults) {
        Record r{};
        build(0, v, &r);
        if (faults) IDX_TestFailChange(g.pick(40));
        int rc = REC_Insert(pool_, file(n), &r);
        IDX_TestFailChange(-1);
        if (rc == 0) {
            EXPECT_GT(r.id, 0u);
            model[n][r.id] = v;
        } else {
            EXPECT_EQ(rc, DBM_E_WRITE);
        }
        REC_Free(&r);
        return rc;
    };
    // About 1,000 records: 500 titles, 200 holdings, 300 items.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(insert(1, g.bib(uint32_t(i)), false), 0);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(insert(2, g.hol(500), false), 0);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(insert(3, g.itm(500, 200, ++serial), false), 0);

    int failed = 0;
    for (int step = 0; step < 3000; ++step) {
        const int n = 1 + g.pick(3);
        const bool faults = g.pick(3) == 0;
        auto &files = model[n];
        const int op = files.empty() ? 0 : g.pick(4); // 0 insert, 1-2 update, 3 delete
        auto some = [&]() {
            auto it = files.begin();
            std::advance(it, g.pick(int(files.size())));
            return it->first;
        };
        Values v = n == 1 ? g.bib(500) : n == 2 ? g.hol(500) : g.itm(500, 200, ++serial);
        int rc = 0;
        if (op == 0) {
            rc = insert(n, v, faults);
        } else if (op <= 2) {
            uint32_t id = some();
            Record r{}, old{};
            build(id, v, &r);
            const bool giveOld = g.pick(2) == 0;
            if (giveOld) {
                ASSERT_EQ(REC_Read(pool_, file(n), id, &old, REC_MaxRecLen(), REC_INTERNAL), 0);
            }
            if (faults) IDX_TestFailChange(g.pick(60));
            rc = REC_Update(pool_, file(n), &r, giveOld ? &old : nullptr);
            IDX_TestFailChange(-1);
            if (rc == 0) files[id] = v;
            REC_Free(&r);
            if (giveOld) REC_Free(&old);
        } else {
            uint32_t id = some();
            Record r{};
            ASSERT_EQ(REC_Read(pool_, file(n), id, &r, REC_MaxRecLen(), REC_EXTERNAL), 0);
            if (faults) IDX_TestFailChange(g.pick(40));
            rc = REC_Delete(pool_, file(n), &r);
            IDX_TestFailChange(-1);
            if (rc == 0) files.erase(id);
            REC_Free(&r);
        }
        if (rc != 0) {
            ASSERT_EQ(rc, DBM_E_WRITE) << "step " << step;
            ++failed;
        }
    }
    EXPECT_GT(failed, 60); // the faults did strike, at many different steps
    auto kept = lists();
    std::map<int, std::map<uint32_t, std::string>> stored;
    for (int n = 1; n <= 3; ++n)
        stored[n] = records(n);

    // Rebuild: the model's records stored afresh, their entries made from scratch.
    DBM_ClosePool("STA");
    openPool("STB");
    std::map<int, std::map<uint32_t, std::string>> rebuilt;
    for (auto &[n, recs] : model) {
        for (auto &[id, v] : recs) {
            Record ext{}, r{};
            build(id, v, &ext);
            ASSERT_EQ(REC_Init(&r, REC_MaxRecLen(), REC_INTERNAL), 0);
            ASSERT_EQ(REC_ExtToInt(file(n), &ext, &r), 0);
            r.id = id;
            REC_PutHead(&r);
            uint8_t key[4];
            MEM_PutFW(key, static_cast<int32_t>(id));
            DbmDatum k{4, key}, d{r.length, r.buffer};
            ASSERT_EQ(DBM_Insert(pool_->name, n, &k, &d), 0);
            ASSERT_EQ(IDX_Record(pool_, file(n), &r, 'I'), 0);
            ASSERT_EQ(LNK_Record(pool_, file(n), &r, 'I'), 0);
            REC_Free(&ext);
            REC_Free(&r);
        }
        rebuilt[n] = records(n);
    }
    EXPECT_EQ(stored, rebuilt);
    auto fresh = lists();
    EXPECT_EQ(kept.size(), fresh.size());
    EXPECT_TRUE(kept == fresh);
    for (auto &[key, ids] : fresh)
        if (kept[key] != ids) ADD_FAILURE() << "list " << key << " differs";
}

TEST_F(Store, IdsLimitsAndPermissions) {
    openPool("STC");
    DataDictFile *bib = file(1);
    Record r{};
    // Id 0 is numbered with the file's next id.
    build(0, {{"245$a", "first"}}, &r);
    ASSERT_EQ(REC_Insert(pool_, bib, &r), 0);
    EXPECT_EQ(r.id, 1u);
    REC_Free(&r);
    // The highest id is accepted by insert; update and load stop one below it.
    build(uint32_t(REC_MAX_ID), {{"245$a", "last"}}, &r);
    EXPECT_EQ(REC_Insert(pool_, bib, &r), 0);
    EXPECT_EQ(REC_Update(pool_, bib, &r, nullptr), REC_E_ARGUMENT);
    REC_Free(&r);
    build(uint32_t(REC_MAX_ID), {{"245$a", "again"}}, &r);
    EXPECT_EQ(REC_Load(pool_, bib, &r, 0), REC_E_ARGUMENT);
    REC_Free(&r);
    // Updating without an old record reads it: the old title's entry goes.
    IdList ids{};
    ASSERT_EQ(LST_Alloc(&ids, 50), 0);
    ApplDictFile *abib = GEN_ADFile(COMM.current_pool->files, "BIB");
    ASSERT_NE(abib, nullptr);
    build(1, {{"245/00$a", "second"}}, &r);
    ASSERT_EQ(REC_Update(pool_, bib, &r, nullptr), 0);
    REC_Free(&r);
    ASSERT_EQ(IDX_GetList(abib, "TIT", "", &ids, nullptr), 0);
    EXPECT_EQ(ids.count, 2u); // "second" (1) and "last"
    // Load with no entries stores the record alone.
    build(7, {{"245$a", "loaded"}}, &r);
    ASSERT_EQ(REC_Load(pool_, bib, &r, 1), 0);
    REC_Free(&r);
    LST_Clear(&ids);
    ASSERT_EQ(IDX_GetList(abib, "TIT", "loaded", &ids, nullptr), 0);
    if (ids.count > 0) {
        EXPECT_NE(ids.ids[0], 7);
    }
    // Without a user nothing is changed.
    COMM.current_user = nullptr;
    build(0, {{"245$a", "refused"}}, &r);
    EXPECT_EQ(REC_Insert(pool_, bib, &r), REC_E_PERM);
    EXPECT_EQ(REC_Delete(pool_, bib, &r), REC_E_PERM);
    REC_Free(&r);
    build(1, {{"245$a", "refused"}}, &r);
    EXPECT_EQ(REC_Update(pool_, bib, &r, nullptr), REC_E_PERM);
    REC_Free(&r);
    USR_SetSystemUser();
    // A fault while deleting keeps the record with all its entries; the retry deletes it.
    ASSERT_EQ(REC_Read(pool_, bib, 1, &r, REC_MaxRecLen(), REC_INTERNAL), 0);
    auto before = lists();
    int k = 0;
    for (int rc = -1; rc != 0; ++k) {
        IDX_TestFailChange(k);
        rc = REC_Delete(pool_, bib, &r);
        IDX_TestFailChange(-1);
        if (rc == 0) break;
        EXPECT_EQ(rc, DBM_E_WRITE) << k;
        EXPECT_EQ(lists(), before) << k;
    }
    EXPECT_GE(k, 3); // two index entries and the record itself
    EXPECT_NE(lists(), before);
    Record gone{};
    EXPECT_EQ(REC_Read(pool_, bib, 1, &gone, REC_MaxRecLen(), REC_INTERNAL), 1);
    REC_Free(&r);
    // A storage error of the engine itself (the journal cannot be written) passes through,
    // and a store refused at its first change changes nothing.
    ASSERT_EQ(DBM_SetSave(pool_->name, (dir_ + "/STC.jnl").c_str()), 0);
    auto now = lists();
    build(20, {{"245$a", "journal"}, {"100$a", "Evans"}}, &r);
    DBM_TestFailJournal(0);
    EXPECT_EQ(REC_Insert(pool_, bib, &r), DBM_E_JWRITE);
    DBM_TestFailJournal(-1);
    EXPECT_EQ(lists(), now);
    EXPECT_EQ(REC_Read(pool_, bib, r.id, &gone, REC_MaxRecLen(), REC_INTERNAL), 1);
    EXPECT_EQ(REC_Insert(pool_, bib, &r), 0);
    REC_Free(&r);
    LST_Free(&ids);
}

// The internal copy of a record is made in room of the record length in force: a store after
// the length was raised holds a record that the room of an earlier store could not.
// An update takes out and puts in only the entries that differ between the stored version and
// the new one: stored again as it is, a record makes one change (its data) and no list change;
// with one subject changed, one change for each list entry that went or came. The test seam
// counts every change the record layer makes.
TEST_F(Store, AnUpdateChangesOnlyTheEntriesThatDiffer) {
    openPool("STU");
    DataDictFile *bib = file(1);
    const Values first = {{"245$a", "river stone"}, {"100$a", "Adams"}, {"650$a", "garden"}};
    Record r{};
    build(0, first, &r);
    ASSERT_EQ(REC_Insert(pool_, bib, &r), 0);
    const uint32_t id = r.id;
    REC_Free(&r);
    const struct {
        const char *what;
        Values values;
    } rows[] = {
        {"stored again as it is", first},
        {"one subject changed", {{"245$a", "river stone"}, {"100$a", "Adams"}, {"650$a", "ocean"}}},
        {"a name added", {{"245$a", "river stone"}, {"100$a", "Adams"}, {"650$a", "ocean"}, {"700$a", "Baker"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const auto before = lists();
        build(id, row.values, &r);
        constexpr int32_t kRoom = 100000;
        IDX_TestFailChange(kRoom);
        ASSERT_EQ(REC_Update(pool_, bib, &r, nullptr), 0);
        const int32_t made = kRoom - IDX_TestFailChange(-1);
        REC_Free(&r);
        const auto after = lists();
        int differ = 0;
        for (const auto *side : {&before, &after}) {
            const auto *other = side == &before ? &after : &before;
            for (const auto &[key, ids] : *side) {
                auto at = other->find(key);
                for (int32_t v : ids)
                    if (at == other->end() || std::count(at->second.begin(), at->second.end(), v) == 0)
                        ++differ;
            }
        }
        EXPECT_EQ(made, 1 + differ);
        if (row.values == first) EXPECT_EQ(differ, 0);
        else EXPECT_GT(differ, 0);
    }
    // The entries are those of the last version, as a store from scratch gives them.
    const auto updated = lists();
    build(0, rows[2].values, &r);
    r.id = id;
    ASSERT_EQ(REC_Delete(pool_, bib, &r), 0);
    ASSERT_EQ(REC_Insert(pool_, bib, &r), 0);
    REC_Free(&r);
    EXPECT_EQ(lists(), updated);
}

TEST_F(Store, CopyRoomFollowsTheRecordLength) {
    openPool("STR");
    DataDictFile *bib = file(1);
    const int32_t keep = COMM.max_rec_len;
    COMM.max_rec_len = 1000;
    Record r{};
    build(0, {{"245$a", "small"}}, &r);
    ASSERT_EQ(REC_Insert(pool_, bib, &r), 0);
    REC_Free(&r);
    COMM.max_rec_len = 12000;
    const std::string subject(900, 's');
    build(0, {{"245$a", "large"}, {"650$a", subject}, {"650$a", subject}, {"650$a", subject},
              {"650$a", subject}},
          &r);
    ASSERT_EQ(REC_Insert(pool_, bib, &r), 0);
    Record back{};
    ASSERT_EQ(REC_Read(pool_, bib, r.id, &back, REC_MaxRecLen(), REC_EXTERNAL), 0);
    char text[1000];
    EXPECT_EQ(RCS_Get(&back, "650.4$a", text, sizeof text - 1), 0);
    EXPECT_EQ(std::string(text), subject);
    REC_Free(&back);
    REC_Free(&r);
    COMM.max_rec_len = keep;
}

} // namespace
