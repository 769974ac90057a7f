// C0513: one line of a vendor's invoice (INVPY) and its budget postings. "GET" reads the
// header and the line, "NEW" adds a line (with header_from_line "Y" also its header) and
// posts it, "REPLACE" stores a changed line and re-posts it when its local amount changed,
// "CORRECT" works out the defaults of a line, "DELETE" removes a line with its postings.
//
// The message is the code's static structure; two fixed-field tables point into it, one for
// the header (INVHD) and one for the line (INVPY), so that one read of a record fills the
// message. Amounts are worked in whole hundredths; a line keeps its amounts without sign
// beside its debit or credit letter (200), and its postings carry the signed total.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/acq.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;
using purveyor_detail::KeepFile;

// FIX_CHECK_ERROR messages and the fields they name.
constexpr int kNoPeriodDate = 102;
constexpr int kPeriodReversed = 105;
constexpr int kPeriodOverlap = 106;
constexpr int kNoCurrency = 211;
// The same constants stand as the control value of the rows for 211, 212 and 104 in the tables
// below, so a warning raised in this code and the row of the field carry one and the same number.
constexpr int kFieldFrom = 21;
constexpr int kFieldTo = 22;
constexpr int kFieldCurrency = 34;

// Tells afterStore what to do about the budget: kNoPosting skips BDT_Invoice, kNewLine calls it
// with always_new 1 and kRepost with always_new 0. Item prices, order status, flags and notes are
// brought up to date in each of the three modes.
enum PostMode { kNoPosting = 0, kNewLine = 1, kRepost = 2 };

// Set by IFC_C0513 at the start of a request, before buildTables takes the addresses of its
// fields. The functions below work on this one message, so two requests cannot be served at the
// same time.
C0513Message *m = nullptr;

// Header values of one request, read from the header and not sent on the wire.
struct HeaderValues {
    // f103 is the debit or credit letter, f105 the net, f110 the total and f107 the total less the
    // net, as newHeader and followHeader fill them. lineAmounts takes its ratio from f105 and
    // f110, and the default of the line's 209 from f120.
    char f103[2];
    double f105, f106, f107, f108, f109, f110, f120;
    char f119[2];
} hv;

// Link fields of the line, held as text for the line's table.
char lineHeaderLink[10];
// Nine digits and the closing zero fill the ten bytes. setLinks must write both texts before the
// line is stored, because the table holds the addresses of these buffers and knows nothing of the
// ids.
char lineOrderLink[10];

// findHeader, newHeader and newWithHeader set it; findLine and setLinks depend on it. Being static
// it would last into the next request, which is why work puts it back to 0.
int32_t headerId = 0;
// 0 stands for a line without an order: checkPeriod, logLine and the order steps of afterStore
// then do nothing, and setLinks leaves the order link empty.
int32_t orderId = 0;
int32_t editedLine = 0;

FixedField headerTable[20];
FixedField lineTable[20];
FixedField headerUpdateTable[16];

// The pointer is untyped, so the kind has to match what lies behind it: 'X' goes with character
// arrays, 'M' with double amounts and 'N' with an integer. For the arrays declared above, the
// width leaves one byte for the closing zero.
FixedField row(void *value, char kind, int width, const char *ref, int control = 0) {
    return FixedField{value, kind, width, 0, ref, control};
}

void buildTables() {
    int i = 0;
    headerTable[i++] = row(m->vendor_code, 'X', 20, "VDR$a", 1);
    headerTable[i++] = row(m->invoice_number, 'X', 30, "100", 2);
    headerTable[i++] = row(m->header_101, 'X', 3, "101");
    headerTable[i++] = row(m->header_102, 'X', 3, "102");
    headerTable[i++] = row(m->header_104, 'X', 3, "104", kFieldCurrency);
    headerTable[i++] = row(m->header_111, 'X', 8, "111");
    headerTable[i++] = row(m->header_112, 'X', 8, "112");
    headerTable[i++] = row(m->header_113, 'X', 8, "113");
    headerTable[i++] = row(m->header_122, 'X', 1, "122");
    // Index 9, the first row that fills hv and not the message. takeHeaderValues starts at this
    // index, so a row added or removed above must change the 9 there too; otherwise REPLACE would
    // overwrite a sent field or miss a header value.
    headerTable[i++] = row(hv.f103, 'X', 1, "103");
    headerTable[i++] = row(&hv.f105, 'M', 14, "105");
    headerTable[i++] = row(&hv.f106, 'M', 14, "106");
    headerTable[i++] = row(&hv.f107, 'M', 14, "107");
    headerTable[i++] = row(&hv.f108, 'M', 14, "108");
    headerTable[i++] = row(&hv.f109, 'M', 14, "109");
    headerTable[i++] = row(&hv.f110, 'M', 14, "110");
    headerTable[i++] = row(&hv.f120, 'M', 14, "120");
    headerTable[i++] = row(hv.f119, 'X', 1, "119");
    headerTable[i] = FixedField{};

    // The header of a one-line invoice follows its line: only these fields change.
    i = 0;
    // Vendor, invoice number, 106, 108, 109, 119 and 120 have no row here, so an update that
    // follows the line leaves them as stored.
    headerUpdateTable[i++] = row(m->header_101, 'X', 3, "101");
    headerUpdateTable[i++] = row(m->header_102, 'X', 3, "102");
    headerUpdateTable[i++] = row(m->header_104, 'X', 3, "104", kFieldCurrency);
    headerUpdateTable[i++] = row(m->header_111, 'X', 8, "111");
    headerUpdateTable[i++] = row(m->header_112, 'X', 8, "112");
    headerUpdateTable[i++] = row(m->header_113, 'X', 8, "113");
    headerUpdateTable[i++] = row(m->header_122, 'X', 1, "122");
    headerUpdateTable[i++] = row(hv.f103, 'X', 1, "103");
    headerUpdateTable[i++] = row(&hv.f105, 'M', 14, "105");
    headerUpdateTable[i++] = row(&hv.f107, 'M', 14, "107");
    headerUpdateTable[i++] = row(&hv.f110, 'M', 14, "110");
    headerUpdateTable[i] = FixedField{};

    i = 0;
    lineTable[i++] = row(lineHeaderLink, 'X', 9, "IVH$L");
    lineTable[i++] = row(lineOrderLink, 'X', 9, "ORD$L");
    lineTable[i++] = row(m->line_208, 'X', 5, "208");
    lineTable[i++] = row(m->line_200, 'X', 1, "200");
    lineTable[i++] = row(&m->line_201, 'M', 14, "201", 6);
    lineTable[i++] = row(&m->line_202, 'M', 14, "202", 7);
    lineTable[i++] = row(&m->line_203, 'M', 14, "203", 8);
    lineTable[i++] = row(&m->line_206, 'M', 14, "206");
    lineTable[i++] = row(&m->line_209, 'M', 14, "209", 25);
    lineTable[i++] = row(&m->line_204, 'N', 5, "204");
    lineTable[i++] = row(m->line_205, 'X', 200, "205");
    lineTable[i++] = row(m->line_211, 'X', 8, "211", kFieldFrom);
    lineTable[i++] = row(m->line_212, 'X', 8, "212", kFieldTo);
    lineTable[i++] = row(m->line_210, 'X', 1, "210");
    lineTable[i++] = row(m->line_207, 'X', 1, "207");
    lineTable[i] = FixedField{};
}

// Sums and comparisons are made on int64_t hundredths, because a double cannot hold a value such
// as 0.10 exactly. This is the way back for the message and the tables: 5950 becomes 59.50.
double money(int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

// A warning does not show in the return code: it sits in the reply header while the function that
// raised it returns 0. Callers therefore test both rc and warned() before they store or post.
bool warned() {
    return m->header.error_code != 0;
}

// An unset date arrives either as empty text or as eight zeros; both count as none.
bool noDate(const char *d) {
    return d[0] == 0 || std::strncmp(d, "00000000", 8) == 0;
}

void clearHeaderValues() {
    hv = HeaderValues{};
}

// The header of (vendor_code, invoice_number), read into rec; INVHD current.
int findHeader(Record *rec) {
    int rc = PURVEYOR_GetInvoiceHd(ACQI_Trim(m->vendor_code).c_str(), ACQI_Trim(m->invoice_number).c_str(),
                                   &headerId);
    if (rc != 0) return rc;
    return ACQI_Read("INVHD", headerId, rec);
}

// The header into the message and the header values.
int takeHeader() {
    // Replaces the header fields of the message by the stored ones, so a line added to an existing
    // invoice is converted in the stored currency, not in one that was sent. hv is cleared only
    // once the header is found; correctLine, which goes on without a header, returns before it
    // would use the old values.
    OwnedRecord h;
    int rc = findHeader(&h.rec);
    if (rc != 0) return rc;
    clearHeaderValues();
    rc = FIX_ReadRecord(&h.rec, headerTable);
    return rc < 0 ? rc : 0;
}

// Only the header values (REPLACE: the message keeps what was sent).
int takeHeaderValues() {
    OwnedRecord h;
    int rc = findHeader(&h.rec);
    if (rc != 0) return rc;
    clearHeaderValues();
    for (FixedField *r = headerTable + 9; r->value != nullptr; ++r)
        if (FIX_GetField(&h.rec, r) < 0) return -457;
    return 0;
}

// The line of the header at line_number, read into rec; INVPY current.
int findLine(Record *rec, int32_t *id) {
    // line_number is the place of the line under its header, not a record id; the lookup turns
    // headerId and that place into the id. findHeader must have run before.
    uint32_t found = 0;
    int rc = UTL_GetId("INVHD", "INVPY", static_cast<uint32_t>(headerId), m->line_number, &found);
    if (rc != 0) return rc;
    *id = static_cast<int32_t>(found);
    return ACQI_Read("INVPY", *id, rec);
}

int findOrder() {
    orderId = 0;
    int rc = PURVEYOR_GetOrder(m->doc_number, m->sequence, &orderId);
    if (rc != 0) orderId = 0;
    return rc;
}

// Pads the ids to nine digits, so 123 becomes 000000123. Without an order the text is emptied,
// because the static buffer could still hold the order of an earlier line.
void setLinks() {
    std::snprintf(lineHeaderLink, sizeof lineHeaderLink, "%09ld", static_cast<long>(headerId));
    if (orderId > 0)
        std::snprintf(lineOrderLink, sizeof lineOrderLink, "%09ld", static_cast<long>(orderId));
    else
        lineOrderLink[0] = 0;
}

// C0513_LineAmounts: defaults of a line from the header's ratio of total to net.
void lineAmounts() {
    // Fills whichever of net and total is 0 from the other. With a header of net 100.00 and total
    // 119.00, a line total of 59.50 gives 5950 * 10000 / 11900 = 5000, a net of 50.00. When both
    // are sent neither is recomputed; when both are 0 the function ends here, and the dates and
    // 209 get no default either.
    const int64_t net = BDT_Cents(m->line_202);
    const int64_t total = BDT_Cents(m->line_203);
    if (net == 0 && total == 0) return;
    const int64_t headerNet = BDT_Cents(hv.f105);
    const int64_t headerTotal = BDT_Cents(hv.f110);
    int64_t n = net, t = total;
    // The header's amounts can be 0, so each divisor is tested first. A missing net then stays 0,
    // while a missing total falls back to the net.
    if (n == 0 && headerTotal != 0) n = ACQI_MulDiv(t, headerNet, headerTotal);
    if (headerNet != 0 && t == 0) t = ACQI_MulDiv(n, headerTotal, headerNet);
    if (t == 0) t = n;
    // The sign is dropped because line_200 holds the direction; afterStore puts the minus back for
    // "C".
    m->line_202 = money(n < 0 ? -n : n);
    m->line_203 = money(t < 0 ? -t : t);
    if (noDate(m->header_112)) std::snprintf(m->header_112, sizeof m->header_112, "%s", ACQO_Today().c_str());
    if (noDate(m->header_113)) std::snprintf(m->header_113, sizeof m->header_113, "%s", m->header_111);
    if (BDT_Cents(m->line_209) == 0 && BDT_Cents(hv.f120) != 0) m->line_209 = hv.f120;
}

// C0513_LocalAmount: the line's total in the standard currency at today's rate.
int localAmount() {
    // Works from line_203, so lineAmounts has to run first wherever a total may still be missing.
    // An empty currency gives a warning, returns 0 and leaves line_206 as it was.
    const std::string currency = ACQI_Trim(m->header_104);
    if (currency.empty()) {
        UTL_Warning(&m->header, "FIX_CHECK_ERROR", kNoCurrency, kFieldCurrency);
        return 0;
    }
    int64_t local = 0;
    int rc = ACQI_Local(BDT_Cents(m->line_203), currency, &local);
    if (rc != 0) return rc;
    m->line_206 = money(local);
    return 0;
}

// C0513_CheckPeriod: the subscription period against the order's other checked lines.
int checkPeriod(int32_t line) {
    // The parameter is the id of the line being changed, which is left out so that it does not
    // overlap itself; a new line passes 0, as it has no id yet. A line without "Y" in 210 or
    // without an order is not checked.
    if (m->line_210[0] != 'Y' || orderId <= 0) return 0;
    if (noDate(m->line_211)) {
        UTL_Warning(&m->header, "FIX_CHECK_ERROR", kNoPeriodDate, kFieldFrom);
        return 0;
    }
    if (noDate(m->line_212)) {
        UTL_Warning(&m->header, "FIX_CHECK_ERROR", kNoPeriodDate, kFieldTo);
        return 0;
    }
    // The dates are compared as text, which gives their order in time as long as the eight digits
    // are written year first.
    const std::string from(m->line_211, 8), to(m->line_212, 8);
    if (to < from) {
        UTL_Warning(&m->header, "FIX_CHECK_ERROR", kPeriodReversed, kFieldTo);
        return 0;
    }
    KeepFile keep;
    OwnedList lines{OwnedList::Allocated};
    int rc = UTL_SetFile("ORDER");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(orderId), "INV", nullptr, &lines.list);
    if (rc != 0) return rc;
    int32_t overlapping = 0;
    for (uint32_t i = 0; i < lines.list.count; ++i) {
        if (lines.list.ids[i] == line) continue;
        OwnedRecord other;
        if (ACQI_Read("INVPY", lines.list.ids[i], &other.rec) != 0) continue;
        if (field(&other.rec, "210", 1) != "Y") continue;
        const std::string otherFrom = field(&other.rec, "211", 8), otherTo = field(&other.rec, "212", 8);
        if (otherFrom.size() != 8 || otherTo.size() != 8) continue;
        // Both end days belong to the period: 20240101 to 20241231 overlaps a period starting on
        // 20241231, but not one starting on 20250101. When several lines overlap, the last one in
        // the list decides which header the warning names.
        if (otherFrom <= to && from <= otherTo) overlapping = ACQI_Link(&other.rec, "IVH$L");
    }
    if (overlapping == 0) return 0;
    char bubble[51] = {0};
    OwnedRecord h;
    if (ACQI_Read("INVHD", overlapping, &h.rec) == 0) UTL_WinDecoration(&h.rec, "BUBBLE", bubble, sizeof bubble);
    UTL_Warning(&m->header, "FIX_CHECK_ERROR", kPeriodOverlap, kFieldFrom);
    // The warning must be raised first, since it supplies the text whose parameter is filled in
    // here. If the header could not be read the parameter is empty, but the warning still goes
    // out.
    std::string text = m->header.error_text;
    ACQI_Param(text, 1, ACQI_Trim(bubble));
    std::snprintf(m->header.error_text, sizeof m->header.error_text, "%s", text.c_str());
    return 0;
}

// C0513_BudgetFlags.
void budgetFlags(int32_t line) {
    // Sets the two flags as a pair: "N" and "Y" when the budget check is off, "Y" and "N" when the
    // line has no postings or they cannot be listed, and otherwise "N" with the result of the
    // comparison. line_206 must already hold the local amount.
    if (!ACQI_CheckBudget()) {
        std::strcpy(m->check_4, "N");
        std::strcpy(m->check_5, "Y");
        return;
    }
    OwnedList postings{OwnedList::Allocated};
    if (UTL_SetFile("INVPY") != 0 ||
        UTL_GetLinkList(static_cast<uint32_t>(line), "BTR", nullptr, &postings.list) != 0 ||
        postings.list.count == 0) {
        std::strcpy(m->check_4, "Y");
        std::strcpy(m->check_5, "N");
        return;
    }
    int64_t sum = 0;
    for (uint32_t i = 0; i < postings.list.count; ++i) {
        OwnedRecord tr;
        if (ACQI_Read("BUDTR", postings.list.ids[i], &tr.rec) != 0) continue;
        // Hundredths are added so that the test for equality is exact: postings of 30.00 and 29.50
        // make 5950 and match a line_206 of 59.50. A posting that cannot be read adds nothing.
        sum += ACQU_Cents(field(&tr.rec, "222", 20).c_str(), 20);
    }
    std::strcpy(m->check_4, "N");
    std::strcpy(m->check_5, sum == BDT_Cents(m->line_206) ? "Y" : "N");
}

// The note of the line into each of its postings; only an unreadable list is reported.
int notePostings(int32_t line) {
    const std::string note = ACQI_Trim(m->line_205);
    // An empty note ends the work here, so the postings keep the notes they have.
    if (note.empty()) return 0;
    OwnedList postings{OwnedList::Allocated};
    int rc = UTL_SetFile("INVPY");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(line), "BTR", nullptr, &postings.list);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < postings.list.count; ++i) {
        // A posting that fails is passed over, so that the others still get the note. 212 is a
        // field of the posting here, not the end of the period that 212 means in the line.
        if (UTL_SetFile("BUDTR") != 0) continue;
        OwnedRecord tr;
        if (UTL_ReadRecord(static_cast<uint32_t>(postings.list.ids[i]), &tr.rec) != 0) continue;
        if (RCS_Put(&tr.rec, "212", note.c_str()) < 0) continue;
        UTL_UpdateRecord(&tr.rec);
    }
    return 0;
}

// C0513_AfterStore.
int afterStore(int32_t line, int mode) {
    // Runs once the line is stored, because the postings carry its id. The flags and the notes
    // come last so that they take in the postings BDT_Invoice has just made. The first error ends
    // the sequence.
    int rc = 0;
    if (mode != kNoPosting) {
        BudgetTransaction e;
        BDT_Init(&e);
        std::snprintf(e.vendor_code, sizeof e.vendor_code, "%s", ACQI_Trim(m->vendor_code).c_str());
        std::snprintf(e.invoice_number, sizeof e.invoice_number, "%s", ACQI_Trim(m->invoice_number).c_str());
        std::snprintf(e.invoice_position, sizeof e.invoice_position, "%s",
                      ACQI_Position(m->line_number).c_str());
        std::snprintf(e.currency, sizeof e.currency, "%s", ACQI_Trim(m->header_104).c_str());
        const int64_t total = BDT_Cents(m->line_203);
        // The line's total has no sign, so a credit gets its minus here: 59.50 with "C" is posted
        // as -59.50.
        e.amount = money(m->line_200[0] == 'C' ? -total : total);
        e.title_number = m->doc_number;
        e.order_sequence = m->sequence;
        e.order_id = orderId;
        e.invoice_line_id = line;
        e.always_new = mode == kNewLine ? 1 : 0;
        e.delete_encumbrances = m->line_207[0] == 'Y' ? 1 : 0;
        if ((rc = BDT_Invoice(&e)) != 0) return rc;
    }
    // A price of 0 counts as not given and leaves A86 of the order's items alone. Unlike the
    // notes, a single item that cannot be read or stored ends the work with its error.
    if (orderId > 0 && BDT_Cents(m->line_201) != 0) {
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", money(BDT_Cents(m->line_201)));
        OwnedList items{OwnedList::Allocated};
        if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
        if ((rc = UTL_GetLinkList(static_cast<uint32_t>(orderId), "MEX", nullptr, &items.list)) != 0) return rc;
        for (uint32_t i = 0; i < items.list.count; ++i) {
            if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
            OwnedRecord item;
            if ((rc = UTL_ReadRecord(static_cast<uint32_t>(items.list.ids[i]), &item.rec)) != 0) return rc;
            if ((rc = RCS_Put(&item.rec, "A86", price)) < 0) return rc;
            if ((rc = UTL_UpdateRecord(&item.rec)) != 0) return rc;
        }
    }
    if (orderId > 0 &&
        (rc = PURVEYOR_SetOrderInvoiceStatus(orderId, m->line_207[0] == 'Y' ? "C" : "P")) != 0)
        return rc;
    budgetFlags(line);
    return notePostings(line);
}

// C0513_LogLine.
int logLine(const char *key, long position) {
    // The log belongs to the order, so a line without one is handled without an entry, and that is
    // no error.
    if (orderId <= 0) return 0;
    std::string text = GTX_Text("Text", key);
    char where[96];
    std::snprintf(where, sizeof where, "%s / %ld", ACQI_Trim(m->invoice_number).c_str(), position);
    // The log text takes the amount as the budget postings' log texts do: a point, no padding.
    char amount[32];
    BDT_PlainAmount(BDT_Cents(m->line_203), amount, sizeof amount);
    ACQI_Param(text, 1, std::string(where).substr(0, 100));
    ACQI_Param(text, 2, (ACQI_Trim(m->header_104) + " " + amount).substr(0, 100));
    KeepFile keep;
    return PURVEYOR_OrderLog(orderId, "10", text.c_str(), nullptr);
}

// Inserts the line from the line's table; a check warning ends with 0 in the reply header.
int insertLine(int32_t *line) {
    // The links go into their buffers before the table is used. When a check stops the insert, the
    // caller's id stays 0, which is why callers test it besides rc and warned() before they post.
    setLinks();
    int rc = UTL_SetFile("INVPY");
    if (rc != 0) return rc;
    OwnedRecord rec;
    rc = FIX_CSInsertRecord(&rec.rec, lineTable, &m->header, "NEW");
    if (rc != 0) return rc < 0 ? rc : 0;
    if (warned()) return 0;
    *line = static_cast<int32_t>(rec.rec.id);
    long number = 0, sequence = 0;
    UTL_SetFile("INVPY");
    // The place of the line under its header is known only after the insert. The reply, the
    // position in the postings and the log entry of a line added without its header take it from
    // line_number.
    ACC_GetSeq(COMM.current_file, "INVHD", nullptr, static_cast<uint32_t>(*line), &number, &sequence);
    m->line_number = static_cast<int32_t>(sequence);
    return 0;
}

// NEW steps 3 to 6 once the order and the header are known.
int addLine() {
    // The steps depend on each other: the conversion needs the total, the insert stores both, and
    // the postings need the id of the inserted line. A warning from the currency or the period
    // check ends the work with nothing inserted.
    lineAmounts();
    int rc = localAmount();
    if (rc == 0 && !warned()) rc = checkPeriod(0);
    if (rc != 0 || warned()) return rc;
    int32_t line = 0;
    if ((rc = insertLine(&line)) != 0 || warned() || line == 0) return rc;
    return afterStore(line, kNewLine);
}

int newLine() {
    // A doc_number of 0 asks for a line without an order; another number has to be found, and a
    // failed lookup ends the request before anything is stored.
    if (m->doc_number != 0) {
        int rc = findOrder();
        if (rc != 0) return rc;
    } else {
        orderId = 0;
    }
    int rc = takeHeader();
    if (rc != 0) return rc;
    if ((rc = addLine()) != 0 || warned()) return rc;
    return logLine("OL104", m->line_number);
}

// C0513_NewHeader: the header of a one-line invoice from the message and the line.
int newHeader() {
    // The header takes over the line's amounts: a net of 100.00 and a total of 119.00 give f105
    // 100.00, f110 119.00 and f107 19.00. The other amounts stay 0 from the clearing.
    clearHeaderValues();
    std::snprintf(hv.f103, sizeof hv.f103, "%s", m->line_200[0] == 'C' ? "C" : "D");
    const int64_t net = BDT_Cents(m->line_202), total = BDT_Cents(m->line_203);
    hv.f105 = money(net);
    hv.f110 = money(total);
    hv.f107 = money(total - net);
    std::strcpy(hv.f119, "N");
    int rc = UTL_SetFile("INVHD");
    if (rc != 0) return rc;
    OwnedRecord rec;
    rc = FIX_CSInsertRecord(&rec.rec, headerTable, &m->header, "NEW");
    if (rc != 0) return rc < 0 ? rc : 0;
    if (warned()) return 0;
    headerId = static_cast<int32_t>(rec.rec.id);
    return 0;
}

// The header of a one-line invoice updated from its line.
int followHeader() {
    OwnedRecord h;
    int rc = ACQI_Read("INVHD", headerId, &h.rec);
    if (rc != 0) return rc;
    // hv is changed along with the stored header, so the lineAmounts call that follows in
    // replaceLine works with the line's own net and total and no longer with the amounts the
    // header had before.
    std::snprintf(hv.f103, sizeof hv.f103, "%s", m->line_200[0] == 'C' ? "C" : "D");
    const int64_t net = BDT_Cents(m->line_202), total = BDT_Cents(m->line_203);
    hv.f105 = money(net);
    hv.f110 = money(total);
    hv.f107 = money(total - net);
    UTL_SetFile("INVHD");
    rc = FIX_CSUpdateRecord(&h.rec, headerUpdateTable, &m->header, "UPD");
    return rc < 0 ? rc : 0;
}

int replaceLine(bool withLog);

int newWithHeader() {
    // Unlike newLine, this path cannot do without an order: a doc_number of 0 is looked up as
    // well, and a failed lookup is answered with -457 in place of its own code.
    if (findOrder() != 0) return -457;
    int32_t found = 0;
    int rc = PURVEYOR_GetInvoiceHd(ACQI_Trim(m->vendor_code).c_str(), ACQI_Trim(m->invoice_number).c_str(),
                                   &found);
    if (rc == PURVEYOR_E_AMBIGUOUS) return rc; // two headers of that number: none is created
    if (rc == 0) {
        headerId = found;
        // The invoice exists already, so its line is replaced, or added when missing. The inner
        // log is switched off because the entry below covers both ways.
        rc = replaceLine(false);
    } else if (rc == PURVEYOR_E_NOTFOUND) {
        // Has to come before insertLine, since it sets the headerId that goes into the line's
        // link.
        if ((rc = newHeader()) != 0 || warned()) return rc;
        lineAmounts();
        if ((rc = localAmount()) == 0 && !warned()) rc = checkPeriod(0);
        if (rc != 0 || warned()) return rc;
        std::snprintf(m->currency, sizeof m->currency, "%s", m->header_104);
        int32_t line = 0;
        if ((rc = insertLine(&line)) != 0 || warned() || line == 0) return rc;
        rc = afterStore(line, kNewLine);
    }
    if (rc != 0 || warned()) return rc;
    return logLine("OL104", 1);
}

int replaceLine(bool withLog) {
    int rc = takeHeaderValues();
    if (rc != 0) return rc;
    OwnedRecord line;
    int32_t id = 0;
    rc = findLine(&line.rec, &id);
    // Without "Y" in extra_1 a missing line is an error. With it the line is added, and its order
    // is taken from the message, as there is no stored link to read.
    if (rc == PURVEYOR_E_NOTFOUND && m->extra_1[0] == 'Y') {
        if (m->doc_number != 0 && (rc = findOrder()) != 0) return rc;
        if (m->doc_number == 0) orderId = 0;
        if ((rc = addLine()) != 0 || warned()) return rc;
        return withLog ? logLine("OL104", m->line_number) : 0;
    }
    if (rc != 0) return rc;
    if (m->extra_1[0] == 'Y' && ((rc = followHeader()) != 0 || warned())) return rc;
    // Taken from the record before the update overwrites it, because the decision to post again
    // rests on the old local amount.
    const int64_t stored = ACQU_Cents(field(&line.rec, "206", 20).c_str(), 20);
    // The stored link decides the order, so REPLACE does not move a line to another one; setLinks
    // writes the same id back.
    orderId = ACQI_Link(&line.rec, "ORD$L");
    lineAmounts();
    if ((rc = localAmount()) != 0) return rc;
    // Compared in the standard currency: 59.50 stored and 59.50 now means no posting. A new
    // exchange rate alone changes line_206 and so leads to a re-post, even when line_203 is the
    // same.
    const bool changed = BDT_Cents(m->line_206) != stored;
    if (!warned() && (rc = checkPeriod(id)) != 0) return rc;
    if (warned()) return 0;
    setLinks();
    UTL_SetFile("INVPY");
    rc = FIX_CSUpdateRecord(&line.rec, lineTable, &m->header, "UPD");
    if (rc != 0) return rc < 0 ? rc : 0;
    if (warned()) return 0;
    if ((rc = afterStore(id, changed ? kRepost : kNoPosting)) != 0) return rc;
    return changed && withLog ? logLine("OL112", m->line_number) : 0;
}

int getLine() {
    int rc = takeHeader();
    if (rc != 0) return rc;
    OwnedRecord line;
    int32_t id = 0;
    if ((rc = findLine(&line.rec, &id)) != 0) return rc;
    if ((rc = FIX_ReadRecord(&line.rec, lineTable)) < 0) return rc;
    orderId = ACQI_Link(&line.rec, "ORD$L");
    // Replaces the 206 just read by the value at today's rate, for the reply alone; the record is
    // not written. Without a currency the stored value stays and a warning goes with it.
    if ((rc = localAmount()) != 0) return rc;
    if (orderId <= 0) return 0;
    long title = 0, sequence = 0;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    // The line stores the id of its order, while the message names an order by title and sequence;
    // this finds the second from the first.
    rc = ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(orderId), &title, &sequence);
    m->doc_number = static_cast<int32_t>(title);
    m->sequence = static_cast<int32_t>(sequence);
    return rc;
}

int correctLine() {
    long ordered = 0;
    orderId = 0;
    if (m->doc_number != 0) {
        int rc = findOrder();
        if (rc != 0) return rc;
        OwnedRecord order;
        if ((rc = ACQI_Read("ORDER", orderId, &order.rec)) != 0) return rc;
        // A price that was sent wins; only 0 is replaced by 133 of the order.
        if (BDT_Cents(m->line_201) == 0)
            m->line_201 = money(ACQU_Cents(field(&order.rec, "133", 20).c_str(), 20));
        ordered = std::strtol(field(&order.rec, "129", 9).c_str(), nullptr, 10);
    }
    int32_t edited = 0;
    // A missing header is no error here: the price and the quantity are still worked out, and the
    // work ends after them.
    const bool header = takeHeader() == 0;
    if (header && m->line_number != 0) {
        OwnedRecord line;
        int rc = findLine(&line.rec, &edited);
        if (rc != 0) return rc;
    }
    long invoiced = 0;
    if (orderId > 0) {
        OwnedList lines{OwnedList::Allocated};
        if (UTL_SetFile("ORDER") == 0 &&
            UTL_GetLinkList(static_cast<uint32_t>(orderId), "INV", nullptr, &lines.list) == 0)
            for (uint32_t i = 0; i < lines.list.count; ++i) {
                if (lines.list.ids[i] == edited) continue;
                OwnedRecord other;
                if (ACQI_Read("INVPY", lines.list.ids[i], &other.rec) == 0)
                    invoiced += std::strtol(field(&other.rec, "204", 9).c_str(), nullptr, 10);
            }
    }
    // The line being edited is not counted, so its own quantity stays available to it. With 10
    // ordered, 4 on other lines leave 6, and 12 on other lines leave 0, not -2.
    m->line_204 = static_cast<int32_t>(ordered - invoiced > 0 ? ordered - invoiced : 0);
    if (!header) return 0;
    lineAmounts();
    return localAmount();
}

int deleteLine() {
    int32_t id = 0;
    int rc = PURVEYOR_GetInvoiceLn(ACQI_Trim(m->vendor_code).c_str(), ACQI_Trim(m->invoice_number).c_str(),
                                   m->line_number, &id);
    if (rc != 0) return rc;
    {
        OwnedRecord line;
        if ((rc = ACQI_Read("INVPY", id, &line.rec)) != 0) return rc;
        // Read while the line still exists, because the log entry and the order's status need it
        // after the deletion.
        orderId = ACQI_Link(&line.rec, "ORD$L");
    }
    // The postings go first; if they cannot be released, the line stays.
    if ((rc = PURVEYOR_ReleaseBudgetTrans(id)) != 0) return rc;
    {
        OwnedRecord line;
        if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &line.rec)) != 0) return rc;
        if ((rc = CHK_Delete(nullptr, &line.rec)) != 0) return rc;
        if ((rc = UTL_DeleteRecord(&line.rec)) != 0) return rc;
    }
    if (orderId > 0) {
        std::string text = GTX_Text("Text", "OL113");
        char where[96];
        std::snprintf(where, sizeof where, "%s / %ld", ACQI_Trim(m->invoice_number).c_str(),
                      static_cast<long>(m->line_number));
        ACQI_Param(text, 1, std::string(where).substr(0, 100));
        if ((rc = PURVEYOR_OrderLog(orderId, "10", text.c_str(), nullptr)) != 0) return rc;
    }
    if (m->extra_1[0] == 'Y') {
        OwnedRecord h;
        if ((rc = findHeader(&h.rec)) != 0) return rc;
        UTL_SetFile("INVHD");
        if ((rc = CHK_Delete(nullptr, &h.rec)) != 0) return rc;
        if ((rc = UTL_DeleteRecord(&h.rec)) != 0) return rc;
    }
    if (orderId <= 0) return 0;
    long left = 0;
    // Counted after the deletion, so the removed line is no longer among them: none left gives
    // "N", otherwise "P".
    if ((rc = CIU_CountLinked("ORDER", "INV", orderId, nullptr, &left)) < 0) return rc;
    return PURVEYOR_SetOrderInvoiceStatus(orderId, left == 0 ? "N" : "P");
}

int work() {
    headerId = 0;
    orderId = 0;
    editedLine = 0;
    const char *action = m->header.action;
    if (IFC_IsAction(action, "GET")) return getLine();
    if (IFC_IsAction(action, "NEW")) return m->extra_1[0] == 'Y' ? newWithHeader() : newLine();
    if (IFC_IsAction(action, "REPLACE")) return replaceLine(true);
    if (IFC_IsAction(action, "CORRECT")) return correctLine();
    if (IFC_IsAction(action, "DELETE")) return deleteLine();
    // An action not listed above is no error; it does no work and returns 0.
    return 0;
}

} // namespace

int IFC_C0513(int32_t &length, char *record) {
    m = IFC_GetReqC0513();
    IFC_IniC0513(m);
    buildTables();
    FIX_ClearAll(IFC_GetFixC0513());
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0513(remaining, in, m);
    int result = work();
    // Done after each action, failed ones included, because work may have replaced header_104 by
    // the stored currency.
    std::snprintf(m->currency, sizeof m->currency, "%s", m->header_104);
    // The sign of the code picks the message group: negative codes are looked up in "Common",
    // positive ones in "C05".
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0513(written, out, m);
    length = written;
    return result;
}
