// Pool initialisation and check: keeping the files of a storage pool in step with the files
// that the data dictionary defines for it (kind, role, key and data lengths and forms).
#pragma once

#include "server/dictionary/gen_dd.h"

// Results.
constexpr int POOL_MISMATCH = -237; // a defined file could not be brought into line
constexpr int POOL_SURPLUS = -238;  // printed only: a surplus file that holds entries stays

/// Creates every defined file with a kind in the open storage pool of the entry's name, in
/// list order; 0, or the storage engine's result for the first file whose creation failed.
int POOL_Init(const DataDictPool *pool);

/// Compares every defined file with the stored one: creates missing files, re-creates empty
/// files whose definition changed, and then drops empty files that the entry does not define.
/// Each file it cannot bring into line is printed ("DBM: Mess=..., Func=CHECK, ...") and the
/// result is -237; surplus files that hold entries are printed with -238 and kept. A file
/// whose entries cannot be counted is treated as holding entries. 0 also without an entry.
int POOL_Check(const DataDictPool *pool);
