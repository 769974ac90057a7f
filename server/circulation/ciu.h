// Borrower and item look-ups and the borrower's local record, shared by the circulation
// handlers and by the common requests.
//
// Borrower key: ending in "!" a record number; else the barcode index "BAR", then the
// borrower key index "MAT". Item key: "IDN=" and a record number, or a record number and
// "!"; else the barcode index "VERBN", then the call number index "SIGNA". Index names are
// mapped through the pool's name table first.
#pragma once

#include <cstddef>

#include "server/codecs/fixed.h"

struct DataBuffer;
struct Record;
struct ResultSet;

constexpr int CIU_NO_BORROWER = 116;
constexpr int CIU_E_NOT_FOUND = -457;
constexpr int CIU_E_AMBIGUOUS = -458;
constexpr int CIU_E_NO_SUBLIBRARY = -142;
constexpr int CIU_E_NO_FILE = -152;
constexpr int CIU_E_NO_FORM = -455;

// Check kinds of CIU_CheckBen.
constexpr int CIU_CHECK_LOAN = 0;
constexpr int CIU_CHECK_RENEWAL = 2;
constexpr int CIU_CHECK_SELF_LOAN = 4;
constexpr int CIU_CHECK_SELF_RETURN = 8;
// Block code of the cash limit.
constexpr long CIU_BLOCK_CASH_LIMIT = 4;

/// The borrower's record number: 0 and *id, else 116.
int CIU_FindBen(const char *key, long *id);
/// Selects "ITEMS" and finds the item of key: 0, -457 (empty key or none), -458 (more than
/// one), or a search or read error. bib and sequence (both or neither, may be null) come from
/// the item's link to its title; table (may be null) is filled from the item record.
int CIU_FindMexFix(const char *key, long *bib, long *sequence, long *id, FixedField *table);
/// Creates the borrower's local record ("PERMS") of sublibrary; with a status also its status,
/// default permission flags, expiry date and cash limit. 0 and *local, or an error.
int CIU_NewPerm(long borrower, long *local, const char *sublibrary, const char *status,
                const char *event);
/// Creates the borrower's local records of every sublibrary of the sublibrary table, the one
/// of sublibrary with status, the others without. The first failure ends the walk: 0 or the
/// last CIU_NewPerm's result.
int CIU_CreatePerms(long borrower, const char *sublibrary, const char *status, const char *event);
/// Stamps the last activity ("212") on the borrower's local record of sublibrary (null: the
/// current one; made when missing, as UTL_ReadBenPrm does). date (may be null; cut to 10
/// characters in place) is used when it is a valid YYYYMMDD date, else today. The caller's
/// current file is selected again. 0 or an error.
int CIU_LastActivityDate(long borrower, const char *sublibrary, char *date);
/// One row of a limit filter: the linked record's field tag must be present, not empty and
/// equal to the first characters of value over the field's length (read up to width, at
/// most 100). A table ends with a row whose tag is null or empty.
struct CiuLimit {
    const char *tag;
    const char *value;
    int width;
};

/// Reads the item of title bib and sequence with its links expanded into rec (the caller
/// frees it); *id (may be null) its record number. 0 or an error.
int CIU_ReadMexRec(long bib, long sequence, long *id, Record *rec);
/// As CIU_ReadMexRec, filling table (may be null) and freeing the record; 0 once read.
int CIU_ReadMexFix(long bib, long sequence, long *id, FixedField *table);
/// Hits of query in file name into *count: 0 or the search's error.
int CIU_CountFind(const char *name, const char *query, long *count);
/// As CIU_CountFind, restricted to the current sublibrary when [Sublibs] SublibMode begins
/// with "Y"; with set given and at least one hit the caller receives the set and frees it.
int CIU_CountFindSub(const char *name, const char *query, long *count, ResultSet *set);
/// Records that link of record number of file name leads to (with a filter, a list of rows
/// ended by a row whose tag is null, the matching ones): 0, -152 for a linked file the dictionary does not define, or an error.
int CIU_CountLinked(const char *name, const char *link, long number, const CiuLimit *filter,
                    long *count);
/// The borrower's first address's e-mail (*email null when empty) and his language "111"
/// (5 bytes): 0, -457 without an address, or a read error.
int CIU_GetMailAddress(long borrower, const char **email, char *language);
/// The mobile number of the address of the last CIU_GetMailAddress, null when empty.
const char *CIU_GetMobile();
/// The loan counter "ACT" counted once in year: "%ld-%ld %ld-%ld #-%ld" (size bytes).
void CIU_NextLoanCounter(const char *act, long year, char *out, size_t size);
/// The borrower counter "ACT" (five year-count pairs, newest first) counted once in year.
void CIU_NextBorrowerCounter(const char *act, long year, char *out, size_t size);
/// Counts a loan on the loan record (written back) and on its borrower "BOR$L".
void CIU_IncCounter(Record *loan);
/// 1 when the library is closed on date (YYYYMMDD) in the current sublibrary, else 0.
int CIU_CloseDay(const char *date);
/// Takes the recall back from loan number: "202" deleted, "203" (when set) back into "103".
int CIU_ResetRecall(long loan);

// ---- Borrower checks and blocks ----
// No check refuses anything: findings are lines of message module "C04" collected with the
// error-info lines (UTL_OpenErrInfo), and each caller decides what they mean.

/// Checks the borrower for a kind of transaction (CIU_CHECK_*): permissions, expiry, overdue
/// loans, address, status, and (holds given) waiting holds ("Y"/"N" into holds). override
/// (may be null) gets "206". The lines go into lines as reply lines of the default table
/// form, the borrower's delinquency lines after them; *count is their number. 0 when the
/// check ran; otherwise its result, and nothing is written.
int CIU_CheckBen(long borrower, int kind, char *override, char *holds, unsigned *count,
                 DataBuffer *lines);
/// Line 122 for an expiry date before today, 157 for a valid-from date after today (both
/// YYYYMMDD; "00000000" or empty is no date): 0, 122 or 157 (157 when both).
int CIU_CheckUserExpire(const char *expiry, const char *validFrom);
/// The "Limit" table's loan (row 0, links "VBU") or hold (row 1, "VOR") limits of the
/// borrower status, and per item status and sublibrary when an item status is given; a line
/// "count(limit)" once the count reaches a limit, line 121 for a limit "N". 0 or an error.
int CIU_CheckUserLimit(int row, long borrower, const char *status, const char *itemStatus,
                       const char *sublibrary);
/// The borrower's lines of display form "USERDELI" (heading first when the form has one)
/// appended to lines; *count grows by their number. -455 without the form.
int CIU_AddDeliquency(long borrower, DataBuffer *lines, int *count);
/// The block slots "112"/"113", "114"/"115", "116"/"117" (code, note) of a borrower's global
/// record as read from "USERS" (not merged with a local record): 1 when a slot holds code.
int CIU_AskBlocking(Record *borrower, long code);
/// Puts code (and note) into the first empty slot and writes the record to "USERS"; nothing
/// when a slot holds the code already or every slot is taken. 0 or the write's result.
int CIU_SetBlocking(Record *borrower, long code, const char *note);
/// Empties the slot holding code and writes the record; 0 when no slot holds it.
int CIU_ReleaseBlocking(Record *borrower, long code);

/// Installs the borrower search and the local record creation into the request utilities.
void CIU_Install();
