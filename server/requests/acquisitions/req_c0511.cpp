// C0511: the head of a vendor's invoice (INVHD), a mirror of the record through the code's
// fixed-field table. "GET" shows it, "NEW" creates it, "REPLACE" stores a change (a change of
// the payment state is passed on to the invoice postings of its lines and, once an order is
// completely paid, to the order), "CORRECT" works out the derived amounts without storing,
// "DELETE" removes the header with its lines.
//
// Amounts are worked in whole hundredths. The wire drops an amount's sign, so the total is
// stored with the sign that debit_credit gives ("C" negative): a credit header read and stored
// back unchanged stays what it was.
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
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/ciu.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/acq.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;
using purveyor_detail::KeepFile;

constexpr int kNoCurrency = 211;   // FIX_CHECK_ERROR: the invoice has no currency
constexpr int kCurrencyField = 4;  // field number of currency

double amount(int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

// An unset date is eight zeros; an empty string does not count as one.
bool noDate(const char *d) {
    return std::strncmp(d, "00000000", 8) == 0;
}

// An absent field reads as 0, which callers take as "no link". Base 10 is explicit, so the leading
// zeros of "000000042" do no harm and give 42.
long linkNumber(Record *rec, const char *ref) {
    return std::strtol(field(rec, ref, 15).c_str(), nullptr, 10);
}

// Header preparation of NEW, REPLACE and CORRECT.
void prepare(C0511Message &m) {
    // The total is derived only when none was sent; a total other than zero stands even if the
    // parts add up differently. With parts 100.00, 5.00, 2.50 and 0 and a deduction of 10.00, the
    // sum is 9750 hundredths and f110 becomes 97.50.
    if (BDT_Cents(m.f110) == 0) {
        const int64_t sum = BDT_Cents(m.f105) + BDT_Cents(m.f106) + BDT_Cents(m.f107) +
                            BDT_Cents(m.f108) - BDT_Cents(m.f109);
        m.f110 = amount(sum);
        // A negative sum makes the header a credit. signTotal takes the sign from this letter
        // alone, so without it a derived -25.00 would be stored as 25.00.
        if (sum < 0) std::strcpy(m.f103, "C");
    }
    const std::string currency = STR_Trim(m.f104);
    if (currency.empty()) {
        // This is only a warning: local_total stays as sent, and the dates and f118 below are
        // still filled in.
        UTL_Warning(&m.header, "FIX_CHECK_ERROR", kNoCurrency, kCurrencyField);
    } else if (currency == CUR_Standard()) {
        m.local_total = m.f110;
        m.f125[0] = 0;
    } else {
        // A ratio with six implied decimals; the sign is not read.
        const std::string text = STR_Trim(m.f125);
        double ratio = 0.0;
        // Everything but digits is skipped, so "1250000" and "1.250000" both give 1250000 and then
        // a ratio of 1.25. A total of 100.00 is divided by it, giving a local total of 80.00. Text
        // without digits gives 0 and falls through to the conversion by today's rate.
        for (char c : text)
            if (c >= '0' && c <= '9') ratio = ratio * 10.0 + (c - '0');
        ratio /= 1000000.0;
        if (ratio != 0.0) {
            m.local_total = m.f110 / ratio;
        } else {
            double converted = 0.0;
            // If the conversion fails, local_total keeps the value it had and the request goes on.
            if (CUR_CalcD(m.f110, &converted, currency.c_str(), ACQO_Today().c_str()) == 0)
                m.local_total = converted;
        }
    }
    const std::string today = ACQO_Today();
    if (m.f119[0] == 'P' && noDate(m.f116)) std::snprintf(m.f116, sizeof m.f116, "%s", today.c_str());
    if (noDate(m.f112)) std::snprintf(m.f112, sizeof m.f112, "%s", today.c_str());
    if (noDate(m.f113)) std::snprintf(m.f113, sizeof m.f113, "%s", m.f111);
    // This applies to unpaid debits only, and must follow the derivation of f110 above, or a total
    // worked out here would not reach f118.
    if (m.f119[0] != 'P' && m.f103[0] == 'D' && BDT_Cents(m.f110) != 0 && BDT_Cents(m.f118) == 0)
        m.f118 = m.f110;
}

// The total as it is stored: negative for a credit.
void signTotal(C0511Message &m) {
    // The sign sent is ignored: 50.00 with "C" becomes -50.00, and -50.00 with "D" becomes 50.00.
    // Call it after prepare, which may still change the letter to "C".
    const int64_t cents = BDT_Cents(m.f110);
    const int64_t magnitude = cents < 0 ? -cents : cents;
    m.f110 = amount(m.f103[0] == 'C' ? -magnitude : magnitude);
}

// The VAT of a header whose VAT is kept per line: the sum of the lines' 209.
int lineVat(C0511Message &m, int32_t header) {
    // Unless f122 is "Y" the VAT sent or read stays untouched. With "Y" it is replaced by the sum,
    // which is 0 for a header without lines.
    if (m.f122[0] != 'Y' || header <= 0) return 0;
    KeepFile keep;
    OwnedList lines{OwnedList::Allocated};
    int rc = UTL_SetFile("INVHD");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(header), "IVP", nullptr, &lines.list);
    if (rc != 0) return rc;
    int64_t sum = 0;
    for (uint32_t i = 0; i < lines.list.count; ++i) {
        if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
        OwnedRecord line;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(lines.list.ids[i]), &line.rec)) != 0) return rc;
        // Adding whole hundredths keeps rounding errors from building up over many lines; the sum
        // becomes a double only once, at the end.
        sum += ACQU_Cents(field(&line.rec, "209", 20).c_str(), 20);
    }
    m.f120 = amount(sum);
    return 0;
}

int vendorName(C0511Message &m) {
    KeepFile keep;
    int32_t vendor = 0;
    int rc = PURVEYOR_GetVendor(STR_Trim(m.vendor_code).c_str(), &vendor);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("VENDR")) != 0) return rc;
    OwnedRecord v;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(vendor), &v.rec)) != 0) return rc;
    std::string name = field(&v.rec, "102", 150);
    if (name.empty()) name = field(&v.rec, "NAM", 150);
    std::snprintf(m.vendor_name, sizeof m.vendor_name, "%s", name.c_str());
    return 0;
}

// The header of (vendor_code, invoice_number) read with its links; INVHD current.
int readHeader(const C0511Message &m, int32_t *id, Record *rec) {
    int rc = PURVEYOR_GetInvoiceHd(STR_Trim(m.vendor_code).c_str(), STR_Trim(m.invoice_number).c_str(), id);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("INVHD")) != 0) return rc;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(*id), rec)) != 0) return rc;
    // A positive result of the expansion is turned into 0, because callers treat anything but 0 as
    // a failure.
    rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, rec);
    return rc < 0 ? rc : 0;
}

int get(C0511Message &m, FixedField *table) {
    OwnedRecord rec;
    int32_t id = 0;
    int rc = readHeader(m, &id, &rec.rec);
    if (rc != 0) return rc;
    // The record fills the message through the table, so the defaults and the line VAT have to
    // come afterwards. They shape the reply only; nothing is stored here.
    if ((rc = FIX_ReadRecord(&rec.rec, table)) < 0) return rc;
    if (m.f103[0] == 'D' && BDT_Cents(m.f110) != 0 && BDT_Cents(m.f118) == 0) m.f118 = m.f110;
    if (m.f119[0] == 0 || m.f119[0] == ' ') std::strcpy(m.f119, "N");
    if ((rc = lineVat(m, id)) != 0) return rc;
    return vendorName(m);
}

int create(C0511Message &m, FixedField *table) {
    int rc = UTL_SetFile("INVHD");
    if (rc != 0) return rc;
    prepare(m);
    signTotal(m);
    // A warning of the preparation (no currency) does not keep the header from being stored.
    MessageHeader checks = m.header;
    // The store works on a copy of the message header with its error cleared, so that an error
    // found there afterwards comes from the store itself. The copy replaces m.header only in that
    // case; otherwise a warning from prepare survives into the reply.
    checks.error_code = 0;
    checks.error_control_id = 0;
    checks.error_text[0] = 0;
    OwnedRecord rec;
    UTL_SetFile("INVHD");
    FIX_SetCurlen(table);
    rc = FIX_CSInsertRecord(&rec.rec, table, &checks, "NEW");
    if (checks.error_code != 0) m.header = checks;
    return rc;
}

// The postings of kind "INV" of an invoice line, marked paid or unmarked.
int markPostings(int32_t line, bool paid) {
    OwnedList postings{OwnedList::Allocated};
    int rc = UTL_SetFile("INVPY");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(line), "BTR", nullptr, &postings.list);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < postings.list.count && rc == 0; ++i) {
        if ((rc = UTL_SetFile("BUDTR")) != 0) break;
        OwnedRecord tr;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(postings.list.ids[i]), &tr.rec)) != 0) break;
        // Postings of other kinds, such as encumbrances, are passed over.
        if (field(&tr.rec, "211", 3) != "INV") continue;
        if (paid) {
            if ((rc = RCS_Put(&tr.rec, "225", "Y")) < 0) break;
        } else {
            // Only postings that carry the mark are rewritten, so unmarking a line that was never
            // paid changes nothing.
            if (field(&tr.rec, "225", 1) != "Y") continue;
            RCS_Delete(&tr.rec, "225");
        }
        rc = UTL_UpdateRecord(&tr.rec);
    }
    return rc;
}

// Whether every invoice line of the order is paid, the lines of header counting as paid.
bool orderPaid(int32_t order, int32_t header) {
    // Every failure in this function answers false, so an order whose lines cannot all be read is
    // never taken as paid.
    OwnedList lines{OwnedList::Allocated};
    if (UTL_SetFile("ORDER") != 0 ||
        UTL_GetLinkList(static_cast<uint32_t>(order), "INV", nullptr, &lines.list) != 0)
        return false;
    // With a single line there is no other header to ask: callers come here from a line of the
    // header being paid.
    if (lines.list.count <= 1) return true;
    for (uint32_t i = 0; i < lines.list.count; ++i) {
        if (UTL_SetFile("INVPY") != 0) return false;
        OwnedRecord line;
        if (UTL_ReadRecord(static_cast<uint32_t>(lines.list.ids[i]), &line.rec) != 0) return false;
        REC_ExpandLink(COMM.current_pool, COMM.current_file, &line.rec);
        const long of = linkNumber(&line.rec, "IVH$L");
        // Lines of this header need no lookup. With lines under headers 7, 7 and 9 and header 7
        // being paid, the answer rests on field 119 of header 9 alone.
        if (of == header) continue;
        if (of <= 0 || UTL_SetFile("INVHD") != 0) return false;
        OwnedRecord h;
        if (UTL_ReadRecord(static_cast<uint32_t>(of), &h.rec) != 0) return false;
        if (field(&h.rec, "119", 1) != "P") return false;
    }
    return true;
}

// A paid order: invoice state "D", closed when it has arrived completely, its encumbrances
// gone.
int orderPaidUp(int32_t order, int32_t header) {
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    OwnedRecord rec;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(order), &rec.rec)) != 0) return rc;
    const std::string invoice = field(&rec.rec, "115", 1);
    // Orders in any other invoice state are left as they are, without an error. "D" is let through
    // as well, so an order reached through two lines of one invoice can pass here twice.
    if (invoice != "C" && invoice != "D") return 0;
    if (!orderPaid(order, header)) return 0;
    if ((rc = RCS_Put(&rec.rec, "115", "D")) < 0) return rc;
    if (field(&rec.rec, "116", 1) == "C") {
        if ((rc = RCS_Put(&rec.rec, "103", "CLS")) < 0) return rc;
        if ((rc = RCS_Put(&rec.rec, "104", ACQO_Today().c_str())) < 0) return rc;
    }
    UTL_SetFile("ORDER");
    if ((rc = UTL_UpdateRecord(&rec.rec)) != 0) return rc;
    OwnedList postings{OwnedList::Allocated};
    UTL_SetFile("ORDER");
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(order), "BTR", nullptr, &postings.list)) != 0) return rc;
    // The encumbrances go only after the order's new state has been stored; if that update fails,
    // they remain.
    rc = BDT_DelTrans(&postings.list, "ENC");
    UTL_SetFile("ORDER");
    return rc;
}

int propagate(int32_t header, bool paid) {
    OwnedList lines{OwnedList::Allocated};
    int rc = UTL_SetFile("INVHD");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(header), "IVP", nullptr, &lines.list);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < lines.list.count; ++i) {
        const int32_t line = lines.list.ids[i];
        if ((rc = markPostings(line, paid)) != 0) return rc;
        // Taking a payment back only unmarks postings; the order's state and its deleted
        // encumbrances are not restored.
        if (!paid) continue;
        if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
        OwnedRecord rec;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(line), &rec.rec)) != 0) return rc;
        REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec);
        const long order = linkNumber(&rec.rec, "ORD$L");
        if (order > 0 && (rc = orderPaidUp(static_cast<int32_t>(order), header)) != 0) return rc;
    }
    return 0;
}

int replace(C0511Message &m, FixedField *table) {
    OwnedRecord rec;
    int32_t id = 0;
    int rc = readHeader(m, &id, &rec.rec);
    if (rc != 0) return rc;
    // The old state must be taken before the update changes the record. An empty field gives a
    // null character, so a change from empty to "N" also counts as a change; it then only unmarks
    // postings.
    const char before = field(&rec.rec, "119", 1)[0];
    prepare(m);
    signTotal(m);
    if ((rc = lineVat(m, id)) != 0) return rc;
    MessageHeader checks = m.header;
    checks.error_code = 0;
    checks.error_control_id = 0;
    checks.error_text[0] = 0;
    UTL_SetFile("INVHD");
    FIX_SetCurlen(table);
    rc = FIX_CSUpdateRecord(&rec.rec, table, &checks, "UPD");
    // A reported check ends the request before propagate, so postings and orders do not follow a
    // change that was refused.
    if (checks.error_code != 0) {
        m.header = checks;
        return rc < 0 ? rc : 0;
    }
    if (rc != 0) return rc < 0 ? rc : 0;
    if (m.f119[0] == before) return 0;
    // Any new state other than "P" is passed on as unpaid.
    return propagate(id, m.f119[0] == 'P');
}

int removeHeader(C0511Message &m) {
    OwnedRecord header;
    int32_t id = 0;
    int rc = readHeader(m, &id, &header.rec);
    if (rc != 0) return rc;
    OwnedList lines{OwnedList::Allocated};
    UTL_SetFile("INVHD");
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(id), "IVP", nullptr, &lines.list)) != 0) return rc;
    for (uint32_t i = 0; i < lines.list.count; ++i) {
        if ((rc = UTL_SetFile("INVPY")) != 0) return rc;
        OwnedRecord line;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(lines.list.ids[i]), &line.rec)) != 0) return rc;
        if (REC_ExpandLink(COMM.current_pool, COMM.current_file, &line.rec) < 0) continue;
        // Order, position and number are read while the line still exists; the log entry and the
        // order's status need them after its deletion.
        const long order = linkNumber(&line.rec, "ORD$L");
        const long position = linkNumber(&line.rec, "IVH$s");
        const std::string number = field(&line.rec, "IVH$a", 15);
        if ((rc = PURVEYOR_ReleaseBudgetTrans(lines.list.ids[i])) != 0) return rc;
        UTL_SetFile("INVPY");
        // The line is read again because releasing its budget transactions may have altered it or
        // the current file, and REC_Delete takes both as they now stand.
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(lines.list.ids[i]), &line.rec)) != 0) return rc;
        if ((rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &line.rec)) != 0)
            return rc;
        char where[128];
        std::snprintf(where, sizeof where, "%s / %ld", number.c_str(), position);
        std::string text = GTX_Text("Text", "OL113");
        // The placeholder receives invoice number and position, for example "A17 / 3", cut to 100
        // characters. A text without "&1" is logged unchanged.
        size_t at = text.find("&1");
        if (at != std::string::npos) text.replace(at, 2, std::string(where).substr(0, 100));
        UTL_SetFile("ORDER");
        if ((rc = PURVEYOR_OrderLog(static_cast<int32_t>(order), "10", text.c_str(), nullptr)) != 0) return rc;
        long left = 0;
        // Counted after the deletion, so this line is no longer included. An order with two lines
        // on this invoice and none elsewhere gets "P" after the first and "N" after the second.
        if ((rc = CIU_CountLinked("ORDER", "INV", order, nullptr, &left)) < 0) return rc;
        if ((rc = PURVEYOR_SetOrderInvoiceStatus(static_cast<int32_t>(order), left == 0 ? "N" : "P")) != 0)
            return rc;
    }
    // The header goes last, so an error among the lines leaves it in place. It is read afresh for
    // CHK_Delete, which then sees it after its lines were removed.
    if ((rc = UTL_SetFile("INVHD")) != 0) return rc;
    OwnedRecord h;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &h.rec)) != 0) return rc;
    if ((rc = CHK_Delete(nullptr, &h.rec)) != 0) return rc;
    return UTL_DeleteRecord(&h.rec);
}

int work(C0511Message &m, FixedField *table) {
    const char *action = m.header.action;
    if (IFC_IsAction(action, "GET")) return get(m, table);
    if (IFC_IsAction(action, "NEW")) return create(m, table);
    if (IFC_IsAction(action, "REPLACE")) return replace(m, table);
    if (IFC_IsAction(action, "CORRECT")) {
        // The total is not passed through signTotal here, since nothing is stored.
        prepare(m);
        return vendorName(m);
    }
    if (IFC_IsAction(action, "DELETE")) return removeHeader(m);
    // An unknown action is no error: the message goes back as it was decoded.
    return 0;
}

} // namespace

int IFC_C0511(int32_t &length, char *record) {
    C0511Message *m = IFC_GetReqC0511();
    // Message and table are reset before decoding, so fields the request does not fill start from
    // their initial values.
    IFC_IniC0511(m);
    FixedField *table = IFC_GetFixC0511();
    FIX_ClearAll(table);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0511(remaining, in, m);
    int result = work(*m, table);
    // Negative results take their text from "Common", positive ones from "C05". With result 0 the
    // header is left alone, so a warning set during the work still reaches the caller.
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &m->header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0511(written, out, m);
    length = written;
    return result;
}
