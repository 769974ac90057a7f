// C0449: an item ticket ("ITEMSLIP") or, with action "TRANS", a transfer ticket
// ("RTRANSPORT", the item with its destination "DST" set for the print only) in a new print
// file; nothing is printed for the printer "NO-PRINT".
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

// Turns the document number and item sequence into an item id, obtains a new print file name and
// prints the item in one of two forms. IFC_C0449 decodes the request, calls this function and
// encodes the reply over the same buffer, with any nonzero result also set in the header. "ITEMS"
// must be selected before printing, since the item is then addressed by id alone.
int printTicket(C0449Message &ticketMsg) {
    if (std::strncmp(ticketMsg.printer_names, "NO-PRINT", 8) == 0) return 0;
    long item = 0;
    int rc = UTL_GetMexId(ticketMsg.doc_number, ticketMsg.item_sequence, &item);
    if (rc != 0) return rc;
    rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    char path[XPRT_NAME_MAX + 1] = "";
    rc = XPRT_Param(XPRT_OPT_FILE, path);
    if (rc != 0) return rc;
    // The name needs room for its closing zero, so one exactly as long as the field is refused,
    // before anything is printed.
    if (std::strlen(path) >= sizeof ticketMsg.prtfile) return UTL_E_TMPNAME;
    UTI_AnswerFetchable(ticketMsg.prtfile, sizeof ticketMsg.prtfile, path);
    if (std::strncmp(ticketMsg.header.action, "TRANS", 5) != 0)
        return XPRT_Record(static_cast<int32_t>(item), nullptr, "ITEMSLIP");
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(item), &rec);
    // Changes only the copy in memory, which is printed and then freed; the stored item keeps its
    // fields.
    if (rc == 0) rc = RCS_Put(&rec, "DST", ticketMsg.transfer_sublib);
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(item), &rec, "RTRANSPORT");
    REC_Free(&rec);
    return rc;
}

} // namespace

int IFC_C0449(int32_t &length, char *record) {
    CodecOwned<C0449Message> ticketMsg(CDC_DescC0449);
    IFC_IniC0449(&ticketMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0449(remaining, in, &ticketMsg);
    if (result == 0) result = printTicket(ticketMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &ticketMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0449(written, out, &ticketMsg);
    length = written;
    return result;
}
