// C1302: the self-check machine's checkout ("LOAN", the default), checkin ("RETURN") and renew
// ("RENEW"), made now or reported afterwards from the machine's offline time (no_block "Y",
// written directly with the machine's dates).
//
// [Circulation] ForceSelfService "Y" lets a checkout or a renewal go on over the borrower
// check's lines; the item's own checks still refuse a checkout at the machine.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/circulation/lcal.h"
#include "server/circulation/loan.h"
#include "server/circulation/sip.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// Routes a self-check request by its action and its no_block flag: the online paths leave the work
// to the loan, return and renewal services, while the offline paths write the loan record
// themselves. The paths look up the item, and for checkout and renewal also the borrower, keep
// their numbers in the message and end in a checkout or checkin reply. The offline functions share
// one loan buffer behind LOAN_GetRec and LOAN_GetFix, so a new read replaces what an earlier step
// left there. A nonzero result clears ok and goes into the header.
template <size_t N> void put(char (&target)[N], const char *value) {
    std::snprintf(target, N, "%s", value != nullptr ? value : "");
}

// Compares just the length of word, so an action padded with blanks or followed by more text
// matches too.
bool is(const char *action, const char *word) {
    return std::strncmp(action, word, std::strlen(word)) == 0;
}

bool yes(const char *flag) {
    return flag[0] == 'Y';
}

// Builds the key that the loan calls take: id 4711 gives "IDN=000004711".
std::string itemKey(long id) {
    char key[32];
    std::snprintf(key, sizeof key, "IDN=%09ld", id);
    return key;
}

// Strips trailing blanks from the text rows (kind 'X') of the shared loan buffer. It has to follow
// a read of the loan, because the exact compares of f100 with "R" or "A" would miss a padded
// value. The table ends at the row with a null value.
void trimLoan() {
    for (FixedField *row = LOAN_GetFix(); row->value != nullptr; ++row) {
        if (row->kind != 'X') continue;
        char *text = static_cast<char *>(row->value);
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ')
            text[--n] = 0;
    }
}

void lastActivity(long borrower, const char *date) {
    char copy[11];
    put(copy, date);
    CIU_LastActivityDate(borrower, nullptr, copy);
}

// The item's window lines in place of the message lines.
int itemLines(C1302Message *m, const SipItem &item) {
    int rc = UTL_SetFile("ITEMS");
    int count = 0;
    if (rc == 0) rc = FRM_Record(static_cast<uint32_t>(item.id), "SIPLOAN", &m->info_lines, &count);
    m->no_lines = count;
    return rc;
}

// Called once the loan or renewal is written, since the due date is read back through the item's
// record. ok is set before that read; if the read fails, IFC_C1302 clears it again. Offline
// replies get no item lines.
int checkoutReply(C1302Message *m, const SipItem &item, bool now) {
    put(m->ok, "1");
    put(m->magnetic_media, "U");
    put(m->desensitize, "Y");
    Record rec{};
    int rc = UTL_SetFile("ITEMS");
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(item.id), &rec);
    if (rc == 0) rc = UTL_WinDecoration(&rec, "DUEDATE", m->due_date, 20);
    REC_Free(&rec);
    if (rc != 0) return rc;
    return now ? itemLines(m, item) : 0;
}

// Needs patron_number set beforehand: 0 means that no loan was ended and gives SIP_NO_LOAN, with
// the location already filled in. If the borrower cannot be read, patron_id stays as it was and
// the checkin still counts.
int checkinReply(C1302Message *m, const SipItem &item, bool now) {
    put(m->magnetic_media, "U");
    put(m->permanent_location, item.sublibrary);
    if (m->patron_number == 0) return SIP_NO_LOAN;
    put(m->ok, "1");
    put(m->resensitize, "Y");
    Record ben{};
    if (UTL_ReadBen(m->patron_number, nullptr, &ben) == 0) {
        char id[21] = "";
        if (RCS_Get(&ben, "100", id, sizeof id) != 0) id[0] = 0;
        put(m->patron_id, id);
    }
    REC_Free(&ben);
    return now ? itemLines(m, item) : 0;
}

// ---- Now ----

int checkoutNow(C1302Message *m) {
    bool force = yes(SIP_ForceSelfService().c_str());
    SipBorrower ben;
    int lines = 0;
    int rc = SIP_PatronCheck(m->patron_id, m->patron_password, CIU_CHECK_LOAN, &ben,
                             &m->info_lines, &lines);
    // Number and line count are stored before rc is examined, so a refused request still reports
    // them.
    m->patron_number = static_cast<int32_t>(ben.id);
    m->no_lines = lines;
    if (rc == SIP_WARNING && force) {
        // The machine may lend over the borrower's findings; they are not shown.
        MEM_DataFree(&m->info_lines);
        m->no_lines = 0;
        rc = 0;
    }
    if (rc != 0) return rc;
    SipItem item;
    rc = SIP_FindItem(m->item_id, &item, m->title, sizeof m->title);
    if (rc != 0) return rc;
    m->item_number = static_cast<int32_t>(item.id);
    m->title_number = static_cast<int32_t>(item.title);
    // The item's checks always run: not for loan, age, limits and other borrowers' holds
    // refuse the loan here as at the desk.
    int errors = 0;
    rc = LOAN_LoanItem(ben.id, itemKey(item.id).c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, &m->info_lines, &errors);
    // The call can return 0 and still report findings. They are added to the borrower's line count
    // and turn the result into SIP_WARNING, so 2 findings after 1 borrower line give 3 and no loan
    // reply.
    m->no_lines += errors;
    if (rc != 0) return rc;
    if (errors > 0) return SIP_WARNING;
    return checkoutReply(m, item, true);
}

int checkinNow(C1302Message *m) {
    SipItem item;
    int rc = SIP_FindItem(m->item_id, &item, m->title, sizeof m->title);
    if (rc != 0) return rc;
    m->item_number = static_cast<int32_t>(item.id);
    m->title_number = static_cast<int32_t>(item.title);
    long borrower = 0;
    char date[9] = "", hour[5] = "";
    rc = LOAN_ReturnItem(itemKey(item.id).c_str(), nullptr, nullptr, &borrower, "N", date, hour,
                         nullptr, nullptr, nullptr);
    // Stays 0 when the return names no borrower, which checkinReply then answers with SIP_NO_LOAN.
    m->patron_number = static_cast<int32_t>(borrower);
    if (rc != 0) return rc;
    // A claimed or lost loan is not taken back here: no checkin to report.
    if (std::strcmp(LOAN_GetRec()->f100, "R") != 0) return SIP_NO_LOAN;
    if (SIP_ItemHasHolds(item)) put(m->alert, "Y");
    return checkinReply(m, item, true);
}

int renewNow(C1302Message *m) {
    bool force = yes(SIP_ForceSelfService().c_str());
    SipBorrower ben;
    int lines = 0;
    int rc = SIP_PatronCheck(m->patron_id, m->patron_password, CIU_CHECK_RENEWAL, &ben,
                             &m->info_lines, &lines);
    m->patron_number = static_cast<int32_t>(ben.id);
    m->no_lines = lines;
    if (rc == SIP_WARNING && force) rc = 0;
    if (rc != 0) return rc;
    SipItem item;
    rc = SIP_FindItem(m->item_id, &item, m->title, sizeof m->title);
    if (rc != 0) return rc;
    m->item_number = static_cast<int32_t>(item.id);
    m->title_number = static_cast<int32_t>(item.title);
    // Holds refuse the renewal before its own checks run, and ForceSelfService does not lift this.
    if (SIP_ItemHasHolds(item)) return SIP_HOLDS_WAITING;
    Record rec{};
    // With third_party_allowed "Y" the checks get 0 in place of the borrower's id.
    rc = SIP_RenewalChecks(item, ben, yes(m->third_party_allowed) ? 0 : ben.id, &rec);
    bool renewed = false;
    if (rc == 0) rc = SIP_Renew(item, ben, &rec, &renewed);
    REC_Free(&rec);
    // renewed is judged apart from rc: when the renewal was made but a later step failed,
    // renewal_ok is "Y" while the error is still returned.
    if (renewed) put(m->renewal_ok, "Y");
    if (rc != 0) return rc;
    return checkoutReply(m, item, true);
}

// ---- Offline ----

// The item's loan ends at date and hour: its history, the late fine, the borrower's activity.
int offlineReturn(const SipItem &item, const char *date, const char *hour, long *borrower) {
    *borrower = 0;
    Record rec{};
    LOAN_InitRec();
    int rc = UTL_ReadRecFix("LOANS", item.id, LOAN_GetFix(), &rec);
    trimLoan();
    if (rc == UTL_E_NOT_FOUND) rc = SIP_NO_LOAN;
    LoanRecord *l = LOAN_GetRec();
    // A record without a borrower, or one already at "R", has no loan to end.
    if (rc == 0 && (l->bor_link == 0 || std::strcmp(l->f100, "R") == 0)) rc = SIP_NO_LOAN;
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    *borrower = l->bor_link;
    // Copied because f103 is emptied in the shared buffer below, while the late charge still needs
    // the old due date.
    std::string due = l->f103;
    Record before{};
    // The history is written from this copy, which still has the borrower and due date that the
    // update removes from the record.
    rc = LOAN_Copy(&before, &rec);
    if (rc == 0) {
        l->bor_link = 0;
        put(l->f100, "R");
        put(l->f105, date);
        put(l->f106, hour);
        l->f103[0] = 0;
        l->f104[0] = 0;
        rc = FIX_CSUpdateRecord(&rec, LOAN_GetFix(), nullptr, "RETURN");
    }
    if (rc == 0) rc = LOAN_Hist(&before, date, hour);
    REC_Free(&before);
    REC_Free(&rec);
    // Reached after both the update and the history succeeded, so a failed write causes no charge.
    if (rc == 0) rc = CSH_DelayCharge(*borrower, item.title, item.status, due.c_str(), date);
    if (rc == 0) lastActivity(*borrower, date);
    return rc;
}

// The times of one offline transaction, parsed once in offlineCheckout and handed down. Each
// buffer has room for eight date or four hour characters and the closing zero. due and dueHour
// count only while dueGiven is true.
struct Offline {
    char date[9] = "", hour[5] = "";     // of the transaction
    char due[9] = "", dueHour[5] = "";   // of nb_due_date
    bool dueGiven = false;
};

// The due date of an offline loan or renewal: the one the machine sent when it is a date,
// else the calendar's.
void offlineDue(const Offline &o, const SipItem &item, const char *sublibrary,
                const char *borStatus, char *due, char *hour) {
    // The caller's buffers must have 9 and 5 bytes, the sizes written here.
    if (o.dueGiven) {
        std::snprintf(due, 9, "%s", o.due);
        std::snprintf(hour, 5, "%s", o.dueHour);
        return;
    }
    LCAL_GetDueDate(sublibrary, borStatus, item.status, due, hour,
                    SIP_ItemHasHolds(item) ? 2 : 1);
}

// Expects the active loan in the shared buffer and its record in rec, as offlineCheckout has read
// them.
int offlineRenew(C1302Message *m, const Offline &o, const SipItem &item, const SipBorrower &ben,
                 Record *rec) {
    LoanRecord *l = LOAN_GetRec();
    char due[9] = "", hour[5] = "";
    const char *sub = l->sub_library[0] != 0 ? l->sub_library : COMM.sublibrary;
    offlineDue(o, item, sub, ben.status, due, hour);
    // The old due date must move to f205 before f103 takes the new one, or it would be lost.
    put(l->f205, l->f103);
    put(l->f204, o.date);
    put(l->f103, due);
    put(l->f104, hour);
    // f122 counts the renewals of this loan, so 2 becomes 3; offlineLend starts it again at 0.
    l->f122 += 1;
    l->f120 = 0;
    l->f121[0] = 0;
    int rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = FIX_CSUpdateRecord(rec, LOAN_GetFix(), nullptr, "RENEW");
    if (rc != 0) return rc;
    CIU_IncCounter(rec);
    // offlineCheckout reads this flag to leave out offlineLend. It is set before the charge, so it
    // remains "Y" even if charging fails.
    put(m->renewal_ok, "Y");
    // The charge goes to the borrower in the loan record and uses the item status stored there,
    // not the values of ben and item.
    return CSH_ItemCharge(l->bor_link, item.title, l->f110, "RENEW");
}

// Makes the shared buffer a new loan for ben. Loan records are keyed by the item's id, so an
// existing one is updated in place and otherwise one is inserted.
int offlineLend(const Offline &o, const SipItem &item, const SipBorrower &ben, bool exists,
                Record *rec) {
    // An existing record keeps the fields not assigned below; a new one must start from a clean
    // buffer.
    if (!exists) LOAN_InitRec();
    LoanRecord *l = LOAN_GetRec();
    l->itm_link = static_cast<int32_t>(item.id);
    l->bor_link = static_cast<int32_t>(ben.id);
    l->rtl_link = 0;
    put(l->a87, item.a87);
    // offlineDue reads this value a few lines down, so it has to be settled first.
    put(l->sub_library, ben.sublibrary[0] != 0 ? ben.sublibrary : COMM.sublibrary);
    put(l->f110, item.status);
    put(l->f111, ben.status);
    put(l->f100, "A");
    put(l->f101, o.date);
    put(l->f102, o.hour);
    offlineDue(o, item, l->sub_library, ben.status, l->f103, l->f104);
    put(l->f200, ben.type);
    put(l->f201, "L");
    // Emptied so that a reused record carries nothing of the previous loan, such as its return
    // date in f105 and hour in f106.
    for (char *text : {l->f105, l->f106, l->f121, l->f202, l->f203, l->f204, l->f123, l->f124})
        text[0] = 0;
    l->f120 = 0;
    l->f122 = 0;
    int rc = UTL_SetFile("LOANS");
    if (rc == 0) {
        if (exists) {
            rc = FIX_CSUpdateRecord(rec, LOAN_GetFix(), nullptr, "LOAN");
        } else {
            REC_Free(rec);
            // Set after the release, and equal to the item's id because that is the key by which
            // the loan is read.
            rec->id = static_cast<uint32_t>(item.id);
            rc = FIX_CSInsertRecord(rec, LOAN_GetFix(), nullptr, "LOAN");
        }
    }
    if (rc != 0) return rc;
    CIU_IncCounter(rec);
    rc = CSH_ItemCharge(ben.id, item.title, item.status, "LOAN");
    int deleted = 0;
    if (rc == 0) rc = HOLD_CheckPickup(item.title, item.id, ben.id, &deleted);
    return rc;
}

// Offline checkout (renewAlways false) and offline renewal (true).
int offlineCheckout(C1302Message *m, bool renewAlways) {
    SipItem item;
    int rc = SIP_FindItem(m->item_id, &item, m->title, sizeof m->title);
    if (rc != 0) return rc;
    m->item_number = static_cast<int32_t>(item.id);
    m->title_number = static_cast<int32_t>(item.title);
    SipBorrower ben;
    // No message lines are requested here, and SIP_WARNING gets no special treatment: any nonzero
    // result ends the request.
    rc = SIP_PatronCheck(m->patron_id, m->patron_password, -1, &ben, nullptr, nullptr);
    m->patron_number = static_cast<int32_t>(ben.id);
    if (rc != 0) return rc;
    Offline o;
    SIP_Date(m->transaction_date, o.date, o.hour);
    o.dueGiven = SIP_Date(m->nb_due_date, o.due, o.dueHour);
    Record rec{};
    LOAN_InitRec();
    rc = UTL_ReadRecFix("LOANS", item.id, LOAN_GetFix(), &rec);
    trimLoan();
    // Chooses between update and insert later. A missing loan record is a normal case, so rc is
    // reset below.
    bool exists = rc == 0;
    if (rc != 0 && rc != UTL_E_NOT_FOUND) {
        REC_Free(&rec);
        return rc;
    }
    rc = 0;
    // Points into the shared buffer, so its text changes with the next read or update of a loan.
    const char *status = LOAN_GetRec()->f100;
    if (exists && std::strcmp(status, "A") == 0) {
        if (renewAlways || yes(m->renewal_policy)) {
            rc = offlineRenew(m, o, item, ben, &rec);
        } else {
            long earlier = 0;
            // The item is still on loan and is not to be renewed: that loan ends at the moment the
            // new one starts. offlineReturn works on a Record of its own, so rec is stale
            // afterwards and must be read again before offlineLend updates it.
            rc = offlineReturn(item, o.date, o.hour, &earlier);
            if (rc == 0) {
                REC_Free(&rec);
                LOAN_InitRec();
                rc = UTL_ReadRecFix("LOANS", item.id, LOAN_GetFix(), &rec);
                trimLoan();
            }
        }
    } else if (exists && (std::strcmp(status, "L") == 0 || std::strcmp(status, "C") == 0)) {
        // A lost or claimed loan goes into the item's history before the new loan takes its
        // record.
        rc = LOAN_Hist(&rec, o.date, o.hour);
    }
    // After a renewal there is nothing left to lend. A renewal request for an item whose loan is
    // returned, lost, claimed or absent ends up here as a new loan.
    if (rc == 0 && !yes(m->renewal_ok)) rc = offlineLend(o, item, ben, exists, &rec);
    REC_Free(&rec);
    if (rc != 0) return rc;
    lastActivity(ben.id, o.date);
    return checkoutReply(m, item, false);
}

int checkinOffline(C1302Message *m) {
    char date[9] = "", hour[5] = "";
    SIP_Date(m->return_date, date, hour);
    SipItem item;
    int rc = SIP_FindItem(m->item_id, &item, m->title, sizeof m->title);
    if (rc != 0) return rc;
    m->item_number = static_cast<int32_t>(item.id);
    m->title_number = static_cast<int32_t>(item.title);
    long borrower = 0;
    rc = offlineReturn(item, date, hour, &borrower);
    // Remains 0 when there was no loan to end; if a later step failed, it names the borrower whose
    // loan was being closed.
    m->patron_number = static_cast<int32_t>(borrower);
    if (rc != 0) return rc;
    return checkinReply(m, item, false);
}

int circulate(C1302Message *m) {
    // Refused before any lookup, so a cancel request changes nothing.
    if (yes(m->cancel)) return SIP_NOT_SUPPORTED;
    bool offline = yes(m->no_block);
    const char *a = m->header.action;
    if (is(a, "RETURN")) return offline ? checkinOffline(m) : checkinNow(m);
    if (is(a, "RENEW")) return offline ? offlineCheckout(m, true) : renewNow(m);
    // An action that is neither a return nor a renewal, an empty one included, is treated as a
    // checkout.
    return offline ? offlineCheckout(m, false) : checkoutNow(m);
}

} // namespace

int IFC_C1302(int32_t &length, char *record) {
    C1302Message *m = IFC_GetReqC1302();
    // The message is obtained by pointer and not built here, so lines it may still hold are
    // released before the initialisation.
    MEM_DataFree(&m->info_lines);
    IFC_IniC1302(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC1302(remaining, in, m, 0);
    if (result == 0) result = circulate(m);
    if (result != 0) {
        // Nothing was done: the reply says so whatever the steps before the failure set.
        m->ok[0] = 0;
        put_hdrmessage(result < 0 ? "Common" : "C13", &m->header, result);
    }
    int32_t written = 0;
    // Request and reply share this buffer, so decoding has to be finished before the first byte is
    // written.
    char *out = record;
    IFC_PutC1302(written, out, m, 0);
    length = written;
    MEM_DataFree(&m->info_lines);
    return result;
}
