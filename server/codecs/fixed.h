// Fixed-field tables: rows that bind a message value to a record field.
//
// A table is an array of FixedField rows ended by a row whose value is null. On the wire the
// rows follow one another, each exactly its width:
//   kind 'X'  text, blank-padded                     value: char[width + 1]
//   kind 'N'  number, decimal zero-padded            value: int32_t
//   kind 'M'  money, |amount| x 100 without sign     value: double
// The current length says how much of the value is significant; 0 means empty to the record
// mapping, which writes only rows whose current length is not 0.
#pragma once

#include <cstdint>

// One row of a fixed-field table.
struct FixedField {
    void *value;        // the value's storage; null ends the table
    char kind;          // 'X', 'N' or 'M'
    int32_t width;      // characters on the wire
    int32_t length;     // current length, set by every read and clear
    const char *ref;    // record field that the row maps ("100", "204$s", "BOR$L"), or null
    int32_t control_id; // screen control of the field on the client, 0 for none
};

/// Reads every row in order: X as text (current length = text length without trailing
/// blanks), N as a number (current length = width when 1 or more, else 0), M as money with 2
/// decimals (current length = width); a row of another kind reads nothing.
void FIX_ReadIFC(int32_t &remaining, const char *&cursor, FixedField *table);
void FIX_ReadIFC(int32_t &remaining, char *&cursor, FixedField *table);
/// Writes every row at its width, whatever its current length.
void FIX_WriteIFC(int32_t &length, char *&cursor, const FixedField *table);
/// Current length 0 and the value emptied (X: empty text, N: 0, M: 0.0).
void FIX_ClearField(FixedField *row);
/// FIX_ClearField on every row up to the end row.
void FIX_ClearAll(FixedField *table);

// Money on the wire, shared with the codec engine: |value| x 10^decimals, zero-padded to the
// width (its leading characters when longer).
void FIX_PutMoney(int32_t &length, char *&cursor, int width, double value, int decimals);
/// Reads the width's characters as money; fewer characters than the width, or any character
/// other than a digit or a blank among them (a minus too), read as 0.0.
double FIX_GetMoney(int32_t &remaining, const char *&cursor, int width, int decimals);
