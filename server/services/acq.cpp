// Acquisitions support: files by application name, code searches, parameter files.
#include "server/services/acq.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/services/utl.h"
#include "server/foundation/mem.h"
#include "server/records/query_parser.h"
#include "server/records/rec.h"
#include "server/records/retrieval.h"

// Looks up records by code in whichever file COMM holds as current, turns decimal text into exact
// integers and wraps the parameter-file reader. A lookup needs COMM.current_pool set and
// ACQU_SelectFile called first; a failed selection leaves the previous file current. ACQU_FindId
// works through ACQU_FindCode, and the number it yields can go to ACQU_ReadRecord. Amounts pass
// from text through ACQU_Decimal to ACQU_Cents, with ACQU_MulDiv doing the rounding, so no
// floating point enters.
int ACQU_SelectFile(const char *appName) {
    ApplDictFile *file = UTL_FindFile(appName);
    if (file == nullptr) return ACQU_E_NOFILE;
    COMM.current_file = file;
    return 0;
}

int ACQU_FindCode(const char *code, IdList *hits) {
    if (hits == nullptr) return RET_E_MEMORY;
    if (hits->ids == nullptr && LST_Alloc(hits, 0) != 0) return RET_E_MEMORY;
    // Emptied before the file check, so a call that ends in ACQU_E_NOFILE leaves no hits of an
    // earlier search in the list.
    LST_Clear(hits);
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return ACQU_E_NOFILE;
    // The query is built as one term, so that no character of the code can change it.
    QueryTerm term{};
    std::memcpy(term.code, "COD", 4);
    term.relation = NRM_EQ;
    term.value1.data = const_cast<char *>(code != nullptr ? code : "");
    term.value1.length = static_cast<uint32_t>(std::strlen(term.value1.data));
    QueryNode node{};
    node.op = 'R';
    node.kind = 'A';
    node.operand.term = &term;
    node.next = nullptr;
    return RET_Execute(COMM.current_pool, COMM.current_file, &node, hits, nullptr);
}

int ACQU_FindId(const char *code, int32_t *id) {
    *id = 0;
    IdList hits{};
    int rc = ACQU_FindCode(code, &hits);
    if (rc == 0 && hits.count > 0) *id = hits.ids[0];
    // hits starts without storage and ACQU_FindCode allocates it, so it is released here whether
    // the search succeeded or not.
    LST_Free(&hits);
    return rc < 0 ? rc : 0;
}

int ACQU_ReadRecord(int32_t id, Record *rec) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    if (rec->buffer != nullptr) REC_Free(rec);
    *rec = Record{};
    ApplDictFile *file = COMM.current_file;
    // A missing pool or file and a number of 0 or less all give 1, the same answer as for a record
    // that is not stored.
    if (COMM.current_pool == nullptr || file == nullptr || id <= 0) return 1;
    return REC_Read(COMM.current_pool->dd_pool, file->dd_file, static_cast<uint32_t>(id), rec,
                    REC_MaxRecLen(), REC_EXTERNAL);
}

bool ACQU_Decimal(const char *text, size_t max, int64_t *mantissa, int *scale) {
    *mantissa = 0;
    *scale = 0;
    if (text == nullptr) return true;
    size_t n = strnlen(text, max), i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    bool fraction = false;
    int digits = 0;
    int64_t m = 0;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            // Leading zeros count as digits too. Eighteen digits stay below INT64_MAX, so m cannot
            // overflow.
            if (++digits > 18) return false;
            m = m * 10 + (c - '0');
            if (fraction) ++*scale;
        } else if ((c == ',' || c == '.') && !fraction) {
            // A second comma or point ends the number: "-12,5 EUR" gives -125 with scale 1, while
            // "1.234,56" is read as 1.234.
            fraction = true;
        } else {
            break;
        }
    }
    *mantissa = negative ? -m : m;
    return true;
}

bool ACQU_MulDiv(int64_t value, int64_t mantissa, int shift, int64_t *out) {
    __int128 num = static_cast<__int128>(value) * mantissa, den = 1;
    for (int i = 0; i < shift; ++i)
        den *= 10;
    bool negative = num < 0;
    if (negative) num = -num;
    __int128 q = num / den, r = num % den;
    // Tests for half or more without doubling r. 2345 with mantissa 1 and shift 1 gives q 234, r 5
    // and so 235; the sign is already off, so -2345 gives -235.
    if (r >= den - r) ++q;
    if (q > INT64_MAX) return false;
    *out = static_cast<int64_t>(negative ? -q : q);
    return true;
}

int64_t ACQU_Cents(const char *text, size_t max) {
    int64_t m = 0, cents = 0;
    int scale = 0;
    if (!ACQU_Decimal(text, max, &m, &scale)) return 0;
    if (scale <= 2) {
        // "12,5" arrives as 125 with scale 1 and becomes 1250.
        for (int i = scale; i < 2; ++i) {
            if (m > INT64_MAX / 10 || m < INT64_MIN / 10) return 0;
            m *= 10;
        }
        return m;
    }
    return ACQU_MulDiv(m, 1, scale - 2, &cents) ? cents : 0;
}

int ACQU_ParmOpen(const char *key) {
    const char *path = UTL_LibConfig("Acquisition", key);
    return PAR_ReadFile(path != nullptr ? path : "", 0);
}

int ACQU_ParmClose(int handle) {
    if (handle > 0) PAR_FreeMem(handle);
    return handle;
}

int ACQU_GetParmList(int handle, const char *first, const char *second, ParamList *list) {
    if (list == nullptr) return -1;
    std::string section =
        std::string(first != nullptr ? first : "") + (second != nullptr ? second : "");
    list->section = section.c_str();
    int rc = PAR_GetList(handle, list);
    list->section = nullptr; // the joined name lives only during the call
    return rc;
}
