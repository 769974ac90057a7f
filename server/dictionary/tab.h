// Parameter tables: code tables (TAB_) and sublibrary tables (SUP_), keyed lines in a file of
// a storage pool. Code tables live in the pool's parameter-table file (USERTAB=), sublibrary
// tables in its sublibrary parameter file (SETUP=).
//
// Code-table key, 16 bytes, blank-filled:
//   bytes  content
//   0-2    table number, "%03d" (0 to 999)
//   3-5    code (the language for tables read by the editing procedures), at most 3
//   6-15   line key, at most 10
// Code-table data: 2-byte big-endian length n, n bytes of text, 2-byte big-endian length m,
// m bytes of info; n and m at most 240 (longer texts are cut; reading cuts a text back to a
// whole UTF-8 character), so the data holds at most 484 bytes.
//
// Sublibrary-table key, 18 bytes, blank-filled:
//   bytes  content
//   0-4    sublibrary, at most 5; no sublibrary (null) is "#####", the lines for all
//          sublibraries; an empty one leaves the field blank
//   5-7    table code from the table name (below); an unknown or no name leaves it blank
//   8-17   line key, at most 10
// Sublibrary-table data: the text itself, no terminator; readers take at most 200 bytes.
//
// Table names and codes (names match without regard to case, codes read back as written
// here): Opening OPN, Weekdays WDY, Limit LIM, Permission PRM, ItemPermission IPM,
// BorrPermission BPM, Period PRD, ItemPeriod IPD, BorrPeriod BPD, ItemFines IFI, BorrFines
// BFI, Reminder REM, Address ADR, Sublib SUB.
//
// A key part longer than its field (or a table number above 999) names no line: changes
// refuse it with TAB_E_KEY, reads find nothing. Keys sort byte by byte, so the lines of one
// table are adjacent. Each family keeps one process-wide reading position for its sequences.
#pragma once

#include <cstdint>

constexpr int TAB_KEY_LEN = 16;
constexpr int SUP_KEY_LEN = 18;
constexpr int TAB_TEXT_MAX = 240;
constexpr int TAB_TEXT_SIZE = TAB_TEXT_MAX + 1; // out text and info buffers
constexpr int TAB_CODE_SIZE = 4;                // out code buffers
constexpr int TAB_LINE_KEY_SIZE = 11;           // out line-key buffers
constexpr int SUP_TEXT_MAX = 200;
constexpr int SUP_TEXT_SIZE = SUP_TEXT_MAX + 1;
constexpr int SUP_SUBLIB_SIZE = 6;      // in/out sublibrary buffers
constexpr int SUP_TABLE_NAME_SIZE = 16; // in/out table-name buffers
/// A key part that does not fit its field (the storage engine's argument error).
constexpr int TAB_E_KEY = -234;

// ---- Code tables ----

/// Inserts a line; 0 without writing when neither text nor info is given; the storage
/// engine's result (an existing key is its failure), TAB_E_KEY.
int TAB_PutLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                const char *text, const char *info);
/// Replaces the data of an existing line; 1 when there is none.
int TAB_UpdLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                const char *text, const char *info);
/// Stores a line by the engine's load path (table imports).
int TAB_LoadLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                 const char *text, const char *info);
/// Deletes a line; 1 when there is none.
int TAB_DelLine(const char *pool, int file, uint16_t table, const char *code, const char *key);
/// Reads a line into text and info (TAB_TEXT_SIZE bytes each, either may be null); always 0,
/// a missing line giving empty texts.
int TAB_GetLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                char *text, char *info);
/// "SET": positions at the first line not below (table, code, blank key) and reads it; any
/// other mode reads the next line. 0 with the line's table, code and key (trailing blanks
/// removed) in the in/out arguments; 1 at the end (texts emptied); a storage error.
int TAB_GetSeq(const char *mode, const char *pool, int file, uint16_t *table, char *code, char *key,
               char *text, char *info);
/// Deletes every line of the table; 0 or a storage error.
int TAB_DelTable(const char *pool, int file, uint16_t table);
/// The text of the first line of the table and code with a key whose info equals info
/// (case ignored); empty when none or when file or table is 0. Returns text.
char *TAB_GetTextFromInfo(const char *pool, int file, uint16_t table, const char *code,
                          const char *info, char *text);
/// The key of the first line of the table and code with a key whose text equals text (case
/// ignored); empty when none or when file or table is 0. Returns key.
char *TAB_GetNameFromText(const char *pool, int file, uint16_t table, const char *code,
                          const char *text, char *key);

// ---- Sublibrary tables ----

/// Inserts a line; 0 without writing when no text is given.
int SUP_PutLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                const char *text);
/// Replaces the text of an existing line; 1 when there is none.
int SUP_UpdLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                const char *text);
/// Stores a line by the engine's load path (parameter imports).
int SUP_LoadLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                 const char *text);
/// Deletes a line; 1 when there is none.
int SUP_DelLine(const char *pool, int file, const char *sublib, const char *table, const char *key);
/// Reads a line's text (at most 200 bytes, SUP_TEXT_SIZE buffer); a missing line gives an
/// empty text and 0; a storage error is returned; no buffer: 0 and nothing read.
int SUP_GetLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                char *text);
/// As TAB_GetSeq over (sublibrary, table name, line key); sublib and table are in/out
/// (SUP_SUBLIB_SIZE and SUP_TABLE_NAME_SIZE bytes), key out (TAB_LINE_KEY_SIZE); no text
/// buffer: 0 and nothing read.
int SUP_GetSeq(const char *mode, const char *pool, int file, char *sublib, char *table, char *key,
               char *text);
/// Deletes every line of one table of one sublibrary; 0 without sublibrary or table name.
int SUP_DelBlock(const char *pool, int file, const char *sublib, const char *table);
