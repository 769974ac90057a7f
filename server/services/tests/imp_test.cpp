// Imports of stop lists, sublibrary parameters and code tables into a storage pool made from
// the demo library's data dictionary: the demo's import files with their exact counts, and
// small files with the line forms' edge cases.
#include "server/services/imp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/dictionary/gen_dd.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/tab.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/stop_words.h"

namespace {

namespace fs = std::filesystem;

// KV_SOURCE_DIR is set by the build. The closing slash lets file names be added directly.
const std::string kTables = std::string(KV_SOURCE_DIR) + "/demo/data/";
// File numbers within the LIB pool: parameters go to 91, code tables to 93 and stop words to 95.
// The imports and the helpers that read back must use the same number.
constexpr int kSetupFile = 91;
constexpr int kTableFile = 93;
constexpr int kStopFile = 95;

// The tests run against real storage. SetUp gives each one a new directory with an empty pool, so
// the expected counts start from 0 and no test sees the entries of another.
class ImpTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/kv_imp_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The working directory belongs to the whole process. It is remembered here and restored
        // before the dictionary's result is checked; otherwise a failed load would leave the
        // following tests in demo/dict.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        std::string dict = std::string(KV_SOURCE_DIR) + "/demo/dict";
        ASSERT_EQ(chdir(dict.c_str()), 0); // translation tables are named from there
        // The null pointer ends the list.
        const char *files[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        int rc = GEN_DDOpen(files, &dd_);
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(rc, 0);
        const std::string pool = dir_ + "/lib";
        // The order matters: the storage is created, then opened under the name LIB, and POOL_Init
        // then gets the dictionary's description of that same pool.
        ASSERT_EQ(DBM_InitPool("LIB", pool.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", pool.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(GEN_DDPool(dd_.pools, "LIB")), 0);
    }
    // The pools are closed before their files are removed. GoogleTest calls this after a failed
    // SetUp too.
    void TearDown() override {
        DBM_CloseAll();
        GEN_DDClose(&dd_);
        fs::remove_all(dir_);
    }

    // Binary mode keeps "\r\n" and bytes above 127 as given. The stream is a temporary that closes
    // at the end of its statement, so the file is complete when the path is returned.
    std::string write(const char *name, const std::string &text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The replacement stored for word in list, or "<none>".
    static std::string stopWord(unsigned list, const std::string &word) {
        std::vector<uint8_t> key(DBM_MAX_KEY, ' ');
        key[0] = static_cast<uint8_t>(list >> 8);
        key[1] = static_cast<uint8_t>(list & 0xFF);
        std::memcpy(key.data() + 2, word.data(), word.size());
        uint8_t data[64];
        DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
        // The length goes in as the room available and comes back as the length of the entry,
        // which the returned string is cut to.
        DbmDatum d{sizeof data, data};
        DbmContinuation cont{0, 0, 0};
        if (DBM_Read("LIB", kStopFile, &k, &d, &cont) != 0) return "<none>";
        return std::string(reinterpret_cast<char *>(data), d.length);
    }
    static std::string sup(const char *sublib, const char *table, const char *key) {
        // Starts as "?" so that a buffer left untouched is not taken for an empty value.
        char text[SUP_TEXT_SIZE] = "?";
        EXPECT_EQ(SUP_GetLine("LIB", kSetupFile, sublib, table, key, text), 0);
        return text;
    }
    // Both values start as "?" to tell an untouched buffer from an empty text. info is filled only
    // for callers that pass a string.
    static std::string tab(uint16_t table, const char *code, const char *key,
                           std::string *info = nullptr) {
        char text[TAB_TEXT_SIZE] = "?", inf[TAB_TEXT_SIZE] = "?";
        EXPECT_EQ(TAB_GetLine("LIB", kTableFile, table, code, key, text, inf), 0);
        if (info != nullptr) *info = inf;
        return text;
    }
    static int32_t entries(int file) {
        // The result of DBM_Count is not checked; if it sets nothing, -1 appears and matches none
        // of the expected numbers.
        int32_t n = -1;
        DBM_Count("LIB", file, &n);
        return n;
    }

    std::string dir_;
    DataDictionary dd_{};
};

// Each import goes into an empty file, so the number reported must equal the number of entries
// stored. A smaller number of entries would mean that lines had overwritten each other.
TEST_F(ImpTest, DemoImportFilesGiveExactCounts) {
    int count = -1;
    EXPECT_EQ(IMP_Stoplist("LIB", kStopFile, (kTables + "stop_words.txt").c_str(), &count), 0);
    EXPECT_EQ(count, 13);
    EXPECT_EQ(entries(kStopFile), 13);
    // A word without replacement is stored with a single blank, not with empty data.
    EXPECT_EQ(stopWord(1, "AND"), " ");
    EXPECT_EQ(stopWord(1, "ST."), "SAINT");
    EXPECT_EQ(stopWord(2, "HL."), "HEILIGE");
    // The same word is in list 1. Lists are kept apart by the number at the start of the key.
    EXPECT_EQ(stopWord(2, "AND"), "<none>");

    // The last argument chooses conversion to the output character set: 0 stores the bytes as
    // read, 1 converts them.
    EXPECT_EQ(IMP_Params("LIB", kSetupFile, (kTables + "sublib_params.txt").c_str(), &count, 0), 0);
    EXPECT_EQ(count, 48);
    EXPECT_EQ(entries(kSetupFile), 48);
    EXPECT_EQ(sup("ZB", "Sublib", "NAME"), "ENG=Main library, GER=Zentralbibliothek");
    // The sublibrary table: lines without sublibrary, one per sublibrary code.
    EXPECT_EQ(sup("", "Sublib", "ZW"), "ENG=West branch, GER=Zweigstelle West");
    EXPECT_EQ(sup("ZB", "ItemPeriod", "0101"), "PERIOD=28,RENEW=3,HSHELF=7");
    EXPECT_EQ(sup("ZB", "Reminder", "####3"), "PERIOD=14,FINE=5.00,LETTER=REMIND3");

    EXPECT_EQ(IMP_Table("LIB", kTableFile, (kTables + "code_tables.txt").c_str(), &count, 0), 0);
    EXPECT_EQ(count, 18);
    EXPECT_EQ(entries(kTableFile), 18);
    std::string info;
    EXPECT_EQ(tab(3, "ENG", "CHI", &info), "Children's library");
    EXPECT_EQ(info, "CHI");
    // A quoted key keeps its comma: the print text of a print format.
    EXPECT_EQ(tab(4, "ENG", "P,001", &info), "Catalogue card");
    EXPECT_EQ(info, "P,001");
    EXPECT_EQ(tab(1, "GER", "03"), "Pr\xe4senzbestand"); // stored as read without conversion
}

TEST_F(ImpTest, MissingFileIsAnError) {
    const std::string missing = dir_ + "/missing.txt";
    // Starts at 5 so that the 0 expected below must have been set by the import, although it
    // failed.
    int count = 5;
    EXPECT_EQ(IMP_Stoplist("LIB", kStopFile, missing.c_str(), &count), IMP_E_OPEN);
    EXPECT_EQ(count, 0);
    count = 5;
    EXPECT_EQ(IMP_Params("LIB", kSetupFile, missing.c_str(), &count, 0), IMP_E_OPEN);
    EXPECT_EQ(count, 0);
    count = 5;
    EXPECT_EQ(IMP_Table("LIB", kTableFile, missing.c_str(), &count, 0), IMP_E_OPEN);
    EXPECT_EQ(count, 0);
}

TEST_F(ImpTest, StopWordLines) {
    // Lines starting with '*' or '!' and empty lines are skipped. A line holds the list number,
    // blanks or tabs, the word and, after '*', the replacement. Without a number the word goes to
    // list 0, and the carriage return before the line end is not stored. AND, ST., NOLIST, TAB and
    // EMPTY make the 5 entries counted.
    const std::string path = write("stop.txt", "* comment\n"
                                               "! comment\n"
                                               "3 AND\n"
                                               "3 ST.*SAINT\n"
                                               "NOLIST\n"
                                               "4\t \tTAB*T\r\n"
                                               "3 EMPTY*\n"
                                               "\n"
                                               "3 AND\n"
                                               "3 LATER\n");
    int count = -1;
    EXPECT_EQ(IMP_Stoplist("LIB", kStopFile, path.c_str(), &count), DBM_E_EXISTS);
    EXPECT_EQ(count, 5); // the second AND stops the import; what came before stays
    EXPECT_EQ(stopWord(3, "AND"), " ");
    EXPECT_EQ(stopWord(3, "ST."), "SAINT");
    EXPECT_EQ(stopWord(0, "NOLIST"), " ");
    EXPECT_EQ(stopWord(4, "TAB"), "T");
    EXPECT_EQ(stopWord(3, "LATER"), "<none>");
    // The entries read back through the stop-word lookup of indexing and retrieval; an empty
    // replacement is a stop word, not a missing entry.
    struct Row {
        int list;
        const char *word;
        int result;
        const char *replacement;
    } rows[] = {
        {3, "AND", STP_STOP_WORD, ""},    {3, "ST.", STP_REPLACED, "SAINT"},
        {4, "TAB", STP_REPLACED, "T"},    {3, "EMPTY", STP_STOP_WORD, ""},
        {3, "LATER", STP_NOT_LISTED, ""}, {4, "AND", STP_NOT_LISTED, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.word);
        char text[32];
        // The buffer lies on the stack and size tells how much room it has. length starts at 0, so
        // a lookup that finds nothing and leaves it alone compares as an empty replacement.
        DataBuffer answer{};
        answer.data = text;
        answer.size = sizeof text;
        EXPECT_EQ(STP_Check("LIB", kStopFile, r.list, static_cast<uint32_t>(std::strlen(r.word)),
                            r.word, &answer),
                  r.result);
        EXPECT_EQ(std::string(text, answer.length), r.replacement);
    }
}

TEST_F(ImpTest, ParameterLines) {
    // A header in parentheses sets table and sublibrary for the lines after it. Table names match
    // in either case, and the rest is cut to five characters: "borrfinesMAIN99" gives BorrFines
    // and MAIN9. An unknown name has no table, so "Other1" becomes sublibrary Other. The header
    // without a closing parenthesis still opens its block.
    const std::string path = write("params.txt", "* comment\n"
                                                 "TOP=before any block\n"
                                                 "(SublibZB)\n"
                                                 "LOAN-DAYS=14\n"
                                                 "ABCDEFGHIJKL=long name\n"
                                                 " INDENTED=skipped\n"
                                                 "x\n"
                                                 "(borrfinesMAIN99)\n"
                                                 "GAP = = 5\n"
                                                 "(Other1)\n"
                                                 "K=v\n"
                                                 "(ItemPermission01\n"
                                                 "P=open block\n");
    int count = -1;
    EXPECT_EQ(IMP_Params("LIB", kSetupFile, path.c_str(), &count, 0), 0);
    // TOP, LOAN-DAYS, ABCDEFGHIJKL, GAP, K and P are counted. The comment, the indented line and
    // the line without '=' are passed over without an error.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(sup("", "", "TOP"), "before any block");
    EXPECT_EQ(sup("ZB", "Sublib", "LOAN-DAYS"), "14");
    // Keys are cut to 10 characters, so the 12 letters of ABCDEFGHIJKL are stored as the first 10.
    EXPECT_EQ(sup("ZB", "Sublib", "ABCDEFGHIJ"), "long name");
    // Blanks and further equals signs between key and value are skipped: "GAP = = 5" gives key GAP
    // and value 5.
    EXPECT_EQ(sup("MAIN9", "BorrFines", "GAP"), "5");
    EXPECT_EQ(sup("Other", "", "K"), "v");
    EXPECT_EQ(sup("01", "ItemPermission", "P"), "open block");
}

TEST_F(ImpTest, TableLines) {
    // A line starts with three digits for the table and three characters for the code; the named
    // parts follow after commas. Unknown parts such as FOO are ignored, and the quotes keep the
    // comma in 'a,b' from ending the part. The line that starts with a blank and the short "01"
    // store nothing.
    const std::string path =
        write("tables.txt", "* comment\n"
                            "001ABC x,NAME='K1',TEXT='Main library'\n"
                            "002ABC x,TEXT=plain,NAME='K2',INFO='i'\n"
                            "003ABC free text,FOO='a,b',NAME='K3',INFO='it''s'\n"
                            "004ABC,NAME='K4',TEXT='" +
                                std::string(150, 'x') +
                                "'\n"
                                " 005ABC,NAME='K5',TEXT='skipped'\n"
                                "01\n");
    int count = -1;
    EXPECT_EQ(IMP_Table("LIB", kTableFile, path.c_str(), &count, 0), 0);
    EXPECT_EQ(count, 4);
    std::string info;
    EXPECT_EQ(tab(1, "ABC", "K1", &info), "Main library");
    EXPECT_EQ(info, "");
    // An unquoted value swallows the rest of the line, later parts included.
    EXPECT_EQ(tab(2, "ABC", "", &info), "plain,NAME='K2',INFO='i'");
    EXPECT_EQ(info, "");
    // The line has no TEXT part. The helper's "?" is gone, so an empty text was really returned.
    EXPECT_EQ(tab(3, "ABC", "K3", &info), "");
    // A doubled quote inside a quoted value stands for one quote and does not end it.
    EXPECT_EQ(info, "it's");
    // Of the 150 characters, 103 are kept; the rest is cut off without an error.
    EXPECT_EQ(tab(4, "ABC", "K4"), std::string(103, 'x'));
    EXPECT_EQ(entries(kTableFile), 4);
}

TEST_F(ImpTest, ConversionToTheOutputCharacterSet) {
    // The literal is split because a hex escape takes in as many hex digits as follow: "\xdfe"
    // would be read as one escape that includes the e.
    const std::string params = write("conv_params.txt", "(SublibZB)\nSTREET=Stra\xdf"
                                                        "e 1\n");
    const std::string tables =
        write("conv_tables.txt", "001GER x,NAME='03',TEXT='Pr\xe4senz',INFO='Pr\xe4'\n");
    int count = -1;
    EXPECT_EQ(IMP_Params("LIB", kSetupFile, params.c_str(), &count, 1), 0);
    EXPECT_EQ(count, 1);
    // The single byte df has become c3 9f, the same letter in UTF-8.
    EXPECT_EQ(sup("ZB", "Sublib", "STREET"), "Stra\xc3\x9f"
                                             "e 1");
    EXPECT_EQ(IMP_Table("LIB", kTableFile, tables.c_str(), &count, 1), 0);
    EXPECT_EQ(count, 1);
    std::string info;
    EXPECT_EQ(tab(1, "GER", "03", &info), "Pr\xc3\xa4senz");
    EXPECT_EQ(info, "Pr\xe4"); // only the TEXT value is converted
}

} // namespace
