// Circulation flag lines: the named yes/no flags that the replies of a loan (C0441) and of a
// return (C0442) carry.
//
// One line on the wire, 431 characters, every field a blank-padded text:
//   off  width  field        meaning
//     0      1  flag_val     "Y" raised, "N" named but not raised, blank on an unnamed line
//     1     20  flag_name    the flag's name ("ON-LOAN"); the desk tests flags by name
//    21     10  flag_code    a code of the message; the server leaves it empty
//    31    200  flag_text    message text given when the flag was raised
//   231    200  flag_text_2  a second message text; the server leaves it empty
// A reply carries a fixed number of lines (20 for a loan, 30 for a return), the named ones
// first, the rest blank.
//
// The module keeps one current table (registered by the codec's clear, forgotten by its reply
// writer) and its number of lines; the loan and return code raise flags by index in between.
// The server serves one request at a time, so one current table suffices; requests that
// register none (batch loans, self-check) raise nothing.
#pragma once

#include <cstdint>

// Characters of one line on the wire.
constexpr int CIRF_LINE_LEN = 431;

// One named flag; every field a terminated text.
struct CirculationFlagLine {
    char flag_val[2];
    char flag_name[21];
    char flag_code[11];
    char flag_text[201];
    char flag_text_2[201];
};

/// Makes table the current table; lines, when above 0, becomes the number of lines (0 keeps
/// the previous number). Clears every line, then gives the names of the null-ended list, in
/// order, to the first lines with flag "N" (never more names than lines) and sets *count (when
/// given) to the number of names given. A null table leaves no current table. Returns table.
CirculationFlagLine *CIRF_Init(CirculationFlagLine *table, int32_t lines, int32_t *count,
                               const char *const *names);
/// Raises the flag at index of the current table: flag "Y", and a non-empty text's first 200
/// characters become the line's text (a null or empty text leaves it). Nothing without a
/// current table or with an index outside its lines. Returns index.
int32_t CIRF_Set(int32_t index, const char *text);
/// Writes the current table's lines in wire form, then forgets the table and sets the number
/// of lines to 0; without a current table, the number of lines times 431 blanks. Returns the
/// written length.
int32_t CIRF_Put(int32_t &length, char *&cursor);
/// Trace print of the current table, per line "flag_line[%d]", "  .flag_val ......%s\n" and
/// "  .flag_name .....%s\n"; nothing without a current table.
void CIRF_Disp();

// Helpers of the codecs that carry flag tables.

/// The current table, or null.
const CirculationFlagLine *CIRF_Current();
/// Writes one line in wire form; a null line as 431 blanks.
void CIRF_PutLine(int32_t &length, char *&cursor, const CirculationFlagLine *line);
/// Trace print of one line in the form of CIRF_Disp.
void CIRF_DispLine(int32_t index, const CirculationFlagLine *line);
