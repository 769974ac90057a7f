// C0305: the routing lists of every subscription of a title as the list form "RTLLIST" (line
// kind "r", at most 40 lines from start, sorted by the sort code of sort_key when it is not 0);
// line_number is the place of the routing list of copy_sequence and routing_sequence.
#include <cstdlib>

#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/records/display_formats.h"
#include "server/records/sorting.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {


// Gathers the routing lists of a title in two steps, from title to subscriptions and from each
// subscription to its lists, into one set of record ids. That set is then sorted, listed as one
// page and searched for the requested routing list. Because the search follows the sort, the place
// it reports matches the displayed order. The entry function decodes the request, runs this work
// and encodes the reply into the same buffer.
constexpr int LIST_LINES = 40;

int C0305_TitleRoutingLists(C0305Message *m) {
    int rc = UTL_SetFile("ROUTL");
    if (rc != 0) return rc;
    SerrSet lists;
    if ((rc = lists.prepare()) != 0) return rc;
    OwnedList subscriptions{OwnedList::Allocated};
    if ((rc = UTL_SetFile("BIBLS")) != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(m->doc_number), "ABO", nullptr, &subscriptions.list);
    if (rc != 0) return rc;
    // Lists are appended subscription by subscription, which is the order shown when no sort code
    // is given. The first failure ends the request, so no partial set is listed.
    for (uint32_t i = 0; i < subscriptions.list.count; ++i) {
        OwnedList some{OwnedList::Allocated};
        if ((rc = SERR_RoutingLists(subscriptions.list.ids[i], &some.list)) != 0) return rc;
        for (uint32_t k = 0; k < some.list.count; ++k)
            if ((rc = LST_Put(&lists.set.ids, some.list.ids[k])) != 0) return rc;
    }
    // The ids gathered are ROUTL records, while BIBLS was made current for the link lookup.
    if ((rc = UTL_SetFile("ROUTL")) != 0) return rc;
    m->total_no_lines = static_cast<int32_t>(lists.set.ids.count);
    // The total keeps the full count; only the page is capped, so 70 lists give a total of 70 and
    // a limit of 40.
    int lines = m->total_no_lines < LIST_LINES ? m->total_no_lines : LIST_LINES;
    if (m->start == 0) m->start = 1;
    const uint16_t code = static_cast<uint16_t>(std::atol(m->sort_key));
    // Only the first key is used; the remaining key slots stay 0.
    if (code != 0) {
        const uint16_t keys[SRT_MAX_KEYS] = {code, 0, 0, 0};
        if ((rc = SRT_Set(&lists.set, keys, 0)) != 0) return rc;
    }
    rc = FRM_List(&lists.set, "RTLLIST", m->start, &m->list_lines, &lines, 'r');
    m->no_lines = rc == 0 ? lines + 1 : lines;
    m->line_number = 1;
    if (m->copy_sequence != 0) {
        long subscription = 0, list = 0;
        // A missing routing sequence means the first one, 1.
        const long routing = m->routing_sequence != 0 ? m->routing_sequence : 1;
        // If the routing list can't be resolved, the place stays 1 and the request does not fail
        // for it.
        if (SER_AboRtlId(m->doc_number, m->copy_sequence, routing, &subscription, &list) == 0)
            for (uint32_t i = 0; i < lists.set.ids.count; ++i)
                if (lists.set.ids.ids[i] == list) {
                    // Places count from 1 over the whole set, not the page: index 44 gives 45,
                    // which may lie beyond the lines returned.
                    m->line_number = static_cast<int32_t>(i + 1);
                    break;
                }
    }
    return rc;
}

} // namespace

int IFC_C0305(int32_t &length, char *record) {
    C0305Message m;
    IFC_IniC0305(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0305(remaining, in, &m);
    const int result = C0305_TitleRoutingLists(&m);
    // A failure is reported in the header, and the reply is still encoded and returned.
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0305(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return result;
}
