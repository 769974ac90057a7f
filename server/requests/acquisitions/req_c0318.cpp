// C0318: an item comes back from its routing list by its barcode: it is returned, its routing
// mark cleared, and it goes on to the next active routing list of its subscription (lent to the
// list's patron for the list's days per member, or marked when the list lends for 0 days) with
// the list's routing slip "ROUTL"; 101 when no active list follows.
#include <cstdio>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/foundation/str.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/circulation/loan.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

int C0318_ReturnFromRoute(C0318Message *m) {
    const std::string barcode = STR_TrimEnd(m->barcode);
    long bib = 0, sequence = 0, borrower = 0;
    char date[9] = "", hour[5] = "";
    int rc = LOAN_ReturnItem(barcode.c_str(), &bib, &sequence, &borrower, "N", date, hour,
                             nullptr, nullptr, nullptr);
    if (rc != 0 && rc != LOAN_NO_LOAN) return rc;
    // Without a loan record there is no routing list the item came from.
    const long previous = rc == 0 ? LOAN_GetRec()->rtl_link : 0;
    m->doc_number = static_cast<int32_t>(bib);
    long item = 0;
    if ((rc = UTL_GetMexId(bib, sequence, &item)) != 0) return rc;
    if ((rc = SER_SetItemCirculate(item, 0, 0)) != 0) return rc;
    long list = 0, patron = 0, days = 0;
    if ((rc = SER_RouteInfo(item, previous, &list, &patron, &days)) != 0) return rc;
    if (days != 0) {
        const int period = static_cast<int>(days);
        long title = 0, seq = 0;
        char override[3] = "";
        rc = LOAN_LoanItem(patron, barcode.c_str(), list, &period, &title, &seq, "Y", override,
                           nullptr, nullptr, nullptr, nullptr);
    } else {
        rc = SER_SetItemCirculate(item, list, 1);
    }
    if (rc != 0) return rc;
    if ((rc = SER_UpdateRoute(list, item)) != 0) return rc;
    return SERR_PrintRoutingSlip(m->printfile, sizeof m->printfile, list);
}

} // namespace

int IFC_C0318(int32_t &length, char *record) {
    C0318Message m;
    IFC_IniC0318(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0318(remaining, in, &m);
    const int result = C0318_ReturnFromRoute(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0318(written, out, &m);
    length = written;
    return result;
}
