// C0711: a borrower's cash transactions of the current sublibrary (at most 40 lines) with
// the balance of the open ones.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/services/utl.h"

namespace {

// Collects the borrower's cash ids, keeps those whose SUB field equals the current sublibrary, and
// sends them through the cash filter, which yields both the result set and the balance. The set is
// then formatted into the reply's lines, with the amount and its type beside them. An error in one
// step makes the later ones fall through to the release of the set.
constexpr int kMaxLines = 40;

int list(C0711Message &subMsg) {
    IdList all{}, here{};
    int rc = CSH_GetList(subMsg.id, &all);
    for (uint32_t i = 0; rc == 0 && i < all.count; ++i) {
        Record rec{};
        rc = UTL_ReadRecord(static_cast<uint32_t>(all.ids[i]), &rec);
        if (rc != 0) break;
        char sub[12] = "";
        RCS_Get(&rec, "SUB", sub, 5);
        REC_Free(&rec);
        std::string s = sub;
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        // A transaction with a blank SUB is left out. A failed append ends the loop through rc.
        if (!s.empty() && s == COMM.sublibrary && LST_Put(&here, all.ids[i]) != 0) rc = -451;
    }
    LST_Free(&all);
    ResultSet set{};
    CshCents balance = 0;
    if (rc == 0) rc = UTL_SetFile("CASHT");
    if (rc == 0) rc = SET_Prepare(&set);
    // The balance covers the whole filtered list, not just the lines that fit the limit.
    if (rc == 0) rc = CSH_FilterList(&here, &set.ids, 0, 0, &balance);
    LST_Free(&here);
    if (rc == 0) {
        // The conversion takes the balance by address, so it has to run before the printing. A
        // value of 1250 is then written as 00000000001250.
        CSH_ToAmount(&balance, subMsg.sum_type);
        std::snprintf(subMsg.sum_amount, sizeof subMsg.sum_amount, "%014lld",
                      static_cast<long long>(balance));
        rc = UTL_SetFile("CASHT");
    }
    if (rc == 0) {
        int lines = kMaxLines;
        // Keyed like the cash screen's lines (layout 'G').
        rc = FRM_List(&set, "CSHLIST", 1, &subMsg.cshdata, &lines, 'G');
        // lines goes in as the limit and comes back as the count, to which one is added: 12 gives
        // 13, but 0 stays 0.
        subMsg.no_lines = lines > 0 ? lines + 1 : 0;
    }
    SET_Free(&set);
    return rc;
}

} // namespace

int IFC_C0711(int32_t &length, char *record) {
    CodecOwned<C0711Message> subMsg(CDC_DescC0711);
    IFC_IniC0711(&subMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0711(remaining, in, &subMsg);
    if (result == 0) result = list(subMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &subMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0711(written, out, &subMsg);
    length = written;
    MEM_DataFree(&subMsg.cshdata);
    return result;
}
