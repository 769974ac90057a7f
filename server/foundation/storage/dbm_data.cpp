// Data chains and the record layer: data that does not fit into an index entry lives in data
// blocks as chains of items.
//
// Data block (block header of dbm_pool.cpp with kind 0, level 0, owner = the file's own
// number; count = item slots): slots packed from byte 20, free bytes = 2028 - bytes used.
// Item slot (numbered from 1 in block order):
//   off    width  meaning
//   0      2      n = data length + 5; 0 = hole (a removed item, no further bytes)
//   2      n-5    data (1 to 2021 bytes)
//   n-3    4      block of the next item of the chain, 0 = last
//   n+1    1      number of the next item in that block, 0 = last
// A slot takes n + 2 bytes. Removing an item that has slots behind it leaves a hole so that
// later items keep their numbers; removing the last slot removes it completely.
//
// Entry data part of a data or record file (the file's own part, L bytes):
//   fixed data:    the data, zero-filled to L bytes
//   variable data: L-5 bytes of the data's start (zero-filled), then a 5-byte trailer:
//                  data within L-5 bytes -> 4-byte length and a 0 byte;
//                  longer data           -> 4-byte block and 1-byte item of the chain that
//                                           carries the rest (the L-5 bytes are full)
// Record data is 1 to 32,767 bytes; longer data is refused with -234 before anything is
// written.
//
// Write order: new chain items are stored before the entry or item that names them, an
// entry stops naming a chain before the chain is released. An update of a record with a
// chain writes the new rest as a new chain, switches the entry to it and only then releases
// the old chain, so that a record reads as its old or its new value after a crash at any
// write; a rest that did not change keeps its chain.
#include "server/foundation/storage/dbm_internal.h"

#include <new>

#include <cstring>
#include <vector>

#include "server/foundation/mem.h"

// A data slot of the ring keeps the offset of every DBM_ITEM_MARK-th item (see
// dbm_FindRingSlot).
constexpr int DBM_ITEM_MARK = 8;

namespace {

int pieceSize(const DbmSelection *sel) {
    if (sel->fcb->dataFlags & DBM_DATA_LIST) {
        int i = sel->fcb->itemLen > 0 ? sel->fcb->itemLen : 1;
        return DBM_ITEM_MAX / i * i;
    }
    return DBM_ITEM_MAX;
}

bool isList(const DbmSelection *sel) {
    return (sel->fcb->dataFlags & DBM_DATA_LIST) != 0;
}

// Delivering state: the piece being delivered and where it continues.
struct Reader {
    const uint8_t *piece = nullptr; // bytes of the current piece
    int pieceLen = 0;
    DbmItemPtr current{0, 0}; // item of the current piece (block 0: the entry itself)
    int skipped = 0;          // bytes of the current item delivered before this piece
    DbmItemPtr next{0, 0};
};

Reader reader; // module state: one operation at a time

// Where the items of the data slot read last begin, so that a reader finds an item by its
// number rather than walking the slots from the start of the block again (a scan takes
// item after item of one block, forwards or backwards). It holds for one ring slot while no
// slot content has changed (dbm_SlotEpoch); the walk makes the checks of dbm_FindSlot.
struct SlotMemo {
    const DbmBlockBuffer *slot = nullptr;
    int32_t block = 0;
    uint64_t epoch = 0;
    int count = 0, freeBytes = 0;
    int known = 0;     // items 1..known have their offsets in at[]
    int next = 0;      // offset of item known + 1
    bool end = false;  // the walk cannot go past item known
    int16_t at[256] = {};
};

SlotMemo slotMemo;

// The offset of item in data slot b, a block other than the one read last: from the offset
// of every eighth item that the slot keeps while its content holds (dbm_FindRingSlot, learnt
// by earlier reads of the block), so that a random read walks at most seven slots, and only
// the lines from that offset to about the item are asked for at once. A slot without them
// yet walks from the block's start and asks for all its used lines.
int findByMarks(DbmBlockBuffer *b, int item, int *offset) {
    const uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    if (b->stamp != 0 && b->markStamp == b->stamp && b->markCount > 0 && used > 0 &&
        used <= DBM_CONTENT_SIZE) {
        int k = (item - 1) / DBM_ITEM_MARK;
        if (k >= b->markCount) k = b->markCount - 1;
        const int from = b->marks[k];
        if (from >= 0 && from < used) {
            const int each = used / b->count;
            int to = from + (item - k * DBM_ITEM_MARK) * each + 64;
            if (to > used) to = used;
            dbm_PrefetchLines(c + from, (to - from + 63) / 64 + 1);
        }
    } else {
        dbm_PrefetchUsed(b);
    }
    return dbm_FindRingSlot(b, item, offset, nullptr);
}

// dbm_FindSlot for a slot of the data ring.
[[gnu::always_inline]] inline int findRingSlot(DbmBlockBuffer *b, int item, int *offset) {
    if (item < 1 || item > b->count) return DBM_E_ITEM;
    SlotMemo &m = slotMemo;
    const uint64_t epoch = dbm_SlotEpoch();
    if (m.slot != b || m.block != b->block || m.epoch != epoch || m.count != b->count ||
        m.freeBytes != b->freeBytes) {
        m.slot = b;
        m.block = b->block;
        m.epoch = epoch;
        m.count = b->count;
        m.freeBytes = b->freeBytes;
        m.known = 0;
        m.next = 0;
        m.end = false;
        // Another block: the item is found by the slot's marks; the memory of this block's
        // offsets is filled from its start when the next read asks for another of its items.
        if (item > 1) return findByMarks(b, item, offset);
    }
    const uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    while (m.known < item && !m.end) {
        const int off = m.next;
        if (off + 2 > used) {
            m.end = true;
            break;
        }
        const int n = dbm_GetHW(c + off);
        if (n != 0 && n <= 5) {
            m.end = true;
            break;
        }
        m.at[++m.known] = static_cast<int16_t>(off);
        m.next = off + (n == 0 ? 2 : n + 2);
    }
    if (item > m.known) return DBM_E_ITEM;
    const int off = m.at[item];
    const int n = dbm_GetHW(c + off);
    if (n == 0 || n <= 5 || off + n + 2 > used) return DBM_E_ITEM;
    *offset = off;
    return DBM_OK;
}

// Item ptr of data block b, held in the ring: where its slot lies and the slot's length word,
// as dbm_SlotLength and dbm_SlotNext read them, from one look at where the block's bytes are.
[[gnu::always_inline]] inline int slotOf(DbmBlockBuffer *b, DbmItemPtr ptr, const uint8_t **slot,
                                         int *n) {
    if (b->kind != 0) return DBM_E_OWNER;
    int off = 0;
    const int rc = findRingSlot(b, ptr.item, &off);
    if (rc != DBM_OK) return rc;
    *slot = b->content() + off;
    *n = dbm_GetHW(*slot);
    return DBM_OK;
}

// Starts the reader at item ptr of data block b, held in the ring. The piece is read from the
// ring slot itself, not a copy: it stays valid until the next use of the data ring, and the
// reader delivers it before.
[[gnu::always_inline]] inline int readItemOf(DbmBlockBuffer *b, DbmItemPtr ptr) {
    const uint8_t *slot = nullptr;
    int n = 0;
    const int rc = slotOf(b, ptr, &slot, &n);
    if (rc != DBM_OK) return rc;
    reader.piece = slot + 2;
    reader.pieceLen = n - 5;
    reader.next = {dbm_GetFW(slot + n - 3), slot[n + 1]};
    reader.current = ptr;
    reader.skipped = 0;
    return DBM_OK;
}

// Loads item ptr into the reader.
int loadItem(DbmSelection *sel, DbmItemPtr ptr) {
    // The next record of a scan mostly lies in the data block read last.
    DbmBlockBuffer *b = dbm_BufAgain('D', sel->pool, sel->fcb, 0, ptr.block);
    int rc = b != nullptr ? DBM_OK : DBM_BufGet('D', sel->pool, sel->fcb, 0, ptr.block, &b);
    if (rc != DBM_OK) return rc;
    return readItemOf(b, ptr);
}

// Delivers the reader's piece and the rest of its chain behind the delivered bytes already in
// req->buffer, into room more bytes.
int deliverRest(DbmSelection *sel, DbmDataRequest *req, DbmContinuation *cont, int delivered,
                int room) {
    for (int steps = 0;; ++steps) {
        if (steps > 16 * 1024 * 1024) return DBM_E_ITEM; // a chain that loops
        if (reader.pieceLen <= room) {
            std::memcpy(req->buffer + delivered, reader.piece, reader.pieceLen);
            delivered += reader.pieceLen;
            room -= reader.pieceLen;
            if (reader.next.block == 0) {
                req->length = delivered;
                return DBM_OK;
            }
            if (room == 0) {
                req->length = delivered;
                if (cont != nullptr && isList(sel) && reader.current.block != 0) {
                    cont->block = reader.current.block;
                    cont->item = reader.current.item;
                    cont->delivered = static_cast<int16_t>(reader.skipped + reader.pieceLen);
                }
                return DBM_MORE;
            }
            int rc = loadItem(sel, reader.next);
            if (rc != DBM_OK) {
                req->length = 0;
                return rc;
            }
            continue;
        }
        if (room > 0) {
            std::memcpy(req->buffer + delivered, reader.piece, room);
            delivered += room;
        }
        req->length = delivered;
        if (cont != nullptr && isList(sel) && reader.current.block != 0) {
            cont->block = reader.current.block;
            cont->item = reader.current.item;
            cont->delivered = static_cast<int16_t>(reader.skipped + room);
        }
        return DBM_MORE;
    }
}

int deliver(DbmSelection *sel, DbmDataRequest *req, DbmContinuation *cont) {
    int room = req->length;
    if (isList(sel) && sel->fcb->itemLen > 0) room = room / sel->fcb->itemLen * sel->fcb->itemLen;
    if (room < 0) room = 0;
    return deliverRest(sel, req, cont, 0, room);
}

// A record whose rest is a chain starting in the data block read last (a scan's next record
// mostly), with room for more than its entry's part: the part is copied, the item taken from
// that block's slot as loadItem takes it, and a rest of one item that fits copied at once, the
// reader left as delivering leaves it; any other rest is delivered as DBM_DataGet delivers it.
// DBM_NOT_HELD where the rest does not start in that block, so that DBM_DataGet reads it all.

int getHeld(DbmSelection *sel, DbmDataRequest *req, DbmContinuation *cont, int l) {
    const uint8_t *own = req->entry;
    const int head = l - DBM_TRAILER;
    const DbmItemPtr t = dbm_Trailer(own, l);
    if (t.item == 0 || t.block == 0 || head < 0 || req->length <= head) return DBM_NOT_HELD;
    DbmBlockBuffer *b = dbm_BufAgain('D', sel->pool, sel->fcb, 0, t.block);
    if (b == nullptr) return DBM_NOT_HELD;
    if (int rc = readItemOf(b, t); rc != DBM_OK) return rc;
    std::memcpy(req->buffer, own, head);
    if (reader.next.block == 0 && reader.pieceLen <= req->length - head) {
        std::memcpy(req->buffer + head, reader.piece, reader.pieceLen);
        req->length = head + reader.pieceLen;
        return DBM_OK;
    }
    return deliverRest(sel, req, cont, head, req->length - head);
}

// Starts the reader at an entry part.
void startEntry(DbmSelection *sel, const uint8_t *own, int l) {
    reader.current = {0, 0};
    reader.skipped = 0;
    reader.next = {0, 0};
    if (sel->fcb->dataFlags & DBM_DATA_FIXED) {
        reader.piece = own;
        reader.pieceLen = l;
        return;
    }
    DbmItemPtr t = dbm_Trailer(own, l);
    reader.piece = own;
    if (t.item == 0) {
        int32_t n = dbm_GetFW(own + l - DBM_TRAILER);
        reader.pieceLen = n < 0 ? 0 : (n > l - DBM_TRAILER ? l - DBM_TRAILER : n);
        return;
    }
    reader.pieceLen = isList(sel) ? 0 : l - DBM_TRAILER;
    reader.next = t;
}

int32_t avoidBlock = 0; // a block held as a working copy by DBM_DataUpd: not to be hinted

} // namespace

int dbm_PutIntoHint(DbmSelection *sel, const uint8_t *data, int len, DbmItemPtr next,
                    int32_t avoid, DbmItemPtr *out) {
    DbmFcb *f = sel->fcb;
    const int need = len + 7;
    if (f->hintBlock == 0 || f->hintBlock == avoid || f->hintBlock == avoidBlock ||
        f->hintFree < need)
        return 0;
    DbmBlockBuffer *slot = nullptr;
    int rc = DBM_BufGet('D', sel->pool, f, 0, f->hintBlock, &slot);
    // A hint that names a block the file does not own (or one out of range) is only stale.
    if (rc == DBM_E_OWNER || rc == DBM_E_BLOCK) return 0;
    if (rc != DBM_OK) return rc;
    if (slot->kind != 0 || slot->freeBytes < need || slot->count >= DBM_MAX_ENTRIES) return 0;
    dbm_PrefetchUsed(slot);
    rc = dbm_BufAppendInPlace('D', sel->pool, slot);
    if (rc != DBM_OK) return rc;
    const int32_t block = slot->block;
    int item = dbm_AppendItem(slot, data, len, next);
    rc = dbm_BufPutInPlace('D', sel->pool, f, 0, slot);
    if (rc != DBM_OK) return rc;
    *out = {block, static_cast<uint8_t>(item)};
    return 1;
}

namespace {

// Appends one item into a fresh or hinted block and stores it.
int putItem(DbmSelection *sel, const uint8_t *data, int len, DbmItemPtr next, bool hint,
            DbmItemPtr *out) {
    if (hint) {
        int done = dbm_PutIntoHint(sel, data, len, next, 0, out);
        if (done != 0) return done < 0 ? done : DBM_OK;
    }
    static DbmBlockBuffer b;
    int rc = dbm_ChooseBlock(sel, len + 7, false, 0, &b);
    if (rc != DBM_OK) return rc;
    int item = dbm_AppendItem(&b, data, len, next);
    rc = DBM_BufPut('D', sel->pool, sel->fcb, 0, b.block, &b);
    if (rc != DBM_OK) return rc;
    *out = {b.block, static_cast<uint8_t>(item)};
    return DBM_OK;
}

int putChain(DbmSelection *sel, const uint8_t *data, int32_t length, DbmItemPtr *out) {
    const int piece = pieceSize(sel);
    const int32_t first = length % piece;
    const int32_t whole = length / piece;
    DbmItemPtr next{0, 0};
    for (int32_t i = whole - 1; i >= 0; --i) {
        int rc = putItem(sel, data + first + i * piece, piece, next, false, &next);
        if (rc != DBM_OK) return rc;
    }
    if (first > 0) {
        int rc = putItem(sel, data, first, next, true, &next);
        if (rc != DBM_OK) return rc;
    }
    *out = next;
    return DBM_OK;
}

// Builds the entry part for data of length n into part (L bytes); a chain for the rest is
// written (over oldChain when there is one: *used tells). Data already checked for length.
int buildPart(DbmSelection *sel, const uint8_t *data, int32_t n, int l, uint8_t *part,
              DbmItemPtr oldChain, bool *used) {
    std::memset(part, 0, l);
    if (used) *used = false;
    if (sel->fcb->dataFlags & DBM_DATA_FIXED) {
        std::memcpy(part, data, n);
        return DBM_OK;
    }
    const int inl = l - DBM_TRAILER;
    if (n <= inl) {
        std::memcpy(part, data, n);
        dbm_PutFW(part + inl, n);
        return DBM_OK;
    }
    std::memcpy(part, data, inl);
    DbmItemPtr ptr{0, 0};
    DbmDataRequest rest{n - inl, nullptr, const_cast<uint8_t *>(data + inl)};
    int rc;
    if (oldChain.block != 0) {
        rc = DBM_DataUpd(sel, &rest, oldChain);
        ptr = oldChain;
        if (used) *used = true;
    } else {
        rc = DBM_DataPut(sel, &rest, &ptr);
    }
    if (rc != DBM_OK) return rc;
    dbm_PutFW(part + inl, ptr.block);
    part[inl + 4] = ptr.item;
    return DBM_OK;
}

// Whether at least two of the block's items are not holes (dbm_LiveItems above 1).
bool severalLive(const DbmBlockBuffer *b) {
    const uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    int off = 0, live = 0;
    for (int i = 1; i <= b->count && off + 2 <= used; ++i) {
        int n = dbm_GetHW(c + off);
        if (n != 0 && ++live > 1) return true;
        off += n == 0 ? 2 : n + 2;
    }
    return false;
}

int releaseChain(DbmSelection *sel, DbmItemPtr ptr) {
    DbmDataRequest none{0, nullptr, nullptr};
    return DBM_DataDel(sel, &none, ptr);
}

} // namespace

// ---- Slots ----

namespace {

// Walks the item slots of content c (its first used bytes) from the slot of item `from`, which
// begins at off, to the slot of item `to`: the offset of that slot, or -1 where a slot passed
// cannot be one (it begins past the used bytes, or its length word is 1-5; 0 is a free item's
// 2-byte slot). passed(i, next) is told of each slot passed: item i's, the next one at next.
template <typename Passed>
[[gnu::always_inline]] inline int walkSlots(const uint8_t *c, int used, int off, int from, int to,
                                            Passed passed) {
    for (int i = from; i < to; ++i) {
        if (off + 2 > used) return -1;
        const int n = dbm_GetHW(c + off);
        if (n != 0 && n <= 5) return -1;
        off += n + 2;
        passed(i, off);
    }
    return off;
}

} // namespace

int dbm_FindSlot(const DbmBlockBuffer *b, int item, int *offset, bool *hole) {
    if (hole) *hole = false;
    if (item < 1 || item > b->count) return DBM_E_ITEM;
    const uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    const int off = walkSlots(c, used, 0, 1, item, [](int, int) {});
    if (off < 0 || off + 2 > used) return DBM_E_ITEM;
    const int n = dbm_GetHW(c + off);
    if (n == 0) {
        if (hole) *hole = true;
        return DBM_E_ITEM;
    }
    if (n <= 5 || off + n + 2 > used) return DBM_E_ITEM;
    *offset = off;
    return DBM_OK;
}

// Where item slots of a data block in the ring begin, so that a change finds its item without
// walking the block's slots from its start (a block holds the runs of many lists): the slot
// keeps the offset of every MARK-th item (DbmBlockBuffer::marks), which holds while the slot
// keeps its stamp; a change in place moves the marks behind the changed item and takes the
// slot's new stamp. dbm_FindSlot answers every case but a plain hit.
constexpr int MARK = DBM_ITEM_MARK;
constexpr int MARKS = static_cast<int>(sizeof DbmBlockBuffer::marks / sizeof(int16_t));
static_assert(MARKS * MARK >= DBM_MAX_ENTRIES);

int dbm_FindRingSlot(DbmBlockBuffer *slot, int item, int *offset, bool *hole) {
    if (item < 1 || item > slot->count || slot->stamp == 0)
        return dbm_FindSlot(slot, item, offset, hole);
    if (slot->markStamp != slot->stamp) {
        slot->markStamp = slot->stamp;
        slot->marks[0] = 0;
        slot->markCount = 1;
    }
    const uint8_t *c = slot->content();
    const int used = DBM_CONTENT_SIZE - slot->freeBytes;
    int k = (item - 1) / MARK;
    if (k >= slot->markCount) k = slot->markCount - 1;
    const int off = walkSlots(c, used, slot->marks[k], k * MARK + 1, item, [slot](int i, int next) {
        if (i % MARK == 0 && i / MARK == slot->markCount)
            slot->marks[slot->markCount++] = static_cast<int16_t>(next);
    });
    if (off < 0 || off + 2 > used) return dbm_FindSlot(slot, item, offset, hole);
    const int n = dbm_GetHW(c + off);
    if (n <= 5 || off + n + 2 > used) return dbm_FindSlot(slot, item, offset, hole);
    if (hole) *hole = false;
    *offset = off;
    return DBM_OK;
}

void dbm_RingSlotChanged(DbmBlockBuffer *slot, uint64_t found, int item, int delta, bool ok) {
    if (!ok || found == 0 || slot->markStamp != found) return;
    for (int k = (item - 1) / MARK + 1; k < slot->markCount; ++k)
        slot->marks[k] = static_cast<int16_t>(slot->marks[k] + delta);
    slot->markStamp = slot->stamp;
}

int dbm_SlotLength(const DbmBlockBuffer *b, int offset) {
    return dbm_GetHW(b->content() + offset) - 5;
}

DbmItemPtr dbm_SlotNext(const DbmBlockBuffer *b, int offset) {
    const uint8_t *c = b->content() + offset;
    int n = dbm_GetHW(c);
    return {dbm_GetFW(c + n - 3), c[n + 1]};
}

void dbm_SetSlotNext(DbmBlockBuffer *b, int offset, DbmItemPtr next) {
    uint8_t *c = b->content() + offset;
    int n = dbm_GetHW(c);
    dbm_PutFW(c + n - 3, next.block);
    c[n + 1] = next.item;
}

int dbm_AppendItem(DbmBlockBuffer *b, const uint8_t *data, int length, DbmItemPtr next) {
    uint8_t *c = b->content() + (DBM_CONTENT_SIZE - b->freeBytes);
    dbm_PutHW(c, length + 5);
    std::memcpy(c + 2, data, length);
    dbm_PutFW(c + 2 + length, next.block);
    c[6 + length] = next.item;
    ++b->count;
    b->freeBytes = static_cast<int16_t>(b->freeBytes - (length + 7));
    return b->count;
}

void dbm_RemoveItem(DbmBlockBuffer *b, int item, int offset) {
    uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    const int n = dbm_GetHW(c + offset);
    if (item == b->count) {
        std::memset(c + offset, 0, n + 2);
        --b->count;
        b->freeBytes = static_cast<int16_t>(b->freeBytes + n + 2);
        return;
    }
    // A hole: the length word stays (0), the slot's other n bytes go.
    std::memmove(c + offset + 2, c + offset + 2 + n, used - (offset + 2 + n));
    std::memset(c + used - n, 0, n);
    dbm_PutHW(c + offset, 0);
    b->freeBytes = static_cast<int16_t>(b->freeBytes + n);
}

int dbm_LiveItems(const DbmBlockBuffer *b) {
    const uint8_t *c = b->content();
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    int off = 0, live = 0;
    for (int i = 1; i <= b->count && off + 2 <= used; ++i) {
        int n = dbm_GetHW(c + off);
        if (n != 0) ++live;
        off += n == 0 ? 2 : n + 2;
    }
    return live;
}

int dbm_FetchData(DbmSelection *sel, int32_t block, DbmBlockBuffer *copy) {
    DbmBlockBuffer *b = nullptr;
    int rc = DBM_BufGet('D', sel->pool, sel->fcb, 0, block, &b);
    if (rc != DBM_OK) return rc;
    if (b->kind != 0) return DBM_E_OWNER;
    dbm_CopyBuffer(copy, b);
    return DBM_OK;
}

int dbm_ChooseBlock(DbmSelection *sel, int need, bool hint, int32_t avoid, DbmBlockBuffer *out) {
    DbmFcb *f = sel->fcb;
    if (hint && f->hintBlock != 0 && f->hintBlock != avoid && f->hintBlock != avoidBlock &&
        f->hintFree >= need) {
        int rc = dbm_FetchData(sel, f->hintBlock, out);
        if (rc == DBM_OK && out->freeBytes >= need && out->count < DBM_MAX_ENTRIES) return DBM_OK;
        // A hint that names a block the file does not own (or one out of range) is only
        // stale; a block that cannot be read or written is an error.
        if (rc != DBM_OK && rc != DBM_E_OWNER && rc != DBM_E_BLOCK) return rc;
    }
    dbm_ClearBuffer(out);
    out->kind = 0;
    return DBM_BufGetFree('D', sel->pool, f, out);
}

int dbm_ReleaseItem(DbmSelection *sel, DbmItemPtr ptr, DbmItemPtr *next) {
    DbmBlockBuffer *slot = nullptr;
    int rc = DBM_BufGet('D', sel->pool, sel->fcb, 0, ptr.block, &slot);
    if (rc != DBM_OK) return rc;
    if (slot->kind != 0) return DBM_E_OWNER;
    dbm_PrefetchUsed(slot);
    int off = 0;
    rc = dbm_FindRingSlot(slot, ptr.item, &off, nullptr);
    if (rc != DBM_OK) return rc;
    if (next) *next = dbm_SlotNext(slot, off);
    // Write-back: the blocks that named the item may still be waiting in the cache.
    if (dbm_HoldRelease(sel->pool, sel->fcb->file, ptr)) return DBM_OK;
    if (!severalLive(slot)) {
        static DbmBlockBuffer b;
        dbm_CopyBuffer(&b, slot);
        return DBM_BufRelease('D', sel->pool, sel->fcb, 0, b.block, &b);
    }
    // One item of several goes: removed in the ring slot itself (a hole keeps 2 of its n + 2
    // bytes, the last slot goes whole and has no items behind it).
    const uint64_t found = slot->stamp;
    const int n = dbm_GetHW(slot->content() + off);
    rc = dbm_BufChangeInPlace('D', sel->pool, slot);
    if (rc == DBM_OK) {
        dbm_RemoveItem(slot, ptr.item, off);
        rc = dbm_BufPutInPlace('D', sel->pool, sel->fcb, 0, slot);
    }
    dbm_RingSlotChanged(slot, found, ptr.item, -n, rc == DBM_OK);
    return rc;
}

DbmItemPtr dbm_Trailer(const uint8_t *own, int l) {
    const uint8_t *t = own + l - DBM_TRAILER;
    return {dbm_GetFW(t), t[4]};
}

// ---- Chains ----

int DBM_DataGet(DbmSelection *sel, DbmDataRequest *request, DbmContinuation *cont) {
    if (request == nullptr || request->entry == nullptr || request->buffer == nullptr)
        return DBM_E_ARG;
    const int l = dbm_Sizes(sel).l;
    int rc = DBM_NOT_HELD;
    if ((sel->fcb->dataFlags & (DBM_DATA_FIXED | DBM_DATA_LIST)) == 0)
        rc = getHeld(sel, request, cont, l);
    if (rc == DBM_NOT_HELD) {
        startEntry(sel, request->entry, l);
        rc = deliver(sel, request, cont);
    }
    if (rc < 0) request->length = 0;
    return rc;
}

namespace {

// Where the item a view read in place lies: its data slot and block, its number, the offset of
// its slot in the content and the slot's length word (slot null: none read in place).
struct ItemAt {
    const DbmBlockBuffer *slot = nullptr;
    int32_t block = 0;
    int item = 0, offset = 0, n = 0;
};

// slotOf for a view: an item that the reader's memory of the block does not hold yet (the
// first step after a positioning, whose read left the memory empty) is found from the slot's
// marks, a walk of at most seven slots from the mark at or below it, instead of a walk from
// the block's start.
[[gnu::always_inline]] inline int viewSlotOf(DbmBlockBuffer *b, DbmItemPtr ptr,
                                             const uint8_t **slot, int *n) {
    const SlotMemo &m = slotMemo;
    if (b->kind != 0 || (m.slot == b && m.block == b->block && m.epoch == dbm_SlotEpoch() &&
                         m.count == b->count && m.freeBytes == b->freeBytes && ptr.item <= m.known))
        return slotOf(b, ptr, slot, n);
    int off = 0;
    if (int rc = dbm_FindRingSlot(b, ptr.item, &off, nullptr); rc != DBM_OK) return rc;
    *slot = b->content() + off;
    *n = dbm_GetHW(*slot);
    return DBM_OK;
}

// The view of the data that the entry part own (l bytes) starts, as DBM_DataView describes
// it; *at gets the item read in place.
[[gnu::always_inline]] inline int viewOf(DbmSelection *sel, const uint8_t *own, int l,
                                         DbmView *view, DbmDatum *spill, ItemAt *at) {
    view->rest = nullptr;
    view->restLength = 0;
    at->slot = nullptr;
    uint8_t entry[DBM_MAX_ENTRY_DATA];
    const auto flags = sel->fcb->dataFlags;
    if (flags & DBM_DATA_FIXED) {
        // The data is the entry's part, as a read delivers it.
        view->head = own;
        view->headLength = static_cast<uint32_t>(l);
        view->epoch = dbm_SlotEpoch();
        return DBM_OK;
    }
    if ((flags & DBM_DATA_LIST) == 0 && l >= DBM_TRAILER) {
        const int head = l - DBM_TRAILER;
        const DbmItemPtr t = dbm_Trailer(own, l);
        if (t.item == 0) {
            // All of it in the entry.
            const int32_t n = dbm_GetFW(own + head);
            view->head = own;
            view->headLength = static_cast<uint32_t>(n < 0 ? 0 : (n > head ? head : n));
            view->epoch = dbm_SlotEpoch();
            return DBM_OK;
        }
        const uint8_t *slot = nullptr;
        int n = 0;
        DbmBlockBuffer *b = dbm_BufAgain('D', sel->pool, sel->fcb, 0, t.block);
        if (b != nullptr) {
            // The data block read last (a scan's next record mostly): nothing is fetched, so
            // the entry's part stays where it is.
            if (int rc = viewSlotOf(b, t, &slot, &n); rc != DBM_OK) return rc;
        } else if (spill != nullptr && spill->data != nullptr && spill->length >= uint32_t(l)) {
            // Another block: the entry's part is copied before a ring is asked for it, as a
            // delivery does, and only the rest is handed out in place.
            std::memcpy(entry, own, l);
            own = nullptr;
            int rc = DBM_BufGet('D', sel->pool, sel->fcb, 0, t.block, &b);
            if (rc != DBM_OK) return rc;
            rc = slotOf(b, t, &slot, &n);
            if (rc != DBM_OK) return rc;
        }
        if (slot != nullptr) {
            *at = {b, t.block, t.item, static_cast<int>(slot - b->content()), n};
            if (dbm_GetFW(slot + n - 3) == 0) {
                // The rest is this one item.
                if (own == nullptr) {
                    std::memcpy(spill->data, entry, head);
                    own = spill->data;
                }
                view->head = own;
                view->headLength = static_cast<uint32_t>(head);
                view->rest = slot + 2;
                view->restLength = static_cast<uint32_t>(n - 5);
                view->epoch = dbm_SlotEpoch();
                return DBM_OK;
            }
            if (own == nullptr) own = entry;
        }
    }
    // Lists, a rest of several items, or no room to keep the entry's part:
    // copied into spill as a read delivers it.
    at->slot = nullptr;
    if (spill == nullptr || spill->data == nullptr) return DBM_E_ARG;
    DbmDataRequest req{static_cast<int32_t>(spill->length > INT32_MAX ? INT32_MAX : spill->length),
                       own, spill->data};
    const int rc = DBM_DataGet(sel, &req, nullptr);
    if (rc < 0) return rc;
    view->head = spill->data;
    view->headLength = static_cast<uint32_t>(req.length);
    view->epoch = dbm_SlotEpoch();
    return rc;
}

// Where the last view step inside a leaf left its cursor and what it read, so that the next
// step in the same leaf takes the next entry without the checks that hold for the whole leaf
// and the next item of the same data block without a search. It holds while the slot epoch is
// the one it was taken at (no ring slot read, changed, written or given up since: the leaf and
// data slots hold the blocks and bytes they held, and the file's control block is the one the
// leaf's checks were made for) and its slots are still their rings' last (the rings would
// hand them out again without a look-up). Kept for records of variable data with 4-byte keys
// whose entry part ends in a trailer: the steps of a scan of records.
struct ViewStepMemo {
    DbmBlockBuffer *leaf = nullptr; // null: nothing to go on from
    const DbmFcb *fcb = nullptr;
    const DbmFcb *index = nullptr;
    uint64_t epoch = 0;
    int32_t leafBlock = 0;
    int16_t offset = 0;             // the cursor's offset behind the entry the step gave
    int next = 0;                   // the number of the entry behind it (offset / entry size)
    int e = 0;                      // entry size
    int part = 0;                   // offset of the file's own part in the entry
    int head = 0;                   // the part's bytes in front of its trailer
    DbmBlockBuffer *data = nullptr; // the data slot of the item it read in place, or null
    int32_t dataBlock = 0;
    int item = 0;    // that item
    int itemEnd = 0; // the offset behind its slot (where the next item's slot begins)
    // Offsets of items lo.. (below hi) of that slot, found by a backward step's walk: the
    // steps back through the block read them instead of walking it again.
    int lo = 0, hi = 0;
    int16_t before[DBM_MAX_ENTRIES + 1] = {};
};

ViewStepMemo viewMemo;

// The offset of item in data slot d, the item before the one a backward step read; -1 when
// it is not an item. The walk begins at the mark at or below the item (the offset of every
// eighth item that the slot keeps; the first step into the block, a search, has learnt them),
// else at the block's start, and notes the offsets it passes for the steps back after it.
[[gnu::noinline]] int itemBefore(ViewStepMemo &m, const DbmBlockBuffer *d, int item) {
    if (item < 1 || item > d->count) return -1;
    int k = (item - 1) / DBM_ITEM_MARK;
    int off = 0;
    if (d->stamp != 0 && d->markStamp == d->stamp && k < d->markCount) {
        off = d->marks[k];
    } else {
        k = 0;
    }
    const uint8_t *c = d->content();
    const int used = DBM_CONTENT_SIZE - d->freeBytes;
    m.lo = k * DBM_ITEM_MARK + 1;
    m.hi = m.lo;
    if (off < 0 || off + 2 > used) return -1;
    m.before[m.lo] = static_cast<int16_t>(off);
    m.hi = m.lo + 1;
    off = walkSlots(c, used, off, m.lo, item, [&m, used](int i, int next) {
        // Only an offset at which a slot can begin is noted (the step that reads it checks
        // the slot); the walk then stops at it.
        if (next + 2 > used) return;
        m.before[i + 1] = static_cast<int16_t>(next);
        m.hi = i + 2;
    });
    if (off < 0 || off + 2 > used) return -1;
    const int n = dbm_GetHW(c + off);
    if (n != 0 && n <= 5) return -1;
    return off;
}

// The step the memory of the step before allows: the neighbouring entry of the same leaf, a
// record whose rest is one item of the data block read last, the next item of that block
// forward. Checks first, then what the step does, so that a false leaves everything as it was
// for the full step.
[[gnu::always_inline]] inline int knownStep(DbmSelection *sel, DbmCursor *cursor, bool forward,
                                            uint8_t *key, DbmView *view) {
    ViewStepMemo &m = viewMemo;
    DbmPool *pool = sel->pool;
    DbmBlockBuffer *b = pool->indexRing.last;
    // The file's control block and the epoch tell the pool as well: a control block of another
    // pool at the same address needs rings opened.
    if (b != m.leaf || b == nullptr || m.epoch != dbm_SlotEpoch() || cursor->offset != m.offset ||
        cursor->block != m.leafBlock || m.fcb != sel->fcb || m.index != sel->index)
        return DBM_NOT_HELD;
    // The cursor stands on entry next - 1.
    const int i = forward ? m.next : m.next - 2;
    if (i < 0 || i >= b->count) return DBM_NOT_HELD;
    const uint8_t *entry = b->content() + i * m.e;
    const uint8_t *part = entry + m.part;
    if (part[0] == 0) return DBM_NOT_HELD; // maybe no part of this file: the full step looks
    const uint8_t *trailer = part + m.head;
    const int item = trailer[4];
    DbmBlockBuffer *d = pool->dataRing.last;
    if (d != m.data || item == 0 || dbm_GetFW(trailer) != m.dataBlock) return DBM_NOT_HELD;
    int off;
    if (!forward) {
        off = item >= m.lo && item < m.hi ? m.before[item] : itemBefore(m, d, item);
        if (off < 0) return DBM_NOT_HELD;
    } else if (item == m.item + 1 && item <= d->count) {
        off = m.itemEnd;
    } else {
        return DBM_NOT_HELD;
    }
    const uint8_t *c = d->content();
    const int used = DBM_CONTENT_SIZE - d->freeBytes;
    if (off + 2 > used) return DBM_NOT_HELD;
    const int n = dbm_GetHW(c + off);
    if (n <= 5 || off + n + 2 > used || dbm_GetFW(c + off + n - 3) != 0) return DBM_NOT_HELD;
    // The step: both slots handed out again, the key and the cursor moved, the view.
    dbm_BufAgainKnown('I', pool, sel->index, 1, b);
    dbm_BufAgainKnown('D', pool, sel->fcb, 0, d);
    std::memcpy(key, entry, 4);
    const int16_t at = static_cast<int16_t>((i + 1) * m.e);
    cursor->offset = at;
    view->head = part;
    view->headLength = static_cast<uint32_t>(m.head);
    view->rest = c + off + 2;
    view->restLength = static_cast<uint32_t>(n - 5);
    view->epoch = m.epoch;
    m.offset = at;
    m.next = i + 1;
    m.item = item;
    m.itemEnd = off + n + 2;
    return DBM_OK;
}

// Notes where a view step in leaf slot b left the cursor and the item it read (at), for the
// step after it. What holds after the step: the data ring may have read a block (the epoch
// moved), and a write of the slot it gave up may have dropped the leaf's slot.
void noteStep(const DbmSelection *sel, DbmBlockBuffer *b, const DbmCursor *cursor,
              const DbmSizes &s, const ItemAt &at) {
    ViewStepMemo &m = viewMemo;
    const DbmPool *pool = sel->pool;
    const auto flags = sel->fcb->dataFlags;
    const bool records =
        s.k == 4 && (flags & (DBM_DATA_FIXED | DBM_DATA_LIST)) == 0 && s.l >= DBM_TRAILER;
    // Only a step whose item is known is gone on from.
    const bool item = at.slot != nullptr && at.slot == pool->dataRing.last;
    m.leaf =
        records && item && pool->indexRing.last == b && b->block == cursor->block ? b : nullptr;
    m.fcb = sel->fcb;
    m.index = sel->index;
    m.epoch = dbm_SlotEpoch();
    m.leafBlock = cursor->block;
    m.offset = cursor->offset;
    m.e = s.k + s.d;
    m.next = cursor->offset / m.e;
    m.part = s.k + s.o;
    m.head = s.l - DBM_TRAILER;
    m.data = item ? pool->dataRing.last : nullptr;
    m.dataBlock = item ? at.block : 0;
    m.item = at.item;
    m.itemEnd = at.offset + at.n + 2;
    m.lo = m.hi = 0;
}

// The step inside the leaf without the memory's shortcuts (another leaf, the first step
// after a positioning, a change between the steps, another shape of record), which leaves
// the memory for the next step.
[[gnu::noinline]] int fullStep(DbmSelection *sel, DbmCursor *cursor, bool forward, uint8_t *key,
                               DbmView *view, DbmDatum *spill) {
    const uint8_t *own = nullptr;
    if (dbm_IndexStepHeld(sel, cursor, forward, key, &own) == 0) return DBM_NOT_HELD;
    DbmBlockBuffer *b = sel->pool->indexRing.last; // the leaf, as the ring handed it out again
    const DbmSizes s = dbm_Sizes(sel);
    ItemAt at;
    const int rc = viewOf(sel, own, s.l, view, spill, &at);
    noteStep(sel, b, cursor, s, at);
    return rc;
}

} // namespace

int DBM_DataView(DbmSelection *sel, const uint8_t *own, DbmView *view, DbmDatum *spill) {
    if (own == nullptr || view == nullptr) return DBM_E_ARG;
    ItemAt at;
    return viewOf(sel, own, dbm_Sizes(sel).l, view, spill, &at);
}

int dbm_ViewAfterIndex(DbmSelection *sel, const DbmCursor *cursor, const uint8_t *own,
                       DbmView *view, DbmDatum *spill) {
    if (own == nullptr || view == nullptr) return DBM_E_ARG;
    const DbmSizes s = dbm_Sizes(sel);
    ItemAt at;
    const int rc = viewOf(sel, own, s.l, view, spill, &at);
    // The leaf the index left the cursor in, as the ring hands it out again.
    DbmBlockBuffer *b = sel->pool->indexRing.last;
    if (b != nullptr && b->block == cursor->block && b->level == 1 && b->kind == 4 &&
        b->owner == sel->index->file && cursor->offset > 0)
        noteStep(sel, b, cursor, s, at);
    return rc;
}

int dbm_ViewStep(DbmSelection *sel, DbmCursor *cursor, bool forward, uint8_t *key, DbmView *view,
                 DbmDatum *spill) {
    const int rc = knownStep(sel, cursor, forward, key, view);
    return rc != DBM_NOT_HELD ? rc : fullStep(sel, cursor, forward, key, view, spill);
}

int DBM_DataNext(DbmSelection *sel, DbmDataRequest *request, DbmContinuation *cont) {
    if (request == nullptr || request->buffer == nullptr || cont == nullptr || cont->block == 0)
        return DBM_E_CONTINUE;
    int rc = loadItem(sel, {cont->block, static_cast<uint8_t>(cont->item)});
    if (rc != DBM_OK) {
        request->length = 0;
        return rc;
    }
    int skip = cont->delivered;
    if (skip < 0 || skip > reader.pieceLen) skip = reader.pieceLen;
    reader.piece += skip;
    reader.pieceLen -= skip;
    reader.skipped = skip;
    cont->block = 0;
    cont->item = 0;
    cont->delivered = 0;
    rc = deliver(sel, request, cont);
    if (rc < 0) request->length = 0;
    return rc;
}

int DBM_DataLength(DbmSelection *sel, DbmDataRequest *request) {
    if (request == nullptr || request->entry == nullptr) return DBM_E_ARG;
    const int64_t limit = request->length > 0 ? int64_t(request->length) * 4 : -1;
    startEntry(sel, request->entry, dbm_Sizes(sel).l);
    int64_t total = reader.pieceLen;
    DbmItemPtr next = reader.next;
    for (int steps = 0; next.block != 0 && (limit < 0 || total <= limit); ++steps) {
        if (steps > 16 * 1024 * 1024) return DBM_E_ITEM;
        int rc = loadItem(sel, next);
        if (rc != DBM_OK) return rc;
        total += reader.pieceLen;
        next = reader.next;
    }
    request->length = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    return DBM_OK;
}

int DBM_DataPut(DbmSelection *sel, const DbmDataRequest *request, DbmItemPtr *out) {
    if (request == nullptr || out == nullptr || request->length <= 0 || request->buffer == nullptr)
        return DBM_E_ARG;
    return putChain(sel, request->buffer, request->length, out);
}

int DBM_DataDel(DbmSelection *sel, const DbmDataRequest *request, DbmItemPtr ptr) {
    (void)request;
    const bool list = isList(sel);
    for (int steps = 0; ptr.block != 0; ++steps) {
        if (steps > 16 * 1024 * 1024) return DBM_E_ITEM;
        DbmItemPtr next{0, 0};
        int rc = dbm_ReleaseItem(sel, ptr, &next);
        if (rc != DBM_OK) return rc;
        if (list) break;
        ptr = next;
    }
    return DBM_OK;
}

int DBM_DataUpd(DbmSelection *sel, const DbmDataRequest *request, DbmItemPtr ptr) {
    if (request == nullptr || request->buffer == nullptr || request->length <= 0) return DBM_E_ARG;
    static DbmBlockBuffer w;
    const uint8_t *data = request->buffer;
    const int32_t n = request->length;
    int32_t pos = 0;
    DbmFcb *f = sel->fcb;
    for (int steps = 0;; ++steps) {
        if (steps > 16 * 1024 * 1024) return DBM_E_ITEM;
        int rc = dbm_FetchData(sel, ptr.block, &w);
        if (rc != DBM_OK) return rc;
        int off = 0;
        rc = dbm_FindSlot(&w, ptr.item, &off);
        if (rc != DBM_OK) return rc;
        if (w.block == f->hintBlock) f->hintFree = 0;
        uint8_t *c = w.content();
        const int used = DBM_CONTENT_SIZE - w.freeBytes;
        const int old = dbm_SlotLength(&w, off);
        const DbmItemPtr next = dbm_SlotNext(&w, off);
        const int32_t left = n - pos;
        int take;
        bool changed = false;
        if (left == old) {
            take = old;
            if (std::memcmp(c + off + 2, data + pos, take) != 0) {
                std::memcpy(c + off + 2, data + pos, take);
                changed = true;
            }
        } else if (left < old) {
            take = left;
            const int gap = old - left;
            const int tail = off + 2 + old; // the 5 pointer bytes and what follows
            std::memmove(c + tail - gap, c + tail, used - tail);
            std::memset(c + used - gap, 0, gap);
            std::memcpy(c + off + 2, data + pos, take);
            dbm_PutHW(c + off, take + 5);
            w.freeBytes = static_cast<int16_t>(w.freeBytes + gap);
            changed = true;
        } else {
            int grow = left - old;
            if (grow > w.freeBytes) grow = w.freeBytes;
            if (old + grow > DBM_ITEM_MAX) grow = DBM_ITEM_MAX - old;
            if (grow < 0) grow = 0;
            const int tail = off + 2 + old;
            std::memmove(c + tail + grow, c + tail, used - tail);
            take = old + grow;
            if (grow > 0 || std::memcmp(c + off + 2, data + pos, take) != 0) changed = true;
            std::memcpy(c + off + 2, data + pos, take);
            dbm_PutHW(c + off, take + 5);
            w.freeBytes = static_cast<int16_t>(w.freeBytes - grow);
        }
        pos += take;
        if (pos < n && next.block != 0) {
            if (changed) {
                rc = DBM_BufPut('D', sel->pool, f, 0, w.block, &w);
                if (rc != DBM_OK) return rc;
            }
            ptr = next;
            continue;
        }
        if (pos < n) {
            // The rest becomes a new chain, stored before this item names it.
            DbmItemPtr rest{0, 0};
            avoidBlock = w.block;
            rc = putChain(sel, data + pos, n - pos, &rest);
            avoidBlock = 0;
            if (rc != DBM_OK) return rc;
            dbm_SetSlotNext(&w, off, rest);
            return DBM_BufPut('D', sel->pool, f, 0, w.block, &w);
        }
        if (next.block != 0) {
            dbm_SetSlotNext(&w, off, {0, 0});
            changed = true;
        }
        if (changed) {
            rc = DBM_BufPut('D', sel->pool, f, 0, w.block, &w);
            if (rc != DBM_OK) return rc;
        }
        return next.block != 0 ? releaseChain(sel, next) : DBM_OK;
    }
}

// ---- Record layer ----

int DBM_RecordNew(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *data) {
    if (data == nullptr || data->length == 0 || data->data == nullptr) return DBM_OK;
    const DbmSizes s = dbm_Sizes(sel);
    if (data->length > static_cast<uint32_t>(DBM_MAX_RECORD)) return DBM_E_ARG;
    if (s.l > DBM_MAX_ENTRY_DATA) return DBM_E_ARG;
    if ((sel->fcb->dataFlags & DBM_DATA_FIXED) && data->length > static_cast<uint32_t>(s.l))
        return DBM_E_TOOLONG;
    uint8_t part[DBM_MAX_ENTRY_DATA];
    int rc =
        buildPart(sel, data->data, static_cast<int32_t>(data->length), s.l, part, {0, 0}, nullptr);
    if (rc != DBM_OK) return rc;
    path->data = part;
    rc = op == 'L' ? DBM_IndexLoad(sel, path) : DBM_IndexPut(sel, path);
    path->data = nullptr;
    return rc;
}

int DBM_RecordOld(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *data) {
    const DbmSizes s = dbm_Sizes(sel);
    if (s.l > DBM_MAX_ENTRY_DATA) return DBM_E_ARG;
    const bool fixed = (sel->fcb->dataFlags & DBM_DATA_FIXED) != 0;
    const int32_t n =
        data == nullptr || data->data == nullptr ? 0 : static_cast<int32_t>(data->length);
    if (data != nullptr && data->length > static_cast<uint32_t>(DBM_MAX_RECORD)) return DBM_E_ARG;
    if (fixed && n > s.l) return DBM_E_TOOLONG;
    uint8_t stored[DBM_MAX_ENTRY_DATA];
    std::memcpy(stored, path->own, s.l);

    // The stored data, read whole.
    DbmDataRequest len{0, stored, nullptr};
    int rc = DBM_DataLength(sel, &len);
    if (rc != DBM_OK) return rc;
    // The buffer takes the stored length, also one above DATALEN (lowered since, or written
    // before): such a record must stay updatable and deletable.
    std::vector<uint8_t> old;
    try {
        old.resize(static_cast<size_t>(len.length) + 1);
    } catch (const std::bad_alloc &) {
        return DBM_E_MEMORY; // nothing read or changed yet
    }
    DbmDataRequest get{len.length, stored, old.data()};
    rc = DBM_DataGet(sel, &get, nullptr);
    if (rc != DBM_OK) return rc < 0 ? rc : DBM_E_INDEX;

    if ((op == 'W' || op == 'L') && sel->pool->mode != 'R') return DBM_E_EXISTS;
    if (fixed) {
        uint8_t part[DBM_MAX_ENTRY_DATA] = {};
        if (n > 0) std::memcpy(part, data->data, n);
        if (n > 0 && std::memcmp(part, stored, s.l) == 0) return DBM_OK;
    } else if (n == get.length && n > 0 && std::memcmp(old.data(), data->data, n) == 0) {
        return DBM_OK;
    }
    DbmItemPtr chain{0, 0};
    if (!fixed) {
        DbmItemPtr t = dbm_Trailer(stored, s.l);
        if (t.item != 0) chain = t;
    }
    if (n == 0 || op == 'D') {
        rc = DBM_IndexDel(sel, path);
        if (rc != DBM_OK) return rc;
        return chain.block != 0 ? releaseChain(sel, chain) : DBM_OK;
    }
    uint8_t part[DBM_MAX_ENTRY_DATA];
    bool used = false;
    const int inl = s.l - DBM_TRAILER;
    if (chain.block != 0 && n > inl && n == get.length &&
        std::memcmp(old.data() + inl, data->data + inl, n - inl) == 0) {
        // Only the inline start changed: the chain stays.
        std::memset(part, 0, s.l);
        std::memcpy(part, data->data, inl);
        dbm_PutFW(part + inl, chain.block);
        part[inl + 4] = chain.item;
        used = true;
    } else {
        rc = buildPart(sel, data->data, n, s.l, part, {0, 0}, nullptr);
        if (rc != DBM_OK) return rc;
    }
    if (std::memcmp(part, stored, s.l) != 0) {
        path->data = part;
        rc = DBM_IndexUpd(sel, path);
        path->data = nullptr;
        if (rc != DBM_OK) return rc;
    }
    if (chain.block != 0 && !used) return releaseChain(sel, chain);
    return DBM_OK;
}
