// Stop-word lists: entries of a pool's stop-word file, consulted by index terms and retrieval.
//
// Stop-word entry (a database file of the pool, named by a term rule's STOP=n[:m]):
//   key   (the file's key length, blank-filled)
//         0   2    list variant, unsigned half word (big-endian)
//         2   ...  the term, cut to the key length less 2
//   data  (at most 256 bytes are read)
//         empty, or a single blank: the term is a stop word
//         anything else: the term that replaces it
#pragma once

#include <cstdint>

struct DataBuffer;

constexpr int STP_NOT_LISTED = 0;
constexpr int STP_STOP_WORD = 1;
constexpr int STP_REPLACED = 2;
constexpr int STP_MAX_DATA = 256; // most data bytes of an entry that are read

/// Looks the term up in list `variant` of stop-word file `file`: 0 not listed, 1 a stop word,
/// 2 listed with a replacement (answer->data receives at most answer->size bytes of it and
/// answer->length its length), or a storage error. answer may be null when no replacement is
/// wanted (a replacement then still gives 2, with nothing copied).
int STP_Check(const char *pool, int file, int variant, uint32_t termLength, const char *term,
              DataBuffer *answer);
/// Stores the entry of term in list `variant` with the replacement data (length 0, or a single
/// blank, for a stop word), cut to the file's data length; 0 or a storage error.
int STP_Load(const char *pool, int file, int variant, const char *term, uint32_t dataLength,
             const char *data);
