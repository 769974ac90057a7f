// Checkers of the storage structures: each tests the invariants stated at the structure's
// definition (dbm.h) on one structure, in time proportional to its size, and names the first
// fault. The engine calls them where a block is read from or written to disk and where the
// cache hands out or takes back a slot (dbm_Checked*); DBM_CheckPool walks the whole pool.
//
// Built with KV_CHECKS (the test build) every check runs and a fault aborts the process with
// the structure named. Without it (release) only the O(1) header checks run, and a fault is
// logged ("DBM: CHECK FAILED ...") and marks the pool faulty (ERROR 'E', written with the next
// write of block 0), so that the next update open asks for the recovery; a pool opened for
// repair (mode 'C') is checked by the repair itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/foundation/storage/dbm.h"

// The first fault a checker found: the structure ("index block", "cache ring" ...), the
// block (0 when none) and the text.
struct DbmFault {
    const char *structure;
    int32_t block;
    char text[160];
};

/// Whether every check runs (test build) or only the O(1) header checks (release).
bool DBM_ChecksFull();

// Each checker returns 0 when the structure is sound, else a negative DBM error (DBM_E_INDEX,
// DBM_E_ITEM, DBM_E_OWNER, DBM_E_BLOCK, DBM_E_KIND ...) with *fault filled.

/// Block 0 in memory.
int DBM_CheckPcb(const DbmPcb *pcb, DbmFault *fault);
/// A file control block.
int DBM_CheckFcb(const DbmFcb *fcb, DbmFault *fault);
/// The image of file-table block t (1 to 23): header and every entry at its file's place.
int DBM_CheckTable(const uint8_t *image, int t, DbmFault *fault);
/// A block of the index or data area of pool (its header fields decoded): index block, data
/// block or free block by its kind and owner; the entries or slots too when full is set.
int DBM_CheckBlock(const DbmPool *pool, const DbmBlockBuffer *b, bool full, DbmFault *fault);
/// An id-list run or inline list: whole items of itemLen bytes, repeat counts up to 254,
/// values strictly descending.
int DBM_CheckList(const uint8_t *items, int length, int itemLen, DbmFault *fault);
/// One journal entry as written: header and the key and data behind it (length bytes).
int DBM_CheckJournalEntry(const uint8_t *entry, size_t length, DbmFault *fault);
/// Ring 'I' or 'D' of pool: every slot empty or holding a block of the pool's range, found
/// at that slot by the ring's hash (so no block twice); empty slots unchanged.
int DBM_CheckRing(DbmPool *pool, char ring, DbmFault *fault);
/// One slot of ring 'I' or 'D' holding block: the ring's hash finds it there, its header
/// (and in the test build its content) is sound.
int DBM_CheckSlot(DbmPool *pool, char ring, const DbmBlockBuffer *slot, int32_t block,
                  DbmFault *fault);

// ---- Parts the pool walker (dbm_check.cpp) shares ----

/// Entries of an index block of entry size e and key length k: 1 to 255 entries, free bytes
/// matching, zeros behind them, keys strictly ascending.
int dbm_IndexEntriesFault(const DbmBlockBuffer *b, int k, int e, DbmFault *fault);
/// Slots of a data block: lengths 0 (hole) or 6 to 2026, filling exactly the used bytes,
/// zeros behind them; *live gets the slots that are not holes.
int dbm_DataSlotsFault(const DbmBlockBuffer *b, int *live, DbmFault *fault);
/// As DBM_CheckList, continuing from the value bytes of the item before (prev, itemLen - 1
/// bytes, or null at the start of a list).
int dbm_ListItemsFault(const uint8_t *items, int length, int itemLen, const uint8_t *prev,
                       DbmFault *fault);

// ---- Enforcement at the engine's read, write and slot points ----

/// A block read from disk into a ring slot / about to be written from one.
void dbm_CheckedRead(DbmPool *pool, const DbmBlockBuffer *b);
void dbm_CheckedWrite(DbmPool *pool, const DbmBlockBuffer *b);
/// A slot the cache hands out (fetch) or takes back (store) for block.
/// (content: the entries or slots as well, for a slot taken back).
void dbm_CheckedSlot(DbmPool *pool, const DbmBufferRing *ring, const DbmBlockBuffer *slot,
                     int32_t block, bool content);
/// Both rings of pool (before a flush).
void dbm_CheckedRings(DbmPool *pool);
/// Block 0 read ('R') or about to be written ('W'); a file-table block image read or about to
/// be written.
void dbm_CheckedPcb(DbmPool *pool, char io);
void dbm_CheckedTable(DbmPool *pool, const uint8_t *image, int t, char io);
/// A journal entry about to be appended.
void dbm_CheckedJournal(DbmPool *pool, const uint8_t *entry, size_t length);
/// Tests only: switches the checks of block contents (entries, slots, runs) at the engine's
/// points off (false) or on again, for tests that store raw bytes through the cache; the
/// previous setting is returned.
bool DBM_TestContentChecks(bool on);
/// Tests only: switches the checks of what is read from disk (blocks, block 0, the file
/// table, and the slots handed out that may hold it) off (false) or on again, for tests that
/// damage a pool on purpose to see the engine's error results; the previous setting is
/// returned. What is stored and written is still checked.
bool DBM_TestReadChecks(bool on);
/// Reports a fault found by rc: aborts in the test build, logs and marks the pool faulty in
/// release. Nothing when rc is 0.
void dbm_Enforce(DbmPool *pool, int rc, const DbmFault &fault);
