// Automatic numbering: a field value that names a counter entry (a key text of at most 10
// characters) is replaced by the next number built from the entry's pattern.
//
// Counter entry (a data file of the pool, FILE= of AUTONUM=; numbers big-endian):
//
//   key   offset  width  content
//         0       2      number of the record's data-dictionary file (0 without a file)
//         2       2      numbering number (AUTONUM=)
//         4       10     key text, zero-padded; the rest of the file's key length is zero
//   data  0       4      last number given
//         4       2      year of the last number
//         6       rest   pattern bytes, not terminated (the data holds at most 200 bytes)
//
// A shorter data part is read as far as it goes (counter, year, pattern: 0, 0, empty).
//
// Pattern bytes, in order:
//   1 w   the counter, incremented, printed with leading zeros up to width w ("%ld", not cut)
//   2 w   the yearly counter: 1 when the stored year is before the current year, else
//         incremented; printed as the counter
//   3 w   the current year: four digits, with leading zeros before it when w is above 4,
//         its last w digits when w is below 4
//   > 31  the byte itself
//   other bytes below 32 are passed over
// Both counter kinds advance the one stored counter, once per occurrence in the pattern.
// Example: 'B' 3 2 '-' 1 5 with counter 41 in 2019 gives "B19-00042" and stores 42.
#pragma once

#include <cstdint>

#include "server/records/rec.h"

constexpr int NUMB_KEY_TEXT = 10;     // longest key text
constexpr int NUMB_DATA_MAX = 200;    // data bytes of an entry at most
constexpr int NUMB_PATTERN_MAX = 194; // pattern bytes at most
constexpr int NUMB_NUMBER_MAX = 200;  // size of a built number, terminator included

/// Numbers every value of every numbering definition of the file. Mode 'C' builds the numbers
/// without storing the counters. 0 or the first negative result.
int NUMB_Record(DataDictPool *pool, DataDictFile *file, Record *rec, char mode);
/// Numbers one value (fld, and sub when it carries a code). 0 or a negative result.
int NUMB_Field(DataDictPool *pool, DataDictFile *file, DataDictNumbering *numbering, Record *rec,
               FieldDesc *fld, FieldDesc *sub, char mode);
/// Reads the entry: the pattern into pattern (NUMB_PATTERN_MAX bytes, its length in
/// *patternLength), the counter and the year (outputs may be null). 0 found, 1 not found,
/// negative on error.
int NUMB_Get(DataDictPool *pool, int counterFile, DataDictFile *file, int number, const char *key,
             uint8_t *pattern, int *patternLength, int32_t *counter, int16_t *year);
/// Replaces the entry (counter and year null: 0). Storage results.
int NUMB_Set(DataDictPool *pool, int counterFile, DataDictFile *file, int number, const char *key,
             const uint8_t *pattern, int patternLength, const int32_t *counter,
             const int16_t *year);
/// Creates the entry. Storage results.
int NUMB_Insert(DataDictPool *pool, int counterFile, DataDictFile *file, int number,
                const char *key, const uint8_t *pattern, int patternLength, const int32_t *counter,
                const int16_t *year);
/// Deletes the entry. Storage results.
int NUMB_Delete(DataDictPool *pool, int counterFile, DataDictFile *file, int number,
                const char *key);
/// Builds the number into out (NUMB_NUMBER_MAX bytes, terminated); *counter and *year (the
/// year may be null) are read and updated: a year before the current one becomes the current.
/// 0.
int NUMB_Build(const uint8_t *pattern, int patternLength, char *out, int32_t *counter,
               int16_t *year);
