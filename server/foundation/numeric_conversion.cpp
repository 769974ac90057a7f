// Numeric conversions (see numeric_conversion.h).
#include "server/foundation/numeric_conversion.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "server/foundation/mem.h"

namespace {

// Shared by callers of CON_IntToString: a second call changes the text behind a pointer kept from
// the first. The longest int, "-2147483648", needs 12 bytes with its terminator.
char g_intText[16];

constexpr int kMaxDecimals = 30;
constexpr int kNumToDobMax = 15;
constexpr int kIfcWidth = 14;

// Reads a decimal number as the C library's atof does, but independent of the locale.
double readNumber(const char *text, size_t n) {
    // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped
    // over first.
    size_t i = 0;
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < n && text[i] == '+') ++i;
    double value = 0.0;
    auto result = std::from_chars(text + i, text + n, value);
    // Characters after the number are ignored, so "12abc" gives 12. A value out of range for a
    // double gives 0.0, as does a text without a number.
    return result.ec == std::errc() ? value : 0.0;
}

// Fixed-point text right-aligned in fieldWidth, with the given decimal point character.
void fixedText(double value, char *out, int fieldWidth, int decimals, char point) {
    if (decimals < 0) decimals = 6; // as printf treats a negative precision
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    // The largest double has 309 integer digits; with sign, point and 30 decimals that makes 341
    // characters, so the cap on decimals is what keeps the conversion within this buffer.
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits - 1, value, std::chars_format::fixed,
                                decimals);
    size_t n = result.ec == std::errc() ? static_cast<size_t>(result.ptr - digits) : 0;
    digits[n] = '\0';
    char *dot = strchr(digits, '.');
    if (dot != nullptr) *dot = point;
    // A text wider than the field is not cut but written in full, so out must hold the longer of
    // the two plus the terminator.
    size_t pad = fieldWidth > 0 && static_cast<size_t>(fieldWidth) > n ? fieldWidth - n : 0;
    memset(out, ' ', pad);
    memcpy(out + pad, digits, n + 1);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

} // namespace

void CON_NumToDob(const char *text, int length, double *value) {
    char copy[kNumToDobMax + 1];
    // strnlen stops at the limit, so text needs no terminator when length is exact.
    size_t n = length > 0 ? strnlen(text, length < kNumToDobMax ? length : kNumToDobMax) : 0;
    memcpy(copy, text, n);
    copy[n] = '\0';
    char *comma = strchr(copy, ',');
    if (comma != nullptr) *comma = '.';
    *value = readNumber(copy, n);
}

void CON_DobToNum(double value, char *text, int width, int decimals) {
    // The decimals are taken off the width, and the comma counts within the field: 1234.5 with
    // width 14 and 2 decimals fills 12 characters, five blanks and "1234,50".
    fixedText(value, text, width - decimals, decimals, ',');
}

void CON_DobToExt(double value, char *text, int width, int decimals) {
    fixedText(value, text, width - decimals, decimals, '.');
}

void CON_DobToIfc(double value, char *text, size_t size, int width, int decimals) {
    if (text == nullptr || size == 0) return;
    // The sign is lost here; a caller that needs it must carry it separately. 12.34 with 2
    // decimals and width 14 becomes "00000000001234".
    double scaled = std::fabs(value);
    for (int i = 0; i < decimals; ++i)
        scaled *= 10;
    snprintf(text, size, "%0*.f", width, scaled);
}

void CON_IfcToDob(const char *text, double *value, int decimals) {
    double v = readNumber(text, strlen(text));
    for (int i = 0; i < decimals; ++i)
        v /= 10;
    *value = std::fabs(v);
}

void CON_DobRound(double *value) {
    // As large as the digit buffer in fixedText, since a huge value overruns the 12-character
    // field.
    char text[400];
    CON_DobToNum(*value, text, 14, 2);
    CON_NumToDob(text, static_cast<int>(strlen(text)), value);
}

int CON_DobCompare(double a, double b) {
    auto cents = [](double v) {
        // Half a cent is added to the absolute value before the cast truncates, so both signs
        // round alike: 1.004 gives 100 and equals 1.00, while -1.006 gives -101.
        long long c = static_cast<long long>((std::fabs(v) + 0.005) * 100);
        return v < 0 ? -c : c;
    };
    long long ca = cents(a);
    long long cb = cents(b);
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

void CON_NumToIfc(const char *text, int length, char *out) {
    char digits[kNumToDobMax + 1];
    size_t n = length > 0 ? strnlen(text, length < kNumToDobMax ? length : kNumToDobMax) : 0;
    memcpy(digits, text, n);
    digits[n] = '\0';
    // The separator is dropped without scaling, so text must already carry the decimals the reader
    // expects: "1234,50" gives "00000000123450", but "1234,5" gives "00000000012345".
    char *sep = strchr(digits, '.');
    if (sep == nullptr) sep = strchr(digits, ',');
    if (sep != nullptr) {
        // strlen(sep) counts the separator itself, which equals the tail plus its terminator, so
        // the shortened text stays terminated.
        memmove(sep, sep + 1, strlen(sep));
        --n;
    }
    if (n > static_cast<size_t>(kIfcWidth))
        n = kIfcWidth; // callers give at most 14 characters; never write beyond the field
    memset(out, '0', kIfcWidth - n);
    memcpy(out + kIfcWidth - n, digits, n);
    out[kIfcWidth] = '\0';
}

const char *CON_IntToString(int value) {
    snprintf(g_intText, sizeof g_intText, "%d", value);
    return g_intText;
}

int CON_StrToByte(const char *hex) {
    return hexValue(hex[0]) * 16 + hexValue(hex[1]);
}

void CON_ByteToStr(char *out, unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out[0] = kDigits[byte >> 4];
    out[1] = kDigits[byte & 0x0F];
}

int CON_HWToStr(char *out, uint16_t value) {
    // Five digits for 65535 and the terminator.
    return snprintf(out, 6, "%u", value);
}

int CON_FWToStr(char *out, uint32_t value) {
    // Ten digits for 4294967295 and the terminator.
    return snprintf(out, 11, "%u", value);
}

int CON_StrToBin(unsigned char *out, const char *text, int length) {
    uint64_t value = 0;
    int i = 0;
    // Nineteen decimal digits still fit in 64 bits, so value cannot overflow. Skipped blanks count
    // towards this limit and the result.
    for (; i < length && i < 19 && text[i] != '\0'; ++i) {
        if (text[i] == ' ') continue;
        if (text[i] < '0' || text[i] > '9') break;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // Keeps the low 32 bits of value.
    MEM_PutFW(out, static_cast<int32_t>(static_cast<uint32_t>(value)));
    return i;
}

int CON_StrToDec(unsigned char *out, const char *text, int length, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 10) decimals = 10;
    int i = 0;
    // Tested before each access to text[i], so reading stops at length or at a terminator,
    // whichever comes first.
    auto more = [&] { return i < length && text[i] != '\0'; };
    while (more() && text[i] == ' ')
        ++i;

    bool negative = false;
    uint64_t whole = 0;
    int wholeDigits = 0;
    // Signs are accepted between and after digits as well, so "12-" is negative. An eleventh
    // integer digit ends the loop, and the fraction is then read as zero because no separator
    // stands at i.
    while (more()) {
        char c = text[i];
        if (c == '-')
            negative = true;
        else if (c == '+')
            ;
        else if (c >= '0' && c <= '9' && wholeDigits < 10) {
            whole = whole * 10 + static_cast<uint64_t>(c - '0');
            ++wholeDigits;
        } else
            break;
        ++i;
    }

    uint64_t fraction = 0;
    int fractionDigits = 0;
    if (more() && (text[i] == ',' || text[i] == '.')) {
        ++i;
        while (more()) {
            char c = text[i];
            if (c == '-')
                negative = true;
            else if (c == '+')
                ;
            else if (c >= '0' && c <= '9' && fractionDigits < decimals) {
                fraction = fraction * 10 + static_cast<uint64_t>(c - '0');
                ++fractionDigits;
            } else
                break;
            ++i;
        }
    }
    // Scales a short fraction up to the requested decimals: "12,5" with 2 decimals stores 50, not
    // 5. Without this, 12,5 and 12,05 would look the same.
    for (; fractionDigits < decimals; ++fractionDigits)
        fraction *= 10;

    out[0] = negative ? 1 : 255;
    MEM_PutFW(out + 1, static_cast<int32_t>(static_cast<uint32_t>(whole)));
    MEM_PutFW(out + 5, static_cast<int32_t>(static_cast<uint32_t>(fraction)));
    return i;
}

int CON_StrToPack(unsigned char *out, int outLength, const char *digits, int count) {
    int written = 0;
    int pos = outLength - 1;
    int d = count - 1;
    while (d >= 0 && pos >= 0) {
        // The low four bits of an ASCII digit are its value. Packing "123" into 4 bytes leaves the
        // first two alone, writes 01 and 23 and returns 2. When out is too short, the leading
        // digits are dropped.
        int low = digits[d--] & 0x0F;
        int high = d >= 0 ? (digits[d--] & 0x0F) : 0;
        out[pos--] = static_cast<unsigned char>(high << 4 | low);
        ++written;
    }
    return written;
}
