// Channel encryption: block scrambler, its key setting, DES against the openssl tool, and the
// compress-then-encrypt road of a message.
#include "server/foundation/crypt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "server/foundation/compress.h"

namespace {

// Checks the scrambler, DES and the dispatching ENC functions by pinned bytes, by comparison with
// an outside tool and by round trips. Messages carry a decimal length prefix, six digits for the
// scrambler and eight for DES, followed by zero-padded blocks of 50 or 8 bytes; many sizes below
// follow from that. Random data comes from fixed seeds, so a failure can be repeated. The
// scrambler key is shared by the whole process, so a test that changes it must put the built-in
// one back.
std::string Hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes the low byte of each draw, so zero bytes can occur too and callers have to compare by
// length, not by terminator.
std::string Random(std::mt19937 &rng, size_t n) {
    std::string s(n, '\0');
    for (char &c : s) c = static_cast<char>(rng());
    return s;
}

// Restores the built-in scrambler key after a test that changes it.
struct BuiltinKey {
    // Runs on every normal way out of the test, also when a failed ASSERT returns early, so that
    // later tests find the built-in table.
    ~BuiltinKey() { CRY_SetKey(nullptr); }
};

// ---- Block scrambler ----

TEST(CryScrambler, MessageFormAndBuiltinTable) {
    // The built-in table, pinned: clients hold the same 50 bytes.
    std::string plain = "Korvella";
    std::vector<char> out(6 + 50);
    int32_t n = -1;
    ASSERT_EQ(CRY_EncryptBuf(plain.data(), 8, out.data(), n), 0);
    ASSERT_EQ(n, 56);
    EXPECT_EQ(std::string(out.data(), 6), "000008");
    // The 42 padding bytes are scrambled along with the text, so all 50 bytes are determined by
    // the table and this text.
    EXPECT_EQ(Hex(std::string(out.data() + 6, 50)),
              "4687e63f29d5abf604391bdbd5251753f65fde589ea6382403d2512124df7e9aff7c3b0ba0796a"
              "442b1bb7224bbd3a96b038");

    // The encrypted size is 6 plus the length rounded up to blocks of 50: 51 bytes take two
    // blocks, 6 + 100 = 106, while 0 bytes take none.
    struct Row {
        int32_t length;
        int32_t encrypted;
    } rows[] = {{0, 6}, {1, 56}, {50, 56}, {51, 106}, {100, 106}, {20000, 20006}};
    std::mt19937 rng(7);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.length);
        std::string in = Random(rng, static_cast<size_t>(r.length));
        std::vector<char> enc(static_cast<size_t>(r.encrypted));
        ASSERT_EQ(CRY_EncryptBuf(in.data(), r.length, enc.data(), n,
                                 static_cast<int32_t>(enc.size())),
                  0);
        EXPECT_EQ(n, r.encrypted);
        // Decryption writes the padding as well, so a 51-byte message needs room for 100 bytes.
        std::vector<char> dec(static_cast<size_t>(r.encrypted - 6)); // whole blocks
        int32_t m = -1;
        ASSERT_EQ(CRY_DecryptBuf(enc.data(), n, dec.data(), m, static_cast<int32_t>(dec.size())),
                  0);
        EXPECT_EQ(m, r.length);
        EXPECT_EQ(std::string(dec.data(), static_cast<size_t>(m)), in);
        // The block padding is zero bytes.
        for (size_t k = static_cast<size_t>(m); k < dec.size(); ++k) EXPECT_EQ(dec[k], 0);
    }
    std::vector<char> empty(6);
    EXPECT_EQ(CRY_EncryptBuf("", 0, empty.data(), n, 6), 0);
    EXPECT_EQ(std::string(empty.data(), 6), "000000");

    // In place: the result may replace the source.
    std::string in = Random(rng, 120);
    std::vector<char> buffer(6 + 150);
    std::memcpy(buffer.data(), in.data(), in.size());
    // The scrambled text lands 6 bytes further on than its source, so the two areas overlap and
    // source bytes must not be overwritten before they are read.
    ASSERT_EQ(CRY_EncryptBuf(buffer.data(), 120, buffer.data(), n), 0);
    ASSERT_EQ(CRY_DecryptBuf(buffer.data(), n, buffer.data(), n), 0);
    EXPECT_EQ(std::string(buffer.data(), 120), in);
}

TEST(CryScrambler, KeyIsASetting) {
    BuiltinKey restore;
    std::string key;
    for (int i = 1; i <= 50; ++i) key += static_cast<char>(i);
    ASSERT_EQ(CRY_SetKey(("  " + Hex(key) + "\n").c_str()), 0);

    // out[0] = in[0] ^ K[0], out[i] = in[i] ^ K[i] ^ out[i - 1]: 'A' ^ 01 = 40, 'b' ^ 02 ^ 40 = 20.
    char out[4] = {};
    CRY_Encrypt("Ab", out);
    EXPECT_EQ(Hex(std::string(out, 2)), "4020");
    EXPECT_EQ(out[2], 0); // no terminator written
    // CRY_Encrypt and CRY_Decrypt take the end of their input from its zero byte but write none,
    // so the zeroed arrays supply the terminators.
    char back[4] = {};
    CRY_Decrypt(out, back);
    EXPECT_STREQ(back, "Ab");

    // A different table gives different messages; the built-in one comes back on empty text.
    std::vector<char> a(56), b(56);
    int32_t n;
    CRY_EncryptBuf("Korvella", 8, a.data(), n);
    EXPECT_EQ(CRY_SetKey(""), 0);
    CRY_EncryptBuf("Korvella", 8, b.data(), n);
    EXPECT_NE(std::string(a.data(), 56), std::string(b.data(), 56));
    EXPECT_EQ(Hex(std::string(b.data() + 6, 4)), "4687e63f");

    // Text that is not 100 hexadecimal digits is refused and the key stays.
    for (const std::string &bad : {Hex(key).substr(2), Hex(key) + "00", "zz" + Hex(key).substr(2),
                                   std::string("secret")}) {
        EXPECT_EQ(CRY_SetKey(bad.c_str()), CRY_ERR_KEY);
        CRY_EncryptBuf("Korvella", 8, a.data(), n);
        // b was made with the built-in table, so equal bytes show that the refused text changed
        // nothing.
        EXPECT_EQ(std::string(a.data(), 56), std::string(b.data(), 56));
    }
}

TEST(CryScrambler, ShortTextsForStoredPasswords) {
    // length is the number of bytes that get scrambled: the whole text, but no more than one block
    // of 50 for the long last row.
    struct Row {
        const char *text;
        size_t length;
    } rows[] = {{"pw", 2}, {"Secret42", 8}, {"", 0},
                {"0123456789012345678901234567890123456789012345678901234567890", 50}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        char scrambled[64];
        std::memset(scrambled, 0, sizeof scrambled);
        CRY_Encrypt(r.text, scrambled);
        // The result looks shorter when a scrambled byte happens to be zero. With the chaining,
        // that occurs where a text byte XOR its key byte equals the scrambled byte before it.
        EXPECT_EQ(std::strlen(scrambled) <= r.length, true);
        EXPECT_EQ(scrambled[r.length], 0);
        if (std::strlen(scrambled) == r.length) { // usable when no scrambled byte is zero
            char plain[64] = {};
            CRY_Decrypt(scrambled, plain);
            EXPECT_EQ(std::string(plain), std::string(r.text, r.length));
        }
    }
}

TEST(CryScrambler, BlockOfAGivenLengthPassesZeroBytes) {
    // "ab" and two zero bytes: the terminated form would stop at the first zero.
    const char plain[4] = {'a', 'b', 0, 0};
    // back starts with ones, so its last two bytes can only become zero if CRY_DecryptBlock writes
    // them.
    char scrambled[4], terminated[4] = {}, back[4] = {1, 1, 1, 1};
    CRY_EncryptBlock(plain, 4, scrambled);
    CRY_Encrypt("ab", terminated);
    EXPECT_EQ(std::string(scrambled, 2), std::string(terminated, 2));
    CRY_DecryptBlock(scrambled, 4, back);
    EXPECT_EQ(std::string(back, 4), std::string(plain, 4));
    // No more than one block is touched.
    char wide[60] = {}, out[60] = {};
    // 60 bytes are asked for, but only the first 50 may change; the last 10 of out keep their
    // zeros.
    CRY_EncryptBlock(wide, 60, out);
    EXPECT_EQ(std::string(out + 50, 10), std::string(10, '\0'));
}

TEST(CryScrambler, MalformedBodiesAreRefused) {
    std::vector<char> enc(6 + 100);
    int32_t n;
    std::string plain(51, 'p');
    ASSERT_EQ(CRY_EncryptBuf(plain.data(), 51, enc.data(), n), 0);
    std::string good(enc.data(), static_cast<size_t>(n));

    // capacity must hold whole blocks: good carries 51 bytes of text but needs room for 100. A
    // body that does not match its prefix is reported before lack of room: 999999 also exceeds the
    // capacity of 200000 and still gives CRY_ERR_BODY. Input shorter than the prefix counts as an
    // empty message with result 0, whereas DES_Decrypt refuses it.
    struct Row {
        const char *name;
        std::string in;
        int32_t capacity;
        int result;
        int32_t length;
    } rows[] = {
        {"prefix only", "000000", 100, 0, 0},
        {"shorter than the prefix", "0001", 100, 0, 0},
        {"one block missing", good.substr(0, 56), 100, CRY_ERR_BODY, 0},
        {"part of a block", good.substr(0, 80), 100, CRY_ERR_BODY, 0},
        {"a block too many", good + good.substr(6, 50), 200, CRY_ERR_BODY, 0},
        {"length beyond the body", "999999" + good.substr(6), 200000, CRY_ERR_BODY, 0},
        {"negative length", "-00001" + good.substr(6, 50), 100, CRY_ERR_BODY, 0},
        {"blocks above the capacity", good, 99, CRY_ERR_ROOM, 0},
        {"exact room", good, 100, 0, 51},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<char> out(static_cast<size_t>(r.capacity));
        // -1 is the result of no row, so a 0 afterwards was written by the call, on refusals as
        // well.
        int32_t m = -1;
        EXPECT_EQ(CRY_DecryptBuf(r.in.data(), static_cast<int32_t>(r.in.size()), out.data(), m,
                                 r.capacity),
                  r.result);
        EXPECT_EQ(m, r.length);
    }
    // Encryption into too little room writes nothing.
    std::vector<char> small(105, '#');
    EXPECT_EQ(CRY_EncryptBuf(plain.data(), 51, small.data(), n, 105), CRY_ERR_ROOM);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(small[0], '#');
}

// ---- DES ----

// Runs the openssl tool on the bytes; false when it cannot be run.
bool OpensslDesEcb(const std::string &keyHex, const std::string &in, std::string *out) {
    char dir[] = "/tmp/crypt_test_XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    std::string path = std::string(dir) + "/plain";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // tool opens it.
    std::ofstream(path, std::ios::binary) << in;
    // -K takes the raw key in hexadecimal, with no derivation. -nopad makes the tool add nothing,
    // so the input must be a multiple of 8 bytes. In OpenSSL 3 single DES lives in the legacy
    // provider, and naming a provider turns off the automatic loading of the default one, hence
    // both.
    std::string cmd = "openssl enc -des-ecb -nopad -provider legacy -provider default -K " +
                      keyHex + " -in " + path + " 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    bool ok = p != nullptr;
    out->clear();
    if (ok) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out->append(chunk, n);
        // pclose returns the tool's exit status, so a failed run counts as false even if it
        // printed something.
        ok = pclose(p) == 0;
    }
    std::remove(path.c_str());
    rmdir(dir);
    return ok;
}

// Asks the shell for the command by name only. An openssl that cannot load the legacy provider
// still passes here and then fails the test instead of skipping it.
bool HaveOpenssl() {
    return std::system("command -v openssl >/dev/null 2>&1") == 0;
}

TEST(DesMessage, BlocksEqualTheOpensslTool) {
    if (!HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
    // keyHex is what the tool gets for the same key: "abc" becomes 61 62 63 and five zero bytes,
    // and a text of more than 8 bytes is cut.
    struct Row {
        const char *name;
        const char *key;
        const char *keyHex; // the first 8 bytes of the text, zero-completed
    } rows[] = {
        {"short text", "abc", "6162630000000000"},
        {"eight bytes", "k8bytes!", "6b38627974657321"},
        {"longer text: its first 8 bytes", "longer than eight", "6c6f6e6765722074"},
        {"weak key, not checked", "\x01\x01\x01\x01\x01\x01\x01\x01", "0101010101010101"},
        {"bad parity, not checked", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", "fffefdfcfbfaf9f8"},
        {"empty text", "", "0000000000000000"},
    };
    std::mt19937 rng(42);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        for (int32_t length : {1, 8, 9, 333}) {
            std::string in = Random(rng, static_cast<size_t>(length));
            // Whole blocks plus the prefix: 333 bytes give 340 / 8 * 8 = 336, and 344 with the
            // prefix.
            std::vector<char> enc(static_cast<size_t>((length + 7) / 8 * 8 + 8));
            int32_t n = 0;
            ASSERT_EQ(DES_Encrypt(r.key, in.data(), length, enc.data(), n,
                                  static_cast<int32_t>(enc.size())),
                      DES_OK);
            ASSERT_EQ(n, static_cast<int32_t>(enc.size()));
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%08d", length);
            EXPECT_EQ(std::string(enc.data(), 8), prefix);

            // The tool runs without padding, so the zero bytes that DES_Encrypt adds are added
            // here by hand; for 333 bytes that is 3.
            std::string padded = in + std::string(enc.size() - 8 - in.size(), '\0');
            std::string tool;
            ASSERT_TRUE(OpensslDesEcb(r.keyHex, padded, &tool)) << "openssl enc failed";
            EXPECT_EQ(Hex(std::string(enc.data() + 8, enc.size() - 8)), Hex(tool));

            // The tool's blocks decrypt to the plain bytes behind our prefix.
            std::string msg = std::string(prefix) + tool;
            std::vector<char> dec(tool.size());
            int32_t m = 0;
            ASSERT_EQ(DES_Decrypt(r.key, msg.data(), static_cast<int32_t>(msg.size()), dec.data(),
                                  m, static_cast<int32_t>(dec.size())),
                      DES_OK);
            EXPECT_EQ(m, length);
            EXPECT_EQ(std::string(dec.data(), static_cast<size_t>(m)), in);
        }
    }
}

TEST(DesMessage, LengthsRoomAndMalformedBodies) {
    const char *key = "des-key";
    std::vector<char> enc(24);
    int32_t n = 0;
    ASSERT_EQ(DES_Encrypt(key, "123456789", 9, enc.data(), n, 24), DES_OK);
    EXPECT_EQ(n, 24);
    EXPECT_EQ(std::string(enc.data(), 8), "00000009");
    std::string good(enc.data(), 24);

    // Encryption refusals write nothing and leave the out length 0.
    std::vector<char> small(23, '#');
    n = -1;
    EXPECT_EQ(DES_Encrypt(key, "123456789", 9, small.data(), n, 23), DES_ERR_ROOM);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(std::string(small.begin(), small.end()), std::string(23, '#'));
    EXPECT_EQ(DES_Encrypt(key, "", 0, small.data(), n, 23), DES_ERR_EMPTY);
    EXPECT_EQ(DES_Encrypt(key, "x", -3, small.data(), n, 23), DES_ERR_EMPTY);

    // The body must be exactly the blocks its prefix calls for: 00000009 means 16 bytes, so bodies
    // of 8, 12 or 24 are refused. A prefix of zeros alone decrypts to an empty message, although
    // DES_Encrypt refuses to make one.
    struct Row {
        const char *name;
        std::string in;
        int32_t capacity;
        int result;
        int32_t length;
    } rows[] = {
        {"whole message", good, 16, DES_OK, 9},
        {"blocks above the capacity", good, 15, DES_ERR_ROOM, 0},
        {"empty", "", 16, DES_ERR_EMPTY, 0},
        {"shorter than the prefix", "0000", 16, DES_ERR_BODY, 0},
        {"a block missing", good.substr(0, 16), 16, DES_ERR_BODY, 0},
        {"part of a block", good.substr(0, 20), 16, DES_ERR_BODY, 0},
        {"a block too many", good + good.substr(8, 8), 32, DES_ERR_BODY, 0},
        {"length beyond the body", "99999999" + good.substr(8), 200000, DES_ERR_BODY, 0},
        {"negative length", "-0000009" + good.substr(8), 16, DES_ERR_BODY, 0},
        {"prefix alone", "00000000", 16, DES_OK, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The extra byte behind the capacity stays '#' unless decryption writes past its room.
        std::vector<char> out(static_cast<size_t>(r.capacity) + 1, '#');
        int32_t m = -1;
        EXPECT_EQ(DES_Decrypt(key, r.in.data(), static_cast<int32_t>(r.in.size()), out.data(), m,
                              r.capacity),
                  r.result);
        EXPECT_EQ(m, r.length);
        EXPECT_EQ(out[static_cast<size_t>(r.capacity)], '#');
        if (r.result == DES_OK && m == 9) {
            EXPECT_EQ(std::string(out.data(), 9), "123456789");
        }
    }
}

TEST(DesMessage, KeyTextChangesAndInPlaceUse) {
    std::mt19937 rng(5);
    std::string in = Random(rng, 100);
    // 100 bytes pad to 104, and the prefix makes 112. Only EXPECT works in here, as a failing
    // ASSERT returns without a value and this lambda returns a string.
    auto encrypt = [&](const char *key) {
        std::vector<char> out(112);
        int32_t n = 0;
        EXPECT_EQ(DES_Encrypt(key, in.data(), 100, out.data(), n, 112), DES_OK);
        return std::string(out.data(), out.size());
    };
    std::string a = encrypt("alpha");
    std::string b = encrypt("beta");
    EXPECT_NE(a, b);
    EXPECT_EQ(encrypt("alpha"), a);      // the kept schedule is replaced when the text changes
    EXPECT_EQ(encrypt("alpha\0x"), a);   // the text ends at its terminator
    EXPECT_EQ(encrypt("12345678-one"), encrypt("12345678-two")); // only 8 bytes make the key

    // Source and destination may be the same buffer both ways.
    std::vector<char> buffer(112);
    std::memcpy(buffer.data(), in.data(), 100);
    int32_t n = 0;
    ASSERT_EQ(DES_Encrypt("alpha", buffer.data(), 100, buffer.data(), n, 112), DES_OK);
    EXPECT_EQ(std::string(buffer.data(), 112), a);
    ASSERT_EQ(DES_Decrypt("alpha", buffer.data(), n, buffer.data(), n, 112), DES_OK);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(std::string(buffer.data(), 100), in);
}

TEST(DesMessage, KeyTraceFormNeverShowsTheKey) {
    const unsigned char key[8] = {0x6b, 0x38, 0x62, 0x79, 0x74, 0x65, 0x73, 0x21};
    const char *first = key2hex(key);
    EXPECT_STREQ(first, "** ** ** ** ** ** ** ** ");
    // Ten slots used in turn: a result stays valid for the next nine calls.
    std::vector<const char *> slots{first};
    // Together with first, these nine calls use up all ten slots, and the eleventh call below gets
    // the first one again. The comparisons are of addresses, not of text, and hold whichever slot
    // the test started on.
    for (int i = 0; i < 9; ++i) slots.push_back(key2hex(key));
    for (int i = 1; i < 10; ++i) EXPECT_NE(slots[static_cast<size_t>(i)], first);
    EXPECT_EQ(key2hex(key), first);
}

// ---- The road of a message ----

TEST(EncChannel, DispatchByType) {
    // Type 0 copies, 1 uses the scrambler and 2 uses DES; 0 and 1 work without a key.
    std::vector<char> out(64, '#');
    int32_t n = -1;
    EXPECT_EQ(ENC_Encrypt("hello", 5, out.data(), n, 0, nullptr), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::string(out.data(), 5), "hello");
    EXPECT_EQ(ENC_Encrypt("hello", 5, out.data(), n, 1, nullptr), 0);
    EXPECT_EQ(n, 56);
    EXPECT_EQ(ENC_Encrypt("hello", 5, out.data(), n, 2, "k"), DES_OK);
    EXPECT_EQ(n, 16);
    EXPECT_EQ(ENC_Encrypt("", 0, out.data(), n, 2, "k"), DES_ERR_EMPTY);
    EXPECT_EQ(n, 0);
    std::fill(out.begin(), out.end(), '#');
    // The return value is 0 as for a success, so only the zero length tells the caller that
    // nothing was produced.
    EXPECT_EQ(ENC_Encrypt("hello", 5, out.data(), n, 3, "k"), 0); // unknown type: nothing
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(ENC_Decrypt("hello", 5, out.data(), n, 9, "k"), 0);
    EXPECT_EQ(n, 0);
    // A plain copy obeys the capacity too: 5 bytes do not go into 4.
    EXPECT_EQ(ENC_Decrypt("hello", 5, out.data(), n, 0, nullptr, 4), CRY_ERR_ROOM);
    EXPECT_EQ(n, 0);
}

TEST(EncChannel, CompressThenEncryptRoundTrips) {
    std::mt19937 rng(2026);
    const char *key = "chan-key";
    std::vector<size_t> sizes = {0, 1, 7, 8, 9, 49, 50, 51, 2255, 20000, 199900};
    for (int i = 0; i < 12; ++i) sizes.push_back(rng() % 200000);
    std::vector<char> packed(CPR_BUFSIZE + CPR_ROOM);
    std::vector<char> wire(ENC_BUFSIZE);
    std::vector<char> clear(ENC_BUFSIZE);
    std::vector<char> back(CPR_BUFSIZE);
    for (size_t size : sizes) {
        // Fixed-width text: fields of letters, blanks and zero digits, some random bytes.
        std::string body(size, ' ');
        for (size_t p = 0; p < size;) {
            size_t run = 1 + rng() % 40;
            // The blank stands twice among the seven characters, so it is the most likely choice
            // for a run.
            char c = "  0aZ\\/"[rng() % 7];
            for (size_t k = 0; k < run && p < size; ++k, ++p)
                body[p] = rng() % 16 == 0 ? static_cast<char>(rng()) : c;
        }
        for (int method = 0; method <= 3; ++method) {
            int32_t packedLength = CPR_Compress(body.data(), static_cast<int32_t>(size),
                                                packed.data(), method);
            ASSERT_GE(packedLength, 0);
            for (int type = 0; type <= 2; ++type) {
                SCOPED_TRACE(testing::Message()
                             << "size " << size << " method " << method << " type " << type);
                int32_t wireLength = -1;
                int rc = ENC_Encrypt(packed.data(), packedLength, wire.data(), wireLength, type,
                                     key);
                // For a packed length of 51 this gives 51 as a copy, 6 + 100 / 50 * 50 = 106
                // scrambled and 8 + 58 / 8 * 8 = 64 with DES.
                int32_t need = type == 0 ? packedLength
                               : type == 1 ? 6 + (packedLength + 49) / 50 * 50
                                           : 8 + (packedLength + 7) / 8 * 8;
                if (type == 2 && packedLength == 0) {
                    EXPECT_EQ(rc, DES_ERR_EMPTY); // DES has no empty message
                    continue;
                }
                // Prefix and padding can push a message that nearly fills the buffer over
                // ENC_BUFSIZE; it is then refused with length 0.
                if (need > ENC_BUFSIZE) {
                    EXPECT_NE(rc, 0);
                    EXPECT_EQ(wireLength, 0);
                    continue;
                }
                ASSERT_EQ(rc, 0);
                ASSERT_EQ(wireLength, need);
                int32_t clearLength = -1;
                ASSERT_EQ(ENC_Decrypt(wire.data(), wireLength, clear.data(), clearLength, type,
                                      key),
                          0);
                ASSERT_EQ(clearLength, packedLength);
                // The steps are undone in reverse order, with the same type and method as on the
                // way out. The exact clearLength matters, since block padding left on would reach
                // the decompressor as data.
                int32_t backLength = CPR_Decompress(clear.data(), clearLength, back.data(), method);
                ASSERT_EQ(backLength, static_cast<int32_t>(size));
                ASSERT_EQ(std::string(back.data(), size), body);
            }
        }
    }
}

TEST(EncChannel, ArbitraryBodiesAreRefusedOrDecodedWithinTheBuffers) {
    std::mt19937 rng(77);
    for (int i = 0; i < 2000; ++i) {
        std::string in;
        size_t n = rng() % 300;
        // Mostly well-formed prefixes, so that the body checks are reached.
        char prefix[16];
        // Eight digits suit DES; the next line drops the first two at random to leave the six of
        // the scrambler. Values under 400 before bodies of under 300 bytes let both fitting and
        // unfitting lengths occur.
        std::snprintf(prefix, sizeof prefix, "%08u", static_cast<unsigned>(rng() % 400));
        in = std::string(prefix + (rng() % 2 ? 2 : 0)) + Random(rng, n);
        int type = static_cast<int>(rng() % 3);
        int32_t capacity = static_cast<int32_t>(rng() % 400);
        // Allocated to exactly the capacity, so a memory checker would notice a write beyond it.
        std::vector<char> out(static_cast<size_t>(capacity));
        int32_t length = -1;
        int rc = ENC_Decrypt(in.data(), static_cast<int32_t>(in.size()), out.data(), length, type,
                             "k", capacity);
        if (rc != 0) {
            EXPECT_EQ(length, 0);
        }
        EXPECT_LE(length, capacity);
    }
}

} // namespace
