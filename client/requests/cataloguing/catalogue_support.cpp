/*
 * Converts between the text fields of a request record and the values its callers work with.
 * CheckNumbersField and ReadCheckNumbers are the two directions of one layout, and SplitLines
 * hands out a list field as pointers that SplitList finds. No function here keeps state: results
 * go into the caller's arrays, the caller's out object or a returned string.
 */
#include "client/requests/cataloguing/catalogue_support.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/requests/cataloguing/catalogue_requests.h"

namespace cataloguing {

void CopyText(char *field, size_t width, const char *text) {
    // The precision also bounds the read, so text may be a fixed-width field with no terminator
    // within its first width characters.
    std::snprintf(field, width + 1, "%.*s", static_cast<int>(width), text != nullptr ? text : "");
}

bool IsYes(const char *flag) { return flag != nullptr && flag[0] == 'Y'; }

RequestResult Offline(RequestBase &request, RequestResult &out) {
    return request.SetResult(out, kRequestOffline, 0, "", "");
}

int32_t SplitLines(DataBuffer &field, char **header, int32_t count, char **rows, int32_t room) {
    if (field.data == nullptr) return 0;
    int32_t extra = header != nullptr ? 1 : 0;
    // The header shares the walk with the rows, so it needs a slot of its own: room 20 with a
    // header gives 21 slots.
    std::vector<char *> all(static_cast<size_t>(room + extra), nullptr);
    int32_t n = SplitList(field.data, static_cast<int32_t>(field.length),
                          std::max(count, 0) + extra, all.data(), room + extra);
    if (header != nullptr) {
        // Without this return an empty list would give n - extra = -1 rows; the caller's header
        // pointer stays as it was.
        if (n == 0) return 0;
        *header = all[0];
    }
    for (int32_t i = extra; i < n; ++i)
        rows[i - extra] = all[static_cast<size_t>(i)];
    return n - extra;
}

std::string CheckNumbersField(const int32_t *numbers, int32_t count) {
    int32_t n = numbers != nullptr ? std::clamp(count, 0, 40) : 0;
    // 2 + 40 * 4 = 162. Numbers 12 and 345 give "0200120345" and then zeros up to the end.
    std::string field(162, '0');
    field[0] = static_cast<char>('0' + n / 10);
    field[1] = static_cast<char>('0' + n % 10);
    for (int32_t i = 0; i < n; ++i) {
        char digits[16];
        // The clamp keeps every number at exactly four digits, so the replace below never shifts
        // later numbers: 12345 is sent as 9999, -1 as 0000.
        std::snprintf(digits, sizeof digits, "%04d", std::clamp(numbers[i], 0, 9999));
        field.replace(2 + 4 * static_cast<size_t>(i), 4, digits);
    }
    return field;
}

int32_t ReadCheckNumbers(const char *field, int32_t *numbers, int32_t room) {
    if (field == nullptr) return 0;
    int32_t count = 0;
    if (std::isdigit(static_cast<unsigned char>(field[0])) &&
        std::isdigit(static_cast<unsigned char>(field[1])))
        count = (field[0] - '0') * 10 + (field[1] - '0');
    count = std::min(count, room);
    size_t length = std::strlen(field);
    int32_t taken = 0;
    for (int32_t i = 0; i < count; ++i) {
        size_t at = 2 + 4 * static_cast<size_t>(i);
        if (length < at + 4) break; // trailing blanks were cut
        char digits[5] = {};
        std::memcpy(digits, field + at, 4);
        // Base 10 is explicit because the digits have leading zeros: "0012" is 12, not octal.
        numbers[taken++] = static_cast<int32_t>(std::strtol(digits, nullptr, 10));
    }
    return taken;
}

} // namespace cataloguing
