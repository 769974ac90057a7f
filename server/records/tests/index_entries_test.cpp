// Index entries on the demo library: listing in index order, paging forward and backward
// from a start record, capacity, id order, the entry checks and a storage error while listing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/index_entries.h"
#include "server/records/field_references.h"
#include "server/records/rec_store.h"
#include "server/records/retrieval.h"

namespace {

class Index : public testing::Test {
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
        USR_SetSystemUser();
        char t[] = "/tmp/records_idx_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        std::string path = dir_ + "/IXA";
        std::strncpy(pool_->name, "IXA", sizeof pool_->name - 1);
        ASSERT_EQ(DBM_InitPool("IXA", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("IXA", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);
        bib_ = GEN_ADFile(COMM.current_pool->files, "BIB");
        ASSERT_NE(bib_, nullptr);
    }
    void TearDown() override {
        DBM_CloseAll();
        COMM.current_pool = nullptr;
        COMM.current_user = nullptr;
        GEN_ADClose(&COMM.appl_dict);
        GEN_DDClose(&COMM.data_dict);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    void add(const std::vector<std::pair<const char *, std::string>> &v) {
        Record r{};
        ASSERT_EQ(REC_Init(&r, 4000, REC_EXTERNAL), 0);
        for (auto &[ref, value] : v)
            ASSERT_EQ(RCS_Add(&r, ref, value.c_str()), 0) << ref;
        ASSERT_EQ(REC_Insert(pool_, GEN_DDFile(pool_->files, 1), &r), 0);
        REC_Free(&r);
    }

    std::vector<int32_t> list(const char *index, const char *text, int32_t start, int cap,
                              int direction, int *rc, const char *filter = nullptr) {
        IdList ids{};
        EXPECT_EQ(LST_Alloc(&ids, cap), 0);
        *rc = IDX_GetListSeq(bib_, index, text, start, &ids, filter, direction);
        std::vector<int32_t> out(ids.ids, ids.ids + ids.count);
        LST_Free(&ids);
        return out;
    }

    char cwd_[4096] = {};
    std::string dir_;
    DataDictPool *pool_ = nullptr;
    ApplDictFile *bib_ = nullptr;
};

TEST_F(Index, PagesForwardAndBackwardInIndexOrder) {
    // Ids 1..12, names in turn: each name's list holds several ids.
    const char *names[] = {"Clark", "Adams", "Baker", "Davis"};
    for (int i = 0; i < 12; ++i)
        add({{"100$a", names[i % 4]}, {"245$a", "t"}});
    // Index order: names ascending, ids descending within a name.
    const std::vector<int32_t> all = {10, 6, 2, 11, 7, 3, 9, 5, 1, 12, 8, 4};
    int rc = 0;
    EXPECT_EQ(list("AUT", "", 0, 100, 0, &rc), all);
    EXPECT_EQ(rc, 0);
    auto from = [&](size_t a, size_t b) {
        return std::vector<int32_t>(all.begin() + long(a), all.begin() + long(b));
    };
    struct Row {
        const char *text;
        int32_t start;
        int cap;
        int direction;
        std::vector<int32_t> want;
    } rows[] = {
        {"baker", 0, 100, 0, from(3, 12)}, // from the first key not below the term
        {"baker", 7, 100, 0, from(4, 12)}, // forward from a start record includes it
        {"baker", 7, 2, 0, from(4, 6)},    // stops at the capacity inside a key
        {"baker", 7, 100, 1, from(0, 4)},  // backward ends just before the start record
        {"baker", 7, 2, 1, from(2, 4)},    // the nearest ids before it
        {"baker", 0, 100, 1, from(0, 6)},  // backward without start: the whole first key
        {"bz", 0, 100, 0, from(6, 12)},    // a term between keys
        {"zz", 0, 100, 0, {}},             // beyond the last key
    };
    for (const Row &r : rows) {
        EXPECT_EQ(list("AUT", r.text, r.start, r.cap, r.direction, &rc), r.want)
            << r.text << " " << r.start << " " << r.cap << " " << r.direction;
        EXPECT_EQ(rc, 0);
    }
    // Paging through the whole index by pages of 5, forward and then backward.
    std::vector<int32_t> seen;
    std::string text;
    int32_t start = 0;
    for (int page = 0; page < 10; ++page) {
        auto got = list("AUT", text.c_str(), start, 5 + (page > 0), 0, &rc);
        ASSERT_EQ(rc, 0);
        if (page > 0 && !got.empty()) got.erase(got.begin()); // the start record again
        if (got.empty()) break;
        seen.insert(seen.end(), got.begin(), got.end());
        start = got.back();
        // The next page's term: the name of the last record shown.
        text = names[(start - 1) % 4];
    }
    EXPECT_EQ(seen, all);
    auto back = list("AUT", "davis", 4, 5, 1, &rc); // 4 is the last id of the index
    EXPECT_EQ(back, from(6, 11));
}

TEST_F(Index, PagesThroughTheRecordsThatPassAFilter) {
    // Ids 1..12 as above; the titles mark ids 3, 6, 9 and 12 as kept.
    const char *names[] = {"Clark", "Adams", "Baker", "Davis"};
    for (int i = 0; i < 12; ++i)
        add({{"100$a", names[i % 4]}, {"245$a", (i + 1) % 3 == 0 ? "kept" : "other"}});
    // Index order 10 6 2 | 11 7 3 | 9 5 1 | 12 8 4, of which 6, 3, 9, 12 pass.
    struct Row {
        const char *filter;
        const char *text;
        int32_t start;
        int cap;
        int direction;
        std::vector<int32_t> want;
    } rows[] = {
        {"245$a=kept", "", 0, 100, 0, {6, 3, 9, 12}},
        {"245$a=kept", "", 0, 2, 0, {6, 3}},            // the capacity counts kept ids only
        {"245$a=kept", "baker", 3, 100, 0, {3, 9, 12}}, // the start record passes
        {"245$a=kept", "baker", 7, 100, 0, {3, 9, 12}}, // the start record does not pass
        {"245$a=kept", "clark", 9, 100, 1, {6, 3}},     // backward ends before the start
        {"245$a=kept OR 100$a=davis", "", 0, 100, 0, {6, 3, 9, 12, 8, 4}},
        {"245$a=other AND 100$a=adams", "", 0, 100, 0, {10, 2}},
        {"245$a=none", "", 0, 100, 0, {}},
        {"245 x", "", 0, 100, 0, {}}, // a filter that cannot be read passes nothing
    };
    int rc = 0;
    for (const Row &r : rows) {
        EXPECT_EQ(list("AUT", r.text, r.start, r.cap, r.direction, &rc, r.filter), r.want)
            << r.filter << " / " << r.text << " " << r.start << " " << r.direction;
        EXPECT_EQ(rc, 0);
    }
    // Pages of two kept records: each page starts at the last record of the one before.
    std::vector<int32_t> seen;
    std::string text;
    int32_t start = 0;
    for (int page = 0; page < 10; ++page) {
        auto got = list("AUT", text.c_str(), start, 2 + (page > 0), 0, &rc, "245$a=kept");
        ASSERT_EQ(rc, 0);
        if (page > 0 && !got.empty()) got.erase(got.begin());
        if (got.empty()) break;
        seen.insert(seen.end(), got.begin(), got.end());
        start = got.back();
        text = names[(start - 1) % 4];
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{6, 3, 9, 12}));
}

TEST_F(Index, IdOrderChecksAndStorageErrors) {
    for (int i = 0; i < 6; ++i)
        add({{"245$a", "title"}});
    int rc = 0;
    // An index without a data-dictionary index lists the file in id order.
    ApplDictIndex *idn = GEN_ADIndex(bib_->indexes, "IDN", ' ');
    ASSERT_NE(idn, nullptr);
    idn->scan = true;
    EXPECT_EQ(list("IDN", "3", 0, 100, 0, &rc), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(list("IDN", "3", 0, 100, 1, &rc), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(list("IDN", "", 0, 2, 0, &rc), (std::vector<int32_t>{1, 2}));
    // An index reached through a link lists the linked file's index; without the link or
    // its target the list stays empty.
    ApplDictFile *itm = GEN_ADFile(COMM.current_pool->files, "ITM");
    ASSERT_NE(itm, nullptr);
    ApplDictIndex *wti = GEN_ADIndex(bib_->indexes, "WTI", ' ');
    ApplDictIndex *linked = GEN_ADIndex(itm->indexes, "WTI", ' ');
    ASSERT_TRUE(wti && linked);
    wti->scan = true;
    linked->scan = true;
    IdList through{};
    ASSERT_EQ(LST_Alloc(&through, 10), 0);
    EXPECT_EQ(IDX_GetList(itm, "WTI", "title", &through, nullptr), 0);
    EXPECT_EQ(std::vector<int32_t>(through.ids, through.ids + through.count),
              (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    LST_Clear(&through);
    linked->link_no = 9;
    EXPECT_EQ(IDX_GetList(itm, "WTI", "title", &through, nullptr), 0);
    EXPECT_EQ(through.count, 0u);
    linked->link_no = 1;
    wti->scan = false;
    LST_Free(&through);
    // The checks, in order.
    IdList ids{};
    ASSERT_EQ(LST_Alloc(&ids, 10), 0);
    EXPECT_EQ(IDX_GetList(bib_, "XXX", "", &ids, nullptr), IDX_E_NOINDEX);
    EXPECT_EQ(IDX_GetList(bib_, "WTI", "", &ids, nullptr), IDX_E_NOINDEX); // not for scanning
    EXPECT_EQ(IDX_GetList(nullptr, "TIT", "", &ids, nullptr), IDX_E_NOFILE);
    ApplDictPool *ap = COMM.current_pool;
    COMM.current_pool = nullptr;
    EXPECT_EQ(IDX_GetList(bib_, "TIT", "", &ids, nullptr), IDX_E_NOPOOL);
    COMM.current_pool = ap;
    // A storage error while listing is the call's result, not an empty success.
    std::strncpy(pool_->name, "NOP", sizeof pool_->name - 1);
    EXPECT_EQ(IDX_GetList(bib_, "TIT", "", &ids, nullptr), DBM_E_NOPOOL);
    std::strncpy(pool_->name, "IXA", sizeof pool_->name - 1);
    EXPECT_EQ(IDX_GetList(bib_, "TIT", "", &ids, nullptr), 0);
    EXPECT_EQ(ids.count, 6u);
    LST_Free(&ids);
}

TEST_F(Index, EntriesOfOneRecord) {
    // Non-filing characters: the title index skips as many bytes as the second indicator says
    // (a count above the length skips nothing).
    add({{"245/04$a", "The river"}});
    add({{"245/09$a", "Oak"}});
    add({{"245/00$a", "Elm"}});
    int rc = 0;
    EXPECT_EQ(list("TIT", "river", 0, 1, 0, &rc), std::vector<int32_t>{1});
    EXPECT_EQ(list("TIT", "oak", 0, 1, 0, &rc), std::vector<int32_t>{2});
    EXPECT_EQ(list("TIT", "elm", 0, 1, 0, &rc), std::vector<int32_t>{3});
    EXPECT_EQ(list("TIT", "", 0, 10, 0, &rc), (std::vector<int32_t>{3, 2, 1}));
    // Deleting removes every entry: the index is empty again.
    for (uint32_t id = 1; id <= 3; ++id) {
        Record r{};
        ASSERT_EQ(
            REC_Read(pool_, GEN_DDFile(pool_->files, 1), id, &r, REC_MaxRecLen(), REC_INTERNAL), 0);
        ASSERT_EQ(REC_Delete(pool_, GEN_DDFile(pool_->files, 1), &r), 0);
        REC_Free(&r);
    }
    EXPECT_TRUE(list("TIT", "", 0, 10, 0, &rc).empty());
}

TEST_F(Index, KeysAreFilledAsTheirTermRuleFillsSearchKeys) {
    // The name index (a list file with 100-byte keys) under blank, LOW and HIGH fill: the
    // stored key is the term followed by the fill up to the key length, and a lookup of the
    // same value builds that very key.
    DataDictFile *file = GEN_DDFile(pool_->files, 1);
    DataDictIndex *names = GEN_DDIndex(file->indexes, 4);
    ASSERT_NE(names, nullptr);
    const uint16_t keyLen = names->list_file->index_len;
    ASSERT_EQ(keyLen, 100);
    const struct {
        uint8_t fill;
        const char *name, *term;
    } rows[] = {{' ', "Adams", "ADAMS"}, {0x00, "Baker", "BAKER"}, {0xFF, "Clark", "CLARK"}};
    int32_t id = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        names->term_rule->fill = r.fill;
        add({{"100$a", r.name}, {"245$a", "t"}});
        ++id;
        std::vector<uint8_t> want(keyLen, r.fill);
        std::memcpy(want.data(), r.term, std::strlen(r.term));
        std::vector<uint8_t> key = want;
        uint8_t data[4];
        DbmDatum k{keyLen, key.data()}, d{sizeof data, data};
        EXPECT_EQ(DBM_Read(pool_->name, names->list_file->number, &k, &d, nullptr), 0);
        EXPECT_EQ(MEM_GetFW(data), id);
        DataBuffer value{};
        value.length = static_cast<uint32_t>(std::strlen(r.name));
        value.data = const_cast<char *>(r.name);
        IdList found{};
        ASSERT_EQ(RET_IntField(COMM.current_pool, file, names, &value, nullptr, &found), 0);
        EXPECT_EQ(std::vector<int32_t>(found.ids, found.ids + found.count),
                  std::vector<int32_t>{id});
        LST_Free(&found);
    }
    names->term_rule->fill = ' ';
}

} // namespace
