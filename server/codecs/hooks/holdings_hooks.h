// A fixed-field table followed by a counted list of numbers, the count being the table's own
// row (item records C0138, item changes C0902):
//
//   table rows first..end   each at its width (FIX_ReadIFC / FIX_WriteIFC)
//   count x number          the list's entries, `width` digits each, no separator
//
// The writer writes min(count row, entries in the list, most) numbers and puts that number
// into the count row first, so the count on the wire always matches the numbers that follow.
#pragma once

#include <cstdint>

#include "server/codecs/codec.h"

struct CountedTable {
    const CodecDesc *desc; // the code's descriptor (table and row offsets)
    int first;             // first table row that travels (0-based)
    int count_row;         // the N row that counts the list
    int width;             // digits per number
    int32_t most;          // numbers written at most (what the count row's width can say)
    int32_t cap;           // capacity the clear sets the list up with (0: the list default)
    int32_t slots1 = 0;    // a front end's write: this many numbers always, zeros after the
                           // list's (0: as many as the count row)
};

/// Runs one operation of the table and its list on msg, whose list is *list: reads (rows
/// before `first` cleared with FIX_ClearField, then the rows, then as many numbers as the
/// count row says, stopping at the end of the data), writes (and releases the list; with
/// flag 1 and `slots1` set, at most slots1 numbers and zeros up to slots1), or
/// clears (the list set up anew). The trace prints nothing of them.
int ITM_CountedTable(const CountedTable &t, int op, int32_t &counter, char *&cursor, void *msg,
                     IdList *list, int flag = 0);
