// C0341: the title's holdings records (link "HOL", in reverse order) as the list form
// "LOKLIST" (line kind "h"); line_number marks the subscription's holdings record.
#include <cstdio>
#include <cstdlib>

#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {


// Builds the list first and looks up the subscription last, so an error in that lookup is returned
// with the list lines already in the message.
int C0341_HoldingsList(C0341Message *m) {
    OwnedList hol{OwnedList::Allocated};
    int rc = UTL_SetFile("BIBLS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(m->doc_number), "HOL", nullptr, &hol.list);
    // An error code ends the request only when no link was delivered; with links in hand the list
    // is still built.
    if (rc != 0 && hol.list.count == 0) return rc;
    // Must come before the set is filled and the line searched: both use this order, which keeps
    // line_number in step with the lines shown.
    LST_Reverse(&hol.list);
    m->no_lines = static_cast<int32_t>(hol.list.count);
    if ((rc = UTL_SetFile("HOLDG")) != 0) return rc;
    m->line_number = 1;
    std::snprintf(m->hol_library, sizeof m->hol_library, "%s", m->header.library);
    m->bib_doc_number = m->doc_number;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    for (uint32_t i = 0; i < hol.list.count; ++i)
        LST_Put(&set.ids, hol.list.ids[i]);
    // A copy, since FRM_List may change it; no_lines stays the count of links.
    int lines = m->no_lines;
    rc = FRM_List(&set, "LOKLIST", 1, &m->list_lines, &lines, 'h');
    // Comes before the check of rc so that the set is released on failure too.
    SET_Free(&set);
    if (rc != 0) return rc;
    m->no_lines += 1; // the header line
    OwnedRecord sub;
    if ((rc = SERR_ReadSubscription(m->doc_number, m->copy_sequence, &sub.rec)) != 0) return rc;
    char linked[16] = "";
    if (RCS_Get(&sub.rec, "HOL$L", linked, 9) == 0 && linked[0] != '\0') {
        long id = std::atol(linked);
        for (uint32_t i = 0; i < hol.list.count; ++i)
            if (hol.list.ids[i] == id) {
                m->line_number = static_cast<int32_t>(i) + 1;
                break;
            }
    }
    return 0;
}

} // namespace

int IFC_C0341(int32_t &length, char *record) {
    C0341Message m;
    IFC_IniC0341(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0341(remaining, in, &m);
    int result = C0341_HoldingsList(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0341(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return result;
}
