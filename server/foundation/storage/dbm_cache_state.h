// What the three files of the block cache share among themselves (not the rest of the
// engine): the memory-only state of an open pool beside its rings, and the steps one file
// of the cache takes for another. dbm_cache.cpp holds the ring cache, dbm_cache_flush.cpp
// the write order and the flush's batches, dbm_cache_undo.cpp the undo of failed changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "server/foundation/storage/dbm_internal.h"

namespace dbm_cache {
// Memory for the rings' hashes, zero-filled, from the system directly: a table of 2 MB or
// more lies on a 2 MB boundary and the system is asked to back it with 2 MB pages, so that it
// takes a few entries of the processor's page tables instead of one for every 4 KB, and a
// fetch's cache misses are not each followed by a walk of the page tables. mappedSize rounds
// a size up to a whole number of 2 MB pages, what mapMemory (for sizes of 2 MB or more) maps;
// mapMemory answers null when no memory is left.
constexpr size_t LARGE_PAGE = size_t{2} << 20;
size_t mappedSize(size_t bytes);
void *mapMemory(size_t bytes);
void unmapMemory(void *at, size_t bytes);

// The allocator of the hashes' cells: mapMemory for a table of 2 MB or more, else the heap.
template <class T>
struct MappedAllocator {
    using value_type = T;
    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U> &) {}
    T *allocate(size_t n) {
        if (n * sizeof(T) < LARGE_PAGE)
            return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
        void *p = mapMemory(mappedSize(n * sizeof(T)));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n) {
        if (n * sizeof(T) < LARGE_PAGE)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            unmapMemory(p, mappedSize(n * sizeof(T)));
    }
    template <class U>
    bool operator==(const MappedAllocator<U> &) const { return true; }
    template <class U>
    bool operator!=(const MappedAllocator<U> &) const { return false; }
};
} // namespace dbm_cache

// Ring slots lie in one region of memory per ring, reserved at the open for the largest
// ring, one slot every SLOT_STRIDE bytes (each slot's header begins a cache line): slot
// number id of a ring lies at the region's start + id * SLOT_STRIDE whatever the ring's size.
constexpr size_t SLOT_STRIDE = (sizeof(DbmBlockBuffer) + 63) / 64 * 64;
constexpr int MAX_RING_SLOTS = 32767;

// Block number -> slot: open addressing with linear probing in a power-of-two table kept at
// most half full; a removal shifts the entries behind it back (no tombstones). A cell holds
// the block, the slot's number in the ring's region, the slot's place in the ring and whether
// the slot was served in place when the cell was last told: 8 bytes, so that the table of a
// large ring stays in the processor's cache, and a fetch computes the slot's address and
// where its bytes lie from the cell alone.
class BlockMap {
public:
    struct Cell {
        int32_t key = 0; // block number, 0 = empty
        // Bits 0-14 the slot's number in the region, 15-29 its place in the ring, 30 the
        // slot was served in place (a hint for prefetches alone).
        uint32_t slot = 0;
        int id() const { return static_cast<int>(slot & 0x7FFF); }
        int place() const { return static_cast<int>((slot >> 15) & 0x7FFF); }
        bool inPlace() const { return (slot >> 30) != 0; }
    };
    static_assert(MAX_RING_SLOTS <= 0x7FFF);
    /// A table for a ring of `slots` slots whose region begins at base.
    void reset(int slots, const void *base) {
        size_t n = 16;
        while (n < static_cast<size_t>(slots) * 2) n *= 2;
        cells_.assign(n, Cell{});
        mask_ = n - 1;
        base_ = static_cast<const char *>(base);
        slots_ = static_cast<size_t>(slots);
    }
    /// The cell of key, or null.
    const Cell *lookup(int32_t key) const {
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            if (cells_[i].key == key) return &cells_[i];
            if (cells_[i].key == 0) return nullptr;
        }
    }
    /// The slot of cell c.
    DbmBlockBuffer *slotOf(const Cell *c) const {
        return reinterpret_cast<DbmBlockBuffer *>(const_cast<char *>(base_) +
                                                  static_cast<size_t>(c->id()) * SLOT_STRIDE);
    }
    int find(int32_t key) const {
        const Cell *c = lookup(key);
        return c != nullptr ? c->place() : -1;
    }
    /// Asks for the line where a look-up of key begins.
    void prefetch(int32_t key) const { __builtin_prefetch(&cells_[home(key)]); }
    /// Slot (of this ring) holds key at place val of the ring.
    void set(int32_t key, int val, const DbmBlockBuffer *slot) {
        size_t i = home(key);
        while (cells_[i].key != 0 && cells_[i].key != key) i = (i + 1) & mask_;
        cells_[i] = {key, pack(idOf(slot), val, slot->view != nullptr)};
    }
    /// Slot, which holds key, moved to place val of the ring: its cell is told without
    /// reading the slot.
    void placed(int32_t key, int val, const DbmBlockBuffer *slot) {
        Cell *c = const_cast<Cell *>(lookup(key));
        if (c != nullptr && c->id() == idOf(slot))
            c->slot = pack(c->id(), val, c->inPlace());
        else
            set(key, val, slot);
    }
    /// The bytes of slot, which holds key, lie in its own image now (a slot served in place
    /// got its own copy); a slot of the other ring is left alone.
    void moved(int32_t key, const DbmBlockBuffer *slot) {
        const char *at = reinterpret_cast<const char *>(slot);
        if (at < base_ || at >= base_ + slots_ * SLOT_STRIDE) return;
        Cell *c = const_cast<Cell *>(lookup(key));
        if (c != nullptr && c->id() == idOf(slot)) c->slot = pack(c->id(), c->place(), false);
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
    static uint32_t pack(int id, int place, bool inPlace) {
        return static_cast<uint32_t>(id) | static_cast<uint32_t>(place) << 15 |
               static_cast<uint32_t>(inPlace) << 30;
    }
    size_t home(int32_t key) const {
        return (static_cast<uint32_t>(key) * 2654435761u) & mask_;
    }
    int idOf(const DbmBlockBuffer *slot) const {
        return static_cast<int>(
            static_cast<size_t>(reinterpret_cast<const char *>(slot) - base_) / SLOT_STRIDE);
    }
    std::vector<Cell, dbm_cache::MappedAllocator<Cell>> cells_{Cell{}};
    size_t mask_ = 0;
    const char *base_ = nullptr;
    size_t slots_ = 0;
};

// ---- The states of an open pool's cache ----
//
// The change state, one at a time:
//   Idle      no change under way: a change may begin.
//   Changing  a change runs (dbm_BeginChange): the first store of each block keeps its undo
//             record, and so do the blocks taken from FREE and the table entries written.
//   Undoing   a failed change is put back (inside dbm_EndChange or dbm_Undone): only the
//             undo's own steps store blocks.
//   Damaged   an undo could not finish (a write failed): no change, flush or settle may
//             follow until dbm_Undone has finished it; a close leaves the pool to the repair.
// Transitions: Idle -> Changing (changeBegins); Changing -> Idle (changeDone); Changing or
// Damaged -> Undoing (undoBegins); Undoing -> Idle or Damaged (undoEnds).
// Beside it, the writes: Direct (each block write is its own call) or Batching (a flush
// collects its writes into one batch: batchBegins, batchEnds); the releases: Holding (in
// write-back mode a release waits for the settle) or Settling (the held ones are applied, a
// release goes at once: settleBegins, settleEnds); the lists of changed slots: Listed (a
// flush visits the listed slots alone) or Lost (a list could not grow: the next flush visits
// every slot and starts the lists again).
// The test build checks the state at every transition and on entry to each of the cache's
// operations, and aborts naming the operation and the state ("DBM: STATE FAULT ...").
enum class DbmChange : uint8_t { Idle, Changing, Undoing, Damaged };
enum class DbmWrites : uint8_t { Direct, Batching };
enum class DbmReleases : uint8_t { Holding, Settling };
enum class DbmSlotLists : uint8_t { Listed, Lost };

// Memory-only state of an open pool beside its rings.
struct DbmPoolState {
    struct Held {
        int16_t file;
        DbmItemPtr item;
    };
    std::vector<Held> held; // releases waiting for dbm_Settle
    DbmReleases releases = DbmReleases::Holding;

    // The change under way (dbm_BeginChange): what it touched, as it was before.
    struct Saved {
        Saved() {} // `before` is filled only for a block kept with its image (2 KB not cleared)
        int32_t block = 0;
        int16_t file = 0;
        char ring = 0;        // 'I' or 'D'
        bool written = false; // a write of the block was tried since (the disk may hold the change)
        bool fromEnd = false; // taken from FREE: nothing on disk to keep
        bool onDisk = false;  // the disk holds it as it was: `before` is read before a write
        // Kept for a change of the tail alone (an append, an entry put into a leaf): `before`
        // holds the decoded fields, the header bytes and the content behind its first `used`
        // bytes; those are still the slot's own until the slot is given up or changed
        // otherwise (keptWhole copies them then).
        bool lazy = false;
        int16_t used = 0;
        DbmBlockBuffer before;
    };
    struct SavedFcb {
        int16_t file;
        bool existed;    // false: the file is new in this change
        bool written;    // its table entry was written during the change
        int32_t tableAt; // when: the blocks kept before it (the undo puts it back in its place)
        DbmFcb copy;
    };
    DbmChange change = DbmChange::Idle;
    bool dropChain = false; // the change met a broken free chain, which stays dropped
    int32_t free = 0, chain = 0;
    size_t heldAt = 0;
    std::vector<Saved> saved;   // in the order of first touch
    int lazyKept = 0;           // how many of them are kept for an append (Saved::lazy)
    std::vector<SavedFcb> fcbs; // room for every file kept from the open on: never grows here
    BlockMap where[2];                         // block -> slot: index ring, data ring
    struct Region {
        void *at = nullptr;
        size_t bytes = 0;
    };
    Region slotRegions[2]; // the memory reserved for the rings' slots (dbm_cache.cpp)
    // Where the file mapping would show block 0, as the last block read in place gave it:
    // a fetch asks for a block served in place at this + block * DBM_BLOCK_SIZE (a hint for
    // prefetches alone, never read through).
    uintptr_t viewBase = 0;
    std::vector<int32_t> blockAt[2];           // slot -> block, without touching the slot
    std::vector<DbmBlockBuffer *> newItems; // data slots that may hold items the disk lacks
    // The slots changed since the last flush (index ring, data ring), so that a flush visits
    // them alone; a list that could not grow is given up until a flush of every slot.
    std::vector<DbmBlockBuffer *> changedSlots[2];
    DbmSlotLists lists = DbmSlotLists::Listed;
    bool growIndex = false, growData = false; // the ring has the default size: it grows
    // A flush's batch of writes (dbm_BatchBegin): the slots written into it, with what they
    // knew of the disk before, so that a batch that fails leaves them changed again.
    struct Written {
        DbmBlockBuffer *slot;
        uint8_t onDisk, fresh;
    };
    DbmWrites writes = DbmWrites::Direct;
    std::vector<Written> batched;
    // The table blocks written first into the batch (bit t: table block t), and how many
    // writes they took: the slots' writes follow them.
    uint32_t leadTables = 0;
    size_t leadWrites = 0;
};

namespace dbm_cache {

// Counts the changes of ring slot contents (reads into a slot, stores, clears, opening and
// closing rings): a reader's memory of where items lie in a slot holds while it is unchanged.
extern uint64_t slotEpoch;

// Gives slot b a stamp of its own: its content is new or about to change.
inline void restamp(DbmBlockBuffer *b) {
    b->stamp = ++slotEpoch;
}

// ---- State checks and transitions ----

constexpr unsigned bit(DbmChange c) {
    return 1u << static_cast<unsigned>(c);
}
constexpr unsigned IDLE = bit(DbmChange::Idle), CHANGING = bit(DbmChange::Changing),
                   UNDOING = bit(DbmChange::Undoing), DAMAGED = bit(DbmChange::Damaged);

// Aborts with the operation and the pool's states named (test build).
[[noreturn]] void stateFault(const DbmPool *pool, const char *op);

// The check on entry to op: the change state is one of `changes`, and when direct is set
// no flush batch or settle is under way.
inline void expectState(const DbmPool *pool, const char *op, unsigned changes,
                        bool direct = false) {
#ifdef KV_CHECKS
    const DbmPoolState *st = pool->state;
    if (st == nullptr) return;
    if (!(bit(st->change) & changes) ||
        (direct && (st->writes != DbmWrites::Direct || st->releases != DbmReleases::Holding)))
        stateFault(pool, op);
#else
    (void)pool, (void)op, (void)changes, (void)direct;
#endif
}

inline void changeBegins(DbmPool *pool) {
    expectState(pool, "dbm_BeginChange", IDLE);
    pool->state->change = DbmChange::Changing;
}
inline void changeDone(DbmPool *pool) {
    expectState(pool, "dbm_EndChange", CHANGING);
    pool->state->change = DbmChange::Idle;
}
inline void undoBegins(DbmPool *pool) {
    expectState(pool, "undo", CHANGING | DAMAGED);
    pool->state->change = DbmChange::Undoing;
}
inline void undoEnds(DbmPool *pool, bool finished) {
    expectState(pool, "undo end", UNDOING);
    pool->state->change = finished ? DbmChange::Idle : DbmChange::Damaged;
}
// A flush's batch is asked for (began: the system gave one).
inline void batchBegins(DbmPool *pool, bool began) {
    expectState(pool, "flush batch", IDLE | CHANGING | UNDOING, true);
    pool->state->writes = began ? DbmWrites::Batching : DbmWrites::Direct;
}
inline void batchEnds(DbmPool *pool) {
    pool->state->writes = DbmWrites::Direct;
}
inline bool batching(const DbmPool *pool) {
    return pool->state->writes == DbmWrites::Batching;
}
inline void settleBegins(DbmPool *pool) {
    expectState(pool, "settle", IDLE | CHANGING, true);
    pool->state->releases = DbmReleases::Settling;
}
inline void settleEnds(DbmPool *pool) {
    pool->state->releases = DbmReleases::Holding;
}
// A change's undo record exists: from the change's start to the end of its undo.
inline bool undoKept(const DbmPool *pool) {
    return pool->state->change != DbmChange::Idle;
}
// A store now is the change's own and keeps its undo record.
inline bool keeping(const DbmPool *pool) {
    return pool->state->change == DbmChange::Changing;
}
inline bool listsLost(const DbmPool *pool) {
    return pool->state->lists == DbmSlotLists::Lost;
}

// ---- The ring cache (dbm_cache.cpp) ----

DbmBufferRing *ringOf(char ring, DbmPool *pool);
void advance(DbmBufferRing *r);
// The slot that holds block, or -1.
int findSlot(DbmPool *pool, const DbmBufferRing *r, int32_t block);
// Slot s of ring r now holds block (0 = empty) instead of what it held before.
void setSlotBlock(DbmPool *pool, DbmBufferRing *r, int s, int32_t before, int32_t block);
DbmBlockBuffer *slotOf(DbmPool *pool, const DbmBufferRing *r, int32_t block);
// Empties slot s of ring r.
void dropSlot(DbmPool *pool, DbmBufferRing *r, int s);
// Copies the decoded fields and the used part of block image from into to (the zero bytes
// behind the used part are left out).
void copyUsed(DbmBlockBuffer *to, const DbmBlockBuffer *from);
// Copies a block kept by copyUsed into to, with zeros behind the used part.
void copyKept(DbmBlockBuffer *to, const DbmBlockBuffer *from);
// Slot b, if served in place, gets its bytes copied into its own image (before a change or
// a write): 0, or -212 when the copy's fallback read failed.
int materialize(DbmPool *pool, DbmBlockBuffer *b);

// ---- Write order and flushes (dbm_cache_flush.cpp) ----

// Writes slot b now (one write, or into the flush's batch).
int writeSlot(DbmPool *pool, DbmBlockBuffer *b);
// Writes changed slot b after the changed blocks it depends on.
int writeOrdered(DbmPool *pool, DbmBlockBuffer *b, bool index);
// Slot b of ring r holds a change the disk lacks: it goes on the ring's list for the flush.
void noteChanged(DbmPool *pool, const DbmBufferRing *r, DbmBlockBuffer *b);
// Writes the changed block at ring r's position (the slot it gives up next), in a large ring
// with the changed slots just ahead of it in one batch.
int writeVictim(DbmPool *pool, DbmBufferRing *r);
// In a group, moves the ring's position past the changed index blocks of record files.
int readyVictim(DbmPool *pool, DbmBufferRing *r);
// Writes every changed block in one batch, led by the table entries owed when tables.
int flush(DbmPool *pool, bool tables);

// ---- The undo of failed changes (dbm_cache_undo.cpp) ----

// Undo records kept in the room taken at each change's start without growing it.
constexpr size_t SAVED_ROOM = 32;
DbmPoolState::Saved *savedOf(DbmPool *pool, int32_t block);
// The change under way is about to store block through ring r: its image before the change
// is kept, once. slot: the ring's slot of block when the caller knows it, else null. from:
// the change leaves the slot's first `from` bytes of content as they are (-1: it may change
// any of them).
int keep(DbmPool *pool, const DbmBufferRing *r, int32_t block,
         const DbmBlockBuffer *slot = nullptr, int from = -1);
// Slot b is about to be given up or overwritten: an undo record kept for a change of its
// block's tail takes the bytes it still shares with the slot.
void keptWhole(DbmPool *pool, const DbmBlockBuffer *b);
// The change under way took block from FREE: undoing it needs no image.
int keepFresh(DbmPool *pool, const DbmBufferRing *r, int32_t block);
// Reads the image of a block kept on disk, before its first write during the change.
int readKept(DbmPool *pool, DbmPoolState::Saved *e);

} // namespace dbm_cache
