// C0313: one member of a routing list ("GET", "NEW" linked to the routing list, "MODIFY",
// "DELETE"), or the new places of the list's members ("UPDATE": the member of the i-th patron
// sent gets the place i, up to the first 0). The body is the code's fixed-field table over its
// static structure.
#include <cstring>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {


constexpr int kOrderSize = 100;

bool is(const C0313Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

int C0313_Renumber(C0313Message *m, IdList *members) {
    for (int i = 0; i < kOrderSize && m->member_ids[i] != 0; ++i) {
        OwnedRecord member;
        int rc = SER_MemberRecordLookup(members, &member.rec, m->member_ids[i]);
        if (rc != 0) return rc;
        if ((rc = SERR_RenumberMember(&member.rec, i + 1)) != 0) return rc;
    }
    return 0;
}

int C0313_Member(C0313Message *m, FixedField *table) {
    long subscription = 0, list = 0;
    int rc = SER_AboRtlId(m->doc_number, m->copy_sequence, m->routing_sequence, &subscription,
                          &list);
    if (rc != 0) return rc;
    if (list == 0) return SERR_NO_ROUTING_LIST;
    OwnedList members{OwnedList::Allocated};
    if ((rc = SERR_Members(list, &members.list)) != 0) return rc;
    if ((rc = UTL_SetFile("RMEMB")) != 0) return rc;
    if (is(m, "NEW")) {
        FixedField *link = FIX_FindTag(table, "RTL$L");
        m->routing_list = static_cast<int32_t>(list);
        if (m->member_id != 0) m->patron_number = m->member_id;
        OwnedRecord member;
        if (link != nullptr) link->width = 1; // the link is written with the new record
        rc = FIX_CSInsertRecord(&member.rec, table, &m->header, "NEW");
        if (link != nullptr) link->width = 0;
        return rc;
    }
    if (is(m, "UPDATE")) return C0313_Renumber(m, &members.list);
    // The other actions work on the list's member of patron member_id.
    OwnedRecord member;
    if ((rc = SER_MemberRecordLookup(&members.list, &member.rec, m->member_id)) != 0) return rc;
    if ((rc = UTL_SetFile("RMEMB")) != 0) return rc;
    if (is(m, "GET")) return FIX_ReadRecord(&member.rec, table);
    if (is(m, "MODIFY")) return FIX_CSUpdateRecord(&member.rec, table, &m->header, "UPD");
    if (is(m, "DELETE")) return UTL_DeleteRecord(&member.rec);
    return 0;
}

} // namespace

int IFC_C0313(int32_t &length, char *record) {
    C0313Message *m = IFC_GetReqC0313();
    IFC_IniC0313(m);
    FixedField *table = IFC_GetFixC0313();
    static bool laidOut = false;
    if (!laidOut) {
        SERR_MemberLayout(table);
        laidOut = true;
    }
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0313(remaining, in, m);
    const int result = C0313_Member(m, table);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0313(written, out, m);
    length = written;
    return result;
}
