// Statistics: events on records (new, changed, deleted, arrivals ...) counted in statistics
// records that the application dictionary's counters (COUNT=) name. Counting runs in two
// steps so that nothing is counted for an operation that fails: STA_Prepare collects the keys
// into an event buffer before the operation, STA_Count applies them after it succeeded and
// STA_Free drops them when it failed.
//
// Event buffer (numbers 16-bit big-endian):
//   off  width  content
//   0    2      entry count
//   2    ...    entries, in the order of the pool's counter list:
//                 0  2  counter number
//                 2  2  key length n
//                 4  n  statistics key
//
// Statistics record, one per key, in the data-dictionary file that the counter's FILE= names:
//   field  attr  content
//   100    1     the key
//   101    4     the count, 5 bytes: sign byte (1 negative, 255 zero or positive), then the
//                magnitude as a 32-bit big-endian unsigned number; a new record holds 255, 0
//   102    1     the counter's NAME=, written when the record is created
// The record of a key is found through the file's index whose source is tag 100.
#pragma once

#include <cstdint>

struct ApplDictFile;
struct ApplDictPool;
struct DataBuffer;
struct DataDictPool;
struct DataDictFile;
struct Record;

constexpr int STA_E_READ = -406; // a statistics record without a readable count
constexpr uint32_t STA_BUFFER_SIZE = 500;
constexpr int STA_COUNT_LEN = 5;

/// Sets up events and collects the entries of the counters of the current pool that the
/// event on rec of file yields; the number of entries (0 also when something is missing).
int STA_Prepare(const char *event, ApplDictFile *file, Record *rec, DataBuffer *events);
/// The same for arrivals: only counters whose KEY= equals filter apply, and the date part of
/// the key comes from field A02 subfield a.
int STA_Arrival(const char *event, const char *filter, ApplDictFile *file, Record *rec,
                DataBuffer *events);
/// Applies every entry and releases events; 0 or the first negative error.
int STA_Count(DataBuffer *events);
/// Releases events without counting; 0.
int STA_Free(DataBuffer *events);

// ---- The count value ----

/// value changed by an increment text ("+=n", "-=n", "*=n", "/=n", "=n"; none: "+=1");
/// 32-bit signed arithmetic, "/=0" and unknown texts leave the value as it is.
int32_t STA_Apply(int32_t value, const char *increment);
/// The 5-byte sign-and-magnitude form of value.
void STA_PutCount(uint8_t *out, int32_t value);
/// The value of a 5-byte sign-and-magnitude count.
int32_t STA_GetCount(const uint8_t *in);

// ---- Storage of statistics records (sta_store.cpp) ----

/// Reads into rec the statistics record of key through the index on tag 100 of file: 0 found,
/// 1 not found or no such index, -406 when the found record cannot be read.
int STA_FindRecord(ApplDictPool *pool, DataDictFile *file, const char *key, uint32_t length,
                   Record *rec);
/// Stores rec: inserted when old is none, else it replaces old. 0 or a negative error.
int STA_StoreRecord(DataDictPool *pool, DataDictFile *file, Record *rec, Record *old);
