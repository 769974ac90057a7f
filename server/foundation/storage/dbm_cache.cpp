// Block cache: the index ring and the data ring of an open pool, free blocks and the free
// chain, and the data files' free-space hints.
//
// A ring is a small array of block buffers searched linearly. The position advances by one
// slot with every fetch and store; a block found elsewhere is swapped to the position, a block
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

#include <cassert>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "server/foundation/mem.h"

// Memory-only state of an open pool beside its rings.
struct DbmPoolState {
    struct Held {
        int16_t file;
        DbmItemPtr item;
    };
    std::vector<Held> held; // releases waiting for dbm_Settle
    bool settling = false;  // releases are done at once while the held ones are applied
};

namespace {

DbmBufferRing *ringOf(char ring, DbmPool *pool) {
    if (ring == 'I') return &pool->indexRing;
    if (ring == 'D') return &pool->dataRing;
    return nullptr;
}

int openRing(DbmBufferRing *r, int slots) {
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
    if (r->slot != nullptr) {
        for (int i = 0; i < r->slots; ++i) MEM_Free(r->slot[i]);
        MEM_Free(r->slot);
    }
    r->slot = nullptr;
    r->slots = 0;
    r->position = 0;
}

void advance(DbmBufferRing *r) {
    if (++r->position >= r->slots) r->position = 0;
}

// Ring order from the slot before the position (position 2 or more) or after it.
int findSlot(const DbmBufferRing *r, int32_t block) {
    int n = r->slots;
    int start = r->position >= 2 ? r->position - 1 : r->position + 1;
    for (int i = 0; i < n; ++i) {
        int s = (start + i) % n;
        if (r->slot[s]->block == block) return s;
    }
    return -1;
}

int writeSlot(DbmPool *pool, DbmBlockBuffer *b) {
    // Only blocks of the pool's block range are ever written back.
    assert(b->block >= DBM_FIRST_BLOCK && b->block <= pool->pcb.last);
    dbm_EncodeHeader(b);
    ++pool->counters.writes;
    if (DBM_PoolWrite(&pool->file, b->image, b->block, DBM_BLOCK_SIZE) != 0) return DBM_E_WRITE;
    b->changed = 0;
    b->onDisk = b->count;
    b->fresh = 0;
    return DBM_OK;
}

int readSlot(DbmPool *pool, DbmBlockBuffer *b, int32_t block) {
    ++pool->counters.reads;
    if (DBM_PoolRead(&pool->file, b->image, block, DBM_BLOCK_SIZE) != 0) {
        dbm_ClearBuffer(b);
        return DBM_E_READ;
    }
    dbm_DecodeHeader(b);
    b->block = block;
    b->changed = 0;
    b->onDisk = b->count;
    b->fresh = 0;
    b->visiting = 0;
    return DBM_OK;
}

DbmBlockBuffer *slotOf(const DbmBufferRing *r, int32_t block) {
    if (block == 0) return nullptr;
    int s = findSlot(r, block);
    return s < 0 ? nullptr : r->slot[s];
}

bool hasNewItems(const DbmBlockBuffer *b) {
    return b->block != 0 && b->changed && b->count > b->onDisk;
}

int writeOrdered(DbmPool *pool, DbmBlockBuffer *b, bool index);

// The data blocks named by the items of data block b that must reach the disk before it.
int writeDataDeps(DbmPool *pool, const DbmBlockBuffer *b) {
    const uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    int off = 0;
    for (int i = 1; i <= b->count && off + 2 <= used; ++i) {
        const int n = MEM_GetHW(c + off);
        if (n == 0) {
            off += 2;
            continue;
        }
        if (n <= 5 || off + n + 2 > used) break; // not a sound slot: nothing more to follow
        const int32_t nb = MEM_GetFW(c + off + n - 3);
        const int item = c[off + n + 1];
        if (nb != b->block) {
            DbmBlockBuffer *d = slotOf(&pool->dataRing, nb);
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
    for (int i = 0; i < pool->dataRing.slots; ++i) {
        DbmBlockBuffer *d = pool->dataRing.slot[i];
        if (!hasNewItems(d)) continue;
        int rc = writeOrdered(pool, d, false);
        if (rc != DBM_OK) return rc;
    }
    auto freshFirst = [&](int32_t blk) {
        DbmBlockBuffer *x = slotOf(&pool->indexRing, blk);
        return x != nullptr && x != b && x->changed && x->fresh ? writeOrdered(pool, x, true)
                                                               : DBM_OK;
    };
    int rc = freshFirst(b->next);
    if (rc != DBM_OK) return rc;
    const DbmFcb *f = b->owner > 0 && b->owner <= DBM_MAX_FILE ? pool->pcb.fcb[b->owner] : nullptr;
    if (b->kind == 4 && b->level >= 2 && f != nullptr && f->indexLen > 0) {
        const int e = f->indexLen + 4;
        for (int j = 0; j < b->count && (j + 1) * e <= DBM_CONTENT_SIZE; ++j) {
            rc = freshFirst(MEM_GetFW(b->content() + j * e + f->indexLen));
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

// Fetches block into the ring without the owner check; the slot is handed out.
int fetch(DbmBufferRing *r, DbmPool *pool, int32_t block, DbmBlockBuffer **out) {
    pool->lastBlock = block;
    if (block < DBM_FIRST_BLOCK || block > pool->pcb.last) return DBM_E_BLOCK;
    ++pool->counters.requests;
    advance(r);
    int s = findSlot(r, block);
    if (s >= 0) {
        std::swap(r->slot[s], r->slot[r->position]);
    } else {
        DbmBlockBuffer *victim = r->slot[r->position];
        if (victim->changed && victim->block != 0) {
            int rc = writeOrdered(pool, victim, r == &pool->indexRing);
            if (rc != DBM_OK) return rc;
        }
        int rc = readSlot(pool, victim, block);
        if (rc != DBM_OK) return rc;
    }
    DbmBlockBuffer *b = r->slot[r->position];
    assert(b->block == block); // the ring hands out the block that was asked for
    b->pos = DBM_HEADER_SIZE;
    *out = b;
    return DBM_OK;
}

// Puts a copy of buffer into the ring as block and writes it unless the pool writes back.
int put(DbmBufferRing *r, DbmPool *pool, int32_t block, const DbmBlockBuffer *buffer,
        bool writeNow) {
    pool->lastBlock = block;
    if (block < DBM_FIRST_BLOCK || block > pool->pcb.last) return DBM_E_BLOCK;
    ++pool->counters.stores;
    advance(r);
    int s = findSlot(r, block);
    uint8_t onDisk = buffer->onDisk, fresh = buffer->fresh;
    if (s < 0) {
        s = r->position;
        DbmBlockBuffer *victim = r->slot[s];
        if (victim->changed && victim->block != 0) {
            int rc = writeOrdered(pool, victim, r == &pool->indexRing);
            if (rc != DBM_OK) return rc;
        }
    } else {
        // The slot knows the disk better than a working copy taken before its last write.
        const DbmBlockBuffer *old = r->slot[s];
        if (old->onDisk < onDisk) onDisk = old->onDisk;
        fresh = static_cast<uint8_t>(fresh | old->fresh);
    }
    DbmBlockBuffer *b = r->slot[s];
    dbm_CopyBuffer(b, buffer);
    b->block = block;
    b->onDisk = onDisk;
    b->fresh = fresh;
    b->visiting = 0;
    if (writeNow || pool->writeBack != 'W') {
        int rc = writeSlot(pool, b);
        if (rc != DBM_OK) {
            // The disk keeps the old image; the ring must not pretend otherwise.
            dbm_ClearBuffer(b);
            return rc;
        }
    } else {
        b->changed = 0xFF;
    }
    return DBM_OK;
}

bool belongs(const DbmBlockBuffer *b, const DbmFcb *fcb, int level) {
    return b->level == level && b->owner == fcb->file;
}

int flushRing(DbmPool *pool, DbmBufferRing *r) {
    int first = DBM_OK;
    for (int i = 0; i < r->slots; ++i) {
        DbmBlockBuffer *b = r->slot[i];
        if (b->block == 0 || !b->changed) continue;
        int rc = writeOrdered(pool, b, r == &pool->indexRing);
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    }
    return first;
}

} // namespace

int DBM_BufOpen(DbmPool *pool, int indexSlots, int dataSlots) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (pool->state == nullptr) pool->state = new (std::nothrow) DbmPoolState;
    if (pool->state == nullptr) return DBM_E_MEMORY;
    int rc = openRing(&pool->indexRing, indexSlots);
    if (rc != DBM_OK) return rc;
    rc = openRing(&pool->dataRing, dataSlots);
    if (rc != DBM_OK) closeRing(&pool->indexRing);
    return rc;
}

int DBM_BufClose(DbmPool *pool) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    closeRing(&pool->indexRing);
    closeRing(&pool->dataRing);
    delete pool->state;
    pool->state = nullptr;
    return DBM_OK;
}

int DBM_BufFlush(DbmPool *pool) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (pool->writeBack != 'W') return DBM_OK;
    int rc = flushRing(pool, &pool->dataRing);
    int rc2 = flushRing(pool, &pool->indexRing);
    return rc != DBM_OK ? rc : rc2;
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
    if (level == 0) {
        int16_t room = buffer->count >= DBM_MAX_ENTRIES ? 0 : buffer->freeBytes;
        if (block == fcb->hintBlock || room > fcb->hintFree) {
            fcb->hintBlock = block;
            fcb->hintFree = room;
        }
    }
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
            return DBM_E_CHAIN;
        }
        dbm_CopyBuffer(buffer, b);
        pool->pcb.chain = buffer->chain;
        buffer->chain = 0;
    } else {
        int32_t block = pool->pcb.free++;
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

int dbm_ReadBlock(DbmPool *pool, int32_t block, DbmBlockBuffer *buffer) {
    ++pool->counters.reads;
    if (DBM_PoolRead(&pool->file, buffer->image, block, DBM_BLOCK_SIZE) != 0) return DBM_E_READ;
    dbm_DecodeHeader(buffer);
    buffer->block = block;
    return DBM_OK;
}

bool dbm_HoldRelease(DbmPool *pool, int16_t file, DbmItemPtr item) {
    DbmPoolState *st = pool->state;
    if (pool->writeBack != 'W' || st == nullptr || st->settling) return false;
    try {
        st->held.push_back({file, item});
    } catch (...) {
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

int dbm_Settle(DbmPool *pool) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    int rc = DBM_BufFlush(pool);
    DbmPoolState *st = pool->state;
    if (rc != DBM_OK || st == nullptr || st->held.empty()) return rc;
    // What no longer names the held items is on disk: make it durable before they go.
    rc = dbm_SyncPool(pool);
    if (rc != DBM_OK) return rc;
    std::vector<DbmPoolState::Held> held;
    held.swap(st->held);
    st->settling = true;
    int first = DBM_OK;
    for (const auto &h : held) {
        DbmFcb *f = h.file > 0 && h.file <= DBM_MAX_FILE ? pool->pcb.fcb[h.file] : nullptr;
        if (f == nullptr) continue;
        DbmSelection sel = {pool, f, f};
        rc = dbm_ReleaseItem(&sel, h.item, nullptr);
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    }
    st->settling = false;
    rc = DBM_BufFlush(pool);
    return first != DBM_OK ? first : rc;
}
