// C0415: all hold lines of a title and its item (list form "VORMLSTE", heading counted).
#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/hold.h"

// Decodes the request, has HOLD_List fill the text and line count, and encodes the answer into the
// same buffer the request came in. The line buffer belongs to this call and is freed only after
// encoding.
int IFC_C0415(int32_t &length, char *record) {
    CodecOwned<C0415Message> linesMsg(CDC_DescC0415);
    IFC_IniC0415(&linesMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0415(remaining, in, &linesMsg);
    if (result == 0) {
        int lines = 0;
        result = HOLD_List(linesMsg.doc_number, linesMsg.item_sequence, &linesMsg.data, &lines, 'R');
        linesMsg.no_lines_hol = lines;
    }
    // Negative codes take their text from "Common", positive ones from "C04".
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &linesMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0415(written, out, &linesMsg);
    length = written;
    MEM_DataFree(&linesMsg.data);
    return result;
}
