// Set-file records (layout: see set_file.h).
#include "server/records/set_file.h"

#include <cstring>

#include "server/foundation/mem.h"

namespace {

// Byte offsets into the record header. The query field ends at 33 + 251 = 284, so bytes 284 to 286
// have no constant and keep the zeros the header buffer starts with.
constexpr int kPoolAt = 0;
constexpr int kFileAt = 12;
constexpr int kNumberAt = 14;
constexpr int kCapacityAt = 18;
constexpr int kCountAt = 22;
constexpr int kSortKeysAt = 26;
constexpr int kStoredSortKeys = 3;
constexpr int kDirectionAt = 32;
constexpr int kQueryAt = 33;

// Ids are moved through a buffer of this many words at a time.
constexpr uint32_t kChunkIds = 1024;

bool readExactly(BioFile *file, void *buffer, int n) {
    return n == 0 || BIO_Read(file, buffer, n) == n;
}

} // namespace

int SET_Write(const ResultSet *set, BioFile *file) {
    unsigned char header[SET_RECORD_HEADER] = {};
    // At most 11 bytes are copied, so the twelfth stays zero and the stored name is terminated
    // even if the name in memory is not.
    size_t poolLen = strnlen(set->pool, SET_POOLNAME_LEN - 1);
    memcpy(header + kPoolAt, set->pool, poolLen);
    MEM_PutHW(header + kFileAt, set->file);
    MEM_PutFW(header + kNumberAt, set->number);
    MEM_PutFW(header + kCapacityAt, set->ids.capacity);
    MEM_PutFW(header + kCountAt, static_cast<int32_t>(set->ids.count));
    for (int k = 0; k < kStoredSortKeys; ++k)
        MEM_PutHW(header + kSortKeysAt + 2 * k, set->sortKeys[k]);
    header[kDirectionAt] = static_cast<unsigned char>(set->sortDirection);
    // A query of the full 251 bytes fills the field without a terminator; SET_Read supplies one
    // behind it.
    memcpy(header + kQueryAt, set->query, strnlen(set->query, SET_QUERY_LEN));
    if (BIO_Write(file, header, SET_RECORD_HEADER) != 0) return -1;
    if (set->ids.capacity == 0) return 0;

    unsigned char words[4 * kChunkIds];
    for (uint32_t done = 0; done < set->ids.count;) {
        // 2500 ids, for example, go out as chunks of 1024, 1024 and 452 words.
        uint32_t n = set->ids.count - done < kChunkIds ? set->ids.count - done : kChunkIds;
        for (uint32_t i = 0; i < n; ++i)
            MEM_PutFW(words + 4 * i, set->ids.ids[done + i]);
        if (BIO_Write(file, words, static_cast<int>(4 * n)) != 0) return -1;
        done += n;
    }
    return 0;
}

// After a short header read the set is untouched; after a later failure it holds the new header
// fields with an empty id list. listOwned is not changed here.
int SET_Read(ResultSet *set, BioFile *file) {
    unsigned char header[SET_RECORD_HEADER];
    if (!readExactly(file, header, SET_RECORD_HEADER)) return -1;
    memcpy(set->pool, header + kPoolAt, SET_POOLNAME_LEN);
    set->pool[SET_POOLNAME_LEN - 1] = '\0';
    set->file = static_cast<int16_t>(MEM_GetHW(header + kFileAt));
    set->number = MEM_GetFW(header + kNumberAt);
    for (int k = 0; k < kStoredSortKeys; ++k)
        set->sortKeys[k] = static_cast<uint16_t>(MEM_GetHW(header + kSortKeysAt + 2 * k));
    // The record holds three keys, so the fourth slot is cleared rather than left with a former
    // key.
    set->sortKeys[SET_SORTKEYS - 1] = 0;
    set->sortDirection = static_cast<char>(header[kDirectionAt]);
    memcpy(set->query, header + kQueryAt, SET_QUERY_LEN);
    set->query[SET_QUERY_LEN] = '\0';

    int32_t capacity = MEM_GetFW(header + kCapacityAt);
    int32_t count = MEM_GetFW(header + kCountAt);
    set->ids = IdList{0, 0, nullptr};
    // A count beyond the capacity is a damaged record: an id list never holds one.
    if (capacity < 0 || count < 0 || count > capacity) return -1;
    if (capacity == 0) return 0;

    // The ids are gathered in a local list and handed to the set only when complete. Storage
    // follows the capacity, reading follows the count: capacity 100 with 40 ids allocates room for
    // 100 and reads 160 bytes.
    IdList ids{};
    if (LST_Alloc(&ids, capacity) != 0) return -1;
    unsigned char words[4 * kChunkIds];
    for (uint32_t done = 0; done < static_cast<uint32_t>(count);) {
        uint32_t n = static_cast<uint32_t>(count) - done < kChunkIds
                         ? static_cast<uint32_t>(count) - done
                         : kChunkIds;
        if (!readExactly(file, words, static_cast<int>(4 * n))) {
            LST_Free(&ids);
            return -1;
        }
        for (uint32_t i = 0; i < n; ++i)
            ids.ids[done + i] = MEM_GetFW(words + 4 * i);
        done += n;
    }
    ids.count = static_cast<uint32_t>(count);
    set->ids = ids;
    return 0;
}
