// Link lists on a generated library: the ids linked to one record by each kind of link (list
// files plain, sorted, sequenced and by sublibrary, and link fields) with and without
// qualifiers, lists over several records, counts, and cascading along link cycles.
#include <gtest/gtest.h>

#include "server/records/linked_retrieval.h"
#include "server/records/tests/ret_pool.h"

namespace {

using namespace retpool;
using Ids = std::vector<int32_t>;

Ids sorted(Ids v) {
    std::sort(v.begin(), v.end(), std::greater<int32_t>());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

std::string vol(const std::string &s) {
    uint8_t k[16];
    VOL_Convert(k, s.data(), static_cast<int>(s.size()));
    return std::string(reinterpret_cast<char *>(k), 16);
}

class LinkLists : public testing::Test {
protected:
    static Library lib;
    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("RL", KV_SOURCE_DIR), "");
        ASSERT_EQ(lib.generate(300, 11), "");
    }
    static void TearDownTestSuite() { lib.close(); }

    DataDictLink *link(int file, int n) { return GEN_DDLink(lib.file(file)->links, uint16_t(n)); }

    // The linked ids as a sorted vector, or {rc} on failure.
    Ids linked(int file, int n, int32_t id, char mode, const char *qualifier = nullptr) {
        IdList out{};
        int rc = qualifier ? RET_GetLinkQual(COMM.current_pool, lib.file(file), link(file, n), id,
                                             &out, mode, qualifier)
                           : RET_GetLinkList(COMM.current_pool, lib.file(file), link(file, n), id,
                                             &out, mode);
        Ids v = rc == 0 ? Ids(out.ids, out.ids + out.count) : Ids{rc};
        LST_Free(&out);
        return rc == 0 ? sorted(v) : v;
    }
};

Library LinkLists::lib;

TEST_F(LinkLists, EachKindAgreesWithTheRecords) {
    int checked = 0;
    for (const Bib &b : lib.bibs) {
        Ids hols, west, items, vol2, holds;
        for (const Hol &h : lib.hols)
            if (h.bib == b.id) {
                hols.push_back(h.id);
                if (h.sub == "WEST") west.push_back(h.id);
            }
        for (const Item &i : lib.items)
            if (i.bib == b.id) {
                items.push_back(i.id);
                if (vol(i.enu) == vol("Bd. 2")) vol2.push_back(i.id);
            }
        for (const Hold &h : lib.holds)
            if (h.bib == b.id) holds.push_back(h.id);
        // kind 4: holdings by sublibrary; kind 2: items in volume order; kind 3: holds
        EXPECT_EQ(linked(2, 1, b.id, 'B'), sorted(hols)) << b.id;
        EXPECT_EQ(linked(2, 1, b.id, 'C', "WEST"), sorted(west)) << b.id;
        EXPECT_EQ(linked(3, 1, b.id, 'B'), sorted(items)) << b.id;
        EXPECT_EQ(linked(3, 1, b.id, 'B', "Bd. 2"), sorted(vol2)) << b.id;
        EXPECT_EQ(linked(6, 1, b.id, 'B'), sorted(holds)) << b.id;
        checked += !hols.empty() + !items.empty() + !holds.empty();
    }
    EXPECT_GT(checked, 200);
    for (const Hol &h : lib.hols) {
        // kind 1: the items of a holding
        Ids items;
        for (const Item &i : lib.items)
            if (i.hol == h.id) items.push_back(i.id);
        EXPECT_EQ(linked(3, 2, h.id, 'B'), sorted(items)) << h.id;
    }
    // kind 0: the link fields of the record itself, whatever the link's list file
    const Item &it = lib.items.front();
    EXPECT_EQ(linked(3, 2, it.id, 'X'), Ids{it.hol});
    EXPECT_EQ(linked(3, 1, it.id, ' '), Ids{it.bib});
    // A record with no entry, a missing record, no link.
    EXPECT_EQ(linked(3, 1, 999999, 'B'), Ids{});
    EXPECT_EQ(linked(3, 1, 999999, 'X'), Ids{});
    IdList out{};
    EXPECT_EQ(RET_GetLinkList(COMM.current_pool, lib.file(3), nullptr, 1, &out, 'B'), RET_E_NOLINK);
    EXPECT_EQ(out.count, 0u);
    LST_Free(&out);
}

TEST_F(LinkLists, ListsOverSeveralRecordsAndCounts) {
    const Item &a = lib.items[0];
    const Item *b = nullptr;
    for (const Item &i : lib.items)
        if (i.hol != a.hol) {
            b = &i;
            break;
        }
    ASSERT_NE(b, nullptr);
    IdList source{}, out{};
    LST_Alloc(&source, 0);
    LST_Put(&source, b->id);
    LST_Put(&source, 999999); // no such item
    LST_Put(&source, a.id);
    ASSERT_EQ(RET_LstLinkList(COMM.current_pool, lib.file(3), link(3, 2), &source, &out, 'X'), 0);
    EXPECT_EQ(Ids(out.ids, out.ids + out.count), sorted({a.hol, b->hol}));
    int32_t count = -1;
    EXPECT_EQ(RET_LstLinkCount(COMM.current_pool, lib.file(3), link(3, 2), &source, &count, 'X'),
              0);
    EXPECT_EQ(count, 2);
    // The items of two titles through the sorted list.
    LST_Clear(&source);
    Ids expected;
    for (int k = 0; k < 2; ++k) {
        const Bib &bib = lib.bibs[static_cast<size_t>(k) * 7];
        LST_Put(&source, bib.id);
        for (const Item &i : lib.items)
            if (i.bib == bib.id) expected.push_back(i.id);
    }
    ASSERT_EQ(RET_LstLinkList(COMM.current_pool, lib.file(3), link(3, 1), &source, &out, 'B'), 0);
    EXPECT_EQ(Ids(out.ids, out.ids + out.count), sorted(expected));
    EXPECT_EQ(
        RET_GetLinkCount(COMM.current_pool, lib.file(3), link(3, 1), lib.bibs[0].id, &count, 'B'),
        0);
    EXPECT_EQ(count, static_cast<int32_t>(linked(3, 1, lib.bibs[0].id, 'B').size()));
    EXPECT_EQ(RET_GetLinkCount(COMM.current_pool, lib.file(3), nullptr, 1, &count, 'B'),
              RET_E_NOLINK);
    EXPECT_EQ(count, 0);
    LST_Free(&source);
    LST_Free(&out);
}

TEST_F(LinkLists, CascadingStopsAtACycle) {
    // Three titles whose host fields form a ring, and one host chain into it.
    int32_t x = 0, y = 0, z = 0, w = 0;
    DBM_NewId(lib.pool->name, 1, &x);
    DBM_NewId(lib.pool->name, 1, &y);
    DBM_NewId(lib.pool->name, 1, &z);
    DBM_NewId(lib.pool->name, 1, &w);
    auto title = [&](int32_t id, int32_t host) {
        return lib.store(1, id, {{"245$a", "ring"}, {"773$w", id9(host)}, {"773$g", "1"}}, true);
    };
    ASSERT_EQ(title(x, y), "");
    ASSERT_EQ(title(y, z), "");
    ASSERT_EQ(title(z, x), "");
    ASSERT_EQ(title(w, x), "");
    // The host link read from the link fields: without cascading one step, with it the ring.
    DataDictLink fields = *link(1, 1);
    fields.list = 0;
    IdList out{};
    ASSERT_EQ(RET_GetLinkList(COMM.current_pool, lib.file(1), &fields, w, &out, 'B'), 0);
    EXPECT_EQ(Ids(out.ids, out.ids + out.count), Ids{x});
    ASSERT_EQ(RET_GetLinkList(COMM.current_pool, lib.file(1), &fields, w, &out, 'C'), 0);
    EXPECT_EQ(Ids(out.ids, out.ids + out.count), (Ids{x, y, z}));
    ASSERT_EQ(RET_GetLinkList(COMM.current_pool, lib.file(1), &fields, x, &out, 'C'), 0);
    EXPECT_EQ(Ids(out.ids, out.ids + out.count), (Ids{y, z, x}));
    LST_Free(&out);

    // The same through a linked index with CASCADE=Y of another file (link fields, kind 0).
    ApplDictIndex *hst = lib.add("HOL", "HST");
    hst->link_file = 1;
    hst->link_no = 1;
    hst->link_text = const_cast<char *>("IDN");
    Ids got;
    ASSERT_EQ(lib.query("HOL", "HST=" + std::to_string(w), &got), 0);
    EXPECT_EQ(got, Ids{x});
    hst->cascade = 'Y';
    ASSERT_EQ(lib.query("HOL", "HST=" + std::to_string(w), &got), 0);
    EXPECT_EQ(got, sorted({x, y, z}));
    ASSERT_EQ(lib.query("HOL", "HST=" + std::to_string(w - 200) + " < " + std::to_string(w), &got),
              0);
    EXPECT_TRUE(std::find(got.begin(), got.end(), z) != got.end());
    // A linked index whose link does not exist.
    hst->link_no = 9;
    EXPECT_EQ(lib.query("HOL", "HST=1", &got), RET_E_INDEX);
}

TEST_F(LinkLists, OwnLinkWithoutListReadsTheTargetRecords) {
    // The item file's holdings link without its list file: the holdings found carry no back
    // link, so nothing is reached; ids of holdings are never read as items.
    static DataDictLink plain;
    plain = *link(3, 2);
    plain.number = 9;
    plain.list = 0;
    plain.next = lib.file(3)->links;
    lib.file(3)->links = &plain;
    ApplDictIndex *hcf = lib.add("ITM", "HCF");
    hcf->link_no = 9;
    hcf->link_text = const_cast<char *>("CAL");
    Ids got;
    for (const char *call : {"QA 12", "QA 1", "QA 150"}) {
        ASSERT_EQ(lib.query("ITM", std::string("HCF=") + call, &got), 0);
        for (int32_t id : got) {
            bool linkedToCall = false;
            for (const Item &i : lib.items)
                for (const Hol &h : lib.hols)
                    linkedToCall = linkedToCall || (i.id == id && h.id == i.hol && h.call == call);
            EXPECT_TRUE(linkedToCall) << call << " " << id;
        }
    }
    lib.file(3)->links = plain.next;
}

} // namespace
