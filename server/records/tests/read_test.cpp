// Reading stored records in both forms, record ids, back links and the numbers of an access
// link, on a small pool of titles and items.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/record_links.h"
#include "server/records/field_references.h"

namespace {

// Titles (file 1) keep back links of their items (file 2) in BCK and in BKS $w.
const char *const kDict = R"(POOL=BK,FILE=BKFILES
(BKFILES)
FILE=1,TYPE=RECORD,TAG=TTAGS
FILE=2,TYPE=RECORD,TAG=ITAGS,LINK=ILNK
FILE=130,TYPE=LIST,INDEXLEN=8
(TTAGS)
TAG=TIT
TAG=BCK(*),TYPE=LINK
TAG=BKS(*),TYPE=MAIN,SUB=BKSS
(BKSS)
TAG=w,TYPE=LINK
(ITAGS)
TAG=TIT,TYPE=LINK
TAG=SEQ,TYPE=IDNR
(ILNK)
LINK=1,FILE=1,LIST=130,SEQU=90:1,LINKTAG=IBACK
(IBACK)
LINKTAG=TIT,BACK=BCK,SEQTAG=SEQ
LINKTAG=TIT,BACK=BKS$w
)";

// Every test parses the small dictionary afresh and opens an empty pool in a directory of its own,
// so record ids and back links begin at nothing. The links are described by the dictionary text:
// an item's TIT names its title, and both lines of IBACK enter the item's id in that title.
class SmallPool : public testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/records_read_XXXXXX";
        dir_ = mkdtemp(t);
        std::string path = dir_ + "/bk.dd";
        // The temporary stream is closed by the end of this statement, before GEN_DDOpen reads the
        // file.
        std::ofstream(path) << kDict;
        const char *files[] = {path.c_str(), nullptr};
        GEN_TestMode(1);
        // What the dictionary parser prints is held back and shown just when opening fails.
        testing::internal::CaptureStdout();
        int rc = GEN_DDOpen(files, &dd_);
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(rc, 0) << out;
        pool_ = GEN_DDPool(dd_.pools, "BK");
        ASSERT_NE(pool_, nullptr);
        titles_ = GEN_DDFile(pool_->files, 1);
        items_ = GEN_DDFile(pool_->files, 2);
        std::string pp = dir_ + "/pool";
        // The order matters: the pool's files must exist before they can be opened, and POOL_Init
        // works on the opened pool.
        ASSERT_EQ(DBM_InitPool("BK", pp.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("BK", pp.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);
        // The application names of the two files.
        apool_.name = const_cast<char *>("BK");
        // The application dictionary is linked by hand on top of the data dictionary. ACC_GetSeq
        // looks up "TITLE" by name, so it needs this chain and the current pool.
        apool_.dd_pool = pool_;
        apool_.files = &atitles_;
        atitles_.name = const_cast<char *>("TITLE");
        atitles_.dd_file = titles_;
        atitles_.next = &aitems_;
        aitems_.name = const_cast<char *>("ITEMS");
        aitems_.dd_file = items_;
        COMM.current_pool = &apool_;
    }
    void TearDown() override {
        // The global pointer leads to a member of this fixture and must be cleared before the
        // fixture is destroyed.
        COMM.current_pool = nullptr;
        DBM_CloseAll();
        GEN_DDClose(&dd_);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // The values are first added to a record in external form, which is then converted to the
    // internal form that is stored. The caller owns the buffer of the result and frees it with
    // REC_Free.
    void make(DataDictFile *f, uint32_t id,
              const std::vector<std::pair<const char *, const char *>> &values, Record *out) {
        Record ext{};
        ASSERT_EQ(REC_Init(&ext, 2000, REC_EXTERNAL), 0);
        // The id is set before the conversion, because store takes the key from the id of the
        // converted record.
        ext.id = id;
        for (auto &[ref, v] : values)
            ASSERT_EQ(RCS_Add(&ext, ref, v), 0);
        ASSERT_EQ(REC_Init(out, REC_MaxRecLen(), REC_INTERNAL), 0);
        ASSERT_EQ(REC_ExtToInt(f, &ext, out), 0);
        REC_Free(&ext);
    }
    // The record is written directly under its four-byte id. No back links arise from this, so the
    // tests decide themselves when LNK_Record runs.
    int store(DataDictFile *f, Record *r) {
        uint8_t key[4];
        MEM_PutFW(key, static_cast<int32_t>(r->id));
        DbmDatum k{4, key}, d{r->length, r->buffer};
        return DBM_Insert(pool_->name, f->number, &k, &d);
    }
    // The back links of title 1 in external form: "BCK values | BKS $w values".
    std::string backs() {
        Record t{};
        if (REC_Read(pool_, titles_, 1, &t, 0 + REC_MaxRecLen(), REC_EXTERNAL) != 0) return "?";
        std::string out;
        // The bar is not a field but a mark between the two references, so a link entered in one
        // place and missing in the other can be seen.
        for (const char *ref : {"BCK", "|", "BKS$w"}) {
            if (ref[0] == '|') {
                out += "|";
                continue;
            }
            FieldSource src{};
            GEN_GetFdg(titles_, ref, &src, nullptr);
            // The two descriptors carry the position from one REC_GetSource call to the next. They
            // are initialised anew for each reference, but not inside the loop, which would find
            // the first value again and again.
            FieldDesc f, s;
            FLD_Init(&f);
            FLD_Init(&s);
            while (REC_GetSource(&t, &f, &s, &src) == 0) {
                // For BKS$w the value is in the subfield; for BCK no subfield tag is set and the
                // field itself holds it.
                const FieldDesc &v = s.tag[0] ? s : f;
                out += " " + std::string(reinterpret_cast<char *>(v.data), v.length);
            }
        }
        REC_Free(&t);
        return out;
    }

    std::string dir_;
    DataDictionary dd_{};
    DataDictPool *pool_ = nullptr;
    DataDictFile *titles_ = nullptr, *items_ = nullptr;
    ApplDictPool apool_{};
    ApplDictFile atitles_{}, aitems_{};
};

TEST_F(SmallPool, ReadsBothFormsAndNotStored) {
    Record t{};
    make(titles_, 1, {{"TIT", "A title"}, {"BCK", "000000042"}}, &t);
    ASSERT_EQ(store(titles_, &t), 0);

    Record in{}, ex{}, none{};
    ASSERT_EQ(REC_Read(pool_, titles_, 1, &in, REC_MaxRecLen(), REC_INTERNAL), 0);
    // The whole stored image is compared, so reading in internal form must not alter a byte.
    EXPECT_EQ(std::vector<uint8_t>(in.buffer, in.buffer + in.length),
              std::vector<uint8_t>(t.buffer, t.buffer + t.length));
    EXPECT_EQ(in.id, 1u);
    ASSERT_EQ(REC_Read(pool_, titles_, 1, &ex, REC_MaxRecLen(), REC_EXTERNAL), 0);
    char text[20];
    EXPECT_EQ(RCS_Get(&ex, "BCK", text, 19), 0);
    EXPECT_STREQ(text, "000000042");
    EXPECT_EQ(ex.form, REC_EXTERNAL);
    // A record that is not stored gives 1, not an error code, and the buffer requested with size
    // 1000 is not left behind, so there is nothing to free.
    EXPECT_EQ(REC_Read(pool_, titles_, 2, &none, 1000, REC_INTERNAL), 1);
    EXPECT_EQ(none.buffer, nullptr);
    // A caller's buffer (size 0) is kept on failure.
    Record own{};
    // Size 0 tells REC_Read to use the buffer already in the record. It must survive the failed
    // read, since the same buffer serves the next one.
    own.buffer = static_cast<uint8_t *>(MEM_Alloc(REC_MaxRecLen()));
    own.capacity = REC_MaxRecLen();
    EXPECT_EQ(REC_Read(pool_, titles_, 2, &own, 0, REC_INTERNAL), 1);
    EXPECT_NE(own.buffer, nullptr);
    EXPECT_EQ(REC_Read(pool_, titles_, 1, &own, 0, REC_INTERNAL), 0);
    EXPECT_EQ(own.length, t.length);
    for (Record *r : {&t, &in, &ex, &own})
        REC_Free(r);
}

TEST_F(SmallPool, IdsAreIssuedPreviewedAndGivenBack) {
    Record r{};
    ASSERT_EQ(REC_Init(&r, 100, REC_INTERNAL), 0);
    // The preview shows 1 without taking it: the first REC_GetNewId below still gets 1 and the
    // second 2.
    ASSERT_EQ(REC_GetNextId(pool_, items_, &r), 0);
    EXPECT_EQ(r.id, 1u);
    ASSERT_EQ(REC_GetNewId(pool_, items_, &r), 0);
    ASSERT_EQ(REC_GetNewId(pool_, items_, &r), 0);
    EXPECT_EQ(r.id, 2u);
    EXPECT_EQ(MEM_GetFW(r.buffer), 2);             // written into the head
    ASSERT_EQ(REC_ReleaseId(pool_, items_, 1), 0); // not the last: left alone
    ASSERT_EQ(REC_GetNextId(pool_, items_, &r), 0);
    EXPECT_EQ(r.id, 3u);
    // Id 2 is the last one issued, so giving it back lowers the counter and 2 is offered again.
    ASSERT_EQ(REC_ReleaseId(pool_, items_, 2), 0);
    ASSERT_EQ(REC_GetNextId(pool_, items_, &r), 0);
    EXPECT_EQ(r.id, 2u);
    // Without a pool the call succeeds and does nothing that could fail.
    EXPECT_EQ(REC_GetNewId(nullptr, items_, &r), 0);
    REC_Free(&r);
}

TEST_F(SmallPool, BackLinksAddRemoveAndNeverRewriteForNothing) {
    Record t{};
    make(titles_, 1, {{"TIT", "Title"}}, &t);
    ASSERT_EQ(store(titles_, &t), 0);
    REC_Free(&t);
    Record i1{}, i2{}, orphan{};
    make(items_, 1, {{"TIT", "000000001"}, {"SEQ", "5"}}, &i1);
    make(items_, 2, {{"TIT", "000000001"}, {"SEQ", "6"}}, &i2);
    // Links to a title that is not stored must be accepted: both entering and removing them return
    // 0.
    make(items_, 3, {{"TIT", "000000077"}}, &orphan); // its title is not stored
    for (Record *r : {&i1, &i2, &orphan})
        ASSERT_EQ(store(items_, r), 0);

    ASSERT_EQ(LNK_Record(pool_, items_, &i1, 'I'), 0);
    ASSERT_EQ(LNK_Record(pool_, items_, &i2, 'I'), 0);
    ASSERT_EQ(LNK_Record(pool_, items_, &orphan, 'I'), 0);
    // Each item appears twice, once in BCK and once in BKS $w, in the order in which the links
    // were entered.
    EXPECT_EQ(backs(), " 000000001 000000002| 000000001 000000002");

    // Adding a present link or removing an absent one writes nothing: every pool write
    // fails from here on, and yet both succeed.
    DBM_TestFailWrites(0);
    EXPECT_EQ(LNK_Record(pool_, items_, &i1, 'I'), 0);
    EXPECT_EQ(LNK_Record(pool_, items_, &orphan, 'D'), 0);
    // Writes are allowed again here, because the removals that follow really change the title.
    DBM_TestFailWrites(-1);

    ASSERT_EQ(LNK_Record(pool_, items_, &i1, 'D'), 0);
    EXPECT_EQ(backs(), " 000000002| 000000002");
    ASSERT_EQ(LNK_Record(pool_, items_, &i2, 'D'), 0);
    EXPECT_EQ(backs(), "|");

    // The numbers of the access link taken from an item, given or read by its id.
    long number = -1, sequence = -1;
    // The number is the title's id, from TIT "000000001", and the sequence is item 2's SEQ value.
    EXPECT_EQ(ACC_GetSeq(&aitems_, "TITLE", &i2, 0, &number, &sequence), 0);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(sequence, 6);
    // With a null record the item is read by its id, here item 1 with SEQ 5.
    EXPECT_EQ(ACC_GetSeq(&aitems_, "TITLE", nullptr, 1, &number, &sequence), 0);
    EXPECT_EQ(sequence, 5);
    // An item that is not stored, like an unknown file name below, still returns 0; the zero in
    // the result is what tells the caller that there is no link.
    EXPECT_EQ(ACC_GetSeq(&aitems_, "TITLE", nullptr, 99, &number, &sequence), 0);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(ACC_GetSeq(&aitems_, "NOSUCH", &i2, 0, &number, &sequence), 0);
    EXPECT_EQ(sequence, 0);
    for (Record *r : {&i1, &i2, &orphan})
        REC_Free(r);
}

} // namespace
