// C0436 and C0454: an item with its holds: the title in display form "LENDERISBD", the item's
// barcode and all hold lines of the title and item. C0436 is asked after a return, C0454 by
// a hold's key (whose hold sequence comes back as received).
#include <cstdio>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/hold.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The title lines (current file), the barcode (read by readItem) and the hold lines.
template <class Message, class ReadItem>
int itemWithHolds(Message &m, ReadItem readItem) {
    int lines = 0;
    // The request set-up leaves the pool's patron file current: the title display is of "BIBLS".
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    rc = FRM_Record(static_cast<uint32_t>(m.doc_number), "LENDERISBD", &m.bibdata, &lines);
    m.no_lines_bib = lines;
    if (rc < 0) return rc;
    FixedField table[] = {{m.barcode, 'X', 30, 0, "120", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    if ((rc = readItem(table)) != 0) return rc;
    FIX_SetCurlen(table);
    lines = 0;
    rc = HOLD_List(m.doc_number, m.item_sequence, &m.holdata, &lines, 'R');
    m.no_lines_hol = lines;
    return rc;
}

} // namespace

int IFC_C0436(int32_t &length, char *record) {
    CodecOwned<C0436Message> returnMsg(CDC_DescC0436);
    IFC_IniC0436(&returnMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0436(remaining, in, &returnMsg);
    if (result == 0)
        result = itemWithHolds(returnMsg, [&](FixedField *table) {
            long item = 0;
            int rc = UTL_GetMexId(returnMsg.doc_number, returnMsg.item_sequence, &item);
            return rc != 0 ? rc : UTL_ReadRecFix("ITEMS", item, table, nullptr);
        });
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &returnMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0436(written, out, &returnMsg);
    length = written;
    MEM_DataFree(&returnMsg.bibdata);
    MEM_DataFree(&returnMsg.holdata);
    return result;
}

int IFC_C0454(int32_t &length, char *record) {
    CodecOwned<C0454Message> keyMsg(CDC_DescC0454);
    IFC_IniC0454(&keyMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0454(remaining, in, &keyMsg);
    if (result == 0)
        result = itemWithHolds(keyMsg, [&](FixedField *table) {
            return CIU_ReadMexFix(keyMsg.doc_number, keyMsg.item_sequence, nullptr, table);
        });
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &keyMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0454(written, out, &keyMsg);
    length = written;
    MEM_DataFree(&keyMsg.bibdata);
    MEM_DataFree(&keyMsg.holdata);
    return result;
}
