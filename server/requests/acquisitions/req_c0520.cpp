// C0520: the twelve short information lines of the order tree: the number of the title's orders
// ("ORDER-DOC"), the order's texts and counts ("ORDER"), an invoice's summary ("INVOICE").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/order.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/ifc.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

void line(C0520Message &m, int number, const std::string &text) {
    std::snprintf(m.info_texts[number - 1], sizeof m.info_texts[0], "%s", text.c_str());
}

std::string counted(long n) {
    char text[32];
    std::snprintf(text, sizeof text, "(%ld)", n);
    return text;
}

// Line 1: the number of the title's orders (the title's list of orders).
void titleOrders(C0520Message &m) {
    const long n = ACQO_CountLinked("BIBLS", "ORDERS", m.doc_number);
    if (n != 0) line(m, 1, counted(n));
}

// At most 50 characters plus the terminator. The form's return code is dropped, so a form that
// writes nothing gives an empty text. Line breaks become blanks to keep the text on one display
// line.
std::string formatted(Record *rec, const char *form) {
    char text[51] = "";
    UTL_WinDecoration(rec, form, text, 50);
    for (char *c = text; *c; ++c)
        if (*c == '\n' || *c == '\r') *c = ' ';
    return text;
}

int orderLines(C0520Message &m) {
    titleOrders(m);
    OwnedRecord rec;
    int32_t id = 0;
    int rc = ACQO_ReadOrder(m.doc_number, m.sequence, &id, &rec.rec);
    if (rc != 0) return rc;
    line(m, 3, formatted(&rec.rec, "NODEINFO"));
    const std::string type = field(&rec.rec, "100", 1);
    if (type == "M") {
        long arrived = 0;
        UTL_SetFile("ORDER");
        PURVEYOR_GetNoUnitsArrived(id, &arrived);
        char text[40];
        // Field 129 against the units arrived: "12" with 5 arrived gives "(12/5)", and an empty
        // field counts as 0.
        std::snprintf(text, sizeof text, "(%ld/%ld)", std::strtol(field(&rec.rec, "129", 9).c_str(), nullptr, 10),
                      arrived);
        line(m, 6, text);
    }
    const long held = ACQO_CountLinked("ORDER", type == "S" ? "ABO" : "MEX", id);
    if (held != 0) line(m, 9, counted(held));
    const long invoiced = ACQO_CountLinked("ORDER", "INV", id);
    if (invoiced != 0) line(m, 5, counted(invoiced));
    line(m, 4, field(&rec.rec, "BUD$a", 50));
    UTL_SetFile("ORDER");
    line(m, 7, formatted(&rec.rec, "CLAIMINFO"));
    char text[51] = "";
    // Called directly because this form's return code becomes the request's result; the lines
    // filled before it are still sent with an error.
    rc = UTL_WinDecoration(&rec.rec, "NODELOGI", text, 50);
    line(m, 8, text);
    return rc;
}

int invoiceLines(C0520Message &m) {
    int32_t header = 0;
    std::string vendor(m.vendor_code), number(m.invoice_number);
    // Only trailing blanks go before the lookup: "AB  " becomes "AB", and an all-blank field
    // becomes empty.
    while (!vendor.empty() && vendor.back() == ' ')
        vendor.pop_back();
    while (!number.empty() && number.back() == ' ')
        number.pop_back();
    int rc = PURVEYOR_GetInvoiceHd(vendor.c_str(), number.c_str(), &header);
    if (rc != 0) return rc;
    int64_t total = 0, lines = 0;
    char totalSign[2] = "", linesSign[2] = "";
    long count = 0;
    rc = PURVEYOR_GetInvSummary(header, &total, totalSign, &lines, linesSign, &count);
    if (rc != 0) return rc;
    char text[80];
    // The lines' amount stands before the total. Sign "D" shows as a minus, anything else, even an
    // empty sign, as a blank.
    std::snprintf(text, sizeof text, "(%ld %s%s / %s%s)", count, linesSign[0] == 'D' ? "-" : " ",
                  ACQO_CentsText(lines).c_str(), totalSign[0] == 'D' ? "-" : " ", ACQO_CentsText(total).c_str());
    line(m, 12, text);
    return 0;
}

int work(C0520Message &m) {
    const char *action = m.header.action;
    if (IFC_IsAction(action, "ORDER-DOC")) {
        titleOrders(m);
        return 0;
    }
    if (IFC_IsAction(action, "ORDER")) return orderLines(m);
    if (IFC_IsAction(action, "INVOICE")) return invoiceLines(m);
    // Any other action succeeds with no line filled.
    return 0;
}

} // namespace

int IFC_C0520(int32_t &length, char *record) {
    CodecOwned<C0520Message> message(CDC_DescC0520);
    IFC_IniC0520(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0520(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    // The reply overwrites the request in the same buffer, so parsing must be finished by now.
    char *out = record;
    IFC_PutC0520(written, out, &message);
    length = written;
    return result;
}
