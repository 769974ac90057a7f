// C0453: the fast desk. "LOAN" first runs the borrower and loan checks without writing; each
// text segment of their lines comes back as a confirmable entry, and only a loan without
// entries is made. The same request with force "Y" (counted only for a borrower whose
// override permission "206" is "Y") lends without the overridable checks. Any other action
// returns the item. A loan or return that was written gets a receipt in a print file whose
// name goes back in the reply.
//
// Answer entries (at most 99, the two-digit count) and the layout of the checks' error
// information: server/circulation/loan_lines.h.
// The layout of the checks' error information: server/circulation/loan_lines.h.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/loan.h"
#include "server/circulation/loan_lines.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kPatronNotFound = 116;
constexpr int kNotOnLoan = 105;
constexpr int kErrInfoSize = 1000;

void batchAnswerEntry(DataBuffer *reply, int32_t *count, int number, const char *text,
                      char flag) {
    LOAN_FastEntry(reply, count, number, text != nullptr ? text : MSG_Text("C04", number), flag);
}

void batchSplitErrorLines(DataBuffer *reply, int32_t *count, const DataBuffer *info) {
    std::vector<std::string> segments;
    LOAN_ErrorSegments(info->data, info->data != nullptr ? info->length : 0, &segments);
    for (const std::string &t : segments)
        batchAnswerEntry(reply, count, 0, t.c_str(), 'Y');
}

int openReceipt(C0453Message &fastMsg, long borrower, const char *form) {
    // The request's file goes on only when it is one Server gave out in its temporary folder,
    // so that no request chooses where the server writes; a name the reply cannot carry whole
    // would send the client to another file.
    char path[XPRT_NAME_MAX + 1] = "";
    std::string asked(fastMsg.prtfile, strnlen(fastMsg.prtfile, sizeof fastMsg.prtfile));
    int rc = CSH_PrintFile(asked.c_str(), path, sizeof fastMsg.prtfile);
    if (rc != 0) return rc == XPRT_E_OPEN ? UTL_E_TMPNAME : rc;
    rc = XPRT_Open(path, form);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(fastMsg.prtfile, sizeof fastMsg.prtfile, path);
    const char *email = nullptr;
    char language[8] = "";
    CIU_GetMailAddress(borrower, &email, language);
    if (email != nullptr) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(email));
    if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(borrower), nullptr, form);
    return rc;
}

int batchLoanReceipt(C0453Message &fastMsg, long borrower, long item) {
    int rc = openReceipt(fastMsg, borrower, "RECEIPTH");
    if (rc == 0) rc = UTL_SetFile("LOANS");
    if (rc == 0) {
        ResultSet set{};
        rc = SET_Prepare(&set);
        if (rc == 0 && LST_Put(&set.ids, static_cast<int32_t>(item)) != 0) rc = -451;
        if (rc == 0) rc = XPRT_List(&set, "RECEIPTENT");
        SET_Free(&set);
    }
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int batchReturnReceipt(C0453Message &fastMsg, long borrower, long item, const char *due, const char *hour) {
    int rc = openReceipt(fastMsg, borrower, "RRECEIPTH");
    if (rc == 0) rc = UTL_SetFile("LOANS");
    Record rec{};
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(item), &rec);
    if (rc == 0) {
        // The closed loan's due date and hour, for the receipt only.
        RCS_Put(&rec, "103", due);
        RCS_Put(&rec, "104", hour);
        rc = XPRT_Record(static_cast<int32_t>(item), &rec, "RRECEIPTENT");
    }
    REC_Free(&rec);
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

// The borrower's override permission "206".
std::string overridePermission(long borrower) {
    Record rec{};
    if (UTL_ReadBenPrm(borrower, nullptr, &rec, nullptr, nullptr) != 0) return "";
    char flag[4] = "";
    if (RCS_Get(&rec, "206", flag, sizeof flag) != 0) flag[0] = 0;
    REC_Free(&rec);
    return flag;
}

int batchLoan(C0453Message &fastMsg) {
    char work[2] = "N";
    long borrower = 0;
    if (CIU_FindBen(fastMsg.key_data, &borrower) != 0) {
        batchAnswerEntry(&fastMsg.error_lines, &fastMsg.no_error_lines, kPatronNotFound, nullptr, 'N');
        return 0;
    }
    long title = 0, sequence = 0;
    int rc = 0;
    bool lent = false;
    bool forced = fastMsg.force[0] == 'Y' && overridePermission(borrower) == "Y";
    if (forced) {
        rc = LOAN_LoanItem(borrower, fastMsg.barcode, 0, nullptr, &title, &sequence, "Y", nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        lent = rc == 0;
    } else {
        DataBuffer info{};
        MEM_DataInit(&info, kErrInfoSize);
        unsigned lines = 0;
        char override[2] = "";
        CIU_CheckBen(borrower, CIU_CHECK_LOAN, override, nullptr, &lines, &info);
        std::snprintf(work, sizeof work, "%s", override);
        batchSplitErrorLines(&fastMsg.error_lines, &fastMsg.no_error_lines, &info);
        MEM_DataClear(&info);
        int count = 0;
        rc = LOAN_LoanItem(borrower, fastMsg.barcode, 0, nullptr, &title, &sequence, "C", nullptr,
                           nullptr, nullptr, &info, &count);
        batchSplitErrorLines(&fastMsg.error_lines, &fastMsg.no_error_lines, &info);
        MEM_DataFree(&info);
        if (rc == 0 && fastMsg.no_error_lines == 0) {
            rc = LOAN_LoanItem(borrower, fastMsg.barcode, 0, nullptr, &title, &sequence, "Y",
                               nullptr, nullptr, nullptr, nullptr, nullptr);
            lent = rc == 0;
        }
    }
    std::snprintf(fastMsg.force, sizeof fastMsg.force, "%s", work);
    // A receipt only for a loan that was made.
    if (lent) {
        long item = 0;
        rc = UTL_GetMexId(title, sequence, &item);
        if (rc != 0) return rc;
        rc = batchLoanReceipt(fastMsg, borrower, item);
    }
    return rc == LOAN_WARNING ? 0 : rc;
}

int batchReturn(C0453Message &fastMsg) {
    long title = 0, sequence = 0, borrower = 0;
    char date[9] = "", hour[5] = "", due[9] = "", dueHour[5] = "";
    int rc = LOAN_ReturnItem(fastMsg.barcode, &title, &sequence, &borrower, fastMsg.force, date,
                             hour, due, dueHour, nullptr);
    if (rc > 0) {
        batchAnswerEntry(&fastMsg.error_lines, &fastMsg.no_error_lines, rc, nullptr, 'N');
        return 0;
    }
    if (rc < 0) return rc;
    if (borrower == 0) {
        batchAnswerEntry(&fastMsg.error_lines, &fastMsg.no_error_lines, kNotOnLoan, nullptr, 'N');
        return 0;
    }
    long item = 0;
    rc = UTL_GetMexId(title, sequence, &item);
    if (rc != 0) return rc;
    // A return stopped by the loan's status (claimed or lost, not overridden) wrote nothing:
    // no receipt then.
    char status[2] = "";
    FixedField table[] = {{status, 'X', 1, 0, "100", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    if (UTL_ReadRecFix("LOANS", item, table, nullptr) != 0 || std::strcmp(status, "R") != 0)
        return 0;
    return batchReturnReceipt(fastMsg, borrower, item, due, dueHour);
}

} // namespace

int IFC_C0453(int32_t &length, char *record) {
    CodecOwned<C0453Message> fastMsg(CDC_DescC0453);
    IFC_IniC0453(&fastMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0453(remaining, in, &fastMsg);
    if (result == 0) result = std::strncmp(fastMsg.header.action, "LOAN", 4) == 0 ? batchLoan(fastMsg) : batchReturn(fastMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &fastMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0453(written, out, &fastMsg);
    length = written;
    MEM_DataFree(&fastMsg.error_lines);
    return result;
}
