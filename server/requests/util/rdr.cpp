// Reading records, items and borrowers (rdr.h).
#include "server/requests/util/rdr.h"

#include <cstdio>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/services/utl.h"
#include "server/foundation/dat.h"
#include "server/records/rec.h"
#include "server/requests/util/fix.h"

namespace {

// Reads records by number from whatever file COMM holds as current, so the public readers call
// UTL_SetFile first. Borrower searches go through a replaceable hook table whose defaults log to
// stderr and return an error code.
int noBorrowerSearch(const char *, long *id) {
    *id = 0;
    std::fprintf(stderr, "%s Borrower search not there: circulation services not installed\n",
                 DAT_Sysdate(nullptr));
    return UTL_NO_BORROWER;
}

int noLocalRecord(long, long *local, const char *, const char *, const char *) {
    *local = 0;
    std::fprintf(stderr, "%s Local borrower records not there: circulation services not installed\n",
                 DAT_Sysdate(nullptr));
    return -152;
}

const UtlBorrowerHooks NOT_THERE{noBorrowerSearch, noLocalRecord};
UtlBorrowerHooks hooks = NOT_THERE;

int readExternal(long number, Record *rec) {
    ApplDictFile *file = COMM.current_file;
    // The pool and file pointers are tested before the read below dereferences them.
    if (COMM.current_pool == nullptr || file == nullptr || file->dd_file == nullptr) return -152;
    int rc = REC_Read(COMM.current_pool->dd_pool, file->dd_file, static_cast<uint32_t>(number),
                      rec, REC_MaxRecLen(), REC_EXTERNAL);
    // A result of 1 from REC_Read becomes UTL_E_NOT_FOUND; other codes pass through unchanged.
    return rc == 1 ? UTL_E_NOT_FOUND : rc;
}

} // namespace

void UTL_SetBorrowerHooks(const UtlBorrowerHooks *h) {
    // Starting from the defaults keeps both pointers callable: a table with only find_borrower
    // leaves new_permission returning -152, and a null table restores both.
    hooks = NOT_THERE;
    if (h == nullptr) return;
    if (h->find_borrower != nullptr) hooks.find_borrower = h->find_borrower;
    if (h->new_permission != nullptr) hooks.new_permission = h->new_permission;
}

const UtlBorrowerHooks *UTL_BorrowerHooks() {
    return &hooks;
}

int UTL_ReadRecFix(const char *name, long number, FixedField *table, Record *rec) {
    if (number == 0) return UTL_E_NOT_FOUND;
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    Record own{};
    Record *target = rec != nullptr ? rec : &own;
    rc = readExternal(number, target);
    if (rc == 0 && table != nullptr) rc = FIX_ReadRecord(target, table);
    // The local record is released on every path from here; the caller's is released only on
    // failure, so after a 0 the caller must free it.
    if (rec == nullptr || rc != 0) REC_Free(target);
    return rc;
}

int UTL_GetMexId(long bib, long sequence, long *id) {
    uint32_t found = 0;
    int rc = UTL_GetId("BIBLS", "ITEMS", static_cast<uint32_t>(bib), sequence, &found);
    // found starts at 0, so id is written even when the lookup fails.
    if (id != nullptr) *id = found;
    return rc;
}

int UTL_ReadBen(long number, const char *key, Record *rec) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    if (number == 0) {
        rc = hooks.find_borrower(key != nullptr ? key : "", &number);
        if (rc != 0) return rc;
        // The hook may have selected another file, so USERS is set again before the number it
        // found is read.
        rc = UTL_SetFile("USERS");
        if (rc != 0) return rc;
    }
    rc = readExternal(number, rec);
    if (rc != 0) REC_Free(rec);
    return rc;
}
