/*
 * Converts between the fixed-width text fields of the circulation messages and the values the
 * request classes work with. Numbers go out zero-padded, and text that is no number or is too
 * large reads back as 0 instead of raising an error. The reply readers take the received length
 * and stop at it, so characters left behind a short reply are not taken for data. SplitEntries
 * walks a list of length-prefixed entries under the same bound.
 */
#include "client/requests/circulation/circulation_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/requests/display_requests.h"

// ---- Override list ----

OverrideList OverrideList::FromText(const std::string &text) {
    OverrideList list;
    std::memcpy(list.text_.data(), text.data(), std::min(text.size(), list.text_.size()));
    return list;
}

void OverrideList::Clear() { text_.fill('0'); }

int32_t OverrideList::Count() const {
    if (text_[0] < '0' || text_[0] > '9' || text_[1] < '0' || text_[1] > '9') return 0;
    // Two digits can say up to 99; the cap keeps a loop over the count within the 40 codes.
    return std::min((text_[0] - '0') * 10 + (text_[1] - '0'), kCodes);
}

std::string OverrideList::Code(int32_t index) const {
    if (index < 0 || index >= kCodes) return "0000";
    return std::string(text_.data() + 2 + 4 * index, 4);
}

void OverrideList::SetCount(int32_t count) {
    text_[0] = static_cast<char>('0' + count / 10);
    text_[1] = static_cast<char>('0' + count % 10);
}

// Appends at slot own: with 2 codes of its own the next one lands at character 2 + 4 * 2 = 10.
// Since own grows at once, a code that stands twice in other enters only once.
void OverrideList::Merge(const OverrideList &other) {
    int32_t own = Count();
    int32_t given = other.Count();
    for (int32_t i = 0; i < given && own < kCodes; ++i) {
        std::string code = other.Code(i);
        if (code == "0000") continue;
        bool present = false;
        for (int32_t k = 0; k < own && !present; ++k)
            present = Code(k) == code;
        if (present) continue;
        std::memcpy(text_.data() + 2 + 4 * own, code.data(), 4);
        ++own;
    }
    SetCount(own);
}

// ---- Numbers ----

int32_t BorrowerNumber(const std::string &id) {
    std::string t = id;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (!t.empty() && t.back() == '!') t.pop_back();
    size_t begin = t.find_first_not_of(' ');
    // Twelve digits at most keep the sum well inside 64 bits; the 32-bit limit is tested at the
    // end. The id "00000000123!" loses its mark and gives 123.
    if (begin == std::string::npos || t.size() - begin > 12) return 0;
    int64_t value = 0;
    for (size_t i = begin; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return 0;
        value = value * 10 + (t[i] - '0');
    }
    return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

// The field needs width + 1 characters for the terminator. In width 4, 930 becomes "0930", while
// 12345 gives n = 5 and goes out as "0000" rather than as a cut and therefore different number.
void PutNumberText(char *field, int width, int32_t value) {
    char text[24];
    int n = std::snprintf(text, sizeof text, "%0*d", width, value < 0 ? 0 : value);
    if (value < 0 || n > width) std::snprintf(text, sizeof text, "%0*d", width, 0);
    std::memcpy(field, text, static_cast<size_t>(width));
    field[width] = '\0';
}

int32_t NumberText(const char *field) {
    int64_t value = 0;
    bool digits = false;
    for (const char *p = field; *p != '\0'; ++p) {
        if (*p == ' ') {
            // A blank after digits ends the number: "12 34" reads as 12.
            if (digits) break;
            continue;
        }
        if (*p < '0' || *p > '9') return 0;
        digits = true;
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(value);
}

// ---- Lists ----

std::string WireText(const char *wire, int32_t offset, int32_t width, int32_t received) {
    int32_t end = std::min(offset + width, received);
    if (end <= offset) return "";
    std::string text(wire + offset, static_cast<size_t>(end - offset));
    // For an all-blank text the search gives npos, and npos + 1 is 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

char WireChar(const char *wire, int32_t offset, int32_t received) {
    return offset < received ? wire[offset] : ' ';
}

int32_t WireNumber(const char *wire, int32_t offset, int32_t width, int32_t received) {
    return NumberText(WireText(wire, offset, width, received).c_str());
}

std::string WireBlock(const char *wire, int32_t offset, int32_t room, int32_t received) {
    int32_t end = std::min(offset + room, received);
    return end > offset ? std::string(wire + offset, static_cast<size_t>(end - offset)) : "";
}

std::vector<std::string> SplitEntries(const char *wire, int32_t offset, int32_t width,
                                      int32_t received, int32_t count, int32_t room) {
    std::vector<std::string> entries;
    int32_t end = std::min(offset + width, received);
    int32_t at = offset;
    while (static_cast<int32_t>(entries.size()) < std::min(count, room) && at + 4 <= end) {
        int32_t length = 0;
        for (int k = 0; k < 4; ++k) {
            char c = wire[at + k];
            if (c < '0' || c > '9') return entries;
            length = length * 10 + (c - '0');
        }
        // A length of 0 would keep the loop on the same spot. "0009HELLO" has length 9: five
        // characters of text, and the next entry starts 9 characters on.
        if (length < 4 || at + length > end) break;
        entries.emplace_back(wire + at + 4, static_cast<size_t>(length - 4));
        at += length;
    }
    return entries;
}

std::string PrinterNames(const RequestPrintParams &print) {
    std::string names;
    for (const std::string &device : print.devices) {
        std::string d = device.substr(0, 10);
        d.resize(10, ' ');
        names += d;
    }
    return names;
}

void SetPrintFields(int32_t &printId, char *printerNames, char *printFile,
                    const RequestPrintParams &print) {
    printId = print.number;
    std::string names = PrinterNames(print);
    std::snprintf(printerNames, 101, "%s", names.c_str());
    printFile[0] = '\0';
}
