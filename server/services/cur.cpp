// Currencies and exchange ratios: records, ratio choice by date, exact conversions.
#include "server/services/cur.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "server/services/acq.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"

namespace {

using Int = __int128;

// Restores the current file of COMM when it goes.
struct KeepFile {
    // The pointer is taken when the object is built, so a KeepFile has to be declared before the
    // first call that selects another file.
    ApplDictFile *saved = COMM.current_file;
    ~KeepFile() { COMM.current_file = saved; }
};

std::string field(Record *rec, const char *ref, int max) {
    return RCS_Text(rec, ref, max, RCS_KEEP);
}

// Repeated fields go one per pass: a fresh descriptor looks the tag up again after each deletion,
// until the lookup or the deletion gives something other than 0. The pass limit bounds the loop.
void removeTag(Record *rec, const char *tag) {
    for (int guard = 0; guard < 1000; ++guard) {
        FieldDesc f;
        FLD_Init(&f);
        std::strncpy(f.tag, tag, 3);
        if (REC_GetField(rec, &f, nullptr) != 0) return;
        if (REC_DeleteField(rec, &f, nullptr) != 0) return;
    }
}

// This helper and ddFile read COMM at the moment of the call, so a store or delete that uses them
// works on the file selected last. Each gives null when nothing is current.
DataDictPool *ddPool() {
    return COMM.current_pool ? COMM.current_pool->dd_pool : nullptr;
}
DataDictFile *ddFile() {
    return COMM.current_file ? COMM.current_file->dd_file : nullptr;
}

// The currency of the code: its record number (0 when none). 0, -152 or a search error.
int currencyId(const char *code, int32_t *id) {
    *id = 0;
    // The currency file stays current afterwards; CUR_New and CUR_Update store into it without
    // selecting it again.
    int rc = ACQU_SelectFile("CURRS");
    if (rc != 0) return rc;
    return ACQU_FindId(code, id);
}

// The ratio valid on date among the ratios of the code: *id 0 when none. Leaves the ratio
// file current. 0, -152 or an error of the search or of a read.
int validRatio(const char *code, const char *date, int32_t *id) {
    *id = 0;
    int rc = ACQU_SelectFile("RATIO");
    if (rc != 0) return rc;
    IdList hits{};
    rc = ACQU_FindCode(code, &hits);
    long best = -1;
    // For the date 20240215, ratios of 20240101 and 20240301 give 45 and -15 days, so the first is
    // chosen. The order of the hits matters just between equal days, where the strict comparison
    // keeps the earlier hit.
    for (uint32_t i = 0; rc == 0 && i < hits.count; ++i) {
        OwnedRecord ratio;
        int read = ACQU_ReadRecord(hits.ids[i], &ratio.rec);
        if (read < 0) {
            // Leaving by break rather than by return lets LST_Free release the hit list on this
            // path too.
            rc = read;
            break;
        }
        if (read != 0) continue;
        std::string day = field(&ratio.rec, "110", 8);
        long days = 0;
        // A day that DAT_Diff rejects drops out here, so it can neither win nor end the search.
        if (DAT_Diff(6, 6, day.c_str(), date != nullptr ? date : "", &days) < 0) continue;
        if (days < 0) continue; // dated after the wanted day
        if (best < 0 || days < best) {
            best = days;
            *id = hits.ids[i];
        }
    }
    LST_Free(&hits);
    return rc;
}

// The ratio of exactly the day: *id 0 when none; the stored record into stored when given.
// Leaves the ratio file current.
int dayRatio(const char *code, const std::string &day, int32_t *id, Record *stored) {
    *id = 0;
    int rc = ACQU_SelectFile("RATIO");
    if (rc != 0) return rc;
    IdList hits{};
    rc = ACQU_FindCode(code, &hits);
    for (uint32_t i = 0; rc == 0 && i < hits.count; ++i) {
        OwnedRecord ratio;
        int read = ACQU_ReadRecord(hits.ids[i], &ratio.rec);
        if (read < 0) {
            rc = read;
            break;
        }
        // Days are compared as text, not as dates. A positive read result passes over this hit and
        // lets the search go on.
        if (read != 0 || field(&ratio.rec, "110", 8) != day) continue;
        *id = hits.ids[i];
        if (stored != nullptr) {
            // A buffer the target already holds is released first, since the assignment below
            // overwrites its pointer.
            if (stored->buffer != nullptr) REC_Free(stored);
            *stored = ratio.rec; // the storage moves over
            // Emptying the local record leaves stored as the one holder of the buffer; otherwise
            // two records would point to the same storage when ratio goes out of scope.
            ratio.rec = Record{};
        }
        break;
    }
    LST_Free(&hits);
    return rc;
}

// ---- Exact decimals ----

struct Decimal {
    // The value is mantissa / 10^scale: 1,95583 is held as 195583 with scale 5, so no binary
    // rounding enters.
    Int mantissa = 0;
    int scale = 0; // digits after the decimal sign
};

// A decimal number of the first max characters: blanks, a sign, digits, one comma or point,
// digits; it ends at any other character. No digits read as 0.
Decimal parseDecimal(const char *text, size_t max) {
    Decimal d;
    if (text == nullptr) return d;
    // The callers' limits of 10, 14 and 15 characters keep the mantissa far inside 128 bits, which
    // is why the digit loop has no overflow test. A larger limit would need one.
    size_t n = strnlen(text, max), i = 0;
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    bool fraction = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            d.mantissa = d.mantissa * 10 + (c - '0');
            if (fraction) ++d.scale;
        } else if ((c == ',' || c == '.') && !fraction) {
            fraction = true;
        } else {
            // A second comma or point lands here as well: 1.234,56 reads as 1,234 because the
            // point has already been taken as the decimal sign.
            break;
        }
    }
    if (negative) d.mantissa = -d.mantissa;
    return d;
}

// Reports overflow instead of wrapping. The target may also be an operand, as in pow10, because
// both operands are passed by value.
bool mul(Int a, Int b, Int *out) {
    return !__builtin_mul_overflow(a, b, out);
}

bool pow10(int n, Int *out) {
    Int v = 1;
    for (int i = 0; i < n; ++i)
        if (!mul(v, 10, &v)) return false;
    *out = v;
    return true;
}

// amount / units * ratio in hundredths, rounded half away from zero; false on overflow.
bool convert(const Decimal &amount, Decimal units, const Decimal &ratio, Int *cents) {
    // An absent or zero units field would otherwise make the divisor 0.
    if (units.mantissa == 0) units = Decimal{1, 0};
    // Both sides are kept as whole numbers: the units' scale and the factor 100 go into num, the
    // scales of amount and ratio into den. For 12,50 at 1,95583 with 1 unit, num is 1250 * 195583
    // * 100 = 24447875000 and den is 10000000.
    Int num, den, p;
    if (!mul(amount.mantissa, ratio.mantissa, &num) || !pow10(units.scale, &p) ||
        !mul(num, p, &num) || !mul(num, 100, &num))
        return false;
    if (!pow10(amount.scale + ratio.scale, &p) || !mul(units.mantissa, p, &den)) return false;
    // The sign is taken off before dividing so that quotient and remainder are not negative and a
    // half moves away from zero on both sides: -0,125 becomes -0,13.
    bool negative = (num < 0) != (den < 0);
    if (num < 0) num = -num;
    if (den < 0) den = -den;
    Int q = num / den, r = num % den;
    // This is 2 * r >= den without the doubling, which could overflow. With num 24447875000 and
    // den 10000000, q is 2444 and r is 7875000; den - r is 2125000, so q becomes 2445, that is
    // 24,45.
    if (r >= den - r) ++q;
    *cents = negative ? -q : q;
    return true;
}

// Hundredths as text with a decimal comma, right-aligned in at least 10 characters.
std::string centsText(Int cents) {
    bool negative = cents < 0;
    if (negative) cents = -cents;
    std::string digits;
    Int whole = cents / 100;
    // Running at least once gives amounts below 1 their leading zero: 5 hundredths become 0,05,
    // then padded with six blanks to 10 characters.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole > 0);
    int frac = static_cast<int>(cents % 100);
    std::string text = (negative ? "-" : "") + digits + "," + static_cast<char>('0' + frac / 10) +
                       static_cast<char>('0' + frac % 10);
    // Longer texts are not cut, so CUR_CalcS compares the size with its capacity itself.
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return text;
}

// The converted amount in hundredths. The current file is restored by the caller.
int calc(const Decimal &amount, Int *cents, const char *code, const char *date) {
    OwnedRecord cur;
    int rc = CUR_GetRatio(&cur.rec, code, date);
    if (rc != 0) return rc;
    // Field 111 comes from the ratio that CUR_GetRatio merged into the record, field 102 from the
    // currency itself.
    Decimal ratio = parseDecimal(field(&cur.rec, "111", 14).c_str(), 14);
    Decimal units = parseDecimal(field(&cur.rec, "102", 10).c_str(), 10);
    return convert(amount, units, ratio, cents) ? 0 : CUR_E_ROOM;
}

// Field 100 of the record, at most 3 characters.
std::string codeOf(Record *rec) {
    return rec != nullptr ? field(rec, "100", 3) : std::string();
}

// Builds the ratio record to store: 002 (new records only), 003, 110, 111, CUR $L, stamp.
int buildRatio(Record *given, int32_t currency, bool created, Record *out) {
    // The record is built afresh: just 110 and 111 are taken from the caller, so its other fields,
    // 100 included, do not reach the ratio file. The currency is tied in by its record number
    // instead.
    int rc = REC_Init(out, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    std::string today = DAT_Sysdate("YYYYMMDD");
    if (created && (rc = RCS_Put(out, "002", today.c_str())) < 0) return rc;
    if ((rc = RCS_Put(out, "003", today.c_str())) < 0) return rc;
    for (const char *tag : {"110", "111"}) {
        std::string v = field(given, tag, REC_MaxFldLen() > 0 ? int(REC_MaxFldLen()) : 7500);
        FieldDesc f;
        FLD_Init(&f);
        std::strncpy(f.tag, tag, 3);
        // The text alone would not tell an absent field from an empty one, so presence is asked
        // separately.
        if (REC_GetField(given, &f, nullptr) != 0) continue; // absent: not copied
        if ((rc = RCS_Put(out, tag, v.c_str())) < 0) return rc;
    }
    if ((rc = RCS_PutLong(out, "CUR$L", currency)) < 0) return rc;
    return CAT_Set(out);
}

// Stores a ratio: insert (mustExist false and none of the day) or replace.
int storeRatio(Record *rec, bool mustExist) {
    std::string code = codeOf(rec);
    if (code.empty()) return CUR_E_NO_CODE;
    int32_t currency = 0;
    int rc = currencyId(code.c_str(), &currency);
    if (rc != 0) return rc;
    if (currency == 0) return CUR_E_NOTFOUND;
    std::string day = field(rec, "110", 8);
    if (day.empty()) return CUR_E_NO_DATE;

    OwnedRecord old;
    int32_t oldId = 0;
    // This lookup leaves the ratio file current, which the insert and the update below depend on
    // through ddFile.
    rc = dayRatio(code.c_str(), day, &oldId, &old.rec);
    if (rc == 0 && oldId == 0 && mustExist) rc = CUR_E_NOTFOUND;
    OwnedRecord ratio;
    if (rc == 0) rc = buildRatio(rec, currency, oldId == 0, &ratio.rec);
    if (rc == 0) {
        if (oldId == 0) {
            ratio.rec.id = 0;
            rc = REC_Insert(ddPool(), ddFile(), &ratio.rec);
        } else {
            ratio.rec.id = static_cast<uint32_t>(oldId);
            // The record replaced is the one dayRatio found, whatever id the caller's record
            // carries; its stored content goes along as the old state.
            rc = REC_Update(ddPool(), ddFile(), &ratio.rec, &old.rec);
        }
    }
    // The currency file is made current again whether storing worked or not. The result is ignored
    // so that rc still tells how the store went.
    ACQU_SelectFile("CURRS");
    return rc;
}

// The checks shared by CUR_New and CUR_Update: code, file, search; *id the existing record.
int checkCurrency(Record *rec, int32_t *id) {
    // A null record yields an empty code, so both callers stop with CUR_E_NO_CODE before they
    // touch it.
    std::string code = codeOf(rec);
    if (code.empty()) return CUR_E_NO_CODE;
    return currencyId(code.c_str(), id);
}

// A record read through CUR_GetRatio carries the merged fields of a ratio. Taking them off keeps
// them out of the currency file when such a record is handed back for storing. The caller's own
// record is changed.
void stripForeign(Record *rec) {
    for (const char *tag : {"002", "003", "110", "111", "CAT", "CUR"})
        removeTag(rec, tag);
}

// The external currency code of a key of the COD index (prefix and padding taken off).
std::string keyCode(const DataDictIndex *index, const uint8_t *key, uint32_t length) {
    // With a prefix of 2 bytes and a key of 8 bytes holding USD and three blanks after it, p is 2
    // and n shrinks from 8 to 5, which leaves USD. The bound n > p keeps the trimming out of the
    // prefix.
    uint32_t p = index->prefix != nullptr ? static_cast<uint32_t>(std::strlen(index->prefix)) : 0;
    if (p > length) p = length;
    uint32_t n = length;
    while (n > p && (key[n - 1] == ' ' || key[n - 1] == '\0'))
        --n;
    std::string internal(reinterpret_cast<const char *>(key + p), n - p);
    // The description of field 100 is taken from the current file, so the currency file has to be
    // selected here.
    const DataDictTag *tag = ddFile() ? GEN_DDTag(ddFile()->tags, "100") : nullptr;
    if (tag == nullptr) return internal;
    DataBuffer in{static_cast<uint32_t>(internal.size()), static_cast<uint32_t>(internal.size()),
                  internal.data()};
    DataBuffer ext{};
    MEM_DataInit(&ext, 256);
    const DataDictTransl *transl = ddPool() ? ddPool()->to_external : nullptr;
    std::string code = internal;
    // Without a buffer, or when the translation fails, the internal form stays as the code.
    if (ext.size > 0 && FLD_IntToExt(tag, &ext, &in, transl) == 0)
        code.assign(ext.data, ext.length);
    MEM_DataFree(&ext);
    return code;
}

} // namespace

int CUR_Each(const char *date, CurVisit visit, void *context) {
    int rc = ACQU_SelectFile("CURRS");
    if (rc != 0) return rc;
    ApplDictIndex *index = GEN_ADIndex(COMM.current_file->indexes, "COD", 'F');
    if (index == nullptr || index->dd_index == nullptr || index->dd_index->list_file == nullptr)
        return 0;
    // Pool name and file number are taken once, because the ratio lookups inside the loop change
    // the current file.
    const char *pool = ddPool()->name;
    int file = index->dd_index->list_file->number;
    uint8_t key[DBM_MAX_KEY] = {};
    uint8_t data[2048];
    DbmCursor cursor{0, 0};
    DbmContinuation cont{0, 0, 0};
    DbmDatum k{DBM_MAX_KEY, key}, d{sizeof data, data};
    rc = DBM_Set(pool, file, &k, &cursor, &d, &cont);
    // DBM_MORE continues the walk as well, since just the key is used and the data is ignored.
    while (rc == DBM_OK || rc == DBM_MORE) {
        uint32_t keyLength = index->dd_index->list_file->index_len;
        if (keyLength == 0 || keyLength > DBM_MAX_KEY) keyLength = DBM_MAX_KEY;
        std::string code = keyCode(index->dd_index, key, keyLength);
        OwnedRecord cur;
        int got = CUR_GetRatio(&cur.rec, code.c_str(), date);
        // CUR_GetRatio also fails when no ratio is valid on the date; the second read then gives
        // the plain currency. If that fails too, the entry is passed over and the walk goes on.
        if (got != 0) got = CUR_Get(&cur.rec, code.c_str());
        ACQU_SelectFile("CURRS");
        if (got == 0 && (rc = visit(&cur.rec, context)) != 0) return rc;
        // Full capacities are set again for each step, while cursor carries the position in the
        // index on.
        k = DbmDatum{DBM_MAX_KEY, key};
        d = DbmDatum{sizeof data, data};
        cont = DbmContinuation{0, 0, 0};
        rc = DBM_Get(pool, file, &k, &cursor, &d, &cont);
    }
    return rc < 0 ? rc : 0;
}

int CUR_List(DataBuffer *list, int *count, const char *date) {
    if (list == nullptr || count == nullptr) return REC_E_ARGUMENT;
    *count = 0;
    MEM_DataClear(list);
    int rc = ACQU_SelectFile("CURRS");
    if (rc != 0) return rc;
    ApplDictIndex *index = GEN_ADIndex(COMM.current_file->indexes, "COD", 'F');
    // This exit comes before the form and the heading, so without the index the list stays empty.
    if (index == nullptr || index->dd_index == nullptr || index->dd_index->list_file == nullptr)
        return 0;
    ApplDictFormat *form = FRM_GetListForm(nullptr);
    if (form == nullptr) return CUR_E_NOFORM;
    int written = 0;
    if (form->head != 'N') {
        if ((rc = FRM_RecList(list, form, nullptr, &written, ' ')) < 0) return rc;
        *count += written;
    }
    // CurVisit is a plain function pointer, so the lambda captures nothing and gets its state
    // through this struct. The struct may live on the stack because CUR_Each calls visit only
    // while it runs.
    struct Lines {
        DataBuffer *list;
        ApplDictFormat *form;
        int *count;
    } lines{list, form, count};
    return CUR_Each(date, [](Record *cur, void *context) {
        Lines &l = *static_cast<Lines *>(context);
        int n = 0;
        // The key behind each line is the currency's: code, rate date, unit, name and rate.
        int r = FRM_RecList(l.list, l.form, cur, &n, 'Y');
        if (r < 0) return r;
        *l.count += n;
        return 0;
    }, &lines);
}

const char *CUR_Standard() {
    int set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    return PAR_GetString(set, "Acquisition", "Currency");
}

int CUR_Get(Record *rec, const char *code) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    int32_t id = 0;
    int rc = currencyId(code, &id);
    if (rc != 0) return rc;
    if (id == 0) return CUR_E_NOTFOUND;
    rc = ACQU_ReadRecord(id, rec);
    // Positive read results become CUR_E_NOTFOUND, so callers see 0 or a negative number.
    return rc == 0 ? 0 : rc < 0 ? rc : CUR_E_NOTFOUND;
}

int CUR_GetRatio(Record *rec, const char *code, const char *date) {
    // The currency is read first, so when just the ratio is missing, rec already holds the
    // currency's fields although the result is CUR_E_NOTFOUND.
    int rc = CUR_Get(rec, code);
    if (rc != 0) return rc;
    int32_t id = 0;
    rc = validRatio(code, date, &id);
    OwnedRecord ratio;
    if (rc == 0 && id == 0) rc = CUR_E_NOTFOUND;
    if (rc == 0) {
        rc = ACQU_ReadRecord(id, &ratio.rec);
        if (rc > 0) rc = CUR_E_NOTFOUND;
    }
    if (rc == 0) rc = REC_Include(rec, &ratio.rec);
    // validRatio has left the ratio file current; callers such as CUR_Each go on with the currency
    // file.
    ACQU_SelectFile("CURRS");
    return rc;
}

int CUR_New(Record *rec) {
    int32_t id = 0;
    int rc = checkCurrency(rec, &id);
    if (rc != 0) return rc;
    if (id != 0) return CUR_E_EXISTS;
    stripForeign(rec);
    rec->id = 0;
    return REC_Insert(ddPool(), ddFile(), rec);
}

int CUR_Update(Record *rec) {
    int32_t id = 0;
    int rc = checkCurrency(rec, &id);
    if (rc != 0) return rc;
    if (id == 0) return CUR_E_NOTFOUND;
    stripForeign(rec);
    // The number comes from the lookup by code and overwrites whatever id the caller left in rec.
    rec->id = static_cast<uint32_t>(id);
    return REC_Update(ddPool(), ddFile(), rec, nullptr);
}

int CUR_Delete(Record *rec) {
    std::string code = codeOf(rec);
    if (code.empty()) return CUR_E_NO_CODE;
    int32_t id = 0;
    int rc = currencyId(code.c_str(), &id);
    if (rc == CUR_E_NOFILE) return rc;
    OwnedRecord stored;
    // Search and read errors are reported as CUR_E_NOTFOUND too; just the missing file keeps its
    // own number.
    if (rc != 0 || id == 0 || ACQU_ReadRecord(id, &stored.rec) != 0) return CUR_E_NOTFOUND;

    rc = ACQU_SelectFile("RATIO");
    if (rc != 0) {
        ACQU_SelectFile("CURRS");
        return rc;
    }
    IdList hits{};
    rc = ACQU_FindCode(code.c_str(), &hits);
    bool hasRatios = hits.count > 0;
    LST_Free(&hits);
    // The currency file has to be current again before REC_Delete, because ddFile is evaluated
    // there and would otherwise name the ratio file.
    ACQU_SelectFile("CURRS");
    if (rc != 0) return rc;
    if (hasRatios) return CUR_E_HAS_RATIOS;
    return REC_Delete(ddPool(), ddFile(), &stored.rec);
}

int CUR_NewRatio(Record *rec) {
    return storeRatio(rec, false);
}

int CUR_UpdateRatio(Record *rec) {
    return storeRatio(rec, true);
}

int CUR_DeleteRatio(Record *rec) {
    std::string code = codeOf(rec);
    if (code.empty()) return CUR_E_NO_CODE;
    std::string day = field(rec, "110", 8);
    if (day.empty()) return CUR_E_NO_DATE;
    OwnedRecord stored;
    int32_t id = 0;
    int rc = dayRatio(code.c_str(), day, &id, &stored.rec);
    if (rc == 0 && id == 0) rc = CUR_E_NOTFOUND;
    // Works on the ratio file that dayRatio left current, and on the stored record rather than the
    // caller's.
    if (rc == 0) rc = REC_Delete(ddPool(), ddFile(), &stored.rec);
    if (rc != CUR_E_NOFILE) ACQU_SelectFile("CURRS");
    return rc;
}

int CUR_CalcD(double amount, double *result, const char *code, const char *date) {
    KeepFile keep;
    // The bound keeps amount * 100 within 1e17, which fits the 64-bit result of llround.
    // Infinities and NaN are turned away here because they have no such result.
    if (result == nullptr || !std::isfinite(amount) || std::fabs(amount) > 1e15) return CUR_E_ROOM;
    // The border between the wire's double and exact decimals: the nearest hundredth.
    Decimal a{static_cast<Int>(std::llround(amount * 100.0)), 2};
    Int cents = 0;
    int rc = calc(a, &cents, code, date);
    if (rc == 0) *result = static_cast<double>(cents) / 100.0;
    return rc;
}

int CUR_CalcS(const char *amount, char *result, size_t capacity, const char *code,
              const char *date) {
    KeepFile keep;
    if (result == nullptr) return CUR_E_ROOM;
    Int cents = 0;
    // A null amount is parsed as 0, yet the currency and a valid ratio are still needed for
    // success.
    int rc = calc(parseDecimal(amount, 15), &cents, code, date);
    if (rc != 0) return rc;
    std::string text = centsText(cents);
    // The extra 1 is the terminator, so capacity must be at least 11. Checking before the copy
    // leaves result untouched on failure.
    if (text.size() + 1 > capacity) return CUR_E_ROOM;
    std::memcpy(result, text.c_str(), text.size() + 1);
    return 0;
}
