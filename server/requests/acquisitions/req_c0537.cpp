// C0537: an invoice header's total, the signed sum of its lines and their number.
#include <cstdio>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_purveyor.h"

namespace {

int work(C0537Message &m) {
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
    m.no_lines = static_cast<int32_t>(count);
    return rc;
}

C0537Message message;

} // namespace

int IFC_C0537(int32_t &length, char *record) {
    IFC_IniC0537(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0537(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0537(written, out, &message);
    length = written;
    return result;
}
