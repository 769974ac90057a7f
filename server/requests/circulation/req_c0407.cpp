// C0407: a borrower's loans as list lines ("LIST", ten a page) or the loan lines of the items
// of a title and sequence ("LINE"). Every line carries the loan key (supplement kind K: title
// 9, item sequence 6, due date 8, due hour 4, status 1), by which the client picks a loan.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/utl.h"

namespace {

constexpr int kPage = 10;

// A web session reads the loans of its verified patron alone.
bool webSession() { return SRV_GetSessionId() != nullptr; }
bool ownPatron(long patron) { return COMM.end_user_id > 0 && patron == COMM.end_user_id; }

// The loan (its record id is the item's) is lent to the session's patron.
bool ownLoan(uint32_t id) {
    Record l{};
    long borrower = 0;
    bool own = UTL_ReadRecord(id, &l) == 0 && RCS_GetLong(&l, "BOR$L", &borrower) == 0 &&
               ownPatron(borrower);
    if (l.buffer != nullptr) REC_Free(&l);
    return own;
}

int loanList(C0407Message *m) {
    if (webSession() && !ownPatron(m->id)) return REQ_E_PERMISSION;
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(m->id), "VBU", nullptr, &set.ids);
    if (rc < 0) {
        SET_Free(&set);
        return rc;
    }
    rc = UTL_SetFile("LOANS");
    long total = static_cast<long>(set.ids.count);
    long start = m->start_number < 1 ? 1 : m->start_number;
    long wanted = total - start + 1;
    if (wanted > kPage) wanted = kPage;
    if (wanted < 0) wanted = 0;
    int form = std::atoi(m->sort_type);
    const uint16_t keys[] = {static_cast<uint16_t>(form > 0 ? form : 1), 0};
    if (rc == 0 && total > 1) rc = SRT_Set(&set, keys, 'A');
    int lines = static_cast<int>(wanted);
    if (rc == 0) rc = FRM_List(&set, "LOANLIST", static_cast<int32_t>(start), &m->loan_data, &lines, 'K');
    SET_Free(&set);
    if (rc != 0) return rc;
    m->no_lines = lines;
    if (lines > 0) {
        if (start + lines <= total) std::snprintf(m->have_more, sizeof m->have_more, "Y");
        m->no_lines = lines + 1; // the list form's heading line
        std::snprintf(m->have_active, sizeof m->have_active, "Y");
    }
    return 0;
}

int loanLine(C0407Message *m) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    IdList items{};
    rc = ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(m->doc_number),
                    m->item_sequence, &items);
    if (rc < 0 || items.count == 0) {
        LST_Free(&items);
        return rc < 0 ? rc : -1;
    }
    rc = UTL_SetFile("LOANS");
    ResultSet set{};
    if (rc == 0) rc = SET_Prepare(&set);
    // From a web session only the loans of the session's patron, none of anyone else's.
    for (uint32_t i = 0; rc == 0 && i < items.count; ++i)
        if ((!webSession() || ownLoan(items.ids[i])) && LST_Put(&set.ids, items.ids[i]) != 0)
            rc = -451;
    m->no_lines = static_cast<int32_t>(set.ids.count);
    LST_Free(&items);
    // A web session naming one copy that is not lent to its patron is refused, not shown empty
    // (the session's loans of a whole title may be none).
    if (rc == 0 && webSession() && m->item_sequence != 0 && set.ids.count == 0) {
        SET_Free(&set);
        return REQ_E_PERMISSION;
    }
    int lines = m->no_lines;
    if (rc == 0) rc = FRM_List(&set, "LOANLINE", 1, &m->loan_data, &lines, 'K');
    SET_Free(&set);
    return rc;
}

} // namespace

int IFC_C0407(int32_t &length, char *record) {
    CodecOwned<C0407Message> listMsg(CDC_DescC0407);
    IFC_IniC0407(&listMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0407(remaining, in, &listMsg, 0);
    if (result == 0) {
        const char *action = listMsg.header.action;
        if (std::strncmp(action, "LIST", 4) == 0) result = loanList(&listMsg);
        else if (std::strncmp(action, "LINE", 4) == 0) result = loanLine(&listMsg);
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &listMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0407(written, out, &listMsg, 0);
    length = written;
    MEM_DataFree(&listMsg.loan_data);
    return result;
}
