// C0438: the summary of a patron record: his local record of the current sublibrary, the
// balance of his open cash transactions, his e-mail address, the list of all his local
// records and the patron information of display form "BENINFO". With the action "LOANPER" the
// reply tells whether the patron may borrow in the request's sublibrary.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr size_t kBenInfoSize = 50000;

// "Y" when the local record of the sublibrary (empty: the current one) grants loans ("204"
// begins with Y), has not expired ("202" empty or not before today) and the patron carries
// no block code; "N" otherwise, a missing local record among them.
const char *mayBorrow(long id, const char *sublibrary) {
    Record rec{};
    if (UTL_ReadBenPrm(id, nullptr, &rec, nullptr, sublibrary[0] != 0 ? sublibrary : nullptr) != 0) {
        REC_Free(&rec);
        return "N";
    }
    char loan[4] = "", expiry[16] = "", block[3][8] = {};
    RCS_Get(&rec, "204", loan, 1);
    RCS_Get(&rec, "202", expiry, 8);
    RCS_Get(&rec, "112", block[0], 4);
    RCS_Get(&rec, "114", block[1], 4);
    RCS_Get(&rec, "116", block[2], 4);
    REC_Free(&rec);
    if (loan[0] != 'Y') return "N";
    if (std::strlen(expiry) == 8 && std::strcmp(expiry, "00000000") != 0 &&
        std::strcmp(expiry, DAT_Sysdate("YYYYMMDD")) < 0)
        return "N";
    for (const char *code : block)
        if (code[0] != 0 && std::strspn(code, "0 ") != std::strlen(code)) return "N";
    return "Y";
}

int summary(C0438Message *m) {
    // A web session reads the summary of its verified patron alone.
    if (SRV_GetSessionId() != nullptr && (COMM.end_user_id <= 0 || COMM.end_user_id != m->id))
        return REQ_E_PERMISSION;
    // The request's sublibrary, before the local record's own replaces it.
    std::string loanFlag;
    if (std::strncmp(m->header.action, "LOANPER", 7) == 0)
        loanFlag = mayBorrow(m->id, m->sub_library);
    Record rec{};
    int rc = UTL_ReadBenPrm(m->id, nullptr, &rec, nullptr, nullptr);
    if (rc != 0) return rc;
    // Fields 2 to 4 carry their tags in the fixed-field table.
    FixedField *table = IFC_GetFixC0438();
    for (FixedField *row = table; row->value != nullptr; ++row)
        if (row->ref != nullptr) FIX_GetField(&rec, row);
    REC_Free(&rec);
    std::snprintf(m->spare_flag_1, sizeof m->spare_flag_1, "%s", loanFlag.c_str());

    CshCents balance = 0;
    char indicator[2] = "D";
    rc = CSH_Balance(m->id, &balance, indicator);
    if (rc != 0) return rc;
    std::snprintf(m->credit_debit, sizeof m->credit_debit, "%s", indicator);
    m->balance = static_cast<double>(balance) / 100.0; // the wire's money field

    const char *email = nullptr;
    char language[5] = "";
    if (CIU_GetMailAddress(m->id, &email, language) == 0 && email != nullptr)
        std::snprintf(m->email_address, sizeof m->email_address, "%s", email);

    rc = UTL_SetFile("PERMS");
    if (rc != 0) return rc;
    ResultSet set{};
    SET_Prepare(&set);
    IdList locals{};
    rc = ACC_GetSub(COMM.current_file, "USERS", static_cast<uint32_t>(m->id), "", &locals);
    if (rc == 0 && locals.count > 0) {
        set.ids = locals;
        set.listOwned = 1;
        int lines = 1000;
        MEM_DataClear(&m->perm_lines);
        // Each line's key: the loan flag and the sublibrary, which the client reads back.
        rc = FRM_List(&set, "BRIEF", 1, &m->perm_lines, &lines, 'Z');
        m->no_perm_lines = lines > 0 ? lines + 1 : 0;
    } else {
        LST_Free(&locals);
    }
    SET_Free(&set);
    if (rc != 0) return rc;

    rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    if (UTL_ReadBen(m->id, nullptr, &rec) == 0) {
        std::string info(kBenInfoSize + 1, '\0');
        if (UTL_WinDecoration(&rec, "BENINFO", info.data(), kBenInfoSize) == 0) {
            MEM_DataClear(&m->ben_info);
            MEM_DataMove(&m->ben_info, static_cast<uint32_t>(std::strlen(info.c_str())),
                         info.c_str());
        }
        REC_Free(&rec);
    }
    return 0;
}

} // namespace

int IFC_C0438(int32_t &length, char *record) {
    C0438Message *m = IFC_GetReqC0438();
    MEM_DataFree(&m->perm_lines);
    MEM_DataFree(&m->ben_info);
    IFC_IniC0438(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0438(remaining, in, m, 0);
    if (result == 0) result = summary(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0438(written, out, m, 0);
    length = written;
    MEM_DataFree(&m->perm_lines);
    MEM_DataFree(&m->ben_info);
    return result;
}
