// C0468: a new patron ("NEW"): his global record (the password stored as its salted hash),
// his local records of every sublibrary (the status in his own), the card fee, and his
// address. The address is checked first, so that a refused address makes no patron.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/str.h"
#include "server/records/duplicate_search.h"
#include "server/records/record_prep.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {

constexpr int kNotAllowed = -129;
constexpr int kDuplicate = -906;

// Rows first..last (1-based, inclusive) of the request's table.
void take(std::vector<FixedField> &rows, FixedField *table, int first, int last) {
    for (int i = first - 1; i < last && table[i].value != nullptr; ++i)
        rows.push_back(table[i]);
}

void end(std::vector<FixedField> &rows) {
    rows.push_back(FixedField{nullptr, 0, 0, 0, nullptr, 0});
}

// The address record's checks before anything is stored: its check script (into the header)
// and its duplicates. 0 when it may be stored; a positive check result (the header holds
// the warning) or -906.
int checkAddress(FixedField *rows, MessageHeader *header) {
    int rc = UTL_SetFile("ADDRS");
    if (rc != 0) return rc;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    Record rec{};
    rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) {
        FIX_SetCurlen(rows);
        rc = FIX_PutRecord(&rec, rows, 'N');
    }
    if (rc == 0) rc = FIX_CheckScript(&rec, rows, header);
    if (rc == 0) {
        rc = REC_Prepare(pool, file, &rec, 'n');
        if (rc > 0) rc = 0;
    }
    if (rc == 0) {
        IdList found{};
        rc = DUB_Search(pool, file, &rec, &found, 'N');
        if (rc == 0 && found.count > 0) rc = kDuplicate;
        LST_Free(&found);
    }
    REC_Free(&rec);
    return rc;
}

int newPatron(C0468Message *m) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    std::string home = STR_TrimEnd(m->fsub);
    if (home.empty()) {
        home = COMM.sublibrary;
        std::snprintf(m->fsub, sizeof m->fsub, "%s", home.c_str());
    } else if (UTL_CheckSubPerm(home.c_str()) != 0) {
        return kNotAllowed;
    }
    std::string surname = STR_TrimEnd(m->f102), forename = STR_TrimEnd(m->ffna);
    std::string fullName = forename.empty() ? surname : forename + " " + surname;
    std::string status = STR_TrimEnd(m->bor_status);
    FixedField *table = IFC_GetFixC0468();

    // The address, with the full name in an empty first line, is checked first.
    int32_t borrower = 0;
    std::vector<FixedField> address;
    take(address, table, 13, 21);
    address.push_back(FixedField{&borrower, 'N', 9, 0, "BOR$L", 0});
    end(address);
    if (STR_TrimEnd(m->addr_100).empty())
        std::snprintf(m->addr_100, sizeof m->addr_100, "%.50s", fullName.c_str());
    rc = checkAddress(address.data(), &m->header);
    if (rc != 0) return rc > 0 ? 0 : rc;

    // The global record: "Berg, Anna" as its name, the password as its salted hash.
    std::string sentName = m->f102;
    if (!forename.empty())
        std::snprintf(m->f102, sizeof m->f102, "%s", (surname + ", " + forename).c_str());
    char hash[USR_HASH_FIELD_LEN + 1] = "";
    std::string secret = STR_TrimEnd(m->f108);
    if (!secret.empty() && USR_HashSecret(secret.data(), secret.size(), hash) != 0) return -451;
    std::vector<FixedField> global;
    take(global, table, 1, 10);
    take(global, table, 23, 26);
    for (FixedField &row : global)
        if (row.value == m->f108) row = FixedField{hash, 'X', USR_HASH_FIELD_LEN, 0, "108", 3};
    end(global);
    rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    Record rec{};
    rc = FIX_CSInsertRecord(&rec, global.data(), &m->header, "NEW");
    long id = static_cast<long>(rec.id);
    REC_Free(&rec);
    std::snprintf(m->f102, sizeof m->f102, "%s", sentName.c_str());
    std::memset(m->f108, 0, sizeof m->f108);
    if (rc != 0) return rc;
    if (m->header.error_code == UTL_WARNING || id == 0) return 0; // refused by its check
    m->id = static_cast<int32_t>(id);

    rc = CIU_CreatePerms(id, home.c_str(), status.empty() ? nullptr : status.c_str(), "NEW");
    if (rc == 0 && !status.empty()) {
        CIU_LastActivityDate(id, home.c_str(), nullptr);
        rc = CSH_BorCharge(id, "CARD");
    }
    if (rc != 0) return rc;

    borrower = static_cast<int32_t>(id);
    rc = UTL_SetFile("ADDRS");
    if (rc != 0) return rc;
    Record addr{};
    rc = FIX_CSInsertRecord(&addr, address.data(), &m->header, "NEW");
    REC_Free(&addr);
    return rc;
}

} // namespace

int IFC_C0468(int32_t &length, char *record) {
    C0468Message *m = IFC_GetReqC0468();
    IFC_IniC0468(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0468(remaining, in, m);
    if (result == 0 && std::strncmp(m->header.action, "NEW", 3) == 0) result = newPatron(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &m->header, result);
    std::memset(m->f108, 0, sizeof m->f108);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0468(written, out, m);
    length = written;
    return result;
}
