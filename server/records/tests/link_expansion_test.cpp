// Link expansion on the demo library: data of linked records copied into link fields and
// taken out again.
#include "server/records/link_expansion.h"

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
#include "server/records/field_references.h"

#include "server/records/tests/demo_lib.h"

namespace {

class DemoLinkExpansion : public demolib::DemoLib {
protected:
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

};

std::string bytes(const Record *r) {
    return std::string(reinterpret_cast<char *>(r->buffer), r->length);
}

std::string value(Record *r, const char *ref) {
    char buf[600] = {};
    RCS_Get(r, ref, buf, 599);
    return buf;
}

// The host link of a part (773 $w, kept with a sort value in 773 $g) and its tag entries.
struct HostLink {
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
    h.tag->dest_tag = FieldSource{};
    h.tag->dest_tag.tag_entry = h.t773;
    h.tag->dest_tag.subfield_entry = h.code_t;

    record(1, 1,
           {{"100/1_$a", "Trollope, Anthony"}, {"245/10$a", "Chronicles"}, {"264/_1$c", "1867"}});
    Record *part = record(1, 2, {{"245/10$a", "The warden"}, {"773/0_$w", "000000001"}}, false);
    Record *lost = record(1, 3, {{"245/10$a", "Lost"}, {"773/0_$w", "000000099"}}, false);

    EXPECT_EQ(REC_ExpandLink(COMM.current_pool, COMM.current_file, part), 0);
    // The host link's procedure of the file makes the text.
    EXPECT_EQ(value(part, "773$t"), "Trollope, Anthony: Chronicles, 1867");
    EXPECT_EQ(value(part, "773$w"), "000000001");
    EXPECT_EQ(value(part, "245$a"), "The warden");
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
    DataDictTag marker{};
    marker.tag[0] = '9';
    marker.max_occurrences = 1;
    h.tag->dest_tag = FieldSource{};
    h.tag->dest_tag.tag_entry = t500;
    h.tag->dest_tag.subfield_entry = &marker;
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
    EXPECT_NE(bytes(part), before);

    EXPECT_EQ(REC_DelLinkSource(COMM.current_pool, COMM.current_file, part), 0);
    EXPECT_EQ(bytes(part), before);
}

} // namespace
