// Fixed-width fields, terminated texts, names and colours.
#include "client/core/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/core/tests/core_support.h"
#include "server/foundation/ifc.h"

namespace {

// A record of marker bytes around a field of width n at offset 2, so that a writer that
// passes its field shows.
struct Record {
    explicit Record(int n) : bytes(static_cast<size_t>(n) + 4, '#') {}
    char *field() { return bytes.data() + 2; }
    std::string inside(int n) const { return bytes.substr(2, static_cast<size_t>(n)); }
    // A terminated writer may use one byte after the field, so just one mark is left to check
    // there. The terminator itself is not checked here.
    bool marksKept(int n, int terminated = 0) const {
        return bytes.substr(0, 2) == "##" &&
               bytes.substr(2 + static_cast<size_t>(n + terminated)) == std::string(2 - terminated, '#');
    }
    std::string bytes;
};

TEST(ClientFields, WriteFieldJustifiesAndFills) {
    struct Row {
        const char *justification;
        char fill;
        const char *source;
        int n;
        const char *expected; // null: nothing written
    } rows[] = {
        {"L", ' ', "abc", 5, "abc  "}, {"l", '*', "abc", 5, "abc**"}, {"L", ' ', "abcdef", 4, "abcd"},
        {"R", '0', "42", 5, "00042"},  {"r", ' ', "42", 2, "42"},     {"R", '0', "123456", 4, "3456"},
        {"L", '.', "", 3, "..."},      {"X", '0', "42", 4, nullptr},  {"", '0', "42", 4, nullptr},
    };
    // Left justification keeps the first characters of a source that is too long, right
    // justification the last: "123456" in four bytes becomes "3456".
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.justification) + " " + row.source);
        Record r(row.n);
        WriteField(row.justification, row.fill, r.field(), row.source, row.n,
                   static_cast<int>(std::strlen(row.source)));
        // A row without expected text compares with the record's own filling, which proves that an
        // unknown or empty justification leaves the field untouched.
        EXPECT_EQ(r.inside(row.n), row.expected ? row.expected : std::string(static_cast<size_t>(row.n), '#'));
        EXPECT_TRUE(r.marksKept(row.n));
    }
}

TEST(ClientFields, TextFieldsArePaddedAndReadBackWithoutTrailingBlanksAndTabs) {
    Record r(5);
    StringToField(r.field(), "abc", 5);
    EXPECT_EQ(r.inside(5), "abc  ");
    EXPECT_TRUE(r.marksKept(5));
    char out[16];
    FieldToString(out, r.field(), 5);
    EXPECT_STREQ(out, "abc");
    // Blanks and tabs go from the end in any mixture, while those in front or between stay. A zero
    // byte ends the text before the width is reached, as in "ab" out of five bytes.
    struct Row {
        const char *field;
        int n;
        const char *text;
    } rows[] = {{"ABC  \t", 6, "ABC"}, {"  ABC ", 6, "  ABC"}, {"A\t \t ", 5, "A"},
                {" \t  ", 4, ""},      {"abcdefgh", 5, "abcde"}, {"ab\0cd", 5, "ab"}};
    for (const Row &row : rows) {
        FieldToString(out, row.field, row.n);
        EXPECT_STREQ(out, row.text) << row.field;
    }
    Record longer(4);
    StringToField(longer.field(), "abcdefgh", 4);
    EXPECT_EQ(longer.inside(4), "abcd");
    EXPECT_TRUE(longer.marksKept(4));
}

TEST(ClientFields, NumbersTakeTheSignFirstAndReportAValueTooWide) {
    // The width includes the sign: -5 in six bytes is the sign and five digits. A value too wide
    // keeps its leading digits, so -1234567 in six bytes leaves the sign and 12345, and the result
    // is the only sign of the loss.
    struct Row {
        int32_t value;
        int n;
        const char *field;
        int result;
    } rows[] = {
        {42, 4, "0042", 0},
        {-5, 6, "-00005", 0}, // the sign first, as every peer writes it
        {-5, 2, "-5", 0},
        {0, 3, "000", 0},
        {1234567, 6, "123456", IFC_OVERFLOW}, // first digits kept and reported
        {-1234567, 6, "-12345", IFC_OVERFLOW},
        {2147483647, 10, "2147483647", 0},
        {-2147483647 - 1, 11, "-2147483648", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        // The int and long writers have to agree in bytes and result, so each gets a fresh record.
        Record a(row.n), b(row.n);
        EXPECT_EQ(IntToField(row.value, a.field(), row.n), row.result);
        EXPECT_EQ(LongToField(row.value, b.field(), row.n), row.result);
        EXPECT_EQ(a.inside(row.n), row.field);
        EXPECT_EQ(b.inside(row.n), row.field);
        EXPECT_TRUE(a.marksKept(row.n));
        Record t(row.n);
        // The terminated form writes one byte more than the width, so its target needs that extra
        // room.
        EXPECT_EQ(IntToFieldTerminated(row.value, t.field(), row.n), row.result);
        EXPECT_EQ(t.bytes[2 + static_cast<size_t>(row.n)], '\0');
        EXPECT_TRUE(t.marksKept(row.n, 1));
        LongToFieldTerminated(row.value, t.field(), row.n);
        EXPECT_EQ(std::string(t.field()), row.field);
        // What is written reads back, unless it was cut.
        if (row.result == 0) {
            // Read from the field without a terminator: the reader has to stop at the width, where
            // a mark follows.
            EXPECT_EQ(FieldToInt(a.field(), row.n), row.value);
        }
    }
}

TEST(ClientFields, NumberReadersTakeBlanksSignAndStopAtOtherCharacters) {
    struct Row {
        const char *field;
        int n;
        int32_t value;
        double real;
    } rows[] = {
        {nullptr, 4, 0, 0},     {"  12", 4, 12, 12},   {"-0042", 5, -42, -42},
        {"+7", 2, 7, 7},        {"12ab", 4, 12, 12},   {"    ", 4, 0, 0},
        {"123456", 3, 123, 123}, {" 12.5", 5, 12, 12.5}, {"99999999999999999999", 19, 2147483647, 9999999999999999999.0},
        {"-99999999999999999999", 25, -2147483647 - 1, -999999999999999999.0}, // at most 19 read
    };
    // The integer readers clamp at the 32-bit limits, the long one too. At most 19 characters
    // count, the sign among them, so the last row leaves the sign and 18 nines for the double. A
    // decimal point ends an integer but not a double.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.field ? row.field : "null");
        EXPECT_EQ(FieldToInt(row.field, row.n), row.value);
        EXPECT_EQ(FieldToLong(row.field, row.n), row.value);
        EXPECT_DOUBLE_EQ(FieldToDouble(row.field, row.n), row.real);
    }
}

TEST(ClientFields, TextsChangeInPlace) {
    struct Row {
        const char *name;
        void (*change)(char *);
        const char *in, *out;
    } rows[] = {
        {"StripNewline", StripNewline, "line\n", "line"},
        {"StripNewline once", StripNewline, "line\n\n", "line\n"},
        {"StripNewline without", StripNewline, "line", "line"},
        {"TrimRight", TrimRight, "a b \t ", "a b"},
        {"TrimLeft", TrimLeft, " \t a b ", "a b "},
        {"TrimLeft all", TrimLeft, " \t", ""},
    };
    for (const Row &row : rows) {
        // The functions change the text in place, so the literal is first copied into a writable
        // array.
        char text[32];
        std::strcpy(text, row.in);
        row.change(text);
        EXPECT_STREQ(text, row.out) << row.name;
    }
    StripNewline(nullptr);

    char text[32] = "  a\t   b ";
    // Each run of blanks and tabs becomes one blank, those at both ends go, and the result is the
    // new length.
    EXPECT_EQ(CollapseBlanks(text), 3);
    EXPECT_STREQ(text, "a b");
    char empty[4] = " \t ";
    EXPECT_EQ(CollapseBlanks(empty), 0);
    EXPECT_STREQ(empty, "");
    char area[10] = {' ', 'x', ' ', ' ', '\t', 'y', ' ', 'z', ' ', '#'};
    // The counted form has no terminator to move: it fills the freed bytes with blanks, here four
    // after "x y z", and leaves the tenth byte alone.
    EXPECT_EQ(CollapseBlanksN(area, 9), 5);
    EXPECT_EQ(std::string(area, 10), "x y z    #");

    // The copying forms: the set of characters trimmed is the caller's.
    EXPECT_EQ(TrimmedEnd("a b \t "), "a b");
    // By default only blanks and tabs are trimmed, so the line end stays and protects whatever
    // stands before it.
    EXPECT_EQ(TrimmedEnd("a b\r\n"), "a b\r\n");
    EXPECT_EQ(TrimmedEnd("a b \r\n", " \r\n"), "a b");
    // Both arguments carry explicit lengths, because a zero byte would otherwise end them early.
    EXPECT_EQ(TrimmedEnd(std::string("ab \0 \0", 6), std::string_view(" \0", 2)), "ab");
    EXPECT_EQ(TrimmedEnd(" \t"), "");
    EXPECT_EQ(TrimmedEnd(" lead"), " lead");
    EXPECT_EQ(TrimmedBothEnds(" \t a b \t"), "a b");
    EXPECT_EQ(TrimmedBothEnds("\n a \r", " \r\n"), "a");
    EXPECT_EQ(TrimmedBothEnds("   "), "");
    EXPECT_EQ(CollapsedBlanks("  a\t   b "), "a b");
    EXPECT_EQ(CollapsedBlanks(""), "");

    EXPECT_EQ(IsBlank(""), 1);
    EXPECT_EQ(IsBlank(" \t"), 1);
    EXPECT_EQ(IsBlank(" a"), 0);
    EXPECT_TRUE(ContainsBlank("a\tb"));
    EXPECT_FALSE(ContainsBlank("ab"));

    char word[16] = "abcdef";
    DeleteChars(word, 1, 2);
    EXPECT_STREQ(word, "adef");
    // A count beyond the end is clipped, and a start beyond the end, as in the next call, deletes
    // nothing.
    DeleteChars(word, 2, 99);
    EXPECT_STREQ(word, "ad");
    DeleteChars(word, 5, 1);
    EXPECT_STREQ(word, "ad");
    char buffer[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    RemoveBytes(buffer, 1, 2, 6);
    EXPECT_EQ(std::string(buffer, 6), "adef  ");
    // Only two bytes follow position 4, so the count of 9 is clipped; they are blank already and
    // the buffer looks unchanged.
    RemoveBytes(buffer, 4, 9, 6);
    EXPECT_EQ(std::string(buffer, 6), "adef  ");
    RemoveBytes(buffer, 0, 9, 6);
    EXPECT_EQ(std::string(buffer, 6), "      ");

    std::string s = "ace";
    InsertString(s, 1, "b");
    InsertString(s, 3, "d");
    // A position past the end appends.
    InsertString(s, 99, "!");
    EXPECT_EQ(s, "abcde!");
    EXPECT_EQ(ConcatStrings({"C:", "/", "temp", ""}), "C:/temp");
    // The lowest byte is printed first: 01, 80 and FF give 001, 128 and 255. The top byte is
    // ignored, as the next line shows.
    EXPECT_EQ(ColorToText(0x00FF8001), "001,128,255");
    EXPECT_EQ(ColorToText(0xFF000000), "000,000,000");
}

TEST(ClientFields, FormatUserNameFollowsTheStyleSetting) {
    TempDir dir;
    UseRoots(dir, 3);
    struct Row {
        const char *style; // null: no setting
        const char *first, *second, *name;
    } rows[] = {
        {nullptr, "John", "Smith", "Smith"},
        {"0", "John", "Smith", "Smith"},
        {"1", "John", "Smith", "Smith, John"},
        {"1", "", "Smith", "Smith"},
        {"1", "John", "", "John"},
        {"1", "  Mary  Ann ", " van  Dyke ", "van Dyke, Mary Ann"},
        {"2", "John", "Smith", "Smith"},
        {"3", "John", "Smith", "John Smith"},
        {"3", "", "Smith", "Smith"},
        {"3", "John", "", "John"},
        {"9", "John", "Smith", "Smith"},  // outside 0-3: style 0
        {"13", "John", "Smith", "Smith"}, // not one character: the default
    };
    // Style 1 puts the second name first with a comma, style 3 joins both with a blank, and the
    // separator goes when one name is empty. Blanks inside and around the names are collapsed
    // before joining.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.style ? row.style : "none");
        // The setting changes for every row in one process, so FormatUserName has to follow the
        // current value and not one kept from an earlier call.
        WriteCommonSetting("Username_Format", "FormatStyle", row.style);
        EXPECT_EQ(FormatUserName(row.first, row.second), row.name);
    }
    EXPECT_EQ(FormatUserName(nullptr, nullptr), "");
    // The roots are shared by the process, so they are cleared before the temporary directory goes
    // out of scope.
    ClearRoots();
}

} // namespace
