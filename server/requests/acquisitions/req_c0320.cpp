// C0320: the routing slip "ROUTL" of one routing list in a print file.
#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"

namespace {

// Turns the title, copy and routing sequence of the request into a list number and prints that
// list's slip into the message's own printfile buffer. The wrapper encodes the message back over
// the request's buffer even after a failure.
int C0320_PrintRoutingSlip(C0320Message *m) {
    long subscription = 0, list = 0;
    int rc = SER_AboRtlId(m->doc_number, m->copy_sequence, m->routing_sequence, &subscription,
                          &list);
    if (rc != 0) return rc;
    // A lookup that returns 0 but leaves the list at 0 still means there is nothing to print.
    if (list == 0) return SERR_NO_ROUTING_LIST;
    return SERR_PrintRoutingSlip(m->printfile, sizeof m->printfile, list);
}

} // namespace

int IFC_C0320(int32_t &length, char *record) {
    C0320Message m;
    IFC_IniC0320(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0320(remaining, in, &m);
    const int result = C0320_PrintRoutingSlip(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0320(written, out, &m);
    length = written;
    return result;
}
