// C0439: the patron's local record of one sublibrary (the request's "SUB"; empty: the
// default sublibrary, "HOME": his own): read, renewal proposal, the defaults of a status,
// store (with the first status's card fee or the renewal's annual fee in his own
// sublibrary) and clear. Only the local record's own fields are written; the password of
// the global record never goes out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/prm.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kNotAllowed = -129;

// The sublibrary argument of UTL_ReadBenPrm for the request's "SUB".
std::string sublibraryOf(const C0439Message *m) {
    std::string sub = STR_TrimEnd(m->sub_library);
    return sub.empty() ? std::string(COMM.default_sublibrary) : sub;
}

// The rows whose fields the local record file defines.
std::vector<FixedField> localRows(FixedField *table) {
    std::vector<FixedField> rows;
    DataDictFile *file = UTL_FindFile("PERMS") != nullptr ? UTL_FindFile("PERMS")->dd_file : nullptr;
    for (FixedField *row = table; row->value != nullptr; ++row) {
        if (row->ref == nullptr || file == nullptr) continue;
        char tag[4] = "";
        std::snprintf(tag, sizeof tag, "%.3s", row->ref);
        if (char *d = std::strchr(tag, '$')) *d = 0;
        if (GEN_DDTag(file->tags, tag) != nullptr) rows.push_back(*row);
    }
    rows.push_back(FixedField{nullptr, 0, 0, 0, nullptr, 0});
    return rows;
}

FixedField *rowOf(FixedField *table, const char *ref) {
    return FIX_FindTag(table, ref);
}

void setText(FixedField *table, const char *ref, const char *value) {
    FixedField *row = rowOf(table, ref);
    if (row == nullptr || row->kind != 'X') return;
    std::snprintf(static_cast<char *>(row->value), static_cast<size_t>(row->width) + 1, "%s", value);
}

// The defaults of status for the sublibrary: flags, cash limit and (with expiry) the expiry.
void fillDefaults(C0439Message *m, FixedField *table, const std::string &sub, bool expiry) {
    std::string status = STR_TrimEnd(m->bor_status);
    PrmDefault *flags = PRM_GetDefaults(status.c_str(), sub.c_str());
    for (int i = 0; i < PRM_DEFAULTS; ++i)
        setText(table, flags[i].tag, flags[i].flag);
    m->f218 = PRM_GetCashLimit(status.c_str(), sub.c_str());
    if (expiry) setText(table, "202", PRM_GetExpiryDate(status.c_str(), sub.c_str()));
    FIX_SetCurlen(table);
}

// Reads the patron with the local record into the table; the id stays as sent and the
// global password is never handed out.
int readInto(C0439Message *m, FixedField *table, Record *rec, long *local) {
    long id = m->id;
    int rc = UTL_ReadBenPrm(id, nullptr, rec, local, sublibraryOf(m).c_str());
    if (rc != 0) return rc;
    for (FixedField *row = table; row->value != nullptr; ++row)
        if (row->ref != nullptr) FIX_GetField(rec, row);
    m->id = static_cast<int32_t>(id);
    m->f108[0] = 0;
    FIX_SetCurlen(table);
    return 0;
}

std::string fieldOf(Record *rec, const char *tag) {
    char buf[16] = "";
    RCS_Get(rec, tag, buf, 10);
    return STR_TrimEnd(buf);
}

// Writes the local rows of the table into the stored local record.
int writeLocal(long local, FixedField *table, MessageHeader *header, const char *event) {
    Record perm{};
    int rc = UTL_ReadRecFix("PERMS", local, nullptr, &perm);
    if (rc != 0) return rc;
    std::vector<FixedField> rows = localRows(table);
    rc = event != nullptr ? FIX_CSUpdateRecord(&perm, rows.data(), header, event)
                          : FIX_UpdateRecord(&perm, rows.data());
    REC_Free(&perm);
    return rc;
}

int store(C0439Message *m, FixedField *table, bool renewal) {
    Record rec{};
    long local = 0;
    int rc = UTL_ReadBenPrm(m->id, nullptr, &rec, &local, sublibraryOf(m).c_str());
    if (rc != 0) return rc;
    std::string home = fieldOf(&rec, "HSB");
    std::string oldStatus = fieldOf(&rec, "201");
    std::string sub = fieldOf(&rec, "SUB");
    REC_Free(&rec);
    if (UTL_CheckSubPerm(home.c_str()) != 0) return kNotAllowed;
    setText(table, "SUB", sub.c_str()); // the local record's own, whatever was asked
    FIX_SetCurlen(table);
    std::string status = STR_TrimEnd(m->bor_status);
    if (status.empty()) {
        UTL_Warning(&m->header, "FIX_CHECK_ERROR", 103, 1);
        return 0;
    }
    if (status != oldStatus) fillDefaults(m, table, sub, renewal || oldStatus.empty());
    // A first status counts as a new patron of the library only in his own sublibrary.
    rc = writeLocal(local, table, &m->header, oldStatus.empty() && sub == home ? "NEW" : nullptr);
    if (rc != 0) return rc;
    if (sub != home) return 0;
    if (oldStatus.empty()) return CSH_BorCharge(m->id, "CARD");
    if (renewal) return CSH_BorCharge(m->id, "ANNUAL");
    return 0;
}

// What still ties the patron to the library: open cash "C", loans "L", holds "H"; 0 none.
char stillOpen(long id) {
    IdList list{}, open{};
    CshCents balance = 0;
    bool cash = CSH_GetList(id, &list) == 0 &&
                CSH_FilterList(&list, &open, 'O', 0, &balance) == 0 && open.count > 0;
    LST_Free(&list);
    LST_Free(&open);
    if (cash) return 'C';
    long count = 0;
    if (CIU_CountLinked("USERS", "VBU", id, nullptr, &count) == 0 && count > 0) return 'L';
    if (CIU_CountLinked("USERS", "VOR", id, nullptr, &count) == 0 && count > 0) return 'H';
    return 0;
}

int clear(C0439Message *m, FixedField *table) {
    char confirm = m->spare_4[0];
    Record rec{};
    long local = 0;
    int rc = readInto(m, table, &rec, &local);
    if (rc != 0) return rc;
    std::string home = fieldOf(&rec, "HSB");
    REC_Free(&rec);
    if (UTL_CheckSubPerm(home.c_str()) != 0) return kNotAllowed;
    m->spare_4[0] = confirm;
    m->spare_4[1] = 0;
    // Asked without confirmation, a patron with open business keeps his record.
    if (confirm == 'N') {
        char open = stillOpen(m->id);
        if (open != 0) {
            m->spare_4[0] = open;
            return 0;
        }
    }
    setText(table, "201", "");
    setText(table, "202", "");
    for (const char *flag :
         {"204", "205", "206", "207", "208", "209", "210", "211", "213", "214", "219"})
        setText(table, flag, "");
    m->f218 = 0;
    FIX_SetCurlen(table);
    return writeLocal(local, table, &m->header, "DEL");
}

int localRecord(C0439Message *m) {
    FixedField *table = IFC_GetFixC0439();
    Record rec{};
    long local = 0;
    if (IFC_IsAction(m->header.action, "GET", IFC_ACTION_EXACT) || IFC_IsAction(m->header.action, "RENEW-G", IFC_ACTION_EXACT)) {
        char flag3 = m->spare_3[0], flag4 = m->spare_4[0];
        int rc = readInto(m, table, &rec, &local);
        if (rc != 0) return rc;
        std::string sub = fieldOf(&rec, "SUB");
        REC_Free(&rec);
        m->spare_3[0] = flag3;
        m->spare_4[0] = flag4;
        if (IFC_IsAction(m->header.action, "RENEW-G", IFC_ACTION_EXACT)) {
            std::string status = STR_TrimEnd(m->bor_status);
            const char *v = LENDER_GetStatusValue("BorrPeriod", sub.c_str(), status.c_str(), "RENEW");
            int days = v != nullptr ? std::atoi(v) : 0;
            char renewed[DAT_MAXTEXT] = "";
            if (days > 0 && DAT_AddDays(6, 6, m->f202, renewed, days) == 0)
                setText(table, "202", renewed);
        }
        return 0;
    }
    if (IFC_IsAction(m->header.action, "DEFAULT", IFC_ACTION_EXACT)) {
        std::string sub = sublibraryOf(m);
        if (sub == "HOME") {
            int rc = UTL_ReadBenPrm(m->id, nullptr, &rec, &local, "HOME");
            if (rc != 0) return rc;
            sub = fieldOf(&rec, "SUB");
            REC_Free(&rec);
        }
        fillDefaults(m, table, sub, true);
        return 0;
    }
    bool put = IFC_IsAction(m->header.action, "PUT", IFC_ACTION_EXACT);
    if (put || IFC_IsAction(m->header.action, "RENEW-P", IFC_ACTION_EXACT)) {
        int rc = store(m, table, !put);
        CIU_LastActivityDate(m->id, sublibraryOf(m).c_str(), nullptr);
        m->f108[0] = 0;
        return rc;
    }
    if (IFC_IsAction(m->header.action, "DEL", IFC_ACTION_EXACT)) return clear(m, table);
    return 0;
}

} // namespace

int IFC_C0439(int32_t &length, char *record) {
    C0439Message *m = IFC_GetReqC0439();
    IFC_IniC0439(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0439(remaining, in, m);
    if (result == 0) result = localRecord(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &m->header, result);
    m->f108[0] = 0;
    int32_t written = 0;
    char *out = record;
    IFC_PutC0439(written, out, m);
    length = written;
    return result;
}
