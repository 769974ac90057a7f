// Circulation parameter lines: lines of the current pool's sublibrary parameter file (the
// file the pool's data dictionary names with SETUP=) addressed by table name, sublibrary and
// key, with wildcard fallbacks, and the NAME=value items inside them.
//
// A line holds comma-separated items "NAME=value" (at most 200 characters). A name reaches up
// to the next "=", blanks and commas included; the value starts after the "=" and any blanks
// or further "=" and runs to the next comma. Names compare without regard to ASCII case, on
// their first 55 characters.
//
// Wildcards in stored keys: "##" for any status, "####" for any pair of statuses or any year
// of a YYYYMMDD date key.
//
// Results live in process-wide buffers: lines in nine buffers of 201 bytes used in turn (a
// line stays valid through eight further line fetches), values in one buffer of 100 bytes
// (until the next value lookup).
#pragma once

constexpr int LENDER_LINE_SIZE = 201;
constexpr int LENDER_LINE_BUFFERS = 9;
constexpr int LENDER_VALUE_SIZE = 100;
constexpr int LENDER_NAME_CMP = 55;
constexpr int LENDER_STATUS_MAX = 10;

/// The line stored under exactly that key; empty when there is none or no pool is current.
const char *LENDER_GetParmLine(const char *table, const char *sublib, const char *key);
/// The line of a status key (2 or 4 characters): for AABB the first found of AABB, ##BB,
/// AA## and ####; for AA: AA, ##.
const char *LENDER_GetStatusLine(const char *table, const char *sublib, const char *key);
/// The line of a YYYYMMDD date key, else the one of "####MMDD".
const char *LENDER_GetDateLine(const char *table, const char *sublib, const char *key);
/// The item's value in the line of LENDER_GetParmLine; without an item name the line's first
/// comma-separated part as written.
const char *LENDER_GetParmValue(const char *table, const char *sublib, const char *key,
                                const char *item);
const char *LENDER_GetStatusValue(const char *table, const char *sublib, const char *key,
                                  const char *item);
const char *LENDER_GetDateValue(const char *table, const char *sublib, const char *key,
                                const char *item);

/// Called at system start and end; the lookups need nothing prepared. 0.
int LENDER_Open();
int LENDER_Close();

/// Reads one sublibrary-table line: (storage pool, file, sublibrary, table name, key, out text
/// of LENDER_LINE_SIZE bytes); 0 with an empty text when there is none, negative on error.
using LenderLineReader = int (*)(const char *pool, int file, const char *sublib, const char *table,
                                 const char *key, char *text);
/// Tests only: replaces the reader of the sublibrary tables; null restores the stored tables.
void LENDER_TestReader(LenderLineReader reader);
