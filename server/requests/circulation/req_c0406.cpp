// C0406: the detail of one hold in its fixed layout: the hold's fields, the borrower and his
// name, the item's barcode and the title's lines in display form "LENDERISBD". The message
// structure is one static structure: the fixed-field rows that fill the barcode and the name
// point into it.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/hold.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

int work(C0406Message &detailMsg) {
    FixedField barcode[] = {{detailMsg.barcode, 'X', 30, 0, "120", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    long id = 0;
    int rc = HOLD_GetId(detailMsg.doc_number, detailMsg.item_sequence, detailMsg.sequence, barcode,
                        &id);
    if (rc == 0) rc = UTL_ReadRecFix("HOLDS", id, HOLD_GetFix(), nullptr);
    if (rc != 0) return rc;
    HoldRecord &h = *HOLD_GetRec();
    FixedField name[] = {{detailMsg.name, 'X', 100, 0, "102", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("USERS", h.bor_link, name, nullptr);
    if (rc == 0) rc = UTL_SetFile("BIBLS");
    if (rc == 0) {
        int lines = 0;
        rc = FRM_Record(static_cast<uint32_t>(detailMsg.doc_number), "LENDERISBD",
                        &detailMsg.title_lines, &lines);
        detailMsg.no_lines = lines;
    }
    detailMsg.id = h.bor_link;
    detailMsg.hold_sequence = detailMsg.sequence;
    if (h.itm_link != 0) std::strcpy(h.f220, "Y");
    return rc;
}

} // namespace

int IFC_C0406(int32_t &length, char *record) {
    CodecOwned<C0406Message> detailMsg(CDC_DescC0406);
    IFC_IniC0406(&detailMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0406(remaining, in, &detailMsg);
    if (result == 0) result = work(detailMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &detailMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0406(written, out, &detailMsg);
    length = written;
    MEM_DataFree(&detailMsg.title_lines);
    return result;
}
