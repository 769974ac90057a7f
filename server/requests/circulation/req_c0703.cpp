// C0703: the receipt of one cash transaction ("PAYMENT") in a new print file, whose name the
// reply returns.
#include <cstdio>

#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/interchange/report/xprt.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

// Selects CASHT so that sequence is looked up among the cash transactions, obtains a print file
// name through XPRT_Param and prints the record. The name enters the reply before printing, so
// printfile is already filled if XPRT_Record then fails.
int printOne(C0703Message &receiptMsg) {
    int rc = UTL_SetFile("CASHT");
    if (rc != 0) return rc;
    char name[XPRT_NAME_MAX + 1] = "";
    rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(receiptMsg.printfile, sizeof receiptMsg.printfile, name);
    return XPRT_Record(receiptMsg.sequence, nullptr, "PAYMENT");
}

} // namespace

// record carries the request in and the reply out, and length changes with it. A failed request is
// encoded too, with its message in the header.
int IFC_C0703(int32_t &length, char *record) {
    CodecOwned<C0703Message> receiptMsg(CDC_DescC0703);
    IFC_IniC0703(&receiptMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0703(remaining, in, &receiptMsg);
    if (result == 0) result = printOne(receiptMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &receiptMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0703(written, out, &receiptMsg);
    length = written;
    return result;
}
