// C0330: a new holdings record for the title (the holdings' link field to titles as the
// dictionary defines it, so that the title lists it; SUB the user's sublibrary), linked to the
// subscription (HOL$L). The subscription is found and its link checked first, so that a
// subscription already linked (112) leaves no new holdings record behind.
#include <cstdio>

#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

int C0330_NewHoldings(C0330Message *m) {
    m->bib_doc_number = m->doc_number;
    std::snprintf(m->hol_library, sizeof m->hol_library, "%s", m->header.library);
    OwnedRecord sub;
    int rc = SERR_ReadSubscription(m->doc_number, m->copy_sequence, &sub.rec);
    if (rc != 0) return rc;
    char linked[16] = "";
    if (RCS_Get(&sub.rec, "HOL$L", linked, 9) == 0 && linked[0] != '\0') return SERR_LINKED;

    if ((rc = UTL_SetFile("HOLDG")) != 0) return rc;
    std::snprintf(m->hol_base, sizeof m->hol_base, "%.1s-%.3s", COMM.current_pool->name,
                  COMM.current_file->name);
    OwnedRecord hol;
    if ((rc = REC_Init(&hol.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    char number[16];
    std::snprintf(number, sizeof number, "%09ld", static_cast<long>(m->doc_number));
    RCS_Put(&hol.rec, UTL_LinkField("HOLDG", "BIBLS", "BIB$L").c_str(), number);
    if (COMM.sublibrary[0] != '\0') RCS_Put(&hol.rec, "SUB", COMM.sublibrary);
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    if ((rc = REC_Prepare(pool, file, &hol.rec, 'N')) < 0) return rc;
    if ((rc = REC_Insert(pool, file, &hol.rec)) < 0) return rc;
    m->hol_doc_number = static_cast<int32_t>(hol.rec.id);

    if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
    std::snprintf(number, sizeof number, "%09ld", static_cast<long>(hol.rec.id));
    RCS_Put(&sub.rec, "HOL$L", number);
    return UTL_UpdateRecord(&sub.rec);
}

} // namespace

int SERR_ReadSubscription(long title, long copy, Record *rec) {
    uint32_t id = 0;
    int rc = UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(title), copy, &id);
    if (rc != 0) return rc;
    return UTL_ReadRecord(id, rec);
}

int IFC_C0330(int32_t &length, char *record) {
    C0330Message m;
    IFC_IniC0330(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0330(remaining, in, &m);
    int result = C0330_NewHoldings(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0330(written, out, &m);
    length = written;
    return result;
}
