// What the invoice line and budget handlers share, and their registration at start-up.
#include "server/requests/acquisitions/req_invoice.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"
#include "server/records/link_expansion.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

// Supplies the invoice and budget handlers with their common steps: reading linked records, exact
// arithmetic in hundredths, conversion to the standard currency and text clean-up. It also enters
// those handlers in the dispatch table, so installation has to run before their requests can be
// dispatched through it.
std::string ACQI_Trim(const char *text) {
    std::string s(text != nullptr ? text : "");
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

int64_t ACQI_MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    // The product is formed in 128 bits, as two 64-bit factors can overflow 64.
    __int128 n = static_cast<__int128>(a) * b;
    const bool negative = (n < 0) != (c < 0);
    if (n < 0) n = -n;
    __int128 d = c < 0 ? -static_cast<__int128>(c) : c;
    // Adds half the divisor before dividing, on magnitudes only, so signs round alike: 5 * 1 / 2
    // gives (10 + 2) / 4 = 3, and -5 gives -3.
    const __int128 q = (2 * n + d) / (2 * d);
    return static_cast<int64_t>(negative ? -q : q);
}

std::string ACQI_Position(long position) {
    char text[24];
    // Three digits is a minimum: 7 becomes "007", 1000 stays "1000".
    std::snprintf(text, sizeof text, "%03ld", position);
    return text;
}

int32_t ACQI_Link(Record *rec, const char *ref) {
    return static_cast<int32_t>(std::strtol(purveyor_detail::field(rec, ref, 20).c_str(), nullptr, 10));
}

int ACQI_Read(const char *file, int32_t id, Record *rec) {
    // Catches the 0 that ACQI_Link returns for an absent link before any file is selected.
    if (id <= 0) return -457;
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), rec)) != 0) return rc;
    rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, rec);
    // Only negative results of the link expansion count as failure.
    return rc < 0 ? rc : 0;
}

int ACQI_Local(int64_t amount, const std::string &currency, int64_t *local) {
    if (currency.empty() || currency == CUR_Standard()) {
        *local = amount;
        return 0;
    }
    double converted = 0.0;
    // The conversion works in whole units, so 12345 goes in as 123.45; on failure local is left
    // unset.
    int rc = CUR_CalcD(static_cast<double>(amount) / 100.0, &converted, currency.c_str(),
                       ACQO_Today().c_str());
    if (rc != 0) return rc;
    *local = BDT_Cents(converted);
    return 0;
}

void ACQI_Param(std::string &text, int n, const std::string &value) {
    const std::string mark = "&" + std::to_string(n);
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
}

bool ACQI_CheckBudget() {
    // A missing setting means no check.
    const char *check = PAR_GetString(PAR_MAINSET, "Acquisition", "CheckBudget");
    return check != nullptr && std::toupper(static_cast<unsigned char>(check[0])) == 'Y';
}

void ACQI_Install() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0512", IFC_C0512}, {"C0513", IFC_C0513}, {"C0518", IFC_C0518},
        {"C0524", IFC_C0524}, {"C0527", IFC_C0527}, {"C0528", IFC_C0528},
        {"C0529", IFC_C0529}, {"C0533", IFC_C0533}, {"C0537", IFC_C0537},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
}
