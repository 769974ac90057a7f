// C0329: the 863 fields of a title (every copy's, or with the action word "SUBSC" the one of
// copy_sequence) as list lines of the list form "PUB863", each made from the title cut down
// to that one field (supplement "D": pool, file, record, "853" twice, the copy).
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

int work(C0329Message *m) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    OwnedRecord title;
    rc = UTL_ReadRecord(static_cast<uint32_t>(m->doc_number), &title.rec);
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetListForm("PUB863");
    if (form == nullptr) return FRM_E_FORMAT;
    int flag = 0;
    rc = FRM_RecList(&m->list_lines, form, nullptr, &flag, ' ');
    if (rc != 0) return rc;
    m->line_number = 1;
    if (m->start == 0) m->start = 1;
    m->no_lines = 0;
    m->total_no_lines = 0;
    int first = 1, last = 0;
    if (std::strncmp(m->header.action, "SUBSC", 5) == 0 && m->copy_sequence != 0) {
        first = last = SER_Get863xRept(&title.rec, m->copy_sequence);
        if (first == 0) return 0; // the copy has no 863: nothing to list
    } else {
        char ref[16], value[2];
        while (true) {
            std::snprintf(ref, sizeof ref, "863.%d", last + 1);
            if (RCS_Get(&title.rec, ref, value, 1) != 0) break;
            ++last;
        }
    }
    for (int n = first; n <= last; ++n) {
        if (m->total_no_lines + 1 >= m->start && m->no_lines <= 39) {
            OwnedRecord cut;
            if (REC_Init(&cut.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) break;
            if (SER_Cut863x(&title.rec, &cut.rec, n) != 0) break;
            int written = 0;
            // A failing line ends the list; what was listed is still answered.
            if (FRM_RecList(&m->list_lines, form, &cut.rec, &written, 'D') != 0) break;
            m->no_lines += written;
        }
        ++m->total_no_lines;
    }
    return 0;
}

} // namespace

int IFC_C0329(int32_t &length, char *record) {
    C0329Message m;
    IFC_IniC0329(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0329(remaining, in, &m);
    int result = work(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0329(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return result;
}
