// Byte translation tables and UTF-8 transliteration tables: loading rules, modes and room.
#include "server/foundation/trl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/kv-trl-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    // Writes a file of the given lines and returns its path.
    std::string Write(const char *name, const std::string &text) const {
        std::string p = (path / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

class TrlTest : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<std::string> trl, tru;

    void TearDown() override {
        for (auto &n : trl)
            TRL_Close(n.c_str());
        for (auto &n : tru)
            TRU_Close(n.c_str());
        TRL_SetProtypeChar('\\');
        MEM_TestFailAlloc(0);
    }
    void Trl(const char *name, const std::string &text) {
        ASSERT_EQ(TRL_Open(name, dir.Write(name, text).c_str()), 0);
        trl.emplace_back(name);
    }
    void Tru(const char *name, const std::string &text) {
        ASSERT_EQ(TRU_Open(name, dir.Write(name, text).c_str()), 0);
        tru.emplace_back(name);
    }
    static Bytes Text(const char *name, const Bytes &in, int mode, int room = 64) {
        char out[64];
        int n = TRL_Text(in.data(), out, static_cast<int>(in.size()), room, name, mode);
        return Bytes(out, static_cast<size_t>(n));
    }
    static Bytes Translit(const char *name, const Bytes &in, int room = 64) {
        char out[64];
        int n = TRU_Text(in.data(), out, static_cast<int>(in.size()), room, name);
        return Bytes(out, static_cast<size_t>(n));
    }
};

TEST_F(TrlTest, SequencesAndLaterLinesWin) {
    Trl("seq", "* a comment line\n65+66 88\n");
    EXPECT_EQ(Text("seq", "AB", TRL_PLAIN), "X");
    EXPECT_EQ(Text("seq", "A", TRL_PLAIN), "A");
    EXPECT_EQ(Text("seq", "ABAxB", TRL_PLAIN), "XAxB");

    // The later of two lines for the same first byte wins, longer or shorter.
    Trl("later", "65+66\t88\n65+66 89\n65+67 90\n");
    EXPECT_EQ(Text("later", "ABACA", TRL_PLAIN), "YZA");
    Trl("single", "65+66 88\n65 90\n");
    EXPECT_EQ(Text("single", "AB", TRL_PLAIN), "ZB");
}

TEST_F(TrlTest, MapLines) {
    // One byte to one byte sets the map; a value above 255 counts as 0 (no translation); a 0
    // ends its sequence and is counted.
    Trl("map", "65 66\n66 67\n67 300\nnot a mapping 68\n68+0+69 70\n");
    EXPECT_EQ(Text("map", "ABCD", TRL_PLAIN), "BCD");
    EXPECT_EQ(Text("map", Bytes("D\0E", 3), TRL_PLAIN), "F"
                                                        "E");
    EXPECT_EQ(Text("map", "C", TRL_MARK), "\\067");
}

TEST_F(TrlTest, MarkerCodes) {
    Trl("codes", "65 66\n66 67\n200 0\n");
    // Mode 1: the code stands for its byte, which is translated exactly once.
    EXPECT_EQ(Text("codes", "\\065", TRL_DECODE), "B");
    EXPECT_EQ(Text("codes", "\\065", TRL_PLAIN), "\\065");
    EXPECT_EQ(Text("codes", "x\\06", TRL_DECODE), "x\\06"); // incomplete: the marker itself
    EXPECT_EQ(Text("codes", "\\999", TRL_DECODE), "\\999");
    // Mode 2: a byte without translation becomes the marker and three digits, when more than 3
    // bytes of room remain; modes 0 and 1 drop it.
    EXPECT_EQ(Text("codes",
                   "a\xC8"
                   "b",
                   TRL_MARK),
              "a\\200b");
    EXPECT_EQ(Text("codes",
                   "a\xC8"
                   "b",
                   TRL_PLAIN),
              "ab");
    EXPECT_EQ(Text("codes", "\xC8", TRL_MARK, 4), "\\200");
    EXPECT_EQ(Text("codes", "\xC8", TRL_MARK, 3), "");
    EXPECT_EQ(Text("codes", "\\200A", TRL_DECODE_MARK), "\\200B");

    TRL_SetProtypeChar(31); // out of range: kept
    EXPECT_EQ(TRL_GetProtypeChar(), '\\');
    TRL_SetProtypeChar(256);
    EXPECT_EQ(TRL_GetProtypeChar(), '\\');
    TRL_SetProtypeChar('#');
    EXPECT_EQ(TRL_GetProtypeChar(), '#');
    EXPECT_EQ(Text("codes", "#065\xC8", TRL_DECODE_MARK), "B#200");
}

TEST_F(TrlTest, CheckFlagAndRoom) {
    // List targets are written only as one whole UTF-8 character unless LETPASS=ALL.
    const std::string lines = "65+66 195+169\n65+67 233\n66+66 226+130+172\n";
    Trl("checked", lines);
    EXPECT_EQ(Text("checked", "AB", TRL_PLAIN), "\xC3\xA9");
    EXPECT_EQ(Text("checked", "AC", TRL_PLAIN), "");
    Trl("open", "LETPASS=ALL\n" + lines);
    EXPECT_EQ(Text("open", "AC", TRL_PLAIN), "\xE9");
    Trl("late", "65+67 233\nLETPASS=ALL\n"); // after the first mapping line: ignored
    EXPECT_EQ(Text("late", "AC", TRL_PLAIN), "");

    // A target that does not fit is left out; the source is consumed.
    EXPECT_EQ(Text("checked", "BBA", TRL_PLAIN, 2), "A");
    EXPECT_EQ(Text("checked", "xBB", TRL_PLAIN, 3), "x");
    EXPECT_EQ(Text("checked", "xyz", TRL_PLAIN, 2), "xy");
}

TEST_F(TrlTest, BufAndTableList) {
    Trl("buf", "65+66 88\n200 0\n");
    char *out = nullptr;
    int len = -1;
    EXPECT_EQ(TRL_Buf("ABq\xC8", &out, 4, &len, "buf", TRL_MARK), 6);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(len, 6);
    EXPECT_STREQ(out, "Xq\\200");
    MEM_Free(out);

    EXPECT_EQ(TRL_Buf("AB", &out, 2, &len, "nosuch", TRL_PLAIN), 0);
    EXPECT_EQ(out, nullptr);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(TRL_Buf("AB", &out, 2, &len, "buf", TRL_PLAIN), -1);
    EXPECT_EQ(out, nullptr);
    MEM_TestFailAlloc(0);

    char dst[8];
    EXPECT_EQ(TRL_Text("AB", dst, 2, 8, "nosuch", TRL_PLAIN), 0);
    EXPECT_EQ(TRL_Open("x", (dir.path / "missing").c_str()), -1);
    EXPECT_EQ(TRL_Open(nullptr, "f"), -1);
    EXPECT_EQ(TRL_Open("x", nullptr), -1);
    EXPECT_EQ(Text("x", "AB", TRL_PLAIN), "");

    // Two tables of one name: the first is found until it is closed.
    Trl("twice", "65 49\n");
    Trl("twice", "65 50\n");
    EXPECT_EQ(Text("twice", "A", TRL_PLAIN), "1");
    TRL_Close("twice");
    EXPECT_EQ(Text("twice", "A", TRL_PLAIN), "2");
    TRL_Close("nosuch");

    // Names count to 19 characters.
    Trl("abcdefghijklmnopqrstuvwxyz", "65 66\n");
    EXPECT_EQ(Text("abcdefghijklmnopqrsXYZ", "A", TRL_PLAIN), "B");
}

TEST_F(TrlTest, LongLinesAreCut) {
    // Only the first 100 characters of a line count; the rest is not read as a line of its own.
    std::string line = "65 66" + std::string(95, ' ') + "67 68\n";
    Trl("long", line + "69 70\n");
    EXPECT_EQ(Text("long", "ACE", TRL_PLAIN), "BCF");
}

TEST_F(TrlTest, TransliterationLines) {
    Tru("tr",
        "195+164 97+101\n"       // a-umlaut: ae
        "195+182  111+101\n"     // two blanks: only the first target value is read
        "195+159 0\n"            // sharp s: deleted
        "196 65\n"               // not one UTF-8 character: ignored
        "195+188 117+0+101\n"    // a 0 anywhere: empty target
        "195+169 300\n"          // target above 255: ignored
        "239+191+191 63\n"       // U+FFFF is never mapped
        "226+130+172 69+85+82\n" // euro: EUR
        "226+130+172 36\n");     // a later line replaces the entry
    EXPECT_EQ(Translit("tr", "\xC3\xA4\xC3\xB6\xC3\x9F\xC3\xBC"), "aeo");
    EXPECT_EQ(Translit("tr", "5\xE2\x82\xAC"), "$"); // pass mode 0: unmapped dropped
    EXPECT_EQ(Translit("tr", "\xC3\xA9\xEF\xBF\xBF"), "");

    Tru("ascii", "LETPASS=ASCII\n195+164 97+101\n");
    EXPECT_EQ(Translit("ascii", "b\xC3\xA4r \xC3\xA9t\xC3\xA9"), "baer t");
    Tru("all", "LETPASS=ALL\n195+164 97+101\n");
    EXPECT_EQ(Translit("all", "b\xC3\xA4r \xC3\xA9t\xC3\xA9"), "baer \xC3\xA9t\xC3\xA9");
    // Undecodable bytes are skipped, each by itself.
    EXPECT_EQ(Translit("all", "a\x80"
                              "b\xF0\x9F\x98\x80"
                              "c\xC3"),
              "abc");
}

TEST_F(TrlTest, TransliterationRoomAndBuf) {
    Tru("room", "LETPASS=ALL\n195+164 97+101\n");
    // Stops as soon as the next piece would not leave one byte of the room free.
    EXPECT_EQ(Translit("room", "\xC3\xA4\xC3\xA4", 4), "ae");
    EXPECT_EQ(Translit("room", "\xC3\xA4\xC3\xA4", 5), "aeae");
    EXPECT_EQ(Translit("room", "x\xC3\xA4y", 3), "x");
    EXPECT_EQ(Translit("room", "abc", 1), "");

    char *out = nullptr;
    int len = 0;
    EXPECT_EQ(TRU_Buf("\xC3\xA4-\xC3\xA4", &out, 5, &len, "room"), 5);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "ae-ae");
    MEM_Free(out);
    EXPECT_EQ(TRU_Buf("a", &out, 1, &len, "nosuch"), 0);
    EXPECT_EQ(out, nullptr);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(TRU_Buf("a", &out, 1, &len, "room"), -1);
    MEM_TestFailAlloc(0);

    EXPECT_EQ(TRU_Open("x", (dir.path / "missing").c_str()), -1);
    EXPECT_EQ(Translit("nosuch", "a"), "");
}

// The staged forms give what the Buf forms give, without storage of their own: a result holds
// until the next call, and memory that runs out does not touch them.
TEST_F(TrlTest, StagedResultsAsBuf) {
    Trl("buf", "65+66 88\n200 0\n");
    Tru("tr", "LETPASS=ASCII\n195+164 97+101\n65 66\n");
    struct Case {
        bool utf;
        Bytes in;
        int mode;
    };
    const Case cases[] = {{false, "ABq\xC8", TRL_MARK}, {false, "", TRL_PLAIN},
                          {false, "\\065A", TRL_DECODE}, {true, "xA\xC3\xA4\xC3\xA9z", 0},
                          {true, "", 0}, {true, std::string(3000, 'a') + "\xC3\xA4", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.substr(0, 20));
        const int n = static_cast<int>(c.in.size());
        char *buf = nullptr;
        int bufLen = -1;
        int rc = c.utf ? TRU_Buf(c.in.data(), &buf, n, &bufLen, "tr")
                       : TRL_Buf(c.in.data(), &buf, n, &bufLen, "buf", c.mode);
        ASSERT_GE(rc, 0);
        ASSERT_NE(buf, nullptr);
        const Bytes expected(buf, static_cast<size_t>(bufLen));
        MEM_Free(buf);
        const char *staged = nullptr;
        int stagedLen = -1;
        MEM_TestFailAlloc(1); // staging allocates nothing of MEM_Alloc
        rc = c.utf ? TRU_Staged(c.in.data(), &staged, n, &stagedLen, "tr")
                   : TRL_Staged(c.in.data(), &staged, n, &stagedLen, "buf", c.mode);
        MEM_TestFailAlloc(0);
        EXPECT_EQ(rc, stagedLen);
        ASSERT_NE(staged, nullptr);
        EXPECT_EQ(Bytes(staged, static_cast<size_t>(stagedLen)), expected);
    }
    const char *staged = nullptr;
    int stagedLen = -1;
    ASSERT_EQ(TRU_Staged("A\xC3\xA4", &staged, 3, &stagedLen, "tr"), 3);
    EXPECT_EQ(Bytes(staged, 3), "Bae");
    EXPECT_EQ(TRL_Staged("A", &staged, 1, &stagedLen, "nosuch", TRL_PLAIN), 0);
    EXPECT_EQ(staged, nullptr);
    EXPECT_EQ(TRU_Staged("A", &staged, 1, &stagedLen, "nosuch"), 0);
    EXPECT_EQ(staged, nullptr);
}

TEST_F(TrlTest, TransliterationStopsAfter2000Entries) {
    // 2,001 lines for the characters U+1000 upwards, each to "x"; the last is not loaded.
    auto utf = [](int code) {
        return Bytes{static_cast<char>(0xE0 | code >> 12),
                     static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                     static_cast<char>(0x80 | (code & 0x3F))};
    };
    std::string text = "LETPASS=ASCII\n";
    for (int code = 0x1000; code < 0x1000 + 2001; ++code) {
        Bytes u = utf(code);
        for (size_t i = 0; i < u.size(); ++i)
            text += (i ? "+" : "") + std::to_string(static_cast<unsigned char>(u[i]));
        text += " 120\n";
    }
    Tru("big", text);
    EXPECT_EQ(Translit("big", utf(0x1000) + utf(0x1000 + 1999) + utf(0x1000 + 2000)), "xx");
}

TEST_F(TrlTest, RandomInputStaysInsideTheRoom) {
    Trl("rnd", "LETPASS=ALL\n65+66 226+130+172\n65 1+2+3+4+5+6+7+8\n67 0\n92+48 88+89\n");
    Tru("rndu", "LETPASS=ALL\n195+164 97+101+97+101+97+101+97+101\n");
    std::mt19937 rng(9);
    const char alphabet[] = "ABC\\0123\xC3\xA4\x80\xE2";
    for (int round = 0; round < 3000; ++round) {
        Bytes in(rng() % 16, '\0');
        for (char &c : in)
            c = alphabet[rng() % (sizeof alphabet - 1)];
        const int room = static_cast<int>(rng() % 10);
        std::vector<char> out(room > 0 ? static_cast<size_t>(room) : 1);
        const int len = static_cast<int>(in.size());
        EXPECT_LE(TRL_Text(in.data(), out.data(), len, room, "rnd", TRL_DECODE_MARK), room);
        EXPECT_LE(TRU_Text(in.data(), out.data(), len, room, "rndu"), room > 0 ? room - 1 : 0);
    }
}

TEST_F(TrlTest, IsoTextThroughConfiguredTable) {
    // The configuration is read as ../etc/<name> from the working directory.
    fs::create_directories(dir.path / "etc");
    fs::create_directories(dir.path / "bin");
    std::string table = dir.Write("isoset.trl", "LETPASS=ALL\n128 69\n233 101\n");
    std::ofstream(dir.path / "etc" / "test.cfg") << "(Templates)\nISOSet = " << table << "\n";
    fs::path cwd = fs::current_path();
    fs::current_path(dir.path / "bin");
    ASSERT_EQ(PAR_Config("test.cfg"), 0);

    char out[16];
    int room = sizeof out;
    EXPECT_EQ(TRL_IsoText("caf\xE9 \x80", 6, out, &room), 6);
    EXPECT_EQ(room, 6);
    EXPECT_STREQ(out, "cafe E");
    room = 4; // the terminator takes one byte
    TRL_IsoText("caf\xE9 \x80", 6, out, &room);
    EXPECT_STREQ(out, "caf");

    PAR_FreeCfg();
    fs::current_path(cwd);
    TRL_Close("ISOSet");
}

} // namespace
