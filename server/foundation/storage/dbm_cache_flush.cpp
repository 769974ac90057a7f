// Block cache: the write order, the flush's batches and the releases held back.
//
// Write order in write-back mode: the disk must hold a sound pool after every single write.
// A changed block is written only after the changed blocks it depends on:
//   - a data block after the data blocks holding new items (numbered above their count on
//     disk) that its items name;
//   - an index block after every data block with new items (its entries may name them) and
//     after the index blocks handed out free that it names (right neighbour, children).
// A flush writes the changed slots (each ring keeps their list) in that order as one batch,
// the index blocks of record files last; a write of the batch that fails leaves the slots it
// did not land changed for the next flush.
// Releases of data items are held back (dbm_HoldRelease) until every changed block is on
// disk and synced (dbm_Settle, at commit and close), so that nothing on disk names an item
// or block once it is gone or reused.
#include "server/foundation/storage/dbm_cache_state.h"
#include "server/foundation/storage/dbm_check_structs.h"

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

using namespace dbm_cache;

namespace {

void unbatch(DbmPool *pool);

bool hasNewItems(const DbmBlockBuffer *b) {
    return b->block != 0 && b->changed && b->count > b->onDisk;
}

// The data blocks named by the items of data block b that must reach the disk before it.
int writeDataDeps(DbmPool *pool, const DbmBlockBuffer *b) {
    // Items name blocks of their own file only (chains stay within a file): without another
    // block of b's file holding new items there is nothing to follow, and b's slots are not
    // walked. The list holds every data slot that may hold new items; a long one (write-back
    // mode) is not searched, the walk costs less.
    const auto &listed = pool->state->newItems;
    if (listed.size() <= 16) {
        bool other = false;
        for (const DbmBlockBuffer *d : listed)
            other = other || (d != b && d->owner == b->owner && hasNewItems(d));
        if (!other) return DBM_OK;
    }
    const uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    int off = 0;
    for (int i = 1; i <= b->count && off + 2 <= used; ++i) {
        const int n = dbm_GetHW(c + off);
        if (n == 0) {
            off += 2;
            continue;
        }
        if (n <= 5 || off + n + 2 > used) break; // not a sound slot: nothing more to follow
        const int32_t nb = dbm_GetFW(c + off + n - 3);
        const int item = c[off + n + 1];
        if (nb != b->block) {
            DbmBlockBuffer *d = slotOf(pool, &pool->dataRing, nb);
            if (d != nullptr && d->changed && item > d->onDisk) {
                int rc = writeOrdered(pool, d, false);
                if (rc != DBM_OK) return rc;
            }
        }
        off += n + 2;
    }
    return DBM_OK;
}

// The blocks that must reach the disk before index block b.
int writeIndexDeps(DbmPool *pool, const DbmBlockBuffer *b) {
    // In the order they were listed (a load's new blocks, one after the other in the file, so
    // that a batch writes them as one range). A block written leaves the list; after a
    // failed write the list keeps every block that still holds new items (a batch that
    // failed has made its blocks changed again), and the failure is returned.
    auto &listed = pool->state->newItems;
    int rc = DBM_OK;
    for (size_t i = 0; i < listed.size() && rc == DBM_OK; ++i)
        if (hasNewItems(listed[i])) rc = writeOrdered(pool, listed[i], false);
    size_t kept = 0;
    for (DbmBlockBuffer *d : listed) {
        if (rc != DBM_OK && hasNewItems(d)) listed[kept++] = d;
        else d->listed = 0;
    }
    listed.resize(kept);
    if (rc != DBM_OK) return rc;
    auto freshFirst = [&](int32_t blk) {
        DbmBlockBuffer *x = slotOf(pool, &pool->indexRing, blk);
        return x != nullptr && x != b && x->changed && x->fresh ? writeOrdered(pool, x, true)
                                                               : DBM_OK;
    };
    rc = freshFirst(b->next);
    if (rc != DBM_OK) return rc;
    const DbmFcb *f = b->owner > 0 && b->owner <= DBM_MAX_FILE ? pool->pcb.fcb[b->owner] : nullptr;
    if (b->kind == 4 && b->level >= 2 && f != nullptr && f->indexLen > 0) {
        const int e = f->indexLen + 4;
        for (int j = 0; j < b->count && (j + 1) * e <= DBM_CONTENT_SIZE; ++j) {
            rc = freshFirst(dbm_GetFW(b->content() + j * e + f->indexLen));
            if (rc != DBM_OK) return rc;
        }
    }
    return DBM_OK;
}

// An index block of a record file (keyed by ids): the flush writes these after the others, so
// that a record stored with its entries in one flush is named by its key only once the
// entries naming its id are on disk.
bool recordIndex(DbmPool *pool, const DbmBlockBuffer *b) {
    const DbmFcb *f = b->owner > 0 && b->owner <= DBM_MAX_FILE ? pool->pcb.fcb[b->owner] : nullptr;
    return f != nullptr && (f->keyFlags & DBM_KEY_RECORD);
}

// Writes every changed block but the index blocks of record files (in their order).
int writeAllButRecordIndex(DbmPool *pool) {
    DbmPoolState *st = pool->state;
    for (DbmBufferRing *r : {&pool->dataRing, &pool->indexRing}) {
        const bool index = r == &pool->indexRing;
        auto write = [&](DbmBlockBuffer *b) {
            if (b->block == 0 || !b->changed || (index && recordIndex(pool, b))) return DBM_OK;
            return writeOrdered(pool, b, index);
        };
        if (listsLost(pool)) {
            for (int i = 0; i < r->slots; ++i)
                if (int rc = write(r->slot[i]); rc != DBM_OK) return rc;
            continue;
        }
        // By index: a write may not change the list, but it stays in place for the flush.
        const auto &list = st->changedSlots[index ? 0 : 1];
        for (size_t i = 0; i < list.size(); ++i)
            if (int rc = write(list[i]); rc != DBM_OK) return rc;
    }
    return DBM_OK;
}

int flushRing(DbmPool *pool, DbmBufferRing *r) {
    const bool index = r == &pool->indexRing;
    DbmPoolState *st = pool->state;
    int first = DBM_OK;
    // Index blocks in two rounds: those of other files, then those of record files (no block
    // of another file depends on one of a record file). Data blocks in one.
    for (int round = 0; round < (index ? 2 : 1) && first == DBM_OK; ++round) {
        auto turn = [&](DbmBlockBuffer *b) {
            return !index || recordIndex(pool, b) == (round == 1);
        };
        if (listsLost(pool)) {
            for (int i = 0; i < r->slots; ++i) {
                DbmBlockBuffer *b = r->slot[i];
                if (b->block == 0 || !b->changed || !turn(b)) continue;
                int rc = writeOrdered(pool, b, index);
                if (rc != DBM_OK && first == DBM_OK) first = rc;
            }
            continue;
        }
        // Only the slots changed since the last flush; a slot written on the way (a
        // dependency of another) or emptied since is passed over.
        auto &list = st->changedSlots[index ? 0 : 1];
        for (size_t i = 0; i < list.size(); ++i) {
            DbmBlockBuffer *b = list[i];
            if (b->block == 0 || !b->changed || !turn(b)) continue;
            int rc = writeOrdered(pool, b, index);
            if (rc != DBM_OK && first == DBM_OK) first = rc;
        }
    }
    if (listsLost(pool)) return first;
    // What was written leaves the list; a slot whose write failed stays on it.
    auto &list = st->changedSlots[index ? 0 : 1];
    size_t kept = 0;
    for (DbmBlockBuffer *b : list) {
        if (b->block != 0 && b->changed) list[kept++] = b;
        else b->queued = 0;
    }
    list.resize(kept);
    return first;
}

// A write of the flush's batch failed: the slots written into it that did not reach the
// disk are changed again, with what they knew of the disk before (on the ring's list for the
// next flush, a data block with new items among those that index blocks wait for); what the
// batch still holds is dropped.
void unbatch(DbmPool *pool) {
    DbmPoolState *st = pool->state;
    const size_t landed = dbm_BatchLanded();
    dbm_BatchDrop();
    // The table blocks that led the batch are owed again unless they all landed.
    const size_t lead = st->leadWrites;
    if (landed < lead) dbm_OweTablesAgain(pool, st->leadTables);
    st->leadTables = 0;
    st->leadWrites = 0;
    for (size_t i = landed > lead ? landed - lead : 0; i < st->batched.size(); ++i) {
        const DbmPoolState::Written &w = st->batched[i];
        DbmBlockBuffer *b = w.slot;
        if (b->block == 0) continue;
        const bool data = slotOf(pool, &pool->dataRing, b->block) == b;
        b->changed = 0xFF;
        b->onDisk = w.onDisk;
        b->fresh = w.fresh;
        noteChanged(pool, data ? &pool->dataRing : &pool->indexRing, b);
        if (data && b->count > b->onDisk && !b->listed) {
            try {
                st->newItems.push_back(b);
                b->listed = 1;
            } catch (const std::bad_alloc &) {
                st->lists = DbmSlotLists::Lost; // the next flush looks at every slot instead
            }
        }
    }
    st->batched.clear();
}

// Ends the batch the writes went into; one that did not reach the disk is undone, and rc
// becomes a write failure where it was none.
void endBatch(DbmPool *pool, int *rc) {
    batchEnds(pool);
    if (dbm_BatchEnd() != 0) {
        unbatch(pool);
        if (*rc == DBM_OK) *rc = DBM_E_WRITE;
    }
}

} // namespace

namespace dbm_cache {

int writeSlot(DbmPool *pool, DbmBlockBuffer *b) {
    ++slotEpoch;
    // Only blocks of the pool's block range are ever written back.
    assert(b->block >= DBM_FIRST_BLOCK && b->block <= pool->pcb.last);
    DbmPoolState *st = pool->state;
    if (undoKept(pool)) {
        if (DbmPoolState::Saved *e = savedOf(pool, b->block)) {
            // The image kept on disk is read while the disk still holds it.
            if (e->onDisk) {
                int rc = readKept(pool, e);
                if (rc != DBM_OK) return rc;
            }
            // Also a failed write may have changed the block on disk.
            e->written = true;
        }
    }
    if (int rc = materialize(pool, b); rc != DBM_OK) return rc; // the write needs its image
    dbm_CheckedWrite(pool, b);
    dbm_EncodeHeader(b);
    ++pool->counters.writes;
    const DbmPoolState::Written was{b, b->onDisk, b->fresh};
    if (DBM_PoolWrite(&pool->file, b->image, b->block, DBM_BLOCK_SIZE) != 0) {
        if (batching(pool)) unbatch(pool); // the batch may not have reached the disk
        return DBM_E_WRITE;
    }
    if (batching(pool)) {
        try {
            st->batched.push_back(was);
        } catch (const std::bad_alloc &) {
            // Without the note the slot could not be put back: the batch goes now.
            if (dbm_BatchEnd() != 0) {
                unbatch(pool);
                batchEnds(pool);
                return DBM_E_WRITE;
            }
            st->batched.clear();
            st->leadTables = 0;
            st->leadWrites = 0;
            batchEnds(pool);
            batchBegins(pool, dbm_BatchBegin());
        }
    }
    b->changed = 0;
    b->onDisk = b->count;
    b->fresh = 0;
    return DBM_OK;
}

// Slot b of ring r holds a change the disk lacks: it goes on the ring's list for the flush.
void noteChanged(DbmPool *pool, const DbmBufferRing *r, DbmBlockBuffer *b) {
    DbmPoolState *st = pool->state;
    if (b->queued || listsLost(pool)) return;
    try {
        st->changedSlots[r == &pool->indexRing ? 0 : 1].push_back(b);
        b->queued = 1;
    } catch (const std::bad_alloc &) {
        st->lists = DbmSlotLists::Lost; // the next flush looks at every slot
    }
}

// Writes changed slot b after the changed blocks it depends on. A dependency that leads back
// to a block already waiting is not followed again.
int writeOrdered(DbmPool *pool, DbmBlockBuffer *b, bool index) {
    if (b->block == 0 || !b->changed || b->visiting) return DBM_OK;
    b->visiting = 1;
    int rc = index ? writeIndexDeps(pool, b) : writeDataDeps(pool, b);
    b->visiting = 0;
    if (rc != DBM_OK) return rc;
    if (!b->changed) return DBM_OK; // written on the way
    return writeSlot(pool, b);
}

// Rings of at least this many slots write an evicted block together with the changed slots
// the position reaches next, up to this many slots ahead: one batch (one append to the redo
// log, one kernel copy of adjacent blocks) instead of two system calls a block. A block
// written ahead and changed again before the position reaches it is written once more then.
// The run goes by pwritev, a call for each range of blocks that follow one another in the file:
// they are mostly a load's new pages, which a copy into the mapping would fault in one by one.
constexpr int RUN_RING_SLOTS = 256, RUN_SLOTS = 64;

// Writes the changed block at ring r's position, the slot the ring gives up next, after the
// blocks it depends on; in a large ring also the changed slots up to RUN_SLOTS ahead of it,
// each after its own, in that order and in one batch, so that a kill leaves the first of
// those writes done and the rest not, as the same writes one by one would. The changed
// index blocks of record files that a group keeps until its end are passed over. A batch
// that fails leaves its slots changed, the victim among them.
int writeVictim(DbmPool *pool, DbmBufferRing *r) {
    DbmBlockBuffer *victim = r->slot[r->position];
    if (victim->block == 0 || !victim->changed) return DBM_OK;
    const bool index = r == &pool->indexRing;
    DbmPoolState *st = pool->state;
    if (r->slots < RUN_RING_SLOTS || batching(pool) || st->change == DbmChange::Undoing ||
        st->releases != DbmReleases::Holding)
        return writeOrdered(pool, victim, index);
    st->batched.clear();
    st->leadTables = 0;
    st->leadWrites = 0;
    batchBegins(pool, dbm_BatchBegin(true));
    if (!batching(pool)) return writeOrdered(pool, victim, index);
    int rc = writeOrdered(pool, victim, index);
    const bool group = pool->writeBack == 'G' && index;
    for (int k = 1; k < RUN_SLOTS && rc == DBM_OK && batching(pool); ++k) {
        int s = r->position + k;
        if (s >= r->slots) s -= r->slots;
        DbmBlockBuffer *b = r->slot[s];
        if (b->block == 0 || !b->changed || (group && recordIndex(pool, b))) continue;
        rc = writeOrdered(pool, b, index);
    }
    if (batching(pool)) endBatch(pool, &rc);
    st->batched.clear();
    return rc;
}

// A group keeps the changed index blocks of record files until its end, when they are written
// after every other block (a record is named by its key only once its entries are on disk):
// the ring's position passes over them to a slot it may give up, by a quarter of the ring at
// most (the slots handed out last stay far behind). When those slots all hold one, the
// group's other changed blocks are written first and the block at the position goes.
int readyVictim(DbmPool *pool, DbmBufferRing *r) {
    if (pool->writeBack != 'G' || r != &pool->indexRing) return DBM_OK;
    auto held = [&](const DbmBlockBuffer *b) {
        return b->block != 0 && b->changed && recordIndex(pool, b);
    };
    for (int i = 0; i < r->slots / 4 && held(r->slot[r->position]); ++i) advance(r);
    return held(r->slot[r->position]) ? writeAllButRecordIndex(pool) : DBM_OK;
}

// Writes every changed block in one batch, led by the table entries owed when tables.
int flush(DbmPool *pool, bool tables) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (!dbm_Defers(pool)) return tables ? dbm_FcbPutOwed(pool) : DBM_OK;
    dbm_CheckedRings(pool);
    DbmPoolState *st = pool->state;
    // The flush's writes in one batch, in their order.
    st->batched.clear();
    batchBegins(pool, dbm_BatchBegin());
    st->leadTables = 0;
    st->leadWrites = 0;
    if (tables && pool->tablesOwed != 0) {
        // The table entries first (LAST never behind an id on disk), from the batch's copies.
        const uint32_t owed = pool->tablesOwed;
        int rc = dbm_FcbPutOwed(pool);
        if (batching(pool)) {
            st->leadTables = owed;
            st->leadWrites = dbm_BatchWrites();
        }
        if (rc != DBM_OK) {
            // The blocks wait; the entries that went into the batch are written now.
            if (batching(pool)) {
                batchEnds(pool);
                if (dbm_BatchEnd() != 0) unbatch(pool);
                st->leadTables = 0;
                st->leadWrites = 0;
            }
            return rc;
        }
    }
    int rc = flushRing(pool, &pool->dataRing);
    int rc2 = flushRing(pool, &pool->indexRing);
    if (batching(pool)) {
        endBatch(pool, &rc);
        st->batched.clear();
        st->leadTables = 0;
        st->leadWrites = 0;
    }
    if (listsLost(pool) && rc == DBM_OK && rc2 == DBM_OK) {
        // Every slot is on disk: the lists start again, empty.
        for (DbmBufferRing *ring : {&pool->indexRing, &pool->dataRing})
            for (int i = 0; i < ring->slots; ++i) ring->slot[i]->queued = 0;
        st->changedSlots[0].clear();
        st->changedSlots[1].clear();
        st->lists = DbmSlotLists::Listed;
    }
    return rc != DBM_OK ? rc : rc2;
}

} // namespace dbm_cache

int DBM_BufFlush(DbmPool *pool) {
    if (pool != nullptr) expectState(pool, "DBM_BufFlush", IDLE | CHANGING, true);
    return flush(pool, false);
}

bool dbm_HoldRelease(DbmPool *pool, int16_t file, DbmItemPtr item) {
    DbmPoolState *st = pool->state;
    if (!dbm_Defers(pool) || st == nullptr || st->releases == DbmReleases::Settling) return false;
    try {
        st->held.push_back({file, item});
    } catch (const std::bad_alloc &) {
        return false; // no room to remember it: release at once, in the old order
    }
    return true;
}

void dbm_HeldItems(const DbmPool *pool, std::vector<DbmItemPtr> *out) {
    if (pool->state == nullptr) return;
    for (const auto &h : pool->state->held) out->push_back(h.item);
}

size_t dbm_HeldCount(const DbmPool *pool) {
    return pool->state == nullptr ? 0 : pool->state->held.size();
}

int dbm_Settle(DbmPool *pool, bool durable, bool tables) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (pool->state != nullptr) {
        expectState(pool, "dbm_Settle", IDLE | CHANGING | DAMAGED, true);
        // A failed change whose undo waits is finished first: a release begun over it would
        // drop its undo records.
        if (pool->state->change == DbmChange::Damaged)
            if (int undone = dbm_Undone(pool); undone != DBM_OK) return undone;
    }
    int rc = flush(pool, tables);
    DbmPoolState *st = pool->state;
    if (rc != DBM_OK || st == nullptr || st->held.empty()) return rc;
    // What no longer names the held items is on disk: made durable before they go, unless
    // the caller writes through (a group's end), where a release follows the writes alone.
    if (durable) rc = dbm_SyncPool(pool);
    if (rc != DBM_OK) return rc;
    std::vector<DbmPoolState::Held> held;
    held.swap(st->held);
    settleBegins(pool);
    int first = DBM_OK;
    size_t done = 0;
    for (; done < held.size(); ++done) {
        const auto &h = held[done];
        DbmFcb *f = h.file > 0 && h.file <= DBM_MAX_FILE ? pool->pcb.fcb[h.file] : nullptr;
        if (f == nullptr) continue;
        DbmSelection sel = {pool, f, f};
        // Each release is a change of its own: one that fails is undone and waits for the
        // next settle with those behind it.
        const bool inChange = keeping(pool);
        rc = inChange ? DBM_OK : dbm_BeginChange(pool, {h.file});
        if (rc == DBM_OK) rc = dbm_ReleaseItem(&sel, h.item, nullptr);
        if (!inChange) dbm_EndChange(pool, rc);
        if (rc != DBM_OK) {
            first = rc;
            break;
        }
    }
    settleEnds(pool);
    if (done < held.size()) st->held.insert(st->held.begin(), held.begin() + done, held.end());
    // A release whose undo could not finish leaves the ring to that undo: nothing more is
    // written until the next change, commit or close has finished it.
    if (st->change == DbmChange::Damaged) return first;
    rc = DBM_BufFlush(pool);
    return first != DBM_OK ? first : rc;
}
