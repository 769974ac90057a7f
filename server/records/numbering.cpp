// Automatic numbering over counter entries of a data file; the formats are drawn in numbering.h.
#include "server/records/numbering.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

// Two halfwords and the key text: 2 + 2 + 10.
constexpr int KEY_BYTES = 14;

// Every entry operation builds its key here first, and the null check on pool also covers their
// later use of pool->name. The key is zero-filled to the file's key length, but never shorter than
// KEY_BYTES, so the fixed layout fits even if the file reports a smaller length.
int buildKey(DataDictPool *pool, int counterFile, DataDictFile *file, int number, const char *key,
             std::vector<uint8_t> *out) {
    if (pool == nullptr || key == nullptr) return REC_E_ARGUMENT;
    int keyLength = 0;
    int rc = DBM_FileInfo(pool->name, counterFile, nullptr, nullptr, &keyLength, nullptr);
    if (rc < 0) return rc;
    out->assign(keyLength > KEY_BYTES ? static_cast<size_t>(keyLength) : KEY_BYTES, 0);
    MEM_PutHW(out->data(), file ? file->number : 0);
    MEM_PutHW(out->data() + 2, number);
    size_t n = std::strlen(key);
    // Longer text is cut, so two keys that agree in their first ten characters address the same
    // entry. Text of exactly ten characters has no terminator in the layout.
    std::memcpy(out->data() + 4, key, n < NUMB_KEY_TEXT ? n : NUMB_KEY_TEXT);
    return 0;
}

// Writes the whole entry anew: a null counter, year or pattern is stored as 0 or empty and does
// not keep the old content. A caller that changes one part must pass the others as read.
int store(DataDictPool *pool, int counterFile, DataDictFile *file, int number, const char *key,
          const uint8_t *pattern, int patternLength, const int32_t *counter, const int16_t *year,
          bool fresh) {
    std::vector<uint8_t> k;
    int rc = buildKey(pool, counterFile, file, number, key, &k);
    if (rc < 0) return rc;
    if (pattern == nullptr || patternLength < 0) patternLength = 0;
    // 194 pattern bytes plus the 6 bytes of counter and year fill the 200 bytes of data exactly.
    if (patternLength > NUMB_PATTERN_MAX) patternLength = NUMB_PATTERN_MAX;
    uint8_t data[NUMB_DATA_MAX];
    MEM_PutFW(data, counter ? *counter : 0);
    MEM_PutHW(data + 4, year ? *year : 0);
    if (patternLength > 0) std::memcpy(data + 6, pattern, static_cast<size_t>(patternLength));
    DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
    // The pattern length is not stored separately; NUMB_Get derives it from the data length. A
    // pattern of 7 bytes makes 13 bytes of data.
    DbmDatum dd{static_cast<uint32_t>(6 + patternLength), data};
    return fresh ? DBM_Insert(pool->name, counterFile, &kd, &dd)
                 : DBM_Update(pool->name, counterFile, &kd, &dd);
}

// Appends text after leading zeros up to width.
void padded(std::string *out, const char *text, int width) {
    for (int n = static_cast<int>(std::strlen(text)); n < width; ++n)
        out->push_back('0');
    out->append(text);
}

} // namespace

// Counter, year and pattern length are cleared before the read, so they are 0 when the entry is
// not found. The pattern buffer itself is left untouched then, and only its length says that it
// holds nothing.
int NUMB_Get(DataDictPool *pool, int counterFile, DataDictFile *file, int number, const char *key,
             uint8_t *pattern, int *patternLength, int32_t *counter, int16_t *year) {
    if (patternLength) *patternLength = 0;
    if (counter) *counter = 0;
    if (year) *year = 0;
    std::vector<uint8_t> k;
    int rc = buildKey(pool, counterFile, file, number, key, &k);
    if (rc < 0) return rc;
    uint8_t data[NUMB_DATA_MAX + 1];
    DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
    DbmDatum dd{NUMB_DATA_MAX, data};
    rc = DBM_Read(pool->name, counterFile, &kd, &dd, nullptr);
    if (rc < 0) return rc;
    // Results 0 and 2 both count as found; other positive results are reported as 1. The length is
    // then capped, so decoding stays within data whatever dd.length says.
    if (rc != 0 && rc != 2) return 1;
    uint32_t n = dd.length < NUMB_DATA_MAX ? dd.length : NUMB_DATA_MAX;
    if (counter && n >= 4) *counter = MEM_GetFW(data);
    if (year && n >= 6) *year = static_cast<int16_t>(MEM_GetHW(data + 4));
    if (n > 6) {
        int p = static_cast<int>(n - 6);
        if (p > NUMB_PATTERN_MAX) p = NUMB_PATTERN_MAX;
        if (pattern) std::memcpy(pattern, data + 6, static_cast<size_t>(p));
        if (patternLength) *patternLength = p;
    }
    return 0;
}

int NUMB_Set(DataDictPool *pool, int counterFile, DataDictFile *file, int number, const char *key,
             const uint8_t *pattern, int patternLength, const int32_t *counter,
             const int16_t *year) {
    return store(pool, counterFile, file, number, key, pattern, patternLength, counter, year,
                 false);
}

int NUMB_Insert(DataDictPool *pool, int counterFile, DataDictFile *file, int number,
                const char *key, const uint8_t *pattern, int patternLength, const int32_t *counter,
                const int16_t *year) {
    return store(pool, counterFile, file, number, key, pattern, patternLength, counter, year, true);
}

int NUMB_Delete(DataDictPool *pool, int counterFile, DataDictFile *file, int number,
                const char *key) {
    std::vector<uint8_t> k;
    int rc = buildKey(pool, counterFile, file, number, key, &k);
    if (rc < 0) return rc;
    DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
    return DBM_Delete(pool->name, counterFile, &kd);
}

// Changes only the caller's counter and year; keeping them is up to the caller, as NUMB_Field does
// with NUMB_Set. A null pattern gives an empty number, but the year is still brought forward.
int NUMB_Build(const uint8_t *pattern, int patternLength, char *out, int32_t *counter,
               int16_t *year) {
    if (out == nullptr || counter == nullptr) return REC_E_ARGUMENT;
    const int current = std::atoi(DAT_Sysdate("YYYY"));
    std::string number;
    char text[24];
    for (int i = 0; pattern && i < patternLength; ++i) {
        const uint8_t b = pattern[i];
        if (b > 31) {
            number.push_back(static_cast<char>(b));
            continue;
        }
        if (b < 1 || b > 3) continue;
        // The width byte is consumed here, so a width above 31 is not taken for a literal
        // character. A code at the very end of the pattern has no width byte and gets width 0.
        const int width = i + 1 < patternLength ? pattern[++i] : 0;
        // With 2018 stored and 2019 current, the first yearly item gives 1 and sets the year, so a
        // second one in the same pattern gives 2. Without a year pointer the counter never starts
        // over.
        if (b == 2 && year && *year < current) {
            *counter = 1;
            *year = static_cast<int16_t>(current); // later occurrences count on from 1
        } else if (b == 1 || b == 2) {
            ++*counter;
        }
        if (b == 1 || b == 2) {
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(*counter));
            padded(&number, text, width);
        } else {
            std::snprintf(text, sizeof text, "%04d", current);
            // For 2019, width 2 starts at the third digit and gives "19"; width 0 points at the
            // terminator and adds nothing.
            if (width < 4)
                number.append(text + 4 - width);
            else
                padded(&number, text, width);
        }
    }
    // Must stay after the loop: moved forward earlier, the year would no longer look old and the
    // yearly counter would not restart. It also updates entries whose pattern has no yearly item.
    if (year && *year < current) *year = static_cast<int16_t>(current);
    // A single width byte can ask for up to 255 digits, so the built text may exceed the output;
    // it is cut to 199 characters and the terminator.
    std::snprintf(out, NUMB_NUMBER_MAX, "%s", number.c_str());
    return 0;
}

int NUMB_Field(DataDictPool *pool, DataDictFile *file, DataDictNumbering *numbering, Record *rec,
               FieldDesc *fld, FieldDesc *sub, char mode) {
    if (numbering == nullptr || rec == nullptr || fld == nullptr) return REC_E_ARGUMENT;
    const bool withSub = sub != nullptr && sub->tag[0] != 0;
    const FieldDesc &value = withSub ? *sub : *fld;
    // A value longer than a key text cannot name an entry, so the field stays as it is and this is
    // no error. The test also keeps the copy within key.
    if (value.length > NUMB_KEY_TEXT || value.data == nullptr) return 0;
    char key[NUMB_KEY_TEXT + 1];
    std::memcpy(key, value.data, value.length);
    key[value.length] = 0;
    uint8_t pattern[NUMB_PATTERN_MAX];
    int patternLength = 0;
    int32_t counter = 0;
    int16_t year = 0;
    int rc = NUMB_Get(pool, numbering->counter_file, file, numbering->counter, key, pattern,
                      &patternLength, &counter, &year);
    // Not found means the value is ordinary data, not a counter name, and it is left in place.
    if (rc != 0) return rc < 0 ? rc : 0;
    char number[NUMB_NUMBER_MAX];
    NUMB_Build(pattern, patternLength, number, &counter, &year);
    // The counter is stored before the record is changed, so a failing update leaves a gap in the
    // sequence and the number is not given out again. In mode 'C' the stored counter stands still,
    // and the next call builds from the same state.
    if (mode != 'C') {
        rc = NUMB_Set(pool, numbering->counter_file, file, numbering->counter, key, pattern,
                      patternLength, &counter, &year);
        if (rc < 0) return rc;
    }
    FieldDesc f, s;
    // The copies are pointed at the local number buffer, so the caller's descriptors keep their
    // own data. With a subfield only its value is replaced.
    FLD_Copy(&f, fld);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(number);
    if (withSub) {
        FLD_Copy(&s, sub);
        s.data = bytes;
        s.length = static_cast<uint16_t>(std::strlen(number));
        rc = REC_UpdateField(rec, &f, &s);
    } else {
        f.data = bytes;
        f.length = static_cast<uint16_t>(std::strlen(number));
        rc = REC_UpdateField(rec, &f, nullptr);
    }
    return rc < 0 ? rc : 0;
}

// Each definition starts its own walk with fresh descriptors. An error stops everything at once,
// while values numbered before it keep their numbers and their counters stay advanced.
int NUMB_Record(DataDictPool *pool, DataDictFile *file, Record *rec, char mode) {
    if (file == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    for (DataDictNumbering *n = file->autonums; n; n = n->next) {
        FieldDesc fld, sub;
        FLD_Init(&fld);
        FLD_Init(&sub);
        while (REC_GetSource(rec, &fld, &sub, &n->field) == 0) {
            // fld and sub carry the position from one REC_GetSource call to the next, so
            // NUMB_Field is handed copies.
            FieldDesc f, s;
            FLD_Copy(&f, &fld);
            FLD_Copy(&s, &sub);
            int rc =
                NUMB_Field(pool, file, n, rec, &f, n->field.subfield_entry ? &s : nullptr, mode);
            if (rc < 0) return rc;
        }
    }
    return 0;
}
