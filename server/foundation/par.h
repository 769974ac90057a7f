// Configuration files: parameter sets read from text files of sections and keys.
//
// File format, one entry per line (lines of at most 199 bytes before the line end; a longer
// line is reported on standard error and skipped):
//   - the first byte below 32 (newline, carriage return, tab, ...) ends the line
//   - '*' ends the line (a comment) unless '\' stands directly before it: the '\' is dropped
//     and the '*' kept; a '*' in the first place always starts a comment
//   - blanks at both ends are removed; an empty line is ignored
//   - "(name)" opens a section: name up to ')' or the line end, at most 50 characters, trimmed
//   - any other line is a key: one leading '\' is dropped (so that a key may begin with '(' or
//     '*'); name up to '=' or the line end, at most 50 characters, trimmed; after '=' the
//     blanks are skipped and the rest is the value; no value when nothing follows
//   - keys before the first heading belong to the top level; a repeated heading continues its
//     section; a repeated key adds a further value (value 1 = the one added last)
// Names are compared ASCII case-insensitively.
#pragma once

#include <cstdint>

#include <cstddef>

/// Handle of a parameter set in memory: 2 the main configuration, 3 to 20 further files.
using ParamSet = int;

/// The set that holds the main configuration file.
constexpr ParamSet PAR_MAINSET = 2;

struct BlockArena;

// One entry of a listing.
struct ParamEntry {
    const char *name;  // section or key name, as first read
    const char *value; // the value, or null
    ParamEntry *next;
};

// Request and result of PAR_GetList.
struct ParamList {
    const char *section = nullptr; // section to list; null lists the top level
    ParamEntry *first = nullptr;   // the entries
    BlockArena *arena = nullptr;   // private storage of the entries
};

// ---- Loading and freeing ----

/// Reads "../etc/" + name (null: korvella.cfg) into set 2; 0, -5 set 2 already loaded,
/// -3 file not opened, -6 no memory.
int PAR_Config(const char *name);
/// Frees set 2 and reads "../etc/korvella.cfg" into it again; results as PAR_Config.
int PAR_ReConfig();
/// Reads the file into the lowest free set 3..20 and returns its number; -5 none free,
/// -1 file not opened, -6 no memory (no set is then handed out). unused has no effect.
int PAR_ReadFile(const char *path, int unused);
/// Frees the set's nodes and texts and marks it free; returns set.
ParamSet PAR_FreeMem(ParamSet set);
/// Frees set 2.
void PAR_FreeCfg();
/// Memory held by the set (508 bytes per 500-byte chunk); 0 when not loaded.
size_t PAR_MemSize(ParamSet set);

// ---- Lookups (section null: the top level) ----

/// A count that grows with every load, free and change of any set: values taken from a set
/// once (the server's settings of the request path) stay valid while it is unchanged.
uint64_t PAR_Changes();

/// Value 1 of the key, or "" when missing, deleted, a section, or without value; never null.
const char *PAR_GetString(ParamSet set, const char *section, const char *key);
/// The value as a decimal int; 0 when absent.
int PAR_GetInt(ParamSet set, const char *section, const char *key);
/// The value as a decimal long; 0 when absent.
long PAR_GetLong(ParamSet set, const char *section, const char *key);
/// The value's first character; 0 when absent.
char PAR_GetChar(ParamSet set, const char *section, const char *key);
/// Value *n of the key (1 = most recent; *n <= 0 counts as 1, and the number returned is
/// stored back), "" when that value is empty; null when missing or fewer than *n values.
const char *PAR_GetParm(ParamSet set, const char *section, const char *key, int *n);
/// Adds 1 to *n, then as PAR_GetParm: from *n = 0 until null gives all values, newest first.
const char *PAR_GetNext(ParamSet set, const char *section, const char *key, int *n);
/// Fills list with the entries of list->section (null: the top level) in name order, the values
/// of a repeated key in the order they were added; 0 (also empty), -6 no memory.
int PAR_GetList(ParamSet set, ParamList *list);
/// Frees the entries of list and clears its first entry; returns list.
ParamList *PAR_FreeList(ParamList *list);

// ---- Changes ----

/// Adds section (created if missing) and, with a key, value as the key's newest value. Names
/// are cut to 49 characters and trimmed, the value trimmed (empty = none); the caller's texts
/// are not changed. 0 (null section adds nothing), -5 set not loaded, -6 no memory.
int PAR_AddParm(ParamSet set, const char *section, const char *key, const char *value);
/// Changes value n (1 = newest) of an existing key: a non-empty value replaces it, an empty one
/// leaves it without value, null removes it (value 1 is left without value instead). 0 also
/// when nothing matches; -5, -6.
int PAR_ChgParm(ParamSet set, const char *section, const char *key, const char *value, int n);
/// Null key: deletes the section; else deletes value n of the key (later values renumber).
/// 0 also when nothing matches; -5 set not loaded.
int PAR_DelParm(ParamSet set, const char *section, const char *key, int n);
/// Replaces value 1 of the key when it exists, else adds it; the result of the one called.
int PAR_PutParm(ParamSet set, const char *section, const char *key, const char *value);
/// Writes the set to path, replacing the file atomically; 0 (also, without touching the file,
/// for an empty set), -1 the file cannot be written or an entry cannot be written so that it
/// reads back the same (the file is then left as it was), -5 set not loaded.
int PAR_WriteFile(ParamSet set, const char *path);
