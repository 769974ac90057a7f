// String toolbox for terminated single-byte texts, and the UTF-8 tail cut.
#include "server/foundation/str.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Only the space counts as blank in the code that uses this constant; tabs and line ends are
// ordinary characters there.
constexpr char blank = ' ';

// Folds A to Z only and leaves bytes from 0x80 up unchanged, so UTF-8 sequences survive and the
// locale plays no part. The unsigned result makes those bytes sort above ASCII in the comparisons.
unsigned char lower(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

unsigned char upper(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}

// Continuation bytes have the form 10xxxxxx, so the top two bits tell them from ASCII and from
// lead bytes.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of the UTF-8 sequence that lead byte c begins (c from 0xC0 up).
size_t sequenceLength(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u & 0x20) == 0) return 2;
    if ((u & 0x10) == 0) return 3;
    return 4;
}

} // namespace

// ---- Comparison and case ----

int STR_CmpNoCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        int d = lower(*a) - lower(*b);
        // When d is 0 and a has ended, b has ended too, so this one test stops both strings before
        // either is read past its terminator.
        if (d != 0 || *a == '\0') return d;
    }
}

int STR_nCmpNoCase(const char *a, const char *b, size_t n) {
    for (; n > 0; --n, ++a, ++b) {
        int d = lower(*a) - lower(*b);
        if (d != 0 || *a == '\0') return d;
    }
    return 0;
}

// Tells equal (0) from different (1) and gives no ordering. "ab  " equals "ab", but " " differs
// from "" because the first character is never stripped.
int STR_CmpNoBlancs(const char *a, const char *b) {
    // Trailing blanks do not count, but a first character always does.
    size_t la = std::strlen(a), lb = std::strlen(b);
    while (la > 1 && a[la - 1] == blank)
        --la;
    while (lb > 1 && b[lb - 1] == blank)
        --lb;
    return (la == lb && std::memcmp(a, b, la) == 0) ? 0 : 1;
}

char *STR_ToLower(char *string) {
    for (char *p = string; *p != '\0'; ++p)
        *p = static_cast<char>(lower(*p));
    return string;
}

char *STR_ToUpper(char *string) {
    for (char *p = string; *p != '\0'; ++p)
        *p = static_cast<char>(upper(*p));
    return string;
}

int STR_Uniq(const char *string, char c) {
    return STR_nUniq(string, c, SIZE_MAX);
}

// Returns 0 while each character examined equals c, and 1 at the first that differs. An empty
// string gives 0.
int STR_nUniq(const char *string, char c, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char u = static_cast<unsigned char>(string[i]);
        // A control byte ends the text just as the terminator does. STR_nUniq depends on this stop
        // when STR_Uniq passes SIZE_MAX as the limit.
        if (u < 32) break;
        if (string[i] != c) return 1;
    }
    return 0;
}

// ---- Blanks and characters ----

size_t STR_ElimBlanc(char *string, const char *mode) {
    size_t length = STR_nElimBlanc(string, std::strlen(string), mode);
    string[length] = '\0';
    return length;
}

// The letters in mode choose the steps: L strips leading blanks, D reduces each run to one blank,
// T strips trailing blanks. They run in that order whatever their order in mode. "  a  b  " with
// "LDT" becomes "a  b  ", then "a b ", then "a b", and 3 is returned. No terminator is read or
// written, so the caller must use the returned length.
size_t STR_nElimBlanc(char *bytes, size_t length, const char *mode) {
    if (mode == nullptr) return length;
    if (std::strchr(mode, 'L') != nullptr && length > 0 && bytes[0] == blank) {
        size_t first = 0;
        while (first < length && bytes[first] == blank)
            ++first;
        std::memmove(bytes, bytes + first, length - first);
        length -= first;
    }
    if (std::strchr(mode, 'D') != nullptr) {
        size_t out = 0;
        for (size_t in = 0; in < length; ++in) {
            // Looks at the last byte kept, so the first blank of a run stays and the later ones
            // are dropped. Since out never passes in, the work can be done in place.
            if (bytes[in] == blank && out > 0 && bytes[out - 1] == blank) continue;
            bytes[out++] = bytes[in];
        }
        length = out;
    }
    if (std::strchr(mode, 'T') != nullptr) {
        while (length > 0 && bytes[length - 1] == blank)
            --length;
    }
    return length;
}

char *STR_ElimChar(char *string, char c) {
    if (c == '\0') return string;
    char *out = string;
    for (const char *in = string; *in != '\0'; ++in)
        if (*in != c) *out++ = *in;
    *out = '\0';
    return string;
}

char *STR_Delete(char *position, size_t n) {
    size_t left = std::strlen(position);
    if (n > left) n = left;
    // The extra byte moves the terminator along. Deleting 2 from "abcdef" moves 5 bytes: "cdef"
    // and its end.
    std::memmove(position, position + n, left - n + 1);
    return position;
}

// ---- Search, copy and edit ----

const char *STR_Find(const char *string, const char *pattern) {
    // An empty pattern counts as not found, whereas strstr would report a match at the start.
    // STR_Left and STR_Right therefore copy the whole source when the separator is empty.
    if (string == nullptr || pattern == nullptr || *pattern == '\0') return nullptr;
    return std::strstr(string, pattern);
}

char *STR_Find(char *string, const char *pattern) {
    // The cast to const selects the other overload; without it this function would call itself
    // forever. Dropping const again is allowed because the result points into the caller's
    // writable string.
    return const_cast<char *>(STR_Find(static_cast<const char *>(string), pattern));
}

const char *STR_FindNoCase(const char *string, const char *pattern) {
    if (string == nullptr || pattern == nullptr || *string == '\0') return nullptr;
    size_t n = std::strlen(pattern);
    for (const char *p = string; *p != '\0'; ++p)
        if (STR_nCmpNoCase(p, pattern, n) == 0) return p;
    return nullptr;
}

char *STR_FindNoCase(char *string, const char *pattern) {
    return const_cast<char *>(STR_FindNoCase(static_cast<const char *>(string), pattern));
}

// Copies the text before the first separator and returns the separator's place in source, or
// copies everything and returns null when there is none.
const char *STR_Left(const char *source, const char *separator, char *destination, size_t size) {
    const char *at = separator != nullptr ? STR_Find(source, separator) : nullptr;
    if (at == nullptr) {
        STR_nCopy(destination, source, size);
        return nullptr;
    }
    // STR_nCopy takes a size that includes the terminator, hence the 1. For "key=value" and "=",
    // at is 3 characters in, part is 4 and "key" is copied.
    size_t part = static_cast<size_t>(at - source) + 1;
    STR_nCopy(destination, source, part < size ? part : size);
    return at;
}

const char *STR_Right(const char *source, const char *separator, char *destination, size_t size) {
    const char *at = separator != nullptr ? STR_Find(source, separator) : nullptr;
    if (at == nullptr) {
        STR_nCopy(destination, source, size);
        return nullptr;
    }
    STR_nCopy(destination, at + std::strlen(separator), size);
    return at;
}

// Replaces the first occurrence only. maxLength counts characters without the terminator, so the
// buffer needs one byte more.
int STR_Replace(char *string, const char *oldText, const char *newText, size_t maxLength) {
    if (string == nullptr || oldText == nullptr || *oldText == '\0') return 0;
    char *at = std::strstr(string, oldText);
    if (at == nullptr) return 0;
    size_t oldLength = std::strlen(oldText);
    size_t rest = std::strlen(string) - oldLength; // the string without the occurrence
    size_t take = newText != nullptr ? std::strlen(newText) : 0;
    // Shortens the new text, not the rest of the string. Replacing "X" in "abcXdef" by "1234" with
    // maxLength 8 gives rest 6 and take 2, so the result is "abc12def".
    while (take > 0 && rest + take > maxLength)
        --take;
    char *tail = at + oldLength;
    // The tail has to move before the new text is written, since a longer replacement would
    // otherwise overwrite it.
    std::memmove(at + take, tail, std::strlen(tail) + 1);
    if (take > 0) std::memcpy(at, newText, take);
    return 0;
}

int STR_Insert(char *string, const char *text, char *position, size_t bufferSize) {
    return STR_nInsert(string, text, position, bufferSize, text != nullptr ? std::strlen(text) : 0);
}

// Returns 1 when characters were dropped to make the insertion fit. Exactly n bytes are read from
// text without looking for a terminator, and text must not lie inside string, because the tail is
// shifted before text is copied.
int STR_nInsert(char *string, const char *text, char *position, size_t bufferSize, size_t n) {
    if (bufferSize == 0) return n > 0 ? 1 : 0;
    size_t length = std::strlen(string);
    size_t at = static_cast<size_t>(position - string);
    // A position behind the terminator turns the insertion into an append.
    if (at > length) at = length;
    size_t room = bufferSize - 1; // characters the buffer holds
    if (length > room) {          // the string already overflows: keep what fits
        length = room;
        string[length] = '\0';
        if (at > length) at = length;
    }
    bool lost = false;
    size_t tail = length - at;
    size_t insert = n;
    // What does not fit goes first from the end of the string, then from the inserted text.
    if (length + insert > room) {
        lost = true;
        // With "abcdef", "XY" at offset 1 and bufferSize 8, room is 7 and excess is 1. The tail
        // shrinks from 5 to 4 and the result is "aXYbcde".
        size_t excess = length + insert - room;
        size_t fromTail = excess < tail ? excess : tail;
        tail -= fromTail;
        // Cannot wrap below zero: at is no larger than room, so once the tail is gone the
        // insertion can still keep room - at characters.
        insert -= excess - fromTail;
    }
    std::memmove(string + at + insert, string + at, tail);
    if (insert > 0) std::memcpy(string + at, text, insert);
    string[at + insert + tail] = '\0';
    return lost ? 1 : 0;
}

// size includes the terminator, and a null source gives an empty string. The two buffers must not
// overlap. At most size bytes of source are read, so a longer source needs no terminator within
// reach.
char *STR_nCopy(char *destination, const char *source, size_t size) {
    if (destination == nullptr) return nullptr;
    if (size == 0) return destination;
    if (source == nullptr) {
        destination[0] = '\0';
        return destination;
    }
    size_t length = 0;
    while (length < size - 1 && source[length] != '\0')
        ++length;
    // Only a copy that split a multi-byte sequence of the source loses that sequence's start,
    // so Latin-1 text is never shortened by a copy that cut nothing.
    if (length > 0 && source[length] != '\0' && isContinuation(source[length])) {
        // Walks back to the byte that began the split character. For "a" followed by C3 A9 and
        // size 3, the copy would end after C3; lead is 1, one byte of two is present, and only "a"
        // is kept.
        size_t lead = length - 1;
        while (lead > 0 && isContinuation(source[lead]))
            --lead;
        if (static_cast<unsigned char>(source[lead]) >= 0xC0 &&
            length - lead < sequenceLength(source[lead]))
            length = lead;
    }
    std::memcpy(destination, source, length);
    destination[length] = '\0';
    return destination;
}

namespace {

// Decimal value of the first n characters, saturated at the bounds of the result type.
long long parseNumber(const char *text, int n, long long low, long long high) {
    if (text == nullptr || n <= 0) return 0;
    // Leading blanks and the sign use up this allowance as well as the digits.
    if (n > 29) n = 29;
    int i = 0;
    while (i < n && text[i] == blank)
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (negative) {
            // Negative numbers are built downwards, so the lowest value is reached without first
            // forming its positive counterpart, which would not fit. The division tests for
            // overflow before the multiplication: with the int bounds, -214748364 followed by 8 is
            // accepted, while a following 9 gives low.
            value = value < (low + digit) / 10 ? low : value * 10 - digit;
        } else {
            value = value > (high - digit) / 10 ? high : value * 10 + digit;
        }
    }
    return value;
}

} // namespace

void STR_CopyText(char *target, size_t size, const char *text) {
    std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

void STR_CopyText(char *target, size_t size, const std::string &text) {
    std::snprintf(target, size, "%s", text.c_str());
}

// Accepts exactly width digits, with no sign or blanks, and returns -1 otherwise. "0427" with
// width 4 gives 427. The width must stay within the digits a long can hold.
long STR_Digits(const char *text, size_t width, int64_t available) {
    if (available < static_cast<int64_t>(width)) return -1;
    long value = 0;
    for (size_t i = 0; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

uint16_t STR_DigitRun(const char *&p) {
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        // Accumulation stops once the value passes 65535, which keeps it far inside 32 bits, yet p
        // still moves over the whole run. "70000x" yields 65535 and leaves p at the x.
        if (value <= 65535) value = value * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    return static_cast<uint16_t>(value > 65535 ? 65535 : value);
}

int STR_Int(const char *text, int n) {
    return static_cast<int>(parseNumber(text, n, INT_MIN, INT_MAX));
}

long STR_Long(const char *text, int n) {
    return static_cast<long>(parseNumber(text, n, LONG_MIN, LONG_MAX));
}

// Matches the whole string against a pattern in which '?' stands for one character, '*' for a run
// and '\\' makes the next character literal. Returns 1 or 0, or -1 when more stars are pending
// than the stack holds. For "abcbd" and "a*bd" the star first finds the b at 1, fails on c against
// d, then resumes at 2, finds the b at 3 and succeeds.
int STR_Match(const char *string, const char *pattern) {
    if (string == nullptr || pattern == nullptr) return 0;
    if (*string == '\0') return (*pattern == '\0' || *pattern == '*') ? 1 : 0;

    struct Star {
        size_t pattern; // place of the '*' in the pattern
        size_t string;  // string position where its next character last matched
    };
    constexpr int maxStars = 29;
    Star stack[maxStars];
    int depth = 0;

    size_t s = 0, p = 0;
    size_t length = std::strlen(string);
    bool resumed = false; // the star at p is being retried from the newest stack entry

    // Resumes from the newest star that can still move one character further on.
    auto backtrack = [&]() {
        // A star on the stack has a pattern character behind it that needs at least one string
        // character, so an entry with no later position left is discarded.
        while (depth > 0 && stack[depth - 1].string + 1 >= length)
            --depth;
        if (depth == 0) return false;
        p = stack[depth - 1].pattern;
        s = stack[depth - 1].string + 1;
        resumed = true;
        return true;
    };

    while (s < length) {
        bool match = true;
        char c = pattern[p];
        if (c == '\0') {
            match = false;
        } else if (c == '?') {
            ++p;
            ++s;
        } else if (c == '\\') {
            if (pattern[p + 1] == string[s] && pattern[p + 1] != '\0') {
                p += 2;
                ++s;
            } else {
                match = false;
            }
        } else if (c == '*') {
            // A resumed star already owns the top stack entry; pushing it again would use up the
            // stack with duplicates.
            if (!resumed) {
                if (depth == maxStars) return -1;
                stack[depth++] = Star{p, s};
            }
            resumed = false;
            size_t star = p;
            while (pattern[p] == '*' || pattern[p] == '?')
                ++p;
            // Nothing behind the star is left to match, so it takes the rest of the string.
            if (pattern[p] == '\0') return 1;
            const char *found = std::strchr(string + s, pattern[p]);
            if (found == nullptr) {
                --depth; // no later try of this star can find it either
                match = false;
            } else {
                s = static_cast<size_t>(found - string) + 1;
                ++p;
                // Records where the character was found, so that a retry begins one position
                // later.
                stack[depth - 1] = Star{star, s - 1};
            }
        } else if (c == string[s]) {
            ++p;
            ++s;
        } else {
            match = false;
        }

        if (!match && !backtrack()) return 0;
        if (s >= length) {
            // A star left in the pattern matches the empty rest of the string ('?' directly
            // behind a star is skipped as everywhere).
            if (pattern[p] == '*')
                while (pattern[p] == '*' || pattern[p] == '?')
                    ++p;
            if (pattern[p] == '\0') return 1;
            // The string is used up but the pattern is not, so an earlier star may have matched
            // too soon and is moved on.
            if (!backtrack()) return 0;
        }
    }
    return 0; // not reached: the loop ends only through the returns above
}

// ---- UTF-8 cut ----

size_t UTF_CutBuf(const char *bytes, size_t length) {
    if (length == 0 || static_cast<unsigned char>(bytes[length - 1]) < 0x80) return length;
    size_t lead = length - 1;
    while (lead > 0 && isContinuation(bytes[lead]))
        --lead;
    if (static_cast<unsigned char>(bytes[lead]) < 0xC0) return length; // no lead byte found
    return (length - lead != sequenceLength(bytes[lead])) ? lead : length;
}

size_t UTF_CutString(char *text) {
    size_t length = UTF_CutBuf(text, std::strlen(text));
    text[length] = '\0';
    return length;
}

std::string STR_TrimEnd(std::string text) {
    // For an empty or all-blank text the search returns npos, and adding 1 wraps it to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string STR_TrimEnd(const char *text) { return STR_TrimEnd(std::string(text != nullptr ? text : "")); }

std::string STR_Trim(const std::string &text) { return STR_TrimAny(text, " "); }

std::string STR_TrimAny(const std::string &text, const char *set) {
    size_t first = text.find_first_not_of(set);
    if (first == std::string::npos) return std::string();
    // Once a first character outside set exists, a last one does too, so npos cannot occur here.
    // "--a-b--" with "-" gives first 2 and last 4, hence the three characters "a-b".
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

std::string STR_Trim(const char *text) { return STR_Trim(std::string(text != nullptr ? text : "")); }
