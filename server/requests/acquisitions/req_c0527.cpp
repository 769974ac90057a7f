// C0527: how much of an order ("ENC...") or of an invoice line its budget postings cover,
// with the postings listed by the list form "PURVEYOR_BUDGET" (kind "Q").
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/acq.h"
#include "server/services/bud.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// Amounts are handled as whole cents so that signs and sums stay exact; they become a double only
// when stored in the message, 1250 as 12.5.
int64_t cents(Record *rec, const char *ref) {
    return ACQU_Cents(field(rec, ref, 20).c_str(), 20);
}

// Both modes fill price, local price and currency and leave a list of postings; from there one
// path sums and lists them. The order's local price is read from its record, while the invoice
// line's is converted here.
int work(C0527Message &m) {
    // Only the first three letters count here, while the sum below compares the whole action with
    // "ENC". A longer action that begins with "ENC" is therefore in order mode but gets the other
    // sum.
    const bool orderMode = std::strncmp(m.header.action, "ENC", 3) == 0;
    int32_t order = 0;
    int rc = 0;
    // A zero document number or sequence skips the lookup and leaves order at 0. That is an error
    // in order mode only; an invoice line is found by vendor, invoice number and line number.
    if (m.doc_number != 0 && m.sequence != 0 && (rc = PURVEYOR_GetOrder(m.doc_number, m.sequence, &order)) != 0)
        return rc;
    if (orderMode && order <= 0) return -457;
    OwnedList postings{OwnedList::Allocated};
    if (orderMode) {
        OwnedRecord o;
        if ((rc = ACQI_Read("ORDER", order, &o.rec)) != 0) return rc;
        m.price = static_cast<double>(cents(&o.rec, "133")) / 100.0;
        m.local_price = static_cast<double>(cents(&o.rec, "134")) / 100.0;
        std::snprintf(m.currency, sizeof m.currency, "%s", field(&o.rec, "CUR$a", 3).c_str());
        UTL_SetFile("ORDER");
        if ((rc = UTL_GetLinkList(static_cast<uint32_t>(order), "BTR", nullptr, &postings.list)) != 0) return rc;
    } else {
        int32_t header = 0, line = 0;
        const std::string vendor = ACQI_Trim(m.vendor_code), number = ACQI_Trim(m.invoice_number);
        if ((rc = PURVEYOR_GetInvoiceHd(vendor.c_str(), number.c_str(), &header)) != 0) return rc;
        OwnedRecord h;
        if ((rc = ACQI_Read("INVHD", header, &h.rec)) != 0) return rc;
        const std::string currency = field(&h.rec, "104", 3);
        std::snprintf(m.currency, sizeof m.currency, "%s", currency.c_str());
        if ((rc = PURVEYOR_GetInvoiceLn(vendor.c_str(), number.c_str(), m.line_number, &line)) != 0) return rc;
        OwnedRecord l;
        if ((rc = ACQI_Read("INVPY", line, &l.rec)) != 0) return rc;
        // The price is shown without its sign, so a line of -5000 cents gives 50.00, and the local
        // amount is converted from that positive value.
        int64_t price = cents(&l.rec, "203");
        if (price < 0) price = -price;
        m.price = static_cast<double>(price) / 100.0;
        int64_t local = 0;
        // Without a currency on the invoice header no conversion is tried and the local price
        // stays 0.
        if (!currency.empty() && (rc = ACQI_Local(price, currency, &local)) != 0) return rc;
        m.local_price = static_cast<double>(local) / 100.0;
        UTL_SetFile("INVPY");
        if ((rc = UTL_GetLinkList(static_cast<uint32_t>(line), "BTR", nullptr, &postings.list)) != 0) return rc;
    }
    BudgetSums sums{};
    if ((rc = BTR_SumList(&postings.list, BTR_ALL, sums, 'O')) != 0) return rc;
    // With sums[4] = 3000, sums[5] = 2000 and sums[6] = 0, the action "ENC" gives 50.00 and keeps
    // its sign. Other actions leave out sums[4] and give 20.00, also when the sum is -2000.
    int64_t covered = sums[5] + sums[6];
    if (std::strcmp(ACQI_Trim(m.header.action).c_str(), "ENC") == 0)
        covered += sums[4];
    else if (covered < 0)
        covered = -covered;
    m.covered_price = static_cast<double>(covered) / 100.0;
    if ((rc = UTL_SetFile("BUDTR")) != 0) return rc;
    AcqoSet set;
    if (!set.ready) return -901;
    for (uint32_t i = 0; i < postings.list.count; ++i)
        LST_Put(&set.set.ids, postings.list.ids[i]);
    // Passed in as the line limit and used afterwards as the number listed, so the full count is
    // asked for.
    int listed = static_cast<int>(postings.list.count);
    rc = FRM_List(&set.set, "PURVEYOR_BUDGET", 1, &m.dsp, &listed, 'Q');
    m.no_lines = listed + 1;
    return rc;
}

} // namespace

int IFC_C0527(int32_t &length, char *record) {
    CodecOwned<C0527Message> message(CDC_DescC0527);
    IFC_IniC0527(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0527(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0527(written, out, &message);
    length = written;
    // Frees the list text after encoding, on success and on failure alike.
    MEM_DataFree(&message.dsp);
    return result;
}
