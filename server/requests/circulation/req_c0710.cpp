// C0710: one cash transaction as the tree view's text ("TREEINFO"), at most 50000
// characters.
#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/xml_print.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/utl.h"

namespace {

// Decodes the request into a message, has the record's text built into its cshdata, and encodes
// the same message back over the request buffer. A nonzero result goes into the reply header and
// is also returned.
constexpr uint32_t kMaxText = 50000;

int treeText(C0710Message &treeMsg) {
    int rc = UTL_SetFile("CASHT");
    if (rc != 0) return rc;
    rc = XFRM_RecOut(static_cast<uint32_t>(treeMsg.sequence), nullptr, "TREEINFO",
                     &treeMsg.cshdata);
    // Lowering the length cuts the text: 62000 becomes 50000, 300 stays. This also runs when the
    // call above failed.
    if (treeMsg.cshdata.length > kMaxText) treeMsg.cshdata.length = kMaxText;
    return rc;
}

} // namespace

int IFC_C0710(int32_t &length, char *record) {
    CodecOwned<C0710Message> treeMsg(CDC_DescC0710);
    IFC_IniC0710(&treeMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0710(remaining, in, &treeMsg);
    if (result == 0) result = treeText(treeMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &treeMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0710(written, out, &treeMsg);
    length = written;
    MEM_DataFree(&treeMsg.cshdata);
    return result;
}
