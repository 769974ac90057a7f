// Find and filters: the entry points that run a query text against the current file into a
// result set (intersected with the file's standing restriction query, FILTER= of the file),
// and filters that keep or drop records by comparing their field contents directly.
//
// A filter's result for a record: 0 it passes, 1 it does not (also when the record does not
// exist), negative an error. The parse arrays are kept from first use until FND_Free.
#pragma once

#include <cstdint>

#include "server/foundation/lst.h"
#include "server/records/set_file.h"
#include "server/records/query_parser.h"

struct ApplDictPool;
struct ApplDictFile;
struct DataDictTag;
struct Record;

constexpr int FND_E_MEMORY = -501;   // no memory for an array or a list
constexpr int FND_E_ARGUMENT = -502; // missing argument, or no current pool or file

constexpr int FLT_PASS = 0;
constexpr int FLT_FAIL = 1;

/// Runs the query on the current pool and file into set (not stored). A set reference in the
/// file's FILTER= text is a syntax error (-506).
int FND_Execute(const char *query, ResultSet *set);
/// The same with phrase checks.
int FND_ExecPhr(const char *query, ResultSet *set);
/// Stores into target (a new set number) the ids of source whose filter result is wanted.
int FND_Filter(const char *filter, ResultSet *source, ResultSet *target, int wanted);
/// The filter result of a stored record of file (read with its links expanded).
int FND_FiltRec(ApplDictFile *file, const char *filter, uint32_t id);
/// The filter result of a record in memory.
int FND_RecFilter(ApplDictFile *file, const char *filter, Record *rec);
/// Frees the kept arrays; returns value.
int FND_Free(int value);

/// Empties target and appends, in source order, each source id whose filter result equals
/// wanted. Errors of single records count as not wanted. Always 0.
int FLT_Execute(ApplDictPool *pool, ApplDictFile *file, FilterNode *nodes, const IdList *source,
                IdList *target, int wanted);
/// The filter result of one record; with rec null it is read (external form, links expanded).
int FLT_Record(ApplDictPool *pool, ApplDictFile *file, FilterNode *nodes, uint32_t id, Record *rec);
/// Field value against a filter value: negative, 0 or positive. Text kind (entry null or data
/// kind 1): the field counts up to its end or, from the filter value's length on, up to the
/// first character of code 0x29 or below, and is compared case-insensitively; other kinds
/// bytewise. When the compared part is equal the longer value is the greater.
int FLT_Compare(const DataDictTag *entry, const uint8_t *field, uint32_t fieldLength,
                const uint8_t *value, uint32_t valueLength);
