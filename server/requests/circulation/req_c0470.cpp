// C0470: one hold as the tree view's XML text ("TREEINFO"), at most 50000 characters.
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/xml_print.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/hold.h"
#include "server/services/utl.h"

namespace {

constexpr uint32_t kMaxText = 50000;

// Resolves the three request numbers to a record id, makes HOLDS the current file, then lets
// XFRM_RecOut fill dsp. If either of the first two steps fails, no text is produced and the code
// goes straight back.
int treeText(C0470Message &holdTreeMsg) {
    long id = 0;
    int rc = HOLD_GetId(holdTreeMsg.doc_number, holdTreeMsg.item_sequence, holdTreeMsg.sequence,
                        nullptr, &id);
    if (rc == 0) rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    rc = XFRM_RecOut(static_cast<uint32_t>(id), nullptr, "TREEINFO", &holdTreeMsg.dsp);
    // Lowers the length field alone and leaves the buffer as it is: a text of 62000 goes out as
    // its first 50000 characters.
    if (holdTreeMsg.dsp.length > kMaxText) holdTreeMsg.dsp.length = kMaxText;
    return rc;
}

} // namespace

int IFC_C0470(int32_t &length, char *record) {
    CodecOwned<C0470Message> holdTreeMsg(CDC_DescC0470);
    IFC_IniC0470(&holdTreeMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0470(remaining, in, &holdTreeMsg);
    if (result == 0) result = treeText(holdTreeMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &holdTreeMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0470(written, out, &holdTreeMsg);
    length = written;
    // The text is released only now, because IFC_PutC0470 still needs it to encode the reply.
    MEM_DataFree(&holdTreeMsg.dsp);
    return result;
}
