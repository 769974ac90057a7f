// Key index: a multi-level index of fixed-length keys in ascending unsigned byte order.
//
// Index block (block header of dbm_pool.cpp with kind 4; level byte = index level + 1;
// owner = index file; next = right neighbour on the same level, 0 for the rightmost):
//   content from byte 20: count entries of fixed size packed from the start, then zeros;
//   free bytes = 2028 - count * entry size; at most 255 entries.
//   leaf entry  (level byte 1):  key (K bytes) | data part (D bytes)
//   inner entry (level byte 2+): key (K bytes) = last key of the child | child block (4)
// K = INDEXLEN, D = entry data length of the index file. A sub file's own part lies at
// K + sub-file offset within the leaf entry, its own entry data length long. An entry whose
// own part is all zero is absent for that file.
//
// The high key (K bytes 0xFF) is the last entry of the rightmost block of every level, so a
// search always finds a place; it cannot be stored as a key. The last entry of every block
// stays as the block's separator (deleting it only clears its data part).
//
// Write order: a split stores the new right block first, then the old block that links to
// it, then the parent; a root split stores the new root and then the file's table entry
// (START, LEVEL) in every cache mode. A crash in between leaves the leaf level complete, and
// a search that lands left of its key (its key is above the block's last key) moves right
// along the level, so an interrupted split stays readable; the repair pass rebuilds the
// inner levels from the leaves.
#include "server/foundation/storage/dbm_internal.h"

#include <bit>
#include <cstring>
#include <utility>

#include "server/foundation/mem.h"

namespace {

// Work copies of the index layer (module state; one operation at a time).
// The own part of the entry last found (path->own points here): a copy, so that it stays
// valid while the data ring is used and the index ring moves on.
uint8_t ownCopy[DBM_MAX_ENTRY_DATA + DBM_TRAILER + DBM_CONTENT_SIZE];
DbmBlockBuffer work;       // block being changed
DbmBlockBuffer fresh;      // new right block of a split
DbmBlockBuffer rootCopy;   // new root of a root split
DbmBlockBuffer parentCopy; // parent whose separator changes

// More right moves than this in one search means a broken level chain.
constexpr int MAX_RIGHT_MOVES = 1000;

// The parent of the leaf the last descent reached, and the child's place in it, so that a
// step back out of that leaf (or a leaf beside it) finds its left neighbour without a descent
// from the root. Only a hint: whatever it names is checked against the blocks themselves.
struct ParentMemo {
    const DbmPool *pool = nullptr;
    int16_t file = 0;
    int32_t block = 0;
    int place = 0;
};
ParentMemo parentMemo;

// Errors of the pool files themselves, which no cursor fault may hide.
bool ioError(int rc) {
    return rc == DBM_E_READ || rc == DBM_E_WRITE || rc == DBM_E_MEMORY;
}

bool highKey(const uint8_t *key, int k) {
    for (int i = 0; i < k; ++i)
        if (key[i] != 0xFF) return false;
    return true;
}

// Whether an entry holds the file's own part (l bytes from part): not all zero. The first
// byte mostly answers it.
inline bool hasPart(const uint8_t *part, int l) {
    return (l > 0 && part[0] != 0) || MEM_Test(part, l);
}

int32_t childOf(const DbmBlockBuffer *b, int i, int k) {
    return dbm_GetFW(b->content() + i * (k + 4) + k);
}

void insertEntry(DbmBlockBuffer *b, int place, const uint8_t *entry, int e) {
    uint8_t *c = b->content();
    std::memmove(c + (place + 1) * e, c + place * e, static_cast<size_t>(b->count - place) * e);
    std::memcpy(c + place * e, entry, e);
    ++b->count;
    b->freeBytes = static_cast<int16_t>(b->freeBytes - e);
}

bool hasRoom(const DbmBlockBuffer *b, int e) {
    return b->freeBytes >= e && b->count < DBM_MAX_ENTRIES;
}

// The first 8 bytes of p as a big-endian word: words compare as the bytes do under memcmp.
inline uint64_t firstWord(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// The first 4 bytes of p as a big-endian word.
inline uint32_t firstWord4(const uint8_t *p) {
    return static_cast<uint32_t>(dbm_GetFW(p));
}

// The first word of a key of k bytes, zeros behind a shorter key: a key whose word is below
// another key's word is below that key.
uint64_t keyWord(const uint8_t *key, int k) {
    if (k >= 8) return firstWord(key);
    if (k == 4) return static_cast<uint64_t>(firstWord4(key)) << 32;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | (i < k ? key[i] : 0);
    return v;
}

// Notes the rightmost leaf b of the index and the word of its first key.
void noteRightmost(DbmFcb *idx, const DbmBlockBuffer *b) {
    idx->rightLeaf = b->block;
    idx->rightFirst = b->count > 0 ? keyWord(b->content(), idx->indexLen) : 0;
}

// A search of a leaf for a key of 4 bytes that lies above every entry but the last (the
// rightmost leaf's high key: a load in key order, a new id) answers with that last place by two
// compares, without the leaf's lines asked for and the probes of a search; any other key is
// searched as usual.
int searchRising(const DbmBlockBuffer *b, int e, int k, const uint8_t *key, int *place) {
    const uint8_t *c = b->content();
    const int n = b->count;
    if (k == 4 && n >= 2) {
        const uint32_t head = firstWord4(key);
        if (firstWord4(c + (n - 2) * e) < head && head < firstWord4(c + (n - 1) * e)) {
            *place = n - 1;
            return 0;
        }
    }
    return dbm_SearchBlock(c, n, e, k, key, place);
}

// The index's rightmost leaf when key belongs there: it is in the index ring, still the
// rightmost leaf of the index (level 1, owner, no right neighbour) and its first key is
// below key, so every leaf to its left holds lower keys. 0 otherwise (the search descends).
int32_t rightmostFor(DbmSelection *sel, const uint8_t *key) {
    DbmFcb *idx = sel->index;
    if (idx->rightLeaf == 0 || idx->level < 1) return 0;
    // A key below the leaf's first key as last seen descends without looking at the ring
    // (the keys of a term index mostly do). The word is a hint: one gone stale costs a
    // descent or the full check below, never a wrong leaf.
    if (keyWord(key, idx->indexLen) < idx->rightFirst) return 0;
    int slot = dbm_RingFind(sel->pool, 'I', idx->rightLeaf);
    if (slot < 0) return 0;
    const DbmBlockBuffer *b = sel->pool->indexRing.slot[slot];
    if (b->level != 1 || b->kind != 4 || b->owner != idx->file || b->next != 0 || b->count < 2)
        return 0;
    if (std::memcmp(key, b->content(), idx->indexLen) > 0) return idx->rightLeaf;
    idx->rightFirst = keyWord(b->content(), idx->indexLen);
    return 0;
}

void found(DbmKeyPath *path, const DbmBlockBuffer *leaf, int i, const DbmSizes &s) {
    const uint8_t *entry = leaf->content() + i * (s.k + s.d);
    if (path->key != nullptr) std::memcpy(path->key, entry, s.k);
    std::memcpy(ownCopy, entry + s.k + s.o, s.l);
    path->own = ownCopy;
}

// The left neighbour of block blk at level lv, through the parents recorded in path by a
// descent for key: each parent's entry of its child is found by the search of that descent
// (the parent's entries are walked only where it does not lead to the child).
int leftOf(DbmSelection *sel, DbmKeyPath *path, int lv, int32_t blk, const uint8_t *key,
           int32_t *out) {
    *out = 0;
    DbmFcb *idx = sel->index;
    int k = idx->indexLen;
    if (lv >= idx->level) return DBM_OK;
    int32_t parent = path->block[lv + 1];
    if (parent == 0) return DBM_OK;
    DbmBlockBuffer *b = nullptr;
    int rc = DBM_BufGet('I', sel->pool, idx, lv + 2, parent, &b);
    if (rc != DBM_OK) return rc;
    int n = b->count;
    if (n == 0) return DBM_E_INDEX;
    int j = -1;
    int place = 0;
    dbm_SearchBlock(b->content(), n, k + 4, k, key, &place);
    if (place < n && childOf(b, place, k) == blk) j = place;
    for (int i = 0; i < n && j < 0; ++i)
        if (childOf(b, i, k) == blk) j = i;
    if (j > 0) {
        *out = childOf(b, j - 1, k);
        return DBM_OK;
    }
    if (j < 0) {
        *out = childOf(b, n - 1, k);
        return DBM_OK;
    }
    int32_t left = 0;
    rc = leftOf(sel, path, lv + 1, parent, key, &left);
    if (rc != DBM_OK || left == 0) return rc;
    rc = DBM_BufGet('I', sel->pool, idx, lv + 2, left, &b);
    if (rc != DBM_OK) return rc;
    if (b->count == 0) return DBM_E_INDEX;
    *out = childOf(b, b->count - 1, k);
    return DBM_OK;
}

// Splits the full block w (a work copy at level byte w->level) to insert entry e at place,
// then inserts the separators upward, splitting further as needed.
int split(DbmSelection *sel, DbmKeyPath *path, DbmBlockBuffer *w, int place,
          const uint8_t *entry, int e, bool load) {
    DbmPool *pool = sel->pool;
    DbmFcb *idx = sel->index;
    const int k = idx->indexLen;
    uint8_t up[DBM_MAX_KEY + 4];
    uint8_t sepNew[DBM_MAX_KEY], sepOld[DBM_MAX_KEY];
    uint8_t pending[DBM_BLOCK_SIZE];
    std::memcpy(pending, entry, e);
    for (;;) {
        dbm_ClearBuffer(&fresh);
        fresh.kind = 4;
        int rc = DBM_BufGetFree('I', pool, idx, &fresh);
        if (rc != DBM_OK) return rc;
        fresh.kind = 4;
        fresh.level = w->level;
        fresh.next = w->next;
        w->next = fresh.block;

        // The load path keeps the old block full only for an entry that comes behind all of
        // it (keys loaded in ascending order); an entry landing inside a full block splits it
        // in halves, or loads into the middle of an index would leave blocks of one entry.
        const int n = w->count;
        int cut = load && place >= n - 1 ? n - 1
                                         : n / 2 + ((n % 2 == 1 && place >= n / 2) ? 1 : 0);
        std::memcpy(fresh.content(), w->content() + cut * e, static_cast<size_t>(n - cut) * e);
        std::memset(w->content() + cut * e, 0, static_cast<size_t>(n - cut) * e);
        w->count = static_cast<uint8_t>(cut);
        fresh.count = static_cast<uint8_t>(n - cut);
        w->freeBytes = static_cast<int16_t>(DBM_CONTENT_SIZE - cut * e);
        fresh.freeBytes = static_cast<int16_t>(DBM_CONTENT_SIZE - (n - cut) * e);
        if (place < cut) insertEntry(w, place, pending, e);
        else insertEntry(&fresh, place - cut, pending, e);

        std::memcpy(sepNew, fresh.content() + (fresh.count - 1) * e, k);
        std::memcpy(sepOld, w->content() + (w->count - 1) * e, k);
        // The new block first: until the old block links to it, nothing points to it.
        rc = DBM_BufPut('I', pool, idx, fresh.level, fresh.block, &fresh);
        if (rc != DBM_OK) return rc;
        if (fresh.level == 1 && fresh.next == 0) noteRightmost(idx, &fresh);
        rc = DBM_BufPut('I', pool, idx, w->level, w->block, w);
        if (rc != DBM_OK) return rc;

        const int blockLevel = w->level - 1;
        if (blockLevel >= idx->level) {
            if (idx->level >= DBM_MAX_LEVEL) return DBM_E_LEVELS;
            dbm_ClearBuffer(&rootCopy);
            rootCopy.kind = 4;
            rc = DBM_BufGetFree('I', pool, idx, &rootCopy);
            if (rc != DBM_OK) return rc;
            rootCopy.kind = 4;
            rootCopy.level = static_cast<uint8_t>(w->level + 1);
            std::memcpy(rootCopy.content(), sepOld, k);
            dbm_PutFW(rootCopy.content() + k, w->block);
            std::memcpy(rootCopy.content() + k + 4, sepNew, k);
            dbm_PutFW(rootCopy.content() + 2 * k + 4, fresh.block);
            rootCopy.count = 2;
            rootCopy.freeBytes = static_cast<int16_t>(DBM_CONTENT_SIZE - 2 * (k + 4));
            rc = DBM_BufPut('I', pool, idx, rootCopy.level, rootCopy.block, &rootCopy);
            if (rc != DBM_OK) return rc;
            idx->start = rootCopy.block;
            idx->level = static_cast<int16_t>(blockLevel + 1);
            // The root must be on disk before START names it, whatever the cache mode.
            rc = DBM_BufFlush(pool);
            if (rc != DBM_OK) return rc;
            return DBM_FcbPut(pool, idx);
        }

        int32_t pb = path->block[blockLevel + 1];
        if (pb == 0) return DBM_E_INDEX;
        DbmBlockBuffer *b = nullptr;
        rc = DBM_BufGet('I', pool, idx, w->level + 1, pb, &b);
        if (rc != DBM_OK) return rc;
        dbm_CopyBuffer(&parentCopy, b);
        if (parentCopy.count == 0) return DBM_E_INDEX;
        int j = 0;
        if (!dbm_SearchBlock(parentCopy.content(), parentCopy.count, k + 4, k, sepNew, &j))
            return DBM_E_INDEX;
        dbm_PutFW(parentCopy.content() + j * (k + 4) + k, fresh.block);
        std::memcpy(up, sepOld, k);
        dbm_PutFW(up + k, w->block);
        if (hasRoom(&parentCopy, k + 4)) {
            insertEntry(&parentCopy, j, up, k + 4);
            return DBM_BufPut('I', pool, idx, parentCopy.level, parentCopy.block, &parentCopy);
        }
        dbm_CopyBuffer(&work, &parentCopy);
        w = &work;
        place = j;
        e = k + 4;
        std::memcpy(pending, up, e);
    }
}

// A full block that is not the rightmost takes the new entry over its empty last entry; the
// separators above follow the block's new last key.
int reuse(DbmSelection *sel, DbmKeyPath *path, DbmBlockBuffer *w, int place,
          const uint8_t *entry, int e) {
    DbmPool *pool = sel->pool;
    DbmFcb *idx = sel->index;
    const int k = idx->indexLen;
    uint8_t oldSep[DBM_MAX_KEY], newSep[DBM_MAX_KEY];
    uint8_t *c = w->content();
    std::memcpy(oldSep, c + (w->count - 1) * e, k);
    std::memmove(c + (place + 1) * e, c + place * e, static_cast<size_t>(w->count - 1 - place) * e);
    std::memcpy(c + place * e, entry, e);
    std::memcpy(newSep, c + (w->count - 1) * e, k);
    int rc = DBM_BufPut('I', pool, idx, 1, w->block, w);
    if (rc != DBM_OK) return rc;
    for (int lv = 1; lv <= idx->level; ++lv) {
        int32_t pb = path->block[lv];
        if (pb == 0) return DBM_E_INDEX;
        DbmBlockBuffer *b = nullptr;
        rc = DBM_BufGet('I', pool, idx, lv + 1, pb, &b);
        if (rc != DBM_OK) return rc;
        dbm_CopyBuffer(&parentCopy, b);
        if (parentCopy.count == 0) return DBM_E_INDEX;
        int j = 0;
        if (!dbm_SearchBlock(parentCopy.content(), parentCopy.count, k + 4, k, oldSep, &j))
            return DBM_E_INDEX;
        std::memcpy(parentCopy.content() + j * (k + 4), newSep, k);
        rc = DBM_BufPut('I', pool, idx, lv + 1, pb, &parentCopy);
        if (rc != DBM_OK) return rc;
        if (j != parentCopy.count - 1 || parentCopy.next == 0) break;
    }
    return DBM_OK;
}

int insert(DbmSelection *sel, DbmKeyPath *path, bool load) {
    if (sel == nullptr || sel->pool == nullptr) return DBM_E_NOPOOL;
    if (path == nullptr || path->key == nullptr || path->data == nullptr) return DBM_E_ARG;
    DbmPool *pool = sel->pool;
    DbmFcb *idx = sel->index;
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    if (highKey(path->key, s.k)) return DBM_E_ARG;
    DbmBlockBuffer *b = nullptr;
    int rc = DBM_BufGet('I', pool, idx, 1, path->block[0], &b);
    if (rc != DBM_OK) return rc;
    if (b->count == 0) return DBM_E_INDEX;
    int place = 0;
    const bool present = b->next == 0 ? searchRising(b, e, s.k, path->key, &place)
                                      : dbm_SearchBlock(b->content(), b->count, e, s.k, path->key, &place);
    if (present && MEM_Test(b->content() + place * e + s.k + s.o, s.l)) return DBM_E_INDEX;
    // LAST follows every id given data, also one whose empty entry (a separator, or a main
    // file's entry) survived a delete: DBM_NewId must never issue an id in use.
    if (idx->keyFlags & DBM_KEY_RECORD) {
        int32_t id = dbm_GetFW(path->key);
        if (id > idx->last) {
            idx->last = id;
            if (pool->writeBack == 'G') {
                dbm_OweTable(pool, idx); // written at the group's end, before its blocks
            } else if (pool->writeBack != 'W') {
                rc = DBM_FcbPut(pool, idx);
                if (rc != DBM_OK) return rc;
            }
        }
    }
    // The leaf changes in its ring slot when the entry fits (the control block write above
    // does not touch the rings, so the slot is still the leaf's).
    if (present) {
        rc = dbm_BufChangeInPlace('I', pool, b);
        if (rc != DBM_OK) return rc;
        std::memcpy(b->content() + place * e + s.k + s.o, path->data, s.l);
        return dbm_BufPutInPlace('I', pool, idx, 1, b);
    }
    uint8_t entry[DBM_BLOCK_SIZE];
    std::memset(entry, 0, e);
    std::memcpy(entry, path->key, s.k);
    std::memcpy(entry + s.k + s.o, path->data, s.l);
    if (hasRoom(b, e)) {
        rc = dbm_BufChangeTailInPlace('I', pool, b, place * e);
        if (rc != DBM_OK) return rc;
        insertEntry(b, place, entry, e);
        return dbm_BufPutInPlace('I', pool, idx, 1, b);
    }
    dbm_CopyBuffer(&work, b);
    // A search that took the rising-key shortcut recorded no parents: a split needs them.
    if (idx->level >= 1 && path->block[1] == 0) {
        int32_t leaf = 0;
        rc = dbm_Descend(sel, path, path->key, &leaf);
        if (rc != DBM_OK) return rc;
        path->block[0] = work.block;
    }
    if (work.next != 0 && place < work.count &&
        !MEM_Test(work.content() + (work.count - 1) * e + s.k, s.d))
        return reuse(sel, path, &work, place, entry, e);
    // Eleven levels are refused before anything changes: only when every block of the path
    // is full does the split reach the root.
    if (idx->level >= DBM_MAX_LEVEL) {
        bool full = true;
        for (int lv = 1; lv <= idx->level && full; ++lv) {
            DbmBlockBuffer *p = nullptr;
            rc = DBM_BufGet('I', pool, idx, lv + 1, path->block[lv], &p);
            if (rc != DBM_OK) return rc;
            full = !hasRoom(p, s.k + 4);
        }
        if (full) return DBM_E_LEVELS;
    }
    return split(sel, path, &work, place, entry, e, load);
}

} // namespace

DbmSizes dbm_Sizes(const DbmSelection *sel) {
    DbmSizes s;
    s.k = sel->index->indexLen;
    s.d = sel->index->entryLen;
    if (sel->fcb->kind & DBM_KIND_SUB) {
        s.o = sel->fcb->subOffset;
        s.l = sel->fcb->entryLen;
    } else {
        s.o = 0;
        s.l = s.d;
    }
    return s;
}

namespace {

// memcmp's sign for a few bytes, without the call.
inline int compareBytes(const uint8_t *a, const uint8_t *b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// A block fresh from the ring is rarely in the processor's cache: the lines of its entries
// are fetched together instead of one after the other as the search steps. Entries of at
// most 64 bytes: every line behind the first, one instruction a line; longer entries: the
// line where each entry starts.
inline void prefetchEntries(const uint8_t *content, int count, int e) {
    if (count < 8) return;
    const int bytes = count * e;
    if (e > 64) {
        for (const uint8_t *p = content + e, *end = content + bytes; p < end; p += e)
            __builtin_prefetch(p);
        return;
    }
    // The lines at 64, 128, ... below bytes.
    dbm_PrefetchLines(content + 64, (bytes - 1) / 64);
}

// Binary search of count entries of e bytes; compare(probe) gives memcmp's sign of the key
// against the probe's key.
template <class Compare>
inline int searchEntries(const uint8_t *content, int count, int e, Compare compare,
                         int *place) {
    int low = 0, high = count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        const int cmp = compare(content + mid * e);
        if (cmp == 0) {
            *place = mid;
            return 1;
        }
        if (cmp < 0) high = mid - 1;
        else low = mid + 1;
    }
    *place = low;
    return 0;
}

} // namespace

int dbm_SearchBlock(const uint8_t *content, int count, int e, int k, const uint8_t *key,
                    int *place) {
    prefetchEntries(content, count, e);
    // Keys of 8 bytes or more are told apart by their first 8 bytes, read as one big-endian
    // word, in most probes; the rest is compared only for keys whose first 8 bytes are equal.
    // Keys of 4 bytes (record ids) are one word of their own.
    if (k >= 8) {
        const uint64_t head = firstWord(key);
        const int rest = k - 8;
        if (rest < 8) {
            return searchEntries(content, count, e, [&](const uint8_t *probe) {
                const uint64_t h = firstWord(probe);
                return head < h ? -1 : head > h ? 1 : compareBytes(key + 8, probe + 8, rest);
            }, place);
        }
        return searchEntries(content, count, e, [&](const uint8_t *probe) {
            const uint64_t h = firstWord(probe);
            return head < h ? -1 : head > h ? 1 : std::memcmp(key + 8, probe + 8, rest);
        }, place);
    }
    if (k == 4) {
        // Keys of one word: the first entry not below the key, by halves whose choice is a
        // conditional move rather than a branch (a branch per probe is mispredicted half the
        // time, and every search of a point read takes eight probes or so).
        const uint32_t head = firstWord4(key);
        if (count <= 0) {
            *place = 0;
            return 0;
        }
        int low = 0;
        for (int n = count; n > 1;) {
            const int half = n / 2;
            low += firstWord4(content + (low + half) * e) < head ? half : 0;
            n -= half;
        }
        low += firstWord4(content + low * e) < head ? 1 : 0;
        *place = low;
        return low < count && firstWord4(content + low * e) == head ? 1 : 0;
    }
    return searchEntries(content, count, e, [&](const uint8_t *probe) {
        return std::memcmp(key, probe, k);
    }, place);
}

int dbm_Descend(DbmSelection *sel, DbmKeyPath *path, const uint8_t *key, int32_t *leaf) {
    DbmFcb *idx = sel->index;
    const int k = idx->indexLen;
    for (auto &blk : path->block) blk = 0;
    path->file = idx->file;
    int32_t blk = idx->start;
    int moves = 0;
    for (int lv = idx->level; lv >= 1; --lv) {
        path->block[lv] = blk;
        for (;;) {
            DbmBlockBuffer *b = nullptr;
            int rc = DBM_BufGet('I', sel->pool, idx, lv + 1, blk, &b);
            if (rc != DBM_OK) return rc;
            if (b->count == 0) return DBM_E_INDEX;
            int place = 0;
            dbm_SearchBlock(b->content(), b->count, k + 4, k, key, &place);
            if (place >= b->count) {
                if (b->next == 0 || ++moves > MAX_RIGHT_MOVES) return DBM_E_INDEX;
                blk = b->next;
                path->block[lv] = blk;
                continue;
            }
            blk = childOf(b, place, k);
            if (lv == 1) parentMemo = {sel->pool, idx->file, b->block, place};
            break;
        }
    }
    path->block[0] = blk;
    *leaf = blk;
    return DBM_OK;
}

int DBM_IndexCreate(DbmSelection *sel) {
    DbmPool *pool = sel->pool;
    DbmFcb *idx = sel->index;
    const int k = idx->indexLen;
    dbm_ClearBuffer(&fresh);
    fresh.kind = 4;
    int rc = DBM_BufGetFree('I', pool, idx, &fresh);
    if (rc != DBM_OK) return rc;
    fresh.kind = 4;
    fresh.level = 1;
    fresh.count = 1;
    std::memset(fresh.content(), 0xFF, k);
    fresh.freeBytes = static_cast<int16_t>(DBM_CONTENT_SIZE - k - idx->entryLen);
    rc = DBM_BufPut('I', pool, idx, 1, fresh.block, &fresh);
    if (rc != DBM_OK) return rc;
    idx->start = fresh.block;
    idx->level = 0;
    return DBM_FcbPut(pool, idx);
}

int DBM_IndexDrop(DbmSelection *sel) {
    DbmFcb *idx = sel->index;
    if (parentMemo.pool == sel->pool && parentMemo.file == idx->file) parentMemo = {};
    DbmBlockBuffer *b = nullptr;
    int rc = DBM_BufGet('I', sel->pool, idx, idx->level + 1, idx->start, &b);
    if (rc != DBM_OK) return rc;
    dbm_CopyBuffer(&work, b);
    return DBM_BufRelease('I', sel->pool, idx, idx->level + 1, work.block, &work);
}

namespace {

// Where the data of a leaf's entries lies, as its last search saw it: the data blocks its
// entries point to, in up to four runs of neighbouring entries (a full leaf of record ids
// spans up to four data blocks of 100-byte records), each run after the first with the first
// word of its first key. A point read names its leaf before the leaf's lines arrive; the data
// block of its key, as far as the leaf's runs tell, is asked for then, so that the misses of
// the two blocks overlap instead of the data block's following the leaf's search. A hint
// alone: runs that changed since only ask for a block in vain. A leaf is looked at again
// only when its count of entries has changed: one of more runs, or whose runs told a search
// wrong (its data moved, keys alike in their first word), keeps no runs until then, so that
// the searches of such a leaf do not each walk its entries. 32,768 sets of two entries of 32
// bytes (2 MB for the process), a set to a cache line, so that the leaves of 10^6 records
// (about 20,000 in the storage benchmark) lose few entries to a full set: with half as many
// sets, 15% of the benchmark's reads found no runs for their leaf.
constexpr int MAX_RUNS = 4;
struct LeafRuns {
    int32_t leaf = 0;                  // 0: empty
    uint32_t owner = 0;                // the index file's number and a few bits of the pool's
    int32_t block = 0;                 // the first run's data block
    uint8_t count = 0;                 // the leaf's entries when its runs were learnt
    uint8_t runs = 0;                  // 1 to MAX_RUNS; 0: none kept
    int8_t step[MAX_RUNS - 1] = {};    // the data blocks of the later runs, from the first's
    uint32_t first[MAX_RUNS - 1] = {}; // the first word of the first key of the later runs
};
static_assert(sizeof(LeafRuns) == 32);
constexpr int RUN_SETS = 1 << 15;
alignas(64) LeafRuns leafRuns[RUN_SETS][2];
static_assert(sizeof leafRuns == DBM_LEAF_HINT_BYTES);

LeafRuns *setOf(int32_t leaf) {
    return leafRuns[(static_cast<uint32_t>(leaf) * 2654435761u) >> 17];
}

uint32_t ownerOf(const DbmSelection *sel) {
    return static_cast<uint16_t>(sel->index->file) |
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sel->pool) >> 6) << 16;
}

// The entry of leaf in its set, or null.
LeafRuns *runsOf(const DbmSelection *sel, int32_t leaf) {
    LeafRuns *set = setOf(leaf);
    const uint32_t owner = ownerOf(sel);
    for (int w = 0; w < 2; ++w)
        if (set[w].leaf == leaf && set[w].owner == owner) return &set[w];
    return nullptr;
}

// The data block the leaf's runs give key, or 0.
int32_t guessData(const DbmSelection *sel, int32_t leaf, const uint8_t *key) {
    const LeafRuns *m = runsOf(sel, leaf);
    if (m == nullptr || m->runs == 0) return 0;
    const uint32_t w = firstWord4(key);
    int r = 0;
    while (r + 1 < m->runs && m->first[r] <= w) ++r;
    return r == 0 ? m->block : m->block + m->step[r - 1];
}

// Leaf b, whose entries are e bytes with the own part at s.k + s.o, was not told right:
// its runs are learnt, unless they were learnt at the same count of entries (the leaf then
// keeps none until its count changes). A leaf of more runs, or of runs too far apart,
// keeps none either.
void learnRuns(const DbmSelection *sel, const DbmBlockBuffer *b, const DbmSizes &s, int e) {
    LeafRuns *m = runsOf(sel, b->block);
    if (m != nullptr && m->count == b->count) {
        m->runs = 0;
        return;
    }
    if (m == nullptr) {
        LeafRuns *set = setOf(b->block);
        set[1] = set[0]; // the older one goes
        m = &set[0];
    }
    LeafRuns n;
    n.leaf = b->block;
    n.owner = ownerOf(sel);
    n.count = static_cast<uint8_t>(b->count);
    const uint8_t *c = b->content();
    int32_t last = 0;
    int runs = 0;
    for (int i = 0; i < b->count && (i + 1) * e <= DBM_CONTENT_SIZE; ++i) {
        const DbmItemPtr t = dbm_Trailer(c + i * e + s.k + s.o, s.l);
        if (t.item == 0 || t.block == 0 || t.block == last) continue;
        last = t.block;
        if (runs == 0) {
            n.block = t.block;
        } else {
            const int32_t step = t.block - n.block;
            if (runs == MAX_RUNS || step < INT8_MIN || step > INT8_MAX) {
                runs = 0;
                break;
            }
            n.first[runs - 1] = firstWord4(c + i * e);
            n.step[runs - 1] = static_cast<int8_t>(step);
        }
        ++runs;
    }
    n.runs = static_cast<uint8_t>(runs);
    *m = n;
}

bool guessable(const DbmSelection *sel, const DbmSizes &s) {
    return s.k >= 4 && s.l >= DBM_TRAILER && !(sel->fcb->dataFlags & DBM_DATA_FIXED);
}

} // namespace

int DBM_IndexGet(DbmSelection *sel, DbmKeyPath *path) {
    if (path == nullptr || path->key == nullptr) return DBM_E_ARG;
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    int32_t blk = rightmostFor(sel, path->key);
    const bool rising = blk != 0;
    int rc = DBM_OK;
    if (blk != 0) {
        // Rising keys: the rightmost leaf without a descent (no parents recorded).
        for (auto &b : path->block) b = 0;
        path->file = sel->index->file;
        path->block[0] = blk;
    } else {
        rc = dbm_Descend(sel, path, path->key, &blk);
        if (rc != DBM_OK) return rc;
    }
    const bool guess = guessable(sel, s);
    int32_t guessed = 0;
    if (guess) {
        // The leaf's header line and its runs' set are asked for together, so that the set's
        // miss overlaps the leaf's instead of coming before it. A point read asks for all
        // the lines of its data block (the walk to its item reads most of them); any other
        // search for the header line only, so that a cursor's steps behind it do not wait
        // for lines it may never read.
        __builtin_prefetch(setOf(blk));
        dbm_BufPrefetch(sel->pool, 'I', blk, DbmPrefetch::Place);
        guessed = guessData(sel, blk, path->key);
        if (guessed != 0)
            dbm_BufPrefetch(sel->pool, 'D', guessed,
                            path->reads ? DbmPrefetch::Block : DbmPrefetch::Place);
    }
    for (int moves = 0;; ++moves) {
        DbmBlockBuffer *b = nullptr;
        rc = DBM_BufGet('I', sel->pool, sel->index, 1, blk, &b);
        if (rc != DBM_OK) return rc;
        if (b->count == 0) return DBM_E_INDEX;
        int place = 0;
        int hit = rising && moves == 0 ? searchRising(b, e, s.k, path->key, &place)
                                       : dbm_SearchBlock(b->content(), b->count, e, s.k, path->key, &place);
        if (!hit && place >= b->count && b->next != 0 && moves < MAX_RIGHT_MOVES) {
            blk = b->next;
            path->block[0] = blk;
            continue;
        }
        path->cursor.block = blk;
        if (b->next == 0) noteRightmost(sel->index, b);
        if (!hit) {
            path->cursor.offset = static_cast<int16_t>(place * e);
            path->own = nullptr;
            return DBM_NOTFOUND;
        }
        std::memcpy(ownCopy, b->content() + place * e + s.k + s.o, s.l);
        path->own = ownCopy;
        if (guess) {
            const DbmItemPtr t = dbm_Trailer(ownCopy, s.l);
            if (t.item != 0 && t.block != guessed && moves == 0) learnRuns(sel, b, s, e);
        }
        path->cursor.offset = static_cast<int16_t>((place + 1) * e);
        return MEM_Test(path->own, s.l) ? DBM_OK : DBM_NOTFOUND;
    }
}

namespace {

// The leaf a cursor stands on: the index ring's slot of its last fetch while that still holds
// it (a scan's next entry in the same leaf), else through the ring's hash.
// The left neighbour of leaf blk (first key first) through the parent the last descent
// recorded, in *b: 1 when found there, 0 when the caller is to descend (the hint names
// another pool, file or block, no longer holds blk, blk is its parent's first child, or the
// leaf found does not link to blk), or an error of the pool files.
int leftByParent(DbmSelection *sel, int32_t blk, const uint8_t *first, DbmBlockBuffer **b) {
    ParentMemo &m = parentMemo;
    DbmFcb *idx = sel->index;
    if (m.pool != sel->pool || m.file != idx->file || m.block == 0 || idx->level < 1) return 0;
    const int k = idx->indexLen;
    DbmBlockBuffer *p = nullptr;
    int rc = DBM_BufGet('I', sel->pool, idx, 2, m.block, &p);
    if (rc != DBM_OK) return ioError(rc) ? rc : 0;
    const int n = p->count;
    int j = m.place;
    if (j <= 0 || j >= n || childOf(p, j, k) != blk) {
        dbm_SearchBlock(p->content(), n, k + 4, k, first, &j);
        if (j >= n || childOf(p, j, k) != blk) return 0;
    }
    if (j == 0) return 0;
    const int32_t left = childOf(p, j - 1, k);
    rc = DBM_BufGet('I', sel->pool, idx, 1, left, b);
    if (rc != DBM_OK) return ioError(rc) ? rc : 0;
    if ((*b)->next != blk) return 0;
    m.place = j - 1;
    return 1;
}

// The leaf that links to leaf `to`, found from leaf `from` along the level's links (at most
// MAX_RIGHT_MOVES of them), in *b; DBM_NOTFOUND where they do not lead there. A split the
// parents do not know yet (a crash between the write of the split leaf and its parent's)
// leaves leaves the parents do not name between the leaf they name and `to`.
int linkingTo(DbmSelection *sel, int32_t from, int32_t to, DbmBlockBuffer **b) {
    int32_t blk = from;
    for (int moves = 0; moves <= MAX_RIGHT_MOVES && blk != 0 && blk != to; ++moves) {
        int rc = DBM_BufGet('I', sel->pool, sel->index, 1, blk, b);
        if (rc != DBM_OK) return ioError(rc) ? rc : DBM_NOTFOUND;
        if ((*b)->next == to) return DBM_OK;
        blk = (*b)->next;
    }
    return DBM_NOTFOUND;
}

int cursorLeaf(DbmSelection *sel, int32_t blk, DbmBlockBuffer **b) {
    *b = dbm_BufAgain('I', sel->pool, sel->index, 1, blk);
    if (*b != nullptr) return DBM_OK;
    return DBM_BufGet('I', sel->pool, sel->index, 1, blk, b);
}

} // namespace

int DBM_IndexNext(DbmSelection *sel, DbmKeyPath *path) {
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    int32_t blk = path->cursor.block;
    int off = path->cursor.offset;
    path->cursor = {0, 0};
    DbmBlockBuffer *b = nullptr;
    int got = cursorLeaf(sel, blk, &b);
    if (got != DBM_OK) return ioError(got) ? got : DBM_E_INDEX;
    for (int32_t steps = 0; steps <= sel->pool->pcb.last; ++steps) {
        const uint8_t *content = b->content();
        // An offset in front of the leaf's first entry steps to that entry.
        for (int i = off > 0 ? off / e : 0; i < b->count; ++i) {
            const uint8_t *entry = content + i * e;
            if (!hasPart(entry + s.k + s.o, s.l)) continue;
            found(path, b, i, s);
            path->cursor = {blk, static_cast<int16_t>((i + 1) * e)};
            return DBM_OK;
        }
        if (b->next == 0) return DBM_EOF;
        blk = b->next;
        int rc = DBM_BufGet('I', sel->pool, sel->index, 1, blk, &b);
        if (rc != DBM_OK) return rc;
        off = 0;
    }
    return DBM_E_INDEX;
}

int DBM_IndexPrev(DbmSelection *sel, DbmKeyPath *path) {
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    int32_t blk = path->cursor.block;
    int off = path->cursor.offset;
    path->cursor = {0, 0};
    DbmBlockBuffer *b = nullptr;
    int got = cursorLeaf(sel, blk, &b);
    if (got != DBM_OK) return ioError(got) ? got : DBM_E_INDEX;
    for (int32_t steps = 0; steps <= sel->pool->pcb.last; ++steps) {
        int i = off / e;
        if (i > b->count) i = b->count;
        while (i > 0) {
            --i;
            const uint8_t *entry = b->content() + i * e;
            if (!hasPart(entry + s.k + s.o, s.l)) continue;
            found(path, b, i, s);
            path->cursor = {blk, static_cast<int16_t>(i * e)};
            return DBM_OK;
        }
        if (b->count == 0) return DBM_E_INDEX;
        uint8_t first[DBM_MAX_KEY];
        std::memcpy(first, b->content(), s.k);
        int held = leftByParent(sel, blk, first, &b);
        if (held < 0) return held;
        if (held == 1) {
            blk = b->block;
            off = b->count * e;
            continue;
        }
        // The recorded parents may belong to another search (of this or another file): the
        // block's first key is searched again, so the path leads to this very block.
        int32_t leaf = 0, left = 0;
        int rc = dbm_Descend(sel, path, first, &leaf);
        if (rc != DBM_OK) return rc;
        if (leaf != blk) {
            // The parents lead this leaf's first key to a leaf before it: a split they do not
            // know yet, and the leaf that links to this one lies from there along the level.
            rc = linkingTo(sel, leaf, blk, &b);
            if (rc != DBM_OK && rc != DBM_NOTFOUND) return rc;
            if (rc == DBM_OK) {
                blk = b->block;
                off = b->count * e;
                continue;
            }
        }
        rc = leftOf(sel, path, 0, blk, first, &left);
        if (rc != DBM_OK) return rc;
        if (left == 0) {
            path->cursor = {blk, 0}; // in front of the first entry
            return DBM_EOF;
        }
        // The child before this one in the parents, or a leaf the parents do not know between.
        rc = linkingTo(sel, left, blk, &b);
        if (rc == DBM_NOTFOUND) rc = DBM_BufGet('I', sel->pool, sel->index, 1, left, &b);
        if (rc != DBM_OK) return rc;
        blk = b->block;
        off = b->count * e;
    }
    return DBM_E_INDEX;
}

int DBM_IndexFirst(DbmSelection *sel, DbmKeyPath *path) {
    DbmFcb *idx = sel->index;
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    for (auto &blk : path->block) blk = 0;
    path->file = idx->file;
    int32_t blk = idx->start;
    DbmBlockBuffer *b = nullptr;
    for (int lv = idx->level; lv >= 1; --lv) {
        path->block[lv] = blk;
        int rc = DBM_BufGet('I', sel->pool, idx, lv + 1, blk, &b);
        if (rc != DBM_OK) return rc;
        if (b->count == 0) return DBM_E_INDEX;
        blk = childOf(b, 0, s.k);
    }
    for (int32_t steps = 0; steps <= sel->pool->pcb.last; ++steps) {
        path->block[0] = blk;
        int rc = DBM_BufGet('I', sel->pool, idx, 1, blk, &b);
        if (rc != DBM_OK) return rc;
        for (int i = 0; i < b->count; ++i) {
            if (!MEM_Test(b->content() + i * e + s.k + s.o, s.l)) continue;
            found(path, b, i, s);
            path->cursor = {blk, static_cast<int16_t>((i + 1) * e)};
            return DBM_OK;
        }
        if (b->next == 0) return DBM_NOTFOUND;
        blk = b->next;
    }
    return DBM_E_INDEX;
}

int DBM_IndexPut(DbmSelection *sel, DbmKeyPath *path) { return insert(sel, path, false); }

int DBM_IndexLoad(DbmSelection *sel, DbmKeyPath *path) { return insert(sel, path, true); }

int DBM_IndexUpd(DbmSelection *sel, DbmKeyPath *path) {
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    if (path->key == nullptr || path->data == nullptr) return DBM_E_ARG;
    DbmBlockBuffer *b = nullptr;
    int rc = DBM_BufGet('I', sel->pool, sel->index, 1, path->block[0], &b);
    if (rc != DBM_OK) return rc;
    if (b->count == 0) return DBM_E_INDEX;
    int place = 0;
    if (!dbm_SearchBlock(b->content(), b->count, e, s.k, path->key, &place))
        return DBM_E_INDEX;
    // The entry's own part changes in the leaf's ring slot, as an insert's does.
    rc = dbm_BufChangeInPlace('I', sel->pool, b);
    if (rc != DBM_OK) return rc;
    std::memcpy(b->content() + place * e + s.k + s.o, path->data, s.l);
    return dbm_BufPutInPlace('I', sel->pool, sel->index, 1, b);
}

int DBM_IndexDel(DbmSelection *sel, DbmKeyPath *path) {
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    if (path->key == nullptr) return DBM_E_ARG;
    DbmBlockBuffer *b = nullptr;
    int rc = DBM_BufGet('I', sel->pool, sel->index, 1, path->block[0], &b);
    if (rc != DBM_OK) return rc;
    dbm_CopyBuffer(&work, b);
    if (work.count == 0) return DBM_E_INDEX;
    int place = 0;
    // Only the entry of the key itself is removed: a place without the key is refused.
    if (!dbm_SearchBlock(work.content(), work.count, e, s.k, path->key, &place))
        return DBM_E_INDEX;
    uint8_t *entry = work.content() + place * e;
    if (sel->index->kind & DBM_KIND_MAIN) {
        std::memset(entry + s.k + s.o, 0, s.l);
        if (MEM_Test(entry + s.k, s.d))
            return DBM_BufPut('I', sel->pool, sel->index, 1, work.block, &work);
    }
    if (place == work.count - 1) {
        std::memset(entry + s.k, 0, s.d);
    } else {
        std::memmove(entry, entry + e, static_cast<size_t>(work.count - 1 - place) * e);
        --work.count;
        work.freeBytes = static_cast<int16_t>(work.freeBytes + e);
    }
    return DBM_BufPut('I', sel->pool, sel->index, 1, work.block, &work);
}
