// The client's message formats: run-length cases, DES against openssl, the key file, the
// scrambler's message and stored-value forms, and the refusal of DES without a key.
#include "client/transport/message_coding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/transport/tests/transport_support.h"
#include "server/foundation/crypt.h"

namespace {

// Checks each message coder by round trips, exact lengths and refusals, with openssl as an
// independent judge of the DES blocks. Compress and Decompress wrap the run-length coder for
// strings; the other tests call the ciphers directly or through EncryptMessage's type. The
// scrambler's table and the roots are process-wide, so the tests that change them put them back at
// their end.
std::string Compress(const std::string &in, int method) {
    RunLengthCoder coder;
    std::vector<char> out(in.size() + 12);
    int32_t n = coder.CompressMessage(in.data(), static_cast<int32_t>(in.size()), out.data(), 0,
                                      method);
    return n < 0 ? std::string() : std::string(out.data(), static_cast<size_t>(n));
}

std::string Decompress(const std::string &in, int method, int32_t *result = nullptr) {
    RunLengthCoder coder;
    std::vector<char> out(kMessageBufferSize);
    int32_t n = coder.DecompressMessage(in.data(), static_cast<int32_t>(in.size()), out.data(), 0,
                                        method);
    // A refused message and an empty one both return an empty string; only the result tells them
    // apart.
    if (result != nullptr) *result = n;
    return n < 0 ? std::string() : std::string(out.data(), static_cast<size_t>(n));
}

std::string Hex(const std::string &bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        // c is unsigned so that 0xa5 prints as "a5"; a negative char would widen to ffffffa5 and
        // be cut to "ff".
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

TEST(RunLengthCoder, BlankRunsVerbatimPayloadsAndTheTwoPassMethod) {
    // 100 blanks: the run reaches the end and is not written at all.
    EXPECT_EQ(Compress(std::string(100, ' '), 1), "000100");
    // The decoder fills up to the stated length with blanks.
    EXPECT_EQ(Decompress("000100", 1), std::string(100, ' '));

    // Nothing to gain: stored verbatim behind its length, and copied back.
    EXPECT_EQ(Compress("abc def", 1), "000007abc def");
    EXPECT_EQ(Decompress("000007abc def", 1), "abc def");

    // Blanks and zeros: method 3 beats either pass alone and decodes exactly.
    std::string mixed;
    // Each repeat holds 30 blanks and 25 zeros, 2400 bytes in all, so a single pass leaves the
    // other kind of run untouched.
    for (int i = 0; i < 40; ++i) mixed += "C0101" + std::string(30, ' ') + std::string(25, '0');
    std::string one = Compress(mixed, 1), two = Compress(mixed, 2), three = Compress(mixed, 3);
    EXPECT_LT(three.size(), one.size());
    EXPECT_LT(three.size(), two.size());
    for (int method : {0, 1, 2, 3}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(Decompress(Compress(mixed, method), method), mixed);
    }
    // Method 0 adds no length in front.
    EXPECT_EQ(Compress(mixed, 0), mixed);
}

TEST(RunLengthCoder, ReplyLargerThanTheClientsBufferIsRefused) {
    int32_t result = 0;
    // Six digits alone stand for that many blanks, so a tiny input can reach the limit of 100012
    // exactly; one more is refused.
    EXPECT_EQ(Decompress("100012", 1, &result).size(), 100012u);
    Decompress("100013", 1, &result);
    EXPECT_LT(result, 0);
    // A method-3 message whose inner length passes the buffer.
    std::string big(100013, ' ');
    std::vector<char> out(big.size() + 12);
    RunLengthCoder coder;
    // The compressor has no such limit. Its output is short, so the refusal has to come from the
    // length found after the first decoding pass.
    int32_t n = coder.CompressMessage(big.data(), static_cast<int32_t>(big.size()), out.data(), 0, 3);
    ASSERT_GT(n, 0);
    Decompress(std::string(out.data(), static_cast<size_t>(n)), 3, &result);
    EXPECT_LT(result, 0);
}

TEST(DesMessageCipher, BlocksEqualOpensslWithTheKeyZeroPadded) {
    TempDir dir;
    const std::string key = "Kv7!x";
    std::string plain = "C0111 request header and some fields";
    DesMessageCipher des;
    std::vector<char> out(8 + 48);
    int32_t outLength = 0;
    ASSERT_EQ(des.Encrypt(key.c_str(), plain.data(), static_cast<int32_t>(plain.size()), out.data(),
                          outLength, static_cast<int32_t>(out.size())),
              0);
    // 36 bytes of text round up to five blocks of 8, behind an eight-digit length that keeps the
    // true size.
    ASSERT_EQ(outLength, 8 + 40);
    EXPECT_EQ(std::string(out.data(), 8), "00000036");

    std::string padded = plain + std::string(40 - plain.size(), '\0');
    // The five key characters are followed by three zero bytes to make the eight that DES takes.
    std::string keyHex = Hex(key + std::string(8 - key.size(), '\0'));
    int status = -1;
    // Single DES sits in OpenSSL's legacy provider, and naming one provider means the default must
    // be named too. The text is already padded, hence -nopad.
    std::string oracle = RunTool("openssl enc -des-ecb -nopad -provider legacy -provider default -K " +
                                     keyHex,
                                 padded, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Hex(std::string(out.data() + 8, 40)), Hex(oracle));

    std::vector<char> back(40);
    int32_t backLength = 0;
    ASSERT_EQ(des.Decrypt(key.c_str(), out.data(), outLength, back.data(), backLength, 40), 0);
    // The length in front lets Decrypt drop the four padding bytes.
    EXPECT_EQ(std::string(back.data(), static_cast<size_t>(backLength)), plain);
}

TEST(DesMessageCipher, RoomAndEmptyMessages) {
    DesMessageCipher des;
    std::vector<char> out(64);
    int32_t n = 0;
    // 9 bytes: a prefix and two blocks, 24 bytes in all.
    EXPECT_EQ(des.Encrypt("k", "123456789", 9, out.data(), n, 17), 2);
    EXPECT_EQ(des.Encrypt("k", "123456789", 9, out.data(), n, 23), 2);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(des.Encrypt("k", "123456789", 9, out.data(), n, 24), 0);
    EXPECT_EQ(n, 24);
    std::vector<char> back(16);
    int32_t m = 0;
    // Decrypting also needs room for both blocks, 16 bytes, though only 9 are text.
    EXPECT_EQ(des.Decrypt("k", out.data(), n, back.data(), m, 15), 2);
    ASSERT_EQ(des.Decrypt("k", out.data(), n, back.data(), m, 16), 0);
    EXPECT_EQ(std::string(back.data(), static_cast<size_t>(m)), "123456789");
    // An empty message has a code of its own, apart from the 2 for lack of room.
    EXPECT_EQ(des.Encrypt("k", "", 0, out.data(), n, 64), 1);
    EXPECT_EQ(des.Decrypt("k", out.data(), 0, back.data(), m, 16), 1);
}

TEST(DesKeyHolder, FirstLineGivesAtMostSevenCharacters) {
    TempDir dir;
    UseRoots(dir);
    const std::string file = dir.File("data/vembacom/tab/des_key.dat");
    struct Row {
        const char *content; // null: no file
        bool loaded;
        const char *key;
    } rows[] = {
        {"ABCDEFGHIJ\nsecond line\n", true, "ABCDEFG"},
        {"abc\r\n", true, "abc"},
        {"\nABC\n", false, ""},
        {"", false, ""},
        {nullptr, false, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.content != nullptr ? r.content : "(no file)");
        // Without this the row that has no file would read the one left by the row before.
        std::remove(file.c_str());
        if (r.content != nullptr) WriteText(file, r.content);
        DesKeyHolder holder;
        EXPECT_EQ(holder.Load(), r.loaded);
        EXPECT_STREQ(holder.Text(), r.key);
        // The holder keeps seven characters and a terminator, so "ABCDEFGHIJ" gives "ABCDEFG". An
        // empty first line means no key; the second line is not tried.
        EXPECT_EQ(holder.Text()[7], '\0');
        EXPECT_EQ(holder.Empty(), !r.loaded);
    }
    DesKeyHolder holder;
    holder.SetFromLine("secret");
    holder.Clear();
    EXPECT_TRUE(holder.Empty());
    ClearRoots();
}

TEST(EncryptMessage, TypesDispatchAndDesWithoutAKeyProducesNothing) {
    const std::string plain(51, 'q');
    std::vector<char> out(400, '#');
    int32_t n = -1;
    // Any type but 1 and 2 is a copy.
    for (int type : {0, 3, -1, 9}) {
        ASSERT_EQ(EncryptMessage("", plain.data(), 51, out.data(), n, 400, type), 0);
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), plain);
    }
    ASSERT_EQ(EncryptMessage("", plain.data(), 51, out.data(), n, 400, 1), 0);
    // Six digits of length and 100 scrambled bytes for the 51.
    EXPECT_EQ(n, 106);
    ASSERT_EQ(EncryptMessage("key", plain.data(), 51, out.data(), n, 400, 2), 0);
    // 51 rounds up to 56, behind the eight-digit length.
    EXPECT_EQ(n, 8 + 56);
    std::vector<char> back(400);
    int32_t m = 0;
    ASSERT_EQ(DecryptMessage("key", out.data(), n, back.data(), m, 400, 2), 0);
    EXPECT_EQ(std::string(back.data(), static_cast<size_t>(m)), plain);

    // Encryption 2 and no key: a failure and nothing to send.
    std::fill(out.begin(), out.end(), '#');
    DesKeyHolder none;
    EXPECT_NE(EncryptMessage(none.Text(), plain.data(), 51, out.data(), n, 400, 2), 0);
    // n held 64 from the call before, so the zero shows that a failure resets it. The refilled '#'
    // bytes show that the buffer was not touched.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(std::string(out.data(), 400), std::string(400, '#'));
    EXPECT_NE(DecryptMessage(none.Text(), back.data(), 64, out.data(), n, 400, 2), 0);
}

TEST(BlockScrambler, MessageFormAndStoredValues) {
    std::string plain;
    for (int i = 0; i < 51; ++i) plain += static_cast<char>('A' + i % 26);
    std::vector<char> out(200);
    int32_t n = 0;
    ASSERT_EQ(ScrambleMessage(plain.data(), 51, out.data(), n, 200), 0);
    EXPECT_EQ(n, 106);
    EXPECT_EQ(std::string(out.data(), 6), "000051");
    EXPECT_NE(std::string(out.data() + 6, 51), plain);
    std::vector<char> back(200);
    int32_t m = 0;
    ASSERT_EQ(UnscrambleMessage(out.data(), n, back.data(), m, 200), 0);
    EXPECT_EQ(std::string(back.data(), static_cast<size_t>(m)), plain);
    // One byte less than the 106 needed.
    EXPECT_NE(ScrambleMessage(plain.data(), 51, out.data(), n, 105), 0);

    // A 5-byte value is scrambled and read on 8 bytes, the text ending after them.
    char stored[48];
    int length = 0;
    ScrambleValue("abcde", stored, length);
    EXPECT_EQ(length, 8);
    // 48 bytes for the longest value and one for the terminator.
    char text[49];
    std::fill(text, text + sizeof text, 'z');
    // Passed in as 5 and handed back as 8, the rounded length that was actually read.
    int storedLength = 5;
    UnscrambleValue(stored, storedLength, text);
    EXPECT_EQ(storedLength, 8);
    EXPECT_EQ(std::string(text, 9), std::string("abcde\0\0\0\0", 9));

    // Rounded lengths, and the longest value one block holds.
    struct Row {
        std::string text;
        int stored;
    } rows[] = {{"", 0}, {"abcd", 4}, {"abcdefghi", 12}, {std::string(48, 'w'), 48},
                {std::string(50, 'w'), 48}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text.size());
        ScrambleValue(r.text.c_str(), stored, length);
        // Lengths round up to a multiple of 4, so 9 becomes 12; text past 48 is cut, so 50 gives
        // 48.
        EXPECT_EQ(length, r.stored);
        UnscrambleValue(stored, length, text);
        EXPECT_EQ(std::string(text), r.text.substr(0, 48));
    }
}

TEST(BlockScrambler, ScrambleKeySettingReplacesTheBuiltInTable) {
    TempDir dir;
    const std::string plain = "Korvella";
    std::vector<char> builtin(56), keyed(56), again(56);
    int32_t n = 0;
    UseRoots(dir);
    ASSERT_EQ(ApplyScrambleKeySetting(), 0);
    ScrambleMessage(plain.data(), 8, builtin.data(), n, 56);

    std::string key;
    // 100 hex digits make a key of 50 bytes.
    for (int i = 0; i < 50; ++i) key += "a5";
    UseRoots(dir, "[Main]\nScrambleKey = " + key + "\n");
    ASSERT_EQ(ApplyScrambleKeySetting(), 0);
    ScrambleMessage(plain.data(), 8, keyed.data(), n, 56);
    EXPECT_NE(keyed, builtin);
    // out[0] = in[0] ^ K[0]
    EXPECT_EQ(static_cast<unsigned char>(keyed[6]), 'K' ^ 0xa5);

    // A malformed key is refused and the table in use stays.
    UseRoots(dir, "[Main]\nScrambleKey = " + key.substr(2) + "\n");
    EXPECT_NE(ApplyScrambleKeySetting(), 0);
    ScrambleMessage(plain.data(), 8, again.data(), n, 56);
    EXPECT_EQ(again, keyed);

    // Settings without a key bring the built-in table back, which also leaves it in place for
    // later tests.
    UseRoots(dir);
    ASSERT_EQ(ApplyScrambleKeySetting(), 0);
    ScrambleMessage(plain.data(), 8, again.data(), n, 56);
    EXPECT_EQ(again, builtin);
    ClearRoots();
}

} // namespace
