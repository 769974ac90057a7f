// C0331: links the subscription to an existing holdings record (HOL$L); 112 when it is
// linked already.
#include <cstdio>

#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

// Reads the subscription by title and copy through SERR_ReadSubscription, which C0330 shares, and
// writes the holdings number into it unless one is there already. The put changes only the record
// in memory; UTL_UpdateRecord at the end stores it.
int C0331_LinkHoldings(C0331Message *m) {
    OwnedRecord sub;
    int rc = SERR_ReadSubscription(m->doc_number, m->copy_sequence, &sub.rec);
    if (rc != 0) return rc;
    char linked[16] = "";
    // An empty HOL$L counts as not linked, just like a missing one.
    if (RCS_Get(&sub.rec, "HOL$L", linked, 9) == 0 && linked[0] != '\0') return SERR_LINKED;
    char number[16];
    // Nine digits with leading zeros, the form C0330 writes too: 1234 becomes "000001234".
    std::snprintf(number, sizeof number, "%09ld", static_cast<long>(m->hol_doc_number));
    RCS_Put(&sub.rec, "HOL$L", number);
    return UTL_UpdateRecord(&sub.rec);
}

} // namespace

int IFC_C0331(int32_t &length, char *record) {
    C0331Message m;
    IFC_IniC0331(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0331(remaining, in, &m);
    int result = C0331_LinkHoldings(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0331(written, out, &m);
    length = written;
    return result;
}
