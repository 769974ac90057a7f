// C0450: the replacement cost of a lost item ("GET": the item's "A86") and its bill ("PUT":
// the cost booked as a "LOST" cash entry for the borrower of the item's newest loan history
// record, his cash limit checked, then the bill "LOSTBILL" with the cost in "REP" for the
// print only). Amounts are exact hundredths throughout.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/desk.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/circulation/loan.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

// Prices a lost item and bills it in two separate requests: replacementCost reads the price from
// the item, and lostBill takes the sum that comes back in the message without reading the item's
// price again. Money is a double only inside the message and is turned into whole hundredths
// before it is booked or printed. lostBill works in a fixed order: find the borrower, book the
// cost, check his limit, print.
constexpr int kNoBorrower = 116;

// "1234,50" right-aligned in 10 characters (wider when the amount needs it).
std::string billAmount(CshCents cents) {
    char text[40];
    // The remainder is padded to two digits: 123450 gives "1234,50" and 5 gives "0,05".
    std::snprintf(text, sizeof text, "%lld,%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    char out[48];
    // Ten is a minimum width, so "1234,50" gets three leading blanks and a longer amount is not
    // cut.
    std::snprintf(out, sizeof out, "%10s", text);
    return out;
}

int replacementCost(C0450Message &billMsg) {
    long item = 0;
    int rc = UTL_GetMexId(billMsg.doc_number, billMsg.item_sequence, &item);
    if (rc != 0) return rc;
    char cost[21] = "";
    // The row of nulls ends the table.
    FixedField table[] = {{cost, 'X', 20, 0, "A86", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("ITEMS", item, table, nullptr);
    if (rc != 0) return rc;
    CshCents cents = 0;
    // A cost that is missing, unreadable or negative is answered as 0, not as an error.
    if (!CSH_ParseCents(cost, &cents) || cents < 0) cents = 0;
    // 1250 hundredths go out as 12.5.
    billMsg.replacement_sum = static_cast<double>(cents) / 100.0;
    return 0;
}

int lostBill(C0450Message &billMsg) {
    long item = 0, history = 0;
    int rc = UTL_GetMexId(billMsg.doc_number, billMsg.item_sequence, &item);
    if (rc != 0) return rc;
    rc = LOAN_LatestHistory(item, &history);
    if (rc != 0) return rc;
    int32_t borrower = 0;
    FixedField table[] = {{&borrower, 'N', 9, 0, "BOR$L", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("LOANH", history, table, nullptr);
    if (rc != 0) return rc;
    // Checked before any booking, so a history record without a borrower ends with 116 and no cash
    // entry.
    if (table[0].length == 0 || borrower <= 0) return kNoBorrower;
    CshCents cents = CSH_WireCents(billMsg.replacement_sum);
    // A zero sum skips the booking and the limit check, yet the bill is still printed, with
    // "0,00".
    if (cents != 0) {
        CashEntry entry;
        CSH_Init(&entry);
        entry.borrower = borrower;
        entry.bib = billMsg.doc_number;
        entry.amount = cents;
        entry.type = CSH_CodeLookup("LOST");
        // Filled from the session only if CSH_Init left it empty.
        if (entry.sublibrary[0] == 0)
            std::snprintf(entry.sublibrary, sizeof entry.sublibrary, "%s", COMM.sublibrary);
        rc = CSH_AddRecord(&entry);
        // The limit is tested with the new entry already added; a nonzero answer ends the request
        // before the bill is printed.
        if (rc == 0) rc = CSH_CheckLimit(borrower);
        if (rc != 0) return rc;
    }
    if (std::strncmp(billMsg.printer_names, "NO-PRINT", 8) == 0) return 0;
    // The record is read and printed by its number alone, so the loan history must be the current
    // file.
    rc = UTL_SetFile("LOANH");
    if (rc != 0) return rc;
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(history), &rec);
    if (rc == 0) rc = RCS_Put(&rec, "REP", billAmount(cents).c_str());
    char path[XPRT_NAME_MAX + 1] = "";
    if (rc == 0) rc = XPRT_Param(XPRT_OPT_FILE, path);
    // From the read onwards each step runs only while rc is 0, so every outcome reaches the single
    // REC_Free below.
    if (rc == 0 && std::strlen(path) >= sizeof billMsg.prtfile) rc = UTL_E_TMPNAME;
    if (rc == 0) {
        UTI_AnswerFetchable(billMsg.prtfile, sizeof billMsg.prtfile, path);
        rc = XPRT_Record(static_cast<int32_t>(history), &rec, "LOSTBILL");
    }
    REC_Free(&rec);
    return rc;
}

// An action that is neither "GET" nor "PUT" returns 0 and does nothing.
int work(C0450Message &billMsg) {
    const char *action = billMsg.header.action;
    if (std::strncmp(action, "GET", 3) == 0) return replacementCost(billMsg);
    if (std::strncmp(action, "PUT", 3) == 0) return lostBill(billMsg);
    return 0;
}

} // namespace

int IFC_C0450(int32_t &length, char *record) {
    CodecOwned<C0450Message> billMsg(CDC_DescC0450);
    IFC_IniC0450(&billMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0450(remaining, in, &billMsg);
    if (result == 0) result = work(billMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &billMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0450(written, out, &billMsg);
    length = written;
    return result;
}
