// C0440: the desk's renewal dialogue. "GET" shows the title, the loan, its borrower with his
// first address and a proposed due date with the warnings of the renewal checks; "PUT" renews
// with the date staff confirmed, whatever those warnings said (but never a loan that is not
// on loan or of a sublibrary the user may not serve).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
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

// A failed read gives an empty string, the same as a blank field, so callers cannot tell the two
// apart. Trailing blanks are cut because callers test for emptiness and ruleKey tests for a length
// of two.
std::string value(Record *rec, const char *tag) {
    char buf[128] = "";
    if (RCS_Get(rec, tag, buf, sizeof buf) != 0) return {};
    std::string v = buf;
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

// Positive results of UTL_AddErrLine are turned into 0, so a nonzero return here means the message
// could not be added and the caller must stop.
int line(int number, const char *text = nullptr) {
    int rc = UTL_AddErrLine(number, text);
    return rc < 0 ? rc : 0;
}

// Trimmed copies of the patron's fields, which stay usable after readBorrower has freed the
// record.
struct Borrower {
    std::string status, sublibrary, loanPermission, override, expiry, validFrom;
};

// On a nonzero return the Borrower is left untouched. get gives up then, while put just carries on
// without the borrower's sublibrary.
int readBorrower(long id, Borrower *b) {
    Record rec{};
    int rc = UTL_ReadBenPrm(id, nullptr, &rec, nullptr, nullptr);
    if (rc != 0) return rc;
    b->status = value(&rec, "201");
    b->sublibrary = value(&rec, "SUB");
    b->loanPermission = value(&rec, "209");
    b->override = value(&rec, "206");
    b->expiry = value(&rec, "202");
    b->validFrom = value(&rec, "229");
    REC_Free(&rec);
    return 0;
}

// The first address's lines and telephone; a borrower without an address leaves them empty.
int address(C0440Message &dialogMsg, long id) {
    IdList list{};
    int rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(id), "ADR", nullptr, &list);
    int32_t first = 0;
    // A positive code from the link list is no failure here; whether a first entry exists decides.
    // The id is copied out before the list is freed.
    bool any = rc >= 0 && LST_Get(&list, 0, &first) == 0;
    LST_Free(&list);
    if (rc < 0) return rc;
    if (!any) return 0;
    Record rec{};
    rc = UTL_SetFile("ADDRS");
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(first), &rec);
    if (rc != 0) return rc;
    const char *tags[] = {"100", "101", "102", "103", "104"};
    for (int i = 0; i < 5; ++i)
        std::snprintf(dialogMsg.address[i], sizeof dialogMsg.address[i], "%s",
                      value(&rec, tags[i]).c_str());
    std::snprintf(dialogMsg.telephone, sizeof dialogMsg.telephone, "%s",
                  value(&rec, "107").c_str());
    REC_Free(&rec);
    return 0;
}

// Builds the four-character key of the period rule: item status, then borrower status, with "##"
// for a part that is not exactly two characters long. Item status "12" with borrower status "3"
// gives "12##".
std::string ruleKey(const char *itemStatus, const std::string &borStatus) {
    std::string a = std::strlen(itemStatus) == 2 ? itemStatus : "##";
    return a + (borStatus.size() == 2 ? borStatus : "##");
}

// Uses the shared loan record, so readLoan must have run first. The RENEWMAX rule is looked up
// under the borrower's sublibrary, but the date is worked out with the loan's.
void propose(C0440Message &dialogMsg, const Borrower &ben) {
    LoanRecord &l = *LOAN_GetRec();
    std::string sub = !ben.sublibrary.empty() ? ben.sublibrary : COMM.sublibrary;
    const char *loanSub = l.sub_library[0] != 0 ? l.sub_library : COMM.sublibrary;
    std::string key = ruleKey(l.f110, ben.status);
    const char *max = LENDER_GetStatusValue("Period", sub.c_str(), key.c_str(), "RENEWMAX");
    int days = max != nullptr ? std::atoi(max) : 0;
    // A missing, zero or non-numeric rule gives 0 days and falls through to the ordinary due date
    // below, as does a rule for which LCAL_NextOpened finds no date.
    if (days != 0) {
        char date[9] = "";
        if (LCAL_NextOpened(date, loanSub, &days) != nullptr) {
            std::snprintf(dialogMsg.new_date, sizeof dialogMsg.new_date, "%s", date);
            std::snprintf(dialogMsg.new_hour, sizeof dialogMsg.new_hour, "%s", "0000");
            return;
        }
    }
    LCAL_GetDueDate(loanSub, ben.status.c_str(), l.f110, dialogMsg.new_date, dialogMsg.new_hour,
                    1);
}

// Step a of both actions: the renewal checks and the loan's fields into the reply.
int readLoan(C0440Message &dialogMsg, Record *rec) {
    // The result is kept until the end so that the reply gets the loan's fields even when the
    // check reports something. The callers decide which codes stop them.
    int rc = LOAN_CheckForRenewal(dialogMsg.doc_number, dialogMsg.item_sequence, rec,
                                  dialogMsg.header.action, nullptr);
    LoanRecord &l = *LOAN_GetRec();
    dialogMsg.id = l.bor_link;
    std::snprintf(dialogMsg.sub_library, sizeof dialogMsg.sub_library, "%s", l.sub_library);
    std::snprintf(dialogMsg.loan_date, sizeof dialogMsg.loan_date, "%s", l.f101);
    std::snprintf(dialogMsg.loan_hour, sizeof dialogMsg.loan_hour, "%s", l.f102);
    std::snprintf(dialogMsg.due_date, sizeof dialogMsg.due_date, "%s", l.f103);
    std::snprintf(dialogMsg.due_hour, sizeof dialogMsg.due_hour, "%s", l.f104);
    std::snprintf(dialogMsg.item_status, sizeof dialogMsg.item_status, "%s", l.f110);
    return rc;
}

int get(C0440Message &dialogMsg, Record *rec) {
    int rc = readLoan(dialogMsg, rec);
    // Only negative codes end the display; a positive result of the renewal check still lets staff
    // see the loan and a proposed date.
    if (rc < 0) return rc;
    LoanRecord &l = *LOAN_GetRec();
    // From here on, fallbacks to COMM.sublibrary, such as the one in propose, mean the loan's own
    // sublibrary.
    if (l.sub_library[0] != 0)
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", l.sub_library);
    long holds = 0;
    rc = HOLD_Present(dialogMsg.doc_number, l.itm_link, 0, &holds);
    if (rc < 0) return rc;
    if (holds > 0 && (rc = line(127)) != 0) return rc;
    // Without a borrower there is nobody to read and no date to propose, so the dialogue ends here
    // with a warning.
    if (l.bor_link == 0) {
        if ((rc = line(LOAN_NO_LOAN)) != 0) return rc;
        return LOAN_WARNING;
    }
    Borrower ben;
    rc = readBorrower(l.bor_link, &ben);
    if (rc != 0) return rc;
    // Only a leading "Y" counts as permission; an empty field brings the same message as a
    // refusal, and the display goes on.
    if (ben.loanPermission.empty() || ben.loanPermission[0] != 'Y') {
        if ((rc = line(106)) != 0) return rc;
    }
    rc = CIU_CheckUserExpire(ben.expiry.c_str(), ben.validFrom.c_str());
    if (rc < 0) return rc;
    std::snprintf(dialogMsg.over_permission, sizeof dialogMsg.over_permission, "%s",
                  ben.override.c_str());
    rc = address(dialogMsg, l.bor_link);
    if (rc < 0) return rc;
    propose(dialogMsg, ben);
    // Any message gathered on the way turns an otherwise successful display into a warning.
    return UTL_ErrInfoPresent() != 0 ? LOAN_WARNING : 0;
}

int put(C0440Message &dialogMsg, Record *rec) {
    int rc = readLoan(dialogMsg, rec);
    // Failures, a missing loan and code 149 stop the renewal. Other positive codes pass, since
    // staff have already confirmed the date.
    if (rc < 0 || rc == LOAN_NO_LOAN || rc == 149) return rc;
    LoanRecord &l = *LOAN_GetRec();
    const char *sub = l.sub_library[0] != 0 ? l.sub_library : COMM.sublibrary;
    int v = LCAL_ValidatePeriod(dialogMsg.new_date, sub);
    if (v != 0) {
        if ((rc = line(v)) != 0) return rc;
        return v;
    }
    // Text comparison orders the dates correctly because they are written year first: "20240309"
    // sorts before "20240310". A new date equal to the present due date is accepted.
    if (std::strcmp(dialogMsg.new_date, l.f103) < 0) {
        if ((rc = line(113)) != 0) return rc;
        return 113;
    }
    // A loan stored without a sublibrary takes the borrower's; if he cannot be read, the field
    // stays empty and the renewal continues.
    if (l.sub_library[0] == 0 && l.bor_link != 0) {
        Borrower ben;
        if (readBorrower(l.bor_link, &ben) == 0)
            std::snprintf(l.sub_library, sizeof l.sub_library, "%s", ben.sublibrary.c_str());
    }
    std::snprintf(l.f204, sizeof l.f204, "%s", DAT_Sysdate("YYYYMMDD"));
    // The old due date must be saved in f205 before the next line overwrites f103.
    std::snprintf(l.f205, sizeof l.f205, "%s", l.f103);
    std::snprintf(l.f103, sizeof l.f103, "%s", dialogMsg.new_date);
    std::snprintf(l.f104, sizeof l.f104, "%s", dialogMsg.new_hour);
    ++l.f122;
    rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = FIX_StoreRecord(rec, LOAN_GetFix(), 'U', nullptr, "RENEW", false);
    if (rc != 0) return rc;
    // The charge comes last, so a renewal that could not be stored costs the borrower nothing.
    return CSH_ItemCharge(l.bor_link, dialogMsg.doc_number, l.f110, "RENEW");
}

} // namespace

int IFC_C0440(int32_t &length, char *record) {
    CodecOwned<C0440Message> dialogMsg(CDC_DescC0440);
    IFC_IniC0440(&dialogMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0440(remaining, in, &dialogMsg);
    if (result == 0) {
        // Opened before any check runs, so that the messages added by get and put are there for
        // UTL_FlushErrInfo to move into the reply.
        UTL_OpenErrInfo("C04");
        int lines = 0;
        result = UTL_SetFile("BIBLS");
        if (result == 0)
            result = FRM_Record(static_cast<uint32_t>(dialogMsg.doc_number), "LENDERISBD",
                                &dialogMsg.data_lines, &lines);
        dialogMsg.no_lines = lines;
        Record rec{};
        if (result == 0) {
            // Only the first three characters of the action are compared; any other action returns
            // just the title lines.
            if (std::strncmp(dialogMsg.header.action, "GET", 3) == 0) result = get(dialogMsg, &rec);
            else if (std::strncmp(dialogMsg.header.action, "PUT", 3) == 0) result = put(dialogMsg, &rec);
        }
        REC_Free(&rec);
        int count = 0;
        UTL_FlushErrInfo(&dialogMsg.error_lines, &count, nullptr);
        dialogMsg.no_error_lines = count;
    }
    // The sign of the result picks the message table: negative codes come from "Common", positive
    // ones from "C04".
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &dialogMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0440(written, out, &dialogMsg);
    length = written;
    // Both line buffers are freed only after IFC_PutC0440 has written the reply from the message.
    MEM_DataFree(&dialogMsg.data_lines);
    MEM_DataFree(&dialogMsg.error_lines);
    return result;
}
