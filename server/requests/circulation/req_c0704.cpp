// C0704: the printed cash list of a borrower: his heading ("CASHLISTH"), the listed
// transactions ("CTLIST") and their open balance with its sign ("CTLSUM").
#include <cstdio>

#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

// Gathers the borrower's transactions, narrows them by the requested status while summing the
// balance, then writes heading, list and summary to one print file. Each step runs only while rc
// is 0, and the current file is switched between USERS and CASHT to suit the record being printed.
int printList(C0704Message &cashListMsg) {
    IdList all{};
    ResultSet set{};
    CshCents balance = 0;
    int rc = CSH_GetList(cashListMsg.id, &all);
    if (rc == 0) rc = SET_Prepare(&set);
    if (rc == 0) rc = CSH_FilterList(&all, &set.ids, cashListMsg.cash_status[0], 0, &balance);
    LST_Free(&all);
    char name[XPRT_NAME_MAX + 1] = "";
    if (rc == 0) rc = CSH_PrintFile(cashListMsg.printfile, name, sizeof name);
    if (rc == 0) rc = UTL_SetFile("USERS");
    if (rc == 0) rc = XPRT_Open(name, "CASHLISTH");
    // Nothing is open yet on this path, so it frees the set and leaves without XPRT_Close.
    if (rc != 0) {
        SET_Free(&set);
        return rc;
    }
    // printfile is input to CSH_PrintFile above and output here, so it is overwritten only after
    // the name was derived and the file opened.
    UTI_AnswerFetchable(cashListMsg.printfile, sizeof cashListMsg.printfile, name);
    rc = XPRT_Record(cashListMsg.id, nullptr, "CASHLISTH");
    if (rc == 0) rc = UTL_SetFile("CASHT");
    // An empty selection skips the list, but the summary below is still printed.
    if (rc == 0 && set.ids.count > 0) rc = XPRT_List(&set, "CTLIST");
    Record summary{};
    if (rc == 0) rc = REC_Init(&summary, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) {
        // CSH_ToAmount rewrites the amount in place and delivers the sign separately, so it works
        // on a copy.
        CshCents shown = balance;
        char sign[2] = "";
        CSH_ToAmount(&shown, sign);
        rc = RCS_Put(&summary, "202", CSH_CentsText(shown).c_str());
        if (rc == 0) rc = RCS_Put(&summary, "201", sign);
        if (rc == 0) rc = XPRT_VRecord(&summary, "CTLSUM");
    }
    REC_Free(&summary);
    SET_Free(&set);
    // Closes after a failed print step as well; the earlier error takes precedence over the one
    // from closing.
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

} // namespace

int IFC_C0704(int32_t &length, char *record) {
    CodecOwned<C0704Message> cashListMsg(CDC_DescC0704);
    IFC_IniC0704(&cashListMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0704(remaining, in, &cashListMsg);
    if (result == 0) result = printList(cashListMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &cashListMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0704(written, out, &cashListMsg);
    length = written;
    return result;
}
