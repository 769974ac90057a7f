// Link preparation on the demo catalogue: the item's title link (BIB) resolved from a reference
// in NOT against the titles (245$a), the host link of titles, and the holds' queue numbers.
#include "server/records/record_prep.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "server/dictionary/usr.h"
#include "server/records/record_checks.h"
#include "server/records/tests/ret_pool.h"

using retpool::Library;
using V = std::vector<std::pair<const char *, std::string>>;

namespace {

struct Msg {
    int number;
    std::string tag, where;
    int position;
    bool operator==(const Msg &o) const {
        return std::tie(number, tag, where, position) ==
               std::tie(o.number, o.tag, o.where, o.position);
    }
};
std::ostream &operator<<(std::ostream &os, const Msg &m) {
    return os << m.number << " " << m.tag << "." << m.position << " " << m.where;
}

std::vector<Msg> messages(const DataBuffer &buf) {
    std::vector<Msg> out;
    uint32_t offset = 0;
    CheckError e;
    while (CHK_Next(&buf, &offset, &e) == 0)
        out.push_back({e.number, e.params[0], e.params[1], e.position});
    return out;
}

class Prepare : public ::testing::Test {
protected:
    static Library lib;
    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("RP", KV_SOURCE_DIR), "");
        USR_SetSystemUser();
        ASSERT_EQ(lib.store(1, 11, V{{"245$a", "Stone garden"}}, true), "");
        ASSERT_EQ(lib.store(1, 12, V{{"245$a", "Winter"}}, true), "");
        ASSERT_EQ(lib.store(1, 13, V{{"245$a", "Winter"}}, true), "");
        ASSERT_EQ(lib.store(1, 14, V{{"245$a", "Ocean"}}, true), "");
        for (int i = 15; i <= 20; ++i) {
            int32_t id = 0;
            DBM_NewId(lib.pool->name, 1, &id); // keep new ids above the stored ones
        }
        // the item's title link takes its reference from NOT and compares it with 245$a
        DataDictLink *itemLink = GEN_DDLink(lib.file(3)->links, 1);
        GEN_GetFdg(lib.file(3), "NOT", &itemLink->link_tags->source, nullptr);
        GEN_GetFdg(lib.file(1), "245$a", &itemLink->ref_tag, nullptr);
    }
    static void TearDownTestSuite() {
        COMM.current_file = nullptr;
        COMM.current_user = nullptr;
        lib.close();
    }
    void SetUp() override { COMM.current_file = lib.appl("ITM"); }

    static DataDictLink *itemLink() { return GEN_DDLink(lib.file(3)->links, 1); }

    static Record item(const V &v) {
        Record r{};
        REC_Init(&r, 4000, REC_EXTERNAL);
        r.id = 900;
        for (auto &[ref, value] : v)
            EXPECT_EQ(RCS_Add(&r, ref, value.c_str()), 0) << ref;
        return r;
    }
    static std::string get(Record *r, const char *ref) {
        char out[200];
        return RCS_Get(r, ref, out, 199) == 0 ? out : "(none)";
    }
    static int32_t lastBib() {
        int32_t last = 0;
        DBM_LastId(lib.pool->name, 1, &last);
        return last;
    }
};
Library Prepare::lib;

TEST_F(Prepare, ReferencesAndExistingLinks) {
    const Msg missing{150, "BIB", "L-BIB", 1}, several{151, "BIB", "L-BIB", 1};
    struct Row {
        V fields;
        char dest, mode;
        std::string bib, note; // after the preparation
        std::vector<Msg> msgs;
    };
    std::vector<Row> rows = {
        // existing links are kept; one to a missing record is reported (not in mode L)
        {{{"BIB", "000000011"}}, 'C', 'N', "000000011", "(none)", {}},
        {{{"BIB", "000000099"}}, 'C', 'N', "000000099", "(none)", {missing}},
        {{{"BIB", "000000099"}}, 'C', 'L', "000000099", "(none)", {}},
        // a reference that finds one record becomes its link value and goes
        {{{"NOT", "Stone garden"}}, 'C', 'N', "000000011", "(none)", {}},
        // a reference beside a link value goes without a search
        {{{"BIB", "000000014"}, {"NOT", "Winter"}}, 'C', 'N', "000000014", "(none)", {}},
        // several records: reported, the reference stays; mode I takes the first match
        {{{"NOT", "Winter"}}, 'C', 'N', "(none)", "Winter", {several}},
        {{{"NOT", "Winter"}}, 'C', 'I', "000000013", "(none)", {}},
        {{{"NOT", "Winter"}}, 'O', 'N', "(none)", "Winter", {}},
        // a truncated reference that finds nothing is reported whatever the creation mode
        {{{"NOT", "Zzz*"}}, 'O', 'N', "(none)", "Zzz*", {missing}},
        // nothing found: reported unless optional; mode C creates nothing and stays silent
        {{{"NOT", "Nothing"}}, 'C', 'N', "(none)", "Nothing", {missing}},
        {{{"NOT", "Nothing"}}, 'O', 'N', "(none)", "Nothing", {}},
        {{{"NOT", "Nothing"}}, 'N', 'C', "(none)", "Nothing", {}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        itemLink()->dest_record = rows[i].dest;
        Record r = item(rows[i].fields);
        DataBuffer buf{};
        int32_t before = lastBib();
        EXPECT_EQ(LNK_PrepRecord(lib.pool, lib.file(3), &r, &buf, rows[i].mode), 0) << "row " << i;
        EXPECT_EQ(get(&r, "BIB"), rows[i].bib) << "row " << i;
        EXPECT_EQ(get(&r, "NOT"), rows[i].note) << "row " << i;
        EXPECT_EQ(messages(buf), rows[i].msgs) << "row " << i;
        EXPECT_EQ(lastBib(), before) << "row " << i;
        MEM_DataFree(&buf);
        REC_Free(&r);
    }
    itemLink()->dest_record = 'C';
}

TEST_F(Prepare, NewLinkedRecordsAreCreated) {
    itemLink()->dest_record = 'N';
    Record r = item({{"NOT", "Brand new"}, {"BAR", "X1"}});
    DataBuffer buf{};
    ASSERT_EQ(LNK_PrepRecord(lib.pool, lib.file(3), &r, &buf, 'N'), 0);
    int32_t created = lastBib();
    EXPECT_GT(created, 20);
    EXPECT_EQ(get(&r, "BIB"), retpool::id9(created));
    EXPECT_EQ(get(&r, "NOT"), "(none)");
    EXPECT_EQ(buf.length, 0u);
    Record bib{};
    ASSERT_EQ(
        REC_Read(lib.pool, lib.file(1), uint32_t(created), &bib, REC_MaxRecLen(), REC_EXTERNAL), 0);
    EXPECT_EQ(get(&bib, "245$a"), "Brand new");
    REC_Free(&bib);
    REC_Free(&r);

    // Through REC_Prepare with the preview mode the same happens (numbering only previews).
    Record viaPrepare = item({{"NOT", "Another new"}});
    viaPrepare.id = 0;
    ASSERT_EQ(REC_Prepare(lib.pool, lib.file(3), &viaPrepare, 'n'), 0);
    EXPECT_EQ(viaPrepare.id, 0u);
    EXPECT_EQ(get(&viaPrepare, "BIB"), retpool::id9(lastBib()));
    EXPECT_GT(lastBib(), created);
    REC_Free(&viaPrepare);
    MEM_DataFree(&buf);
    itemLink()->dest_record = 'C';
}

TEST_F(Prepare, VidReferencesCreateRecordsOnlyWhenCollected) {
    itemLink()->dest_record = 'N';
    COMM.quick_link = 1;
    ApplDictIndex *vid = lib.add("BIB", "VID");
    vid->dd_index = GEN_DDIndex(lib.file(1)->indexes, 1);
    Record r = item({{"NOT", "?VID=abc123"}});
    DataBuffer buf{};
    int32_t before = lastBib();
    ASSERT_EQ(LNK_PrepRecord(lib.pool, lib.file(3), &r, &buf, 'N'), 0);
    EXPECT_EQ(get(&r, "NOT"), "?VID=abc123");
    EXPECT_EQ(buf.length, 0u);
    EXPECT_EQ(lastBib(), before);

    int32_t count = -1;
    CreatedRecordEntry *list = nullptr;
    ASSERT_EQ(LNK_NPrepRecord(lib.pool, lib.file(3), &r, &buf, 'N', &count, &list), 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->reference, "abc123");
    EXPECT_STREQ(list->file, "L-BIB");
    EXPECT_EQ(list->id, before + 1);
    EXPECT_EQ(get(&r, "BIB"), retpool::id9(before + 1));
    LNK_FreeCreated(list);

    // a query reference creates nothing while query links are off
    COMM.quick_link = 0;
    Record q = item({{"NOT", "?VID=zz9"}});
    ASSERT_EQ(LNK_NPrepRecord(lib.pool, lib.file(3), &q, &buf, 'N', &count, &list), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(get(&q, "NOT"), "?VID=zz9");
    COMM.quick_link = 1;
    REC_Free(&q);
    REC_Free(&r);
    MEM_DataFree(&buf);
    itemLink()->dest_record = 'C';
}

TEST_F(Prepare, SelfReferenceAndBoundedCreationChains) {
    // The host link of titles takes its reference from 773$t.
    DataDictLink *host = GEN_DDLink(lib.file(1)->links, 1);
    GEN_GetFdg(lib.file(1), "773$t", &host->link_tags->source, nullptr);
    GEN_GetFdg(lib.file(1), "245$a", &host->ref_tag, nullptr);
    COMM.current_file = lib.appl("BIB");
    Record self{};
    REC_Init(&self, 4000, REC_EXTERNAL);
    self.id = 11;
    ASSERT_EQ(RCS_Add(&self, "245$a", "Stone garden"), 0);
    ASSERT_EQ(RCS_Put(&self, "773$t", "Stone garden"), 0);
    DataBuffer buf{};
    ASSERT_EQ(LNK_PrepRecord(lib.pool, lib.file(1), &self, &buf, 'N'), 0);
    EXPECT_EQ(messages(buf), (std::vector<Msg>{{151, "773", "L-BIB", 1}}));
    REC_Free(&self);

    // A reference field that is itself the reference of the records it creates would create
    // records without end: the chain stops at the nesting bound.
    GEN_GetFdg(lib.file(1), "773$t", &host->ref_tag, nullptr);
    host->dest_record = 'N';
    Record chain{};
    REC_Init(&chain, 4000, REC_EXTERNAL);
    ASSERT_EQ(RCS_Add(&chain, "245$a", "Chain"), 0);
    ASSERT_EQ(RCS_Put(&chain, "773$t", "Loop"), 0);
    int32_t before = lastBib();
    MEM_DataClear(&buf);
    ASSERT_EQ(LNK_PrepRecord(lib.pool, lib.file(1), &chain, &buf, 'N'), 0);
    EXPECT_EQ(lastBib() - before, LNK_MAX_DEPTH);
    EXPECT_EQ(get(&chain, "773$w"), retpool::id9(before + 1));
    host->dest_record = 'C';
    GEN_IniFdg(&host->link_tags->source);
    GEN_IniFdg(&host->ref_tag);
    REC_Free(&chain);
    MEM_DataFree(&buf);
}

TEST_F(Prepare, ForwardValuesOfTheMatchDecide) {
    // A matched title that names one other record (773$w) links to that one; two names are
    // several.
    ASSERT_EQ(lib.store(1, 100, V{{"245$a", "Forwarder"}, {"773$w", retpool::id9(11)}}, true), "");
    ASSERT_EQ(
        lib.store(
            1, 101,
            V{{"245$a", "Twofold"}, {"773$w", retpool::id9(11)}, {"773.2$w", retpool::id9(14)}},
            true),
        "");
    ASSERT_EQ(lib.store(1, 102, V{{"245$a", "Plain"}}, true), "");
    GEN_GetFdg(lib.file(1), "773$w", &itemLink()->forward_tag, nullptr);
    struct Row {
        const char *reference;
        std::string bib;
        int message;
    };
    std::vector<Row> rows = {
        {"Forwarder", "000000011", 0}, {"Twofold", "(none)", 151}, {"Plain", "000000102", 0}};
    for (const Row &row : rows) {
        Record r = item({{"NOT", row.reference}});
        DataBuffer buf{};
        ASSERT_EQ(LNK_PrepRecord(lib.pool, lib.file(3), &r, &buf, 'N'), 0);
        EXPECT_EQ(get(&r, "BIB"), row.bib) << row.reference;
        std::vector<Msg> m = messages(buf);
        EXPECT_EQ(m.empty() ? 0 : m[0].number, row.message) << row.reference;
        MEM_DataFree(&buf);
        REC_Free(&r);
    }
    GEN_IniFdg(&itemLink()->forward_tag);
}

TEST_F(Prepare, SublinkCodesCompareAndGoWithTheLink) {
    // The host link compares subfields a and b of the reference field 773 with the candidates'
    // title field; only the title with the same subfield b matches.
    ASSERT_EQ(lib.store(1, 103, V{{"245$a", "Winter"}, {"245$b", "Part"}}, true), "");
    DataDictLink *host = GEN_DDLink(lib.file(1)->links, 1);
    GEN_GetFdg(lib.file(1), "773$t", &host->link_tags->source, nullptr);
    GEN_GetFdg(lib.file(1), "245$a", &host->ref_tag, nullptr);
    host->sublink_text = const_cast<char *>("ab");
    COMM.current_file = lib.appl("BIB");
    Record r{};
    REC_Init(&r, 4000, REC_EXTERNAL);
    ASSERT_EQ(RCS_Add(&r, "245$a", "Part record"), 0);
    ASSERT_EQ(RCS_Put(&r, "773$t", "Winter"), 0);
    ASSERT_EQ(RCS_Put(&r, "773$a", "Winter"), 0);
    ASSERT_EQ(RCS_Put(&r, "773$b", "Part"), 0);
    DataBuffer buf{};
    ASSERT_EQ(LNK_PrepRecord(lib.pool, lib.file(1), &r, &buf, 'N'), 0);
    EXPECT_EQ(buf.length, 0u);
    EXPECT_EQ(get(&r, "773$w"), "000000103");
    EXPECT_EQ(get(&r, "773$a"), "(none)");
    EXPECT_EQ(get(&r, "773$b"), "(none)");
    // the link value takes its place in code order, so the other subfields stay readable
    EXPECT_EQ(get(&r, "773$t"), "Winter");
    host->sublink_text = nullptr;
    GEN_IniFdg(&host->link_tags->source);
    GEN_IniFdg(&host->ref_tag);
    MEM_DataFree(&buf);
    REC_Free(&r);
}

TEST_F(Prepare, SequenceNumbers) {
    // The queue of a title: holds number themselves per title from counter kind 7 of file 91.
    DataDictLink *queue = GEN_DDLink(lib.file(6)->links, 1);
    queue->sequence = 91;
    queue->sequence2 = 7;
    COMM.current_file = lib.appl("HLD");
    auto hold = [&](const V &v, char mode) {
        Record r{};
        REC_Init(&r, 2000, REC_EXTERNAL);
        for (auto &[ref, value] : v)
            EXPECT_EQ(RCS_Add(&r, ref, value.c_str()), 0);
        DataBuffer buf{};
        EXPECT_EQ(LNK_PrepRecord(lib.pool, lib.file(6), &r, &buf, mode), 0);
        MEM_DataFree(&buf);
        std::string seq = get(&r, "SEQ");
        REC_Free(&r);
        return seq;
    };
    EXPECT_EQ(hold({{"BIB$L", "000000011"}}, 'N'), "000000001");
    EXPECT_EQ(hold({{"BIB$L", "000000011"}}, 'N'), "000000002");
    EXPECT_EQ(hold({{"BIB$L", "000000012"}}, 'N'), "000000001");
    // check mode assigns nothing; a number already there stays and raises the counter, so it
    // is not handed out again; a lower one leaves the counter alone
    EXPECT_EQ(hold({{"BIB$L", "000000011"}}, 'C'), "(none)");
    EXPECT_EQ(hold({{"BIB$L", "000000011"}, {"SEQ", "5"}}, 'N'), "5");
    EXPECT_EQ(hold({{"BIB$L", "000000011"}, {"SEQ", "4"}}, 'N'), "4");
    // a sequence number without a link value goes, in every mode
    EXPECT_EQ(hold({{"SEQ", "3"}}, 'N'), "(none)");
    EXPECT_EQ(hold({{"SEQ", "3"}}, 'C'), "(none)");
    EXPECT_EQ(hold({{"BIB$L", "000000011"}}, 'N'), "000000006");
    EXPECT_EQ(hold({{"BIB$L", "000000012"}}, 'N'), "000000002");
    queue->sequence = 0;
    queue->sequence2 = 0;
}

} // namespace
