// C0510: whether a vendor is active ("VENDOR-N"), or the invoice header of a vendor and an
// invoice number, created in state "D" when asked for and not there. A created header carries
// the vendor's code beside its link, which its vendor index reads.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/util/dsp.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// The vendor code is resolved before anything else, so a code that PURVEYOR_GetVendor rejects ends
// both kinds of request with that result. The activity check then returns without touching the
// invoice flags, which belong to the second kind alone.
int work(C0510Message &m) {
    int32_t vendor = 0;
    const std::string code = STR_TrimEnd(m.vendor_code);
    int rc = PURVEYOR_GetVendor(code.c_str(), &vendor);
    if (rc != 0) return rc;
    if (std::strncmp(m.header.action, "VENDOR-N", 8) == 0) {
        if ((rc = UTL_SetFile("VENDR")) != 0) return rc;
        OwnedRecord v;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(vendor), &v.rec)) != 0) return rc;
        // 112 is positive, so the entry point below reports it from the "C05" messages and not
        // from "Common".
        return field(&v.rec, "104", 2) == "AC" ? 0 : 112;
    }
    std::strcpy(m.invoice_exists, "N");
    std::strcpy(m.spare_flag_1, "N");
    std::strcpy(m.spare_flag_2, "N");
    const std::string number = STR_TrimEnd(m.invoice_number);
    int32_t header = 0;
    rc = PURVEYOR_GetInvoiceHd(code.c_str(), number.c_str(), &header);
    if (rc == 0) {
        if ((rc = UTL_SetFile("INVHD")) != 0) return rc;
        OwnedRecord h;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(header), &h.rec)) != 0) return rc;
        std::strcpy(m.invoice_exists, "Y");
        std::snprintf(m.invoice_119, sizeof m.invoice_119, "%s", field(&h.rec, "119", 1).c_str());
        UTL_BarInfo(&h.rec, m.invoice_info, 200);
        return 0;
    }
    // Only a plain "not found" may lead on to creation. Any other failure is returned, since a
    // header created after a failed lookup could duplicate one that exists.
    if (rc != PURVEYOR_E_NOTFOUND) return rc;
    // A missing invoice is a normal answer: result 0 with invoice_exists still "N".
    if (m.create_invoice[0] != 'Y') return 0;
    if ((rc = UTL_SetFile("INVHD")) != 0) return rc;
    OwnedRecord h;
    if ((rc = REC_Init(&h.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    char link[16];
    // The link is nine digits with leading zeros: vendor 42 becomes "000000042".
    std::snprintf(link, sizeof link, "%09ld", static_cast<long>(vendor));
    const std::pair<const char *, std::string> values[] = {
        {"VDR$L", link}, {"VDR$a", code}, {"100", number}, {"103", "D"},   {"104", CUR_Standard()},
        {"111", ACQO_Today()}, {"101", "REG"}, {"102", "REG"},
    };
    // Empty values are skipped, so an invoice without a number gets no field 100. RCS_Insert fails
    // only below zero here; a positive result goes on.
    for (const auto &v : values)
        if (!v.second.empty() && (rc = RCS_Insert(&h.rec, v.first, v.second.c_str())) < 0) return rc;
    if ((rc = CAT_Set(&h.rec)) < 0) return rc;
    rc = REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &h.rec, 'N');
    if (rc < 0) return rc;
    if ((rc = REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &h.rec)) != 0) return rc;
    // invoice_exists keeps its "N" after a creation, which tells a new header from one that was
    // found; invoice_info is filled in both cases.
    UTL_BarInfo(&h.rec, m.invoice_info, 200);
    return 0;
}

} // namespace

// The buffer record holds the request and is then overwritten by the reply, with length going from
// the one's size to the other's. The result has to enter the message header before encoding, or
// the reply would not carry it.
int IFC_C0510(int32_t &length, char *record) {
    CodecOwned<C0510Message> message(CDC_DescC0510);
    IFC_IniC0510(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0510(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0510(written, out, &message);
    length = written;
    return result;
}
