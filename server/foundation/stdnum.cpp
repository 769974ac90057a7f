// ISBN, ISSN and ISMN validation with the hyphenation rule of the German-language ISBN group.
#include "server/foundation/stdnum.h"

#include <cstring>
#include <string>

namespace {

// Checks ISBN, ISSN and ISMN texts and turns an ISBN-13 into its 10-digit form. UTI_ISN cuts the
// text to its length, then sends an ISBN with exactly 13 digits to Isbn13 and everything else to
// ShortNumber; both consult GermanHyphens for the publisher ranges of group 3. UTI_ISN13to10
// stands apart and shares only IsDigit with them.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Publisher number ranges of ISBN group 3, by number of digits.
struct Range {
    int digits;
    long low, high;
};
constexpr Range kGroup3[] = {
    {2, 0, 2},
    {2, 4, 19},
    {3, 30, 33},
    {3, 200, 699},
    {4, 340, 369},
    {4, 7000, 8499},
    {5, 3700, 3999},
    {5, 85000, 89999},
    {5, 95400, 96999},
    {5, 99000, 99999},
    {6, 900000, 949999},
    {7, 9500000, 9539999},
    {7, 9700000, 9899999},
};

// 0 when the text (starting with the group digit) is hyphenated as group 3 prescribes or
// belongs to another group, 1 when it is not.
int GermanHyphens(const std::string &t) {
    if (t.empty() || t[0] != '3') return 0;
    if (t.size() < 4 || t[1] != '-' || t[2] == '-' || t[3] == '-') return 1;
    size_t end = 2;
    while (end < t.size() && IsDigit(t[end]))
        ++end;
    int digits = static_cast<int>(end - 2);
    // The limit of seven digits also keeps std::stol within range. The digit count must match as
    // well as the value: 3-16- fits the two-digit range 4 to 19, while 3-20- fits none and gives
    // 1.
    if (digits < 2 || digits > 7 || end >= t.size() || t[end] != '-') return 1;
    long value = std::stol(t.substr(2, static_cast<size_t>(digits)));
    for (const Range &r : kGroup3)
        if (r.digits == digits && value >= r.low && value <= r.high) return 0;
    return 1;
}

// The text as far as len and its first zero byte.
std::string Text(const char *text, int len) {
    if (text == nullptr || len <= 0) return std::string();
    return std::string(text, strnlen(text, static_cast<size_t>(len)));
}

int Isbn13(const std::string &t) {
    int digits[13];
    int n = 0;
    int separators = 0;
    for (char c : t) {
        if (c == '-' || c == ' ') {
            ++separators;
        } else if (IsDigit(c)) {
            // Digits past the thirteenth are dropped to stay inside the array; UTI_ISN calls this
            // only with exactly 13.
            if (n < 13) digits[n++] = c - '0';
        } else {
            return ISN_MALFORMED;
        }
    }
    if (n < 13 || (separators != 0 && separators != 4)) return ISN_MALFORMED;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits[i] * (i % 2 == 0 ? 1 : 3);
    // For 978-3-16-148410-0 the weighted sum is 100, so the check digit is 0; the outer % 10 turns
    // a 10 into 0.
    if ((10 - sum % 10) % 10 != digits[12]) return ISN_BAD_CHECK;
    // The group starts after the three prefix digits and the separator that follows them.
    size_t group = 3;
    if (group < t.size() && (t[group] == '-' || t[group] == ' ')) ++group;
    // The result 1 of GermanHyphens equals ISN_BAD_HYPHENS, so it is returned as the finding. A
    // group 3 number written without hyphens gets it too.
    return GermanHyphens(t.substr(group));
}

int ShortNumber(const std::string &all, int type) {
    const int positions = type == ISN_ISSN ? 8 : 10;
    // Room for the digits and their prescribed hyphens, one in an ISSN and three otherwise;
    // characters behind that are not looked at.
    const std::string t = all.substr(0, type == ISN_ISSN ? 9 : 13);
    int value[10];
    int filled = 0;
    int hyphens = 0;
    int blanks = 0;
    bool badHyphens = false;
    for (char c : t) {
        if (IsDigit(c)) {
            if (filled == positions) return ISN_MALFORMED;
            value[filled++] = c - '0';
        } else if ((c == 'X' || c == 'x') && type != ISN_ISMN && filled == positions - 1) {
            // X stands for 10 and is accepted only as the last character of the number.
            value[filled++] = 10;
        } else if ((c == 'M' || c == 'm') && type == ISN_ISMN && filled == 0) {
            // The leading M counts as 3 and fills the first position, so an ISMN also has ten
            // values.
            value[filled++] = 3;
        } else if (c == '-') {
            ++hyphens;
            if (filled == 0) badHyphens = true;
        } else if (c == ' ') {
            ++blanks;
            badHyphens = true;
        } else {
            return ISN_MALFORMED;
        }
    }
    if (filled < positions || blanks > 3) return ISN_MALFORMED;
    int sum = 0;
    bool badCheck = false;
    if (type == ISN_ISBN) {
        if (hyphens != 3) badHyphens = true;
        for (int i = 0; i < 10; ++i)
            sum += value[i] * (10 - i);
        // The check character has weight 1, so a good number sums to a multiple of 11:
        // 3-16-148410-X gives 187 = 17 * 11.
        badCheck = sum % 11 != 0;
        if (!badHyphens && GermanHyphens(t) != 0) badHyphens = true;
    } else if (type == ISN_ISSN) {
        if (hyphens != 1 || t.size() < 5 || t[4] != '-') badHyphens = true;
        for (int i = 0; i < 8; ++i)
            sum += value[i] * (8 - i);
        badCheck = sum % 11 != 0;
    } else {
        if (hyphens != 3 || t.size() < 2 || t[1] != '-') badHyphens = true;
        for (int i = 0; i < 10; ++i)
            sum += value[i] * (i % 2 == 0 ? 3 : 1);
        badCheck = sum % 10 != 0;
    }
    return (badHyphens ? ISN_BAD_HYPHENS : 0) + (badCheck ? ISN_BAD_CHECK : 0);
}

} // namespace

int UTI_ISN(const char *text, int len, int type) {
    if (type != ISN_ISBN && type != ISN_ISSN && type != ISN_ISMN) return 0;
    std::string t = Text(text, len);
    if (type == ISN_ISBN) {
        int digits = 0;
        for (char c : t)
            digits += IsDigit(c) ? 1 : 0;
        if (digits == 13) return Isbn13(t);
    }
    return ShortNumber(t, type);
}

const char *UTI_ISN13to10(const char *text) {
    static char result[11];
    if (text == nullptr) return nullptr;
    char digits[13];
    int n = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '-') continue;
        if (!IsDigit(*p) || n == 13) return nullptr;
        digits[n++] = *p;
    }
    // Only the prefix 978 has a 10-digit form.
    if (n != 13 || memcmp(digits, "978", 3) != 0) return nullptr;
    // The ISBN-13 check digit is neither verified nor carried over, as the short form weighs its
    // digits differently. 9783161484100 gives the sum 177, remainder 1, so c is 10 and the result
    // 316148410X.
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        result[i] = digits[3 + i];
        sum += (digits[3 + i] - '0') * (10 - i);
    }
    int c = (11 - sum % 11) % 11;
    result[9] = c == 10 ? 'X' : static_cast<char>('0' + c);
    result[10] = '\0';
    return result;
}
