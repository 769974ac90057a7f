// Holdings call numbers copied into the demo catalogue's items.
#include "server/records/holdings_callno.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/dictionary/usr.h"
#include "server/records/tests/ret_pool.h"

using retpool::Library;
using V = std::vector<std::pair<const char *, std::string>>;

namespace {

// Checks that HOL_Update builds a call number from a holdings record and writes it into the linked
// items. The suite opens one library and extends its item dictionary once; the test stores a
// title, a holdings record and four items, runs the update on an in-memory holdings record, and
// reads the items back from storage. The added dictionary entries live in the fixture or on the
// test's stack, so they must be unhooked again before they go away or the library closes.
class Holdings : public ::testing::Test {
protected:
    static Library lib;
    // Items that carry a call number of their own: A81 (own call number flag) and 100$a.
    static DataDictTag sub_a, tag100, tagA81;
    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("RH", KV_SOURCE_DIR), "");
        DataDictFile *items = lib.file(3);
        sub_a = DataDictTag{};
        std::strcpy(sub_a.tag, "a");
        sub_a.type = DD_TYPE_CHAR;
        sub_a.max_occurrences = 1;
        sub_a.is_subfield = true;
        tag100 = DataDictTag{};
        std::strcpy(tag100.tag, "100");
        tag100.type = DD_TYPE_MAIN;
        tag100.has_subfields = true;
        tag100.subfields = &sub_a;
        tag100.max_occurrences = 1;
        tagA81 = DataDictTag{};
        std::strcpy(tagA81.tag, "A81");
        tagA81.type = DD_TYPE_CHAR;
        tagA81.max_occurrences = 1;
        // The new entries go in front of the existing list: 100, then A81, then the old first tag.
        // That old head stays reachable through tagA81.next for the teardown.
        tagA81.next = items->tags;
        tag100.next = &tagA81;
        items->tags = &tag100;
        USR_SetSystemUser();
        COMM.current_file = lib.appl("HOL");
    }
    static void TearDownTestSuite() {
        COMM.current_file = nullptr;
        COMM.current_user = nullptr;
        // The old list head is put back before the close, so the dictionary no longer points at
        // the static entries.
        lib.file(3)->tags = tagA81.next;
        lib.close();
    }

    static std::string call(int32_t item) {
        Record r{};
        // A failed read gives a text that no expectation uses, so it shows up as a mismatch.
        if (REC_Read(lib.pool, lib.file(3), uint32_t(item), &r, REC_MaxRecLen(), REC_EXTERNAL) != 0)
            return "(unreadable)";
        char out[200];
        RCS_Get(&r, "100$a", out, 199);
        REC_Free(&r);
        return out;
    }

    // The caller owns the returned record and must release it with REC_Free. A failed read is
    // recorded as a test failure, but the record is still returned.
    static Record holdings(int32_t id) {
        Record r{};
        EXPECT_EQ(REC_Read(lib.pool, lib.file(2), uint32_t(id), &r, REC_MaxRecLen(), REC_EXTERNAL),
                  0);
        return r;
    }
};
Library Holdings::lib;
DataDictTag Holdings::sub_a, Holdings::tag100, Holdings::tagA81;

TEST_F(Holdings, ItemsTakeTheCallNumberUnlessTheyKeepTheirOwn) {
    DataDictTag *h852 = GEN_DDTag(lib.file(2)->tags, "852");
    ASSERT_NE(h852, nullptr);
    // The demo holdings define no subfields k and m: add them. The parts join without separator.
    DataDictTag k{}, m{};
    std::strcpy(k.tag, "k");
    std::strcpy(m.tag, "m");
    k.type = m.type = DD_TYPE_CHAR;
    k.max_occurrences = m.max_occurrences = 1;
    // The subfield list becomes k, m, then the former entries. Both new nodes are locals, which is
    // why the last statement of the test takes them out.
    m.next = h852->subfields;
    k.next = &m;
    h852->subfields = &k;

    ASSERT_EQ(lib.store(1, 10, V{{"245$a", "Title"}}, true), "");
    ASSERT_EQ(lib.store(2, 20,
                        V{{"004", retpool::id9(10)},
                          {"852$b", "MAIN"},
                          {"852$k", "REF"},
                          {"852$h", "QA 76"},
                          {"852$i", ".5"},
                          {"852$m", " v.1"}},
                        true),
              "");
    ASSERT_EQ(lib.store(3, 31, V{{"BAR", "B1"}, {"HOL", retpool::id9(20)}}, true), "");
    ASSERT_EQ(
        lib.store(3, 32,
                  V{{"BAR", "B2"}, {"HOL", retpool::id9(20)}, {"A81", "Y"}, {"100$a", "OWN 1"}},
                  true),
        "");
    ASSERT_EQ(
        lib.store(3, 33,
                  V{{"BAR", "B3"}, {"HOL", retpool::id9(20)}, {"A81", "N"}, {"100$a", "OLD 9"}},
                  true),
        "");
    // an item of another holdings record is not touched
    ASSERT_EQ(lib.store(3, 34, V{{"BAR", "B4"}, {"HOL", retpool::id9(21)}, {"100$a", "X"}}, true),
              "");

    Record h = holdings(20);
    EXPECT_EQ(HOL_Update(&h), 0);
    // The parts are "REF", "QA 76", ".5" and " v.1" from k, h, i and m; "MAIN" from b is not used.
    // Item 31 had no 100$a before, so the field is created.
    EXPECT_EQ(call(31), "REFQA 76.5 v.1");
    EXPECT_EQ(call(32), "OWN 1");
    // A81 with "N" does not protect the old value, unlike the "Y" of item 32.
    EXPECT_EQ(call(33), "REFQA 76.5 v.1");
    EXPECT_EQ(call(34), "X");

    // Without subfield h nothing is done.
    ASSERT_EQ(RCS_Delete(&h, "852$h"), 0);
    // Only the copy in memory changes. "NEW" would show up in item 31 if the update ran despite
    // the missing h.
    ASSERT_EQ(RCS_Put(&h, "852$k", "NEW"), 0);
    EXPECT_EQ(HOL_Update(&h), 0);
    EXPECT_EQ(call(31), "REFQA 76.5 v.1");
    REC_Free(&h);

    // An item that is listed but cannot be read is reported; the others are still updated.
    Record ghost{};
    // This record is never stored. Only its link entries are written, so the list for holdings 20
    // names item 39 while a read of it fails.
    REC_Init(&ghost, 200, REC_INTERNAL);
    ghost.id = 39;
    uint8_t link[4];
    // An internal link field holds the target number as four binary bytes, not as digits.
    MEM_PutFW(link, 20);
    FieldDesc f;
    FLD_Init(&f);
    std::strcpy(f.tag, "HOL");
    f.attr1 = DD_TYPE_LINK;
    f.length = 4;
    f.data = link;
    ASSERT_EQ(REC_InsertField(&ghost, &f, nullptr), 0);
    ASSERT_EQ(LNK_Record(lib.pool, lib.file(3), &ghost, 'I'), 0);
    REC_Free(&ghost);
    // A fresh read brings back subfield h and the stored "REF", because the edits to the first
    // copy were not saved.
    Record h2 = holdings(20);
    ASSERT_EQ(RCS_Put(&h2, "852$h", "QB 1"), 0);
    EXPECT_EQ(HOL_Update(&h2), 1);
    EXPECT_EQ(call(31), "REFQB 1.5 v.1");
    // Items 31 and 33 both carry the new number although the result is 1, so the unreadable item
    // did not end the run.
    EXPECT_EQ(call(33), "REFQB 1.5 v.1");
    REC_Free(&h2);
    h852->subfields = m.next;
}

} // namespace
