// Block scrambler, its key setting, and the channel encryption dispatch (formats in crypt.h).
#include "server/foundation/crypt.h"

#include <array>
#include <cstring>

#include "server/foundation/ifc.h"

namespace {

// Digits of the decimal length in front of a type 1 message. MAX_LENGTH below is the largest
// number six digits can hold, so the two change together.
constexpr int PREFIX = 6;
constexpr int32_t MAX_LENGTH = 999999;

// Built-in scrambler key, one byte per position of a block; every client carries the same
// table unless the installation sets its own.
constexpr std::array<unsigned char, CRY_BLOCK> BUILTIN_KEY = {
    0x0D, 0xAE, 0x13, 0xAF, 0x73, 0x90, 0x12, 0x3C, 0xF2, 0x3D,
    0x22, 0xC0, 0x0E, 0xF0, 0x32, 0x44, 0xA5, 0xA9, 0x81, 0x86,
    0xC6, 0x38, 0x9E, 0x1C, 0x27, 0xD1, 0x83, 0x70, 0x05, 0xFB,
    0xA1, 0xE4, 0x65, 0x83, 0x47, 0x30, 0xAB, 0xD9, 0x13, 0x2E,
    0x6F, 0x30, 0xAC, 0x95, 0x69, 0xF6, 0x87, 0xAC, 0x26, 0x88,
};

// The key in use.
std::array<unsigned char, CRY_BLOCK> key = BUILTIN_KEY;

// Chains the bytes: each output byte is the input XORed with its key byte and the output byte
// before it, starting from 0. With key bytes 01 02, the input 41 41 becomes 40 03. The chain
// starts afresh on each call, so a block decodes without its neighbours. n must not exceed
// CRY_BLOCK, since i also indexes the key.
void Scramble(const unsigned char *in, int n, unsigned char *out) {
    unsigned char previous = 0;
    for (int i = 0; i < n; ++i) {
        out[i] = in[i] ^ key[i] ^ previous;
        previous = out[i];
    }
}

// Each plain byte needs only its key byte and the scrambled byte before it, so in and out may
// be the same block.
void Unscramble(const unsigned char *in, int n, unsigned char *out) {
    unsigned char previous = 0;
    for (int i = 0; i < n; ++i) {
        // Saved before out[i] is written: when both pointers name the same block, that write
        // destroys the scrambled byte the next step needs.
        unsigned char scrambled = in[i];
        out[i] = scrambled ^ key[i] ^ previous;
        previous = scrambled;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounds up to whole blocks; with 50-byte blocks, lengths 0, 1, 50 and 51 give 0, 1, 1 and 2.
int32_t Blocks(int32_t length) { return (length + CRY_BLOCK - 1) / CRY_BLOCK; }

// Type 0: a copy within the capacity.
int CopyMessage(const char *source, int32_t length, char *destination, int32_t &outLength,
                int32_t capacity) {
    if (length < 0) length = 0;
    // A refusal leaves outLength alone; the ENC_ functions have already set it to 0.
    if (length > capacity) return CRY_ERR_ROOM;
    if (length > 0) std::memmove(destination, source, static_cast<size_t>(length));
    outLength = length;
    return 0;
}

} // namespace

// Replaces the key for all later scrambling and unscrambling, so data scrambled under the previous
// key no longer decodes. Surrounding blanks are trimmed; what remains must be exactly two hex
// digits per key byte, in either case.
int CRY_SetKey(const char *text) {
    if (text == nullptr) text = "";
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' ||
                     text[n - 1] == '\n'))
        --n;
    // Null, empty and blank-only texts all end here and bring back the built-in key.
    if (n == 0) {
        key = BUILTIN_KEY;
        return 0;
    }
    if (n != 2 * CRY_BLOCK) return CRY_ERR_KEY;
    // Parsed aside first, so a bad digit halfway through leaves the key in use untouched.
    unsigned char parsed[CRY_BLOCK];
    for (int i = 0; i < CRY_BLOCK; ++i) {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return CRY_ERR_KEY;
        parsed[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::memcpy(key.data(), parsed, sizeof parsed);
    return 0;
}

// The result is the prefix plus whole blocks, so capacity must cover the padding too: with 50-byte
// blocks, 60 bytes of text need 6 + 100 = 106. On refusal outLength stays 0.
int CRY_EncryptBuf(const char *source, int32_t length, char *destination, int32_t &outLength,
                   int32_t capacity) {
    outLength = 0;
    if (length < 0) length = 0;
    if (length > MAX_LENGTH) return CRY_ERR_LENGTH;
    int32_t blocks = Blocks(length);
    int32_t total = PREFIX + blocks * CRY_BLOCK;
    if (total > capacity) return CRY_ERR_ROOM;
    // Blocks are written from the last to the first: the result may replace the source.
    const auto *in = reinterpret_cast<const unsigned char *>(source);
    auto *out = reinterpret_cast<unsigned char *>(destination) + PREFIX;
    // In place, the output lies PREFIX bytes further on than the input, so writing a block
    // overwrites the start of the source block after it. Going backwards, that one has already
    // been read.
    for (int32_t b = blocks - 1; b >= 0; --b) {
        // Zeroed so that a partly filled last block is padded with zeros before scrambling.
        unsigned char block[CRY_BLOCK] = {};
        int32_t offset = b * CRY_BLOCK;
        int32_t take = length - offset < CRY_BLOCK ? length - offset : CRY_BLOCK;
        std::memcpy(block, in + offset, static_cast<size_t>(take));
        Scramble(block, CRY_BLOCK, out + offset);
    }
    // The prefix goes in last: in place it covers the first source bytes, which block 0 has to
    // read first.
    int32_t written = 0;
    IFC_PutInt(written, destination, PREFIX, length);
    outLength = total;
    return 0;
}

int CRY_DecryptBuf(const char *source, int32_t length, char *destination, int32_t &outLength,
                   int32_t capacity) {
    outLength = 0;
    if (length < PREFIX) return 0; // no prefix: an empty message
    int32_t unread = length;
    const char *cursor = source;
    int32_t plain = 0;
    IFC_GetInt(unread, cursor, PREFIX, plain);
    if (plain < 0) return CRY_ERR_BODY;
    // The body must be exactly the blocks its stated length calls for: 60 demands 100 bytes with
    // 50-byte blocks, and anything shorter or longer is refused.
    int32_t bytes = Blocks(plain) * CRY_BLOCK;
    if (length - PREFIX != bytes) return CRY_ERR_BODY;
    // Compared with the padded size, not the plain length, because the loop writes whole blocks,
    // padding included.
    if (bytes > capacity) return CRY_ERR_ROOM;
    const auto *in = reinterpret_cast<const unsigned char *>(source) + PREFIX;
    auto *out = reinterpret_cast<unsigned char *>(destination);
    // Forward block by block: the result may replace the source.
    for (int32_t offset = 0; offset < bytes; offset += CRY_BLOCK) {
        unsigned char block[CRY_BLOCK];
        std::memcpy(block, in + offset, CRY_BLOCK);
        Unscramble(block, CRY_BLOCK, out + offset);
    }
    outLength = plain;
    return 0;
}

// Writes as many bytes as it reads, at most CRY_BLOCK, and adds no terminator.
void CRY_Encrypt(const char *text, char *destination) {
    size_t n = strnlen(text, CRY_BLOCK);
    Scramble(reinterpret_cast<const unsigned char *>(text), static_cast<int>(n),
             reinterpret_cast<unsigned char *>(destination));
}

void CRY_Decrypt(const char *scrambled, char *destination) {
    size_t n = strnlen(scrambled, CRY_BLOCK);
    Unscramble(reinterpret_cast<const unsigned char *>(scrambled), static_cast<int>(n),
               reinterpret_cast<unsigned char *>(destination));
}

void CRY_EncryptBlock(const char *source, int length, char *destination) {
    int n = length < 0 ? 0 : length > CRY_BLOCK ? CRY_BLOCK : length;
    Scramble(reinterpret_cast<const unsigned char *>(source), n,
             reinterpret_cast<unsigned char *>(destination));
}

// The leading part of a scrambled block can be decoded alone, since no byte depends on a later
// one.
void CRY_DecryptBlock(const char *scrambled, int length, char *destination) {
    int n = length < 0 ? 0 : length > CRY_BLOCK ? CRY_BLOCK : length;
    Unscramble(reinterpret_cast<const unsigned char *>(scrambled), n,
               reinterpret_cast<unsigned char *>(destination));
}

int ENC_Encrypt(const char *source, int32_t length, char *destination, int32_t &outLength,
                int type, const char *desKey, int32_t capacity) {
    outLength = 0;
    switch (type) {
    case 0:
        return CopyMessage(source, length, destination, outLength, capacity);
    case 1:
        return CRY_EncryptBuf(source, length, destination, outLength, capacity);
    case 2:
        return DES_Encrypt(desKey, source, length, destination, outLength, capacity);
    default:
        return 0;
    }
}

// The type comes from the caller, not from the message, so it must be the one used to encrypt.
int ENC_Decrypt(const char *source, int32_t length, char *destination, int32_t &outLength,
                int type, const char *desKey, int32_t capacity) {
    outLength = 0;
    switch (type) {
    case 0:
        return CopyMessage(source, length, destination, outLength, capacity);
    case 1:
        return CRY_DecryptBuf(source, length, destination, outLength, capacity);
    case 2:
        return DES_Decrypt(desKey, source, length, destination, outLength, capacity);
    default:
        return 0;
    }
}

const char *key2hex(const unsigned char *) {
    static char slots[10][3 * 8 + 1];
    static int next = 0;
    char *slot = slots[next];
    next = (next + 1) % 10;
    for (int i = 0; i < 8; ++i) std::memcpy(slot + 3 * i, "** ", 3);
    slot[3 * 8] = '\0';
    return slot;
}
