// Pool management: formatting, opening in the four modes with the in-use mark and the repair
// pass, closing, and defining, checking and describing files.
//
// Between processes a pool opened for writing (modes 'C', 'R', 'U') holds an exclusive lock
// on its base file for as long as it is open. The OPEN mark of block 0 stays as it always
// was (written in mode 'U', refused by 'I', 'R' and 'U', ignored by 'C'); the lock is what
// keeps a second writer, or a repair, away from a live owner. It ends with the process, so
// after a crash the repair open finds it free.
//
// The repair open follows the whole free chain (block 0 names it as it was when last written)
// and ends it before the first block in use, raises FREE above every block in use or free,
// drops hints that name blocks their file no longer owns, rebuilds inner index levels, and
// ends with DBM_CheckPool: a pool that is not sound is refused with a log line that names the
// recovery, and block 0 is marked faulty without the in-use mark so that the recovery can
// open it.
#include "server/foundation/storage/dbm_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_set>
#include <vector>

#include "server/foundation/dat.h"
#include "server/foundation/mem.h"

namespace {

constexpr int REPAIR_CHAIN_STEPS = 1024;
constexpr int PROBE_BYTES = 60;

bool validName(const char *name) { return name != nullptr && std::strlen(name) <= DBM_NAME_LEN; }

// Room for "<path>.<extension>" in the 102-byte name of a pool file.
bool validPath(const char *path) {
    return path != nullptr && path[0] != 0 && std::strlen(path) + 8 < BIO_NAME_LEN;
}

// The job for which the next pool is opened (DBM_HoldAs), empty: none.
char holdAs[16] = "";

DbmPool *newPool(const char *name, const char *path) {
    auto *p = static_cast<DbmPool *>(MEM_Alloc(sizeof(DbmPool)));
    if (p == nullptr) return nullptr;
    std::memset(p, 0, sizeof *p);
    std::snprintf(p->name, sizeof p->name, "%s", name);
    BIO_Init(&p->file.file);
    std::snprintf(p->file.file.name, sizeof p->file.file.name, "%s", path);
    BIO_Init(&p->journal);
    BIO_Init(&p->lock);
    p->writeBack = ' ';
    p->journalOpen = ' ';
    p->syncLost = ' ';
    p->durableAt = -1;
    return p;
}

void freePool(DbmPool *p) {
    dbm_RedoClose(p, false);
    dbm_ListDirectoriesDrop(p);
    DBM_PoolClose(&p->file);
    DBM_BufClose(p);
    DBM_CbsInit(p);
    dbm_UnlockPool(&p->lock);
    MEM_Free(p->tables);
    MEM_Free(p);
}

bool zero(const uint8_t *bytes, int from, int to) {
    for (int i = from; i < to; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// Ids: a record file's LAST follows the highest key present (ids issued before a crash
// are not issued again).
int repairIds(DbmPool *pool, DbmFcb *f) {
    DbmSelection sel = {pool, f, f};
    uint8_t key[DBM_MAX_KEY] = {};
    uint8_t lastKey[DBM_MAX_KEY] = {};
    bool any = false;
    dbm_PutFW(key, f->last);
    DbmKeyPath path = {};
    path.key = key;
    int rc = DBM_IndexGet(&sel, &path);
    if (rc < 0) return rc;
    if (rc == DBM_OK) {
        std::memcpy(lastKey, key, f->indexLen);
        any = true;
    }
    while ((rc = DBM_IndexNext(&sel, &path)) == DBM_OK) {
        std::memcpy(lastKey, key, f->indexLen);
        any = true;
    }
    if (rc != DBM_EOF) return rc;
    if (any && dbm_GetFW(lastKey) > f->last) f->last = dbm_GetFW(lastKey);
    return DBM_OK;
}

// The repair pass of mode 'C' on the control blocks in memory.
int repair(DbmPool *pool) {
    DbmPcb &p = pool->pcb;
    uint8_t probe[PROBE_BYTES];

    // 1. The last block present in the pool files.
    int ix = p.extends;
    int64_t size = DBM_PoolPos(&pool->file, &ix, 0, 'E');
    if (size < 0) return DBM_E_READ;
    int64_t present = (size - DBM_BLOCK_SIZE) / DBM_BLOCK_SIZE +
                      static_cast<int64_t>(p.extends) * DBM_FILE_BLOCKS;
    if (size < DBM_BLOCK_SIZE) present = static_cast<int64_t>(p.extends) * DBM_FILE_BLOCKS - 1;

    // 2. LAST follows the files; files shorter than LAST are filled up when nothing in use
    //    lies beyond them.
    if (p.last < present) {
        p.last = static_cast<int32_t>(present);
    } else if (p.last > present) {
        if (p.free - 1 > present) return DBM_E_READ;
        uint8_t zeroBlock[DBM_BLOCK_SIZE] = {};
        for (int64_t b = present + 1; b <= p.last; ++b)
            if (DBM_PoolWrite(&pool->file, zeroBlock, static_cast<int32_t>(b), DBM_BLOCK_SIZE) != 0)
                return DBM_E_WRITE;
    }

    // 3. The free chain: its head must be a proper free block. Block 0 names the chain as it
    //    was when it was last written, so every link is followed: the chain ends before the
    //    first block that is not a proper free block (in use since, met twice, out of range).
    int32_t blk = p.chain, highest = 0, chain = 0;
    for (int steps = 0; blk != 0;) {
        if (++steps > REPAIR_CHAIN_STEPS) return DBM_E_CHAIN;
        if (blk < DBM_FIRST_BLOCK || blk > p.last) break;
        if (DBM_PoolRead(&pool->file, probe, blk, PROBE_BYTES) != 0) return DBM_E_READ;
        if (zero(probe, 4, 24)) {
            chain = blk;
            break;
        }
        blk = dbm_GetFW(probe);
    }
    p.chain = chain;
    if (chain != 0) {
        std::unordered_set<int32_t> seen{chain};
        int32_t at = chain;
        highest = chain;
        for (;;) {
            if (DBM_PoolRead(&pool->file, probe, at, PROBE_BYTES) != 0) return DBM_E_READ;
            const int32_t next = dbm_GetFW(probe);
            if (next == 0) break;
            bool proper = next >= DBM_FIRST_BLOCK && next <= p.last && seen.insert(next).second;
            if (proper) {
                uint8_t head[PROBE_BYTES];
                if (DBM_PoolRead(&pool->file, head, next, PROBE_BYTES) != 0) return DBM_E_READ;
                proper = zero(head, 4, 24);
            }
            if (!proper) {
                // The chain ends here: the blocks behind it stay unused.
                uint8_t whole[DBM_BLOCK_SIZE];
                if (DBM_PoolRead(&pool->file, whole, at, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
                dbm_PutFW(whole, 0);
                if (DBM_PoolWrite(&pool->file, whole, at, DBM_BLOCK_SIZE) != 0) return DBM_E_WRITE;
                break;
            }
            if (next > highest) highest = next;
            at = next;
        }
    }

    // 4. The high-water mark: the highest block in use or free on the chain, counted down
    //    from LAST.
    if (highest >= p.free) p.free = highest + 1;
    for (int32_t b = p.last; b >= p.free; --b) {
        if (DBM_PoolRead(&pool->file, probe, b, PROBE_BYTES) != 0) return DBM_E_READ;
        if (!zero(probe, 0, 24)) {
            p.free = b + 1;
            break;
        }
    }

    // Free-space hints that name a block the file does not own any more are dropped.
    for (int n = 1; n <= DBM_MAX_FILE; ++n) {
        DbmFcb *f = p.fcb[n];
        if (f == nullptr || f->hintBlock == 0) continue;
        bool owned = f->hintBlock >= DBM_FIRST_BLOCK && f->hintBlock < p.free;
        if (owned) {
            DbmBlockBuffer b;
            int rc = dbm_ReadBlock(pool, f->hintBlock, &b);
            if (rc != DBM_OK) return rc;
            owned = b.owner == f->file && b.kind == 0 && b.level == 0;
        }
        if (!owned) {
            f->hintBlock = 0;
            f->hintFree = 0;
        }
    }

    // START and LEVEL of every index, and inner levels that no longer match their leaves.
    dbm_ListDirectoriesDrop(pool);
    int rc = dbm_RepairIndexes(pool);
    if (rc != DBM_OK) return rc;

    // 5. Id counters of record files.
    for (int n = 1; n <= DBM_MAX_FILE; ++n) {
        DbmFcb *f = p.fcb[n];
        if (f == nullptr || (f->kind & DBM_KIND_SUB) || !(f->keyFlags & DBM_KEY_RECORD)) continue;
        rc = repairIds(pool, f);
        if (rc != DBM_OK) return rc;
    }
    return dbm_Settle(pool);
}

// Puts the blocks lost (in ascending order) on the free chain, the lowest first in line; each
// is written as a free block before the chain names it.
int freeLost(DbmPool *pool, const std::vector<int32_t> &lost) {
    DbmBlockBuffer b;
    for (size_t i = lost.size(); i-- > 0;) {
        dbm_Forget(pool, lost[i]);
        dbm_ClearBuffer(&b);
        b.block = lost[i];
        b.chain = pool->pcb.chain;
        dbm_EncodeHeader(&b);
        ++pool->counters.writes;
        if (DBM_PoolWrite(&pool->file, b.image, b.block, DBM_BLOCK_SIZE) != 0) return DBM_E_WRITE;
        pool->pcb.chain = b.block;
    }
    char line[120];
    std::snprintf(line, sizeof line, "DBM: REPAIR POOL=%s %ld LOST BLOCKS BACK ON THE FREE CHAIN",
                  pool->name, static_cast<long>(lost.size()));
    dbm_LogText(line);
    return DBM_OK;
}

// Items of reached data blocks that nothing names (written ahead of the block that was to
// name them, by a process killed in between) are released, so that a long run of crashes
// does not leave a growing share of dead bytes; a block whose last item goes returns to the
// free chain. The check then finds none.
int releaseOrphans(DbmPool *pool, DbmCheckReport *rep) {
    std::vector<DbmStrayItem> strays;
    int rc = dbm_CheckPoolBlocks(pool, rep, nullptr, &strays);
    if (rc != DBM_OK) return rc;
    for (const DbmStrayItem &s : strays) {
        DbmFcb *f = s.file > 0 && s.file <= DBM_MAX_FILE ? pool->pcb.fcb[s.file] : nullptr;
        if (f == nullptr) continue;
        DbmSelection sel = {pool, f, f};
        rc = dbm_ReleaseItem(&sel, s.item, nullptr);
        if (rc != DBM_OK) return rc;
    }
    rc = dbm_Settle(pool);
    if (rc == DBM_OK) rc = dbm_CheckPoolBlocks(pool, rep, nullptr);
    if (rc == DBM_OK && (rep->strayItems != 0 || rep->unreachable != 0)) {
        std::snprintf(rep->text, sizeof rep->text, "%d orphan items and %d blocks left",
                      rep->strayItems, rep->unreachable);
        return DBM_E_ITEM;
    }
    char line[120];
    std::snprintf(line, sizeof line, "DBM: REPAIR POOL=%s %ld ORPHAN ITEMS RELEASED", pool->name,
                  static_cast<long>(strays.size()));
    dbm_LogText(line);
    return rc;
}

// The repair ends with the pool check: an unsound pool is refused. Block 0 then gets
// ERROR 'E' and loses the in-use mark, so that mode 'U' refuses it (-210) while the
// recovery (restore the save, replay the journal in mode 'R') and a look in mode 'I' can
// open it.
int repairChecked(DbmPool *pool) {
    DbmCheckReport rep = {};
    int rc = repair(pool);
    if (rc == DBM_OK) {
        std::vector<int32_t> lost;
        rc = dbm_CheckPoolBlocks(pool, &rep, &lost);
        if (rc == DBM_OK && !lost.empty()) {
            // Blocks that no file and the free chain reach (left by the crash) go back.
            rc = freeLost(pool, lost);
            if (rc == DBM_OK) rc = dbm_CheckPoolBlocks(pool, &rep, nullptr);
            if (rc == DBM_OK && rep.unreachable != 0) {
                std::snprintf(rep.text, sizeof rep.text, "%d blocks still lost", rep.unreachable);
                rc = DBM_E_CHAIN;
            }
        }
        if (rc == DBM_OK && rep.strayItems > 0) rc = releaseOrphans(pool, &rep);
    } else {
        std::snprintf(rep.text, sizeof rep.text, "repair pass failed");
    }
    if (rc == DBM_OK) return DBM_OK;
    char line[320];
    std::snprintf(line, sizeof line,
                  "DBM: REPAIR POOL=%s REFUSED, NOT SOUND: RESTORE THE SAVE AND REPLAY THE JOURNAL "
                  "(Mess=%03d, %.100s)",
                  pool->name, rc, rep.text);
    dbm_LogText(line);
    dbm_MarkFaulty(pool);
    return rc;
}

int typeFlags(char type, uint8_t *keyFlags, uint8_t *dataFlags) {
    switch (type) {
    case 'D': *dataFlags |= DBM_DATA_DATA; return DBM_OK;
    case 'R':
        *dataFlags |= DBM_DATA_DATA;
        *keyFlags |= DBM_KEY_RECORD;
        return DBM_OK;
    case 'L': *dataFlags |= DBM_DATA_LIST; return DBM_OK;
    default: return DBM_E_ARG;
    }
}

// Argument checks shared by creating and checking a definition (steps 1 to 4). missing is set
// when the file's control block does not exist (checked before the main file).
int checkArgs(DbmPool *pool, char kind, int file, int main, char type, int keyLen,
              int indexDataLen, int dataLen, bool creating, bool *missing) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (kind != 'M' && kind != 'N' && kind != 'S') return DBM_E_ARG;
    if (file < 1 || file > DBM_MAX_FILE) return DBM_E_FILE;
    if (creating && pool->pcb.fcb[file] != nullptr) return DBM_E_FILE;
    if (!creating && pool->pcb.fcb[file] == nullptr) {
        *missing = true;
        return DBM_OK;
    }
    if (kind == 'S') {
        if (main < 1 || main > DBM_MAX_FILE || pool->pcb.fcb[main] == nullptr) return DBM_E_FILE;
    } else if (main != 0) {
        return DBM_E_ARG;
    }
    if (type != 'D' && type != 'L' && type != 'R') return DBM_E_ARG;
    if (kind != 'S' && (keyLen < DBM_MIN_KEY || keyLen > DBM_MAX_KEY)) return DBM_E_ARG;
    if (kind != 'M') {
        if (indexDataLen < 0 || indexDataLen > DBM_MAX_ENTRY_DATA) return DBM_E_ARG;
        if (type == 'L' && (dataLen < 2 || dataLen > 64)) return DBM_E_ARG;
    }
    return DBM_OK;
}

void timeText(char *out, size_t size, UtiTimeKey key) {
    if (key == 0) {
        std::snprintf(out, size, "00.00.0000 - 00:00:00");
        return;
    }
    time_t t = UTI_GetTime(key);
    struct tm tm = {};
    localtime_r(&t, &tm);
    std::snprintf(out, size, "%02d.%02d.%04d - %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

char flagChar(char c) { return c == 0 ? ' ' : c; }

// A file may be defined in an open pool that takes changes.
int creatable(DbmPool *pool, int file) {
    int rc = dbm_Undone(pool);
    if (rc != DBM_OK) return rc;
    return file < 1 || file > DBM_MAX_FILE ? DBM_E_FILE : DBM_OK;
}

} // namespace

// ---- Formatting ----

int DBM_InitPool(const char *name, const char *path) {
    int rc = DBM_OK;
    if (!validName(name)) rc = DBM_E_NOPOOL;
    else if (!validPath(path) || DBM_FindPool(name) != nullptr) rc = DBM_E_OPEN;
    if (rc != DBM_OK) {
        dbm_Log(rc, "INITIALIZE", name, 0);
        return rc;
    }
    DbmPool *p = newPool(name, path);
    if (p == nullptr) {
        dbm_Log(DBM_E_MEMORY, "INITIALIZE", name, 0);
        return DBM_E_MEMORY;
    }
    bool existed = BIO_FileExist(path) != 0;
    if (dbm_CreatePrivate(path) != 0) rc = DBM_E_OPEN;
    // A pool that a live process has open is not formatted under it.
    if (rc == DBM_OK) rc = dbm_LockPool(path, &p->lock);
    if (rc == DBM_OK && existed && DBM_PoolOpen(&p->file, 'I') == 0) {
        rc = DBM_PcbGet(p);
        for (int i = 1; rc == DBM_OK && i <= p->pcb.extends; ++i) {
            char ext[BIO_NAME_LEN + 8];
            std::snprintf(ext, sizeof ext, "%s.%d", path, i);
            if (BIO_Delete(ext) != 0) rc = DBM_E_WRITE;
        }
        DBM_PoolClose(&p->file);
    }
    // The redo log of a pool formatted over belongs to that pool.
    if (rc == DBM_OK && std::remove(dbm_RedoPath(path).c_str()) != 0 && errno != ENOENT) rc = DBM_E_WRITE;
    if (rc == DBM_OK && DBM_PoolOpen(&p->file, 'O') != 0) rc = DBM_E_OPEN;
    if (rc == DBM_OK) {
        DBM_PcbInit(p);
        rc = DBM_PcbPut(p);
        if (rc == DBM_OK) rc = DBM_FcbsInit(p);
        DBM_PoolClose(&p->file);
    }
    if (rc == DBM_OK && DBM_PoolOpen(&p->file, 'U') != 0) rc = DBM_E_OPEN;
    if (rc == DBM_OK) rc = DBM_CbsOpen(p);
    if (rc == DBM_OK) rc = DBM_ExpandPool(p);
    freePool(p);
    if (rc != DBM_OK) dbm_Log(rc, "INITIALIZE", name, 0);
    return rc;
}

// ---- Opening and closing ----

void DBM_HoldAs(const char *job) {
    std::snprintf(holdAs, sizeof holdAs, "%s", job != nullptr ? job : "");
}

int DBM_PoolHolder(const char *pool, char *job, size_t room, int64_t *since) {
    const DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr || p->holder[0] == 0) return DBM_E_NOPOOL;
    if (job != nullptr && room > 0) std::snprintf(job, room, "%s", p->holder);
    if (since != nullptr) *since = p->heldSince;
    return DBM_OK;
}

int DBM_OpenPool(const char *name, const char *path, char mode, char writeBack) {
    // The job named for this open, taken at once: the repair's walks may hand the caller's
    // loop back, and an open made meanwhile is not this job's.
    char job[sizeof holdAs];
    std::memcpy(job, holdAs, sizeof job);
    holdAs[0] = 0;
    if (!validName(name)) return DBM_E_NOPOOL;
    if (path == nullptr) return DBM_E_OPEN;
    if (mode != 'C' && mode != 'I' && mode != 'R' && mode != 'U') return DBM_E_OPEN;
    if (DbmPool *open = DBM_FindPool(name)) return open->mode == mode ? DBM_NOTFOUND : DBM_E_INUSE;

    int rc = DBM_OK;
    DbmPool *p = validPath(path) ? newPool(name, path) : nullptr;
    if (p == nullptr) rc = validPath(path) ? DBM_E_MEMORY : DBM_E_OPEN;
    if (rc == DBM_OK && job[0] != 0) {
        std::memcpy(p->holder, job, sizeof p->holder);
        p->heldSince = static_cast<int64_t>(DAT_Now());
    }
    if (rc == DBM_OK) {
        p->mode = mode;
        p->writeBack = writeBack == 'W' ? 'W' : ' ';
        if (mode != 'I') rc = dbm_LockPool(path, &p->lock);
    }
    // What a redo log left goes onto the files before anything of them is read.
    bool redone = false;
    if (rc == DBM_OK && mode != 'I') rc = dbm_RedoOpen(p, &redone);
    if (rc == DBM_OK && DBM_PoolOpen(&p->file, mode == 'I' ? 'I' : 'U') != 0) rc = DBM_E_OPEN;
    if (rc == DBM_OK) rc = DBM_CbsOpen(p);
    if (rc == DBM_OK && mode != 'C' && p->pcb.open == 'O') rc = DBM_E_INUSE;
    // A failed sync left a recovery note: the pool is faulty until the recovery has replayed
    // its journal onto the restored save (then an open for update refuses it, below).
    if (rc == DBM_OK && mode != 'R' && BIO_FileExist(dbm_RecoveryNote(path).c_str())) p->pcb.error = 'E';
    if (rc == DBM_OK) {
        int indexSlots = 0, dataSlots = 0;
        bool growIndex = false, growData = false;
        dbm_RingSlots(p->pcb.last + 1, &indexSlots, &dataSlots, &growIndex, &growData);
        rc = DBM_BufOpen(p, indexSlots, dataSlots);
        if (rc == DBM_OK) dbm_RingsFollowPool(p, growIndex, growData);
    }
    if (rc == DBM_OK) {
        if (mode == 'C' && p->pcb.open == 'O' && p->pcb.error == 0) p->pcb.error = 'S';
        p->pcb.open = 'O';
        p->journalOpen = ' ';
        if (mode == 'C') {
            // The pool is linked while it is repaired: the check finds it by name.
            dbm_LinkPool(p);
            rc = repairChecked(p);
            dbm_UnlinkPool(p);
            if (rc != DBM_OK) p->pcb.error = 'E';
        }
    }
    if (rc == DBM_OK) {
        if (p->pcb.error == 'E' && mode == 'U') p->pcb.open = 0;
        if (mode == 'U') rc = DBM_PcbPut(p);
        if (rc == DBM_OK && p->pcb.error == 'E' && mode == 'U') rc = DBM_E_FAULTY;
    }
    if (rc != DBM_OK) {
        if (p != nullptr) freePool(p);
        dbm_Log(rc, "OPEN", name, 0);
        return rc;
    }
    dbm_LinkPool(p);
    return DBM_OK;
}

int DBM_ClosePool(const char *name) {
    if (name == nullptr) return DBM_E_NOPOOL;
    DbmPool *p = DBM_FindPool(name);
    if (p == nullptr) {
        dbm_Log(DBM_E_CLOSE, "CLOSE", name, 0);
        return DBM_E_CLOSE;
    }
    int first = DBM_OK;
    if (p->journalOpen == 'O') first = DBM_SaveClose(p);
    const int undone = p->mode != 'I' ? dbm_Undone(p) : DBM_OK;
    if (p->syncLost == 'L') {
        // After a failed sync nothing more is written: block 0's ERROR 'E' and the recovery
        // note (set when the sync failed) keep the pool for the recovery.
        if (first == DBM_OK) first = DBM_E_FAULTY;
    } else if (undone != DBM_OK) {
        // A failed change that cannot be undone may be half on disk: nothing more is written
        // but the in-use mark, and the next open repairs.
        char line[160];
        std::snprintf(line, sizeof line,
                      "DBM: POOL=%s CLOSED WITH A FAILED CHANGE NOT UNDONE: REPAIR IT (Mess=%03d)",
                      p->name, undone);
        dbm_LogText(line);
        dbm_MarkInUse(p);
        if (first == DBM_OK) first = undone;
    } else if (p->mode != 'I') {
        // Blocks that cannot be written keep the pool open: its control blocks must not
        // name blocks that never reached the disk.
        int rc = dbm_Settle(p);
        if (rc != DBM_OK) {
            dbm_Log(rc, "CLOSE", name, 0);
            return rc;
        }
        p->pcb.open = 0;
        if (p->mode != 'C') p->pcb.closed = UTI_TimeKey();
        int linked = DBM_PoolExtends(&p->file);
        if (linked > p->pcb.extends) p->pcb.extends = static_cast<int16_t>(linked);
        rc = DBM_CbsClose(p, p->mode);
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    }
    // The last checkpoint: the files synced and the redo log gone. After a failed sync or a
    // close that failed the log stays for the next open.
    if (p->mode != 'I') {
        const bool clean = p->syncLost != 'L' && first == DBM_OK && undone == DBM_OK;
        int rc = dbm_RedoClose(p, clean);
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    }
    if (DBM_PoolClose(&p->file) != 0 && first == DBM_OK) first = DBM_E_CLOSE;
    dbm_UnlinkPool(p);
    freePool(p);
    if (first != DBM_OK) dbm_Log(first, "CLOSE", name, 0);
    return first;
}

int DBM_CloseAll() {
    while (DbmPool *p = dbm_Pools()) {
        char name[DBM_NAME_LEN + 1];
        std::memcpy(name, p->name, sizeof name);
        int rc = DBM_ClosePool(name);
        if (rc != DBM_OK) return rc;
    }
    return DBM_OK;
}

int DBM_PoolInfo(const char *name, UtiTimeKey *initiated, UtiTimeKey *closed,
                 UtiTimeKey *saved) {
    DbmPool *p = DBM_FindPool(name);
    if (p == nullptr) return DBM_E_NOPOOL;
    if (initiated) *initiated = p->pcb.initiated;
    if (closed) *closed = p->pcb.closed;
    if (saved) *saved = p->pcb.saved;
    return DBM_OK;
}

// ---- Defining files ----

int DBM_FcbCreate(DbmPool *pool, char kind, int file, int main, char type, int keyLen,
                  int indexDataLen, char keyFixed, int dataLen, char dataFixed) {
    bool missing = false;
    int rc = checkArgs(pool, kind, file, main, type, keyLen, indexDataLen, dataLen, true, &missing);
    if (rc != DBM_OK) return rc;
    DbmFcb f = {};
    f.file = static_cast<int16_t>(file);
    f.main = static_cast<int16_t>(kind == 'S' ? main : 0);
    f.kind = kind == 'M' ? DBM_KIND_MAIN : kind == 'N' ? DBM_KIND_NORMAL : DBM_KIND_SUB;
    typeFlags(type, &f.keyFlags, &f.dataFlags);
    if (kind != 'S') {
        f.indexLen = static_cast<int16_t>(keyLen);
        f.keyFlags |= keyFixed == 'F' ? DBM_KEY_FIXED : DBM_KEY_VARIABLE;
    }
    if (kind != 'M') {
        if (dataFixed == 'F') {
            f.entryLen = static_cast<int16_t>(indexDataLen);
            f.dataFlags |= DBM_DATA_FIXED;
        } else {
            f.entryLen = static_cast<int16_t>(indexDataLen + 5);
            f.dataFlags |= DBM_DATA_VARIABLE;
        }
        if (type == 'L') f.itemLen = static_cast<int16_t>(dataLen);
        else f.dataLen = static_cast<int16_t>(dataLen);
    } else {
        f.dataFlags |= DBM_DATA_FIXED;
        f.entryLen = 0;
    }
    if (kind == 'S') {
        DbmFcb *m = pool->pcb.fcb[main];
        if (m->kind & DBM_KIND_SUB) return DBM_E_FILE;
        const int d = m->entryLen + f.entryLen;
        // Sub files join while the main index holds only the high key, whose entry grows
        // with them; a leaf must keep room for three entries so that splits stay possible.
        if ((m->indexLen + d) * 3 > DBM_CONTENT_SIZE) return DBM_E_ARG;
        DbmBlockBuffer *b = nullptr;
        rc = DBM_BufGet('I', pool, m, 1, m->start, &b);
        if (rc != DBM_OK) return rc;
        if (m->level != 0 || b->count != 1) return DBM_E_ARG;
        DbmBlockBuffer root;
        dbm_CopyBuffer(&root, b);
        f.subOffset = m->entryLen;
        m->entryLen = static_cast<int16_t>(d);
        root.freeBytes = static_cast<int16_t>(DBM_CONTENT_SIZE - m->indexLen - d);
        rc = DBM_FcbPut(pool, m);
        if (rc == DBM_OK) rc = DBM_BufPut('I', pool, m, 1, root.block, &root);
        if (rc != DBM_OK) return rc;
    }
    auto *nf = static_cast<DbmFcb *>(MEM_Alloc(sizeof(DbmFcb)));
    if (nf == nullptr) return DBM_E_MEMORY;
    *nf = f;
    pool->pcb.fcb[file] = nf;
    return DBM_FcbPut(pool, nf);
}

int DBM_CreateFile(const char *pool, int file, char type, int keyLen, int indexDataLen,
                   char keyFixed, int dataLen, char dataFixed) {
    DbmPool *p = DBM_FindPool(pool);
    int rc = p == nullptr ? DBM_E_NOPOOL : creatable(p, file);
    if (rc == DBM_OK) {
        rc = dbm_BeginChange(p, {file});
        if (rc == DBM_OK)
            rc = DBM_FcbCreate(p, 'N', file, 0, type, keyLen, indexDataLen, keyFixed, dataLen,
                               dataFixed);
        if (rc == DBM_OK) {
            DbmSelection sel = {p, p->pcb.fcb[file], p->pcb.fcb[file]};
            rc = DBM_IndexCreate(&sel);
        }
        rc = dbm_EndChange(p, rc);
    }
    if (rc != DBM_OK) dbm_Log(rc, "CREATE", pool, file);
    return rc;
}

int DBM_CreateMainFile(const char *pool, int file, char type, int keyLen, int indexDataLen,
                       char keyFixed) {
    (void)indexDataLen;
    DbmPool *p = DBM_FindPool(pool);
    int rc = p == nullptr ? DBM_E_NOPOOL : creatable(p, file);
    if (rc == DBM_OK) {
        rc = dbm_BeginChange(p, {file});
        if (rc == DBM_OK) rc = DBM_FcbCreate(p, 'M', file, 0, type, keyLen, 0, keyFixed, 0, 'F');
        if (rc == DBM_OK) {
            DbmSelection sel = {p, p->pcb.fcb[file], p->pcb.fcb[file]};
            rc = DBM_IndexCreate(&sel);
        }
        rc = dbm_EndChange(p, rc);
    }
    if (rc != DBM_OK) dbm_Log(rc, "CREATE", pool, file);
    return rc;
}

int DBM_CreateSubFile(const char *pool, int file, char type, int main, int indexDataLen,
                      int dataLen, char dataFixed) {
    DbmPool *p = DBM_FindPool(pool);
    int rc = p == nullptr ? DBM_E_NOPOOL : creatable(p, file);
    if (rc == DBM_OK) {
        rc = dbm_BeginChange(p, {file, main});
        if (rc == DBM_OK)
            rc = DBM_FcbCreate(p, 'S', file, main, type, 0, indexDataLen, ' ', dataLen, dataFixed);
        rc = dbm_EndChange(p, rc);
    }
    if (rc != DBM_OK) dbm_Log(rc, "CREATE", pool, file);
    return rc;
}

int DBM_FcbCheck(DbmPool *pool, char kind, int file, int main, char type, int keyLen,
                 int indexDataLen, char keyFixed, int dataLen, char dataFixed) {
    bool missing = false;
    int rc =
        checkArgs(pool, kind, file, main, type, keyLen, indexDataLen, dataLen, false, &missing);
    if (rc != DBM_OK) return rc;
    if (missing) return DBM_NOTFOUND;
    DbmFcb *f = pool->pcb.fcb[file];
    if (f->main != (kind == 'S' ? main : 0)) return DBM_MORE;
    if (kind != 'S') {
        if (f->indexLen != keyLen) return DBM_MORE;
        if (keyFixed == 'F' && !(f->keyFlags & DBM_KEY_FIXED)) return DBM_MORE;
        if (kind == 'M') return DBM_OK;
    }
    if (dataFixed == 'F') {
        if (!(f->dataFlags & DBM_DATA_FIXED) || f->entryLen != indexDataLen) return DBM_MORE;
    } else if (f->entryLen != indexDataLen + 5) {
        return DBM_MORE;
    }
    if (f->dataFlags & DBM_DATA_LIST) {
        if (f->itemLen != dataLen) return DBM_MORE;
    } else if (f->dataLen != dataLen) {
        rc = dbm_Undone(pool);
        if (rc != DBM_OK) return rc;
        rc = dbm_BeginChange(pool, {file});
        if (rc != DBM_OK) return rc;
        f->dataLen = static_cast<int16_t>(dataLen);
        return dbm_EndChange(pool, DBM_FcbPut(pool, f));
    }
    return DBM_OK;
}

int DBM_CheckFile(const char *pool, char kind, int file, int main, char type, int keyLen,
                  int indexDataLen, char keyFixed, int dataLen, char dataFixed) {
    return DBM_FcbCheck(DBM_FindPool(pool), kind, file, main, type, keyLen, indexDataLen,
                        keyFixed, dataLen, dataFixed);
}

int DBM_FileInfo(const char *pool, int file, char *kind, char *type, int *keyLen,
                 int *dataLen) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    const DbmFcb *f = sel.fcb;
    if (kind) {
        *kind = (f->kind & DBM_KIND_MAIN)     ? 'M'
                : (f->kind & DBM_KIND_NORMAL) ? 'N'
                : (f->kind & DBM_KIND_SUB)    ? 'S'
                                              : ' ';
    }
    if (type) {
        *type = (f->dataFlags & DBM_DATA_LIST)  ? 'L'
                : (f->keyFlags & DBM_KEY_RECORD) ? 'R'
                : (f->dataFlags & DBM_DATA_DATA) ? 'D'
                                                 : ' ';
    }
    if (keyLen) *keyLen = sel.index->indexLen;
    if (dataLen) *dataLen = (f->dataFlags & DBM_DATA_LIST) ? f->itemLen : f->dataLen;
    return DBM_OK;
}

// ---- Protocol texts ----

int DBM_PcbProt(char *text, const DbmPool *pool) {
    const DbmPcb &p = pool->pcb;
    char initiated[80], closed[80], saved[80];
    timeText(initiated, sizeof initiated, p.initiated);
    timeText(closed, sizeof closed, p.closed);
    timeText(saved, sizeof saved, p.saved);
    std::snprintf(text, DBM_PROTOCOL_SIZE,
                  "POOL=%s\n"
                  "VERSION=%d, INIT=%c, OPEN=%c, ERROR=%c, EXTENDS=%d\n"
                  "FIRST=%ld, LAST=%ld, FREE=%ld, CHAIN=%ld\n"
                  "INITIATED %s\n"
                  "CLOSED    %s\n"
                  "SAVED     %s\n",
                  pool->name, p.version, flagChar(p.init), flagChar(p.open), flagChar(p.error),
                  p.extends, static_cast<long>(p.first), static_cast<long>(p.last),
                  static_cast<long>(p.free), static_cast<long>(p.chain), initiated, closed, saved);
    return DBM_OK;
}

int DBM_FcbProt(char *text, const DbmFcb *f) {
    const char *type = (f->dataFlags & DBM_DATA_LIST)   ? "LIST"
                       : (f->keyFlags & DBM_KEY_RECORD) ? "RECORD"
                                                        : "DATA";
    const char *kind = (f->kind & DBM_KIND_MAIN) ? ":MAINFILE" : (f->kind & DBM_KIND_SUB) ? ":SUBFILE" : "";
    char indexLen[16], dataLen[16];
    std::snprintf(indexLen, sizeof indexLen, "%02d%s", f->indexLen,
                  (f->keyFlags & DBM_KEY_FIXED) ? ":FIX" : "");
    std::snprintf(dataLen, sizeof dataLen, "%d%s", f->dataLen,
                  (f->dataFlags & DBM_DATA_FIXED) ? ":FIX" : "");
    int indexDat = f->entryLen - ((f->dataFlags & DBM_DATA_VARIABLE) ? 5 : 0);
    std::snprintf(text, DBM_PROTOCOL_SIZE,
                  "FILE=%03d, TYPE=%s%s, MAIN=%03d\n"
                  "INDEXLEN=%s, INDEXDAT=%02d, LEVEL=%d, START=%ld, LAST=%ld\n"
                  "DATALEN=%s, ITEMLEN=%02d\n",
                  f->file, type, kind, f->main, indexLen, indexDat, f->level,
                  static_cast<long>(f->start), static_cast<long>(f->last), dataLen, f->itemLen);
    return DBM_OK;
}

int DBM_Protocol(char *text, const char *pool, int file) {
    if (text == nullptr) return DBM_E_ARG;
    text[0] = 0;
    if (file == 0) {
        DbmPool *p = DBM_FindPool(pool);
        if (p == nullptr) return DBM_E_NOPOOL;
        return DBM_PcbProt(text, p);
    }
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    return DBM_FcbProt(text, sel.fcb);
}

namespace {

// A pool handle over the files at path alone (not linked, no rings): for the jobs that read
// or mark block 0 of a pool nobody has open.
struct ClosedPool {
    DbmPool *p = nullptr;
    explicit ClosedPool(const char *path) {
        if (!validPath(path)) return;
        p = newPool("", path);
    }
    ~ClosedPool() {
        if (p == nullptr) return;
        DBM_PoolClose(&p->file);
        MEM_Free(p);
    }
    int open() {
        if (p == nullptr) return DBM_E_OPEN;
        return DBM_PoolOpen(&p->file, 'U') == 0 ? DBM_OK : DBM_E_OPEN;
    }
};

} // namespace

int DBM_SaveInfo(const char *path, DbmPcb *pcb) {
    if (pcb == nullptr) return DBM_E_ARG;
    ClosedPool c(path);
    int rc = c.open();
    if (rc == DBM_OK) rc = DBM_PcbGet(c.p);
    if (rc != DBM_OK) return rc;
    *pcb = c.p->pcb;
    for (DbmFcb *&f : pcb->fcb) f = nullptr; // the table is not read
    return DBM_OK;
}

int DBM_SetSaved(const char *path, UtiTimeKey saved) {
    ClosedPool c(path);
    int rc = c.open();
    if (rc == DBM_OK) rc = DBM_PcbGet(c.p);
    if (rc != DBM_OK) return rc;
    c.p->pcb.saved = saved;
    rc = DBM_PcbPut(c.p);
    if (rc == DBM_OK && (!dbm_IoPasses() || BIO_LCommit(&c.p->file.file) != 0)) rc = DBM_E_WRITE;
    return rc;
}
