// C0502: the orders of a title, 40 list lines at most from the entry start, with the place of
// the order named by doc_number and sequence and the title's line.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

// Fills the counts, one page of lines and the marked line, then the title's text, which is also
// set for a title without orders.
int work(C0502Message &m) {
    OwnedList orders{OwnedList::Allocated};
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    // The title's orders in the order of their sequences.
    rc = UTL_GetLinkList(static_cast<uint32_t>(m.doc_number), "ORDERS", nullptr, &orders.list);
    // Only negative codes end the request; a positive one goes on with whatever the list holds,
    // possibly nothing.
    if (rc < 0) return rc;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    const int count = static_cast<int>(orders.list.count);
    // The total stays the count of all orders, while no_lines is replaced below by the number of
    // lines FRM_List reports.
    m.total_no_lines = count;
    m.no_lines = count;
    if (count > 0) {
        AcqoSet set;
        if (!set.ready) return SET_E_MEMORY;
        for (uint32_t i = 0; i < orders.list.count; ++i)
            LST_Put(&set.set.ids, orders.list.ids[i]);
        if (m.start <= 0) m.start = 1;
        // Page size, in and out: 55 orders ask for 40 lines, 12 orders for 12.
        int lines = count < ACQO_LIST_LINES ? count : ACQO_LIST_LINES;
        rc = FRM_List(&set.set, nullptr, m.start, &m.dsp, &lines, 'O');
        if (rc < 0) return rc;
        m.no_lines = lines;
        int32_t order = 0;
        int line = 1;
        if (m.sequence != 0 &&
            PURVEYOR_GetOrder(m.doc_number, m.sequence, &order) == 0)
            for (uint32_t i = 0; i < orders.list.count; ++i)
                if (orders.list.ids[i] == order) line = static_cast<int>(i) + 1;
        m.line_number = line;
    }
    const std::string title = ACQO_TitleText(m.doc_number, "BARINFO", 100);
    std::snprintf(m.title, sizeof m.title, "%s", title.c_str());
    // Leaves the order file selected on success, whatever file the title text needed.
    UTL_SetFile("ORDER");
    return 0;
}


} // namespace

int IFC_C0502(int32_t &length, char *record) {
    CodecOwned<C0502Message> message(CDC_DescC0502);
    IFC_IniC0502(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0502(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0502(written, out, &message);
    length = written;
    // The display lines are released after the reply has been written from them.
    MEM_DataFree(&message.dsp);
    return result;
}
