// The message formats on the client (message_coding.h) over the foundation's coders.
#include "client/transport/message_coding.h"

#include <cstring>
#include <fstream>
#include <string>

#include "client/core/settings.h"
#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"

namespace {

// The longest stored value: its length rounded to 4 still fits one scrambler block.
constexpr int kValueMax = CRY_BLOCK / 4 * 4;

// Adding 3 before the integer division rounds up: 5 gives 8, while 0 and 8 stay as they are. 49
// would give 52 and is held at 48; negative lengths count as 0.
int RoundedValueLength(int length) {
    if (length < 0) length = 0;
    int rounded = (length + 3) / 4 * 4;
    return rounded > kValueMax ? kValueMax : rounded;
}

} // namespace

int32_t RunLengthCoder::CompressMessage(const char *source, int32_t length, char *out,
                                        int32_t lead, int method) {
    return CPR_Compress(source, length, out, lead, method);
}

int32_t RunLengthCoder::DecompressMessage(const char *source, int32_t length, char *out,
                                          int32_t lead, int method) {
    // The capacity is fixed here and not taken from the caller, so out must have
    // kMessageBufferSize bytes even for a short message.
    return CPR_Decompress(source, length, out, lead, method, kMessageBufferSize);
}

int EncryptMessage(const char *keyText, const char *source, int32_t length, char *out,
                   int32_t &outLength, int32_t outSize, int type) {
    // Set first, so the early return for a missing key also reports a length of 0.
    outLength = 0;
    // Unknown types become 0, the plain copy, before the key test; a key text is therefore
    // demanded for type 2 alone.
    if (type != 1 && type != 2) type = 0;
    if (type == 2 && (keyText == nullptr || keyText[0] == '\0')) return DES_ERR_KEY;
    return ENC_Encrypt(source, length, out, outLength, type, keyText, outSize);
}

int DecryptMessage(const char *keyText, const char *source, int32_t length, char *out,
                   int32_t &outLength, int32_t outSize, int type) {
    outLength = 0;
    // The same mapping as in EncryptMessage, so both directions treat an unknown type alike.
    if (type != 1 && type != 2) type = 0;
    if (type == 2 && (keyText == nullptr || keyText[0] == '\0')) return DES_ERR_KEY;
    return ENC_Decrypt(source, length, out, outLength, type, keyText, outSize);
}

int ScrambleMessage(const char *source, int32_t length, char *out, int32_t &outLength,
                    int32_t outSize) {
    return CRY_EncryptBuf(source, length, out, outLength, outSize);
}

int UnscrambleMessage(const char *source, int32_t length, char *out, int32_t &outLength,
                      int32_t outSize) {
    return CRY_DecryptBuf(source, length, out, outLength, outSize);
}

void ScrambleValue(const char *text, char *out, int &outLength) {
    // The bounded scan cuts longer text at 48 bytes. For "abcde" n is 5 and rounded is 8, the
    // zeroed block supplying the three padding bytes; an empty text gives length 0.
    int n = static_cast<int>(strnlen(text, kValueMax));
    int rounded = RoundedValueLength(n);
    char block[CRY_BLOCK] = {};
    std::memcpy(block, text, static_cast<size_t>(n));
    CRY_EncryptBlock(block, rounded, out);
    outLength = rounded;
}

void UnscrambleValue(const char *stored, int &length, char *text) {
    int rounded = RoundedValueLength(length);
    CRY_DecryptBlock(stored, rounded, text);
    // The terminator goes after the rounded length: a length of 6 reads 8 stored bytes and writes
    // text[8], and the maximum of 48 writes text[48].
    text[rounded] = '\0';
    length = rounded;
}

bool UnscrambleStoredValue(const std::string &stored, std::string &text) {
    text.clear();
    if (stored.size() > 48) return false;
    // UnscrambleValue reads up to the rounded length, which can pass the end of stored by as much
    // as three bytes; the zeroed copy makes those bytes defined.
    char in[52] = {};
    std::memcpy(in, stored.data(), stored.size());
    char out[53] = {};
    int length = static_cast<int>(stored.size());
    UnscrambleValue(in, length, out);
    // Stops at the first zero byte, which drops the padding ScrambleValue added.
    text.assign(out, ::strnlen(out, sizeof out - 1));
    // explicit_bzero is used because a plain memset of a buffer about to go out of scope may be
    // optimized away. The caller's text still holds the clear value.
    explicit_bzero(out, sizeof out);
    return true;
}

int DesMessageCipher::Encrypt(const char *keyText, const char *data, int32_t length, char *out,
                              int32_t &outLength, int32_t outSize) {
    return DES_Encrypt(keyText, data, length, out, outLength, outSize);
}

int DesMessageCipher::Decrypt(const char *keyText, const char *data, int32_t length, char *out,
                              int32_t &outLength, int32_t outSize) {
    return DES_Decrypt(keyText, data, length, out, outLength, outSize);
}

void DesKeyHolder::Clear() {
    explicit_bzero(key_, sizeof key_);
}

void DesKeyHolder::SetFromLine(const char *line) {
    // Clearing first keeps the tail of a longer earlier key from surviving behind a shorter one.
    // The loop ends before key_[7], so that byte stays the terminator; "AB12" and a carriage
    // return give four characters and four zero bytes.
    Clear();
    for (int n = 0; n < 7 && line[n] != '\0' && line[n] != '\n' && line[n] != '\r'; ++n)
        key_[n] = line[n];
}

bool DesKeyHolder::Load() {
    // Done before anything can fail, so a failed load leaves an empty key and not the previous
    // one.
    Clear();
    std::string path = BuildPathFor(ProgramNumber(), 2, {"tab", "des_key.dat"});
    if (path.empty()) return false;
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return false;
    SetFromLine(line.c_str());
    // Wipes the clear key from the line buffer, since the holder now has its own copy.
    explicit_bzero(line.data(), line.size());
    return !Empty();
}

int ApplyScrambleKeySetting() {
    char key[128];
    ReadCommonSetting("Main", "ScrambleKey", "", key, sizeof key, 1, false);
    // The result is kept in rc so that the key text can be wiped on success and failure alike
    // before returning.
    int rc = CRY_SetKey(key);
    explicit_bzero(key, sizeof key);
    return rc;
}
