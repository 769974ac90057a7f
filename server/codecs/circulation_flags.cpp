/*
 * Keeps one current table of named flags for the reply being built: CIRF_Init clears and names its
 * lines, CIRF_Set raises them by index, and CIRF_Put writes them out and drops the table. The
 * calls share the table pointer and the line count, so they have to run in that order. The table
 * stays the caller's memory and must live until CIRF_Put has run or another table is registered.
 */
#include "server/codecs/circulation_flags.h"

#include <cstdio>
#include <cstring>

#include "server/foundation/ifc.h"

namespace {

// The table between a codec's clear and its reply writer, and its number of lines.
CirculationFlagLine *g_table = nullptr;
int32_t g_lines = 0;

// Copies at most the room of target (its size less the terminator) and terminates.
template <size_t N> void CopyText(char (&target)[N], const char *text) {
    size_t n = strnlen(text, N - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
}

} // namespace

CirculationFlagLine *CIRF_Init(CirculationFlagLine *table, int32_t lines, int32_t *count,
                               const char *const *names) {
    g_table = table;
    if (lines > 0) g_lines = lines;
    if (count != nullptr) *count = 0;
    if (table == nullptr) return table;
    // Clears by the kept count when lines is not above 0, so table needs room for g_lines lines.
    std::memset(table, 0, sizeof(CirculationFlagLine) * static_cast<size_t>(g_lines));
    for (int32_t i = 0; names != nullptr && names[i] != nullptr && i < g_lines; ++i) {
        CopyText(table[i].flag_name, names[i]);
        CopyText(table[i].flag_val, "N");
        if (count != nullptr) ++*count;
    }
    return table;
}

int32_t CIRF_Set(int32_t index, const char *text) {
    // The index comes back either way, so the result does not tell whether a flag was raised.
    if (g_table == nullptr || index < 0 || index >= g_lines) return index;
    CirculationFlagLine &line = g_table[index];
    CopyText(line.flag_val, "Y");
    if (text != nullptr && text[0] != '\0') CopyText(line.flag_text, text);
    return index;
}

void CIRF_PutLine(int32_t &length, char *&cursor, const CirculationFlagLine *line) {
    if (line == nullptr) {
        IFC_PutFill(length, cursor, CIRF_LINE_LEN, ' ');
        return;
    }
    // The widths add up to 1 + 20 + 10 + 200 + 200 = 431, as many as the blank line above, so what
    // follows keeps its place.
    IFC_PutString(length, cursor, 1, line->flag_val);
    IFC_PutString(length, cursor, 20, line->flag_name);
    IFC_PutString(length, cursor, 10, line->flag_code);
    IFC_PutString(length, cursor, 200, line->flag_text);
    IFC_PutString(length, cursor, 200, line->flag_text_2);
}

int32_t CIRF_Put(int32_t &length, char *&cursor) {
    for (int32_t i = 0; i < g_lines; ++i)
        CIRF_PutLine(length, cursor, g_table != nullptr ? &g_table[i] : nullptr);
    // Without a table the line count stays: after a null table with 20 lines, a write gives 20 x
    // 431 = 8620 blanks, and so does the next.
    if (g_table != nullptr) {
        g_table = nullptr;
        g_lines = 0;
    }
    return length;
}

void CIRF_DispLine(int32_t index, const CirculationFlagLine *line) {
    std::printf("flag_line[%d]", index);
    std::printf("  .flag_val ......%s\n", line->flag_val);
    std::printf("  .flag_name .....%s\n", line->flag_name);
}

void CIRF_Disp() {
    if (g_table == nullptr) return;
    for (int32_t i = 0; i < g_lines; ++i)
        CIRF_DispLine(i, &g_table[i]);
}

const CirculationFlagLine *CIRF_Current() {
    return g_table;
}
