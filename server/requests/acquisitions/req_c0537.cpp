// C0537: an invoice header's total, the signed sum of its lines and their number.
#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/requests/acquisitions/req_invoice.h"

namespace {

// Answers with an invoice's totals by handing the decoded message to the shared template, which
// fills the amounts and signs in place. The count starts at 0, so a failed header look-up, which
// returns before touching it, reports no lines.
int work(C0537Message &m) {
    long count = 0;
    int rc = ACQI_InvoiceTotals(m, &count);
    m.no_lines = static_cast<int32_t>(count);
    return rc;
}

} // namespace

int IFC_C0537(int32_t &length, char *record) {
    CodecOwned<C0537Message> message(CDC_DescC0537);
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
