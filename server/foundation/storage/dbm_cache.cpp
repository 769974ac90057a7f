// Block cache: the index ring and the data ring of an open pool, free blocks and the free
// chain, and the data files' free-space hints.
//
// A ring is an array of block buffers; a hash from block number to slot finds a block at the
// same cost whatever the ring's size (it answers what a search of every slot would). The
// position advances by one slot with every fetch and store; a block found elsewhere is swapped
// to the position (in a ring of 256 slots or more only when the position would reach it within
// half a turn), a block not found replaces the slot at the position (written first when it is
// changed, in the write order of dbm_cache_flush.cpp). In write-back mode ('W') stores only
// mark the slot changed; otherwise they write at once. Released blocks are always written at
// once. The first store of a block during a change keeps its image for the undo
// (dbm_cache_undo.cpp).
#include "server/foundation/storage/dbm_cache_state.h"
#include "server/foundation/storage/dbm_check_structs.h"

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "server/foundation/mem.h"

namespace dbm_cache {

uint64_t slotEpoch = 0;

size_t mappedSize(size_t bytes) {
    return (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
}

namespace {
// An anonymous mapping of bytes placed on a 2 MB boundary: the mapping is asked for 2 MB
// more and the parts before and behind the boundary are given back; null when the system
// gives no room.
void *mapOnLargePage(size_t bytes, int flags) {
    const size_t asked = bytes + LARGE_PAGE;
    void *raw = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags,
                     -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char *at = static_cast<char *>(raw);
    const uintptr_t p = reinterpret_cast<uintptr_t>(raw);
    char *aligned = reinterpret_cast<char *>((p + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1));
    if (aligned > at) munmap(at, static_cast<size_t>(aligned - at));
    const size_t tail = asked - static_cast<size_t>(aligned - at) - bytes;
    if (tail > 0) munmap(aligned + bytes, tail);
    return aligned;
}
} // namespace

void *mapMemory(size_t bytes) {
    void *aligned = mapOnLargePage(bytes, 0);
    if (aligned != nullptr) (void)madvise(aligned, bytes, MADV_HUGEPAGE); // a hint only
    return aligned;
}

void unmapMemory(void *at, size_t bytes) {
    if (at != nullptr) munmap(at, bytes);
}

void stateFault(const DbmPool *pool, const char *op) {
    const DbmPoolState *st = pool->state;
    char line[200];
    std::snprintf(line, sizeof line,
                  "DBM: STATE FAULT, Pool=%s: %s in state %s (writes %s, releases %s)",
                  pool->name, op, dbm_CacheState(pool),
                  st->writes == DbmWrites::Batching ? "Batching" : "Direct",
                  st->releases == DbmReleases::Settling ? "Settling" : "Holding");
    std::fprintf(stderr, "%s\n", line);
    std::abort();
}

DbmBufferRing *ringOf(char ring, DbmPool *pool) {
    if (ring == 'I') return &pool->indexRing;
    if (ring == 'D') return &pool->dataRing;
    return nullptr;
}

void advance(DbmBufferRing *r) {
    // In int: a ring of 32,767 slots starts at position 32,767, one step past int16_t.
    const int next = r->position + 1;
    r->position = static_cast<int16_t>(next >= r->slots ? 0 : next);
}

namespace {

BlockMap &whereOf(DbmPool *pool, const DbmBufferRing *r) {
    return pool->state->where[r == &pool->indexRing ? 0 : 1];
}

std::vector<int32_t> &blocksOf(DbmPool *pool, const DbmBufferRing *r) {
    return pool->state->blockAt[r == &pool->indexRing ? 0 : 1];
}

} // namespace

// The slot that holds block, or -1.
int findSlot(DbmPool *pool, const DbmBufferRing *r, int32_t block) {
    return block == 0 ? -1 : whereOf(pool, r).find(block);
}

// Slot s of ring r now holds block (0 = empty) instead of what it held before.
void setSlotBlock(DbmPool *pool, DbmBufferRing *r, int s, int32_t before, int32_t block) {
    auto &w = whereOf(pool, r);
    if (before != 0 && w.find(before) == s) w.erase(before);
    if (block != 0) w.set(block, s, r->slot[s]);
    blocksOf(pool, r)[s] = block;
}

// Copies the decoded fields and the used part of block image from into to; the bytes behind
// the used part are zero in every block (the checks hold every image to it) and are left out.
void copyUsed(DbmBlockBuffer *to, const DbmBlockBuffer *from) {
    int used = DBM_CONTENT_SIZE - from->freeBytes;
    if (used < 0 || used > DBM_CONTENT_SIZE) used = DBM_CONTENT_SIZE;
    if (from->view != nullptr) {
        // A slot served in place: the bytes come from the mapping.
        std::memcpy(to, from, offsetof(DbmBlockBuffer, image));
        std::memcpy(to->image, from->view, DBM_HEADER_SIZE + used);
        to->view = nullptr;
    } else {
        std::memcpy(to, from, offsetof(DbmBlockBuffer, image) + DBM_HEADER_SIZE + used);
    }
    to->pos = DBM_HEADER_SIZE;
}

// A slot served in place is about to change or be written: its bytes are copied into its own
// image first, and it gets a new stamp (a reader's memory of where its items lie goes).
int materialize(DbmPool *pool, DbmBlockBuffer *b) {
    if (b->view == nullptr) return DBM_OK;
    const uint8_t *view = b->view;
    b->view = nullptr;
    restamp(b);
    for (int which = 0; which < 2; ++which) pool->state->where[which].moved(b->block, b);
    if (dbm_PoolViewCopy(&pool->file, b->image, view, b->block) != 0) return DBM_E_READ;
    return DBM_OK;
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

// Empties slot s of ring r.
void dropSlot(DbmPool *pool, DbmBufferRing *r, int s) {
    ++slotEpoch;
    DbmBlockBuffer *b = r->slot[s];
    keptWhole(pool, b);
    const int32_t before = b->block;
    const uint8_t listed = b->listed, queued = b->queued;
    dbm_ClearBuffer(b);
    b->listed = listed;
    b->queued = queued;
    setSlotBlock(pool, r, s, before, 0);
}

} // namespace dbm_cache

using namespace dbm_cache;

namespace {

// The region of a ring's slots: room for the largest ring, reserved (not yet backed) at
// the open, so that a growing ring keeps its slots' numbers and addresses; null when the
// system gives no room.
void *reserveSlots(size_t bytes) {
    return mapOnLargePage(bytes, MAP_NORESERVE);
}

// Slots from..to-1 of region g, cleared, into into[from..to-1]. The whole 2 MB pages of the
// part of the region the slots fill are backed by 2 MB pages (a hint: without it all works
// the same), so that a fetch's cache misses are not each followed by a walk of the page
// tables; the rest of the region keeps 4 KB pages (also where the system gives 2 MB pages
// unasked), so that a ring takes the memory of its slots and not up to 2 MB more.
void clearSlots(const DbmPoolState::Region &g, int from, int to, DbmBlockBuffer **into) {
    const size_t large = static_cast<size_t>(to) * SLOT_STRIDE / LARGE_PAGE * LARGE_PAGE;
    if (large > 0) (void)madvise(g.at, large, MADV_HUGEPAGE);
    (void)madvise(static_cast<char *>(g.at) + large, g.bytes - large, MADV_NOHUGEPAGE);
    char *at = static_cast<char *>(g.at);
    for (int i = from; i < to; ++i) {
        into[i] = reinterpret_cast<DbmBlockBuffer *>(at + static_cast<size_t>(i) * SLOT_STRIDE);
        dbm_ClearBuffer(into[i]);
    }
}

int openRing(DbmPool *pool, DbmBufferRing *r, int slots) {
    ++slotEpoch;
    if (slots <= 0) slots = DBM_RING_SLOTS;
    if (slots > MAX_RING_SLOTS) return DBM_E_ARG;
    r->slot = static_cast<DbmBlockBuffer **>(MEM_Alloc(sizeof(DbmBlockBuffer *) * slots));
    if (r->slot == nullptr) return DBM_E_MEMORY;
    DbmPoolState::Region &g = pool->state->slotRegions[r == &pool->indexRing ? 0 : 1];
    g.bytes = mappedSize(static_cast<size_t>(MAX_RING_SLOTS) * SLOT_STRIDE);
    g.at = reserveSlots(g.bytes);
    if (g.at == nullptr) {
        g = {};
        MEM_Free(r->slot);
        r->slot = nullptr;
        r->slots = 0;
        return DBM_E_MEMORY;
    }
    clearSlots(g, 0, slots, r->slot);
    r->slots = static_cast<int16_t>(slots);
    r->position = r->slots;
    r->last = nullptr;
    return DBM_OK;
}

void closeRing(DbmPool *pool, DbmBufferRing *r) {
    ++slotEpoch;
    if (r->slot != nullptr) MEM_Free(r->slot);
    if (pool->state != nullptr) {
        DbmPoolState::Region &g = pool->state->slotRegions[r == &pool->indexRing ? 0 : 1];
        if (g.at != nullptr) munmap(g.at, g.bytes);
        g = {};
    }
    r->slot = nullptr;
    r->slots = 0;
    r->position = 0;
    r->last = nullptr;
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
    if (at[a] != 0) w.placed(at[a], a, r->slot[a]);
    if (at[b] != 0) w.placed(at[b], b, r->slot[b]);
}

int readSlot(DbmPool *pool, DbmBlockBuffer *b, int32_t block) {
    keptWhole(pool, b);
    ++slotEpoch;
    ++pool->counters.reads;
    // A block that the file mapping serves is read in place, without a copy; a copy is made
    // only when it is to change.
    if (const uint8_t *view = dbm_PoolView(&pool->file, block)) {
        ++pool->counters.inPlace;
        pool->state->viewBase = reinterpret_cast<uintptr_t>(view) -
                                static_cast<uintptr_t>(block) * DBM_BLOCK_SIZE;
        dbm_DecodeView(b, view);
    } else if (DBM_PoolRead(&pool->file, b->image, block, DBM_BLOCK_SIZE) != 0) {
        dbm_ClearBuffer(b);
        return DBM_E_READ;
    } else {
        dbm_DecodeHeader(b);
    }
    restamp(b);
    b->block = block;
    b->changed = 0;
    b->onDisk = b->count;
    b->fresh = 0;
    b->visiting = 0;
    dbm_CheckedRead(pool, b);
    return DBM_OK;
}

// Rings of at least this many slots keep a recently placed block in its slot at a fetch.
constexpr int STAY_SLOTS = 256;

// Fetches block into the ring without the owner check; the slot is handed out.
int fetch(DbmBufferRing *r, DbmPool *pool, int32_t block, DbmBlockBuffer **out) {
    pool->lastBlock = block;
    if (block < DBM_FIRST_BLOCK || block > pool->pcb.last) return DBM_E_BLOCK;
    ++pool->counters.requests;
    // The block of a large ring's last fetch again (a scan's next entry in the same leaf, the
    // next record of the same data block): its slot is known while it holds the block (a block
    // is in one slot of a ring at most, and a slot that gives it up holds another or none), so
    // neither the hash nor the position is asked and the block's lines are in the processor's
    // cache already. A large ring leaves such a block where it is anyway; a small one moves
    // every block it hands out to its position, as before.
    if (DbmBlockBuffer *b = r->last; b != nullptr && b->block == block && r->slots >= STAY_SLOTS) {
        assert(slotOf(pool, r, block) == b);
        b->pos = DBM_HEADER_SIZE;
        dbm_CheckedSlot(pool, r, b, block, false);
        *out = b;
        return DBM_OK;
    }
    // A block's place in the file mapping follows from its number (and the last read in
    // place): its header line is asked for before the hash is, and all its lines once the
    // hash misses, so that the misses of a read in place (its header, the search of a leaf,
    // the walk to a data item) overlap the look-up and the victim's handling instead of
    // following them. A prefetch never faults; for a block held in its slot's own image it
    // only costs a line of bandwidth.
    const uint8_t *mapped = nullptr;
    if (const uintptr_t base = pool->state->viewBase; base != 0) {
        mapped = reinterpret_cast<const uint8_t *>(base +
                                                   static_cast<uintptr_t>(block) * DBM_BLOCK_SIZE);
        __builtin_prefetch(mapped);
    }
    advance(r);
    // The block at the position moves or goes when this one is found far from it or missed:
    // its hash cell is asked for while this one's is looked up.
    BlockMap &where = whereOf(pool, r);
    if (const int32_t there = blocksOf(pool, r)[r->position]; there != 0) where.prefetch(there);
    // The slots that the next fetches find at the position lie anywhere in the ring's region,
    // their lines rarely in the processor's cache: their headers (and a data slot's marks)
    // are asked for a few fetches ahead, so that a miss finds its victim's lines there
    // instead of waiting for them. A search fetches a block per index level, the data ring
    // about one block per read: three slots ahead in the index ring, one in the data ring.
    if (r->slots >= STAY_SLOTS) {
        const bool data = r == &pool->dataRing;
        for (int k = 1; k <= (data ? 1 : 3); ++k) {
            int ahead = r->position + k;
            if (ahead >= r->slots) ahead -= r->slots;
            const char *v = reinterpret_cast<const char *>(r->slot[ahead]);
            __builtin_prefetch(v);
            if (data) __builtin_prefetch(v + 64);
        }
    }
    DbmBlockBuffer *b = nullptr;
    if (const BlockMap::Cell *c = where.lookup(block)) {
        // The cell gives the slot and where its bytes lie: the slot's header and the block's
        // lines are asked for together, not one after the other (a search of an index block
        // or the walk to a data item then finds them on the way).
        b = where.slotOf(c);
        const char *h = reinterpret_cast<const char *>(b);
        // A slot begins a cache line (SLOT_STRIDE): its first line holds the decoded header,
        // the pointer to the bytes and the stamps.
        // A data block's item is found by the marks, the slot's second line.
        static_assert(offsetof(DbmBlockBuffer, markStamp) + 8 <= 64);
        static_assert(offsetof(DbmBlockBuffer, marks) == 64);
        __builtin_prefetch(h);
        if (r == &pool->dataRing) __builtin_prefetch(h + 64);
        // The bytes of a block served in place lie where the mapping shows it (as far as
        // the last read in place tells), else in the slot's image.
        const uint8_t *bytes =
            c->inPlace()
                ? reinterpret_cast<const uint8_t *>(pool->state->viewBase +
                                                    static_cast<uintptr_t>(block) * DBM_BLOCK_SIZE)
                : b->image;
        dbm_PrefetchLines(bytes, DBM_BLOCK_SIZE / 64);
        // A large ring leaves a block where it is while the position reaches it again only
        // after more than half a turn: a block fetched often (the upper index levels) moves
        // once per half turn instead of at every fetch, sparing the cache misses of a swap.
        const int s = c->place();
        const int age = r->position - s + (r->position < s ? r->slots : 0);
        if (r->slots < STAY_SLOTS || age >= r->slots / 2) swapSlots(pool, r, s, r->position);
    } else {
        if (mapped) dbm_PrefetchLines(mapped, DBM_BLOCK_SIZE / 64);
        int rc = readyVictim(pool, r);
        if (rc != DBM_OK) return rc;
        rc = writeVictim(pool, r);
        if (rc != DBM_OK) return rc;
        DbmBlockBuffer *victim = r->slot[r->position];
        const int32_t before = victim->block;
        rc = readSlot(pool, victim, block);
        setSlotBlock(pool, r, r->position, before, victim->block);
        if (rc != DBM_OK) return rc;
        b = victim;
    }
    assert(b->block == block); // the ring hands out the block that was asked for
    b->pos = DBM_HEADER_SIZE;
    dbm_CheckedSlot(pool, r, b, block, false);
    r->last = b;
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
        rc = writeVictim(pool, r);
        if (rc != DBM_OK) return rc;
        keptWhole(pool, r->slot[s]);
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
    if (b == buffer) { // the slot itself stored back
        rc = materialize(pool, b);
        if (rc != DBM_OK) return rc;
    }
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
    // The new slots follow the old ones in the ring's region.
    const DbmPoolState::Region &g = pool->state->slotRegions[which];
    DbmPoolState *st = pool->state;
    std::vector<int32_t> at;
    BlockMap map;
    try {
        at = st->blockAt[which];
        at.resize(slots, 0);
        map.reset(slots, g.at);
        for (int i = 0; i < r->slots; ++i)
            if (at[i] != 0) map.set(at[i], i, grown[i]);
    } catch (const std::bad_alloc &) {
        // No room for the bigger maps: the ring keeps its size (it grows again later).
        MEM_Free(grown);
        return false;
    }
    clearSlots(g, r->slots, slots, grown);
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
    int rc = openRing(pool, &pool->indexRing, indexSlots);
    if (rc != DBM_OK) return rc;
    rc = openRing(pool, &pool->dataRing, dataSlots);
    if (rc != DBM_OK) {
        closeRing(pool, &pool->indexRing);
        return rc;
    }
    try {
        pool->state->blockAt[0].assign(pool->indexRing.slots, 0);
        pool->state->blockAt[1].assign(pool->dataRing.slots, 0);
        pool->state->where[0].reset(pool->indexRing.slots, pool->state->slotRegions[0].at);
        pool->state->where[1].reset(pool->dataRing.slots, pool->state->slotRegions[1].at);
    } catch (const std::bad_alloc &) {
        // No room for the maps of the rings: the open fails with both rings closed.
        closeRing(pool, &pool->indexRing);
        closeRing(pool, &pool->dataRing);
        return DBM_E_MEMORY;
    }
    return DBM_OK;
}

int DBM_BufClose(DbmPool *pool) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    expectState(pool, "DBM_BufClose", IDLE | DAMAGED, true);
    closeRing(pool, &pool->indexRing);
    closeRing(pool, &pool->dataRing);
    delete pool->state;
    pool->state = nullptr;
    return DBM_OK;
}

int DBM_BufGet(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
               DbmBlockBuffer **out) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    expectState(pool, "DBM_BufGet", IDLE | CHANGING | DAMAGED);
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

namespace {

// What a fetch of the ring's last slot does besides finding it: counted, checked and the
// file's data hint kept as DBM_BufGet keeps them.
[[gnu::always_inline]] inline void handOutAgain(DbmPool *pool, const DbmBufferRing *r, DbmFcb *fcb,
                                                int level, DbmBlockBuffer *b) {
    expectState(pool, "DBM_BufGet", IDLE | CHANGING | DAMAGED);
    pool->lastBlock = b->block;
    ++pool->counters.requests;
    b->pos = DBM_HEADER_SIZE;
    dbm_CheckedSlot(pool, r, b, b->block, false);
    if (level == 0 && b->count < DBM_MAX_ENTRIES &&
        (b->freeBytes > fcb->hintFree || (b->block == fcb->hintBlock && b->freeBytes < fcb->hintFree))) {
        fcb->hintBlock = b->block;
        fcb->hintFree = b->freeBytes;
    }
}

} // namespace

DbmBlockBuffer *dbm_BufAgain(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block) {
    // Only what DBM_BufGet's fetch would hand out without its hash: the slot of a large
    // ring's last fetch, while it still holds the block (see fetch).
    DbmBufferRing *r = ring == 'I' ? &pool->indexRing : &pool->dataRing;
    DbmBlockBuffer *b = r->last;
    if (b == nullptr || b->block != block || r->slots < STAY_SLOTS || !belongs(b, fcb, level))
        return nullptr;
    handOutAgain(pool, r, fcb, level, b);
    return b;
}

void dbm_BufAgainKnown(char ring, DbmPool *pool, DbmFcb *fcb, int level, DbmBlockBuffer *slot) {
    handOutAgain(pool, ring == 'I' ? &pool->indexRing : &pool->dataRing, fcb, level, slot);
}

int DBM_BufPut(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
               DbmBlockBuffer *buffer) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    expectState(pool, "DBM_BufPut", IDLE | CHANGING);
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
    expectState(pool, "DBM_BufGetFree", IDLE | CHANGING);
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
            if (keeping(pool)) pool->state->dropChain = true;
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
        buffer->view = nullptr;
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
    expectState(pool, "DBM_BufRelease", IDLE | CHANGING);
    if (fcb == nullptr) return DBM_E_FILE;
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    if (!belongs(buffer, fcb, level)) return DBM_E_OWNER;
    if (block == fcb->hintBlock) {
        fcb->hintBlock = 0;
        fcb->hintFree = 0;
    }
    std::memset(buffer->image, 0, sizeof buffer->image);
    buffer->view = nullptr;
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

namespace {

// A slot of the ring about to be changed where it lies (from: the first bytes of its content
// that stay as they are; -1 none).
int changeInPlace(const char *caller, char ring, DbmPool *pool, DbmBlockBuffer *slot, int from) {
    expectState(pool, caller, IDLE | CHANGING);
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    if (slotOf(pool, r, slot->block) != slot) return DBM_E_BLOCK;
    int rc = materialize(pool, slot);
    if (rc != DBM_OK) return rc;
    restamp(slot);
    return keep(pool, r, slot->block, slot, from); // the slot was just found: not looked up again
}

} // namespace

int dbm_BufChangeInPlace(char ring, DbmPool *pool, DbmBlockBuffer *slot) {
    return changeInPlace("dbm_BufChangeInPlace", ring, pool, slot, -1);
}

int dbm_BufAppendInPlace(char ring, DbmPool *pool, DbmBlockBuffer *slot) {
    const int used = DBM_CONTENT_SIZE - slot->freeBytes;
    return changeInPlace("dbm_BufAppendInPlace", ring, pool, slot, used >= 0 && used <= DBM_CONTENT_SIZE ? used : -1);
}

int dbm_BufChangeTailInPlace(char ring, DbmPool *pool, DbmBlockBuffer *slot, int from) {
    return changeInPlace("dbm_BufChangeTailInPlace", ring, pool, slot, from);
}

int dbm_BufPutInPlace(char ring, DbmPool *pool, DbmFcb *fcb, int level, DbmBlockBuffer *slot) {
    expectState(pool, "dbm_BufPutInPlace", IDLE | CHANGING);
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr) return DBM_E_RING;
    if (!belongs(slot, fcb, level)) return DBM_E_OWNER;
    if (slot->freeBytes < 0 || slot->freeBytes > DBM_CONTENT_SIZE) return DBM_E_OVERFLOW;
    const int32_t block = slot->block;
    const int s = findSlot(pool, r, block);
    if (s < 0 || r->slot[s] != slot) return DBM_E_BLOCK;
    // A slot whose header fields alone changed may still be served in place.
    if (int rc = materialize(pool, slot); rc != DBM_OK) return rc;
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

void dbm_DropViewsOf(const DbmPoolFile *pf, int32_t block, int32_t blocks) {
    for (DbmPool *pool = dbm_Pools(); pool != nullptr; pool = pool->next) {
        if (&pool->file != pf || pool->state == nullptr) continue;
        for (DbmBufferRing *r : {&pool->indexRing, &pool->dataRing})
            for (int32_t b = block; b < block + blocks; ++b) {
                const int s = findSlot(pool, r, b);
                if (s >= 0 && r->slot[s]->view != nullptr) dropSlot(pool, r, s);
            }
    }
}

void dbm_CopyViews() {
    for (DbmPool *pool = dbm_Pools(); pool != nullptr; pool = pool->next) {
        if (pool->state == nullptr) continue;
        for (DbmBufferRing *r : {&pool->indexRing, &pool->dataRing})
            for (int i = 0; i < r->slots; ++i)
                if (r->slot[i]->view != nullptr && materialize(pool, r->slot[i]) != DBM_OK)
                    dropSlot(pool, r, i); // the block is read again when it is needed
    }
}

int dbm_ReadBlock(DbmPool *pool, int32_t block, DbmBlockBuffer *buffer) {
    ++pool->counters.reads;
    if (DBM_PoolRead(&pool->file, buffer->image, block, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
    dbm_DecodeHeader(buffer);
    buffer->block = block;
    return DBM_OK;
}

void dbm_Forget(DbmPool *pool, int32_t block) {
    if (pool->state == nullptr) return;
    for (DbmBufferRing *r : {&pool->indexRing, &pool->dataRing}) {
        int s = findSlot(pool, r, block);
        if (s >= 0 && !r->slot[s]->changed) dropSlot(pool, r, s);
    }
}

const char *dbm_CacheState(const DbmPool *pool) {
    if (pool->state == nullptr) return "Closed";
    switch (pool->state->change) {
    case DbmChange::Idle:
        return "Idle";
    case DbmChange::Changing:
        return "Changing";
    case DbmChange::Undoing:
        return "Undoing";
    case DbmChange::Damaged:
        return "Damaged";
    }
    return "Closed";
}

uint64_t dbm_SlotEpoch() {
    return slotEpoch;
}

void dbm_BufPrefetch(DbmPool *pool, char ring, int32_t block, DbmPrefetch what) {
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr || pool->state == nullptr || block == 0) return;
    if (what == DbmPrefetch::Hash) {
        whereOf(pool, r).prefetch(block);
        return;
    }
    if (what == DbmPrefetch::Place || what == DbmPrefetch::Block) {
        // Where the file mapping shows the block (as the last read in place tells), with the
        // hash cell a fetch of it looks at: its header line, or all its lines for a read of
        // one of its items (the walk to the item reads most of them). Only then: 32 lines fill
        // the core's line buffers, so that a scan's next blocks wait behind them.
        whereOf(pool, r).prefetch(block);
        if (const uintptr_t base = pool->state->viewBase; base != 0) {
            const uint8_t *at = reinterpret_cast<const uint8_t *>(
                base + static_cast<uintptr_t>(block) * DBM_BLOCK_SIZE);
            __builtin_prefetch(at);
            if (what == DbmPrefetch::Block) dbm_PrefetchLines(at + 64, DBM_BLOCK_SIZE / 64 - 1);
        }
        return;
    }
    const int s = findSlot(pool, r, block);
    if (s < 0) return;
    const DbmBlockBuffer *slot = r->slot[s];
    if (what == DbmPrefetch::Bytes) {
        dbm_PrefetchUsed(slot);
        return;
    }
    // The first three lines: the decoded header with the pointer to the bytes, the marks,
    // the start of the slot's own image.
    static_assert(offsetof(DbmBlockBuffer, view) < 64);
    const char *b = reinterpret_cast<const char *>(slot);
    __builtin_prefetch(b);
    __builtin_prefetch(b + 64);
    __builtin_prefetch(b + 128);
}

int dbm_RingFind(DbmPool *pool, char ring, int32_t block) {
    DbmBufferRing *r = ringOf(ring, pool);
    if (r == nullptr || pool->state == nullptr) return -1;
    return findSlot(pool, r, block);
}
