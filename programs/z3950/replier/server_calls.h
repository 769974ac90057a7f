// Replier's requests to Server: every search (C1011), scan (C1020), sort (C1021) and record
// fetch (C3008) of an association is one call to the Server that holds the database's library
// ([<library code>] Host and Port of replier.cfg), under the application id "Z39" and the
// association's session id, so that the sets of its searches stay its own. Each association
// keeps one connection to Server from its first call to its end; the records of a present
// come in one request. Every failure is a Bib-1 diagnostic code: 109 for a failed call or an
// error reply (its line logged at 0x40).
#pragma once

#include <string>
#include <vector>

#include <yaz/backend.h>

#include "programs/z3950/database_profiles.h"
#include "server/foundation/ifc.h"


/// Longest find text sent, and the longest type-2 query taken (a longer one is 11).
constexpr int ZSEAR_FIND_MAX = 499;
constexpr int ZSEAR_CCL_MAX = 499;
/// Room of a fetched record; a longer one is cut.
constexpr int ZFETCH_RECORD_MAX = 45000;

/// Closes the association's connection to Server (at the association's end); nothing when it
/// has none.
void DBA_CloseConnection(const AssociationProfile *profile);
/// The request header for a code and library: service, the first five characters of the
/// library code, and the library's Lang, User and Pass of replier.cfg.
void DBA_PrepHeader(MessageHeader *header, const char *code, const char *library);
/// 0 when the reply's header has no error; else its line "%s: %s [%d]" (service, error text,
/// error code) at level 0x40 and 109.
int DBA_CommError(const MessageHeader *header);

/// Converts the RPN query (RPNC_Find, which selects the database) and searches: 0 with the
/// hit count and the result-set name bound to Server's set, or a Bib-1 code.
int ZSEAR_RPNQuery(AssociationProfile *profile, const Z_RPNQuery *query, const char *database,
                   long *hits, const char *setName);
/// A type-2 query is Server's own find text: 11 from 500 bytes; 30 when a "SET=" reference
/// names a set that is not the association's own; else as ZSEAR_RPNQuery.
int ZSEAR_CCLQuery(AssociationProfile *profile, const char *query, int length,
                   const char *database, long *hits, const char *setName);
/// Sends the find text with the adjacency flag (C1011): 0 or a Bib-1 code; a search with no
/// hits still names a set.
int ZSEAR_Send(AssociationProfile *profile, const char *find, char adjacency, long *hits,
               const char *setName);

/// Converts the scan term (RPNC_Scan) and asks Server for *entries entries from it into the
/// profile's scan table: 0 with *entries the number delivered and *status partial when fewer
/// than asked, or a Bib-1 code. The term position is not used: the list starts at the term.
int ZSCAN_Get(AssociationProfile *profile, const Z_AttributesPlusTerm *term,
              const char *database, ScanEntry *table, int position, int *entries,
              bend_scan_status *status);
/// The scan request (C1020) for an index code and term: as ZSCAN_Get.
int ZSCAN_Send(AssociationProfile *profile, const char *code, const char *term, ScanEntry *table,
               int *entries, bend_scan_status *status);
/// Reads Server's scan list (lines of a four-digit length that counts itself; the first is the
/// list's header) into the table: the entries read.
int ZSCAN_ReadList(const char *text, int length, ScanEntry *table);
/// One scan line (a three-digit column count, a layout character, then per column a
/// four-digit length that counts the column's 13-character head, nine skipped characters and
/// its text) into an entry: the last column with text gives the term, the first column the
/// occurrences.
void ZSCAN_ReadLine(const char *line, int length, ScanEntry *entry);

/// Sorts the named set on Server by the first three keys of the sequence (C1021): 0, 30 for
/// an unknown name, a key's Bib-1 code (ZSORT_Keys), or 109.
int ZSORT_Run(AssociationProfile *profile, const char *setName,
              const Z_SortKeySpecList *sequence);
/// Server's sort codes ("%02d", up to three) and sequence letter of the keys: 0, 214 for a
/// relation that is neither ascending nor descending, 210 for a database-specific key, 207
/// for a key without a sort number or an element-set key, 237 for no key at all.
int ZSORT_Keys(const AssociationProfile *profile, const Z_SortKeySpecList *sequence,
               char codes[3][6], char *letter);

/// One record of a named set in the library's record syntax (C3008): 0 with the record in
/// buffer (room ZFETCH_RECORD_MAX; a reply of five characters or fewer is an empty record),
/// its length and whether it is the set's last; 30 for an unknown name, 239 for a syntax that
/// is not the library's (USMARC for a RecordSyntax beginning "MARC", MAB for one beginning
/// "MAB"), or 109.
int ZFETCH_Get(AssociationProfile *profile, const char **database, const char *setName,
               int position, const Odr_oid *syntax, int *lastInSet, char *buffer, int *length);
/// Records of a present that one request fetches at most.
constexpr int ZFETCH_PRESENT_AHEAD = 100;
/// Fetches a present's count records from start (at most ZFETCH_PRESENT_AHEAD) in one
/// request to Server (C3008 "RANGE"); ZFETCH_Get then takes each record of that set, entry and
/// format instead of calling Server, until any other call. Nothing is sent for one record, an
/// unknown set name or a syntax that is not the library's; a fetch whose record did not come
/// (not converted, or past the reply's room) calls Server on its own.
void ZFETCH_Present(AssociationProfile *profile, const char *setName, int start, int count,
                    const Odr_oid *syntax);
/// Server's reply to a range (C3008 "RANGE"): up to count entries of five digits of a length and
/// that many bytes, read into records in order (an entry of length 0 as an empty text); the
/// reading stops at an entry that does not fit the text. The number of entries read.
int ZFETCH_ReadRange(const char *text, int length, int count, std::vector<std::string> &records);
