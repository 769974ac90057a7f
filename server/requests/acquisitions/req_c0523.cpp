// C0523: the arrival ticket ("ARRSLIP") of one arrival of an order, printed into a new
// temporary print file whose name the reply carries (the request's file and printer names are
// not read).
#include <cstdio>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

int work(C0523Message &m) {
    m.file_name[0] = 0;
    int32_t order = 0;
    int rc = PURVEYOR_GetOrder(m.doc_number, m.ord_sequence, &order);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ARRIV")) != 0) return rc;
    OwnedList ids{OwnedList::Allocated};
    rc = ACC_GetIdn(COMM.current_file, "ORDER", static_cast<uint32_t>(order), m.arr_sequence, &ids.list);
    if (rc < 0) return rc;
    if (ids.list.count == 0 || ids.list.ids[0] <= 0) return PURVEYOR_E_NOTFOUND;
    if ((rc = ACQO_PrintFile("", m.file_name, sizeof m.file_name)) != 0) return rc;
    UTL_SetFile("ARRIV");
    return XPRT_Record(ids.list.ids[0], nullptr, "ARRSLIP");
}


} // namespace

int IFC_C0523(int32_t &length, char *record) {
    CodecOwned<C0523Message> message(CDC_DescC0523);
    IFC_IniC0523(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0523(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0523(written, out, &message);
    length = written;
    return result;
}
