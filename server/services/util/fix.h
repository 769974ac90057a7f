// Fixed-field tables against records: moving the values of a request's fixed-field rows into
// and out of the subfields that their references name, comparing two versions of a row, and
// the common record writer (checks, duplicate search, numbering, statistics, storing).
//
// Row values by kind: "X" a text of width characters and a terminator, "N" an int32_t, "M" a
// double. A row is filled when its current length is above 0 (FIX_SetCurlen, the codec's
// read and FIX_GetField set it).
#pragma once

#include "server/codecs/fixed.h"

struct Record;
struct MessageHeader;

constexpr int FIX_E_DUPLICATE = -906; // the duplicate check found records like this one
constexpr int FIX_WARNING = 20;       // error code of a warning in the reply header

/// Clears the target, then reads the referenced subfield into it. 0, 1 when the subfield is
/// missing (current length 0), or the reference's error.
int FIX_GetField(Record *rec, FixedField *row);
/// Replaces the referenced subfield by the row's value ("X" trimmed in place).
int FIX_WriteField(Record *rec, FixedField *row);
/// Adds the referenced subfield with the row's value.
int FIX_InsertField(Record *rec, FixedField *row);
/// Deletes the referenced subfield.
int FIX_DeleteField(Record *rec, FixedField *row);
/// Brings the record from the old row's value to the new one: delete, insert, write or nothing.
int FIX_CompField(Record *rec, FixedField *old, FixedField *now);
/// Sets the current length of every row from its value ("X" trimmed in place).
void FIX_SetCurlen(FixedField *table);
/// FIX_GetField for every row with a reference; the first negative result, else 0.
int FIX_ReadRecord(Record *rec, FixedField *table);
/// A scratch row of the row's kind, width and reference with an empty value (one row, reused).
FixedField *FIX_DupField(const FixedField *row);
/// Mode 'N': inserts every filled row with a reference; 'U': applies FIX_CompField against the
/// record's present value. Stops at the first nonzero result; that result when negative, else 0.
int FIX_PutRecord(Record *rec, FixedField *table, char mode);
/// The row whose reference is ref, or null.
FixedField *FIX_FindTag(FixedField *table, const char *ref);
/// The row whose value is at target, or null.
FixedField *FIX_LookFor(FixedField *table, const void *target);
/// Runs the current file's check script on the record. A positive answer n puts the warning
/// (error code 20, message n of "FIX_CHECK_ERROR", the field number of the first row whose
/// reference begins with the failing tag) into header and is returned.
int FIX_CheckScript(Record *rec, FixedField *table, MessageHeader *header);

/// The common writer of the current pool and file. mode 'N' new (rec is made empty, keeping
/// its id) or 'U' update; header (may be null) receives a check-script warning; statistics
/// (may be null) is the event counted; duplicates switches the duplicate check on. The record
/// is prepared, numbered and stored as a copy; rec and the table then carry the stored id and
/// the numbers given. 0 or a negative result.
int FIX_StoreRecord(Record *rec, FixedField *table, char mode, MessageHeader *header,
                    const char *statistics, bool duplicates);

int FIX_InsertRecord(Record *rec, FixedField *table);
int FIX_AddRecord(Record *rec, FixedField *table);
int FIX_CInsertRecord(Record *rec, FixedField *table, MessageHeader *header);
int FIX_CSInsertRecord(Record *rec, FixedField *table, MessageHeader *header, const char *name);
int FIX_UpdateRecord(Record *rec, FixedField *table);
int FIX_CUpdateRecord(Record *rec, FixedField *table, MessageHeader *header);
int FIX_CSUpdateRecord(Record *rec, FixedField *table, MessageHeader *header, const char *name);
int FIX_CSModifyRecord(Record *rec, FixedField *table, MessageHeader *header, const char *name);
