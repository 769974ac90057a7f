// Scan lists on the generated library: windows around a start term, paging entries, counts,
// plain lines, single terms and query texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "server/foundation/par.h"
#include "server/records/query_parser.h"
#include "server/records/scan_lists.h"
#include "server/records/sorting.h"
#include "server/records/tests/ret_pool.h"
#include "server/records/browse_file.h"

namespace {

using retpool::Library;

class Scan : public testing::Test {
protected:
    static Library lib;
    static ParamSet params;
    static std::map<std::string, int> counts; // name term -> records
    static std::vector<std::string> terms;    // in key order
    ApplDictFormat format_{};
    std::vector<ApplDictColumn> columns_;

    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("SC", KV_SOURCE_DIR), "");
        ASSERT_EQ(lib.generate(300, 11), "");
        std::string cfg = lib.dir + "/test.cfg";
        std::ofstream(cfg) << "(Files)\nTempIndex=" << lib.dir << "/scan.tmp\n";
        params = PAR_ReadFile(cfg.c_str(), 0);
        COMM.config_set = params;
        ASSERT_EQ(TMP_OpenIndex(), 0);
        for (const retpool::Bib &b : lib.bibs) {
            std::set<std::string> names = {b.author};
            if (!b.coauthor.empty()) names.insert(b.coauthor);
            for (const std::string &n : names)
                ++counts[n];
        }
        for (auto &[t, n] : counts)
            terms.push_back(t);
    }
    static void TearDownTestSuite() {
        TMP_CloseIndex();
        PAR_FreeMem(params);
        COMM.config_set = 0;
        lib.close();
    }
    void SetUp() override {
        COMM.current_file = lib.appl("BIB");
        columns_.resize(3);
        uint16_t widths[] = {10, 80, 10};
        for (size_t i = 0; i < 3; ++i) {
            columns_[i] = ApplDictColumn{};
            columns_[i].width = widths[i];
            columns_[i].head = const_cast<char *>(i == 0 ? "COUNT" : i == 1 ? "TERM" : "");
            if (i + 1 < 3) columns_[i].next = &columns_[i + 1];
        }
        format_.columns = columns_.data();
        format_.column_count = 3;
        format_.kind = AD_FORM_TABLE;
        format_.name = const_cast<char *>("SCANTEST");
        format_.head = ' ';
        format_.next = COMM.appl_dict.formats;
        COMM.appl_dict.formats = &format_;
    }
    void TearDown() override {
        COMM.appl_dict.formats = format_.next;
        COMM.max_scan_cnt = CTX_MAX_SCAN_CNT;
    }

    static std::string termOf(int32_t entry) {
        if (entry == 0) return "-";
        DataBuffer t{0, 0, nullptr};
        std::string s =
            TMP_GetIndex(&t, nullptr, nullptr, entry) == 0 ? std::string(t.data, t.length) : "?";
        MEM_DataFree(&t);
        size_t end = s.find_last_not_of(' ');
        return s.substr(0, end + 1);
    }
    static int index(const std::string &t) {
        for (size_t i = 0; i < terms.size(); ++i)
            if (terms[i] == t) return static_cast<int>(i);
        return -1;
    }
    struct Line {
        std::vector<std::string> values;
        std::string supplement;
    };
    // Splits the list into lines of `segments` segments each (heading included).
    static std::vector<Line> lines(const DataBuffer &out, int segments) {
        std::vector<Line> result;
        std::string all(out.data ? out.data : "", out.length);
        size_t pos = 0;
        while (pos + 8 <= all.size()) {
            size_t len = std::stoul(all.substr(pos, 4));
            std::string line = all.substr(pos, len);
            Line l;
            size_t at = 8;
            for (int i = 0; i < segments && at < line.size(); ++i) {
                size_t n = std::stoul(line.substr(at, 4));
                l.values.push_back(line.substr(at + 13, n - 13));
                at += n;
            }
            l.supplement = line.substr(at);
            result.push_back(l);
            pos += len;
        }
        EXPECT_EQ(pos, all.size());
        return result;
    }
};

Library Scan::lib;
ParamSet Scan::params = 0;
std::map<std::string, int> Scan::counts;
std::vector<std::string> Scan::terms;

TEST_F(Scan, WindowsAroundTheStartTerm) {
    ASSERT_GE(terms.size(), 8u);
    const std::string &t3 = terms[3];
    struct Row {
        const char *what;
        std::string text;
        int32_t before, lines;
        int first, shown; // index of the first term and the number of term lines
        int beforeTerm;   // index of the term before the window, -1 none
        int nextTerm;     // index of the term after the window, -1 none (end of the index)
    } rows[] = {
        {"one before", t3, 1, 4, 2, 3, 1, 5},
        {"before 0 starts at the term", t3, 0, 3, 3, 2, 2, 5},
        {"absent term starts at the next greater", t3.substr(0, t3.size() - 1) + "A", 0, 2, 3, 1, 2,
         4},
        {"start of the index ends where a full window would", terms[0], 2, 5, 0, 2, -1, 2},
        {"no term: from the beginning", "", 0, 3, 0, 2, -1, 2},
        {"last term: next 0", terms.back(), 0, 5, static_cast<int>(terms.size()) - 1, 1,
         static_cast<int>(terms.size()) - 2, -1},
        {"beyond every key: heading only", "ZZZZZZ", 3, 5, 0, 0, -1, -1},
        {"window reaching the end", terms[terms.size() - 3], 0, 10,
         static_cast<int>(terms.size()) - 3, 3, static_cast<int>(terms.size()) - 4, -1},
    };
    for (const Row &r : rows) {
        char code[4] = "AUT";
        int32_t before = r.before, next = -1, n = r.lines;
        DataBuffer out{0, 0, nullptr};
        ASSERT_EQ(SCN_ListSearch(COMM.current_file, code, r.text.c_str(), 0, &before, &next,
                                 "SCANTEST", &out, &n),
                  0)
            << r.what;
        std::vector<Line> ls = lines(out, 3);
        ASSERT_EQ(static_cast<int>(ls.size()), r.shown + 1) << r.what;
        EXPECT_EQ(n, r.shown + 1) << r.what;
        EXPECT_EQ(ls[0].values, (std::vector<std::string>{"COUNT", "TERM", ""})) << r.what;
        EXPECT_EQ(ls[0].supplement, "SCANTEST") << r.what;
        for (int i = 0; i < r.shown; ++i) {
            const std::string &term = terms[static_cast<size_t>(r.first + i)];
            const Line &l = ls[static_cast<size_t>(i + 1)];
            ASSERT_EQ(l.values.size(), 3u) << r.what;
            EXPECT_EQ(l.values[1], term) << r.what;
            char count[16];
            std::snprintf(count, sizeof count, "%07d", counts[term]);
            EXPECT_EQ(l.values[0], count) << r.what << " " << term;
            EXPECT_EQ(l.values[2], "") << r.what;
            ASSERT_EQ(l.supplement.size(), 19u) << r.what;
            EXPECT_EQ(l.supplement.substr(0, 10), "ACC  YNN  ") << r.what;
            EXPECT_EQ(termOf(std::stoi(l.supplement.substr(10))), term) << r.what;
        }
        EXPECT_EQ(termOf(before), r.beforeTerm < 0 ? "-" : terms[static_cast<size_t>(r.beforeTerm)])
            << r.what;
        EXPECT_EQ(termOf(next), r.nextTerm < 0 ? "-" : terms[static_cast<size_t>(r.nextTerm)])
            << r.what;
        MEM_DataFree(&out);
    }
}

TEST_F(Scan, PagingFromEntriesAndPlainLines) {
    char code[4] = "AUT";
    int32_t before = 0, next = 0, n = 3;
    DataBuffer out{0, 0, nullptr};
    ASSERT_EQ(SCN_ListSearch(COMM.current_file, code, terms[0].c_str(), 0, &before, &next,
                             "SCANTEST", &out, &n),
              0);
    // The next page starts from the entry after the last line; the code comes from the entry.
    char fromEntry[4] = "XXX";
    int32_t b2 = 0, n2 = 3, next2 = 0;
    ASSERT_EQ(SCN_ListSearch(COMM.current_file, fromEntry, nullptr, next, &b2, &next2, "SCANTEST",
                             &out, &n2),
              0);
    EXPECT_STREQ(fromEntry, "AUT");
    std::vector<Line> ls = lines(out, 3);
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_EQ(ls[1].values[1], terms[2]);
    EXPECT_EQ(termOf(b2), terms[1]);

    // Plain lines: "%04d" of length + 4 and the text; lines counts terms only.
    int32_t b3 = 0, n3 = 2, next3 = 0;
    ASSERT_EQ(SCN_ListExtern(COMM.current_file, code, terms[1].c_str(), 0, &b3, &next3, &out, &n3),
              0);
    char expected[256];
    std::snprintf(expected, sizeof expected, "%04zu%s%04zu%s", terms[1].size() + 4,
                  terms[1].c_str(), terms[2].size() + 4, terms[2].c_str());
    EXPECT_EQ(std::string(out.data, out.length), expected);
    EXPECT_EQ(n3, 2);
    EXPECT_EQ(termOf(next3), terms[3]);

    // A format with HEAD=N: no heading, lines counts term lines only.
    format_.head = 'N';
    int32_t b4 = 0, n4 = 2, next4 = 0;
    ASSERT_EQ(SCN_ListSearch(COMM.current_file, code, terms[1].c_str(), 0, &b4, &next4, "SCANTEST",
                             &out, &n4),
              0);
    EXPECT_EQ(lines(out, 3).size(), 2u);
    EXPECT_EQ(n4, 2);

    // A format of one column carries the count only.
    columns_[0].next = nullptr;
    format_.column_count = 1;
    int32_t b5 = 0, n5 = 2, next5 = 0;
    ASSERT_EQ(SCN_ListSearch(COMM.current_file, code, terms[1].c_str(), 0, &b5, &next5, "SCANTEST",
                             &out, &n5),
              0);
    ls = lines(out, 1);
    ASSERT_EQ(ls.size(), 2u);
    char count[16];
    std::snprintf(count, sizeof count, "%07d", counts[terms[1]]);
    EXPECT_EQ(ls[0].values, std::vector<std::string>{count});
    EXPECT_EQ(ls[0].supplement.substr(0, 10), "ACC  YNN  ");
    MEM_DataFree(&out);
}

TEST_F(Scan, CountsAboveTheLimitAndErrors) {
    // The most frequent term exceeds a limit of 1.
    std::string top = terms[0];
    for (auto &[t, c] : counts)
        if (c > counts[top]) top = t;
    ASSERT_GT(counts[top], 1);
    COMM.max_scan_cnt = 1;
    char code[4] = "AUT";
    int32_t before = 0, next = 0, n = 2;
    DataBuffer out{0, 0, nullptr};
    ASSERT_EQ(SCN_ListSearch(COMM.current_file, code, top.c_str(), 0, &before, &next, "SCANTEST",
                             &out, &n),
              0);
    EXPECT_EQ(lines(out, 3)[1].values[0], ">000001");
    COMM.max_scan_cnt = CTX_MAX_SCAN_CNT;

    struct Row {
        const char *what;
        const char *code;
        const char *format;
        ApplDictFile *file;
        int rc;
    } rows[] = {
        {"not a scan index", "WTI", "SCANTEST", COMM.current_file, SCN_E_NO_INDEX},
        {"no such format", "AUT", "NOSUCH", COMM.current_file, SCN_E_NO_FORMAT},
        {"no file", "AUT", "SCANTEST", nullptr, SCN_E_NO_FILE},
    };
    for (const Row &r : rows) {
        char c[4];
        std::strcpy(c, r.code);
        int32_t b = 0, x = 0, l = 5;
        EXPECT_EQ(SCN_ListSearch(r.file, c, "A", 0, &b, &x, r.format, &out, &l), r.rc) << r.what;
    }
    char c[4] = "AUT";
    int32_t b = 0, x = 0, l = 5;
    EXPECT_EQ(SCN_ListSearch(COMM.current_file, c, nullptr, 999999, &b, &x, "SCANTEST", &out, &l),
              SCN_E_ENTRY);
    ApplDictPool *pool = COMM.current_pool;
    COMM.current_pool = nullptr;
    EXPECT_EQ(SCN_ListSearch(COMM.current_file, c, "A", 0, &b, &x, "SCANTEST", &out, &l),
              SCN_E_NO_POOL);
    COMM.current_pool = pool;
    MEM_DataFree(&out);
}

TEST_F(Scan, CodeTextsOfAnInformationTable) {
    ApplDictIndex *aut = GEN_ADIndex(COMM.current_file->indexes, "AUT", 'S');
    ASSERT_NE(aut, nullptr);
    std::string lower = terms[1];
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string longer = terms[2] + "X";
    EditNode second{}, first{};
    first.info = const_cast<char *>(longer.c_str()); // another length: no match
    first.text = const_cast<char *>("WRONG");
    first.next = &second;
    second.info = const_cast<char *>(lower.c_str()); // case ignored
    second.text = const_cast<char *>("NAMEKEY");
    EditNode *saved = aut->tab;
    aut->tab = &first;
    char code[4] = "AUT";
    int32_t before = 0, next = 0, n = 4;
    DataBuffer out{0, 0, nullptr};
    int rc = SCN_ListSearch(COMM.current_file, code, terms[1].c_str(), 0, &before, &next,
                            "SCANTEST", &out, &n);
    aut->tab = saved;
    ASSERT_EQ(rc, 0);
    std::vector<Line> ls = lines(out, 3);
    ASSERT_EQ(ls.size(), 4u);
    EXPECT_EQ(ls[1].values[1], terms[1] + " - NAMEKEY"); // the key is its own text here
    EXPECT_EQ(ls[2].values[1], terms[2]);
    MEM_DataFree(&out);
}

TEST_F(Scan, CatalogueScanOfRecordsUnderTerms) {
    // A term whose records all have different titles, with at least two of them.
    std::string term;
    std::set<int32_t> expected;
    for (const std::string &t : terms) {
        std::set<int32_t> ids;
        std::set<std::string> titles;
        for (const retpool::Bib &b : lib.bibs)
            if (b.author == t || b.coauthor == t) {
                ids.insert(b.id);
                titles.insert(b.author + "/" + b.title);
            }
        if (ids.size() >= 2 && titles.size() == ids.size()) {
            term = t;
            expected = ids;
            break;
        }
    }
    ASSERT_FALSE(term.empty());
    const int k = static_cast<int>(expected.size());

    int32_t before = 0, next = 0, n = k; // the heading comes on top
    DataBuffer out{0, 0, nullptr};
    ASSERT_EQ(SCN_ListCat(COMM.current_file, "AUT", term.c_str(), 0, &before, &next, "SCANTEST",
                          &out, &n, 0),
              0);
    std::vector<Line> ls = lines(out, 2);
    ASSERT_EQ(static_cast<int>(ls.size()), 1 + k);
    EXPECT_EQ(n, 1 + k);
    std::set<int32_t> shown;
    std::vector<int32_t> order;
    for (int i = 1; i <= k; ++i) {
        const Line &l = ls[static_cast<size_t>(i)];
        EXPECT_EQ(l.values[0], term);
        EXPECT_NE(l.values[1].find(" / "), std::string::npos) << l.values[1];
        ASSERT_EQ(l.supplement.size(), 9u + 5u + 9u) << l.supplement;
        EXPECT_EQ(l.supplement.substr(9, 5), "L-BIB");
        int32_t id = std::stoi(l.supplement.substr(14));
        shown.insert(id);
        order.push_back(id);
        int32_t stored = 0;
        DataBuffer t{0, 0, nullptr};
        ASSERT_EQ(TMP_GetIndex(&t, &stored, nullptr, std::stoi(l.supplement.substr(0, 9))), 0);
        EXPECT_EQ(stored, id);
        MEM_DataFree(&t);
    }
    EXPECT_EQ(shown, expected);
    // The value of a record entry: the 15-character "$$L" prefix and the record's title.
    char codeOut[4] = {}, value[2000];
    SCN_Value(std::stoi(ls[1].supplement.substr(0, 9)), codeOut, value, sizeof value, 0);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "$$L%09d$$a", order[0]);
    EXPECT_EQ(std::string(value), prefix + ls[1].values[1]);
    EXPECT_STREQ(codeOut, "AUT");
    EXPECT_EQ(termOf(before), terms[static_cast<size_t>(index(term) - 1)]);
    // The page was full at the end of the term: the next entry is the next term's first record.
    int32_t nextId = 0;
    DataBuffer t{0, 0, nullptr};
    ASSERT_EQ(TMP_GetIndex(&t, &nextId, nullptr, next), 0);
    MEM_DataFree(&t);
    EXPECT_NE(nextId, 0);
    EXPECT_EQ(termOf(next), terms[static_cast<size_t>(index(term) + 1)]);

    // One record per page: paging from the entry after the first line shows the second record.
    int32_t b2 = 0, next2 = 0, n2 = 1;
    ASSERT_EQ(SCN_ListCat(COMM.current_file, "AUT", term.c_str(), 0, &b2, &next2, "SCANTEST", &out,
                          &n2, 0),
              0);
    int32_t b3 = 0, next3 = 0, n3 = 1;
    ASSERT_EQ(SCN_ListCat(COMM.current_file, "XXX", nullptr, next2, &b3, &next3, "SCANTEST", &out,
                          &n3, 0),
              0);
    ls = lines(out, 2);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(std::stoi(ls[1].supplement.substr(14)), order[1]);
    MEM_DataFree(&out);
}

// A window before the start point is counted in record lines, not in terms: where the terms
// before the start hold several records, a back page still ends with the start term's first
// record, the lines before it are the index's own, and the back key names the line just before
// the window. From a record key the window ends with that record.
TEST_F(Scan, CatalogueWindowBeforeTheStartCountsRecordLines) {
    int32_t before = 0, next = 0, n = 100000;
    DataBuffer out{0, 0, nullptr};
    ASSERT_EQ(SCN_ListCat(COMM.current_file, "AUT", terms[0].c_str(), 0, &before, &next, "SCANTEST",
                          &out, &n, 0),
              0);
    const std::vector<Line> all = lines(out, 2); // the whole index, heading first
    auto id = [](const Line &l) { return std::stoi(l.supplement.substr(14)); };
    // A term whose five lines before it come from fewer than five terms.
    size_t start = 0;
    for (size_t i = 6; i < all.size() && start == 0; ++i) {
        if (all[i].values[0] == all[i - 1].values[0]) continue; // not the term's first line
        std::set<std::string> prior;
        for (size_t k = i - 5; k < i; ++k)
            prior.insert(all[k].values[0]);
        if (prior.size() < 5 && i >= 7) start = i;
    }
    ASSERT_NE(start, 0u) << "no term after terms of several records";
    const int32_t want = 5;
    int32_t b = want, nx = 0, count = want + 1;
    ASSERT_EQ(SCN_ListCat(COMM.current_file, "AUT", all[start].values[0].c_str(), 0, &b, &nx,
                          "SCANTEST", &out, &count, 0),
              0);
    std::vector<Line> page = lines(out, 2);
    ASSERT_EQ(page.size(), static_cast<size_t>(want + 2)) << "the heading, 5 lines and the start";
    for (int k = 1; k <= want + 1; ++k)
        EXPECT_EQ(id(page[static_cast<size_t>(k)]), id(all[start - static_cast<size_t>(want + 1 - k)]))
            << k;
    int32_t backId = 0;
    DataBuffer t{0, 0, nullptr};
    ASSERT_EQ(TMP_GetIndex(&t, &backId, nullptr, b), 0);
    MEM_DataFree(&t);
    EXPECT_EQ(backId, id(all[start - static_cast<size_t>(want) - 1])) << "the line before the window";

    // From that back key: the page before ends with the record it names, without a gap.
    int32_t b2 = want, nx2 = 0, count2 = want + 1;
    ASSERT_EQ(SCN_ListCat(COMM.current_file, "XXX", nullptr, b, &b2, &nx2, "SCANTEST", &out,
                          &count2, 0),
              0);
    page = lines(out, 2);
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(id(page.back()), backId);
    MEM_DataFree(&out);
}

TEST_F(Scan, CatalogueScanLeavesOutRepeatedTitles) {
    // Without a display procedure the title is the index's source value (100$a): consecutive
    // records of a term with the same name show once, and the same name under another term
    // shows again.
    ApplDictIndex *aut = GEN_ADIndex(COMM.current_file->indexes, "AUT", 'S');
    ASSERT_NE(aut, nullptr);
    EditNode *form = aut->format;
    aut->format = nullptr;
    int32_t before = 0, next = 0, n = 100000;
    DataBuffer out{0, 0, nullptr};
    int rc = SCN_ListCat(COMM.current_file, "AUT", terms[0].c_str(), 0, &before, &next, "SCANTEST",
                         &out, &n, 0);
    aut->format = form;
    ASSERT_EQ(rc, 0);
    std::vector<Line> ls = lines(out, 2);
    std::map<std::string, std::vector<std::string>> titles; // term -> titles in order
    for (size_t i = 1; i < ls.size(); ++i)
        titles[ls[i].values[0]].push_back(ls[i].values[1]);
    EXPECT_EQ(titles.size(), terms.size());
    for (auto &[t, list] : titles) {
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_NE(list[i], list[i - 1]) << t;
    }
    // Fewer lines than records: repeated names were left out.
    size_t records = 0;
    for (auto &[t, c] : counts)
        records += static_cast<size_t>(c);
    EXPECT_LT(ls.size() - 1, records);
    EXPECT_EQ(n, static_cast<int32_t>(ls.size()));
    EXPECT_EQ(next, 0); // the end of the index
    // A structured start text: the $$b part is the start term.
    int32_t b2 = 0, next2 = 0, n2 = 1;
    std::string structured = "$$aNobody$$b" + terms[2];
    ASSERT_EQ(SCN_ListCat(COMM.current_file, "AUT", structured.c_str(), 0, &b2, &next2, "SCANTEST",
                          &out, &n2, 'b'),
              0);
    ls = lines(out, 2);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[1].values[0], terms[2]);
    MEM_DataFree(&out);
}

TEST_F(Scan, LinkedIndexCountsItsTermsBySearching) {
    // Items scanned by the names of their titles (item link 1 to the bibliographic file): each
    // term's count is the number of items whose title carries the name.
    static ApplDictIndex *linked = nullptr;
    if (linked == nullptr) {
        linked = lib.add("ITM", "LAU");
        linked->scan = true;
        linked->link_no = 1;
        linked->link_text = const_cast<char *>("AUT");
    }
    std::map<int, std::set<std::string>> names; // bib id -> names
    for (const retpool::Bib &b : lib.bibs) {
        names[b.id].insert(b.author);
        if (!b.coauthor.empty()) names[b.id].insert(b.coauthor);
    }
    std::map<std::string, int> items;
    for (const retpool::Item &it : lib.items)
        for (const std::string &n : names[it.bib])
            ++items[n];
    COMM.current_file = lib.appl("ITM");
    char code[4] = "LAU";
    int32_t before = 0, next = 0, n = 100000;
    DataBuffer out{0, 0, nullptr};
    ASSERT_EQ(SCN_ListSearch(COMM.current_file, code, terms[0].c_str(), 0, &before, &next,
                             "SCANTEST", &out, &n),
              0);
    std::vector<Line> ls = lines(out, 3);
    ASSERT_EQ(ls.size(), terms.size() + 1);
    int withItems = 0;
    for (size_t i = 1; i < ls.size(); ++i) {
        const std::string &t = terms[i - 1];
        char want[8];
        std::snprintf(want, sizeof want, "%07d", items[t]);
        EXPECT_EQ(ls[i].values[1], t);
        EXPECT_EQ(ls[i].values[0], want) << t;
        // The supplement marks a count and a linked index.
        EXPECT_EQ(ls[i].supplement.substr(0, 10), items[t] ? "ACC  YYN  " : "ACC  NYN  ") << t;
        withItems += items[t] > 0;
    }
    EXPECT_GT(withItems, 0);
    // A single term is counted the same way.
    int32_t entry = 0, count = -1;
    ASSERT_EQ(SCN_GetIndex(COMM.current_file, "LAU", terms[3].c_str(), &entry, &count), 0);
    EXPECT_EQ(termOf(entry), terms[3]);
    EXPECT_EQ(count, items[terms[3]]);
    MEM_DataFree(&out);
}

TEST_F(Scan, CatalogueScanSortsTheRecordsOfATerm) {
    // A term with records of at least three different years and different titles.
    std::string term;
    for (const std::string &t : terms) {
        std::set<int> years;
        std::set<std::string> titles;
        int n = 0;
        for (const retpool::Bib &b : lib.bibs)
            if (b.author == t || b.coauthor == t) {
                years.insert(b.year);
                titles.insert(b.author + "/" + b.title);
                ++n;
            }
        if (years.size() >= 3 && static_cast<int>(titles.size()) == n) {
            term = t;
            break;
        }
    }
    ASSERT_FALSE(term.empty());
    std::map<int32_t, int> yearOf;
    for (const retpool::Bib &b : lib.bibs)
        yearOf[b.id] = b.year;
    ApplDictIndex *aut = GEN_ADIndex(COMM.current_file->indexes, "AUT", 'S');
    ASSERT_NE(aut, nullptr);
    char *saved = aut->sort;
    // The records of the term, as listed with the index's sort format number.
    auto listed = [&](const char *sort, int *rc) {
        aut->sort = const_cast<char *>(sort);
        int32_t before = 0, next = 0, n = 100;
        DataBuffer out{0, 0, nullptr};
        *rc = SCN_ListCat(COMM.current_file, "AUT", term.c_str(), 0, &before, &next, "SCANTEST",
                          &out, &n, 0);
        aut->sort = saved;
        std::vector<int32_t> ids;
        for (const Line &l : lines(out, 2))
            if (!l.values.empty() && l.values[0] == term && l.supplement.size() == 23)
                ids.push_back(std::stoi(l.supplement.substr(14)));
        MEM_DataFree(&out);
        return ids;
    };
    int rc = 1;
    std::vector<int32_t> plain = listed(nullptr, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_GE(plain.size(), 3u);
    EXPECT_TRUE(std::is_sorted(plain.rbegin(), plain.rend())) << "index order: ids descending";
    EXPECT_EQ(listed("0", &rc), plain); // sort number 0 sorts nothing
    EXPECT_EQ(rc, 0);
    // Sort format 002 orders by year; equal years keep the index order.
    std::vector<int32_t> want = plain;
    std::stable_sort(want.begin(), want.end(),
                     [&](int32_t a, int32_t b) { return yearOf[a] < yearOf[b]; });
    ASSERT_NE(want, plain);
    EXPECT_EQ(listed("2", &rc), want);
    EXPECT_EQ(rc, 0);
    // A sort format that does not exist ends the list with the sort's error.
    listed("77", &rc);
    EXPECT_EQ(rc, SRT_E_FORMAT);
}

TEST_F(Scan, SingleTermsQueriesAndValues) {
    int32_t entry = -1, count = -1;
    ASSERT_EQ(SCN_GetIndex(COMM.current_file, "AUT", terms[4].c_str(), &entry, &count), 0);
    EXPECT_EQ(termOf(entry), terms[4]);
    EXPECT_EQ(count, counts[terms[4]]);
    ASSERT_EQ(SCN_GetIndex(COMM.current_file, "AUT", "Nobody at all", &entry, &count), 0);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(SCN_GetIndex(COMM.current_file, "WTI", "rock", &entry, &count), 0);
    EXPECT_EQ(entry, 0);

    int32_t a = 0, t = 0;
    ASSERT_EQ(SCN_GetIndex(COMM.current_file, "AUT", terms[1].c_str(), &a, &count), 0);
    ASSERT_EQ(SCN_GetIndex(COMM.current_file, "AUT", terms[2].c_str(), &t, &count), 0);
    IdList picked{};
    ASSERT_EQ(LST_Alloc(&picked, 4), 0);
    picked.ids[0] = a;
    picked.ids[1] = t;
    picked.count = 2;
    DataBuffer q{0, 0, nullptr};
    ASSERT_EQ(SCN_Query(&picked, &q), 0);
    EXPECT_EQ(std::string(q.data, q.length),
              "AUT=\"" + terms[1] + "\" OR AUT=\"" + terms[2] + "\"");
    EXPECT_EQ(q.data[q.length], '\0');
    // Detail needs linked indexes: an entry of a direct index leaves the text empty.
    ASSERT_EQ(SCN_Detail(&picked, &q), 0);
    EXPECT_EQ(q.length, 0u);

    // A quote inside a term is doubled in the query text, which then parses as one value.
    DataBuffer quoted{0, 0, nullptr};
    MEM_DataMove(&quoted, 12, "say \"hi\" now");
    int32_t qe = 0;
    ASSERT_EQ(TMP_PutIndex(&quoted, nullptr, "AUT", &qe), 0);
    MEM_DataFree(&quoted);
    picked.count = 0;
    LST_Put(&picked, qe);
    ASSERT_EQ(SCN_Query(&picked, &q), 0);
    EXPECT_EQ(std::string(q.data, q.length), "AUT=\"say \"\"hi\"\" now\"");
    std::vector<QueryNode> nodes(CTX_MAX_ASPECTS);
    std::vector<QueryTerm> parsed(CTX_MAX_ASPECTS);
    std::vector<int32_t> sets(CTX_MAX_ASPECTS);
    EXPECT_EQ(NRM_Request('R', q.data, nodes.data(), parsed.data(), sets.data()), 0);
    MEM_DataFree(&q);
    LST_Free(&picked);

    char codeOut[4] = {}, value[8] = "x";
    SCN_Value(a, codeOut, value, sizeof value, 0);
    EXPECT_STREQ(codeOut, "AUT");
    EXPECT_EQ(std::string(value), terms[1].substr(0, 7));
    SCN_Value(0, codeOut, value, sizeof value, 0);
    EXPECT_STREQ(value, "");
}

} // namespace
