// C0512: an invoice header's total beside the signed sum of its lines, through the code's
// fixed-field table (each total after its debit or credit letter).
#include <cstdio>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/util/fix.h"

namespace {

int work(C0512Message &m) {
    int32_t header = 0;
    int rc = PURVEYOR_GetInvoiceHd(ACQI_Trim(m.vendor_code).c_str(), ACQI_Trim(m.invoice_number).c_str(),
                                   &header);
    if (rc != 0) return rc;
    int64_t total = 0, lines = 0;
    char totalSign[2] = "D", linesSign[2] = "D";
    long count = 0;
    rc = PURVEYOR_GetInvSummary(header, &total, totalSign, &lines, linesSign, &count);
    m.invoice_total = static_cast<double>(total) / 100.0;
    m.lines_total = static_cast<double>(lines) / 100.0;
    std::snprintf(m.invoice_total_marker, sizeof m.invoice_total_marker, "%c", totalSign[0]);
    std::snprintf(m.lines_total_marker, sizeof m.lines_total_marker, "%c", linesSign[0]);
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
