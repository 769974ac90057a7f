// Block cache: the index ring and the data ring of an open pool, free blocks and the free
// chain, and the data files' free-space hints.
//
// A ring is a small array of block buffers searched linearly. The position advances by one
// slot with every fetch and store; a block found elsewhere is swapped to the position, a block
// not found replaces the slot at the position (written first when it is changed). In
// write-back mode ('W') stores only mark the slot changed; otherwise they write at once.
// Released blocks are always written at once.
#include "server/foundation/storage/dbm_internal.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "server/foundation/mem.h"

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
    return DBM_OK;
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
            int rc = writeSlot(pool, victim);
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
    if (s < 0) {
        s = r->position;
        DbmBlockBuffer *victim = r->slot[s];
        if (victim->changed && victim->block != 0) {
            int rc = writeSlot(pool, victim);
            if (rc != DBM_OK) return rc;
        }
    }
    DbmBlockBuffer *b = r->slot[s];
    dbm_CopyBuffer(b, buffer);
    b->block = block;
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
        int rc = writeSlot(pool, b);
        if (rc != DBM_OK && first == DBM_OK) first = rc;
    }
    return first;
}

} // namespace

int DBM_BufOpen(DbmPool *pool, int indexSlots, int dataSlots) {
    if (pool == nullptr) return DBM_E_NOPOOL;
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
    return DBM_OK;
}

int DBM_BufFlush(DbmPool *pool) {
    if (pool == nullptr) return DBM_E_NOPOOL;
    if (pool->writeBack != 'W') return DBM_OK;
    int rc = flushRing(pool, &pool->indexRing);
    int rc2 = flushRing(pool, &pool->dataRing);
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
