// Raw memory, big-endian words, block arena, data buffers and doubly linked lists.
//
// Big-endian words as they lie in every binary file of the system:
//
//   full word   offset 0   1   2   3
//               bits   31-24 23-16 15-8 7-0     signed 32-bit
//   half word   offset 0   1
//               bits   15-8 7-0                 signed 16-bit, two's complement
#include "server/foundation/mem.h"

#include <cstdlib>
#include <cstring>

namespace {

// Allocation countdown of the test seam: the allocation that brings it from 1 to 0 fails.
int32_t failCountdown = 0;

bool injectedFailure() {
    // A disarmed countdown stays at 0, so after the one injected failure later allocations go
    // through to the heap again until MEM_TestFailAlloc arms it anew.
    if (failCountdown <= 0) return false;
    return --failCountdown == 0;
}

// Every chunk node of an arena counts with the node's two words.
constexpr size_t chunkNodeBytes = 8;

} // namespace

// ---- Raw memory ----

void *MEM_Alloc(size_t size) {
    // The size is tested first, so a request for 0 bytes returns null without using up a step of
    // the failure countdown.
    if (size == 0 || injectedFailure()) return nullptr;
    return std::malloc(size);
}

// The address is handed back (never dereferenced) for callers that compare or clear their own
// pointer by it; the compiler's use-after-free warning does not apply to that.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
void *MEM_Free(void *block) {
    std::free(block);
    return block;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

void *MEM_Realloc(void *block, size_t size) {
    // Returning here also keeps the countdown right: a null block is counted once, inside
    // MEM_Alloc, and not a second time below.
    if (block == nullptr) return MEM_Alloc(size);
    // On failure, injected or real, the old block is still allocated and still the caller's, so
    // the result must be checked before it replaces the caller's pointer.
    if (injectedFailure()) return nullptr;
    // A zero size keeps a minimal block: the caller still owns a valid pointer.
    return std::realloc(block, size == 0 ? 1 : size);
}

// The ranges may overlap. With length 0 neither pointer is touched, so both may then be null.
void *MEM_Move(void *destination, size_t length, const void *source) {
    if (length > 0) std::memmove(destination, source, length);
    return destination;
}

void *MEM_Clear(void *buffer, size_t length, int value) {
    if (length > 0) std::memset(buffer, value & 0xFF, length);
    return buffer;
}

int MEM_Compare(const void *left, size_t length, const void *right) {
    if (length == 0) return 0;
    return std::memcmp(left, right, length);
}

// Moves length bytes by distance, towards higher addresses when positive and lower when negative.
// The memory must cover both the old and new positions. Vacated bytes keep their old values:
// "abcd" shifted by 2 leaves "ababcd".
void *MEM_Shift(void *buffer, size_t length, ptrdiff_t distance) {
    if (length > 0 && distance != 0) {
        char *from = static_cast<char *>(buffer);
        std::memmove(from + distance, from, length);
    }
    return buffer;
}

// Returns 1 as soon as a non-zero byte is found, 0 when all are zero or length is 0.
int MEM_Test(const void *bytes, size_t length) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (size_t i = 0; i < length; ++i)
        if (p[i] != 0) return 1;
    return 0;
}

int MEM_TestFW(const void *bytes) {
    return MEM_Test(bytes, 4);
}

// ---- Big-endian words ----

void *MEM_PutFW(void *destination, int32_t value) {
    // Working byte by byte through unsigned shifts makes the result independent of the host's byte
    // order and lets destination have any alignment. The value -2 is stored as FF FF FF FE.
    unsigned char *p = static_cast<unsigned char *>(destination);
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
    return destination;
}

int32_t MEM_GetFW(const void *source) {
    const unsigned char *p = static_cast<const unsigned char *>(source);
    uint32_t v = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    return static_cast<int32_t>(v);
}

// Only the low 16 bits are stored, without a range check: 70000 (hex 11170) is written as 11 70
// and reads back as 4464.
void *MEM_PutHW(void *destination, int32_t value) {
    unsigned char *p = static_cast<unsigned char *>(destination);
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
    return destination;
}

int32_t MEM_GetHW(const void *source) {
    const unsigned char *p = static_cast<const unsigned char *>(source);
    // The cast through int16_t extends the sign: FF FE gives 65534 as an unsigned half word and -2
    // as the result.
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

// ---- Block arena ----

BlockArena *MEM_BlkInit() {
    BlockArena *arena = static_cast<BlockArena *>(MEM_Alloc(sizeof(BlockArena)));
    if (arena == nullptr) return nullptr;
    // No chunk is allocated yet; the first MEM_BlkAddr call opens one.
    arena->chunk = nullptr;
    arena->used = 0;
    arena->oversize = 0;
    return arena;
}

namespace {

// Makes both the node and its storage or neither: the node is released again when the storage
// cannot be had. The caller links the chunk into its arena.
BlockChunk *newChunk(size_t storageBytes) {
    BlockChunk *chunk = static_cast<BlockChunk *>(MEM_Alloc(sizeof(BlockChunk)));
    if (chunk == nullptr) return nullptr;
    chunk->storage = static_cast<char *>(MEM_Alloc(storageBytes));
    if (chunk->storage == nullptr) {
        MEM_Free(chunk);
        return nullptr;
    }
    chunk->next = nullptr;
    return chunk;
}

} // namespace

void *MEM_BlkAddr(BlockArena *arena, size_t size) {
    // Near SIZE_MAX the rounding below would wrap round to a tiny size, so such requests are
    // refused first.
    if (arena == nullptr || size > SIZE_MAX - 3) return nullptr;
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    size = (size + 3) & ~size_t{3};

    if (size > MEM_BLK_CHUNK) {
        // A chunk of its own, kept behind the newest so that chunk stays in use.
        BlockChunk *big = newChunk(size);
        if (big == nullptr) return nullptr;
        if (arena->chunk == nullptr) {
            arena->chunk = big;
            arena->used = MEM_BLK_CHUNK; // full: the next piece opens a regular chunk
        } else {
            // The field used describes only the chunk at the head of the list, so the big chunk
            // goes second and the head's free tail remains available.
            big->next = arena->chunk->next;
            arena->chunk->next = big;
        }
        // Only the excess over a regular chunk is recorded, because MEM_BlkSize already counts
        // MEM_BLK_CHUNK bytes for every node.
        arena->oversize += size - MEM_BLK_CHUNK;
        return big->storage;
    }

    // Pieces of 8 bytes or more may hold pointers or 64-bit numbers: they start on an
    // 8-byte boundary. Smaller pieces keep the 4-byte packing.
    uint32_t offset = arena->used;
    // With 12 bytes used, an 8-byte piece starts at 16, while a 4-byte piece starts at 12.
    if (size >= 8) offset = (offset + 7) & ~uint32_t{7};
    // The fit is tested with the aligned offset. When the piece does not fit, the rest of the
    // current chunk stays unused, since later pieces come from the new head.
    if (arena->chunk == nullptr || offset + size > MEM_BLK_CHUNK) {
        BlockChunk *chunk = newChunk(MEM_BLK_CHUNK);
        // Nothing in the arena has changed at this point, so after a failure it remains usable
        // with all its earlier pieces.
        if (chunk == nullptr) return nullptr;
        chunk->next = arena->chunk;
        arena->chunk = chunk;
        offset = 0;
    }
    void *piece = arena->chunk->storage + offset;
    arena->used = offset + static_cast<uint32_t>(size);
    return piece;
}

// Pieces have no release of their own: every pointer handed out by MEM_BlkAddr becomes invalid
// here together.
void MEM_BlkFree(BlockArena **arena) {
    if (arena == nullptr || *arena == nullptr) return;
    BlockChunk *chunk = (*arena)->chunk;
    while (chunk != nullptr) {
        // The link must be read before the node that holds it is freed.
        BlockChunk *older = chunk->next;
        MEM_Free(chunk->storage);
        MEM_Free(chunk);
        chunk = older;
    }
    MEM_Free(*arena);
    *arena = nullptr;
}

// Reports memory reserved rather than handed out: a chunk counts in full however little of it is
// used.
size_t MEM_BlkSize(const BlockArena *arena) {
    if (arena == nullptr) return 0;
    size_t chunks = 0;
    for (const BlockChunk *c = arena->chunk; c != nullptr; c = c->next)
        ++chunks;
    return chunks * (MEM_BLK_CHUNK + chunkNodeBytes) + arena->oversize;
}

// ---- DataBuffer ----

DataBuffer *MEM_DataInit(DataBuffer *buffer, uint32_t size) {
    buffer->length = 0;
    buffer->data = size > 0 ? static_cast<char *>(MEM_Alloc(size)) : nullptr;
    // A failed allocation shows only as size 0 with null data, as the function returns the buffer
    // either way. The old data pointer is overwritten without being freed.
    buffer->size = buffer->data != nullptr ? size : 0;
    return buffer;
}

DataBuffer *MEM_DataClear(DataBuffer *buffer) {
    buffer->length = 0;
    return buffer;
}

namespace {

bool hasStorage(const DataBuffer *buffer) {
    return buffer->size > 0 && buffer->data != nullptr;
}

// Resizes the storage to size bytes; on failure the buffer keeps storage and content.
bool resize(DataBuffer *buffer, uint32_t size) {
    char *data = static_cast<char *>(MEM_Realloc(buffer->data, size));
    if (data == nullptr) return false;
    buffer->data = data;
    buffer->size = size;
    return true;
}

} // namespace

// Makes room for n more bytes, growing in whole multiples of step; the length is not advanced.
// Sums are done in 64 bits so that a size beyond 32 bits is detected instead of wrapping.
int MEM_DataExt(DataBuffer *buffer, uint32_t n, uint32_t step) {
    if (step == 0) step = 1;
    if (!hasStorage(buffer)) {
        uint64_t needed = n;
        // A fresh buffer of step bytes, grown below in the same allocation.
        uint64_t size = step;
        // With step 100 and n 250, size starts at 100 and the missing 150 round up to 200, giving
        // 300.
        if (size < needed) size += (needed - size + step - 1) / step * step;
        if (size > UINT32_MAX) return -1;
        char *data = static_cast<char *>(MEM_Alloc(static_cast<size_t>(size)));
        if (data == nullptr) return -1;
        buffer->data = data;
        buffer->size = static_cast<uint32_t>(size);
        buffer->length = 0;
        return 0;
    }
    uint64_t needed = uint64_t{buffer->length} + n;
    if (needed <= buffer->size) return 0;
    // With size 300, length 280, n 50 and step 100, 330 bytes are needed; the missing 30 round up
    // to one step, giving 400.
    uint64_t size = buffer->size + (needed - buffer->size + step - 1) / step * step;
    if (size > UINT32_MAX) return -1;
    return resize(buffer, static_cast<uint32_t>(size)) ? 0 : -1;
}

// Grows to exactly the bytes needed, so each append to a full buffer reallocates; MEM_DataMoveX
// spares this by growing in steps. The source must not lie in the buffer's own storage, which
// resizing may move.
int MEM_DataMove(DataBuffer *buffer, uint32_t n, const void *source) {
    if (n == 0) return 0;
    if (source == nullptr) return -1;
    if (!hasStorage(buffer)) {
        char *data = static_cast<char *>(MEM_Alloc(n));
        if (data == nullptr) return -1;
        buffer->data = data;
        buffer->size = n;
        buffer->length = 0;
    } else {
        uint64_t needed = uint64_t{buffer->length} + n;
        if (needed > UINT32_MAX) return -1;
        if (needed > buffer->size && !resize(buffer, static_cast<uint32_t>(needed))) return -1;
    }
    std::memcpy(buffer->data + buffer->length, source, n);
    buffer->length += n;
    return 0;
}

int MEM_DataMoveX(DataBuffer *buffer, uint32_t n, uint32_t step, const void *source) {
    if (n == 0) return 0;
    if (source == nullptr) return -1;
    if (MEM_DataExt(buffer, n, step) != 0) return -1;
    std::memcpy(buffer->data + buffer->length, source, n);
    buffer->length += n;
    return 0;
}

// Pads up to length and never shortens. Filling "42" to 5 with '0' gives "00042" for side 'R' and
// "42000" for any other side.
int MEM_DataFill(DataBuffer *buffer, uint32_t length, int fill, char side) {
    if (buffer->length >= length) return 0;
    if (!hasStorage(buffer)) {
        char *data = static_cast<char *>(MEM_Alloc(length));
        if (data == nullptr) return -1;
        buffer->data = data;
        buffer->size = length;
        std::memset(buffer->data, fill & 0xFF, length);
        buffer->length = length;
        return 0;
    }
    if (buffer->size < length && !resize(buffer, length)) return -1;
    uint32_t pad = length - buffer->length;
    if (side == 'R') {
        // The content moves to the end before the front is filled, as the fill would otherwise
        // overwrite it. Old and new positions can overlap, hence memmove.
        std::memmove(buffer->data + pad, buffer->data, buffer->length);
        std::memset(buffer->data, fill & 0xFF, pad);
    } else {
        std::memset(buffer->data + buffer->length, fill & 0xFF, pad);
    }
    buffer->length = length;
    return 0;
}

DataBuffer *MEM_DataFree(DataBuffer *buffer) {
    MEM_Free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
    buffer->length = 0;
    return buffer;
}

// ---- Doubly linked lists ----

int MEM_LListAdd(ListNode **first, void *data) {
    ListNode *node = static_cast<ListNode *>(MEM_Alloc(sizeof(ListNode)));
    if (node == nullptr) return -1;
    node->next = nullptr;
    node->data = data;
    if (*first == nullptr) {
        node->prev = nullptr;
        *first = node;
        return 0;
    }
    // Each append walks to the tail, so its cost grows with the list, whereas MEM_LListPush takes
    // constant time but leaves the newest node first.
    ListNode *last = *first;
    while (last->next != nullptr)
        last = last->next;
    node->prev = last;
    last->next = node;
    return 0;
}

int MEM_LListPush(ListNode **first, intptr_t value) {
    ListNode *node = static_cast<ListNode *>(MEM_Alloc(sizeof(ListNode)));
    if (node == nullptr) return -1;
    node->prev = nullptr;
    node->next = *first;
    node->value = value;
    if (*first != nullptr) (*first)->prev = node;
    *first = node;
    return 0;
}

// Frees the whole list whichever node is given: it runs forward to the tail, then back through
// prev to the head. What the data pointers refer to is not freed.
ListNode *MEM_LListFree(ListNode *node) {
    if (node == nullptr) return nullptr;
    ListNode *last = node;
    while (last->next != nullptr)
        last = last->next;
    while (last != nullptr) {
        ListNode *prev = last->prev;
        MEM_Free(last);
        last = prev;
    }
    return node;
}

// ---- Test seam ----

void MEM_TestFailAlloc(int32_t nth) {
    // With nth 3, two allocations or reallocations succeed and the third fails. Zero or a negative
    // number disarms the countdown.
    failCountdown = nth > 0 ? nth : 0;
}
