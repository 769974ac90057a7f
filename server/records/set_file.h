// Set-file records: one result set as it lies in a set file, written at the file's current
// position and read back from it. Where records go and how set numbers are issued is the
// business of result_sets.h, which shares the ResultSet type declared here.
//
// Set-file record (numbers big-endian: full words 32-bit, half words 16-bit):
//   offset   width  content
//   0        12     pool name, terminated and zero-padded
//   12       2      file number, half word
//   14       4      set number, full word
//   18       4      capacity of the id list, full word
//   22       4      number of ids, full word
//   26       2      first sort key number, half word
//   28       2      second sort key number, half word
//   30       2      third sort key number, half word (the fourth is not stored)
//   32       1      sort direction letter
//   33       251    query text, zero-padded
//   284      3      reserved, zero
//   287      4*n    the ids, one full word each in list order; only when the capacity is not 0
// A record occupies 287 + 4 * count bytes.
#pragma once

#include <cstdint>

#include "server/foundation/bio.h"
#include "server/foundation/lst.h"

constexpr int SET_POOLNAME_LEN = 12;   // with its terminator
constexpr int SET_QUERY_LEN = 251;     // bytes of the query text in a record
constexpr int SET_SORTKEYS = 4;        // sort key slots in memory; three are stored
constexpr int SET_RECORD_HEADER = 287; // bytes of a record before its ids

// A numbered set of record ids with the pool, file, query and sort order that produced it.
struct ResultSet {
    int32_t number;                  // 0 = not stored yet
    char pool[SET_POOLNAME_LEN];     // data-dictionary pool name, terminated
    int16_t file;                    // file number
    char query[SET_QUERY_LEN + 1];   // rebuilt query, terminated and zero-filled
    uint16_t sortKeys[SET_SORTKEYS]; // sort key numbers, 0 ends the list
    char sortDirection;              // sort direction letter
    uint8_t listOwned;               // 1 when ids is allocated and belongs to the set
    IdList ids;
};

/// Writes the record of set at the current position of the file's stream: the header and, when
/// the id list's capacity is not 0, its count ids; 0, or -1 when a write fails.
int SET_Write(const ResultSet *set, BioFile *file);
/// Reads a record written by SET_Write from the stream's current position into set. The id list is
/// set up afresh (the storage it held before is not freed: that is the owner's business); with a
/// stored capacity of 0 it gets no storage. 0, or -1 on a short read, a count above the stored
/// capacity, or no memory for the ids.
int SET_Read(ResultSet *set, BioFile *file);
