// Journal seam. The journal (save file) of a pool is written by a layer still to come; until
// it exists no journal file is ever opened, and closing one reports that none is available.
#include "server/foundation/storage/dbm_internal.h"

int DBM_SaveClose(DbmPool *pool) {
    (void)pool;
    return DBM_E_JOPEN; // no journal layer: not available
}
