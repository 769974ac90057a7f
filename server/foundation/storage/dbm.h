// Storage engine: pools of 2048-byte block files, control blocks, block cache, key index,
// data chains and record data, id lists, the journal, the access operations and pool
// management.
//
// A pool is a base file (the configured path) and extension files "<path>.1", "<path>.2" ...
// of 1,048,575 blocks each; blocks are numbered across the files from 0. Block 0 is the pool
// control block, blocks 1 to 23 the file table, blocks 24 onward index, data and free blocks.
// The byte layouts are drawn at the top of dbm_pool.cpp (block header, block 0, file table),
// dbm_index.cpp (index blocks), dbm_data.cpp (data blocks, items, entry data parts),
// dbm_list.cpp (id lists) and dbm_journal.cpp (the journal file).
//
// Results: 0 done or found; 1 not found or already open; 2 buffer full, more follows; 3 end
// of file; negative numbers are the errors below. One thread per process: the pool list, the
// current selection and the work areas are module state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/uti.h"

struct IdList; // server/foundation/lst.h

// ---- Sizes ----

constexpr int DBM_BLOCK_SIZE = 2048;
constexpr int DBM_HEADER_SIZE = 20;
constexpr int DBM_CONTENT_SIZE = DBM_BLOCK_SIZE - DBM_HEADER_SIZE; // 2028
constexpr int32_t DBM_FILE_BLOCKS = 1048575;                       // blocks per pool file
constexpr int32_t DBM_FIRST_BLOCK = 24;     // first block after the file table
constexpr int DBM_TABLE_BLOCKS = 23;        // file-table blocks 1 to 23
constexpr int DBM_TABLE_ENTRIES = 50;       // entries per file-table block
constexpr int DBM_FCB_SIZE = 40;            // bytes per file-table entry
constexpr int DBM_MAX_FILE = 999;           // file numbers 1 to 999
constexpr int DBM_VERSION = 200;
constexpr int DBM_EXPAND_BLOCKS = 8;        // the first growths of an open add this many blocks
constexpr int DBM_MAX_LEVEL = 9;            // highest index level of a root (10 levels)
constexpr int DBM_PATH_LEVELS = 11;         // key path levels 0 to 10
constexpr int DBM_MAX_ENTRIES = 255;        // entries or item slots per block
constexpr int DBM_MIN_KEY = 4;
constexpr int DBM_MAX_KEY = 128;
constexpr int DBM_MAX_ENTRY_DATA = 256;     // index data length of a file
constexpr int DBM_NAME_LEN = 4;             // pool names
constexpr int DBM_RING_SLOTS = 10;          // default slots of each buffer ring
constexpr int DBM_PROTOCOL_SIZE = 512;      // caller's buffer for DBM_Protocol

// ---- Results ----

constexpr int DBM_OK = 0;
constexpr int DBM_NOTFOUND = 1; // also: already open in the same mode
constexpr int DBM_MORE = 2;
constexpr int DBM_EOF = 3;

constexpr int DBM_E_NOPOOL = -203;    // pool name missing, pool not open, no control blocks
constexpr int DBM_E_FILE = -204;      // file number out of range or not defined
constexpr int DBM_E_MEMORY = -205;
constexpr int DBM_E_OPEN = -206;      // path or mode wrong, pool files cannot be opened
constexpr int DBM_E_CLOSE = -207;     // pool not open (closing), closing files failed
constexpr int DBM_E_VERSION = -208;
constexpr int DBM_E_INIT = -209;      // block 0 not initialised
constexpr int DBM_E_FAULTY = -210;    // ERROR 'E': no open for update
constexpr int DBM_E_INUSE = -211;     // open in another process, or here in another mode
constexpr int DBM_E_READ = -212;
constexpr int DBM_E_WRITE = -213;
constexpr int DBM_E_TOOLONG = -214;
constexpr int DBM_E_INDEX = -216;     // index inconsistent
constexpr int DBM_E_OWNER = -217;     // block of another file or level
constexpr int DBM_E_KIND = -218;      // block 0 or file-table block of the wrong kind
constexpr int DBM_E_ITEM = -219;
constexpr int DBM_E_LEVELS = -220;    // more than 10 index levels
constexpr int DBM_E_OVERFLOW = -221;
constexpr int DBM_E_CHAIN = -222;     // free chain broken
constexpr int DBM_E_RING = -223;
constexpr int DBM_E_BLOCK = -224;     // block number below 24 or above LAST
constexpr int DBM_E_EXHAUSTED = -225; // ids exhausted, appending blocks failed
constexpr int DBM_E_JOPEN = -226;
constexpr int DBM_E_JCLOSE = -227;
constexpr int DBM_E_JBAD = -228;      // a journal entry whose checks fail: the replay stops there
constexpr int DBM_E_JWRITE = -229;
constexpr int DBM_E_LOCKED = -230;
constexpr int DBM_E_CURSOR = -231;
constexpr int DBM_E_EXISTS = -232;
constexpr int DBM_E_CONTINUE = -233;
constexpr int DBM_E_ARG = -234;
constexpr int DBM_E_NOTEMPTY = -236;

// ---- File-table flags ----

constexpr uint8_t DBM_KIND_MAIN = 0x80;
constexpr uint8_t DBM_KIND_NORMAL = 0x40;
constexpr uint8_t DBM_KIND_SUB = 0x20;

constexpr uint8_t DBM_KEY_FIXED = 0x01;
constexpr uint8_t DBM_KEY_VARIABLE = 0x02;
constexpr uint8_t DBM_KEY_RECORD = 0x08; // the key is a 4-byte id issued by DBM_NewId

constexpr uint8_t DBM_DATA_FIXED = 0x01;
constexpr uint8_t DBM_DATA_VARIABLE = 0x02; // the entry's data part ends in a 5-byte pointer
constexpr uint8_t DBM_DATA_DATA = 0x10;     // data or record file
constexpr uint8_t DBM_DATA_LIST = 0x20;     // id lists

// ---- Types ----

// One file of the pool (file-table entry). A sub file has no index of its own: its index
// operations use the main file's control block.
// Invariants (DBM_CheckFcb): file 1 to 999; kind exactly one of main, normal, sub; data
// flags fixed or variable, not both data and list; entry data length 0 to 261 (a main file:
// the sum of its sub files' parts), at least 5 when variable; list files an item length of 2 to 64; last id 0 to 16,777,215; hint block
// 0 or 24 and above with 0 to 2028 free bytes. A sub file: main 1 to 999, not itself,
// offset not negative. Otherwise: main 0, key length 4 to 128, LEVEL 0 to 9, START 0 (only
// while a new file gets its root) or 24 and above. On disk (DBM_CheckTable): the entry of
// file n lies at its place (block n / 50 + 1, entry n % 50), free entries are all zero bytes,
// as are the reserved bytes; a table block has kind 2, 50 entries and 28 free bytes.
struct DbmFcb {
    int16_t file;       // 1 to 999
    int16_t main;       // main file of a sub file, else 0
    uint8_t kind;       // DBM_KIND_*
    uint8_t keyFlags;   // DBM_KEY_*
    uint8_t dataFlags;  // DBM_DATA_*
    int32_t start;      // root block of the index
    int32_t last;       // last id issued
    int16_t level;      // index level of the root (0 = the root is a leaf)
    int16_t indexLen;   // key length
    int16_t entryLen;   // data part of an index entry (main file: sum of its sub files')
    int16_t subOffset;  // sub file: where its part starts in the main file's entry data
    int16_t dataLen;    // DATALEN of data and record files
    int16_t itemLen;    // ITEMLEN of list files
    int16_t hintFree;   // free bytes of the hinted data block
    int32_t hintBlock;  // data block of this file with the most room when last seen
    int32_t lockOwner;  // memory only: owner of DBM_Lock, 0 = none
    int32_t rightLeaf;  // memory only: the index's rightmost leaf as last seen (checked at use)
    uint64_t rightFirst; // memory only: first 8 key bytes of rightLeaf as last seen (a hint)
    uint8_t tableOwed;  // memory only: LAST changed in a group, its table entry written at the end
};

// Block 0 in memory, and the file control blocks by file number.
// Invariants (DBM_CheckPcb): INIT 'I'; VERSION 200 (0 or below as read from an old pool);
// OPEN 0 or 'O'; ERROR 0, 'S' or 'E'; FIRST 24; 24 <= FREE <= LAST + 1; CHAIN 0 or a block
// from 24 to LAST; EXTENDS not above the extension files LAST needs.
struct DbmPcb {
    char reserved;          // byte 22, kept as read
    char init;              // 'I' in a formatted pool
    char open;              // 'O' while a process has the pool open
    char error;             // 0, 'S' repaired after a crash, 'E' repair failed
    int16_t version;        // 200
    int32_t first;          // 24
    int32_t last;           // last block present in the pool files
    int32_t free;           // next block never used so far
    int32_t chain;          // first block of the free chain, 0 = empty
    UtiTimeKey closed;      // last close in mode 'R' or 'U'
    UtiTimeKey saved;       // last full save
    UtiTimeKey initiated;   // formatting
    int16_t extends;        // number of extension files
    DbmFcb *fcb[DBM_MAX_FILE + 1]; // slot 0 unused; null = no such file
};

// One pool file: the base file or an extension, with the mode it was opened in.
struct DbmRedo;
struct DbmPoolFile {
    BioFile file;
    char mode;          // BIO_LOpen letter
    DbmPoolFile *next;  // next extension file, null = none linked
    DbmRedo *redo = nullptr; // the base file's: the pool's redo log (dbm_redo.cpp), null = none
};

// A block in memory: decoded header fields and the image. The decoded fields are the truth
// while the block is in memory; writing encodes them into the header bytes.
// Invariants of a block of the index and data area (DBM_CheckBlock), checked when it is read
// from disk, stored into the cache and written:
//   every block: number 24 to LAST, reserved word 0, 0 to 2028 free bytes, kind 4 or 0;
//   index block (kind 4): level byte 1 to 10, owner the index file (1 to 999), chain 0,
//     right link 0 or a block of the pool; 1 to 255 entries of INDEXLEN + 4 bytes (inner) or
//     INDEXLEN + entry data length (leaf), free bytes = 2028 - count * entry size, zeros
//     behind them, keys strictly ascending;
//   data block (kind 0, owner a file): level 0, right link 0, chain 0; slots of a 2-byte
//     length (0 = hole, else 6 to 2026: data and the 5-byte next pointer) filling exactly
//     the 2028 - free bytes in use, zeros behind them; in a list file every slot is a run of
//     id-list items (see DbmItemPtr below);
//   free block (kind 0, owner 0): chain 0 or a block of the pool, no entries, content zero.
struct DbmPoolState;

struct DbmBlockBuffer {
    int32_t block;      // 0 = empty slot
    int32_t chain;      // free-chain link
    int32_t next;       // next block on the same index level
    int32_t reserved;
    int16_t freeBytes;
    int16_t owner;
    uint8_t count;      // entries or item slots
    uint8_t kind;       // 1 pool control block, 2 file table, 4 index block, 0 data/free
    uint8_t level;      // 0 data block; index blocks: index level + 1
    uint8_t changed;    // 0xFF = changed and not yet written (write-back)
    uint8_t spare;
    uint16_t pos;       // position in the image, reset to the content (20) by every access
    // Memory only, for the write order of write-back mode: the entry count of the block as
    // the disk holds it (items numbered above it are new), and whether the block was handed
    // out free and has not reached the disk as what it is now.
    uint8_t onDisk;
    uint8_t fresh;
    uint8_t visiting;   // set while the block's write waits for the blocks it names
    uint8_t listed;     // on the cache's list of data slots that may hold new items
    uint8_t queued;     // on the cache's list of slots changed since the last flush
    // Memory only, ring slots alone: a block read and not changed since is served in place,
    // from a read-only mapping of its file (its 2048 bytes there; `image` is then unused).
    // A change copies it into `image` first (dbm_BufChangeInPlace, a store over the slot).
    // It lies beside the decoded header, so that a read finds both in the slot's first 48
    // bytes.
    const uint8_t *view;
    // Memory only: a ring slot gets a value never used before whenever its content may change
    // (0: none given), so that a memory of where its items lie can tell it still holds.
    uint64_t stamp;
    // Memory only, for finding item slots of a data block in the ring without walking them
    // all (dbm_list.cpp, dbm_data.cpp): marks[k] = offset of item 8k+1 for k below markCount,
    // while markStamp equals stamp.
    uint64_t markStamp;
    int16_t marks[32];
    uint8_t markCount;
    alignas(8) uint8_t image[DBM_BLOCK_SIZE];

    // The block's bytes: in place in the mapping, or the buffer's own image.
    const uint8_t *bytes() const { return view != nullptr ? view : image; }
    // Writable only where `view` is null; a slot served in place is read-only memory.
    uint8_t *content() { return const_cast<uint8_t *>(bytes()) + DBM_HEADER_SIZE; }
    const uint8_t *content() const { return bytes() + DBM_HEADER_SIZE; }
};

// A ring of block buffers. Invariants (DBM_CheckRing, DBM_CheckSlot, as a slot is handed out
// and taken back): 1 to 32,767 slots, position 0 to slots; a slot holds block 0 (empty,
// unchanged) or a block from 24 to LAST, and the ring's hash finds that block at that very
// slot, so that no block is held twice.
struct DbmBufferRing {
    int16_t slots;
    int16_t position;      // starts at slots, so that the first step wraps to slot 0
    DbmBlockBuffer **slot; // the slots (pointers, so that swapping two is cheap)
    DbmBlockBuffer *last;  // the slot of the last fetch, null when none (memory only)
};

// The engine's own counters of a pool (memory only).
struct DbmCounters {
    uint64_t requests; // buffer requests (fetches)
    uint64_t reads;    // block reads
    uint64_t stores;   // buffer stores
    uint64_t writes;   // block writes
    uint64_t inPlace;  // of the block reads, those served in place from the file mapping
};

// An open pool.
struct DbmPool {
    char name[DBM_NAME_LEN + 1];
    char mode;          // 'C', 'I', 'R' or 'U'
    char writeBack;     // 'W' write back, 'G' a group under way (DBM_GroupBegin), ' ' through
    int16_t groupDepth; // groups begun and not yet ended (a group inside a group is part of it)
    char journalOpen;   // 'O' while the journal file is open
    char journalShared; // 'S' once the open journal was found to have other writers
    int32_t journalSince; // entries appended since journalEnd was read off the file
    int64_t journalEnd;   // the open journal's size as last known: never above the real one
    int8_t journalVersion; // format of the open journal's entries: 0 unchecked, 1 checked
    char syncLost;        // 'L' once a sync of the pool files or the journal failed
    bool journalBegun;    // the open journal was begun here and its folder not synced since
    int64_t durableAt;    // journal position up to which the pool's changes are synced, -1 unknown
    int64_t journalWarnAt; // memory only: journal size past which a warning is logged, 0 none
    bool journalWarned;    // memory only: the open journal's warning was logged
    DbmPoolFile file;   // base file and the extension links
    BioFile journal;    // save file, empty name = no journal
    DbmCounters counters;
    int32_t lastBlock;  // last block touched by the cache
    int32_t growths;    // memory only: times the pool grew since it was opened
    DbmPcb pcb;
    DbmBufferRing indexRing;
    DbmBufferRing dataRing;
    BioFile lock;       // holds the exclusive lock of a writing open; descriptor -1 = none
    DbmPoolState *state; // releases held back in write-back mode (dbm_cache.cpp)
    uint8_t *tables;     // memory only: table block images as last read or written (null: none)
    uint32_t tablesKnown; // bit t: the image of table block t in `tables` is the disk's
    uint32_t tablesOwed;  // memory only: bit t: table block t may hold an entry a group owes
    char holder[16];      // memory only: the job that opened the pool (DBM_HoldAs), or empty
    int64_t heldSince;    // memory only: when it was opened for that job (DAT_Now)
    DbmPool *next;
};

// The file an operation works on.
struct DbmSelection {
    DbmPool *pool;
    DbmFcb *fcb;   // the file's own control block
    DbmFcb *index; // the index file's: the main file's for a sub file, else fcb
};

// Key or data with its length.
struct DbmDatum {
    uint32_t length;
    uint8_t *data;
};

// A position between two index entries: block 0 = unset; offset in bytes within the content.
struct DbmCursor {
    int32_t block;
    int16_t offset;
};

// A record handed out in place by DBM_GetView and DBM_PreviousView: its data is head followed
// by rest (rest empty when the entry holds it all). The bytes lie in the cache's blocks, or in
// the caller's spill buffer for what does not lie in one place; they hold until the next call
// on the pool, and DBM_ViewHolds tells whether they still do.
struct DbmView {
    const uint8_t *head;
    uint32_t headLength;
    const uint8_t *rest;
    uint32_t restLength;
    uint64_t epoch; // the cache's slot epoch when the view was made
};

// Where the next piece of list data starts: block 0 = nothing to continue.
struct DbmContinuation {
    int32_t block;
    int16_t item;
    int16_t delivered;
};

// The key path of the index operations: the key buffer, the file's own part of the entry last
// found, the blocks visited at levels 0 to 10 by the last search from the root, the cursor,
// and the data part that an insert or update stores; whether the caller reads the found
// entry's data next (a point read).
struct DbmKeyPath {
    uint8_t *key;                    // caller's key buffer (INDEXLEN bytes)
    uint8_t *own;                    // own part of the entry last found (index work copy)
    int32_t block[DBM_PATH_LEVELS];  // block visited per level; [0] = the leaf
    DbmCursor cursor;
    const uint8_t *data;             // own part to store (DBM_IndexPut/Load/Upd), L bytes
    int16_t file;                    // index file the blocks were recorded for
    bool reads;                      // DBM_IndexGet: the entry's data is read next
};

// ---- Pool files and control blocks ----

/// Opens the base file (file.name) with BIO_LOpen in mode and forgets extension links; 0/-1.
int DBM_PoolOpen(DbmPoolFile *pf, char mode);
/// Closes the base and every extension file; the first failing close is returned.
int DBM_PoolClose(DbmPoolFile *pf);
/// Reads size bytes at block; 0, or -1 (also for a short read of zero bytes).
int DBM_PoolRead(DbmPoolFile *pf, void *buffer, int32_t block, int size);
/// Writes size bytes at block; 0 or -1.
int DBM_PoolWrite(DbmPoolFile *pf, const void *data, int32_t block, int size);
/// Whence 'A': positions at block, stores its file index and returns the offset in that
/// file. Whence 'E': positions at the end of file *index and returns its size. -1 on failure.
int64_t DBM_PoolPos(DbmPoolFile *pf, int *index, int32_t block, char whence);
/// Number of extension files linked.
int DBM_PoolExtends(const DbmPoolFile *pf);

/// Reads block 0 into the pool's control block.
int DBM_PcbGet(DbmPool *pool);
/// Writes block 0 from the pool's control block.
int DBM_PcbPut(DbmPool *pool);
/// Clears the control block in memory for a new pool (INIT 'I', VERSION 200, FIRST 24 ...).
int DBM_PcbInit(DbmPool *pool);
/// Reads the table entry of file into fcb; -204 for a free entry.
int DBM_FcbGet(DbmPool *pool, DbmFcb *fcb, int file);
/// Writes the table entry of fcb->file.
int DBM_FcbPut(DbmPool *pool, const DbmFcb *fcb);
/// Clears the table entry of file.
int DBM_FcbDel(DbmPool *pool, int file);
/// Writes the 23 empty file-table blocks.
int DBM_FcbsInit(DbmPool *pool);
/// Releases the control blocks in memory.
int DBM_CbsInit(DbmPool *pool);
/// Loads block 0 and the file table.
int DBM_CbsOpen(DbmPool *pool);
/// Writes every control block and then block 0 (nothing in mode 'I').
int DBM_CbsClose(DbmPool *pool, char mode);
/// Appends 8 zero blocks and writes block 0.
int DBM_ExpandPool(DbmPool *pool);

/// The open pool of that name, or null.
DbmPool *DBM_FindPool(const char *name);
/// Names the job for which this process makes its next pool open (null or empty: none; the
/// next DBM_OpenPool takes the name, whatever its outcome): the pool keeps the name and the
/// time of its open until it is closed, so that a request refused because the pool is open
/// here in another mode can say who holds it.
void DBM_HoldAs(const char *job);
/// The job that holds open pool `pool` and since when: 0, or DBM_E_NOPOOL when the pool is
/// not open or was opened for no named job.
int DBM_PoolHolder(const char *pool, char *job, size_t room, int64_t *since);
/// Selects pool and file into *selection and the current selection; -203, -204.
int DBM_Select(const char *pool, int file, DbmSelection *selection);
/// The current selection (set by the last DBM_Select).
DbmSelection *DBM_Current();
/// Copies the counters of an open pool; -203 when it is not open.
int DBM_PoolCounters(const char *pool, DbmCounters *counters);

// ---- Block cache ----

/// Ring sizes (index slots, data slots) of the pools opened from now on in this process;
/// 0 = 10. Negative or above 32,767 -> -234, nothing changed.
int DBM_SetRingSlots(int indexSlots, int dataSlots);
/// The same for sizes named by a pool's configuration: a size of 0 (none named) takes the
/// default for the pool's size (DBM_DefaultRingSlots), which follows the pool as it grows.
int DBM_ConfigRingSlots(int indexSlots, int dataSlots);
/// The default size of each ring for a pool of `blocks` blocks: a quarter of its blocks (the
/// two rings together hold half the pool), at least 10 and at most 16,384 slots (32 MB).
int DBM_DefaultRingSlots(int32_t blocks);
/// Allocates both rings (0 slots = 10).
int DBM_BufOpen(DbmPool *pool, int indexSlots, int dataSlots);
/// Frees both rings without writing.
int DBM_BufClose(DbmPool *pool);
/// Write-back mode: writes every changed slot, index ring first.
int DBM_BufFlush(DbmPool *pool);
/// Fetches block into ring 'I' or 'D' and hands out the slot itself (valid until the next
/// ring operation).
int DBM_BufGet(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
               DbmBlockBuffer **out);
/// Stores the caller's changed copy of block.
int DBM_BufPut(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
               DbmBlockBuffer *buffer);
/// A fresh block (from the free chain or the end of the pool) in the caller's buffer.
int DBM_BufGetFree(char ring, DbmPool *pool, DbmFcb *fcb, DbmBlockBuffer *buffer);
/// Returns block to the free chain (written at once).
int DBM_BufRelease(char ring, DbmPool *pool, DbmFcb *fcb, int level, int32_t block,
                   DbmBlockBuffer *buffer);

// ---- Key index ----

/// A new root leaf holding the high key; START is written.
int DBM_IndexCreate(DbmSelection *sel);
/// Releases the root block.
int DBM_IndexDrop(DbmSelection *sel);
/// 0 key present with data for the file (own part set, cursor behind it); 1 absent or empty.
int DBM_IndexGet(DbmSelection *sel, DbmKeyPath *path);
/// 0 the next entry with data after the cursor (key written, cursor behind it); 3 none.
int DBM_IndexNext(DbmSelection *sel, DbmKeyPath *path);
/// 0 the previous entry with data before the cursor (key written, cursor in front of it); 3
/// none (the cursor in front of the first entry).
int DBM_IndexPrev(DbmSelection *sel, DbmKeyPath *path);
/// 0 the first entry with data for the file; 1 none.
int DBM_IndexFirst(DbmSelection *sel, DbmKeyPath *path);
/// Inserts the key with path->data on the insert path (after DBM_IndexGet of the key).
int DBM_IndexPut(DbmSelection *sel, DbmKeyPath *path);
/// The same on the load path (keys arriving in ascending order fill blocks completely).
int DBM_IndexLoad(DbmSelection *sel, DbmKeyPath *path);
/// Overwrites the file's own part of the entry found by the last search with path->data.
int DBM_IndexUpd(DbmSelection *sel, DbmKeyPath *path);
/// Removes the entry found by the last search, or only the file's part of a main entry.
int DBM_IndexDel(DbmSelection *sel, DbmKeyPath *path);

// ---- Index check (the invariant walker) ----

struct DbmCheckReport {
    int32_t keys;                      // entries with data for the index file (any part)
    int32_t blocks[DBM_PATH_LEVELS];   // blocks per level
    int32_t highest;                   // highest block number met
    int32_t faultBlock;                // block of the first fault, 0 = none
    char text[160];                    // the first fault, empty when sound
    // Filled by DBM_CheckPool only:
    int32_t dataBlocks;                // data blocks reached from index entries
    int32_t items;                     // data items (chain items and runs) reached
    int32_t freeBlocks;                // blocks on the free chain
    int32_t unreachable;               // blocks below FREE that nothing reaches
    int32_t strayItems;                // items of reached data blocks that nothing names
};

/// Walks every block of the index of sel->index: kinds, owners, levels, counts and free
/// bytes, keys in ascending order within and across blocks, separators equal to the
/// children's last keys, high keys, right links and the root. 0 sound, else the error and
/// rep->text.
int DBM_CheckIndex(DbmSelection *sel, DbmCheckReport *rep);
/// Builds the inner levels anew from the leaf chain and writes START and LEVEL; the old
/// inner blocks go to the free chain. Used by the repair pass.
int DBM_IndexRebuild(DbmSelection *sel);
/// DBM_CheckIndex over every file of an open pool with an index of its own, then every data
/// chain and id list reached from the entries (layout, order, items named once) and the free
/// chain; 0 sound. Also counts data blocks, items, free blocks, blocks nothing reaches and
/// stray items (rep->unreachable and rep->strayItems stay 0 in a pool without leaks).
int DBM_CheckPool(const char *pool, DbmCheckReport *rep);
/// Sets the hook the long walks (DBM_CheckPool, the walks of the repair open) call at every
/// block they visit (null: none), so that a caller running them in slices can hand its loop
/// back in between. A negative result of the hook stops DBM_CheckPool with that result
/// (rep->text "the check was stopped"); the repair's walks go on to their end.
void DBM_SetStepHook(int (*hook)());

// ---- Pool management ----

/// Formats a new pool and leaves it closed.
int DBM_InitPool(const char *pool, const char *path);
/// Opens a pool in mode 'C' (repair), 'I' (read), 'R' (replay) or 'U' (update); writeBack
/// 'W' keeps changed blocks in the cache. 0; 1 already open here in the same mode.
int DBM_OpenPool(const char *pool, const char *path, char mode, char writeBack);
int DBM_ClosePool(const char *pool);
/// Closes every open pool in opening order; stops at the first error.
int DBM_CloseAll();
int DBM_PoolInfo(const char *pool, UtiTimeKey *initiated, UtiTimeKey *closed,
                 UtiTimeKey *saved);
/// Takes the exclusive lock that a writing open holds, without opening the pool, so that a
/// job may copy or replace the pool's block files, or rewrite its journal, while no process
/// holds the pool; create 'Y' creates a missing base file first. 0 held (in *lock); -211 a
/// process holds the pool (this one too, when it has the pool open for writing); -206 the
/// base file cannot be opened.
int DBM_LockFiles(const char *path, char create, BioFile *lock);
/// Block 0 of a pool that is not open, read for a job that holds its lock (DBM_LockFiles):
/// the control fields into *pcb (no file control blocks). 0, or the read's error (-212, -218
/// not a pool control block, -209 not formatted).
int DBM_SaveInfo(const char *path, DbmPcb *pcb);
/// Sets the SAVED time key in block 0 of a pool that is not open (its lock held), the rest
/// of the block as it is on disk, and syncs it: the save job's mark. 0 or the error.
int DBM_SetSaved(const char *path, UtiTimeKey saved);
/// Releases a lock of DBM_LockFiles (a handle that holds none is ignored).
void DBM_UnlockFiles(BioFile *lock);
/// The in-use mark and the error mark of a closed pool's block 0, read under the pool's lock:
/// 0 with *open 'O' when the last process that had the pool open for update ended without
/// closing it (a crash), else 0; *error 0, 'S' or 'E'. -211 a process holds the pool now;
/// -206 the base file cannot be opened; -212 block 0 cannot be read.
int DBM_PoolMark(const char *path, char *open, char *error);
/// A normal file with its root index block; type 'D', 'L' or 'R'; 'F' = fixed.
int DBM_CreateFile(const char *pool, int file, char type, int keyLen, int indexDataLen,
                   char keyFixed, int dataLen, char dataFixed);
/// A main file with its root index block (indexDataLen is ignored).
int DBM_CreateMainFile(const char *pool, int file, char type, int keyLen, int indexDataLen,
                       char keyFixed);
/// A sub file of main: a part of the main file's entry data, no index of its own.
int DBM_CreateSubFile(const char *pool, int file, char type, int main, int indexDataLen,
                      int dataLen, char dataFixed);
/// 0 same definition, 1 no such file, 2 differs (a differing DATALEN is taken over).
int DBM_CheckFile(const char *pool, char kind, int file, int main, char type, int keyLen,
                  int indexDataLen, char keyFixed, int dataLen, char dataFixed);
/// Kind 'M', 'N', 'S' or blank; type 'R', 'D', 'L' or blank; outputs may be null.
int DBM_FileInfo(const char *pool, int file, char *kind, char *type, int *keyLen,
                 int *dataLen);
/// The protocol text of block 0 (file 0) or of a file's control block into text, which
/// holds DBM_PROTOCOL_SIZE bytes.
int DBM_Protocol(char *text, const char *pool, int file);

/// Lower steps of pool management.
int DBM_FcbCreate(DbmPool *pool, char kind, int file, int main, char type, int keyLen,
                  int indexDataLen, char keyFixed, int dataLen, char dataFixed);
int DBM_FcbCheck(DbmPool *pool, char kind, int file, int main, char type, int keyLen,
                 int indexDataLen, char keyFixed, int dataLen, char dataFixed);
int DBM_PcbProt(char *text, const DbmPool *pool);
int DBM_FcbProt(char *text, const DbmFcb *fcb);

// ---- Test seam ----

/// Tests only: after the next `allowed` writes to pool files succeed, every further write
/// fails, as if the process had died there; a negative value switches it off. Returns the
/// writes that were still allowed (negative when it was off).
int32_t DBM_TestFailWrites(int32_t allowed);
/// Tests only: the same for journal writes (which DBM_TestFailWrites does not count).
int32_t DBM_TestFailJournal(int32_t allowed);
/// Tests only: after the next `allowed` reads of pool files succeed, every further read fails;
/// a negative value switches it off. Returns the reads that were still allowed.
int32_t DBM_TestFailReads(int32_t allowed);
/// Tests only: one write, cut or sync of a pool file or journal as the engine issued it.
struct DbmIoEvent {
    char kind;          // 'W' bytes written at offset, 'T' the file cut to offset, 'S' synced
    std::string path;
    int64_t offset;
    std::vector<uint8_t> bytes;
};
/// Tests only: records every write, cut and sync of the pool files, journals and redo logs
/// into log in their order (null stops), the blocks a flush's batch copies through the file's
/// mapping among them, one event a block, as they are copied.
void DBM_TestRecordIo(std::vector<DbmIoEvent> *log);
/// Tests only: the blocks written so far through a file's mapping (process_vm_writev).
uint64_t DBM_TestMappedWrites();
/// Tests only: the kernel copies of later batches end short after `blocks` blocks in all (0:
/// at once; negative: no limit), as a copy into a page the file no longer backs would; the
/// rest goes by pwrite. Returns the setting before.
int64_t DBM_TestShortCopies(int64_t blocks);
/// Tests only: the redo logs of later opens keep the last logged images of at most `blocks`
/// blocks (0: the default, 8,192), so that a block written again after `blocks` others is
/// logged whole. Returns the setting before.
uint32_t DBM_TestRedoKeptBlocks(uint32_t blocks);
/// Tests only: counts from now on every undo record a change keeps (the room taken at its
/// start, each block and each control block kept) and fails the one numbered `at` (from 1) as
/// an exhausted memory would (DBM_E_MEMORY); 0 counts without failing, a negative value
/// switches it off. Returns the number counted since the last call.
int32_t DBM_TestFailUndoAt(int32_t at);
/// Tests only: counts from now on every write to the pool files and the journal and every
/// sync of them, and fails the one numbered `at` (from 1) alone, as a full disk or an I/O
/// error would (a failing pool-file write leaves the first half of its block written); 0
/// counts without failing, a negative value switches it off. Returns the number counted
/// since the last call.
int32_t DBM_TestFailAt(int32_t at);

// ---- Data chains and record data ----

constexpr int DBM_ITEM_MAX = DBM_CONTENT_SIZE - 2 - 5; // 2021 data bytes in one item
constexpr int DBM_TRAILER = 5;                         // pointer or length behind inline data
// Memory of the point reads' hints of where a leaf's data lies (per process, beside the rings).
constexpr long DBM_LEAF_HINT_BYTES = 32768L * 2 * 32;
constexpr int32_t DBM_MAX_RECORD = 32767;              // record data lengths are 16-bit
constexpr int32_t DBM_MAX_ID = 16777215;               // ids issued by DBM_NewId

// A data item: block and slot number (1 to 255); block 0 = none.
struct DbmItemPtr {
    int32_t block;
    uint8_t item;
};

// What a data-chain operation reads or writes. For reading: size of the buffer in,
// bytes delivered out; entry = the file's own part of the index entry. For writing: the data.
struct DbmDataRequest {
    int32_t length;
    const uint8_t *entry;
    uint8_t *buffer;
};

/// Reads the data that the entry part starts into request->buffer. 0 all delivered, 2 the
/// buffer is full and more follows (list files: continuation filled), negative error.
int DBM_DataGet(DbmSelection *sel, DbmDataRequest *request, DbmContinuation *cont);
/// The data that the entry part own starts, as a view (see DbmView): in place where it lies in
/// the entry and at most one data item, else copied into spill (its length the room) as
/// DBM_DataGet delivers it. 0, 2 spill full, negative error (E_ARG without spill where needed).
int DBM_DataView(DbmSelection *sel, const uint8_t *own, DbmView *view, DbmDatum *spill);
/// Continues reading from the continuation (updated on 2).
int DBM_DataNext(DbmSelection *sel, DbmDataRequest *request, DbmContinuation *cont);
/// request->length: limit in (0 = none), total data length out.
int DBM_DataLength(DbmSelection *sel, DbmDataRequest *request);
/// Stores request->length bytes of request->buffer as a new chain; *out = its first item.
int DBM_DataPut(DbmSelection *sel, const DbmDataRequest *request, DbmItemPtr *out);
/// Releases the chain at ptr (list files: only the item it names).
int DBM_DataDel(DbmSelection *sel, const DbmDataRequest *request, DbmItemPtr ptr);
/// Rewrites the chain at ptr in place with request->length bytes of request->buffer. Not
/// crash-safe: a crash between its writes leaves a mix of old and new bytes; the record layer
/// writes a new chain and switches the entry instead.
int DBM_DataUpd(DbmSelection *sel, const DbmDataRequest *request, DbmItemPtr ptr);
/// Record layer: op 'W' insert, 'L' load, 'U' update, 'D' delete; key absent / present (the
/// key was searched just before).
int DBM_RecordNew(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *data);
int DBM_RecordOld(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *data);

// ---- Id lists ----
// A list is items of ITEMLEN bytes, a repeat count (0 to 254) and the value bytes. Invariants
// (DBM_CheckList): whole items only, values strictly descending (unsigned bytes) within the
// inline list and within and across the runs of a chain; a run holds at most 2021 bytes.

/// Key absent: 'W' and 'L' create the list with the value, 'D' changes nothing.
int DBM_ListNew(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *value);
/// Key present: 'W' and 'L' add the value, 'D' removes it (1 when it is not in the list).
int DBM_ListOld(char op, DbmSelection *sel, DbmKeyPath *path, const DbmDatum *value);

// ---- Journal ----

constexpr int DBM_JOURNAL_HEADER = 22;
constexpr int64_t DBM_JOURNAL_LIMIT = 2147481599; // the journal never grows past this

// Journal operation codes.
constexpr int DBM_J_COMMIT = 0;
constexpr int DBM_J_INSERT = 1;     // insert or load into a data or record file
constexpr int DBM_J_LISTINS = 2;    // insert or load of an id into a list file
constexpr int DBM_J_UPDATE = 3;
constexpr int DBM_J_DELETE = 4;     // delete from a data or record file
constexpr int DBM_J_LISTDEL = 5;
constexpr int DBM_J_DELETEFILE = 6; // delete every key of the file

// Entry kinds (byte 16 of the header).
constexpr int DBM_J_KIND_COMMIT = 0;
constexpr int DBM_J_KIND_CHANGE = 1;
constexpr int DBM_J_KIND_OUTCOME = 2; // the result of the change entry before it

constexpr int DBM_J_KIND_MARK = 3;    // the version mark a checked journal begins with

// Journal formats (byte 14 of every header): 0 the entries of a journal begun before entries
// were checked (header, key, data), 1 a checked journal (it begins with the version mark; each
// entry's header is followed by its CRC-32C and the entry by the CRC-32C of header, key and
// data). A journal keeps the format it was begun with.
constexpr int DBM_JOURNAL_VERSION = 1;
constexpr int DBM_JOURNAL_CHECK = 4; // bytes of one check
constexpr uint32_t DBM_JOURNAL_DATA_MAX = 64u * 1024 * 1024; // more: not a journal entry

// A journal entry is the 22-byte header (drawn in dbm_journal.cpp), the key and the data, in a
// checked journal with the two checks. Invariants (DBM_CheckJournalEntry, before each append):
// a commit is the header alone with only the time key, counter and format set; a change or
// outcome names a pool and a file (1 to 999) with operation 1 to 6; key length at most 128;
// operation 6 carries neither key nor data, an outcome only its 4-byte result; the entry is
// exactly 22 + key + data bytes (8 more in a checked journal, with both checks right).
// The journal request of the next entry.
struct DbmSaveRequest {
    DbmPool *pool;
    DbmFcb *fcb;         // index file's control block
    const uint8_t *key;  // INDEXLEN bytes
    const uint8_t *data;
    uint32_t length;
    int16_t file;
    UtiTimeKey timeKey;
    int32_t counter;
};

/// The recovery of an open pool after a failed sync is done (its journal replayed onto the
/// restored save in mode 'R'): the pool's recovery note goes, so that it opens for update
/// again. DBM_Replay does this itself; -203 not open.
int DBM_RecoveryDone(const char *pool);
/// CRC-32C (Castagnoli) of n bytes, continuing crc (0 for the first bytes).
uint32_t DBM_Crc32c(uint32_t crc, const void *bytes, size_t n);

/// How an entry of a journal is laid out, read off its header.
struct DbmJournalFrame {
    int version;      // 0 or 1
    int keyLen;
    uint32_t dataLen;
    size_t headSize;  // header and, version 1, its check: where the key starts
    size_t size;      // the whole entry
};
/// The format of a journal whose first entry's header (at position 0) is head: 1 for the
/// version mark (or a header that names a format), 0 for a journal begun without checks.
int DBM_JournalVersion(const uint8_t *head);
/// Reads the frame of the entry whose header starts at head, in a journal of version (head
/// holds DBM_JOURNAL_HEADER bytes, and the header's check behind them in version 1): DBM_OK, or
/// DBM_E_JBAD for a header of another format, a failed header check, or lengths no entry has.
int DBM_JournalHead(const uint8_t *head, int version, DbmJournalFrame *frame);
/// Checks a whole entry (frame.size bytes at entry, as DBM_JournalHead read it): DBM_OK, or
/// DBM_E_JBAD when the entry's check fails. Version 0 entries carry no check.
int DBM_JournalBody(const uint8_t *entry, const DbmJournalFrame &frame);
/// The entry's check over header, key and data given apart (version 1 layout).
uint32_t DBM_JournalCheck(const uint8_t *head, const uint8_t *key, size_t keyLen,
                          const uint8_t *data, size_t dataLen);
/// The version mark a checked journal begins with (its size is DBM_JournalMarkSize()).
size_t DBM_JournalMark(uint8_t *out, UtiTimeKey timeKey);
constexpr size_t DBM_JournalMarkSize() {
    return DBM_JOURNAL_HEADER + 2 * DBM_JOURNAL_CHECK + 4;
}

/// Sets (or with null or "" clears) the journal file of an open pool; -203 not open.
int DBM_SetSave(const char *pool, const char *path);
/// Writes one entry (operation 0: a commit). 0 also when there is nothing to do.
int DBM_SavePut(int operation, DbmSaveRequest *request);
/// Closes the journal file of pool if it was left open (-226 when the close fails).
int DBM_SaveClose(DbmPool *pool);
/// Stores the header values of the journal request; every journaled change stamps its own
/// (current time key, counter 0), so this has no lasting effect.
int DBM_SetTimeKey(UtiTimeKey timeKey, int32_t counter);
/// The journal's size in bytes: the position at which the next entry will start (0 when the
/// pool has no journal or the file is missing). A pool save records it as its recovery point.
int DBM_JournalPosition(const char *pool, int64_t *position);
/// Replays the changes of pool that the journal at path holds from byte position `from` on
/// (a recovery point taken with DBM_JournalPosition) onto the open pool, which should be open
/// in mode 'R' without a journal. A change is replayed when its outcome entry reports success,
/// or when it has none (the process ended before the outcome was written); a change whose
/// outcome reports a failure or "not found" is passed over. *end receives the position behind
/// the last whole entry read, *applied the number of changes replayed (both may be null). An
/// entry of a checked journal whose checks fail stops the replay: DBM_E_JBAD with *end its
/// position (logged); a last entry cut short ends the journal as before.
int DBM_Replay(const char *pool, const char *path, int64_t from, int64_t *end,
               int32_t *applied);

// ---- Access operations ----

int DBM_Read(const char *pool, int file, DbmDatum *key, DbmDatum *data, DbmContinuation *cont);
int DBM_GetLength(const char *pool, int file, DbmDatum *key, int32_t *length);
/// Positions the cursor on the entry of key, or on the next greater one (key written back).
/// The cursor stands on the entry last returned: DBM_Get steps to the entry after it,
/// DBM_Previous to the one before it. A DBM_Previous that finds none (3) leaves the cursor in
/// front of the first entry, so that DBM_Get gives the first entry.
int DBM_Set(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmDatum *data,
            DbmContinuation *cont);
int DBM_Get(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmDatum *data,
            DbmContinuation *cont);
int DBM_Previous(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmDatum *data,
                 DbmContinuation *cont);
/// DBM_Get and DBM_Previous that hand the record out in place (see DbmView) instead of copying
/// it; spill (its length the room) takes what does not lie in one place.
int DBM_GetView(const char *pool, int file, DbmDatum *key, DbmCursor *cursor, DbmView *view,
                DbmDatum *spill);
int DBM_PreviousView(const char *pool, int file, DbmDatum *key, DbmCursor *cursor,
                     DbmView *view, DbmDatum *spill);
/// Whether the bytes of view are still those it was made with: no block of the cache has
/// been read, changed, written or given up since. A view that does not hold is taken again by
/// DBM_Read of its key (the cursor itself stays sound across changes).
bool DBM_ViewHolds(const DbmView *view);
int DBM_Next(const char *pool, int file, DbmDatum *data, DbmContinuation *cont);
int DBM_Insert(const char *pool, int file, DbmDatum *key, DbmDatum *data);
int DBM_Load(const char *pool, int file, DbmDatum *key, DbmDatum *data);
int DBM_Update(const char *pool, int file, DbmDatum *key, DbmDatum *data);
int DBM_Delete(const char *pool, int file, DbmDatum *key);
int DBM_ListIns(const char *pool, int file, DbmDatum *key, DbmDatum *id);
int DBM_ListLoad(const char *pool, int file, DbmDatum *key, DbmDatum *id);
int DBM_ListDel(const char *pool, int file, DbmDatum *key, DbmDatum *id);
/// The number of values in the list under key (a repeated value once): 0, 1 no such key.
/// A long list is counted from its directory of runs (built by one walk the first time).
int DBM_ListCount(const char *pool, int file, DbmDatum *key, int64_t *count);
/// Of the n descending record ids (an id list's order), those the list under key holds:
/// *kept (room for n) gets them descending, *keptCount how many. A long list is probed by
/// seeking each id's run, so the cost follows n and not the list's length. 0, 1 no such key
/// (none kept), negative.
int DBM_ListHas(const char *pool, int file, DbmDatum *key, const int32_t *ids, int32_t n,
                int32_t *kept, int32_t *keptCount);
/// Appends the values of the list under key to *ids as record ids (the low 3 bytes of each
/// 4-byte item), from the highest down, each run read once where the cache holds it, the room
/// made once for a list with a directory of runs. 0, 1 no such key (nothing appended),
/// DBM_E_MEMORY when ids cannot grow (the ids appended before stay), negative.
int DBM_ListIds(const char *pool, int file, DbmDatum *key, IdList *ids);
/// Makes the pool's changes durable (cache written, pool files and journal synced) and writes
/// a commit entry; an error when any of it cannot be made durable.
int DBM_Commit(const char *pool);
/// Whether changes are made durable before they are answered as done: `[Storage] Sync` of
/// the main configuration (on unless it says N, No, Off or 0). A bulk load may turn it off.
bool DBM_SyncWanted();
/// Whether a pool file or journal of an open pool was written since the last DBM_SyncChanges.
bool DBM_Unsynced();
/// Group commit: makes every change written since the last call durable, for all open pools
/// at once: the journal entries waiting in memory are written, each journal is synced once
/// (fdatasync; its folder too when this process began it), then the pools' blocks are written
/// (a pool that writes back or has a group under way keeps the group's blocks) and the pool
/// files synced. 0, or the first error: a sync that fails marks its pool for recovery.
int DBM_SyncChanges();
/// A long run of journal appends (IMPORT, after each group): the journal's whole megabytes
/// written since the last call are handed to the disk at once (sync_file_range, no wait, no
/// sync: nothing becomes durable by it, and nothing reaches the disk out of the order the
/// syncs need: the journal goes first in any case), and those handed at the call before leave
/// the page cache, so that a journal of gigabytes neither fills the system's share of dirty
/// pages (whose writer would then write out the pool's blocks early, to be changed and written
/// again) nor pushes the pool's blocks out of the cache.
void DBM_JournalWriteBehind(const char *pool);
/// DBM_SyncChanges in three steps, so that the waits for the disk need not hold the caller's
/// thread: DBM_SyncStart (the caller's thread) writes the waiting journal entries and the
/// pools' blocks and lists the files to sync with descriptors of their own (null when nothing
/// is unsynced); DBM_SyncRun (any thread, one at a time) syncs them; DBM_SyncFinish (the
/// caller's thread again) marks the pools of failed syncs for recovery, frees the plan and
/// gives 0 or the first error. Changes made between start and finish wait for the next sync.
struct DbmSyncPlan;
DbmSyncPlan *DBM_SyncStart();
void DBM_SyncRun(DbmSyncPlan *plan);
/// The journals' part of DBM_SyncRun alone, ahead of it, on the caller's thread: the changes
/// the plan covers are durable once it has run (a failure is given by DBM_SyncFinish).
/// DBM_SyncRun then syncs the pool files alone.
void DBM_SyncRunJournals(DbmSyncPlan *plan);
int DBM_SyncFinish(DbmSyncPlan *plan);
/// Whether a flush writes its blocks in one system call through the file's mapping (true, the
/// default) or by one pwrite a block; gives the setting before. A job that syncs every few
/// thousand blocks turns it off: each sync has the kernel write-protect the mapped pages it
/// writes out, so that every next copy through the mapping takes a fault a page (10^6 records
/// imported with a sync per group: about 4 s less of 65).
bool DBM_BatchByMapping(bool on);
/// The redo log of the later writing opens: on (the default) every write of a pool file or
/// journal goes to the pool's redo log first and a sync is one sync of that log, the pool files
/// and the journal synced at a checkpoint once the log holds `checkpoint` bytes (0: 64 MB) and at
/// the close; off, a sync syncs the journal and the pool files themselves.
void DBM_SetRedo(bool on, int64_t checkpoint);
/// The redo log of an open pool turned off (checkpointed and removed) or on again (the pool's
/// files and journal synced first); a job that syncs its own checkpoints (IMPORT) turns it off
/// so that its blocks are written once. DBM_OK or the error of a sync.
int DBM_PoolRedo(const char *pool, bool on);
/// The journal size past which the pool logs a warning, once per journal opened ("DBM:
/// POOL=... JOURNAL ... HOLDS n MB, PAST ITS WARNING SIZE OF m MB: SAVE THE POOL TO CUT IT"):
/// the journal is the recovery log since the last save and only a save cuts it. 0: none.
int DBM_SetJournalWarning(const char *pool, int64_t bytes);
/// Starts a group of changes on a write-through pool: until DBM_GroupEnd the cache keeps the
/// blocks they change (written in the write-back order when a slot is needed), their journal
/// entries wait in memory, written in one write before any block write, and the table entries
/// of the ids they issue (LAST) wait for the end. A group begun inside a group is part of it:
/// only the end of the outermost one writes. A pool that writes back is left as it is. 0 or
/// -203 (no such pool).
int DBM_GroupBegin(const char *pool);
/// Ends the group: the waiting journal entries in one write, the table entries owed (LAST
/// never behind an id on disk), then every changed block in the write-back order (the index
/// blocks of record files last, so that a process killed part-way leaves a new record unnamed
/// rather than named without the entries written for it) and the releases held back; the
/// pool writes through again. A write that fails is the result, and the group stays under way
/// (what waits is written by the next DBM_GroupEnd, commit or close). An inner group's end
/// only counts it off. 0 also for a pool without a group; -203 no such pool.
int DBM_GroupEnd(const char *pool);
int DBM_NewId(const char *pool, int file, int32_t *id);
int DBM_ResetId(const char *pool, int file);
int DBM_LastId(const char *pool, int file, int32_t *id);
int DBM_Lock(const char *pool, int file, int32_t owner);
int DBM_Unlock(const char *pool, int file, int32_t owner);
int DBM_TestLock(const char *pool, int file, int32_t owner);
int DBM_Count(const char *pool, int file, int32_t *count);
int DBM_DeleteFile(const char *pool, int file);
int DBM_DropFile(const char *pool, int file);
