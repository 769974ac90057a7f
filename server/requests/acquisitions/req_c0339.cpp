// C0339: the label text ("BARINFO") of a title ("DOC", never an error) or of an item ("ITEM").
#include <cstring>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

int C0339_LabelText(C0339Message *m) {
    if (std::strncmp(m->header.action, "DOC", 3) == 0) {
        if (UTL_TitInfo(m->doc_number, "BARINFO", m->bar_text, sizeof m->bar_text) != 0)
            m->bar_text[0] = 0;
        return 0;
    }
    if (std::strncmp(m->header.action, "ITEM", 4) != 0) return 0;
    long id = 0;
    UTL_GetMexId(m->doc_number, m->item_sequence, &id);
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    OwnedRecord item;
    if (id <= 0) return -457;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &item.rec)) != 0) return rc;
    if ((rc = UTL_BarInfo(&item.rec, m->bar_text, sizeof m->bar_text)) != 0) return rc;
    // A label starts with its first field present: an issue without call number has none before.
    size_t lead = std::strspn(m->bar_text, " ");
    if (lead > 0) std::memmove(m->bar_text, m->bar_text + lead, std::strlen(m->bar_text + lead) + 1);
    return 0;
}

} // namespace

int IFC_C0339(int32_t &length, char *record) {
    C0339Message m;
    IFC_IniC0339(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0339(remaining, in, &m);
    int result = C0339_LabelText(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0339(written, out, &m);
    length = written;
    return result;
}
