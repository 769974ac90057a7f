// Continuation position of the order index browse (C0509, table rows 9 to 11).
//
// The position is a text of 54 characters that the client sends back unchanged:
//   off  width  field
//     0      3  index code (the first three characters of the index code)
//     3      9  record number of the entry, zero-padded (the width of record numbers
//               everywhere else, so records from 10,000,000 up resume at their own entry)
//    12     42  the entry's index text, cut to 42 characters
#pragma once

#include <cstdint>

constexpr int C0509_POSITION_LEN = 54;
constexpr int C0509_POSITION_TEXT = 42;

/// Builds the position into position (room for 55 characters), trailing blanks dropped as
/// the read of the row would give them.
void C0509_PutPosition(char *position, const char *index_code, int32_t doc_number,
                       const char *index_text);
/// Takes a position apart; a short or empty position gives empty texts and record number 0.
void C0509_GetPosition(const char *position, char index_code[4], int32_t *doc_number,
                       char index_text[C0509_POSITION_TEXT + 1]);
