// User parameters per pool: entries of the pool's user parameter file.
#include "server/dictionary/usp.h"

#include <cstdint>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/storage/dbm.h"

namespace {

// Where the entries of the current pool live: pool name and file number.
struct Place {
    // Borrowed from the pool's name, not copied, so a Place is only good while that pool stays in
    // place.
    const char *pool = nullptr;
    int file = 0;
};

// 0 with the place, 1 without a current pool, 2 without a user parameter file.
int locate(Place *place) {
    ApplDictPool *ap = COMM.current_pool;
    if (ap == nullptr || ap->dd_pool == nullptr) return 1;
    DataDictPool *dp = ap->dd_pool;
    // A file number alone is not enough: the pool's dictionary must also define that file,
    // otherwise the answer is 2 as for number 0.
    if (dp->user_param_file == 0 || GEN_DDFile(dp->files, dp->user_param_file) == nullptr) return 2;
    place->pool = dp->name;
    place->file = dp->user_param_file;
    return 0;
}

// The key: the name cut at 10 and blank-padded. False for an empty name.
bool makeKey(const char *user, uint8_t *key) {
    if (user == nullptr || user[0] == '\0') return false;
    // The blanks go in first, so "DESK" becomes DESK and six blanks, without a terminator. Names
    // that agree in their first 10 characters share one entry.
    std::memset(key, ' ', USP_KEY_LEN);
    size_t n = std::strlen(user);
    std::memcpy(key, user, n < USP_KEY_LEN ? n : USP_KEY_LEN);
    return true;
}

// Copies at most width characters of text (null: nothing) over dest.
void overlay(uint8_t *dest, const char *text, int width) {
    if (text == nullptr) return;
    // The terminator is not copied, and a text shorter than width leaves the rest of dest as the
    // caller filled it.
    size_t n = strnlen(text, static_cast<size_t>(width));
    std::memcpy(dest, text, n);
}

// Copies a stored part into a terminated output, cut at what the entry holds.
void takePart(char *out, const uint8_t *data, uint32_t length, uint32_t offset, uint32_t width) {
    if (out == nullptr) return;
    uint32_t n = 0;
    // An entry that ends before offset gives an empty string, one that ends inside the part gives
    // what is there. With offset 4 and width 10, a length of 9 yields 5 characters. out needs
    // width + 1 bytes.
    if (length > offset) n = length - offset < width ? length - offset : width;
    std::memcpy(out, data + offset, n);
    out[n] = '\0';
}

// Reads the entry: 0 found, 1 empty name / no pool / no entry, 2 no file, negative error.
int readEntry(const char *user, uint8_t *data, uint32_t *length, Place *place) {
    int rc = locate(place);
    if (rc != 0) return rc;
    uint8_t key[USP_KEY_LEN];
    if (!makeKey(user, key)) return 1;
    uint8_t buffer[USP_DATA_LEN + 64];
    DbmDatum k{USP_KEY_LEN, key};
    DbmDatum d{sizeof buffer, buffer};
    DbmContinuation cont{0, 0, 0};
    rc = DBM_Read(place->pool, place->file, &k, &d, &cont);
    if (rc < 0) return rc;
    // DBM_MORE still counts as found. The other non-negative results become 1, so callers see them
    // as no entry.
    if (rc != DBM_OK && rc != DBM_MORE) return 1;
    *length = d.length < USP_DATA_LEN ? d.length : USP_DATA_LEN;
    std::memcpy(data, buffer, *length);
    return 0;
}

// A negative position turns into a huge size_t in the comparison and so gives 0, like one past the
// end.
int digitAt(const char *flags, int position) {
    if (static_cast<size_t>(position) >= std::strlen(flags)) return 0;
    char c = flags[position];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

} // namespace

int USP_Get(const char *user, char *sublibrary, char *moduleFlags, char *batchFlags) {
    // The outputs are emptied before the first return, so they are valid strings even when the
    // result is not 0.
    if (sublibrary != nullptr) sublibrary[0] = '\0';
    if (moduleFlags != nullptr) moduleFlags[0] = '\0';
    if (batchFlags != nullptr) batchFlags[0] = '\0';
    if (user == nullptr || user[0] == '\0') return 1;
    uint8_t data[USP_DATA_LEN];
    uint32_t length = 0;
    Place place;
    int rc = readEntry(user, data, &length, &place);
    if (rc != 0) return rc;
    takePart(sublibrary, data, length, 0, USP_SUBLIB_LEN);
    if (sublibrary != nullptr) {
        // USP_Put pads the sublibrary with blanks; they are taken off again here, and an all-blank
        // one comes back empty.
        for (size_t n = std::strlen(sublibrary); n > 0 && sublibrary[n - 1] == ' '; --n)
            sublibrary[n - 1] = '\0';
    }
    takePart(moduleFlags, data, length, USP_SUBLIB_LEN, USP_MODULE_LEN);
    takePart(batchFlags, data, length, USP_SUBLIB_LEN + USP_MODULE_LEN, USP_BATCH_LEN);
    return 0;
}

int USP_Put(const char *user, const char *sublibrary, const char *moduleFlags,
            const char *batchFlags) {
    if (user == nullptr || user[0] == '\0') return 1;
    Place place;
    int rc = locate(&place);
    if (rc != 0) return rc;
    uint8_t old[USP_DATA_LEN];
    uint32_t oldLength = 0;
    bool exists = readEntry(user, old, &oldLength, &place) == 0;

    uint8_t data[USP_DATA_LEN];
    // The entry is built anew and nothing of the old one is merged in: a null argument resets its
    // part to blanks or zeros. Module flags "101" are stored as 101 followed by zeros.
    std::memset(data, ' ', USP_SUBLIB_LEN);
    std::memset(data + USP_SUBLIB_LEN, '0', USP_MODULE_LEN + USP_BATCH_LEN);
    overlay(data, sublibrary, USP_SUBLIB_LEN);
    overlay(data + USP_SUBLIB_LEN, moduleFlags, USP_MODULE_LEN);
    overlay(data + USP_SUBLIB_LEN + USP_MODULE_LEN, batchFlags, USP_BATCH_LEN);

    uint8_t key[USP_KEY_LEN];
    makeKey(user, key);
    DbmDatum k{USP_KEY_LEN, key};
    DbmDatum d{USP_DATA_LEN, data};
    return exists ? DBM_Update(place.pool, place.file, &k, &d)
                  : DBM_Insert(place.pool, place.file, &k, &d);
}

int USP_Del(const char *user) {
    if (user == nullptr || user[0] == '\0') return 1;
    Place place;
    int rc = locate(&place);
    if (rc != 0) return rc;
    uint8_t key[USP_KEY_LEN];
    makeKey(user, key);
    DbmDatum k{USP_KEY_LEN, key};
    rc = DBM_Delete(place.pool, place.file, &k);
    // Deleting an entry that does not exist counts as success.
    return rc == DBM_NOTFOUND ? 0 : rc;
}

int USP_Check(const char *user, int modulePos, int batchPos) {
    // A position past the end is refused before the entry is read, so it gives 0 even for a user
    // without one. A negative position means that this flag is not asked for.
    if (modulePos >= USP_MODULE_LEN || batchPos >= USP_BATCH_LEN) return 0;
    char module[USP_MODULE_LEN + 1];
    char batch[USP_BATCH_LEN + 1];
    if (USP_Get(user, nullptr, module, batch) != 0) return -1;
    int answer = 0;
    if (modulePos >= 0) {
        // The module flag gates the batch flag: module 0 gives 0 whatever the batch flag says,
        // while module 2 with batch 1 gives 1, the batch digit.
        answer = digitAt(module, modulePos);
        if (answer == 0) return 0;
    }
    if (batchPos >= 0) answer = digitAt(batch, batchPos);
    return answer;
}

void USP_Set(char *flags, int position, int on) {
    if (flags == nullptr || position < 0) return;
    // Only existing characters are changed; the string never grows, so it must already have its
    // full length, as after USP_Init.
    if (static_cast<size_t>(position) >= std::strlen(flags)) return;
    flags[position] = on != 0 ? '1' : '0';
}

void USP_Init(char *flags, int count, int on) {
    if (flags == nullptr) return;
    if (count < 0) count = 0;
    // flags needs room for count + 1 characters.
    std::memset(flags, on != 0 ? '1' : '0', static_cast<size_t>(count));
    flags[count] = '\0';
}

void USP_Default(const char *moduleFlags, char *batchFlags) {
    if (batchFlags == nullptr) return;
    // Only the digit 1 switches a default on; a module flag of 2 does not.
    auto set = [moduleFlags](int position) {
        return moduleFlags != nullptr && digitAt(moduleFlags, position) == 1;
    };
    // The administration flag turns on the whole string; the steps below only add ones, so their
    // order does not matter.
    USP_Init(batchFlags, USP_BATCH_LEN, set(USP_MOD_ADMIN) ? 1 : 0);
    if (set(USP_MOD_CATALOGUE)) {
        batchFlags[7] = batchFlags[8] = '1';
    }
    if (set(USP_MOD_CIRCULATION)) {
        for (int p = 10; p <= 13; ++p)
            batchFlags[p] = '1';
    }
    if (set(USP_MOD_ACQUISITION)) {
        for (int p = 20; p <= 24; ++p)
            batchFlags[p] = '1';
    }
}
