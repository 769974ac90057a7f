// C0444: return receipts for the desk's selected return lines: one printout per borrower in
// one print file, in descending borrower order, each the borrower's head ("RRECEIPTH") and
// one line per returned item ("RRECEIPTENT", the loan with the dates of its own entry, for
// the print only), mailed to his address when he has one; then, in sublibrary mode, a
// transport ticket ("RTRANSPORT") for each returned item of another sublibrary. A request of
// more than the 200 entries the message holds is refused and nothing is printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/receipt.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kTooMany = 172;

struct ReturnLine {
    long item;
    int entry; // the request entry whose dates the line prints
};

void putDate(Record *rec, const char *ref, const char *value) {
    if (value[0] != 0) RCS_Put(rec, ref, value);
}

int borrowerReceipt(C0444Message &returnMsg, long borrower, std::vector<long> *transport) {
    int rc = UTL_SetFile("USERS");
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(borrower), nullptr, "RRECEIPTH");
    if (rc != 0) return rc;
    std::vector<ReturnLine> lines;
    for (int i = 0; i < returnMsg.no_returns; ++i) {
        if (returnMsg.ben_idn[i] != borrower) continue;
        long item = 0;
        rc = UTL_GetMexId(returnMsg.doc_number[i], returnMsg.item_sequence[i], &item);
        if (rc != 0) break;
        lines.push_back({item, i});
        if (UTL_OwnItem(item) == 0) transport->push_back(item);
    }
    int selected = UTL_SetFile("LOANS");
    if (selected != 0) return selected;
    for (size_t n = 0; n < lines.size(); ++n) {
        const int e = lines[n].entry;
        COMM.list_record_no = static_cast<int32_t>(n + 1);
        Record rec{};
        int read = UTL_ReadRecord(static_cast<uint32_t>(lines[n].item), &rec);
        if (read == 0) {
            putDate(&rec, "103", returnMsg.due_date[e]);
            putDate(&rec, "104", returnMsg.due_hour[e]);
            putDate(&rec, "105", returnMsg.returned_date[e]);
            putDate(&rec, "106", returnMsg.returned_hour[e]);
            read = XPRT_Record(static_cast<int32_t>(lines[n].item), &rec, "RRECEIPTENT");
        }
        REC_Free(&rec);
        if (read != 0) return read;
    }
    return rc;
}

int transportTickets(const std::vector<long> &items) {
    int rc = UTL_SetFile("ITEMS");
    if (rc == 0) rc = XPRT_Reopen("RTRANSPORT");
    for (size_t i = 0; rc == 0 && i < items.size(); ++i)
        rc = XPRT_Record(static_cast<int32_t>(items[i]), nullptr, "RTRANSPORT");
    return rc;
}

int returnReceipts(C0444Message &returnMsg) {
    std::vector<long> transport;
    int result = CIRC_ReceiptRun(
        returnMsg.ben_idn, returnMsg.no_returns, "RRECEIPTH", returnMsg.prtfile,
        sizeof returnMsg.prtfile, [&](long borrower) { return borrowerReceipt(returnMsg, borrower, &transport); },
        [&] { return transport.empty() ? 0 : transportTickets(transport); });
    COMM.list_record_no = 0;
    return result;
}

} // namespace

int IFC_C0444(int32_t &length, char *record) {
    CodecOwned<C0444Message> returnMsg(CDC_DescC0444);
    IFC_IniC0444(&returnMsg);
    bool tooMany = CIRC_ReceiptTooMany(length, record);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0444(remaining, in, &returnMsg);
    if (result == 0) result = tooMany ? kTooMany : returnReceipts(returnMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &returnMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0444(written, out, &returnMsg);
    length = written;
    return result;
}
