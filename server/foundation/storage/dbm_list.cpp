// Id lists in storage: under each key of a list file a list of ITEMLEN-byte items in
// descending order of their value bytes.
//
// List item (ITEMLEN bytes, 2 to 64; 4 for record ids):
//   0      1          repeat count: 0 = present once, +1 for each further insert, at most 254
//   1      ITEMLEN-1  the value (for ids the low 3 bytes of the 4-byte big-endian id)
// Forms of the list under one key (the file's own entry part, L bytes):
//   fixed data:       the entry part holds the one item (one value per key)
//   variable, inline: items in the first L-5 bytes, trailer = 4-byte length, 0 byte
//   variable, chain:  the first L-5 bytes zero, trailer = block (4) and item (1) of the first
//                     run; a run is a data item (see dbm_data.cpp) holding a descending
//                     sequence of items, at most 2021 bytes; runs are chained in descending
//                     order through their next pointers.
// A new run goes into the file's hint block only when it is the list's only run and smaller
// than 1010 bytes; otherwise into a free block. New runs are stored before the entry or run
// that names them; a run is released only after nothing names it.
//
// A chain of many runs gets a directory in memory (each run's pointer and lowest item, in
// chain order), built by one walk and kept exact by the changes here, so that the run of a
// value is found by a binary search instead of a walk from the first run. Whatever else may
// change runs (an undone change, a file emptied or dropped, a repair, the pool's close) drops
// the pool's directories (dbm_ListDirectoriesDrop); a directory whose first run is not the
// entry's, or whose run does not lead to the next one it names, is dropped and rebuilt.
#include "server/foundation/storage/dbm_internal.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

constexpr int MAX_COUNT = 254;
constexpr int HINT_LIMIT = 1010;

struct Work {
    DbmSelection *sel;
    DbmKeyPath *path;
    DbmSizes s;
    int il;                           // ITEMLEN
    uint8_t part[DBM_MAX_ENTRY_DATA]; // copy of the entry part
    uint8_t item[64];                 // the value as an item (repeat count 0)
};

DbmBlockBuffer runBlock;   // block of the current run (working copy)
DbmBlockBuffer otherBlock; // block of a new run or of the previous run

int maxRun(int il) {
    return DBM_ITEM_MAX / il * il;
}

// The value bytes of two items compared (memcmp's sign), inline for the few bytes of ids.
int compareValues(const uint8_t *a, const uint8_t *b, int il) {
    for (int i = 1; i < il; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Descending search: 1 found at *place; 0 with *place where the value goes.
int searchRun(const uint8_t *items, int n, int il, const uint8_t *value, int *place) {
    // Ids mostly come in rising order: the new one goes before the first item.
    if (n > 0 && compareValues(items, value, il) < 0) {
        *place = 0;
        return 0;
    }
    int low = 0, high = n - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int cmp = compareValues(items + mid * il, value, il);
        if (cmp == 0) {
            *place = mid;
            return 1;
        }
        if (cmp > 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    *place = low;
    return 0;
}

// ---- Directories of runs ----

constexpr int DIRECTORY_FROM = 8;                // chains of fewer runs are walked
constexpr size_t DIRECTORY_RUNS_MAX = 8u << 20;  // runs kept in all directories at most

struct RunDirectory {
    DbmItemPtr first{0, 0};      // the entry's first run when it was built
    std::vector<DbmItemPtr> runs; // in chain order (descending values)
    std::vector<uint8_t> lows;    // il bytes a run: its last (lowest) item
    int64_t items = 0;            // values in the list
};

std::unordered_map<std::string, RunDirectory> directories;
size_t directoryRuns = 0;

bool samePtr(DbmItemPtr a, DbmItemPtr b) { return a.block == b.block && a.item == b.item; }

std::string directoryName(const DbmSelection *sel, const uint8_t *key, int k) {
    std::string name(reinterpret_cast<const char *>(&sel->pool), sizeof sel->pool);
    name.append(reinterpret_cast<const char *>(&sel->fcb->file), sizeof sel->fcb->file);
    name.append(reinterpret_cast<const char *>(key), k);
    return name;
}

void forget(const std::string &name) {
    auto it = directories.find(name);
    if (it == directories.end()) return;
    directoryRuns -= it->second.runs.size();
    directories.erase(it);
}

// The run that holds or would take value: the first whose lowest item is not above it, else
// the last.
size_t runFor(const RunDirectory &d, const uint8_t *value, int il) {
    size_t lo = 0, hi = d.runs.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (compareValues(d.lows.data() + mid * il, value, il) <= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo < d.runs.size() ? lo : d.runs.size() - 1;
}

// runFor by galloping from run `from` on, for values that come in descending order: steps of
// doubling width over the lows, then a binary search within the last step.
size_t runFrom(const RunDirectory &d, size_t from, const uint8_t *value, int il) {
    const size_t runs = d.runs.size();
    auto below = [&](size_t r) { return compareValues(d.lows.data() + r * il, value, il) > 0; };
    if (from >= runs) return runs - 1;
    if (!below(from)) return from;
    size_t lo = from, step = 1; // the low of run lo is above value
    size_t hi = from + step;
    while (hi < runs && below(hi)) {
        lo = hi;
        step *= 2;
        hi = runs - lo > step ? lo + step : runs;
    }
    if (hi > runs) hi = runs;
    while (hi - lo > 1) { // low of lo above value; hi == runs or its low not above
        const size_t mid = lo + (hi - lo) / 2;
        if (below(mid))
            lo = mid;
        else
            hi = mid;
    }
    return hi < runs ? hi : runs - 1;
}

// runFor for a list of ids (4-byte items), for the first of a few ids probed: the run is
// guessed from the value's place in the span of the first and last runs' lows (the runs of a
// long list of record ids cover about equal spans of ids) and galloped to from there. The
// lows of a long list lie in many cache lines, rarely in the processor's cache when a probe
// comes: a guess reads about three of them, a binary search about one per halving. A list
// whose runs are not spread evenly costs at most about twice the halvings.
size_t runGuessed(const RunDirectory &d, const uint8_t *value, int il) {
    const size_t runs = d.runs.size();
    if (il != 4 || runs < 2) return runFor(d, value, il);
    auto low = [&](size_t r) {
        const uint8_t *p = d.lows.data() + r * 4;
        return uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    };
    const uint32_t v = uint32_t{value[1]} << 16 | uint32_t{value[2]} << 8 | value[3];
    const uint32_t top = low(0), bottom = low(runs - 1);
    if (v >= top) return 0;
    if (v <= bottom) return runs - 1;
    // bottom < v < top: the answer is a run from 1 to runs - 1.
    const size_t guess = static_cast<size_t>(uint64_t{top - v} * (runs - 1) / (top - bottom));
    if (low(guess) > v) return runFrom(d, guess, value, il); // further down the chain
    // The low of run hi is not above v: gallop back to a run whose low is above it.
    size_t hi = guess, lo = guess, step = 1;
    for (;;) {
        lo = hi > step ? hi - step : 0;
        if (lo == 0 || low(lo) > v) break;
        hi = lo;
        step *= 2;
    }
    while (hi - lo > 1) { // the low of lo above v, of hi not
        const size_t mid = lo + (hi - lo) / 2;
        if (low(mid) > v)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

// The run at p in its ring slot: *slot, the slot's offset, its length and next pointer.
int runAt(DbmSelection *sel, DbmItemPtr p, int il, DbmBlockBuffer **slot, int *off, int *len,
          DbmItemPtr *next) {
    int rc = DBM_BufGet('D', sel->pool, sel->fcb, 0, p.block, slot);
    if (rc != DBM_OK) return rc;
    if ((*slot)->kind != 0) return DBM_E_OWNER;
    dbm_PrefetchUsed(*slot);
    bool hole = false;
    rc = dbm_FindRingSlot(*slot, p.item, off, &hole);
    if (rc != DBM_OK) return hole ? DBM_E_TOOLONG : rc;
    *len = dbm_SlotLength(*slot, *off);
    if (*len <= 0 || *len % il != 0) return DBM_E_ITEM;
    *next = dbm_SlotNext(*slot, *off);
    return DBM_OK;
}

// Asks the cache for the runs to come while run `at` of d is read: the hash line of the
// third run ahead, the slot of the second, the bytes of the next, so that the misses of each
// stage overlap the reading of a run instead of following one another.
void prefetchAhead(DbmSelection *sel, const RunDirectory &d, size_t at) {
    const size_t runs = d.runs.size();
    if (at + 3 < runs) dbm_BufPrefetch(sel->pool, 'D', d.runs[at + 3].block, DbmPrefetch::Hash);
    if (at + 2 < runs) dbm_BufPrefetch(sel->pool, 'D', d.runs[at + 2].block, DbmPrefetch::Slot);
    if (at + 1 < runs) dbm_BufPrefetch(sel->pool, 'D', d.runs[at + 1].block, DbmPrefetch::Bytes);
}

// Calls run(p, items, len) for each run of the chain from first, in chain order, until run
// answers false. With the chain's directory (ahead), the cache is asked for the runs to come
// while one is read (prefetchAhead). The chain itself is followed either way.
template <class Run>
int eachRun(DbmSelection *sel, int il, DbmItemPtr first, Run run,
            const RunDirectory *ahead = nullptr) {
    DbmItemPtr cur = first;
    for (int steps = 0; cur.block != 0; ++steps) {
        if (steps > 16 * 1024 * 1024) return DBM_E_ITEM;
        DbmBlockBuffer *slot = nullptr;
        int off = 0, len = 0;
        DbmItemPtr next{0, 0};
        int rc = runAt(sel, cur, il, &slot, &off, &len, &next);
        if (rc != DBM_OK) return rc;
        if (ahead) prefetchAhead(sel, *ahead, static_cast<size_t>(steps));
        if (!run(cur, slot->content() + off + 2, len)) return DBM_OK;
        cur = next;
    }
    return DBM_OK;
}

// Builds the directory of the chain from first by one walk.
int buildDirectory(DbmSelection *sel, int il, DbmItemPtr first, RunDirectory *d) {
    d->first = first;
    return eachRun(sel, il, first, [&](DbmItemPtr p, const uint8_t *items, int len) {
        d->runs.push_back(p);
        d->lows.insert(d->lows.end(), items + len - il, items + len);
        d->items += len / il;
        return true;
    });
}

// The directory of the chain from first under key: the one kept when it still starts there,
// else (with build) a new one when the chain has enough runs. Null: walk the chain.
int directoryFor(DbmSelection *sel, const uint8_t *key, int k, int il, DbmItemPtr first,
                 bool build, RunDirectory **out) {
    *out = nullptr;
    const std::string name = directoryName(sel, key, k);
    auto it = directories.find(name);
    if (it != directories.end()) {
        if (samePtr(it->second.first, first)) {
            *out = &it->second;
            return DBM_OK;
        }
        forget(name);
    }
    if (!build) return DBM_OK;
    RunDirectory d;
    int rc = buildDirectory(sel, il, first, &d);
    if (rc != DBM_OK) return rc;
    if (d.runs.size() < size_t(DIRECTORY_FROM)) return DBM_OK;
    if (directoryRuns + d.runs.size() > DIRECTORY_RUNS_MAX) {
        directories.clear();
        directoryRuns = 0;
    }
    directoryRuns += d.runs.size();
    *out = &(directories[name] = std::move(d));
    return DBM_OK;
}

int writeEntry(Work &w) {
    w.path->data = w.part;
    int rc = DBM_IndexUpd(w.sel, w.path);
    w.path->data = nullptr;
    return rc;
}

void setInline(Work &w, const uint8_t *items, int len) {
    std::memset(w.part, 0, w.s.l);
    std::memcpy(w.part, items, len);
    dbm_PutFW(w.part + w.s.l - DBM_TRAILER, len);
}

void setChain(Work &w, DbmItemPtr p) {
    std::memset(w.part, 0, w.s.l);
    dbm_PutFW(w.part + w.s.l - DBM_TRAILER, p.block);
    w.part[w.s.l - 1] = p.item;
}

// Replaces the data of the slot at off with len bytes; the caller checked the room.
int setRun(DbmBlockBuffer *b, int off, const uint8_t *bytes, int len) {
    uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    const int old = dbm_GetHW(c + off) - 5;
    const int delta = len - old;
    if (b->freeBytes - delta < 0) return DBM_E_OVERFLOW;
    const int tail = off + 2 + old;
    std::memmove(c + tail + delta, c + tail, used - tail);
    if (delta < 0) std::memset(c + used + delta, 0, -delta);
    std::memcpy(c + off + 2, bytes, len);
    dbm_PutHW(c + off, len + 5);
    b->freeBytes = static_cast<int16_t>(b->freeBytes - delta);
    return DBM_OK;
}

// Writes a new run (bytes, next) into a chosen block; *out its pointer.
int newRun(Work &w, const uint8_t *bytes, int len, DbmItemPtr next, bool onlyRun, int32_t avoid,
           DbmItemPtr *out) {
    // Into the hint block: appended in its ring slot.
    if (onlyRun && len < HINT_LIMIT) {
        int done = dbm_PutIntoHint(w.sel, bytes, len, next, avoid, out);
        if (done != 0) return done < 0 ? done : DBM_OK;
    }
    int rc = dbm_ChooseBlock(w.sel, len + 7, false, avoid, &otherBlock);
    if (rc != DBM_OK) return rc;
    int item = dbm_AppendItem(&otherBlock, bytes, len, next);
    rc = DBM_BufPut('D', w.sel->pool, w.sel->fcb, 0, otherBlock.block, &otherBlock);
    if (rc != DBM_OK) return rc;
    *out = {otherBlock.block, static_cast<uint8_t>(item)};
    return DBM_OK;
}

// Points the previous run (or, for the first run, the entry) to target.
int relink(Work &w, DbmItemPtr prev, DbmItemPtr target) {
    if (prev.block == 0) {
        setChain(w, target);
        return writeEntry(w);
    }
    // The pointer is changed in the ring slot itself.
    DbmBlockBuffer *slot = nullptr;
    int rc = DBM_BufGet('D', w.sel->pool, w.sel->fcb, 0, prev.block, &slot);
    if (rc != DBM_OK) return rc;
    if (slot->kind != 0) return DBM_E_OWNER;
    dbm_PrefetchUsed(slot);
    int off = 0;
    rc = dbm_FindRingSlot(slot, prev.item, &off, nullptr);
    if (rc != DBM_OK) return rc;
    const uint64_t found = slot->stamp;
    rc = dbm_BufChangeInPlace('D', w.sel->pool, slot);
    if (rc == DBM_OK) {
        dbm_SetSlotNext(slot, off, target);
        rc = dbm_BufPutInPlace('D', w.sel->pool, w.sel->fcb, 0, slot);
    }
    dbm_RingSlotChanged(slot, found, prev.item, 0, rc == DBM_OK);
    return rc;
}

int release(Work &w, DbmItemPtr p) {
    return dbm_ReleaseItem(w.sel, p, nullptr);
}

int changeFixed(Work &w, char op) {
    uint8_t *it = w.part;
    if (std::memcmp(it + 1, w.item + 1, w.il - 1) != 0) {
        if (op == 'D') return DBM_NOTFOUND;
        return DBM_E_TOOLONG;
    }
    if (op == 'D') {
        if (it[0] == 0) return DBM_IndexDel(w.sel, w.path);
        --it[0];
        return writeEntry(w);
    }
    if (it[0] >= MAX_COUNT) return DBM_OK;
    ++it[0];
    return writeEntry(w);
}

int changeInline(Work &w, char op, int len) {
    const int il = w.il, inl = w.s.l - DBM_TRAILER;
    if (len < 0 || len > inl || len % il != 0) return DBM_E_ITEM;
    uint8_t items[DBM_MAX_ENTRY_DATA + 64];
    std::memcpy(items, w.part, len);
    const int n = len / il;
    int place = 0;
    if (searchRun(items, n, il, w.item, &place)) {
        uint8_t *it = items + place * il;
        if (op == 'D') {
            if (it[0] > 0) {
                --it[0];
            } else {
                std::memmove(it, it + il, (n - place - 1) * il);
                len -= il;
                if (len == 0) return DBM_IndexDel(w.sel, w.path);
            }
        } else {
            if (it[0] >= MAX_COUNT) return DBM_OK;
            ++it[0];
        }
        setInline(w, items, len);
        return writeEntry(w);
    }
    if (op == 'D') return DBM_NOTFOUND;
    std::memmove(items + (place + 1) * il, items + place * il, (n - place) * il);
    std::memcpy(items + place * il, w.item, il);
    len += il;
    if (len <= inl) {
        setInline(w, items, len);
        return writeEntry(w);
    }
    // The list leaves the entry: its items become the first run.
    DbmItemPtr p{0, 0};
    int rc = newRun(w, items, len, {0, 0}, true, 0, &p);
    if (rc != DBM_OK) return rc;
    setChain(w, p);
    return writeEntry(w);
}

int changeChain(Work &w, char op, DbmItemPtr first) {
    const int il = w.il, inl = w.s.l - DBM_TRAILER;
    DbmItemPtr prev{0, 0}, cur = first, next{0, 0};
    int off = 0, runLen = 0, n = 0, place = 0;
    bool hit = false;
    // The runs are searched in their ring slots; the run's block is copied only for the
    // changes that need more than the block itself.
    DbmBlockBuffer *slot = nullptr;
    // A long chain is entered at the run its directory names (at); a short one is walked.
    const std::string name = directoryName(w.sel, w.path->key, w.s.k);
    RunDirectory *dir = nullptr;
    size_t at = 0;
    int rc = directoryFor(w.sel, w.path->key, w.s.k, il, first, false, &dir);
    if (rc != DBM_OK) return rc;
    auto enter = [&] {
        at = runFor(*dir, w.item, il);
        cur = dir->runs[at];
        prev = at > 0 ? dir->runs[at - 1] : DbmItemPtr{0, 0};
    };
    if (dir) enter();
    for (int steps = 0;; ++steps) {
        if (steps > 16 * 1024 * 1024) return DBM_E_ITEM;
        rc = runAt(w.sel, cur, il, &slot, &off, &runLen, &next);
        if (rc != DBM_OK) return rc;
        n = runLen / il;
        hit = searchRun(slot->content() + off + 2, n, il, w.item, &place) != 0;
        const bool here = hit || place < n || next.block == 0;
        if (dir) {
            const DbmItemPtr named =
                at + 1 < dir->runs.size() ? dir->runs[at + 1] : DbmItemPtr{0, 0};
            if (here && samePtr(next, named)) break;
            // The directory does not match the chain: walked again from the first run.
            forget(name);
            dir = nullptr;
            prev = {0, 0};
            cur = first;
            continue;
        }
        if (here) break;
        if (steps + 1 == DIRECTORY_FROM) {
            rc = directoryFor(w.sel, w.path->key, w.s.k, il, first, true, &dir);
            if (rc != DBM_OK) return rc;
            if (dir) {
                enter();
                continue;
            }
        }
        prev = cur;
        cur = next;
    }
    const bool only = prev.block == 0 && next.block == 0;
    // Keeps the directory exact after a change that succeeded (rc), or drops it.
    auto kept = [&](int result, auto change) {
        if (dir == nullptr) return result;
        if (result == DBM_OK)
            change(*dir);
        else
            forget(name);
        return result;
    };
    auto setLow = [&](RunDirectory &d, size_t run, const uint8_t *low) {
        std::memcpy(d.lows.data() + run * il, low, il);
    };
    DbmPool *pool = w.sel->pool;
    DbmFcb *f = w.sel->fcb;
    // A repeat count, or an id into a run whose block has room: changed in the slot.
    const uint64_t found = slot->stamp;
    auto inPlace = [&](int delta, auto change) {
        int rc = dbm_BufChangeInPlace('D', pool, slot);
        if (rc == DBM_OK) rc = change(slot->content() + off + 2);
        if (rc == DBM_OK) rc = dbm_BufPutInPlace('D', pool, f, 0, slot);
        dbm_RingSlotChanged(slot, found, cur.item, delta, rc == DBM_OK);
        return rc;
    };
    if (hit && op != 'D') {
        if (slot->content()[off + 2 + place * il] >= MAX_COUNT) return DBM_OK;
        return inPlace(0, [&](uint8_t *items) {
            ++items[place * il];
            return DBM_OK;
        });
    }
    if (hit && slot->content()[off + 2 + place * il] > 0) {
        return inPlace(0, [&](uint8_t *items) {
            --items[place * il];
            return DBM_OK;
        });
    }
    if (!hit && op != 'D' && runLen + il <= maxRun(il) && slot->freeBytes >= il) {
        const int at0 = place;
        return kept(inPlace(il, [&](uint8_t *items) {
            // The bytes behind the new item's place move up by one item.
            uint8_t *c = slot->content();
            const int at = off + 2 + place * il;
            const int used = DBM_CONTENT_SIZE - slot->freeBytes;
            std::memmove(c + at + il, c + at, used - at);
            std::memcpy(items + place * il, w.item, il);
            dbm_PutHW(c + off, runLen + il + 5);
            slot->freeBytes = static_cast<int16_t>(slot->freeBytes - il);
            return DBM_OK;
        }), [&](RunDirectory &d) {
            ++d.items;
            if (at0 == n) setLow(d, at, w.item);
        });
    }
    // The other changes work from a copy of the run's items taken from the slot (the ring
    // moves on below); the block itself is copied only where it is changed and stored whole.
    const uint8_t *items = slot->content() + off + 2;
    uint8_t bytes[DBM_CONTENT_SIZE + 64];
    auto storeRun = [&](int len) {
        dbm_CopyBuffer(&runBlock, slot);
        int rc = setRun(&runBlock, off, bytes, len);
        if (rc != DBM_OK) return rc;
        return DBM_BufPut('D', pool, f, 0, runBlock.block, &runBlock);
    };
    if (hit) {
        std::memcpy(bytes, items, place * il);
        std::memcpy(bytes + place * il, items + (place + 1) * il, runLen - (place + 1) * il);
        const int len = runLen - il;
        if (len == 0) {
            if (only) {
                forget(name);
                rc = DBM_IndexDel(w.sel, w.path);
                if (rc != DBM_OK) return rc;
                return release(w, cur);
            }
            rc = relink(w, prev, next);
            if (rc == DBM_OK) rc = release(w, cur);
            return kept(rc, [&](RunDirectory &d) {
                --d.items;
                d.runs.erase(d.runs.begin() + long(at));
                d.lows.erase(d.lows.begin() + long(at) * il, d.lows.begin() + long(at + 1) * il);
                --directoryRuns;
                if (at == 0) d.first = next;
            });
        }
        if (only && len <= inl) {
            forget(name);
            setInline(w, bytes, len);
            rc = writeEntry(w);
            if (rc != DBM_OK) return rc;
            return release(w, cur);
        }
        return kept(storeRun(len), [&](RunDirectory &d) {
            --d.items;
            if (place == n - 1) setLow(d, at, bytes + len - il);
        });
    }
    if (op == 'D') return DBM_NOTFOUND;
    std::memcpy(bytes, items, place * il);
    std::memcpy(bytes + place * il, w.item, il);
    std::memcpy(bytes + (place + 1) * il, items + place * il, runLen - place * il);
    const int len = runLen + il;
    if (len <= maxRun(il) && slot->freeBytes >= il)
        return kept(storeRun(len), [&](RunDirectory &d) {
            ++d.items;
            if (place == n) setLow(d, at, w.item);
        });
    if (len <= maxRun(il)) {
        // The block is full: the run moves to another block.
        DbmItemPtr moved{0, 0};
        rc = newRun(w, bytes, len, next, only, cur.block, &moved);
        if (rc == DBM_OK) rc = relink(w, prev, moved);
        if (rc == DBM_OK) rc = release(w, cur);
        return kept(rc, [&](RunDirectory &d) {
            ++d.items;
            d.runs[at] = moved;
            setLow(d, at, bytes + len - il);
            if (at == 0) d.first = moved;
        });
    }
    // A full run splits: the first half stays, the second half follows it as a new run. The
    // block is copied before the new run is stored (the ring may hand its slot to another).
    const int half = n / 2;
    const int firstLen = (half + (place < half ? 1 : 0)) * il;
    dbm_CopyBuffer(&runBlock, slot);
    DbmItemPtr second{0, 0};
    rc = newRun(w, bytes + firstLen, len - firstLen, next, false, cur.block, &second);
    if (rc == DBM_OK) rc = setRun(&runBlock, off, bytes, firstLen);
    if (rc == DBM_OK) {
        dbm_SetSlotNext(&runBlock, off, second);
        rc = DBM_BufPut('D', pool, f, 0, runBlock.block, &runBlock);
    }
    return kept(rc, [&](RunDirectory &d) {
        ++d.items;
        setLow(d, at, bytes + firstLen - il);
        d.runs.insert(d.runs.begin() + long(at + 1), second);
        d.lows.insert(d.lows.begin() + long(at + 1) * il, bytes + len - il, bytes + len);
        ++directoryRuns;
    });
}

bool setup(Work &w, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *value) {
    w.sel = sel;
    w.path = path;
    w.s = dbm_Sizes(sel);
    w.il = sel->fcb->itemLen;
    if (w.il < 2 || w.il > 64 || w.s.l > DBM_MAX_ENTRY_DATA) return false;
    if (value == nullptr || value->data == nullptr || value->length < uint32_t(w.il)) return false;
    std::memcpy(w.item, value->data, w.il);
    w.item[0] = 0;
    return true;
}

} // namespace

int DBM_ListNew(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *value) {
    if (op == 'D') return DBM_OK;
    Work w;
    if (!setup(w, sel, path, value)) return DBM_E_ARG;
    std::memset(w.part, 0, w.s.l);
    if (sel->fcb->dataFlags & DBM_DATA_FIXED) {
        std::memcpy(w.part, w.item, w.il <= w.s.l ? w.il : w.s.l);
    } else if (w.s.l - DBM_TRAILER >= w.il) {
        setInline(w, w.item, w.il);
    } else {
        DbmItemPtr p{0, 0};
        int rc = newRun(w, w.item, w.il, {0, 0}, true, 0, &p);
        if (rc != DBM_OK) return rc;
        setChain(w, p);
    }
    path->data = w.part;
    int rc = op == 'L' ? DBM_IndexLoad(sel, path) : DBM_IndexPut(sel, path);
    path->data = nullptr;
    return rc;
}

int DBM_ListOld(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *value) {
    Work w;
    if (!setup(w, sel, path, value)) return DBM_E_ARG;
    std::memcpy(w.part, path->own, w.s.l);
    if (sel->fcb->dataFlags & DBM_DATA_FIXED) return changeFixed(w, op);
    DbmItemPtr t = dbm_Trailer(w.part, w.s.l);
    if (t.item == 0) return changeInline(w, op, dbm_GetFW(w.part + w.s.l - DBM_TRAILER));
    return changeChain(w, op, t);
}

void dbm_ListDirectoriesDrop(const DbmPool *pool) {
    const std::string owner(reinterpret_cast<const char *>(&pool), sizeof pool);
    for (auto it = directories.begin(); it != directories.end();) {
        if (it->first.compare(0, owner.size(), owner) == 0) {
            directoryRuns -= it->second.runs.size();
            it = directories.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// Calls take(item) for each item of the list whose own part is `own`, from the highest value
// down, until take answers false.
template <class Take>
int eachItem(DbmSelection *sel, const uint8_t *own, int il, Take take) {
    const DbmSizes s = dbm_Sizes(sel);
    if (sel->fcb->dataFlags & DBM_DATA_FIXED) {
        take(own);
        return DBM_OK;
    }
    DbmItemPtr p = dbm_Trailer(own, s.l);
    if (p.item == 0) {
        const int len = dbm_GetFW(own + s.l - DBM_TRAILER);
        if (len < 0 || len > s.l - DBM_TRAILER || len % il != 0) return DBM_E_ITEM;
        for (int at = 0; at < len; at += il)
            if (!take(own + at)) break;
        return DBM_OK;
    }
    return eachRun(sel, il, p, [&](DbmItemPtr, const uint8_t *items, int len) {
        for (int at = 0; at < len; at += il)
            if (!take(items + at)) return false;
        return true;
    });
}

} // namespace

int dbm_ListCount(DbmSelection *sel, const uint8_t *key, const uint8_t *own, int64_t *count) {
    const int il = sel->fcb->itemLen;
    const DbmSizes s = dbm_Sizes(sel);
    *count = 0;
    if (il < 2 || il > 64) return DBM_E_ARG;
    if (!(sel->fcb->dataFlags & DBM_DATA_FIXED)) {
        DbmItemPtr p = dbm_Trailer(own, s.l);
        if (p.item != 0) {
            RunDirectory *dir = nullptr;
            int rc = directoryFor(sel, key, s.k, il, p, true, &dir);
            if (rc != DBM_OK) return rc;
            if (dir) {
                *count = dir->items;
                return DBM_OK;
            }
        }
    }
    return eachItem(sel, own, il, [&](const uint8_t *) {
        ++*count;
        return true;
    });
}

int dbm_ListHas(DbmSelection *sel, const uint8_t *key, const uint8_t *own, const int32_t *ids,
                int32_t n, int32_t *kept, int32_t *keptCount) {
    const int il = sel->fcb->itemLen;
    const DbmSizes s = dbm_Sizes(sel);
    *keptCount = 0;
    if (il != 4) return DBM_E_ARG;
    auto value = [](int32_t id, uint8_t *item) {
        item[0] = 0;
        item[1] = static_cast<uint8_t>(id >> 16);
        item[2] = static_cast<uint8_t>(id >> 8);
        item[3] = static_cast<uint8_t>(id);
    };
    RunDirectory *dir = nullptr;
    if (!(sel->fcb->dataFlags & DBM_DATA_FIXED)) {
        DbmItemPtr p = dbm_Trailer(own, s.l);
        if (p.item != 0) {
            int rc = directoryFor(sel, key, s.k, il, p, true, &dir);
            if (rc != DBM_OK) return rc;
        }
    }
    // A list not many times longer than the ids: its values read once, from the highest down,
    // against the ids, each run in place in its ring slot. Many ids of record numbers are
    // tested as bits (one load a value, no branch on it), others merged.
    auto readWhole = [&] {
        *keptCount = 0;
        static thread_local IdBits bits;
        if (n >= 512 && ids[0] <= 0x00FFFFFF && bits.Build(ids, static_cast<uint32_t>(n))) {
            int32_t k = 0;
            const IdBits::View has = bits.view();
            int32_t *const out = kept;
            auto scan = [&](const uint8_t *items, int len) {
                // Locals, not the captures: a store of an id may alias an int the loop reads,
                // which would then be loaded again for every value.
                const IdBits::View bitsHere = has;
                const int32_t room = n;
                int32_t got = k;
                const int count = len / 4;
                for (int i = 0; i < count && got < room; ++i) {
                    uint32_t item;
                    std::memcpy(&item, items + 4 * i, 4);
                    const int32_t v = static_cast<int32_t>(__builtin_bswap32(item) & 0x00FFFFFF);
                    out[got] = v;
                    got += bitsHere.Has(v);
                }
                k = got;
                return k < room;
            };
            int rc = DBM_OK;
            if (sel->fcb->dataFlags & DBM_DATA_FIXED) {
                scan(own, il);
            } else if (DbmItemPtr p = dbm_Trailer(own, s.l); p.item == 0) {
                const int len = dbm_GetFW(own + s.l - DBM_TRAILER);
                if (len < 0 || len > s.l - DBM_TRAILER || len % il != 0) return DBM_E_ITEM;
                scan(own, len);
            } else {
                rc = eachRun(sel, il, p,
                             [&](DbmItemPtr, const uint8_t *items, int len) { return scan(items, len); },
                             dir);
            }
            *keptCount = k;
            return rc;
        }
        int32_t i = 0;
        return eachItem(sel, own, il, [&](const uint8_t *item) {
            const int32_t v = (item[1] << 16) | (item[2] << 8) | item[3];
            while (i < n && (ids[i] & 0x00FFFFFF) > v) ++i;
            if (i < n && (ids[i] & 0x00FFFFFF) == v) kept[(*keptCount)++] = ids[i++];
            return i < n;
        });
    };
    // Probing costs a few block reads an id: only a list many times longer than the ids is
    // probed for them.
    if (dir == nullptr || dir->items < int64_t{n} * 16) return readWhole();
    // A long one: the ids, descending, land in its runs in chain order. Each run an id lands
    // in is found by galloping over the directory from the run of the id before, read once
    // for all the ids that land in it, and searched from where the id before stopped; the
    // runs no id lands in are not read. The runs to come are asked of the cache while one is
    // searched.
    static thread_local std::vector<uint32_t> runOf, landed; // each id's run; runs landed in
    runOf.resize(static_cast<size_t>(n));
    landed.clear();
    {
        size_t run = 0;
        for (int32_t i = 0; i < n; ++i) {
            uint8_t item[4];
            value(ids[i], item);
            // The first id from a guess of its run (runGuessed: the fewest lines of a long
            // list's lows; a gallop from its start reads about twice a binary search's),
            // every later one by galloping on from the run of the id before.
            run = i == 0 ? runGuessed(*dir, item, il) : runFrom(*dir, run, item, il);
            runOf[static_cast<size_t>(i)] = static_cast<uint32_t>(run);
            if (landed.empty() || landed.back() != run) landed.push_back(static_cast<uint32_t>(run));
        }
    }
    // The first runs landed in are asked for at once (each one's hash cell, and its header
    // line where the file mapping shows it): the misses of a few ids' runs, far apart in a
    // long list, then overlap instead of following one another.
    for (size_t k = 0; k < landed.size() && k < 8; ++k)
        dbm_BufPrefetch(sel->pool, 'D', dir->runs[landed[k]].block, DbmPrefetch::Place);
    const uint8_t *items = nullptr;
    int count = 0, from = 0;
    size_t at = 0; // the index in landed of the run read
    for (int32_t i = 0; i < n; ++i) {
        const size_t run = runOf[static_cast<size_t>(i)];
        if (items == nullptr || run != landed[at]) {
            if (items != nullptr) ++at;
            for (size_t ahead = 1; ahead <= 3 && at + ahead < landed.size(); ++ahead)
                dbm_BufPrefetch(sel->pool, 'D', dir->runs[landed[at + ahead]].block,
                                ahead == 1   ? DbmPrefetch::Bytes
                                : ahead == 2 ? DbmPrefetch::Slot
                                             : DbmPrefetch::Hash);
            DbmBlockBuffer *slot = nullptr;
            int off = 0, len = 0;
            DbmItemPtr next{0, 0};
            int rc = runAt(sel, dir->runs[run], il, &slot, &off, &len, &next);
            if (rc != DBM_OK) return rc;
            const DbmItemPtr named =
                run + 1 < dir->runs.size() ? dir->runs[run + 1] : DbmItemPtr{0, 0};
            if (!samePtr(next, named)) {
                // The directory does not match the chain: the list is read whole instead.
                forget(directoryName(sel, key, s.k));
                dir = nullptr;
                return readWhole();
            }
            items = slot->content() + off + 2;
            count = len / il;
            from = 0;
        }
        uint8_t item[4];
        value(ids[i], item);
        int place = 0;
        const bool hit = searchRun(items + from * il, count - from, il, item, &place) != 0;
        from += place;
        if (hit) {
            kept[(*keptCount)++] = ids[i];
            ++from;
        }
    }
    return DBM_OK;
}

int dbm_ListIds(DbmSelection *sel, const uint8_t *key, const uint8_t *own, IdList *ids) {
    const int il = sel->fcb->itemLen;
    const DbmSizes s = dbm_Sizes(sel);
    if (il != 4) return DBM_E_ARG;
    // Room for n more ids: once for the whole list when its length is known, else growing
    // geometrically run by run.
    auto room = [ids](int64_t n) {
        const int64_t have = ids->capacity > 0 ? ids->capacity : 0;
        const int64_t need = int64_t{ids->count} + n;
        if (need <= have) return true;
        int64_t more = have > need - have ? have : need - have;
        if (have + more > INT32_MAX) more = INT32_MAX - have;
        return have + more >= need && LST_Expand(ids, static_cast<int32_t>(more)) == 0;
    };
    // One tight pass a run: the low 3 bytes of each big-endian item.
    auto take = [ids](const uint8_t *items, int len) {
        int32_t *to = ids->ids + ids->count;
        const int n = len / 4;
        for (int i = 0; i < n; ++i) {
            uint32_t v;
            std::memcpy(&v, items + 4 * i, 4);
            to[i] = static_cast<int32_t>(__builtin_bswap32(v) & 0x00FFFFFF);
        }
        ids->count += static_cast<uint32_t>(n);
    };
    if (sel->fcb->dataFlags & DBM_DATA_FIXED) {
        if (!room(1)) return DBM_E_MEMORY;
        take(own, il);
        return DBM_OK;
    }
    DbmItemPtr p = dbm_Trailer(own, s.l);
    if (p.item == 0) {
        const int len = dbm_GetFW(own + s.l - DBM_TRAILER);
        if (len < 0 || len > s.l - DBM_TRAILER || len % il != 0) return DBM_E_ITEM;
        if (!room(len / il)) return DBM_E_MEMORY;
        take(own, len);
        return DBM_OK;
    }
    RunDirectory *dir = nullptr;
    int rc = directoryFor(sel, key, s.k, il, p, false, &dir);
    if (rc != DBM_OK) return rc;
    if (dir && !room(dir->items)) return DBM_E_MEMORY;
    bool grown = true;
    rc = eachRun(sel, il, p, [&](DbmItemPtr, const uint8_t *items, int len) {
        if (!room(len / il)) return grown = false;
        take(items, len);
        return true;
    }, dir);
    if (rc != DBM_OK) return rc;
    return grown ? DBM_OK : DBM_E_MEMORY;
}
