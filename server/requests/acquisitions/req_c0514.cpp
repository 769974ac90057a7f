// C0514: the arrivals of an order after the title's display ("ORDISBD", at most 2000
// characters): units ordered and arrived, and the arrivals of "ARRLIST" (kind "X") from start.
#include <cstdlib>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

constexpr int kNoArrivals = 107; // C05: a subscription order or one without type

// The reply is encoded whatever this returns, so what was filled in before an error still goes
// out. With kNoArrivals that is the title's display and the units ordered, which is why both come
// before the test of the type.
int work(C0514Message &m) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    int titleLines = 0;
    rc = FRM_Record(static_cast<uint32_t>(m.doc_number), "ORDISBD", &m.bibdata, &titleLines);
    m.no_lines_bib = titleLines;
    if (rc != 0) return rc;
    OwnedRecord order;
    int32_t id = 0;
    if ((rc = ACQO_ReadOrder(m.doc_number, m.sequence, &id, &order.rec)) != 0) return rc;
    m.no_units = static_cast<int32_t>(std::strtol(field(&order.rec, "129", 9).c_str(), nullptr, 10));
    const std::string type = field(&order.rec, "100", 1);
    if (type.empty() || type[0] == 'S') return kNoArrivals;
    long arrived = 0;
    UTL_SetFile("ORDER");
    if ((rc = PURVEYOR_GetNoUnitsArrived(id, &arrived)) != 0) return rc;
    m.no_units_arrived = static_cast<int32_t>(arrived);
    OwnedList arrivals{OwnedList::Allocated};
    UTL_SetFile("ORDER");
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(id), "ARR", nullptr, &arrivals.list)) != 0) return rc;
    m.no_lines = static_cast<int32_t>(arrivals.list.count);
    if ((rc = UTL_SetFile("ARRIV")) != 0) return rc;
    // FRM_List takes a set and not a link list, so the ids are copied over in the order of the
    // list. The set reports through ready whether it can be used, and that has to be tested before
    // the first id is put in.
    AcqoSet set;
    if (!set.ready) return SET_E_MEMORY;
    for (uint32_t i = 0; i < arrivals.list.count; ++i)
        LST_Put(&set.set.ids, arrivals.list.ids[i]);
    // Positions count from 1, so a start of 0 or below means the first arrival.
    if (m.start <= 0) m.start = 1;
    int lines = m.no_lines;
    rc = FRM_List(&set.set, "ARRLIST", m.start, &m.arrival_list, &lines, 'X');
    m.no_lines = rc == 0 ? lines + 1 : lines;
    return rc;
}

} // namespace

int IFC_C0514(int32_t &length, char *record) {
    CodecOwned<C0514Message> message(CDC_DescC0514);
    IFC_IniC0514(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0514(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0514(written, out, &message);
    length = written;
    // The two texts may be freed only now, after IFC_PutC0514 has written them into the reply.
    MEM_DataFree(&message.bibdata);
    MEM_DataFree(&message.arrival_list);
    return result;
}
