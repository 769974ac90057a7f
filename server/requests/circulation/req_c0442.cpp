// C0442: return of an item at the desk. The reply carries the return's flag lines, the
// borrower of the ended loan, the title and item, the return and due dates and the item's
// lines.
#include <cstdio>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/circulation/ciu.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/loan.h"
#include "server/services/util/rdr.h"

namespace {

// The borrower's key, title and name into the reply.
int borrowerFields(C0442Message &returnMsg, long borrower) {
    Record rec{};
    int rc = UTL_ReadBen(borrower, nullptr, &rec);
    if (rc != 0) return rc;
    std::snprintf(returnMsg.id, sizeof returnMsg.id, "%011ld!", borrower);
    if (RCS_Get(&rec, "104", returnMsg.title, sizeof returnMsg.title) != 0)
        returnMsg.title[0] = 0;
    if (RCS_Get(&rec, "102", returnMsg.name, sizeof returnMsg.name) != 0) returnMsg.name[0] = 0;
    REC_Free(&rec);
    return 0;
}

} // namespace

int IFC_C0442(int32_t &length, char *record) {
    CodecOwned<C0442Message> returnMsg(CDC_DescC0442);
    IFC_IniC0442(&returnMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0442(remaining, in, &returnMsg);
    if (result == 0) {
        long bib = 0, sequence = 0, borrower = 0;
        result = LOAN_ReturnItem(returnMsg.barcode, &bib, &sequence, &borrower,
                                 returnMsg.override, returnMsg.returned_date,
                                 returnMsg.returned_hour, returnMsg.due_date, returnMsg.due_hour,
                                 &returnMsg.item_lines);
        returnMsg.doc_number = static_cast<int32_t>(bib);
        returnMsg.item_sequence = static_cast<int32_t>(sequence);
        if (result == 0 && borrower != 0) {
            result = borrowerFields(returnMsg, borrower);
            if (result == 0) CIU_LastActivityDate(borrower, nullptr, nullptr);
        }
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &returnMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0442(written, out, &returnMsg);
    length = written;
    MEM_DataFree(&returnMsg.item_lines);
    return result;
}
