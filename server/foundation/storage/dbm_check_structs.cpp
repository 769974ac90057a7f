// Checkers of the storage structures, one structure at a time (the invariants are stated at
// the definitions in dbm.h), and their enforcement at the engine's disk and slot points.
#include "server/foundation/storage/dbm_check_structs.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm_internal.h"

namespace {

// Fills the fault and hands back code, so a check can report and leave in one return statement.
// Text longer than fault->text is cut by vsnprintf. Only the pointer to structure is kept, so it
// must outlive the fault; the checks here pass string literals.
int fail(DbmFault *fault, const char *structure, int32_t block, int code, const char *format,
         ...) {
    fault->structure = structure;
    fault->block = block;
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault->text, sizeof fault->text, format, args);
    va_end(args);
    return code;
}

constexpr int PCB_FREE_BYTES = 1988;
// A table block's header must carry this number as its free bytes, and DBM_CheckTable wants that
// many zero bytes behind the last entry.
constexpr int TABLE_FREE_BYTES = DBM_CONTENT_SIZE - DBM_TABLE_ENTRIES * DBM_FCB_SIZE; // 28

// A length of 0 or less passes, so a block filled to its last byte needs no special case, and a
// negative length never becomes a huge size_t.
bool zero(const uint8_t *p, int n) { return n <= 0 || !MEM_Test(p, static_cast<size_t>(n)); }

// The header fields every block of the index and data area shares.
int headerFault(const DbmPool *pool, const DbmBlockBuffer *b, DbmFault *f) {
    const int32_t last = pool->pcb.last;
    const int32_t blk = b->block;
    // LAST comes from the pool's block 0 in memory, so pcb.last has to be raised before a block in
    // newly added space is checked.
    if (blk < DBM_FIRST_BLOCK || blk > last)
        return fail(f, "block", blk, DBM_E_BLOCK, "block %d outside %d to %d", blk,
                    DBM_FIRST_BLOCK, last);
    if (b->reserved != 0)
        return fail(f, "block", blk, DBM_E_KIND, "block %d: reserved word %d", blk, b->reserved);
    // The content checks use freeBytes as a length and to find the end of the used part, so its
    // range is settled here, before they run.
    if (b->freeBytes < 0 || b->freeBytes > DBM_CONTENT_SIZE)
        return fail(f, "block", blk, DBM_E_OVERFLOW, "block %d: free bytes %d", blk, b->freeBytes);
    if (b->kind == 4) {
        // The lowest index blocks carry level byte 1, and the top value is one above the highest
        // level DBM_CheckFcb accepts in a file's entry.
        if (b->level < 1 || b->level > DBM_MAX_LEVEL + 1 || b->owner < 1 || b->owner > DBM_MAX_FILE)
            return fail(f, "index block", blk, DBM_E_OWNER, "index block %d: level byte %d owner %d",
                        blk, b->level, b->owner);
        if (b->chain != 0 || (b->next != 0 && (b->next < DBM_FIRST_BLOCK || b->next > last)))
            return fail(f, "index block", blk, DBM_E_BLOCK, "index block %d: chain %d next %d", blk,
                        b->chain, b->next);
        return DBM_OK;
    }
    // Kind 0 covers both data blocks and free blocks; the owner tells them apart, 0 meaning free.
    if (b->kind != 0)
        return fail(f, "block", blk, DBM_E_KIND, "block %d: kind %d in the index and data area",
                    blk, b->kind);
    if (b->level != 0 || b->next != 0)
        return fail(f, "data block", blk, DBM_E_OWNER, "data block %d: level %d next %d", blk,
                    b->level, b->next);
    if (b->owner == 0) { // free block: only its chain link
        if (b->chain != 0 && (b->chain < DBM_FIRST_BLOCK || b->chain > last))
            return fail(f, "free block", blk, DBM_E_CHAIN, "free block %d: chain link %d", blk,
                        b->chain);
        return DBM_OK;
    }
    // The chain link belongs to free blocks alone, so a block taken into use needs it cleared
    // before it is checked again.
    if (b->owner < 0 || b->owner > DBM_MAX_FILE || b->chain != 0)
        return fail(f, "data block", blk, DBM_E_OWNER, "data block %d: owner %d chain %d", blk,
                    b->owner, b->chain);
    return DBM_OK;
}

} // namespace

// Without KV_CHECKS the wrappers below still check block headers, block 0 and journal entries, but
// skip block contents, table blocks and the cache rings.
bool DBM_ChecksFull() {
#ifdef KV_CHECKS
    return true;
#else
    return false;
#endif
}

// The first broken rule ends the check. LAST is tested before CHAIN and EXTENDS, which are then
// measured against it.
int DBM_CheckPcb(const DbmPcb *p, DbmFault *f) {
    const char *s = "block 0";
    if (p->init != 'I') return fail(f, s, 0, DBM_E_INIT, "INIT %d", p->init);
    // Only a positive version that differs from DBM_VERSION is refused; 0 passes.
    if (p->version != DBM_VERSION && p->version > 0)
        return fail(f, s, 0, DBM_E_VERSION, "VERSION %d", p->version);
    if (p->open != 0 && p->open != 'O') return fail(f, s, 0, DBM_E_KIND, "OPEN %d", p->open);
    // 'E' is what dbm_Enforce sets after a failed check. It has to pass here, or every later check
    // of block 0 would fail over the mark itself.
    if (p->error != 0 && p->error != 'S' && p->error != 'E')
        return fail(f, s, 0, DBM_E_KIND, "ERROR %d", p->error);
    if (p->first != DBM_FIRST_BLOCK) return fail(f, s, 0, DBM_E_BLOCK, "FIRST %d", p->first);
    // LAST may be one below the first block, when the area has no blocks, and FREE may be one
    // above LAST. With LAST at DBM_FIRST_BLOCK - 1, the one value left for FREE is
    // DBM_FIRST_BLOCK.
    if (p->last < DBM_FIRST_BLOCK - 1 || p->free < DBM_FIRST_BLOCK || p->free > p->last + 1)
        return fail(f, s, 0, DBM_E_BLOCK, "FREE %d with LAST %d", p->free, p->last);
    if (p->chain != 0 && (p->chain < DBM_FIRST_BLOCK || p->chain > p->last))
        return fail(f, s, 0, DBM_E_CHAIN, "CHAIN %d with LAST %d", p->chain, p->last);
    // The division rounds down: while LAST is below DBM_FILE_BLOCKS, EXTENDS must be 0, and with
    // LAST at 2 * DBM_FILE_BLOCKS it may be at most 2.
    if (p->extends < 0 || p->extends > p->last / DBM_FILE_BLOCKS)
        return fail(f, s, 0, DBM_E_BLOCK, "EXTENDS %d with LAST %d", p->extends, p->last);
    return DBM_OK;
}

// Judges one entry by itself. There is no pool here, so a main file, root or hint block is tested
// for its number only; whether it exists or lies above LAST is not seen.
int DBM_CheckFcb(const DbmFcb *c, DbmFault *f) {
    const char *s = "file table entry";
    const int n = c->file;
    if (n < 1 || n > DBM_MAX_FILE) return fail(f, s, 0, DBM_E_FILE, "file number %d", n);
    if (c->kind != DBM_KIND_MAIN && c->kind != DBM_KIND_NORMAL && c->kind != DBM_KIND_SUB)
        return fail(f, s, 0, DBM_E_FILE, "file %d: kind 0x%02x", n, c->kind);
    const bool data = c->dataFlags & DBM_DATA_DATA, list = c->dataFlags & DBM_DATA_LIST;
    const int form = c->dataFlags & (DBM_DATA_FIXED | DBM_DATA_VARIABLE);
    // The form must be exactly one of fixed and variable: with neither flag form is 0, with both
    // it is their sum, and either way it equals neither constant.
    if ((data && list) || (form != DBM_DATA_FIXED && form != DBM_DATA_VARIABLE))
        return fail(f, s, 0, DBM_E_FILE, "file %d: data flags 0x%02x", n, c->dataFlags);
    // A main file's entry data is the sum of its sub files' parts.
    const int most = c->kind == DBM_KIND_MAIN ? DBM_CONTENT_SIZE - DBM_MAX_KEY
                                              : DBM_MAX_ENTRY_DATA + DBM_TRAILER;
    // Since a key is at most DBM_MAX_KEY long, the limit for a main file guarantees that one key
    // with its entry data fits into a block's content. A variable form needs room for at least the
    // trailer.
    if (c->entryLen < 0 || c->entryLen > most ||
        (form == DBM_DATA_VARIABLE && c->entryLen < DBM_TRAILER))
        return fail(f, s, 0, DBM_E_FILE, "file %d: entry data length %d", n, c->entryLen);
    // The lower limit of 2 is one repeat count byte and at least one id byte, the layout
    // dbm_ListItemsFault walks.
    if (list && (c->itemLen < 2 || c->itemLen > 64))
        return fail(f, s, 0, DBM_E_FILE, "file %d: item length %d", n, c->itemLen);
    if (c->last < 0 || c->last > DBM_MAX_ID)
        return fail(f, s, 0, DBM_E_FILE, "file %d: last id %d", n, c->last);
    if (c->hintFree < 0 || c->hintFree > DBM_CONTENT_SIZE ||
        (c->hintBlock != 0 && c->hintBlock < DBM_FIRST_BLOCK))
        return fail(f, s, 0, DBM_E_FILE, "file %d: hint %d with %d bytes", n, c->hintBlock,
                    c->hintFree);
    // A sub file leaves here, so its key length, root and level are not judged; those rules apply
    // to files with an index of their own.
    if (c->kind == DBM_KIND_SUB) {
        if (c->main < 1 || c->main > DBM_MAX_FILE || c->main == n || c->subOffset < 0)
            return fail(f, s, 0, DBM_E_FILE, "sub file %d: main %d offset %d", n, c->main,
                        c->subOffset);
        return DBM_OK;
    }
    if (c->main != 0) return fail(f, s, 0, DBM_E_FILE, "file %d: main %d", n, c->main);
    if (c->indexLen < DBM_MIN_KEY || c->indexLen > DBM_MAX_KEY)
        return fail(f, s, 0, DBM_E_FILE, "file %d: key length %d", n, c->indexLen);
    // START is 0 only between writing a new file's entry and giving it its root.
    if (c->level < 0 || c->level > DBM_MAX_LEVEL || (c->start != 0 && c->start < DBM_FIRST_BLOCK))
        return fail(f, s, 0, DBM_E_FILE, "file %d: root %d at level %d", n, c->start, c->level);
    return DBM_OK;
}

// Works on the raw bytes of table block t, header included. The fixed offsets must stay in step
// with the code that writes the block.
int DBM_CheckTable(const uint8_t *image, int t, DbmFault *f) {
    const char *s = "file table";
    if (image[17] != 2 || image[19] != DBM_TABLE_ENTRIES ||
        dbm_GetHW(image + 6) != TABLE_FREE_BYTES || !zero(image, 6) || !zero(image + 8, 9) ||
        image[18] != 0)
        return fail(f, s, t, DBM_E_KIND, "table block %d: header kind %d count %d free %d", t,
                    image[17], image[19], dbm_GetHW(image + 6));
    const uint8_t *c = image + DBM_HEADER_SIZE;
    for (int i = 0; i < DBM_TABLE_ENTRIES; ++i) {
        const uint8_t *e = c + i * DBM_FCB_SIZE;
        const int n = dbm_GetHW(e);
        // File number 0 marks a free entry, and then all its bytes must be 0, so removing a file
        // means clearing the whole entry and not just its number.
        if (n == 0) {
            if (!zero(e, DBM_FCB_SIZE))
                return fail(f, s, t, DBM_E_FILE, "table block %d: free entry %d not cleared", t, i);
            continue;
        }
        // The position fixes the file number. In block 1, entry 3 is file 3; entry 0 of block 2 is
        // file DBM_TABLE_ENTRIES. Entry 0 of block 1 would be file 0, so it can only be a free
        // entry.
        if (n != (t - 1) * DBM_TABLE_ENTRIES + i)
            return fail(f, s, t, DBM_E_FILE, "table block %d: file %d in entry %d", t, n, i);
        // Decoding into a scratch entry lets DBM_CheckFcb apply the same rules to the disk form as
        // to an entry in memory. A fault from there carries block 0 and names the file in its
        // text.
        DbmFcb fcb{};
        fcb.file = static_cast<int16_t>(n);
        fcb.main = static_cast<int16_t>(dbm_GetHW(e + 2));
        fcb.kind = e[4];
        fcb.keyFlags = e[6];
        fcb.dataFlags = e[7];
        fcb.start = dbm_GetFW(e + 8);
        fcb.last = dbm_GetFW(e + 12);
        fcb.level = static_cast<int16_t>(dbm_GetHW(e + 16));
        fcb.indexLen = static_cast<int16_t>(dbm_GetHW(e + 20));
        fcb.entryLen = static_cast<int16_t>(dbm_GetHW(e + 22));
        fcb.subOffset = static_cast<int16_t>(dbm_GetHW(e + 24));
        fcb.dataLen = static_cast<int16_t>(dbm_GetHW(e + 26));
        fcb.itemLen = static_cast<int16_t>(dbm_GetHW(e + 28));
        fcb.hintFree = static_cast<int16_t>(dbm_GetHW(e + 30));
        fcb.hintBlock = dbm_GetFW(e + 32);
        int rc = DBM_CheckFcb(&fcb, f);
        if (rc != DBM_OK) return rc;
        // These are the bytes of the entry that the decoding above passes over. A new field placed
        // in one of them has to be taken out of this test.
        if (e[5] != 0 || !zero(e + 18, 2) || !zero(e + 36, 4))
            return fail(f, s, t, DBM_E_FILE, "file %d: reserved bytes set", n);
    }
    if (!zero(c + DBM_TABLE_ENTRIES * DBM_FCB_SIZE, TABLE_FREE_BYTES))
        return fail(f, s, t, DBM_E_KIND, "table block %d: bytes behind the entries", t);
    return DBM_OK;
}

// k is the key length and e the length of a whole entry, key first. The caller must have checked
// the range of freeBytes, as DBM_CheckBlock does through its header check. An index block without
// entries is a fault.
int dbm_IndexEntriesFault(const DbmBlockBuffer *b, int k, int e, DbmFault *f) {
    const int32_t blk = b->block;
    const char *s = "index block";
    if (b->count == 0) return fail(f, s, blk, DBM_E_INDEX, "block %d: no entries", blk);
    // With e = 12 and 3 entries, freeBytes must be DBM_CONTENT_SIZE - 36. As freeBytes is not
    // negative by now, equality also proves that count * e fits the content, which keeps the reads
    // below inside the block.
    if (b->freeBytes != DBM_CONTENT_SIZE - b->count * e)
        return fail(f, s, blk, DBM_E_INDEX, "block %d: free bytes %d for %d entries", blk,
                    b->freeBytes, b->count);
    const uint8_t *c = b->content();
    if (!zero(c + b->count * e, b->freeBytes))
        return fail(f, s, blk, DBM_E_INDEX, "block %d: bytes behind the entries", blk);
    // Comparing neighbours is enough to prove the whole block ascending. Equal keys fail too, and
    // only the k key bytes count, not the data behind them.
    for (int i = 1; i < b->count; ++i)
        if (std::memcmp(c + (i - 1) * e, c + i * e, static_cast<size_t>(k)) >= 0)
            return fail(f, s, blk, DBM_E_INDEX, "block %d: entry %d out of order", blk, i);
    return DBM_OK;
}

// Walks the slots from the start of the content. Each begins with a two-byte length that does not
// count itself; length 0 is an empty slot of just those two bytes. Lengths 0 and 9 put the end at
// 2 + 11 = 13, so used must be 13 and live becomes 1. On a fault live is left unset.
int dbm_DataSlotsFault(const DbmBlockBuffer *b, int *live, DbmFault *f) {
    const int32_t blk = b->block;
    const char *s = "data block";
    const int used = DBM_CONTENT_SIZE - b->freeBytes;
    if (b->freeBytes < 0 || used < 0)
        return fail(f, s, blk, DBM_E_OVERFLOW, "data block %d: free bytes %d", blk, b->freeBytes);
    const uint8_t *c = b->content();
    int off = 0, n = 0;
    for (int i = 1; i <= b->count; ++i) {
        // Tested before the length is read. A slot whose length runs past the used part is caught
        // here in the next round or, if it is the last, by the comparison after the loop.
        if (off + 2 > used)
            return fail(f, s, blk, DBM_E_ITEM, "data block %d: slot %d past end", blk, i);
        const int len = dbm_GetHW(c + off);
        // Five bytes of every filled slot are overhead, so the shortest valid length is 6, holding
        // one byte of data. A negative length is refused as well, so off can only grow.
        if (len != 0 && (len <= 5 || len - 5 > DBM_ITEM_MAX))
            return fail(f, s, blk, DBM_E_ITEM, "data block %d: slot %d length %d", blk, i, len);
        if (len != 0) ++n;
        off += len == 0 ? 2 : len + 2;
    }
    // An exact match is required, so count, the slot lengths and freeBytes must all be updated
    // before the block is checked. A block with count 0 passes only with freeBytes at
    // DBM_CONTENT_SIZE.
    if (off != used)
        return fail(f, s, blk, DBM_E_ITEM, "data block %d: slots end at %d, used %d", blk, off,
                    used);
    if (!zero(c + used, b->freeBytes))
        return fail(f, s, blk, DBM_E_ITEM, "data block %d: bytes behind the slots", blk);
    if (live != nullptr) *live = n;
    return DBM_OK;
}

// Each item is il bytes: a repeat count, then il - 1 id bytes. With il = 5 and len = 15 the ids
// start at bytes 1, 6 and 11. prev points at the id bytes of the item before this run, not at its
// count, or is null if there is none. An empty run is a fault.
int dbm_ListItemsFault(const uint8_t *items, int len, int il, const uint8_t *prev,
                       DbmFault *f) {
    const char *s = "id list";
    if (il < 2 || len <= 0 || len % il != 0)
        return fail(f, s, 0, DBM_E_ITEM, "list of %d bytes, item length %d", len, il);
    for (int i = 0; i < len; i += il) {
        if (items[i] > 254) return fail(f, s, 0, DBM_E_ITEM, "repeat count %d", items[i]);
        // The previous id must be greater than this one, so ids run strictly downward, the reverse
        // of index keys, and a repeated id fails. memcmp compares them as unsigned bytes from the
        // first on.
        if (prev != nullptr && std::memcmp(prev, items + i + 1, static_cast<size_t>(il - 1)) <= 0)
            return fail(f, s, 0, DBM_E_ITEM, "items out of order at byte %d", i);
        prev = items + i + 1;
    }
    return DBM_OK;
}

int DBM_CheckList(const uint8_t *items, int length, int itemLen, DbmFault *fault) {
    return dbm_ListItemsFault(items, length, itemLen, nullptr, fault);
}

// The header check runs first in either mode, because the content checks rely on its ranges for
// freeBytes and owner. Without full nothing else is looked at.
int DBM_CheckBlock(const DbmPool *pool, const DbmBlockBuffer *b, bool full, DbmFault *f) {
    int rc = headerFault(pool, b, f);
    if (rc != DBM_OK || !full) return rc;
    // The header check has bounded owner by DBM_MAX_FILE, which makes it fit to use as an index
    // here. A null entry means the file does not exist.
    const DbmFcb *owner = b->owner > 0 ? pool->pcb.fcb[b->owner] : nullptr;
    if (b->kind == 4) {
        // The owner's sizes are known only while the file exists (a dropped file's blocks are
        // on their way to the free chain).
        if (owner == nullptr || owner->kind == DBM_KIND_SUB || owner->indexLen <= 0) return DBM_OK;
        const int k = owner->indexLen;
        // At level 1 an entry is the key and the file's entry data; above that it is the key and
        // four bytes. Key length 10 and entry data 20 give entries of 30 and 14 bytes.
        return dbm_IndexEntriesFault(b, k, b->level > 1 ? k + 4 : k + owner->entryLen, f);
    }
    if (b->owner == 0) {
        // Freeing a block includes clearing its whole content, not only its count.
        if (b->count != 0 || !zero(b->content(), DBM_CONTENT_SIZE))
            return fail(f, "free block", b->block, DBM_E_CHAIN, "free block %d holds %d entries",
                        b->block, b->count);
        return DBM_OK;
    }
    rc = dbm_DataSlotsFault(b, nullptr, f);
    // The slot walk above needs no owner, so it also covers blocks of a file that is gone. Looking
    // into the items needs the owner's item length, so it stops here without one.
    if (rc != DBM_OK || owner == nullptr || !(owner->dataFlags & DBM_DATA_LIST)) return rc;
    // The slots of a list file's data blocks are runs of items.
    const uint8_t *c = b->content();
    int off = 0;
    for (int i = 1; i <= b->count; ++i) {
        const int len = dbm_GetHW(c + off);
        if (len == 0) {
            off += 2;
            continue;
        }
        // The items follow the length directly and the five overhead bytes come last, hence len -
        // 5 from off + 2. Each slot starts with a null prev, so order is checked within a slot,
        // not from one slot to the next.
        rc = dbm_ListItemsFault(c + off + 2, len - 5, owner->itemLen, nullptr, f);
        if (rc != DBM_OK) {
            // dbm_ListItemsFault sees only bytes and reports block 0, so the real number is filled
            // in here.
            f->block = b->block;
            return rc;
        }
        off += len + 2;
    }
    return DBM_OK;
}

// Takes one complete entry, header to end; length must be exact. Byte 14 is the format, 15 the
// operation, 16 the kind, 17 the key length, and the data length starts at 18.
int DBM_CheckJournalEntry(const uint8_t *h, size_t length, DbmFault *f) {
    const char *s = "journal entry";
    // Must come before any header byte is read.
    if (length < static_cast<size_t>(DBM_JOURNAL_HEADER))
        return fail(f, s, 0, DBM_E_JWRITE, "entry of %zu bytes", length);
    const int op = h[15], kind = h[16], keyLen = h[17], version = h[14];
    const uint32_t dataLen = static_cast<uint32_t>(dbm_GetFW(h + 18));
    if (version != 0 && version != DBM_JOURNAL_VERSION)
        return fail(f, s, 0, DBM_E_JWRITE, "format %d", version);
    // Format 0 entries carry no checks, so their length is header, key and data alone. Later
    // formats add two checks, which every length comparison below has to include.
    const size_t checks = version > 0 ? 2 * DBM_JOURNAL_CHECK : 0;
    if (version > 0) {
        DbmJournalFrame frame;
        // The head is verified first because it fills frame, which DBM_JournalBody then works
        // from; the size comparison in between keeps the body check to the bytes really passed in.
        if (DBM_JournalHead(h, version, &frame) != DBM_OK || frame.size != length ||
            DBM_JournalBody(h, frame) != DBM_OK)
            return fail(f, s, 0, DBM_E_JWRITE, "checks of an entry of %zu bytes fail", length);
    }
    if (kind == DBM_J_KIND_COMMIT) {
        // The second range includes byte 16, the kind itself, so this relies on DBM_J_KIND_COMMIT
        // being 0. Byte 14 is left out because the format may be set.
        if (length != DBM_JOURNAL_HEADER + checks || !zero(h + 8, 6) || !zero(h + 15, 7))
            return fail(f, s, 0, DBM_E_JWRITE, "commit entry with content");
        return DBM_OK;
    }
    if (kind != DBM_J_KIND_CHANGE && kind != DBM_J_KIND_OUTCOME)
        return fail(f, s, 0, DBM_E_JWRITE, "entry kind %d", kind);
    const int file = dbm_GetHW(h + 12);
    if (op < DBM_J_INSERT || op > DBM_J_DELETEFILE || file < 1 || file > DBM_MAX_FILE || h[8] == 0)
        return fail(f, s, 0, DBM_E_JWRITE, "operation %d of file %d", op, file);
    // Deleting a file carries neither key nor data. An outcome carries no key and exactly four
    // bytes of data, whatever the operation.
    if (keyLen > DBM_MAX_KEY || (kind == DBM_J_KIND_CHANGE && op == DBM_J_DELETEFILE &&
                                 (keyLen != 0 || dataLen != 0)) ||
        (kind == DBM_J_KIND_OUTCOME && (keyLen != 0 || dataLen != 4)))
        return fail(f, s, 0, DBM_E_JWRITE, "operation %d with key %d and data %u bytes", op, keyLen,
                    dataLen);
    // In format 0, a change with a 10-byte key and 50 bytes of data must be DBM_JOURNAL_HEADER +
    // 60 bytes long.
    if (length != DBM_JOURNAL_HEADER + checks + static_cast<size_t>(keyLen) + dataLen)
        return fail(f, s, 0, DBM_E_JWRITE, "entry of %zu bytes for key %d and data %u", length,
                    keyLen, dataLen);
    return DBM_OK;
}

int DBM_CheckSlot(DbmPool *pool, char ring, const DbmBlockBuffer *slot, int32_t block,
                  DbmFault *f) {
    const char *s = "cache ring";
    const DbmBufferRing *r = ring == 'I' ? &pool->indexRing : &pool->dataRing;
    const int at = dbm_RingFind(pool, ring, block);
    // The lookup must lead back to this very buffer, not just to one with the same block number.
    // The range of at is tested before it indexes the ring.
    if (slot->block != block || at < 0 || at >= r->slots || r->slot[at] != slot)
        return fail(f, s, block, DBM_E_RING, "ring %c: block %d in a slot holding %d (found at %d)",
                    ring, block, slot->block, at);
    if (slot->view != nullptr) {
        // Served in place: the block on disk must still be the one the slot decoded (no
        // write reached it behind the slot's back), and nothing changed awaits a write.
        DbmBlockBuffer now;
        dbm_DecodeView(&now, slot->view);
        // Only the header fields are compared. A slot with a view must also be unchanged, so a
        // writer has to drop the view before it marks the slot changed.
        if (slot->changed || now.chain != slot->chain || now.owner != slot->owner ||
            now.freeBytes != slot->freeBytes || now.next != slot->next ||
            now.reserved != slot->reserved || now.kind != slot->kind ||
            now.level != slot->level || now.count != slot->count)
            return fail(f, s, block, DBM_E_RING,
                        "ring %c: block %d served in place differs from its file (changed %d)",
                        ring, block, slot->changed);
    }
    return DBM_OK;
}

int DBM_CheckRing(DbmPool *pool, char ring, DbmFault *f) {
    const char *s = "cache ring";
    const DbmBufferRing *r = ring == 'I' ? &pool->indexRing : &pool->dataRing;
    // position may equal slots, one past the last index, so code using it as an index must allow
    // for that.
    if (r->slots < 1 || r->position < 0 || r->position > r->slots)
        return fail(f, s, 0, DBM_E_RING, "ring %c: position %d of %d slots", ring, r->position,
                    r->slots);
    for (int i = 0; i < r->slots; ++i) {
        const DbmBlockBuffer *b = r->slot[i];
        if (b->block == 0) {
            // Block 0 stands for an empty slot; with the changed mark set it would ask for a write
            // with no block to go to.
            if (b->changed) return fail(f, s, 0, DBM_E_RING, "ring %c: empty slot %d changed", ring, i);
            continue;
        }
        // This also finds a block held twice: the lookup returns one of the two slots, and the
        // other fails as not being the one found.
        int rc = DBM_CheckSlot(pool, ring, b, b->block, f);
        if (rc != DBM_OK) return rc;
        if (b->block > pool->pcb.last)
            return fail(f, s, b->block, DBM_E_BLOCK, "ring %c: slot %d holds block %d above LAST",
                        ring, i, b->block);
    }
    return DBM_OK;
}

// ---- Enforcement ----

void dbm_Enforce(DbmPool *pool, int rc, const DbmFault &fault) {
    // With KV_CHECKS a failure ends the process. Otherwise it is logged, the pool is marked, and
    // control returns to the caller with no result, so the read or write in progress is not
    // stopped from here.
    if (rc == DBM_OK) return;
    char line[300];
    std::snprintf(line, sizeof line, "DBM: CHECK FAILED, %s, Pool=%s, Block=%d: %s",
                  fault.structure, pool != nullptr ? pool->name : "", fault.block, fault.text);
#ifdef KV_CHECKS
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    std::abort();
#else
    dbm_LogText(line);
    if (pool != nullptr) pool->pcb.error = 'E';
#endif
}

namespace {

bool contentChecks = true; // test seam: DBM_TestContentChecks
bool readChecks = true;    // test seam: DBM_TestReadChecks

// The repair open checks what it reads itself, and tolerates what a crash left.
bool checked(const DbmPool *pool) { return pool != nullptr && pool->mode != 'C'; }

// Content is examined only in KV_CHECKS builds, so the test switch changes nothing elsewhere.
bool content() { return DBM_ChecksFull() && contentChecks; }

} // namespace

// Returns the earlier setting so a test can put it back. The switch is one plain variable shared
// by all pools.
bool DBM_TestContentChecks(bool on) {
    const bool before = contentChecks;
    contentChecks = on;
    return before;
}

bool DBM_TestReadChecks(bool on) {
    const bool before = readChecks;
    readChecks = on;
    return before;
}

namespace {

// The fault a check fills when it fails. The wrappers below run on every block and journal
// entry written, so the text is not cleared beforehand (only ended): a check that passes
// never reads it, and one that fails writes all of it.
struct Fault : DbmFault {
    Fault() {
        structure = "";
        block = 0;
        text[0] = 0;
    }
};

} // namespace

// Of the two block wrappers, this one obeys readChecks; dbm_CheckedWrite does not, so turning read
// checks off leaves writes covered.
void dbm_CheckedRead(DbmPool *pool, const DbmBlockBuffer *b) {
    if (!checked(pool) || !readChecks) return;
    Fault f;
    // f is passed by reference, so dbm_Enforce sees what the check filled in, whatever order the
    // arguments are evaluated in.
    dbm_Enforce(pool, DBM_CheckBlock(pool, b, content(), &f), f);
}

void dbm_CheckedWrite(DbmPool *pool, const DbmBlockBuffer *b) {
    if (!checked(pool)) return;
    Fault f;
    dbm_Enforce(pool, DBM_CheckBlock(pool, b, content(), &f), f);
}

// entries asks for the content check as well and also keeps the wrapper running while read checks
// are off. The slot is matched to its ring first; the block is examined only if that holds.
void dbm_CheckedSlot(DbmPool *pool, const DbmBufferRing *ring, const DbmBlockBuffer *slot,
                     int32_t block, bool entries) {
    // A slot handed out may hold what was read from disk unchecked (DBM_TestReadChecks).
    if (!checked(pool) || !DBM_ChecksFull() || (!entries && !readChecks)) return;
    Fault f;
    int rc = DBM_CheckSlot(pool, ring == &pool->indexRing ? 'I' : 'D', slot, block, &f);
    if (rc == DBM_OK) rc = DBM_CheckBlock(pool, slot, entries && content(), &f);
    dbm_Enforce(pool, rc, f);
}

// Walks every slot of both rings; the data ring is skipped once the index ring has failed, so f
// holds the first fault.
void dbm_CheckedRings(DbmPool *pool) {
    if (!checked(pool) || !DBM_ChecksFull()) return;
    Fault f;
    int rc = DBM_CheckRing(pool, 'I', &f);
    if (rc == DBM_OK) rc = DBM_CheckRing(pool, 'D', &f);
    dbm_Enforce(pool, rc, f);
}

// io 'R' marks a read, the one case the read switch can silence. This check runs in every build.
void dbm_CheckedPcb(DbmPool *pool, char io) {
    if (!checked(pool) || (io == 'R' && !readChecks)) return;
    Fault f;
    dbm_Enforce(pool, DBM_CheckPcb(&pool->pcb, &f), f);
}

void dbm_CheckedTable(DbmPool *pool, const uint8_t *image, int t, char io) {
    if (!checked(pool) || (io == 'R' && !readChecks) || !DBM_ChecksFull()) return;
    Fault f;
    dbm_Enforce(pool, DBM_CheckTable(image, t, &f), f);
}

// Runs in every build and has no switch, so an entry must be complete, its checks included, before
// it is passed in.
void dbm_CheckedJournal(DbmPool *pool, const uint8_t *entry, size_t length) {
    if (!checked(pool)) return;
    Fault f;
    dbm_Enforce(pool, DBM_CheckJournalEntry(entry, length, &f), f);
}
