// C0322: where a title's publication pattern is kept: "DOC" when the title holds the 853
// and 863 fields, else "Z12" when it has a publication schedule record, else blank.
#include <cstdio>

#include "server/codecs/gen/pattern.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_f853.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

void work(C0322Message *m) {
    m->pattern_source[0] = '\0';
    if (UTL_SetFile("BIBLS") == 0) {
        OwnedRecord title;
        if (UTL_ReadRecord(static_cast<uint32_t>(m->doc_number), &title.rec) == 0 &&
            F853_Exist(&title.rec)) {
            std::snprintf(m->pattern_source, sizeof m->pattern_source, "DOC");
            return;
        }
    }
    OwnedRecord schedule;
    if (SER_ReadPubl(m->doc_number, &schedule.rec) == 0)
        std::snprintf(m->pattern_source, sizeof m->pattern_source, "Z12");
}

} // namespace

int IFC_C0322(int32_t &length, char *record) {
    C0322Message m;
    IFC_IniC0322(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0322(remaining, in, &m);
    work(&m);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0322(written, out, &m);
    length = written;
    return 0;
}
