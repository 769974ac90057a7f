// C0425: the staff desk's hold check ("GET", with the title's display text) and placement
// ("PUT"), as C0419 without the web catalogue.
#include <cstring>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/hold.h"
#include "server/services/util/err.h"
#include "server/services/utl.h"

namespace {

// The title's display text of form "LENDERISBD" and its line count.
int titleText(C0425Message &deskMsg) {
    // FRM_Record is given a number but no file, so the title file has to be current before the
    // call.
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    int count = 0;
    rc = FRM_Record(static_cast<uint32_t>(deskMsg.doc_number), "LENDERISBD", &deskMsg.data_lines,
                    &count);
    deskMsg.no_lines = count;
    // Only negative codes count as failure; a positive one becomes 0, so the hold check still
    // runs.
    return rc < 0 ? rc : 0;
}

} // namespace

int IFC_C0425(int32_t &length, char *record) {
    CodecOwned<C0425Message> deskMsg(CDC_DescC0425);
    IFC_IniC0425(&deskMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0425(remaining, in, &deskMsg);
    // Error collection is opened even when decoding failed, which keeps it paired with the flush
    // that every path reaches below.
    UTL_OpenErrInfo("C04");
    const char *action = deskMsg.header.action;
    bool forceSent = deskMsg.override[0] == 'Y';
    bool put = std::strncmp(action, "PUT", 3) == 0;
    if (result == 0 && std::strncmp(action, "GET", 3) == 0) {
        result = titleText(deskMsg);
        // Without a title text the check is skipped and the error line count stays as it was.
        if (result == 0) {
            int lines = 0;
            result = HOLD_Check(0, deskMsg.doc_number, deskMsg.item_sequence, deskMsg.id, &lines,
                                &deskMsg.error_lines, deskMsg.name, deskMsg.barcode,
                                deskMsg.override);
            deskMsg.no_error_lines = lines;
        }
    } else if (result == 0 && put) {
        result = HOLD_Create(0, &deskMsg.header, deskMsg.doc_number, deskMsg.item_sequence,
                             deskMsg.id, deskMsg.override);
    }
    // The count goes in with the lines already present and comes back with the total after the
    // flush.
    int count = deskMsg.no_error_lines;
    UTL_FlushErrInfo(&deskMsg.error_lines, &count, nullptr);
    deskMsg.no_error_lines = count;
    // A placement that succeeded with override "Y" answers without warnings: count and text are
    // cleared together so that they agree. For a "GET", or without the override, the lines stay in
    // the answer.
    if (put && result == 0 && deskMsg.no_error_lines != 0 && forceSent) {
        deskMsg.no_error_lines = 0;
        MEM_DataFree(&deskMsg.error_lines);
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &deskMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0425(written, out, &deskMsg);
    length = written;
    // Both texts are freed only here because the encoding above still reads them.
    MEM_DataFree(&deskMsg.data_lines);
    MEM_DataFree(&deskMsg.error_lines);
    return result;
}
