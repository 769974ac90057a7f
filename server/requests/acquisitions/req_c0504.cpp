// C0504: the tree information of an order and of its title as labelled XML ("TREEINFO"), at
// most 50000 characters; the order's alone when its title is not stored.
#include <cstring>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/rec.h"
#include "server/records/xml_print.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

constexpr uint32_t kMost = 50000;

int work(C0504Message &m) {
    int32_t id = 0;
    int rc = PURVEYOR_GetOrder(m.doc_number, m.sequence, &id);
    if (rc != 0) return rc;
    UTL_SetFile("ORDER");
    XML_Labelit(&m.reply, "ORDINFO");
    XFRM_RecOut(static_cast<uint32_t>(id), nullptr, "TREEINFO", &m.reply);
    if ((rc = UTL_SetFile("BIBLS")) != 0) return rc;
    // An order whose title is not stored answers its own information alone.
    Record title{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(m.doc_number), &title);
    REC_Free(&title);
    if (rc == UTL_E_NOT_STORED) {
        if (m.reply.length > kMost) m.reply.length = kMost;
        UTL_SetFile("ORDER");
        return 0;
    }
    XML_Labelit(&m.reply, "BIBINFO");
    rc = XFRM_RecOut(static_cast<uint32_t>(m.doc_number), nullptr, "TREEINFO", &m.reply);
    if (m.reply.length > kMost) m.reply.length = kMost;
    UTL_SetFile("ORDER");
    return rc;
}

} // namespace

int IFC_C0504(int32_t &length, char *record) {
    CodecOwned<C0504Message> message(CDC_DescC0504);
    IFC_IniC0504(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0504(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0504(written, out, &message);
    length = written;
    MEM_DataFree(&message.reply);
    return result;
}
