// C0518: the invoice lines of an order ("ORDER", list form "IVPLSTO") or of an invoice
// ("IVPLIST"), at most 40 a reply from the 1-based entry start.
#include <cstring>
#include <string>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

// The 1-based place in the list of the line the request names (vendor, invoice number and line
// number, the line after a save); 1 when it names none or none of the list's lines is it.
int32_t placeOfLine(const C0518Message &m, const IdList &lines) {
    const std::string vendor = ACQI_Trim(m.vendor_code), number = ACQI_Trim(m.invoice_number);
    int32_t id = 0;
    if (m.reserved_number <= 0 || number.empty() ||
        PURVEYOR_GetInvoiceLn(vendor.c_str(), number.c_str(), m.reserved_number, &id) != 0 || id <= 0)
        return 1;
    for (uint32_t i = 0; i < lines.count; ++i)
        if (lines.ids[i] == id) return static_cast<int32_t>(i) + 1;
    return 1;
}

int work(C0518Message &m) {
    const bool ofOrder = std::strncmp(m.header.action, "ORDER", 5) == 0;
    int32_t owner = 0;
    int rc = ofOrder ? PURVEYOR_GetOrder(m.doc_number, m.sequence, &owner)
                     : PURVEYOR_GetInvoiceHd(ACQI_Trim(m.vendor_code).c_str(),
                                             ACQI_Trim(m.invoice_number).c_str(), &owner);
    if (rc != 0) return rc;
    OwnedList lines{OwnedList::Allocated};
    if ((rc = UTL_SetFile(ofOrder ? "ORDER" : "INVHD")) != 0) return rc;
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(owner), ofOrder ? "INV" : "IVP", nullptr, &lines.list)) != 0)
        return rc;
    m.total_no_lines = static_cast<int32_t>(lines.list.count);
    m.no_lines = m.total_no_lines < ACQO_LIST_LINES ? m.total_no_lines : ACQO_LIST_LINES;
    if (m.start <= 0) m.start = 1;
    if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
    AcqoSet set;
    if (!set.ready) return -901;
    for (uint32_t i = 0; i < lines.list.count; ++i)
        LST_Put(&set.set.ids, lines.list.ids[i]);
    int listed = m.no_lines;
    // Each line ends in its invoice line's key (vendor, invoice, line, order title and sequence).
    rc = FRM_List(&set.set, ofOrder ? "IVPLSTO" : "IVPLIST", m.start, &m.dsp, &listed, 'N');
    m.no_lines = listed;
    if (rc == 0 && listed > 0) m.line_number = placeOfLine(m, lines.list);
    return rc;
}

} // namespace

int IFC_C0518(int32_t &length, char *record) {
    CodecOwned<C0518Message> message(CDC_DescC0518);
    IFC_IniC0518(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0518(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0518(written, out, &message);
    length = written;
    MEM_DataFree(&message.dsp);
    return result;
}
