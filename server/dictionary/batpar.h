// Batch parameter lists: a batch command line ("NAME KEY=VALUE KEY="quoted value" ...")
// parsed into a command name and its parameter entries, and the lookups every batch job
// makes on them.
//
// Syntax of a command line:
//   - the command name runs from the start of the line to the first character of code 32 or
//     less (a leading blank gives an empty name); its first 19 characters, upper-cased, count
//   - parameters follow, separated by blanks (code 32): NAME=VALUE; a word without "=", a blank
//     before the "=", a name that begins with "=", or any other control character between
//     parameters ends the list, and what was parsed before stands
//   - a name keeps its first 14 characters, upper-cased; blanks after "=" are skipped
//   - a value that begins with a double quote runs to the next single double quote ("" is
//     one quote) and may hold blanks; an unquoted value ends at the first blank; both end at a
//     control character. A value keeps its first 200 characters; the rest of a longer value
//     is read past by the same rules and dropped (it never starts a parameter of its own)
//   - at most 64 entries: the parse ends when the list is full; a further parameter after a
//     full list makes the result -11 (the entries parsed stand)
// Upper-casing and case-free comparison touch only the ASCII letters.
#pragma once

#include <cstdint>

constexpr int BAT_COMMAND_MAX = 19; // command name: 20 bytes of room
constexpr int BAT_NAME_MAX = 14;    // parameter name: 15 bytes of room
constexpr int BAT_VALUE_MAX = 200;  // parameter value: 201 bytes of room
constexpr int BAT_MAX_PARMS = 64;   // entries every caller supplies

/// One parameter: its upper-case name and its value with the quotes removed, case kept.
struct BatchParm {
    char name[BAT_NAME_MAX + 1];
    char value[BAT_VALUE_MAX + 1];
};

/// A parsed command line. The caller supplies the entry array (BAT_MAX_PARMS entries); the
/// parser never allocates it.
struct BatchParmList {
    char command[BAT_COMMAND_MAX + 1]; // upper case
    int32_t job_number;                // set by the batch executor; the parser leaves it
    int32_t count;                     // entries in use
    BatchParm *entries;
};

/// Empties the command and sets count to 0 (job_number stays), then parses line (null: an empty
/// line) into list; 0, or -11 when the line holds more parameters than the list has entries.
int BAT_Parmlist(BatchParmList *list, const char *line);
/// The value of the first entry named name (ASCII case ignored); an empty text when there is
/// none or the list has no entry array. Read-only, valid as long as the list.
const char *BAT_Param(const BatchParmList *list, const char *name);
/// Copies into target (max + 1 bytes) at most max characters of the value of the first entry
/// named name, or of dflt when no entry has that name (an entry with an empty value gives the
/// empty value); upper-cased when upper is non-zero. Null target: nothing; no entry and no
/// default: target empty.
void BAT_ParmCopy(const BatchParmList *list, const char *name, char *target, const char *dflt,
                  int max, int upper);
/// Appends the entry name=value unless the list has no entry array, is full, or already has
/// an entry of that name (ASCII case ignored). The name is cut to 14 characters and
/// upper-cased; the value is read from value by the value rule (an unquoted value ends at
/// its first blank, a quoted one is unquoted).
void BAT_ParmExpand(BatchParmList *list, const char *name, const char *value);
