// C0306: one issue group of a title (the group of item_sequence, formed by the grouping word).
// "KEYS" returns the group's item sequences ("KEYS-A" the arrived ones, "KEYS-U" those not
// arrived; at most 4999, ended by "000000"), "UNARRIVE" takes back the arrival of each arrived
// item, "LABELS" prints the "ITEMSLIP" slip of each arrived item into one print file.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"


namespace {

bool is(const C0306Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

int C0306_PrintSlips(C0306Message *m, const IdList &items) {
    if (items.count == 0) return 0;
    char name[XPRT_NAME_MAX + 1] = "";
    int rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc != 0) return rc;
    if ((rc = XPRT_Open(nullptr, "ITEMSLIP")) != 0) return rc;
    UTI_AnswerFetchable(m->printfile, sizeof m->printfile, name);
    for (uint32_t k = 0; k < items.count && rc == 0; ++k) {
        long id = 0;
        if ((rc = UTL_GetMexId(m->doc_number, items.ids[k], &id)) != 0) break;
        if ((rc = UTL_SetFile("ITEMS")) != 0) break;
        if (k > 0 && (rc = XPRT_Reopen("ITEMSLIP")) != 0) break;
        rc = XPRT_Record(static_cast<int32_t>(id), nullptr, "ITEMSLIP");
    }
    const int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int C0306_Group(C0306Message *m) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    if (is(m, "KEYS")) {
        const int filter = is(m, "KEYS-A") ? 1 : is(m, "KEYS-U") ? 2 : 0;
        return SER_GetIssueSequences(m->doc_number, m->item_sequence, m->issue_key, filter,
                                     &m->issue_sequences);
    }
    const bool unarrive = is(m, "UNARRIVE");
    if (!unarrive && !is(m, "LABELS")) return 0;
    OwnedList arrived{OwnedList::Allocated};
    rc = SER_GetIssueSequences(m->doc_number, m->item_sequence, m->issue_key, 1, &arrived.list);
    if (rc != 0) return rc;
    if (!unarrive) return C0306_PrintSlips(m, arrived.list);
    for (uint32_t k = 0; k < arrived.list.count; ++k)
        if ((rc = SER_UnarriveItem(m->doc_number, arrived.list.ids[k])) != 0) return rc;
    return 0;
}

} // namespace

int IFC_C0306(int32_t &length, char *record) {
    C0306Message m;
    IFC_IniC0306(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0306(remaining, in, &m);
    int result = C0306_Group(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0306(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    LST_Free(&m.issue_sequences);
    return result;
}
