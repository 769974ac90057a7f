// Browse file: the numbered browse entries of one server process. Every term or record that a
// scan list reaches is appended; the entry's 1-based number is the handle that a client sends
// back to page through a list, to pick lines for a query or to take a value into a record.
//
// File: [Files] TempIndex of the configuration ("../temp/scanlst.tmp" when empty), followed
// by "." and the process id, so that Server, Console and other programs that share one
// configuration each number their own entries. No header; entries back to back, entry n at
// byte (n - 1) * 136:
//
//   offset  size  content
//   0       3     index code, the three bytes as given; zero bytes when none was given
//   3       1     term length 0-128 (unsigned byte)
//   4       4     record id, big-endian; 0 when none was given
//   8       128   term bytes (the index key as read from the index), then zero bytes
//
// An entry is never changed once written; the file only grows while it is open, so numbers
// stay valid until it is closed (and deleted). An entry equal byte for byte to one written
// since the file was opened is not written again: it gets that entry's number, so that the
// file grows with the distinct terms and records that lists reach, not with the pages shown.
// A file of the same name that is already there is used unchanged and numbering continues
// after its last entry.
//
// Results: 0, or -1 for every failure (no name, not created or opened, short write or read,
// entry 0 or beyond the end).
#pragma once

#include <cstdint>

struct DataBuffer;

constexpr int TMP_ENTRY_SIZE = 136;
constexpr int TMP_TERM_MAX = 128;
constexpr int TMP_NAME_MAX = 101; // longest file name, process suffix included
constexpr const char *TMP_DEFAULT_NAME = "../temp/scanlst.tmp";

/// Opens (creating when missing) this process's browse file for reading and writing; 0 also
/// when it is open already.
int TMP_OpenIndex();
/// Closes the browse file and deletes it; always 0.
int TMP_CloseIndex();
/// Appends an entry: term (its length is first cut to 128, in the caller's buffer too; null =
/// empty), recordId (null = 0), code (three bytes, null = none). number receives the entry's
/// number, from the end position also when the write fails.
int TMP_PutIndex(DataBuffer *term, const int32_t *recordId, const char *code, int32_t *number);
/// Reads entry n: term receives the term (grown to 128 bytes when smaller; length 0 on every
/// failure), recordId (when not null) the id, code (when not null, 4 bytes) the three code
/// bytes and a terminating NUL.
int TMP_GetIndex(DataBuffer *term, int32_t *recordId, char *code, int32_t n);
/// The path of the open browse file; empty when it is closed.
const char *TMP_FilePath();
