// C0706: the cash entry screen of a borrower: "INIT" prepares it (the title's display, the
// type's text, the current sublibrary), "NEW" books the transaction entered, then answers the
// open count and balance and sets or releases the cash-limit block. The booking user and the
// workstation are the request's logged-in user and the client's address.
#include <cstdio>
#include <cstring>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/csh.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {

int init(C0706Message &m) {
    if (m.doc_number != 0) {
        int rc = UTL_SetFile("BIBLS");
        if (rc != 0) return rc;
        int count = 0;
        rc = FRM_Record(static_cast<uint32_t>(m.doc_number), "ISBD", &m.cshdata, &count);
        if (rc != 0) return rc;
        m.no_lines = count;
    }
    if (m.f200[0] != 0 && std::strcmp(m.f200, "0000") != 0)
        UTL_GetTabentry("Z31-TYPE", m.f200, m.f209, sizeof m.f209);
    if (m.sub_library[0] == 0)
        std::snprintf(m.sub_library, sizeof m.sub_library, "%s", COMM.sublibrary);
    return 0;
}

int book(C0706Message &m) {
    int rc = UTL_SetFile("CASHT");
    if (rc != 0) return rc;
    // Who booked it and where: the logged-in user and the client, not what the screen sent.
    std::snprintf(m.f205, sizeof m.f205, "%s", m.header.user_name);
    char address[SRV_TEXT_MAX + 1] = "", port[SRV_TEXT_MAX + 1] = "";
    SRV_GetClientAddr(address, sizeof address, port, sizeof port);
    std::snprintf(m.f207, sizeof m.f207, "%s", address);
    FixedField *table = IFC_GetFixC0706();
    FIX_SetCurlen(table);
    Record rec{};
    rc = FIX_CInsertRecord(&rec, table, &m.header);
    REC_Free(&rec);
    if (rc != 0) return rc;
    IdList all{}, open{};
    CshCents balance = 0;
    rc = CSH_GetList(m.id, &all);
    if (rc == 0) rc = CSH_FilterList(&all, &open, 'O', 0, &balance);
    if (rc == 0) {
        m.no_open = m.no_open_2 = static_cast<int32_t>(open.count);
        CshCents shown = balance;
        CSH_ToAmount(&shown, m.open_type);
        m.open_amount = static_cast<double>(shown) / 100.0;
        rc = CSH_CheckBorDelinq(m.id, balance);
    }
    LST_Free(&all);
    LST_Free(&open);
    return rc;
}

} // namespace

int IFC_C0706(int32_t &length, char *record) {
    C0706Message &m = *IFC_GetReqC0706();
    MEM_DataFree(&m.cshdata);
    IFC_IniC0706(&m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0706(remaining, in, &m);
    const char *action = m.header.action;
    if (result == 0 && std::strncmp(action, "INIT", 4) == 0) result = init(m);
    else if (result == 0 && std::strncmp(action, "NEW", 3) == 0) result = book(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C07", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0706(written, out, &m);
    length = written;
    MEM_DataFree(&m.cshdata);
    return result;
}
