// Locate queries of the demo catalogue and the export of parameter tables.
#include "server/records/locate_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "server/dictionary/tab.h"
#include "server/foundation/par.h"
#include "server/records/tests/ret_pool.h"

using retpool::Library;

namespace {

// A file that could not be opened leaves the string empty, because inserting from a stream buffer
// without data adds nothing. A missing export therefore shows up as a text mismatch in the
// comparisons below.
std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The library, the configuration and the stored rows are built once and shared by the whole suite.
// Counts such as 5 parameters or 4 table lines hold because the tests read these rows and write
// nothing but export files. A test that added a row would change the counts of the others.
class Export : public ::testing::Test {
protected:
    static Library lib;
    static int params;
    static std::string exportDir, backupDir;
    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("RX", KV_SOURCE_DIR), "");
        exportDir = lib.dir + "/export";
        backupDir = lib.dir + "/backup";
        mkdir(exportDir.c_str(), 0755);
        mkdir(backupDir.c_str(), 0755);
        std::string cfg = lib.dir + "/test.cfg";
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before PAR_ReadFile reads it.
        std::ofstream(cfg) << "(Directories)\nExport=" << exportDir << "/\nBackup=" << backupDir
                           << "\n";
        params = PAR_ReadFile(cfg.c_str(), 0);
        // The configuration set is global state. TearDownTestSuite frees it and sets it back to 0,
        // so that no later suite in the same program picks up a freed set.
        COMM.config_set = params;
        const char *p = lib.pool->name;
        // Table 91 gets five values: two under "#####", which stands for all sublibraries, two
        // under MAIN and one under WEST. The same table and key, Opening and MON, occur under
        // three sublibraries, so a filter that ignored the sublibrary would change the counts.
        ASSERT_EQ(SUP_PutLine(p, 91, "#####", "Opening", "MON", "9-18"), 0);
        ASSERT_EQ(SUP_PutLine(p, 91, "#####", "Opening", "SAT", "10-14"), 0);
        ASSERT_EQ(SUP_PutLine(p, 91, "MAIN", "Address", "CITY", "Lorn"), 0);
        ASSERT_EQ(SUP_PutLine(p, 91, "MAIN", "Opening", "MON", "8-20"), 0);
        ASSERT_EQ(SUP_PutLine(p, 91, "WEST", "Opening", "MON", "9-12"), 0);
        ASSERT_EQ(TAB_PutLine(p, 93, 1, "ENG", "BK", "Book", "b"), 0);
        // The empty info here and the empty text in the line for table 2 make the export leave out
        // INFO and TEXT instead of writing empty quotes.
        ASSERT_EQ(TAB_PutLine(p, 93, 1, "ENG", "MU", "Music", ""), 0);
        ASSERT_EQ(TAB_PutLine(p, 93, 1, "GER", "BK", "Buch", "b"), 0);
        // This is the sole line of table 2. The path test exports table 2 and relies on a count of
        // exactly 1.
        ASSERT_EQ(TAB_PutLine(p, 93, 2, "ENG", "X", "", "info"), 0);
    }
    static void TearDownTestSuite() {
        PAR_FreeMem(params);
        COMM.config_set = 0;
        lib.close();
    }
};
Library Export::lib;
int Export::params = 0;
std::string Export::exportDir, Export::backupDir;

TEST_F(Export, LocateQueriesJoinTheDefinitionsOfOneName) {
    Record r{};
    REC_Init(&r, 2000, REC_EXTERNAL);
    ASSERT_EQ(RCS_Add(&r, "100$a", "Smith"), 0);
    ASSERT_EQ(RCS_Add(&r, "245$a", "Stone garden"), 0);
    ASSERT_EQ(RCS_Add(&r, "264$c", "1999"), 0);
    ApplDictFile *bib = lib.appl("BIB");
    struct Row {
        bool resolver;
        const char *name;
        uint32_t size;
        std::string expected;
    };
    std::vector<Row> rows = {
        {false, "SAME-WORK", 200, "AUT=Smith and WTI=Stone garden"},
        {false, "SAME-AUTHOR", 200, "AUT=Smith"},
        // a definition whose procedure yields nothing adds nothing, not even a separator
        {false, "SAME-SUBJECT", 200, ""},
        {false, "NONE", 200, ""},
        {true, "OPENURL", 200, "title=Stone garden&date=1999"},
        // the text is cut to the room left; parts go only while more than 9 bytes are free
        {false, "SAME-WORK", 22, "AUT=Smith and WTI=Sto"},
        {false, "SAME-WORK", 18, "AUT=Smith"},
        {false, "SAME-WORK", 9, ""},
    };
    // Size 22 traced: "AUT=Smith" takes 9 bytes and leaves 13, so the second part still goes in,
    // cut to 12 bytes, " and WTI=Sto". That makes 21, one byte below the size. With size 18 just 9
    // bytes are left after the first part, which is not more than 9, so nothing follows. With size
    // 9 even the first part is not begun.
    for (size_t i = 0; i < rows.size(); ++i) {
        DataBuffer out{};
        MEM_DataInit(&out, rows[i].size);
        int rc = rows[i].resolver ? LOC_TarnelQuery(COMM.current_pool, bib, &r, &out, rows[i].name)
                                  : LOC_Query(COMM.current_pool, bib, &r, &out, rows[i].name);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(std::string(out.data, out.length), rows[i].expected) << "row " << i;
        EXPECT_LE(out.length, rows[i].size);
        MEM_DataFree(&out);
    }
    REC_Free(&r);
}

TEST_F(Export, SublibraryParameters) {
    const char *p = lib.pool->name;
    // The count starts at -1, a value no export reports, so a call that left it untouched would be
    // noticed.
    int32_t n = -1;
    ASSERT_EQ(EXP_Params(p, 91, "all.par", nullptr, nullptr, &n), 0);
    // The count is of values, not of sections: five values stand under four headings.
    EXPECT_EQ(n, 5);
    // sections by table and sublibrary; for all sublibraries the table alone
    EXPECT_EQ(slurp(exportDir + "/all.par"), "\n(Opening)\nMON = 9-18\nSAT = 10-14\n"
                                             "\n(AddressMAIN)\nCITY = Lorn\n"
                                             "\n(OpeningMAIN)\nMON = 8-20\n"
                                             "\n(OpeningWEST)\nMON = 9-12\n");
    // filters compare without regard to case and end the walk at the first other entry
    ASSERT_EQ(EXP_Params(p, 91, "main.par", "MAIN", "opening", &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(slurp(exportDir + "/main.par"), "\n(OpeningMAIN)\nMON = 8-20\n");
    // A null table name leaves the table open, so both the Address and the Opening value of MAIN
    // are exported.
    ASSERT_EQ(EXP_Params(p, 91, "main2.par", "MAIN", nullptr, &n), 0);
    EXPECT_EQ(n, 2);
    // "#####" as a filter is an ordinary sublibrary value and not a wildcard: it gives the 2
    // shared values, while the null pointer above gave all 5.
    ASSERT_EQ(EXP_Params(p, 91, "hash.par", "#####", "Opening", &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(slurp(exportDir + "/hash.par"), "\n(Opening)\nMON = 9-18\nSAT = 10-14\n");
}

TEST_F(Export, Tables) {
    const char *p = lib.pool->name;
    int32_t n = -1;
    ASSERT_EQ(EXP_Table(p, 93, "t1.tab", 1, nullptr, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(slurp(exportDir + "/t1.tab"), "001ENG,NAME='BK',TEXT='Book',INFO='b'\n"
                                            "001ENG,NAME='MU',TEXT='Music'\n"
                                            "001GER,NAME='BK',TEXT='Buch',INFO='b'\n");
    // The lower-case "ger" selects the GER line, so the language filter also disregards case.
    ASSERT_EQ(EXP_Table(p, 93, "ger.tab", 1, "ger", &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(slurp(exportDir + "/ger.tab"), "001GER,NAME='BK',TEXT='Buch',INFO='b'\n");
    // Table number 0 takes all tables of the file: the three lines of table 1 followed by the one
    // of table 2, each starting with its table number in three digits.
    ASSERT_EQ(EXP_Table(p, 93, "all.tab", 0, nullptr, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(slurp(exportDir + "/all.tab"),
              slurp(exportDir + "/t1.tab") + "002ENG,NAME='X',INFO='info'\n");
}

// A bare name lands in the export directory, and a full path is accepted directly inside the
// export or the backup directory. Anything that leads elsewhere, down into a subdirectory or up
// through ".." gives EXP_E_FILE, even when the text begins with the export directory.
TEST_F(Export, FilesStayInsideTheExportDirectory) {
    const char *p = lib.pool->name;
    struct Row {
        std::string path;
        int rc;
        std::string written; // where the file lands, empty when refused
    };
    std::vector<Row> rows = {
        {"plain.tab", 0, exportDir + "/plain.tab"},
        {backupDir + "/Table93_240315.tab", 0, backupDir + "/Table93_240315.tab"},
        {exportDir + "/abs.tab", 0, exportDir + "/abs.tab"},
        {"../escape.tab", EXP_E_FILE, ""},
        {"sub/x.tab", EXP_E_FILE, ""},
        {"/tmp/outside.tab", EXP_E_FILE, ""},
        {exportDir + "/../escape2.tab", EXP_E_FILE, ""},
        {"..", EXP_E_FILE, ""},
        {"", EXP_E_FILE, ""},
        // a name that cannot be opened (a directory) is a failure, not an empty export
        {exportDir, EXP_E_FILE, ""},
        {backupDir + "/", EXP_E_FILE, ""},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        int32_t n = -1;
        EXPECT_EQ(EXP_Table(p, 93, rows[i].path.c_str(), 2, nullptr, &n), rows[i].rc)
            << "row " << i;
        // After a refusal the count must be 0, not the -1 set before the call, so the function
        // resets it on failure as well.
        EXPECT_EQ(n, rows[i].rc == 0 ? 1 : 0) << "row " << i;
        if (!rows[i].written.empty()) {
            EXPECT_EQ(slurp(rows[i].written), "002ENG,NAME='X',INFO='info'\n") << "row " << i;
        }
        // The parameter export goes to the same path and must give the same result. It has to come
        // after the content check above, since it writes to the file just compared.
        EXPECT_EQ(EXP_Params(p, 91, rows[i].path.c_str(), "WEST", nullptr, &n), rows[i].rc)
            << "row " << i;
    }
    struct stat st;
    // Both names would land in the parent of the export directory, which is lib.dir, if ".." were
    // followed.
    EXPECT_NE(stat((lib.dir + "/escape.tab").c_str(), &st), 0);
    EXPECT_NE(stat((lib.dir + "/escape2.tab").c_str(), &st), 0);
    // A directory that cannot be written into.
    std::string locked = exportDir + "/locked";
    // Mode 0500 lets the owner list and enter the directory but not create files in it.
    mkdir(locked.c_str(), 0500);
    int32_t n = -1;
    if (access(locked.c_str(), W_OK) != 0) { // not when the tests run with every right
        EXPECT_EQ(EXP_Table(p, 93, (locked + "/x.tab").c_str(), 2, nullptr, &n), EXP_E_FILE);
    }
}

} // namespace
