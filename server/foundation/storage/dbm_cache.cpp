// Block cache: the index ring and the data ring of an open pool, free blocks and the free
// chain, and the data files' free-space hints.
//
// A ring is an array of block buffers; a hash from block number to slot finds a block at the
// same cost whatever the ring's size (it answers what a search of every slot would). The
// position advances by one
// slot with every fetch and store; a block found elsewhere is swapped to the position (in a
// ring of 256 slots or more only when the position would reach it within half a turn), a block
// not found replaces the slot at the position (written first when it is changed). In
// write-back mode ('W') stores only mark the slot changed; otherwise they write at once.
// Released blocks are always written at once.
//
// Write order in write-back mode: the disk must hold a sound pool after every single write.
// A changed block is written only after the changed blocks it depends on:
//   - a data block after the data blocks holding new items (numbered above their count on
//     disk) that its items name;
//   - an index block after every data block with new items (its entries may name them) and
//     after the index blocks handed out free that it names (right neighbour, children).
// Releases of data items are held back (dbm_HoldRelease) until every changed block is on
// disk and synced (dbm_Settle, at commit and close), so that nothing on disk names an item
// or block once it is gone or reused.
#include "server/foundation/storage/dbm_internal.h"
#include "server/foundation/storage/dbm_check_structs.h"

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "server/foundation/mem.h"

namespace {

// Block number -> slot: open addressing with linear probing in a power-of-two table kept at
// most half full; a removal shifts the entries behind it back (no tombstones). A key and its
// slot lie side by side, so that a probe touches one cache line.
class BlockMap {
public:
    void reset(int slots) {
        size_t n = 16;
        while (n < static_cast<size_t>(slots) * 2) n *= 2;
        cells_.assign(n, Cell{});
        mask_ = n - 1;
    }
    int find(int32_t key) const {
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            if (cells_[i].key == key) return cells_[i].val;
            if (cells_[i].key == 0) return -1;
        }
    }
    void set(int32_t key, int val) {
        size_t i = home(key);
        while (cells_[i].key != 0 && cells_[i].key != key) i = (i + 1) & mask_;
        cells_[i] = {key, val};
    }
    void erase(int32_t key) {
        size_t i = home(key);
        while (cells_[i].key != key) {
            if (cells_[i].key == 0) return;
            i = (i + 1) & mask_;
        }
        for (size_t j = (i + 1) & mask_; cells_[j].key != 0; j = (j + 1) & mask_) {
            const size_t h = home(cells_[j].key);
            // Entry j may move to the hole at i when its home does not lie in (i, j].
            if (((j - h) & mask_) >= ((j - i) & mask_)) {
                cells_[i] = cells_[j];
                i = j;
            }
        }
        cells_[i] = Cell{};
    }

private:
    struct Cell {
        int32_t key = 0; // block number, 0 = empty
        int32_t val = -1;
    };
    size_t home(int32_t key) const {
        return (static_cast<uint32_t>(key) * 2654435761u) & mask_;
    }
    std::vector<Cell> cells_{Cell{}};
    size_t mask_ = 0;
};

} // namespace

// Memory-only state of an open pool beside its rings.
struct DbmPoolState {
    struct Held {
        int16_t file;
        DbmItemPtr item;
    };
    std::vector<Held> held; // releases waiting for dbm_Settle
    bool settling = false;  // releases are done at once while the held ones are applied

    // The change under way (dbm_BeginChange): what it touched, as it was before.
    struct Saved {
        Saved() {} // `before` is filled only for a block kept with its image (2 KB not cleared)
        int32_t block = 0;
        int16_t file = 0;
        char ring = 0;        // 'I' or 'D'
        bool written = false; // a write of the block was tried since (the disk may hold the change)
        bool fromEnd = false; // taken from FREE: nothing on disk to keep
        bool onDisk = false;  // the disk holds it as it was: `before` is read before a write
        DbmBlockBuffer before;
    };
    struct SavedFcb {
        int16_t file;
        bool existed;    // false: the file is new in this change
        bool written;    // its table entry was written during the change
        int32_t tableAt; // when: the blocks kept before it (the undo puts it back in its place)
        DbmFcb copy;
    };
    bool active = false;   // a change is under way
    bool undoing = false;  // its blocks are being put back
    bool damaged = false;  // a failed change is not yet undone: no change may follow
    bool dropChain = false; // the change met a broken free chain, which stays dropped
    int32_t free = 0, chain = 0;
    size_t heldAt = 0;
    std::vector<Saved> saved;   // in the order of first touch
    std::vector<SavedFcb> fcbs; // room for every file kept from the open on: never grows here
    BlockMap where[2];                         // block -> slot: index ring, data ring
    std::vector<int32_t> blockAt[2];           // slot -> block, without touching the slot
    std::vector<DbmBlockBuffer *> newItems; // data slots that may hold items the disk lacks
    // The slots changed since the last flush (index ring, data ring), so that a flush visits
    // them alone; a list that could not grow is given up until a flush of every slot.
    std::vector<DbmBlockBuffer *> changedSlots[2];
    bool changedLost = false;
    bool growIndex = false, growData = false; // the ring has the default size: it grows
    // A flush's batch of writes (dbm_BatchBegin): the slots written into it, with what they
    // knew of the disk before, so that a batch that fails leaves them changed again.
    struct Written {
        DbmBlockBuffer *slot;
        uint8_t onDisk, fresh;
    };
    bool batching = false;
    std::vector<Written> batched;
    // The table blocks written first into the batch (bit t: table block t), and how many
    // writes they took: the slots' writes follow them.
    uint32_t leadTables = 0;
    size_t leadWrites = 0;
};

namespace {

// Counts the changes of ring slot contents (reads into a slot, stores, clears, opening and
// closing rings): a reader's memory of where items lie in a slot holds while it is unchanged.
uint64_t slotEpoch = 0;

// Gives slot b a stamp of its own: its content is new or about to change.
void restamp(DbmBlockBuffer *b) {
    b->stamp = ++slotEpoch;
}

DbmBufferRing *ringOf(char ring, DbmPool *pool) {
    if (ring == 'I') return &pool->indexRing;
    if (ring == 'D') return &pool->dataRing;
    return nullptr;
}

int openRing(DbmBufferRing *r, int slots) {
    ++slotEpoch;
    if (slots <= 0) slots = DBM_RING_SLOTS;
    r->slot = static_cast<DbmBlockBuffer **>(MEM_Alloc(sizeof(DbmBlockBuffer *) * slots));
    if (r->slot == nullptr) return DBM_E_MEMORY;
    r->slots = static_cast<int16_t>(slots);
    r->position = r->slots;
    for (int i = 0; i < slots; ++i) {
        r->slot[i] = static_cast<DbmBlockBuffer *>(MEM_Alloc(sizeof(DbmBlockBuffer)));
        if (r->slot[i] == nullptr) {
            for (int j = 0; j < i; ++j) MEM_Free(r->slot[j]);
            MEM_Free(r->slot);
            r->slot = nullptr;
            r->slots = 0;
            return DBM_E_MEMORY;
        }
        dbm_ClearBuffer(r->slot[i]);
    }
    return DBM_OK;
}

void closeRing(DbmBufferRing *r) {
    ++slotEpoch;
    if (r->slot != nullptr) {
        for (int i = 0; i < r->slots; ++i) MEM_Free(r->slot[i]);
        MEM_Free(r->slot);
    }
    r->slot = nullptr;
    r->slots = 0;
    r->position = 0;
}

void advance(DbmBufferRing *r) {
    // In int: a ring of 32,767 slots starts at position 32,767, one step past int16_t.
    const int next = r->position + 1;
    r->position = static_cast<int16_t>(next >= r->slots ? 0 : next);
}

BlockMap &whereOf(DbmPool *pool, const DbmBufferRing *r) {
    return pool->state->where[r == &pool->indexRing ? 0 : 1];
}

std::vector<int32_t> &blocksOf(DbmPool *pool, const DbmBufferRing *r) {
    return pool->state->blockAt[r == &pool->indexRing ? 0 : 1];
}

// The slot that holds block, or -1.
int findSlot(DbmPool *pool, const DbmBufferRing *r, int32_t block) {
    return block == 0 ? -1 : whereOf(pool, r).find(block);
}

// Slot s of ring r now holds block (0 = empty) instead of what it held before.
void setSlotBlock(DbmPool *pool, DbmBufferRing *r, int s, int32_t before, int32_t block) {
    auto &w = whereOf(pool, r);
    if (before != 0 && w.find(before) == s) w.erase(before);
    if (block != 0) w.set(block, s);
    blocksOf(pool, r)[s] = block;
}

// Swaps slots a and b of ring r.
void swapSlots(DbmPool *pool, DbmBufferRing *r, int a, int b) {
    if (a == b) return;
    // The slots' block numbers come from the side array: a large ring's displaced slot is
    // not touched (it is rarely in the processor's cache).
    std::swap(r->slot[a], r->slot[b]);
    auto &at = blocksOf(pool, r);
    std::swap(at[a], at[b]);
    auto &w = whereOf(pool, r);
    if (at[a] != 0) w.set(at[a], a);
    if (at[b] != 0) w.set(at[b], b);
}

// Undo records kept in the room taken at each change's start without growing it.
constexpr size_t SAVED_ROOM = 32;
// Test seam of DBM_TestFailUndoAt: the undo records counted, and the one that fails.
int32_t undoFailAt = -1, undoCounted = 0;

// Whether room for the next undo record may be had (false: the seam fails it).
bool undoRoom() {
    if (undoFailAt < 0) return true;
    return ++undoCounted != undoFailAt;
}

DbmPoolState::Saved *savedOf(DbmPool *pool, int32_t block) {
    for (auto &e : pool->state->saved)
        if (e.block == block) return &e;
    return nullptr;
}

void unbatch(DbmPool *pool);

int readKept(DbmPool *pool, DbmPoolState::Saved *e);

int writeSlot(DbmPool *pool, DbmBlockBuffer *b) {
    ++slotEpoch;
    // Only blocks of the pool's block range are ever written back.
    assert(b->block >= DBM_FIRST_BLOCK && b->block <= pool->pcb.last);
    DbmPoolState *st = pool->state;
    if (st->active || st->damaged) {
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
    dbm_CheckedWrite(pool, b);
    dbm_EncodeHeader(b);
    ++pool->counters.writes;
    const DbmPoolState::Written was{b, b->onDisk, b->fresh};
    if (DBM_PoolWrite(&pool->file, b->image, b->block, DBM_BLOCK_SIZE) != 0) {
        if (st->batching) unbatch(pool); // the batch may not have reached the disk
        return DBM_E_WRITE;
    }
    if (st->batching) {
        try {
            st->batched.push_back(was);
        } catch (const std::bad_alloc &) {
            // Without the note the slot could not be put back: the batch goes now.
            if (dbm_BatchEnd() != 0) {
                unbatch(pool);
                st->batching = false;
                return DBM_E_WRITE;
            }
            st->batched.clear();
            st->leadTables = 0;
            st->leadWrites = 0;
            st->batching = dbm_BatchBegin();
        }
    }
    b->changed = 0;
    b->onDisk = b->count;
    b->fresh = 0;
    return DBM_OK;
}

int readSlot(DbmPool *pool, DbmBlockBuffer *b, int32_t block) {
    ++slotEpoch;
    ++pool->counters.reads;
    if (DBM_PoolRead(&pool->file, b->image, block, DBM_BLOCK_SIZE) != 0) {
        dbm_ClearBuffer(b);
        return DBM_E_READ;
    }
    dbm_DecodeHeader(b);
    restamp(b);
    b->block = block;
    b->changed = 0;
    b->onDisk = b->count;
    b->fresh = 0;
    b->visiting = 0;
    dbm_CheckedRead(pool, b);
    return DBM_OK;
}

// Copies the decoded fields and the used part of block image from into to; the bytes behind
// the used part are zero in every block (the checks hold every image to it) and are left out.
void copyUsed(DbmBlockBuffer *to, const DbmBlockBuffer *from) {
    int used = DBM_CONTENT_SIZE - from->freeBytes;
    if (used < 0 || used > DBM_CONTENT_SIZE) used = DBM_CONTENT_SIZE;
    std::memcpy(to, from, offsetof(DbmBlockBuffer, image) + DBM_HEADER_SIZE + used);
    to->pos = DBM_HEADER_SIZE;
}

// Copies a block kept by copyUsed into to, with zeros behind the used part.
void copyKept(DbmBlockBuffer *to, const DbmBlockBuffer *from) {
    copyUsed(to, from);
    const int used = DBM_HEADER_SIZE + DBM_CONTENT_SIZE - from->freeBytes;
    if (used >= DBM_HEADER_SIZE && used <= DBM_BLOCK_SIZE)
        std::memset(to->image + used, 0, DBM_BLOCK_SIZE - used);
}

DbmBlockBuffer *slotOf(DbmPool *pool, const DbmBufferRing *r, int32_t block) {
    if (block == 0) return nullptr;
    int s = findSlot(pool, r, block);
    return s < 0 ? nullptr : r->slot[s];
}

// The change under way is about to store block through ring r: its image before the change
// is kept (the ring's copy, else the disk's), once. slot: the ring's slot of block when the
// caller knows it, else null (looked up).
int keep(DbmPool *pool, const DbmBufferRing *r, int32_t block,
         const DbmBlockBuffer *slot = nullptr) {
    DbmPoolState *st = pool->state;
    if (!st->active || st->undoing || savedOf(pool, block) != nullptr) return DBM_OK;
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
        copyUsed(&e.before, b); // its free part is zero: restored as zeros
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
    if (!st->active || st->undoing || savedOf(pool, block) != nullptr) return DBM_OK;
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

// Empties slot s of ring r.
void dropSlot(DbmPool *pool, DbmBufferRing *r, int s) {
    ++slotEpoch;
    DbmBlockBuffer *b = r->slot[s];
    const int32_t before = b->block;
    const uint8_t listed = b->listed, queued = b->queued;
    dbm_ClearBuffer(b);
    b->listed = listed;
    b->queued = queued;
    setSlotBlock(pool, r, s, before, 0);
}

// Slot b of ring r holds a change the disk lacks: it goes on the ring's list for the flush.
void noteChanged(DbmPool *pool, const DbmBufferRing *r, DbmBlockBuffer *b) {
    DbmPoolState *st = pool->state;
    if (b->queued || st->changedLost) return;
    try {
        st->changedSlots[r == &pool->indexRing ? 0 : 1].push_back(b);
        b->queued = 1;
    } catch (const std::bad_alloc &) {
        st->changedLost = true; // the next flush looks at every slot
    }
}

bool hasNewItems(const DbmBlockBuffer *b) {
    return b->block != 0 && b->changed && b->count > b->onDisk;
}

int writeOrdered(DbmPool *pool, DbmBlockBuffer *b, bool index);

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
    auto &listed = pool->state->newItems;
    while (!listed.empty()) {
        DbmBlockBuffer *d = listed.back();
        if (hasNewItems(d)) {
            int rc = writeOrdered(pool, d, false);
            if (rc != DBM_OK) return rc;
        }
        listed.pop_back();
        d->listed = 0;
    }
    auto freshFirst = [&](int32_t blk) {
        DbmBlockBuffer *x = slotOf(pool, &pool->indexRing, blk);
        return x != nullptr && x != b && x->changed && x->fresh ? writeOrdered(pool, x, true)
                                                               : DBM_OK;
    };
    int rc = freshFirst(b->next);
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

bool recordIndex(DbmPool *pool, const DbmBlockBuffer *b);
int writeAllButRecordIndex(DbmPool *pool);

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

// Rings of at least this many slots keep a recently placed block in its slot at a fetch.
constexpr int STAY_SLOTS = 256;

// Fetches block into the ring without the owner check; the slot is handed out.
int fetch(DbmBufferRing *r, DbmPool *pool, int32_t block, DbmBlockBuffer **out) {
    pool->lastBlock = block;
    if (block < DBM_FIRST_BLOCK || block > pool->pcb.last) return DBM_E_BLOCK;
    ++pool->counters.requests;
    advance(r);
    int s = findSlot(pool, r, block);
    if (s >= 0) {
        // A large ring leaves a block where it is while the position reaches it again only
        // after more than half a turn: a block fetched often (the upper index levels) moves
        // once per half turn instead of at every fetch, sparing the cache misses of a swap.
        const int age = r->position - s + (r->position < s ? r->slots : 0);
        if (r->slots < STAY_SLOTS || age >= r->slots / 2) {
            swapSlots(pool, r, s, r->position);
            s = r->position;
        }
    } else {
        int rc = readyVictim(pool, r);
        if (rc != DBM_OK) return rc;
        DbmBlockBuffer *victim = r->slot[r->position];
        if (victim->changed && victim->block != 0) {
            rc = writeOrdered(pool, victim, r == &pool->indexRing);
            if (rc != DBM_OK) return rc;
        }
        const int32_t before = victim->block;
        rc = readSlot(pool, victim, block);
        setSlotBlock(pool, r, r->position, before, victim->block);
        if (rc != DBM_OK) return rc;
        s = r->position;
    }
    DbmBlockBuffer *b = r->slot[s];
    assert(b->block == block); // the ring hands out the block that was asked for
    b->pos = DBM_HEADER_SIZE;
    dbm_CheckedSlot(pool, r, b, block, false);
    *out = b;
    return DBM_OK;
}

// Puts a copy of buffer into the ring as block and writes it unless the pool writes back.
int put(DbmBufferRing *r, DbmPool *pool, int32_t block, const DbmBlockBuffer *buffer,
        bool writeNow) {
    pool->lastBlock = block;
    if (block < DBM_FIRST_BLOCK || block > pool->pcb.last) return DBM_E_BLOCK;
    int rc = keep(pool, r, block);
    if (rc != DBM_OK) return rc;
    ++pool->counters.stores;
    ++slotEpoch;
    advance(r);
    int s = findSlot(pool, r, block);
    uint8_t onDisk = buffer->onDisk, fresh = buffer->fresh;
    if (s < 0) {
        rc = readyVictim(pool, r);
        if (rc != DBM_OK) return rc;
        s = r->position;
        DbmBlockBuffer *victim = r->slot[s];
        if (victim->changed && victim->block != 0) {
            rc = writeOrdered(pool, victim, r == &pool->indexRing);
            if (rc != DBM_OK) return rc;
        }
    } else {
        // The slot knows the disk better than a working copy taken before its last write.
        const DbmBlockBuffer *old = r->slot[s];
        if (old->onDisk < onDisk) onDisk = old->onDisk;
        fresh = static_cast<uint8_t>(fresh | old->fresh);
    }
    DbmBlockBuffer *b = r->slot[s];
    const int32_t before = b->block;
    const uint8_t listed = b->listed, queued = b->queued;
    dbm_CopyBuffer(b, buffer);
    restamp(b);
    b->listed = listed;
    b->queued = queued;
    b->block = block;
    b->onDisk = onDisk;
    b->fresh = fresh;
    b->visiting = 0;
    setSlotBlock(pool, r, s, before, block);
    dbm_CheckedSlot(pool, r, b, block, !writeNow && dbm_Defers(pool)); // else at the write
    if (writeNow || !dbm_Defers(pool)) {
        rc = writeSlot(pool, b);
        if (rc != DBM_OK) {
            // The disk keeps the old image; the ring must not pretend otherwise.
            dbm_ClearBuffer(b);
            setSlotBlock(pool, r, s, block, 0);
            return rc;
        }
    } else {
        b->changed = 0xFF;
        noteChanged(pool, r, b);
        if (r == &pool->dataRing && b->count > b->onDisk && !b->listed) {
            b->listed = 1;
            pool->state->newItems.push_back(b);
        }
    }
    return DBM_OK;
}

// A data block stored: it becomes the file's hint when it is the hinted block (the hint
// follows its room) or has more room than the hint; more than 254 items count as no room.
void hintStored(DbmFcb *fcb, int32_t block, const DbmBlockBuffer *b) {
    int16_t room = b->count >= DBM_MAX_ENTRIES ? 0 : b->freeBytes;
    if (block == fcb->hintBlock || room > fcb->hintFree) {
        fcb->hintBlock = block;
        fcb->hintFree = room;
    }
}

bool belongs(const DbmBlockBuffer *b, const DbmFcb *fcb, int level) {
    return b->level == level && b->owner == fcb->file;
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
        if (st->changedLost) {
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
        if (st->changedLost) {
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
    if (st->changedLost) return first;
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

} // namespace

namespace {
// Sizes for the next opens: 0 = 10, DEFAULT_SLOTS = the default for the pool's size.
constexpr int DEFAULT_SLOTS = -1;
constexpr int MAX_DEFAULT_SLOTS = 16384;
int ringIndexSlots = 0, ringDataSlots = 0;

// Gives ring r (`which`: 0 index, 1 data) `slots` slots; the slots it has keep their places,
// so that slot numbers and handed-out slots stay valid. False when memory ran out (the ring
// stays as it was).
bool growRing(DbmPool *pool, DbmBufferRing *r, int which, int slots) {
    if (slots <= r->slots) return true;
    auto **grown = static_cast<DbmBlockBuffer **>(MEM_Alloc(sizeof(DbmBlockBuffer *) * slots));
    if (grown == nullptr) return false;
    for (int i = 0; i < r->slots; ++i) grown[i] = r->slot[i];
    for (int i = r->slots; i < slots; ++i) {
        grown[i] = static_cast<DbmBlockBuffer *>(MEM_Alloc(sizeof(DbmBlockBuffer)));
        if (grown[i] == nullptr) {
            for (int j = r->slots; j < i; ++j) MEM_Free(grown[j]);
            MEM_Free(grown);
            return false;
        }
        dbm_ClearBuffer(grown[i]);
    }
    DbmPoolState *st = pool->state;
    std::vector<int32_t> at;
    BlockMap map;
    try {
        at = st->blockAt[which];
        at.resize(slots, 0);
        map.reset(slots);
        for (int i = 0; i < slots; ++i)
            if (at[i] != 0) map.set(at[i], i);
    } catch (const std::bad_alloc &) {
        // No room for the bigger maps: the ring keeps its size (it grows again later).
        for (int j = r->slots; j < slots; ++j) MEM_Free(grown[j]);
        MEM_Free(grown);
        return false;
    }
    st->blockAt[which].swap(at);
    st->where[which] = std::move(map);
    MEM_Free(r->slot);
    r->slot = grown;
    r->slots = static_cast<int16_t>(slots);
    ++slotEpoch;
    return true;
}
} // namespace

int DBM_SetRingSlots(int indexSlots, int dataSlots) {
    if (indexSlots < 0 || dataSlots < 0 || indexSlots > 32767 || dataSlots > 32767)
        return DBM_E_ARG;
    ringIndexSlots = indexSlots;
    ringDataSlots = dataSlots;
    return DBM_OK;
}

int DBM_ConfigRingSlots(int indexSlots, int dataSlots) {
    int rc = DBM_SetRingSlots(indexSlots, dataSlots);
    if (rc != DBM_OK) return rc;
    if (indexSlots == 0) ringIndexSlots = DEFAULT_SLOTS;
    if (dataSlots == 0) ringDataSlots = DEFAULT_SLOTS;
    return DBM_OK;
}

int DBM_DefaultRingSlots(int32_t blocks) {
    const int32_t quarter = blocks / 4;
    return quarter < DBM_RING_SLOTS ? DBM_RING_SLOTS
           : quarter > MAX_DEFAULT_SLOTS ? MAX_DEFAULT_SLOTS
                                         : static_cast<int>(quarter);
}

void dbm_RingsFollowPool(DbmPool *pool, bool index, bool data) {
    if (pool->state == nullptr) return;
    pool->state->growIndex = index;
    pool->state->growData = data;
}

void dbm_FollowPoolSize(DbmPool *pool) {
    DbmPoolState *st = pool->state;
    if (st == nullptr || (!st->growIndex && !st->growData)) return;
    const int want = DBM_DefaultRingSlots(pool->pcb.last + 1);
    // A quarter more at a time at least, so that a growing pool costs few regrowths.
    for (int which = 0; which < 2; ++which) {
        if (!(which == 0 ? st->growIndex : st->growData)) continue;
        DbmBufferRing *r = which == 0 ? &pool->indexRing : &pool->dataRing;
        if (want >= r->slots + r->slots / 4 || (want == MAX_DEFAULT_SLOTS && want > r->slots))
            growRing(pool, r, which, want);
    }
}

void dbm_RingSlots(int32_t blocks, int *indexSlots, int *dataSlots, bool *growIndex,
                   bool *growData) {
    *growIndex = ringIndexSlots == DEFAULT_SLOTS;
    *growData = ringDataSlots == DEFAULT_SLOTS;
    *indexSlots = *growIndex ? DBM_DefaultRingSlots(blocks) : ringIndexSlots;
    *dataSlots = *growData ? DBM_DefaultRingSlots(blocks) : ringDataSlots;
}

int DBM_BufOpen(DbmPool *pool, int indexSlots, int dataSlots) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (pool->state == nullptr) pool->state = new (std::nothrow) DbmPoolState;
    if (pool->state == nullptr) return DBM_E_MEMORY;
    // The undo's room for the control blocks of every file, and for the blocks of a usual
    // change, taken now: a change never loses its undo to a failed allocation.
    try {
        pool->state->fcbs.reserve(DBM_MAX_FILE);
        pool->state->saved.reserve(SAVED_ROOM);
    } catch (const std::bad_alloc &) {
        return DBM_E_MEMORY; // the open fails; the close frees the state
    }
    int rc = openRing(&pool->indexRing, indexSlots);
    if (rc != DBM_OK) return rc;
    rc = openRing(&pool->dataRing, dataSlots);
    if (rc != DBM_OK) {
        closeRing(&pool->indexRing);
        return rc;
    }
    try {
        pool->state->blockAt[0].assign(pool->indexRing.slots, 0);
        pool->state->blockAt[1].assign(pool->dataRing.slots, 0);
        pool->state->where[0].reset(pool->indexRing.slots);
        pool->state->where[1].reset(pool->dataRing.slots);
    } catch (const std::bad_alloc &) {
        // No room for the maps of the rings: the open fails with both rings closed.
        closeRing(&pool->indexRing);
        closeRing(&pool->dataRing);
        return DBM_E_MEMORY;
    }
    return DBM_OK;
}

int DBM_BufClose(DbmPool *pool) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    closeRing(&pool->indexRing);
    closeRing(&pool->dataRing);
    delete pool->state;
    pool->state = nullptr;
    return DBM_OK;
}

namespace {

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
                st->changedLost = true; // the next flush looks at every slot instead
            }
        }
    }
    st->batched.clear();
}

// Writes every changed block in one batch, led by the table entries owed when tables.
int flush(DbmPool *pool, bool tables) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (!dbm_Defers(pool)) return tables ? dbm_FcbPutOwed(pool) : DBM_OK;
    dbm_CheckedRings(pool);
    DbmPoolState *st = pool->state;
    // The flush's writes in one batch, in their order.
    st->batched.clear();
    st->batching = dbm_BatchBegin();
    st->leadTables = 0;
    st->leadWrites = 0;
    if (tables && pool->tablesOwed != 0) {
        // The table entries first (LAST never behind an id on disk), from the batch's copies.
        const uint32_t owed = pool->tablesOwed;
        int rc = dbm_FcbPutOwed(pool);
        if (st->batching) {
            st->leadTables = owed;
            st->leadWrites = dbm_BatchWrites();
        }
        if (rc != DBM_OK) {
            // The blocks wait; the entries that went into the batch are written now.
            if (st->batching) {
                st->batching = false;
                if (dbm_BatchEnd() != 0) unbatch(pool);
                st->leadTables = 0;
                st->leadWrites = 0;
            }
            return rc;
        }
    }
    int rc = flushRing(pool, &pool->dataRing);
    int rc2 = flushRing(pool, &pool->indexRing);
    if (st->batching) {
        st->batching = false;
        if (dbm_BatchEnd() != 0) {
            unbatch(pool);
            if (rc == DBM_OK) rc = DBM_E_WRITE;
        }
        st->batched.clear();
        st->leadTables = 0;
        st->leadWrites = 0;
    }
    if (st->changedLost && rc == DBM_OK && rc2 == DBM_OK) {
        // Every slot is on disk: the lists start again, empty.
        for (DbmBufferRing *ring : {&pool->indexRing, &pool->dataRing})
            for (int i = 0; i < ring->slots; ++i) ring->slot[i]->queued = 0;
        st->changedSlots[0].clear();
        st->changedSlots[1].clear();
        st->changedLost = false;
    }
    return rc != DBM_OK ? rc : rc2;
}

} // namespace

int DBM_BufFlush(DbmPool *pool) {
    return flush(pool, false);
}

int DBM_BufGet(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
               DbmBlockBuffer **out) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (fcb == nullptr) return DBM_E_FILE;
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    DbmBlockBuffer *b = nullptr;
    int rc = fetch(r, pool, block, &b);
    if (rc != DBM_OK) return rc;
    *out = b;
    if (!belongs(b, fcb, level)) {
        fcb->hintBlock = 0;
        fcb->hintFree = 0;
        return DBM_E_OWNER;
    }
    if (level == 0 && b->count < DBM_MAX_ENTRIES) {
        if (b->freeBytes > fcb->hintFree || (b->block == fcb->hintBlock && b->freeBytes < fcb->hintFree)) {
            fcb->hintBlock = b->block;
            fcb->hintFree = b->freeBytes;
        }
    }
    return DBM_OK;
}

int DBM_BufPut(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
               DbmBlockBuffer *buffer) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (fcb == nullptr) return DBM_E_FILE;
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    if (!belongs(buffer, fcb, level)) return DBM_E_OWNER;
    if (buffer->freeBytes < 0 || buffer->freeBytes > DBM_CONTENT_SIZE) return DBM_E_OVERFLOW;
    std::memset(buffer->image + DBM_BLOCK_SIZE - buffer->freeBytes, 0, buffer->freeBytes);
    if (level == 0) hintStored(fcb, block, buffer);
    return put(r, pool, block, buffer, false);
}

int DBM_BufGetFree(char ring, DbmPool *pool, DbmFcb *fcb, DbmBlockBuffer *buffer) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (fcb == nullptr) return DBM_E_FILE;
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    int result = DBM_OK;
    uint8_t kind = buffer->kind;
    if (pool->pcb.chain != 0) {
        DbmBlockBuffer *b = nullptr;
        int rc = fetch(r, pool, pool->pcb.chain, &b);
        if (rc != DBM_OK) return rc;
        if (b->owner != 0) {
            // A block still in use heads the chain: drop the chain rather than reuse it.
            pool->pcb.chain = 0;
            if (pool->state->active) pool->state->dropChain = true;
            return DBM_E_CHAIN;
        }
        rc = keep(pool, r, b->block);
        if (rc != DBM_OK) return rc;
        // The block changes rings when it changes roles: a copy the other ring kept from its
        // former life would hand out a stale chain link once it is free again.
        DbmBufferRing *other = r == &pool->indexRing ? &pool->dataRing : &pool->indexRing;
        int s = findSlot(pool, other, b->block);
        if (s >= 0 && !other->slot[s]->changed) dropSlot(pool, other, s);
        dbm_CopyBuffer(buffer, b);
        pool->pcb.chain = buffer->chain;
        buffer->chain = 0;
    } else {
        const int32_t block = pool->pcb.free;
        int rc = keepFresh(pool, r, block);
        if (rc != DBM_OK) return rc; // nothing taken
        ++pool->pcb.free;
        if (block >= pool->pcb.last) result = DBM_ExpandPool(pool);
        std::memset(buffer->image, 0, sizeof buffer->image);
        buffer->block = block;
        buffer->chain = 0;
        buffer->next = 0;
        buffer->reserved = 0;
    }
    buffer->pos = DBM_HEADER_SIZE;
    buffer->freeBytes = DBM_CONTENT_SIZE;
    buffer->count = 0;
    buffer->owner = fcb->file;
    buffer->level = 0;
    buffer->changed = 0;
    buffer->kind = kind;
    buffer->onDisk = 0;
    buffer->fresh = 1;
    buffer->visiting = 0;
    pool->lastBlock = buffer->block;
    return result;
}

int DBM_BufRelease(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
                   DbmBlockBuffer *buffer) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (fcb == nullptr) return DBM_E_FILE;
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    if (!belongs(buffer, fcb, level)) return DBM_E_OWNER;
    if (block == fcb->hintBlock) {
        fcb->hintBlock = 0;
        fcb->hintFree = 0;
    }
    std::memset(buffer->image, 0, sizeof buffer->image);
    buffer->reserved = 0;
    buffer->next = 0;
    buffer->count = 0;
    buffer->owner = 0;
    buffer->freeBytes = 0;
    buffer->kind = 0;
    buffer->level = 0;
    buffer->spare = 0;
    buffer->chain = pool->pcb.chain;
    int rc = put(r, pool, block, buffer, true);
    if (rc != DBM_OK) return rc;
    pool->pcb.chain = block;
    buffer->block = 0;
    return DBM_OK;
}

int dbm_BufChangeInPlace(char ring, DbmPool *pool, DbmBlockBuffer *slot) {
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    if (slotOf(pool, r, slot->block) != slot) return DBM_E_BLOCK;
    restamp(slot);
    return keep(pool, r, slot->block, slot); // the slot was just found: not looked up again
}

int dbm_BufPutInPlace(char ring, DbmPool *pool, DbmFcb *fcb, int level, DbmBlockBuffer *slot) {
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    if (!belongs(slot, fcb, level)) return DBM_E_OWNER;
    if (slot->freeBytes < 0 || slot->freeBytes > DBM_CONTENT_SIZE) return DBM_E_OVERFLOW;
    const int32_t block = slot->block;
    const int s = findSlot(pool, r, block);
    if (s < 0 || r->slot[s] != slot) return DBM_E_BLOCK;
    if (level == 0) hintStored(fcb, block, slot);
    pool->lastBlock = block;
    ++pool->counters.stores;
    restamp(slot);
    slot->pos = DBM_HEADER_SIZE;
    slot->visiting = 0;
    if (!dbm_Defers(pool)) {
        int rc = writeSlot(pool, slot);
        if (rc != DBM_OK) {
            // The disk keeps the old image; the ring must not pretend otherwise.
            const uint8_t listed = slot->listed, queued = slot->queued;
            dbm_ClearBuffer(slot);
            slot->listed = listed;
            slot->queued = queued;
            setSlotBlock(pool, r, s, block, 0);
            return rc;
        }
        return DBM_OK;
    }
    slot->changed = 0xFF;
    noteChanged(pool, r, slot);
    if (r == &pool->dataRing && slot->count > slot->onDisk && !slot->listed) {
        slot->listed = 1;
        pool->state->newItems.push_back(slot);
    }
    return DBM_OK;
}

int dbm_ReadBlock(DbmPool *pool, int32_t block, DbmBlockBuffer *buffer) {
    ++pool->counters.reads;
    if (DBM_PoolRead(&pool->file, buffer->image, block, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
    dbm_DecodeHeader(buffer);
    buffer->block = block;
    return DBM_OK;
}

bool dbm_HoldRelease(DbmPool *pool, int16_t file, DbmItemPtr item) {
    DbmPoolState *st = pool->state;
    if (!dbm_Defers(pool) || st == nullptr || st->settling) return false;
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
    int rc = flush(pool, tables);
    DbmPoolState *st = pool->state;
    if (rc != DBM_OK || st == nullptr || st->held.empty()) return rc;
    // What no longer names the held items is on disk: made durable before they go, unless
    // the caller writes through (a group's end), where a release follows the writes alone.
    if (durable) rc = dbm_SyncPool(pool);
    if (rc != DBM_OK) return rc;
    std::vector<DbmPoolState::Held> held;
    held.swap(st->held);
    st->settling = true;
    int first = DBM_OK;
    size_t done = 0;
    for (; done < held.size(); ++done) {
        const auto &h = held[done];
        DbmFcb *f = h.file > 0 && h.file <= DBM_MAX_FILE ? pool->pcb.fcb[h.file] : nullptr;
        if (f == nullptr) continue;
        DbmSelection sel = {pool, f, f};
        // Each release is a change of its own: one that fails is undone and waits for the
        // next settle with those behind it.
        const bool inChange = st->active;
        rc = inChange ? DBM_OK : dbm_BeginChange(pool, {h.file});
        if (rc == DBM_OK) rc = dbm_ReleaseItem(&sel, h.item, nullptr);
        if (!inChange) dbm_EndChange(pool, rc);
        if (rc != DBM_OK) {
            first = rc;
            break;
        }
    }
    st->settling = false;
    if (done < held.size()) st->held.insert(st->held.begin(), held.begin() + done, held.end());
    rc = DBM_BufFlush(pool);
    return first != DBM_OK ? first : rc;
}

void dbm_Forget(DbmPool *pool, int32_t block) {
    if (pool->state == nullptr) return;
    for (DbmBufferRing *r : {&pool->indexRing, &pool->dataRing}) {
        int s = findSlot(pool, r, block);
        if (s >= 0 && !r->slot[s]->changed) dropSlot(pool, r, s);
    }
}

uint64_t dbm_SlotEpoch() {
    return slotEpoch;
}

int dbm_RingFind(DbmPool *pool, char ring, int32_t block) {
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr || pool->state == nullptr) return -1;
    return findSlot(pool, r, block);
}

// ---- Changes that fail part-way ----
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
    st->undoing = true;
    int first = DBM_OK;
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
    st->undoing = false;
    return first;
}

} // namespace

int dbm_BeginChange(DbmPool *pool, std::initializer_list<int> files) {
    DbmPoolState *st = pool->state;
    if (st == nullptr) return DBM_OK;
    st->saved.clear();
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
    st->active = true;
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
    if (st == nullptr || !st->active || st->undoing) return;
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
    if (st == nullptr || !st->active) return rc;
    int undone = rc < 0 ? undo(pool) : DBM_OK;
    st->active = false;
    if (undone != DBM_OK) {
        // What could not be put back waits; the next change, commit or close tries again.
        st->damaged = true;
        return rc;
    }
    st->saved.clear();
    st->fcbs.clear();
    return rc;
}

int dbm_Undone(DbmPool *pool) {
    // After a failed sync nothing more is changed: the repair and the journal's replay at the
    // next open bring back what the sync may have lost.
    if (pool->syncLost == 'L') return DBM_E_FAULTY;
    DbmPoolState *st = pool->state;
    if (st == nullptr || !st->damaged) return DBM_OK;
    st->active = true;
    int rc = undo(pool);
    st->active = false;
    if (rc != DBM_OK) return rc;
    st->damaged = false;
    st->saved.clear();
    st->fcbs.clear();
    return DBM_OK;
}
