// Text encodings against glibc's iconv command, and the UTF-16 field helpers.
#include "client/core/encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/tests/core_support.h"
#include "client/core/wide_fields.h"

namespace {

using Bytes = std::string;

// The limit counts units without the terminator, so the buffer holds one more. The 0xAAAA filling
// is not zero, so the returned text ends in the right place only if Utf8ToUtf16 writes its own
// terminator. The result is 1 for a text converted whole and 0 for one cut at the limit.
std::u16string ToUtf16(const Bytes &utf8, int limit, int *result = nullptr) {
    std::vector<char16_t> out(static_cast<size_t>(limit) + 1, 0xAAAA);
    int rc = Utf8ToUtf16(out.data(), utf8.c_str(), limit);
    if (result != nullptr) *result = rc;
    return out.data();
}

// A limit of 0 or below means none. The buffer then allows three bytes per unit, the most one
// takes, since each half of a surrogate pair is written as a three-byte sequence of its own.
Bytes ToUtf8(const std::u16string &units, int limit = 0, int *result = nullptr) {
    std::vector<char> out(limit > 0 ? static_cast<size_t>(limit) + 1 : units.size() * 3 + 1, '#');
    int rc = Utf16ToUtf8(out.data(), units.c_str(), limit);
    if (result != nullptr) *result = rc;
    return out.data();
}

// Low byte first and no byte order mark, as iconv reads and writes UTF-16LE: U+20AC becomes AC 20.
Bytes AsLittleEndian(const std::u16string &units) {
    Bytes out;
    for (char16_t u : units) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return out;
}

// The tool's output and whether it converted everything.
struct Converted {
    Bytes bytes;
    bool whole;
};
// With skipInvalid, iconv leaves out what it cannot convert but may still exit with an error, so
// only the bytes are of use then, not the flag.
Converted Iconv(const std::string &from, const std::string &to, const Bytes &input, bool skipInvalid = false) {
    int status = -1;
    Bytes out = RunTool("iconv " + std::string(skipInvalid ? "-c " : "") + "-f " + from + " -t " + to +
                            " 2>/dev/null",
                        input, &status);
    return {out, status == 0};
}

Bytes FromCodePage(int codePage, const Bytes &text) {
    // Three bytes for each input byte, because a single byte can become a three-byte character
    // such as U+FFFD. The text is returned up to its first zero, so inputs should hold no zero
    // character.
    std::vector<char> out(text.size() * 3 + 4);
    EXPECT_GE(CodePageToUtf8(codePage, text.data(), static_cast<int>(text.size()), out.data(), 0), 0);
    return out.data();
}

// The returned bytes include the terminator, because the count from Utf8ToCodePage includes it;
// comparisons have to append it to the expected text. Going by the count also keeps the zero bytes
// inside UTF-16LE output.
Bytes ToCodePage(int codePage, const Bytes &utf8, bool *usedDefault = nullptr) {
    std::vector<char> out(utf8.size() * 3 + 4);
    int n = Utf8ToCodePage(codePage, utf8.data(), static_cast<int>(utf8.size()), out.data(), -1,
                           nullptr, usedDefault);
    EXPECT_GT(n, 0);
    return n > 0 ? Bytes(out.data(), static_cast<size_t>(n)) : Bytes();
}

const char kSmile[] = "\xF0\x9F\x98\x80"; // U+1F600

class ClientEncoding : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. The keyboard and wide field tests do
    // without the tool, so they are plain tests outside this fixture.
    void SetUp() override {
        if (!HaveTool("iconv")) GTEST_SKIP() << "iconv not installed";
    }
};

TEST_F(ClientEncoding, Utf8AndUtf16AgreeWithIconvOnValidText) {
    // The literal is split before the "e" because a hex escape takes every hex digit that follows:
    // \x9Fe would be read as one escape.
    const Bytes text = "Gr\xC3\xBC\xC3\x9F" "e \xCE\xB1\xCE\xB2 \xD0\x96 \xE4\xB8\xAD\xE6\x96\x87 \xE2\x82\xAC " +
                       Bytes(kSmile) + " \xEF\xBF\xBD end";
    const std::u16string units = ToUtf16(text, 100);
    EXPECT_EQ(AsLittleEndian(units), Iconv("UTF-8", "UTF-16LE", text).bytes);
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(units.substr(units.find(u'\xD83D'), 2), u"\xD83D\xDE00");

    // Without pairs the way back is iconv's; a pair becomes two three-byte sequences, where
    // iconv writes one four-byte sequence; both decode to the same pair.
    const std::u16string plain = u"Gr\u00FC\u00DFe \u0416 \u4E2D \u20AC \uFFFD";
    EXPECT_EQ(ToUtf8(plain), Iconv("UTF-16LE", "UTF-8", AsLittleEndian(plain)).bytes);
    const std::u16string pair = u"\xD83D\xDE00";
    const Bytes six = ToUtf8(pair);
    EXPECT_EQ(six, "\xED\xA0\xBD\xED\xB8\x80");
    // The length counts three bytes for each half of the pair, so it matches what Utf16ToUtf8
    // writes and not the four bytes of the standard form.
    EXPECT_EQ(Utf8Length(pair.c_str()), 6);
    EXPECT_EQ(Iconv("UTF-16LE", "UTF-8", AsLittleEndian(pair)).bytes, kSmile);
    // The decoder has to accept encoded surrogates, or text written by Utf16ToUtf8 would not
    // survive the way back.
    EXPECT_EQ(ToUtf16(six, 10), pair);
    EXPECT_EQ(ToUtf16(kSmile, 10), pair);
    EXPECT_FALSE(Iconv("UTF-8", "UTF-16LE", six).whole); // iconv refuses encoded surrogates
    EXPECT_EQ(Utf8Length(plain.c_str()), static_cast<int>(ToUtf8(plain).size()));
}

TEST_F(ClientEncoding, InvalidBytesBecomeBlanksWhereIconvRefuses) {
    struct Row {
        Bytes utf8;
        std::u16string units;
    } rows[] = {
        {"\xC3\xA9", u"\u00E9"},
        {"\xC3\x41", u" A"},          // a wrong continuation byte
        {"a\x80z", u"a z"},           // a stray continuation byte
        {"\xE2\x82", u"  "},          // cut by the end: each byte alone
        {"\xFE\xFF", u"  "},          // never a lead
        {"\xF4\x90\x80\x80", u" "},   // beyond U+10FFFF: no UTF-16 form
        {"\xF8\x88\x80\x80\x80", u" "}, // a five-byte form (U+200000)
        {"\xC0\x80", u""}, // an overlong zero is not tested for: it ends the text
    };
    // A bad lead costs one blank and decoding goes on at the next byte, so the A after C3 is kept.
    // A complete form without a UTF-16 equivalent is consumed whole, so its four or five bytes
    // give a single blank.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(ToUtf16(row.utf8, 20), row.units);
        // The first row is the valid control; iconv has to refuse the others.
        if (row.utf8 != "\xC3\xA9") {
            EXPECT_FALSE(Iconv("UTF-8", "UTF-16LE", row.utf8).whole);
        }
    }
}

TEST_F(ClientEncoding, FiveAndSixByteFormsAreReadAndWrittenUnlikeIconv) {
    struct Row {
        uint32_t code;
        Bytes form;
    } rows[] = {
        {0x7F, "\x7F"},
        {0x7FF, "\xDF\xBF"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, kSmile},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    // The rows sit on the borders between lengths: one to six bytes carry 7, 11, 16, 21, 26 and 31
    // bits. So 0x1FFFFF is the last code in four bytes and 0x200000 the first in five.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        // Room for the longest form. The encoder reports the length separately, and the comparison
        // expects no terminator.
        unsigned char out[6];
        int length = 0;
        Utf8EncodeChar(row.code, out, length);
        EXPECT_EQ(Bytes(reinterpret_cast<char *>(out), static_cast<size_t>(length)), row.form);
        uint32_t back = 0;
        int size = 0;
        EXPECT_EQ(Utf8DecodeChar(reinterpret_cast<const unsigned char *>(row.form.data()),
                                 static_cast<int>(row.form.size()), back, size), 1);
        EXPECT_EQ(back, row.code);
        EXPECT_EQ(size, static_cast<int>(row.form.size()));
        // The system converter knows only the forms up to U+10FFFF.
        EXPECT_EQ(Iconv("UTF-8", "UTF-32LE", row.form).whole, row.code <= 0x10FFFF);
        // A sequence needs all its bytes.
        EXPECT_EQ(Utf8DecodeChar(reinterpret_cast<const unsigned char *>(row.form.data()),
                                 static_cast<int>(row.form.size()) - 1, back, size),
                  0);
        // A failed decode still reports size 1, even for the first row, where no byte is left to
        // read. A loop that advances by the size therefore moves on.
        EXPECT_EQ(size, 1);
    }
}

TEST_F(ClientEncoding, OutputLimitsEndTheTextBeforeTheUnitThatWouldPassThem) {
    // One byte for the a and two for U+00E9: a limit of 3 takes both, while at 2 the second
    // character no longer fits and is left out whole.
    const std::u16string ae = u"a\u00E9";
    int rc = -1;
    EXPECT_EQ(ToUtf8(ae, 3, &rc), "a\xC3\xA9");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(ToUtf8(ae, 2, &rc), "a");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ToUtf8(ae, 0, &rc), "a\xC3\xA9");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(ToUtf8(ae, -1, &rc), "a\xC3\xA9");

    EXPECT_EQ(ToUtf16("abc", 3, &rc), u"abc");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(ToUtf16("abcd", 3, &rc), u"abc");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ToUtf16("a" + Bytes(kSmile), 2, &rc), u"a"); // a pair is never split
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ToUtf16("a" + Bytes(kSmile), 3, &rc), u"a\xD83D\xDE00");
    EXPECT_EQ(rc, 1);
    // An empty text fits a limit of 0, as the terminator is not counted.
    EXPECT_EQ(ToUtf16("", 0, &rc), u"");
    EXPECT_EQ(rc, 1);
}

TEST_F(ClientEncoding, CutsEndBeforeASequenceTheyWouldSplit) {
    struct Row {
        Bytes text;
        size_t n;
        Bytes cut;
    } rows[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"a\xC3\xA9", 2, "a"},            // the two-byte sequence would be split
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"a" + Bytes(kSmile), 4, "a"},     // four bytes, cut after the second and the third
        {"a" + Bytes(kSmile), 3, "a"},
        {"a" + Bytes(kSmile), 5, "a" + Bytes(kSmile)},
        {"\xC3\xA9", 1, ""},
        {"abc", 0, ""},
    };
    // The count is an upper bound in bytes, so the cut may be shorter: five bytes cut at 4 leave
    // just the "a", because the four-byte character would need all of bytes 2 to 5.
    for (const Row &r : rows)
        EXPECT_EQ(Utf8Cut(r.text, r.n), r.cut) << r.text << " at " << r.n;
}

TEST_F(ClientEncoding, CodePagesAgreeWithIconv) {
    struct Page {
        int number;
        const char *name;
    };
    std::vector<Page> singleByte = {{1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"},
                                    {1253, "CP1253"}, {1254, "CP1254"}, {1255, "CP1255"},
                                    {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"},
                                    {874, "CP874"}};
    // Windows numbers the ISO 8859 parts from 28591 for part 1. Part 12 does not exist. The null
    // name makes the loop below build the name from the number.
    for (int n = 1; n <= 16; ++n)
        if (n != 12) singleByte.push_back({28590 + n, nullptr});
    Bytes every;
    // Starting at 0x20 leaves out the control bytes, above all zero, which would end the text
    // FromCodePage returns. The counter is an int so that it can pass 0xFF and end the loop.
    for (int b = 0x20; b <= 0xFF; ++b) every += static_cast<char>(b);
    for (const Page &page : singleByte) {
        std::string name = page.name ? page.name : "ISO-8859-" + std::to_string(page.number - 28590);
        SCOPED_TRACE(name);
        // Bytes the code page lacks become U+FFFD here; iconv -c drops them.
        const Bytes ours = FromCodePage(page.number, every);
        Bytes kept = ours;
        for (size_t at; (at = kept.find("\xEF\xBF\xBD")) != Bytes::npos;) kept.erase(at, 3);
        const Converted tool = Iconv(name, "UTF-8", every, true);
        EXPECT_EQ(kept, tool.bytes);
        // If a byte was replaced here, iconv without -c has to refuse the same input; this ties
        // the replacements to real gaps in the page.
        if (kept != ours) {
            EXPECT_FALSE(Iconv(name, "UTF-8", every).whole);
        }
        // Back: what the code page holds comes back byte for byte, as iconv writes it.
        EXPECT_EQ(ToCodePage(page.number, tool.bytes), Iconv("UTF-8", name, tool.bytes).bytes + '\0');
    }

    struct Sample {
        int number;
        const char *name;
        Bytes utf8;
    } multiByte[] = {
        {932, "CP932", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xEF\xBD\xB1 abc"},
        {936, "CP936", "\xE4\xB8\xAD\xE6\x96\x87 \xE7\xAE\x80\xE4\xBD\x93 abc"},
        {949, "CP949", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 abc"},
        {950, "CP950", "\xE4\xB8\xAD\xE6\x96\x87 \xE7\xB9\x81\xE9\xAB\x94 abc"},
        {1200, "UTF-16LE", "a\xC3\xA9\xE4\xB8\xAD" + Bytes(kSmile)},
    };
    for (const Sample &s : multiByte) {
        SCOPED_TRACE(s.name);
        const Bytes encoded = Iconv("UTF-8", s.name, s.utf8).bytes;
        // The terminator is as wide as the page's unit: two zero bytes for UTF-16LE, one for the
        // others.
        const Bytes terminator = s.number == 1200 ? Bytes(2, '\0') : Bytes(1, '\0');
        EXPECT_EQ(ToCodePage(s.number, s.utf8), encoded + terminator);
        EXPECT_EQ(Iconv(s.name, "UTF-8", encoded).bytes, s.utf8);
        if (s.number != 1200) { // pairs come back as two sequences each
            EXPECT_EQ(FromCodePage(s.number, encoded), s.utf8);
        }
        // A lead byte cut by the end is refused by iconv and becomes U+FFFD here.
        if (s.number != 1200) {
            // Each of these samples starts with a two-byte character, so its first byte is a lead
            // byte. The "ab" in front shows that the text before the cut is kept.
            const Bytes cut = "ab" + encoded.substr(0, 1);
            EXPECT_FALSE(Iconv(s.name, "UTF-8", cut).whole);
            EXPECT_EQ(FromCodePage(s.number, cut), "ab\xEF\xBF\xBD");
        }
    }
    // These are the bytes 3D D8 00 DE. The third is zero, so the input has to be passed with its
    // length.
    const Bytes pairText = Iconv("UTF-8", "UTF-16LE", kSmile).bytes;
    EXPECT_EQ(FromCodePage(1200, pairText), "\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(ClientEncoding, CharactersACodePageLacksBecomeTheDefaultCharacter) {
    const Bytes text = "\xE2\x82\xAC and \xD0\x96 and " + Bytes(kSmile);
    EXPECT_FALSE(Iconv("UTF-8", "CP1252", text).whole);
    bool used = false;
    // The character outside the basic plane gives one question mark, not one for each half of its
    // pair.
    EXPECT_EQ(ToCodePage(1252, text, &used), Iconv("UTF-8", "CP1252", "\xE2\x82\xAC and ? and ?").bytes + '\0');
    EXPECT_TRUE(used);
    // The flag is still true from the call above, so this shows that a clean conversion resets it.
    ToCodePage(1252, "plain", &used);
    EXPECT_FALSE(used);
    char out[32];
    // The length -1 reads up to the terminator. The result 4 is three bytes and the terminator: C6
    // for U+0416, the x, and the caller's "_" for U+00E9, which page 1251 lacks.
    EXPECT_EQ(Utf8ToCodePage(1251, "\xD0\x96x\xC3\xA9", -1, out, sizeof out, "_", &used), 4);
    EXPECT_STREQ(out, "\xC6x_");
    // An output too small, or a code page without converter: 0 and an empty output.
    EXPECT_EQ(Utf8ToCodePage(1252, "abcdef", -1, out, 4, nullptr, nullptr), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Utf8ToCodePage(12345, "abc", -1, out, sizeof out, nullptr, nullptr), 0);
    // Failure is -1 in this direction but 0 in the other, so callers cannot share one check.
    EXPECT_EQ(CodePageToUtf8(12345, "abc", -1, out, 0), -1);
    // The same buffer in and out; a limit in bytes.
    char buffer[32] = "\xE9t\xE9";
    // Three bytes grow to five in the same buffer, so it needs room for the result. The return
    // value is 3 here and in the limited call below, where three bytes come out; it is not the
    // output's length.
    EXPECT_EQ(CodePageToUtf8(1252, buffer, -1, buffer, 0), 3);
    EXPECT_STREQ(buffer, "\xC3\xA9t\xC3\xA9");
    // The first two characters take three bytes and the last would make five, so the limit of 4
    // ends the text before it.
    EXPECT_EQ(CodePageToUtf8(1252, "\xE9t\xE9", -1, buffer, 4), 3);
    EXPECT_STREQ(buffer, "\xC3\xA9t");
    // The windows' code page is UTF-8: a copy.
    EXPECT_EQ(Utf8ToAnsi("Gr\xC3\xBC\xC3\x9F"), "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(Utf8ToAnsi(nullptr), "");
    std::string window = "\xC3\xA9";
    AnsiToUtf8InPlace(window);
    EXPECT_EQ(window, "\xC3\xA9");
}

TEST(ClientKeyboard, LanguagesGiveTheirCodePages) {
    // Code page 0 means that none applies. Thai and Vietnamese give 0 although pages 874 and 1258
    // convert above. The sublanguage decides for Chinese and for number 26, which Serbian and
    // Croatian share; 65 is the last number accepted.
    struct Row {
        const char *language;
        int primary, sub, codePage;
    } rows[] = {
        {"Serbian (Latin)", 26, 2, 1250}, {"Croatian", 26, 1, 1250}, {"Serbian (Cyrillic)", 26, 3, 1251},
        {"German", 7, 1, 1252},           {"Thai", 30, 1, 0},        {"Arabic", 1, 1, 1256},
        {"Russian", 25, 1, 1251},         {"Chinese (Taiwan)", 4, 1, 950},
        {"Chinese (PRC)", 4, 2, 936},     {"Chinese (Hong Kong)", 4, 3, 950},
        {"Chinese (Singapore)", 4, 4, 936}, {"Chinese (Macau)", 4, 5, 950},
        {"Czech", 5, 1, 1250},            {"Greek", 8, 1, 1253},     {"Hebrew", 13, 1, 1255},
        {"Japanese", 17, 1, 932},         {"Korean", 18, 1, 949},    {"Turkish", 31, 1, 1254},
        {"Estonian", 37, 1, 1257},        {"Lithuanian", 39, 1, 1257}, {"Vietnamese", 42, 1, 0},
        {"Hindi", 57, 1, 1252},           {"last number", 65, 1, 1252}, {"none", 0, 0, 0},
        {"beyond", 66, 1, 0},             {"Georgian", 55, 1, 0},    {"Farsi", 41, 1, 1256},
    };
    for (const Row &row : rows) EXPECT_EQ(KeyboardCodePageFor(row.primary, row.sub), row.codePage) << row.language;
    // Until the UI layer gives the keyboard's language: none applies.
    EXPECT_EQ(KeyboardCodePage(), 0);
    // The source fills in both numbers and returns true; 26 and 1 are the Croatian row above,
    // hence 1250.
    SetKeyboardLanguageSource([](int &primary, int &sub) {
        primary = 26;
        sub = 1;
        return true;
    });
    EXPECT_EQ(KeyboardCodePage(), 1250);
    // The source outlives the test, so it has to be taken out again, or later calls in the same
    // process would still see this language.
    SetKeyboardLanguageSource(nullptr);
    EXPECT_EQ(KeyboardCodePage(), 0);
}

TEST(ClientWideFields, UnitFieldsFollowTheByteFields) {
    char16_t field[8];
    // The field is the five units from index 1; the marks at 0, 6 and 7 show a write outside it. A
    // field has no terminator.
    WideFill(field, u'#', 8);
    WideStringToField(field + 1, u"abc", 5);
    EXPECT_EQ(std::u16string(field, 8), u"#abc  ##");
    // The width comes before the source length. Only three units are written here, and the two
    // blanks after them remain from the call before.
    WideStringToFieldN(field + 1, u"abcdef", 3, 6);
    EXPECT_EQ(std::u16string(field, 8), u"#abc  ##");
    WideStringToFieldN(field + 1, u"xyz", 5, 1);
    EXPECT_EQ(std::u16string(field, 8), u"#x    ##");
    char16_t out[16];
    WideFieldToString(out, u"ab \t\r\n\v\f", 8);
    EXPECT_EQ(std::u16string(out), u"ab");
    WideFieldToString(out, u"  ab\u3000", 5);
    EXPECT_EQ(std::u16string(out), u"  ab\u3000"); // only white space below 256 goes
    char narrow[16];
    // Only blanks and tabs are cut from the end here, so a final line feed stops the trimming and
    // keeps the blanks before it, unlike in WideFieldToString.
    WideFieldToAnsi(narrow, u"12 \t\n", 5);
    EXPECT_STREQ(narrow, "12 \t\n");
    WideFieldToAnsi(narrow, u"12 \t", 4);
    EXPECT_STREQ(narrow, "12");
    EXPECT_EQ(WideToInt(u" -42x"), -42);
    EXPECT_EQ(WideToInt(u"\u0131\u0132"), 12); // the low bytes, whatever the high ones
    char16_t text[16] = u"abcdef";
    DeleteWideChars(text, 1, 2);
    EXPECT_EQ(std::u16string(text), u"adef");
    // The count is clipped to the text: from index 3 only the f is left to delete.
    DeleteWideChars(text, 3, 9);
    EXPECT_EQ(std::u16string(text), u"ade");
    char16_t area[6] = {u'a', u'b', u'c', u'd', u'e', u'f'};
    // The area has no terminator, so its size is passed, and the units freed at the end become
    // blanks.
    DeleteWideCharsInField(area, 1, 2, 6);
    EXPECT_EQ(std::u16string(area, 6), u"adef  ");
    // A position at the end of the area and a count of 0 both change nothing.
    DeleteWideCharsInField(area, 6, 1, 6);
    DeleteWideCharsInField(area, 0, 0, 6);
    EXPECT_EQ(std::u16string(area, 6), u"adef  ");
    DeleteWideCharsInField(area, 2, 99, 6);
    EXPECT_EQ(std::u16string(area, 6), u"ad    ");
    EXPECT_EQ(IsWideDigit(u'7'), 1);
    EXPECT_EQ(IsWideDigit(u'\u0667'), 0);
    EXPECT_EQ(IsWideBlank(u""), 1);
    EXPECT_EQ(IsWideBlank(u" \t\n"), 1);
    EXPECT_EQ(IsWideBlankN(u"  x", 2), 1);
    EXPECT_EQ(IsWideBlankN(u"  x", 3), 0);
    NarrowString(narrow, u"A\u0142B");
    // U+0142 keeps just its low byte, 0x42, which is B. The literal is split so that the second B
    // is not read as part of the escape.
    EXPECT_STREQ(narrow, "A\x42" "B");
    // The byte is widened as an unsigned value: E9 gives U+00E9, with no sign extension.
    WidenString(out, "\xE9z");
    EXPECT_EQ(std::u16string(out), u"\u00E9z");
    WidenChars(out, "xy", 1);
    NarrowChars(narrow, u"pq", 1);
    EXPECT_EQ(out[0], u'x');
    EXPECT_EQ(narrow[0], 'p');
}

} // namespace
