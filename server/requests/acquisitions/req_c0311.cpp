// C0311: one routing list of a subscription ("GET", "NEW" linked to the subscription and read
// back, "REPLACE", "DELETE" with its members). The body is the code's fixed-field table over
// its static structure; the routing list is addressed by title, copy sequence and the table's
// routing sequence.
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


bool is(const C0311Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

int readList(long list, Record *rec) {
    int rc = UTL_SetFile("ROUTL");
    return rc != 0 ? rc : UTL_ReadRecord(static_cast<uint32_t>(list), rec);
}

// The members first; the routing list only when every member went.
int deleteList(long list, Record *rec) {
    OwnedList members{OwnedList::Allocated};
    int rc = SERR_Members(list, &members.list);
    if (rc != 0) return rc;
    int last = 0;
    for (uint32_t i = 0; i < members.list.count; ++i) {
        OwnedRecord member;
        last = UTL_SetFile("RMEMB");
        if (last == 0) last = UTL_ReadRecord(static_cast<uint32_t>(members.list.ids[i]), &member.rec);
        if (last == 0) last = UTL_DeleteRecord(&member.rec);
    }
    if (last != 0) return last;
    if ((rc = UTL_SetFile("ROUTL")) != 0) return rc;
    return UTL_DeleteRecord(rec);
}

int C0311_RoutingList(C0311Message *m, FixedField *table) {
    long subscription = 0, list = 0;
    int rc = SER_AboRtlId(m->doc_number, m->copy_sequence, m->routing_sequence, &subscription,
                          &list);
    if (rc != 0) return rc;
    const bool created = is(m, "NEW");
    // Only NEW works without a routing list addressed.
    if (list == 0 && !created) return -457;
    OwnedRecord rec;
    if (created) {
        if ((rc = UTL_SetFile("ROUTL")) != 0) return rc;
        FixedField *link = FIX_FindTag(table, "ABO$L");
        m->subscription = static_cast<int32_t>(subscription);
        if (link != nullptr) link->width = 1; // the link is written with the new record
        rc = FIX_CSInsertRecord(&rec.rec, table, &m->header, "NEW");
        if (link != nullptr) link->width = 0;
        if (rc != 0) return rc;
        m->record_number = static_cast<int32_t>(rec.rec.id);
        OwnedRecord stored;
        if ((rc = readList(static_cast<long>(rec.rec.id), &stored.rec)) != 0) return rc;
        return FIX_ReadRecord(&stored.rec, table);
    }
    m->record_number = static_cast<int32_t>(list);
    if ((rc = readList(list, &rec.rec)) != 0) return rc;
    if (is(m, "GET")) return FIX_ReadRecord(&rec.rec, table);
    if (is(m, "REPLACE")) return FIX_CSUpdateRecord(&rec.rec, table, &m->header, "UPD");
    if (is(m, "DELETE")) return deleteList(list, &rec.rec);
    return 0;
}

} // namespace

int IFC_C0311(int32_t &length, char *record) {
    C0311Message *m = IFC_GetReqC0311();
    IFC_IniC0311(m);
    FixedField *table = IFC_GetFixC0311();
    static bool laidOut = false;
    if (!laidOut) {
        SERR_ListLayout(table);
        laidOut = true;
    }
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0311(remaining, in, m);
    const int result = C0311_RoutingList(m, table);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0311(written, out, m);
    length = written;
    return result;
}
