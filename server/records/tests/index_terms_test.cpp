// Index terms: control codes, lengths, alignment, part runs, masks, the indicator prefix,
// binary kinds with complemented negative numbers, stop words and their keep-all rule, the
// MAX= limit and growth of the term buffer, transliteration and the display form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/trl.h"
#include "server/records/stop_words.h"
#include "server/records/index_terms.h"

namespace {

// Feeds raw values to TRM_Select and compares the resulting term buffer with expected lists, then
// turns stored binary terms back with TRM_Extern. Each test starts from a plain definition and
// switches on just the options it examines; the fixture supplies an empty output buffer and a
// temporary directory. The buffer is read back as "flag:text" strings, so a single comparison
// covers flag, text and order, while the returned count is checked separately. Stop word tests
// must load their list before selecting, and transliteration tests must open a table under the
// name that the definition refers to.
constexpr int STOP = 95;

// The zeroed definition has no alignment, indicators, stop file or translation, so a test sees the
// effect of just the members it sets afterwards.
DataDictTerm plainTerm() {
    DataDictTerm t{};
    t.max = 200;
    t.min_len = 1;
    t.max_len = 240;
    t.kind = DD_TERM_ASCII;
    t.fill = ' ';
    return t;
}

// The entries of a term buffer as "flag:text".
std::vector<std::string> entries(const DataBuffer &out) {
    std::vector<std::string> list;
    uint32_t at = 0;
    // An entry is a two-byte length, one flag byte and the text, and the length counts all three:
    // "cat" is stored with n = 6. Fewer than three bytes left cannot hold another header, so the
    // loop ends there.
    while (at + 3 <= out.length) {
        uint32_t n = static_cast<uint16_t>(MEM_GetHW(out.data + at));
        // A length below 3 would make n - 3 wrap around, and a length of 0 would keep the loop on
        // the same spot for ever. The marker pushed instead makes the comparison in the calling
        // test fail visibly.
        if (n < 3 || at + n > out.length) {
            list.push_back("<bad entry>");
            break;
        }
        list.push_back(std::string(1, out.data[at + 2]) + ":" +
                       std::string(out.data + at + 3, n - 3));
        at += n;
    }
    return list;
}

class TrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvtrm-XXXXXX";
        // mkdtemp writes the final name into its argument, hence the local array instead of a
        // string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Sixteen bytes hold two short entries such as "N:cat" at 6 bytes each, so rows with more
        // or longer terms already need the buffer to grow.
        MEM_DataInit(&out, 16);
    }
    void TearDown() override {
        MEM_DataFree(&out);
        // The pools are closed before their files are removed with the directory.
        DBM_CloseAll();
        std::filesystem::remove_all(dir);
    }
    void openStopWords() {
        std::string path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("TRM", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("TRM", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("TRM", STOP, 'D', 34, 8, 'F', 64, ' '), 0);
        ASSERT_EQ(STP_Load("TRM", STOP, 1, "the", 0, nullptr), 0);
        ASSERT_EQ(STP_Load("TRM", STOP, 1, "a", 0, nullptr), 0);
        // The 5 is the length of "color", the word that takes the place of "colour". The two words
        // loaded above have length 0 and a null pointer, which makes them plain stop words that
        // are dropped.
        ASSERT_EQ(STP_Load("TRM", STOP, 1, "colour", 5, "color"), 0);
    }
    int select(const std::string &value, const DataDictTerm &def, char mode = 'U', int kind = 1,
               const char *indicators = nullptr) {
        // The length comes from the string object, so zero bytes inside a value count; the "0x00
        // dropped" row and the binary kinds depend on it.
        return TRM_Select("TRM", static_cast<uint32_t>(value.size()), value.data(), indicators,
                          &def, &out, mode, kind);
    }
    std::string dir;
    DataBuffer out{};
};

using List = std::vector<std::string>;

TEST_F(TrmTest, TextSplittingByControlCodes) {
    // Literals are split after some control codes because a hex escape takes in every hex digit
    // that follows: "\x02b" would be the single escape 0x2b, not 0x02 and a 'b'. In the expected
    // terms, T marks a term holding a mask byte 0x08 or 0x09, K one that began with 0x05, and N
    // the others.
    struct Row {
        const char *name;
        std::string value;
        char mode;
        List terms;
    } rows[] = {
        {"blanks", "  rock   and  roll", 'U', {"N:rock and roll"}},
        {"0x01 ends terms",
         std::string("ab\x01\x01"
                     "cd\x01",
                     6),
         'U',
         {"N:ab", "N:cd"}},
        {"0x00 dropped", std::string("a\0b", 3), 'U', {"N:ab"}},
        {"0x02..0x03 left out",
         "a\x02skip\x03"
         "c",
         'U',
         {"N:ac"}},
        {"0x02 in phrase mode",
         "a\x02"
         "b\x03"
         "c",
         'P',
         {"N:ab\x03"
          "c"}},
        {"0x04..0x04 left out",
         "a\x04skip\x04"
         "c",
         'U',
         {"N:ac"}},
        {"0x04..0x03 left out",
         "a\x04skip\x03"
         "c",
         'R',
         {"N:ac"}},
        {"0x04 in phrase mode",
         "a\x04"
         "b\x04"
         "c",
         'P',
         {"N:abc"}},
        {"unclosed 0x02",
         "a\x02"
         "bc",
         'U',
         {"N:a"}},
        {"0x05 keeps",
         "\x05the\x01"
         "cat",
         'U',
         {"K:the", "N:cat"}},
        {"0x08 in retrieval", "ab\x08", 'R', {"T:ab\x08"}},
        {"0x09 in phrase", "\x09x", 'P', {"T:\x09x"}},
        {"masks dropped in update",
         "a\x08"
         "b\x09",
         'U',
         {"N:ab"}},
        {"parts",
         "a\x06"
         "b\x06"
         "c",
         'U',
         {"N:abc", "N:ab", "N:a", "N:bc", "N:b", "N:c"}},
        {"parts only in update",
         "a\x06"
         "b\x06"
         "c",
         'R',
         {"N:abc"}},
        {"other mode: no parts",
         "a\x06"
         "b",
         'X',
         {"N:ab"}},
        {"sort mode", "  The  Cat\x01x\x01y", 'S', {"N:The  Cat\x01x\x01y"}},
        {"empty", "", 'U', {}},
    };
    DataDictTerm def = plainTerm();
    // For the "parts" row every run of adjacent parts becomes a term, by starting part and longest
    // first: a, b, c give abc, ab, a, then bc, b, then c, which is 3 + 2 + 1 = 6 terms.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int n = select(row.value, def, row.mode);
        EXPECT_EQ(n, static_cast<int>(row.terms.size()));
        EXPECT_EQ(entries(out), row.terms);
    }
}

TEST_F(TrmTest, LengthsAlignmentFillAndIndicators) {
    // Alignment pads to maxLen: "42" with 6, 'R' and '0' becomes "000042". In the UTF-8 row a cut
    // at 3 bytes would split the two-byte character after "ab", so the term ends at 2 bytes and
    // the rest up to 0x01 is skipped. A blank first indicator turns both into '_', a blank second
    // one just itself: " 2" gives "__", "1 " gives "1_".
    struct Row {
        const char *name;
        uint16_t minLen, maxLen;
        char align;
        uint8_t fill;
        bool indic;
        const char *indicators;
        std::string value;
        char mode;
        List terms;
    } rows[] = {
        {"minlen",
         2,
         240,
         0,
         ' ',
         false,
         nullptr,
         "a\x01"
         "bc\x01"
         "d",
         'U',
         {"N:bc"}},
        {"maxlen cuts and skips to 0x01",
         1,
         5,
         0,
         ' ',
         false,
         nullptr,
         "abcdefgh\x01ij",
         'U',
         {"N:abcde", "N:ij"}},
        {"maxlen keeps whole UTF-8",
         1,
         3,
         0,
         ' ',
         false,
         nullptr,
         "ab\xc3\xa9z\x01xy",
         'U',
         {"N:ab", "N:xy"}},
        {"right, zero fill", 1, 6, 'R', '0', false, nullptr, "42", 'U', {"N:000042"}},
        {"left, blank fill", 1, 5, 'L', ' ', false, nullptr, "ab", 'U', {"N:ab   "}},
        {"left, high fill", 1, 3, 'L', 0xFF, false, nullptr, "a", 'U', {"N:a\xff\xff"}},
        {"right-aligned parts",
         1,
         4,
         'R',
         '0',
         false,
         nullptr,
         "1\x06"
         "2",
         'U',
         {"N:0012", "N:0001", "N:0002"}},
        {"indicators", 1, 240, 0, ' ', true, "12", "x", 'U', {"N:12x"}},
        {"blank first indicator", 1, 240, 0, ' ', true, " 2", "x", 'U', {"N:__x"}},
        {"blank second indicator", 1, 240, 0, ' ', true, "1 ", "x\x01y", 'U', {"N:1_x", "N:1_y"}},
        {"no indicators given", 1, 240, 0, ' ', true, nullptr, "x", 'U', {"N:__x"}},
        {"mask-only term dropped", 1, 4, 'L', ' ', false, nullptr, "ab\x01\x09", 'R', {"N:ab  "}},
        {"mask-only alone kept", 1, 4, 'L', ' ', false, nullptr, "\x09", 'R', {"T:\x09   "}},
        {"mask-only kept without align",
         1,
         4,
         0,
         ' ',
         false,
         nullptr,
         "ab\x01\x09",
         'R',
         {"N:ab", "T:\x09"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The definition is rebuilt for each row, so no setting carries over from the row before.
        DataDictTerm def = plainTerm();
        def.min_len = row.minLen;
        def.max_len = row.maxLen;
        def.align = row.align;
        def.fill = row.fill;
        def.with_indicators = row.indic;
        int n = TRM_Select("TRM", static_cast<uint32_t>(row.value.size()), row.value.data(),
                           row.indicators, &def, &out, row.mode, 1);
        EXPECT_EQ(n, static_cast<int>(row.terms.size()));
        EXPECT_EQ(entries(out), row.terms);
    }
}

TEST_F(TrmTest, BinaryKindsAndTheirDisplayForm) {
    DataDictTerm def = plainTerm();
    // Record numbers and dates: 4-byte items; a short rest is not used.
    std::string ids("\x00\x00\x00\x07\x00\x00\x01\x00\x05\x06", 10);
    // Ten bytes make two items of 4 and leave 2 over, so the count is 2.
    EXPECT_EQ(select(ids, def, 'U', 2), 2);
    EXPECT_EQ(entries(out), (List{std::string("N:\0\0\0\x07", 6), std::string("N:\0\0\x01\0", 6)}));
    EXPECT_EQ(select(ids, def, 'U', 5), 2);
    // Sixteen bytes again give two terms, so an item of kind 6 takes 8 bytes.
    EXPECT_EQ(select(std::string(16, '\x01'), def, 'U', 6), 2);
    // A value shorter than one item, like a kind that has no splitting rule, yields zero terms and
    // not an error code.
    EXPECT_EQ(select("abc", def, 'U', 2), 0);
    EXPECT_EQ(select("anything", def, 'U', 9), 0);

    // Signed numbers: a negative item is complemented so that it sorts below positive ones.
    std::string minus("\x01\x00\x00\x00\x0c\x00\x00\x00\x32", 9);
    // The first byte carries the sign: 0x01 for the negative number, 0xff for the positive one.
    // Complementing turns 0x01 into 0xfe, which is below 0xff, so a plain byte comparison puts the
    // negative number first. It also reverses the order of the digits, so a larger negative amount
    // sorts lower.
    std::string plus("\xff\x00\x00\x00\x03\x00\x00\x00\x00", 9);
    ASSERT_EQ(select(minus + plus, def, 'U', 4), 2);
    List got = entries(out);
    // Two characters are cut off, the flag and the colon that entries() puts in front of the text.
    std::string storedMinus = got[0].substr(2), storedPlus = got[1].substr(2);
    EXPECT_EQ(storedPlus, plus);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<unsigned char>(storedMinus[i]),
                  static_cast<unsigned char>(~static_cast<unsigned char>(minus[i])));
    EXPECT_LT(std::memcmp(storedMinus.data(), storedPlus.data(), 9), 0);
    // Five-byte items are treated alike.
    ASSERT_EQ(select(std::string("\x01\x00\x00\x00\x01", 5), def, 'U', 3), 1);
    EXPECT_EQ(entries(out)[0], std::string("N:\xfe\xff\xff\xff\xfe", 7));

    char buffer[16];
    // This buffer borrows the array on the stack, so it is not passed to MEM_DataFree.
    DataBuffer shown{sizeof buffer, 0, buffer};
    // Here the kind comes last and the length first. The complement is undone, so the result
    // equals the nine bytes that went into the selection.
    ASSERT_EQ(TRM_Extern(9, storedMinus.data(), &def, &shown, 4), 0);
    EXPECT_EQ(std::string(buffer, shown.length), minus);
    ASSERT_EQ(TRM_Extern(9, storedPlus.data(), &def, &shown, 4), 0);
    EXPECT_EQ(std::string(buffer, shown.length), plus);
    DataBuffer small{4, 0, buffer};
    // Lack of room still returns 0; a caller learns of it from the length alone.
    ASSERT_EQ(TRM_Extern(9, storedPlus.data(), &def, &small, 4), 0);
    EXPECT_EQ(small.length, 0u); // no room for the item: stays empty
    // With indicators the first two bytes of a stored term are not part of its display form: six
    // bytes "12" plus a record number come back as four, and "__abc" as "abc".
    def.with_indicators = true;
    ASSERT_EQ(TRM_Extern(6, "12\0\0\0\x07", &def, &shown, 2), 0);
    EXPECT_EQ(std::string(buffer, shown.length), std::string("\0\0\0\x07", 4));
    ASSERT_EQ(TRM_Extern(5, "__abc", &def, &shown, 1), 0);
    EXPECT_EQ(std::string(buffer, shown.length), "abc");
    EXPECT_EQ(TRM_Extern(3, nullptr, &def, &shown, 1), TRM_E_ARGUMENT);
}

TEST_F(TrmTest, StopWordsAreLeftOutOrReplaced) {
    openStopWords();
    // Dropping stop words must not leave a value without terms, so "the" and "a" alone are both
    // kept. A term starting with 0x05 skips the lookup and ends up with flag N here, whereas
    // without a stop file it keeps flag K.
    struct Row {
        const char *name;
        std::string value;
        char mode;
        List terms;
    } rows[] = {
        {"stop word among others",
         "the\x01"
         "cat",
         'U',
         {"N:cat"}},
        {"only stop words: all kept",
         "the\x01"
         "a",
         'U',
         {"N:the", "N:a"}},
        {"0x05 exempts",
         "\x05the\x01"
         "cat",
         'U',
         {"N:the", "N:cat"}},
        {"replacement",
         "colour\x01"
         "the",
         'R',
         {"N:color"}},
        {"masked terms not looked up",
         "the\x01"
         "th\x09",
         'R',
         {"T:th\x09"}},
        {"no stop step in phrase mode",
         "the\x01"
         "cat",
         'P',
         {"N:the", "N:cat"}},
    };
    DataDictTerm def = plainTerm();
    def.stop_file = STOP;
    def.stop_list = 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int n = select(row.value, def, row.mode);
        EXPECT_EQ(n, static_cast<int>(row.terms.size()));
        EXPECT_EQ(entries(out), row.terms);
    }
    // The replacement is aligned like a term.
    def.align = 'L';
    // Padding goes to the full 8 bytes after the word has been replaced: "color" gets three
    // blanks, "dog" five.
    def.max_len = 8;
    EXPECT_EQ(select("colour\x01"
                     "dog",
                     def),
              2);
    EXPECT_EQ(entries(out), (List{"N:color   ", "N:dog     "}));
    // A failing lookup ends the selection with its error.
    def.stop_file = 77;
    EXPECT_LT(select("the\x01"
                     "cat",
                     def),
              0);
}

TEST_F(TrmTest, MaxTermsAndLongValuesGrowTheBuffer) {
    DataDictTerm def = plainTerm();
    std::string value;
    // Each word ends with 0x01, the last one too; the empty rest behind it adds no term, so the
    // full count is 1000 and not 1001.
    for (int i = 0; i < 1000; ++i)
        value += "word" + std::to_string(i) + "\x01";
    // MAX= keeps the first terms of the value.
    ASSERT_EQ(select(value, def), 200);
    List got = entries(out);
    ASSERT_EQ(got.size(), 200u);
    EXPECT_EQ(got.front(), "N:word0");
    EXPECT_EQ(got.back(), "N:word199");
    def.max = 3;
    EXPECT_EQ(select("a\x01"
                     "b\x01"
                     "c\x01"
                     "d",
                     def),
              3);
    EXPECT_EQ(entries(out), (List{"N:a", "N:b", "N:c"}));
    // A value that the definition allows never fails for want of room: the buffer grows.
    def.max = 0;
    ASSERT_EQ(select(value, def), 1000);
    EXPECT_EQ(entries(out).size(), 1000u);
    EXPECT_LT(out.length, out.size); // a byte stays free behind the last entry
    // Only memory running out stops it; the terms written until then stay.
    MEM_DataFree(&out);
    MEM_DataInit(&out, 16);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(select(value, def), TRM_E_FULL);
    // Switched off again so that allocations in the calls and tests that follow succeed.
    MEM_TestFailAlloc(0);

    EXPECT_EQ(TRM_Select("TRM", 1, nullptr, nullptr, &def, &out, 'U', 1), TRM_E_ARGUMENT);
    EXPECT_EQ(TRM_Select("TRM", 1, "a", nullptr, nullptr, &out, 'U', 1), TRM_E_ARGUMENT);
    EXPECT_EQ(TRM_Select("TRM", 1, "a", nullptr, &def, nullptr, 'U', 1), TRM_E_ARGUMENT);
}

TEST_F(TrmTest, TransliterationTableDrivesTheSplitting) {
    // Blank and comma end terms, '#' opens and closes a left-out part, '?' and '*' are masks,
    // lower case becomes upper case.
    std::string path = dir + "/terms.tru";
    {
        // The inner block closes the file, which flushes it, before TRU_Open reads it. Each line
        // maps one decimal code to another: 32 to 1 turns a blank into the term end, 35 to 4 makes
        // '#' the delimiter of a left-out part, and 97 to 65 makes 'a' an 'A'.
        std::ofstream f(path);
        f << "LETPASS=ALL\n32\t1\n44\t1\n35\t4\n63\t8\n42\t9\n";
        for (int c = 'a'; c <= 'z'; ++c)
            f << c << '\t' << (c - 32) << '\n';
    }
    ASSERT_EQ(TRU_Open("TRMTEST", path.c_str()), 0);
    DataDictTransl table{};
    std::strcpy(table.name, "TRMTEST");
    table.state = 1;
    table.kind = DD_TRANSL_UTF8;
    DataDictTerm def = plainTerm();
    // The definition holds a pointer to the table entry, so the later change of name and kind
    // reaches it without being assigned again.
    def.translation = &table;
    // The comma ends CAT, "old" between the two '#' vanishes, and the blank after it ends an empty
    // term that is not stored, leaving three.
    EXPECT_EQ(select("The cat,#old# dog", def), 3);
    EXPECT_EQ(entries(out), (List{"N:THE", "N:CAT", "N:DOG"}));
    EXPECT_EQ(select("ca? do*", def, 'R'), 2);
    EXPECT_EQ(entries(out), (List{"T:CA\x08", "T:DO\x09"}));
    TRU_Close("TRMTEST");

    // A byte table serves the same way.
    std::string bytePath = dir + "/terms.trl";
    {
        std::ofstream f(bytePath);
        f << "LETPASS=ALL\n32\t1\n97\t65\n";
    }
    ASSERT_EQ(TRL_Open("TRMBYTES", bytePath.c_str()), 0);
    std::strcpy(table.name, "TRMBYTES");
    table.kind = DD_TRANSL_ANY;
    // Just the blank and 'a' are mapped; with LETPASS=ALL the other bytes pass unchanged, so "abc"
    // becomes "Abc".
    EXPECT_EQ(select("abc ab", def), 2);
    EXPECT_EQ(entries(out), (List{"N:Abc", "N:Ab"}));
    TRL_Close("TRMBYTES");
}

} // namespace
