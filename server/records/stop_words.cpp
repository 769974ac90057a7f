// Stop-word lists: key building and lookup over the storage access operations.
#include "server/records/stop_words.h"

#include <cstring>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

// Key and data lengths of the stop-word file; data length capped at STP_MAX_DATA.
int fileLengths(const char *pool, int file, int *keyLength, int *dataLength) {
    int rc = DBM_FileInfo(pool, file, nullptr, nullptr, keyLength, dataLength);
    if (rc < 0) return rc;
    if (*dataLength > STP_MAX_DATA || *dataLength <= 0) *dataLength = STP_MAX_DATA;
    return 0;
}

// Blank-filled key: variant as an unsigned half word, then the term cut to fit.
std::vector<uint8_t> buildKey(int keyLength, int variant, uint32_t termLength, const char *term) {
    size_t n = keyLength > 2 ? static_cast<size_t>(keyLength) : 2;
    std::vector<uint8_t> key(n, ' ');
    MEM_PutHW(key.data(), variant);
    size_t room = n - 2;
    size_t copy = termLength < room ? termLength : room;
    if (copy > 0) std::memcpy(key.data() + 2, term, copy);
    return key;
}

} // namespace

int STP_Check(const char *pool, int file, int variant, uint32_t termLength, const char *term,
              DataBuffer *answer) {
    if (answer != nullptr) answer->length = 0;
    int keyLength = 0;
    int dataLength = 0;
    int rc = fileLengths(pool, file, &keyLength, &dataLength);
    if (rc < 0) return rc;
    // Checked for every word of every value indexed: a key of the usual length is built on
    // the stack.
    uint8_t onStack[DBM_MAX_KEY];
    std::vector<uint8_t> longer;
    const size_t keySize = keyLength > 2 ? static_cast<size_t>(keyLength) : 2;
    uint8_t *key = onStack;
    if (keySize > sizeof onStack) {
        longer = buildKey(keyLength, variant, termLength, term);
        key = longer.data();
    } else {
        std::memset(key, ' ', keySize);
        MEM_PutHW(key, variant);
        const size_t copy = termLength < keySize - 2 ? termLength : keySize - 2;
        if (copy > 0) std::memcpy(key + 2, term, copy);
    }
    uint8_t data[STP_MAX_DATA];
    DbmDatum k{static_cast<uint32_t>(keySize), key};
    DbmDatum d{static_cast<uint32_t>(dataLength), data};
    rc = DBM_Read(pool, file, &k, &d, nullptr);
    if (rc < 0) return rc;
    if (rc == 1 || rc == 3) return STP_NOT_LISTED;
    if (d.length == 0 || (d.length == 1 && data[0] == ' ')) return STP_STOP_WORD;
    if (answer != nullptr) {
        uint32_t copy = d.length < answer->size ? d.length : answer->size;
        if (copy > 0 && answer->data != nullptr) std::memcpy(answer->data, data, copy);
        answer->length = answer->data != nullptr ? copy : 0;
    }
    return STP_REPLACED;
}

int STP_Load(const char *pool, int file, int variant, const char *term, uint32_t dataLength,
             const char *data) {
    int keyLength = 0;
    int fileData = 0;
    int rc = fileLengths(pool, file, &keyLength, &fileData);
    if (rc < 0) return rc;
    uint32_t termLength = term != nullptr ? static_cast<uint32_t>(std::strlen(term)) : 0;
    std::vector<uint8_t> key = buildKey(keyLength, variant, termLength, term);
    if (data == nullptr) dataLength = 0;
    if (dataLength > static_cast<uint32_t>(fileData)) dataLength = static_cast<uint32_t>(fileData);
    // A key without data reads as absent, so an empty stop-word entry is stored as one blank,
    // which reads the same.
    if (dataLength == 0) {
        data = " ";
        dataLength = 1;
    }
    std::vector<uint8_t> bytes(data, data + dataLength);
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    DbmDatum d{dataLength, bytes.data()};
    return DBM_Load(pool, file, &k, &d);
}
