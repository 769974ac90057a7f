// C0312: the members of one routing list as the list form "RTMLIST" ("GET": line kind "m",
// sorted by the sort codes 1 and 2), or their new order ("SORT": the member of the i-th patron
// sent gets the place i).
#include <cstring>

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

int C0312_Sort(C0312Message *m, IdList *members) {
    const IdList &order = m->member_order;
    const uint32_t count = order.ids != nullptr ? order.count : 0;
    for (uint32_t i = 0; i < count; ++i) {
        OwnedRecord member;
        // A member matched once leaves the list, so that it is not matched again.
        int rc = SER_MemberRecordLookup(members, &member.rec, order.ids[i]);
        if (rc != 0) return rc;
        if ((rc = SERR_RenumberMember(&member.rec, static_cast<long>(i) + 1)) != 0) return rc;
    }
    return 0;
}

int C0312_MemberList(C0312Message *m) {
    long subscription = 0, list = 0;
    int rc = SER_AboRtlId(m->doc_number, m->copy_sequence, m->routing_sequence, &subscription,
                          &list);
    if (rc != 0) return rc;
    if (list == 0) return -457;
    if ((rc = UTL_SetFile("RMEMB")) != 0) return rc;
    SerrSet members;
    if ((rc = members.prepare()) != 0) return rc;
    if ((rc = SERR_Members(list, &members.set.ids)) != 0) return rc;
    if ((rc = UTL_SetFile("RMEMB")) != 0) return rc;
    if (std::strncmp(m->header.action, "GET", 3) == 0) {
        const uint16_t keys[SRT_MAX_KEYS] = {1, 2, 0, 0};
        if ((rc = SRT_Set(&members.set, keys, 0)) != 0) return rc;
        int lines = static_cast<int>(members.set.ids.count);
        rc = FRM_List(&members.set, "RTMLIST", 1, &m->list_lines, &lines, 'm');
        m->no_lines = rc == 0 ? lines + 1 : lines;
        return rc;
    }
    if (std::strncmp(m->header.action, "SORT", 4) == 0) return C0312_Sort(m, &members.set.ids);
    return 0;
}

} // namespace

int IFC_C0312(int32_t &length, char *record) {
    C0312Message m;
    IFC_IniC0312(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0312(remaining, in, &m);
    const int result = C0312_MemberList(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0312(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    LST_Free(&m.member_order);
    return result;
}
