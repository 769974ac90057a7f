// Tree messages as window lines (C1504): the messages that the link check writes, each a
// three-digit length and its text, become one-column lines of the table format "DEFAULT-1".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/tree.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/requests/cataloguing/catr.h"

namespace {

constexpr size_t TREE_TEXTS_LEN = 2000;
constexpr size_t TREE_LENGTH_DIGITS = 3; // the width the link check writes the lengths in

struct Text {
    DataBuffer buf{};
    explicit Text(const std::string &s) { MEM_DataMove(&buf, static_cast<uint32_t>(s.size()), s.data()); }
    ~Text() { MEM_DataFree(&buf); }
};

} // namespace

int REQ_C1504(C1504Message &m, char *) {
    m.no_lines = 0;
    if (STR_Digits(m.check_codes, 2) <= 0 || COMM.current_pool == nullptr) return 0;
    ApplDictFormat *format = FRM_GetTableForm("DEFAULT-1");
    if (format == nullptr) return 0;
    int lines = 0;
    if (m.lines.length == 0) {
        Text blank(" ");
        const DataBuffer *values[] = {&blank.buf};
        if (WIN_Line(&m.lines, format, 0, 1, values, nullptr) != 0) return 0;
        ++lines;
    }
    size_t held = std::strlen(m.check_texts);
    if (held > TREE_TEXTS_LEN) held = TREE_TEXTS_LEN;
    for (size_t at = 0; at + TREE_LENGTH_DIGITS <= held;) {
        int n = STR_Digits(m.check_texts + at, TREE_LENGTH_DIGITS);
        if (n <= 0) break;
        at += TREE_LENGTH_DIGITS;
        size_t take = std::min(static_cast<size_t>(n), held - at);
        Text message(std::string(m.check_texts + at, take));
        at += take;
        const DataBuffer *values[] = {&message.buf};
        if (WIN_Line(&m.lines, format, 0, 1, values, nullptr) != 0) break;
        ++lines;
    }
    m.no_lines = lines;
    return 0;
}
