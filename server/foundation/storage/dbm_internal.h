// Internal interfaces shared by the files of the storage engine (not for its callers).
#pragma once

#include <cstdint>

#include "server/foundation/storage/dbm.h"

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

// ---- Log lines ----

/// "DBM: Mess=%03d, Func=<func>, Pool=<pool>" (file > 0 adds ", File=%04d").
void dbm_Log(int code, const char *func, const char *pool, int file);
/// A line of its own ("DBM: DELETE FILE=..." and the like).
void dbm_LogText(const char *text);

// ---- Cache (dbm_cache.cpp) ----

/// Reads block into buffer bypassing the rings (counted as a block read); 0 or -212.
int dbm_ReadBlock(DbmPool *pool, int32_t block, DbmBlockBuffer *buffer);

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
/// Descends from the root to the leaf for key, recording the blocks in path->block (no
/// cursor change); the leaf's number is returned in *leaf.
int dbm_Descend(DbmSelection *sel, DbmKeyPath *path, const uint8_t *key, int32_t *leaf);

// ---- Repair (dbm_check.cpp) ----

/// Checks START and LEVEL of every index file, rebuilds inner levels that do not match a
/// sound leaf chain. 0 or the first error.
int dbm_RepairIndexes(DbmPool *pool);
