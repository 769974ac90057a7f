// Block cache: the undo of a change that fails part-way.
//
// A change (one access operation, or one step of emptying or dropping a file) runs between
// dbm_BeginChange and dbm_EndChange. Its first store of each block keeps the block as it was
// (the ring's copy, which may itself wait to be written, or the disk's; while the changes wait
// in the ring, a block the ring holds as the disk does is kept by the disk itself, and read
// before the block's first write during the change), the blocks it takes
// from FREE are noted, and so are the table entries it writes. When it fails, everything is
// put back in the reverse order, so that the disk passes back through the states it passed
// on the way: blocks the change may have written (a failed write may have torn its block)
// are written again as they were, the others only return to the ring; FREE, CHAIN, the held
// releases and the files' control blocks return to what they were. Should a write of the
// undo fail as well, the undo waits: the next change, commit or close tries it again first
// (dbm_Undone), and a close that still cannot finish it writes nothing but the in-use mark,
// so that the next open repairs the pool.
#include "server/foundation/storage/dbm_cache_state.h"
#include "server/foundation/storage/dbm_check_structs.h"

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "server/foundation/mem.h"

using namespace dbm_cache;

namespace {

// Test seam of DBM_TestFailUndoAt: the undo records counted, and the one that fails.
int32_t undoFailAt = -1, undoCounted = 0;

// Whether room for the next undo record may be had (false: the seam fails it).
bool undoRoom() {
    if (undoFailAt < 0) return true;
    return ++undoCounted != undoFailAt;
}

} // namespace

namespace dbm_cache {

DbmPoolState::Saved *savedOf(DbmPool *pool, int32_t block) {
    for (auto &e : pool->state->saved)
        if (e.block == block) return &e;
    return nullptr;
}

namespace {

// An undo record kept for a change of the tail takes the bytes its slot still holds as they
// were.
void takeUsed(DbmPool *pool, DbmPoolState::Saved *e, const DbmBlockBuffer *b) {
    std::memcpy(e->before.image + DBM_HEADER_SIZE, b->image + DBM_HEADER_SIZE, e->used);
    e->lazy = false;
    --pool->state->lazyKept;
}

} // namespace

void keptWhole(DbmPool *pool, const DbmBlockBuffer *b) {
    if (pool->state == nullptr || pool->state->lazyKept == 0 || b->block == 0) return;
    for (auto &e : pool->state->saved)
        if (e.lazy && e.block == b->block && slotOf(pool, ringOf(e.ring, pool), e.block) == b)
            takeUsed(pool, &e, b);
}

// The change under way is about to store block through ring r: its image before the change
// is kept (the ring's copy, else the disk's), once. slot: the ring's slot of block when the
// caller knows it, else null (looked up). from: the change leaves the first `from` bytes of
// the slot's content as they are and sets its header (an item appended behind the used part,
// an entry put into a leaf before its last entries): in a pool whose changes wait in the
// ring, those bytes are not copied until the slot is given up or changed otherwise during the
// change (a load appends a record to the same data block and an entry to the same leaf change
// after change); the bytes behind them are copied at once.
int keep(DbmPool *pool, const DbmBufferRing *r, int32_t block,
         const DbmBlockBuffer *slot, int from) {
    DbmPoolState *st = pool->state;
    if (!keeping(pool)) return DBM_OK;
    if (DbmPoolState::Saved *had = savedOf(pool, block)) {
        if (had->lazy) {
            const DbmBlockBuffer *b = slot != nullptr ? slot : slotOf(pool, r, block);
            if (b == nullptr) return DBM_OK;
            if (from < 0) {
                takeUsed(pool, had, b);
            } else if (from < had->used) {
                // The slot's bytes from `from` on are still as they were: kept before they change.
                std::memcpy(had->before.image + DBM_HEADER_SIZE + from, b->image + DBM_HEADER_SIZE + from,
                            had->used - from);
                had->used = static_cast<int16_t>(from);
            }
        }
        return DBM_OK;
    }
    // Built in its place: the entry holds a whole block image. Without room for it the block
    // is not touched: the change fails here and what it did so far is undone.
    if (!undoRoom()) return DBM_E_MEMORY;
    try {
        st->saved.emplace_back();
    } catch (const std::bad_alloc &) {
        return DBM_E_MEMORY;
    }
    DbmPoolState::Saved &e = st->saved.back();
    e.block = block;
    e.ring = r == &pool->indexRing ? 'I' : 'D';
    if (const DbmBlockBuffer *b = slot != nullptr ? slot : slotOf(pool, r, block)) {
        if (!b->changed && dbm_Defers(pool)) {
            // The slot is as the disk holds it and its changes wait in the ring: the disk
            // keeps the image until the block's first write, which reads it first.
            e.onDisk = true;
            return DBM_OK;
        }
        int used = DBM_CONTENT_SIZE - b->freeBytes;
        if (from >= 0 && dbm_Defers(pool) && b->view == nullptr && used >= 0 && used <= DBM_CONTENT_SIZE) {
            if (from > used) from = used;
            std::memcpy(&e.before, b, offsetof(DbmBlockBuffer, image) + DBM_HEADER_SIZE);
            std::memcpy(e.before.image + DBM_HEADER_SIZE + from, b->image + DBM_HEADER_SIZE + from, used - from);
            e.before.pos = DBM_HEADER_SIZE;
            e.lazy = true;
            e.used = static_cast<int16_t>(from);
            ++st->lazyKept;
        } else {
            copyUsed(&e.before, b); // its free part is zero: restored as zeros
        }
    } else {
        int rc = dbm_ReadBlock(pool, block, &e.before);
        if (rc != DBM_OK) {
            st->saved.pop_back();
            return rc;
        }
        e.before.changed = 0;
        e.before.onDisk = e.before.count;
        e.before.fresh = 0;
    }
    e.before.visiting = 0;
    return DBM_OK;
}

// Reads the image of a block kept on disk, before its first write during the change.
int readKept(DbmPool *pool, DbmPoolState::Saved *e) {
    int rc = dbm_ReadBlock(pool, e->block, &e->before);
    if (rc != DBM_OK) return rc;
    e->before.changed = 0;
    e->before.onDisk = e->before.count;
    e->before.fresh = 0;
    e->before.visiting = 0;
    e->onDisk = false;
    return DBM_OK;
}

// The change under way took block from FREE: undoing it needs no image. Without room for
// the note the block is not taken (DBM_E_MEMORY): an undo that did not know it would leave
// it zeroed or torn below FREE.
int keepFresh(DbmPool *pool, const DbmBufferRing *r, int32_t block) {
    DbmPoolState *st = pool->state;
    if (!keeping(pool) || savedOf(pool, block) != nullptr) return DBM_OK;
    if (!undoRoom()) return DBM_E_MEMORY;
    try {
        DbmPoolState::Saved &e = st->saved.emplace_back();
        e.block = block;
        e.ring = r == &pool->indexRing ? 'I' : 'D';
        e.fromEnd = true;
    } catch (const std::bad_alloc &) {
        return DBM_E_MEMORY;
    }
    return DBM_OK;
}

} // namespace dbm_cache

namespace {

DbmPoolState::SavedFcb *savedFcb(DbmPoolState *st, int file) {
    for (auto &f : st->fcbs)
        if (f.file == file) return &f;
    return nullptr;
}

void restoreFcb(DbmPool *pool, const DbmPoolState::SavedFcb &sf) {
    DbmFcb *&slot = pool->pcb.fcb[sf.file];
    DbmSelection *cur = DBM_Current();
    if (!sf.existed) {
        if (slot != nullptr) {
            if (cur->fcb == slot || cur->index == slot) *cur = {};
            MEM_Free(slot);
            slot = nullptr;
        }
        return;
    }
    if (slot == nullptr) {
        slot = static_cast<DbmFcb *>(MEM_Alloc(sizeof(DbmFcb)));
        if (slot == nullptr) return;
        slot->lockOwner = 0;
        slot->rightLeaf = 0;
    }
    const int32_t lockOwner = slot->lockOwner;
    *slot = sf.copy;
    slot->lockOwner = lockOwner;
}

int restoreTable(DbmPool *pool, int file) {
    const DbmPoolState::SavedFcb *sf = savedFcb(pool->state, file);
    if (sf == nullptr) return DBM_OK;
    restoreFcb(pool, *sf);
    return sf->existed ? DBM_FcbPut(pool, pool->pcb.fcb[file]) : DBM_FcbDel(pool, file);
}

int restoreBlock(DbmPool *pool, const DbmPoolState::Saved &e) {
    DbmBufferRing *r = ringOf(e.ring, pool);
    const bool index = r == &pool->indexRing;
    int s = findSlot(pool, r, e.block);
    if (e.fromEnd) {
        if (s >= 0) dropSlot(pool, r, s);
        if (!e.written) return DBM_OK;
        uint8_t zero[DBM_BLOCK_SIZE] = {};
        ++pool->counters.writes;
        return DBM_PoolWrite(&pool->file, zero, e.block, DBM_BLOCK_SIZE) == 0 ? DBM_OK
                                                                              : DBM_E_WRITE;
    }
    if (e.onDisk) {
        // Never written since it was kept: the disk holds the block as it was.
        if (s >= 0) dropSlot(pool, r, s);
        return DBM_OK;
    }
    const bool dirty = e.before.changed || e.written;
    if (s < 0) {
        if (!dirty) return DBM_OK; // the disk holds it as it was
        advance(r);
        s = r->position;
        DbmBlockBuffer *victim = r->slot[s];
        if (victim->changed && victim->block != 0) {
            int rc = writeOrdered(pool, victim, index);
            if (rc != DBM_OK) return rc;
        }
    }
    ++slotEpoch;
    DbmBlockBuffer *b = r->slot[s];
    const int32_t before = b->block;
    const uint8_t listed = b->listed, queued = b->queued;
    copyKept(b, &e.before);
    restamp(b);
    b->block = e.block;
    b->listed = listed;
    b->queued = queued;
    b->visiting = 0;
    if (dirty) {
        b->changed = 0xFF;
        noteChanged(pool, r, b);
        if (e.written) {
            // What the disk holds is unknown: everything counts as not yet there.
            b->onDisk = 0;
            b->fresh = 1;
        }
        if (!index && b->count > b->onDisk && !b->listed) {
            try {
                pool->state->newItems.push_back(b);
                b->listed = 1;
            } catch (const std::bad_alloc &) {
                return DBM_E_MEMORY; // the undo waits; the slot is written at the next flush
            }
        }
    }
    setSlotBlock(pool, r, s, before, e.block);
    return e.written ? writeOrdered(pool, b, index) : DBM_OK;
}

int undo(DbmPool *pool) {
    DbmPoolState *st = pool->state;
    int first = DBM_OK;
    // Records kept for a change of the tail take their bytes from their slots first: putting a
    // block back may give up a slot another record still shares.
    for (auto &e : st->saved)
        if (e.lazy) {
            const DbmBlockBuffer *b = slotOf(pool, ringOf(e.ring, pool), e.block);
            assert(b != nullptr); // a slot given up during the change took its bytes first
            static DbmBlockBuffer disk;
            if (b == nullptr && dbm_ReadBlock(pool, e.block, &disk) == DBM_OK) b = &disk;
            if (b != nullptr) takeUsed(pool, &e, b);
        }
    // In the reverse order of the change: the table entries written after the first `at`
    // blocks were kept go back just before those blocks do.
    auto tablesAt = [&](size_t at) {
        for (size_t f = st->fcbs.size(); f-- > 0;) {
            const DbmPoolState::SavedFcb &sf = st->fcbs[f];
            if (!sf.written || sf.tableAt != static_cast<int32_t>(at)) continue;
            int rc = restoreTable(pool, sf.file);
            if (rc != DBM_OK && first == DBM_OK) first = rc;
        }
    };
    for (size_t i = st->saved.size(); i-- > 0;) {
        tablesAt(i + 1);
        int rc = restoreBlock(pool, st->saved[i]);
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    }
    tablesAt(0);
    for (const auto &sf : st->fcbs) restoreFcb(pool, sf);
    pool->pcb.free = st->free;
    pool->pcb.chain = st->dropChain ? 0 : st->chain;
    if (st->held.size() > st->heldAt) st->held.resize(st->heldAt);
    return first;
}

} // namespace

int dbm_BeginChange(DbmPool *pool, std::initializer_list<int> files) {
    DbmPoolState *st = pool->state;
    if (st == nullptr) return DBM_OK;
    // Never over a change or an undo that waits: its records would be lost.
    expectState(pool, "dbm_BeginChange", IDLE);
    st->saved.clear();
    st->lazyKept = 0;
    st->fcbs.clear();
    // The room of the undo records is there before the change touches anything (kept from
    // the open on, grown back here when a long change took it).
    if (!undoRoom()) return DBM_E_MEMORY;
    try {
        st->saved.reserve(SAVED_ROOM);
    } catch (const std::bad_alloc &) {
        return DBM_E_MEMORY; // refused: nothing was touched
    }
    st->free = pool->pcb.free;
    st->chain = pool->pcb.chain;
    st->dropChain = false;
    st->heldAt = st->held.size();
    for (int f : files) {
        int rc = dbm_KeepFcb(pool, f);
        if (rc != DBM_OK) {
            st->fcbs.clear();
            return rc;
        }
    }
    changeBegins(pool);
    return DBM_OK;
}

int dbm_KeepFcb(DbmPool *pool, int file) {
    DbmPoolState *st = pool->state;
    if (st == nullptr || file < 1 || file > DBM_MAX_FILE || savedFcb(st, file) != nullptr)
        return DBM_OK;
    if (!undoRoom()) return DBM_E_MEMORY;
    // Built in its place in the room taken at the open (one per file), the control block
    // copied whole.
    const DbmFcb *fcb = pool->pcb.fcb[file];
    try {
        DbmPoolState::SavedFcb &sf = st->fcbs.emplace_back(); // cleared: a new file's is zero
        sf.file = static_cast<int16_t>(file);
        sf.existed = fcb != nullptr;
        sf.tableAt = -1;
        if (fcb != nullptr) std::memcpy(&sf.copy, fcb, sizeof sf.copy);
    } catch (const std::bad_alloc &) {
        return DBM_E_MEMORY; // the caller changes nothing of the file
    }
    return DBM_OK;
}

void dbm_TableWritten(DbmPool *pool, int file) {
    DbmPoolState *st = pool->state;
    if (st == nullptr || !keeping(pool)) return;
    DbmPoolState::SavedFcb *sf = savedFcb(st, file);
    if (sf == nullptr || sf->written) return;
    // Noted in the control block's own record: no room is taken.
    sf->written = true;
    sf->tableAt = static_cast<int32_t>(st->saved.size());
}

int32_t DBM_TestFailUndoAt(int32_t at) {
    const int32_t counted = undoCounted;
    undoFailAt = at;
    undoCounted = 0;
    return counted;
}

int dbm_EndChange(DbmPool *pool, int rc) {
    DbmPoolState *st = pool->state;
    if (st == nullptr || st->change != DbmChange::Changing) return rc; // none began
    if (rc >= 0) {
        changeDone(pool);
    } else {
        undoBegins(pool);
        const bool finished = undo(pool) == DBM_OK;
        undoEnds(pool, finished);
        // What could not be put back waits (Damaged); the next change, commit or close
        // tries again.
        if (!finished) return rc;
    }
    st->saved.clear();
    st->lazyKept = 0;
    st->fcbs.clear();
    return rc;
}

int dbm_Undone(DbmPool *pool) {
    // After a failed sync nothing more is changed: the repair and the journal's replay at the
    // next open bring back what the sync may have lost.
    if (pool->syncLost == 'L') return DBM_E_FAULTY;
    DbmPoolState *st = pool->state;
    if (st == nullptr || st->change != DbmChange::Damaged) return DBM_OK;
    undoBegins(pool);
    int rc = undo(pool);
    undoEnds(pool, rc == DBM_OK);
    if (rc != DBM_OK) return rc;
    st->saved.clear();
    st->lazyKept = 0;
    st->fcbs.clear();
    return DBM_OK;
}
