// The common steps of the self-check requests: password, borrower, item, dates, renewal.
#include "server/circulation/sip.h"
#include "server/foundation/str.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/core/req.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/circulation/lcal.h"
#include "server/circulation/loan.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

template <size_t N> void put(char (&target)[N], const char *value) {
    std::snprintf(target, N, "%s", value != nullptr ? value : "");
}

// The field's value without trailing blanks, cut to the buffer (N - 1 characters).
template <size_t N> void field(Record *rec, const char *tag, char (&out)[N]) {
    STR_nCopy(out, RCS_Text(rec, tag, static_cast<int>(N) - 1, RCS_TRIM_END).c_str(), N);
}

std::string setting(const char *section, const char *key) {
    const char *v = PAR_GetString(COMM.config_set, section, key);
    return v != nullptr ? v : "";
}

// A rule's value is refused only when the column is there and says otherwise.
bool refuses(const char *value, bool exactlyY) {
    // A missing or empty value never refuses. With exactlyY the whole value must be "Y", otherwise
    // its first letter is enough: "YES" is refused in the first case and accepted in the second.
    if (value == nullptr || value[0] == 0) return false;
    return exactlyY ? std::strcmp(value, "Y") != 0 : value[0] != 'Y';
}

long number(const char *value) {
    return value != nullptr ? std::atol(value) : 0;
}

} // namespace

bool SIP_PasswordRequired() {
    std::string v = setting("Circulation", "PasswordRequired");
    // Only an explicit "no" lets a machine through without the patron's password.
    return v.empty() || (v[0] != 'N' && v[0] != 'n');
}

int SIP_CheckPassword(const char *given, const char *storedHash, bool compare) {
    bool empty = given == nullptr || given[0] == 0;
    if (empty) return SIP_PasswordRequired() ? SIP_BAD_PASSWORD : 0;
    // Without compare a given password is accepted unchecked; SIP_VerifyPassword calls it this way
    // only for an empty one, where the setting alone decides.
    if (!compare) return 0;
    // The record keeps the password's salted hash only; the comparison takes constant time.
    size_t n = std::strlen(given);
    // Only a result of 1 is a match; any other value, a failure included, counts as a bad
    // password.
    return USR_VerifySecret(storedHash != nullptr ? storedHash : "", given, n) == 1
               ? 0
               : SIP_BAD_PASSWORD;
}

int SIP_VerifyPassword(long patron, const char *given, const char *storedHash) {
    if (given == nullptr || given[0] == 0) return SIP_CheckPassword(given, storedHash, false);
    int rc = REQ_VerifyPatron(patron, given, std::strlen(given), storedHash);
    // Pending is passed on as a state of its own, so the caller must not take it for a refusal.
    // Every other nonzero result becomes a bad password.
    if (rc == REQ_PENDING) return SIP_PENDING;
    return rc == 0 ? 0 : SIP_BAD_PASSWORD;
}

int SIP_ReadBorrower(SipBorrower *ben, Record *out) {
    Record rec{};
    int rc = UTL_ReadBenPrm(ben->id, nullptr, &rec, nullptr, nullptr);
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    field(&rec, "100", ben->barcode);
    field(&rec, "108", ben->password);
    field(&rec, "200", ben->type);
    field(&rec, "201", ben->status);
    field(&rec, "SUB", ben->sublibrary);
    field(&rec, "206", ben->override);
    // The record's contents move to the caller, who then has to free them; out is overwritten
    // without being freed, so it should come in empty. After a failed read out is untouched.
    if (out != nullptr) *out = rec;
    else REC_Free(&rec);
    return 0;
}

int SIP_PatronCheck(const char *patronId, const char *password, int kind, SipBorrower *ben,
                    DataBuffer *lines, int *count) {
    *ben = SipBorrower{};
    int rc = CIU_FindBen(patronId, &ben->id);
    if (rc != 0) return rc;
    rc = SIP_ReadBorrower(ben, nullptr);
    if (rc != 0) return rc;
    rc = SIP_VerifyPassword(ben->id, password, ben->password);
    // A negative kind asks for identity and password only. The borrower's checks come after the
    // password, so no warning lines are produced for someone who did not prove who he is.
    if (rc != 0 || kind < 0) return rc;
    unsigned n = 0;
    rc = CIU_CheckBen(ben->id, kind, nullptr, nullptr, &n, lines);
    if (count != nullptr) *count = static_cast<int>(n);
    if (rc != 0) return rc;
    return n > 0 ? SIP_WARNING : 0;
}

int SIP_FindItem(const char *key, SipItem *item, char *title, size_t size) {
    *item = SipItem{};
    // The targets point into item, so the lookup fills it directly; the row with the null target
    // ends the table.
    FixedField table[] = {{item->status, 'X', 2, 0, "A95", 0},
                          {item->a87, 'X', 5, 0, "A87", 0},
                          {item->process, 'X', 2, 0, "A97", 0},
                          {item->sublibrary, 'X', 5, 0, "SUB", 0},
                          {item->note, 'X', 200, 0, "A94", 0},
                          {nullptr, 0, 0, 0, nullptr, 0}};
    int rc = CIU_FindMexFix(key, &item->title, &item->sequence, &item->id, table);
    if (rc == CIU_E_NOT_FOUND) return SIP_ITEM_NOT_FOUND;
    if (rc == CIU_E_AMBIGUOUS) return SIP_ITEM_AMBIGUOUS;
    if (rc != 0) return rc;
    // Blanks are cut here so that the callers can compare the texts and test them for being empty.
    for (char *text : {item->status, item->a87, item->process, item->sublibrary, item->note}) {
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ')
            text[--n] = 0;
    }
    if (title != nullptr && size > 0) {
        title[0] = 0;
        // The title is a mere addition: when it cannot be read it stays empty and the item still
        // counts as found.
        rc = UTL_TitInfo(item->title, "BARINFO", title, size - 1);
        if (rc != 0) title[0] = 0;
    }
    return 0;
}

bool SIP_ItemHasHolds(const SipItem &item) {
    long count = 0;
    // A nonzero result counts as having holds, whatever the count says.
    return HOLD_Present(item.title, item.id, 0, &count) != 0 || count > 0;
}

bool SIP_Date(const char *text, char *date, char *hour) {
    std::string t = text != nullptr ? text : "";
    std::string d = t.substr(0, std::min<size_t>(8, t.size()));
    if (d.size() == 8 && d != "00000000" && DAT_Check(6, d.c_str()) == 0) {
        // The date takes positions 0 to 7 and the hour 12 to 15; the four characters between them
        // are skipped. An hour that is missing or not four digits becomes "0000", while an
        // unusable date replaces both by the present day and time and gives false.
        std::string h = t.size() > 12 ? t.substr(12, std::min<size_t>(4, t.size() - 12)) : "";
        bool digits = h.size() == 4;
        for (char c : h)
            digits = digits && c >= '0' && c <= '9';
        std::snprintf(date, 9, "%s", d.c_str());
        std::snprintf(hour, 5, "%s", digits ? h.c_str() : "0000");
        return true;
    }
    std::snprintf(date, 9, "%s", DAT_Today().c_str());
    std::snprintf(hour, 5, "%s", DAT_Sysdate("HHMI"));
    return false;
}

std::string SIP_ForceSelfService() {
    return setting("Circulation", "ForceSelfService");
}

// Loads the item's loan into rec and the process-wide loan structure, then tests the rules in
// turn; the first one that fails is the answer. SIP_Renew works on what is loaded here, so it has
// to follow without another loan being read in between.
int SIP_RenewalChecks(const SipItem &item, const SipBorrower &ben, long borrower, Record *rec) {
    REC_Free(rec);
    LOAN_InitRec();
    int rc = UTL_ReadRecFix("LOANS", item.id, LOAN_GetFix(), rec);
    LOAN_TrimFix();
    LoanRecord *l = LOAN_GetRec();
    if (rc != 0 || std::strcmp(l->f100, "A") != 0) return SIP_NO_LOAN;
    // A borrower of 0 skips the comparison, for callers that accept anyone's loan.
    if (borrower != 0 && l->bor_link != borrower) return SIP_OTHER_BORROWER;
    const char *sub = l->sub_library[0] != 0 ? l->sub_library : COMM.sublibrary;
    if (refuses(LENDER_GetStatusValue("ItemPermission", sub, l->f110, "RENEW"), false))
        return SIP_RENEW_REFUSED;
    if (l->f120 > 0 &&
        refuses(LENDER_GetStatusValue("BorrPermission", sub, ben.status, "CLRENEW"), true))
        return SIP_OVERDUE_REMINDERS;
    std::string key = LOAN_RuleKey(l->f110, ben.status);
    long most = number(LENDER_GetStatusValue("Limit", sub, key.c_str(), "RENEW"));
    // A limit of 0 or a missing one means no limit. With a limit of 3 a loan whose f122 is 2
    // passes, and one at 3 is refused.
    if (most != 0 && l->f122 >= most) return SIP_RENEW_LIMIT;
    long minimum = number(LENDER_GetStatusValue("Period", sub, key.c_str(), "RENEWMIN"));
    long left = 0;
    // With a minimum of 5, a loan due in 8 days is too early and one due in 5 days passes. A
    // difference that cannot be computed skips the test.
    if (minimum != 0 && DAT_Diff(6, 6, DAT_Today().c_str(), l->f103, &left) == 0 && minimum < left)
        return SIP_TOO_EARLY;
    return 0;
}

// Needs the loan structure and rec as SIP_RenewalChecks left them. A result of 0 does not mean
// renewed: the caller has to look at the flag.
int SIP_Renew(const SipItem &item, const SipBorrower &ben, Record *rec, bool *renewed) {
    *renewed = false;
    LoanRecord *l = LOAN_GetRec();
    const char *sub = ben.sublibrary[0] != 0 ? ben.sublibrary : COMM.sublibrary;
    if (l->sub_library[0] == 0) put(l->sub_library, sub);
    std::string key = LOAN_RuleKey(l->f110, ben.status);
    int days = static_cast<int>(number(LENDER_GetStatusValue("Period", sub, key.c_str(), "RENEWMAX")));
    char due[9] = "", hour[5] = "";
    // A RENEWMAX other than 0 sets the due date by a number of days, at hour "0000"; otherwise the
    // calendar works out both date and hour.
    if (days != 0) {
        if (LCAL_NextOpened(due, sub, &days) == nullptr) due[0] = 0;
        put(hour, "0000");
    } else {
        LCAL_GetDueDate(sub, ben.status, l->f110, due, hour, 1);
    }
    // A renewal that would not move the due date on writes nothing.
    if (std::strcmp(due, "00000000") == 0 || DAT_Check(6, due) != 0 || std::strcmp(due, l->f103) <= 0)
        return 0;
    // The old due date must be saved before the next line overwrites it.
    put(l->f205, l->f103);
    put(l->f103, due);
    put(l->f104, hour);
    // f122 is what the renewal limit is compared with. Clearing f120 means the CLRENEW rule does
    // not hold up the next renewal.
    l->f122 += 1;
    l->f120 = 0;
    l->f121[0] = 0;
    put(l->f204, DAT_Today().c_str());
    int rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = FIX_CSUpdateRecord(rec, LOAN_GetFix(), nullptr, "RENEW");
    if (rc != 0) return rc;
    CIU_IncCounter(rec);
    *renewed = true;
    // The loan is already written at this point, so a failing charge returns its code with renewed
    // true.
    return CSH_ItemCharge(l->bor_link, item.title, l->f110, "RENEW");
}
