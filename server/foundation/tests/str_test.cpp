// String toolbox and the UTF-8 tail cut.
#include "server/foundation/str.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(StrTest, CaseInsensitiveComparison) {
    struct Row {
        const char *a, *b;
        size_t n;
        int full, bounded; // signs of STR_CmpNoCase and STR_nCmpNoCase(n)
    };
    const Row rows[] = {
        {"Hello", "hELLO", 5, 0, 0}, {"abc", "abd", 2, -1, 0}, {"abd", "ABC", 3, 1, 1},
        {"ab", "abc", 2, -1, 0},     {"", "", 0, 0, 0},        {"a", "", 1, 1, 1},
        {"\xC9", "\xE9", 1, -1, -1}, // Latin-1 letters are not folded
        {"\xE9", "a", 1, 1, 1},      // bytes compare unsigned
        {"[", "{", 1, -1, -1},       // punctuation is not folded
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << " / " << r.b);
        EXPECT_EQ(sign(STR_CmpNoCase(r.a, r.b)), r.full);
        EXPECT_EQ(sign(STR_nCmpNoCase(r.a, r.b, r.n)), r.bounded);
    }
}

TEST(StrTest, ComparisonIgnoringTrailingBlanks) {
    struct Row {
        const char *a, *b;
        int result;
    };
    const Row rows[] = {
        {"abc  ", "abc", 0}, {"abc", "abd", 1},    {"abc", "abc", 0},   {" ", "   ", 0},
        {"   ", " ", 0},     {" ", "", 1},         {"", "  ", 1},       {"", "", 0},
        {" abc", "abc", 1},  {"ab c ", "ab c", 0}, {"abc\t", "abc", 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "'" << r.a << "' / '" << r.b << "'");
        EXPECT_EQ(STR_CmpNoBlancs(r.a, r.b), r.result);
    }
}

TEST(StrTest, CaseFoldingIsAsciiOnly) {
    char text[] = "Ab-Z\xC9\xE9z09";
    EXPECT_EQ(STR_ToLower(text), text);
    EXPECT_STREQ(text, "ab-z\xC9\xE9z09");
    EXPECT_EQ(STR_ToUpper(text), text);
    EXPECT_STREQ(text, "AB-Z\xC9\xE9Z09");
}

TEST(StrTest, UniqStopsAtTheFirstControlCharacter) {
    struct Row {
        const char *text;
        char c;
        size_t n;
        int all, bounded;
    };
    const Row rows[] = {
        {"-----", '-', 3, 0, 0},   {"", '-', 3, 0, 0},  {"--x--", '-', 2, 1, 0},
        {"--\n--x", '-', 9, 0, 0}, {"x", '-', 0, 1, 0}, {"\xA0\xA0", '\xA0', 1, 0, 0},
        {"  \t", ' ', 9, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(STR_Uniq(r.text, r.c), r.all);
        EXPECT_EQ(STR_nUniq(r.text, r.c, r.n), r.bounded);
    }
}

TEST(StrTest, BlankRemovalByMode) {
    struct Row {
        const char *in, *mode, *out;
    };
    const Row rows[] = {
        {"  a   b  ", "LTD", "a b"},
        {"  a   b  ", "T", "  a   b"},
        {"  a   b  ", "L", "a   b  "},
        {"  a   b  ", "D", " a b "},
        {"  a   b  ", "DL", "a b "}, // order of letters does not matter
        {"     ", "L", ""},
        {"     ", "T", ""},
        {"     ", "D", " "},
        {"a\t\tb", "LDT", "a\t\tb"}, // tabs are no blanks
        {"", "LDT", ""},
        {"ab", "", "ab"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "'" << r.in << "' " << r.mode);
        char text[32];
        std::strcpy(text, r.in);
        EXPECT_EQ(STR_ElimBlanc(text, r.mode), std::strlen(r.out));
        EXPECT_STREQ(text, r.out);

        // The bounded form works on the first bytes only and does not terminate.
        char bytes[40];
        std::memset(bytes, '#', sizeof bytes);
        std::memcpy(bytes, r.in, std::strlen(r.in));
        size_t n = STR_nElimBlanc(bytes, std::strlen(r.in), r.mode);
        EXPECT_EQ(std::string(bytes, n), r.out);
    }
}

TEST(StrTest, ElimCharAndDelete) {
    char text[] = "a,b,,c,";
    EXPECT_EQ(STR_ElimChar(text, ','), text);
    EXPECT_STREQ(text, "abc");

    char line[] = "0123456789";
    EXPECT_EQ(STR_Delete(line + 2, 3), line + 2);
    EXPECT_STREQ(line, "0156789");
    STR_Delete(line + 5, 2); // exactly the characters left
    EXPECT_STREQ(line, "01567");
    STR_Delete(line, 0);
    EXPECT_STREQ(line, "01567");
}

TEST(StrTest, FindWithAndWithoutCase) {
    const char *text = "Record Locked";
    EXPECT_EQ(STR_Find(text, "Lock"), text + 7);
    EXPECT_EQ(STR_Find(text, "lock"), nullptr);
    EXPECT_EQ(STR_Find(text, ""), nullptr);
    EXPECT_EQ(STR_Find("", "a"), nullptr);

    EXPECT_EQ(STR_FindNoCase(text, "LOCKED"), text + 7);
    EXPECT_EQ(STR_FindNoCase(text, "cord"), text + 2);
    EXPECT_EQ(STR_FindNoCase(text, "lockedx"), nullptr);
    EXPECT_EQ(STR_FindNoCase(text, ""), text); // empty pattern: start of a non-empty string
    EXPECT_EQ(STR_FindNoCase("", ""), nullptr);
    EXPECT_EQ(STR_FindNoCase("", "a"), nullptr);

    char editable[] = "xyz";
    char *at = STR_Find(editable, "y");
    ASSERT_NE(at, nullptr);
    *at = 'Y';
    EXPECT_STREQ(editable, "xYz");
}

TEST(StrTest, LeftAndRightOfASeparator) {
    struct Row {
        const char *source, *separator;
        size_t size;
        const char *left, *right;
        long at; // separator offset, -1 for none
    };
    const Row rows[] = {
        {"key=value", "=", 32, "key", "value", 3},
        {"a::b::c", "::", 32, "a", "b::c", 1},
        {"novalue", "=", 32, "novalue", "novalue", -1},
        {"novalue", nullptr, 32, "novalue", "novalue", -1},
        {"=x", "=", 32, "", "x", 0},
        {"x=", "=", 32, "x", "", 1},
        {"longkey=longvalue", "=", 5, "long", "long", 7}, // destination of 5 bytes
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.source);
        char left[32], right[32];
        std::memset(left, '#', sizeof left);
        const char *l = STR_Left(r.source, r.separator, left, r.size);
        const char *rt = STR_Right(r.source, r.separator, right, r.size);
        EXPECT_STREQ(left, r.left);
        EXPECT_STREQ(right, r.right);
        EXPECT_EQ(l, rt);
        EXPECT_EQ(l == nullptr ? -1 : l - r.source, r.at);
        if (r.size < sizeof left) {
            EXPECT_EQ(left[r.size], '#'); // nothing beyond the given size
        }
    }
}

TEST(StrTest, ReplaceFillsAPlaceholderWithinTheMaximumLength) {
    struct Row {
        const char *text, *oldText, *newText;
        size_t maxLength;
        const char *result;
    };
    const Row rows[] = {
        {"Record &1 locked", "&1", "4711", 100, "Record 4711 locked"},
        {"Record &1 locked", "&1", "4711", 15, "Record 4 locked"},
        {"Record &1 locked", "&1", "4711", 14, "Record  locked"},
        {"Record &1 locked", "&2", "4711", 100, "Record &1 locked"},
        {"&1 of &1", "&1", "3", 100, "3 of &1"}, // only the first occurrence
        {"File %s", "%s", "", 100, "File "},
        {"%s", "%s", "abcdef", 3, "abc"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.text << " max " << r.maxLength);
        char text[128];
        std::strcpy(text, r.text);
        EXPECT_EQ(STR_Replace(text, r.oldText, r.newText, r.maxLength), 0);
        EXPECT_STREQ(text, r.result);
        EXPECT_LE(std::strlen(text), std::max(r.maxLength, std::strlen(r.text) - 2));
    }
}

TEST(StrTest, InsertLosesTheStringEndFirstThenTheText) {
    struct Row {
        const char *text, *insert;
        size_t at, bufferSize, n;
        const char *result;
        int lost;
    };
    const Row rows[] = {
        {"abcdef", "XY", 3, 7, 2, "abcXYd", 1},
        {"abcdef", "XY", 3, 9, 2, "abcXYdef", 0},
        {"abcdef", "XYZ", 3, 9, 2, "abcXYdef", 0}, // only n bytes of the text
        {"abcdef", "VWXYZ", 3, 7, 5, "abcVWX", 1}, // string end gone, then the text's end
        {"abcdef", "XY", 6, 9, 2, "abcdefXY", 0},  // at the end
        {"abcdef", "XY", 6, 8, 2, "abcdefX", 1},
        {"abcdef", "XY", 0, 7, 2, "XYabcd", 1},
        {"", "XY", 0, 3, 2, "XY", 0},
        {"abc", "", 1, 4, 0, "abc", 0},
        {"abc", "XY", 3, 4, 2, "abc", 1}, // no room at all
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.text << " +" << r.insert << " @" << r.at << " size " << r.bufferSize);
        char buf[32];
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, r.text);
        EXPECT_EQ(STR_nInsert(buf, r.insert, buf + r.at, r.bufferSize, r.n), r.lost);
        EXPECT_STREQ(buf, r.result);
        EXPECT_EQ(buf[r.bufferSize], '#'); // nothing written past the buffer
    }

    char buf[16] = "ad";
    EXPECT_EQ(STR_Insert(buf, "bc", buf + 1, sizeof buf), 0);
    EXPECT_STREQ(buf, "abcd");
}

TEST(StrTest, NumbersFromTheFirstCharacters) {
    struct Row {
        const char *text;
        int n;
        long value;
    };
    const Row rows[] = {
        {"123", 3, 123}, {"  -42abc", 8, -42}, {"+7", 2, 7},   {"12345", 3, 123},
        {"abc", 3, 0},   {"", 5, 0},           {"   ", 3, 0},  {"-", 1, 0},
        {"  12", 2, 0},  {"0042", 4, 42},      {" 1 2", 4, 1}, {"99", 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "'" << r.text << "' " << r.n);
        EXPECT_EQ(STR_Int(r.text, r.n), r.value);
        EXPECT_EQ(STR_Long(r.text, r.n), r.value);
    }
    // Only the first 29 characters count.
    std::string digits = std::string(27, ' ') + "12345";
    EXPECT_EQ(STR_Int(digits.c_str(), 40), 12);
    // Values beyond the type saturate rather than overflow.
    EXPECT_EQ(STR_Int("99999999999", 11), 2147483647);
    EXPECT_EQ(STR_Int("-99999999999", 12), -2147483647 - 1);
    EXPECT_EQ(STR_Long("9223372036854775807", 19), 9223372036854775807L);
    EXPECT_EQ(STR_Long("99999999999999999999", 20), 9223372036854775807L);
    EXPECT_EQ(STR_Int("-2147483648", 11), -2147483647 - 1);
}

// Independent matcher following the same wildcard rules, by recursion.
bool matchRef(const char *s, const char *p) {
    if (*p == '\0') return *s == '\0';
    if (*p == '*') {
        while (*p == '*' || *p == '?')
            ++p;
        if (*p == '\0') return true;
        for (const char *t = s; *t != '\0'; ++t)
            if (*t == *p && matchRef(t + 1, p + 1)) return true;
        return false;
    }
    if (*s == '\0') return false;
    if (*p == '?') return matchRef(s + 1, p + 1);
    if (*p == '\\') return p[1] != '\0' && *s == p[1] && matchRef(s + 1, p + 2);
    return *s == *p && matchRef(s + 1, p + 1);
}

TEST(StrTest, WildcardMatch) {
    struct Row {
        const char *text, *pattern;
        int result;
    };
    const std::string thirtyStars = [] {
        std::string p;
        for (int i = 0; i < 30; ++i)
            p += "*a";
        return p;
    }();
    const std::string thirtyA(30, 'a');
    const std::string twentyNineStars = thirtyStars.substr(0, 58);
    const Row rows[] = {
        {"report.txt", "*.txt", 1},
        {"report.txt", "rep?rt*", 1},
        {"report.txt", "*.doc", 0},
        {"axxbyyb", "a*b", 1},
        {"axxbyyc", "a*b", 0},
        {thirtyA.c_str(), thirtyStars.c_str(), -1},
        {thirtyA.c_str(), twentyNineStars.c_str(), 1},
        {"abc", "*?", 1},
        {"abc", "*", 1},
        {"", "*", 1},
        {"", "*?", 1},
        {"", "", 1},
        {"", "a", 0},
        {"a", "", 0},
        {"abc", "abc", 1},
        {"abc", "ab", 0},
        {"ab", "abc", 0},
        {"a*c", "a\\*c", 1},
        {"abc", "a\\*c", 0},
        {"a?", "a\\?", 1},
        {"a\\b", "*\\b", 1}, // behind a star the backslash is an ordinary character
        {"abc", "abc*", 1},  // a trailing star matches the empty rest
        {"abc", "abc*?", 1},
        {"abc", "abc?", 0},
        {"abc", "ab**c**", 1},
        {"mississippi", "*sip*", 1},
        {"mississippi", "m*iss*ppi", 1},
        {"mississippi", "m*x*", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "'" << r.text << "' ~ '" << r.pattern << "'");
        EXPECT_EQ(STR_Match(r.text, r.pattern), r.result);
    }
    EXPECT_EQ(STR_Match(nullptr, "*"), 0);
    EXPECT_EQ(STR_Match("a", nullptr), 0);

    // Random texts and patterns over a small alphabet against the recursive matcher.
    std::mt19937 rng(3);
    const char textChars[] = "ab\\*?";
    const char patternChars[] = "ab*?\\";
    for (int round = 0; round < 20000; ++round) {
        std::string text, pattern;
        for (unsigned i = rng() % 12; i > 0; --i)
            text += textChars[rng() % 5];
        for (unsigned i = rng() % 10; i > 0; --i)
            pattern += patternChars[rng() % 5];
        if (text.empty()) continue; // the empty text has its own rule, checked above
        ASSERT_EQ(STR_Match(text.c_str(), pattern.c_str()),
                  matchRef(text.c_str(), pattern.c_str()) ? 1 : 0)
            << "'" << text << "' ~ '" << pattern << "'";
    }
}

TEST(StrTest, Utf8CutDropsAnIncompleteLastSequence) {
    struct Row {
        std::string bytes;
        size_t length;
    };
    const Row rows[] = {
        {"abc", 3},
        {"ab\xC3", 2},        // first byte of a two-byte character
        {"ab\xC3\xA9", 4},    // complete two-byte character
        {"\xE2\x82", 0},      // two bytes of a three-byte character
        {"x\xE2\x82\xAC", 4}, // complete three-byte character
        {"x\xF0\x9F\x98", 1}, // three bytes of a four-byte character
        {"x\xF0\x9F\x98\x80", 5},
        {"\x80\x80", 2},     // no lead byte at all
        {"a\x80", 2},        // stray continuation after a plain byte
        {"\xC3\xA9\xA9", 0}, // too many continuation bytes for the lead
        {"", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.bytes));
        EXPECT_EQ(UTF_CutBuf(r.bytes.data(), r.bytes.size()), r.length);
        std::string text = r.bytes;
        EXPECT_EQ(UTF_CutString(text.data()), r.length);
        EXPECT_EQ(std::strlen(text.c_str()), r.length);
    }
}

TEST(StrTest, CopyCutsOnlyASplitUtf8Sequence) {
    struct Row {
        const char *source;
        size_t size;
        const char *copy;
    };
    const Row rows[] = {
        {"Caf\xE9", 5, "Caf\xE9"}, // Latin-1 letter at the end: nothing was cut
        {"Caf\xE9", 64, "Caf\xE9"},
        {"Caf\xE9s", 5, "Caf\xE9"}, // cut after a Latin-1 letter, plain byte follows
        {"Caf\xC3\xA9", 5, "Caf"},  // UTF-8: the cut split the character
        {"Caf\xC3\xA9", 6, "Caf\xC3\xA9"},
        {"x\xE2\x82\xAC", 3, "x"}, // three-byte character split after its lead
        {"x\xE2\x82\xAC", 4, "x"}, // ... and after its second byte
        {"x\xE2\x82\xAC!", 5, "x\xE2\x82\xAC"},
        {"\xC3\xA9\xA9\xA9", 3, "\xC3\xA9"}, // stray continuation bytes are no split
        {"abc", 1, ""},
        {"abcdef", 4, "abc"},
        {"", 4, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(std::string(r.source)) << " " << r.size);
        char out[64];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(STR_nCopy(out, r.source, r.size), out);
        EXPECT_STREQ(out, r.copy);
    }
    char out[4] = "xyz";
    EXPECT_EQ(STR_nCopy(out, nullptr, sizeof out), out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(STR_nCopy(nullptr, "abc", 4), nullptr);
}

// The trimmed copies: the end only keeps leading blanks, both ends keep inner ones; only the
// blank is trimmed, never a tab or a line end, and a null text is empty.
TEST(Str, TrimmedCopiesCutBlanksOnly) {
    struct Row {
        const char *text, *end, *both;
    };
    const Row rows[] = {
        {"", "", ""},
        {"    ", "", ""},
        {"abc", "abc", "abc"},
        {"  a b  ", "  a b", "a b"},
        {"\ta\t ", "\ta\t", "\ta\t"},
        {"x\n ", "x\n", "x\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(r.text)));
        EXPECT_EQ(STR_TrimEnd(r.text), r.end);
        EXPECT_EQ(STR_TrimEnd(std::string(r.text)), r.end);
        EXPECT_EQ(STR_Trim(r.text), r.both);
        EXPECT_EQ(STR_Trim(std::string(r.text)), r.both);
    }
    EXPECT_EQ(STR_TrimEnd(static_cast<const char *>(nullptr)), "");
    EXPECT_EQ(STR_Trim(static_cast<const char *>(nullptr)), "");
}

// The set variant cuts any character of its set at both ends, and nothing inside.
TEST(Str, TrimAnyCutsItsSetAtBothEnds) {
    struct Row {
        const char *text, *set, *want;
    };
    const Row rows[] = {
        {"", " \t", ""},
        {" \t \t", " \t", ""},
        {"\t a\tb \t", " \t", "a\tb"},
        {"key = v\r", " \t\r", "key = v"},
        {"\r v \r", " \t", "\r v \r"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(r.text)));
        EXPECT_EQ(STR_TrimAny(r.text, r.set), r.want);
    }
}

// The fixed-width helpers of the record and wire readers: a copy cut at the byte, a number of
// a field's width that must be all digits, and a run of digits held to 16 bits.
TEST(StrTest, FixedWidthCopiesAndNumbers) {
    char field[6];
    STR_CopyText(field, sizeof field, "KORV-LIBRARY");
    EXPECT_STREQ(field, "KORV-");
    STR_CopyText(field, sizeof field, std::string("AB"));
    EXPECT_STREQ(field, "AB");
    STR_CopyText(field, sizeof field, static_cast<const char *>(nullptr));
    EXPECT_STREQ(field, "");
    STR_CopyText(field, 4, "\xc3\xa4\xc3\xa4"); // cut at the byte, as a fixed field is
    EXPECT_EQ(std::strlen(field), 3u);

    struct Case {
        const char *text;
        size_t width;
        int64_t available;
        long want;
    } cases[] = {
        {"0042rest", 4, INT64_MAX, 42},
        {"0000", 4, INT64_MAX, 0},
        {"12a4", 4, INT64_MAX, -1}, // a letter
        {" 124", 4, INT64_MAX, -1}, // a blank is no digit
        {"-124", 4, INT64_MAX, -1}, // nor a sign
        {"1234", 4, 3, -1},         // fewer characters than the width
        {"1234", 4, -2, -1},        // a negative count of what is left
        {"1234", 4, 4, 1234},
        {"987654321", 9, 9, 987654321},
    };
    for (const Case &c : cases)
        EXPECT_EQ(STR_Digits(c.text, c.width, c.available), c.want) << c.text << " " << c.available;

    struct Run {
        const char *text;
        uint16_t want;
        size_t moved;
    } runs[] = {{"12)", 12, 2}, {"x", 0, 0}, {"65535.", 65535, 5}, {"65536", 65535, 5},
                {"9999999999999", 65535, 13}, {"007$", 7, 3}};
    for (const Run &r : runs) {
        const char *p = r.text;
        EXPECT_EQ(STR_DigitRun(p), r.want) << r.text;
        EXPECT_EQ(static_cast<size_t>(p - r.text), r.moved) << r.text;
    }
}

} // namespace
