/*
 * Sends single requests about orders, invoices, budgets, arrivals and printing. Each method resets
 * its record, writes the header, fills the key fields, calls Exchange and reports through
 * ResultOf. C0524, C0527, C0514 and C0523 also copy parts of the reply into members, but only when
 * Exchange returns 0, so after a failure those members still describe the last good reply. C0520
 * and C0528 copy nothing out; their reply stays in the record until the next call resets it.
 */
#include "client/requests/acquisitions/posting_requests.h"

#include "client/requests/acquisitions/invoice_requests.h"

// ---- C0520 ----

RequestResult RequestC0520::Order(RequestResult &out, const std::string &library, int32_t docNumber,
                                  int32_t sequence) {
    record_.Reset();
    // A sequence of -1 asks for the title alone and goes out as "ORDER-DOC" with sequence 0. A
    // caller's own 0 also sends sequence 0 but with "ORDER", so only the action word tells the two
    // apart.
    const bool titleOnly = sequence == -1;
    FillHeader(record_, titleOnly ? "ORDER-DOC" : "ORDER", library);
    C0520Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = titleOnly ? 0 : sequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0520::Invoice(RequestResult &out, const std::string &library,
                                    const std::string &vendor, const std::string &invoice) {
    record_.Reset();
    FillHeader(record_, "INVOICE", library);
    C0520Message &m = record_.Msg();
    // Here the vendor and invoice number form the key; the document number and sequence stay as
    // the reset left them.
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0524 ----

RequestResult RequestC0524::Send(RequestResult &out, const std::string &library, int32_t docNumber,
                                 int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0524Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = sequence;
    // The request carries 100 zero years; a reply shorter than the record leaves them behind
    // its end, so the list ends at the first 0.
    if (Exchange(record_, library, false) == 0) {
        // The count restarts only on a good reply. Years 2021, 2022, 0 give a count of 2; entries
        // of years_ past the count may remain from a longer earlier list and must not be read. The
        // kYears bound ends the loop when all slots are filled.
        count_ = 0;
        while (count_ < kYears && m.budget_years[count_] != 0) {
            years_[count_] = m.budget_years[count_];
            ++count_;
        }
    }
    return ResultOf(out, record_);
}

// ---- C0527 ----

RequestResult RequestC0527::Send(RequestResult &out, const std::string &library, int32_t docNumber,
                                 int32_t sequence, const std::string &vendor,
                                 const std::string &invoice, int32_t line, int kind) {
    record_.Reset();
    // Any kind other than 1 or 2 is still sent, with an empty action word.
    FillHeader(record_, kind == 1 ? "ENC" : kind == 2 ? "INV" : "", library);
    C0527Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = sequence;
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    m.line_number = line;
    if (Exchange(record_, library, false) == 0) {
        // Rows, amounts and currency are replaced together, so they always come from the same
        // reply.
        TakeEntries(m.dsp, m.no_lines, kLines, lines_);
        covered_ = m.covered_price;
        price_ = m.price;
        local_ = m.local_price;
        currency_ = m.currency;
    }
    return ResultOf(out, record_);
}

// ---- C0528 ----

int RequestC0528Record::Pack() {
    // This must run before the base packs the record, or the change to the code would miss the
    // packed data. Being in Pack, it also covers a value written straight into the record.
    FixedCode(Msg().budget_sequence, 15);
    return RequestRecordBase::Pack();
}

RequestResult RequestC0528::Send(RequestResult &out, const std::string &library, int32_t docNumber,
                                 int32_t sequence, const std::string &vendor,
                                 const std::string &invoice, int32_t line,
                                 const std::string &budgetNumber, const std::string &budgetSequence,
                                 double budgetSum, int kind) {
    const char *action = "";
    // Kinds 1 to 3 choose the "ENC" actions and 11 to 13 the "INV" ones, with the last digit
    // giving the suffix: 2 is "ENC-R" and 12 is "INV-R". Another kind, such as 4, is not refused
    // but goes out with an empty action.
    switch (kind) {
    case 1:
        action = "ENC-D";
        break;
    case 2:
        action = "ENC-R";
        break;
    case 3:
        action = "ENC-A";
        break;
    case 11:
        action = "INV-D";
        break;
    case 12:
        action = "INV-R";
        break;
    case 13:
        action = "INV-A";
        break;
    default:
        break;
    }
    record_.Reset();
    FillHeader(record_, action, library);
    C0528Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = sequence;
    SetRequestField(m.vendor_code, 20, vendor);
    SetRequestField(m.invoice_number, 30, invoice);
    m.line_number = line;
    SetRequestField(m.budget_number, 50, budgetNumber);
    SetRequestField(m.budget_sequence, 15, budgetSequence);
    m.budget_sum = budgetSum;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0514 ----

RequestResult RequestC0514::Send(RequestResult &out, const std::string &library, int32_t docNumber,
                                 int32_t sequence, int32_t start) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0514Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = sequence;
    m.start = start;
    // The codec gives the title lines and the arrival list as two areas; each is split within
    // its own area, whatever the counts announce.
    if (Exchange(record_, library, false) == 0) {
        TakeEntries(m.bibdata, m.no_lines_bib, kLines, title_);
        TakeEntries(m.arrival_list, m.no_lines, kLines, arrivals_);
    }
    return ResultOf(out, record_);
}

// ---- C0523 ----

RequestResult RequestC0523::Send(RequestResult &out, const std::string &library, int32_t docNumber,
                                 int32_t orderSequence, int32_t arrivalSequence,
                                 const RequestPrintChoice &print) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0523Message &m = record_.Msg();
    m.print_id = print.print_id;
    // The printer field carries the text that PrintBlock makes from the whole choice, while the
    // print id travels in its own field.
    SetRequestField(m.printer_name, 100, PrintBlock(print));
    m.doc_number = docNumber;
    m.ord_sequence = orderSequence;
    m.arr_sequence = arrivalSequence;
    // After a failure fileName_ still names the file of an earlier print, so check the result
    // before opening it.
    if (Exchange(record_, library, false) == 0) fileName_ = m.file_name;
    return ResultOf(out, record_);
}
