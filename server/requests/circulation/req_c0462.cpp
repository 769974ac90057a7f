// C0462: an item's display ("TREEINFO" under the label "MEXINFO") and, when the item has a
// loan record, the loan's display (under "VBUINFO") with its status and borrower.
#include <cstdio>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/xml_print.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The limit is applied by lowering the reply's length, so a display of 62000 goes out as its first
// 50000.
constexpr uint32_t kMaxText = 50000;

int itemAndLoan(C0462Message &showMsg) {
    // "N" is set before any lookup, so the early returns for a missing item or a missing loan
    // still answer with it.
    std::snprintf(showMsg.status, sizeof showMsg.status, "N");
    long item = 0;
    int rc = UTL_GetMexId(showMsg.doc_number, showMsg.item_sequence, &item);
    if (rc != 0) return rc;
    // A failing item display is not reported: the loan part still follows.
    if (UTL_SetFile("ITEMS") == 0) {
        XML_Labelit(&showMsg.reply, "MEXINFO");
        XFRM_RecOut(static_cast<uint32_t>(item), nullptr, "TREEINFO", &showMsg.reply);
    }
    char status[2] = "";
    int32_t borrower = 0;
    FixedField table[] = {{status, 'X', 1, 0, "100", 0},
                          {&borrower, 'N', 9, 0, "BOR$L", 0},
                          {nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("LOANS", item, table, nullptr);
    // An item without a loan record is a normal answer: the reply then has the item part alone,
    // with no "VBUINFO" label.
    if (rc == UTL_E_NOT_FOUND) return 0;
    if (rc != 0) return rc;
    if (status[0] != 0) std::snprintf(showMsg.status, sizeof showMsg.status, "%s", status);
    // The row's length after the read decides whether the borrower number counts; at 0 or below
    // the reply says 0.
    showMsg.bor_id = table[1].length > 0 ? borrower : 0;
    XML_Labelit(&showMsg.reply, "VBUINFO");
    rc = XFRM_RecOut(static_cast<uint32_t>(item), nullptr, "TREEINFO", &showMsg.reply);
    if (showMsg.reply.length > kMaxText) showMsg.reply.length = kMaxText;
    return rc;
}

} // namespace

int IFC_C0462(int32_t &length, char *record) {
    CodecOwned<C0462Message> showMsg(CDC_DescC0462);
    IFC_IniC0462(&showMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0462(remaining, in, &showMsg);
    if (result == 0) result = itemAndLoan(showMsg);
    // Cut here as well, because itemAndLoan returns before its own cut when there is no loan
    // record or its read fails.
    if (showMsg.reply.length > kMaxText) showMsg.reply.length = kMaxText;
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &showMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0462(written, out, &showMsg);
    length = written;
    // Freed only after IFC_PutC0462 has encoded the reply, which still needs the text, on success
    // and on failure alike.
    MEM_DataFree(&showMsg.reply);
    return result;
}
