// C0413: the borrower who has an item (0 for a closed loan); -457 when the item has no loan
// record.
#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/rdr.h"

namespace {

// Resolves the title number and item sequence to the item's record number, then reads a single
// field of its loan record. Any code other than 0, from the lookup or the read, skips the
// assignment of bor_id and goes back to the caller, which still encodes an answer.
int loanBorrowerRead(C0413Message *m) {
    long item = 0;
    int rc = UTL_GetMexId(m->doc_number, m->item_sequence, &item);
    if (rc != 0) return rc;
    int32_t borrower = 0;
    FixedField table[] = {{&borrower, 'N', 9, 0, "BOR$L", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    rc = UTL_ReadRecFix("LOANS", item, table, nullptr);
    // A field length of 0 means the loan record holds no borrower link, so the answer is 0.
    if (rc == 0) m->bor_id = table[0].length > 0 ? borrower : 0;
    return rc;
}

} // namespace

int IFC_C0413(int32_t &length, char *record) {
    CodecOwned<C0413Message> whoMsg(CDC_DescC0413);
    IFC_IniC0413(&whoMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0413(remaining, in, &whoMsg);
    if (result == 0) result = loanBorrowerRead(&whoMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &whoMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0413(written, out, &whoMsg);
    length = written;
    return result;
}
