/*
 * Sends the acquisitions client's invoice requests and keeps the parts of the replies that callers
 * ask for later. Outside the paged C0518, a call empties or reuses its record, fills the header,
 * sets the key fields, hands the record to Exchange and turns it into the caller's result with
 * ResultOf. Reply values are copied into members only on the return code that carries them, so
 * after another code the members still hold an earlier answer. Requests that write data reuse the
 * record the form edited, which makes the choice between emptying and keeping it the central rule
 * here.
 */
#include "client/requests/acquisitions/invoice_requests.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "server/foundation/mem.h"

namespace {

// True for exactly one letter, "Y" or "y"; "YES" and an empty flag are false. The cast is needed
// because toupper is undefined for negative char values.
bool isYes(const char *flag) {
    return std::toupper(static_cast<unsigned char>(flag[0])) == 'Y' && flag[1] == '\0';
}

// The action of a mode, or for a mode outside the list the one the record holds.
std::string actionOf(RequestRecordBase &record, int mode,
                     std::initializer_list<const char *> words) {
    // Modes count from 1: with the five words of C0511, mode 3 gives "REPLACE", while 0 or 6 falls
    // through to the record's own action. The result is a std::string copy, so it doesn't point
    // into the header that FillHeader is given next.
    if (mode >= 1 && mode <= static_cast<int>(words.size())) return *(words.begin() + (mode - 1));
    return record.Header().action;
}

} // namespace

// The field must be terminated on entry and have room for width + 1 bytes. Nothing is padded: with
// width 12, "1.5" becomes twelve zeros, not a filled-up 1.5.
void FixedCode(char *field, size_t width) {
    if (std::strlen(field) == width) return;
    std::memset(field, '0', width);
    field[width] = '\0';
}

// Only a capital "D" in first place negates: 25.0 with "D" gives -25.0, and with "C" or an empty
// sign it stays 25.0.
double SignedAmount(double amount, const char *sign) {
    return sign[0] == 'D' ? -amount : amount;
}

// ---- Records ----

int RequestC0511Record::Pack() {
    // The ratio and dates are normalised in the message itself before the base class packs it, so
    // a form reading the record afterwards sees the zeros too.
    C0511Message &m = Msg();
    FixedCode(m.f125, 12);
    ZeroEmptyDates({m.f111, m.f112, m.f113, m.f116});
    return RequestRecordBase::Pack();
}

int RequestC0513Record::Pack() {
    C0513Message &m = Msg();
    FixedCode(m.extra_31, 12);
    ZeroEmptyDates({m.line_211, m.line_212, m.header_111, m.header_112, m.header_113});
    return RequestRecordBase::Pack();
}

// ---- C0510 ----

RequestResult RequestC0510::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendor, const std::string &invoice, bool create,
                                 const std::string &approvalDep) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0510Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    SetRequestField(m.create_invoice, 1, create ? "Y" : "N");
    SetRequestField(m.reserved_code, 20, approvalDep);
    // The flags and the note change together on 0 only; after a failure they still describe the
    // last invoice that succeeded.
    if (Exchange(record_, library, false) == 0) {
        vendorNote_ = m.spare_text;
        exists_ = isYes(m.invoice_exists);
        frozen_ = isYes(m.spare_flag_1);
        denied_ = isYes(m.spare_flag_2);
        state_ = m.invoice_119[0];
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0510::VendorN(RequestResult &out, const std::string &library,
                                    const std::string &vendor) {
    record_.Reset();
    FillHeader(record_, "VENDOR-N", library);
    SetRequestField(record_.Msg().vendor_code, 20, vendor);
    // Only the note is replaced; the exists, frozen, denied and state values remain those of the
    // last successful Send.
    if (Exchange(record_, library, false) == 0) vendorNote_ = record_.Msg().spare_text;
    return ResultOf(out, record_);
}

// ---- C0511 ----

RequestResult RequestC0511::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendor, const std::string &invoice, int mode) {
    // Modes other than GET send what the form wrote through Record(), so a reset there would wipe
    // the user's edits; only the reply errors go.
    if (mode == 1)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    const std::string action =
        actionOf(record_, mode, {"GET", "NEW", "REPLACE", "DELETE", "CORRECT"});
    FillHeader(record_, action.c_str(), library);
    C0511Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0512 ----

RequestResult RequestC0512::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendor, const std::string &invoice) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0512Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    if (Exchange(record_, library, false) == 0) {
        invoiceTotal_ = SignedAmount(m.invoice_total, m.invoice_total_marker);
        linesTotal_ = SignedAmount(m.lines_total, m.lines_total_marker);
    }
    return ResultOf(out, record_);
}

// ---- C0513 ----

RequestResult RequestC0513::Send(RequestResult &out, const std::string &library, int mode,
                                 const std::string &vendor, const std::string &invoice,
                                 int32_t line, bool withHeader) {
    // DELETE needs no more than the keys set below, so like GET it starts empty; the modes between
    // them carry the form's fields.
    if (mode == 1 || mode == 6)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    // "REPLACE" stands twice because modes 3 and 4 share the action and differ only in the
    // confirmation flag.
    const std::string action =
        actionOf(record_, mode, {"GET", "NEW", "REPLACE", "REPLACE", "CORRECT", "DELETE"});
    FillHeader(record_, action.c_str(), library);
    C0513Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    m.line_number = line;
    // Written on each call, since the record may be a reused one: a "Y" left by mode 4 would
    // otherwise confirm a later mode 3 unasked.
    SetRequestField(m.extra_3, 1, mode == 4 ? "Y" : "N");
    SetRequestField(m.extra_1, 1, withHeader ? "Y" : "N");
    if (Exchange(record_, library, false) == 0) {
        noBudget_ = isYes(m.check_4);
        budgetComplete_ = isYes(m.check_5);
        // A successful mode 4 ends the conflict, as it sends the confirmation itself.
        conflict_ = mode == 3 && isYes(m.extra_2);
    }
    return ResultOf(out, record_);
}

// ---- C0518 ----

void RequestC0518::SetOrder(const std::string &library, int32_t docNumber, int32_t sequence,
                            const std::string &vendor, const std::string &invoice,
                            int32_t lineSequence) {
    library_ = library;
    docNumber_ = docNumber;
    sequence_ = sequence;
    vendor_ = vendor;
    invoice_ = invoice;
    lineSequence_ = lineSequence;
}

// Fetches a page with the keys SetOrder stored, so SetOrder or SetInvoice has to come first. The
// document number picks the action: SetInvoice stores 0, which gives "INVOICE", and any other
// number gives "ORDER".
RequestResult RequestC0518::ClearParams(RequestResult &out, int32_t start, int32_t count) {
    BeginPage(out, record_, docNumber_ != 0 ? "ORDER" : "INVOICE", library_, start, count);
    C0518Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor_);
    SetRequestField(m.invoice_number, 30, invoice_);
    m.reserved_number = lineSequence_;
    m.doc_number = docNumber_;
    m.sequence = sequence_;
    m.start = start;
    // Carries the requested count out; the same field is then passed to EndPage with the other
    // paging fields.
    m.no_lines = count;
    return EndPage(out, record_, library_, m.dsp, m.no_lines, m.total_no_lines, m.line_number);
}

// ---- C0529 ----

RequestResult RequestC0529::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendor, const std::string &invoice,
                                 const std::string &newInvoice) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0529Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    SetRequestField(m.new_invoice_number, 30, newInvoice);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0533 ----

RequestResult RequestC0533::Send(RequestResult &out, const std::string &library, int mode,
                                 const std::string &vendor, const std::string &invoice,
                                 int32_t line, int32_t budgetNumber) {
    C0533Message &m = record_.Msg();
    if (mode == 1) {
        record_.Reset();
    } else {
        // PUT builds on the record its CHECK left, so the record is kept apart from the old errors
        // and messages.
        ClearReplyErrors(record_);
        // The last reply's messages are not sent back: Server reads no messages.
        MEM_DataClear(&m.messages);
    }
    const std::string action = actionOf(record_, mode, {"CHECK", "PUT"});
    FillHeader(record_, action.c_str(), library);
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    m.line_number = line;
    m.budget_number = budgetNumber;
    // The code 20 brings messages, so it is tested here instead of 0. After any other code
    // messages_ keeps its earlier list, and a caller has to look at the result before reading
    // MessageCount.
    if (Exchange(record_, library, false) == 20)
        TakeEntries(m.messages, m.no_messages, kMessages, messages_);
    return ResultOf(out, record_);
}

// ---- C0536 ----

RequestResult RequestC0536::Html(RequestResult &out, const std::string &library,
                                 const std::string &vendor) {
    record_.Reset();
    FillHeader(record_, "HTML", library);
    C0536Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor);
    if (Exchange(record_, library, false) == 0) info = TrimmedText(m.reply, 50000);
    return ResultOf(out, record_);
}

// ---- C0537 ----

RequestResult RequestC0537::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendor, const std::string &invoice) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0537Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    // Totals and line count are replaced together; the count is kept as text, so 12 lines become
    // "12", and it is empty until a first success.
    if (Exchange(record_, library, false) == 0) {
        invoiceTotal_ = SignedAmount(m.invoice_total, m.invoice_total_marker);
        linesTotal_ = SignedAmount(m.lines_total, m.lines_total_marker);
        lineCount_ = std::to_string(static_cast<long>(m.no_lines));
    }
    return ResultOf(out, record_);
}
