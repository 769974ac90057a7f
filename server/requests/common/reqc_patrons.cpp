// The global patron record (C0121: read, new, replace, new password, delete) and the list of
// a patron's addresses (C0124).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/address.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/result_sets.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kNotAllowed = -129;
constexpr int kHasLoans = -908;
constexpr int kHasRouting = -916;
constexpr int kOpenOrders = -918;
constexpr int kOpenCash = -907;
constexpr int kNoLink = -142;       // the file defines no link of that name
constexpr int kRequestRows = 6;     // the table's request-only rows (five flags, the record id)

// A request on a web session reaches only the patron verified on that session.
int sessionAllows(long patron) {
    if (SRV_GetSessionId() == nullptr) return 0;
    return COMM.end_user_id > 0 && COMM.end_user_id == patron ? 0 : kNotAllowed;
}

// An owned id list.
struct Ids {
    IdList list{};
    Ids() { LST_Alloc(&list, 0); }
    ~Ids() { LST_Free(&list); }
};

// A result set of the current pool and file holding ids.
struct IdSet {
    ResultSet set{};
    bool ready = false;
    explicit IdSet(const IdList &ids) {
        if (SET_Prepare(&set) != 0) return;
        ready = true;
        for (uint32_t i = 0; i < ids.count; ++i)
            LST_Put(&set.ids, ids.ids[i]);
    }
    ~IdSet() {
        if (ready) SET_Free(&set);
    }
};

// The links of patron id of the named link (USERS selected); a link this pool does not
// define reaches no records.
int patronLinks(long id, const char *link, IdList *list) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, list);
    if (rc == kNoLink) {
        list->count = 0;
        return 0;
    }
    return rc;
}

int countLinked(long id, const char *link, const CiuLimit *filter, long *count) {
    int rc = CIU_CountLinked("USERS", link, id, filter, count);
    if (rc == kNoLink) {
        *count = 0;
        return 0;
    }
    return rc;
}

// The table rows from first (0-based) to its end, the password row replaced by hash (left out
// when hash is null).
std::vector<FixedField> rowsFrom(FixedField *table, int first, const char *password, char *hash) {
    std::vector<FixedField> rows;
    for (int i = 0; table[i].value != nullptr; ++i) {
        if (i < first) continue;
        if (table[i].value == password) {
            if (hash == nullptr) continue;
            rows.push_back(FixedField{hash, 'X', USR_HASH_FIELD_LEN, 0, "108", table[i].control_id});
            continue;
        }
        rows.push_back(table[i]);
    }
    rows.push_back(FixedField{nullptr, 0, 0, 0, nullptr, 0});
    return rows;
}

// The salted hash of the request's password into hash; -451 when none can be made.
int hashPassword(const char *password, char *hash) {
    std::string secret = STR_TrimEnd(password);
    return USR_HashSecret(secret.data(), secret.size(), hash) == 0 ? 0 : -451;
}

int patronGet(C0121Message &m, FixedField *table) {
    OwnedRecord r;
    if (UTL_ReadBen(m.f001, m.f100, &r.rec) != 0) return 0; // unknown: the fields as sent
    int rc = sessionAllows(static_cast<long>(r.rec.id));
    if (rc != 0) return rc;
    FIX_ReadRecord(&r.rec, table);
    m.f001 = static_cast<int32_t>(r.rec.id);
    return 0;
}

int patronNew(C0121Message &m, FixedField *table) {
    if (SRV_GetSessionId() != nullptr) return kNotAllowed; // a web patron makes no patrons
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    std::string home = STR_TrimEnd(m.sub_library);
    if (home.empty()) {
        home = COMM.sublibrary;
        std::snprintf(m.sub_library, sizeof m.sub_library, "%s", home.c_str());
    } else if (UTL_CheckSubPerm(home.c_str()) != 0) {
        return kNotAllowed;
    }
    char hash[USR_HASH_FIELD_LEN + 1] = "";
    bool withPassword = !STR_TrimEnd(m.f108).empty();
    if (withPassword && (rc = hashPassword(m.f108, hash)) != 0) return rc;
    FIX_SetCurlen(table);
    std::vector<FixedField> rows = rowsFrom(table, kRequestRows, m.f108, withPassword ? hash : nullptr);
    OwnedRecord r;
    rc = FIX_CSInsertRecord(&r.rec, rows.data(), &m.header, "NEW");
    if (rc != 0) return rc;
    long id = static_cast<long>(r.rec.id);
    if (m.header.error_code == FIX_WARNING || id == 0) return 0; // refused by its check
    m.f001 = static_cast<int32_t>(id);
    return CIU_CreatePerms(id, home.c_str(), nullptr, "NEW");
}

int patronReplace(C0121Message &m, FixedField *table) {
    if (UTL_CheckSubPerm(STR_TrimEnd(m.sub_library).c_str()) != 0) return kNotAllowed;
    OwnedRecord r;
    int rc = UTL_ReadBen(m.f001, m.f100, &r.rec);
    if (rc != 0) return rc;
    if ((rc = sessionAllows(static_cast<long>(r.rec.id))) != 0) return rc;
    // A blank password keeps the stored hash (a read sends it blank); another is hashed.
    char hash[USR_HASH_FIELD_LEN + 1] = "";
    bool withPassword = !STR_TrimEnd(m.f108).empty();
    if (withPassword && (rc = hashPassword(m.f108, hash)) != 0) return rc;
    FIX_SetCurlen(table);
    std::vector<FixedField> rows = rowsFrom(table, kRequestRows, m.f108, withPassword ? hash : nullptr);
    rc = FIX_CSUpdateRecord(&r.rec, rows.data(), &m.header, "UPD");
    if (rc == 0) m.f001 = static_cast<int32_t>(r.rec.id);
    return rc;
}

int patronPassword(C0121Message &m) {
    OwnedRecord r;
    int rc = UTL_ReadBen(m.f001, m.f100, &r.rec);
    if (rc != 0) return rc;
    if ((rc = sessionAllows(static_cast<long>(r.rec.id))) != 0) return rc;
    char hash[USR_HASH_FIELD_LEN + 1] = "";
    if ((rc = hashPassword(m.f108, hash)) != 0) return rc;
    rc = RCS_Put(&r.rec, "108", hash);
    if (rc < 0) return rc;
    return UTL_UpdateRecord(&r.rec);
}

// The files the delete itself empties of the patron's records or of their links to him
// (cash transactions and orders keep their records without the link).
bool removedWithPatron(DataDictPool *pool, uint16_t number) {
    for (const char *name : {"HOLDS", "ADDRS", "PERMS", "PROFS", "CASHT", "ORDER"}) {
        ApplDictFile *file = UTL_FindFile(name);
        if (file != nullptr && file->dd_file != nullptr && file->dd_file->number == number)
            return true;
    }
    (void)pool;
    return false;
}

// The delete check before anything is removed: only links from records that the delete
// takes away with the patron may remain. 0 or the refusal (-905).
int deleteCheckFirst(long id) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    ApplDictFile *users = COMM.current_file;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    for (ApplDictLink *link = users->links; link != nullptr; link = link->next) {
        if (link->direct != 'B' || link->dd_link == nullptr) continue;
        uint16_t owner = link->dd_file_no != 0 ? link->dd_file_no : users->dd_file->number;
        if (removedWithPatron(pool, owner)) continue;
        Ids ids;
        COMM.current_file = users;
        rc = UTL_GetLinkList(static_cast<uint32_t>(id), link->name, nullptr, &ids.list);
        COMM.current_file = users;
        if (rc < 0) return rc;
        if (ids.list.count > 0) return CHK_E_LINKED;
    }
    return 0;
}

// Calls each(record) for every record of list in file name; the last record's result.
template <class Each> int eachRecord(const char *name, const IdList &list, Each each) {
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    ApplDictFile *file = COMM.current_file;
    int last = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        COMM.current_file = file;
        OwnedRecord r;
        last = REC_Read(COMM.current_pool->dd_pool, file->dd_file, static_cast<uint32_t>(list.ids[i]),
                        &r.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (last != 0) {
            if (last > 0) last = -457;
            continue;
        }
        COMM.current_file = file;
        last = each(&r.rec);
    }
    return last;
}

int plainDelete(Record *rec) {
    return REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, rec);
}

int patronDelete(C0121Message &m) {
    bool checkOnly = m.extra_5[0] == 'N';
    OwnedRecord r;
    int rc = UTL_ReadBen(m.f001, m.f100, &r.rec);
    if (rc != 0) return rc;
    long id = static_cast<long>(r.rec.id);
    if ((rc = sessionAllows(id)) != 0) return rc;
    char sub[8] = "";
    RCS_Get(&r.rec, "SUB", sub, 5);
    if (UTL_CheckSubPerm(STR_TrimEnd(sub).c_str()) != 0) return kNotAllowed;

    long count = 0;
    if ((rc = countLinked(id, "VBU", nullptr, &count)) != 0) return rc;
    if (count > 0) return kHasLoans;
    for (const char *link : {"RTL", "RTM"}) {
        if ((rc = countLinked(id, link, nullptr, &count)) != 0) return rc;
        if (count > 0) return kHasRouting;
    }
    if ((rc = countLinked(id, "ORD", nullptr, &count)) != 0) return rc;
    if (count > 0) {
        // The filter is a list ended by a row without tag.
        const CiuLimit closed[] = {{"103", "CLS", 3}, {nullptr, nullptr, 0}};
        long closedCount = 0;
        if ((rc = countLinked(id, "ORD", closed, &closedCount)) != 0) return rc;
        if (closedCount != count) return kOpenOrders;
    }
    Ids cash, open;
    if ((rc = CSH_GetList(id, &cash.list)) != 0) return rc;
    CshCents balance{};
    if ((rc = CSH_FilterList(&cash.list, &open.list, 'O', 0, &balance)) != 0) return rc;
    if (open.list.count > 0) return kOpenCash;
    if (checkOnly) {
        // Holds do not hold the delete back (they go with the patron); the check's reply says
        // that there are some in its fourth flag, so that the desk can ask first.
        Ids holds;
        if ((rc = patronLinks(id, "VOR", &holds.list)) != 0) return rc;
        if (holds.list.count > 0) m.extra_4[0] = 'Y';
        return 0;
    }
    // Every check runs before anything is removed, the delete check included, so that a
    // refusal leaves the patron and his records as they were.
    if ((rc = deleteCheckFirst(id)) != 0) return rc;

    rc = eachRecord("CASHT", cash.list, [](Record *rec) {
        RCS_Delete(rec, "BOR$L");
        return UTL_UpdateRecord(rec);
    });
    if (rc != 0) return rc;
    struct Step {
        const char *link;
        const char *file;
        bool statistics;
    };
    for (const Step &step : {Step{"VOR", "HOLDS", false}, Step{"ADR", "ADDRS", true},
                             Step{"PRM", "PERMS", true}, Step{"SDI", "PROFS", false}}) {
        Ids linked;
        if ((rc = patronLinks(id, step.link, &linked.list)) != 0) return rc;
        if (linked.list.count == 0) continue;
        rc = step.statistics ? eachRecord(step.file, linked.list, UTL_DeleteRecord)
                             : eachRecord(step.file, linked.list, plainDelete);
        if (rc != 0) return rc;
    }
    Ids orders;
    if ((rc = patronLinks(id, "ORD", &orders.list)) != 0) return rc;
    if (orders.list.count > 0) {
        if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
        ApplDictFile *file = COMM.current_file;
        for (uint32_t i = 0; i < orders.list.count; ++i) {
            COMM.current_file = file;
            OwnedRecord order;
            if (REC_Read(COMM.current_pool->dd_pool, file->dd_file,
                         static_cast<uint32_t>(orders.list.ids[i]), &order.rec, REC_MaxRecLen(),
                         REC_EXTERNAL) != 0)
                continue;
            // BOR$L is the order's link to the patron; BEN$L, 112 and 113 the rest of him.
            for (const char *ref : {"BOR$L", "BEN$L", "112", "113"})
                RCS_Delete(&order.rec, ref);
            if ((rc = UTL_UpdateRecord(&order.rec)) != 0) return rc;
        }
    }

    OwnedRecord again;
    if ((rc = UTL_ReadBen(id, nullptr, &again.rec)) != 0) return rc;
    DataBuffer messages{};
    rc = CHK_Delete(&messages, &again.rec);
    bool refused = rc == 0 && messages.length > 0;
    MEM_DataFree(&messages);
    if (rc != 0) return rc;
    if (refused) return CHK_E_LINKED;
    return UTL_DeleteRecord(&again.rec);
}

int patronRecord(C0121Message &m, char *) {
    FixedField *table = IFC_GetFixC0121();
    const char *a = m.header.action;
    int rc = 0;
    if (IFC_IsAction(a, "GET")) rc = patronGet(m, table);
    else if (IFC_IsAction(a, "NEW")) rc = patronNew(m, table);
    else if (IFC_IsAction(a, "REPLACE")) rc = patronReplace(m, table);
    else if (IFC_IsAction(a, "CHGPASS")) rc = patronPassword(m);
    else if (IFC_IsAction(a, "DELETE")) rc = patronDelete(m);
    // The password never travels back.
    std::memset(m.f108, 0, sizeof m.f108);
    return rc;
}

int addressList(C0124Message &m, char *) {
    int rc = sessionAllows(m.id);
    if (rc != 0) return rc;
    Ids ids;
    if ((rc = UTL_SetFile("USERS")) != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(m.id), "ADR", nullptr, &ids.list);
    if (rc != 0 || ids.list.count == 0) return rc;
    if ((rc = UTL_SetFile("ADDRS")) != 0) return rc;
    IdSet set(ids.list);
    int lines = static_cast<int>(ids.list.count); // all of them, no page limit
    rc = FRM_List(&set.set, nullptr, 1, &m.dsp, &lines, 'A');
    m.no_lines = static_cast<int32_t>(ids.list.count) + 1;
    return rc;
}

} // namespace

int IFC_C0121(int32_t &length, char *record) {
    return REQC_Frame(
        length, record, *IFC_GetReqC0121(), IFC_IniC0121,
        [](int32_t &r, char *&c, C0121Message *m) { return IFC_GetC0121(r, c, m, 0); },
        [](int32_t &l, char *&c, C0121Message *m) { return IFC_PutC0121(l, c, m, 0); },
        patronRecord);
}

int IFC_C0124(int32_t &length, char *record) {
    CodecOwned<C0124Message> addressListMsg(CDC_DescC0124);
    return REQC_Frame(length, record, addressListMsg, IFC_IniC0124, IFC_GetC0124, IFC_PutC0124,
                      addressList);
}
