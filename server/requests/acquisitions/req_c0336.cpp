// C0336: a title's pattern as XML (display form "INFO853" of the whole title) and, for a
// copy, its 863 field (display form "INFO863" of the title cut down to that field), each
// after its "##LABEL" line; at most 50000 characters.
#include <cstring>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/rec.h"
#include "server/records/xml_print.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

constexpr uint32_t MAX_XML = 50000;

int work(C0336Message *m) {
    // The file the set-up selected for the request's library.
    OwnedRecord title;
    int rc = UTL_ReadRecord(static_cast<uint32_t>(m->doc_number), &title.rec);
    if (rc != 0) return rc;
    XML_Labelit(&m->xml_data, "INFO853");
    rc = XFRM_RecOut(title.rec.id, &title.rec, "INFO853", &m->xml_data);
    if (rc != 0 || m->copy_sequence == 0) return rc;
    int n = SER_Get863xRept(&title.rec, m->copy_sequence);
    if (n == 0) return 0;
    OwnedRecord cut;
    if ((rc = REC_Init(&cut.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    if ((rc = SER_Cut863x(&title.rec, &cut.rec, n)) != 0) return rc;
    XML_Labelit(&m->xml_data, "INFO863");
    return XFRM_RecOut(cut.rec.id, &cut.rec, "INFO863", &m->xml_data);
}

} // namespace

int IFC_C0336(int32_t &length, char *record) {
    C0336Message m;
    IFC_IniC0336(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0336(remaining, in, &m);
    int result = work(&m);
    if (m.xml_data.length > MAX_XML) m.xml_data.length = MAX_XML;
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0336(written, out, &m);
    length = written;
    MEM_DataFree(&m.xml_data);
    return result;
}
