// DES message form of the channel encryption (format drawn in crypt.h). This is the only file
// that calls the low-level DES interface of libcrypto, which OpenSSL 3 marks deprecated; the
// cipher itself is what every client speaks, so the deprecation is silenced here only.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstdio>
#include <cstring>

#include "server/foundation/crypt.h"
#include "server/foundation/str.h"

namespace {

constexpr int PREFIX = 8;
constexpr int32_t MAX_LENGTH = 99999999;
constexpr size_t KEY_TEXT = 99;

// The key schedule in use and the key text it was made from.
struct KeyCache {
    bool valid = false;
    char text[KEY_TEXT + 1] = {};
    DES_key_schedule schedule;
};
KeyCache cache;

// Makes the schedule from the first 8 bytes of the key text unless that text is in use.
int UseKey(const char *text) {
    if (text == nullptr) text = "";
    if (cache.valid && std::strncmp(cache.text, text, KEY_TEXT) == 0) return DES_OK;
    DES_cblock bytes = {};
    size_t n = strnlen(text, sizeof bytes);
    std::memcpy(bytes, text, n);
    // Parity and weak keys are not checked: the peers' keys are used as they are.
    DES_set_key_unchecked(&bytes, &cache.schedule);
    OPENSSL_cleanse(bytes, sizeof bytes);
    std::strncpy(cache.text, text, KEY_TEXT);
    cache.text[KEY_TEXT] = '\0';
    cache.valid = true;
    return DES_OK;
}

int32_t Padded(int32_t length) { return (length + 7) / 8 * 8; }

} // namespace

int DES_Encrypt(const char *key, const char *source, int32_t length, char *destination,
                int32_t &outLength, int32_t capacity) {
    outLength = 0;
    if (length < 1) return DES_ERR_EMPTY;
    if (length > MAX_LENGTH || capacity < Padded(length) + PREFIX) return DES_ERR_ROOM;
    int rc = UseKey(key);
    if (rc != DES_OK) return rc;
    // From the last block to the first, each one 8 bytes further on: source and destination
    // may be the same buffer.
    for (int32_t offset = Padded(length) - 8; offset >= 0; offset -= 8) {
        DES_cblock plain = {};
        int32_t take = length - offset < 8 ? length - offset : 8;
        std::memcpy(plain, source + offset, static_cast<size_t>(take));
        DES_cblock cipher;
        DES_ecb_encrypt(&plain, &cipher, &cache.schedule, DES_ENCRYPT);
        std::memcpy(destination + offset + PREFIX, cipher, 8);
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%8.8d", length);
    std::memcpy(destination, digits, PREFIX);
    outLength = Padded(length) + PREFIX;
    return DES_OK;
}

int DES_Decrypt(const char *key, const char *source, int32_t length, char *destination,
                int32_t &outLength, int32_t capacity) {
    outLength = 0;
    if (length < 1) return DES_ERR_EMPTY;
    if (length < PREFIX) return DES_ERR_BODY;
    int32_t plain = STR_Int(source, PREFIX);
    int32_t bytes = length - PREFIX;
    if (plain < 0 || bytes % 8 != 0 || bytes != Padded(plain)) return DES_ERR_BODY;
    if (bytes > capacity) return DES_ERR_ROOM;
    int rc = UseKey(key);
    if (rc != DES_OK) return rc;
    for (int32_t offset = 0; offset < bytes; offset += 8) {
        DES_cblock cipher;
        std::memcpy(cipher, source + PREFIX + offset, 8);
        DES_cblock clear;
        DES_ecb_encrypt(&cipher, &clear, &cache.schedule, DES_DECRYPT);
        std::memcpy(destination + offset, clear, 8);
    }
    outLength = plain;
    return DES_OK;
}
