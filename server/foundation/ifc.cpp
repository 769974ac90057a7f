// Fixed-width field readers and writers (layout and calling form in ifc.h).
#include "server/foundation/ifc.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "server/foundation/charset.h"
#include "server/foundation/mem.h"
#include "server/foundation/uti.h"

namespace {

// The open write window of the field writers (single-threaded: one target at a time): the
// request context's once the server context binds it, before that a window of its own.
IfcWindow ownWindow{nullptr, nullptr, false, false};
IfcWindow *writeWindow = &ownWindow;

// Characters a reader may take: min(want, unread), never negative.
int32_t Available(int32_t unread, int want) {
    if (want <= 0 || unread <= 0) return 0;
    return want < unread ? want : unread;
}

// Whether text[0..n) holds no byte above 0x7F, eight bytes a step.
bool PlainAscii(const char *text, size_t n) {
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if ((word & kHigh) != 0) return false;
    }
    for (; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0x80) != 0) return false;
    return true;
}

// Decimal value of at most n characters: leading white space, a sign, digits up to the first
// other character (a zero byte ends the text); saturates at the 32-bit range.
int32_t ParseDecimal(const char *text, int n) {
    int i = 0;
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Shared numeric field reader.
int32_t GetNumber(int32_t &unread, const char *&cursor, int width) {
    if (width <= 0 || unread < width) return 0;
    int take = width < IFC_MAX_NUMWIDTH ? width : IFC_MAX_NUMWIDTH;
    int32_t value = ParseDecimal(cursor, take);
    cursor += take;
    unread -= take;
    return value;
}

// Shared number writer: the form of "%0*ld" (a minus sign, zeros, the digits), cut to the
// width when it needs more characters; a cut is reported and logged.
int PutNumber(int32_t &written, char *&cursor, int width, long value) {
    if (width <= 0) return 0;
    if (!IFC_Room(cursor, width)) return IFC_OVERFLOW;
    char digits[24];
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                        : static_cast<unsigned long>(value);
    int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    int sign = value < 0 ? 1 : 0;
    char *p = cursor;
    if (sign + n <= width) {
        if (sign) *p++ = '-';
        std::memset(p, '0', static_cast<size_t>(width - sign - n));
        std::memcpy(p + (width - sign - n), digits, static_cast<size_t>(n));
    } else {
        // Peers read the first width characters of the plain decimal form.
        if (sign) *p++ = '-';
        std::memcpy(p, digits, static_cast<size_t>(width - sign));
        char line[96];
        std::snprintf(line, sizeof line, "IFC: number %ld does not fit a field of %d characters",
                      value, width);
        UTI_Error(line, nullptr);
    }
    cursor += width;
    written += width;
    return sign + n > width ? IFC_OVERFLOW : 0;
}

} // namespace

// ---- Readers ----

int32_t IFC_TrimmedLength(const char *text, int32_t n) {
    // Blank runs are passed 64, 32 and 8 bytes a step: the header's message text is mostly
    // blanks.
    constexpr uint64_t kBlanks = 0x2020202020202020ULL;
    if (n <= 0) return 0;
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' ');
    auto blank16 = [&](const char *p) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), blanks);
    };
    while (n >= 64) {
        const char *p = text + n - 64;
        __m128i all = _mm_and_si128(_mm_and_si128(blank16(p), blank16(p + 16)),
                                    _mm_and_si128(blank16(p + 32), blank16(p + 48)));
        if (_mm_movemask_epi8(all) != 0xFFFF) break;
        n -= 64;
    }
#endif
    while (n >= 32) {
        uint64_t words[4];
        std::memcpy(words, text + n - 32, 32);
        if (((words[0] ^ kBlanks) | (words[1] ^ kBlanks) | (words[2] ^ kBlanks) |
             (words[3] ^ kBlanks)) != 0)
            break;
        n -= 32;
    }
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, text + n - 8, 8);
        if (word != kBlanks) break;
        n -= 8;
    }
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

void IFC_GetString(int32_t &unread, const char *&cursor, int width, char *target) {
    int32_t n = Available(unread, width);
    if (n > 0) std::memcpy(target, cursor, static_cast<size_t>(n));
    // Trailing blanks go: the terminator takes the first of them, the rest of the field stays
    // as read (flag fields are looked at by position).
    target[IFC_TrimmedLength(cursor, n)] = '\0';
    cursor += n;
    unread -= n;
}

void IFC_GetUtfString(int32_t &unread, const char *&cursor, int width, char *target) {
    IFC_GetString(unread, cursor, width, target);
    size_t length = std::strlen(target);
    if (length == 0 || PlainAscii(target, length)) return; // ASCII is the same in both
    char *copy = static_cast<char *>(MEM_Alloc(length + 1));
    if (copy == nullptr) return; // no working copy: the text stays as read
    std::memcpy(copy, target, length + 1);
    // Latin-1 is never longer than its UTF-8 form, so the field's room is enough.
    UTF_StrToIso(copy, static_cast<int>(length), target, length + 1);
    MEM_Free(copy);
}

void IFC_GetInt(int32_t &unread, const char *&cursor, int width, int32_t &target) {
    target = GetNumber(unread, cursor, width);
}

void IFC_GetLong(int32_t &unread, const char *&cursor, int width, int32_t &target) {
    target = GetNumber(unread, cursor, width);
}

void IFC_GetShort(int32_t &unread, const char *&cursor, int width, int16_t &target) {
    target = static_cast<int16_t>(GetNumber(unread, cursor, width));
}

void IFC_GetSkip(int32_t &unread, const char *&cursor, int count) {
    int32_t n = Available(unread, count);
    cursor += n;
    unread -= n;
}

void IFC_GetBuff(int32_t &unread, const char *&cursor, int width, char **buffer) {
    if (width < 0) width = 0;
    char *block = static_cast<char *>(MEM_Alloc(static_cast<size_t>(width) + 1));
    *buffer = block;
    if (block == nullptr) return;
    int32_t n = Available(unread, width);
    int32_t i = 0;
    while (i < n && cursor[i] != '\0') {
        block[i] = cursor[i];
        ++i;
    }
    block[i] = '\0';
    cursor += n;
    unread -= n;
}

// ---- Writers ----

void IFC_BindWindow(IfcWindow *window) { writeWindow = window != nullptr ? window : &ownWindow; }

IfcWindow IFC_OpenWindow(char *start, int32_t capacity) {
    IfcWindow previous = *writeWindow;
    writeWindow->start = start;
    writeWindow->end = start + (capacity > 0 ? capacity : 0);
    writeWindow->open = true;
    writeWindow->overrun = false;
    return previous;
}

bool IFC_CloseWindow(IfcWindow previous) {
    bool overrun = writeWindow->overrun;
    *writeWindow = previous;
    return overrun;
}

bool IFC_Room(const char *cursor, int64_t n) {
    if (!writeWindow->open) return true;
    auto at = reinterpret_cast<uintptr_t>(cursor);
    auto start = reinterpret_cast<uintptr_t>(writeWindow->start);
    auto end = reinterpret_cast<uintptr_t>(writeWindow->end);
    if (at < start || at > end) return true; // another target
    if (!writeWindow->overrun && n >= 0 && static_cast<uint64_t>(n) <= end - at) return true;
    writeWindow->overrun = true;
    return false;
}

void IFC_PutString(int32_t &written, char *&cursor, int width, const char *text) {
    if (width <= 0) return;
    if (!IFC_Room(cursor, width)) return;
    size_t length = text == nullptr ? 0 : std::strlen(text);
    size_t copy = length < static_cast<size_t>(width) ? length : static_cast<size_t>(width);
    if (copy > 0) std::memcpy(cursor, text, copy);
    std::memset(cursor + copy, ' ', static_cast<size_t>(width) - copy);
    cursor += width;
    written += width;
}

void IFC_PutUtfString(int32_t &written, char *&cursor, int width, const char *text) {
    char *utf = (text != nullptr && text[0] != '\0') ? ISO_StrDupUtf(text) : nullptr;
    IFC_PutString(written, cursor, width, utf != nullptr ? utf : text);
    MEM_Free(utf);
}

int IFC_PutInt(int32_t &written, char *&cursor, int width, int32_t value) {
    return PutNumber(written, cursor, width, value);
}

int IFC_PutLong(int32_t &written, char *&cursor, int width, int32_t value) {
    return PutNumber(written, cursor, width, value);
}

int IFC_PutShort(int32_t &written, char *&cursor, int width, int16_t value) {
    return PutNumber(written, cursor, width, value);
}

void IFC_PutFill(int32_t &written, char *&cursor, int count, char byte) {
    if (count <= 0) return;
    if (!IFC_Room(cursor, count)) return;
    std::memset(cursor, static_cast<unsigned char>(byte), static_cast<size_t>(count));
    cursor += count;
    written += count;
}

void IFC_PutBuff(int32_t &written, char *&cursor, int width, const char *bytes) {
    if (bytes == nullptr || width <= 0) return;
    if (!IFC_Room(cursor, width)) return;
    int i = 0;
    while (i < width && bytes[i] != '\0') {
        cursor[i] = bytes[i];
        ++i;
    }
    std::memset(cursor + i, 0, static_cast<size_t>(width - i));
    cursor += width;
    written += width;
}
