// Reading records, items and borrowers (rdr.h).
#include "server/services/util/rdr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/services/utl.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"

namespace {

// Zeroes the id so that no caller goes on with an old number; the 116 makes UTL_ReadBen return
// before it reads anything.
int noBorrowerSearch(const char *, long *id) {
    *id = 0;
    std::fprintf(stderr, "%s Borrower search not there: circulation services not installed\n",
                 DAT_Sysdate(nullptr));
    return UTL_NO_BORROWER;
}

// UTL_ReadBenPrm does not pass this code on: any answer but 0 from the hook becomes 149 there.
int noLocalRecord(long, long *local, const char *, const char *, const char *) {
    *local = 0;
    std::fprintf(stderr, "%s Local borrower records not there: circulation services not installed\n",
                 DAT_Sysdate(nullptr));
    return -152;
}

const UtlBorrowerHooks NOT_THERE{noBorrowerSearch, noLocalRecord};
// Held as a copy, so the structure given to UTL_SetBorrowerHooks need not outlive the call.
UtlBorrowerHooks hooks = NOT_THERE;

// Reads from whatever file is current, so UTL_SetFile must have run just before. REC_Read's 1
// becomes -457 and its other codes pass unchanged.
int readExternal(long number, Record *rec) {
    ApplDictFile *file = COMM.current_file;
    if (COMM.current_pool == nullptr || file == nullptr || file->dd_file == nullptr) return -152;
    int rc = REC_Read(COMM.current_pool->dd_pool, file->dd_file, static_cast<uint32_t>(number),
                      rec, REC_MaxRecLen(), REC_EXTERNAL);
    return rc == 1 ? UTL_E_NOT_FOUND : rc;
}

} // namespace

void UTL_SetBorrowerHooks(const UtlBorrowerHooks *h) {
    // Starting from the defaults means that a null member in h gets the "not there" answer, not
    // the hook installed earlier. The readers rely on this and call the members without a null
    // test.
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
    // The record of its own is freed on every path from here, the caller's only after an error;
    // after 0 the caller's record is still filled and his to free.
    if (rec == nullptr || rc != 0) REC_Free(target);
    return rc;
}

std::string UTL_LinkField(const char *from, const char *to, const char *fallback) {
    ApplDictFile *source = UTL_FindFile(from), *target = UTL_FindFile(to);
    if (source == nullptr || target == nullptr || source->dd_file == nullptr ||
        target->dd_file == nullptr)
        return fallback;
    for (DataDictLink *l = source->dd_file->links; l != nullptr; l = l->next) {
        // The first link into the target file that names a tag wins; links without one are passed
        // over.
        if (l->target_file != target->dd_file || l->link_tags == nullptr) continue;
        const FieldDesignation &d = l->link_tags->link_tag;
        if (d.tag_entry == nullptr) continue;
        // Tag "100" with subfield "a" gives "100$a", without a subfield "100".
        std::string ref = d.tag_entry->tag;
        if (d.subfield_entry != nullptr) ref += std::string("$") + d.subfield_entry->tag;
        return ref;
    }
    return fallback;
}

int UTL_GetMexId(long bib, long sequence, long *id) {
    uint32_t found = 0;
    int rc = UTL_GetId("BIBLS", "ITEMS", static_cast<uint32_t>(bib), sequence, &found);
    // Also written after an error, and is then 0, because UTL_GetId clears its result first.
    if (id != nullptr) *id = found;
    return rc;
}

int UTL_ReadBen(long number, const char *key, Record *rec) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    if (number == 0) {
        rc = hooks.find_borrower(key != nullptr ? key : "", &number);
        if (rc != 0) return rc;
        // The hook may have made another file current, and readExternal would then read the number
        // from the wrong one.
        rc = UTL_SetFile("USERS");
        if (rc != 0) return rc;
    }
    rc = readExternal(number, rec);
    if (rc != 0) REC_Free(rec);
    return rc;
}

int UTL_ReadBenPrm(long number, const char *key, Record *rec, long *local, const char *sublibrary) {
    if (local != nullptr) *local = 0;
    int rc = UTL_ReadBen(number, key, rec);
    if (rc != 0) return rc;
    // Taken from the record read, because number is still 0 here when the borrower was found by
    // key.
    long borrower = static_cast<long>(rec->id);
    char home[8] = "";
    RCS_Get(rec, "SUB", home, 5);
    // Cuts trailing blanks, so "ZB   " becomes "ZB" and a field of blanks counts as no home
    // sublibrary.
    for (size_t n = std::strlen(home); n > 0 && home[n - 1] == ' ';)
        home[--n] = 0;
    // Done before REC_Include joins the local record, so that a "SUB" from there does not meet the
    // borrower's own.
    RCS_Delete(rec, "SUB");
    if (home[0] != 0) RCS_Put(rec, "HSB", home);

    std::string sub;
    if (sublibrary == nullptr) {
        sub = COMM.sublibrary;
    } else if (std::strcmp(sublibrary, "HOME") == 0) {
        sub = home;
        if (sub.empty()) sub = COMM.default_sublibrary;
        // Of the three cases only "HOME" changes the request's context; UTL_LibConfig then looks
        // up its keys with this sublibrary too.
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", sub.c_str());
    } else {
        sub = sublibrary;
    }
    if (sub.empty()) sub = COMM.default_sublibrary;

    rc = UTL_SetFile("PERMS");
    if (rc != 0) {
        REC_Free(rec);
        return rc;
    }
    IdList ids{};
    rc = ACC_GetSub(COMM.current_file, "USERS", static_cast<uint32_t>(borrower), sub.c_str(), &ids);
    // A borrower has one local record per sublibrary: several under one sublibrary are not
    // his record but a fault of the data, and none of them is taken for it.
    int32_t found = 0;
    if (rc == 0 && ids.count > 1) rc = UTL_SEVERAL_LOCAL_RECORDS;
    if (rc == 0) LST_Get(&ids, 0, &found);
    LST_Free(&ids);
    long perm = found;
    if (rc == 0 && perm == 0) {
        // Only a sublibrary of the library gets a local record made on the way.
        if (UTL_ValidateSublib(sub.c_str()) != 1 ||
            hooks.new_permission(borrower, &perm, sub.c_str(), nullptr, nullptr) != 0 || perm == 0)
            rc = UTL_NO_LOCAL_RECORD;
        // The hook may have left another file current, and the new local record has to be read
        // from "PERMS".
        if (rc == 0) rc = UTL_SetFile("PERMS");
    }
    Record own{};
    if (rc == 0 && readExternal(perm, &own) != 0) rc = UTL_NO_LOCAL_RECORD;
    if (rc == 0) {
        rc = REC_Include(rec, &own);
        REC_Free(&own);
    }
    // Runs after failures too, so that the caller finds "USERS" current; its own error counts only
    // when nothing failed before.
    int back = UTL_SetFile("USERS");
    if (rc == 0) rc = back;
    // A borrower without his local record is not handed out: rec is freed and *local stays 0.
    if (rc != 0) {
        REC_Free(rec);
        return rc;
    }
    if (local != nullptr) *local = perm;
    return 0;
}
