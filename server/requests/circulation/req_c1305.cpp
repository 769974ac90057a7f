// C1305: the self-check machine's hold message. "NEW" places a hold of the borrower on the
// item's title (the hold checks' lines refuse it), ending on the date the machine sends or a
// year from today; "DELETE" deletes the borrower's hold on the title or the item; "MODIFY" is
// not supported.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/hold.h"
#include "server/circulation/sip.h"
#include "server/services/util/err.h"

namespace {

constexpr int kHoldDeleted = 134;

bool is(const char *action, const char *word) {
    return std::strncmp(action, word, std::strlen(word)) == 0;
}

int place(C1305Message *m, const SipItem &item) {
    HOLD_InitRec();
    int lines = 0;
    int rc = HOLD_Check(0, item.title, item.sequence, m->patron_number, &lines, &m->info_lines,
                        nullptr, nullptr, nullptr);
    int count = lines;
    UTL_FlushErrInfo(&m->info_lines, &count, nullptr);
    m->no_lines = count;
    if (rc != 0 || m->no_lines != 0) return rc;
    if (m->expiration_date[0] != 0)
        std::snprintf(HOLD_GetRec()->f104, sizeof HOLD_GetRec()->f104, "%.8s", m->expiration_date);
    UTL_OpenErrInfo("C04");
    rc = HOLD_Create(0, &m->header, item.title, item.sequence, m->patron_number, nullptr);
    // A date the hold check refused leaves its message in the header and places nothing.
    if (rc == 0 && m->header.error_code == 0) std::snprintf(m->ok, sizeof m->ok, "1");
    return rc;
}

int deleteHold(C1305Message *m, const SipItem &item) {
    int deleted = 0;
    int rc = HOLD_CheckPickup(item.title, item.id, m->patron_number, &deleted);
    if (rc == 0) CIU_ResetRecall(item.id);
    if (deleted == 0) return rc;
    std::snprintf(m->ok, sizeof m->ok, "1");
    int added = UTL_AddErrLine(kHoldDeleted, nullptr);
    return added != 0 ? added : SIP_WARNING;
}

int hold(C1305Message *m) {
    SipBorrower ben;
    int rc = SIP_PatronCheck(m->patron_id, m->patron_password, -1, &ben, nullptr, nullptr);
    m->patron_number = static_cast<int32_t>(ben.id);
    if (rc != 0) return rc;
    SipItem item;
    rc = SIP_FindItem(m->item_id, &item, m->title, sizeof m->title);
    if (rc != 0) return rc;
    m->item_number = static_cast<int32_t>(item.id);
    m->title_number = static_cast<int32_t>(item.title);
    if (is(m->header.action, "NEW")) return place(m, item);
    if (is(m->header.action, "DELETE")) return deleteHold(m, item);
    return 0;
}

} // namespace

int IFC_C1305(int32_t &length, char *record) {
    C1305Message *m = IFC_GetReqC1305();
    MEM_DataFree(&m->info_lines);
    IFC_IniC1305(m);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC1305(remaining, in, m, 0);
    if (result == 0 && is(m->header.action, "MODIFY")) {
        result = SIP_NOT_SUPPORTED;
    } else if (result == 0) {
        UTL_OpenErrInfo("C04");
        result = hold(m);
        int count = m->no_lines;
        UTL_FlushErrInfo(&m->info_lines, &count, nullptr);
        m->no_lines = count;
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C13", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC1305(written, out, m, 0);
    length = written;
    MEM_DataFree(&m->info_lines);
    return result;
}
