// C0327: before a patron is removed, the patron's routing list memberships go; a patron who is
// still the patron of a routing list gets 100 and keeps them, so that nothing is lost while the
// patron cannot be removed.
#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {


int C0327_DropPatron(C0327Message *m) {
    const uint32_t patron = static_cast<uint32_t>(m->user_id);
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    OwnedList lists{OwnedList::Allocated};
    if ((rc = UTL_GetLinkList(patron, "RTL", nullptr, &lists.list)) != 0) return rc;
    if (lists.list.count > 0) return SERR_STILL_LIST_PATRON;
    OwnedList members{OwnedList::Allocated};
    if ((rc = UTL_SetFile("USERS")) != 0) return rc;
    if ((rc = UTL_GetLinkList(patron, "RTM", nullptr, &members.list)) != 0) return rc;
    for (uint32_t i = 0; i < members.list.count; ++i) {
        OwnedRecord member;
        if ((rc = UTL_SetFile("RMEMB")) != 0) return rc;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(members.list.ids[i]), &member.rec)) != 0)
            return rc;
        if ((rc = UTL_DeleteRecord(&member.rec)) != 0) return rc;
    }
    return 0;
}

} // namespace

int IFC_C0327(int32_t &length, char *record) {
    C0327Message m;
    IFC_IniC0327(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0327(remaining, in, &m);
    const int result = C0327_DropPatron(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0327(written, out, &m);
    length = written;
    return result;
}
