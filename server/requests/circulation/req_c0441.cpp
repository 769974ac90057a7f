// C0441: loan of an item at the desk. The reply carries the loan's flag lines, the title and
// item of the item, the borrower's override permission, the receipt line and the warnings.
#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/loan.h"

int IFC_C0441(int32_t &length, char *record) {
    CodecOwned<C0441Message> loanMsg(CDC_DescC0441);
    IFC_IniC0441(&loanMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0441(remaining, in, &loanMsg);
    if (result == 0) {
        long bib = 0, sequence = 0;
        int loanLines = 0, errorLines = 0;
        result = LOAN_LoanItem(loanMsg.id, loanMsg.barcode, 0, nullptr, &bib, &sequence,
                               loanMsg.force, loanMsg.over_permission, &loanMsg.loan_lines,
                               &loanLines, &loanMsg.error_lines, &errorLines);
        loanMsg.doc_number = static_cast<int32_t>(bib);
        loanMsg.item_sequence = static_cast<int32_t>(sequence);
        loanMsg.no_loan_lines = loanLines;
        loanMsg.no_error_lines = errorLines;
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &loanMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0441(written, out, &loanMsg);
    length = written;
    MEM_DataFree(&loanMsg.loan_lines);
    MEM_DataFree(&loanMsg.error_lines);
    return result;
}
