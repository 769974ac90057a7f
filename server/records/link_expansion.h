// Link expansion: copies data of linked records into the link fields of a record before it is
// shown, printed, filtered or exported, and takes the copied subfields out again.
#pragma once

#include "server/records/rec.h"

struct ApplDictPool;
struct ApplDictFile;

/// For every link tag of the file that is not plain and names a destination: the text of the
/// link's editing procedure for each linked record (or the linked record's reference field),
/// placed by the link's kind. Always 0.
int REC_ExpandLink(ApplDictPool *pool, ApplDictFile *file, Record *rec);
/// Removes from the destination fields of the links that copy subfields every subfield that
/// the link's target reference defines. Always 0.
int REC_DelLinkSource(ApplDictPool *pool, ApplDictFile *file, Record *rec);
