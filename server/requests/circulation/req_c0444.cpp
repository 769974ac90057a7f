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
#include "server/requests/circulation/req_ciu.h"
#include "server/requests/util/dsp.h"
#include "server/requests/util/rdr.h"
#include "server/services/utl.h"

namespace {

C0444Message returnMsg;

constexpr int kMaxEntries = 200;
constexpr int kTooMany = 172;
constexpr size_t kCountAt = IFC_HDR_LEN + 2 + 100; // the count after print_id and prtfile

struct ReturnLine {
    long item;
    int entry; // the request entry whose dates the line prints
};

int startPrintout(long borrower, bool first) {
    int rc = 0;
    if (first) {
        char path[XPRT_NAME_MAX + 1] = "";
        rc = XPRT_Param(XPRT_OPT_FILE, path);
        if (rc != 0) return rc;
        if (std::strlen(path) >= sizeof returnMsg.prtfile) return UTL_E_TMPNAME;
        rc = XPRT_Open(path, "RRECEIPTH");
        if (rc == 0) std::snprintf(returnMsg.prtfile, sizeof returnMsg.prtfile, "%s", path);
    } else {
        rc = XPRT_Reopen("RRECEIPTH");
    }
    if (rc != 0) return rc;
    const char *email = nullptr;
    char language[8] = "";
    CIU_GetMailAddress(borrower, &email, language);
    if (email != nullptr) XPRT_Param(XPRT_OPT_EMAIL, const_cast<char *>(email));
    if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    return 0;
}

void putDate(Record *rec, const char *ref, const char *value) {
    if (value[0] != 0) RCS_Put(rec, ref, value);
}

int borrowerReceipt(long borrower, std::vector<long> *transport) {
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

int returnReceipts() {
    if (returnMsg.no_returns <= 0) return 0;
    IdList borrowers{};
    for (int i = 0; i < returnMsg.no_returns; ++i)
        if (LST_Put(&borrowers, returnMsg.ben_idn[i]) != 0) {
            LST_Free(&borrowers);
            return -451;
        }
    LST_Sort(&borrowers);
    std::vector<long> transport;
    int result = 0;
    bool opened = false;
    for (uint32_t k = 0; k < borrowers.count; ++k) {
        long borrower = borrowers.ids[k];
        int rc = UTL_SetFile("USERS");
        if (rc == 0) rc = startPrintout(borrower, !opened);
        if (rc != 0) {
            result = rc;
            break;
        }
        opened = true;
        rc = borrowerReceipt(borrower, &transport);
        if (rc != 0) result = rc;
    }
    LST_Free(&borrowers);
    if (opened && !transport.empty()) result = transportTickets(transport);
    if (opened) {
        int closed = XPRT_Close();
        if (result == 0) result = closed;
    }
    COMM.list_record_no = 0;
    return result;
}

} // namespace

int IFC_C0444(int32_t &length, char *record) {
    IFC_IniC0444(&returnMsg);
    // The codec keeps at most 200 entries; a longer request is refused, not cut.
    bool tooMany = length >= static_cast<int32_t>(kCountAt + 4) &&
                   std::atoi(std::string(record + kCountAt, 4).c_str()) > kMaxEntries;
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0444(remaining, in, &returnMsg);
    if (result == 0) result = tooMany ? kTooMany : returnReceipts();
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &returnMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0444(written, out, &returnMsg);
    length = written;
    return result;
}
