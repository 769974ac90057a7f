// List supplements: the layouts of the codes from the record's own fields and the list
// context, and those that read records of named files through access links and link entries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/list_supplements.h"
#include "server/records/field_references.h"

namespace {

using Fields = std::vector<std::pair<const char *, const char *>>;

// Titles (1) and items (2) with the access link of items to titles (TIT with its sequence SEQ)
// and VOR links of both to holds (4), of items to invoice heads (9, INV with its sequence
// INS); loans (3) and budgets (6).
const char *const kDict = R"(POOL=LS,FILE=LSFILES
(LSFILES)
FILE=1,TYPE=RECORD,TAG=BTAGS,LINK=BLNK
FILE=2,TYPE=RECORD,TAG=ITAGS,LINK=ILNK
FILE=3,TYPE=RECORD,TAG=LTAGS
FILE=4,TYPE=RECORD,TAG=LTAGS
FILE=6,TYPE=RECORD,TAG=GTAGS
FILE=9,TYPE=RECORD,TAG=NTAGS
(BTAGS)
TAG=100
TAG=VOR(*),TYPE=LINK
(ITAGS)
TAG=100
TAG=120
TAG=TIT,TYPE=LINK
TAG=SEQ,TYPE=IDNR
TAG=VOR(*),TYPE=LINK
TAG=INV,TYPE=LINK
TAG=INS,TYPE=IDNR
(LTAGS)
TAG=100
(NTAGS)
TAG=100
(GTAGS)
TAG=100
TAG=105
(BLNK)
LINK=1,FILE=4,LINKTAG=BVOR
(BVOR)
LINKTAG=VOR
(ILNK)
LINK=1,FILE=1,SEQU=90:1,LINKTAG=IBIB
LINK=2,FILE=4,LINKTAG=IVOR
LINK=3,FILE=9,SEQU=90:1,LINKTAG=IINV
(IINV)
LINKTAG=INV,SEQTAG=INS
(IBIB)
LINKTAG=TIT,SEQTAG=SEQ
(IVOR)
LINKTAG=VOR
)";

struct Rec {
    Record r{};
    Rec(uint32_t id, const Fields &fields) {
        EXPECT_EQ(REC_Init(&r, 4000, REC_EXTERNAL), 0);
        r.id = id;
        for (const auto &[ref, v] : fields)
            // Subfields join the first field of their tag; whole fields are added.
            EXPECT_EQ(std::strchr(ref, '$') ? RCS_Insert(&r, ref, v) : RCS_Add(&r, ref, v), 0)
                << ref;
    }
    ~Rec() { REC_Free(&r); }
};

class Supplements : public testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/records_lsi_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        std::string path = dir_ + "/ls.dd";
        std::ofstream(path) << kDict;
        const char *files[] = {path.c_str(), nullptr};
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        int rc = GEN_DDOpen(files, &dd_);
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(rc, 0) << out;
        pool_ = GEN_DDPool(dd_.pools, "LS");
        ASSERT_NE(pool_, nullptr);
        std::string pp = dir_ + "/pool";
        ASSERT_EQ(DBM_InitPool("LS", pp.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LS", pp.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);

        apool_.name = const_cast<char *>("LS");
        apool_.dd_pool = pool_;
        struct {
            ApplDictFile *f;
            const char *name;
            uint16_t number;
        } files_[] = {{&titles_, "BIBLS", 1}, {&items_, "ITEMS", 2},   {&loans_, "LOANS", 3},
                      {&holds_, "HOLDS", 4},  {&budgets_, "BUDGT", 6}, {&invoices_, "INVHD", 9}};
        ApplDictFile *prev = nullptr;
        for (auto &f : files_) {
            f.f->name = const_cast<char *>(f.name);
            f.f->dd_file = GEN_DDFile(pool_->files, f.number);
            ASSERT_NE(f.f->dd_file, nullptr) << f.name;
            if (prev)
                prev->next = f.f;
            else
                apool_.files = f.f;
            prev = f.f;
        }
        // The VOR link entries of titles and items.
        titleVor_ = makeLink(&titles_, 1);
        itemVor_ = makeLink(&items_, 2);
        titles_.links = &titleVor_;
        items_.links = &itemVor_;

        savedPool_ = COMM.current_pool;
        savedFile_ = COMM.current_file;
        COMM.current_pool = &apool_;
        COMM.current_file = &items_;
    }
    void TearDown() override {
        COMM.current_pool = savedPool_;
        COMM.current_file = savedFile_;
        COMM.list_record_no = 0;
        DBM_CloseAll();
        GEN_DDClose(&dd_);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    ApplDictLink makeLink(ApplDictFile *file, uint16_t number) {
        ApplDictLink l{};
        l.name = const_cast<char *>("VOR");
        l.dd_link = GEN_DDLink(file->dd_file->links, number);
        l.dd_file_no = file->dd_file->number;
        l.direct = 'F';
        EXPECT_NE(l.dd_link, nullptr);
        return l;
    }
    void store(ApplDictFile *file, uint32_t id, const Fields &fields) {
        Rec ext(id, fields);
        Record in{};
        ASSERT_EQ(REC_Init(&in, REC_MaxRecLen(), REC_INTERNAL), 0);
        int rc = REC_ExtToInt(file->dd_file, &ext.r, &in);
        if (rc != 0) REC_Free(&in);
        ASSERT_EQ(rc, 0) << file->name << " " << id;
        uint8_t key[4];
        MEM_PutFW(key, static_cast<int32_t>(id));
        DbmDatum k{4, key}, d{in.length, in.buffer};
        ASSERT_EQ(DBM_Insert(pool_->name, file->dd_file->number, &k, &d), 0);
        REC_Free(&in);
    }
    static std::string supplement(Record *r, char code) {
        DataBuffer out{0, 0, nullptr};
        EXPECT_EQ(LSI_Supplement(&out, r, code), 0);
        std::string s = out.data ? std::string(out.data, out.length) : "";
        MEM_DataFree(&out);
        return s;
    }

    std::string dir_;
    DataDictionary dd_{};
    DataDictPool *pool_ = nullptr;
    ApplDictPool apool_{};
    ApplDictFile titles_{}, items_{}, loans_{}, holds_{}, budgets_{}, invoices_{};
    ApplDictLink titleVor_{}, itemVor_{};
    ApplDictPool *savedPool_ = nullptr;
    ApplDictFile *savedFile_ = nullptr;
};

std::string pad(const std::string &s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}

TEST_F(Supplements, CodesFromTheRecordAndTheListTable) {
    COMM.list_record_no = 5;
    const std::string id9 = "000000005", id15 = "000000000000005";
    struct Row {
        char code;
        Fields fields;
        std::string expected;
    } rows[] = {
        {' ', {}, id9},
        {'?', {{"100", "x"}}, id9},
        {'#', {}, "000005"},
        {'T', {{"100", "Smith, John"}}, "Smit"},
        {'n', {{"100", "Smith, John"}}, pad("Smith, John", 30)},
        {'B', {{"100", "Smith"}, {"102", "A title"}}, pad("Smith", 20) + pad("A title", 150)},
        {'E',
         {{"100", "Smith"}, {"104", "12"}, {"105", "abc"}},
         pad("Smith", 50) + "12   " + "ab" + " "},
        {'M', {{"KEY", "ABC123456789012"}}, "123456789012"},
        {'M', {{"KEY", "ABC12345678901"}}, ""},
        {'M', {}, ""},
        {'Y',
         {{"100", "EURO"}, {"110", "20240101"}, {"102", "42"}, {"101", "Desc"}, {"111", "2,5"}},
         "EUR20240101000042" + pad("Desc", 50) + "2500000.0000"},
        {'Y', {{"111", "2.5"}}, pad("", 11) + "000000" + pad("", 50) + "2500000.0000"},
        {'Z', {{"204", "Yes"}, {"SUB", "ZB"}}, "YZB   "},
        {'Z', {{"204", "no"}}, "N     "},
        {'H', {}, "LS-ITEMS" + id9},
        {'D', {{"863$9", "17"}}, "LS-ITEMS" + id9 + "  853  853 00000000000017"},
        {'c', {}, "LS-ITEMS" + id9 + "  853 0000000000000"},
        {'e',
         {{"120", "Call"}, {"100$a", "Name"}},
         id9 + "000000" + pad("Call", 31) + pad("Name", 80)},
        {'u',
         {{"100", "Smith"}, {"102", "Note"}},
         "00000000005!" + pad("Smith", 20) + pad("Note", 100)},
        {'G',
         {{"BOR$L", "000000077"}, {"BIB$L", "123"}, {"110", "X"}, {"201", "Z"}, {"202", "12,50"}},
         "000000000077" + id15 + "000000123XYZ00000000001250"},
        // The amount as cash records store it, right-aligned.
        {'G',
         {{"BOR$L", "000000077"}, {"110", "O"}, {"201", "D"}, {"202", "       12,50"}},
         "000000000077" + id15 + "000000000OYD00000000001250"},
        {'d',
         {{"BIB$L", "123"}, {"BIB$s", "4"}, {"VDR", "Vendor"}, {"ITM", "7"}, {"ITA", "8"}},
         "000000123000004" + pad("SUBLIB", 20) + "000000007000000008" + pad("", 10) +
             pad("Vendor", 20)},
        {'d', {}, "000000000000000" + pad("", 20) + "000000000000000000" + pad("", 30)},
        {'Q', {}, "N" + pad("", 50) + id15},
        {'S', {{"TIT", "000000123"}, {"SEQ", "7"}}, "000007N0005 "},
        {'b',
         {{"TIT", "000000123"}, {"SEQ", "7"}},
         "000000123"
         "00007"
         "001"
         "000000123"
         "00000"},
        // A number with more digits than its width keeps its low digits.
        {'O',
         {{"TIT", "000000123"},
          {"SEQ", "7"},
          {"102", "Title"},
          {"118", "Vendor"},
          {"115", "a"},
          {"116", "b"},
          {"103", "CLSD"},
          {"100", "S"},
          {"129", "1234567"}},
         "00000012300007" + pad("Title", 30) + pad("Vendor", 20) + "abYS34567"},
        // The order number from NUM when 102 is empty; 102 comes first when it is there.
        {'O', {{"TIT", "000000123"}, {"SEQ", "7"}, {"NUM", "A-7"}},
         "00000012300007" + pad("A-7", 30) + pad("", 20) + "  N 00000"},
        {'O', {{"TIT", "000000123"}, {"SEQ", "7"}, {"NUM", "A-7"}, {"102", "N-7"}},
         "00000012300007" + pad("N-7", 30) + pad("", 20) + "  N 00000"},
        {'o', {{"205", ""}}, pad("", 40) + pad("-", 200)},
        {'o', {{"205", "Note"}}, pad("", 40) + pad("Note", 200)},
    };
    for (const Row &r : rows) {
        Rec rec(5, r.fields);
        EXPECT_EQ(supplement(&rec.r, r.code), r.expected) << "code " << r.code;
    }
    // The lengths that the layouts fix.
    Rec empty(5, {});
    struct Len {
        char code;
        size_t length;
    } lengths[] = {{'A', 14},  {'B', 170}, {'C', 50}, {'E', 58},  {'G', 53}, {'I', 38},
                   {'i', 38},  {'O', 73},  {'Q', 66}, {'S', 12},  {'X', 17}, {'Y', 79},
                   {'Z', 6},   {'a', 24},  {'b', 31}, {'e', 126}, {'m', 28}, {'n', 30},
                   {'o', 240}, {'u', 132}, {'d', 83}, {'K', 28},  {'V', 69}, {'N', 69}};
    for (const Len &l : lengths)
        EXPECT_EQ(supplement(&empty.r, l.code).size(), l.length) << "code " << l.code;
    // The current file is the same after every code.
    EXPECT_EQ(COMM.current_file, &items_);
}

TEST_F(Supplements, CodesThatReadNamedFiles) {
    store(&titles_, 123, {{"100", "The title"}, {"VOR", "000000301"}});
    store(&items_, 5,
          {{"100", "A"},
           {"120", "Shelf 12"},
           {"TIT", "000000123"},
           {"SEQ", "7"},
           {"VOR", "000000302"},
           {"VOR", "000000303"}});
    store(&loans_, 5, {{"100", "L"}});
    store(&loans_, 6, {{"100", "R"}});
    store(&budgets_, 9, {{"100", "Books"}, {"105", "AC"}});

    // An item with two holds of its own and one on its title: 0003; loan status L.
    Rec item(5, {{"TIT", "000000123"}, {"SEQ", "7"}, {"120", "Shelf 12"}});
    EXPECT_EQ(supplement(&item.r, 'C'), "000007"
                                        "0003"
                                        "0000"
                                        "L" +
                                            pad("Shelf 12", 30) + "00000");
    // Status R, and a missing loan record, read as N; an item without links counts 0000.
    Rec other(6, {});
    EXPECT_EQ(supplement(&other.r, 'C'), std::string(14, '0') + "N" + pad("", 30) + "00000");
    Rec missing(7, {});
    EXPECT_EQ(supplement(&missing.r, 'C').substr(0, 15), std::string(14, '0') + "N");

    // An invoice line of invoice 44 (sequence 3): the head's text, "-" for an empty note.
    store(&invoices_, 44, {{"100", "Invoice 2024/7"}});
    Rec invoiceLine(5, {{"INV", "000000044"}, {"INS", "3"}});
    EXPECT_EQ(supplement(&invoiceLine.r, 'o'), pad("Invoice 2024/7", 40) + pad("-", 200));
    EXPECT_EQ(supplement(&invoiceLine.r, 'N'),
              pad("", 20) + pad("Invoice 2024/7", 30) + "00003" + std::string(14, '0'));

    // A loan of item 5: the title comes from the stored item of the same id.
    COMM.current_file = &loans_;
    Rec loan(5, {{"100", "Loan"}, {"103", "20240102"}, {"104", "1200"}, {"BOR$L", "42"}});
    EXPECT_EQ(supplement(&loan.r, 'K'), "000000123000007"
                                        "20240102"
                                        "1200"
                                        "L");
    EXPECT_EQ(supplement(&loan.r, 'V'), "000000123000007"
                                        "000000000042" +
                                            pad("Shelf 12", 30) +
                                            "20240102"
                                            "1200");
    // An item that is not stored: zeros, and blanks for its shelf text.
    Rec lost(8, {});
    EXPECT_EQ(supplement(&lost.r, 'V'), std::string(27, '0') + pad("", 30) + std::string(12, '0'));

    // A budget that is active.
    Rec line(5, {{"BUD$L", "000000009"}});
    EXPECT_EQ(supplement(&line.r, 'Q'), "Y" + pad("Books", 50) + "000000000000005");
    EXPECT_EQ(COMM.current_file, &loans_);

    // Without a file of the name, codes K, V, R and r write nothing.
    items_.name = const_cast<char *>("OTHER");
    EXPECT_EQ(supplement(&loan.r, 'K'), "");
    EXPECT_EQ(supplement(&loan.r, 'V'), "");
    EXPECT_EQ(supplement(&loan.r, 'r'), "");
    // The holds file defines no TIT link entry: R writes nothing and restores the file.
    EXPECT_EQ(supplement(&loan.r, 'R'), "");
    EXPECT_EQ(COMM.current_file, &loans_);
}

} // namespace
