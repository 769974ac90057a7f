// Sequence counter files: numbers handed out across restarts and processes.
//
// Counter file, exactly 12 bytes, big-endian:
//
//   offset  size  content
//   0       4     last value handed out
//   4       4     start value
//   8       4     highest value (after it the counter starts again at the start value)
//
// SQC_Next holds a lock on the first 4 bytes from before the read until after the write.
#include "server/foundation/counter_file.h"

#include <cstdint>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"

constexpr int SQC_SIZE = 12;

int SQC_Init(const char *path, long start, long highest) {
    if (path == nullptr) return SQC_E_OPEN;
    if (start == 0) start = 1;
    if (highest < start) highest = start;
    BioFile f;
    BIO_Init(&f);
    if (BIO_LOpenMode(&f, path, 'O', 'B', BIO_PRIVATE) != 0) return SQC_E_OPEN;
    uint8_t b[SQC_SIZE];
    MEM_PutFW(b, static_cast<int32_t>(start - 1));
    MEM_PutFW(b + 4, static_cast<int32_t>(start));
    MEM_PutFW(b + 8, static_cast<int32_t>(highest));
    int rc = BIO_LWrite(&f, b, SQC_SIZE) == 0 ? 0 : SQC_E_WRITE;
    if (BIO_LClose(&f) != 0 && rc == 0) rc = SQC_E_WRITE;
    return rc;
}

int SQC_Next(const char *path, long *value) {
    if (value) *value = 0;
    if (path == nullptr) return SQC_E_OPEN;
    BioFile f;
    BIO_Init(&f);
    if (BIO_LOpen(&f, path, 'U', 'B') != 0) return SQC_E_OPEN;
    if (BIO_LSetPos(&f, 0, 'B') != 0 || BIO_LLock(&f, 4) != 0) {
        BIO_LClose(&f);
        return SQC_E_LOCK;
    }
    auto unlockClose = [&f]() {
        BIO_LSetPos(&f, 0, 'B');
        BIO_LUnlock(&f, 4);
        BIO_LClose(&f);
    };
    uint8_t b[SQC_SIZE + 1];
    if (BIO_LRead(&f, b, SQC_SIZE) != SQC_SIZE) {
        unlockClose();
        return SQC_E_LOCK;
    }
    int32_t last = MEM_GetFW(b), start = MEM_GetFW(b + 4), highest = MEM_GetFW(b + 8);
    int32_t next = last >= highest ? start : last + 1;
    MEM_PutFW(b, next);
    int rc = 0;
    if (BIO_LSetPos(&f, 0, 'B') != 0 || BIO_LWrite(&f, b, SQC_SIZE) != 0) rc = SQC_E_WRITE;
    unlockClose();
    if (rc == 0 && value) *value = next;
    return rc;
}

int SQC_LastValue(const char *path, long *value) {
    if (value) *value = 0;
    if (path == nullptr) return SQC_E_OPEN;
    BioFile f;
    BIO_Init(&f);
    if (BIO_LOpen(&f, path, 'I', 'B') != 0) return SQC_E_OPEN;
    uint8_t b[SQC_SIZE + 1];
    int n = BIO_LRead(&f, b, SQC_SIZE);
    BIO_LClose(&f);
    if (n != SQC_SIZE) return SQC_E_LOCK;
    if (value) *value = MEM_GetFW(b);
    return 0;
}
