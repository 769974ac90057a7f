// C0460: the short texts beside the nodes of the borrower's tree ("BOR": balance, loans,
// holds, routing) or of the item's tree ("ITEM": the title's items, the item's node, hold and
// loan texts), 17 slots of 50 characters with fixed meanings.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

namespace {

constexpr int kCash = 1, kLoans = 2, kHolds = 3, kRouting = 4;
constexpr int kItems = 8, kNode = 10, kHoldText = 11, kLoanText = 13;

char *slot(C0460Message &treeMsg, int n) { return treeMsg.info_line[n]; }

// A count of link of record number of file as "(n)" into slot n when above 0; the count.
long countInto(C0460Message &treeMsg, int n, const char *file, const char *link, long number) {
    long count = 0;
    if (CIU_CountLinked(file, link, number, nullptr, &count) != 0) return 0;
    if (count > 0) std::snprintf(slot(treeMsg, n), sizeof treeMsg.info_line[0], "(%ld)", count);
    return count;
}

int borrower(C0460Message &treeMsg) {
    const long id = treeMsg.id;
    countInto(treeMsg, kLoans, "USERS", "VBU", id);
    countInto(treeMsg, kHolds, "USERS", "VOR", id);
    long members = 0, lists = 0;
    if (CIU_CountLinked("USERS", "RTM", id, nullptr, &members) != 0) members = 0;
    if (CIU_CountLinked("USERS", "RTL", id, nullptr, &lists) != 0) lists = 0;
    if (members > 0) {
        if (lists > 0)
            std::snprintf(slot(treeMsg, kRouting), sizeof treeMsg.info_line[0], "(%ld[%ld])", members, lists);
        else
            std::snprintf(slot(treeMsg, kRouting), sizeof treeMsg.info_line[0], "(%ld)", members);
    }
    IdList all{}, open{};
    CshCents balance = 0;
    int rc = CSH_GetList(id, &all);
    if (rc == 0) rc = CSH_FilterList(&all, &open, 0, 0, &balance);
    LST_Free(&all);
    LST_Free(&open);
    if (rc == 0 && balance != 0) {
        // Shown from the borrower's side: a debt reads negative, with the decimal point the
        // clients show amounts with.
        long long shown = -static_cast<long long>(balance);
        long long whole = std::llabs(shown);
        std::snprintf(slot(treeMsg, kCash), sizeof treeMsg.info_line[0], "(%s%lld.%02lld)",
                      shown < 0 ? "-" : "", whole / 100, whole % 100);
    }
    return rc;
}

int item(C0460Message &treeMsg) {
    countInto(treeMsg, kItems, "BIBLS", "MEX", treeMsg.doc_number);
    Record rec{};
    int rc = CIU_ReadMexRec(treeMsg.doc_number, treeMsg.item_sequence, nullptr, &rec);
    if (rc != 0) return rc;
    const size_t room = sizeof treeMsg.info_line[0];
    char text[1024];
    if (UTL_NodeInfo(&rec, text, sizeof text) == 0)
        std::snprintf(slot(treeMsg, kNode), room, "%.50s", text);
    if (UTL_WinDecoration(&rec, "HOLDINFO", text, sizeof text) == 0)
        std::snprintf(slot(treeMsg, kHoldText), room, "%.50s", text);
    rc = UTL_WinDecoration(&rec, "LOANINFO", text, sizeof text);
    if (rc == 0) std::snprintf(slot(treeMsg, kLoanText), room, "%.50s", text);
    REC_Free(&rec);
    return rc;
}

int work(C0460Message &treeMsg) {
    if (std::strncmp(treeMsg.header.action, "BOR", 3) == 0) return borrower(treeMsg);
    if (std::strncmp(treeMsg.header.action, "ITEM", 4) == 0) return item(treeMsg);
    return 0;
}

} // namespace

int IFC_C0460(int32_t &length, char *record) {
    CodecOwned<C0460Message> treeMsg(CDC_DescC0460);
    IFC_IniC0460(&treeMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0460(remaining, in, &treeMsg);
    if (result == 0) result = work(treeMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &treeMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0460(written, out, &treeMsg);
    length = written;
    return result;
}
