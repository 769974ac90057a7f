// Offline lines and error-information segments read field by field (layouts in the header).
#include "server/circulation/loan_lines.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "server/foundation/mem.h"
#include "server/foundation/str.h"

namespace {

// The field's text up to a NUL byte, without trailing blanks.
template <size_t N> void field(char (&target)[N], const char *from, size_t width) {
    // At most N - 1 bytes are copied, which leaves room for the terminator: the 8-character date
    // exactly fills its 9-byte target. The length is then taken again, so a NUL byte inside the
    // field ends the text before the blanks are cut.
    size_t n = width < N - 1 ? width : N - 1;
    std::memcpy(target, from, n);
    target[n] = 0;
    n = std::strlen(target);
    while (n > 0 && target[n - 1] == ' ')
        --n;
    target[n] = 0;
}

} // namespace

int LOAN_OfflineLine(const char *block, uint32_t size, int index, LoanOfflineLine *line) {
    // Starting from blanks makes whatever the block does not hold trim to empty strings. With a
    // size of 150 and index 1 the line starts at 113 and 37 bytes are copied: date, hour and kind
    // are complete and the item key gets its first 24 characters.
    char raw[LOAN_OFFLINE_LINE_LEN];
    std::memset(raw, ' ', sizeof raw);
    if (block != nullptr && index >= 0) {
        // Computed in 64 bits, so a large index cannot wrap round to an offset inside the block.
        uint64_t from = static_cast<uint64_t>(index) * LOAN_OFFLINE_LINE_LEN;
        if (from < size) {
            uint64_t n = size - from < sizeof raw ? size - from : sizeof raw;
            std::memcpy(raw, block + from, static_cast<size_t>(n));
        }
    }
    field(line->date, raw, 8);
    field(line->hour, raw + 8, 4);
    field(line->kind, raw + 12, 1);
    field(line->item, raw + 13, 80);
    field(line->patron, raw + 93, 20);
    return 0;
}

int LOAN_ErrorSegments(const char *text, uint32_t size, std::vector<std::string> *segments) {
    int added = 0;
    if (text == nullptr) return 0;
    for (size_t at = 0; at < size;) {
        long length = STR_Digits(text + at, 4, static_cast<int64_t>(size) - static_cast<int64_t>(at));
        if (length <= 0) break;
        // A line that claims more than the buffer holds is cut at size, and its segments are
        // checked against that end.
        size_t end = at + static_cast<size_t>(length) < size ? at + static_cast<size_t>(length) : size;
        long count = STR_Digits(text + at + 4, 3, static_cast<int64_t>(size) - static_cast<int64_t>(at + 4));
        size_t p = at + 8; // length, count and the type letter
        for (long s = 0; s < count && p < end; ++s) {
            long seg = STR_Digits(text + p, 4, static_cast<int64_t>(size) - static_cast<int64_t>(p));
            // A segment shorter than its head, or one reaching past the line's end, ends this line
            // only; reading goes on with the next line.
            if (seg < 13 || p + static_cast<size_t>(seg) > end) break;
            if (seg > 13) {
                segments->emplace_back(text + p + 13, static_cast<size_t>(seg) - 13);
                ++added;
            }
            p += static_cast<size_t>(seg);
        }
        // The step is the line's own length, not the end of its last segment, so the key behind
        // the segments is skipped.
        at += static_cast<size_t>(length);
    }
    return added;
}

int LOAN_FastEntry(DataBuffer *reply, int32_t *count, int number, const std::string &text,
                   char flag) {
    if (*count >= LOAN_FAST_ENTRIES_MAX) return 1;
    // The length field has four digits: a text is cut to fit.
    std::string t = text.size() > 9989 ? text.substr(0, 9989) : text;
    char head[16];
    // The number goes out without its sign and with its last four digits: a 5-character text with
    // number -457 and flag "N" gets the head "00150457NL".
    std::snprintf(head, sizeof head, "%04d%04d%cL", static_cast<int>(t.size() + 10),
                  (number < 0 ? -number : number) % 10000, flag);
    if (MEM_DataMoveX(reply, 10, 4096, head) != 0) return -1;
    if (MEM_DataMoveX(reply, static_cast<uint32_t>(t.size()), 4096, t.data()) != 0) {
        // Takes the head back off, so that the reply never keeps an entry without its text; the
        // count has not grown yet.
        reply->length -= 10;
        return -1;
    }
    ++*count;
    return 0;
}
