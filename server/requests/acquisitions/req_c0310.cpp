// C0310: the claims of one item (doc_number and item_sequence; item_sequence 0 takes every
// item of the title) or, with the action word "SUBSC", of every item of the copy's
// subscription, as the lines of the table form "CLAIM-LIST".
#include <cstring>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {


int work(C0310Message *m) {
    OwnedList items{OwnedList::Allocated};
    long keys[2] = {m->doc_number, m->item_sequence};
    int rc = 0;
    if (std::strncmp(m->header.action, "SUBSC", 5) == 0) {
        long subscription = 0;
        rc = SER_AboRtlId(m->doc_number, m->copy_sequence, 0, &subscription, nullptr);
        if (rc != 0) return rc;
        if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
        rc = UTL_GetLinkList(static_cast<uint32_t>(subscription), "MEX", nullptr, &items.list);
        if (rc != 0) return rc;
        keys[1] = 0; // each item's own sequence
    } else {
        if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
        rc = ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(m->doc_number),
                        m->item_sequence, &items.list);
        if (rc != 0) return rc;
    }
    int lines = 0;
    rc = PURVEYOR_ClaimsList("ITEMS", &items.list, &m->list_lines, &lines, keys);
    m->no_lines = lines;
    return rc;
}

} // namespace

int IFC_C0310(int32_t &length, char *record) {
    C0310Message m;
    IFC_IniC0310(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0310(remaining, in, &m);
    int result = work(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0310(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return result;
}
