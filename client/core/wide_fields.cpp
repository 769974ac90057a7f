// UTF-16 field and text helpers (rules in wide_fields.h).
#include "client/core/wide_fields.h"

#include <cstdlib>
#include <cstring>

namespace {

// Counts UTF-16 units, so a surrogate pair counts as two. The text must be non-null and
// terminated.
size_t UnitLength(const char16_t *text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

} // namespace

int IsWideDigit(char16_t unit) { return unit >= u'0' && unit <= u'9' ? 1 : 0; }

int IsWideSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\v' ||
                   unit == u'\f'
               ? 1
               : 0;
}

void WideTrimRight(char16_t *text) {
    if (text == nullptr) return;
    size_t n = UnitLength(text);
    while (n > 0 && IsWideSpace(text[n - 1])) --n;
    text[n] = 0;
}

// The out buffer needs room for n + 1 units. A null field or negative n gives an empty string, and
// a zero unit inside the field ends the text there. Field "AB  " with n = 4 gives "AB".
void WideFieldToString(char16_t *out, const char16_t *field, int n) {
    if (out == nullptr) return;
    int count = field == nullptr || n < 0 ? 0 : n;
    if (count > 0) std::memcpy(out, field, static_cast<size_t>(count) * sizeof(char16_t));
    out[count] = 0;
    WideTrimRight(out);
}

// Fills exactly n units and adds no terminator. With n = 4, "ABCDE" is cut to "ABCD" and "AB"
// becomes "AB  ".
void WideStringToFieldN(char16_t *field, const char16_t *text, int n, int textLength) {
    if (field == nullptr || n <= 0) return;
    int copy = text == nullptr || textLength < 0 ? 0 : (textLength < n ? textLength : n);
    for (int i = 0; i < n; ++i) field[i] = i < copy ? text[i] : u' ';
}

void WideStringToField(char16_t *field, const char16_t *text, int n) {
    WideStringToFieldN(field, text, n, text == nullptr ? 0 : static_cast<int>(UnitLength(text)));
}

// Reads at most 99 units, keeping the low byte of each. atoi skips leading spaces and stops at the
// first other character, so " 12 A" gives 12 and blank text gives 0.
int WideToInt(const char16_t *text) {
    if (text == nullptr) return 0;
    char digits[100];
    int i = 0;
    for (; i < 99 && text[i] != 0; ++i) digits[i] = static_cast<char>(text[i] & 0xFF);
    digits[i] = '\0';
    return std::atoi(digits);
}

// Trims only spaces and tabs, while WideFieldToString also trims line breaks. The out buffer needs
// n + 1 bytes.
void WideFieldToAnsi(char *out, const char16_t *field, int n) {
    if (out == nullptr) return;
    int count = field == nullptr || n < 0 ? 0 : n;
    NarrowChars(out, field, count);
    while (count > 0 && (out[count - 1] == ' ' || out[count - 1] == '\t')) --count;
    out[count] = '\0';
}

void DeleteWideChars(char16_t *text, int position, int count) {
    if (text == nullptr || position < 0 || count <= 0) return;
    size_t length = UnitLength(text);
    if (static_cast<size_t>(position) >= length) return;
    size_t remove = static_cast<size_t>(count) < length - position ? static_cast<size_t>(count)
                                                                   : length - position;
    // The extra unit carries the terminator along. Deleting 3 at position 2 of "ABCDEF" moves "F"
    // and the zero, leaving "ABF".
    std::memmove(text + position, text + position + remove,
                 (length - position - remove + 1) * sizeof(char16_t));
}

// The field keeps its length and has no terminator: the same deletion in a field of 6 gives "ABF"
// and three spaces.
void DeleteWideCharsInField(char16_t *text, int position, int count, int fieldLength) {
    if (text == nullptr || position < 0 || position >= fieldLength || count <= 0) return;
    int remove = count < fieldLength - position ? count : fieldLength - position;
    std::memmove(text + position, text + position + remove,
                 static_cast<size_t>(fieldLength - position - remove) * sizeof(char16_t));
    WideFill(text + fieldLength - remove, u' ', remove);
}

// A null pointer or a count of zero or less is blank.
int IsWideBlankN(const char16_t *units, int n) {
    for (int i = 0; units != nullptr && i < n; ++i)
        if (!IsWideSpace(units[i])) return 0;
    return 1;
}

int IsWideBlank(const char16_t *text) {
    return text == nullptr ? 1 : IsWideBlankN(text, static_cast<int>(UnitLength(text)));
}

// Adds no terminator; NarrowString does that itself.
void NarrowChars(char *out, const char16_t *units, int n) {
    for (int i = 0; units != nullptr && i < n; ++i) out[i] = static_cast<char>(units[i] & 0xFF);
}

// Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
// 0x00E9, not 0xFFE9.
void WidenChars(char16_t *out, const char *bytes, int n) {
    for (int i = 0; bytes != nullptr && i < n; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
}

void NarrowString(char *out, const char16_t *text) {
    size_t n = text == nullptr ? 0 : UnitLength(text);
    NarrowChars(out, text, static_cast<int>(n));
    out[n] = '\0';
}

// The out buffer needs one unit more than the input has bytes; null gives an empty string.
void WidenString(char16_t *out, const char *bytes) {
    size_t n = bytes == nullptr ? 0 : std::strlen(bytes);
    WidenChars(out, bytes, static_cast<int>(n));
    out[n] = 0;
}

void WideFill(char16_t *units, char16_t value, int n) {
    for (int i = 0; units != nullptr && i < n; ++i) units[i] = value;
}
