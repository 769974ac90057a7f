// C0443: loan receipts for the desk's selected loan lines: one printout per borrower in one
// print file, in descending borrower order, each the borrower's head ("RECEIPTH") and the
// list of his lent items ("RECEIPTENT"), mailed to his address when he has one. A request
// of more than the 200 entries the message holds is refused and nothing is printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/receipt.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kTooMany = 172;

int borrowerReceipt(const C0443Message &receiptMsg, long borrower) {
    int rc = UTL_SetFile("USERS");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(borrower), nullptr, "RECEIPTH");
    if (rc == 0) rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    ResultSet set{};
    rc = SET_Prepare(&set);
    for (int i = 0; rc == 0 && i < receiptMsg.no_loans; ++i) {
        if (receiptMsg.ben_idn[i] != borrower) continue;
        long item = 0;
        rc = UTL_GetMexId(receiptMsg.doc_number[i], receiptMsg.item_sequence[i], &item);
        if (rc == 0 && LST_Put(&set.ids, static_cast<int32_t>(item)) != 0) rc = -451;
    }
    // The item look-ups select other files: the list form is one of the loans.
    if (rc == 0 && set.ids.count > 0) rc = UTL_SetFile("LOANS");
    if (rc == 0 && set.ids.count > 0) rc = XPRT_List(&set, "RECEIPTENT");
    SET_Free(&set);
    return rc;
}

} // namespace

int IFC_C0443(int32_t &length, char *record) {
    CodecOwned<C0443Message> receiptMsg(CDC_DescC0443);
    IFC_IniC0443(&receiptMsg);
    bool tooMany = CIRC_ReceiptTooMany(length, record);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0443(remaining, in, &receiptMsg);
    if (result == 0) result = tooMany ? kTooMany
                                 : CIRC_ReceiptRun(receiptMsg.ben_idn, receiptMsg.no_loans,
                                                   "RECEIPTH", receiptMsg.prtfile,
                                                   sizeof receiptMsg.prtfile, [&](long borrower) {
                                                       return borrowerReceipt(receiptMsg, borrower);
                                                   });
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &receiptMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0443(written, out, &receiptMsg);
    length = written;
    return result;
}
