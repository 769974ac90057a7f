// Reading records into fixed-field tables, items of a title and borrowers. Finding a borrower
// by key and creating a borrower's local record belong to the circulation library above this
// one; it installs them here at start-up (UTL_SetBorrowerHooks). Until then they answer "not
// there": 116 (no borrower found) and -152 (no local record file).
#pragma once

#include <cstdint>
#include <string>

#include "server/codecs/fixed.h"

struct Record;

constexpr int UTL_E_NOT_FOUND = -457;
constexpr int UTL_NO_BORROWER = 116;
constexpr int UTL_NO_LOCAL_RECORD = 149;
constexpr int UTL_SEVERAL_LOCAL_RECORDS = -458; // more than one local record of a sublibrary

/// The upward calls of the borrower readers.
struct UtlBorrowerHooks {
    /// Borrower key to record number: 0 and *id, else a message number.
    int (*find_borrower)(const char *key, long *id);
    /// Creates the borrower's local record of a sublibrary: 0 and *local, else an error.
    int (*new_permission)(long borrower, long *local, const char *sublibrary, const char *status,
                          const char *event);
};
/// Installs the hooks; null restores the "not there" answers.
void UTL_SetBorrowerHooks(const UtlBorrowerHooks *hooks);
/// The hooks in use (never null members).
const UtlBorrowerHooks *UTL_BorrowerHooks();

/// Selects file name and reads record number into the table (and into rec when given, which
/// the caller frees; else a record of its own, freed here). -457 for number 0 (nothing read)
/// and for a record not stored; -152 for an unknown file; read errors.
int UTL_ReadRecFix(const char *name, long number, FixedField *table, Record *rec);
/// The field (tag, and "$" and subfield when it has one) of file from's link into file to as
/// the dictionary defines it (files by their names in the application dictionary), fallback
/// when it defines none.
std::string UTL_LinkField(const char *from, const char *to, const char *fallback);
/// The item record linked to title record bib with the sequence: 0 and *id, or -457.
int UTL_GetMexId(long bib, long sequence, long *id);
/// Selects "USERS", finds the borrower by key when number is 0, reads him into rec (external
/// form; the caller frees it). 0, 116 when the key finds nobody, or the read's error.
int UTL_ReadBen(long number, const char *key, Record *rec);
/// UTL_ReadBen, then the borrower's local record ("PERMS") of a sublibrary joined into rec:
/// the given one; "HOME" the borrower's own ("SUB", else the default sublibrary), which also
/// becomes the current sublibrary; null the current one (else the default). The borrower's
/// "SUB" moves to "HSB". A missing local record is made (without status) for a sublibrary of
/// the sublibrary table. 0 and *local (may be null); the borrower read's error; 149 when the
/// sublibrary is not in the table or the local record cannot be made or read; -458 when the
/// borrower has several local records of that sublibrary (none is taken). "USERS" is selected
/// again afterwards.
int UTL_ReadBenPrm(long number, const char *key, Record *rec, long *local, const char *sublibrary);
