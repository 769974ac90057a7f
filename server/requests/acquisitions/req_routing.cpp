// What the routing list handlers share: a result set that frees itself, the routing lists of a
// subscription, the member layout of the member file, the renumbering of a member, and the
// routing slip of a routing list.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/routing.h"
#include "server/dictionary/ctx.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

SerrSet::~SerrSet() {
    if (ready) SET_Free(&set);
}

int SerrSet::prepare() {
    int rc = SET_Prepare(&set);
    ready = rc == 0;
    return rc;
}

int SERR_RoutingLists(long subscription, IdList *lists) {
    int rc = UTL_SetFile("ABONN");
    if (rc != 0) return rc;
    return UTL_GetLinkList(static_cast<uint32_t>(subscription), "RTL", nullptr, lists);
}

int SERR_Members(long list, IdList *members) {
    int rc = UTL_SetFile("ROUTL");
    if (rc != 0) return rc;
    return UTL_GetLinkList(static_cast<uint32_t>(list), "RTM", nullptr, members);
}

void SERR_MemberLayout(FixedField *table) {
    // The member file keeps the member's patron in BOR$L (the link the patron's "RTM" list
    // follows), the place in the list in 100 and the note in 101.
    static const struct {
        const char *from, *to;
    } names[] = {{"BEN$L", "BOR$L"}, {"101", "100"}, {"102", "101"}};
    for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row)
        for (const auto &n : names)
            if (row->ref != nullptr && std::strcmp(row->ref, n.from) == 0) {
                row->ref = n.to;
                break;
            }
}

void SERR_ListLayout(FixedField *table) {
    // The routing list file keeps the list's name in 100.
    for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row)
        if (row->ref != nullptr && std::strcmp(row->ref, "101") == 0) row->ref = "100";
}

int SERR_RenumberMember(Record *member, long place) {
    // The place in the list (two digits at least) and the member's sequence in it (nine).
    char text[16], sequence[16];
    std::snprintf(text, sizeof text, "%.02ld", place);
    std::snprintf(sequence, sizeof sequence, "%.09ld", place);
    int rc = RCS_Put(member, "100", text);
    if (rc == 0) rc = RCS_Put(member, "RTL$s", sequence);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("RMEMB")) != 0) return rc;
    return UTL_UpdateRecord(member); // prepared and stored
}

int SERR_PrintRoutingSlip(char *printfile, size_t size, long list) {
    char name[XPRT_NAME_MAX + 1] = "";
    std::snprintf(name, sizeof name, "%s", printfile);
    size_t n = std::strlen(name);
    while (n > 0 && name[n - 1] == ' ')
        name[--n] = 0;
    int rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(printfile, size, name);
    if ((rc = UTL_SetFile("ROUTL")) != 0) return rc;
    if ((rc = XPRT_Open(nullptr, "ROUTL")) != 0) return rc;
    rc = XPRT_Record(static_cast<int32_t>(list), nullptr, "ROUTL");
    const int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}
