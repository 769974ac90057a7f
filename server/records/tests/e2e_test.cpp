// The record layer end to end on the demo library: records stored through the record store
// with their index and link entries, found again by parsed queries, listed by scanning,
// changed and removed, and shown in the demo's full display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "server/dictionary/usr.h"
#include "server/records/display_formats.h"
#include "server/records/query_parser.h"
#include "server/records/rec_store.h"
#include "server/records/retrieval.h"
#include "server/records/scan_lists.h"
#include "server/records/tests/demo_lib.h"
#include "server/records/browse_file.h"

namespace {

using demolib::DemoLib;
using demolib::Fields;

const std::vector<std::string> kWords = {"river",  "stone", "garden", "night",
                                         "winter", "ocean", "house",  "light"};
const std::vector<std::string> kNames = {"Smith", "Jones", "Miller, Ann", "Brown", "Stone"};

std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string id9(uint32_t id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09u", id);
    return t;
}

// What the demo should find: one entry per stored title.
struct Bib {
    uint32_t id = 0;
    std::string title, author, isbn;
    int year = 0;
    std::set<std::string> words; // folded words of the title
    std::vector<std::string> barcodes;
};

std::set<std::string> wordsOf(const std::string &title) {
    std::set<std::string> w;
    std::string cur;
    for (char c : title + " ") {
        if (c == ' ' || c == ',' || c == '-') {
            if (!cur.empty()) w.insert(upper(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return w;
}

class EndToEnd : public DemoLib {
protected:
    std::vector<Bib> bibs_;

    void SetUp() override {
        DemoLib::SetUp();
        if (HasFatalFailure()) return;
        USR_SetSystemUser();
        ASSERT_EQ(TMP_OpenIndex(), 0);
        // 32 titles of two words (some with a comma or a hyphen), four of them twice; the
        // first ten with one holding and two items each.
        for (int i = 0; i < 32; ++i) {
            Bib b;
            int k = i < 28 ? i : i - 28;
            std::string w1 = kWords[k % 8], w2 = kWords[(k / 8 + 3) % 8];
            w1[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w1[0])));
            b.title = k % 5 == 0   ? w1 + " " + w2 + ", a tale"
                      : k % 7 == 3 ? w1 + "-" + w2
                                   : w1 + " " + w2;
            b.words = wordsOf(b.title);
            b.author = kNames[i % 5];
            b.year = 1990 + i;
            b.isbn = "9780000000" + std::to_string(100 + i);
            b.id = insert(1, {{"245/10$a", b.title.c_str()},
                              {"100/1_$a", b.author.c_str()},
                              {"264$c", std::to_string(b.year).c_str()},
                              {"020$a", b.isbn.c_str()}});
            ASSERT_GT(b.id, 0u) << i;
            bibs_.push_back(b);
        }
        for (int i = 0; i < 10; ++i) {
            Bib &b = bibs_[i];
            std::string call = "QA " + std::to_string(100 + i);
            uint32_t hol =
                insert(2, {{"004", id9(b.id).c_str()}, {"852$b", "MAIN"}, {"852$h", call.c_str()}});
            ASSERT_GT(hol, 0u) << i;
            for (int j = 0; j < 2; ++j) {
                char bar[16];
                std::snprintf(bar, sizeof bar, "B%03d%d", i, j);
                b.barcodes.push_back(bar);
                ASSERT_GT(insert(3, {{"BAR", bar},
                                     {"BIB", id9(b.id).c_str()},
                                     {"HOL", id9(hol).c_str()},
                                     {"SUB", "MAIN"}}),
                          0u);
            }
        }
    }
    void TearDown() override {
        TMP_CloseIndex();
        DemoLib::TearDown();
    }

    // Builds an external record of storage file n and stores it through the record store;
    // its new id, or 0.
    uint32_t insert(int n, const Fields &v, uint32_t id = 0) {
        Record r{};
        EXPECT_EQ(REC_Init(&r, 8000, REC_EXTERNAL), 0);
        r.id = id;
        for (auto &[ref, value] : v)
            EXPECT_EQ(RCS_Add(&r, ref, value), 0) << ref;
        int rc = REC_Insert(pool_, GEN_DDFile(pool_->files, uint16_t(n)), &r);
        EXPECT_EQ(rc, 0) << "file " << n;
        uint32_t got = rc == 0 ? r.id : 0;
        REC_Free(&r);
        return got;
    }

    // The ids that the query finds in the application file, ascending.
    std::vector<uint32_t> find(const char *file, const std::string &text) {
        useFile(file);
        std::vector<QueryNode> nodes(COMM.max_aspects);
        std::vector<QueryTerm> terms(COMM.max_aspects);
        std::vector<int32_t> sets(COMM.max_aspects);
        int r = NRM_Request('R', text.c_str(), nodes.data(), terms.data(), sets.data());
        IdList result{};
        if (r == 0)
            r = RET_Execute(COMM.current_pool, COMM.current_file, nodes.data(), &result, nullptr);
        EXPECT_EQ(r, 0) << text;
        std::vector<uint32_t> ids(result.ids, result.ids + result.count);
        LST_Free(&result);
        std::sort(ids.begin(), ids.end());
        useFile("BIB");
        return ids;
    }
    template <class P> std::vector<uint32_t> expected(P pick) const {
        std::vector<uint32_t> ids;
        for (const Bib &b : bibs_)
            if (b.id != 0 && pick(b)) ids.push_back(b.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<uint32_t> withWord(const std::string &w) const {
        return expected([&](const Bib &b) { return b.words.count(upper(w)) > 0; });
    }

    // Term lines of a scan list of code from the start text: folded term -> count.
    std::map<std::string, int> scan(const char *code, const char *start) {
        std::vector<ApplDictColumn> columns(2);
        columns[0] = ApplDictColumn{};
        columns[0].width = 10;
        columns[0].head = const_cast<char *>("COUNT");
        columns[0].next = &columns[1];
        columns[1] = ApplDictColumn{};
        columns[1].width = 100;
        columns[1].head = const_cast<char *>("TERM");
        ApplDictFormat format{};
        format.columns = columns.data();
        format.column_count = 2;
        format.kind = AD_FORM_TABLE;
        format.name = const_cast<char *>("E2ESCAN");
        format.head = 'N';
        format.next = COMM.appl_dict.formats;
        COMM.appl_dict.formats = &format;
        char c[4];
        std::snprintf(c, sizeof c, "%s", code);
        int32_t before = 0, next = -1, lines = 100;
        DataBuffer out{};
        EXPECT_EQ(
            SCN_ListSearch(COMM.current_file, c, start, 0, &before, &next, "E2ESCAN", &out, &lines),
            0);
        COMM.appl_dict.formats = format.next;
        EXPECT_EQ(next, 0); // the whole index fits
        std::map<std::string, int> terms;
        std::string all = str(out);
        for (size_t pos = 0; pos + 8 <= all.size() && all[pos] != '\0';) {
            size_t len = std::stoul(all.substr(pos, 4));
            std::string line = all.substr(pos, len);
            std::vector<std::string> v;
            for (size_t at = 8; v.size() < 2 && at + 13 <= line.size();) {
                size_t n = std::stoul(line.substr(at, 4));
                v.push_back(line.substr(at + 13, n - 13));
                at += n;
            }
            if (v.size() == 2) terms[v[1]] = std::stoi(v[0]);
            pos += len;
        }
        MEM_DataFree(&out);
        return terms;
    }
    // Browse entry and count of one term (0, 0 when the index does not hold it).
    std::pair<int32_t, int32_t> term(const char *code, const std::string &text) {
        int32_t entry = -1, count = -1;
        EXPECT_EQ(SCN_GetIndex(COMM.current_file, code, text.c_str(), &entry, &count), 0);
        return {entry, count};
    }
    std::string full(uint32_t id) {
        DataBuffer out{};
        int count = 0;
        EXPECT_EQ(FRM_Record(id, "FULL", &out, &count), 0);
        std::string s = str(out);
        MEM_DataFree(&out);
        return s;
    }
};

TEST_F(EndToEnd, StoredRecordsAreFoundByEveryKindOfIndex) {
    // Title words, also those behind a comma or a hyphen, and in any case.
    for (const char *w : {"river", "STONE", "Garden", "night", "tale", "ocean", "house"}) {
        std::vector<uint32_t> want = withWord(w);
        ASSERT_FALSE(want.empty()) << w;
        EXPECT_EQ(find("BIB", std::string("WTI=") + w), want) << w;
    }
    // Two words of one value: both must be there.
    EXPECT_EQ(find("BIB", "WTI=river night"), expected([](const Bib &b) {
                  return b.words.count("RIVER") && b.words.count("NIGHT");
              }));
    EXPECT_EQ(find("BIB", "WTI=river AND WTI=winter"), expected([](const Bib &b) {
                  return b.words.count("RIVER") && b.words.count("WINTER");
              }));
    EXPECT_TRUE(find("BIB", "WTI=nowhere").empty());
    // Headings: the whole name is one term.
    EXPECT_EQ(find("BIB", "AUT=smith"), expected([](const Bib &b) { return b.author == "Smith"; }));
    EXPECT_EQ(find("BIB", "AUT=Miller, Ann"),
              expected([](const Bib &b) { return b.author == "Miller, Ann"; }));
    EXPECT_TRUE(find("BIB", "AUT=Miller").empty());
    // Quotes delimit a value: the quoted name finds what the bare one finds.
    EXPECT_EQ(find("BIB", "AUT=\"Miller, Ann\""), find("BIB", "AUT=Miller, Ann"));
    EXPECT_FALSE(find("BIB", "AUT=\"Miller, Ann\"").empty());
    EXPECT_EQ(find("BIB", "WTI=\"river night\""), find("BIB", "WTI=river night"));
    // A standard number behind the index's key prefix.
    EXPECT_EQ(find("BIB", "ISB=" + bibs_[7].isbn), std::vector<uint32_t>{bibs_[7].id});
    // Years: right-aligned numbers, ranges and open ends.
    EXPECT_EQ(find("BIB", "YEA=1995 < 1999"),
              expected([](const Bib &b) { return b.year >= 1995 && b.year <= 1999; }));
    EXPECT_EQ(find("BIB", "YEA>2015"), expected([](const Bib &b) { return b.year > 2015; }));
    EXPECT_EQ(find("BIB", "YEA=2000"), expected([](const Bib &b) { return b.year == 2000; }));
    EXPECT_EQ(find("BIB", "WTI=stone AND YEA<2000"),
              expected([](const Bib &b) { return b.words.count("STONE") && b.year < 2000; }));
    // The items' title words reach the titles through the items' link.
    std::vector<uint32_t> items = find("ITM", "WTI=river");
    size_t want = 0;
    for (const Bib &b : bibs_)
        if (b.words.count("RIVER")) want += b.barcodes.size();
    EXPECT_EQ(items.size(), want);
}

TEST_F(EndToEnd, ScanListsTheTermsWithTheirCounts) {
    // Whole titles, in key order, each with the number of its records.
    std::map<std::string, int> want;
    for (const Bib &b : bibs_)
        ++want[upper(b.title)];
    EXPECT_EQ(scan("TIT", "A"), want);
    std::map<std::string, int> names;
    for (const Bib &b : bibs_)
        ++names[upper(b.author)];
    EXPECT_EQ(scan("AUT", "A"), names);
    // A single term: its browse entry and count; an absent term has none.
    auto [entry, count] = term("AUT", "Miller, Ann");
    EXPECT_GT(entry, 0);
    EXPECT_EQ(count, names["MILLER, ANN"]);
    // The query text of the picked entry (the term in quotes) finds the counted records.
    IdList picked{};
    ASSERT_EQ(LST_Alloc(&picked, 1), 0);
    ASSERT_EQ(LST_Put(&picked, entry), 0);
    DataBuffer q{};
    ASSERT_EQ(SCN_Query(&picked, &q), 0);
    std::string query = str(q);
    MEM_DataFree(&q);
    LST_Free(&picked);
    EXPECT_EQ(query, "AUT=\"MILLER, ANN\"");
    EXPECT_EQ(find("BIB", query.c_str()).size(), static_cast<size_t>(count));
    auto [e2, c2] = term("TIT", bibs_[0].title);
    EXPECT_GT(e2, 0);
    EXPECT_EQ(c2, 2); // the first title is stored twice
    EXPECT_EQ(term("AUT", "Nobody"), std::make_pair(0, 0));
}

TEST_F(EndToEnd, UpdateAndDeleteChangeWhatIsFound) {
    // A new title for the second record: its old words no longer find it, its new ones do.
    Bib &b = bibs_[1];
    Record r{};
    ASSERT_EQ(REC_Init(&r, 8000, REC_EXTERNAL), 0);
    r.id = b.id;
    b.title = "Quiet harbour";
    b.words = wordsOf(b.title);
    const std::string year = std::to_string(b.year);
    for (auto &[ref, value] : Fields{{"245/10$a", b.title.c_str()},
                                     {"100/1_$a", b.author.c_str()},
                                     {"264$c", year.c_str()},
                                     {"020$a", b.isbn.c_str()}})
        ASSERT_EQ(RCS_Add(&r, ref, value), 0);
    ASSERT_EQ(REC_Update(pool_, COMM.current_file->dd_file, &r, nullptr), 0);
    REC_Free(&r);
    EXPECT_EQ(find("BIB", "WTI=harbour"), std::vector<uint32_t>{b.id});
    for (const char *w : {"stone", "ocean"})
        EXPECT_EQ(find("BIB", std::string("WTI=") + w), withWord(w)) << w;
    EXPECT_EQ(term("TIT", "Quiet harbour").second, 1);

    // The last title goes: no query and no scan finds it any more.
    Bib &last = bibs_.back();
    Record gone{};
    ASSERT_EQ(
        REC_Read(pool_, COMM.current_file->dd_file, last.id, &gone, REC_MaxRecLen(), REC_EXTERNAL),
        0);
    ASSERT_EQ(REC_Delete(pool_, COMM.current_file->dd_file, &gone), 0);
    REC_Free(&gone);
    const std::string author = last.author;
    const int lastYear = last.year;
    const uint32_t lastId = last.id;
    last.id = 0;
    EXPECT_EQ(find("BIB", "YEA=" + std::to_string(lastYear)), std::vector<uint32_t>{});
    EXPECT_EQ(find("BIB", "AUT=" + author),
              expected([&](const Bib &x) { return x.author == author; }));
    std::map<std::string, int> names;
    for (const Bib &x : bibs_)
        if (x.id != 0) ++names[upper(x.author)];
    EXPECT_EQ(term("AUT", author).second, names[upper(author)]);
    EXPECT_EQ(full(lastId), ""); // a record that is not there has no lines
}

TEST_F(EndToEnd, FullDisplayShowsTheTitleAndItsItems) {
    // The first title: its own fields and, through the link lists, the lines of its items
    // (two items, within the display's LIMIT of 40).
    std::string s = full(bibs_[0].id);
    EXPECT_NE(s.find(bibs_[0].title), std::string::npos) << s;
    EXPECT_NE(s.find(bibs_[0].author), std::string::npos) << s;
    for (const std::string &bar : bibs_[0].barcodes)
        EXPECT_NE(s.find(bar), std::string::npos) << bar << "\n" << s;
    // A title without items shows no item lines.
    std::string other = full(bibs_[20].id);
    EXPECT_NE(other.find(bibs_[20].title), std::string::npos) << other;
    EXPECT_EQ(other.find("B00"), std::string::npos) << other;
}

} // namespace
