// One address of a patron (C0125): read (also as the web catalogue does, which waits while a
// correction copy is pending), new, replace, delete and correct.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/address.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kNotAllowed = -129;
constexpr int kCorrectionPending = 120;
constexpr int kNotStored = -457;
constexpr const char *kCorrectionType = "99";

struct Ids {
    IdList list{};
    Ids() { LST_Alloc(&list, 0); }
    ~Ids() { LST_Free(&list); }
};

// The patron's addresses (his ADR links) in the order they were made, so that a new address
// or a correction copy never moves the sequence of the others; USERS is selected afterwards.
int addressesOf(long patron, IdList *list) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(patron), "ADR", nullptr, list);
    if (rc == 0 && list->count > 1) std::sort(list->ids, list->ids + list->count);
    return rc;
}

// The address of the patron with the sequence: the one the patron's access list keys by it
// (the sequence the address list shows, which stays when an address before it is deleted),
// else the 1-based place among his addresses; 0 the first. Its record id, or -457.
int findAddress(long patron, long sequence, long *id) {
    Ids ids;
    int rc = addressesOf(patron, &ids.list);
    if (rc != 0) return rc;
    if (sequence > 0 && UTL_SetFile("ADDRS") == 0) {
        // A correction copy keeps the sequence of its address: the address itself, made
        // first, has the lowest record id.
        Ids keyed;
        if (ACC_GetIdn(COMM.current_file, "USERS", static_cast<uint32_t>(patron), sequence, &keyed.list) == 0 &&
            keyed.list.count > 0) {
            *id = *std::min_element(keyed.list.ids, keyed.list.ids + keyed.list.count);
            return 0;
        }
    }
    uint32_t at = sequence > 0 ? static_cast<uint32_t>(sequence - 1) : 0;
    if (at >= ids.list.count) return kNotStored;
    *id = ids.list.ids[at];
    return 0;
}

// 1 when an address of the patron is a correction copy waiting for staff.
int correctionPending(long patron) {
    Ids ids;
    if (addressesOf(patron, &ids.list) != 0) return 0;
    for (uint32_t i = 0; i < ids.list.count; ++i) {
        OwnedRecord r;
        if (UTL_ReadRecFix("ADDRS", ids.list.ids[i], nullptr, &r.rec) != 0) continue;
        char type[8] = "";
        RCS_Get(&r.rec, "110", type, 2);
        if (std::strcmp(type, kCorrectionType) == 0) return 1;
    }
    return 0;
}

int readAddress(C0125Message &m, FixedField *table, Record *rec) {
    long id = 0;
    int rc = findAddress(m.bor_link, m.extra_2, &id);
    if (rc != 0) return rc;
    return UTL_ReadRecFix("ADDRS", id, table, rec);
}

int addressGet(C0125Message &m, FixedField *table) {
    OwnedRecord r;
    return readAddress(m, table, &r.rec);
}

int addressNew(C0125Message &m, FixedField *table) {
    Ids ids;
    int rc = addressesOf(m.bor_link, &ids.list);
    if (rc != 0) return rc;
    bool first = ids.list.count == 0;
    if ((rc = UTL_SetFile("ADDRS")) != 0) return rc;
    OwnedRecord r;
    // Statistics count a patron's first address only.
    return first ? FIX_CSInsertRecord(&r.rec, table, &m.header, "NEW")
                 : FIX_CInsertRecord(&r.rec, table, &m.header);
}

int addressReplace(C0125Message &m, FixedField *table) {
    OwnedRecord r;
    int rc = readAddress(m, nullptr, &r.rec);
    if (rc != 0) return rc;
    return FIX_CSUpdateRecord(&r.rec, table, &m.header, "UPD");
}

int addressDelete(C0125Message &m) {
    Ids ids;
    int rc = addressesOf(m.bor_link, &ids.list);
    if (rc != 0) return rc;
    bool last = ids.list.count < 2;
    OwnedRecord r;
    if ((rc = readAddress(m, nullptr, &r.rec)) != 0) return rc;
    // Statistics count the removal of a patron's last address only.
    if (last) return UTL_DeleteRecord(&r.rec);
    return REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r.rec);
}

int addressCorrect(C0125Message &m, FixedField *table) {
    if (correctionPending(m.bor_link)) return kCorrectionPending;
    OwnedRecord r;
    int rc = readAddress(m, nullptr, &r.rec);
    if (rc != 0) return rc;
    // The address as it was, kept for staff as a correction copy.
    OwnedRecord copy;
    if ((rc = REC_Init(&copy.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    if ((rc = REC_Copy(&copy.rec, &r.rec)) != 0) return rc;
    copy.rec.id = 0;
    for (const char *ref : {"BOR$s", "108", "109", "110"})
        RCS_Delete(&copy.rec, ref);
    RCS_Put(&copy.rec, "110", kCorrectionType);
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    // The address is changed before the copy is stored: the change's duplicate check looks
    // for other patrons' addresses, and the copy, which keeps the old e-mail address, would
    // count as one.
    int changed = FIX_CSUpdateRecord(&r.rec, table, &m.header, "UPD");
    if (changed < 0) return changed;
    rc = REC_Prepare(pool, file, &copy.rec, 'N');
    if (rc < 0) return rc;
    rc = REC_Insert(pool, file, &copy.rec);
    return rc < 0 ? rc : changed;
}

int addressRecord(C0125Message &m, char *) {
    // A request on a web session reaches only the addresses of its verified patron.
    if (SRV_GetSessionId() != nullptr &&
        (COMM.end_user_id <= 0 || COMM.end_user_id != m.bor_link))
        return kNotAllowed;
    FixedField *table = IFC_GetFixC0125();
    const char *a = m.header.action;
    if (IFC_IsAction(a, "GET")) return addressGet(m, table);
    if (IFC_IsAction(a, "WEB")) {
        if (correctionPending(m.bor_link)) return kCorrectionPending;
        return addressGet(m, table);
    }
    if (IFC_IsAction(a, "NEW")) return addressNew(m, table);
    if (IFC_IsAction(a, "REPLACE")) return addressReplace(m, table);
    if (IFC_IsAction(a, "DELETE")) return addressDelete(m);
    if (IFC_IsAction(a, "CORRECT")) return addressCorrect(m, table);
    return 0;
}

} // namespace

int IFC_C0125(int32_t &length, char *record) {
    return REQC_Frame(
        length, record, *IFC_GetReqC0125(), IFC_IniC0125,
        [](int32_t &r, char *&c, C0125Message *m) { return IFC_GetC0125(r, c, m, 0); },
        [](int32_t &l, char *&c, C0125Message *m) { return IFC_PutC0125(l, c, m, 0); },
        addressRecord);
}
