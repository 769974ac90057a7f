// Borrower and item look-ups and local records (ciu.h).
#include "server/requests/circulation/ciu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/services/sta.h"
#include "server/services/utl.h"
#include "server/foundation/numeric_conversion.h"
#include "server/foundation/mem.h"
#include "server/records/find_filter.h"
#include "server/records/record_prep.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/requests/util/fix.h"
#include "server/requests/util/prm.h"
#include "server/requests/util/rdr.h"

namespace {

// One search of an index: the record number of its only hit, -457 none, -458 several, or the
// search's error.
long findOne(const char *index, const char *value) {
    const char *name = index;
    // The caller's index name is first translated through the names of the current pool. A null or
    // empty translation leaves the given name in use.
    if (COMM.current_pool != nullptr) {
        const char *mapped = GEN_ADName(COMM.current_pool->names, index);
        if (mapped != nullptr && mapped[0] != 0) name = mapped;
    }
    // An index the file does not define finds nothing (the demo items have no call numbers).
    bool defined = false;
    for (ApplDictIndex *ix = COMM.current_file != nullptr ? COMM.current_file->indexes : nullptr;
         ix != nullptr && !defined; ix = ix->next)
        defined = ix->name != nullptr && std::strcmp(ix->name, name) == 0;
    if (!defined) return CIU_E_NOT_FOUND;
    // A value is one quoted term: a quote inside it could end the term and steer the query.
    if (std::strchr(value, '"') != nullptr) return CIU_E_NOT_FOUND;
    std::string query = std::string(name) + "=";
    // A record number goes into the query bare, as in IDN=123, while values for other indexes are
    // quoted, as in BAR="123".
    if (std::strcmp(name, "IDN") == 0) {
        query += value;
    } else {
        query += std::string("\"") + value + "\"";
    }
    ResultSet set{};
    int rc = SET_Prepare(&set);
    if (rc != 0) return rc;
    rc = FND_Execute(query.c_str(), &set);
    // A negative code from the search is kept as the result. Otherwise the hit count decides, so
    // callers can tell a record number (positive) from an error (negative) by its sign.
    long result = rc;
    if (rc >= 0) {
        if (set.ids.count == 0) {
            result = CIU_E_NOT_FOUND;
        } else if (set.ids.count > 1) {
            result = CIU_E_AMBIGUOUS;
        } else {
            result = set.ids.ids[0];
        }
    }
    // The id has been copied out by now, so the set can go. Every path after a successful
    // SET_Prepare comes through here.
    SET_Free(&set);
    return result;
}

int hookNewPerm(long borrower, long *local, const char *sublibrary, const char *status,
                const char *event) {
    return CIU_NewPerm(borrower, local, sublibrary, status, event);
}

} // namespace

// Every failure, search errors included, comes back as CIU_NO_BORROWER with *id left at 0.
int CIU_FindBen(const char *key, long *id) {
    *id = 0;
    if (UTL_SetFile("USERS") != 0) return CIU_NO_BORROWER;
    if (key == nullptr || key[0] == 0) return CIU_NO_BORROWER;
    size_t n = std::strlen(key);
    long found = 0;
    // A trailing '!' marks a record number: "123!" becomes 123 because atol stops at the '!', and
    // is then searched as IDN=123, so a number without a record is not found. A lone "!" gives 0
    // and is refused.
    if (key[n - 1] == '!') {
        long number = std::atol(key);
        if (number <= 0) return CIU_NO_BORROWER;
        found = findOne("IDN", std::to_string(number).c_str());
    } else {
        found = findOne("BAR", key);
        // MAT is tried only when BAR gave no hit or several. Other errors skip the second search.
        if (found == CIU_E_NOT_FOUND || found == CIU_E_AMBIGUOUS) found = findOne("MAT", key);
    }
    if (found <= 0) return CIU_NO_BORROWER;
    *id = found;
    return 0;
}

// The current file stays set to ITEMS afterwards. bib and sequence are filled only when both are
// given, and table only when it is not null.
int CIU_FindMexFix(const char *key, long *bib, long *sequence, long *id, FixedField *table) {
    if (bib != nullptr) *bib = 0;
    if (sequence != nullptr) *sequence = 0;
    *id = 0;
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    if (key == nullptr || key[0] == 0) return CIU_E_NOT_FOUND;
    size_t n = std::strlen(key);
    long found = 0;
    // Both "IDN=57" and "57!" yield 57 directly, without an index search, unlike in CIU_FindBen.
    if (std::strncmp(key, "IDN=", 4) == 0) {
        found = std::atol(key + 4);
    } else if (key[n - 1] == '!') {
        found = std::atol(key);
    } else {
        found = findOne("VERBN", key);
        if (found == CIU_E_NOT_FOUND || found == CIU_E_AMBIGUOUS) found = findOne("SIGNA", key);
    }
    if (found < 0) return static_cast<int>(found);
    // Text without a leading number, such as "abc!", converts to 0 and ends here.
    if (found == 0) return CIU_E_NOT_FOUND;
    *id = found;
    if (bib != nullptr && sequence != nullptr) {
        // *id is already set at this point, so a failure here or in the read below still leaves
        // the number with the caller. Success must be judged by the return code.
        rc = ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(found), bib,
                        sequence);
        if (rc != 0) return rc;
    }
    if (table != nullptr) return UTL_ReadRecFix("ITEMS", found, table, nullptr);
    return 0;
}

// Once the record is initialised, each step runs only while rc is 0, so the first error falls
// through to the cleanup at the end and is returned. *local stays 0 unless the insert succeeds.
int CIU_NewPerm(long borrower, long *local, const char *sublibrary, const char *status,
                const char *event) {
    *local = 0;
    int rc = UTL_SetFile("PERMS");
    if (rc != 0) return rc;
    if (sublibrary == nullptr || sublibrary[0] == 0) return CIU_E_NO_SUBLIBRARY;
    Record rec{};
    rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    char number[16];
    // The borrower number is padded with zeros to nine digits: 1234 is stored as 000001234.
    std::snprintf(number, sizeof number, "%09ld", borrower);
    rc = RCS_Insert(&rec, "SUB", sublibrary);
    if (rc == 0) rc = RCS_Insert(&rec, "BOR$L", number);
    // Without a status, the record gets only SUB and BOR$L: no 201, default flags, 202 or 218.
    if (rc == 0 && status != nullptr) {
        rc = RCS_Insert(&rec, "201", status);
        PrmDefault *flags = PRM_GetDefaults(status, sublibrary);
        for (int i = 0; rc == 0 && i < PRM_DEFAULTS; ++i)
            rc = RCS_Insert(&rec, flags[i].tag, flags[i].flag);
        if (rc == 0) rc = RCS_Insert(&rec, "202", PRM_GetExpiryDate(status, sublibrary));
        if (rc == 0) {
            char limit[32];
            CON_DobToNum(PRM_GetCashLimit(status, sublibrary), limit, 12, 2);
            rc = RCS_Insert(&rec, "218", limit);
        }
    }
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    if (rc == 0) {
        rc = REC_Prepare(pool, file, &rec, 'N');
        // A positive result counts as success here. It must be reset to 0, or the rc == 0 tests
        // below would skip the insert.
        if (rc > 0) rc = 0;
    }
    DataBuffer events{};
    if (rc == 0 && event != nullptr) {
        // The events are prepared from the record before it is stored, but counted only after the
        // insert has succeeded.
        rc = STA_Prepare(event, COMM.current_file, &rec, &events);
        if (rc > 0) rc = 0;
    }
    if (rc == 0) rc = REC_Insert(pool, file, &rec);
    if (rc == 0) *local = static_cast<long>(rec.id);
    if (event != nullptr) {
        if (rc == 0) {
            STA_Count(&events);
        } else {
            // This also runs when an earlier step failed and STA_Prepare was never called; events
            // is then still zero-initialised.
            STA_Free(&events);
        }
    }
    REC_Free(&rec);
    return rc;
}

void CIU_Install() {
    // The table is static because its address is handed over and must stay valid after this
    // function returns.
    static const UtlBorrowerHooks hooks{CIU_FindBen, hookNewPerm};
    UTL_SetBorrowerHooks(&hooks);
}
