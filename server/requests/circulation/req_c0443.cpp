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
#include "server/requests/circulation/req_ciu.h"
#include "server/requests/util/rdr.h"
#include "server/services/utl.h"

namespace {

C0443Message receiptMsg;

constexpr int kMaxEntries = 200;
constexpr int kTooMany = 172;
constexpr size_t kCountAt = IFC_HDR_LEN + 2 + 100; // the count after print_id and prtfile

// Starts the borrower's printout: a new print file for the first one, a new printout in it
// for each further one; his address and language when he has them.
int startPrintout(long borrower, bool first) {
    int rc = 0;
    if (first) {
        char path[XPRT_NAME_MAX + 1] = "";
        rc = XPRT_Param(XPRT_OPT_FILE, path);
        if (rc != 0) return rc;
        if (std::strlen(path) >= sizeof receiptMsg.prtfile) return UTL_E_TMPNAME;
        rc = XPRT_Open(path, "RECEIPTH");
        if (rc == 0) std::snprintf(receiptMsg.prtfile, sizeof receiptMsg.prtfile, "%s", path);
    } else {
        rc = XPRT_Reopen("RECEIPTH");
    }
    if (rc != 0) return rc;
    const char *email = nullptr;
    char language[8] = "";
    CIU_GetMailAddress(borrower, &email, language);
    if (email != nullptr) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(email));
    if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    return 0;
}

int borrowerReceipt(long borrower) {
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

int loanReceipts() {
    if (receiptMsg.no_loans <= 0) return 0;
    IdList borrowers{};
    for (int i = 0; i < receiptMsg.no_loans; ++i)
        if (LST_Put(&borrowers, receiptMsg.ben_idn[i]) != 0) {
            LST_Free(&borrowers);
            return -451;
        }
    LST_Sort(&borrowers);
    int result = 0;
    bool opened = false;
    for (uint32_t k = 0; k < borrowers.count; ++k) {
        long borrower = borrowers.ids[k];
        int rc = UTL_SetFile("USERS");
        if (rc == 0) rc = startPrintout(borrower, !opened);
        if (rc != 0) {
            result = rc;
            break;
        }
        opened = true;
        rc = borrowerReceipt(borrower);
        if (rc != 0) result = rc;
    }
    LST_Free(&borrowers);
    if (opened) {
        int closed = XPRT_Close();
        if (result == 0) result = closed;
    }
    return result;
}

} // namespace

int IFC_C0443(int32_t &length, char *record) {
    IFC_IniC0443(&receiptMsg);
    // The codec keeps at most 200 entries; a longer request is refused, not cut.
    bool tooMany = length >= static_cast<int32_t>(kCountAt + 4) &&
                   std::atoi(std::string(record + kCountAt, 4).c_str()) > kMaxEntries;
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0443(remaining, in, &receiptMsg);
    if (result == 0) result = tooMany ? kTooMany : loanReceipts();
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &receiptMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0443(written, out, &receiptMsg);
    length = written;
    return result;
}
