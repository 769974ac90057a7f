// C0535: the log entries that have an action date, in the order of the date index "DAT" of the
// log, at most 401 entries and 40 lines a reply from the entry start.
#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/index_entries.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/services/utl.h"

namespace {

constexpr int32_t kMostEntries = 401;

int work(C0535Message &m) {
    int rc = UTL_SetFile("ORDLG");
    if (rc != 0) return rc;
    IdList dated{};
    if (LST_Alloc(&dated, kMostEntries) != 0) return SET_E_MEMORY;
    rc = IDX_GetList(COMM.current_file, "DAT", "00000000", &dated, nullptr);
    AcqoSet set;
    if (rc == 0 && !set.ready) rc = SET_E_MEMORY;
    for (uint32_t i = 0; rc == 0 && i < dated.count && i < static_cast<uint32_t>(kMostEntries); ++i)
        LST_Put(&set.set.ids, dated.ids[i]);
    LST_Free(&dated);
    if (rc != 0) return rc;
    const int count = static_cast<int>(set.set.ids.count);
    m.total_no_lines = count;
    const int32_t start = m.start <= 0 ? 1 : m.start;
    // The request's no_lines is not read: the reply's line_number and start are 1.
    m.line_number = 1;
    m.start = 1;
    int lines = count < ACQO_LIST_LINES ? count : ACQO_LIST_LINES;
    rc = FRM_List(&set.set, "ORLLIST", start, &m.dsp, &lines, 'I');
    m.no_lines = lines;
    return rc;
}

} // namespace

int IFC_C0535(int32_t &length, char *record) {
    CodecOwned<C0535Message> message(CDC_DescC0535);
    IFC_IniC0535(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0535(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0535(written, out, &message);
    length = written;
    MEM_DataFree(&message.dsp);
    return result;
}
