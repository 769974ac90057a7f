// Parameter tables: key and data layouts, sequences, deletes and lookups on a storage pool.
#include "server/dictionary/tab.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

// Exercises the parameter-table functions against a real storage pool that is built in a temporary
// directory for each test. The TAB_ functions work on code tables in file 93 and the SUP_
// functions on sublibrary tables in file 91, while the LENDER_ functions find their pool and file
// through COMM.current_pool. Lines are written through these functions and read back through them
// or, where the byte layout matters, straight from the engine. The sequence functions keep a
// position between calls, so a SET has to come before the first GET.
constexpr const char *kPool = "LIB";
// The 16 key bytes are three digits of table number, three bytes of code and ten of line key,
// padded with blanks: table 7, code ABC and key A make "007ABCA" and nine blanks.
constexpr int kTables = 93; // code tables: INDEXLEN=16
// The 18 key bytes are five for the sublibrary, three for the table and ten for the line key. The
// table name is shortened on the way in: "Sublib" is stored as SUB.
constexpr int kSetup = 91;  // sublibrary tables: INDEXLEN=18

// Every test starts with two empty files, so expectations about the first entry or a complete
// sequence depend only on what that test stored itself.
class TabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // modifiable array and not a pointer to a literal.
        char tmpl[] = "/tmp/kv_tab_XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::string path = dir_ + "/lib";
        ASSERT_EQ(DBM_InitPool(kPool, path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(kPool, path.c_str(), 'U', ' '), 0);
        // A data length of 484 holds the largest code table entry: two texts of 240 bytes, each
        // behind a two-byte length.
        ASSERT_EQ(DBM_CreateFile(kPool, kTables, 'D', 16, 32, 'F', 484, 'V'), 0);
        ASSERT_EQ(DBM_CreateFile(kPool, kSetup, 'D', 18, 32, 'F', 200, 'V'), 0);
    }
    void TearDown() override {
        // The pool is closed before its directory is removed, so the engine no longer holds a file
        // that is being deleted.
        DBM_ClosePool(kPool);
        std::filesystem::remove_all(dir_);
    }
    // The raw key and data stored first in a file (read with the engine itself).
    std::pair<std::string, std::string> firstRaw(int file, int keyLen) {
        uint8_t key[DBM_MAX_KEY];
        std::memset(key, 0, sizeof key);
        uint8_t data[1024];
        // The data length goes in as the room in the buffer and comes back as the length of the
        // entry, which is why the result is built from d.length.
        DbmDatum k{DBM_MAX_KEY, key}, d{sizeof data, data};
        DbmCursor cursor{0, 0};
        DbmContinuation cont{0, 0, 0};
        // Any failure, an empty file included, yields two empty strings, which then fail the
        // caller's comparison with the expected key.
        if (DBM_Set(kPool, file, &k, &cursor, &d, &cont) != 0) return {};
        // The key buffer has the engine's maximum size, so the caller says how many of its bytes
        // belong to the key of this file.
        return {std::string(reinterpret_cast<char *>(key), keyLen),
                std::string(reinterpret_cast<char *>(data), d.length)};
    }
    std::string dir_;
};

TEST_F(TabTest, CodeTableKeyAndData) {
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 7, "ABC", "A", "Text", "INF"), 0);
    auto raw = firstRaw(kTables, 16);
    EXPECT_EQ(raw.first, "007ABCA         ");
    // Each text follows its length in two bytes, high byte first: 2 + 4 for "Text" and 2 + 3 for
    // "INF" make 11. The explicit count is needed because the data begins with a zero byte, where
    // a plain literal would end.
    EXPECT_EQ(raw.second, std::string("\0\4Text\0\3INF", 11));
    char text[TAB_TEXT_SIZE], info[TAB_TEXT_SIZE];
    EXPECT_EQ(TAB_GetLine(kPool, kTables, 7, "ABC", "A", text, info), 0);
    EXPECT_STREQ(text, "Text");
    EXPECT_STREQ(info, "INF");
    // Missing lines read as empty texts, and the read always succeeds.
    EXPECT_EQ(TAB_GetLine(kPool, kTables, 7, "ABC", "B", text, info), 0);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(info, "");
    // Even an unknown pool gives 0 and empty texts here, so the result of TAB_GetLine can't tell a
    // storage error from an absent line. SUP_GetLine does pass such an error on.
    EXPECT_EQ(TAB_GetLine("NONE", kTables, 7, "ABC", "A", text, info), 0);
    EXPECT_STREQ(text, "");
    // Nothing is written without text and info.
    EXPECT_EQ(TAB_PutLine(kPool, kTables, 8, "ABC", "A", nullptr, nullptr), 0);
    EXPECT_EQ(TAB_PutLine(kPool, kTables, 8, "ABC", "A", "", ""), 0);
    EXPECT_EQ(TAB_GetLine(kPool, kTables, 8, "ABC", "A", text, info), 0);
    EXPECT_STREQ(text, "");
    // Only info, only text.
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 8, "", "K", nullptr, "I"), 0);
    EXPECT_EQ(TAB_GetLine(kPool, kTables, 8, nullptr, "K", text, info), 0);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(info, "I");
}

TEST_F(TabTest, LongTextsAreCutOnWholeCharacters) {
    std::string ascii(300, 'x');
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 1, "ENG", "K", ascii.c_str(), ascii.c_str()), 0);
    auto raw = firstRaw(kTables, 16);
    // Both texts of 300 bytes are cut to 240, so the entry is 2 + 240 + 2 + 240 = 484 bytes,
    // exactly the data length the file was created with.
    EXPECT_EQ(raw.second.size(), 484u);
    EXPECT_EQ(MEM_GetHW(raw.second.data()), 240);
    char text[TAB_TEXT_SIZE], info[TAB_TEXT_SIZE];
    TAB_GetLine(kPool, kTables, 1, "ENG", "K", text, info);
    EXPECT_EQ(std::string(text), ascii.substr(0, 240));
    EXPECT_EQ(std::string(info), ascii.substr(0, 240));
    // 239 ASCII bytes, then two-byte characters: byte 240 is the first half of one.
    std::string utf = std::string(239, 'a');
    for (int i = 0; i < 30; ++i)
        utf += "\xC3\xA4";
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 1, "ENG", "U", utf.c_str(), nullptr), 0);
    TAB_GetLine(kPool, kTables, 1, "ENG", "U", text, info);
    EXPECT_EQ(std::string(text), std::string(239, 'a'));
    // 238 ASCII bytes and a whole character at 239-240 keep all 240.
    utf = std::string(238, 'a') + "\xC3\xA4" + "\xC3\xA4";
    // Key U exists from the step before, so this has to be an update: a second TAB_PutLine on the
    // same key would fail.
    ASSERT_EQ(TAB_UpdLine(kPool, kTables, 1, "ENG", "U", utf.c_str(), nullptr), 0);
    TAB_GetLine(kPool, kTables, 1, "ENG", "U", text, info);
    EXPECT_EQ(std::strlen(text), 240u);
}

TEST_F(TabTest, KeyPartsThatDoNotFitAreRefused) {
    // Limits are tested from both sides: a code of three bytes, a key of ten and table 999 fit
    // their fields, while one byte or one table more is refused. Table 0 with blank code and key
    // is a valid line as well.
    const struct {
        uint16_t table;
        const char *code;
        const char *key;
        int rc;
    } rows[] = {
        {7, "ABCD", "K", TAB_E_KEY},          // never stored under a blank code
        {7, "ABC", "ELEVEN-CHAR", TAB_E_KEY}, // nor under a blank key
        {1000, "ABC", "K", TAB_E_KEY},        {999, "ABC", "TEN-CHARS!", 0}, {0, "", "", 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(TAB_PutLine(kPool, kTables, r.table, r.code, r.key, "T", "I"), r.rc)
            << r.code << " " << r.key;
        char text[TAB_TEXT_SIZE], info[TAB_TEXT_SIZE];
        // Reading with a key that does not fit still returns 0 with empty texts. Only the writing
        // and deleting functions report TAB_E_KEY.
        EXPECT_EQ(TAB_GetLine(kPool, kTables, r.table, r.code, r.key, text, info), 0);
        EXPECT_STREQ(text, r.rc == 0 ? "T" : "");
    }
    // Both output buffers may be null, and a null one is simply not filled.
    EXPECT_EQ(TAB_GetLine(kPool, kTables, 7, "", "K", nullptr, nullptr), 0);
    EXPECT_EQ(TAB_DelLine(kPool, kTables, 7, "ABCD", "K"), TAB_E_KEY);
    EXPECT_EQ(SUP_PutLine(kPool, kSetup, "SIXSIX", "Limit", "K", "T"), TAB_E_KEY);
    EXPECT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Limit", "ELEVEN-CHAR", "T"), TAB_E_KEY);
    EXPECT_EQ(SUP_DelLine(kPool, kSetup, "SIXSIX", "Limit", "K"), TAB_E_KEY);
    char text[SUP_TEXT_SIZE];
    EXPECT_EQ(SUP_GetLine(kPool, kSetup, "SIXSIX", "Limit", "K", text), 0);
    EXPECT_STREQ(text, "");
    // Nothing of the refused lines reached the file: only the two stored above.
    uint16_t table = 0;
    char code[TAB_CODE_SIZE] = "", key[TAB_LINE_KEY_SIZE] = "", info[TAB_TEXT_SIZE] = "";
    std::vector<std::string> seen;
    // The start values of table 0 and empty code place the SET at the front of the file, so the
    // loop visits all lines in key order.
    int rc = TAB_GetSeq("SET", kPool, kTables, &table, code, key, text, info);
    while (rc == 0) {
        seen.push_back(std::to_string(table) + "|" + code + "|" + key);
        rc = TAB_GetSeq("GET", kPool, kTables, &table, code, key, text, info);
    }
    // The loop ends on any result but 0, so this separates the regular end of the file, 1, from a
    // storage error.
    EXPECT_EQ(rc, 1);
    // Fields come back without their padding, and the table as a number: the digits 000 read as 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"0||", "999|ABC|TEN-CHARS!"}));
}

TEST_F(TabTest, ChangesAndTheirResults) {
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 2, "ENG", "01", "Adult", "A"), 0);
    EXPECT_LT(TAB_PutLine(kPool, kTables, 2, "ENG", "01", "Again", "A"), 0); // key exists
    // An update never creates a line: key 02 is absent, so the result is 1 and nothing is stored.
    // TAB_LoadLine below then creates that same line.
    EXPECT_EQ(TAB_UpdLine(kPool, kTables, 2, "ENG", "02", "Child", "C"), 1);
    EXPECT_EQ(TAB_UpdLine(kPool, kTables, 2, "ENG", "01", "Grown-up", "G"), 0);
    ASSERT_EQ(TAB_LoadLine(kPool, kTables, 2, "ENG", "02", "Child", "C"), 0);
    char text[TAB_TEXT_SIZE], info[TAB_TEXT_SIZE];
    TAB_GetLine(kPool, kTables, 2, "ENG", "01", text, info);
    EXPECT_STREQ(text, "Grown-up");
    EXPECT_EQ(TAB_DelLine(kPool, kTables, 2, "ENG", "01"), 0);
    // Deleting an absent line gives 1, a soft result distinct from the negative storage errors.
    EXPECT_EQ(TAB_DelLine(kPool, kTables, 2, "ENG", "01"), 1);
    TAB_GetLine(kPool, kTables, 2, "ENG", "01", text, info);
    EXPECT_STREQ(text, "");

    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Limit", "0101", "LOAN=5"), 0);
    // A null text returns 0 but stores nothing, which the next line proves: the update of 0102
    // still finds no line and gives 1.
    EXPECT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Limit", "0102", nullptr), 0);
    EXPECT_EQ(SUP_UpdLine(kPool, kSetup, "ZB", "Limit", "0102", "LOAN=1"), 1);
    EXPECT_EQ(SUP_UpdLine(kPool, kSetup, "ZB", "Limit", "0101", "LOAN=6"), 0);
    ASSERT_EQ(SUP_LoadLine(kPool, kSetup, "ZB", "Limit", "0102", "LOAN=1"), 0);
    char line[SUP_TEXT_SIZE];
    // The table name is matched without regard to case, so "limit" finds the line stored under
    // "Limit".
    EXPECT_EQ(SUP_GetLine(kPool, kSetup, "ZB", "limit", "0101", line), 0);
    EXPECT_STREQ(line, "LOAN=6");
    EXPECT_EQ(SUP_GetLine(kPool, kSetup, "ZB", "Limit", "0101", nullptr), 0);
    EXPECT_EQ(SUP_DelLine(kPool, kSetup, "ZB", "Limit", "0101"), 0);
    EXPECT_EQ(SUP_DelLine(kPool, kSetup, "ZB", "Limit", "0101"), 1);
    EXPECT_EQ(SUP_GetLine(kPool, kSetup, "ZB", "Limit", "0101", line), 0);
    EXPECT_STREQ(line, "");
    // A storage error is passed on.
    EXPECT_LT(SUP_GetLine("NONE", kSetup, "ZB", "Limit", "0102", line), 0);
    // Readers take at most 200 bytes of a longer text.
    std::string longText(260, 'v');
    // The write of 260 bytes succeeds although the file was created with a data length of 200. The
    // cut to 200 shows on reading.
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Address", "LINE1", longText.c_str()), 0);
    EXPECT_EQ(SUP_GetLine(kPool, kSetup, "ZB", "Address", "LINE1", line), 0);
    EXPECT_EQ(std::string(line), longText.substr(0, 200));
}

TEST_F(TabTest, SublibraryKeysAndSequences) {
    // A null sublibrary is stored as "#####", while an empty one is stored as five blanks. The two
    // are different keys, as the sequence below shows.
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, nullptr, "Period", "####", "RECALLMIN=7"), 0);
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "", "Sublib", "NAME", "blank"), 0);
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "limit", "0101", "LOAN=20"), 0);
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Unknown", "K", "x"), 0);
    auto raw = firstRaw(kSetup, 18);
    EXPECT_EQ(raw.first, "     SUBNAME      "); // empty sublibrary: a blank field
    char sublib[SUP_SUBLIB_SIZE] = "", table[SUP_TABLE_NAME_SIZE] = "";
    char key[TAB_LINE_KEY_SIZE], text[SUP_TEXT_SIZE];
    std::vector<std::string> seen;
    int rc = SUP_GetSeq("SET", kPool, kSetup, sublib, table, key, text);
    while (rc == 0) {
        seen.push_back(std::string(sublib) + "|" + table + "|" + key + "|" + text);
        rc = SUP_GetSeq("GET", kPool, kSetup, sublib, table, key, text);
    }
    EXPECT_EQ(rc, 1);
    // The order follows the key bytes: a blank sorts before "#", and "#" before "Z". "limit" comes
    // back in its regular spelling, and the unknown table name comes back empty, ahead of the
    // Limit line.
    EXPECT_EQ(seen, (std::vector<std::string>{"|Sublib|NAME|blank", "#####|Period|####|RECALLMIN=7",
                                              "ZB||K|x", "ZB|Limit|0101|LOAN=20"}));
    // SET positions at (sublibrary, table, blank key).
    std::strcpy(sublib, "ZB");
    std::strcpy(table, "Limit");
    ASSERT_EQ(SUP_GetSeq("SET", kPool, kSetup, sublib, table, key, text), 0);
    EXPECT_STREQ(key, "0101");
    // ZB, Limit, 0101 has the highest key in the file, so the next step reaches the end: 1, with
    // the text cleared.
    EXPECT_EQ(SUP_GetSeq("GET", kPool, kSetup, sublib, table, key, text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SUP_GetSeq("SET", kPool, kSetup, sublib, table, key, nullptr), 0);
}

TEST_F(TabTest, SequencesNeedAPosition) {
    uint16_t table = 0;
    // The SET below starts at the first table: its code is empty, not whatever the stack held.
    char code[TAB_CODE_SIZE] = "", key[TAB_LINE_KEY_SIZE] = "", text[TAB_TEXT_SIZE],
         info[TAB_TEXT_SIZE];
    std::strcpy(text, "stale");
    // Without a preceding SET there is nothing to continue from, so the cursor error is returned.
    // The stale text is cleared all the same, so a caller that ignores the result sees no old
    // line.
    EXPECT_EQ(TAB_GetSeq("GET", kPool, kTables, &table, code, key, text, info), DBM_E_CURSOR);
    EXPECT_STREQ(text, "");
    char sublib[SUP_SUBLIB_SIZE] = "", name[SUP_TABLE_NAME_SIZE] = "";
    EXPECT_EQ(SUP_GetSeq("GET", kPool, kSetup, sublib, name, key, text), DBM_E_CURSOR);
    // A SET on an empty file reports the end with 1, not an error.
    EXPECT_EQ(TAB_GetSeq("SET", kPool, kTables, &table, code, key, text, info), 1); // empty
}

TEST_F(TabTest, DeletingTablesAndBlocks) {
    for (const char *k : {"A", "B", "C"})
        ASSERT_EQ(TAB_PutLine(kPool, kTables, 5, "ENG", k, k, k), 0);
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 5, "GER", "A", "a", "a"), 0);
    // Tables 4 and 6 are the neighbours of table 5 in key order, so a delete that runs too far in
    // either direction would take one of them.
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 6, "ENG", "A", "six", "6"), 0);
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 4, "ENG", "A", "four", "4"), 0);
    EXPECT_EQ(TAB_DelTable(kPool, kTables, 3), 0); // no lines: the next table stays
    EXPECT_EQ(TAB_DelTable(kPool, kTables, 5), 0);
    char text[TAB_TEXT_SIZE], info[TAB_TEXT_SIZE];
    TAB_GetLine(kPool, kTables, 6, "ENG", "A", text, info);
    EXPECT_STREQ(text, "six");
    TAB_GetLine(kPool, kTables, 4, "ENG", "A", text, info);
    EXPECT_STREQ(text, "four");
    for (const char *k : {"A", "B", "C"}) {
        TAB_GetLine(kPool, kTables, 5, "ENG", k, text, info);
        EXPECT_STREQ(text, "");
    }
    // Table 6 is the last in the file, so its delete runs up to the end of the file. Repeating it
    // gives 0 again: an empty table is no special result here, unlike an absent line in
    // TAB_DelLine.
    EXPECT_EQ(TAB_DelTable(kPool, kTables, 6), 0);
    EXPECT_EQ(TAB_DelTable(kPool, kTables, 6), 0);

    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Limit", "01", "x"), 0);
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Limit", "02", "y"), 0);
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZB", "Period", "01", "p"), 0);
    ASSERT_EQ(SUP_PutLine(kPool, kSetup, "ZC", "Limit", "01", "z"), 0);
    // Null is not a wildcard. Both calls with a null part return 0 and delete nothing: otherwise
    // ZC/Limit would go with the first and ZB/Period with the second, and the rows below expect
    // both to survive.
    EXPECT_EQ(SUP_DelBlock(kPool, kSetup, nullptr, "Limit"), 0);
    EXPECT_EQ(SUP_DelBlock(kPool, kSetup, "ZB", nullptr), 0);
    // Exactly one table of one sublibrary is deleted, and its name is matched without regard to
    // case.
    EXPECT_EQ(SUP_DelBlock(kPool, kSetup, "ZB", "LIMIT"), 0);
    char line[SUP_TEXT_SIZE];
    const struct {
        const char *sublib, *table, *key, *text;
    } rows[] = {{"ZB", "Limit", "01", ""},
                {"ZB", "Limit", "02", ""},
                {"ZB", "Period", "01", "p"},
                {"ZC", "Limit", "01", "z"}};
    for (const auto &r : rows) {
        SUP_GetLine(kPool, kSetup, r.sublib, r.table, r.key, line);
        EXPECT_STREQ(line, r.text) << r.sublib << r.table << r.key;
    }
}

TEST_F(TabTest, LookupsByInfoAndText) {
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 1, "ENG", "01", "Regular loan", "R1"), 0);
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 1, "ENG", "02", "Short loan", ""), 0);
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 1, "ENG", "03", "Short Loan", "S3"), 0);
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 1, "GER", "01", "Normale Ausleihe", "R1"), 0);
    // A line with an empty key is valid in storage, but neither lookup returns it.
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 1, "ENG", "", "no key", "NK"), 0);
    ASSERT_EQ(TAB_PutLine(kPool, kTables, 2, "ENG", "01", "Adult", "X9"), 0);
    char out[TAB_TEXT_SIZE];
    const struct {
        uint16_t table;
        int file;
        const char *code, *info, *text;
    } byInfo[] = {
        {1, kTables, "ENG", "r1", "Regular loan"},
        {1, kTables, "GER", "R1", "Normale Ausleihe"},
        {1, kTables, "ENG", "S3", "Short Loan"},
        {1, kTables, "ENG", "", ""},   // an empty info matches nothing
        {1, kTables, "ENG", "NK", ""}, // lines without a key are passed over
        {1, kTables, "ENG", "X9", ""}, // the scan ends with the table
        {0, kTables, "ENG", "R1", ""},
        {1, 0, "ENG", "R1", ""},
    };
    for (const auto &r : byInfo)
        EXPECT_STREQ(TAB_GetTextFromInfo(kPool, r.file, r.table, r.code, r.info, out), r.text)
            << r.table << r.code << r.info;
    const struct {
        uint16_t table;
        const char *code, *text, *key;
    } byText[] = {
        {1, "ENG", "short loan", "02"}, // the first match, case ignored
        {1, "GER", "NORMALE AUSLEIHE", "01"},
        {1, "ENG", "Adult", ""},
        {1, "ENG", "no key", ""},
        {0, "ENG", "Adult", ""},
    };
    for (const auto &r : byText)
        EXPECT_STREQ(TAB_GetNameFromText(kPool, kTables, r.table, r.code, r.text, out), r.key)
            << r.text;
    // A lookup with table 0 reads nothing: a running sequence goes on where it was.
    uint16_t table = 1;
    char code[TAB_CODE_SIZE] = "ENG", key[TAB_LINE_KEY_SIZE], text[TAB_TEXT_SIZE],
         info[TAB_TEXT_SIZE];
    // The key array has no start value: the SET positions by table and code alone and fills the
    // key from the line it finds.
    ASSERT_EQ(TAB_GetSeq("SET", kPool, kTables, &table, code, key, text, info), 0);
    EXPECT_STREQ(key, ""); // the line without a key sorts first
    TAB_GetTextFromInfo(kPool, kTables, 0, "ENG", "R1", out);
    ASSERT_EQ(TAB_GetSeq("GET", kPool, kTables, &table, code, key, text, info), 0);
    EXPECT_STREQ(key, "01");
    EXPECT_STREQ(code, "ENG");
}

// The circulation lookups read the current pool's sublibrary parameter file.
TEST_F(TabTest, CirculationLinesFromStoredTables) {
    DataDictPool dd{};
    std::snprintf(dd.name, sizeof dd.name, "%s", kPool);
    // The lookups take the parameter file's number from the dictionary entry of the current pool,
    // so both links must be set before the first call.
    dd.setup_file = kSetup;
    ApplDictPool pool{};
    pool.dd_pool = &dd;
    COMM.current_pool = &pool;
    ASSERT_EQ(SUP_LoadLine(kPool, kSetup, "ZB", "ItemPeriod", "##02", "PERIOD=14,RENEW=1"), 0);
    ASSERT_EQ(SUP_LoadLine(kPool, kSetup, "ZB", "ItemPeriod", "####", "PERIOD=28,RENEW=2"), 0);
    ASSERT_EQ(SUP_LoadLine(kPool, kSetup, "ZB", "Opening", "####1225", "C"), 0);
    // "#" in a stored key stands for any character: "##02" fits 0102 and gives 14. Status 0103
    // does not fit it and falls back to "####", where RENEW is 2.
    EXPECT_STREQ(LENDER_GetStatusValue("ItemPeriod", "ZB", "0102", "PERIOD"), "14");
    EXPECT_STREQ(LENDER_GetStatusValue("ItemPeriod", "ZB", "0103", "renew"), "2");
    // The stored key masks the year, so 20301225 is found under "####1225". With a null parameter
    // name the whole line is returned.
    EXPECT_STREQ(LENDER_GetDateValue("Opening", "ZB", "20301225", nullptr), "C");
    // The same key exists for ZB only, so sublibrary ZC gets an empty string, not a null pointer.
    EXPECT_STREQ(LENDER_GetParmLine("Opening", "ZC", "####1225"), "");
    COMM.current_pool = nullptr;
    // The query that gave 14 above is empty once no pool is current.
    EXPECT_STREQ(LENDER_GetStatusValue("ItemPeriod", "ZB", "0102", "PERIOD"), "");
}

} // namespace
