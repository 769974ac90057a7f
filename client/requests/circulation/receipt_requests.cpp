/*
 * Turns desk calls into print and billing requests: a call fills the object's record with header,
 * print selection and item numbers, sends it through Exchange, and reports through ResultOf. The
 * two receipt classes collect entries over several Add calls, so their order is Clear, Add, Send.
 * The ticket class resets its record on each request. The lost-bill class carries a sum from one
 * request to the next in sum_. Print file names are kept in printFile_ and change only when
 * Exchange returns 0, so after a failed call the earlier name is still there.
 */
#include "client/requests/circulation/receipt_requests.h"

// ---- C0443 ----

void RequestC0443::Clear() {
    // Count and record go back together: count_ is both the next free row and the number sent to
    // Server, so rows and count must start over at the same time.
    count_ = 0;
    record_.Reset();
}

// Writes row count_ of the parallel arrays, then returns the raised count. The first entry goes to
// row 0 and returns 1, the last to row 199 and returns 200; the check in front keeps row 200 from
// being written.
int32_t RequestC0443::Add(const std::string &borrowerId, int32_t docNumber,
                          int32_t itemSequence) {
    if (count_ >= kEntries) return 1;
    C0443Message &m = record_.Msg();
    m.doc_number[count_] = docNumber;
    m.item_sequence[count_] = itemSequence;
    m.ben_idn[count_] = BorrowerNumber(borrowerId);
    return ++count_;
}

RequestResult RequestC0443::Send(RequestResult &out, const std::string &library,
                                 const RequestPrintParams &print) {
    // Only the reply errors are cleared here. A full Reset would wipe the rows that Add has
    // collected.
    ClearReplyErrors(record_);
    FillHeader(record_, "", library);
    C0443Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    // The count is set at sending time; with no entries it goes out as 0. Send leaves count_
    // alone, so a new receipt needs Clear first.
    m.no_loans = count_;
    if (Exchange(record_, library, false) == 0) printFile_ = m.prtfile;
    return ResultOf(out, record_);
}

// ---- C0444 ----

void RequestC0444::Clear() {
    count_ = 0;
    record_.Reset();
}

// Takes the return date and hour before the due ones, the reverse of the field order below; all
// four are plain int32_t, so the compiler won't notice a swap. text lands in proxy_id.
int32_t RequestC0444::Add(const std::string &borrowerId, const std::string &text,
                          int32_t docNumber, int32_t itemSequence, int32_t returnDate,
                          int32_t returnHour, int32_t dueDate, int32_t dueHour) {
    if (count_ >= kEntries) return 1;
    C0444Message &m = record_.Msg();
    m.doc_number[count_] = docNumber;
    m.item_sequence[count_] = itemSequence;
    m.ben_idn[count_] = BorrowerNumber(borrowerId);
    // Dates and hours are text fields here, 8 and 4 characters wide: 20240615 and 1200 fill theirs
    // exactly.
    PutNumberText(m.due_date[count_], 8, dueDate);
    PutNumberText(m.due_hour[count_], 4, dueHour);
    PutNumberText(m.returned_date[count_], 8, returnDate);
    PutNumberText(m.returned_hour[count_], 4, returnHour);
    SetRequestField(m.proxy_id[count_], 12, text);
    return ++count_;
}

RequestResult RequestC0444::Send(RequestResult &out, const std::string &library,
                                 const RequestPrintParams &print) {
    ClearReplyErrors(record_);
    FillHeader(record_, "", library);
    C0444Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    m.no_returns = count_;
    if (Exchange(record_, library, false) == 0) printFile_ = m.prtfile;
    return ResultOf(out, record_);
}

// ---- C0449 ----

RequestResult RequestC0449::Send(RequestResult &out, const std::string &library) {
    if (Exchange(record_, library, false) == 0) printFile_ = record_.Msg().prtfile;
    return ResultOf(out, record_);
}

RequestResult RequestC0449::Transfer(RequestResult &out, const std::string &library,
                                     int32_t docNumber, int32_t itemSequence,
                                     const std::string &sublibrary,
                                     const RequestPrintParams &print) {
    // The reset must come first, since header, print fields and item numbers are written into the
    // same record afterwards.
    record_.Reset();
    FillHeader(record_, "TRANS", library);
    C0449Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    SetRequestField(m.transfer_sublib, 5, sublibrary);
    return Send(out, library);
}

RequestResult RequestC0449::Print(RequestResult &out, const std::string &library,
                                  int32_t docNumber, int32_t itemSequence,
                                  const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "PRINT", library);
    C0449Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    return Send(out, library);
}

// ---- C0450 ----

RequestResult RequestC0450::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    C0450Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    // Zeroed before the call, so a failed GET leaves 0 and not the cost of the item asked for
    // before.
    sum_ = 0;
    if (Exchange(record_, library, false) == 0) sum_ = m.replacement_sum;
    return ResultOf(out, record_);
}

RequestResult RequestC0450::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence,
                                const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "PUT", library);
    C0450Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    // The sum comes from sum_ because the record was just reset. It is whatever GET,
    // SetReplacementSum or the other Put left there last, for whichever item that was.
    m.replacement_sum = sum_;
    if (Exchange(record_, library, false) == 0) printFile_ = m.prtfile;
    return ResultOf(out, record_);
}

RequestResult RequestC0450::Put(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence, double sum,
                                const RequestPrintParams &print) {
    // Stored before the call, so the new sum stays kept even when the PUT fails.
    sum_ = sum;
    return Put(out, library, docNumber, itemSequence, print);
}
