// Sorting of result sets and id lists by sort formats over a generated library on the demo
// dictionaries, and the generic table sort. Sort keys name the demo's numbered sort formats
// (001 AUTHOR-TITLE and 002 YEAR of BIB, 003 VOLUME of ITM); the tests add 009, the YEAR
// procedure offered to the item file, where it always yields an empty text.
#include <gtest/gtest.h>

#include <map>

#include "server/foundation/dat.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/records/tests/ret_pool.h"

namespace {

using namespace retpool;
using Ids = std::vector<int32_t>;

time_t g_now = 1700000000;
time_t ticking() {
    return g_now += 60;
}

class Sorting : public testing::Test {
protected:
    static Library lib;
    static std::deque<ApplDictFormat> forms;
    static ApplDictFormat *oldHead;

    static void numbered(const char *demoName, const char *fileOfDemo, const char *number,
                         const char *file) {
        COMM.current_file = lib.appl(fileOfDemo);
        ApplDictFormat *demo =
            GEN_ADFormat(COMM.appl_dict.formats, AD_FORM_SORT, demoName, "L", fileOfDemo);
        ASSERT_NE(demo, nullptr) << demoName;
        forms.push_back(*demo);
        ApplDictFormat &f = forms.back();
        f.name = const_cast<char *>(number);
        f.file = const_cast<char *>(file);
        f.next = COMM.appl_dict.formats;
        COMM.appl_dict.formats = &f;
    }

    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("SR", KV_SOURCE_DIR), "");
        ASSERT_EQ(lib.generate(300, 11), "");
        oldHead = COMM.appl_dict.formats;
        numbered("YEAR", "BIB", "009", "ITM");
    }
    static void TearDownTestSuite() {
        COMM.appl_dict.formats = oldHead;
        COMM.current_file = nullptr;
        lib.close();
    }
    void SetUp() override { COMM.current_file = lib.appl("BIB"); }

    // Every stored bibliographic id, descending.
    Ids allBibs() {
        Ids v;
        for (const Bib &b : lib.bibs)
            v.push_back(b.id);
        std::sort(v.begin(), v.end(), std::greater<int32_t>());
        return v;
    }
    const Bib &bib(int32_t id) {
        for (const Bib &b : lib.bibs)
            if (b.id == id) return b;
        return lib.bibs.front();
    }
    static IdList list(const Ids &v) {
        IdList l{};
        LST_Alloc(&l, static_cast<int32_t>(v.size()));
        for (int32_t id : v)
            LST_Put(&l, id);
        return l;
    }
    static Ids ids(const IdList &l) { return Ids(l.ids, l.ids + l.count); }
    Ids sortedBy(const Ids &in, std::vector<uint16_t> keys, char dir, int *rc) {
        keys.push_back(0);
        IdList l = list(in);
        *rc = SRT_List(&l, keys.data(), dir);
        Ids out = ids(l);
        LST_Free(&l);
        return out;
    }
};

Library Sorting::lib;
std::deque<ApplDictFormat> Sorting::forms;
ApplDictFormat *Sorting::oldHead = nullptr;

// The demo key of AUTHOR-TITLE: author in 30 places, then the title, cut to the sort term's
// 60 characters; the generator's names and titles are plain upper-case-foldable ASCII.
std::string authorTitle(const Bib &b) {
    std::string a = b.author.substr(0, 30);
    a.resize(30, ' ');
    return (a + b.title).substr(0, 60);
}

TEST_F(Sorting, SetsFollowTheDemoFormatsAndEqualKeysKeepTheirOrder) {
    Ids in = allBibs();
    ResultSet set;
    ASSERT_EQ(SET_Init(&set, "SR", 1, 0), 0);
    for (int32_t id : in)
        LST_Put(&set.ids, id);
    const uint16_t keys[] = {1, 0, 7};
    COMM.current_file = lib.appl("ITM"); // switched to the set's file and back
    ASSERT_EQ(SRT_Set(&set, keys, 'A'), 0);
    EXPECT_EQ(COMM.current_file, lib.appl("ITM"));
    EXPECT_EQ(set.sortDirection, 'A');
    EXPECT_EQ(set.sortKeys[0], 1);
    EXPECT_EQ(set.sortKeys[1], 0);
    Ids got = ids(set.ids);
    ASSERT_EQ(got.size(), in.size());
    int ties = 0;
    for (size_t i = 1; i < got.size(); ++i) {
        std::string a = authorTitle(bib(got[i - 1])), b = authorTitle(bib(got[i]));
        ASSERT_LE(a, b) << i;
        if (a == b) {
            ++ties;
            EXPECT_GT(got[i - 1], got[i]) << "input order of equal keys lost at " << i;
        }
    }
    EXPECT_GT(ties, 0) << "the fixture should hold equal keys";
    SET_Free(&set);
    COMM.current_file = lib.appl("BIB");

    // Years descending; equal years keep the input order.
    int rc = 0;
    got = sortedBy(in, {2}, 'D', &rc);
    ASSERT_EQ(rc, 0);
    for (size_t i = 1; i < got.size(); ++i) {
        ASSERT_GE(bib(got[i - 1]).year, bib(got[i]).year);
        if (bib(got[i - 1]).year == bib(got[i]).year) {
            EXPECT_GT(got[i - 1], got[i]);
        }
    }
    // Any letter but 'D' sorts ascending.
    Ids asc = sortedBy(in, {2}, 'A', &rc);
    EXPECT_EQ(sortedBy(in, {2}, 'x', &rc), asc);
    EXPECT_EQ(sortedBy(in, {2}, ' ', &rc), asc);
    EXPECT_LE(bib(asc.front()).year, bib(asc.back()).year);
}

TEST_F(Sorting, EmptyKeysLongKeysAndItems) {
    COMM.current_file = lib.appl("ITM");
    Ids in;
    for (const Item &it : lib.items)
        in.push_back(it.id);
    std::sort(in.begin(), in.end(), std::greater<int32_t>());
    int rc = 0;
    Ids byVolume = sortedBy(in, {3}, 'A', &rc);
    ASSERT_EQ(rc, 0);
    std::map<int32_t, std::string> enu;
    for (const Item &it : lib.items)
        enu[it.id] = upper(it.enu);
    for (size_t i = 1; i < byVolume.size(); ++i)
        ASSERT_LE(enu[byVolume[i - 1]], enu[byVolume[i]]);
    // Key 9 is empty for every item: the key starts with key 3's text.
    EXPECT_EQ(sortedBy(in, {9, 3}, 'A', &rc), byVolume);
    EXPECT_EQ(rc, 0);

    // Without a sort term the format texts are used as they come; three 120-character keys
    // overflow the 252 bytes and are cut, and every id is still there.
    COMM.current_file = lib.appl("BIB");
    DataDictTerm *rule = COMM.data_dict.sort_term;
    COMM.data_dict.sort_term = nullptr;
    Ids bibs = allBibs();
    Ids one = sortedBy(bibs, {1}, 'A', &rc);
    ASSERT_EQ(rc, 0);
    Ids three = sortedBy(bibs, {1, 1, 1}, 'A', &rc);
    COMM.data_dict.sort_term = rule;
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(three, one);
    Ids back = three;
    std::sort(back.begin(), back.end(), std::greater<int32_t>());
    EXPECT_EQ(back, bibs);
}

TEST_F(Sorting, FailuresLeaveTheListAlone) {
    Ids in = allBibs();
    int32_t never = 0;
    for (int id : lib.bibIds)
        if (id % 97 == 0) never = id;
    ASSERT_NE(never, 0);
    struct Row {
        const char *what;
        Ids ids;
        std::vector<uint16_t> keys;
        int rc;
    } rows[] = {
        {"no ids", {}, {1}, 0},
        {"missing format", in, {1, 77}, SRT_E_FORMAT},
        {"missing record", {in[0], never, in[1]}, {1}, SRT_E_RECORD},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        int rc = 1;
        EXPECT_EQ(sortedBy(row.ids, row.keys, 'A', &rc), row.ids);
        EXPECT_EQ(rc, row.rc);
    }
    // The time limit.
    DAT_SetClock(ticking);
    RET_SetTimeout(5, 0);
    int rc = 0;
    EXPECT_EQ(sortedBy(in, {2}, 'A', &rc), in);
    EXPECT_EQ(rc, SRT_E_TIMEOUT);
    RET_SetTimeout(0, 0);
    DAT_SetClock(nullptr);

    // No current pool or file: nothing to do.
    COMM.current_file = nullptr;
    EXPECT_EQ(sortedBy(in, {1}, 'A', &rc), in);
    EXPECT_EQ(rc, 0);
    COMM.current_file = lib.appl("BIB");

    // A set of an unknown pool is left alone; a failed sort stores the direction only.
    ResultSet set;
    SET_Init(&set, "XY", 1, 0);
    LST_Put(&set.ids, 5);
    const uint16_t keys[] = {2, 0};
    EXPECT_EQ(SRT_Set(&set, keys, 'D'), 0);
    EXPECT_EQ(set.sortDirection, '\0');
    SET_Free(&set);
    SET_Init(&set, "SR", 1, 0);
    LST_Put(&set.ids, in[0]);
    LST_Put(&set.ids, in[1]);
    const uint16_t bad[] = {77, 0};
    EXPECT_EQ(SRT_Set(&set, bad, 'D'), SRT_E_FORMAT);
    EXPECT_EQ(set.sortDirection, 'D');
    EXPECT_EQ(set.sortKeys[0], 0);
    EXPECT_EQ(ids(set.ids), (Ids{in[0], in[1]}));
    SET_Free(&set);
}

TEST_F(Sorting, SortDescription) {
    ResultSet set;
    SET_Init(&set, "SR", 1, 0);
    DataBuffer out{};
    MEM_DataInit(&out, 100);
    set.sortKeys[0] = 1;
    set.sortKeys[1] = 2;
    set.sortKeys[2] = 0;
    set.sortDirection = 'D';
    // The demo has no display format SORTINFO.
    EXPECT_EQ(SRT_Text(&set, &out), SRT_E_INFO);

    // A SORTINFO of the bibliographic file showing SC1, SC2 and DIR, one per line; the
    // numbered sort formats get text keys (without a GUI text the key itself is shown).
    DataDictTag sc1{}, sc2{}, dir{};
    std::strcpy(sc1.tag, "SC1");
    std::strcpy(sc2.tag, "SC2");
    std::strcpy(dir.tag, "DIR");
    EditNode nodes[3]{};
    DataDictTag *tags[3] = {&sc1, &sc2, &dir};
    for (int i = 0; i < 3; ++i) {
        tags[i]->max_occurrences = 1;
        tags[i]->type = DD_TYPE_CHAR;
        nodes[i].field.tag_entry = tags[i];
        nodes[i].after = const_cast<char *>("|");
        nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
    }
    ApplDictFormat info = *GEN_ADFormat(COMM.appl_dict.formats, AD_FORM_DISPLAY, "FULL",
                                        COMM.current_pool->name, "BIB");
    info.name = const_cast<char *>("SORTINFO");
    info.tags = nodes;
    info.columns = nullptr;
    info.next = COMM.appl_dict.formats;
    COMM.appl_dict.formats = &info;
    ApplDictFormat *f1 = GEN_ADFormat(COMM.appl_dict.formats, AD_FORM_SORT, "001", "L", "BIB");
    ApplDictFormat *f2 = GEN_ADFormat(COMM.appl_dict.formats, AD_FORM_SORT, "002", "L", "BIB");
    ASSERT_NE(f1, nullptr);
    ASSERT_NE(f2, nullptr);
    char *l1 = f1->long_name, *l2 = f2->long_name;
    f1->long_name = const_cast<char *>("KEY_AUTHOR_TITLE");
    f2->long_name = const_cast<char *>("KEY_YEAR");

    COMM.current_file = lib.appl("ITM");
    ASSERT_EQ(SRT_Text(&set, &out), 0);
    EXPECT_EQ(COMM.current_file, lib.appl("ITM"));
    ASSERT_GT(out.length, 0u);
    EXPECT_EQ(out.data[out.length - 1], '\0');
    std::string text(out.data, out.length - 1);
    EXPECT_NE(text.find("KEY_AUTHOR_TITLE"), std::string::npos) << text;
    EXPECT_NE(text.find("KEY_YEAR"), std::string::npos) << text;
    EXPECT_NE(text.find('D'), std::string::npos) << text;
    // Without a text key nothing is shown, not even the direction.
    f2->long_name = nullptr;
    f1->long_name = nullptr;
    MEM_DataClear(&out);
    ASSERT_EQ(SRT_Text(&set, &out), 0);
    EXPECT_EQ(std::string(out.data, out.length), std::string(1, '\0'));
    f1->long_name = l1;
    f2->long_name = l2;
    COMM.appl_dict.formats = info.next;

    set.sortKeys[0] = 77;
    EXPECT_EQ(SRT_Text(&set, &out), SRT_E_FORMAT);
    std::strcpy(set.pool, "XY");
    EXPECT_LT(SRT_Text(&set, &out), 0);
    EXPECT_EQ(COMM.current_file, lib.appl("ITM"));
    MEM_DataFree(&out);
    SET_Free(&set);
}

// Entries of 6 bytes: a 2-byte key at offset 1, a tag byte at 0 and 3 bytes of payload.
TEST(SortTable, OrdersByTheKeyBytes) {
    struct Row {
        int direction, method;
        std::vector<std::string> in, out; // "tKKppp"
    } rows[] = {
        {1, 2, {"a50xyz", "b20xyz", "c90xyz", "d10xyz"}, {"d10xyz", "b20xyz", "a50xyz", "c90xyz"}},
        {0, 0, {"a50xyz", "b20xyz", "c90xyz", "d10xyz"}, {"c90xyz", "a50xyz", "b20xyz", "d10xyz"}},
        // The bubble sort keeps equal keys in their order both ways.
        {1, 1, {"a50...", "b10...", "c50...", "d10..."}, {"b10...", "d10...", "a50...", "c50..."}},
        {0, 1, {"a50...", "b10...", "c50...", "d10..."}, {"a50...", "c50...", "b10...", "d10..."}},
        // Unsigned bytes: 0xFF above 'z'.
        {1, 2, {"a\xff\xff...", "bzz..."}, {"bzz...", "a\xff\xff..."}},
        {1, 2, {}, {}},
    };
    for (const Row &row : rows) {
        std::string t;
        for (const std::string &e : row.in)
            t += e;
        ASSERT_EQ(SRT_Table(t.data(), static_cast<uint32_t>(row.in.size()), 6, 1, 2, row.direction,
                            row.method),
                  0);
        std::string want;
        for (const std::string &e : row.out)
            want += e;
        EXPECT_EQ(t, want) << row.direction << " " << row.method;
    }
    char t[13] = "a2xxxxb1xxxx";
    EXPECT_EQ(SRT_Table(nullptr, 2, 6, 1, 1, 1, 2), SRT_E_ARGUMENT);
    EXPECT_EQ(SRT_Table(t, 2, 6, 1, 1, 2, 2), SRT_E_ARGUMENT);
    EXPECT_EQ(SRT_Table(t, 2, 6, 1, 1, 1, 3), SRT_E_ARGUMENT);
    EXPECT_EQ(SRT_Table(t, 2, 0, 1, 1, 1, 2), 0);
    EXPECT_EQ(SRT_Table(t, 2, 6, 1, 1, 1, 2), 0);
    EXPECT_STREQ(t, "b1xxxxa2xxxx");
}

} // namespace
