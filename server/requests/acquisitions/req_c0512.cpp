// C0512: an invoice header's total beside the signed sum of its lines, through the code's
// fixed-field table (each total after its debit or credit letter).
#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/services/util/fix.h"

namespace {

int work(C0512Message &m) {
    long count = 0;
    int rc = ACQI_InvoiceTotals(m, &count);
    return rc;
}

} // namespace

int IFC_C0512(int32_t &length, char *record) {
    C0512Message *m = IFC_GetReqC0512();
    IFC_IniC0512(m);
    FIX_ClearAll(IFC_GetFixC0512());
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0512(remaining, in, m);
    int result = work(*m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0512(written, out, m);
    length = written;
    return result;
}
