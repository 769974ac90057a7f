// Database profiles: one per Z39.50 association. A profile holds the database last selected,
// the library code behind it ([Libraries] of the program's configuration, parameter set 2),
// the RPN rules of that library, the names the association gave its result sets with Server's
// set numbers, and the table that receives scan results.
//
// RPN rules file (a parameter file, named by [<library code>] RPNRules):
//   (Word)    <index code> = <use attribute>           index code of a use attribute searched
//   (Phrase)  <index code> = <use attribute>           as words, or as a phrase
//   (Sort)    <sort number> = <use attribute>, <name>  Server's sort number of a use attribute,
//                                                      and the field name a client may ask for
// Only the first four characters of an index code count; when several keys of a section name
// the same use attribute, the last in the order of their names wins.
#pragma once

#include <yaz/backend.h>

/// One row of the scan table, in the front end's layout so that the table is its scan result.
using ScanEntry = struct scan_entry;

/// Rows of the scan table; the row behind the last has a null term.
constexpr int ZPROF_SCAN_ENTRIES = 200;
/// Characters of a scan term.
constexpr int ZPROF_SCAN_TERM = 100;

struct AssociationProfile;

/// A new profile in *handle: 0, 1018 when it cannot be allocated, 31 when its scan table cannot.
int ZPROF_Init(AssociationProfile **handle);
/// Frees the profile and all it holds; nothing for null.
void ZPROF_Free(AssociationProfile *profile);
/// Selects a database: 0 (also when it is already selected: nothing changes); 235 when
/// [Libraries] names no library for it; 109 when its rules cannot be read (it stays selected,
/// without rules). Selecting another database forgets the result-set names of the last one.
int ZPROF_SetBase(AssociationProfile *profile, const char *database);
/// Remembers Server's set number of a result-set name (a known name takes the new number):
/// 0, 2 without a profile, 31 when memory runs out.
int ZPROF_AddSet(AssociationProfile *profile, const char *name, long number);
/// Server's set number of a result-set name and the selected database (either out may be
/// null): 0, or 30 for an unknown name.
int ZPROF_GetSet(const AssociationProfile *profile, const char *name, long *number,
                 const char **database);
/// Forgets a result-set name: 0, or 30 for an unknown name (its set stays on Server).
int ZPROF_DropSet(AssociationProfile *profile, const char *name);
/// Forgets every result-set name.
void ZPROF_DropSets(AssociationProfile *profile);
/// Whether one of the profile's names holds Server's set number.
bool ZPROF_HasNumber(const AssociationProfile *profile, long number);
/// Characters of a profile's session id.
constexpr int ZPROF_SESSION_ID = 20;
/// The session id under which Server keeps the association's result sets: ZPROF_SESSION_ID
/// random hexadecimal digits, drawn by ZPROF_Init.
const char *ZPROF_SessionId(const AssociationProfile *profile);
/// The library code of the selected database ("" when none).
const char *ZPROF_GetLibrary(const AssociationProfile *profile);
/// The scan table: ZPROF_SCAN_ENTRIES rows and the end row.
ScanEntry *ZPROF_ScanEntries(AssociationProfile *profile);
/// The index code of a use attribute in the rules' section "Word", "Phrase" or "Sort" (up to
/// four characters; "" when none). The text lives in one buffer of the process, overwritten by
/// the next call.
const char *ZPROF_GetUseAspect(const AssociationProfile *profile, const char *section, long use);
/// The sort number of the first numeric use attribute of the list; 0 when it has none or the
/// rules have no sort number for it.
int ZPROF_SortKeyByAttr(const AssociationProfile *profile, const Z_AttributeList *attributes);
/// The sort number whose [Sort] line names the field (letter case and blanks around the name do
/// not count); 0 when none does.
int ZPROF_SortKeyByName(const AssociationProfile *profile, const char *field);
