// Access operations on an open pool: reading and positioning, the changing operations with
// their journal entries, record ids, file locks, counting, emptying and dropping files, and
// the commit.
//
// A change is checked before it is journaled (arguments, lengths, an insert over a key that
// has data, an update or delete of a missing key): what is refused there is neither journaled
// nor done. What passes is journaled, done, and its result written as the change's outcome.
#include "server/foundation/storage/dbm_internal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/mem.h"

namespace {

DbmKeyPath path = {}; // the key path of the access operations (module state)

bool isList(const DbmSelection &s) {
    return (s.fcb->dataFlags & DBM_DATA_LIST) != 0;
}

void resetPath(uint8_t *key) {
    std::memset(&path, 0, sizeof path);
    path.key = key;
}

int logged(int rc, const char *func, const char *pool, int file) {
    if (rc < 0) dbm_Log(rc, func, pool, file);
    return rc;
}

// LAST of a record file: written at once when the pool writes through, at the group's end in
// a group, at commit or close when it writes back.
int writeIndexFcb(DbmPool *pool, DbmFcb *idx) {
    if (pool->writeBack == 'W') return DBM_OK;
    if (pool->writeBack == 'G') {
        dbm_OweTable(pool, idx);
        return DBM_OK;
    }
    return DBM_FcbPut(pool, idx);
}

// The shared path of the changing operations.
int change(const char *func, char op, const char *pool, int file, DbmDatum *key, DbmDatum *data) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return logged(rc, func, pool, file);
    if (key == nullptr || key->data == nullptr) return logged(DBM_E_ARG, func, pool, file);
    const bool list = isList(sel);
    const DbmSizes s = dbm_Sizes(&sel);
    // Record ids end at 16,777,215 (lists keep an id's low 3 bytes).
    if ((sel.index->keyFlags & DBM_KEY_RECORD) && op != 'D' &&
        static_cast<uint32_t>(dbm_GetFW(key->data)) > uint32_t(DBM_MAX_ID))
        return logged(DBM_E_ARG, func, pool, file);
    int jop;
    if (op == 'U')
        jop = DBM_J_UPDATE;
    else if (op == 'D')
        jop = list ? DBM_J_LISTDEL : DBM_J_DELETE;
    else
        jop = list ? DBM_J_LISTINS : DBM_J_INSERT;

    // Checks before the journal: what fails here changes nothing and is not journaled.
    const uint8_t *jdata = nullptr;
    uint32_t jlen = 0;
    if (list) {
        if (data == nullptr || data->data == nullptr || data->length < uint32_t(sel.fcb->itemLen))
            return logged(DBM_E_ARG, func, pool, file);
        jdata = data->data;
        jlen = data->length;
    } else if (op != 'D') {
        uint32_t n = data == nullptr || data->data == nullptr ? 0 : data->length;
        if (n > uint32_t(DBM_MAX_RECORD)) return logged(DBM_E_ARG, func, pool, file);
        if ((sel.fcb->dataFlags & DBM_DATA_FIXED) && n > uint32_t(s.l))
            return logged(DBM_E_TOOLONG, func, pool, file);
        if (s.l > DBM_MAX_ENTRY_DATA) return logged(DBM_E_ARG, func, pool, file);
        jdata = n > 0 ? data->data : nullptr;
        jlen = n;
    }
    resetPath(key->data);
    rc = DBM_IndexGet(&sel, &path);
    if (rc < 0) return logged(rc, func, pool, file);
    const bool present = rc == DBM_OK;
    const bool replay = sel.pool->mode == 'R';
    if (present && !list && (op == 'W' || op == 'L') && !replay)
        return logged(DBM_E_EXISTS, func, pool, file);
    if (!present && (op == 'D' || op == 'U') && !replay) return DBM_NOTFOUND;
    if (!present && op == 'D') return DBM_OK;          // replay: already gone
    if (!list && !present && jlen == 0) return DBM_OK; // nothing to store
    // A pool opened for reading has its files open read-only: nothing can be written.
    if (sel.pool->mode == 'I') return logged(DBM_E_WRITE, func, pool, file);
    // An earlier failed change must be undone first.
    rc = dbm_Undone(sel.pool);
    if (rc != DBM_OK) return logged(rc, func, pool, file);

    rc = dbm_JournalChange(&sel, jop, key->data, jdata, jlen);
    if (rc != DBM_OK) return logged(rc, func, pool, file);
    // A change that fails, or whose outcome cannot be journaled, is undone.
    // Without room for its undo the change is refused before it touches the pool (its
    // outcome says so, and the replay passes it over).
    rc = dbm_BeginChange(sel.pool, {sel.fcb->file, sel.index->file});
    if (rc != DBM_OK) {
        // Refused untouched: dbm_EndChange has no change to end.
    } else if (list) {
        rc = present ? DBM_ListOld(op, &sel, &path, data) : DBM_ListNew(op, &sel, &path, data);
    } else if (present) {
        rc = DBM_RecordOld(op, &sel, &path, data);
    } else {
        rc = DBM_RecordNew(op == 'U' ? 'W' : op, &sel, &path, data);
    }
    int jr = dbm_JournalOutcome(sel.pool, jop, file, rc);
    if (rc == DBM_OK && jr != DBM_OK) rc = jr;
    rc = dbm_EndChange(sel.pool, rc);
    // An undone change may have put back runs a directory was told about.
    if (rc < 0 && list) dbm_ListDirectoriesDrop(sel.pool);
    return logged(rc, func, pool, file);
}

// Reads the data of an entry's own part (by default the entry just found) into data (when
// given).
int readData(DbmSelection *sel, DbmDatum *data, DbmContinuation *cont,
             const uint8_t *own = nullptr) {
    if (data == nullptr || data->data == nullptr) return DBM_OK;
    DbmDataRequest req{static_cast<int32_t>(data->length > INT32_MAX ? INT32_MAX : data->length),
                       own != nullptr ? own : path.own, data->data};
    int rc = DBM_DataGet(sel, &req, cont);
    data->length = rc < 0 ? 0 : static_cast<uint32_t>(req.length);
    return rc;
}

void clearCont(DbmContinuation *cont) {
    if (cont) *cont = {0, 0, 0};
}

// Releases every item of a list's runs (the chain at ptr).
int releaseRuns(DbmSelection *sel, DbmItemPtr ptr) {
    for (int steps = 0; ptr.block != 0; ++steps) {
        if (steps > 16 * 1024 * 1024) return DBM_E_ITEM;
        DbmItemPtr next{0, 0};
        int rc = dbm_ReleaseItem(sel, ptr, &next);
        if (rc != DBM_OK) return rc;
        ptr = next;
    }
    return DBM_OK;
}

// The highest id with data for any part of a record index (0 when none).
int highestId(DbmSelection *sel, int32_t *id) {
    *id = 0;
    DbmSelection whole = {sel->pool, sel->index, sel->index};
    uint8_t key[DBM_MAX_KEY] = {};
    DbmKeyPath p = {};
    p.key = key;
    int rc = DBM_IndexFirst(&whole, &p);
    while (rc == DBM_OK) {
        *id = dbm_GetFW(key);
        rc = DBM_IndexNext(&whole, &p);
    }
    return rc == DBM_NOTFOUND || rc == DBM_EOF ? DBM_OK : rc;
}

// Makes the directory entry of path durable (a file created since the last sync).
int syncDirectory(const char *path) {
    std::string d(path);
    size_t slash = d.rfind('/');
    d = slash == std::string::npos ? "." : slash == 0 ? "/" : d.substr(0, slash);
    BioFile f;
    BIO_Init(&f);
    if (BIO_LOpen(&f, d.c_str(), 'I', 'B') != 0) return DBM_E_WRITE;
    int rc = dbm_IoPasses() && BIO_LCommit(&f) == 0 ? DBM_OK : DBM_E_WRITE;
    BIO_LClose(&f);
    return rc;
}

} // namespace

int dbm_SyncFolder(const char *path) { return syncDirectory(path); }

// ---- Reading ----

int DBM_Read(const char *pool, int file, DbmDatum *key, DbmDatum *data, DbmContinuation *cont) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    clearCont(cont);
    if (key == nullptr || key->data == nullptr) return DBM_NOTFOUND;
    resetPath(key->data);
    path.reads = true;
    rc = DBM_IndexGet(&sel, &path);
    if (rc == DBM_OK)
        rc = readData(&sel, data, cont);
    else if (data)
        data->length = 0;
    return logged(rc, "READ", pool, file);
}

int DBM_GetLength(const char *pool, int file, DbmDatum *key, int32_t *length) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (key == nullptr || key->data == nullptr || length == nullptr)
        return logged(DBM_E_ARG, "GETLENGTH", pool, file);
    resetPath(key->data);
    rc = DBM_IndexGet(&sel, &path);
    if (rc != DBM_OK) return logged(rc, "GETLENGTH", pool, file);
    DbmDataRequest req{*length, path.own, nullptr};
    rc = DBM_DataLength(&sel, &req);
    if (rc == DBM_OK) *length = req.length;
    return logged(rc, "GETLENGTH", pool, file);
}

int DBM_Set(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmDatum *data,
            DbmContinuation *cont) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    clearCont(cont);
    if (cursor) *cursor = {0, 0};
    if (key == nullptr || key->data == nullptr) return logged(DBM_E_ARG, "SET", pool, file);
    resetPath(key->data);
    rc = DBM_IndexGet(&sel, &path);
    if (rc == DBM_NOTFOUND) rc = DBM_IndexNext(&sel, &path);
    if (rc == DBM_OK) {
        if (cursor) *cursor = path.cursor;
        rc = readData(&sel, data, cont);
    }
    return logged(rc, "SET", pool, file);
}

// A step that leaves the leaf the cursor stands on, or finds it no longer held by the index
// ring: through the index, with the path of the access operations. Kept apart, so that the step
// inside a leaf does not carry its frame.
[[gnu::noinline]] static int stepThroughIndex(const char *func, bool forward, const char *pool,
                                              int file, DbmSelection *sel, DbmDatum *key,
                                              DbmCursor *cursor, DbmDatum *data,
                                              DbmContinuation *cont) {
    resetPath(key->data);
    // The cursor of these calls stands on the entry last returned (its offset is behind that
    // entry), so a step either way reaches a neighbour. The index steps back from a gap: the
    // one in front of the entry the cursor stands on, and it leaves its cursor in front of
    // the entry found.
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    path.cursor = *cursor;
    if (!forward)
        path.cursor.offset = static_cast<int16_t>(cursor->offset >= e ? cursor->offset - e : 0);
    int rc = forward ? DBM_IndexNext(sel, &path) : DBM_IndexPrev(sel, &path);
    if (!forward && rc == DBM_OK) path.cursor.offset = static_cast<int16_t>(path.cursor.offset + e);
    // Field by field: the index has just stored the two fields apart, and a load of the whole
    // struct would wait for both stores to reach the cache instead of taking them as stored.
    cursor->block = path.cursor.block;
    cursor->offset = path.cursor.offset;
    // A step back past the first entry leaves the cursor in front of it: DBM_Get gives the
    // first entry.
    if (rc == DBM_OK)
        rc = readData(sel, data, cont);
    else if (forward || rc != DBM_EOF)
        *cursor = {0, 0};
    return logged(rc, func, pool, file);
}

// In line in DBM_Get and DBM_Previous: with the step inside a leaf in line in it, the build
// would otherwise call it from both.
[[gnu::always_inline]] static inline int step(const char *func, bool forward, const char *pool,
                                              int file, DbmDatum *key, DbmCursor *cursor,
                                              DbmDatum *data, DbmContinuation *cont) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    clearCont(cont);
    if (key == nullptr || key->data == nullptr || cursor == nullptr || cursor->block == 0)
        return logged(DBM_E_CURSOR, func, pool, file);
    // A step inside the leaf the cursor stands on, while the index ring still hands it out
    // without a look-up, reads the entry in place: its own part is read from the leaf, with no
    // copy, since the part kept in the entry is delivered before any ring is asked for the rest.
    const uint8_t *own = nullptr;
    if (dbm_IndexStepHeld(&sel, cursor, forward, key->data, &own))
        return logged(readData(&sel, data, cont, own), func, pool, file);
    return stepThroughIndex(func, forward, pool, file, &sel, key, cursor, data, cont);
}

int DBM_Get(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmDatum *data,
            DbmContinuation *cont) {
    return step("GET", true, pool, file, key, cursor, data, cont);
}

int DBM_Previous(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmDatum *data,
                 DbmContinuation *cont) {
    return step("PREV", false, pool, file, key, cursor, data, cont);
}

// A step that hands the record out in place: the entry's part from the leaf or the index's
// work copy, the rest from its data block (DBM_DataView).
static int stepView(const char *func, bool forward, const char *pool, int file, DbmDatum *key,
                    DbmCursor *cursor, DbmView *view, DbmDatum *spill) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (view == nullptr) return logged(DBM_E_ARG, func, pool, file);
    if (key == nullptr || key->data == nullptr || cursor == nullptr || cursor->block == 0) {
        *view = {};
        return logged(DBM_E_CURSOR, func, pool, file);
    }
    rc = dbm_ViewStep(&sel, cursor, forward, key->data, view, spill);
    if (rc == DBM_NOT_HELD) {
        rc = stepThroughIndex(func, forward, pool, file, &sel, key, cursor, nullptr, nullptr);
        if (rc != DBM_OK) {
            *view = {};
            return rc;
        }
        rc = dbm_ViewAfterIndex(&sel, cursor, path.own, view, spill);
    }
    if (rc < 0) *view = {};
    return logged(rc, func, pool, file);
}

int DBM_GetView(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmView *view,
                DbmDatum *spill) {
    return stepView("GET", true, pool, file, key, cursor, view, spill);
}

int DBM_PreviousView(const char *pool, int file, DbmDatum *key, DbmCursor *cursor,
                     DbmView *view, DbmDatum *spill) {
    return stepView("PREV", false, pool, file, key, cursor, view, spill);
}

bool DBM_ViewHolds(const DbmView *view) {
    return view != nullptr && view->head != nullptr && view->epoch == dbm_SlotEpoch();
}

int DBM_Next(const char *pool, int file, DbmDatum *data, DbmContinuation *cont) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (data == nullptr || data->data == nullptr || cont == nullptr || cont->block == 0)
        return logged(DBM_E_CONTINUE, "NEXT", pool, file);
    DbmDataRequest req{static_cast<int32_t>(data->length > INT32_MAX ? INT32_MAX : data->length),
                       nullptr, data->data};
    rc = DBM_DataNext(&sel, &req, cont);
    data->length = rc < 0 ? 0 : static_cast<uint32_t>(req.length);
    return logged(rc, "NEXT", pool, file);
}

int DBM_ListCount(const char *pool, int file, DbmDatum *key, int64_t *count) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (count) *count = 0;
    if (key == nullptr || key->data == nullptr || count == nullptr || !isList(sel))
        return logged(DBM_E_ARG, "LISTCOUNT", pool, file);
    resetPath(key->data);
    rc = DBM_IndexGet(&sel, &path);
    if (rc == DBM_OK) rc = dbm_ListCount(&sel, path.key, path.own, count);
    return logged(rc, "LISTCOUNT", pool, file);
}

int DBM_ListHas(const char *pool, int file, DbmDatum *key, const int32_t *ids, int32_t n,
                int32_t *kept, int32_t *keptCount) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (keptCount) *keptCount = 0;
    if (key == nullptr || key->data == nullptr || keptCount == nullptr || n < 0 ||
        (n > 0 && (ids == nullptr || kept == nullptr)) || !isList(sel))
        return logged(DBM_E_ARG, "LISTHAS", pool, file);
    resetPath(key->data);
    rc = DBM_IndexGet(&sel, &path);
    if (rc == DBM_OK && n > 0) rc = dbm_ListHas(&sel, path.key, path.own, ids, n, kept, keptCount);
    return logged(rc, "LISTHAS", pool, file);
}

int DBM_ListIds(const char *pool, int file, DbmDatum *key, IdList *ids) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (key == nullptr || key->data == nullptr || ids == nullptr || !isList(sel))
        return logged(DBM_E_ARG, "LISTIDS", pool, file);
    resetPath(key->data);
    rc = DBM_IndexGet(&sel, &path);
    if (rc == DBM_OK) rc = dbm_ListIds(&sel, path.key, path.own, ids);
    return logged(rc, "LISTIDS", pool, file);
}

// ---- Changes ----

int DBM_Insert(const char *pool, int file, DbmDatum *key, DbmDatum *data) {
    return change("INSERT", 'W', pool, file, key, data);
}

int DBM_Load(const char *pool, int file, DbmDatum *key, DbmDatum *data) {
    return change("LOAD", 'L', pool, file, key, data);
}

int DBM_Update(const char *pool, int file, DbmDatum *key, DbmDatum *data) {
    return change("UPDATE", 'U', pool, file, key, data);
}

int DBM_Delete(const char *pool, int file, DbmDatum *key) {
    return change("DELETE", 'D', pool, file, key, nullptr);
}

int DBM_ListIns(const char *pool, int file, DbmDatum *key, DbmDatum *id) {
    return change("LISTINS", 'W', pool, file, key, id);
}

int DBM_ListLoad(const char *pool, int file, DbmDatum *key, DbmDatum *id) {
    return change("LISTLOAD", 'L', pool, file, key, id);
}

int DBM_ListDel(const char *pool, int file, DbmDatum *key, DbmDatum *id) {
    return change("LISTDEL", 'D', pool, file, key, id);
}

int DBM_Commit(const char *pool) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return logged(DBM_E_NOPOOL, "COMMIT", pool, 0);
    if (p->mode != 'I') {
        int undone = dbm_Undone(p);
        if (undone != DBM_OK) return logged(undone, "COMMIT", pool, 0);
    }
    const bool journal = p->journal.name[0] != 0;
    // Journal first: the entries of the changes are durable before the changes themselves.
    int rc = journal && (p->journalOpen == 'O' || BIO_FileExist(p->journal.name))
                 ? dbm_JournalSync(p)
                 : DBM_OK;
    if (rc == DBM_OK && p->mode != 'I') {
        rc = dbm_FcbPutOwed(p);
        if (rc == DBM_OK) rc = dbm_Settle(p);
        if (rc == DBM_OK) rc = dbm_SyncPool(p);
        if (rc == DBM_OK) rc = syncDirectory(p->file.file.name);
    }
    if (rc == DBM_OK && journal) {
        // The commit entry, then the journal made durable up to it (and its name, for a
        // journal created since).
        DbmSaveRequest r = {};
        r.pool = p;
        r.timeKey = UTI_TimeKey();
        rc = DBM_SavePut(DBM_J_COMMIT, &r);
        if (rc == DBM_OK) rc = dbm_JournalSync(p);
        if (rc == DBM_OK) rc = syncDirectory(p->journal.name);
    }
    // What the journal holds up to here is on the disk in the pool as well.
    if (rc == DBM_OK && journal && p->journalOpen == 'O') p->durableAt = p->journalEnd;
    return logged(rc, "COMMIT", pool, 0);
}

int DBM_GroupBegin(const char *pool) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return logged(DBM_E_NOPOOL, "GROUP", pool, 0);
    if (p->mode == 'I') return DBM_OK;
    if (p->writeBack == ' ') {
        p->writeBack = 'G';
        p->groupDepth = 1;
    } else if (p->writeBack == 'G') {
        ++p->groupDepth;
    }
    return DBM_OK;
}

int DBM_GroupEnd(const char *pool) {
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return logged(DBM_E_NOPOOL, "GROUP", pool, 0);
    if (p->writeBack != 'G') return DBM_OK;
    if (p->groupDepth > 1) {
        --p->groupDepth; // the outermost group writes
        return DBM_OK;
    }
    // A failed change undone first, then the journal ahead of the blocks (the cache's first
    // write takes the waiting entries along), the ids issued (LAST never behind an id on
    // disk), then the blocks in the write-back order: the table entries and the blocks in
    // one batch.
    // With a redo log, the journal's write is held for the blocks' first append, which logs
    // the entries along with them (one append less), and is made right after it.
    int rc = dbm_Undone(p);
    if (rc == DBM_OK) rc = dbm_RedoHoldJournal(p, true);
    if (rc == DBM_OK) rc = dbm_JournalDrain();
    if (rc == DBM_OK) rc = dbm_Settle(p, false, true);
    const int out = dbm_RedoHoldJournal(p, false);
    if (rc == DBM_OK) rc = out;
    p->groupDepth = 0; // after a failure the next end writes what waits
    if (rc != DBM_OK) return logged(rc, "GROUP", pool, 0);
    p->writeBack = ' ';
    return DBM_OK;
}

// ---- Ids ----

int DBM_NewId(const char *pool, int file, int32_t *id) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (id == nullptr) return DBM_E_ARG;
    rc = dbm_Undone(sel.pool);
    if (rc != DBM_OK) return rc;
    if (sel.index->last >= DBM_MAX_ID) return DBM_E_EXHAUSTED;
    ++sel.index->last;
    *id = sel.index->last;
    return writeIndexFcb(sel.pool, sel.index);
}

int DBM_ResetId(const char *pool, int file) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (sel.index->last > 0) --sel.index->last;
    return writeIndexFcb(sel.pool, sel.index);
}

int DBM_LastId(const char *pool, int file, int32_t *id) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (id == nullptr) return DBM_E_ARG;
    *id = sel.index->last;
    return DBM_OK;
}

// ---- Locks ----

int DBM_Lock(const char *pool, int file, int32_t owner) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (sel.fcb->lockOwner != 0 && sel.fcb->lockOwner != owner) return DBM_E_LOCKED;
    sel.fcb->lockOwner = owner;
    return DBM_OK;
}

int DBM_Unlock(const char *pool, int file, int32_t owner) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (sel.fcb->lockOwner != 0 && sel.fcb->lockOwner != owner && owner != 0) return DBM_E_LOCKED;
    sel.fcb->lockOwner = 0;
    return DBM_OK;
}

int DBM_TestLock(const char *pool, int file, int32_t owner) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    return sel.fcb->lockOwner != 0 && sel.fcb->lockOwner != owner ? DBM_E_LOCKED : DBM_OK;
}

// ---- Whole files ----

int DBM_Count(const char *pool, int file, int32_t *count) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    if (count == nullptr) return DBM_E_ARG;
    uint8_t key[DBM_MAX_KEY] = {};
    resetPath(key);
    int32_t n = 0;
    rc = DBM_IndexGet(&sel, &path);
    if (rc == DBM_OK) ++n;
    if (rc >= 0) {
        while ((rc = DBM_IndexNext(&sel, &path)) == DBM_OK)
            ++n;
    }
    if (rc == DBM_EOF || rc == DBM_NOTFOUND) rc = DBM_OK;
    *count = n;
    return logged(rc, "COUNT", pool, file);
}

int DBM_DeleteFile(const char *pool, int file) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    dbm_ListDirectoriesDrop(sel.pool);
    if (sel.pool->mode == 'I') return DBM_E_WRITE;
    rc = dbm_Undone(sel.pool);
    if (rc != DBM_OK) return rc;
    const DbmSizes s = dbm_Sizes(&sel);
    const int e = s.k + s.d;
    rc = dbm_JournalChange(&sel, DBM_J_DELETEFILE, nullptr, nullptr, 0);
    if (rc != DBM_OK) return rc;
    const bool variable = (sel.fcb->dataFlags & DBM_DATA_VARIABLE) != 0;
    const bool list = isList(sel);
    // A main file's entries carry its sub files' parts: their chains go with the entries.
    std::vector<DbmFcb *> subs;
    if (sel.fcb->kind & DBM_KIND_MAIN) {
        for (int n = 1; n <= DBM_MAX_FILE; ++n) {
            DbmFcb *f = sel.pool->pcb.fcb[n];
            if (f != nullptr && (f->kind & DBM_KIND_SUB) && f->main == file &&
                (f->dataFlags & DBM_DATA_VARIABLE))
                subs.push_back(f);
        }
    }
    uint8_t key[DBM_MAX_KEY] = {};
    uint8_t own[DBM_MAX_ENTRY_DATA];
    resetPath(key);
    int32_t deleted = 0;
    char line[64];
    // One walk along the leaves: each entry is deleted where the cursor stands, and the
    // cursor steps back over it, so the next step finds whatever now follows. Each entry with
    // its chains is a change of its own: one that fails is undone and ends the walk.
    auto deleteEntry = [&]() {
        int r = DBM_IndexDel(&sel, &path);
        if (r != DBM_OK) return r;
        if (variable) {
            DbmItemPtr t = dbm_Trailer(own, s.l);
            if (t.item != 0) {
                if (list) {
                    r = releaseRuns(&sel, t);
                } else {
                    DbmDataRequest none{0, nullptr, nullptr};
                    r = DBM_DataDel(&sel, &none, t);
                }
                if (r != DBM_OK) return r;
            }
        }
        for (DbmFcb *f : subs) {
            DbmSelection ss = {sel.pool, f, sel.index};
            DbmItemPtr t = dbm_Trailer(own + f->subOffset, f->entryLen);
            if (t.item == 0 || !MEM_Test(own + f->subOffset, f->entryLen)) continue;
            DbmDataRequest none{0, nullptr, nullptr};
            r = (f->dataFlags & DBM_DATA_LIST) ? releaseRuns(&ss, t) : DBM_DataDel(&ss, &none, t);
            if (r != DBM_OK) return r;
        }
        return DBM_OK;
    };
    rc = DBM_IndexFirst(&sel, &path);
    while (rc == DBM_OK) {
        std::memcpy(own, path.own, s.l);
        DbmCursor at = path.cursor;
        path.block[0] = at.block;
        rc = dbm_BeginChange(sel.pool, {sel.fcb->file, sel.index->file});
        for (DbmFcb *f : subs)
            if (rc == DBM_OK) rc = dbm_KeepFcb(sel.pool, f->file);
        rc = dbm_EndChange(sel.pool, rc == DBM_OK ? deleteEntry() : rc);
        if (rc != DBM_OK) break;
        ++deleted;
        if (deleted % 1000 == 0) {
            std::snprintf(line, sizeof line, "DBM: DELETE FILE=%03d COUNT=%07ld", file,
                          static_cast<long>(deleted));
            dbm_LogText(line);
        }
        path.cursor = {at.block, static_cast<int16_t>(at.offset - e)};
        rc = DBM_IndexNext(&sel, &path);
    }
    if (rc == DBM_EOF || rc == DBM_NOTFOUND) rc = DBM_OK;
    std::snprintf(line, sizeof line, "DBM: DELETE FILE=%03d COUNT=%07ld", file,
                  static_cast<long>(deleted));
    dbm_LogText(line);
    if (rc == DBM_OK && (sel.index->keyFlags & DBM_KEY_RECORD)) {
        // Ids start again behind the highest id still in use (0 when the index is empty):
        // another sub file's records keep theirs.
        int32_t high = 0;
        if (sel.fcb != sel.index) rc = highestId(&sel, &high);
        if (rc == DBM_OK) {
            rc = dbm_BeginChange(sel.pool, {sel.index->file});
            if (rc == DBM_OK) {
                sel.index->last = high;
                rc = DBM_FcbPut(sel.pool, sel.index);
            }
            rc = dbm_EndChange(sel.pool, rc);
        }
    }
    int jr = dbm_JournalOutcome(sel.pool, DBM_J_DELETEFILE, file, rc, false);
    if (rc == DBM_OK) rc = jr;
    return rc;
}

int DBM_DropFile(const char *pool, int file) {
    DbmSelection sel;
    int rc = DBM_Select(pool, file, &sel);
    if (rc != DBM_OK) return rc;
    dbm_ListDirectoriesDrop(sel.pool);
    int32_t n = 0;
    rc = DBM_Count(pool, file, &n);
    if (rc != DBM_OK) return rc;
    if (n > 0) return DBM_E_NOTEMPTY;
    // Releases the emptied file still holds back are done while it exists.
    if (dbm_HeldCount(sel.pool) > 0) {
        rc = dbm_Settle(sel.pool);
        if (rc != DBM_OK) return rc;
    }
    // The table entry goes first: the root is released only once nothing on disk names it.
    // Should the release fail, the entry is written back and the file stays.
    rc = dbm_Undone(sel.pool);
    if (rc != DBM_OK) return rc;
    rc = dbm_BeginChange(sel.pool, {file});
    if (rc == DBM_OK) rc = DBM_FcbDel(sel.pool, file);
    if (rc == DBM_OK && !(sel.fcb->kind & DBM_KIND_SUB)) rc = DBM_IndexDrop(&sel);
    rc = dbm_EndChange(sel.pool, rc);
    if (rc != DBM_OK) return rc;
    MEM_Free(sel.pool->pcb.fcb[file]);
    sel.pool->pcb.fcb[file] = nullptr;
    DbmSelection *cur = DBM_Current();
    if (cur->fcb == sel.fcb) *cur = {};
    return rc;
}
