// Latin-1, UCS-2 and UTF-8 conversions, and Base64.
#include "server/foundation/charset.h"

#include <cstring>

#include "server/foundation/mem.h"
#include "server/foundation/str.h"

namespace {

constexpr uint16_t kEuro = 0x20AC;

bool IsCont(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Bytes of the UTF-8 form of code.
int UtfLength(uint16_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
}

// Writes the UTF-8 form of code; out has room for it.
int PutUtf(uint16_t code, char *out) {
    unsigned char *o = reinterpret_cast<unsigned char *>(out);
    if (code < 0x80) {
        o[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    o[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
}

uint16_t IsoCode(unsigned char c) {
    return c == 0x80 ? kEuro : c;
}

// The Latin-1 byte of code, or -1 when it has none.
int IsoByte(uint32_t code) {
    if (code <= 0xFF) return static_cast<int>(code);
    if (code == kEuro) return 0x80;
    return -1;
}

// UTF-8 to Latin-1 over at most room bytes of output; returns the bytes written.
int Utf8ToIso(const char *in, int inLen, char *out, int room) {
    int written = 0;
    int i = 0;
    while (i < inLen && written < room) {
        uint32_t code = 0;
        int n = UTF_ChrToUnicode(in + i, inLen - i, &code);
        if (n < 0) {
            ++i;
            continue;
        }
        i += n;
        int b = IsoByte(code);
        if (b >= 0) out[written++] = static_cast<char>(b);
    }
    return written;
}

// Latin-1 to UTF-8 over at most room bytes of output; returns the bytes written.
int IsoToUtf8(const char *in, int inLen, char *out, int room) {
    int written = 0;
    for (int i = 0; i < inLen; ++i) {
        uint16_t code = IsoCode(static_cast<unsigned char>(in[i]));
        if (written + UtfLength(code) > room) break;
        written += PutUtf(code, out + written);
    }
    return written;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six bits of a Base64 character, 0 for "=", -1 outside the alphabet.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 0;
    return -1;
}

} // namespace

// ---- Single characters ----

int ISO_ChrToUni(unsigned char c, uint16_t *code) {
    *code = IsoCode(c);
    return 1;
}

int UNI_ChrToIso(uint16_t code, char *out) {
    int b = IsoByte(code);
    if (b < 0) return 0;
    *out = static_cast<char>(b);
    return 1;
}

int UNI_ChrToUtf(uint16_t code, char *out, int *count) {
    if (UtfLength(code) > *count) {
        *count = 0;
        return 0;
    }
    *count = PutUtf(code, out);
    return *count;
}

// A lead byte of 0xF0 and above (four bytes and longer) is never decoded, so each byte of such a
// sequence, even a cut one, is skipped by itself; a valid three-byte character followed by a
// stray continuation byte still decodes.
int UTF_ChrToUnicode(const char *s, int avail, uint32_t *code) {
    if (avail < 1) return -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    unsigned char b0 = p[0];
    if (b0 < 0x80) {
        *code = b0;
        return 1;
    }
    if (b0 >= 0xF0) return -1;
    if ((b0 & 0xE0) == 0xE0) {
        if (avail >= 3 && IsCont(p[1]) && IsCont(p[2])) {
            *code = ((b0 & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu)) & 0xFFFFu;
            return 3;
        }
        return -1;
    }
    if ((b0 & 0xC0) == 0xC0) {
        if (avail >= 2 && IsCont(p[1])) {
            *code = (b0 & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            return 2;
        }
    }
    return -1;
}

int UTF_ChrToUnichar(const char *s, int avail, unsigned char out[2]) {
    uint32_t code = 0;
    int n = UTF_ChrToUnicode(s, avail, &code);
    if (n > 0) {
        out[0] = static_cast<unsigned char>(code >> 8);
        out[1] = static_cast<unsigned char>(code & 0xFF);
    }
    return n;
}

// ---- Strings ----

int ISO_StrToUni(const char *in, int inLen, unsigned char *out, int *outLen) {
    int room = *outLen;
    int written = 0;
    for (int i = 0; i < inLen && written + 2 <= room; ++i) {
        uint16_t code = IsoCode(static_cast<unsigned char>(in[i]));
        out[written++] = static_cast<unsigned char>(code >> 8);
        out[written++] = static_cast<unsigned char>(code & 0xFF);
    }
    *outLen = written;
    return written;
}

int UNI_StrToIso(const unsigned char *in, int inLen, char *out, int *outLen) {
    int room = *outLen;
    int written = 0;
    for (int i = 0; i + 1 < inLen && written < room; i += 2) {
        uint16_t code = static_cast<uint16_t>(in[i] << 8 | in[i + 1]);
        written += UNI_ChrToIso(code, out + written);
    }
    *outLen = written;
    return written;
}

int UNI_StrToUtf(const unsigned char *in, int inLen, char *out, int *outLen) {
    int room = *outLen;
    int written = 0;
    for (int i = 0; i + 1 < inLen; i += 2) {
        uint16_t code = static_cast<uint16_t>(in[i] << 8 | in[i + 1]);
        if (written + UtfLength(code) > room) break;
        written += PutUtf(code, out + written);
    }
    *outLen = written;
    return written;
}

int UTF_StrToUni(const char *in, int inLen, unsigned char *out, int *outLen) {
    int room = *outLen;
    int written = 0;
    int i = 0;
    while (i < inLen && written + 2 <= room) {
        int n = UTF_ChrToUnichar(in + i, inLen - i, out + written);
        if (n < 0) {
            ++i;
            continue;
        }
        i += n;
        written += 2;
    }
    *outLen = written;
    return written;
}

int UTF_StrToIso(const char *in, int inLen, char *out, int *outLen) {
    if (*outLen < 1) {
        *outLen = 0;
        return 0;
    }
    int written = Utf8ToIso(in, inLen, out, *outLen - 1);
    out[written] = '\0';
    *outLen = written;
    return written;
}

int UTF_StrToIso(const char *in, int inLen, char *out, size_t room) {
    int count = room > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(room);
    return UTF_StrToIso(in, inLen, out, &count);
}

int ISO_StrToUtf(const char *in, int inLen, char *out, int *outLen) {
    if (*outLen < 1) {
        *outLen = 0;
        return 0;
    }
    int written = IsoToUtf8(in, inLen, out, *outLen - 1);
    out[written] = '\0';
    *outLen = written;
    return written;
}

// ---- New buffers ----

char *ISO_DupToUtf(const char *text, int *len) {
    if (text == nullptr || *len <= 0) return nullptr;
    size_t room = static_cast<size_t>(*len) * 3;
    char *out = static_cast<char *>(MEM_Alloc(room + 1));
    if (out == nullptr) return nullptr;
    int written = IsoToUtf8(text, *len, out, static_cast<int>(room));
    out[written] = '\0';
    *len = written;
    return out;
}

char *ISO_StrDupUtf(const char *text) {
    int len = text == nullptr ? 0 : static_cast<int>(strlen(text));
    return ISO_DupToUtf(text, &len);
}

char *UTF_DupToIso(const char *text, int *len) {
    if (text == nullptr || *len <= 0) return nullptr;
    char *out = static_cast<char *>(MEM_Alloc(static_cast<size_t>(*len) + 1));
    if (out == nullptr) return nullptr;
    int written = Utf8ToIso(text, *len, out, *len);
    out[written] = '\0';
    *len = written;
    return out;
}

char *UTF_StrDupIso(const char *text) {
    int len = text == nullptr ? 0 : static_cast<int>(strlen(text));
    return UTF_DupToIso(text, &len);
}

void ISO_BufToUtf(char *buffer, int size) {
    if (buffer == nullptr || size < 0) return;
    int len = static_cast<int>(strlen(buffer));
    if (len == 0) return;
    char *utf = ISO_DupToUtf(buffer, &len);
    if (utf == nullptr) return;
    size_t keep = static_cast<size_t>(len) <= static_cast<size_t>(size)
                      ? static_cast<size_t>(len)
                      : UTF_CutBuf(utf, static_cast<size_t>(size));
    memcpy(buffer, utf, keep);
    buffer[keep] = '\0';
    MEM_Free(utf);
}

// ---- Base64 ----

int BASE64_Encode(const unsigned char *in, int len, char *out, int *outLen) {
    int room = *outLen;
    int written = 0;
    for (int i = 0; i < len && written + 4 <= room; i += 3) {
        int n = len - i < 3 ? len - i : 3;
        uint32_t group = static_cast<uint32_t>(in[i]) << 16;
        if (n > 1) group |= static_cast<uint32_t>(in[i + 1]) << 8;
        if (n > 2) group |= in[i + 2];
        out[written] = kAlphabet[group >> 18 & 0x3F];
        out[written + 1] = kAlphabet[group >> 12 & 0x3F];
        out[written + 2] = n > 1 ? kAlphabet[group >> 6 & 0x3F] : '=';
        out[written + 3] = n > 2 ? kAlphabet[group & 0x3F] : '=';
        written += 4;
    }
    *outLen = written;
    return 0;
}

int BASE64_Decode(const char *in, int len, unsigned char *out, int *outLen) {
    int room = *outLen;
    *outLen = 0;
    if (len < 0 || len % 4 != 0) return -1;
    int written = 0;
    for (int i = 0; i < len; i += 4) {
        uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            int v = Sextet(in[i + k]);
            if (v < 0) {
                *outLen = written;
                return -1;
            }
            group = group << 6 | static_cast<uint32_t>(v);
        }
        int n = 3;
        if (i + 4 == len) {
            for (int k = 0; k < 4; ++k)
                if (in[i + k] == '=') --n;
            if (n < 0) n = 0;
        }
        if (written + n > room) break;
        if (n > 0) out[written] = static_cast<unsigned char>(group >> 16);
        if (n > 1) out[written + 1] = static_cast<unsigned char>(group >> 8 & 0xFF);
        if (n > 2) out[written + 2] = static_cast<unsigned char>(group & 0xFF);
        written += n;
    }
    *outLen = written;
    return 0;
}
