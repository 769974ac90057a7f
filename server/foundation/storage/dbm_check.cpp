// The index walker and the index part of the repair pass.
//
// DBM_CheckIndex visits every block of an index level by level from the root and checks what
// holds for a sound index: each block is an index block of the file at its level with 1 to
// 255 entries and the matching free count, zeros behind the entries, keys strictly ascending
// within a level from its leftmost to its rightmost block, every inner entry's key equal to
// its child's last key, the children of a level linked left to right in the order of their
// parents with 0 after the last, the high key last on every level, and no block met twice.
//
// DBM_CheckPool adds the data: every chain and id-list run reached from an index entry must
// lie in data blocks of the file with a sound slot layout, be named once, end, and (lists)
// hold items in descending order with repeat counts up to 254 in runs of at most 2021 bytes.
// Blocks below FREE that no index, chain or the free chain reaches are counted as
// unreachable, items of reached blocks that nothing names as stray.
//
// After a crash the leaf level is complete (a split links its new block before the parent
// learns of it), but a parent may lack a separator, hold a stale one, or START may still name
// the old root. The repair then builds the inner levels anew from the leaf chain: new blocks
// first, START and LEVEL after them, the old inner blocks to the free chain last.
#include "server/foundation/storage/dbm_internal.h"
#include "server/foundation/storage/dbm_check_structs.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/foundation/mem.h"

namespace {

// The hook of the long walks (DBM_SetStepHook), called at every block they visit, so that a
// caller running them in slices (a batch job in Server's loop) hands the loop back between
// them. A negative result stops DBM_CheckPool, which changes nothing; the walks of the repair
// go on to their end, since a repair left half done would leave the pool refused.
int (*stepHook)() = nullptr;
bool stopsAllowed = false;
int stoppedWith = 0; // the hook's result that stopped the walk

int step() {
    if (stepHook == nullptr) return DBM_OK;
    const int rc = stepHook();
    if (rc >= 0 || !stopsAllowed) return DBM_OK;
    stoppedWith = rc;
    return rc;
}

struct Walk {
    DbmSelection *sel;
    DbmCheckReport *rep;
    std::unordered_set<int32_t> *seen;

    int fault(int code, int32_t block, const char *format, ...) const {
        va_list args;
        va_start(args, format);
        std::vsnprintf(rep->text, sizeof rep->text, format, args);
        va_end(args);
        rep->faultBlock = block;
        return code;
    }
};

bool isHigh(const uint8_t *key, int k) {
    for (int i = 0; i < k; ++i)
        if (key[i] != 0xFF) return false;
    return true;
}

// Fetches blk at level byte lb into copy and checks what every index block must hold.
int checkBlock(const Walk &w, int32_t blk, int lb, int e, DbmBlockBuffer *copy) {
    DbmFcb *idx = w.sel->index;
    if (int stop = step(); stop < 0) return w.fault(stop, blk, "the check was stopped");
    if (!w.seen->insert(blk).second) return w.fault(DBM_E_INDEX, blk, "block %d met twice", blk);
    DbmBlockBuffer *b = nullptr;
    int rc = DBM_BufGet('I', w.sel->pool, idx, lb, blk, &b);
    if (rc != DBM_OK) {
        return w.fault(rc, blk, "block %d: fetch at level byte %d failed (%d)", blk, lb, rc);
    }
    dbm_CopyBuffer(copy, b);
    if (copy->kind != 4) return w.fault(DBM_E_INDEX, blk, "block %d: kind %d", blk, copy->kind);
    DbmFault f{};
    if (int rc2 = dbm_IndexEntriesFault(copy, idx->indexLen, e, &f); rc2 != DBM_OK)
        return w.fault(rc2, blk, "%s", f.text);
    if (blk > w.rep->highest) w.rep->highest = blk;
    return DBM_OK;
}

int walkIndex(DbmSelection *sel, DbmCheckReport *rep, std::unordered_set<int32_t> *seen) {
    Walk w{sel, rep, seen};
    DbmFcb *idx = sel->index;
    const int k = idx->indexLen, d = idx->entryLen;
    if (idx->level < 0 || idx->level > DBM_MAX_LEVEL)
        return w.fault(DBM_E_INDEX, idx->start, "LEVEL %d", idx->level);
    std::vector<int32_t> blocks{idx->start};
    std::vector<uint8_t> expected(k, 0xFF); // the root ends in the high key
    DbmBlockBuffer copy;
    for (int lv = idx->level; lv >= 0; --lv) {
        const int e = lv > 0 ? k + 4 : k + d;
        std::vector<int32_t> children;
        std::vector<uint8_t> childKeys;
        std::vector<uint8_t> previous;
        for (size_t i = 0; i < blocks.size(); ++i) {
            int32_t blk = blocks[i];
            int rc = checkBlock(w, blk, lv + 1, e, &copy);
            if (rc != DBM_OK) return rc;
            const uint8_t *c = copy.content();
            const uint8_t *last = c + (copy.count - 1) * e;
            if (!previous.empty() && std::memcmp(previous.data(), c, k) >= 0)
                return w.fault(DBM_E_INDEX, blk, "block %d: first key not above its left neighbour",
                               blk);
            if (std::memcmp(last, expected.data() + i * k, k) != 0)
                return w.fault(DBM_E_INDEX, blk,
                               lv == idx->level ? "root %d does not end in the high key"
                                                : "block %d: last key differs from its separator",
                               blk);
            int32_t want = i + 1 < blocks.size() ? blocks[i + 1] : 0;
            if (copy.next != want)
                return w.fault(DBM_E_INDEX, blk, "block %d: right link %d, expected %d", blk,
                               copy.next, want);
            if (lv > 0) {
                for (int j = 0; j < copy.count; ++j) {
                    children.push_back(dbm_GetFW(c + j * e + k));
                    childKeys.insert(childKeys.end(), c + j * e, c + j * e + k);
                }
            } else {
                for (int j = 0; j < copy.count; ++j)
                    if (MEM_Test(c + j * e + k, d)) ++rep->keys;
                if (want == 0 && MEM_Test(last + k, d))
                    return w.fault(DBM_E_INDEX, blk, "the high key holds data");
            }
            previous.assign(last, last + k);
            ++rep->blocks[lv];
        }
        blocks.swap(children);
        expected.swap(childKeys);
    }
    return DBM_OK;
}

// The leaf chain from the leftmost leaf: blocks and their last keys.
int walkLeaves(DbmSelection *sel, DbmCheckReport *rep, std::unordered_set<int32_t> *seen,
               std::vector<int32_t> *leaves, std::vector<uint8_t> *lastKeys) {
    Walk w{sel, rep, seen};
    DbmFcb *idx = sel->index;
    const int k = idx->indexLen, d = idx->entryLen;
    int32_t blk = idx->start;
    for (int lv = idx->level; lv >= 1; --lv) {
        DbmBlockBuffer *b = nullptr;
        int rc = DBM_BufGet('I', sel->pool, idx, lv + 1, blk, &b);
        if (rc != DBM_OK) return w.fault(rc, blk, "block %d: leftmost path broken (%d)", blk, rc);
        if (b->count == 0) return w.fault(DBM_E_INDEX, blk, "block %d: no entries", blk);
        blk = dbm_GetFW(b->content() + k);
    }
    DbmBlockBuffer copy;
    std::vector<uint8_t> previous;
    while (blk != 0) {
        int rc = checkBlock(w, blk, 1, k + d, &copy);
        if (rc != DBM_OK) return rc;
        const uint8_t *c = copy.content();
        const uint8_t *last = c + (copy.count - 1) * (k + d);
        if (!previous.empty() && std::memcmp(previous.data(), c, k) >= 0)
            return w.fault(DBM_E_INDEX, blk, "leaf %d: first key not above its left neighbour", blk);
        for (int j = 0; j < copy.count; ++j)
            if (MEM_Test(c + j * (k + d) + k, d)) ++rep->keys;
        if (copy.next == 0 && !isHigh(last, k))
            return w.fault(DBM_E_INDEX, blk, "rightmost leaf %d does not end in the high key", blk);
        previous.assign(last, last + k);
        ++rep->blocks[0];
        if (leaves) leaves->push_back(blk);
        if (lastKeys) lastKeys->insert(lastKeys->end(), last, last + k);
        blk = copy.next;
    }
    return DBM_OK;
}


struct DataWalk {
    DbmPool *pool;
    DbmCheckReport *rep;
    const std::unordered_set<int32_t> *index;          // index blocks
    std::unordered_map<int32_t, int> live;             // data block -> live items
    std::unordered_map<int32_t, int> named;            // data block -> items named
    std::unordered_set<int64_t> items;                 // (block << 8) | item named so far

    int fault(int code, int32_t block, const char *format, ...) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(rep->text, sizeof rep->text, format, args);
        va_end(args);
        rep->faultBlock = block;
        return code;
    }
};

// Checks a data block of file f once: kind, owner, level, slots filling the used bytes.
int checkDataBlock(DataWalk &w, const DbmFcb *f, int32_t blk, DbmBlockBuffer *b) {
    if (blk < DBM_FIRST_BLOCK || blk > w.pool->pcb.last)
        return w.fault(DBM_E_BLOCK, blk, "data block %d out of range", blk);
    if (w.index->count(blk)) return w.fault(DBM_E_OWNER, blk, "block %d is index and data", blk);
    if (int stop = step(); stop < 0) return w.fault(stop, blk, "the check was stopped");
    // The cache may hold a newer image than the disk (write-back): the ring's copy, found by
    // the ring's hash, else the disk's.
    if (const int s = dbm_RingFind(w.pool, 'D', blk); s >= 0) {
        dbm_CopyBuffer(b, w.pool->dataRing.slot[s]);
    } else if (dbm_ReadBlock(w.pool, blk, b) != DBM_OK) {
        return w.fault(DBM_E_READ, blk, "data block %d unreadable", blk);
    }
    if (w.live.count(blk)) return DBM_OK;
    if (b->kind != 0 || b->level != 0 || b->owner != f->file)
        return w.fault(DBM_E_OWNER, blk, "data block %d: kind %d level %d owner %d", blk, b->kind,
                       b->level, b->owner);
    DbmFault fault{};
    int live = 0;
    if (int rc = dbm_DataSlotsFault(b, &live, &fault); rc != DBM_OK)
        return w.fault(rc, blk, "%s", fault.text);
    w.live[blk] = live;
    ++w.rep->dataBlocks;
    return DBM_OK;
}

// Descending items with counts up to 254; prev holds the last value seen (empty at start).
int checkItems(DataWalk &w, int32_t blk, const uint8_t *items, int len, int il,
               std::vector<uint8_t> *prev) {
    DbmFault f{};
    if (int rc = dbm_ListItemsFault(items, len, il, prev->empty() ? nullptr : prev->data(), &f);
        rc != DBM_OK)
        return w.fault(rc, blk, "block %d: %s", blk, f.text);
    prev->assign(items + len - il + 1, items + len);
    return DBM_OK;
}

int walkChain(DataWalk &w, const DbmFcb *f, DbmItemPtr p, bool list, std::vector<uint8_t> *prev) {
    DbmBlockBuffer b;
    const int il = f->itemLen;
    while (p.block != 0) {
        int rc = checkDataBlock(w, f, p.block, &b);
        if (rc != DBM_OK) return rc;
        if (!w.items.insert((int64_t(p.block) << 8) | p.item).second)
            return w.fault(DBM_E_ITEM, p.block, "item %d of block %d named twice", p.item, p.block);
        int off = 0;
        if (dbm_FindSlot(&b, p.item, &off) != DBM_OK)
            return w.fault(DBM_E_ITEM, p.block, "item %d of block %d missing", p.item, p.block);
        ++w.named[p.block];
        ++w.rep->items;
        const int len = dbm_SlotLength(&b, off);
        if (list) {
            if (len > DBM_ITEM_MAX / il * il)
                return w.fault(DBM_E_ITEM, p.block, "run of %d bytes", len);
            rc = checkItems(w, p.block, b.content() + off + 2, len, il, prev);
            if (rc != DBM_OK) return rc;
        }
        p = dbm_SlotNext(&b, off);
    }
    return DBM_OK;
}

int walkData(DataWalk &w, DbmFcb *f) {
    DbmSelection sel = {w.pool, f, f};
    if (f->kind & DBM_KIND_SUB) {
        sel.index = w.pool->pcb.fcb[f->main];
        if (sel.index == nullptr) return w.fault(DBM_E_FILE, 0, "main file %d missing", f->main);
    }
    const DbmSizes s = dbm_Sizes(&sel);
    const bool list = (f->dataFlags & DBM_DATA_LIST) != 0;
    const bool variable = (f->dataFlags & DBM_DATA_VARIABLE) != 0;
    const int il = f->itemLen;
    if (list && (il < 2 || il > 64)) return w.fault(DBM_E_ITEM, 0, "item length %d", il);
    uint8_t key[DBM_MAX_KEY] = {};
    DbmKeyPath path = {};
    path.key = key;
    int rc = DBM_IndexFirst(&sel, &path);
    for (int32_t visited = 1; rc == DBM_OK; ++visited) {
        if (visited % 64 == 0)
            if (int stop = step(); stop < 0) return w.fault(stop, 0, "the check was stopped");
        const uint8_t *own = path.own;
        std::vector<uint8_t> prev;
        if (!variable) {
            if (list) {
                rc = checkItems(w, path.cursor.block, own, il <= s.l ? il : s.l, il, &prev);
                if (rc != DBM_OK) return rc;
            }
        } else {
            DbmItemPtr t = dbm_Trailer(own, s.l);
            const int inl = s.l - DBM_TRAILER;
            if (t.item == 0) {
                int32_t n = t.block;
                if (n < 0 || n > inl)
                    return w.fault(DBM_E_ITEM, path.cursor.block, "inline length %d", n);
                if (MEM_Test(own + n, inl - n))
                    return w.fault(DBM_E_ITEM, path.cursor.block, "bytes behind inline data");
                if (list && n > 0) {
                    rc = checkItems(w, path.cursor.block, own, n, il, &prev);
                    if (rc != DBM_OK) return rc;
                }
            } else {
                if (list && MEM_Test(own, inl))
                    return w.fault(DBM_E_ITEM, path.cursor.block, "chained list with inline bytes");
                rc = walkChain(w, f, t, list, &prev);
                if (rc != DBM_OK) return rc;
            }
        }
        rc = DBM_IndexNext(&sel, &path);
    }
    return rc == DBM_EOF || rc == DBM_NOTFOUND ? DBM_OK : rc;
}

void clearReport(DbmCheckReport *rep) { std::memset(rep, 0, sizeof *rep); }

bool ioError(int rc) {
    return rc == DBM_E_READ || rc == DBM_E_WRITE || rc == DBM_E_MEMORY;
}

// Inner blocks of the old index, level by level along the chains from the leftmost path; a
// chain ends at the first block that is not one of them. 0 or an error of the pool files.
int oldInnerBlocks(DbmSelection *sel, std::vector<std::pair<int32_t, int>> *out) {
    DbmFcb *idx = sel->index;
    std::unordered_set<int32_t> seen;
    int32_t leftmost = idx->start;
    for (int lv = idx->level; lv >= 1; --lv) {
        int32_t blk = leftmost, below = 0;
        while (blk != 0 && seen.insert(blk).second) {
            DbmBlockBuffer *b = nullptr;
            int rc = DBM_BufGet('I', sel->pool, idx, lv + 1, blk, &b);
            if (ioError(rc)) return rc;
            if (rc != DBM_OK || b->kind != 4) break;
            if (blk == leftmost && b->count > 0) below = dbm_GetFW(b->content() + idx->indexLen);
            out->emplace_back(blk, lv + 1);
            blk = b->next;
        }
        if (below == 0) break;
        leftmost = below;
    }
    return DBM_OK;
}

} // namespace

int DBM_CheckIndex(DbmSelection *sel, DbmCheckReport *rep) {
    clearReport(rep);
    std::unordered_set<int32_t> seen;
    return walkIndex(sel, rep, &seen);
}

int DBM_IndexRebuild(DbmSelection *sel) {
    DbmPool *pool = sel->pool;
    DbmFcb *idx = sel->index;
    const int k = idx->indexLen;
    DbmCheckReport rep;
    clearReport(&rep);
    std::unordered_set<int32_t> seen;
    std::vector<int32_t> level;
    std::vector<uint8_t> keys;
    int rc = walkLeaves(sel, &rep, &seen, &level, &keys);
    if (rc != DBM_OK) return rc;
    std::vector<std::pair<int32_t, int>> old;
    rc = oldInnerBlocks(sel, &old);
    if (rc != DBM_OK) return rc;

    const int perBlock = std::min(DBM_MAX_ENTRIES, DBM_CONTENT_SIZE / (k + 4));
    int height = 0;
    std::vector<DbmBlockBuffer> built;
    while (level.size() > 1) {
        if (height + 1 > DBM_MAX_LEVEL) return DBM_E_LEVELS;
        const size_t n = level.size();
        const size_t count = (n + perBlock - 1) / perBlock;
        const size_t each = (n + count - 1) / count; // spread evenly: no tiny last block
        built.assign(count, DbmBlockBuffer{});
        for (auto &b : built) {
            dbm_ClearBuffer(&b);
            b.kind = 4;
            rc = DBM_BufGetFree('I', pool, idx, &b);
            if (rc != DBM_OK) return rc;
            b.kind = 4;
            b.level = static_cast<uint8_t>(height + 2);
        }
        std::vector<int32_t> upper;
        std::vector<uint8_t> upperKeys;
        for (size_t i = 0; i < n; ++i) {
            DbmBlockBuffer &b = built[i / each];
            uint8_t *entry = b.content() + b.count * (k + 4);
            std::memcpy(entry, keys.data() + i * k, k);
            dbm_PutFW(entry + k, level[i]);
            ++b.count;
        }
        for (size_t j = 0; j < count; ++j) {
            DbmBlockBuffer &b = built[j];
            b.freeBytes = static_cast<int16_t>(DBM_CONTENT_SIZE - b.count * (k + 4));
            b.next = j + 1 < count ? built[j + 1].block : 0;
            rc = DBM_BufPut('I', pool, idx, b.level, b.block, &b);
            if (rc != DBM_OK) return rc;
            upper.push_back(b.block);
            const uint8_t *last = b.content() + (b.count - 1) * (k + 4);
            upperKeys.insert(upperKeys.end(), last, last + k);
        }
        level.swap(upper);
        keys.swap(upperKeys);
        ++height;
    }
    rc = DBM_BufFlush(pool);
    if (rc != DBM_OK) return rc;
    idx->start = level[0];
    idx->level = static_cast<int16_t>(height);
    rc = DBM_FcbPut(pool, idx);
    if (rc != DBM_OK) return rc;
    DbmBlockBuffer copy;
    for (const auto &[blk, lb] : old) {
        DbmBlockBuffer *b = nullptr;
        rc = DBM_BufGet('I', pool, idx, lb, blk, &b);
        if (ioError(rc)) return rc;
        if (rc != DBM_OK) continue;
        dbm_CopyBuffer(&copy, b);
        rc = DBM_BufRelease('I', pool, idx, lb, blk, &copy);
        if (rc != DBM_OK) return rc;
    }
    return DBM_OK;
}

void DBM_SetStepHook(int (*hook)()) {
    stepHook = hook;
}

int DBM_CheckPool(const char *pool, DbmCheckReport *rep) {
    clearReport(rep);
    DbmPool *p = DBM_FindPool(pool);
    if (p == nullptr) return DBM_E_NOPOOL;
    stopsAllowed = true;
    stoppedWith = 0;
    int rc = dbm_CheckPoolBlocks(p, rep, nullptr);
    stopsAllowed = false;
    if (stoppedWith < 0) {
        // Stopped on the caller's word, not a fault of the pool.
        std::snprintf(rep->text, sizeof rep->text, "the check was stopped");
        rep->faultBlock = 0;
        rc = stoppedWith;
    }
    return rc;
}

int dbm_CheckPoolBlocks(DbmPool *p, DbmCheckReport *rep, std::vector<int32_t> *unreached,
                        std::vector<DbmStrayItem> *strays) {
    clearReport(rep);
    std::unordered_set<int32_t> seen;
    for (int n = 1; n <= DBM_MAX_FILE; ++n) {
        DbmFcb *f = p->pcb.fcb[n];
        if (f == nullptr || (f->kind & DBM_KIND_SUB)) continue;
        DbmSelection sel = {p, f, f};
        DbmCheckReport one;
        clearReport(&one);
        int rc = walkIndex(&sel, &one, &seen);
        rep->keys += one.keys;
        for (int lv = 0; lv < DBM_PATH_LEVELS; ++lv) rep->blocks[lv] += one.blocks[lv];
        rep->highest = std::max(rep->highest, one.highest);
        if (rc != DBM_OK) {
            char prefix[16];
            int used = std::snprintf(prefix, sizeof prefix, "file %d: ", n);
            std::memcpy(rep->text, prefix, used);
            std::memcpy(rep->text + used, one.text, sizeof rep->text - used - 1);
            rep->text[sizeof rep->text - 1] = 0;
            rep->faultBlock = one.faultBlock;
            return rc;
        }
    }
    DataWalk dw{p, rep, &seen, {}, {}, {}};
    for (int n = 1; n <= DBM_MAX_FILE; ++n) {
        DbmFcb *f = p->pcb.fcb[n];
        if (f == nullptr || !(f->dataFlags & (DBM_DATA_DATA | DBM_DATA_LIST))) continue;
        int rc = walkData(dw, f);
        if (rc != DBM_OK) {
            char text[sizeof rep->text];
            std::snprintf(text, sizeof text, "file %d: %.140s", n, rep->text);
            std::memcpy(rep->text, text, sizeof text);
            return rc;
        }
    }
    // Items whose release is held back (write-back mode) are not stray: nothing names them
    // and they go at the next commit.
    std::vector<DbmItemPtr> held;
    dbm_HeldItems(p, &held);
    std::unordered_map<int32_t, int> waiting;
    for (const DbmItemPtr &h : held)
        if (!dw.items.count((int64_t(h.block) << 8) | h.item)) ++waiting[h.block];
    std::unordered_set<int64_t> heldAt;
    for (const DbmItemPtr &h : held) heldAt.insert((int64_t(h.block) << 8) | h.item);
    for (const auto &[blk, live] : dw.live) {
        const int stray = live - dw.named[blk] - waiting[blk];
        rep->strayItems += stray;
        if (blk > rep->highest) rep->highest = blk;
        if (strays == nullptr || stray <= 0) continue;
        step(); // the repair's walk: it goes on to its end
        // The orphans themselves: the live slots of the block that nothing named.
        DbmBlockBuffer b;
        int rc = dbm_ReadBlock(p, blk, &b);
        if (rc != DBM_OK) return rc;
        const uint8_t *c = b.content();
        const int used = DBM_CONTENT_SIZE - b.freeBytes;
        int off = 0;
        for (int i = 1; i <= b.count && off + 2 <= used; ++i) {
            const int n = dbm_GetHW(c + off);
            if (n == 0) {
                off += 2;
                continue;
            }
            const int64_t at = (int64_t(blk) << 8) | i;
            if (!dw.items.count(at) && !heldAt.count(at))
                strays->push_back({b.owner, {blk, static_cast<uint8_t>(i)}});
            off += n + 2;
        }
    }
    // Every block in use lies below FREE; the free chain holds free blocks only, once each.
    if (rep->highest >= p->pcb.free) {
        std::snprintf(rep->text, sizeof rep->text, "block %d in use at or above FREE %d",
                      rep->highest, p->pcb.free);
        return DBM_E_CHAIN;
    }
    DbmBlockBuffer b;
    int32_t blk = p->pcb.chain;
    while (blk != 0) {
        if (int stop = step(); stop < 0) return stop;
        bool proper = blk >= DBM_FIRST_BLOCK && blk < p->pcb.free && seen.insert(blk).second &&
                      !dw.live.count(blk);
        if (proper && dbm_ReadBlock(p, blk, &b) != DBM_OK) {
            std::snprintf(rep->text, sizeof rep->text, "free block %d unreadable", blk);
            rep->faultBlock = blk;
            return DBM_E_READ;
        }
        if (!proper || b.owner != 0 || b.kind != 0) {
            std::snprintf(rep->text, sizeof rep->text, "free chain broken at block %d", blk);
            rep->faultBlock = blk;
            return DBM_E_CHAIN;
        }
        ++rep->freeBlocks;
        blk = b.chain;
    }
    for (int32_t x = DBM_FIRST_BLOCK; x < p->pcb.free; ++x) {
        if (x % 4096 == 0)
            if (int stop = step(); stop < 0) return stop;
        if (seen.count(x) || dw.live.count(x) || waiting.count(x)) continue;
        ++rep->unreachable;
        if (unreached != nullptr) unreached->push_back(x);
    }
    return DBM_OK;
}

int dbm_RepairIndexes(DbmPool *pool) {
    for (int n = 1; n <= DBM_MAX_FILE; ++n) {
        DbmFcb *f = pool->pcb.fcb[n];
        if (f == nullptr || (f->kind & DBM_KIND_SUB)) continue;
        DbmSelection sel = {pool, f, f};
        // START must name an index block of the file; its level byte gives LEVEL.
        if (f->start < DBM_FIRST_BLOCK || f->start > pool->pcb.last) return DBM_E_BLOCK;
        DbmBlockBuffer root;
        int rc = dbm_ReadBlock(pool, f->start, &root);
        if (rc != DBM_OK) return rc;
        if (root.kind != 4 || root.owner != f->file || root.level < 1 ||
            root.level > DBM_MAX_LEVEL + 1)
            return DBM_E_OWNER;
        f->level = static_cast<int16_t>(root.level - 1);
        DbmCheckReport rep;
        if (DBM_CheckIndex(&sel, &rep) == DBM_OK) continue;
        char line[240];
        std::snprintf(line, sizeof line, "DBM: REPAIR FILE=%03d INDEX REBUILT: %s", n, rep.text);
        rc = DBM_IndexRebuild(&sel);
        if (rc != DBM_OK) return rc;
        dbm_LogText(line);
        rc = DBM_CheckIndex(&sel, &rep);
        if (rc != DBM_OK) return rc;
    }
    return DBM_OK;
}
