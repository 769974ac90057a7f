// C0448: the letter telling a borrower that his hold was deleted ("HOLDCLR") in a new print
// file, by e-mail when an address is known, else by post, and the fee of that delivery. The
// request's note replaces the hold's note in the printed copy only.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

int work(C0448Message &clearMsg) {
    if (std::strncmp(clearMsg.printer_names, "NO-PRINT", 8) == 0) return 0;
    long id = 0;
    int rc = HOLD_GetId(clearMsg.doc_number, clearMsg.item_sequence, clearMsg.sequence, nullptr, &id);
    if (rc == 0) rc = UTL_ReadRecFix("HOLDS", id, HOLD_GetFix(), nullptr);
    if (rc != 0) return rc;
    const long borrower = HOLD_GetRec()->bor_link;
    const char *email = nullptr;
    char language[8] = "";
    // Without an address the letter goes by post.
    CIU_GetMailAddress(borrower, &email, language);
    std::string mail = email != nullptr ? email : "";
    if ((rc = UTL_SetFile("HOLDS")) != 0) return rc;
    char path[XPRT_NAME_MAX + 1] = "";
    if ((rc = XPRT_Param(XPRT_OPT_FILE, path)) != 0) return rc;
    UTI_AnswerFetchable(clearMsg.prtfile, sizeof clearMsg.prtfile, path);
    const char *delivery = "POSTAGE";
    if (!mail.empty()) {
        XPRT_Param(XPRT_OPT_EMAIL, mail.data());
        delivery = "EMAIL";
    }
    if (language[0] != 0) XPRT_Param(XPRT_OPT_LANGUAGE, language);
    Record rec{};
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec)) != 0) return rc;
    if (clearMsg.note_1[0] != 0) rc = RCS_Put(&rec, "200", clearMsg.note_1);
    if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(id), &rec, "HOLDCLR");
    REC_Free(&rec);
    if (rc == 0) rc = CSH_BorCharge(borrower, delivery);
    return rc;
}

} // namespace

int IFC_C0448(int32_t &length, char *record) {
    CodecOwned<C0448Message> clearMsg(CDC_DescC0448);
    IFC_IniC0448(&clearMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0448(remaining, in, &clearMsg);
    clearMsg.prtfile[0] = 0;
    if (result == 0) result = work(clearMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &clearMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0448(written, out, &clearMsg);
    length = written;
    return result;
}
