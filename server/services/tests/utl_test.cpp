// Record utilities: files by application name, reading and walking records, library codes,
// the filter query, configuration lookups and sublibrary names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/services/utl.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/set_file.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/query_parser.h"
#include "server/records/field_references.h"
#include "server/records/rec_store.h"

namespace {

// Both files share the tag list TTAGS, but file 2 alone carries the link list ILNK. Its link 1
// leads to file 1 and names TIT as the link tag, so a record of file 2 points to a title through
// TIT.
const char *const kDict = R"(POOL=AP,FILE=AFILES
(AFILES)
FILE=1,TYPE=RECORD,TAG=TTAGS
FILE=2,TYPE=RECORD,TAG=TTAGS,LINK=ILNK
(TTAGS)
TAG=245
TAG=TIT,TYPE=LINK
TAG=ORD,TYPE=MAIN,SUB=OSUBS
(OSUBS)
TAG=L,TYPE=LINK
TAG=a
(ILNK)
LINK=1,FILE=1,LINKTAG=IBACK
(IBACK)
LINKTAG=TIT
)";

// Each test gets its own pool on disk and a hand-built application dictionary. The COMM globals
// point into members of the fixture, so they hold good only between SetUp and TearDown.
class UtlPool : public testing::Test {
protected:
    std::string dir_;
    DataDictionary dd_{};
    DataDictPool *pool_ = nullptr;
    ApplDictPool apool_{};
    // The lists are plain arrays chained through next. Value initialisation leaves the last next
    // null, which ends the chain.
    ApplDictFile files_[3]{};
    ApplDictName names_[2]{};
    ApplDictLink link_{};
    // Number of the configuration set read by configure; 0 means none was read and there is
    // nothing to free.
    int set_ = 0;

    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array.
        char t[] = "/tmp/dict_utl_XXXXXX";
        dir_ = mkdtemp(t);
        std::string path = dir_ + "/ap.dd";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before GEN_DDOpen reads it.
        std::ofstream(path) << kDict;
        const char *files[] = {path.c_str(), nullptr};
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        int rc = GEN_DDOpen(files, &dd_);
        // The capture is ended before rc is tested, so a failing open still gives stdout back and
        // its output can be shown with the assertion.
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(rc, 0) << out;
        pool_ = GEN_DDPool(dd_.pools, "AP");
        std::string pp = dir_ + "/pool";
        ASSERT_EQ(DBM_InitPool("AP", pp.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("AP", pp.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);
        // BIBLS and ITEMS are listed in the name table; SPARE exists but is not listed.
        const char *fileNames[] = {"BIBLS", "ITEMS", "SPARE"};
        // BIBLS and ITEMS get dictionary files 1 and 2; SPARE, at index 2, gets file 1 again. All
        // three are chained, so SPARE can be reached in files_ although names_ leaves it out.
        for (int i = 0; i < 3; ++i) {
            files_[i].name = const_cast<char *>(fileNames[i]);
            files_[i].dd_file = GEN_DDFile(pool_->files, static_cast<uint16_t>(i < 2 ? i + 1 : 1));
            if (i < 2) files_[i].next = &files_[i + 1];
        }
        // The name chain ends at ITEMS. This is what lets a test tell a file that exists from one
        // that is listed.
        for (int i = 0; i < 2; ++i) {
            names_[i].name = names_[i].value = const_cast<char *>(fileNames[i]);
            if (i < 1) names_[i].next = &names_[i + 1];
        }
        // The link hangs on ITEMS: dd_file_no 2 is the file whose link list holds dd_link, and
        // that entry (LINK=1,FILE=1) names BIBLS as the other end.
        link_.name = const_cast<char *>("TIT");
        link_.dd_file_no = 2;
        link_.dd_link = GEN_DDLink(files_[1].dd_file->links, 1);
        link_.direct = 'F';
        files_[1].links = &link_;
        apool_.name = const_cast<char *>("A");
        apool_.dd_pool = pool_;
        apool_.files = &files_[0];
        apool_.names = &names_[0];
        COMM.current_pool = &apool_;
        // No file is current at the start, so a test that reads or writes records through the
        // current file has to call UTL_SetFile first.
        COMM.current_file = nullptr;
        COMM.appl_dict.pools = &apool_;
        // Number 3 is left out on purpose: the tests use the gap as a record that is not stored.
        for (uint32_t id : {1u, 2u, 4u})
            storeTitle(id);
    }
    void TearDown() override {
        // COMM outlives the fixture, so its pointers are cleared here before the members they
        // point to are destroyed.
        COMM.current_pool = nullptr;
        COMM.current_file = nullptr;
        COMM.appl_dict.pools = nullptr;
        COMM.sublibrary[0] = '\0';
        COMM.default_sublibrary[0] = '\0';
        COMM.text_language = nullptr;
        if (set_ > 0) PAR_FreeMem(set_);
        COMM.config_set = 0;
        // The database files and the dictionary are closed before the directory that holds them is
        // removed.
        DBM_CloseAll();
        GEN_DDClose(&dd_);
        std::filesystem::remove_all(dir_);
    }
    // Replaces the configuration of the test. The earlier set is freed first, and set_ keeps the
    // new number so that TearDown frees the last one.
    void configure(const std::string &text) {
        if (set_ > 0) PAR_FreeMem(set_);
        std::string cfg = dir_ + "/k.cfg";
        std::ofstream(cfg) << text;
        set_ = PAR_ReadFile(cfg.c_str(), 0);
        ASSERT_GT(set_, 0);
        COMM.config_set = set_;
    }
    // Writes the record straight into the database instead of through REC_Insert, so the test
    // chooses the number itself and needs no user.
    void storeTitle(uint32_t id) {
        Record r{};
        ASSERT_EQ(REC_Init(&r, 1000, REC_INTERNAL), 0);
        r.id = id;
        ASSERT_EQ(RCS_Put(&r, "245", ("Title " + std::to_string(id)).c_str()), 0);
        // The head is written after the number and the field are set, because the raw buffer is
        // stored just as it stands.
        REC_PutHead(&r);
        uint8_t key[4];
        MEM_PutFW(key, static_cast<int32_t>(id));
        // The datum points into the buffer of r, so r may be freed only after the insert.
        DbmDatum k{4, key}, d{r.length, r.buffer};
        ASSERT_EQ(DBM_Insert(pool_->name, 1, &k, &d), 0);
        REC_Free(&r);
    }
};

TEST_F(UtlPool, FilesByApplicationName) {
    EXPECT_EQ(UTL_SetFile("SPARE"), UTL_E_NO_FILE); // the file exists, the table does not list it
    EXPECT_EQ(COMM.current_file, nullptr);
    EXPECT_EQ(UTL_SetFile("HOLDG"), UTL_E_NO_FILE);
    EXPECT_EQ(UTL_SetFile("ITEMS"), 0);
    EXPECT_EQ(COMM.current_file, &files_[1]);

    // Link lists: an unknown link gives -142 and an empty list.
    IdList list{};
    LST_Alloc(&list, 0);
    // The 9 and the "XXX" are there so that the zero count and the empty string below prove that
    // the failing call resets both outputs.
    LST_Put(&list, 9);
    char target[4] = "XXX";
    EXPECT_EQ(UTL_GetLinkList(5, "NOPE", target, &list), UTL_E_NO_LINK);
    EXPECT_EQ(list.count, 0u);
    EXPECT_STREQ(target, "");
    LST_Free(&list);
    // The link of ITEMS leads to the file BIBLS.
    EXPECT_EQ(UTL_GetDestFile(&files_[1], &link_, target), 0);
    EXPECT_STREQ(target, "BIB");
}

TEST_F(UtlPool, ReadingAndWalkingRecords) {
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    Record rec{};
    // Number 3 is the gap left by SetUp. A failed read leaves no buffer, so rec can be used again
    // without REC_Free.
    EXPECT_EQ(UTL_ReadRecord(3, &rec), UTL_E_NOT_STORED);
    EXPECT_EQ(rec.buffer, nullptr);
    ASSERT_EQ(UTL_ReadRecord(2, &rec), 0);
    char title[32] = {0};
    EXPECT_EQ(RCS_Get(&rec, "245", title, 31), 0);
    EXPECT_STREQ(title, "Title 2");
    REC_Free(&rec);

    // A lambda without captures can become a plain function pointer, but it then reaches the list
    // only when that is static. Being static, it has to be emptied before each run.
    static std::vector<uint32_t> seen;
    auto failOnTwo = [](Record *r) -> int {
        seen.push_back(r->id);
        COMM.current_file = nullptr; // the callback may change the current file
        return r->id == 2 ? -9 : 0;
    };
    IdList ids{};
    LST_Alloc(&ids, 0);
    for (int32_t id : {1, 2, 3, 4})
        LST_Put(&ids, id);
    // With stop 0 the walk passes over the missing 3, goes on after the -9 for record 2 and
    // returns 0. With stop 1 it ends at record 2 and returns that -9.
    struct Row {
        int stop;
        std::vector<uint32_t> seen;
        int result;
    } rows[] = {{0, {1, 2, 4}, 0}, {1, {1, 2}, -9}};
    for (const Row &r : rows) {
        seen.clear();
        EXPECT_EQ(UTL_ProcessRecordList("BIBLS", &ids, r.stop, failOnTwo), r.result);
        EXPECT_EQ(seen, r.seen) << "stop " << r.stop;
    }
    IdList none{};
    // An empty list succeeds before the file name matters; the same unknown name with ids in the
    // list is an error.
    EXPECT_EQ(UTL_ProcessRecordList("NOFILE", &none, 0, failOnTwo), 0);
    EXPECT_EQ(UTL_ProcessRecordList("NOFILE", &ids, 0, failOnTwo), UTL_E_NO_FILE);
    LST_Free(&ids);
}

TEST_F(UtlPool, UpdatingAndDeletingRecords) {
    // TearDown does not reset current_user, so a test that sets the system user sets it back to
    // null itself.
    USR_SetSystemUser();
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    Record rec{};
    ASSERT_EQ(UTL_ReadRecord(2, &rec), 0);
    ASSERT_EQ(RCS_Put(&rec, "245", "Changed"), 0);
    EXPECT_EQ(UTL_UpdateRecord(&rec), 0);
    // The record is freed and read again, so that the title compared below comes from the store
    // and not from memory.
    REC_Free(&rec);
    ASSERT_EQ(UTL_ReadRecord(2, &rec), 0);
    char title[32] = {0};
    RCS_Get(&rec, "245", title, 31);
    EXPECT_STREQ(title, "Changed");
    EXPECT_EQ(UTL_DeleteRecord(&rec), 0);
    REC_Free(&rec);
    EXPECT_EQ(UTL_ReadRecord(2, &rec), UTL_E_NOT_STORED);
    COMM.current_user = nullptr;
}

// A record read back gives its link values as the text they were stored from, whole fields
// and subfields alike, and keeps them through an update.
TEST_F(UtlPool, LinkValuesReadBackAsText) {
    USR_SetSystemUser();
    ASSERT_EQ(UTL_SetFile("ITEMS"), 0);
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
    ASSERT_EQ(RCS_Insert(&rec, "245", "Item"), 0);
    // TIT names the stored title 4. Number 17 in ORD$L belongs to no stored record; ORD is not
    // among the link tags of IBACK.
    ASSERT_EQ(RCS_Insert(&rec, "TIT", "000000004"), 0);
    ASSERT_EQ(RCS_Insert(&rec, "ORD$L", "000000017"), 0);
    ASSERT_EQ(RCS_Insert(&rec, "ORD$a", "N-1"), 0);
    ASSERT_EQ(REC_Insert(pool_, files_[1].dd_file, &rec), 0);
    // REC_Insert has set the number; it is saved before REC_Free because both passes read the
    // record by it.
    uint32_t id = rec.id;
    REC_Free(&rec);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "stored" : "updated");
        ASSERT_EQ(UTL_ReadRecord(id, &rec), 0);
        char buf[32];
        const std::pair<const char *, const char *> want[] = {
            {"TIT", "000000004"}, {"ORD$L", "000000017"}, {"ORD$a", "N-1"}, {"245", "Item"}};
        for (const auto &w : want) {
            EXPECT_EQ(RCS_Get(&rec, w.first, buf, 31), 0) << w.first;
            EXPECT_STREQ(buf, w.second) << w.first;
        }
        // The leading zeros do not make the value octal: 000000017 gives 17, not 15.
        long n = 0;
        EXPECT_EQ(RCS_GetLong(&rec, "ORD$L", &n), 0);
        EXPECT_EQ(n, 17);
        // Two updates with a fresh read between them change 245 and change it back, so the second
        // pass can compare against the same table while the link values have gone through two
        // rewrites.
        if (pass == 0) {
            ASSERT_EQ(RCS_Put(&rec, "245", "Item changed"), 0);
            ASSERT_EQ(UTL_UpdateRecord(&rec), 0);
            REC_Free(&rec);
            ASSERT_EQ(UTL_ReadRecord(id, &rec), 0);
            ASSERT_EQ(RCS_Put(&rec, "245", "Item"), 0);
            ASSERT_EQ(UTL_UpdateRecord(&rec), 0);
        }
        REC_Free(&rec);
    }
    COMM.current_user = nullptr;
}

TEST_F(UtlPool, LibraryCodesBothWays) {
    ResultSet set{};
    // The set holds the dictionary name AP, while the code begins with the application name A. The
    // part after the hyphen is the first three letters of the file name.
    std::strcpy(set.pool, "AP");
    set.file = 1;
    char code[UTL_LIBCODE_SIZE];
    ASSERT_EQ(UTL_Set2Lib(&set, code), 0);
    EXPECT_STREQ(code, "A-BIB");
    ResultSet back{};
    ASSERT_EQ(UTL_Lib2Set(&back, code), 0);
    EXPECT_STREQ(back.pool, "AP");
    EXPECT_EQ(back.file, 1);
    ASSERT_EQ(UTL_Lib2Set(&back, "A-ITE"), 0);
    EXPECT_EQ(back.file, 2);

    // The file part has to be exactly the three letters: the full name in A-BIBLS is refused, as
    // is the empty part in A-. An empty code already fails at the pool.
    struct Row {
        const char *code;
        int rc;
    } rows[] = {{"B-BIB", UTL_E_NO_POOL},
                {"A-XYZ", UTL_E_NO_FILE},
                {"A-BIBLS", UTL_E_NO_FILE},
                {"A-", UTL_E_NO_FILE},
                {"", UTL_E_NO_POOL}};
    for (const Row &r : rows)
        EXPECT_EQ(UTL_Lib2Set(&back, r.code), r.rc) << r.code;
    // File 7 fails in a known pool. With pool ZZ the file is still 7, yet the pool error comes
    // back, so the pool is looked up first.
    set.file = 7;
    EXPECT_EQ(UTL_Set2Lib(&set, code), UTL_E_NO_FILE);
    std::strcpy(set.pool, "ZZ");
    EXPECT_EQ(UTL_Set2Lib(&set, code), UTL_E_NO_POOL);
}

// One blank, tab or newline separates values. A blank where a value should start ends the list, so
// a leading blank gives no term and a double blank keeps just the first value. Values are cut at
// 20 characters, and those holding query characters are quoted with inner quotes doubled.
TEST(UtlFilter, QueryKeepsEachValueOneTerm) {
    struct Row {
        const char *values;
        const char *want;
        int terms;
    } rows[] = {
        {"A1 B2", "SIG = A1 OR SIG = B2", 2},
        {" A1 B2", "", 0},
        {"A1  B2", "SIG = A1", 1},
        {"A1\tB2\n", "SIG = A1 OR SIG = B2", 2},
        {"", "", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "SIG = ABCDEFGHIJKLMNOPQRST", 1},
        {"X)OR(SIG", "SIG = \"X)OR(SIG\"", 1},
        {"A\"B", "SIG = \"A\"\"B\"", 1},
        {">5 (X =Y", "SIG = \">5\" OR SIG = \"(X\" OR SIG = \"=Y\"", 3},
        {"SET1", "SIG = SET1", 1},
    };
    for (const Row &r : rows) {
        char q[300];
        EXPECT_EQ(UTL_FilterQuery(r.values, "SIG", q, sizeof q), r.terms) << r.values;
        EXPECT_STREQ(q, r.want);
        if (r.terms == 0) continue;
        // Parsed back: as many terms as values, each on SIG with relation "=".
        QueryNode nodes[100];
        QueryTerm terms[100];
        ASSERT_EQ(NRM_Request('R', q, nodes, terms, nullptr), 0) << q;
        int n = 0;
        // The first node carries the 'R' handed to NRM_Request and the later ones 'O' for OR. An
        // empty value2 shows that no value was taken as a range.
        for (QueryNode *node = &nodes[0]; node != nullptr; node = node->next, ++n) {
            ASSERT_EQ(node->kind, 'A') << q;
            EXPECT_STREQ(node->operand.term->code, "SIG");
            EXPECT_EQ(node->operand.term->relation, NRM_EQ);
            EXPECT_EQ(node->operand.term->value2.length, 0u);
            EXPECT_EQ(node->op, n == 0 ? 'R' : 'O');
        }
        EXPECT_EQ(n, r.terms) << q;
    }
    // The query stops before it would pass 254 characters.
    std::string many;
    // Each value has 8 characters, so the first term takes 14 (SIG = VALUE100) and every further
    // one 18 with its " OR ".
    for (int i = 0; i < 40; ++i)
        many += "VALUE" + std::to_string(100 + i) + " ";
    char q[300];
    int n = UTL_FilterQuery(many.c_str(), "SIG", q, sizeof q);
    EXPECT_EQ(n, 14); // 14 terms make 248 characters; a 15th would need 266
    EXPECT_LE(std::strlen(q), 254u);
}

TEST_F(UtlPool, FilterWithoutValuesLeavesTheSet) {
    ResultSet set{};
    std::strcpy(set.pool, "AP");
    set.file = 1;
    LST_Alloc(&set.ids, 0);
    LST_Put(&set.ids, 4);
    // The leading blank yields no term, and no term means no filtering: the set keeps its one id
    // instead of being emptied.
    EXPECT_EQ(UTL_Filter(" A1", "SIG", &set), 0);
    EXPECT_EQ(set.ids.count, 1u);
    LST_Free(&set.ids);
}

// The order is section plus pool name before the bare section, and within each the key with the
// sublibrary before the plain key. An empty value counts as not set, as the third row shows, and a
// section of another pool (AcquisitionB) is ignored, which gives an empty string.
TEST_F(UtlPool, LibConfigLookupOrder) {
    std::strcpy(COMM.sublibrary, "ZB");
    struct Row {
        const char *cfg;
        const char *want;
    } rows[] = {
        {"(AcquisitionA)\nItemDefaultZB=1\nItemDefault=2\n(Acquisition)\nItemDefaultZB="
         "3\nItemDefault=4\n",
         "1"},
        {"(AcquisitionA)\nItemDefault=2\n(Acquisition)\nItemDefaultZB=3\nItemDefault=4\n", "2"},
        {"(AcquisitionA)\nItemDefaultZB=\n(Acquisition)\nItemDefaultZB=3\nItemDefault=4\n", "3"},
        {"(Acquisition)\nItemDefault=4\n", "4"},
        {"(AcquisitionB)\nItemDefault=9\n", ""},
    };
    for (const Row &r : rows) {
        configure(r.cfg);
        EXPECT_STREQ(UTL_LibConfig("Acquisition", "ItemDefault"), r.want) << r.cfg;
    }
    // An empty sublibrary takes the default one; without a pool only section and key count.
    configure("(AcquisitionA)\nItemDefaultHQ=5\n(Acquisition)\nItemDefaultZB=3\nItemDefault=4\n");
    COMM.sublibrary[0] = '\0';
    std::strcpy(COMM.default_sublibrary, "HQ");
    EXPECT_STREQ(UTL_LibConfig("Acquisition", "ItemDefault"), "5");
    COMM.current_pool = nullptr;
    EXPECT_STREQ(UTL_LibConfig("Acquisition", "ItemDefault"), "4");
}

TEST_F(UtlPool, TemporaryPrintFileNames) {
    char name[256];
    configure("(Directories)\nTemp=" + dir_ + "\n");
    ASSERT_EQ(UTL_PrtFilenam(name, sizeof name), 0);
    EXPECT_EQ(std::string(name).rfind(dir_ + "/", 0), 0u) << name;
    // The file exists as soon as the call returns, which reserves the name: the second call has to
    // find a different one.
    EXPECT_TRUE(std::filesystem::exists(name));
    char other[256];
    ASSERT_EQ(UTL_PrtFilenam(other, sizeof other), 0);
    EXPECT_STRNE(name, other);
    configure("(Directories)\nTemp=" + dir_ + "/missing\n");
    EXPECT_EQ(UTL_PrtFilenam(name, sizeof name), UTL_E_TMPNAME);
    // A missing Temp entry gives the same error as a directory that does not exist.
    configure("(Files)\n");
    EXPECT_EQ(UTL_PrtFilenam(name, sizeof name), UTL_E_TMPNAME);
}

} // namespace
