/*
 * Cuts reply text into rows and numbers, and writes print names, digits and flags into request
 * fields. SerialRows::Take copies a list area and lets SplitSerialRows cut that copy in place, so
 * its row pointers lead into text_ and hold only until the next Take. ClearFixedRows follows a
 * record's codec description and is the second half of SerialRecord's Reset.
 */
#include "client/requests/serials/serials_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t SplitSerialRows(DataBuffer &area, int32_t count, char **rows, int32_t room) {
    if (area.data == nullptr || area.size == 0) return 0;
    char *text = area.data;
    // Within the storage: the last character held is the end's NUL.
    const int32_t length = std::min<int32_t>(
        {static_cast<int32_t>(area.length), static_cast<int32_t>(area.size) - 1, kListArea});
    const int32_t wanted = std::min(count, room);
    int32_t at = 0, kept = 0;
    // With 0007ABC0006DE the first row starts at 4 and the next entry at 7; the NUL put at 7 ends
    // ABC, the second row starts at 11 and the walk stops at 13.
    while (kept < wanted && at + 4 <= length) {
        int32_t entry = 0;
        bool digits = true;
        for (int k = 0; k < 4; ++k) {
            char c = text[at + k];
            if (c < '0' || c > '9') digits = false;
            entry = entry * 10 + (c - '0');
        }
        // The read dropped the area's trailing blanks: an entry may end past the used length,
        // never past the area.
        if (!digits || entry < 4 || at + entry > kListArea) break;
        // The length digits are already read, so the first of them can give way to the NUL.
        text[at] = '\0'; // ends the entry before
        rows[kept++] = text + at + 4;
        at = std::min(at + entry, length);
    }
    // After a malformed entry, at still points to its start, so this also cuts the bad text off
    // the last good row.
    text[std::min(at, length)] = '\0'; // the last row's end
    return kept;
}

int32_t SerialRows::Take(const DataBuffer &area, int32_t count, int32_t room) {
    const size_t used = area.data != nullptr ? std::min<size_t>(area.length, kListArea) : 0;
    // One character more than the text, so that the splitter's limit of size - 1 equals used and
    // no text is lost.
    text_.assign(used + 1, '\0');
    if (used > 0) std::memcpy(text_.data(), area.data, used);
    DataBuffer copy{};
    copy.data = text_.data();
    copy.length = static_cast<uint32_t>(used);
    copy.size = static_cast<uint32_t>(used + 1);
    // A negative count becomes 0 here, before it is turned into an unsigned size.
    const int32_t bound = std::clamp(std::min(count, room), 0, kListEntries);
    rows_.assign(static_cast<size_t>(bound), nullptr);
    count_ = SplitSerialRows(copy, bound, rows_.data(), bound);
    return count_;
}

void SetSerialPrint(int32_t &printId, char *printerNames, const RequestPrintParams &print) {
    printId = print.number;
    std::string names;
    for (const std::string &device : print.devices) {
        std::string d = device.substr(0, 10);
        d.resize(10, ' ');
        names += d;
    }
    // Room for 100 characters and the NUL: ten names fit, an eleventh is dropped.
    std::snprintf(printerNames, 101, "%s", names.c_str());
}

bool IsNumberText(const std::string &text, size_t width) {
    if (text.empty() || text.size() > width) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void PutZeroFilled(char *at, const std::string &digits, size_t width) {
    const size_t n = std::min(digits.size(), width);
    std::memset(at, '0', width - n);
    std::memcpy(at + (width - n), digits.data(), n);
}

void SetYesNo(char *field, bool yes) {
    field[0] = yes ? 'Y' : 'N';
    field[1] = '\0';
}

int32_t ReadIssueKeys(const char *wire, int32_t offset, int32_t received, int32_t *keys) {
    int32_t count = 0;
    for (int32_t i = 0; i < kIssueKeys; ++i) {
        keys[i] = 0;
        const int32_t at = offset + 6 * i;
        // Goes on instead of stopping, so that the remaining keys are still set to 0. With offset
        // 0 and 20 characters received, three fields are read and the cut fourth is 0.
        if (at + 6 > received) continue;
        int32_t value = 0;
        bool digits = true;
        for (int k = 0; k < 6; ++k) {
            char c = wire[at + k];
            if (c < '0' || c > '9') digits = false;
            value = value * 10 + (c - '0');
        }
        keys[i] = digits ? value : 0;
        if (keys[i] != 0) ++count;
    }
    return count;
}

void ClearFixedRows(RequestRecordBase &record) {
    const CodecDesc &d = record.Desc();
    char *base = reinterpret_cast<char *>(&record.Header());
    for (int32_t i = 0; i < d.nfix; ++i) {
        char *at = base + d.fixinfo[i].offset;
        // The width written has to match the member: an int32_t for N, a double for M, and for a
        // text just its first character.
        switch (d.fix[i].kind) {
        case 'N':
            *reinterpret_cast<int32_t *>(at) = 0;
            break;
        case 'M':
            *reinterpret_cast<double *>(at) = 0;
            break;
        default:
            at[0] = '\0';
            break;
        }
    }
}
