// Latin-1 / UCS-2 / UTF-8 conversions and Base64, with round trips against iconv and base64.
#include "server/foundation/charset.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server/foundation/mem.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// A unique temporary directory, removed with its contents at the end of the test.
struct TempDir {
    fs::path path;
    // mkdtemp writes the unique name over the six X characters in place, so the template has to be
    // a writable array and not a pointer to a literal.
    TempDir() {
        char tmpl[] = "/tmp/kv-charset-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const char *name) const { return (path / name).string(); }
};

// The shell's exit status is 0 only when it finds the tool, so a machine without it skips the
// comparison tests instead of failing them.
bool HaveTool(const char *tool) {
    return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The stream is a temporary that is destroyed at the end of the statement, which flushes and
// closes the file before a tool opens it. Binary mode keeps the bytes exactly as given.
void WriteFile(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs "command < in > out" on the bytes and returns what the tool wrote.
Bytes Tool(const TempDir &dir, const std::string &command, const Bytes &input) {
    // The two names are the same on each call, so a later run in the same directory replaces the
    // files of the earlier one. Results are therefore returned by value.
    std::string in = dir.File("in"), out = dir.File("out");
    WriteFile(in, input);
    std::string line = command + " < '" + in + "' > '" + out + "'";
    // A non-zero exit status is recorded as a failure together with the command line, but the
    // output is still read, so the caller's comparison also runs.
    EXPECT_EQ(system(line.c_str()), 0) << line;
    return ReadFile(out);
}

Bytes IsoToUtf(const Bytes &in) {
    // The worst case is the byte 0x80, which becomes the three-byte euro; the extra byte is for
    // the terminator. n goes in as the room and comes back as the bytes written, without the
    // terminator.
    std::vector<char> out(in.size() * 3 + 1);
    int n = static_cast<int>(out.size());
    ISO_StrToUtf(in.data(), static_cast<int>(in.size()), out.data(), &n);
    return Bytes(out.data(), static_cast<size_t>(n));
}

Bytes UtfToIso(const Bytes &in) {
    // A character never takes more bytes in Latin-1 than in UTF-8, so the input size plus a
    // terminator is enough.
    std::vector<char> out(in.size() + 1);
    int n = static_cast<int>(out.size());
    UTF_StrToIso(in.data(), static_cast<int>(in.size()), out.data(), &n);
    return Bytes(out.data(), static_cast<size_t>(n));
}

Bytes IsoToUni(const Bytes &in) {
    // Each Latin-1 byte becomes one two-byte unit and no terminator is added, so the room is
    // exact.
    std::vector<unsigned char> out(in.size() * 2);
    int n = static_cast<int>(out.size());
    ISO_StrToUni(in.data(), static_cast<int>(in.size()), out.data(), &n);
    return Bytes(out.begin(), out.begin() + n);
}

Bytes UtfToUni(const Bytes &in) {
    // Plain ASCII is the worst case, one byte growing to two. Longer sequences need no more: two
    // bytes give two, and three bytes give two.
    std::vector<unsigned char> out(in.size() * 2);
    int n = static_cast<int>(out.size());
    UTF_StrToUni(in.data(), static_cast<int>(in.size()), out.data(), &n);
    return Bytes(out.begin(), out.begin() + n);
}

Bytes UniToUtf(const Bytes &in) {
    // A 16-bit unit needs at most three UTF-8 bytes, and this conversion writes no terminator, so
    // nothing is added for one.
    std::vector<char> out(in.size() / 2 * 3);
    int n = static_cast<int>(out.size());
    UNI_StrToUtf(reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()),
                 out.data(), &n);
    return Bytes(out.data(), static_cast<size_t>(n));
}

Bytes UniToIso(const Bytes &in) {
    std::vector<char> out(in.size() / 2 + 1);
    int n = static_cast<int>(out.size());
    UNI_StrToIso(reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()),
                 out.data(), &n);
    return Bytes(out.data(), static_cast<size_t>(n));
}

// Every Latin-1 byte but 0 and the euro byte 0x80, which iconv reads as U+0080.
Bytes PlainLatin1() {
    Bytes s;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. The result has 254 bytes.
    for (int b = 1; b < 256; ++b)
        if (b != 0x80) s += static_cast<char>(b);
    return s;
}

const Bytes kEuroUtf = "\xE2\x82\xAC";

// The decoder returns the number of bytes it used, or -1. The code is put together from the
// payload bits: C3 A9 gives 3 * 64 + 0x29 = 0xE9, and E2 82 AC gives 0x2000 + 0x80 + 0x2C =
// 0x20AC.
TEST(Charset, DecoderCases) {
    struct Row {
        Bytes in;
        int len;
        uint32_t code;
    } rows[] = {
        {"A", 1, 0x41},
        {"\x7F", 1, 0x7F},
        {"\xC3\xA9", 2, 0xE9},
        {"\xC5\x81", 2, 0x141},
        {kEuroUtf, 3, 0x20AC},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\x80", -1, 0}, // lone continuation byte
        {"\xC3", -1, 0}, // cut two-byte sequence
        {"\xC3"
         "A",
         -1, 0},                        // lead byte without continuation
        {"\xE2\x82", -1, 0},            // cut three-byte sequence
        {"\xF0\x9F\x98\x80", -1, 0},    // four-byte characters are not decoded
        {"\xF0\x9F\x98", -1, 0},        // nor their cut forms
        {kEuroUtf + "\x80", 3, 0x20AC}, // a stray continuation byte after a character
    };
    for (const Row &r : rows) {
        uint32_t code = 0;
        int len = UTF_ChrToUnicode(r.in.data(), static_cast<int>(r.in.size()), &code);
        EXPECT_EQ(len, r.len) << testing::PrintToString(r.in);
        // The code is compared only after a successful decode; the zeros in the failing rows are
        // fillers and promise nothing about the output value.
        if (r.len > 0) {
            EXPECT_EQ(code, r.code) << testing::PrintToString(r.in);
        }
    }
    // The two-byte form stores the high byte first whatever the byte order of the machine, which
    // is why the bytes are checked one by one.
    unsigned char be[2];
    EXPECT_EQ(UTF_ChrToUnichar(kEuroUtf.data(), 3, be), 3);
    EXPECT_EQ(be[0], 0x20);
    EXPECT_EQ(be[1], 0xAC);
}

// The single-character calls return how many bytes or units they handled, and 0 when the character
// has no form in the target set, as with U+0141. The euro is the exception to the one-to-one
// mapping: 0x80 pairs with U+20AC.
TEST(Charset, SingleCharacters) {
    uint16_t code = 0;
    EXPECT_EQ(ISO_ChrToUni(0x80, &code), 1);
    EXPECT_EQ(code, 0x20AC);
    EXPECT_EQ(ISO_ChrToUni(0xE9, &code), 1);
    EXPECT_EQ(code, 0xE9);

    char c = 0;
    EXPECT_EQ(UNI_ChrToIso(0x20AC, &c), 1);
    EXPECT_EQ(static_cast<unsigned char>(c), 0x80);
    EXPECT_EQ(UNI_ChrToIso(0xFF, &c), 1);
    EXPECT_EQ(static_cast<unsigned char>(c), 0xFF);
    EXPECT_EQ(UNI_ChrToIso(0x141, &c), 0);

    char out[3];
    // n is the room on entry and the bytes written on return, so it must be set again before each
    // call.
    int n = 3;
    EXPECT_EQ(UNI_ChrToUtf(0x20AC, out, &n), 3);
    EXPECT_EQ(Bytes(out, 3), kEuroUtf);
    n = 2; // no room for three bytes: nothing written
    EXPECT_EQ(UNI_ChrToUtf(0x20AC, out, &n), 0);
    EXPECT_EQ(n, 0);
}

TEST(Charset, EuroAndUnmappable) {
    EXPECT_EQ(IsoToUtf("\x80"), kEuroUtf);
    EXPECT_EQ(UtfToIso(kEuroUtf), "\x80");
    EXPECT_EQ(UtfToIso("a\xC5\x81"
                       "b"),
              "ab"); // U+0141 has no Latin-1 form
    // Bad input is skipped without losing its neighbours. The lone 0x80 goes, the lead byte C3
    // goes but the b after it stays, and all four bytes of the F0 sequence go, which leaves abc.
    EXPECT_EQ(UtfToIso("a\x80\xC3"
                       "b\xF0\x9F\x98\x80"
                       "c"),
              "abc");
    // The explicit length is needed because the units 0141, 0041 and 20AC contain a zero byte that
    // would end a C string. The first unit has no Latin-1 form and is dropped.
    EXPECT_EQ(UniToIso(Bytes("\x01\x41\x00\x41\x20\xAC", 6)), "A\x80");
    // The literal is split because a hex escape takes every hex digit that follows, and A would be
    // read as part of it.
    EXPECT_EQ(IsoToUni("\x80"
                       "A"),
              Bytes("\x20\xAC\x00\x41", 4));
}

TEST(Charset, RoomIsNeverExceeded) {
    // Each row: the room given and the bytes written; a character is written only whole.
    unsigned char uni[8];
    // Three bytes hold one whole unit; the third stays unused because half a unit is never
    // written.
    int n = 3;
    ISO_StrToUni("abc", 3, uni, &n);
    EXPECT_EQ(n, 2);

    // The filler shows whether a call touched bytes after its result.
    char utf[8] = "zzzzzzz";
    const unsigned char euros[] = {0x20, 0xAC, 0x20, 0xAC};
    // The first euro takes three of the five bytes and the second would need six in all. The z
    // left at index 3 also shows that this conversion adds no terminator.
    n = 5;
    UNI_StrToUtf(euros, 4, utf, &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(utf[3], 'z');

    n = 4; // the terminator takes one byte: one euro and nothing more
    ISO_StrToUtf("\x80\x80", 2, utf, &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(utf[3], '\0');

    // Of the two bytes one goes to the terminator, so a single letter fits. Building the string
    // without a length also checks that the terminator was written.
    n = 2;
    UTF_StrToIso("abc", 3, utf, &n);
    EXPECT_EQ(Bytes(utf), "a");

    // The two-byte character gives one unit, and the single byte left cannot hold the unit for b.
    n = 3;
    UTF_StrToUni("\xC3\xA9"
                 "b",
                 3, uni, &n);
    EXPECT_EQ(n, 2);
}

// Source and destination may be the same buffer because the write position never passes the read
// position: the euro shrinks from three bytes to one. Eleven bytes of text become eight.
TEST(Charset, UtfToIsoInPlace) {
    char text[] = "K\xC3\xB6ln \xE2\x82\xAC 5";
    int n = sizeof text;
    UTF_StrToIso(text, static_cast<int>(sizeof text - 1), text, &n);
    EXPECT_STREQ(text, "K\xF6ln \x80 5");
    // This form takes the room by value and returns the byte count. The buffer still holds the
    // longer text from before, so the string comparison passes only if a new terminator follows
    // the one byte.
    EXPECT_EQ(UTF_StrToIso("\xC3\xA9", 2, text, size_t{4}), 1);
    EXPECT_STREQ(text, "\xE9");
}

TEST(Charset, NewBuffers) {
    Bytes euros(100, '\x80');
    // The length is read as the input size and replaced by the output size: 100 euro bytes become
    // 300. The terminator at index 300 is not counted.
    int len = 100;
    char *utf = ISO_DupToUtf(euros.data(), &len);
    ASSERT_NE(utf, nullptr);
    EXPECT_EQ(len, 300);
    EXPECT_EQ(utf[300], '\0');
    EXPECT_EQ(Bytes(utf, 3), kEuroUtf);

    // A copy is passed because the call overwrites the length it is given.
    int back = len;
    char *iso = UTF_DupToIso(utf, &back);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(Bytes(iso, static_cast<size_t>(back)), euros);
    EXPECT_EQ(iso[back], '\0');
    // The Dup functions hand ownership to the caller, who releases each result with MEM_Free.
    MEM_Free(iso);
    MEM_Free(utf);

    // Zero length, a null pointer and an empty string each give a null pointer and not an empty
    // buffer, so callers have to test the result even when memory is not short.
    len = 0;
    EXPECT_EQ(ISO_DupToUtf("x", &len), nullptr);
    EXPECT_EQ(ISO_StrDupUtf(nullptr), nullptr);
    EXPECT_EQ(UTF_StrDupIso(""), nullptr);

    char *s = ISO_StrDupUtf("caf\xE9");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "caf\xC3\xA9");
    char *t = UTF_StrDupIso(s);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "caf\xE9");
    MEM_Free(s);
    MEM_Free(t);

    // This makes the next allocation fail, which lets the test see the null result. The hook must
    // be set back to 0, or it could reach into later tests.
    MEM_TestFailAlloc(1);
    len = 3;
    EXPECT_EQ(ISO_DupToUtf("abc", &len), nullptr);
    MEM_TestFailAlloc(0);
}

// The size counts text bytes without the terminator, so the buffer must have size + 1 bytes. The é
// and the euro need 2 + 3 = 5: size 5 keeps both, while size 4 keeps only the é.
TEST(Charset, BufToUtfCutsAtCharacterBoundary) {
    struct Row {
        const char *in;
        int size;
        Bytes out;
    } rows[] = {
        {"caf\xE9", 10, "caf\xC3\xA9"},
        {"\xE9\x80", 4, "\xC3\xA9"}, // the euro would not fit whole
        {"\xE9\x80", 5, "\xC3\xA9" + kEuroUtf},
        {"abc", 2, "ab"},
        {"", 4, ""},
    };
    for (const Row &r : rows) {
        char buf[16] = {};
        snprintf(buf, sizeof buf, "%s", r.in);
        ISO_BufToUtf(buf, r.size);
        EXPECT_EQ(Bytes(buf), r.out) << r.in;
    }
    // With the accent expanded the text needs five bytes and would fit in 7, so only the failed
    // allocation can explain an unchanged buffer.
    char buf[8] = "abc\xE9";
    MEM_TestFailAlloc(1);
    ISO_BufToUtf(buf, 7); // no memory: unchanged
    MEM_TestFailAlloc(0);
    EXPECT_STREQ(buf, "abc\xE9");
}

TEST(Charset, RandomInputStaysInsideTheRoom) {
    // Output buffers of exactly the room given, so that any overrun shows under ASan.
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round) {
        Bytes in(rng() % 24, '\0');
        // A quarter of the bytes are forced into the upper half, on top of those that fall there
        // by chance, so lead and continuation bytes are frequent.
        for (char &c : in)
            c = static_cast<char>(rng() % 4 == 0 ? 0x80 | (rng() & 0x7F) : rng());
        const int len = static_cast<int>(in.size());
        const int room = static_cast<int>(rng() % 12);
        // A room of 0 still gets a one-byte vector, so that data() points at real storage; the
        // calls are told the room is 0.
        const size_t size = room > 0 ? static_cast<size_t>(room) : 1;
        std::vector<char> out(size);
        std::vector<unsigned char> uni(size);
        const auto *u = reinterpret_cast<const unsigned char *>(in.data());
        int n = room;
        UTF_StrToIso(in.data(), len, out.data(), &n);
        // The terminator takes one byte of the room here, so the count stays below it. The
        // conversions to and from UCS-2 further down may fill the room completely.
        EXPECT_LE(n, room > 0 ? room - 1 : 0);
        n = room;
        ISO_StrToUtf(in.data(), len, out.data(), &n);
        EXPECT_LE(n, room > 0 ? room - 1 : 0);
        n = room;
        ISO_StrToUni(in.data(), len, uni.data(), &n);
        EXPECT_LE(n, room);
        n = room;
        UTF_StrToUni(in.data(), len, uni.data(), &n);
        EXPECT_LE(n, room);
        n = room;
        UNI_StrToUtf(u, len, out.data(), &n);
        EXPECT_LE(n, room);
        n = room;
        UNI_StrToIso(u, len, out.data(), &n);
        EXPECT_LE(n, room);
        n = room;
        BASE64_Encode(u, len, out.data(), &n);
        EXPECT_LE(n, room);
        n = room;
        // The return codes are ignored because random bytes are seldom valid Base64; only the
        // count and the absence of an overrun matter.
        BASE64_Decode(in.data(), len, uni.data(), &n);
        EXPECT_LE(n, room);
    }
}

TEST(Charset, RoundTripsAgainstIconv) {
    if (!HaveTool("iconv")) GTEST_SKIP() << "iconv not installed";
    TempDir dir;
    const Bytes latin = PlainLatin1();
    const Bytes utf = Tool(dir, "iconv -f ISO-8859-1 -t UTF-8", latin);
    EXPECT_EQ(IsoToUtf(latin), utf);
    EXPECT_EQ(UtfToIso(utf), latin);
    // The BE name fixes the byte order to high byte first, the order the converters use.
    const Bytes ucs = Tool(dir, "iconv -f ISO-8859-1 -t UCS-2BE", latin);
    EXPECT_EQ(IsoToUni(latin), ucs);
    EXPECT_EQ(UniToIso(ucs), latin);

    // Text beyond Latin-1: Greek, Cyrillic, CJK, the euro and the last BMP characters.
    const Bytes mixed = "Gr\xC3\xBC\xC3\x9F"
                        "e \xCE\xB1\xCE\xB2 \xD0\x96 \xE4\xB8\xAD\xE6\x96\x87 "
                        "\xE2\x82\xAC \xC5\x81\xC3\xB3"
                        "d\xC5\xBA \xEF\xBF\xBD";
    const Bytes mixedUcs = Tool(dir, "iconv -f UTF-8 -t UCS-2BE", mixed);
    EXPECT_EQ(UtfToUni(mixed), mixedUcs);
    EXPECT_EQ(UniToUtf(mixedUcs), mixed);
    // The library's own UCS-2 goes back through the tool, so an error shared by both of its
    // directions cannot hide.
    EXPECT_EQ(Tool(dir, "iconv -f UCS-2BE -t UTF-8", UtfToUni(mixed)), mixed);

    // Random Latin-1 text both ways through the tool.
    std::mt19937 rng(7);
    Bytes random;
    // Drawing from the plain set keeps out the two bytes on which the library and iconv cannot be
    // compared.
    for (int i = 0; i < 5000; ++i)
        random += latin[rng() % latin.size()];
    EXPECT_EQ(Tool(dir, "iconv -f UTF-8 -t ISO-8859-1", IsoToUtf(random)), random);
    EXPECT_EQ(UtfToIso(Tool(dir, "iconv -f ISO-8859-1 -t UTF-8", random)), random);
}

// The last row reaches the end of the alphabet: 00 FF FE splits into the six-bit values 0, 15, 63
// and 62, which are A, P, / and +. Its zero byte also shows that the length and not a terminator
// ends the input.
TEST(Charset, Base64Cases) {
    struct Row {
        Bytes plain;
        Bytes text;
    } rows[] = {
        {"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
        {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {Bytes("\x00\xFF\xFE", 3), "AP/+"},
    };
    for (const Row &r : rows) {
        char out[16];
        int n = sizeof out;
        EXPECT_EQ(BASE64_Encode(reinterpret_cast<const unsigned char *>(r.plain.data()),
                                static_cast<int>(r.plain.size()), out, &n),
                  0);
        EXPECT_EQ(Bytes(out, static_cast<size_t>(n)), r.text);
        unsigned char back[16];
        n = sizeof back;
        EXPECT_EQ(BASE64_Decode(r.text.data(), static_cast<int>(r.text.size()), back, &n), 0);
        EXPECT_EQ(Bytes(back, back + n), r.plain);
    }

    // On failure n still tells how many bytes were decoded before the bad group. A wrong total
    // length is refused before any decoding, so YWJjZ keeps nothing although its first group is
    // valid. A blank counts as a character and is not skipped, or the last row would decode as
    // YWIj.
    struct Bad {
        Bytes text;
        int rc;
        Bytes kept;
    } bad[] = {
        {"YWJjZ", -1, ""},       // length not a multiple of 4
        {"YW*j", -1, ""},        // character outside the alphabet
        {"YWJjYW*=", -1, "abc"}, // the groups before it stay decoded
        {"YW Ij", -1, ""},
    };
    for (const Bad &b : bad) {
        unsigned char out[16];
        int n = sizeof out;
        EXPECT_EQ(BASE64_Decode(b.text.data(), static_cast<int>(b.text.size()), out, &n), b.rc)
            << b.text;
        EXPECT_EQ(Bytes(out, out + n), b.kept) << b.text;
    }

    // Output stops at the room, in whole groups.
    char out[8];
    // The full result needs 8 characters, so room 7 gives one group of 4. The return code is still
    // 0: a short output shows only in n, which callers must compare with what they expected.
    int n = 7;
    EXPECT_EQ(BASE64_Encode(reinterpret_cast<const unsigned char *>("abcabc"), 6, out, &n), 0);
    EXPECT_EQ(n, 4);
    unsigned char plain[8];
    // One group fills three of the four bytes, and the fourth is not used for part of the next
    // group.
    n = 4;
    EXPECT_EQ(BASE64_Decode("YWJjYWJj", 8, plain, &n), 0);
    EXPECT_EQ(n, 3);
}

TEST(Charset, Base64AgainstCoreutils) {
    if (!HaveTool("base64")) GTEST_SKIP() << "base64 not installed";
    TempDir dir;
    std::mt19937 rng(11);
    // The sizes cover each padding length: 1 and 1000 leave one byte over, 2 and 4097 leave two,
    // and 3 leaves none.
    for (size_t size : {1u, 2u, 3u, 1000u, 4097u}) {
        Bytes plain;
        for (size_t i = 0; i < size; ++i)
            plain += static_cast<char>(rng() & 0xFF);
        // This is exact when bytes are left over, as 1000 gives 333 * 4 + 4 = 1336, and has four
        // spare characters when the size divides by 3.
        std::vector<char> text(size / 3 * 4 + 4);
        int n = static_cast<int>(text.size());
        BASE64_Encode(reinterpret_cast<const unsigned char *>(plain.data()), static_cast<int>(size),
                      text.data(), &n);
        Bytes ours(text.data(), static_cast<size_t>(n));
        // The option -w0 stops the tool from breaking lines, since a newline would make the texts
        // differ.
        EXPECT_EQ(ours, Tool(dir, "base64 -w0", plain)) << size;
        EXPECT_EQ(Tool(dir, "base64 -d", ours), plain) << size;

        Bytes theirs = Tool(dir, "base64 -w0", plain);
        // The spare bytes make sure that the room cannot cut off the last group.
        std::vector<unsigned char> back(size + 3);
        n = static_cast<int>(back.size());
        EXPECT_EQ(BASE64_Decode(theirs.data(), static_cast<int>(theirs.size()), back.data(), &n),
                  0);
        EXPECT_EQ(Bytes(back.begin(), back.begin() + n), plain) << size;
    }
}

} // namespace
