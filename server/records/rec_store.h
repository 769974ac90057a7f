// Record storing: writing records to the record files of a pool and keeping their index
// entries, link entries and change triggers in step with them.
#pragma once

#include <cstdint>

#include "server/records/rec.h"

constexpr int REC_E_COPY = -901;                // the internal copy of an external record failed
constexpr int REC_W_TRIGGER = 1; // stored, but a change trigger could not make its entry
constexpr int32_t REC_MAX_UPDATE_ID = 16777214; // highest id of REC_Load and REC_Update

/// The change triggers (consortium, then publishing) fire after a change has been made. A
/// consortium message that cannot be queued is logged and answered with the warning
/// REC_W_TRIGGER, because the change stands (a retry would make it twice); a publishing
/// service that is not there logs the change it cannot mark and the store answers as without
/// it; another failure of the publishing trigger is the store's result.
///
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
