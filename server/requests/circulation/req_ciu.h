// Borrower and item look-ups and the borrower's local record, shared by the circulation
// handlers and by the common requests.
//
// Borrower key: ending in "!" a record number; else the barcode index "BAR", then the
// borrower key index "MAT". Item key: "IDN=" and a record number, or a record number and
// "!"; else the barcode index "VERBN", then the call number index "SIGNA". Index names are
// mapped through the pool's name table first.
#pragma once

#include "server/codecs/fixed.h"

constexpr int CIU_NO_BORROWER = 116;
constexpr int CIU_E_NOT_FOUND = -457;
constexpr int CIU_E_AMBIGUOUS = -458;
constexpr int CIU_E_NO_SUBLIBRARY = -142;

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
/// Installs the borrower search and the local record creation into the request utilities.
void CIU_Install();
