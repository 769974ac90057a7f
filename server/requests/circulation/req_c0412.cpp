// C0412: the hold status of an item: "S" when it is assigned to a hold or waits on the hold
// shelf, "Y" when the desk's own item could fill a waiting hold, else "N".
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/foundation/dat.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/hold.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"

namespace {

int work(C0412Message &stateMsg) {
    std::strcpy(stateMsg.hold_state, "N");
    long item = 0;
    int rc = UTL_GetMexId(stateMsg.doc_number, stateMsg.item_sequence, &item);
    if (rc != 0) return rc;
    char query[128];
    std::snprintf(query, sizeof query, "MID=%ld AND EHD>=%s AND (STS=%s OR STS=%s)", item,
                  DAT_Sysdate("YYYYMMDD"), "B", "S");
    long count = 0;
    if ((rc = CIU_CountFind("HOLDS", query, &count)) < 0) return rc;
    if (count > 0) {
        std::strcpy(stateMsg.hold_state, "S");
        return 0;
    }
    if (UTL_OwnItem(item) == 0) return 0;
    long waiting = 0;
    rc = HOLD_Present(stateMsg.doc_number, item, 0, &waiting);
    if (rc == 0 && waiting > 0) std::strcpy(stateMsg.hold_state, "Y");
    return rc;
}

} // namespace

int IFC_C0412(int32_t &length, char *record) {
    CodecOwned<C0412Message> stateMsg(CDC_DescC0412);
    IFC_IniC0412(&stateMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0412(remaining, in, &stateMsg);
    if (result == 0) result = work(stateMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &stateMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0412(written, out, &stateMsg);
    length = written;
    return result;
}
