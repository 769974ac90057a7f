// Linked retrieval and link lists: a search index declared with LINK= searches its term in
// another file and carries the hits over through the link; other services ask for the ids
// linked to one record or to every record of a list.
//
// Link kinds (decided by the link and its first link tag; a later mark wins in the order
// plain, sorted, sequenced, sublibrary):
//   0  read the record and take the link values of its fields
//   1  link list file, key = the 4-byte record id
//   2  link list file, keys = id + 16-byte volume key (a qualifier narrows the volume range)
//   3  link list file, keys = id + 4 bytes of sequence
//   4  link list file, keys = id + 5-byte sublibrary code (a qualifier names one sublibrary)
//   5  the linked index's term rule is TYPE=IDLIST: keys of up to 10 ids (40 bytes)
// A search value may end in ";" and a qualifier for kinds 2 and 4.
#pragma once

#include <cstdint>

#include "server/foundation/lst.h"
#include "server/records/query_parser.h"

struct ApplDictPool;
struct ApplDictFile;
struct ApplDictIndex;
struct DataDictFile;
struct DataDictLink;

/// The link search of a term whose index has LINK=; 0 or a negative message number.
int RET_EvalLink(ApplDictFile *file, QueryTerm *term, IdList *result, ApplDictIndex *index);
/// The ids linked to record id by link (of data-dictionary file): mode 'B' uses the link's
/// list file when it has one, 'C' as 'B' and follows link fields further, any other mode reads
/// the link fields. The result is emptied first. -144 no link, -501 no work buffer.
int RET_GetLinkList(ApplDictPool *pool, DataDictFile *file, DataDictLink *link, int32_t id,
                    IdList *result, char mode);
/// The same narrowed by a qualifier (volume for kind 2, sublibrary for kind 4).
int RET_GetLinkQual(ApplDictPool *pool, DataDictFile *file, DataDictLink *link, int32_t id,
                    IdList *result, char mode, const char *qualifier);
/// The number of linked ids; *count is 0 first.
int RET_GetLinkCount(ApplDictPool *pool, DataDictFile *file, DataDictLink *link, int32_t id,
                     int32_t *count, char mode);
/// The union of the linked ids of every id of source; failures of single ids are passed over.
int RET_LstLinkList(ApplDictPool *pool, DataDictFile *file, DataDictLink *link,
                    const IdList *source, IdList *result, char mode);
/// The number of ids of that union.
int RET_LstLinkCount(ApplDictPool *pool, DataDictFile *file, DataDictLink *link,
                     const IdList *source, int32_t *count, char mode);
