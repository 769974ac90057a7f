// Sorting: result sets and id lists are put in the order of keys that the file's sort formats
// make from each record, and a generic sort of fixed-size tables.
//
// Sort table of one run, one entry per id in list order:
//   offset  width  content
//   0       252    sort key: the texts of the sort keys one after the other, zero-filled
//   252     4      record id, full word (big-endian)
// Sort key number n names the sort format "%03d" of n (1 names "001"); a key list holds up to
// four numbers and ends with 0. Direction 'D' sorts descending, any other letter ascending.
#pragma once

#include <cstdint>

#include "server/foundation/lst.h"
#include "server/records/set_file.h"

struct ApplDictPool;
struct ApplDictFile;
struct DataBuffer;

constexpr int SRT_E_MEMORY = -541;   // no memory for the sort table or a swap entry
constexpr int SRT_E_ARGUMENT = -542; // bad table arguments
constexpr int SRT_E_FORMAT = -543;   // a sort format is missing
constexpr int SRT_E_RECORD = -457;   // a record of the list cannot be found
constexpr int SRT_E_INFO = -455;     // display format SORTINFO missing or failing
constexpr int SRT_E_TIMEOUT = -503;  // the time limit passed

constexpr uint32_t SRT_ENTRY_LEN = 256;
constexpr uint32_t SRT_KEY_LEN = 252;
constexpr int SRT_MAX_KEYS = 4;

/// Sorts the set's ids in the pool and file of the set (made current for the run). 0 and
/// nothing done when the set's pool or file does not exist.
int SRT_Set(ResultSet *set, const uint16_t *keys, char direction);
/// Sorts an id list of the current pool and file; 0 when none is set.
int SRT_List(IdList *list, const uint16_t *keys, char direction);
/// One sort run over the ids of list with the formats of the current pool and file; the
/// list keeps its former order on failure. Equal keys keep their order.
int SRT_SortIds(ApplDictPool *pool, ApplDictFile *file, IdList *list, const uint16_t *keys,
                char direction);
/// Sorts count entries of entrySize bytes in place by the bytes [keyOffset, keyOffset +
/// keyLength) compared unsigned; direction 1 ascending, 0 descending; method 1 bubble sort
/// (keeps the order of equal keys), 0 and 2 shell sort. -542, -541, 0.
int SRT_Table(void *table, uint32_t count, uint32_t entrySize, uint32_t keyOffset,
              uint32_t keyLength, int direction, int method);
/// The description of the set's sort order (display format SORTINFO), ended by a zero byte.
int SRT_Text(ResultSet *set, DataBuffer *out);
