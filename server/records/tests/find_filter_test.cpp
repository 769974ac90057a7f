// Find and filters over a generated library on the demo dictionaries: searches with and
// without the file's restriction query, filters of result sets against a scan of the
// generated records, and a case table of single-record filters (word-boundary comparison,
// empty and "*" values, ranges, relations, AND/OR/NOT, byte comparison of non-text kinds).
#include <gtest/gtest.h>

#include "server/foundation/par.h"
#include "server/records/find_filter.h"
#include "server/records/result_sets.h"
#include "server/records/tests/ret_pool.h"

namespace {

using namespace retpool;
using Ids = std::vector<int32_t>;

Ids sorted(Ids v) {
    std::sort(v.begin(), v.end(), std::greater<int32_t>());
    return v;
}

Ids both(const Ids &a, const Ids &b) {
    Ids out;
    for (int32_t id : a)
        if (std::find(b.begin(), b.end(), id) != b.end()) out.push_back(id);
    return out;
}

class Find : public testing::Test {
protected:
    static Library lib;
    static ParamSet params;

    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("FN", KV_SOURCE_DIR), "");
        ASSERT_EQ(lib.generate(300, 5), "");
        std::string cfg = lib.dir + "/test.cfg";
        FILE *f = std::fopen(cfg.c_str(), "w");
        std::fprintf(f, "(Files)\nSetFile=%s/sets\n", lib.dir.c_str());
        std::fclose(f);
        params = PAR_ReadFile(cfg.c_str(), 0);
        COMM.config_set = params;
        ASSERT_EQ(SET_Open(), 0);
    }
    static void TearDownTestSuite() {
        FND_Free(0);
        SET_Close();
        PAR_FreeMem(params);
        COMM.config_set = 0;
        COMM.current_file = nullptr;
        lib.close();
    }
    void SetUp() override { COMM.current_file = lib.appl("BIB"); }
    void TearDown() override { lib.appl("BIB")->filter = nullptr; }

    Ids query(const std::string &q, bool phrase = false) {
        Ids v;
        EXPECT_EQ(lib.query("BIB", q, &v, phrase), 0) << q;
        return v;
    }
    Ids bibs(const std::function<bool(const Bib &)> &f) {
        Ids out;
        for (const Bib &b : lib.bibs)
            if (f(b)) out.push_back(b.id);
        return sorted(out);
    }
    int32_t neverStored() {
        for (int id : lib.bibIds)
            if (id % 97 == 0) return id;
        return 0;
    }
};

Library Find::lib;
ParamSet Find::params = 0;

TEST_F(Find, SearchesAndTheRestrictionQuery) {
    ResultSet set;
    ASSERT_EQ(FND_Execute("WTI=rock", &set), 0);
    Ids rock = query("WTI=rock");
    ASSERT_FALSE(rock.empty());
    EXPECT_EQ(Ids(set.ids.ids, set.ids.ids + set.ids.count), rock);
    EXPECT_STREQ(set.pool, "FN");
    EXPECT_EQ(set.file, 1);
    EXPECT_EQ(set.number, 0); // not stored
    EXPECT_NE(set.query[0], '\0');
    SET_Free(&set);

    ASSERT_EQ(FND_ExecPhr("WTI=rock roll", &set), 0);
    EXPECT_EQ(Ids(set.ids.ids, set.ids.ids + set.ids.count), query("WTI=rock roll", true));
    SET_Free(&set);

    // With a restriction the result is the intersection; one that excludes every hit gives
    // an empty set and status 0.
    struct Row {
        const char *filter;
        Ids want;
    } rows[] = {
        {"YEA>=1990", both(rock, query("YEA>=1990"))},
        {"YEA>=1990 AND AUT=smith", both(rock, query("YEA>=1990 AND AUT=smith"))},
        {"YEA>=2100", {}},
        {"", rock},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.filter);
        lib.appl("BIB")->filter = const_cast<char *>(row.filter);
        ASSERT_EQ(FND_Execute("WTI=rock", &set), 0);
        EXPECT_EQ(Ids(set.ids.ids, set.ids.ids + set.ids.count), row.want);
        SET_Free(&set);
    }
    EXPECT_LT(rows[0].want.size(), rock.size());
}

TEST_F(Find, SearchErrors) {
    ResultSet set;
    EXPECT_EQ(FND_Execute(nullptr, &set), FND_E_ARGUMENT);
    EXPECT_EQ(FND_Execute("WTI=rock", nullptr), FND_E_ARGUMENT);
    COMM.current_file = nullptr;
    EXPECT_EQ(FND_Execute("WTI=rock", &set), FND_E_ARGUMENT);
    COMM.current_file = lib.appl("BIB");
    // Parse and retrieval errors free the set's list.
    EXPECT_EQ(FND_Execute("WTI=rock AND (", &set), NRM_E_SYNTAX);
    EXPECT_EQ(set.ids.ids, nullptr);
    EXPECT_EQ(FND_Execute("ZZZ=rock", &set), RET_E_INDEX);
    EXPECT_EQ(set.ids.ids, nullptr);
    // A failing restriction is returned; the caller frees the set. A set reference there is
    // a syntax error: the restriction has no set table.
    for (const char *bad : {"YEA>=1990 AND (", "SET 1"}) {
        SCOPED_TRACE(bad);
        lib.appl("BIB")->filter = const_cast<char *>(bad);
        EXPECT_EQ(FND_Execute("WTI=rock", &set), NRM_E_SYNTAX);
        SET_Free(&set);
    }
}

TEST_F(Find, FiltersOfSets) {
    ResultSet source, target;
    SET_Init(&source, "FN", 1, 0);
    Ids all = bibs([](const Bib &) { return true; });
    int32_t never = neverStored();
    ASSERT_NE(never, 0);
    for (int32_t id : all)
        LST_Put(&source.ids, id);
    LST_Put(&source.ids, never);

    struct Row {
        const char *filter;
        int wanted;
        std::function<bool(const Bib &)> keep;
        bool keepsUnreadable;
    } rows[] = {
        {"100$a=smith", 0, [](const Bib &b) { return b.author == "SMITH"; }, false},
        {"100$a=smith", 1, [](const Bib &b) { return b.author != "SMITH"; }, true},
        {"264$c=1960 < 1969", 0, [](const Bib &b) { return b.year >= 1960 && b.year <= 1969; },
         false},
        {"700$a=*", 0, [](const Bib &b) { return !b.coauthor.empty(); }, false},
        {"700$a=", 0, [](const Bib &b) { return b.coauthor.empty(); }, false},
        {"100$a=jones NOT 650$a=rock", 0,
         [](const Bib &b) { return b.author == "JONES" && b.subject.rfind("ROCK", 0) != 0; },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.filter + std::string(" wanted ") + std::to_string(row.wanted));
        ASSERT_EQ(FND_Filter(row.filter, &source, &target, row.wanted), 0);
        Ids want = bibs(row.keep);
        if (row.keepsUnreadable) want.push_back(never);
        EXPECT_EQ(Ids(target.ids.ids, target.ids.ids + target.ids.count), want);
        EXPECT_GT(target.number, 0);
        // Stored: it reads back the same.
        ResultSet back{};
        back.number = target.number;
        ASSERT_EQ(SET_Get(&back), 0);
        EXPECT_EQ(back.ids.count, target.ids.count);
        SET_Free(&back);
        SET_Free(&target);
    }
    // An empty source gives a stored empty target; a bad filter frees the target's list.
    ResultSet empty;
    SET_Init(&empty, "FN", 1, 0);
    ASSERT_EQ(FND_Filter("100$a=smith", &empty, &target, 0), 0);
    EXPECT_EQ(target.ids.count, 0u);
    EXPECT_GT(target.number, 0);
    SET_Free(&target);
    EXPECT_EQ(FND_Filter("100 x", &source, &target, 0), NRM_E_SYNTAX);
    EXPECT_EQ(target.ids.ids, nullptr);
    EXPECT_EQ(FND_Filter(nullptr, &source, &target, 0), FND_E_ARGUMENT);
    COMM.current_file = nullptr;
    EXPECT_EQ(FND_Filter("100$a=smith", &source, &target, 0), FND_E_ARGUMENT);
    COMM.current_file = lib.appl("BIB");
    SET_Free(&empty);
    SET_Free(&source);

    // Single stored records, read with their links expanded.
    const Bib &smith = lib.bibs[static_cast<size_t>(
        std::find_if(lib.bibs.begin(), lib.bibs.end(),
                     [](const Bib &b) { return b.author == "SMITH"; }) -
        lib.bibs.begin())];
    EXPECT_EQ(FND_FiltRec(lib.appl("BIB"), "100$a=smith", static_cast<uint32_t>(smith.id)), 0);
    EXPECT_EQ(FND_FiltRec(lib.appl("BIB"), "100$a=jones", static_cast<uint32_t>(smith.id)), 1);
    EXPECT_EQ(FND_FiltRec(lib.appl("BIB"), "100$a=smith", static_cast<uint32_t>(never)), 1);
    EXPECT_EQ(FND_FiltRec(lib.appl("BIB"), "100$a=smith", 0), FND_E_ARGUMENT);
    EXPECT_EQ(FND_FiltRec(nullptr, "100$a=smith", 5), FND_E_ARGUMENT);
    EXPECT_EQ(FND_FiltRec(lib.appl("BIB"), nullptr, 5), FND_E_ARGUMENT);
}

TEST_F(Find, FiltersOfSingleRecords) {
    using Fields = std::vector<std::pair<const char *, const char *>>;
    struct Row {
        const char *file;
        Fields fields;
        const char *filter;
        int result;
    } rows[] = {
        // The word boundary: the field may go on behind the filter value only after a blank,
        // a control character or the punctuation up to ')'.
        {"ITM", {{"NOT", "Paris Texas"}}, "NOT=paris", 0},
        {"ITM", {{"NOT", "Parisian"}}, "NOT=paris", 1},
        {"ITM", {{"NOT", "Paris,Texas"}}, "NOT=paris", 1},
        {"ITM", {{"NOT", "Paris(Texas)"}}, "NOT=paris", 0},
        {"ITM", {{"NOT", "PARIS"}}, "NOT=paris", 0},
        {"ITM", {{"NOT", "Par"}}, "NOT=paris", 1},
        {"ITM", {{"NOT", "x"}, {"NOT", "paris, tx"}}, "NOT=paris", 1},
        {"ITM", {{"NOT", "x"}, {"NOT", "paris tx"}}, "NOT=paris", 0},
        {"BIB", {{"100$a", "Paris Texas"}}, "100$a=paris", 0},
        {"BIB", {{"100$a", "Parisian"}}, "100$a=paris", 1},
        // Empty value and "*".
        {"ITM", {{"CAL", "b"}}, "NOT=", 0},
        {"ITM", {{"NOT", "b"}}, "NOT=", 1},
        {"ITM", {{"NOT", "b"}}, "NOT=*", 0},
        {"ITM", {{"CAL", "b"}}, "NOT=*", 1},
        {"BIB", {{"100$a", "x"}}, "100$d=*", 1},
        {"BIB", {{"100$a", "x"}}, "100$d=", 0},
        // Ranges (bounds included, relation not used) and relations.
        {"ITM", {{"CAL", "b"}}, "CAL=a < c", 0},
        {"ITM", {{"CAL", "d"}}, "CAL=a < c", 1},
        {"ITM", {{"CAL", "c"}}, "CAL=a < c", 0},
        {"ITM", {{"CAL", "a"}}, "CAL>a < c", 0},
        {"ITM", {{"CAL", "b"}}, "CAL<m", 0},
        {"ITM", {{"CAL", "b"}}, "CAL>m", 1},
        {"ITM", {{"CAL", "m"}}, "CAL<=m", 0},
        {"ITM", {{"CAL", "m"}}, "CAL>=m", 0},
        {"ITM", {{"CAL", "m"}}, "CAL>m", 1},
        // AND, OR and NOT: a false AND-term rejects whatever follows.
        {"ITM", {{"CAL", "b"}, {"ENU", "y"}, {"SUB", "MAIN"}}, "CAL=b AND ENU=x OR SUB=main", 1},
        {"ITM", {{"CAL", "b"}, {"SUB", "MAIN"}}, "CAL=x OR SUB=main", 0},
        {"ITM", {{"CAL", "b"}, {"SUB", "MAIN"}}, "CAL=x AND SUB=main", 1},
        {"ITM", {{"CAL", "b"}, {"SUB", "MAIN"}}, "CAL=b NOT SUB=main", 1},
        {"ITM", {{"CAL", "b"}, {"SUB", "MAIN"}}, "CAL=b NOT SUB=west", 0},
        // A number field compares its bytes: no word boundary, letter case counts.
        {"ITM", {{"PRC", "12 x"}}, "PRC=12", 1},
        {"ITM", {{"PRC", "12"}}, "PRC=12", 0},
        {"ITM", {{"PRC", "12"}}, "PRC>11", 0},
        // A tag the dictionary does not know compares as text.
        {"ITM", {{"ZZZ", "Paris Texas"}}, "ZZZ=paris", 0},
        {"ITM", {{"CAL", "b"}}, "CAL x", NRM_E_SYNTAX},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.filter + std::string(" on ") + row.fields[0].second);
        Record rec{};
        REC_Init(&rec, 1000, REC_EXTERNAL);
        std::vector<std::string> seen;
        for (auto &[ref, value] : row.fields) {
            std::string tag = std::string(ref).substr(0, 3);
            bool again = std::find(seen.begin(), seen.end(), tag) != seen.end();
            seen.push_back(tag);
            ASSERT_EQ(again && std::strchr(ref, '$') ? RCS_Put(&rec, ref, value)
                                                     : RCS_Add(&rec, ref, value),
                      0);
        }
        EXPECT_EQ(FND_RecFilter(lib.appl(row.file), row.filter, &rec), row.result);
        REC_Free(&rec);
    }
    Record rec{};
    REC_Init(&rec, 100, REC_EXTERNAL);
    EXPECT_EQ(FND_RecFilter(nullptr, "CAL=b", &rec), FND_E_ARGUMENT);
    EXPECT_EQ(FND_RecFilter(lib.appl("ITM"), nullptr, &rec), FND_E_ARGUMENT);
    EXPECT_EQ(FND_RecFilter(lib.appl("ITM"), "CAL=b", nullptr), FND_E_ARGUMENT);
    // The kept arrays are released and come back on the next use.
    EXPECT_EQ(FND_Free(7), 7);
    EXPECT_EQ(FND_RecFilter(lib.appl("ITM"), "CAL=", &rec), 0);
    REC_Free(&rec);
}

} // namespace
