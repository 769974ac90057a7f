// Borrower checks, loan and hold limits, delinquency lines and block slots (ciu.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/records/rec.h"
#include "server/circulation/ciu.h"
#include "server/services/util/err.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The borrower under check and the fields of his local record the check reads.
struct Checked {
    long borrower = 0;
    // The arrays from here on are one byte longer than the width checkBorrower passes to
    // readField, which leaves room for the terminating null: expiry holds 8 digits in 9 bytes. A
    // wider field needs both numbers changed.
    char loan[2] = "";     // 204
    char selfLoan[2] = ""; // 205
    char override[2] = ""; // 206
    char renew[2] = "";    // 209
    char selfReturn[2] = ""; // 210
    char expiry[9] = "";   // 202
    char validFrom[9] = ""; // 229
    char status[3] = "";   // 201
} checked;

// The result of RCS_Get is ignored on purpose of the checks below: out is emptied first, so a
// field that cannot be read counts as "".
void readField(Record *rec, const char *tag, char *out, int width) {
    out[0] = 0;
    RCS_Get(rec, tag, out, width);
}

bool forceSelfService() {
    const char *v = PAR_GetString(COMM.config_set, "Circulation", "ForceSelfService");
    return v != nullptr && v[0] == 'Y';
}

// Exactly "Y" passes; an empty flag does not. Where an empty permission is acceptable, the caller
// tests for that itself.
bool isY(const char *flag) {
    return flag[0] == 'Y' && flag[1] == 0;
}

// The check sequence; lines go to the collector, the result ends the check when nonzero.
int checkBorrower(long borrower, int kind, char *holds) {
    UTL_OpenErrInfo("C04");
    // Resetting the shared state before the first early return keeps one borrower's values from
    // showing up in the next check, since CIU_CheckBen copies the override out of it even when
    // this function fails.
    checked = Checked{};
    checked.borrower = borrower;
    if (borrower == 0) return CIU_E_NOT_FOUND;
    Record rec{};
    int rc = UTL_ReadBenPrm(borrower, nullptr, &rec, nullptr,
                            kind == CIU_CHECK_SELF_LOAN || kind == CIU_CHECK_SELF_RETURN ? "HOME"
                                                                                          : nullptr);
    if (rc != 0) return rc;
    readField(&rec, "204", checked.loan, 1);
    readField(&rec, "205", checked.selfLoan, 1);
    readField(&rec, "206", checked.override, 1);
    readField(&rec, "209", checked.renew, 1);
    readField(&rec, "210", checked.selfReturn, 1);
    readField(&rec, "202", checked.expiry, 8);
    readField(&rec, "229", checked.validFrom, 8);
    readField(&rec, "201", checked.status, 2);
    REC_Free(&rec);

    // A self return depends on flag 210 alone. Leaving here skips the expiry, overdue, address and
    // status checks, and holds stays as the caller passed it.
    if (kind == CIU_CHECK_SELF_RETURN) {
        return isY(checked.selfReturn) ? 0 : UTL_AddErrLine(155, nullptr);
    }
    rc = 0;
    if (kind == CIU_CHECK_SELF_LOAN) {
        if (!isY(checked.selfLoan)) rc = UTL_AddErrLine(154, nullptr);
        // With ForceSelfService on, flag 205 decides the self loan alone, so the remaining checks
        // are skipped and holds is not touched.
        if (forceSelfService()) return rc;
    }
    char query[96];
    long count = 0;
    if (holds != nullptr) {
        std::strcpy(holds, "N");
        std::snprintf(query, sizeof query, "BID=%ld AND (STS=B OR STS=S)", borrower);
        int found = CIU_CountFind("HOLDS", query, &count);
        if (found < 0) return found;
        if (count > 0) std::strcpy(holds, "Y");
    }
    std::snprintf(query, sizeof query, "BID=%ld AND DDT<%s", borrower, DAT_Today().c_str());
    int found = CIU_CountFind("LOANS", query, &count);
    if (found < 0) return found;
    if (count > 0) rc = UTL_AddErrLine(135, nullptr);

    int sel = UTL_SetFile("USERS");
    if (sel != 0) return sel;
    IdList addresses{};
    int listed = UTL_GetLinkList(static_cast<uint32_t>(borrower), "ADR", nullptr, &addresses);
    // The count is taken out before the list is freed, and the list is freed before the result is
    // tested, so the error path releases it too.
    uint32_t n = addresses.count;
    LST_Free(&addresses);
    if (listed < 0) return listed;
    if (n == 0) rc = UTL_AddErrLine(145, nullptr);

    if (kind == CIU_CHECK_LOAN && checked.loan[0] != 0 && !isY(checked.loan))
        rc = UTL_AddErrLine(121, nullptr);
    if (kind == CIU_CHECK_RENEWAL && checked.renew[0] != 0 && !isY(checked.renew))
        rc = UTL_AddErrLine(106, nullptr);
    if (checked.status[0] == 0) rc = UTL_AddErrLine(149, nullptr);
    int expire = CIU_CheckUserExpire(checked.expiry, checked.validFrom);
    // CIU_CheckUserExpire returns 122 or 157 for a finding whose line is already collected. Those
    // positive values must not end the check, so just a negative result is taken over.
    if (expire < 0) rc = expire;
    return rc;
}

// The number in a column of the "Limit" line of key; 0 for none.
long limitOf(const char *sublibrary, const char *key, const char *column) {
    // Text without a leading number becomes 0 through atol, which the callers treat as no limit:
    // "12" gives 12, "N" gives 0.
    const char *v = LENDER_GetStatusValue("Limit", sublibrary, key, column);
    return v != nullptr ? std::atol(v) : 0;
}

// A status takes part in a key when it is exactly two characters and not the placeholder "##":
// "05" counts, while "5", "##" and null do not.
bool counts(const char *status) {
    return status != nullptr && std::strlen(status) == 2 && std::strcmp(status, "##") != 0;
}

} // namespace

int CIU_CheckUserExpire(const char *expiry, const char *validFrom) {
    int rc = 0;
    // Dates are eight digits with the year first, so strcmp puts them in calendar order. Both
    // comparisons are strict, so a borrower whose card expires or becomes valid today raises no
    // line.
    std::string now = DAT_Today();
    // An empty date is no date at all, as "00000000" is.
    if (expiry != nullptr && expiry[0] != 0 && std::strcmp(expiry, "00000000") != 0 &&
        std::strcmp(expiry, now.c_str()) < 0) {
        std::string shown = DAT_Format(expiry, "");
        int added = UTL_AddErrLine(122, shown.c_str());
        rc = added != 0 ? added : 122;
    }
    if (validFrom != nullptr && validFrom[0] != 0 && std::strcmp(validFrom, "00000000") != 0 &&
        std::strcmp(validFrom, now.c_str()) > 0) {
        std::string shown = DAT_Format(validFrom, "");
        int added = UTL_AddErrLine(157, shown.c_str());
        rc = added != 0 ? added : 157;
    }
    return rc;
}

int CIU_CheckUserLimit(int row, long borrower, const char *status, const char *itemStatus,
                       const char *sublibrary) {
    // total is the message number for the count over all linked records, perStatus the one for the
    // count narrowed to an item status and sublibrary.
    struct LimitRow {
        const char *link;
        const char *column;
        int total;
        int perStatus;
    };
    static const LimitRow rows[] = {{"VBU", "LOAN", 124, 125}, {"VOR", "HOLD", 136, 125}};
    if (row < 0 || row > 1) return 0;
    const LimitRow &r = rows[row];
    if (status == nullptr || status[0] == 0) return 0;
    bool borrowerCounts = counts(status);
    bool itemCounts = counts(itemStatus);
    const char *sub = sublibrary != nullptr && sublibrary[0] != 0 ? sublibrary : COMM.sublibrary;
    char key[8];
    if (borrowerCounts && itemCounts) {
        // The item status comes first in the key: item "05" and borrower "02" give "0502". An "N"
        // there ends the function before anything is counted.
        std::snprintf(key, sizeof key, "%.2s%.2s", itemStatus, status);
        const char *v = LENDER_GetStatusValue("Limit", sub, key, r.column);
        if (v != nullptr && v[0] == 'N') return UTL_AddErrLine(121, nullptr);
    }
    long count = 0;
    int rc = CIU_CountLinked("USERS", r.link, borrower, nullptr, &count);
    if (rc != 0 || count == 0) return rc;
    // The general limit has "##" in place of the item status: borrower "02" looks up "##02", and a
    // status that does not count looks up "####".
    std::snprintf(key, sizeof key, "##%.2s", borrowerCounts ? status : "##");
    long limit = limitOf(sub, key, r.column);
    char value[48];
    // Reaching the limit is enough: 5 loans against a limit of 5 add "5(5)", 4 add nothing. A
    // limit of 0 means none is set.
    if (limit != 0 && count >= limit) {
        std::snprintf(value, sizeof value, "%ld(%ld)", count, limit);
        rc = UTL_AddErrLine(r.total, value);
    }
    if (itemStatus == nullptr) return rc;
    // The copies are cut to the widths given in the filter rows, 2 for the status and 5 for the
    // sublibrary.
    char item[3], place[6];
    std::snprintf(item, sizeof item, "%.2s", itemStatus);
    std::snprintf(place, sizeof place, "%.5s", sub);
    const CiuLimit filter[] = {{"110", item, 2}, {"SUB", place, 5}, {nullptr, nullptr, 0}};
    int again = CIU_CountLinked("USERS", r.link, borrower, filter, &count);
    if (again != 0 || count == 0) return again;
    // Just the first two bytes are replaced, so the borrower part stays: "##02" becomes "0502".
    // When the item status does not count, the key keeps "##" and the general limit is compared
    // with the narrowed count.
    if (itemCounts) std::memcpy(key, itemStatus, 2);
    limit = limitOf(sub, key, r.column);
    if (limit != 0 && count >= limit) {
        std::snprintf(value, sizeof value, "%ld(%ld)", count, limit);
        rc = UTL_AddErrLine(r.perStatus, value);
    }
    return rc;
}

int CIU_AddDeliquency(long borrower, DataBuffer *lines, int *count) {
    ApplDictFormat *form = FRM_GetDisplayForm("USERDELI");
    if (form == nullptr) return CIU_E_NO_FORM;
    Record rec{};
    int rc = UTL_ReadBenPrm(borrower, nullptr, &rec, nullptr, nullptr);
    if (rc != 0) return rc;
    // Lines are built in a work buffer and appended in one step, so lines and *count change
    // together, and neither changes when nothing was written. The heading counts as a line.
    DataBuffer work{};
    MEM_DataInit(&work, 2500);
    int written = 0;
    if (form->head == 'Y' && WIN_Header(&work, form, nullptr) == 0) written = 1;
    int edited = 0;
    rc = FRM_RecEdit(&work, form, &rec, &edited);
    written += edited;
    if (written > 0 && lines != nullptr) {
        MEM_DataMoveX(lines, work.length, 4096, work.data);
        if (count != nullptr) *count += written;
    }
    REC_Free(&rec);
    MEM_DataFree(&work);
    return rc;
}

int CIU_CheckBen(long borrower, int kind, char *override, char *holds, unsigned *count,
                 DataBuffer *lines) {
    if (count != nullptr) *count = 0;
    int rc = checkBorrower(borrower, kind, holds);
    if (override != nullptr) std::snprintf(override, 2, "%s", checked.override);
    if (rc != 0) {
        // On this path the collector is opened afresh and never flushed, so findings gathered
        // before the failure do not reach lines.
        UTL_OpenErrInfo("C04");
        return rc;
    }
    int flushed = 0;
    // Asked before the flush, while the collected lines are still in place; the answer decides
    // below how the delinquency lines are attached.
    bool anyLines = UTL_ErrInfoPresent() != 0;
    rc = UTL_FlushErrInfo(lines, &flushed, nullptr);
    if (count != nullptr) *count += static_cast<unsigned>(flushed);
    if (rc != 0 || kind == CIU_CHECK_SELF_RETURN) return rc;
    if (kind == CIU_CHECK_SELF_LOAN && forceSelfService()) return rc;
    rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    // The delinquency lines come after the check's lines; alone they start the list.
    int added = 0;
    if (anyLines && flushed > 0) {
        DataBuffer own{};
        MEM_DataInit(&own, static_cast<uint32_t>(REC_MaxRecLen()));
        rc = CIU_AddDeliquency(borrower, &own, &added);
        if (added > 0 && lines != nullptr) MEM_DataMoveX(lines, own.length, 4096, own.data);
        MEM_DataFree(&own);
    } else {
        rc = CIU_AddDeliquency(borrower, lines, &added);
    }
    if (count != nullptr) *count += static_cast<unsigned>(added);
    return rc;
}

namespace {

// The order of the pairs is both the search order and the order in which free slots are filled.
const char *const kSlots[3][2] = {{"112", "113"}, {"114", "115"}, {"116", "117"}};

// A slot that cannot be read gives 0, the same as a stored 0, so 0 cannot serve as a block code.
long slotCode(Record *rec, const char *tag) {
    char buf[16] = "";
    if (RCS_Get(rec, tag, buf, 12) != 0) return 0;
    return std::atol(buf);
}

// The file is selected first because UTL_UpdateRecord is given no file name; if the selection
// fails, nothing is written.
int writeBorrower(Record *rec) {
    int rc = UTL_SetFile("USERS");
    return rc != 0 ? rc : UTL_UpdateRecord(rec);
}

bool slotEmpty(Record *rec, const char *tag) {
    char buf[104] = "";
    return RCS_Get(rec, tag, buf, 100) != 0 || buf[0] == 0;
}

} // namespace

int CIU_AskBlocking(Record *borrower, long code) {
    for (const auto &slot : kSlots)
        if (slotCode(borrower, slot[0]) == code) return 1;
    return 0;
}

int CIU_SetBlocking(Record *borrower, long code, const char *note) {
    if (CIU_AskBlocking(borrower, code) == 1) return 0;
    for (const auto &slot : kSlots) {
        // Code and note must both be empty. A slot with a leftover note is passed over, so a new
        // code never appears beside an old note.
        if (!slotEmpty(borrower, slot[0]) || !slotEmpty(borrower, slot[1])) continue;
        char text[24];
        std::snprintf(text, sizeof text, "%ld", code);
        int rc = RCS_Put(borrower, slot[0], text);
        if (rc == 0 && note != nullptr && note[0] != 0) rc = RCS_Put(borrower, slot[1], note);
        // A failed put returns before the write, so the stored record stays as it was, although
        // the record in memory may already hold the code.
        if (rc != 0) return rc;
        return writeBorrower(borrower);
    }
    return 0;
}

int CIU_ReleaseBlocking(Record *borrower, long code) {
    for (const auto &slot : kSlots) {
        // The emptiness test comes first because an empty slot also reads as code 0. The first
        // match ends the search, so one call clears one slot.
        if (slotEmpty(borrower, slot[0]) || slotCode(borrower, slot[0]) != code) continue;
        RCS_Delete(borrower, slot[0]);
        // The note goes with its code; if it stayed, CIU_SetBlocking would treat the slot as
        // taken.
        RCS_Delete(borrower, slot[1]);
        return writeBorrower(borrower);
    }
    return 0;
}
