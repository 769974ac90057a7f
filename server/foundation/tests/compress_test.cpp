// Run-length coder: exact coded forms, round trips and refusal of malformed bodies.
#include "server/foundation/compress.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Rep(char c, size_t n) { return std::string(n, c); }
// Building from a count and a character keeps B(0) as a string of one zero byte, where a C string
// would be empty.
std::string B(int byte) { return std::string(1, static_cast<char>(byte)); }

// Compresses into a buffer of exactly length + CPR_ROOM bytes, so that any write past the
// documented room is caught by the address sanitizer.
std::string Compress(const std::string &in, int method, int32_t lead = 0) {
    // The lead argument is the number of bytes at the start of the message that must pass uncoded.
    std::vector<char> out(in.size() + CPR_ROOM);
    int32_t n = CPR_Compress(in.data(), static_cast<int32_t>(in.size()), out.data(), lead, method);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, static_cast<int32_t>(out.size()));
    // An error code gives an empty string, which avoids turning a negative number into a huge
    // size.
    return n < 0 ? std::string() : std::string(out.data(), static_cast<size_t>(n));
}

// Decompresses into a buffer of exactly capacity bytes.
int32_t Decompress(const std::string &in, int method, int32_t capacity, std::string *out,
                   int32_t lead = 0) {
    // The destination starts one byte into the vector and ends exactly at its end, so a write past
    // the capacity leaves the allocation. The extra byte also keeps the vector from being empty
    // when the capacity is 0.
    std::vector<char> buffer(static_cast<size_t>(capacity) + 1);
    int32_t n = CPR_Decompress(in.data(), static_cast<int32_t>(in.size()), buffer.data() + 1,
                               lead, method, capacity);
    // On an error the caller's string keeps its old value.
    if (n >= 0) *out = std::string(buffer.data() + 1, static_cast<size_t>(n));
    return n;
}

// Each coded form starts with the plain length in six digits. An escape byte and a count stand for
// a run, at most 255 long, with the remainder first: 300 blanks become 45 and 255. A remainder of
// 1 is written as a plain blank, because count 1 means the escape byte itself. A run at the end is
// dropped, and the decoder fills up to the length in the prefix.
TEST(CprCoder, CodedFormsAreExact) {
    const std::string E1 = "\\", E2 = "/";
    struct Row {
        const char *name;
        // Method 1 codes blanks with a backslash and method 2 codes zero digits with a slash.
        // Method 0 and unknown numbers copy the input without a prefix.
        int method;
        std::string in;
        std::string out;
    } rows[] = {
        {"300 blanks and a letter", 1, Rep(' ', 300) + "A", "000301" + E1 + B(45) + E1 + B(255) + "A"},
        {"256 blanks and a letter", 1, Rep(' ', 256) + "A", "000257 " + E1 + B(255) + "A"},
        {"255 blanks between letters", 1, "A" + Rep(' ', 255) + "B", "000257A" + E1 + B(255) + "B"},
        {"512 blanks", 1, "A" + Rep(' ', 512) + "B", "000514A" + E1 + B(2) + E1 + B(255) + E1 + B(255) + "B"},
        {"two blanks, then one", 1, "  A B" + Rep(' ', 10), "000015" + E1 + B(2) + "A B"},
        {"escape byte doubled", 1, "x\\y" + Rep(' ', 9), "000012x" + E1 + B(1) + "y"},
        {"blanks at the end dropped", 1, "AB" + Rep(' ', 100), "000102AB"},
        {"one blank at the end dropped", 1, "ABCD ", "000005ABCD"},
        {"only blanks", 1, Rep(' ', 100), "000100"},
        {"only backslashes pass unchanged", 1, Rep('\\', 40), "000040" + Rep('\\', 40)},
        {"two bytes pass unchanged", 1, "ab", "000002ab"},
        {"no gain: unchanged", 1, "ab  c", "000005ab  c"},
        {"empty", 1, "", "000000"},
        {"method 2 zeros", 2, "7" + Rep('0', 20) + "1/" + Rep('0', 30), "0000537" + E2 + B(20) + "1" + E2 + B(1)},
        {"method 2 keeps blanks", 2, Rep(' ', 12), "000012" + Rep(' ', 12)},
        {"only slashes pass unchanged", 2, Rep('/', 9), "000009" + Rep('/', 9)},
        {"method 0 copies", 0, "a  b", "a  b"},
        {"unknown method copies", 7, Rep(' ', 20), Rep(' ', 20)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Compress(r.in, r.method), r.out);
        std::string back;
        // The expected text is decoded, not the coder's own output, so this checks the decoder
        // even when the coder is wrong. In the rows that pass unchanged the body is as long as the
        // prefix says, and its escape bytes must come back as they are.
        EXPECT_EQ(Decompress(r.out, r.method, 4096, &back), static_cast<int32_t>(r.in.size()));
        EXPECT_EQ(back, r.in);
    }
}

TEST(CprCoder, MethodThreeCodesTheMethodOneResultAgain) {
    // Blanks and zero digits, as in a reply of fixed-width fields.
    std::string in;
    // Each record has 38 bytes, with two runs of blanks for the first layer and a run of zeros for
    // the second, so neither method alone does as well as both.
    for (int i = 0; i < 50; ++i) in += "ITEM" + Rep(' ', 20) + "00000" + std::to_string(i % 10) + Rep(' ', 8);
    std::string one = Compress(in, 1);
    std::string three = Compress(in, 3);
    EXPECT_EQ(three, Compress(one, 2));
    EXPECT_LT(three.size(), one.size());
    EXPECT_LT(three.size(), Compress(in, 2).size());
    std::string back;
    EXPECT_EQ(Decompress(three, 3, 8192, &back), static_cast<int32_t>(in.size()));
    EXPECT_EQ(back, in);

    // A message that grows in both layers needs the room of both prefixes: 1111 backslashes
    // give 6 + 1111 bytes in method 1, whose prefix "001111" does not shrink in method 2.
    std::string worst = Rep('\\', 1111);
    // The inner layer gives 6 + 1111 = 1117 bytes, and the outer prefix records that number. The
    // pair of zeros in the inner prefix would cost two bytes as an escape too, so nothing is
    // saved.
    std::string coded = Compress(worst, 3);
    EXPECT_EQ(coded.size(), worst.size() + CPR_ROOM);
    EXPECT_EQ(coded, "001117001111" + worst);
    // The capacity limits only the final text. The 1117 bytes between the layers exceed it and
    // must not be refused.
    EXPECT_EQ(Decompress(coded, 3, 1111, &back), 1111);
    EXPECT_EQ(back, worst);
}

TEST(CprCoder, LeadingBytesStayUnchanged) {
    std::string in = "    " + Rep('0', 10) + Rep(' ', 30) + "x";
    // The six leading bytes are four blanks and two zeros. Without the lead the four blanks would
    // become an escape; with it they follow the prefix as they are.
    std::string coded = Compress(in, 1, 6);
    EXPECT_EQ(coded.substr(0, 12), "000045    00");
    EXPECT_LT(coded.size(), in.size());
    std::string back;
    // The decoder has to be given the same lead as the coder, since the prefix does not record it.
    EXPECT_EQ(Decompress(coded, 1, 100, &back, 6), static_cast<int32_t>(in.size()));
    EXPECT_EQ(back, in);
    // Leading bytes that cover the whole message give it unchanged.
    EXPECT_EQ(Compress("  ab", 1, 9), "000004  ab");
}

TEST(CprCoder, RandomRoundTrips) {
    std::mt19937 rng(1234);
    // Repeated entries make blanks and zeros more frequent, and both escape bytes, a zero byte and
    // 0xFF are included because they could be taken for codes or terminators.
    const char alphabet[] = {' ', ' ', ' ', '0', '0', '\\', '/', 'a', 'Z', '\0', '\xff'};
    // The sizes around 255 lie at the longest run one escape can hold, and 511 is two full runs
    // and one more byte.
    std::vector<size_t> sizes = {0, 1, 2, 3, 7, 254, 255, 256, 511, 4000, 20000, CPR_BUFSIZE};
    for (int i = 0; i < 40; ++i) sizes.push_back(rng() % 3000);
    for (size_t size : sizes) {
        std::string in(size, ' ');
        // Runs of random length of one byte, so that every run length occurs.
        for (size_t p = 0; p < size;) {
            char c = alphabet[rng() % sizeof alphabet];
            // One run in four is up to 699 bytes long, enough for several escapes; the others have
            // 1 to 3, where coding hardly pays. A run of 0 just draws again.
            size_t run = rng() % 4 == 0 ? rng() % 700 : 1 + rng() % 3;
            for (size_t k = 0; k < run && p < size; ++k) in[p++] = c;
        }
        for (int method = 0; method <= 3; ++method) {
            SCOPED_TRACE(testing::Message() << "size " << size << " method " << method);
            std::string coded = Compress(in, method);
            // Coding may never cost more than the prefixes: 12 bytes for the two layers of method
            // 3, 6 for one layer and none for method 0.
            EXPECT_LE(coded.size(), in.size() + (method == 3 ? 12 : method == 0 ? 0 : 6));
            std::string back;
            ASSERT_EQ(Decompress(coded, method, CPR_BUFSIZE, &back), static_cast<int32_t>(size));
            ASSERT_EQ(back, in);
            // The stored form (no coding) decodes the same way.
            std::vector<char> stored(in.size() + CPR_ROOM);
            int32_t n = CPR_Store(in.data(), static_cast<int32_t>(size), stored.data(), method);
            ASSERT_EQ(n, static_cast<int32_t>(size) + (method == 3 ? 12 : method == 0 ? 0 : 6));
            // Decompress leaves the string alone on failure, so the earlier result is cleared and
            // cannot pass for the new one.
            back.clear();
            ASSERT_EQ(Decompress(std::string(stored.data(), static_cast<size_t>(n)), method,
                                 CPR_BUFSIZE, &back),
                      static_cast<int32_t>(size));
            ASSERT_EQ(back, in);
        }
    }
}

TEST(CprCoder, TooLongForTheFormatIsRefused) {
    std::vector<char> in(CPR_MAX_LENGTH + 1, 'a');
    std::vector<char> out(in.size() + CPR_ROOM);
    EXPECT_EQ(CPR_Compress(in.data(), CPR_MAX_LENGTH + 1, out.data(), 1), CPR_ERR_LENGTH);
    // The longest allowed message is still accepted. It has no zeros to code, so the result is the
    // text plus its six-digit prefix.
    EXPECT_EQ(CPR_Compress(in.data(), CPR_MAX_LENGTH, out.data(), 2), CPR_MAX_LENGTH + 6);
    // Method 3 has a limit of its own, and a message of exactly CPR_BUFSIZE bytes passes in the
    // random round trips.
    EXPECT_EQ(CPR_Compress(in.data(), CPR_BUFSIZE + 1, out.data(), 3), CPR_ERR_LENGTH);
}

// Each row breaks one rule of the format, and the code tells which kind: a body without a full
// prefix, a length over the room, or codes that do not match the length. For example, length 4
// with an a and a run of 5 would give 6 bytes, so the run is refused.
TEST(CprCoder, MalformedBodiesAreRefused) {
    const std::string E1 = "\\";
    struct Row {
        const char *name;
        int method;
        std::string in;
        int32_t capacity;
        int32_t result;
    } rows[] = {
        {"no prefix", 1, "00001", 100, CPR_ERR_SHORT},
        {"empty", 2, "", 100, CPR_ERR_SHORT},
        {"length above the capacity", 1, "000101" + Rep('x', 101), 100, CPR_ERR_ROOM},
        {"coded length above the capacity", 1, "999999", 200000, CPR_ERR_ROOM},
        {"negative length", 1, "-00001", 100, CPR_ERR_CODE},
        {"escape without its count", 1, "000009ab" + E1, 100, CPR_ERR_CODE},
        {"escape with count 0", 1, "000009ab" + E1 + B(0), 100, CPR_ERR_CODE},
        {"run past the length", 1, "000004a" + E1 + B(5), 100, CPR_ERR_CODE},
        {"escape past the length", 1, "000001a" + E1 + B(1), 100, CPR_ERR_CODE},
        {"bytes past the length", 2, "000003abcdefgh", 100, CPR_ERR_CODE},
        {"method 3, outer layer above its buffer", 3, "300000", 100, CPR_ERR_ROOM},
        {"method 3, inner layer above the capacity", 3, "000006000200", 100, CPR_ERR_ROOM},
        {"method 3, inner layer does not decode", 3, "000008000004" "\\\x09", 100, CPR_ERR_CODE},
        {"method 0 above the capacity", 0, Rep('a', 101), 100, CPR_ERR_ROOM},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string out;
        EXPECT_EQ(Decompress(r.in, r.method, r.capacity, &out), r.result);
    }
    std::string out;
    EXPECT_EQ(Decompress("000003ab", 1, 100, &out, 5), CPR_ERR_CODE); // leads past the body

    // Arbitrary bodies never write past the destination (sanitizers watch the buffer).
    std::mt19937 rng(99);
    for (int i = 0; i < 3000; ++i) {
        // The number follows two zeros and is filled up on the right, so 42 becomes 004200. The
        // prefix is therefore always six digits and the random bytes after it reach the decoding
        // step.
        std::string in = "00" + std::to_string(rng() % 10000);
        in.resize(6, '0');
        size_t extra = rng() % 64;
        // The index stops at 6, the last of the seven characters, so the literal's own terminator
        // is never picked. Escape bytes and the counts 1 and 255 come up often.
        for (size_t k = 0; k < extra; ++k) in += static_cast<char>("\\/ 0a\x01\xff"[rng() % 7]);
        // Capacities from 0 to 199 lie below many of the lengths and above others, so both
        // refusals and real decoding occur. An error code is negative and meets the check as well.
        int32_t capacity = static_cast<int32_t>(rng() % 200);
        int32_t n = Decompress(in, 1 + static_cast<int>(rng() % 3), capacity, &out);
        EXPECT_LE(n, capacity);
    }
}

} // namespace
