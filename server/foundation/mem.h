// Raw memory, big-endian words, block arena, growable data buffers and linked lists.
//
// Every allocation of the server goes through MEM_Alloc / MEM_Realloc, so the test seam
// MEM_TestFailAlloc covers all buffer, list and arena growth.
//
// Big-endian words (the only way numbers enter the binary files):
//   full word: 4 bytes, most significant first, signed 32-bit
//   half word: 2 bytes, most significant first, signed 16-bit (two's complement)
// No alignment is required of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Id lists (IdList, LST_) live in lst.h; included here so one include gives both.
#include "server/foundation/lst.h"

// Growable byte buffer; the content need not be terminated.
struct DataBuffer {
    uint32_t size;   // bytes of storage held; 0 = no storage
    uint32_t length; // bytes in use, never above size
    char *data;      // the storage, or null
};

// One chunk of a block arena: next older chunk and its storage.
struct BlockChunk {
    BlockChunk *next;
    char *storage;
};

// Arena for many small pieces that are freed together.
struct BlockArena {
    BlockChunk *chunk; // newest chunk, or null
    uint32_t used;     // bytes used in the newest chunk
    size_t oversize;   // bytes beyond a regular chunk held by pieces in chunks of their own
};

// Bytes of storage in one arena chunk.
constexpr uint32_t MEM_BLK_CHUNK = 8000;

// Node of a doubly linked list; a list is a pointer to its first node (null = empty).
struct ListNode {
    ListNode *prev;
    ListNode *next;
    union {
        void *data;     // payload of MEM_LListAdd
        intptr_t value; // payload of MEM_LListPush
    };
};

// ---- Raw memory ----

/// New heap block of size bytes, not cleared; null for size 0 or when no memory is left.
void *MEM_Alloc(size_t size);
/// Frees block (null ignored); returns the pointer it was given.
void *MEM_Free(void *block);
/// Resizes block keeping its contents; null block allocates afresh; null when no memory is left.
void *MEM_Realloc(void *block, size_t size);
/// Copies length bytes from source to destination (overlap allowed); returns destination.
void *MEM_Move(void *destination, size_t length, const void *source);
/// Fills length bytes with the low 8 bits of value; returns buffer.
void *MEM_Clear(void *buffer, size_t length, int value);
/// Unsigned byte-wise comparison of length bytes: negative, 0 or positive.
int MEM_Compare(const void *left, size_t length, const void *right);
/// Moves the first length bytes by distance (positive = to higher addresses); returns buffer.
void *MEM_Shift(void *buffer, size_t length, ptrdiff_t distance);
/// 1 when any of the length bytes is non-zero, else 0.
int MEM_Test(const void *bytes, size_t length);
/// 1 when any of the 4 bytes is non-zero, else 0.
int MEM_TestFW(const void *bytes);

// ---- Big-endian words ----

/// Stores value as 4 bytes, most significant first; returns destination.
void *MEM_PutFW(void *destination, int32_t value);
/// The signed 32-bit value of 4 bytes, most significant first.
int32_t MEM_GetFW(const void *source);
/// Stores the low 16 bits of value as 2 bytes, most significant first; returns destination.
void *MEM_PutHW(void *destination, int32_t value);
/// The signed 16-bit value of 2 bytes, most significant first (FF FF gives -1).
int32_t MEM_GetHW(const void *source);

// ---- Block arena ----

/// A new empty arena, or null when no memory is left.
BlockArena *MEM_BlkInit();
/// A piece of size bytes rounded up to 4 (8-byte aligned from 8 bytes on); null when out of memory.
void *MEM_BlkAddr(BlockArena *arena, size_t size);
/// Frees every chunk and the arena and sets *arena to null; a null pointer is ignored.
void MEM_BlkFree(BlockArena **arena);
/// Memory held by the arena: 8008 bytes per chunk (plus pieces held in chunks of their own).
size_t MEM_BlkSize(const BlockArena *arena);

// ---- DataBuffer ----

/// Sets length 0 and allocates size bytes (none for 0; size 0 on failure); returns buffer.
DataBuffer *MEM_DataInit(DataBuffer *buffer, uint32_t size);
/// Sets length 0 keeping the storage; returns buffer.
DataBuffer *MEM_DataClear(DataBuffer *buffer);
/// Makes room for n more bytes growing in multiples of step; 0, or -1 (buffer unchanged).
int MEM_DataExt(DataBuffer *buffer, uint32_t n, uint32_t step);
/// Appends n bytes growing to exactly the size needed; 0, or -1 (buffer unchanged).
int MEM_DataMove(DataBuffer *buffer, uint32_t n, const void *source);
/// Appends n bytes after MEM_DataExt with step; 0, or -1 (buffer unchanged).
int MEM_DataMoveX(DataBuffer *buffer, uint32_t n, uint32_t step, const void *source);
/// Pads to length bytes with fill at the end, or at the front for side 'R'; 0 or -1 (unchanged).
int MEM_DataFill(DataBuffer *buffer, uint32_t length, int fill, char side);
/// Frees the storage and sets size and length to 0; returns buffer.
DataBuffer *MEM_DataFree(DataBuffer *buffer);
/// The one owner of a data buffer's storage: frees it when it goes out of scope.
struct OwnedBuffer {
    DataBuffer buf{};
    OwnedBuffer() = default;
    OwnedBuffer(const OwnedBuffer &) = delete;
    OwnedBuffer &operator=(const OwnedBuffer &) = delete;
    ~OwnedBuffer() { MEM_DataFree(&buf); }
};

// ---- Doubly linked lists ----

/// Appends a node holding data after the last node of *first; 0, or -1 (list unchanged).
int MEM_LListAdd(ListNode **first, void *data);
/// Inserts a node holding value before the first node and makes it first; 0 or -1.
int MEM_LListPush(ListNode **first, intptr_t value);
/// Frees every node of the list that node belongs to (not the payloads); returns node.
ListNode *MEM_LListFree(ListNode *node);

// ---- Test seam ----

/// Tests only: the nth following allocation (1 = the next) fails once; 0 switches it off.
void MEM_TestFailAlloc(int32_t nth);
