// Display, list and table formats: the list lines of demo records in the demo formats.
#include "server/records/display_formats.h"

#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/records/set_file.h"
#include "server/records/format_lookup.h"
#include "server/records/scan_lists.h"
#include "server/records/result_sets.h"
#include "server/records/tests/demo_lib.h"
#include "server/records/browse_file.h"

namespace {

using demolib::DemoLib;
using demolib::Fields;

// One list line: its column values and its supplement.
struct Line {
    std::vector<std::string> values;
    std::string supplement;
};

// Splits a reply into lines, reading up to segs column segments of each.
std::vector<Line> parse(const std::string &s, size_t segs) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos + 8 <= s.size() && s[pos] != '\0') {
        size_t len = std::stoul(s.substr(pos, 4));
        std::string line = s.substr(pos, len);
        Line l;
        size_t p = 8;
        for (size_t i = 0; i < segs && p + 13 <= line.size(); ++i) {
            size_t sl = std::stoul(line.substr(p, 4));
            l.values.push_back(line.substr(p + 13, sl - 13));
            p += sl;
        }
        l.supplement = line.substr(p);
        lines.push_back(l);
        pos += len;
    }
    return lines;
}

class Formats : public DemoLib {
protected:
    void SetUp() override {
        DemoLib::SetUp();
        ASSERT_EQ(TMP_OpenIndex(), 0);
        brief_ = FRM_GetListForm("BRIEF");
        ASSERT_NE(brief_, nullptr);
    }
    void TearDown() override {
        TMP_CloseIndex();
        DemoLib::TearDown();
    }
    // A display format with the three columns of the brief list, so its lines carry values.
    ApplDictFormat columned(const char *name) {
        ApplDictFormat f = *FRM_GetDisplayForm(name);
        f.columns = brief_->columns;
        f.column_count = brief_->column_count;
        return f;
    }
    ApplDictFormat *brief_ = nullptr;
};

TEST_F(Formats, TagByTagLayout) {
    Record *r = record(1, 5,
                       {{"245/10$a", "Title"},
                        {"245/10$c", "by X"},
                        {"008", "fixed"},
                        {"ZZZ", "not defined"},
                        {"500$a", std::string("a\0b", 3).c_str()}});
    ApplDictFormat f = columned("TAGS");
    DataBuffer out{};
    int count = 0;
    ASSERT_EQ(FRM_RecTag(&out, &f, r, &count), 0);
    std::vector<Line> l = parse(str(out), 3);
    ASSERT_EQ(count, 5);
    ASSERT_EQ(l.size(), 5u);
    std::vector<std::vector<std::string>> want = {{"IDN", "", "000000005"},
                                                  {"008    ", "", "fixed"},
                                                  {"24510 ", "a", "Title"},
                                                  {"      ", "c", "by X"},
                                                  {"500   ", "a", "a"}};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(l[i].values, want[i]) << i;
    MEM_DataFree(&out);

    // Through the record display: the demo TAGS format has no columns, the lines are there.
    ASSERT_EQ(FRM_Record(5, "TAGS", &out, &count), 0);
    EXPECT_EQ(count, 5);
    MEM_DataFree(&out);
}

TEST_F(Formats, NulBytesBecomeBlanksAndOutputEndsWithNul) {
    Record *r = record(1, 6, {{"008", "x"}});
    // A value with a NUL byte inside.
    FieldDesc fd;
    FLD_Init(&fd);
    std::strcpy(fd.tag, "008");
    ASSERT_EQ(REC_GetField(r, &fd, nullptr), 0);
    uint8_t v[3] = {'a', 0, 'b'};
    fd.data = v;
    fd.length = 3;
    ASSERT_EQ(REC_UpdateField(r, &fd, nullptr), 0);
    ApplDictFormat f = columned("TAGS");
    DataBuffer out{};
    MEM_DataInit(&out, 4000);
    FRM_SetOutputLimit(&out);
    int count = 0;
    ASSERT_EQ(FRM_RecTag(&out, &f, r, &count), 0);
    std::vector<Line> l = parse(str(out), 3);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].values[2], "a b");
    EXPECT_EQ(out.data[out.length], '\0');
    MEM_DataFree(&out);
}

TEST_F(Formats, FullLayoutWithSupplements) {
    // Two titles, one with three subjects; the second points to the first as its host.
    record(1, 1, {{"245/10$a", "Host"}, {"100/1_$a", "Smith"}}, true, true);
    record(1, 2,
           {{"245/10$a", "Part"},
            {"100/1_$a", "Smith"},
            {"773/0_$w", "000000001"},
            {"+650/_0$a", "Beta"},
            {"+650/_0$a", "Alpha"},
            {"+650/_0$a", "Gamma"}},
           true, true);
    record(1, 3, {{"245/10$a", "Other"}, {"100/1_$a", "Jones"}}, true, true);
    record(1, 4, {{"245/10$a", "Fourth"}, {"100/1_$a", "Jones"}}, true, true);
    record(7, 1, {{"BIB", "000000002"}, {"NUM", "O-1"}}, true, true);
    record(3, 1, {{"BIB", "000000002"}, {"BAR", "B1"}}, true, true);
    ApplDictFormat f = columned("FULL");
    Record rec{};
    ASSERT_EQ(REC_Read(pool_, COMM.current_file->dd_file, 2, &rec, REC_MaxRecLen(), REC_EXTERNAL),
              0);
    DataBuffer out{};
    FRM_SetOutputLimit(&out);
    int count = 0;
    ASSERT_EQ(FRM_RecFull(&out, &f, &rec, &count), 0);
    std::vector<Line> l = parse(str(out), 2);
    EXPECT_EQ(static_cast<int>(l.size()), count);
    std::map<std::string, std::vector<Line>> by;
    for (const Line &x : l)
        if (!x.values.empty()) by[x.values[0]].push_back(x);
    // SORT=A on the subjects: ascending values.
    ASSERT_EQ(by["SUBJECT"].size(), 3u);
    EXPECT_EQ(by["SUBJECT"][0].values[1], "Alpha");
    EXPECT_EQ(by["SUBJECT"][2].values[1], "Gamma");
    // ACC_LINK: a new browse entry of the value's term in the index, "Y" when the term has
    // more than one record (Smith has two), else "N".
    auto acc = [](const std::string &supplement, const char *code, const char *term, char many) {
        ASSERT_EQ(supplement.size(), 18u) << supplement;
        EXPECT_EQ(supplement.substr(0, 8), "ACC_LINK");
        EXPECT_EQ(supplement[17], many);
        int32_t entry = std::atoi(supplement.substr(8, 9).c_str());
        ASSERT_GT(entry, 0);
        char c[4] = {}, value[64] = {};
        SCN_Value(entry, c, value, sizeof value, 0);
        EXPECT_STREQ(c, code);
        EXPECT_STREQ(value, term);
    };
    ASSERT_EQ(by["AUTHOR"].size(), 1u);
    acc(by["AUTHOR"][0].supplement, "AUT", "SMITH", 'Y');
    acc(by["SUBJECT"][0].supplement, "SUB", "ALPHA", 'N');
    // The host line: the record form of LKR_LINK to the bibliographic record 1.
    ASSERT_EQ(by["HOST"].size(), 1u);
    EXPECT_EQ(by["HOST"][0].supplement, "LKR_LINKL-BIB000000001");
    // SET_LINK of the order count: 24 bytes with the record's own number.
    ASSERT_EQ(by["ORDERS"].size(), 1u);
    EXPECT_EQ(by["ORDERS"][0].supplement, "SET_LINK000000002IDN  00");
    // The item count: the keyword alone, the link to the items of the record shown.
    ASSERT_EQ(by["COPIES"].size(), 1u);
    EXPECT_EQ(by["COPIES"][0].values[1], "1");
    EXPECT_EQ(by["COPIES"][0].supplement, "GLOBAL_ITEM");
    REC_Free(&rec);

    // Through the record display: the demo's FULL has two columns and HEAD=Y, so a header
    // line comes first, and the count is the number of lines there are.
    ASSERT_EQ(FRM_Record(2, "FULL", &out, &count), 0);
    std::vector<Line> shown = parse(str(out), 2);
    EXPECT_EQ(static_cast<size_t>(count), shown.size());
    EXPECT_EQ(count, static_cast<int>(l.size()) + 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].values, (std::vector<std::string>{"FIELD", "CONTENT"}));
    MEM_DataFree(&out);
}

TEST_F(Formats, LinkedRecordLinesAndTheirLimit) {
    record(1, 1, {{"245/10$a", "Host"}}, true, true);
    ApplDictFormat f = columned("FULL");
    EditNode *items = nullptr;
    for (EditNode *n = f.tags; n; n = n->next)
        if (n->system_value == EDT_SV_RECLIST) items = n;
    ASSERT_NE(items, nullptr);
    Record rec{};
    auto lines = [&](uint16_t limit) {
        EditNode node = *items;
        node.next = nullptr;
        node.limit = limit;
        ApplDictFormat g = f;
        g.tags = &node;
        DataBuffer out{};
        FRM_SetOutputLimit(&out);
        int count = 0;
        EXPECT_EQ(FRM_RecFull(&out, &g, &rec, &count), 0);
        std::vector<Line> l = parse(str(out), 2);
        MEM_DataFree(&out);
        return l;
    };
    for (int i = 1; i <= 50; ++i)
        record(3, uint32_t(i), {{"BIB", "000000001"}, {"BAR", ("B" + std::to_string(i)).c_str()}},
               true, true);
    ASSERT_EQ(REC_Read(pool_, COMM.current_file->dd_file, 1, &rec, REC_MaxRecLen(), REC_EXTERNAL),
              0);
    std::vector<Line> l = lines(0);
    ASSERT_EQ(l.size(), 50u);
    EXPECT_EQ(l[0].values[0], "ITEMS");
    EXPECT_EQ(l[0].supplement.substr(0, 8), "LKR_LINK");
    EXPECT_EQ(lines(40).size(), 0u); // more than LIMIT
    record(3, 51, {{"BIB", "000000001"}, {"BAR", "B51"}}, true, true);
    EXPECT_EQ(lines(0).size(), 0u); // 51 above the default of 50

    // The whole display (its item lines limited to 40): no item line, the count line still
    // leads to them.
    DataBuffer out{};
    FRM_SetOutputLimit(&out);
    int count = 0;
    ASSERT_EQ(FRM_RecFull(&out, &f, &rec, &count), 0);
    std::vector<Line> all = parse(str(out), 2);
    MEM_DataFree(&out);
    std::vector<Line> copies;
    for (const Line &x : all) {
        ASSERT_EQ(x.values.size(), 2u);
        EXPECT_NE(x.values[0], "ITEMS");
        if (x.values[0] == "COPIES") copies.push_back(x);
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].values[1], "51");
    EXPECT_EQ(copies[0].supplement, "GLOBAL_ITEM");
    REC_Free(&rec);
}

TEST_F(Formats, EditedLayoutAndRecordDisplay) {
    record(1, 8,
           {{"100/1_$a", "Smith"},
            {"245/10$a", "Rocks"},
            {"245/10$b", "and more"},
            {"264/_1$a", "Oslo"},
            {"300$a", "200 p."}},
           true, true);
    DataBuffer out{};
    int count = 0;
    ASSERT_EQ(FRM_Record(8, "EDIT", &out, &count), 0);
    ApplDictFormat *edit = FRM_GetDisplayForm("EDIT");
    std::vector<Line> l = parse(str(out), 1);
    ASSERT_EQ(static_cast<int>(l.size()), count);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0].values[0], "Smith");
    int32_t e = 0, c = 0;
    SCN_GetIndex(COMM.current_file, "AUT", "Smith", &e, &c);
    if (e > 0)
        EXPECT_EQ(l[0].supplement.substr(0, 8), "ACC_LINK"); // the author's supplement
    else
        EXPECT_EQ(l[0].supplement, "");
    EXPECT_EQ(l[1].values[0], "Rocks : and more");
    EXPECT_EQ(l[1].supplement, "");
    EXPECT_EQ(l[2].values[0], "Oslo");
    EXPECT_EQ(l[3].values[0], "200 p."); // the SKIP before 300 starts a line
    (void)edit;

    // Errors and a record that is not there.
    EXPECT_EQ(FRM_Record(99, "EDIT", &out, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(FRM_Record(8, "NO-SUCH", &out, &count), FRM_E_FORMAT);
    COMM.current_file = nullptr;
    EXPECT_EQ(FRM_Record(8, "EDIT", &out, &count), FRM_E_FILE);
    COMM.current_pool = nullptr;
    EXPECT_EQ(FRM_Record(8, "EDIT", &out, &count), FRM_E_POOL);
    MEM_DataFree(&out);
}

TEST_F(Formats, ResultSetListPages) {
    ResultSet set{};
    ASSERT_EQ(SET_Init(&set, pool_->name, 1, 0), 0);
    for (int i = 1; i <= 5; ++i) {
        record(1, uint32_t(10 + i), {{"245/10$a", ("T" + std::to_string(i)).c_str()}});
        LST_Put(&set.ids, 10 + i);
    }
    DataBuffer out{};
    int lines = 10;
    ASSERT_EQ(FRM_List(&set, "BRIEF", 3, &out, &lines, ' '), 0);
    EXPECT_EQ(lines, 3);
    std::vector<Line> l = parse(str(out), 3);
    ASSERT_EQ(l.size(), 4u); // header and records 3 to 5
    EXPECT_EQ(l[1].values[1], "T3");
    EXPECT_EQ(l[3].values[1], "T5");
    EXPECT_EQ(l[3].supplement, "000000015");
    EXPECT_EQ(l[0].supplement, "BRIEF");
    // Two wanted from the first; TITLES has no header line.
    lines = 2;
    ASSERT_EQ(FRM_List(&set, "TITLES", 1, &out, &lines, ' '), 0);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(parse(str(out), 2).size(), 2u);
    // No set: the header alone; a full output stops quietly at a line.
    lines = 10;
    ASSERT_EQ(FRM_List(nullptr, "BRIEF", 1, &out, &lines, ' '), 0);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(parse(str(out), 3).size(), 1u);
    DataBuffer small{};
    MEM_DataInit(&small, 200);
    lines = 10;
    ASSERT_EQ(FRM_List(&set, "BRIEF", 1, &small, &lines, ' '), 0);
    EXPECT_LT(lines, 5);
    EXPECT_LE(small.length, 200u);
    lines = 1;
    EXPECT_EQ(FRM_List(&set, "NO-SUCH", 1, &out, &lines, ' '), FRM_E_FORMAT);
    MEM_DataFree(&small);
    MEM_DataFree(&out);
    SET_Free(&set);
}

TEST_F(Formats, SelectionBoxStopsAtOneHundred) {
    // A table format of 150 code steps.
    std::deque<EditNode> nodes;
    std::deque<std::string> texts;
    EditNode *first = nullptr, **last = &first;
    for (int i = 1; i <= 150; ++i) {
        EditNode &n = nodes.emplace_back();
        texts.push_back("C" + std::to_string(i));
        n.info = texts.back().data();
        n.name_text = texts.back().data();
        n.text = texts.back().data();
        *last = &n;
        last = &n.next;
    }
    ApplDictFormat box = *FRM_GetTableForm("ITEM-STATUS");
    box.tags = first;
    box.name = const_cast<char *>("BIG");
    ApplDictFormat *saved = COMM.appl_dict.formats;
    box.next = saved;
    COMM.appl_dict.formats = &box;
    DataBuffer out{};
    int count = 0;
    char more[2] = {};
    // A page is 100 lines, the count says how many; the next page (start 101) begins with the
    // first entry left out, so that no entry is shown twice or skipped.
    ASSERT_EQ(FRM_Box("BIG", &out, 1, &count, more), 0);
    EXPECT_EQ(count, 100);
    EXPECT_STREQ(more, "Y");
    std::vector<Line> l = parse(str(out), 0);
    ASSERT_EQ(l.size(), 100u); // header and entries 1 to 99
    EXPECT_EQ(l[1].supplement, "C1");
    EXPECT_EQ(l.back().supplement, "C99");
    ASSERT_EQ(FRM_Box("BIG", &out, 101, &count, more), 0);
    EXPECT_STREQ(more, "N");
    l = parse(str(out), 0);
    ASSERT_EQ(l.size(), 52u); // entries 100 to 150
    EXPECT_EQ(count, 52);
    EXPECT_EQ(l[1].supplement, "C100");
    EXPECT_EQ(l.back().supplement, "C150");
    // Exactly 99 entries fill one page with nothing left: more stays "N".
    nodes.resize(99);
    nodes.back().next = nullptr;
    ASSERT_EQ(FRM_Box("BIG", &out, 1, &count, more), 0);
    EXPECT_EQ(count, 100);
    EXPECT_STREQ(more, "N");
    COMM.appl_dict.formats = saved;

    // The demo's item states; an unknown format gives no lines.
    ASSERT_EQ(FRM_Box("ITEM-STATUS", &out, 1, &count, more), 0);
    EXPECT_EQ(count, 6);
    ASSERT_EQ(FRM_Box("NO-SUCH", &out, 1, &count, more), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.length, 0u);
    MEM_DataFree(&out);
}

TEST_F(Formats, SortedOccurrencesExternalLinksAndCovers) {
    ApplDictFormat f = columned("FULL");
    EditNode *subject = nullptr, *online = nullptr;
    for (EditNode *n = f.tags; n; n = n->next) {
        if (n->sort && !subject) subject = n;
        // The link of 856 $u (the cover's node after it is EXTERNAL_LINK too).
        if (n->info && std::strncmp(n->info, "EXTERNAL_LINK,URL", 17) == 0) online = n;
    }
    ASSERT_NE(subject, nullptr);
    ASSERT_NE(online, nullptr);
    auto run = [&](EditNode node, Record *rec) {
        node.next = nullptr;
        ApplDictFormat g = f;
        g.tags = &node;
        DataBuffer out{};
        FRM_SetOutputLimit(&out);
        int count = 0;
        EXPECT_EQ(FRM_RecFull(&out, &g, rec, &count), 0);
        std::vector<Line> l = parse(str(out), 2);
        MEM_DataFree(&out);
        return l;
    };
    Fields three = {{"+650/_0$a", "Beta"},
                    {"+650/_0$a", "Alpha"},
                    {"+650/_0$a", "Gamma"},
                    {"856/40$u", "http://example.org/a"}};
    Record *r = record(1, 30, three, false);
    EditNode down = *subject;
    down.sort = 'D';
    std::vector<Line> l = run(down, r);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].values[1], "Gamma");
    EXPECT_EQ(l[1].values[1], "Beta");
    EXPECT_EQ(l[2].values[1], "Alpha");
    // 50 occurrences stay in record order.
    std::deque<std::string> values;
    Fields many;
    for (int i = 0; i < 50; ++i) {
        values.push_back(std::string(1, char('z' - i % 26)) + std::to_string(i));
        many.push_back({"+650/_0$a", values.back().c_str()});
    }
    l = run(down, record(1, 31, many, false));
    ASSERT_EQ(l.size(), 50u);
    EXPECT_EQ(l[0].values[1], values[0]);
    EXPECT_EQ(l[49].values[1], values[49]);

    // EXTERNAL_LINK: the word in 43, the kind after the comma, then the value.
    l = run(*online, r);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].supplement,
              std::string("EXTERNAL_LINK") + std::string(30, ' ') + "URL" + "http://example.org/a");

    // Covers: a value already there is the cover; without a cover service there is none.
    EditNode cover = *online;
    cover.info = const_cast<char *>("EXTERNAL_LINK,IMG");
    DataBuffer v{};
    EXPECT_EQ(FRM_VirtualCover(&v, &cover, r, 0), 0);
    MEM_DataMove(&v, 3, "x.j");
    EXPECT_EQ(FRM_VirtualCover(&v, &cover, r, 0), 1);
    EXPECT_EQ(FRM_VirtualCover(&v, online, r, 0), 0); // not a picture link
    MEM_DataFree(&v);
}

TEST_F(Formats, SelectionBoxFromAParameterTable) {
    // MATERIAL-TYPE reads parameter table 1 of file 93: lines of the current language only.
    LanguageEntry eng{};
    std::strcpy(eng.code, "ENG");
    COMM.text_language = &eng;
    COMM.text_table.entries = nullptr;
    const char *p = pool_->name;
    ASSERT_EQ(TAB_PutLine(p, 93, 1, "ENG", "BK", "Book", "b"), 0);
    ASSERT_EQ(TAB_PutLine(p, 93, 1, "ENG", "CD", "Disc", "c"), 0);
    ASSERT_EQ(TAB_PutLine(p, 93, 1, "GER", "BK", "Buch", "b"), 0);
    ASSERT_EQ(TAB_PutLine(p, 93, 2, "ENG", "XX", "Other table", "x"), 0);
    DataBuffer out{};
    int count = 0;
    char more[2] = {};
    ASSERT_EQ(FRM_Box("MATERIAL-TYPE", &out, 1, &count, more), 0);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(more, "N");
    std::vector<Line> l = parse(str(out), 0);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].supplement, "MATERIAL-TYPE");
    EXPECT_EQ(l[1].supplement, "b");
    EXPECT_EQ(l[2].supplement, "c");
    // From start entry 3 the box begins at entry 2.
    ASSERT_EQ(FRM_Box("MATERIAL-TYPE", &out, 3, &count, more), 0);
    l = parse(str(out), 0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].supplement, "c");
    MEM_DataFree(&out);
}

} // namespace

namespace {

// The list columns of amounts that records store with a decimal comma (the fixed-field tables'
// money texts, right-aligned) show them with the point: the part before the comma, a point,
// the part after it. A value without a comma is shown whole.
TEST_F(Formats, AmountColumnsShowTheStoredCommaAsAPoint) {
    struct Case {
        const char *what, *file;
        int dd;
        const char *form;
        Fields fields;
        size_t column;
        const char *shown;
    } cases[] = {
        {"local record's cash limit", "PRM", 11, "BRIEF",
         {{"SUB", "ZB"}, {"201", "01"}, {"202", "20271231"}, {"218", "       20,00"}}, 3, "       20.00"},
        {"cash transaction", "CSH", 22, "CSHLIST",
         {{"110", "O"}, {"101", "20261005"}, {"209", "Late"}, {"201", "D"}, {"202", "        1,00"}}, 4,
         "        1.00"},
        {"negative amount", "CSH", 22, "CSHLIST", {{"110", "O"}, {"201", "C"}, {"202", "-1,50"}}, 4, "-1.50"},
        {"amount with the point already", "CSH", 22, "CSHLIST", {{"110", "O"}, {"202", "30.00"}}, 4, "30.00"},
        {"whole amount", "CSH", 22, "CSHLIST", {{"110", "O"}, {"202", "25"}}, 4, "25"},
        {"budget transaction", "BTR", 13, "BRIEF",
         {{"211", "ENC"}, {"210", "20261120"}, {"221", "       45,00"}, {"222", "       44,10"}}, 3, "       45.00"},
        {"budget transaction, local amount", "BTR", 13, "BRIEF", {{"211", "ENC"}, {"222", "       44,10"}}, 4,
         "       44.10"},
        {"posting of an order", "BTR", 13, "PURVEYOR_BUDGET", {{"211", "INV"}, {"221", "       15,00"}}, 3,
         "       15.00"},
        {"posting of an order, local amount", "BTR", 13, "PURVEYOR_BUDGET", {{"211", "INV"}, {"222", "7,5"}}, 4,
         "7.5"},
        {"line of an invoice", "IVP", 17, "IVPLIST", {{"200", "D"}, {"203", "       15,00"}}, 2, "       15.00"},
        {"invoice line of an order", "IVP", 17, "IVPLSTO", {{"203", "       15,00"}}, 1, "       15.00"},
    };
    uint32_t id = 100;
    for (const Case &c : cases) {
        useFile(c.file);
        record(c.dd, ++id, c.fields);
        ResultSet set{};
        ASSERT_EQ(SET_Init(&set, pool_->name, 1, 0), 0);
        LST_Put(&set.ids, int32_t(id));
        DataBuffer out{};
        int lines = 10;
        ASSERT_EQ(FRM_List(&set, c.form, 1, &out, &lines, ' '), 0) << c.what;
        std::vector<Line> l = parse(str(out), c.column + 1);
        ASSERT_FALSE(l.empty()) << c.what;
        ASSERT_GT(l.back().values.size(), c.column) << c.what;
        EXPECT_EQ(l.back().values[c.column], c.shown) << c.what;
        MEM_DataFree(&out);
        SET_Free(&set);
    }
}

} // namespace
