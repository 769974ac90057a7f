// Text references to fields and subfields, access links and cataloguing stamps.
//
// Text reference: tag (1 to 3 characters) [ "." occurrence ] [ "/" indicators ]
// [ "$" code [ "." occurrence ] ]; occurrence 0 or missing = the first, 999 the last field;
// "_" as first indicator stands for a blank one. Examples: 245$a, 245.2/10$a.3, 24.
#pragma once

#include <cstdint>
#include <string>

#include "server/records/rec.h"

struct IdList;

constexpr int CAT_E_CHANGED = -904; // the stored record was changed since it was read
constexpr int ACC_E_MEMORY = -501;

// ---- Text references ----

int RCS_Field(const char *text, FieldDesc *fld, FieldDesc *sub);
/// The value into buf (size characters at most, stopping at a zero byte, then a terminator:
/// buf holds size + 1); empty when not found. 0 found, 1 not found, or the parser's error.
int RCS_Get(Record *rec, const char *ref, char *buf, int size);
int RCS_GetLong(Record *rec, const char *ref, long *number);
/// How RCS_Text trims a value: as stored, without trailing blanks (fixed-width fields come
/// padded), or without leading and trailing blanks (typed values).
enum RcsTrim { RCS_KEEP = 0, RCS_TRIM_END = 1, RCS_TRIM_BOTH = 2 };
/// The value of the reference as text: at most size characters, trimmed as asked; empty when
/// the record has no such field or the reference does not parse.
std::string RCS_Text(Record *rec, const char *ref, int size, RcsTrim trim);
int RCS_Insert(Record *rec, const char *ref, const char *text);
int RCS_Update(Record *rec, const char *ref, const char *text);
int RCS_Put(Record *rec, const char *ref, const char *text);
int RCS_PutLong(Record *rec, const char *ref, long number);
int RCS_Delete(Record *rec, const char *ref);
/// Adds the value as a new field occurrence after the existing ones.
int RCS_Add(Record *rec, const char *ref, const char *text);

// ---- Access links (lists written by the record links) ----

int ACC_GetIdn(ApplDictFile *file, const char *target, uint32_t id, long sequence, IdList *ids);
int ACC_GetSub(ApplDictFile *file, const char *target, uint32_t id, const char *sublibrary,
               IdList *ids);
int ACC_GetSeq(ApplDictFile *file, const char *target, Record *rec, uint32_t id, long *number,
               long *sequence);

// ---- Cataloguing stamps (field "CAT": $a user, $c YYYYMMDD, $h HHMISS; newest last) ----

int CAT_Set(Record *rec);
int CAT_GetLast(Record *rec, FieldDesc *fld, FieldDesc *sub);
int CAT_Check(DataDictPool *pool, DataDictFile *file, Record *rec, Record *stored);

// ---- Creation and change dates of the catalogue's titles and items ----

/// The tags that hold a file's creation and change dates: the catalogue's own stamp tags
/// "CRE" and "CHG" where the file's dictionary defines them (a file of MARC 21 records keeps
/// the control number identifier in 003), else "002" and "003"; "" for a tag the dictionary
/// lacks. The dates are YYYYMMDD (the first 8 characters of a date-and-time field).
struct CatDateTags {
    const char *created;
    const char *changed;
};
CatDateTags CAT_DateTags(const DataDictFile *file);

/// How a record is stored, for CAT_Dates.
enum CatDatesMode {
    CAT_DATES_NEW = 'N',    // created here: the creation date is today
    CAT_DATES_IMPORT = 'I', // brought in: its own creation date, else today
    CAT_DATES_CHANGE = 'U', // changed: the stored version's, else its own, else today
};
/// Stamps the creation date (by mode) and the change date (now) on a record of the titles
/// ("BIBLS") or items ("ITEMS") file; records of other files are left alone. stored: the
/// version being replaced (mode CHANGE), or none. 0 or the negative result of a write.
int CAT_Dates(ApplDictFile *file, Record *rec, Record *stored, char mode);
