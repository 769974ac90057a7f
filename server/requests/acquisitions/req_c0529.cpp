// C0529: a new number for an invoice. The header is stored under the new number only when
// the duplicate rules of INVHD find no other header like it; the postings of its lines that
// carry the old number ("205$n") take the new one, and the first line's order logs "OL114".
#include <string>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/records/duplicate_search.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// Result when the duplicate search finds another header; it is returned before anything has been
// stored.
constexpr int kDuplicate = -906;

// Stores the header first, then walks its lines and their postings, and logs last. A failed header
// update therefore leaves the postings with the old number.
int work(C0529Message &m) {
    const std::string now = ACQI_Trim(m.new_invoice_number);
    if (now.empty()) return 0;
    // Kept for the whole run: the postings are compared with it and the log names it after the
    // header already has the new number.
    const std::string old = ACQI_Trim(m.invoice_number);
    int32_t header = 0;
    int rc = PURVEYOR_GetInvoiceHd(ACQI_Trim(m.vendor_code).c_str(), old.c_str(), &header);
    if (rc != 0) return rc;
    OwnedRecord h;
    if ((rc = UTL_SetFile("INVHD")) != 0) return rc;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(header), &h.rec)) != 0) return rc;
    // Changes the record in memory only. The preparation and the duplicate search must see the new
    // number, but the file keeps the old one until REC_Update.
    if ((rc = RCS_Put(&h.rec, "100", now.c_str())) < 0) return rc;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    rc = REC_Prepare(pool, file, &h.rec, 'U');
    if (rc < 0) return rc;
    IdList found{};
    rc = DUB_Search(pool, file, &h.rec, &found, 'U');
    const bool duplicate = rc == 0 && found.count > 0;
    // The answer is already held in duplicate, so the list is freed here, ahead of both returns
    // below.
    LST_Free(&found);
    if (rc < 0) return rc;
    if (duplicate) return kDuplicate;
    if ((rc = REC_Update(pool, file, &h.rec, nullptr)) != 0) return rc;

    OwnedList lines{OwnedList::Allocated};
    // The links to the lines start from the header record, so INVHD must be the current file
    // again.
    UTL_SetFile("INVHD");
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(header), "IVP", nullptr, &lines.list)) != 0) return rc;
    int32_t order = 0;
    for (uint32_t i = 0; i < lines.list.count; ++i) {
        // The first line alone decides which order gets the log entry. If it has no order or
        // cannot be read, order stays 0 and nothing is logged, even when later lines have one.
        if (i == 0) {
            OwnedRecord line;
            if (ACQI_Read("INVPY", lines.list.ids[0], &line.rec) == 0) order = ACQI_Link(&line.rec, "ORD$L");
        }
        OwnedList postings{OwnedList::Allocated};
        // Selected anew for each line because the loop over the postings leaves BUDTR current.
        if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
        if ((rc = UTL_GetLinkList(static_cast<uint32_t>(lines.list.ids[i]), "BTR", nullptr, &postings.list)) != 0)
            return rc;
        for (uint32_t k = 0; k < postings.list.count; ++k) {
            // A posting that cannot be read or changed is passed over and the others still get the
            // new number; the header is already stored by then.
            if (UTL_SetFile("BUDTR") != 0) continue;
            OwnedRecord tr;
            if (UTL_ReadRecord(static_cast<uint32_t>(postings.list.ids[k]), &tr.rec) != 0) continue;
            // Postings that carry some other invoice number keep it.
            if (field(&tr.rec, "205$n", 30) != old) continue;
            if (RCS_Put(&tr.rec, "205$n", now.c_str()) < 0) continue;
            UTL_UpdateRecord(&tr.rec);
        }
    }
    if (order <= 0) return 0;
    std::string text = GTX_Text("Text", "OL114");
    // Each number is cut to 50 characters in the log text.
    ACQI_Param(text, 1, old.substr(0, 50));
    ACQI_Param(text, 2, now.substr(0, 50));
    return PURVEYOR_OrderLog(order, "10", text.c_str(), nullptr);
}

} // namespace

int IFC_C0529(int32_t &length, char *record) {
    CodecOwned<C0529Message> message(CDC_DescC0529);
    IFC_IniC0529(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0529(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0529(written, out, &message);
    length = written;
    return result;
}
