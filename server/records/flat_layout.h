// Flat Z00 layout: the whole record as text lines, one per field, each carrying its own length,
// so that a client walks it without the data dictionary. Lines follow one another directly.
//
// Z00 line:
//   offset  size  content
//   0       4     L, decimal, zero-padded: the bytes after these four (6 + value length)
//   4       3     tag, left-justified, blank-padded, cut to 3
//   7       2     indicators, left-justified, blank-padded (two blanks when none)
//   9       1     attribute 1 of the field; "L" when it is 0 (ignored when read)
//   10      L-6   value: the field's data, or per subfield "$$", its code and its data
//
// A value holds at most 9993 bytes. A longer one is cut to 9993 bytes, the writer's result is
// FRU_CUT and a log line names the field; a record read back from such lines must not replace
// the stored one (FRU_CheckCut), or the tail of that field would be lost.
// With [Templates] MabIdent=Y the blanks in the first 22 bytes of the identifier fields of the
// bibliographic file (tags 526-534 and from 700 on, fields without subfields) travel as "_".
#pragma once

#include <cstdint>

#include "server/records/rec.h"

struct DataBuffer;
struct ApplDictFile;

constexpr int FRU_MAX_VALUE = 9993;
constexpr int FRU_CUT = 2;       // a value was cut to FRU_MAX_VALUE bytes
constexpr int FRU_E_CUT = -458;  // the record holds a value that was cut on its way out
constexpr int FRU_E_POOL = -453; // no current pool or no data-dictionary pool
constexpr int FRU_E_FILE = -454; // no current file or no data-dictionary file
constexpr int FRU_E_NOTFOUND = -457;

/// The record of the current file in Z00 lines; output emptied and count 0 first. 0, FRU_CUT,
/// -453, -454, -457 or a negative code of reading.
int FRU_Record(uint32_t id, DataBuffer *out, int *count);
/// With links expanded, fields of defined tags only (LDR first, VRS always). 0, FRU_CUT or
/// a negative code.
int FRU_Format(DataBuffer *out, Record *rec, int *count);
/// Every field as it stands but CAT, LDR first; NUL bytes kept. 0, FRU_CUT or negative.
int FRU_IntToZ00(DataBuffer *out, Record *rec, int *count);
/// Reads at most maxLines lines of text into rec (initialised here, external form). 0 or the
/// negative code of REC_Init.
int FRU_Z00ToInt(const char *text, int32_t length, Record *rec, int maxLines);
/// direction 1: blanks to "_", 0: "_" to blanks, in place, where MabIdent asks for it.
char *FRU_SwapSpaces(char *value, const char *tag, int length, int direction);
/// The application file named by the current pool's name entry of name (the name itself when
/// the pool has no entry), or none.
ApplDictFile *FRU_FileByName(const char *name);
/// Before incoming replaces stored: FRU_E_CUT when a field of incoming holds exactly the first
/// FRU_MAX_VALUE bytes of the Z00 value of the same field (tag, occurrence) of stored whose
/// value is longer; else 0.
int FRU_CheckCut(Record *incoming, Record *stored);

/// One line; value null or empty gives no line (1). 0, FRU_CUT, or -1 when an append failed.
int FRU_PutLine(DataBuffer *out, const FieldDesc *fld, const char *value, int length,
                bool subfields);
/// The value of one field: by the tag entry's subfields, or without dictionary every subfield
/// of a field whose data begins with 0x1F; then
/// its line.
int FRU_PutField(DataBuffer *out, Record *rec, FieldDesc *fld, const DataDictTag *entry,
                 bool byDictionary);

/// Tests only: [Templates] MabIdent is read again on the next call.
void FRU_ReloadSettings();
