// C0404: the patron check before the desk starts lending. The check's lines (and the
// borrower's delinquency lines) come back as the reply's line list; nothing is refused here.
#include <cstring>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"

int IFC_C0404(int32_t &length, char *record) {
    CodecOwned<C0404Message> checkMsg(CDC_DescC0404);
    IFC_IniC0404(&checkMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0404(remaining, in, &checkMsg, 0);
    if (result == 0) {
        unsigned lines = 0;
        result = CIU_CheckBen(checkMsg.id, CIU_CHECK_LOAN, checkMsg.over_permission,
                              checkMsg.item_on_hold, &lines, &checkMsg.dsp);
        checkMsg.no_lines = static_cast<int32_t>(lines);
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &checkMsg.header, result);
    // The reply's override list: no check is overridden here, so an empty list (all "0").
    std::memset(checkMsg.buf_error, '0', sizeof checkMsg.buf_error - 1);
    checkMsg.buf_error[sizeof checkMsg.buf_error - 1] = '\0';
    int32_t written = 0;
    char *out = record;
    IFC_PutC0404(written, out, &checkMsg, 0);
    length = written;
    MEM_DataFree(&checkMsg.dsp);
    return result;
}
