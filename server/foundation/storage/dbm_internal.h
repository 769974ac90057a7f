// Internal interfaces shared by the files of the storage engine (not for its callers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

// ---- Big-endian words of block images ----
// The same values as MEM_GetFW, MEM_GetHW, MEM_PutFW and MEM_PutHW, inline: the engine
// decodes them in its innermost loops (slot walks, key searches, header decoding).

inline int32_t dbm_GetFW(const void *source) {
    const uint8_t *p = static_cast<const uint8_t *>(source);
    return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                (uint32_t{p[2]} << 8) | p[3]);
}
inline int32_t dbm_GetHW(const void *source) {
    const uint8_t *p = static_cast<const uint8_t *>(source);
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}
inline void *dbm_PutFW(void *destination, int32_t value) {
    uint8_t *p = static_cast<uint8_t *>(destination);
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
    return destination;
}
inline void *dbm_PutHW(void *destination, int32_t value) {
    uint8_t *p = static_cast<uint8_t *>(destination);
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    return destination;
}

#define DBM_PREFETCH_LINE(i)                                                                  \
    case i + 1:                                                                               \
        __builtin_prefetch(start + (i) * 64);                                                 \
        [[fallthrough]];

/// Asks for the lines 64 bytes apart from start, lines of them (at most 32: a block), each
/// with one instruction.
inline void dbm_PrefetchLines(const uint8_t *start, int lines) {
    switch (lines > 32 ? 32 : lines) {
        DBM_PREFETCH_LINE(31) DBM_PREFETCH_LINE(30) DBM_PREFETCH_LINE(29) DBM_PREFETCH_LINE(28)
        DBM_PREFETCH_LINE(27) DBM_PREFETCH_LINE(26) DBM_PREFETCH_LINE(25) DBM_PREFETCH_LINE(24)
        DBM_PREFETCH_LINE(23) DBM_PREFETCH_LINE(22) DBM_PREFETCH_LINE(21) DBM_PREFETCH_LINE(20)
        DBM_PREFETCH_LINE(19) DBM_PREFETCH_LINE(18) DBM_PREFETCH_LINE(17) DBM_PREFETCH_LINE(16)
        DBM_PREFETCH_LINE(15) DBM_PREFETCH_LINE(14) DBM_PREFETCH_LINE(13) DBM_PREFETCH_LINE(12)
        DBM_PREFETCH_LINE(11) DBM_PREFETCH_LINE(10) DBM_PREFETCH_LINE(9) DBM_PREFETCH_LINE(8)
        DBM_PREFETCH_LINE(7) DBM_PREFETCH_LINE(6) DBM_PREFETCH_LINE(5) DBM_PREFETCH_LINE(4)
        DBM_PREFETCH_LINE(3) DBM_PREFETCH_LINE(2) DBM_PREFETCH_LINE(1) DBM_PREFETCH_LINE(0)
    default:
        break;
    }
    // Prefetches alone count as no effect: without this the compiler drops the calls.
    __asm__ volatile("");
}

#undef DBM_PREFETCH_LINE

/// Asks for the cache lines of a block's used part at once: a change reads most of them (the
/// search, the before image, the move of the bytes behind the change), and otherwise takes
/// one miss after another.
inline void dbm_PrefetchUsed(const DbmBlockBuffer *b) {
    int end = DBM_HEADER_SIZE + DBM_CONTENT_SIZE - b->freeBytes;
    if (end > DBM_BLOCK_SIZE) end = DBM_BLOCK_SIZE;
    dbm_PrefetchLines(b->bytes(), (end + 63) / 64);
}

// ---- Module state (dbm_pool.cpp) ----

/// First open pool (opening order).
DbmPool *dbm_Pools();
/// Appends pool to the open list / unlinks it.
void dbm_LinkPool(DbmPool *pool);
void dbm_UnlinkPool(DbmPool *pool);

// ---- Block images ----

/// Encodes the decoded header fields into the image (byte 16 written 0).
void dbm_EncodeHeader(DbmBlockBuffer *b);
/// Decodes the header bytes of the image into the fields.
void dbm_DecodeHeader(DbmBlockBuffer *b);
/// Decodes the header of a block served in place (view: its bytes in the file mapping); the
/// buffer's own image is left as it is.
void dbm_DecodeView(DbmBlockBuffer *b, const uint8_t *view);
/// Empties a buffer: block 0, header fields and image cleared.
void dbm_ClearBuffer(DbmBlockBuffer *b);
/// Copies a buffer (the position pointer is reset).
void dbm_CopyBuffer(DbmBlockBuffer *to, const DbmBlockBuffer *from);

// ---- Files (dbm_pool.cpp) ----

/// Creates path with read and write rights for owner and group only when it is missing
/// (BIO_LOpen creates with 0664); an existing file keeps its rights. 0 or -1.
int dbm_CreatePrivate(const char *path);
/// Tries the exclusive lock of a pool's base file without waiting: 0 held (in *lock),
/// DBM_E_INUSE when another process holds it, DBM_E_OPEN when the file cannot be opened.
/// The lock lives with a descriptor of its own, so closing the pool files keeps it.
int dbm_LockPool(const char *path, BioFile *lock);
/// Releases the lock (closes its descriptor); a handle that is not open is ignored.
void dbm_UnlockPool(BioFile *lock);

/// The table entry of file idx is owed to the end of the group under way (DbmFcb::tableOwed).
inline void dbm_OweTable(DbmPool *pool, DbmFcb *idx) {
    idx->tableOwed = 1;
    pool->tablesOwed |= 1u << (idx->file / DBM_TABLE_ENTRIES + 1);
}
/// Writes the table entries a group owes (DbmFcb::tableOwed), each table block once; 0 or the
/// first error (an entry that was not written stays owed).
int dbm_FcbPutOwed(DbmPool *pool);
/// The table blocks of mask (bit t: table block t) went into a flush's batch that failed:
/// their images on disk are unknown, and every entry they hold is owed again.
void dbm_OweTablesAgain(DbmPool *pool, uint32_t mask);

/// Block 0 on disk gets ERROR 'E' and no in-use mark (the rest as it is on disk); synced.
int dbm_MarkFaulty(DbmPool *pool);
/// Block 0 on disk gets the in-use mark (the rest as it is on disk), so that the next open
/// repairs the pool; synced.
int dbm_MarkInUse(DbmPool *pool);

/// Block `block` of the pool files in place: its 2048 bytes in a read-only mapping of its
/// file, valid until the pool is closed; null when it is to be read by DBM_PoolRead (a file
/// not open for writing or not mapped, a block behind the file's known size or whose page
/// faults, the read seams set). The batch's writes land first, as before any read.
const uint8_t *dbm_PoolView(DbmPoolFile *pf, int32_t block);
/// Blocks block .. block + blocks - 1 of pool file pf are written other than from their own
/// ring slot: a slot that serves one of them in place is dropped, since its decoded header
/// would no longer be the file's (the block is read again when it is needed).
void dbm_DropViewsOf(const DbmPoolFile *pf, int32_t block, int32_t blocks);
/// Gives every ring slot served in place its own copy (before a fork: a child that inherits
/// the pool's lock may write the files under the parent's slots, which then keep the blocks
/// as they were, as copies always did).
void dbm_CopyViews();
/// Copies a block served in place (view, from dbm_PoolView) into to, by DBM_PoolRead when
/// its page faults now: 0 or -1.
int dbm_PoolViewCopy(DbmPoolFile *pf, uint8_t *to, const uint8_t *view, int32_t block);

/// Adds `blocks` zero blocks at block, the pool's end, within one pool file: the file's room
/// is reserved (fallocate) instead of written where the system can, so that the growth leaves
/// no pages in the page cache whose size a later block write would dirty and sync whole;
/// zeros are written where it cannot. Counted, failed and recorded by the test seams as the
/// write of those zeros. 0 or -1.
int dbm_PoolGrow(DbmPoolFile *pf, int32_t block, int blocks);

/// Starts a batch of block writes (a flush): from here on DBM_PoolWrite queues each block
/// write whose place the file already covers and returns 0; the queued blocks reach the file
/// in their order, with one system call, at dbm_BatchEnd, or before any other write or read
/// of a pool file. The test seams count and fail its writes one by one, in their order.
/// False when writes go one by one (the system cannot copy into the mapping). byRanges: every
/// block by pwritev, one call for each run of blocks that follow one another in the file (the
/// new pages of a load, which a copy into the mapping would fault in one by one).
bool dbm_BatchBegin(bool byRanges = false);
/// Writes what the batch holds and ends it: 0, or -1 when any of its writes failed.
int dbm_BatchEnd();
/// How many of the writes since dbm_BatchBegin reached the file, counted in their order: the
/// first ones (after a failure the next one may be torn, the rest are not written).
size_t dbm_BatchLanded();
/// How many writes the batch took since dbm_BatchBegin, landed or waiting.
size_t dbm_BatchWrites();
/// Forgets what the batch holds without writing it, and its count (the caller writes those
/// blocks again later).
void dbm_BatchDrop();
/// Test seam of DBM_TestFailWrites: false when this pool-file write must fail.
bool dbm_WriteAllowed();
/// Makes the folder entry of path durable (a file created since the last sync); 0 or -213.
int dbm_SyncFolder(const char *path);
/// A pool file or journal was written since the last DBM_SyncChanges.
extern bool dbmUnsynced;

// ---- Redo log (dbm_redo.cpp) ----

/// One write of a pool file for the redo log: kind 'W' (bytes at offset) or 'X' (the file grown
/// to offset), index the pool file (0 base, n extension n).
struct DbmRedoWrite {
    char kind;
    int index;
    int64_t offset;
    const void *bytes;
    size_t size;
};
/// The redo log's file of a pool: "<pool path>.redo".
std::string dbm_RedoPath(const char *poolPath);
/// Whether the pool keeps a redo log, and whether that log takes its journal's writes (a
/// journal in the pool's folder; one elsewhere is synced by itself).
bool dbm_RedoOn(const DbmPool *pool);
bool dbm_RedoCoversJournal(const DbmPool *pool);
/// Appends the records of writes of the pool whose base file is pf, before they are made; 0,
/// -1 when they cannot be appended (the writes must not be made). No log: 0.
int dbm_RedoBlocks(const DbmPoolFile *pf, const DbmRedoWrite *writes, size_t n);
int dbm_RedoBlock(const DbmPoolFile *pf, char kind, int index, int64_t offset, const void *bytes, size_t n);
/// The same for the pool's journal: kind 'W' or 'T' (cut to offset).
int dbm_RedoJournal(DbmPool *pool, char kind, int64_t offset, const void *bytes, size_t n);
/// A write of n bytes at offset to the pool's journal: 0 logged (the caller writes them), 1
/// taken (held: while dbm_RedoHoldJournal holds, their record goes with the log's next append
/// and the log writes them to the journal right after it), -1 they cannot be logged.
int dbm_RedoJournalWrite(DbmPool *pool, int64_t offset, const void *bytes, size_t n);
/// Writes a held journal write out: its record appended (when the log has it not yet), then
/// the bytes to the journal. DBM_OK (also with none held) or DBM_E_JWRITE (still held).
int dbm_RedoJournalOut(DbmPool *pool);
/// A group's end: on, the journal's writes are held for the group's blocks' append; off, what
/// is held is written out: DBM_OK also when only the journal's write failed, its record being
/// in the log (it stays held), else dbm_RedoJournalOut's result.
int dbm_RedoHoldJournal(DbmPool *pool, bool on);
/// Syncs the redo log: everything written so far is durable. DBM_OK or -213.
int dbm_RedoSync(DbmPool *pool);
/// Before a sync of the log by its descriptor: zeros written ahead of its records once they
/// reach the file's end (dbm_RedoSync does it itself).
void dbm_RedoGrowAhead(DbmPool *pool);
/// The log's descriptor (-1 none) and its path, for a sync listed by DBM_SyncStart.
int dbm_RedoDescriptor(const DbmPool *pool);
const char *dbm_RedoFile(const DbmPool *pool);
/// The checkpoint: the pool files and the journal synced, then the log emptied. A failed sync
/// marks the pool (dbm_SyncLost) and keeps the log.
int dbm_Checkpoint(DbmPool *pool);
/// At a writing open: writes what a log left behind onto its files (*redone: some was), syncs
/// them, and begins the pool's log.
int dbm_RedoOpen(DbmPool *pool, bool *redone);
/// Under the pool's lock, with the pool closed: writes what a log left behind onto its files
/// and removes it (nothing left: DBM_OK at once).
int dbm_RedoLeft(const char *poolPath, const char *name);
/// Block 0 of a pool redone after a failed sync: its error mark cleared and its in-use mark
/// set (the repair follows), written and synced.
int dbm_MarkRedone(const char *poolPath);
/// Ends the pool's log: with remove, checkpointed and its file removed.
int dbm_RedoClose(DbmPool *pool, bool remove);
/// A redo log closes (dbm_RedoClose, its descriptor fd): the descriptor its syncs kept
/// (dbm_journal.cpp) goes now, or with the finish of the last sync that lists it.
void dbm_SyncLogClosed(int fd);
/// The I/O recorder of DBM_TestRecordIo, told of each write ('W'), cut ('T') and sync ('S')
/// that succeeded; also notes that something waits for DBM_SyncChanges.
void dbm_RecordIo(char kind, const char *path, int64_t offset, const void *bytes, size_t n);
/// Whether the test recorder (DBM_TestRecordIo) takes the writes: a writer that writes in
/// pieces then hands it one run of bytes.
bool dbm_RecordingIo();
/// Test seam of DBM_TestFailAt, asked before each write of a pool file or journal and each
/// sync: false when this one must fail.
bool dbm_IoPasses();

// ---- Log lines ----

/// "DBM: Mess=%03d, Func=<func>, Pool=<pool>" (file > 0 adds ", File=%04d").
void dbm_Log(int code, const char *func, const char *pool, int file);
/// A line of its own ("DBM: DELETE FILE=..." and the like).
void dbm_LogText(const char *text);

// ---- Cache (dbm_cache.cpp) ----

/// Changes once at least whenever the content of any ring slot may have changed.
uint64_t dbm_SlotEpoch();
/// The change state of pool's cache (dbm_cache_state.h): "Idle", "Changing", "Undoing",
/// "Damaged" (a failed change whose undo waits), or "Closed" (no rings).
const char *dbm_CacheState(const DbmPool *pool);
/// Reads block into buffer bypassing the rings (counted as a block read); 0 or -212.
int dbm_ReadBlock(DbmPool *pool, int32_t block, DbmBlockBuffer *buffer);
/// Readies a slot that DBM_BufGet has just handed out to be changed in place (no copy): its
/// image before the change is kept for an undo. No other ring operation may come between
/// DBM_BufGet and dbm_BufPutInPlace, and the change writes only into the used part.
int dbm_BufChangeInPlace(char ring, DbmPool *pool, DbmBlockBuffer *slot);
/// dbm_BufChangeInPlace for a change that only appends behind the slot's used part and sets
/// its header fields (an item appended): the undo takes the used part only if it needs it.
int dbm_BufAppendInPlace(char ring, DbmPool *pool, DbmBlockBuffer *slot);
/// dbm_BufChangeInPlace for a change that leaves the first `from` bytes of the slot's content
/// as they are and sets its header fields (an entry put into a leaf at place from / entry
/// size): the undo copies the bytes behind them at once, those before only if it needs them.
int dbm_BufChangeTailInPlace(char ring, DbmPool *pool, DbmBlockBuffer *slot, int from);
/// Stores a slot changed in place as DBM_BufPut stores a copy: the same checks, the hint, a
/// write at once unless the pool writes back (a failed write empties the slot).
int dbm_BufPutInPlace(char ring, DbmPool *pool, DbmFcb *fcb, int level, DbmBlockBuffer *slot);
/// Write-back mode: holds back the release of item (of file) until dbm_Settle; false when
/// the caller must release it at once (write-through, or while the held ones are applied).
bool dbm_HoldRelease(DbmPool *pool, int16_t file, DbmItemPtr item);
/// How many releases wait.
size_t dbm_HeldCount(const DbmPool *pool);
/// The held items (block, item), appended to out.
void dbm_HeldItems(const DbmPool *pool, std::vector<DbmItemPtr> *out);
/// DBM_BufGet of the block that the ring ('I' or 'D') handed out last, where the ring still
/// holds it in that slot and would hand it out again without its hash (a ring of 256 slots or
/// more): the slot, counted and checked as DBM_BufGet does. nullptr otherwise (also for a slot
/// of another file or level): the caller then asks DBM_BufGet. The next entry of a scan's leaf
/// and the next record of its data block take this path.
DbmBlockBuffer *dbm_BufAgain(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block);
/// dbm_BufAgain of a slot that it handed out for the same fcb and level at the same slot epoch
/// (dbm_SlotEpoch) and that is still its ring's last: nothing dbm_BufAgain looks at can have
/// changed, so only what it does besides is done (counted, checked, the data hint kept).
void dbm_BufAgainKnown(char ring, DbmPool *pool, DbmFcb *fcb, int level, DbmBlockBuffer *slot);
/// The slot of the ring ('I' or 'D') that holds block, by the ring's hash; -1 when none.
int dbm_RingFind(DbmPool *pool, char ring, int32_t block);
/// What dbm_BufPrefetch asks for: the line of the ring's hash where the block's look-up
/// begins, the lines of the slot that holds it (looked up), or the block's used bytes (the
/// slot looked up and read). A reader of many blocks asks for each stage a block or two
/// ahead of the one before, so that each stage finds its lines there. Place: the block's
/// header line where the file mapping shows it and its hash cell, without a look-up (a block
/// whose number is only guessed: the lines asked for in vain cost nothing else); Block: the
/// same with all the block's lines.
enum class DbmPrefetch { Hash, Slot, Bytes, Place, Block };
/// A hint for a block about to be fetched from ring ('I' or 'D'), changing nothing.
void dbm_BufPrefetch(DbmPool *pool, char ring, int32_t block, DbmPrefetch what);
/// The ring sizes set with DBM_SetRingSlots or DBM_ConfigRingSlots for a pool of `blocks`
/// blocks (0 = 10); *grow* tell which ring has the default size and follows the pool's size.
void dbm_RingSlots(int32_t blocks, int *indexSlots, int *dataSlots, bool *growIndex,
                   bool *growData);
/// Lets the rings of the default size follow the pool's size (after DBM_BufOpen).
void dbm_RingsFollowPool(DbmPool *pool, bool index, bool data);
/// Grows the rings that follow the pool's size to the default for its size now (the pool
/// has grown); a ring that cannot get the memory stays as it is.
void dbm_FollowPoolSize(DbmPool *pool);
/// Writes every changed block in dependency order; when releases are held, syncs the pool
/// files (durable, else only the writes go before the releases, as in write-through mode),
/// does the releases and writes what they changed. 0 or the first error; a release that
/// fails stays held. With tables, the table entries owed (dbm_FcbPutOwed) are written first,
/// in the same batch as the blocks.
int dbm_Settle(DbmPool *pool, bool durable = true, bool tables = false);
/// Starts a change of the pool that touches the control blocks of `files` (numbers of files
/// that do not exist yet included): from here on what it changes can be put back. The room of
/// its undo records is taken first: DBM_E_MEMORY without it, and then no change is under way
/// (the caller changes nothing).
int dbm_BeginChange(DbmPool *pool, std::initializer_list<int> files);
/// Adds a file's control block to those of the change under way (before it is changed); 0,
/// or DBM_E_MEMORY when it cannot be kept (the caller then fails the change untouched).
int dbm_KeepFcb(DbmPool *pool, int file);
/// The table entry of file is about to be written (dbm_pool.cpp tells the change under way).
void dbm_TableWritten(DbmPool *pool, int file);
/// Ends the change: kept when rc is not negative, else undone (cache, disk, FREE, CHAIN,
/// held releases, control blocks); an undo that cannot be finished waits. Returns rc.
int dbm_EndChange(DbmPool *pool, int rc);
/// Finishes an undo that waits: 0 when none waits (any more), else the error; a pool with an
/// undo waiting takes no change.
int dbm_Undone(DbmPool *pool);

// ---- Index (dbm_index.cpp) ----

/// Sizes of a selection: key length, entry data length, own offset and length.
struct DbmSizes {
    int k;    // INDEXLEN of the index file
    int d;    // whole entry data part of a leaf entry
    int o;    // offset of the file's own part within the data part
    int l;    // length of the file's own part
};
DbmSizes dbm_Sizes(const DbmSelection *sel);
/// Binary search of key over count entries of size e: 1 found at *place, 0 not found with
/// *place where the key would go.
int dbm_SearchBlock(const uint8_t *content, int count, int e, int k, const uint8_t *key,
                    int *place);
/// A cursor step (DBM_Get forward, DBM_Previous back) inside the leaf the cursor stands on,
/// while the index ring hands that leaf out again without a look-up (dbm_BufAgain): 1 with
/// the entry's key copied to key, *own pointing at its own part in the leaf (valid until the
/// next use of the index ring) and the cursor on it; 0 with nothing changed when the step
/// leaves the leaf or the ring no longer holds it there (the caller then steps through
/// DBM_IndexNext / DBM_IndexPrev).
/// In line in both of its callers (DBM_Get and DBM_Previous, the view steps), so that each
/// takes the step without a call.
[[gnu::always_inline]] inline int dbm_IndexStepHeld(DbmSelection *sel, DbmCursor *cursor,
                                                    bool forward, uint8_t *key,
                                                    const uint8_t **own);
/// Descends from the root to the leaf for key, recording the blocks in path->block (no
/// cursor change); the leaf's number is returned in *leaf.
int dbm_Descend(DbmSelection *sel, DbmKeyPath *path, const uint8_t *key, int32_t *leaf);

// ---- Repair (dbm_check.cpp) ----

/// Checks START and LEVEL of every index file, rebuilds inner levels that do not match a
/// sound leaf chain. 0 or the first error.
int dbm_RepairIndexes(DbmPool *pool);
/// One item of a reached data block that nothing names (an orphan), with its block's owner.
struct DbmStrayItem {
    int16_t file;
    DbmItemPtr item;
};
/// DBM_CheckPool of an open pool; the blocks below FREE that nothing reaches are appended to
/// unreached (when given), in ascending order, and the orphan items to strays (when given).
int dbm_CheckPoolBlocks(DbmPool *pool, DbmCheckReport *rep, std::vector<int32_t> *unreached,
                        std::vector<DbmStrayItem> *strays = nullptr);
/// Empties the ring slots that hold block (clean copies; a changed one is left).
void dbm_Forget(DbmPool *pool, int32_t block);

// ---- Data blocks (dbm_data.cpp) ----

/// Offset of slot `item` (1-based) within the content: 0 found, DBM_E_ITEM when the number is
/// above the count or the slot is a hole (*hole set for a hole).
int dbm_FindSlot(const DbmBlockBuffer *b, int item, int *offset, bool *hole = nullptr);
/// dbm_FindSlot for a slot of the data ring, by the offsets the slot keeps while its stamp
/// holds (it learns them on the way).
int dbm_FindRingSlot(DbmBlockBuffer *slot, int item, int *offset, bool *hole);
/// After item of a ring slot, found when the slot had stamp `found`, grew by delta bytes (a
/// change in place) and was stored (ok): the offsets the slot keeps behind the item move and
/// take its new stamp; else they are left to lapse.
void dbm_RingSlotChanged(DbmBlockBuffer *slot, uint64_t found, int item, int delta, bool ok);
/// Data length of the slot at offset.
int dbm_SlotLength(const DbmBlockBuffer *b, int offset);
/// The next pointer of the slot at offset / writes it.
DbmItemPtr dbm_SlotNext(const DbmBlockBuffer *b, int offset);
void dbm_SetSlotNext(DbmBlockBuffer *b, int offset, DbmItemPtr next);
/// Appends an item behind the used bytes; the new item's number.
int dbm_AppendItem(DbmBlockBuffer *b, const uint8_t *data, int length, DbmItemPtr next);
/// Removes item: a hole when slots follow, else the slot itself.
void dbm_RemoveItem(DbmBlockBuffer *b, int item, int offset);
/// Items of the block that are not holes.
int dbm_LiveItems(const DbmBlockBuffer *b);
/// Fetches the data block of the selection's own file into a working copy.
int dbm_FetchData(DbmSelection *sel, int32_t block, DbmBlockBuffer *copy);
/// A block for a new item of `need` bytes of slot (data + 7): the file's hint when allowed
/// and it really has the room (and is not `avoid`), else a free block. Working copy in out.
int dbm_ChooseBlock(DbmSelection *sel, int need, bool hint, int32_t avoid, DbmBlockBuffer *out);
/// Appends an item into the file's hint block (not `avoid`) in its ring slot, without a
/// working copy: 1 done (*out set), 0 when the hint is stale or has no room, or an error.
int dbm_PutIntoHint(DbmSelection *sel, const uint8_t *data, int len, DbmItemPtr next,
                    int32_t avoid, DbmItemPtr *out);
/// Releases one item: the whole block when it was its only item, else the item. *next gets
/// the item's next pointer.
int dbm_ReleaseItem(DbmSelection *sel, DbmItemPtr ptr, DbmItemPtr *next);
/// Reads the 5-byte trailer of a variable entry part of length l.
DbmItemPtr dbm_Trailer(const uint8_t *own, int l);
/// What dbm_ViewStep answers for a step it cannot take (no result code).
constexpr int DBM_NOT_HELD = 0x7fff;
/// A view step (DBM_GetView forward, DBM_PreviousView back) inside the leaf the cursor stands
/// on, while the index ring hands that leaf out again without a look-up: the entry's key
/// copied to key, the cursor on it and the result of DBM_DataView for its part; DBM_NOT_HELD
/// with nothing changed when the step leaves the leaf or the ring no longer holds it there
/// (the caller then steps through DBM_IndexNext / DBM_IndexPrev). A step that goes on from
/// where the view step before left the cursor, with no ring slot changed between, takes the
/// next entry without the leaf's checks and the next item of the same data block without a
/// search.
int dbm_ViewStep(DbmSelection *sel, DbmCursor *cursor, bool forward, uint8_t *key, DbmView *view,
                 DbmDatum *spill);
/// DBM_DataView of a view step that went through the index and left the cursor on the entry
/// whose own part is own: the step after it goes on from there as after dbm_ViewStep.
int dbm_ViewAfterIndex(DbmSelection *sel, const DbmCursor *cursor, const uint8_t *own,
                       DbmView *view, DbmDatum *spill);

// ---- Id lists (dbm_list.cpp) ----

/// Drops the directories of runs kept for the pool's lists: called wherever runs may change
/// other than through the list changes themselves (an undone change, a file emptied or
/// dropped, a repair, the close).
void dbm_ListDirectoriesDrop(const DbmPool *pool);
/// The number of values of the list under key whose own part is own (found by the index).
int dbm_ListCount(DbmSelection *sel, const uint8_t *key, const uint8_t *own, int64_t *count);
/// Of the n descending ids, those the list holds, in *kept (descending, at most n); a long list
/// is probed run by run through its directory, never read whole. Lists of 4-byte items only.
int dbm_ListHas(DbmSelection *sel, const uint8_t *key, const uint8_t *own, const int32_t *ids,
                int32_t n, int32_t *kept, int32_t *keptCount);
/// Appends the values of the list (4-byte items) to ids as record ids, from the highest down.
int dbm_ListIds(DbmSelection *sel, const uint8_t *key, const uint8_t *own, IdList *ids);

// ---- Journal (dbm_journal.cpp) ----

/// Writes the change entry of a changing operation (key: INDEXLEN bytes of the index file)
/// with one write, keeping room for its outcome below the size limit; 0 also when the pool
/// does not journal.
int dbm_JournalChange(DbmSelection *sel, int operation, const uint8_t *key, const uint8_t *data,
                      uint32_t length);
/// The outcome entry of the change just journaled; 0 when no change entry is pending. The
/// outcome 0 is carried to the pool's next entry; any other is written at once (one write),
/// and when it cannot be written and the caller undoes the change (undone), the change entry
/// is cut off the journal as well.
int dbm_JournalOutcome(DbmPool *pool, int operation, int file, int result, bool undone = true);
/// Writes the entries waiting in memory (a group's) and a carried outcome now (before the
/// journal is read); 0 when none waits.
int dbm_JournalFlush();
/// Writes the journal entries of a group that wait in memory, in one write; 0 when none
/// wait. Entries that cannot be written stay waiting (a torn write is cut off again).
int dbm_JournalDrain();
/// Whether the cache keeps changed blocks instead of writing them at once: write-back mode or
/// a group under way.
inline bool dbm_Defers(const DbmPool *pool) {
    return pool->writeBack == 'W' || pool->writeBack == 'G';
}
/// A sync of the pool files or the journal failed: the kernel may have dropped the pages it
/// was to write, so a sync that succeeds later proves nothing. The pool accepts no further
/// change (dbm_Undone answers DBM_E_FAULTY), the failure is logged, block 0 gets ERROR 'E'
/// and a recovery note is written beside the base file (it marks the pool when block 0
/// cannot be written either); the close writes nothing more. An open for update refuses the
/// pool (DBM_E_FAULTY) until the recovery, whose replay in mode 'R' removes the note.
void dbm_SyncLost(DbmPool *pool, int code, const char *what);
/// The recovery note of the pool whose base file is path ("<path>.recover").
std::string dbm_RecoveryNote(const char *path);
/// Makes what was written to the pool's journal durable (its open descriptor, else the file
/// by its name); 0, DBM_E_JOPEN, DBM_E_JWRITE or DBM_E_JCLOSE.
int dbm_JournalSync(DbmPool *pool);
/// Syncs the pool files (base and extensions); 0 or DBM_E_WRITE.
int dbm_SyncPool(DbmPool *pool);

// ---- The cursor step inside a leaf (dbm_IndexStepHeld, declared above) ----

/// Whether an entry's own part of l bytes holds data (any byte not zero); its first byte first.
inline bool dbm_HasPart(const uint8_t *part, int l) {
    return (l > 0 && part[0] != 0) || MEM_Test(part, static_cast<size_t>(l));
}

[[gnu::always_inline]] inline int dbm_IndexStepHeld(DbmSelection *sel, DbmCursor *cursor,
                                                    bool forward, uint8_t *key,
                                                    const uint8_t **own) {
    // The ring's last slot is looked at before it is asked for, so that a step that leaves the
    // leaf asks the ring once, through DBM_IndexNext or DBM_IndexPrev; only a leaf of this
    // index is read (a stale cursor may name a block that is now another file's or another
    // level's, whose entries have another size).
    const DbmBlockBuffer *b = sel->pool->indexRing.last;
    if (b == nullptr || b->block != cursor->block || b->level != 1 || b->kind != 4 ||
        b->owner != sel->index->file)
        return 0;
    const DbmSizes s = dbm_Sizes(sel);
    const int e = s.k + s.d;
    const uint8_t *content = b->content();
    const int count = b->count;
    // The cursor's offset lies behind the entry it stands on; one in front of the leaf's first
    // entry steps forward to that entry.
    int i = cursor->offset > 0 ? cursor->offset / e : 0;
    if (forward) {
        while (i < count && !dbm_HasPart(content + i * e + s.k + s.o, s.l)) ++i;
        if (i >= count) return 0;
    } else {
        i = (i > count + 1 ? count + 1 : i) - 2;
        while (i >= 0 && !dbm_HasPart(content + i * e + s.k + s.o, s.l)) --i;
        if (i < 0) return 0;
    }
    if (dbm_BufAgain('I', sel->pool, sel->index, 1, cursor->block) != b) return 0;
    const uint8_t *entry = content + i * e;
    // Keys of 4 bytes (record numbers) mostly: a copy of known size, without a call.
    if (s.k == 4) std::memcpy(key, entry, 4);
    else std::memcpy(key, entry, s.k);
    *own = entry + s.k + s.o;
    cursor->offset = static_cast<int16_t>((i + 1) * e);
    return 1;
}
