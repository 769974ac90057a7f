// Sequence counters over the storage access operations; one request at a time uses them, so
// the read-increment-write of SEQ_Next is not contended.
#include "server/records/pool_counters.h"

#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

// Two bytes for the kind and four for the number.
constexpr int KEY_BYTES = 6;

// Zero-filled key of the file's key length: kind, then number.
int buildKey(const char *pool, int file, int kind, int32_t number, std::vector<uint8_t> *key) {
    int keyLength = 0;
    int rc = DBM_FileInfo(pool, file, nullptr, nullptr, &keyLength, nullptr);
    if (rc < 0) return rc;
    key->assign(keyLength > KEY_BYTES ? static_cast<size_t>(keyLength) : KEY_BYTES, 0);
    MEM_PutHW(key->data(), kind);
    MEM_PutFW(key->data() + 2, number);
    return 0;
}

// fresh chooses between creating and replacing the entry. SEQ_Next and SEQ_Raise derive it from a
// counter read as 0.
int store(const char *pool, int file, int kind, int32_t number, int32_t value, bool fresh) {
    std::vector<uint8_t> key;
    int rc = buildKey(pool, file, kind, number, &key);
    if (rc < 0) return rc;
    uint8_t bytes[4];
    MEM_PutFW(bytes, value);
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    DbmDatum d{4, bytes};
    return fresh ? DBM_Insert(pool, file, &k, &d) : DBM_Update(pool, file, &k, &d);
}

} // namespace

// A missing counter is no error: the value is 0 and so is the result, which makes it look the same
// as a stored 0.
int SEQ_Get(const char *pool, int file, int kind, int32_t number, int32_t *value) {
    *value = 0;
    std::vector<uint8_t> key;
    int rc = buildKey(pool, file, kind, number, &key);
    if (rc < 0) return rc;
    uint8_t bytes[4] = {0, 0, 0, 0};
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    DbmDatum d{4, bytes};
    rc = DBM_Read(pool, file, &k, &d, nullptr);
    if (rc < 0) return rc;
    if (rc == 0 || rc == 2) *value = MEM_GetFW(bytes);
    return 0;
}

// Stores by insertion, so it is meant for a counter that has no entry yet; the insert's result is
// passed on unchanged.
int SEQ_Set(const char *pool, int file, int kind, int32_t number, const int32_t *value) {
    return store(pool, file, kind, number, *value, true);
}

int SEQ_Next(const char *pool, int file, int kind, int32_t number, int32_t *value) {
    int32_t counter = 0;
    int rc = SEQ_Get(pool, file, kind, number, &counter);
    if (rc < 0) return rc;
    ++counter;
    // A counter of 1 means that 0 was read, which is taken as no entry: it is inserted. A counter
    // read as 41 is replaced by 42. The caller's value is set only after the store succeeded.
    rc = store(pool, file, kind, number, counter, counter == 1);
    if (rc < 0) return rc;
    *value = counter;
    return 0;
}

// Only ever lifts a counter: at 50, a value of 40 changes nothing and 60 is stored.
int SEQ_Raise(const char *pool, int file, int kind, int32_t number, int32_t value) {
    int32_t counter = 0;
    int rc = SEQ_Get(pool, file, kind, number, &counter);
    if (rc < 0 || counter >= value) return rc < 0 ? rc : 0;
    rc = store(pool, file, kind, number, value, counter == 0);
    return rc < 0 ? rc : 0;
}

int SEQ_Clear(const char *pool, int file, int kind) {
    // Kind 0 is left alone and reported as done.
    if (kind == 0) return 0;
    for (;;) {
        // DBM_Set works on this buffer, which is then examined and used for the delete, so the
        // starting key of number 0 is built again for each pass.
        std::vector<uint8_t> key;
        int rc = buildKey(pool, file, kind, 0, &key);
        if (rc < 0) return rc;
        DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
        DbmCursor cursor{0, 0};
        rc = DBM_Set(pool, file, &k, &cursor, nullptr, nullptr);
        if (rc < 0) return rc;
        if (rc == 3 || rc == 1) return 0;
        // The first key of another kind ends the clearing. The cast narrows kind to the two bytes
        // the key holds.
        if (MEM_GetHW(key.data()) != static_cast<int16_t>(kind)) return 0;
        rc = DBM_Delete(pool, file, &k);
        if (rc < 0) return rc;
        if (rc == 1) return 0; // nothing was removed: stop rather than loop
    }
}
