// C0342: the 853 pattern of a title. "GET" reads it, "NEW" and "REPLACE" write it (changed
// subfields rewritten, emptied ones deleted, new ones inserted), "DELETE" removes every 853
// subfield of the table, only with delete_confirm "Y". The body is the code's fixed-field
// table over its static structure.
#include <cstring>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/fix.h"
#include "server/services/utl.h"

namespace {

bool is(const C0342Message *m, const char *word) {
    return std::strncmp(m->header.action, word, std::strlen(word)) == 0;
}

int C0342_Pattern(C0342Message *m) {
    // "TEMPLATE" changes nothing and is sent with document number 0: it reads no record.
    if (is(m, "TEMPLATE")) return 0;
    FixedField *table = IFC_GetFixC0342();
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    OwnedRecord title;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(m->doc_number), &title.rec)) != 0) return rc;
    if (is(m, "GET")) return FIX_ReadRecord(&title.rec, table);
    if (is(m, "NEW") || is(m, "REPLACE"))
        return FIX_CSModifyRecord(&title.rec, table, &m->header, "UPD");
    if (is(m, "DELETE")) {
        if (m->delete_flag[0] != 'Y') return 0;
        FIX_ClearAll(table);
        return FIX_CSUpdateRecord(&title.rec, table, &m->header, "UPD");
    }
    return 0; // other words change nothing
}

} // namespace

int IFC_C0342(int32_t &length, char *record) {
    C0342Message *m = IFC_GetReqC0342();
    IFC_IniC0342(m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0342(remaining, in, m);
    int result = C0342_Pattern(m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0342(written, out, m);
    length = written;
    return result;
}
