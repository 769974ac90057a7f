// HMAC-MD5 over the MD5 of libmd.
#include "server/foundation/hmac.h"

#include <md5.h>

#include <cstring>

namespace {
constexpr int kBlock = 64; // MD5 block size in bytes
}

void MD5_HMAC(const unsigned char *text, int textLen, const unsigned char *key, int keyLen,
              unsigned char digest[16]) {
    unsigned char shortKey[MD5_DIGEST_LENGTH];
    if (keyLen > kBlock) {
        MD5_CTX ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, key, static_cast<size_t>(keyLen));
        MD5Final(shortKey, &ctx);
        key = shortKey;
        keyLen = MD5_DIGEST_LENGTH;
    }
    unsigned char ipad[kBlock] = {};
    unsigned char opad[kBlock] = {};
    if (keyLen > 0) {
        memcpy(ipad, key, static_cast<size_t>(keyLen));
        memcpy(opad, key, static_cast<size_t>(keyLen));
    }
    for (int i = 0; i < kBlock; ++i) {
        ipad[i] ^= 0x36;
        opad[i] ^= 0x5c;
    }
    unsigned char inner[MD5_DIGEST_LENGTH];
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, ipad, kBlock);
    if (textLen > 0) MD5Update(&ctx, text, static_cast<size_t>(textLen));
    MD5Final(inner, &ctx);
    MD5Init(&ctx);
    MD5Update(&ctx, opad, kBlock);
    MD5Update(&ctx, inner, MD5_DIGEST_LENGTH);
    MD5Final(digest, &ctx);
}
