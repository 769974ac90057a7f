// Locate queries (a record turned into a query text for searching other catalogues, or for a
// link resolver) and the export of parameter tables as text files for the batch jobs.
//
// Sublibrary parameter file (EXP_Params), per section of one table code and sublibrary:
//   "\n(" table code sublibrary ")\n"    ("\n(" table code ")\n" for sublibrary "#####")
//   key " = " text "\n"                 one line per entry, in key order
// Table file (EXP_Table), one line per entry:
//   "%03d%3s" table number and code, then ",NAME='" key "'", ",TEXT='" text "'" and
//   ",INFO='" info "'", each only when not empty, then "\n"
//
// Export files are written only inside the export directory ([Directories] Export of the
// server configuration, else [Directories] Temp): a relative name must be a plain file name,
// which is placed there; an absolute path must lie inside the export or the backup directory
// ([Directories] Backup); a name with a ".." part is refused.
#pragma once

#include <cstdint>
#include <string>

#include "server/records/rec.h"

struct ApplDictPool;
struct ApplDictFile;
struct DataBuffer;

constexpr int EXP_E_FILE = -456; // the export file is refused or cannot be created
constexpr int EXP_E_VALUE = -42;  // an entry's value is longer than the table file can hold

// What a line of the table file holds when it is read again: each value (key, TEXT, INFO) at
// most EXP_TABLE_VALUE_MAX characters, the whole line at most EXP_TABLE_LINE_MAX.
constexpr int EXP_TABLE_VALUE_MAX = 103;
constexpr int EXP_TABLE_LINE_MAX = 199;

/// Told of each entry EXP_Table refuses: its table number, code and key.
using ExpRefused = void (*)(int table, const char *code, const char *key);

/// Appends the locate query of the definitions called name (locate definitions of file) to
/// out, within its allocated size; 0.
int LOC_Query(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *out,
              const char *name);
/// The same with the link-resolver definitions ("&" between the parts).
int LOC_TarnelQuery(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *out,
                    const char *name);
/// Writes the sublibrary parameter entries of file of pool (all, or from the given sublibrary
/// and table code while they match) to path; *count entries written. 0 or a negative result.
int EXP_Params(const char *pool, int file, const char *path, const char *sublibrary,
               const char *table, int32_t *count);
/// Writes the entries of table (0 = all tables) of file of pool, only those of code when given,
/// to path; *count lines written. 0 or a negative result. An entry whose line the table file
/// cannot hold (EXP_TableLine) is not written, never cut: refused is told of it, the other
/// entries are written, and the result is EXP_E_VALUE.
int EXP_Table(const char *pool, int file, const char *path, int table, const char *code,
              int32_t *count, ExpRefused refused = nullptr);
/// The table-file line of an entry ("%03d%3s" and the parts that are not empty, without the
/// line end) into *line; false when a value or the line is longer than the file can hold.
bool EXP_TableLine(int table, const char *code, const char *key, const char *text,
                   const char *info, std::string *line);
/// The place where an export named path is written: 0 with *where set, or EXP_E_FILE.
int EXP_Resolve(const char *path, std::string *where);
