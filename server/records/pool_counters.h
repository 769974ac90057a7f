// Sequence counters kept as entries of a database file of a pool.
//
// Counter entry:
//   key   0  2  kind, unsigned half word (big-endian)
//         2  4  number (usually a record id), full word; the rest of the file's key is zero
//   data  0  4  the counter, full word
// A missing entry counts as 0.
#pragma once

#include <cstdint>

/// The counter of (kind, number); 0 when there is none. 0 or a storage error.
int SEQ_Get(const char *pool, int file, int kind, int32_t number, int32_t *value);
/// Stores a new counter entry with *value. 0 or a storage error.
int SEQ_Set(const char *pool, int file, int kind, int32_t number, const int32_t *value);
/// Adds 1 to the counter and stores it; *value receives the new counter. 0 or a storage error.
int SEQ_Next(const char *pool, int file, int kind, int32_t number, int32_t *value);
/// Raises the counter to value when it is lower (a number handed out by someone else). 0 or a
/// storage error.
int SEQ_Raise(const char *pool, int file, int kind, int32_t number, int32_t value);
/// Deletes every counter entry of kind; kind 0 does nothing. 0 or a storage error.
int SEQ_Clear(const char *pool, int file, int kind);
