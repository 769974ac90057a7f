// C0469: recall of a loan. "GET" proposes an earlier due date from the recall periods of the
// "Period" table ("RECALLMIN" days from the loan date, or in mode 2 "RECALLMAX" days from
// today, 3 when none), at least tomorrow, past closed days and never later than the current due
// date. "PUT" records the recall (recall date, due date before it, new due date) and prints the
// recall letters "BORR_RECALL" and "LOAN_RECALL" into a new print file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/circulation/ciu.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kBeforeToday = 112;
constexpr int kSearchDays = 366;

std::string value(Record *rec, const char *tag) {
    char buf[64] = "";
    if (RCS_Get(rec, tag, buf, sizeof buf) != 0) return {};
    std::string v = buf;
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

std::string addDays(const std::string &date, int days) {
    char out[DAT_MAXTEXT] = "";
    if (DAT_AddDays(6, 6, date.c_str(), out, days) != 0) return date;
    return out;
}

// The days of a "Period" column for the key; a leading "+" is skipped.
long periodDays(const std::string &key, const char *column) {
    const char *v = LENDER_GetStatusValue("Period", COMM.sublibrary, key.c_str(), column);
    if (v == nullptr) return 0;
    if (v[0] == '+') ++v;
    return std::atol(v);
}

int recallGet(C0469Message &recallMsg, Record *loan) {
    std::string today = DAT_Sysdate("YYYYMMDD");
    std::string lent = value(loan, "101");
    std::string due = value(loan, "103");
    std::snprintf(recallMsg.due_date, sizeof recallMsg.due_date, "%s", due.c_str());
    std::string itemStatus = value(loan, "110"), borStatus = value(loan, "111");
    std::string key = (itemStatus.empty() ? "  " : itemStatus) + (borStatus.empty() ? "  " : borStatus);
    long minimum = periodDays(key, "RECALLMIN");
    long maximum = periodDays(key, "RECALLMAX");
    if (maximum == 0) maximum = 3;
    std::string proposed = recallMsg.spare_number == 2 || minimum == 0
                               ? addDays(today, static_cast<int>(maximum))
                               : addDays(lent, static_cast<int>(minimum));
    if (proposed <= today) proposed = addDays(today, 1);
    for (int i = 0; i < kSearchDays && CIU_CloseDay(proposed.c_str()) != 0; ++i)
        proposed = addDays(proposed, 1);
    if (!due.empty() && proposed > due) proposed = due;
    std::snprintf(recallMsg.recall_due_date, sizeof recallMsg.recall_due_date, "%s",
                  proposed.c_str());
    return 0;
}

// The recall is written only when all three fields were set.
int recallPut(C0469Message &recallMsg, Record *loan) {
    std::string today = DAT_Sysdate("YYYYMMDD");
    if (std::strcmp(recallMsg.recall_due_date, today.c_str()) < 0) return kBeforeToday;
    int rc = RCS_Put(loan, "202", today.c_str());
    if (rc == 0) rc = RCS_Put(loan, "203", recallMsg.due_date);
    if (rc == 0) rc = RCS_Put(loan, "103", recallMsg.recall_due_date);
    if (rc != 0) return rc;
    rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = UTL_UpdateRecord(loan);
    return rc;
}

int recallLetters(C0469Message &recallMsg, long borrower, long loan) {
    char path[XPRT_NAME_MAX + 1] = "";
    int rc = XPRT_Param(XPRT_OPT_FILE, path);
    if (rc == 0) rc = XPRT_Open(path, "BORR_RECALL");
    if (rc != 0) return rc;
    UTI_AnswerFetchable(recallMsg.prtfile, sizeof recallMsg.prtfile, path);
    const char *email = nullptr;
    char language[8] = "";
    int address = CIU_GetMailAddress(borrower, &email, language);
    if (email != nullptr) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(email));
    if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(borrower), nullptr, "BORR_RECALL");
    if (rc == 0) rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(loan), nullptr, "LOAN_RECALL");
    int closed = XPRT_Close();
    if (address < 0) return address;
    return rc != 0 ? rc : closed;
}

int work(C0469Message &recallMsg) {
    long item = 0;
    int rc = UTL_GetMexId(recallMsg.doc_number, recallMsg.item_sequence, &item);
    if (rc != 0) return rc;
    Record loan{};
    rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(item), &loan);
    if (rc != 0) return rc;
    const char *action = recallMsg.header.action;
    if (std::strncmp(action, "GET", 3) == 0) {
        rc = recallGet(recallMsg, &loan);
    } else if (std::strncmp(action, "PUT", 3) == 0) {
        rc = recallPut(recallMsg, &loan);
        long borrower = 0;
        if (rc == 0 && RCS_GetLong(&loan, "BOR$L", &borrower) == 0)
            rc = recallLetters(recallMsg, borrower, item);
    }
    REC_Free(&loan);
    return rc;
}

} // namespace

int IFC_C0469(int32_t &length, char *record) {
    CodecOwned<C0469Message> recallMsg(CDC_DescC0469);
    IFC_IniC0469(&recallMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0469(remaining, in, &recallMsg);
    // Server chooses the print file; the request's name is not used.
    recallMsg.prtfile[0] = 0;
    if (result == 0) result = work(recallMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &recallMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0469(written, out, &recallMsg);
    length = written;
    return result;
}
