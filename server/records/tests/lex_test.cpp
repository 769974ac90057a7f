// Link expansion on the demo library: data of linked records copied into link fields and
// taken out again.
#include "server/records/lex.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/rcs.h"

namespace {

// Expands links in bibliographic records against a small library built afresh for every test, and
// checks the outcome by field value or by comparing whole record buffers. The fixture parses the
// demo dictionaries into the global COMM, creates an empty pool in a temporary directory and
// offers record() to build a record and, if asked, store it. A test alters the link definition in
// the parsed dictionary, stores the host record, and then runs REC_ExpandLink on a part that
// exists just in memory. REC_DelLinkSource is expected to take the copied data out again.
class DemoLinkExpansion : public testing::Test {
protected:
    void SetUp() override {
        // Saved before anything else touches the global context; TearDown puts it back last, after
        // the dictionaries inside it have been closed.
        saved_ = COMM;
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        // The dictionary files are opened by bare name, so the process has to stand in their
        // directory while they are parsed.
        ASSERT_EQ(chdir((std::string(KV_SOURCE_DIR) + "/demo/dict").c_str()), 0);
        const char *dd[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        const char *ad[] = {"appl.ad", "appl_form.ad", nullptr};
        GEN_TestMode(1);
        // Whatever the parsers print is caught and shown as the message of the assertions below if
        // one of them fails.
        testing::internal::CaptureStdout();
        int a = GEN_DDOpen(dd, &COMM.data_dict);
        int b = GEN_ADOpen(ad, &COMM.data_dict, &COMM.appl_dict);
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        // The old directory is restored before the results are asserted, since a failing ASSERT
        // leaves the function at once and would strand later tests in the dictionary directory.
        ASSERT_EQ(chdir(cwd_), 0);
        ASSERT_EQ(a, 0) << out;
        ASSERT_EQ(b, 0) << out;
        COMM.max_fld_len = COMM.max_rec_len = 0;
        COMM.max_edt_stk = 0;
        CTX_LimitDefaults(&COMM);
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        ASSERT_NE(COMM.current_pool, nullptr);
        COMM.current_file = GEN_ADFile(COMM.current_pool->files, "BIB");
        ASSERT_NE(COMM.current_file, nullptr);
        pool_ = COMM.current_pool->dd_pool;
        char t[] = "/tmp/records_lex_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        std::string path = dir_ + "/LIB";
        ASSERT_EQ(DBM_InitPool(pool_->name, path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(pool_->name, path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);
    }
    void TearDown() override {
        for (Record &r : records_)
            REC_Free(&r);
        DBM_CloseAll();
        // The application dictionary goes first because its pools point to pools of the data
        // dictionary.
        GEN_ADClose(&COMM.appl_dict);
        GEN_DDClose(&COMM.data_dict);
        COMM = saved_;
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // An external record of file n; stored as well when store is set.
    Record *record(int n, uint32_t id, const std::vector<std::pair<const char *, const char *>> &v,
                   bool store = true) {
        Record &ext = records_.emplace_back();
        EXPECT_EQ(REC_Init(&ext, 8000, REC_EXTERNAL), 0);
        ext.id = id;
        // A reference names tag, indicators and subfield: "773/0_$w" is subfield w of tag 773 with
        // indicators 0 and blank.
        for (auto &[ref, value] : v)
            EXPECT_EQ(RCS_Insert(&ext, ref, value), 0) << ref;
        if (store) {
            // The stored copy is a separate record in internal form and is freed once inserted;
            // the external one stays with the fixture and is what the caller gets.
            Record in{};
            EXPECT_EQ(REC_Init(&in, REC_MaxRecLen(), REC_INTERNAL), 0);
            EXPECT_EQ(REC_ExtToInt(GEN_DDFile(pool_->files, uint16_t(n)), &ext, &in), 0);
            in.id = id;
            REC_PutHead(&in);
            // The key is the record id packed into four bytes. A link value of "000000001"
            // therefore leads to the record stored here with id 1.
            uint8_t key[4];
            MEM_PutFW(key, int32_t(id));
            DbmDatum k{4, key}, d{in.length, in.buffer};
            EXPECT_EQ(DBM_Insert(pool_->name, n, &k, &d), 0);
            REC_Free(&in);
        }
        return &ext;
    }
    static std::string text(std::function<void(DataBuffer *)> f) {
        DataBuffer out{};
        f(&out);
        std::string s(out.data ? out.data : "", out.length);
        MEM_DataFree(&out);
        return s;
    }
    // The node of a procedure whose field reference is ref.
    static EditNode *nodeOf(EditNode *list, const char *ref) {
        for (EditNode *n = list; n; n = n->next)
            if (n->field_ref && std::strcmp(n->field_ref, ref) == 0) return n;
        return nullptr;
    }

    ServerContext saved_{};
    char cwd_[4096] = {};
    std::string dir_;
    // Borrowed from the data dictionary in COMM. Changes made through it last until TearDown
    // closes that dictionary, and the next test parses its own.
    DataDictPool *pool_ = nullptr;
    // A deque, because record() hands out pointers to its elements: adding at the end leaves them
    // valid, while a vector could move them.
    std::deque<Record> records_;
};

// Takes the buffer by its length, so zero bytes are compared too.
std::string bytes(const Record *r) {
    return std::string(reinterpret_cast<char *>(r->buffer), r->length);
}

std::string value(Record *r, const char *ref) {
    // The buffer is zeroed and one byte larger than the limit passed, so the text is terminated
    // even at 599 bytes.
    char buf[600] = {};
    RCS_Get(r, ref, buf, 599);
    return buf;
}

// The host link of a part (773 $w, kept with a sort value in 773 $g) and its tag entries.
struct HostLink {
    // These point into the live dictionary and are not copies, so what a test writes through link
    // and tag is what the expansion goes by.
    DataDictLink *link = nullptr;
    DataDictLinkTag *tag = nullptr;
    DataDictTag *t773 = nullptr;
    DataDictTag *code_t = nullptr;
};

HostLink hostLink(DataDictPool *pool) {
    HostLink h;
    DataDictFile *bib = GEN_DDFile(pool->files, 1);
    h.link = GEN_DDLink(bib->links, 1);
    h.tag = h.link->link_tags;
    h.t773 = GEN_DDTag(bib->tags, "773");
    h.code_t = GEN_DDTag(h.t773->subfields, "t");
    return h;
}

TEST_F(DemoLinkExpansion, DemoLinksWithoutDestinationLeaveTheRecord) {
    // The host exists, so an unchanged part shows that the missing destination, not a failed
    // lookup, is the reason.
    record(1, 1, {{"245/10$a", "Chronicles"}});
    Record *part = record(1, 2, {{"245/10$a", "The warden"}, {"773/0_$w", "000000001"}}, false);
    const std::string before = bytes(part);
    EXPECT_EQ(REC_ExpandLink(COMM.current_pool, COMM.current_file, part), 0);
    EXPECT_EQ(REC_DelLinkSource(COMM.current_pool, COMM.current_file, part), 0);
    EXPECT_EQ(bytes(part), before);
}

TEST_F(DemoLinkExpansion, TitleOfTheHostIsPlacedBehindTheLink) {
    HostLink h = hostLink(pool_);
    ASSERT_NE(h.tag, nullptr);
    ASSERT_NE(h.tag->role, 0); // a sorted link tag: not plain
    ASSERT_NE(h.code_t, nullptr);
    // Cleared first so that nothing but the tag and subfield set below describes the destination,
    // here 773 $t beside the link in $w.
    h.tag->dest_tag = FieldSource{};
    h.tag->dest_tag.tag_entry = h.t773;
    h.tag->dest_tag.subfield_entry = h.code_t;

    record(1, 1,
           {{"100/1_$a", "Trollope, Anthony"}, {"245/10$a", "Chronicles"}, {"264/_1$c", "1867"}});
    Record *part = record(1, 2, {{"245/10$a", "The warden"}, {"773/0_$w", "000000001"}}, false);
    // No record with id 99 is stored, so this link leads nowhere.
    Record *lost = record(1, 3, {{"245/10$a", "Lost"}, {"773/0_$w", "000000099"}}, false);

    EXPECT_EQ(REC_ExpandLink(COMM.current_pool, COMM.current_file, part), 0);
    // The host link's procedure of the file makes the text.
    EXPECT_EQ(value(part, "773$t"), "Trollope, Anthony: Chronicles, 1867");
    EXPECT_EQ(value(part, "773$w"), "000000001");
    EXPECT_EQ(value(part, "245$a"), "The warden");
    // Taken after the first expansion, so the second run is measured against a record that already
    // holds the text.
    const std::string once = bytes(part);
    EXPECT_EQ(REC_ExpandLink(COMM.current_pool, COMM.current_file, part), 0);
    EXPECT_EQ(bytes(part), once); // the destination is there: nothing added twice

    const std::string before = bytes(lost);
    EXPECT_EQ(REC_ExpandLink(COMM.current_pool, COMM.current_file, lost), 0);
    EXPECT_EQ(bytes(lost), before); // no such record: the occurrence is passed over
}

TEST_F(DemoLinkExpansion, CopiedSubfieldsRoundTrip) {
    // The link copies the subfields of the host's own 773 into the part's note.
    HostLink h = hostLink(pool_);
    DataDictTag *t500 = GEN_DDTag(GEN_DDFile(pool_->files, 1)->tags, "500");
    ASSERT_NE(t500, nullptr);
    // Lives on the stack while the definition keeps its address, so it has to outlast both the
    // expansion and the removal.
    DataDictTag marker{};
    marker.tag[0] = '9';
    marker.max_occurrences = 1;
    h.tag->dest_tag = FieldSource{};
    h.tag->dest_tag.tag_entry = t500;
    h.tag->dest_tag.subfield_entry = &marker;
    // Now subfields are copied one by one instead of a composed text, and ref_tag says from which
    // tag of the host: its 773, with $t and $g.
    h.link->with_subfields = true;
    h.link->ref_tag = FieldSource{};
    h.link->ref_tag.tag_entry = h.t773;

    record(1, 1, {{"245/10$a", "Chronicles"}, {"773/0_$t", "Series"}, {"773/0_$g", "vol. 3"}});
    Record *part = record(
        1, 2, {{"245/10$a", "The warden"}, {"500/__$a", "Note"}, {"773/0_$w", "000000001"}}, false);
    const std::string before = bytes(part);

    EXPECT_EQ(REC_ExpandLink(COMM.current_pool, COMM.current_file, part), 0);
    EXPECT_EQ(value(part, "500$a"), "Note");
    EXPECT_EQ(value(part, "500$g"), "vol. 3");
    EXPECT_EQ(value(part, "500$t"), "Series");
    // Proves that the expansion changed the record; without it the final comparison would also
    // hold if neither call did anything.
    EXPECT_NE(bytes(part), before);

    EXPECT_EQ(REC_DelLinkSource(COMM.current_pool, COMM.current_file, part), 0);
    // The part's own $a "Note" shares the field with the copied $g and $t, so byte equality shows
    // that the removal took out just the copies.
    EXPECT_EQ(bytes(part), before);
}

} // namespace
