// C0506: the figures of an order that the order form shows ("ORDER": number, vendor, the three
// permissions, type, units ordered, arrived and invoiced) and, for every action word, its title's
// line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// The units of the order's invoice lines (field 204 of each line linked by "INV"), so that the
// invoice line form can offer what is left to invoice; a line that cannot be read counts 0.
long unitsInvoiced(int32_t order) {
    purveyor_detail::KeepFile keep;
    OwnedList lines{OwnedList::Allocated};
    if (UTL_SetFile("ORDER") != 0 ||
        UTL_GetLinkList(static_cast<uint32_t>(order), "INV", nullptr, &lines.list) != 0)
        return 0;
    if (UTL_SetFile("INVPY") != 0) return 0;
    long units = 0;
    for (uint32_t i = 0; i < lines.list.count; ++i) {
        OwnedRecord line;
        if (UTL_ReadRecord(static_cast<uint32_t>(lines.list.ids[i]), &line.rec) != 0) continue;
        units += std::strtol(field(&line.rec, "204", 9).c_str(), nullptr, 10);
    }
    return units;
}

int figures(C0506Message &m) {
    OwnedRecord rec;
    int32_t id = 0;
    int rc = ACQO_ReadOrder(m.doc_number, m.sequence, &id, &rec.rec);
    if (rc != 0) return rc;
    if ((rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec)) < 0) return rc;
    std::snprintf(m.order_number, sizeof m.order_number, "%s", field(&rec.rec, "102.1", 30).c_str());
    std::snprintf(m.vendor_code, sizeof m.vendor_code, "%s", field(&rec.rec, "118", 20).c_str());
    std::snprintf(m.order_type, sizeof m.order_type, "%s", field(&rec.rec, "100", 1).c_str());
    std::strcpy(m.status_permission, field(&rec.rec, "103", 3) == "CLS" ? "N" : "Y");
    std::strcpy(m.invoice_permission, field(&rec.rec, "115", 1) == "D" ? "N" : "Y");
    std::snprintf(m.arrival_permission, sizeof m.arrival_permission, "%s", field(&rec.rec, "116", 1).c_str());
    m.no_units = static_cast<int32_t>(ACQO_CountLinked("ORDER", "MEX", id));
    long arrived = 0;
    UTL_SetFile("ORDER");
    PURVEYOR_GetNoUnitsArrived(id, &arrived);
    m.no_units_reported = static_cast<int32_t>(arrived);
    m.no_units_invoiced = static_cast<int32_t>(unitsInvoiced(id));
    return 0;
}

int work(C0506Message &m) {
    int rc = 0;
    if (std::strncmp(m.header.action, "ORDER", 5) == 0 && (rc = figures(m)) != 0) return rc;
    std::snprintf(m.title_info, sizeof m.title_info, "%s", ACQO_TitleText(m.doc_number, "BARINFO", 200).c_str());
    return 0;
}

} // namespace

int IFC_C0506(int32_t &length, char *record) {
    CodecOwned<C0506Message> message(CDC_DescC0506);
    IFC_IniC0506(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0506(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0506(written, out, &message);
    length = written;
    return result;
}
