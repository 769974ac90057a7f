// C0303: the subscriptions of a title, or of the order with order_number, as the list form
// "ABOLIST" (line kind "b", at most 40 lines from start, sorted by the sort code of sort_key
// when it is not 0); line_number is the place of the title's subscription copy_sequence.
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/records/display_formats.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

namespace {

// Collects subscription record ids through the links of either an order or a title, then sorts,
// pages and formats them. All steps work on the same id set, so the order matters: the total is
// taken from the full set, sorting comes before listing, and the place of the requested
// subscription is looked up in the sorted ids. The entry function decodes the request from the
// buffer and writes the reply back into it.
constexpr int LIST_LINES = 40;

int C0303_SubscriptionList(C0303Message *m) {
    int rc = UTL_SetFile("ABONN");
    if (rc != 0) return rc;
    OwnedSet subs;
    if ((rc = SET_Prepare(&subs.set)) != 0) return rc;
    std::string order = m->order_number;
    // A number of blanks only becomes empty and so selects the title branch.
    while (!order.empty() && order.back() == ' ')
        order.pop_back();
    if (!order.empty()) {
        int32_t id = 0;
        // The links hang on the order's record, so its number is first resolved to a record id.
        if ((rc = PURVEYOR_GetOrderByNum(order.c_str(), &id)) != 0) return rc;
        if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
        rc = UTL_GetLinkList(static_cast<uint32_t>(id), "ABO", nullptr, &subs.set.ids);
    } else {
        if ((rc = UTL_SetFile("BIBLS")) != 0) return rc;
        rc = UTL_GetLinkList(static_cast<uint32_t>(m->doc_number), "ABO", nullptr,
                             &subs.set.ids);
    }
    if (rc != 0) return rc;
    // The link lookup needed ORDER or BIBLS as current file; the collected ids are ABONN records,
    // so sorting and listing need ABONN again.
    if ((rc = UTL_SetFile("ABONN")) != 0) return rc;
    m->total_no_lines = static_cast<int32_t>(subs.set.ids.count);
    // Passed in as the limit and read back below as the line count: 55 subscriptions ask for 40
    // lines, 12 ask for 12.
    int lines = m->total_no_lines < LIST_LINES ? m->total_no_lines : LIST_LINES;
    if (m->start == 0) m->start = 1;
    // Blank or non-numeric text converts to 0, which leaves the link order unchanged.
    const uint16_t code = static_cast<uint16_t>(std::atol(m->sort_key));
    if (code != 0) {
        const uint16_t keys[SRT_MAX_KEYS] = {code, 0, 0, 0};
        if ((rc = SRT_Set(&subs.set, keys, 0)) != 0) return rc;
    }
    rc = FRM_List(&subs.set, "ABOLIST", m->start, &m->list_lines, &lines, 'b');
    m->no_lines = lines;
    int line = 1;
    // Without a copy sequence the place stays 1. The lookup's own result is not checked; the
    // method returns the result of the listing.
    if (m->copy_sequence != 0)
        UTL_SetLineNumber(m->doc_number, m->copy_sequence, "BIBLS", "ABONN", &subs.set.ids,
                          &line);
    m->line_number = line;
    return rc;
}

} // namespace

int IFC_C0303(int32_t &length, char *record) {
    C0303Message m;
    IFC_IniC0303(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0303(remaining, in, &m);
    int result = C0303_SubscriptionList(&m);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    // The reply overwrites the request in the same buffer, so the request must be fully decoded
    // before this point.
    int32_t written = 0;
    char *out = record;
    IFC_PutC0303(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return result;
}
