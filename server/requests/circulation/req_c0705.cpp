// C0705: a page of a borrower's cash transactions for the cash screen (status filter, 20
// lines by default) with the balance of the open ones.
#include <cstdio>

#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/services/utl.h"

namespace {

int list(C0705Message &listMsg) {
    // A web session reads the cash of its verified patron alone.
    if (SRV_GetSessionId() != nullptr && (COMM.end_user_id <= 0 || COMM.end_user_id != listMsg.id))
        return REQ_E_PERMISSION;
    IdList all{};
    ResultSet set{};
    CshCents balance = 0;
    int rc = CSH_GetList(listMsg.id, &all); // the transactions' file is current after it
    if (rc == 0) rc = SET_Prepare(&set);
    if (rc == 0) rc = CSH_FilterList(&all, &set.ids, listMsg.cash_status[0], 0, &balance);
    LST_Free(&all);
    if (rc == 0) {
        CSH_ToAmount(&balance, listMsg.sum_type);
        std::snprintf(listMsg.sum_amount, sizeof listMsg.sum_amount, "%014lld",
                      static_cast<long long>(balance));
        rc = UTL_SetFile("CASHT");
    }
    if (rc == 0) {
        // The wire's order: total_no_lines is the codec's line_number, no_entries its
        // total_no_lines.
        int32_t entries = static_cast<int32_t>(set.ids.count);
        listMsg.total_no_lines = entries;
        if (listMsg.start == 0) listMsg.start = 1;
        if (listMsg.no_lines == 0) {
            listMsg.no_lines = 20;
            listMsg.line_number = entries;
        }
        int lines = listMsg.no_lines;
        // Each line's key is the cash line key (layout 'G'), which the desk books by.
        rc = FRM_List(&set, "CSHLIST", listMsg.start, &listMsg.cshdata, &lines, 'G');
        listMsg.no_lines = lines;
    }
    SET_Free(&set);
    return rc;
}

} // namespace

int IFC_C0705(int32_t &length, char *record) {
    CodecOwned<C0705Message> listMsg(CDC_DescC0705);
    IFC_IniC0705(&listMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0705(remaining, in, &listMsg, 0);
    if (result == 0) result = list(listMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &listMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0705(written, out, &listMsg, 0);
    length = written;
    MEM_DataFree(&listMsg.cshdata);
    return result;
}
