/*
 * Moves one field at a time between a fixed-width wire buffer and its unpacked value, keeping no
 * state between calls. Text, integer and amount functions set a local cursor at wire plus offset
 * and leave the conversion to the IFC_ and FIX_ routines, while raw and fixed fields are copied
 * here directly. Callers supply offset and width, and nothing here checks them against the size of
 * the buffer.
 */
#include "client/requests/field_codec.h"

#include <cmath>
#include <cstring>

#include "server/codecs/fixed.h"
#include "server/foundation/ifc.h"

namespace FieldCodec {

namespace {

// Whether the magnitude of the whole value needs more than width digits.
bool tooWide(double scaled, int width) {
    // Rounding comes before the comparison: 999.6 in width 3 becomes 1000, which reaches 10^3 and
    // is too wide, while 999.4 becomes 999 and fits.
    double magnitude = std::fabs(std::nearbyint(scaled));
    return width < 18 && magnitude >= std::pow(10.0, width);
}

} // namespace

void TrimmedLength(const char *text, int32_t &length) {
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
}

void GetText(const char *wire, int32_t offset, char *text, int width) {
    int32_t unread = width;
    const char *cursor = wire + offset;
    IFC_GetString(unread, cursor, width, text);
    // strlen relies on the terminator left by IFC_GetString. A field of blanks only is trimmed to
    // length 0 and gives an empty string.
    int32_t length = static_cast<int32_t>(std::strlen(text));
    TrimmedLength(text, length);
    text[length] = '\0';
}

void PutText(char *wire, int32_t offset, const char *text, int width) {
    int32_t written = 0;
    char *cursor = wire + offset;
    IFC_PutString(written, cursor, width, text);
}

void GetLong(const char *wire, int32_t offset, int32_t &value, int width) {
    int32_t unread = width;
    const char *cursor = wire + offset;
    IFC_GetLong(unread, cursor, width, value);
}

int PutLong(char *wire, int32_t offset, int32_t value, int width) {
    int32_t written = 0;
    char *cursor = wire + offset;
    return IFC_PutLong(written, cursor, width, value);
}

void GetAmount(const char *wire, int32_t offset, double &value, int width) {
    int32_t unread = width;
    const char *cursor = wire + offset;
    value = FIX_GetMoney(unread, cursor, width, 2);
}

int PutAmount(char *wire, int32_t offset, double value, int width) {
    int32_t written = 0;
    char *cursor = wire + offset;
    FIX_PutMoney(written, cursor, width, value, 2);
    // The field is already written when the width is tested. For 12.34 the hundredths are 1234, so
    // width 4 returns 0 and width 3 returns IFC_OVERFLOW.
    return tooWide(value * 100.0, width) ? IFC_OVERFLOW : 0;
}

void GetNumber(const char *wire, int32_t offset, double &value, int width) {
    int32_t unread = width;
    const char *cursor = wire + offset;
    value = FIX_GetMoney(unread, cursor, width, 0);
}

int PutNumber(char *wire, int32_t offset, double value, int width) {
    int32_t written = 0;
    char *cursor = wire + offset;
    FIX_PutMoney(written, cursor, width, value, 0);
    return tooWide(value, width) ? IFC_OVERFLOW : 0;
}

void GetRaw(const char *wire, int32_t offset, char *text, int width) {
    std::memcpy(text, wire + offset, static_cast<size_t>(width));
    // The terminator goes behind the field, so text needs room for width + 1 characters.
    text[width] = '\0';
}

void PutFixed(char *wire, int32_t offset, const char *text, int width) {
    if (std::strlen(text) == static_cast<size_t>(width))
        std::memcpy(wire + offset, text, static_cast<size_t>(width));
    else
        std::memset(wire + offset, '0', static_cast<size_t>(width));
}

void PutBlanks(char *wire, int32_t offset, int width) {
    int32_t written = 0;
    char *cursor = wire + offset;
    IFC_PutFill(written, cursor, width, ' ');
}

} // namespace FieldCodec
