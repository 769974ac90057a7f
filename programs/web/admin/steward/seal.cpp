// AES-256-GCM of the administrator's password (OpenSSL's libcrypto).
#include "programs/web/admin/steward/seal.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "server/foundation/par.h"
#include "server/interchange/web/err.h"

namespace {

// Seals and opens the administrator's password with AES-256-GCM and derives two session-bound
// values with HMAC-SHA256, all under the one key, which each call reads afresh from its file.
// Sealed text is the hex of nonce, ciphertext and tag laid end to end, and opening splits it at
// the same fixed offsets, so both directions must change together. Each operation empties its
// output before it does anything that can fail. Failures go through refuse, which records the
// cause and yields ADM_ERR_KEY.
constexpr const char *MODULE = "wad_seal";
constexpr int KEY_BYTES = 32;
constexpr int NONCE_BYTES = 12;
constexpr int TAG_BYTES = 16;
// Sealed only for the administrator's session, so a sealed text of another purpose under
// the same key does not open here.
constexpr unsigned char PURPOSE[] = "ADMPASS";

// Wipes itself on every return path. OPENSSL_cleanse is used because a plain memset on an object
// about to die may be optimised away.
struct Key {
    unsigned char bytes[KEY_BYTES];
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

int refuse(const char *function, const char *what) {
    ERR_Appl(MODULE, function, __LINE__, ADM_ERR_KEY, what);
    return ADM_ERR_KEY;
}

// On false the bytes may be partly filled and must not be used. A longer file passes, and only its
// first 32 bytes count.
bool readKey(Key &key) {
    const char *path = PAR_GetString(PAR_MAINSET, "Webapp", "AdminKey");
    if (path[0] == 0) return false;
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    size_t n = std::fread(key.bytes, 1, sizeof key.bytes, f);
    std::fclose(f);
    return n == sizeof key.bytes;
}

// The context is null when its allocation failed, so users test it before the first EVP call;
// EVP_CIPHER_CTX_free accepts null.
struct Cipher {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~Cipher() { EVP_CIPHER_CTX_free(ctx); }
};

// Takes both letter cases although sealing writes lower case only; -1 marks a character that is no
// hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

int ADM_SealPassword(const char *clear, std::string *sealed) {
    sealed->clear();
    Key key;
    if (!readKey(key)) return refuse("ADM_SealPassword", "AdminKey");
    int n = static_cast<int>(std::strlen(clear));
    // GCM adds no padding, so the body is exactly n bytes: a password of 8 characters gives 12 + 8
    // + 16 = 36 bytes, 72 hex digits.
    std::vector<unsigned char> out(static_cast<size_t>(NONCE_BYTES + n + TAG_BYTES));
    unsigned char *nonce = out.data();
    unsigned char *body = nonce + NONCE_BYTES;
    unsigned char *tag = body + n;
    Cipher c;
    int len = 0;
    // The chain stops at the first failure. The nonce must be new for each sealing, as repeating
    // one under the same key breaks GCM. PURPOSE goes in with a null output, as associated data:
    // the tag covers its 7 characters (end byte left out), but they are not part of the sealed
    // text. The tag exists only after the final step.
    if (c.ctx == nullptr || RAND_bytes(nonce, NONCE_BYTES) != 1 ||
        EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, PURPOSE, sizeof PURPOSE - 1) != 1 ||
        EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char *>(clear), n) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, body + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TAG_BYTES, tag) != 1)
        return refuse("ADM_SealPassword", "cipher");
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : out) {
        *sealed += digits[b >> 4];
        *sealed += digits[b & 15];
    }
    return 0;
}

int ADM_OpenPassword(const char *sealed, char *clear, size_t room) {
    if (room > 0) clear[0] = 0;
    size_t hex = std::strlen(sealed);
    // The shortest sealed text is that of an empty password, 28 bytes or 56 digits. This check
    // also keeps n below from going negative.
    if (hex % 2 != 0 || hex / 2 < static_cast<size_t>(NONCE_BYTES + TAG_BYTES))
        return refuse("ADM_OpenPassword", "ADMPASS");
    std::vector<unsigned char> in(hex / 2);
    for (size_t i = 0; i < in.size(); ++i) {
        int hi = hexValue(sealed[2 * i]), lo = hexValue(sealed[2 * i + 1]);
        if (hi < 0 || lo < 0) return refuse("ADM_OpenPassword", "ADMPASS");
        in[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    int n = static_cast<int>(in.size()) - NONCE_BYTES - TAG_BYTES;
    // The end byte needs room too: 8 password characters fit only when room is at least 9.
    if (static_cast<size_t>(n) + 1 > room) return refuse("ADM_OpenPassword", "ADMPASS");
    Key key;
    if (!readKey(key)) return refuse("ADM_OpenPassword", "AdminKey");
    unsigned char *nonce = in.data();
    unsigned char *body = nonce + NONCE_BYTES;
    unsigned char *tag = body + n;
    // The 16 spare bytes keep the buffer from being empty when the password is.
    std::vector<unsigned char> plain(static_cast<size_t>(n) + 16);
    Cipher c;
    int len = 0, tail = 0;
    // The tag has to be set before EVP_DecryptFinal_ex, which compares it. Until that call returns
    // 1, plain holds unverified bytes, which is why they are not decrypted straight into clear.
    bool ok = c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, PURPOSE, sizeof PURPOSE - 1) == 1 &&
              EVP_DecryptUpdate(c.ctx, plain.data(), &len, body, n) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TAG_BYTES, tag) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, plain.data() + len, &tail) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return refuse("ADM_OpenPassword", "ADMPASS");
    }
    std::memcpy(clear, plain.data(), static_cast<size_t>(n));
    clear[n] = 0;
    OPENSSL_cleanse(plain.data(), plain.size());
    return 0;
}

namespace {

// hexDigits hex digits of HMAC-SHA256 under the key over purpose, ":" and the web session's id.
int sessionMac(const char *function, const char *purpose, const char *webSession, size_t hexDigits,
               std::string *id) {
    id->clear();
    Key key;
    if (!readKey(key)) return refuse(function, "AdminKey");
    // The purpose in front gives each use its own value for the same session; a null session id
    // counts as an empty one.
    std::string data = std::string(purpose) + ":" + (webSession != nullptr ? webSession : "");
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // SHA-256 yields 32 bytes, of which the first hexDigits / 2 are used: 10 for the 20 digits of
    // the server session, 16 for the 32 of the form token.
    if (HMAC(EVP_sha256(), key.bytes, KEY_BYTES, reinterpret_cast<const unsigned char *>(data.data()),
             data.size(), mac, &n) == nullptr || n < hexDigits / 2)
        return refuse(function, "hmac");
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < hexDigits / 2; ++i) {
        *id += digits[mac[i] >> 4];
        *id += digits[mac[i] & 15];
    }
    OPENSSL_cleanse(mac, sizeof mac);
    return 0;
}

} // namespace

// The label must stay different from that of ADM_FormToken, or the token carried in the forms
// would begin with this session id.
int ADM_ServerSession(const char *webSession, std::string *id) {
    return sessionMac("ADM_ServerSession", "SRVSESSION", webSession, ADM_SERVER_SESSION, id);
}

int ADM_FormToken(const char *webSession, std::string *token) {
    return sessionMac("ADM_FormToken", "FORMTOKEN", webSession, ADM_FORM_TOKEN, token);
}
