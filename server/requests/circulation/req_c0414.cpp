// C0414: the items of a title: the title in display form "ISBD" and one page of at most 40
// item lines, "CI_LVBU" for the loan view ("LOAN") or "CI_LIST" for the item list ("ITEM"),
// optionally sorted by one sort form, with the place of the asked item in the list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

namespace {

constexpr int kPage = 40;

int work(C0414Message &itemsMsg) {
    // The request set-up leaves the pool's patron file current: the title display is of "BIBLS".
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    int lines = 0;
    rc = FRM_Record(static_cast<uint32_t>(itemsMsg.doc_number), "ISBD", &itemsMsg.bibdata, &lines);
    itemsMsg.no_lines_bib = lines;
    if (rc < 0) return rc;
    const char *form = nullptr;
    if (std::strncmp(itemsMsg.header.action, "LOAN", 4) == 0) form = "CI_LVBU";
    else if (std::strncmp(itemsMsg.header.action, "ITEM", 4) == 0) form = "CI_LIST";
    if (form == nullptr) return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    rc = ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(itemsMsg.doc_number), 0,
                    &set.ids);
    if (rc >= 0) {
        itemsMsg.total_no_lines = static_cast<int32_t>(set.ids.count);
        int wanted = std::min<int>(static_cast<int>(set.ids.count), kPage);
        if (itemsMsg.start == 0) itemsMsg.start = 1;
        const uint16_t sortKey = static_cast<uint16_t>(std::atol(itemsMsg.sort_type) & 0xFFFF);
        if (sortKey != 0) {
            const uint16_t keys[] = {sortKey, 0};
            rc = SRT_Set(&set, keys, 'A');
        }
        if (rc >= 0) rc = UTL_SetFile("ITEMS");
        if (rc >= 0) {
            lines = wanted;
            rc = FRM_List(&set, form, itemsMsg.start, &itemsMsg.data, &lines, 'C');
            itemsMsg.no_lines = lines;
            int line = 1;
            if (itemsMsg.item_sequence != 0)
                UTL_SetLineNumber(itemsMsg.doc_number, itemsMsg.item_sequence, nullptr, "ITEMS",
                                  &set.ids, &line);
            itemsMsg.line_number = line;
        }
    }
    LST_Free(&set.ids);
    SET_Free(&set);
    return rc < 0 ? rc : 0;
}

} // namespace

int IFC_C0414(int32_t &length, char *record) {
    CodecOwned<C0414Message> itemsMsg(CDC_DescC0414);
    IFC_IniC0414(&itemsMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0414(remaining, in, &itemsMsg);
    if (result == 0) result = work(itemsMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &itemsMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0414(written, out, &itemsMsg);
    length = written;
    MEM_DataFree(&itemsMsg.bibdata);
    MEM_DataFree(&itemsMsg.data);
    return result;
}
