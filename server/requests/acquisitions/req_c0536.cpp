// C0536: the tree information of a vendor as XML ("TREEINFO" of the vendor file).
#include <string>

#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/xml_print.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

// Looks up a vendor by code and returns its TREEINFO output in the reply. The wrapper decodes the
// request from the same buffer that later takes the answer, so the message must be fully read
// before it is written back. Trailing blanks are cut from the code first, and any non-zero result
// ends the work before the output step.
int work(C0536Message &m) {
    std::string code(m.vendor_code);
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    int32_t vendor = 0;
    int rc = PURVEYOR_GetVendor(code.c_str(), &vendor);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("VENDR")) != 0) return rc;
    return XFRM_RecOut(static_cast<uint32_t>(vendor), nullptr, "TREEINFO", &m.reply);
}

} // namespace

int IFC_C0536(int32_t &length, char *record) {
    CodecOwned<C0536Message> message(CDC_DescC0536);
    IFC_IniC0536(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0536(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0536(written, out, &message);
    length = written;
    // Freed only after the reply has been encoded into the record.
    MEM_DataFree(&message.reply);
    return result;
}
