// Duplicate search: the records of a file that already describe what a record describes,
// found through the file's duplicate-check keys (DOUBLE= of the data dictionary) and its
// indexes.
#pragma once

#include "server/records/rec.h"

struct IdList;

/// Fills result (emptied first; allocated when it has no slots) with the duplicate candidates
/// of rec in file. Modes 'U' and 'C' never list the record's own id. pool is not read.
/// 0 or a negative result.
int DUB_Search(DataDictPool *pool, DataDictFile *file, Record *rec, IdList *result, char mode);
