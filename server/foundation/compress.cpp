// Run-length coder, methods 0 to 3 (format drawn in compress.h).
#include "server/foundation/compress.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "server/foundation/ifc.h"

namespace {

constexpr int PREFIX = 6;

struct Method {
    unsigned char escape;
    unsigned char fill;
};
constexpr Method BLANKS{0x5C, 0x20}; // method 1
constexpr Method ZEROS{0x2F, 0x30};  // method 2

// memcpy that accepts an empty copy from a null pointer.
void Copy(void *dst, const void *src, int32_t n) {
    if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
}

// Bytes equal to fill from src[i] on (at least 1: src[i] is one), 64 and then eight bytes a
// step: a header's message text is one long run of blanks.
int32_t RunLength(const unsigned char *src, int32_t i, int32_t length, unsigned char fill) {
    const uint64_t fills = 0x0101010101010101ULL * fill;
    int32_t j = i + 1;
#if defined(__SSE2__)
    const __m128i wide = _mm_set1_epi8(static_cast<char>(fill));
    auto same16 = [&](int32_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + at)), wide);
    };
    while (j + 64 <= length) {
        __m128i all = _mm_and_si128(_mm_and_si128(same16(j), same16(j + 16)),
                                    _mm_and_si128(same16(j + 32), same16(j + 48)));
        if (_mm_movemask_epi8(all) != 0xFFFF) break;
        j += 64;
    }
#endif
    while (j + 8 <= length) {
        uint64_t word;
        std::memcpy(&word, src + j, 8);
        uint64_t differ = word ^ fills;
        if (differ != 0) return j + __builtin_ctzll(differ) / 8 - i; // little-endian order
        j += 8;
    }
    while (j < length && src[j] == fill) ++j;
    return j - i;
}

// The end of the literal bytes from src[i] on: the first escape byte, or the first fill
// byte that begins a run (another fill follows it, or it is the last byte). Sixteen bytes a
// step where the vector unit allows.
int32_t LiteralEnd(const unsigned char *src, int32_t i, int32_t length, Method m) {
#if defined(__SSE2__)
    const __m128i escapes = _mm_set1_epi8(static_cast<char>(m.escape));
    const __m128i fills = _mm_set1_epi8(static_cast<char>(m.fill));
    while (i + 17 <= length) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 1));
        __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(here, escapes),
                                    _mm_and_si128(_mm_cmpeq_epi8(here, fills),
                                                  _mm_cmpeq_epi8(next, fills)));
        int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
        i += 16;
    }
#endif
    for (; i < length; ++i) {
        if (src[i] == m.escape) return i;
        if (src[i] == m.fill && (i + 1 == length || src[i + 1] == m.fill)) return i;
    }
    return length;
}

// Intermediate result of method 3: a method-1 result of a CPR_BUFSIZE message fits.
char between[CPR_BUFSIZE + CPR_ROOM];

// Codes source behind the prefix; the destination needs room for length + 6 bytes. Each step
// checks its output before writing it, so a message that does not shrink never writes more
// than itself.
int32_t Code(const unsigned char *src, int32_t length, int32_t lead, unsigned char *dst,
             Method m) {
    int32_t written = 0;
    char *prefix = reinterpret_cast<char *>(dst);
    IFC_PutInt(written, prefix, PREFIX, length);
    dst += PREFIX;
    int32_t out = lead;
    Copy(dst, src, lead);
    int32_t i = lead;
    bool fallback = out >= length && length > 0;
    while (!fallback && i < length) {
        unsigned char b = src[i];
        if (b == m.escape) {
            if (out + 2 >= length) fallback = true;
            else {
                dst[out++] = m.escape;
                dst[out++] = 1;
                ++i;
            }
        } else if (b == m.fill && (i + 1 == length || src[i + 1] == m.fill)) {
            int32_t run = RunLength(src, i, length, m.fill);
            if (i + run == length) break; // a run up to the end is restored by the decoder
            int32_t full = run / 255;
            int32_t rest = run % 255;
            int32_t need = (rest == 0 ? 0 : rest == 1 ? 1 : 2) + 2 * full;
            if (out + need >= length) fallback = true;
            else {
                if (rest == 1) dst[out++] = m.fill;
                else if (rest >= 2) {
                    dst[out++] = m.escape;
                    dst[out++] = static_cast<unsigned char>(rest);
                }
                for (int32_t k = 0; k < full; ++k) {
                    dst[out++] = m.escape;
                    dst[out++] = 255;
                }
                i += run;
            }
        } else {
            // Literal bytes up to the next escape or run, copied as one piece; the output
            // would reach the input's length within them exactly when it does so here.
            int32_t end = LiteralEnd(src, i + 1, length, m);
            int32_t n = end - i;
            if (out + n >= length) fallback = true;
            else {
                std::memcpy(dst + out, src + i, static_cast<size_t>(n));
                out += n;
                i = end;
            }
        }
    }
    if (fallback) {
        Copy(dst, src, length);
        out = length;
    }
    return PREFIX + out;
}

// Decodes one layer into dst of the given capacity; a negative CPR_ERR_ on refusal.
int32_t Decode(const unsigned char *src, int32_t length, int32_t lead, unsigned char *dst,
               int32_t capacity, Method m) {
    if (length < PREFIX) return CPR_ERR_SHORT;
    int32_t unread = length;
    const char *cursor = reinterpret_cast<const char *>(src);
    int32_t total = 0;
    IFC_GetInt(unread, cursor, PREFIX, total);
    if (total < 0) return CPR_ERR_CODE;
    if (total > capacity) return CPR_ERR_ROOM;
    const unsigned char *body = src + PREFIX;
    int32_t size = length - PREFIX;
    if (size == total) {
        Copy(dst, body, size);
        return total;
    }
    if (lead > size || lead > total) return CPR_ERR_CODE;
    Copy(dst, body, lead);
    int32_t out = lead;
    for (int32_t i = lead; i < size;) {
        unsigned char b = body[i];
        if (b == m.escape) {
            if (i + 1 >= size) return CPR_ERR_CODE; // escape without its count
            unsigned char count = body[i + 1];
            if (count == 0) return CPR_ERR_CODE;
            if (count == 1) {
                if (out >= total) return CPR_ERR_CODE;
                dst[out++] = m.escape;
            } else {
                if (count > total - out) return CPR_ERR_CODE;
                std::memset(dst + out, m.fill, count);
                out += count;
            }
            i += 2;
        } else {
            // Literal bytes up to the next escape, copied as one piece.
            const void *next = std::memchr(body + i, m.escape, static_cast<size_t>(size - i));
            int32_t end = next != nullptr
                              ? static_cast<int32_t>(static_cast<const unsigned char *>(next) - body)
                              : size;
            int32_t n = end - i;
            if (n > total - out) return CPR_ERR_CODE;
            std::memcpy(dst + out, body + i, static_cast<size_t>(n));
            out += n;
            i = end;
        }
    }
    if (total > out) std::memset(dst + out, m.fill, static_cast<size_t>(total - out));
    return total;
}

const unsigned char *Bytes(const char *p) { return reinterpret_cast<const unsigned char *>(p); }
unsigned char *Bytes(char *p) { return reinterpret_cast<unsigned char *>(p); }

} // namespace

int32_t CPR_Compress(const char *source, int32_t length, char *destination, int32_t lead,
                     int method) {
    if (length < 0) length = 0;
    if (lead < 0) lead = 0;
    if (lead > length) lead = length;
    switch (method) {
    case 1:
    case 2:
        if (length > CPR_MAX_LENGTH) return CPR_ERR_LENGTH;
        return Code(Bytes(source), length, lead, Bytes(destination), method == 1 ? BLANKS : ZEROS);
    case 3: {
        if (length > CPR_BUFSIZE) return CPR_ERR_LENGTH;
        int32_t inner = Code(Bytes(source), length, lead, Bytes(between), BLANKS);
        return Code(Bytes(between), inner, 0, Bytes(destination), ZEROS);
    }
    default:
        Copy(destination, source, length);
        return length;
    }
}

int32_t CPR_Store(const char *source, int32_t length, char *destination, int method) {
    if (length < 0) length = 0;
    int layers = method == 1 || method == 2 ? 1 : method == 3 ? 2 : 0;
    if (layers > 0 && length + PREFIX * layers > CPR_MAX_LENGTH) return CPR_ERR_LENGTH;
    char *cursor = destination;
    int32_t written = 0;
    // Method 3: the outer prefix holds the inner layer's length (prefix and message).
    if (layers == 2) IFC_PutInt(written, cursor, PREFIX, length + PREFIX);
    if (layers >= 1) IFC_PutInt(written, cursor, PREFIX, length);
    Copy(cursor, source, length);
    return written + length;
}

int32_t CPR_Compress(const char *source, int32_t length, char *destination, int method) {
    return CPR_Compress(source, length, destination, 0, method);
}

int32_t CPR_Decompress(const char *source, int32_t length, char *destination, int32_t lead,
                       int method, int32_t capacity) {
    if (length < 0) return CPR_ERR_SHORT;
    if (lead < 0) lead = 0;
    switch (method) {
    case 1:
    case 2:
        return Decode(Bytes(source), length, lead, Bytes(destination), capacity,
                      method == 1 ? BLANKS : ZEROS);
    case 3: {
        int32_t inner = Decode(Bytes(source), length, 0, Bytes(between),
                               static_cast<int32_t>(sizeof between), ZEROS);
        if (inner < 0) return inner;
        return Decode(Bytes(between), inner, lead, Bytes(destination), capacity, BLANKS);
    }
    default:
        if (length > capacity) return CPR_ERR_ROOM;
        Copy(destination, source, length);
        return length;
    }
}

int32_t CPR_Decompress(const char *source, int32_t length, char *destination, int32_t lead,
                       int method) {
    return CPR_Decompress(source, length, destination, lead, method, CPR_BUFSIZE);
}

int32_t CPR_Decompress(const char *source, int32_t length, char *destination, int method) {
    return CPR_Decompress(source, length, destination, 0, method, CPR_BUFSIZE);
}
