// C0335: the records that one term of an index of the current file finds: one hit gives its
// number (and, for an index of the items, the item's sequence under that title), several a
// stored set. The index must be one of the file's; the value is one exact term, no character
// of it read as query syntax.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/result_sets.h"
#include "server/records/set_file.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/utl.h"

namespace {

int C0335_FindItem(C0335Message *m) {
    if (COMM.current_file == nullptr) return -152;
    const std::string code = STR_TrimEnd(m->find_index);
    if (code.empty() || GEN_ADIndex(COMM.current_file->indexes, code.c_str(), ' ') == nullptr)
        return SERR_NO_SUCH_INDEX;
    const std::string value = STR_TrimEnd(m->find_value);
    OwnedSet hits;
    int rc = SET_Prepare(&hits.set);
    if (rc != 0) return rc;
    if ((rc = ACQO_FindTerm(code.c_str(), value.c_str(), &hits.set.ids)) != 0) return rc;
    if (hits.set.ids.count == 0) return -457;
    if (hits.set.ids.count > 1) {
        if ((rc = SET_Put(&hits.set)) != 0) return rc;
        std::snprintf(m->set_flag, sizeof m->set_flag, "Y");
        std::snprintf(m->set_library, sizeof m->set_library, "%s", m->header.library);
        m->set_number = hits.set.number;
        return 0;
    }
    m->doc_number = static_cast<int32_t>(hits.set.ids.ids[0]);
    // An index of the items: the item's sequence under that title, when one item is found.
    purveyor_detail::KeepFile keep;
    if (UTL_SetFile("ITEMS") != 0 ||
        GEN_ADIndex(COMM.current_file->indexes, code.c_str(), ' ') == nullptr)
        return 0;
    OwnedList items{OwnedList::Allocated};
    if (ACQO_FindTerm(code.c_str(), value.c_str(), &items.list) != 0 || items.list.count != 1) return 0;
    long title = 0, sequence = 0;
    if (ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(items.list.ids[0]),
                   &title, &sequence) == 0 &&
        title == m->doc_number)
        m->item_sequence = static_cast<int32_t>(sequence);
    return 0;
}

} // namespace

int IFC_C0335(int32_t &length, char *record) {
    C0335Message m;
    IFC_IniC0335(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0335(remaining, in, &m);
    int result = C0335_FindItem(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0335(written, out, &m);
    length = written;
    return result;
}
