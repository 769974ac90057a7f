// Duplicate search with the demo catalogue's keys: an ISBN key without index (skipped), the
// title as COMPARE key, name and year as comparison-only keys.
#include "server/records/duplicate_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/records/tests/ret_pool.h"

using retpool::Library;

namespace {

class Duplicates : public ::testing::Test {
protected:
    static Library lib;
    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("RD", KV_SOURCE_DIR), "");
        using V = std::vector<std::pair<const char *, std::string>>;
        ASSERT_EQ(lib.store(1, 11,
                            V{{"245$a", "Stone garden"}, {"100$a", "Smith"}, {"264$c", "1999"}},
                            true),
                  "");
        ASSERT_EQ(lib.store(1, 12,
                            V{{"245$a", "Stone garden"}, {"100$a", "Smith"}, {"264$c", "1999"}},
                            true),
                  "");
        ASSERT_EQ(lib.store(1, 13,
                            V{{"245$a", "Stone garden"}, {"100$a", "Jones"}, {"264$c", "1999"}},
                            true),
                  "");
        ASSERT_EQ(lib.store(1, 14, V{{"245$a", "Stone garden"}, {"264$c", "1999"}}, true), "");
        ASSERT_EQ(
            lib.store(1, 15,
                      V{{"245$a", "Stone garden wall"}, {"100$a", "Smith"}, {"264$c", "1999"}},
                      true),
            "");
        ASSERT_EQ(lib.store(1, 16, V{{"245$a", "Winter"}, {"100$a", "Brown"}}, true), "");
    }
    static void TearDownTestSuite() { lib.close(); }

    static std::vector<int32_t> search(Record *r, char mode) {
        IdList out{};
        int rc = DUB_Search(lib.pool, lib.file(1), r, &out, mode);
        std::vector<int32_t> v(out.ids, out.ids + out.count);
        LST_Free(&out);
        if (rc != 0) return {rc};
        std::sort(v.begin(), v.end());
        return v;
    }

    static Record probe(uint32_t id, const char *title, const char *name, const char *year) {
        Record r{};
        REC_Init(&r, 4000, REC_EXTERNAL);
        r.id = id;
        EXPECT_EQ(RCS_Add(&r, "245$a", title), 0);
        if (name) {
            EXPECT_EQ(RCS_Add(&r, "100$a", name), 0);
        }
        if (year) {
            EXPECT_EQ(RCS_Add(&r, "264$c", year), 0);
        }
        return r;
    }
};
Library Duplicates::lib;

using Ids = std::vector<int32_t>;

TEST_F(Duplicates, ModesAndComparisonKeys) {
    struct Row {
        uint32_t id;
        const char *title, *name, *year;
        char mode;
        Ids expected;
    };
    std::vector<Row> rows = {
        // the same title, name and year; a longer title, another name or no name drop out
        {11, "Stone garden", "Smith", "1999", 'N', {11, 12}},
        // an update never finds the record itself; a check neither
        {11, "Stone garden", "Smith", "1999", 'U', {12}},
        {11, "Stone garden", "Smith", "1999", 'C', {12}},
        // a different year: the comparison key says different
        {0, "Stone garden", "Smith", "2001", 'N', {}},
        // a name the candidates lack: missing counts as different
        {0, "Winter", "Brown", "1980", 'N', {}},
        {0, "Winter", "Brown", nullptr, 'N', {16}},
        // no candidate at all
        {0, "Ocean", "Smith", "1999", 'N', {}},
        // values compare byte by byte
        {0, "stone garden", "Smith", "1999", 'N', {}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        Record r = probe(rows[i].id, rows[i].title, rows[i].name, rows[i].year);
        EXPECT_EQ(search(&r, rows[i].mode), rows[i].expected) << "row " << i;
        REC_Free(&r);
    }
}

TEST_F(Duplicates, NotFoundNoEndsTheSearch) {
    // A first key on the added author (700$a): finding nothing under it ends the search when
    // its not-found action is NO, and lets the title key find the duplicates otherwise.
    DataDictFile *f = lib.file(1);
    DataDictDouble first{};
    first.next = f->doubles;
    first.field = GEN_DDIndex(f->indexes, 5)->source;
    first.found = 'Y';
    first.with_indicators = 'N';
    first.with_subfields = 'N';
    f->doubles = &first;
    Record r = probe(0, "Stone garden", "Smith", "1999");
    ASSERT_EQ(RCS_Add(&r, "700$a", "Nobody"), 0);
    first.not_found = 'N';
    EXPECT_EQ(search(&r, 'N'), Ids{});
    first.not_found = 'C';
    EXPECT_EQ(search(&r, 'N'), (Ids{11, 12}));
    f->doubles = first.next;
    REC_Free(&r);
}

} // namespace
