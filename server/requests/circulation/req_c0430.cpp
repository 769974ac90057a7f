// C0430: the hold request printout "HOLDREQ" of one hold in a new temporary print file, in the
// borrower's language when he has one.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/interchange/report/xprt.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/hold.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

int work(C0430Message &requestMsg) {
    long id = 0;
    int rc = HOLD_GetId(requestMsg.doc_number, requestMsg.item_sequence, requestMsg.sequence,
                        nullptr, &id);
    if (rc == 0) rc = UTL_ReadRecFix("HOLDS", id, HOLD_GetFix(), nullptr);
    if (rc != 0) return rc;
    char language[4] = "";
    FixedField table[] = {{language, 'X', 3, 0, "111", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    if ((rc = UTL_ReadRecFix("USERS", HOLD_GetRec()->bor_link, table, nullptr)) != 0) return rc;
    if ((rc = UTL_SetFile("HOLDS")) != 0) return rc;
    // The request carries no file name: a new one of the temporary directory.
    char path[XPRT_NAME_MAX + 1] = "";
    if ((rc = XPRT_Param(XPRT_OPT_FILE, path)) != 0) return rc;
    UTI_AnswerFetchable(requestMsg.prtfile, sizeof requestMsg.prtfile, path);
    if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    return XPRT_Record(static_cast<int32_t>(id), nullptr, "HOLDREQ");
}

} // namespace

int IFC_C0430(int32_t &length, char *record) {
    CodecOwned<C0430Message> requestMsg(CDC_DescC0430);
    IFC_IniC0430(&requestMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0430(remaining, in, &requestMsg);
    requestMsg.prtfile[0] = 0;
    if (result == 0) result = work(requestMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &requestMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0430(written, out, &requestMsg);
    length = written;
    return result;
}
