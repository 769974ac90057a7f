// C0333: removes the subscription's link to its holdings record; 111 when it has none.
#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

// Finds the subscription by title and copy, checks that it carries a holdings number, then drops
// the field and stores the subscription. The holdings record itself is neither read nor changed.
int C0333_UnlinkHoldings(C0333Message *m) {
    OwnedRecord sub;
    int rc = SERR_ReadSubscription(m->doc_number, m->copy_sequence, &sub.rec);
    if (rc != 0) return rc;
    char linked[16] = "";
    if (RCS_Get(&sub.rec, "HOL$L", linked, 9) != 0 || linked[0] == '\0') return SERR_NOT_LINKED;
    // The test above reads only HOL$L, but the delete names the whole HOL field, so it is not
    // limited to the number.
    RCS_Delete(&sub.rec, "HOL");
    return UTL_UpdateRecord(&sub.rec);
}

} // namespace

int IFC_C0333(int32_t &length, char *record) {
    C0333Message m;
    IFC_IniC0333(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0333(remaining, in, &m);
    int result = C0333_UnlinkHoldings(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0333(written, out, &m);
    length = written;
    return result;
}
