// C0308: the items of a title as list lines (form "MEXPURVEYOR", kind "a", at most 40 from
// start, sorted by the sort code of sort_key when it is not 0); "EXPECTED" lists only the items
// not arrived. line_number is the place of item_sequence, or of the item not arrived whose
// expected date lies nearest today (items without a valid expected date are skipped).
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/records/display_formats.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/set_file.h"
#include "server/records/sorting.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

using purveyor_detail::field;

namespace {

constexpr int LIST_LINES = 40;
constexpr long NO_NEARER = 32767; // days: the starting bound of the nearest-date search

int C0308_ItemList(C0308Message *m) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    OwnedSet items;
    if ((rc = SET_Prepare(&items.set)) != 0) return rc;
    if ((rc = UTL_SetFile("BIBLS")) != 0) return rc;
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(m->doc_number), "MEX", nullptr,
                              &items.set.ids)) != 0)
        return rc;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    const bool expected = std::strncmp(m->header.action, "EXPECTED", 8) == 0;
    uint32_t kept = 0;
    for (uint32_t k = 0; k < items.set.ids.count; ++k) {
        OwnedRecord item;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(items.set.ids.ids[k]), &item.rec)) != 0)
            return rc;
        if (expected && PURVEYOR_CheckItemArrived(&item.rec)) continue;
        items.set.ids.ids[kept++] = items.set.ids.ids[k];
    }
    items.set.ids.count = kept;
    m->total_no_lines = static_cast<int32_t>(kept);
    int lines = m->total_no_lines < LIST_LINES ? m->total_no_lines : LIST_LINES;
    if (m->start == 0) m->start = 1;
    const uint16_t code = static_cast<uint16_t>(std::atol(m->sort_key));
    if (code != 0) {
        const uint16_t keys[SRT_MAX_KEYS] = {code, 0, 0, 0};
        if ((rc = SRT_Set(&items.set, keys, 0)) != 0) return rc;
    }
    rc = FRM_List(&items.set, "MEXPURVEYOR", m->start, &m->list_lines, &lines, 'a');
    m->no_lines = lines;
    int line = 1;
    if (m->item_sequence != 0) {
        UTL_SetLineNumber(m->doc_number, m->item_sequence, "BIBLS", "ITEMS", &items.set.ids,
                          &line);
    } else {
        // In list order: the first item of the smallest distance wins a tie.
        const std::string today = DAT_Sysdate("YYYYMMDD");
        long nearest = NO_NEARER;
        if (UTL_SetFile("ITEMS") != 0) return rc != 0 ? rc : -152;
        for (uint32_t k = 0; k < items.set.ids.count; ++k) {
            OwnedRecord item;
            if (UTL_ReadRecord(static_cast<uint32_t>(items.set.ids.ids[k]), &item.rec) != 0 ||
                PURVEYOR_CheckItemArrived(&item.rec))
                continue;
            const std::string date = field(&item.rec, "A73", 8);
            long days = 0;
            if (date.size() != 8 || DAT_Check(6, date.c_str()) != 0 ||
                DAT_Diff(6, 6, today.c_str(), date.c_str(), &days) != 0)
                continue; // no valid expected date: skipped
            if (std::labs(days) < nearest) {
                nearest = std::labs(days);
                line = static_cast<int>(k + 1);
            }
        }
    }
    m->line_number = line;
    return rc;
}

} // namespace

int IFC_C0308(int32_t &length, char *record) {
    C0308Message m;
    IFC_IniC0308(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0308(remaining, in, &m);
    int result = C0308_ItemList(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0308(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return result;
}
