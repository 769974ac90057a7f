// Record links on the demo library: link lists kept on insert, update and delete agree with a
// rebuild from scratch; access lists read through their continuations; the volume key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/record_links.h"
#include "server/records/field_references.h"

namespace {

// Writes each byte as two uppercase digits, high half first, so 0x4F gives "4F". The length is
// explicit because the keys hold zero bytes, which would end a C string.
std::string hex(const uint8_t *p, int n) {
    static const char *d = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// A key is 16 bytes in four segments of four. A run of letters is upper-cased, cut to four and
// padded with blanks ("Bd" gives 42442020). A run of digits becomes FF and its first six digits,
// right-aligned, so "1234567" loses its 7. The FF places numbers after letters. A fifth segment is
// dropped and unused ones stay zero.
TEST(VolumeKey, Segments) {
    struct Row {
        const char *text;
        const char *key;
    } rows[] = {
        {"Bd. 12", "42442020"
                   "FF000012"
                   "00000000"
                   "00000000"},
        {"2a", "FF000002"
               "41202020"
               "00000000"
               "00000000"},
        {"1234567", "FF123456"
                    "00000000"
                    "00000000"
                    "00000000"},
        {"123", "FF000123"
                "00000000"
                "00000000"
                "00000000"},
        {"a b c d e", "41202020"
                      "42202020"
                      "43202020"
                      "44202020"},
        {"bD. 12", "42442020"
                   "FF000012"
                   "00000000"
                   "00000000"},
        {"Volume", "564F4C55"
                   "00000000"
                   "00000000"
                   "00000000"},
        {"\xE1\xFB", "41532020"
                     "00000000"
                     "00000000"
                     "00000000"},
        {"", "00000000"
             "00000000"
             "00000000"
             "00000000"},
    };
    for (const Row &r : rows) {
        uint8_t key[16];
        VOL_Convert(key, r.text, static_cast<int>(std::strlen(r.text)));
        EXPECT_EQ(hex(key, 16), r.key) << r.text;
    }
    // A truncated volume becomes a key range: the segment after the last one filled takes the fill
    // byte. With 00 and FF the bounds enclose "12" followed by any second segment, since a number
    // segment reaches at most FF999999.
    uint8_t lo[16], hi[16];
    VOL_Retrieve(lo, "12*", 3, 0x00);
    VOL_Retrieve(hi, "12*", 3, 0xFF);
    EXPECT_EQ(hex(lo, 16), "FF000012"
                           "00000000"
                           "00000000"
                           "00000000");
    EXPECT_EQ(hex(hi, 16), "FF000012"
                           "FFFFFFFF"
                           "00000000"
                           "00000000");
}

// The demo dictionaries, loaded from their folder (paths inside are relative to it).
class DemoLinks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir((std::string(KV_SOURCE_DIR) + "/demo/dict").c_str()), 0);
        // Both name lists end in a null pointer. The application dictionary is opened second
        // because it is read against the data dictionary.
        const char *dd[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        const char *ad[] = {"appl.ad", "appl_form.ad", nullptr};
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        int a = GEN_DDOpen(dd, &COMM.data_dict);
        int b = GEN_ADOpen(ad, &COMM.data_dict, &COMM.appl_dict);
        // The capture ends and test mode is switched off before the asserts, because a failing
        // ASSERT leaves SetUp at once and would skip both. The captured text then explains the
        // failure.
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(a, 0) << out;
        ASSERT_EQ(b, 0) << out;
        ASSERT_EQ(chdir(cwd_), 0);
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        ASSERT_NE(COMM.current_pool, nullptr);
        pool_ = COMM.current_pool->dd_pool;
        ASSERT_NE(pool_, nullptr);
        // mkdtemp replaces the X's in place, so the template has to be a writable array. The
        // result is copied into dir_ before the array goes out of scope.
        char t[] = "/tmp/records_lnk_XXXXXX";
        dir_ = mkdtemp(t);
    }
    // The database files are closed before their folder is removed, and current_pool is cleared
    // before the dictionary it belongs to is closed.
    void TearDown() override {
        DBM_CloseAll();
        COMM.current_pool = nullptr;
        GEN_ADClose(&COMM.appl_dict);
        GEN_DDClose(&COMM.data_dict);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // A fresh pool of the demo library's files under the name given.
    void openPool(const char *name) {
        std::string path = dir_ + "/" + name;
        // The other helpers address the database by pool_->name, so renaming the loaded pool is
        // what directs them to the new files. One loaded dictionary can thus serve two databases
        // in turn.
        std::strncpy(pool_->name, name, sizeof pool_->name - 1);
        ASSERT_EQ(DBM_InitPool(name, path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(name, path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);
    }

    DataDictFile *file(int n) { return GEN_DDFile(pool_->files, static_cast<uint16_t>(n)); }

    // An internal record of file n built from external values.
    void build(int n, uint32_t id, const std::vector<std::pair<const char *, std::string>> &v,
               Record *out) {
        // A gtest ASSERT needs a void function, so the result goes through out, and a failure here
        // does not stop the caller. The caller frees out; the external record is freed here.
        Record ext{};
        ASSERT_EQ(REC_Init(&ext, 4000, REC_EXTERNAL), 0);
        // The id has to be set before the conversion, because store() takes its key from the
        // converted record.
        ext.id = id;
        for (auto &[ref, value] : v)
            ASSERT_EQ(RCS_Add(&ext, ref, value.c_str()), 0) << ref;
        ASSERT_EQ(REC_Init(out, REC_MaxRecLen(), REC_INTERNAL), 0);
        ASSERT_EQ(REC_ExtToInt(file(n), &ext, out), 0);
        REC_Free(&ext);
    }

    // Writes the record alone under its id as a 4-byte key and leaves the link lists untouched.
    // Callers that want links use insert() or call the link functions themselves.
    int store(int n, Record *r, bool update = false) {
        uint8_t key[4];
        MEM_PutFW(key, static_cast<int32_t>(r->id));
        DbmDatum k{4, key}, d{r->length, r->buffer};
        return update ? DBM_Update(pool_->name, n, &k, &d) : DBM_Insert(pool_->name, n, &k, &d);
    }

    // Links are entered only after the record is stored, so a failed store leaves no entries
    // behind. The first nonzero code is returned.
    int insert(int n, Record *r) {
        int rc = store(n, r);
        return rc != 0 ? rc : LNK_Record(pool_, file(n), r, 'I');
    }

    // Every key of the link-list files with its ids.
    std::map<std::string, std::vector<int32_t>> lists() {
        std::map<std::string, std::vector<int32_t>> all;
        for (DataDictFile *f = pool_->files; f; f = f->next) {
            if (f->number < 130 || f->number > 149) continue;
            // The zeroed key makes the scan start at the lowest key. The key found is read back
            // from the same buffer to name the entry.
            uint8_t key[DBM_MAX_KEY] = {};
            // The buffer holds 16 ids. A list of 20 would arrive as 64 bytes with DBM_MORE, then
            // 16 more bytes through DBM_Next.
            std::vector<uint8_t> buf(64);
            DbmDatum k{f->index_len, key}, d{64, buf.data()};
            DbmCursor c{};
            DbmContinuation cont{};
            int rc = DBM_Set(pool_->name, f->number, &k, &c, &d, &cont);
            while (rc == DBM_OK || rc == DBM_MORE) {
                std::string name = std::to_string(f->number) + ":" + hex(key, f->index_len);
                // The map entry is made before any id is read, so a key left behind with an empty
                // list still shows up as a difference from the rebuild.
                auto &ids = all[name];
                for (;;) {
                    for (uint32_t i = 0; i + 4 <= d.length; i += 4)
                        ids.push_back(MEM_GetFW(buf.data() + i));
                    if (rc != DBM_MORE) break;
                    // A read leaves the length it returned in d, so the full buffer size is set
                    // again before the next one.
                    d = {64, buf.data()};
                    rc = DBM_Next(pool_->name, f->number, &d, &cont);
                }
                EXPECT_GE(rc, 0);
                d = {64, buf.data()};
                rc = DBM_Get(pool_->name, f->number, &k, &c, &d, &cont);
            }
            // A scan that stopped for another reason would give a partial map, and two partial
            // maps could still compare equal.
            EXPECT_TRUE(rc == DBM_NOTFOUND || rc == DBM_EOF) << rc;
        }
        // The order of ids within a list depends on the history of changes, so only membership is
        // compared.
        for (auto &[key, ids] : all)
            std::sort(ids.begin(), ids.end());
        return all;
    }

    char cwd_[4096] = {};
    std::string dir_;
    // Borrowed from the loaded dictionaries and not freed here; it is not valid after TearDown
    // closes them.
    DataDictPool *pool_ = nullptr;
};

// Link values are given as nine digits with leading zeros: 7 becomes "000000007".
std::string id9(int id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09d", id);
    return t;
}

TEST_F(DemoLinks, ListsStayInStepWithARebuild) {
    openPool("LKA");
    // Titles, parts of title 1 in volume order, holdings per sublibrary, items.
    std::map<std::pair<int, uint32_t>, std::vector<std::pair<const char *, std::string>>> recs;
    for (uint32_t id = 1; id <= 3; ++id)
        recs[{1, id}] = {{"245$a", "Title " + std::to_string(id)}};
    // Parts 4 and 5 are inserted against their volume order.
    recs[{1, 4}] = {{"245$a", "Part"}, {"773$w", id9(1)}, {"773$g", "Bd. 2"}};
    recs[{1, 5}] = {{"245$a", "Part"}, {"773$w", id9(1)}, {"773$g", "Bd. 1"}};
    recs[{1, 6}] = {{"245$a", "No volume"}, {"773$w", id9(2)}};
    recs[{2, 1}] = {{"004", id9(1)}, {"852$b", "MAIN"}};
    // The sublibrary part of the key has five bytes, so this code is too long for it. The later
    // update of this holding must cut it the same way to find the old entry.
    recs[{2, 2}] = {{"004", id9(1)}, {"852$b", "BRANCHX"}};
    recs[{2, 3}] = {{"004", id9(2)}};
    // Title 1 gets items 3 and 6, title 2 gets 1, 4 and 7, title 3 gets 2, 5 and 8. Even items go
    // to holding 1 and odd ones to holding 2.
    for (uint32_t id = 1; id <= 8; ++id)
        recs[{3, id}] = {{"BAR", "B" + std::to_string(id)},
                         {"BIB", id9(1 + id % 3)},
                         {"HOL", id9(1 + id % 2)},
                         {"ENU", "v." + std::to_string(id)}};
    for (auto &[k, v] : recs) {
        Record r{};
        build(k.first, k.second, v, &r);
        ASSERT_EQ(insert(k.first, &r), 0) << k.first << "/" << k.second;
        REC_Free(&r);
    }
    // Updates: the stored version's entries go, the new version's come.
    auto update = [&](int n, uint32_t id,
                      std::vector<std::pair<const char *, std::string>> values) {
        Record old{}, now{};
        // The old version is read before it is overwritten, because the entries to remove are
        // worked out from its values.
        ASSERT_EQ(REC_Read(pool_, file(n), id, &old, REC_MaxRecLen(), REC_INTERNAL), 0);
        ASSERT_EQ(LNK_Record(pool_, file(n), &old, 'D'), 0);
        build(n, id, values, &now);
        ASSERT_EQ(store(n, &now, true), 0);
        ASSERT_EQ(LNK_Record(pool_, file(n), &now, 'I'), 0);
        // recs mirrors what the database should now hold; the rebuild is made from it.
        recs[{n, id}] = values;
        REC_Free(&old);
        REC_Free(&now);
    };
    // The three updates each move a different part of a key: the item's title from 2 to 3, the
    // part's volume from 2 to 3, and the holding's title together with its sublibrary.
    update(3, 1, {{"BAR", "B1"}, {"BIB", id9(3)}, {"HOL", id9(2)}, {"ENU", "Bd. 9"}});
    update(1, 4, {{"245$a", "Part"}, {"773$w", id9(1)}, {"773$g", "Bd. 3"}});
    update(2, 2, {{"004", id9(2)}, {"852$b", "MAIN"}});
    // Deletes: the entries go before the record.
    for (auto [n, id] : {std::pair{3, 5u}, std::pair{1, 5u}}) {
        Record old{};
        ASSERT_EQ(REC_Read(pool_, file(n), id, &old, REC_MaxRecLen(), REC_INTERNAL), 0);
        ASSERT_EQ(LNK_Record(pool_, file(n), &old, 'D'), 0);
        uint8_t key[4];
        MEM_PutFW(key, static_cast<int32_t>(id));
        DbmDatum k{4, key};
        ASSERT_EQ(DBM_Delete(pool_->name, n, &k), 0);
        recs.erase({n, static_cast<uint32_t>(id)});
        REC_Free(&old);
    }
    // Taken while pool_ still names the first database; openPool below redirects lists() to the
    // second.
    auto kept = lists();

    // Spot checks of the key forms: a volume-sorted part, a cut sublibrary, a plain list.
    uint8_t vol[16];
    VOL_Convert(vol, "Bd. 3", 5);
    EXPECT_EQ(kept["130:00000001" + hex(vol, 16)], std::vector<int32_t>{4});
    EXPECT_EQ(kept.count("130:00000002" + std::string(32, '0')), 1u); // no sort value
    EXPECT_EQ(kept["131:00000001" + hex(reinterpret_cast<const uint8_t *>("MAIN\0"), 5)],
              std::vector<int32_t>{1});
    EXPECT_EQ(kept["131:00000002" + hex(reinterpret_cast<const uint8_t *>("MAIN\0"), 5)],
              std::vector<int32_t>{2});
    // Holding 2 started with items 1, 3, 5 and 7. Item 5 was deleted, and the update of item 1
    // kept its holding.
    EXPECT_EQ(kept["133:00000002"], (std::vector<int32_t>{1, 3, 7}));

    DBM_ClosePool("LKA");
    openPool("LKB");
    for (auto &[k, v] : recs) {
        Record r{};
        build(k.first, k.second, v, &r);
        ASSERT_EQ(insert(k.first, &r), 0);
        REC_Free(&r);
    }
    EXPECT_EQ(lists(), kept);
}

TEST_F(DemoLinks, AccessListsAreReadWhole) {
    openPool("LKC");
    // Holds of title 7: 700 with sequence 1, then 600 with sequence 2 (each list longer
    // than the 2048-byte read buffer).
    DataDictFile *holds = file(6);
    for (uint32_t id = 1; id <= 1300; ++id) {
        Record r{};
        build(6, id, {{"BIB$L", id9(7)}, {"SEQ", id <= 700 ? "1" : "2"}}, &r);
        // Stored without LNK_Record, since the entry is made below through LNK_Field with a key
        // built by hand.
        ASSERT_EQ(store(6, &r), 0);
        // Key of the sequence list: the linked id and the first 4 bytes of the sequence.
        FieldDesc f, s, af, as;
        FLD_Init(&f);
        FLD_Init(&s);
        FLD_Init(&as);
        ASSERT_EQ(RCS_Field("BIB$L", &f, &s), 0);
        ASSERT_EQ(REC_GetField(&r, &f, &s), 0);
        uint8_t seq[4];
        // As a 4-byte number the sequence gives 00000001 or 00000002, so the title has two lists,
        // of 2800 and 2400 bytes.
        MEM_PutFW(seq, id <= 700 ? 1 : 2);
        FLD_Init(&af);
        // The descriptor points at the local array, which must outlive the LNK_Field call.
        af.data = seq;
        af.length = 4;
        ASSERT_EQ(
            LNK_Field(pool_, holds->links, holds->links->link_tags, &r, &f, &s, &af, &as, 'I'), 0);
        REC_Free(&r);
    }
    ApplDictFile *hld = GEN_ADFile(COMM.current_pool->files, "HLD");
    ASSERT_NE(hld, nullptr);
    holds->links->sequence = 1; // the access link needs a sequence setting
    // The list starts with room for 10 and is reused by the calls below. The counts falling from
    // 1300 to 600 to 0 show that each call replaces the earlier content.
    IdList ids{};
    ASSERT_EQ(LST_Alloc(&ids, 10), 0);
    ASSERT_EQ(ACC_GetIdn(hld, "BIBLS", 7, 0, &ids), 0);
    EXPECT_EQ(ids.count, 1300u);
    // Sequence 0 above joined both lists, 700 and 600 ids; a sequence given picks its own list.
    ASSERT_EQ(ACC_GetIdn(hld, "BIBLS", 7, 2, &ids), 0);
    EXPECT_EQ(ids.count, 600u);
    // A title without entries is a success with an empty list, not an error.
    ASSERT_EQ(ACC_GetIdn(hld, "BIBLS", 8, 0, &ids), 0);
    EXPECT_EQ(ids.count, 0u);
    holds->links->sequence = 0;
    // The same request that gave 1300 ids now gives none, still with return code 0.
    ASSERT_EQ(ACC_GetIdn(hld, "BIBLS", 7, 0, &ids), 0);
    EXPECT_EQ(ids.count, 0u);

    // Holdings by sublibrary: one code exactly, or every code of the title.
    for (auto [id, sub] : {std::pair{1u, "MAIN"}, {2u, "EAST"}, {3u, "MAIN"}}) {
        Record r{};
        build(2, id, {{"004", id9(7)}, {"852$b", sub}}, &r);
        ASSERT_EQ(insert(2, &r), 0);
        REC_Free(&r);
    }
    ApplDictFile *hol = GEN_ADFile(COMM.current_pool->files, "HOL");
    ASSERT_NE(hol, nullptr);
    ASSERT_EQ(ACC_GetSub(hol, "BIBLS", 7, "MAIN", &ids), 0);
    EXPECT_EQ(ids.count, 2u);
    ASSERT_EQ(ACC_GetSub(hol, "BIBLS", 7, "", &ids), 0);
    EXPECT_EQ(ids.count, 3u);
    // A code the title does not have also succeeds and empties the list, which held three ids
    // before.
    ASSERT_EQ(ACC_GetSub(hol, "BIBLS", 7, "WEST", &ids), 0);
    EXPECT_EQ(ids.count, 0u);
    LST_Free(&ids);
}

// The pool's records come in and go out as UTF-8 and are Latin-1 inside.
TEST_F(DemoLinks, ValuesAreTransliteratedBothWays) {
    Record ext{}, in{}, back{};
    ASSERT_EQ(REC_Init(&ext, 2000, REC_EXTERNAL), 0);
    ASSERT_EQ(REC_Init(&in, 2000, REC_INTERNAL), 0);
    ASSERT_EQ(REC_Init(&back, 2000, REC_EXTERNAL), 0);
    // The umlaut is two bytes in UTF-8 (C3 BC) and one in Latin-1 (FC), so the value shrinks from
    // seven bytes to six inside.
    ASSERT_EQ(RCS_Insert(&ext, "100$a", "M\xC3\xBCller"), 0);
    ASSERT_EQ(REC_ExtToInt(file(1), &ext, &in), 0);
    char text[40];
    ASSERT_EQ(RCS_Get(&in, "100$a", text, 39), 0);
    EXPECT_STREQ(text, "M\xFCller");
    // The external record is the second argument in both directions, so here the target comes
    // before the source. A separate target keeps the original value from passing for a converted
    // one.
    ASSERT_EQ(REC_IntToExt(file(1), &back, &in), 0);
    ASSERT_EQ(RCS_Get(&back, "100$a", text, 39), 0);
    EXPECT_STREQ(text, "M\xC3\xBCller");
    for (Record *r : {&ext, &in, &back})
        REC_Free(r);
}

} // namespace
