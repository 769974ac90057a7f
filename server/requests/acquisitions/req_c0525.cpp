// C0525: the log of one order or subscription (its "ORL" entries), oldest first, at most 40
// lines from the entry start, optionally only the entries of the types listed in filter.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/services/utl.h"

namespace {

// Collects the owner's linked entries into a set, lets the filter narrow it, puts the rest in
// order and has FRM_List build the display text. Each stage works on the ids the stage before left
// in the set.
int work(C0525Message &m) {
    const bool subscription = m.sequence_type[0] == 'C';
    const char *owner = subscription ? "ABONN" : "ORDER";
    uint32_t id = 0;
    int rc = UTL_GetId("BIBLS", owner, static_cast<uint32_t>(m.doc_number), m.copy_order_sequence, &id);
    if (rc != 0) return rc;
    OwnedList entries{OwnedList::Allocated};
    if ((rc = UTL_SetFile(owner)) != 0) return rc;
    if ((rc = UTL_GetLinkList(id, "ORL", nullptr, &entries.list)) != 0) return rc;
    // The collected ids are ORDLG record numbers, so this file is made current before the filter
    // and the list use them.
    if ((rc = UTL_SetFile("ORDLG")) != 0) return rc;
    AcqoSet set;
    if (!set.ready) return SET_E_MEMORY;
    for (uint32_t i = 0; i < entries.list.count; ++i)
        LST_Put(&set.set.ids, entries.list.ids[i]);
    // The filter's words are entry types; each becomes one term of the type index.
    const char *words = m.filter;
    // Leading blanks are skipped, so a filter of blanks alone reaches UTL_Filter as an empty text.
    while (*words == ' ')
        ++words;
    if ((rc = UTL_Filter(words, "TYP", &set.set)) != 0) return rc;
    std::vector<int32_t> kept(set.set.ids.ids, set.set.ids.ids + set.set.ids.count);
    // Oldest first comes from ascending record numbers; no date is read. The set is emptied and
    // refilled in that order.
    std::sort(kept.begin(), kept.end());
    LST_Clear(&set.set.ids);
    for (int32_t entry : kept)
        LST_Put(&set.set.ids, entry);
    // Counted after the filter but before the line limit: 55 matching entries give a total of 55
    // while at most 40 are listed.
    const int count = static_cast<int>(kept.size());
    m.total_no_lines = count;
    // Noted now because no_lines is overwritten with the number of listed lines below.
    const bool asked = m.no_lines != 0;
    if (m.line_number <= 0) m.line_number = 1;
    if (m.start <= 0) m.start = 1;
    int lines = count < ACQO_LIST_LINES ? count : ACQO_LIST_LINES;
    rc = FRM_List(&set.set, "ORLLIST", m.start, &m.dsp, &lines, subscription ? 'i' : 'I');
    if (asked) {
        m.line_number = m.start;
    } else {
        m.line_number = 1;
        m.start = 1;
    }
    m.no_lines = lines;
    return rc;
}


} // namespace

int IFC_C0525(int32_t &length, char *record) {
    CodecOwned<C0525Message> message(CDC_DescC0525);
    IFC_IniC0525(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0525(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0525(written, out, &message);
    length = written;
    // The display text is freed only after the reply has been encoded from it.
    MEM_DataFree(&message.dsp);
    return result;
}
