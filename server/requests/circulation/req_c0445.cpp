// C0445: renewal of loans. The header's action chooses the sub-function, tested by its first
// letters in this order: "CHECK" (borrower checks), "GET" (checks and the proposed due date),
// "WEBALL" (every loan of a web patron), "WEB" (one loan from the web catalogue), "EXTEND"
// (a date set by staff, not counted), "PUT" (the date the desk chose), "AUTO" and
// "FORCE-AUTO". A renewal counts (renewals + 1, reminders cleared, the "RENEW" fee) unless it
// is an extension; a counting renewal writes only a later due date. Web renewals belong to
// the session's verified patron only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/circulation/ciu.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/circulation/lcal.h"
#include "server/circulation/loan.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// Renews loans by passing each request through shared steps: checkLoan loads the loan and its
// borrower, propose or validate settles the due date, and renew stores it. The order matters,
// because propose, validate and renew read the loan record from LOAN_GetRec and the borrower from
// Run. Refusals travel two ways: as a result code, and as lines either collected through line() or
// written straight into the reply by the delinquency check. So a result of 0 does not mean there
// are no lines, and callers also ask anyLines. IFC_C0445 decodes the request, lets work choose the
// path, flushes the lines and encodes the reply over the same buffer.
constexpr int kNotYourself = -129;
// Stands in no_error_lines in place of a count: it selects the green form at the end and goes out
// in the reply unchanged.
constexpr int kGreen = 9999;

// Copied out of the patron record so that the record can be freed at once. An id of 0 means no
// borrower has been read.
struct Borrower {
    long id = 0;
    std::string status, sublibrary, loanPermission, override, expiry, validFrom;
};

// The state of one request.
struct Run {
    // Points into the request header, so the message must outlive the Run.
    const char *word = "";
    char barcode[31] = "";
    Record loan{};
    Borrower ben;
    // Counts only the delinquency lines written straight into the reply; those added through
    // line() are held in the collection.
    int errorCount = 0;
};

bool isY(const char *v) { return v != nullptr && v[0] == 'Y'; }
bool starts(const char *word, const char *prefix) {
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}
// An unreadable field and a blank one both give an empty string, and trailing blanks are cut, so
// "02  " compares as "02".
std::string value(Record *rec, const char *tag) {
    char buf[128] = "";
    if (RCS_Get(rec, tag, buf, sizeof buf) != 0) return {};
    std::string v = buf;
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

// Each half must be exactly two characters, or "##" takes its place: item status "01" with an
// empty borrower status gives "01##".
std::string ruleKey(const std::string &itemStatus, const std::string &borStatus) {
    return (itemStatus.size() == 2 ? itemStatus : "##") + (borStatus.size() == 2 ? borStatus : "##");
}

// Folds positive returns to 0, so a caller that tests for nonzero stops only on a real failure.
int line(int number, const char *value, const char *prefix) {
    int rc = UTL_AddErrPreLine(number, value, prefix);
    return rc < 0 ? rc : 0;
}

int readBorrower(C0445Message &renewMsg, Run &run, long borrower) {
    Record rec{};
    // The prefix test covers "WEBALL" as well as "WEB", so both read the patron with "HOME".
    int rc = UTL_ReadBenPrm(borrower, nullptr, &rec, nullptr,
                            starts(run.word, "WEB") ? "HOME" : nullptr);
    if (rc != 0) return rc;
    Borrower &b = run.ben;
    b.id = borrower;
    b.status = value(&rec, "201");
    b.sublibrary = value(&rec, "SUB");
    b.loanPermission = value(&rec, "209");
    b.override = value(&rec, "206");
    b.expiry = value(&rec, "202");
    b.validFrom = value(&rec, "229");
    REC_Free(&rec);
    // This goes into the reply even when a later check refuses; notYourself has to blank it again.
    std::snprintf(renewMsg.over_permission, sizeof renewMsg.over_permission, "%s",
                  b.override.c_str());
    return 0;
}

// Step 3 of the checks: the borrower, with or without the borrower checks. 0, 157 (lines of
// delinquency), 105 (no borrower) or a failure.
int borrowerChecks(C0445Message &renewMsg, Run &run, long borrower, bool checks) {
    // A loan without a borrower is reported as 105 with its line; if even the line cannot be
    // added, the result is -451.
    if (borrower == 0) return line(LOAN_NO_LOAN, nullptr, nullptr) < 0 ? -451 : LOAN_NO_LOAN;
    int rc = readBorrower(renewMsg, run, borrower);
    if (rc != 0 || !checks) return rc;
    if (!isY(run.ben.loanPermission.c_str()) && (rc = line(106, nullptr, nullptr)) != 0) return rc;
    // Only a failure ends the checks here; a positive answer is not passed on as a result.
    rc = CIU_CheckUserExpire(run.ben.expiry.c_str(), run.ben.validFrom.c_str());
    if (rc < 0) return rc;
    int before = run.errorCount;
    rc = CIU_AddDeliquency(borrower, &renewMsg.error_lines, &run.errorCount);
    if (rc < 0 && rc != CIU_E_NO_FORM) return rc;
    // Compared with the count taken before the call, so lines from an earlier step do not produce
    // 157.
    return run.errorCount > before ? 157 : 0;
}

// Another item of the title that could serve its holds instead of the loan's item.
int otherCopyFree(long title, long item, bool *free) {
    *free = false;
    // The access calls below take the file from COMM.current_file, so it must be set first.
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    IdList ids{};
    if (LST_Alloc(&ids, 0) != 0) return -451;
    const char *mode = PAR_GetString(PAR_MAINSET, "Sublibs", "SublibMode");
    rc = isY(mode) ? ACC_GetSub(COMM.current_file, "BIBLS", static_cast<uint32_t>(title),
                                COMM.sublibrary, &ids)
                   : ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(title), 0, &ids);
    // The ids are copied and the list freed before the error test, so every later return is free
    // of cleanup. After a failure the vector is empty.
    std::vector<long> items(ids.ids, ids.ids + (rc >= 0 ? ids.count : 0));
    LST_Free(&ids);
    if (rc < 0) return rc;
    std::string now = DAT_Today();
    for (long other : items) {
        if (other == item) continue;
        Record rec{};
        // Set again on each round because the loan lookup below switches to "LOANS". An item that
        // cannot be read is passed over, not treated as an error.
        if (UTL_SetFile("ITEMS") != 0 || UTL_ReadRecord(static_cast<uint32_t>(other), &rec) != 0)
            continue;
        std::string status = value(&rec, "A95");
        bool subscription = !value(&rec, "ABO$L").empty();
        REC_Free(&rec);
        if (subscription) continue;
        if (!isY(LENDER_GetStatusValue("ItemPermission", COMM.sublibrary, status.c_str(), "LOAN")))
            continue;
        char query[160];
        // An item with a hold in status "B" or "S" whose end date is today or later is already
        // spoken for and cannot serve the others.
        std::snprintf(query, sizeof query, "MID=%ld AND EHD>=%s AND (STS=%s OR STS=%s)", other,
                      now.c_str(), "B", "S");
        long held = 0;
        rc = CIU_CountFind("HOLDS", query, &held);
        if (rc < 0) return rc;
        if (held > 0) continue;
        Record l{};
        bool lent = false;
        // Loans are read under the item's own id. No readable loan, or one with borrower 0, means
        // the item is not lent.
        if (UTL_SetFile("LOANS") == 0 && UTL_ReadRecord(static_cast<uint32_t>(other), &l) == 0) {
            long borrower = 0;
            lent = RCS_GetLong(&l, "BOR$L", &borrower) == 0 && borrower != 0;
            REC_Free(&l);
        }
        if (!lent) {
            *free = true;
            return 0;
        }
    }
    return 0;
}

// The check of the loan: renewal checks, holds, borrower. The first positive result of the
// three, a failure, or 0; 105 and 149 end it at once.
int checkLoan(C0445Message &renewMsg, Run &run, bool withBorrower) {
    // webAll comes through here once for each loan, so the record of the previous round is
    // released first.
    REC_Free(&run.loan);
    int first = LOAN_CheckForRenewal(renewMsg.doc_number, renewMsg.item_sequence, &run.loan,
                                     run.word, run.barcode);
    // These results leave before LOAN_GetRec is used; callers likewise skip the due date for 105
    // and 149.
    if (first < 0 || first == LOAN_NO_LOAN || first == 149) return first;
    LoanRecord &l = *LOAN_GetRec();
    // The loan's sublibrary becomes the session's for the rest of the request; otherCopyFree and
    // propose both read it from COMM.
    if (l.sub_library[0] != 0)
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", l.sub_library);
    long holds = 0;
    int rc = HOLD_Present(renewMsg.doc_number, l.itm_link, 0, &holds);
    if (rc < 0) return rc;
    int second = 0;
    const char *avail = PAR_GetString(COMM.config_set, "Circulation", "HoldAvail");
    // A missing or empty setting counts as "Y". With any other value, holds do not stand in the
    // way of a renewal.
    if (holds > 0 && (avail == nullptr || avail[0] == 0 || avail[0] == 'Y')) {
        bool free = false;
        rc = otherCopyFree(renewMsg.doc_number, l.itm_link, &free);
        if (rc < 0) return rc;
        if (!free) {
            if ((rc = line(127, nullptr, run.barcode)) != 0) return rc;
            second = 127;
        }
    }
    // The borrower is read even when his checks are switched off, since propose needs his status
    // and sublibrary.
    int third = borrowerChecks(renewMsg, run, l.bor_link, withBorrower);
    if (third < 0) return third;
    // The renewal check outranks the holds, and the holds outrank the borrower: 0, 127 and 157
    // give 127, though the lines of both refusals remain.
    return first != 0 ? first : second != 0 ? second : third;
}

// The proposed due date into the reply.
void propose(C0445Message &renewMsg, Run &run) {
    LoanRecord &l = *LOAN_GetRec();
    // The borrower's own sublibrary sets the renewal rules; the session's is used only when he has
    // none.
    std::string sub = !run.ben.sublibrary.empty() ? run.ben.sublibrary : COMM.sublibrary;
    std::string key = ruleKey(l.f110, run.ben.status);
    const char *max = LENDER_GetStatusValue("Period", sub.c_str(), key.c_str(), "RENEWMAX");
    int days = max != nullptr ? std::atoi(max) : 0;
    // A "RENEWMAX" that is missing, zero or not a number leaves days at 0, and the date then comes
    // from the general due date rules. The same happens when no open day is found.
    if (days != 0) {
        char date[9] = "";
        if (LCAL_NextOpened(date, sub.c_str(), &days) != nullptr) {
            std::snprintf(renewMsg.due_date, sizeof renewMsg.due_date, "%s", date);
            std::snprintf(renewMsg.due_hour, sizeof renewMsg.due_hour, "%s", "0000");
            return;
        }
    }
    LCAL_GetDueDate(sub.c_str(), run.ben.status.c_str(), l.f110, renewMsg.due_date,
                    renewMsg.due_hour, 1);
}

// The given due date (zeros: the proposed one) against the calendar; the refusal or 0.
int validate(C0445Message &renewMsg, Run &run, bool extend) {
    // The proposal is written into the message itself, so renew later stores exactly the date
    // validated here.
    if (renewMsg.due_date[0] == 0 || std::strcmp(renewMsg.due_date, "00000000") == 0) propose(renewMsg, run);
    LoanRecord &l = *LOAN_GetRec();
    // The calendar is that of the loan's sublibrary, while propose works from the borrower's.
    const char *sub = l.sub_library[0] != 0 ? l.sub_library : COMM.sublibrary;
    int v = LCAL_ValidatePeriod(renewMsg.due_date, sub);
    int rc = 0;
    // An extension is refused only for an invalid or closed date. It may be too far ahead or
    // earlier than the present due date, which a counting renewal may not.
    if (extend) {
        if (v == LCAL_INVALID_DATE || v == LCAL_CLOSED) {
            if ((rc = line(v, nullptr, run.barcode)) != 0) return rc;
            return v;
        }
        return 0;
    }
    if (v != 0 && v != LCAL_TOO_FAR && (rc = line(v, nullptr, run.barcode)) != 0) return rc;
    // Dates compare as text because they are fixed-width digits with the year first. An earlier
    // date returns 113 even if the calendar already refused it, so two lines can stand. An equal
    // date passes here, but renew then writes nothing.
    if (std::strcmp(renewMsg.due_date, l.f103) < 0) {
        if ((rc = line(113, nullptr, run.barcode)) != 0) return rc;
        return 113;
    }
    return v == LCAL_TOO_FAR ? 0 : v;
}

// Writes the renewal; *written tells whether anything was stored.
int renew(C0445Message &renewMsg, Run &run, bool counting, bool *written) {
    *written = false;
    LoanRecord &l = *LOAN_GetRec();
    // The old due date must be saved before f103 is overwritten; the comparison below also uses
    // this copy.
    std::snprintf(l.f205, sizeof l.f205, "%s", l.f103);
    // Returning 0 with *written false tells the caller that nothing failed but the date would not
    // move. The record is changed in memory only.
    if (counting && std::strcmp(renewMsg.due_date, l.f205) <= 0) return 0;
    std::snprintf(l.f103, sizeof l.f103, "%s", renewMsg.due_date);
    std::snprintf(l.f104, sizeof l.f104, "%s", renewMsg.due_hour);
    if (l.sub_library[0] == 0)
        std::snprintf(l.sub_library, sizeof l.sub_library, "%s", run.ben.sublibrary.c_str());
    if (counting) {
        ++l.f122;
        l.f120 = 0;
        l.f121[0] = 0;
        std::snprintf(l.f204, sizeof l.f204, "%s", DAT_Today().c_str());
    }
    int rc = UTL_SetFile("LOANS");
    // The fields set above reach the file only through this call, which merges them into the loan
    // record kept in Run.
    if (rc == 0) rc = FIX_StoreRecord(&run.loan, LOAN_GetFix(), 'U', nullptr, "RENEW", false);
    if (rc != 0) return rc;
    *written = true;
    CIU_IncCounter(&run.loan);
    if (!counting) return 0;
    // The fee comes after the store, so a charge that fails returns its error while *written is
    // already true.
    return CSH_ItemCharge(l.bor_link, renewMsg.doc_number, l.f110, "RENEW");
}

// Lines exist when the collection holds some or the delinquency lines went straight into the
// reply's error lines.
bool anyLines(const Run &run) { return UTL_ErrInfoPresent() != 0 || run.errorCount > 0; }

int lineResult(const Run &run, int result) {
    if (result < 0) return result;
    return anyLines(run) ? LOAN_WARNING : 0;
}

// A web renewal: the loan's borrower must be the session's verified patron.
bool ownLoan(long borrower) { return COMM.end_user_id > 0 && borrower == COMM.end_user_id; }

// Another patron's loan: what the checks found about him does not go out.
int notYourself(C0445Message &renewMsg, Run &run) {
    UTL_OpenErrInfo("C04");
    renewMsg.error_lines.length = 0;
    run.errorCount = 0;
    renewMsg.over_permission[0] = 0;
    return kNotYourself;
}

constexpr int kRenewedText = 160; // "Renewed"
constexpr int kNotMoved = 161;    // "A renewal today would not move the due date"

int webOne(C0445Message &renewMsg, Run &run) {
    int rc = checkLoan(renewMsg, run, true);
    if (rc < 0 || rc == LOAN_NO_LOAN || rc == 149) return rc;
    // This must stay ahead of every return that carries lines about the borrower.
    if (!ownLoan(LOAN_GetRec()->bor_link)) return notYourself(renewMsg, run);
    // anyLines catches refusals that left the result at 0, such as the missing loan permission.
    if (rc != 0 || anyLines(run)) return lineResult(run, rc);
    propose(renewMsg, run);
    bool written = false;
    rc = renew(renewMsg, run, true, &written);
    // The loan renewed counts as a line of its own; one whose due date would not move says so.
    if (rc == 0 && written) renewMsg.no_lines = 1;
    else if (rc == 0 && (rc = line(kNotMoved, nullptr, run.barcode)) != 0) return rc;
    return lineResult(run, rc);
}

int webAll(C0445Message &renewMsg, Run &run) {
    // Here the patron comes from the request, so ownership is settled before anything is read.
    if (!ownLoan(renewMsg.id)) return kNotYourself;
    // The borrower is checked once for all his loans; the loop then calls checkLoan without those
    // checks, which would otherwise repeat their lines for each loan.
    int rc = borrowerChecks(renewMsg, run, renewMsg.id, true);
    if (rc < 0) return rc;
    if (rc != 0 || anyLines(run)) return lineResult(run, rc);
    IdList loans{};
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(renewMsg.id), "VBU", nullptr, &loans);
    std::vector<long> ids(loans.ids, loans.ids + (rc >= 0 ? loans.count : 0));
    LST_Free(&loans);
    if (rc < 0) return rc;
    int renewed = 0;
    for (long item : ids) {
        long bib = 0, sequence = 0;
        // checkLoan and renew leave other files current, so "ITEMS" is selected again for each
        // loan.
        rc = UTL_SetFile("ITEMS");
        if (rc == 0)
            rc = ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(item), &bib,
                            &sequence);
        // A failure ends the loop but not the function: renewals already stored stay, and the
        // summary below still reports them.
        if (rc != 0) break;
        // checkLoan and renew take the item from the message, so each loan's numbers are put there
        // in turn.
        renewMsg.doc_number = static_cast<int32_t>(bib);
        renewMsg.item_sequence = static_cast<int32_t>(sequence);
        rc = checkLoan(renewMsg, run, false);
        if (rc < 0) break;
        // A refused loan does not stop the others. Its lines stay collected, and the result is
        // cleared so that a refusal of the last loan does not become the outcome.
        if (rc != 0) {
            rc = 0;
            continue;
        }
        propose(renewMsg, run);
        bool written = false;
        rc = renew(renewMsg, run, true, &written);
        if (rc != 0) break;
        if (written) {
            ++renewed;
            // Which loans were renewed: "[barcode] Renewed", one line each.
            char entry[300];
            std::string t = std::string("[") + run.barcode + "] " + MSG_Text("C04", kRenewedText);
            if (t.size() > 250) t.resize(250);
            // The length counts its own four digits: "[123456789] Renewed" has 19 characters and
            // becomes "0023[123456789] Renewed". The cut to 250 keeps the entry within its buffer.
            std::snprintf(entry, sizeof entry, "%04zu%s", t.size() + 4, t.c_str());
            MEM_DataMove(&renewMsg.data_lines, static_cast<uint32_t>(std::strlen(entry)), entry);
        } else if ((rc = line(kNotMoved, nullptr, run.barcode)) != 0) {
            // A loan whose renewal today gives no later due date (one made today, say) is not
            // renewed: the patron learns why.
            break;
        }
    }
    char text[260];
    std::string t = MSG_Text("C04", 158);
    std::string count = std::to_string(renewed), total = std::to_string(ids.size());
    // Each pass removes one mark and inserts only digits, so the search ends. With 3 of 5 loans
    // renewed, "&1 of &2" becomes "3 of 5".
    for (size_t at = t.find("&1"); at != std::string::npos; at = t.find("&1"))
        t.replace(at, 2, count);
    for (size_t at = t.find("&2"); at != std::string::npos; at = t.find("&2"))
        t.replace(at, 2, total);
    if (t.size() > 250) t.resize(250);
    // One entry of the line block: its length (these four digits included), then the text.
    std::snprintf(text, sizeof text, "%04zu%s", t.size() + 4, t.c_str());
    MEM_DataMove(&renewMsg.data_lines, static_cast<uint32_t>(std::strlen(text)), text);
    // Counts the renewed loans; the summary entry in the same block is not included.
    renewMsg.no_lines = renewed;
    return lineResult(run, rc);
}

int work(C0445Message &renewMsg, Run &run) {
    const char *w = run.word;
    bool written = false;
    if (starts(w, "CHECK")) {
        int rc = borrowerChecks(renewMsg, run, renewMsg.id, true);
        // An id of 0 means the patron could not be read, so there is no status to propose a date
        // from.
        if (rc >= 0 && run.ben.id != 0) propose(renewMsg, run);
        return rc < 0 ? rc : anyLines(run) ? LOAN_WARNING : rc;
    }
    if (starts(w, "GET")) {
        int rc = checkLoan(renewMsg, run, true);
        if (rc < 0) return rc;
        // The date is proposed even when holds or borrower checks object, so that the desk sees it
        // beside the warnings.
        if (rc != LOAN_NO_LOAN && rc != 149) propose(renewMsg, run);
        return lineResult(run, rc);
    }
    // Must come before "WEB", which is also a prefix of this word.
    if (starts(w, "WEBALL")) return webAll(renewMsg, run);
    if (starts(w, "WEB")) return webOne(renewMsg, run);
    if (starts(w, "EXTEND")) {
        int rc = checkLoan(renewMsg, run, false);
        // Any objection stops an extension, a waiting hold (127) included, and the code is
        // returned as it is.
        if (rc != 0) return rc;
        rc = validate(renewMsg, run, true);
        if (rc != 0) return rc;
        rc = renew(renewMsg, run, false, &written);
        if (rc != 0) return rc;
        int lines = 0;
        rc = LOAN_QuitEntry(&run.loan, &renewMsg.data_lines, &lines);
        renewMsg.no_lines = lines;
        return rc;
    }
    if (starts(w, "PUT")) {
        int rc = checkLoan(renewMsg, run, true);
        // Other positive results, such as 127 for holds, do not stop the desk's own date; only the
        // validation below can still refuse it.
        if (rc < 0 || rc == LOAN_NO_LOAN || rc == 149) return rc;
        rc = validate(renewMsg, run, false);
        if (rc != 0) return rc;
        return renew(renewMsg, run, true, &written);
    }
    if (starts(w, "AUTO") || starts(w, "FORCE-AUTO")) {
        int rc = checkLoan(renewMsg, run, false);
        if (rc < 0) return rc;
        if (rc != LOAN_NO_LOAN && rc != 149) {
            int v = validate(renewMsg, run, false);
            if (v < 0) return v;
            bool forced = starts(w, "FORCE");
            // Plain "AUTO" needs both results to be 0. "FORCE-AUTO" goes on despite positive ones,
            // but renew keeps its own rule: after a 113 it is called and still writes nothing,
            // because the date is not later.
            if ((rc == 0 && v == 0) || (forced && (rc >= 0) && v >= 0)) {
                rc = renew(renewMsg, run, true, &written);
                if (rc < 0) return rc;
            }
        }
        // The green success line only for a renewal that was written.
        if (!anyLines(run) && written) {
            if ((rc = line(160, nullptr, run.barcode)) != 0) return rc;
            renewMsg.no_error_lines = kGreen;
            return 0;
        }
        return lineResult(run, rc > 0 && rc != LOAN_NO_LOAN && rc != 149 ? 0 : rc);
    }
    return 0;
}

} // namespace

int IFC_C0445(int32_t &length, char *record) {
    CodecOwned<C0445Message> renewMsg(CDC_DescC0445);
    IFC_IniC0445(&renewMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0445(remaining, in, &renewMsg, 0);
    Run run;
    run.word = renewMsg.header.action;
    if (result == 0) {
        UTL_OpenErrInfo("C04");
        result = work(renewMsg, run);
        // The form has to be chosen while the green mark is still in place, before the count is
        // stored.
        const char *form = renewMsg.no_error_lines == kGreen ? "DEFAULT-GREEN"
                           : starts(run.word, "FORCE")         ? "DEFAULT-BLUE"
                                                                : "DEFAULT-RED";
        // Starts from the delinquency lines already in the reply, so that the flushed ones are
        // counted on top of them.
        int count = run.errorCount;
        UTL_FlushErrInfo(&renewMsg.error_lines, &count, form);
        if (renewMsg.no_error_lines != kGreen) renewMsg.no_error_lines = count;
    }
    REC_Free(&run.loan);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &renewMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0445(written, out, &renewMsg, 0);
    length = written;
    // The buffers are released only after the reply has been encoded from them.
    MEM_DataFree(&renewMsg.data_lines);
    MEM_DataFree(&renewMsg.error_lines);
    return result;
}
