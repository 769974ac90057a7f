// C0408: the loan record of an item in display form "TREEINFO", at most 50000 characters;
// -457 for an item without loan record.
#include <memory>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/rec.h"
#include "server/records/xml_print.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr uint32_t kMaxText = 50000;

int loanDisplay(C0408Message &loanMsg) {
    long item = 0;
    int rc = UTL_GetMexId(loanMsg.doc_number, loanMsg.item_sequence, &item);
    if (rc != 0) return rc;
    rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    rc = XFRM_RecOut(static_cast<uint32_t>(item), nullptr, "TREEINFO", &loanMsg.dsp);
    if (loanMsg.dsp.length > kMaxText) loanMsg.dsp.length = kMaxText;
    return rc;
}

} // namespace

int IFC_C0408(int32_t &length, char *record) {
    // The message is the request's own, never kept between requests.
    auto owned = std::make_unique<C0408Message>();
    C0408Message &loanMsg = *owned;
    IFC_IniC0408(&loanMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0408(remaining, in, &loanMsg);
    if (result == 0) result = loanDisplay(loanMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &loanMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0408(written, out, &loanMsg);
    length = written;
    MEM_DataFree(&loanMsg.dsp);
    return result;
}
