// C0419: check of a new hold ("GET") and its placement ("PUT"). "WWW" in action positions 4
// to 6 marks a request of the web catalogue: the borrower must be the session's verified end
// user, and a web placement runs the check first so that any warning refuses it.
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/hold.h"
#include "server/services/util/err.h"

namespace {

constexpr int kNotYourself = -129;

int check(C0419Message &placeMsg, bool web, char *barcode) {
    int lines = 0;
    int rc = HOLD_Check(web ? 1 : 0, placeMsg.doc_number, placeMsg.item_sequence, placeMsg.id,
                        &lines, &placeMsg.error_data, placeMsg.name, barcode,
                        placeMsg.override);
    placeMsg.no_error_lines = lines;
    return rc;
}

} // namespace

int IFC_C0419(int32_t &length, char *record) {
    CodecOwned<C0419Message> placeMsg(CDC_DescC0419);
    IFC_IniC0419(&placeMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0419(remaining, in, &placeMsg, 0);
    UTL_OpenErrInfo("C04");
    const char *action = placeMsg.header.action;
    bool web = std::strlen(action) >= 6 && std::strncmp(action + 3, "WWW", 3) == 0;
    bool forceSent = placeMsg.override[0] == 'Y';
    bool put = std::strncmp(action, "PUT", 3) == 0;
    char barcode[31] = "";
    if (result == 0 && web && placeMsg.id != COMM.end_user_id) result = kNotYourself;
    if (result == 0 && std::strncmp(action, "GET", 3) == 0) {
        result = check(placeMsg, web, barcode);
    } else if (result == 0 && put) {
        if (web) {
            // The check writes the kind letter into the title: the stored hold keeps the
            // title the request carried.
            char title[sizeof placeMsg.hold->f203];
            std::memcpy(title, HOLD_GetRec()->f203, sizeof title);
            result = check(placeMsg, true, barcode);
            std::memcpy(HOLD_GetRec()->f203, title, sizeof title);
        }
        if (result == 0)
            result = HOLD_Create(web ? 1 : 0, &placeMsg.header, placeMsg.doc_number,
                                 placeMsg.item_sequence, placeMsg.id, placeMsg.override);
    }
    int count = placeMsg.no_error_lines;
    UTL_FlushErrInfo(&placeMsg.error_data, &count, nullptr);
    placeMsg.no_error_lines = count;
    if (put && result == 0 && placeMsg.no_error_lines != 0 && forceSent) {
        placeMsg.no_error_lines = 0;
        MEM_DataFree(&placeMsg.error_data);
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &placeMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0419(written, out, &placeMsg, 0);
    length = written;
    MEM_DataFree(&placeMsg.error_data);
    return result;
}
