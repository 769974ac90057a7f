// Conversion tables and field-by-field record conversion.
//
// Table file: plain text, read in pieces of at most 119 bytes (a longer line goes on as a line
// of its own). Trailing bytes 0x00 to 0x20 are cut from each piece.
//
//   * comment        "*", "!" or a control byte first (an empty line too): skipped
//   DEFAULT<TAB>routine<TAB>parameter
//                    the default entry (slot 0); an unknown or empty name leaves it without
//                    a routine; a later DEFAULT line replaces an earlier one
//   source<TAB>target<TAB>routine<TAB>parameter
//                    an entry (slots 1 to 998, file order; lines after the 998th are ignored);
//                    two tabs in a row give an empty column; an empty routine is cnv_norm
//
// A column beginning with a double quote runs to the closing quote and keeps its blanks;
// otherwise trailing blanks are dropped. References are cut to 19 characters, routine names
// and parameters to 29. A reference is a tag (3 characters) followed by any of
//   .n or .nn   occurrence            /ii or ii   indicators ("_" alone: a blank)
//   $c          subfield code
// e.g. 245$a, 24510$a, 245/10$a, 245/_, 700.2, LDR. An entry with an empty source ends the
// table for matching.
//
// The table is process-wide: one table is loaded at a time.
#pragma once

#include <cstdint>

struct DataBuffer;
struct FieldDesc;
struct Record;

constexpr int CNV_MAX_SLOTS = 1000;  // slot 0 default, 1..998 entries, one cleared after them
constexpr int CNV_MAX_ENTRIES = 998;
constexpr int CNV_PIECE = 119;       // bytes of a table line read at a time
constexpr uint32_t CNV_WORK_SIZE = 20000;

constexpr int CNV_E_FILE = -152;    // the application dictionary has no such file
constexpr int CNV_E_FORMAT = -455;  // the display format does not exist
constexpr int CNV_E_RECORD = -457;  // the linked record does not exist
constexpr int CNV_E_MEMORY = -401;  // a value does not fit the work buffer, or memory short

/// One side of an entry.
struct ElementRef {
    char tag[4];
    char indicators[3];
    char occurrence[3];
    char code[2];
};

struct ConversionEntry;

/// A conversion routine: (target, source, source field, source subfield or none, entry) ->
/// 0, a negative message number, or a positive value that ends the record's conversion.
using ConversionRoutine = int (*)(Record *target, Record *source, FieldDesc *field,
                                  FieldDesc *subfield, ConversionEntry *entry);

struct ConversionEntry {
    ElementRef source;
    ElementRef target;
    char parameter[30];
    ConversionRoutine routine; // none: the name is not in the routine table
};

// ---- The table ----

/// Makes the named table current; 1 loaded, 0 not (no name, or the file does not open).
int CNV_TabRead(const char *name);
void CNV_TabClear();
/// Entries + 1 of the named table when it loads, else 0.
int CNV_TabCount(const char *name);
/// The entry in slot index, or none beyond the count.
ConversionEntry *CNV_TabGet(int index);
/// The first entry matching the field: 2 it names a subfield, 1 a whole field, 0 none.
int CNV_FldInTab(const char *tag, const char *indicators, int occurrence, int *index);
/// The entry for the subfield code within the run of entries equal to slot index: 1 found
/// (index moved), 0 not.
int CNV_SubInTab(char code, int *index);
/// Parses one reference column into ref.
void CNV_ParseRef(const char *text, ElementRef *ref);

// ---- Conversion ----

/// The routine of that name in the routine table (exact comparison), or none.
ConversionRoutine CNV_GetRout(const char *name);
/// Converts source into target by the table; without a table target becomes a copy.
/// 0 or negative.
int CNV_ARecord(Record *target, Record *source, const char *table);
/// Converts rec in place by the table that [Convert] name gives, with "." and the current
/// file's name appended. 0 (also when none is configured) or negative.
int CNV_Record(Record *rec, const char *name);

/// Hooks filled by higher libraries at start-up. write_test writes a record in the internal
/// exchange format into the file at path, replacing it; while it is not filled, the [Convert]
/// ConvTest file is not written (a diagnostic line says so once).
struct ConversionHooks {
    int (*write_test)(Record *rec, const char *path);
};
extern ConversionHooks CNV_HOOKS;

/// Makes the update rules convert records through CNV_Record.
void CNV_InstallHooks();

// ---- Shared by the routines ----

/// Target descriptors from the entry; 1 when a target subfield is named, else 0.
int CNV_TargetFromEntry(FieldDesc *field, FieldDesc *subfield, const ConversionEntry *entry);
/// Inserts (update 0) or updates (update 1) the data at the field, or with the subfield flag
/// at the subfield. The record function's result.
int CNV_Store(Record *rec, FieldDesc *field, FieldDesc *subfield, const uint8_t *data,
              uint32_t length, int subflag, int update);
/// 1 when rec has the field of that tag, indicators (none: any) and occurrence (0: any).
int CNV_HasField(Record *rec, const char *tag, const char *indicators, int occurrence);
/// The first occurrence of the descriptor's tag that rec lacks, counted among the fields of
/// its indicators (any when it has none or "?" first).
int CNV_NextOcc(Record *rec, const FieldDesc *field);

/// The work buffer (20,000 bytes of fixed storage).
DataBuffer *CNV_Work();
void CNV_WorkReset();
/// Appends to the work buffer; 0, or -401 when the bytes do not fit (nothing appended).
int CNV_WorkAppend(const void *bytes, uint32_t length);
