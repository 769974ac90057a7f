// C0319: the pattern of a title, its 853 field, as the list lines of the list form "PUB853"
// of the title file (supplement "c").
#include <cstring>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/records/display_formats.h"
#include "server/records/result_sets.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

int work(C0319Message *m) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    LST_Put(&set.ids, m->doc_number);
    m->line_number = 1;
    m->start = 1;
    m->total_no_lines = 1;
    int lines = 1; // entries asked for
    rc = FRM_List(&set, "PUB853", 1, &m->list_lines, &lines, 'c');
    SET_Free(&set);
    m->no_lines = lines;
    m->total_no_lines = lines;
    return rc;
}

} // namespace

int IFC_C0319(int32_t &length, char *record) {
    C0319Message m;
    IFC_IniC0319(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0319(remaining, in, &m);
    int result = work(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0319(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return result;
}
