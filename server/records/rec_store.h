// Record storing: writing records to the record files of a pool and keeping their index
// entries, link entries and change triggers in step with them.
#pragma once

#include <cstdint>

#include "server/records/rec.h"

constexpr int REC_E_COPY = -901;                // the internal copy of an external record failed
constexpr int32_t REC_MAX_UPDATE_ID = 16777214; // highest id of REC_Load and REC_Update

/// Stores a new record (numbered when its id is 0) with its index and link entries, then fires
/// the change triggers. 0 or the first nonzero step result; when a step fails after the record
/// was stored, the record and its entries are taken out again.
int REC_Insert(DataDictPool *pool, DataDictFile *file, Record *rec);
/// Stores a record by the storage engine's load path; the entries only when noEntries is 0. No
/// permission check and no triggers.
int REC_Load(DataDictPool *pool, DataDictFile *file, Record *rec, int noEntries);
/// Replaces a stored record and its entries (old: the stored version, or null to read it), then
/// fires the change triggers. When a step fails, the stored version and its entries are put
/// back.
int REC_Update(DataDictPool *pool, DataDictFile *file, Record *rec, Record *old);
/// Removes the record's link and index entries and the stored record, then fires the change
/// triggers. When a step fails, the entries removed are put back.
int REC_Delete(DataDictPool *pool, DataDictFile *file, Record *rec);
