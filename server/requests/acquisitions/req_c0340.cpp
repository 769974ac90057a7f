// C0340: the routing lists of one subscription as the list form "RTLABO" ("GET": line kind
// "r", every list, line_number the place of routing_sequence), or their new order ("SORT":
// the list of the i-th sequence sent gets the sequence i).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/sorting.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// Reads the list's place from its record; -1 stands for a file or record that can't be had. Base
// 10 is explicit because the text is zero-padded: "000000010" must give 10, not an octal 8.
long sequenceOf(long list) {
    if (UTL_SetFile("ROUTL") != 0) return -1;
    OwnedRecord rec;
    if (UTL_ReadRecord(static_cast<uint32_t>(list), &rec.rec) != 0) return -1;
    return std::strtol(field(&rec.rec, "ABO$s", 9).c_str(), nullptr, 10);
}

int C0340_Get(C0340Message *m, SerrSet &lists) {
    int rc = UTL_SetFile("ROUTL");
    if (rc != 0) return rc;
    // In and out: FRM_List gets the number of lists here and its value is read back for no_lines,
    // to which the header line is added on success.
    int lines = static_cast<int>(lists.set.ids.count);
    const uint16_t code = static_cast<uint16_t>(std::atol(m->sort_key));
    if (code != 0) {
        const uint16_t keys[SRT_MAX_KEYS] = {code, 0, 0, 0};
        if ((rc = SRT_Set(&lists.set, keys, 0)) != 0) return rc;
    }
    rc = FRM_List(&lists.set, "RTLABO", 1, &m->list_lines, &lines, 'r');
    m->no_lines = rc == 0 ? lines + 1 : lines;
    m->line_number = 1;
    if (m->routing_sequence != 0)
        for (uint32_t i = 0; i < lists.set.ids.count; ++i)
            if (sequenceOf(lists.set.ids.ids[i]) == m->routing_sequence) {
                m->line_number = static_cast<int32_t>(i + 1);
                break;
            }
    return rc;
}

// Takes the sent sequences in turn, finds the list that still holds each one and stores its new
// place at once. An empty order changes nothing.
int C0340_Sort(C0340Message *m, SerrSet &lists) {
    const IdList &order = m->routing_order;
    const uint32_t count = order.ids != nullptr ? order.count : 0;
    // Keeps a renumbered list from being found again. With lists read as B=2, A=1 and the order 2,
    // 1 sent, B is stored as 1 first; the search for 1 would then stop at B instead of A.
    std::vector<bool> matched(lists.set.ids.count, false);
    for (uint32_t i = 0; i < count; ++i) {
        int rc = UTL_SetFile("ROUTL");
        if (rc != 0) return rc;
        OwnedRecord rec;
        bool found = false;
        for (uint32_t k = 0; k < lists.set.ids.count && !found; ++k) {
            if (matched[k]) continue;
            // One record serves all candidates, so the previous one is given up before the next
            // read. On a match the loop ends with that list still in rec, ready for the update
            // below.
            rec.release();
            if ((rc = UTL_ReadRecord(static_cast<uint32_t>(lists.set.ids.ids[k]), &rec.rec)) != 0)
                return rc;
            if (std::strtol(field(&rec.rec, "ABO$s", 9).c_str(), nullptr, 10) == order.ids[i]) {
                matched[k] = true;
                found = true;
            }
        }
        if (!found) return -457;
        char text[16];
        // Nine digits with leading zeros, so i = 2 is stored as "000000003"; sequenceOf reads up
        // to nine characters back.
        std::snprintf(text, sizeof text, "%.09u", i + 1);
        if ((rc = RCS_Put(&rec.rec, "ABO$s", text)) != 0) return rc;
        if ((rc = UTL_UpdateRecord(&rec.rec)) != 0) return rc;
    }
    return 0;
}

int C0340_SubscriptionRoutingLists(C0340Message *m) {
    int rc = UTL_SetFile("ROUTL");
    if (rc != 0) return rc;
    SerrSet lists;
    if ((rc = lists.prepare()) != 0) return rc;
    long subscription = 0;
    // Sequence 0 and the null last argument: just the subscription's number is wanted here, to
    // collect its lists.
    if ((rc = SER_AboRtlId(m->doc_number, m->copy_sequence, 0, &subscription, nullptr)) != 0)
        return rc;
    if ((rc = SERR_RoutingLists(subscription, &lists.set.ids)) != 0) return rc;
    if (std::strncmp(m->header.action, "GET", 3) == 0) return C0340_Get(m, lists);
    if (std::strncmp(m->header.action, "SORT", 4) == 0) return C0340_Sort(m, lists);
    return 0;
}

} // namespace

int IFC_C0340(int32_t &length, char *record) {
    C0340Message m;
    IFC_IniC0340(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0340(remaining, in, &m);
    const int result = C0340_SubscriptionRoutingLists(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0340(written, out, &m);
    length = written;
    // Freed only after IFC_PutC0340 has written the reply from them.
    MEM_DataFree(&m.list_lines);
    LST_Free(&m.routing_order);
    return result;
}
