// List lines (layout in list_lines.h).
#include "server/records/list_lines.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"

namespace {

constexpr uint32_t GROW_STEP = 4096;

// The line that WIN_LineOffset opened, so that segments and the supplement written without an
// explicit line start still keep the line within its limit.
struct OpenLine {
    // Only one line is open at a time: opening another replaces it. The start is kept as an
    // offset, which stays valid if the buffer's storage moves while it grows.
    const DataBuffer *buffer = nullptr;
    uint32_t start = 0;
} open_line;

// Folds every nonzero result of MEM_DataMoveX into -1, the one failure code the WIN_ functions
// return; zero bytes succeed without touching the buffer.
int append(DataBuffer *line, const void *bytes, uint32_t n) {
    if (n == 0) return 0;
    return MEM_DataMoveX(line, n, GROW_STEP, bytes) == 0 ? 0 : -1;
}

// Characters the line starting at lineStart already has; -1 when there is no line budget.
int32_t usedByLine(const DataBuffer *line, int32_t lineStart) {
    if (lineStart < 0) {
        // A negative start falls back on the open line, but only if it lies in this same buffer
        // and the buffer has not since been shortened below its start. Otherwise the caller
        // applies no line limit.
        if (open_line.buffer != line || open_line.start > line->length) return -1;
        lineStart = static_cast<int32_t>(open_line.start);
    }
    if (static_cast<uint32_t>(lineStart) > line->length) return -1;
    return static_cast<int32_t>(line->length - static_cast<uint32_t>(lineStart));
}

const ApplDictLayout *layoutOf(uint16_t number) {
    return GEN_ADLayout(COMM.appl_dict.layouts, number);
}

// The layout of a segment: by kind the column's alternative, heading or data layout, then the
// format's layout; null when none of them exists.
const ApplDictLayout *chooseLayout(const ApplDictFormat *format, const ApplDictColumn *column,
                                   int kind) {
    const ApplDictLayout *layout = nullptr;
    if (column != nullptr) {
        if (kind == WIN_KIND_ALTERNATIVE)
            layout = layoutOf(column->layout2);
        else if (kind == WIN_KIND_HEADING)
            layout = layoutOf(column->head_layout);
        // An alternative or heading layout that is not found falls back to the column's data
        // layout before the format is tried.
        if (layout == nullptr) layout = layoutOf(column->layout);
    }
    if (layout == nullptr && format != nullptr) layout = layoutOf(format->layout);
    return layout;
}

// 'U' stands for no layout at all, 'L' for a layout that names no letter.
char letterOf(const ApplDictLayout *layout) {
    if (layout == nullptr) return 'U';
    return layout->alpha != '\0' ? layout->alpha : 'L';
}

// Keeps the number within the three characters that %03d reserves: 1200 becomes 999 and -5 becomes
// 0. A fourth character would shift everything after it in a fixed-width head.
int threeDigits(int value) {
    return value < 0 ? 0 : (value > 999 ? 999 : value);
}

} // namespace

// Starts a line with four length digits, three digits of column count and the layout letter; 5
// columns under a layout without a letter give "005L" after the length. The length covers just the
// prefix until WIN_LineLength overwrites it, so that call must end the line.
int WIN_LineOffset(DataBuffer *line, const ApplDictFormat *format) {
    if (line == nullptr) return -1;
    int columns = format != nullptr ? format->column_count : 0;
    char letter = letterOf(format != nullptr ? layoutOf(format->layout) : nullptr);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04d%03d%c", WIN_PREFIX_LEN, threeDigits(columns),
                  letter);
    uint32_t start = line->length;
    if (append(line, prefix, WIN_PREFIX_LEN) != 0) return -1;
    open_line.buffer = line;
    open_line.start = start;
    return 0;
}

// Appends one segment: a fixed head, then the value cut to what the line still has room for. The
// length in the head is computed after the cut and includes the head itself. A 5-byte value in a
// column of width 20 with no layout gets the head "0018020U01C01".
int WIN_ColumnSegment(DataBuffer *line, const ApplDictFormat *format, const ApplDictColumn *column,
                      int kind, const DataBuffer *value, int isHeading, int32_t lineStart) {
    if (line == nullptr) return -1;
    int32_t n =
        value != nullptr && value->data != nullptr ? static_cast<int32_t>(value->length) : 0;
    if (n > WIN_MAX_VALUE) n = WIN_MAX_VALUE;
    int32_t used = usedByLine(line, lineStart);
    if (used >= 0) {
        // A head that would carry the line past its limit is left out with its value.
        if (used + WIN_SEGMENT_HEAD > WIN_MAX_LINE) return 0;
        int32_t room = WIN_MAX_VALUE - used;
        if (n > room) n = room;
    }

    const ApplDictLayout *layout = chooseLayout(format, column, kind);
    int width = threeDigits(column != nullptr ? column->width : 0);
    char head[32]; // 13 characters; the rest quiets the compiler's width reasoning
    // Headings are text even in a bitmap column, so they skip this form. The six letters of
    // "bitmap" fill the places of letter, font and color, which keeps both heads equally long; an
    // empty value has a blank in the letter's place in both forms.
    if (!isHeading && layout != nullptr && strncasecmp(layout->attrib, "BMP", 3) == 0) {
        std::snprintf(head, sizeof head, "%04d%03d%s", WIN_SEGMENT_HEAD + n, width,
                      n > 0 ? "bitmap" : " itmap");
    } else {
        char letter = n > 0 ? letterOf(layout) : ' ';
        const char *font = layout != nullptr ? layout->font : "01";
        const char *color = layout != nullptr ? layout->color : "C01";
        // The precision cuts and the width pads, so font and color take exactly two and three
        // characters whatever the layout holds.
        std::snprintf(head, sizeof head, "%04d%03d%c%-2.2s%-3.3s", WIN_SEGMENT_HEAD + n, width,
                      letter, font, color);
    }
    if (append(line, head, WIN_SEGMENT_HEAD) != 0) return -1;
    if (n > 0 && append(line, value->data, static_cast<uint32_t>(n)) != 0) return -1;
    return 0;
}

// Passes no line start, so the limit comes from the line WIN_LineOffset opened in this buffer;
// without one only the cap on a single value applies.
int WIN_Column(DataBuffer *line, const ApplDictFormat *format, const ApplDictColumn *column,
               int kind, const DataBuffer *value) {
    return WIN_ColumnSegment(line, format, column, kind, value, 0, WIN_NO_BUDGET);
}

// The supplement is added raw, without a segment head, and cut to the space left in the open line.
// A full line drops it and still returns 0.
int WIN_LineSupplement(DataBuffer *line, const DataBuffer *supplement) {
    if (line == nullptr) return -1;
    if (supplement == nullptr || supplement->length == 0 || supplement->data == nullptr) return 0;
    uint32_t n = supplement->length;
    int32_t used = usedByLine(line, WIN_NO_BUDGET);
    if (used >= 0) {
        int32_t room = WIN_MAX_LINE - used;
        if (room <= 0) return 0;
        if (n > static_cast<uint32_t>(room)) n = static_cast<uint32_t>(room);
    }
    return append(line, supplement->data, n);
}

// Completes the line by writing its real length over the first four digits: a line starting at 100
// in a buffer of 160 bytes gets "0060". Everything from lineStart to the end of the buffer counts
// as this line, so call it before the next line is begun.
int WIN_LineLength(DataBuffer *line, uint32_t lineStart) {
    if (line == nullptr || line->data == nullptr || lineStart > line->length ||
        line->length - lineStart < 4)
        return -1;
    uint32_t n = line->length - lineStart;
    if (n > static_cast<uint32_t>(WIN_MAX_LINE)) {
        // Cutting the buffer's length drops the excess bytes, so the next line starts right behind
        // the limit.
        line->length = lineStart + WIN_MAX_LINE;
        n = WIN_MAX_LINE;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04u", n);
    std::memcpy(line->data + lineStart, digits, 4);
    // Closes the line; later segments written here without a start are no longer measured against
    // it.
    if (open_line.buffer == line) open_line.buffer = nullptr;
    return 0;
}

int WIN_Line(DataBuffer *line, const ApplDictFormat *format, int kind, int count,
             const DataBuffer *const values[], const DataBuffer *supplement) {
    if (line == nullptr) return -1;
    uint32_t start = line->length;
    if (WIN_LineOffset(line, format) != 0) return -1;
    const ApplDictColumn *column = format != nullptr ? format->columns : nullptr;
    // Stops at the shorter of count and the column list. A null value still yields a segment, made
    // of the head alone.
    for (int i = 0; i < count && column != nullptr; ++i, column = column->next) {
        int rc =
            WIN_ColumnSegment(line, format, column, kind, values != nullptr ? values[i] : nullptr,
                              0, static_cast<int32_t>(start));
        if (rc != 0) return rc;
    }
    if (WIN_LineSupplement(line, supplement) != 0) return -1;
    return WIN_LineLength(line, start);
}

int WIN_Header(DataBuffer *line, const ApplDictFormat *format, const DataBuffer *supplement) {
    if (line == nullptr) return -1;
    // A format without columns adds nothing to the buffer, not even a prefix.
    if (format == nullptr || format->columns == nullptr) return 0;
    uint32_t start = line->length;
    if (WIN_LineOffset(line, format) != 0) return -1;
    for (const ApplDictColumn *column = format->columns; column != nullptr; column = column->next) {
        // A column without a heading keeps this empty text and still gets a head-only segment, so
        // later headings stay in step with their columns.
        DataBuffer text{0, 0, nullptr};
        if (column->head != nullptr && column->head[0] != '\0') {
            const char *heading = GTX_Text("Header", column->head);
            text.data = const_cast<char *>(heading);
            text.length = static_cast<uint32_t>(std::strlen(heading));
            text.size = text.length;
        }
        WIN_ColumnSegment(line, format, column, WIN_KIND_HEADING, &text, 1,
                          static_cast<int32_t>(start));
    }
    WIN_LineSupplement(line, supplement);
    WIN_LineLength(line, start);
    return 0;
}
