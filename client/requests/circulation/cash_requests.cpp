/*
 * Sends the cash requests of a patron and turns the replies into balances, print files, texts and
 * list lines. Amounts are whole hundredths with a sign, while the wire has an absolute amount and
 * a credit or debit letter; the helpers at the top convert between the two. Some replies are read
 * from message fields, others from the raw wire at fixed offsets, limited by the length received.
 * Results are stored only after an exchange returned 0, so a failed call leaves the values of the
 * last success in place, except for the list of C0705, which is emptied.
 */
#include "client/requests/circulation/cash_requests.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Wire offsets (header included) of the reply fields read as the reply came.
constexpr int32_t kC0703File = 2257;
constexpr int32_t kC0706Lines = 2649, kC0706Room = 10000;
constexpr int32_t kC0710Text = 2282, kTextRoom = 50000;
// The fields lie end to end: two pairs of a type (1) and an amount (14) take 30 characters, so the
// count is at 2267 + 30 = 2297 and, being four wide, puts the lines at 2301. A change of one width
// moves all that follow.
constexpr int32_t kC0711Sums = 2267, kC0711Count = 2297, kC0711Lines = 2301;
constexpr int32_t kBlock = 50000;

// A balance of a type and an amount's digits.
CashBalance balanceOf(const std::string &type, const std::string &digits) {
    // "D" with "00000000001250" gives -1250. An empty type is read as a blank and so leaves the
    // amount positive.
    return CashBalance{SignedHundredths(HundredthsOf(digits), type.empty() ? ' ' : type[0])};
}

// The sign is dropped because the type letter alone decides it. Rounding is needed since a double
// may fall just short of the cent: 0.29 * 100 is a little under 29, and cutting it off would give
// 28.
int64_t hundredthsOfValue(double value) { return std::llround(std::fabs(value) * 100.0); }

void putSequence(int32_t &field, const std::string &transaction) {
    field = TransactionNumber(transaction);
}

} // namespace

// Only D or d negates; C, a blank or another letter leaves the amount as it is. The amount must
// come in without a sign, since -500 with 'D' would turn into 500.
int64_t SignedHundredths(int64_t hundredths, char creditDebit) {
    return creditDebit == 'D' || creditDebit == 'd' ? -hundredths : hundredths;
}

// Trailing blanks are cut, so "1250  " gives 1250. Leading blanks, a sign or a decimal point make
// the whole text 0, which a caller cannot tell from a true zero. The limit of 18 digits keeps
// std::stoll from throwing, as a 19-digit number may exceed int64_t.
int64_t HundredthsOf(const std::string &digits) {
    std::string d = digits;
    while (!d.empty() && d.back() == ' ')
        d.pop_back();
    if (d.empty() || d.size() > 18 || d.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoll(d);
}

// Takes exactly 15 digits and trims nothing: "000000000000123" gives 123, while "123" gives 0. A
// number above 2147483647 also gives 0 rather than a wrapped value, so 0 means that there is no
// usable transaction number.
int32_t TransactionNumber(const std::string &text) {
    if (text.size() != 15 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    long long n = std::stoll(text);
    return n > INT32_MAX ? 0 : static_cast<int32_t>(n);
}

// ---- C0703, C0704 ----

RequestResult RequestC0703::Send(RequestResult &out, const std::string &library,
                                 const std::string &patronId, const std::string &transaction,
                                 const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0703Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_name, m.printfile, print);
    m.id = BorrowerNumber(patronId);
    putSequence(m.sequence, transaction);
    // The file name is read from the wire by offset, so the reader needs the received length to
    // know where a short reply ends.
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0)
        printFile_ = WireText(record_.Wire(), kC0703File, 100, received);
    return ResultOf(out, record_);
}

RequestResult RequestC0704::Send(RequestResult &out, const std::string &library,
                                 const std::string &patronId, const std::string &filter,
                                 const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0704Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_name, m.printfile, print);
    m.id = BorrowerNumber(patronId);
    SetRequestField(m.cash_status, 5, filter);
    if (Exchange(record_, library, false) == 0) printFile_ = m.printfile;
    return ResultOf(out, record_);
}

// ---- C0705 ----

void RequestC0705::SetKeys(const std::string &library, const std::string &patronId,
                           const std::string &filter) {
    // These keys are kept for all later pages, so SetKeys has to come before the first Send and
    // again whenever the patron or the filter changes.
    library_ = library;
    id_ = BorrowerNumber(patronId);
    filter_ = filter;
}

RequestResult RequestC0705::Send(RequestResult &out, int32_t firstLine, int32_t count) {
    // This comes first because line_count, sent below as no_lines, is read after it.
    RequestWithParams::ClearParams(out, firstLine, count);
    // Cleared before the record is reset, so that no heading of the previous page is left after a
    // failure.
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C0705Message &m = record_.Msg();
    m.id = id_;
    SetRequestField(m.cash_status, 5, filter_);
    m.start = firstLine;
    m.no_lines = line_count;
    int32_t code = Exchange(record_, library_, false);
    // By now the wanted count has gone out in the request; from here line_count means the lines
    // delivered, and it stays 0 on a failure or when the reply has no block.
    line_count = 0;
    if (code == 0) {
        // Server's order: the list's line count stands in line_number, the transactions the
        // filter found in total_no_lines.
        second_count = m.line_number;
        entries_ = m.total_no_lines;
        balance_ = balanceOf(m.sum_type, m.sum_amount);
        second_ = balanceOf(m.sum_type_2, m.sum_amount_2);
        DataBuffer &block = m.cshdata;
        // The reply's own count is held to kLines, the capacity given for lines; the final
        // line_count is what the split returns, not this wanted number.
        int32_t wanted = std::clamp(m.no_lines, 0, static_cast<int32_t>(kLines));
        if (block.data != nullptr)
            line_count = SplitListWithFirst(block.data, static_cast<int32_t>(block.length),
                                            &first_line, wanted, lines, kLines);
    }
    return ResultOf(out, record_);
}

// ---- C0706 ----

RequestResult RequestC0706::Init(RequestResult &out, const std::string &library,
                                 const std::string &patronId, int32_t docNumber,
                                 int32_t number) {
    // This class calls ClearReplyErrors where the others call Reset, so do not take a field that
    // is not set here to be blank. New accordingly writes sequence = 0 itself.
    ClearReplyErrors(record_);
    FillHeader(record_, "INIT", library);
    C0706Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    m.doc_number = docNumber;
    m.spare_12 = number;
    int32_t received = 0;
    // The line count comes from the reply, so the split is also given the room of 10000, the
    // length received and 10000 / 4 = 2500.
    if (Exchange(record_, library, false, received) == 0)
        lines_ = SplitEntries(record_.Wire(), kC0706Lines, kC0706Room, received, m.no_lines,
                              kC0706Room / 4);
    return ResultOf(out, record_);
}

RequestResult RequestC0706::New(RequestResult &out, const std::string &library,
                                const std::string &patronId, const std::string &filter) {
    ClearReplyErrors(record_);
    FillHeader(record_, "NEW", library);
    C0706Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    SetRequestField(m.spare_code, 5, filter);
    m.sequence = 0;
    if (Exchange(record_, library, false) == 0) {
        entries_ = m.no_open;
        numberLines_ = m.no_open_2;
        // The letter alone gives the sign: 12.5 with 'D' becomes -1250, and so would -12.5 with
        // 'D'.
        balance_ = CashBalance{SignedHundredths(hundredthsOfValue(m.open_amount), m.open_type[0])};
    }
    return ResultOf(out, record_);
}

// ---- C0708 ----

RequestResult RequestC0708::Send(RequestResult &out, const std::string &word,
                                 const std::string &library, const std::string &patronId,
                                 const Payment &payment, const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, word.substr(0, 10).c_str(), library);
    C0708Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_name, m.printfile, print);
    m.id = BorrowerNumber(patronId);
    SetRequestField(m.spare_code, 5, payment.filter);
    // True for MULTI-P, MUL-SUM-P, MULTI-W and PARTIAL-W. For TOTAL-P, SUM-P and TOTAL-W the
    // transactions in payment are ignored, so a new word that works on chosen transactions must
    // start with MUL or be added here.
    const bool sequences = word.rfind("MUL", 0) == 0 || word == "PARTIAL-W";
    if (sequences) {
        // Bounded by the kTransactions slots of the message; transactions past that number are not
        // sent, and one that is not 15 digits goes out as 0.
        size_t n = std::min(payment.transactions.size(), kTransactions);
        for (size_t i = 0; i < n; ++i)
            m.transaction_numbers[i] = TransactionNumber(payment.transactions[i]);
    }
    // The absolute amount with its mark: "D" below 0, else "C".
    int64_t amount = payment.hundredths;
    // -1250 goes out as 12.50 with "D", 1250 as 12.50 with "C"; a zero amount is marked "C".
    m.pay_amount = static_cast<double>(amount < 0 ? -amount : amount) / 100.0;
    SetRequestField(m.pay_type, 1, amount < 0 ? "D" : "C");
    // Copies and payment type are clipped rather than refused: 12 copies go out as 9, and a
    // negative value as 0.
    m.no_receipts = std::clamp(payment.copies, 0, 9);
    m.payment_mode = std::clamp(payment.paymentType, 0, 99);
    SetRequestField(m.payment_note, 100, payment.remark);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        printFile_ = m.printfile;
        entries_ = m.no_open;
        numberLines_ = m.no_open_2;
        balance_ = CashBalance{SignedHundredths(hundredthsOfValue(m.open_amount), m.open_type[0])};
    }
    return ResultOf(out, record_);
}

// The payment is taken by value, so clearing the remark leaves the caller's copy alone. The four
// Pay methods all drop the remark; only the Waive methods send one.
RequestResult RequestC0708::PayMulti(RequestResult &out, const std::string &library,
                                     const std::string &patronId, Payment payment,
                                     const RequestPrintParams &print) {
    payment.remark.clear();
    return Send(out, "MULTI-P", library, patronId, payment, print);
}

RequestResult RequestC0708::PayMultiSum(RequestResult &out, const std::string &library,
                                        const std::string &patronId, Payment payment,
                                        const RequestPrintParams &print) {
    payment.remark.clear();
    return Send(out, "MUL-SUM-P", library, patronId, payment, print);
}

RequestResult RequestC0708::WaivePartial(RequestResult &out, const std::string &library,
                                         const std::string &patronId, Payment payment,
                                         const RequestPrintParams &print) {
    // Unlike the other two waivers this one keeps the amount, since only a part is waived; the
    // payment type is cleared in all three.
    payment.paymentType = 0;
    return Send(out, "PARTIAL-W", library, patronId, payment, print);
}

RequestResult RequestC0708::PayTotal(RequestResult &out, const std::string &library,
                                     const std::string &patronId, Payment payment,
                                     const RequestPrintParams &print) {
    payment.remark.clear();
    return Send(out, "TOTAL-P", library, patronId, payment, print);
}

RequestResult RequestC0708::PaySum(RequestResult &out, const std::string &library,
                                   const std::string &patronId, Payment payment,
                                   const RequestPrintParams &print) {
    payment.remark.clear();
    return Send(out, "SUM-P", library, patronId, payment, print);
}

RequestResult RequestC0708::WaiveMulti(RequestResult &out, const std::string &library,
                                       const std::string &patronId, Payment payment,
                                       const RequestPrintParams &print) {
    // With the amount at 0 the request carries 0.00 and "C", so what is waived follows from the
    // listed transactions and not from a sum.
    payment.hundredths = 0;
    payment.paymentType = 0;
    return Send(out, "MULTI-W", library, patronId, payment, print);
}

RequestResult RequestC0708::WaiveTotal(RequestResult &out, const std::string &library,
                                       const std::string &patronId, Payment payment,
                                       const RequestPrintParams &print) {
    // No transactions go out for TOTAL-W and the amount is 0, which leaves the patron and the
    // filter to say what is waived.
    payment.hundredths = 0;
    payment.paymentType = 0;
    return Send(out, "TOTAL-W", library, patronId, payment, print);
}

// ---- C0709, C0710, C0711 ----

RequestResult RequestC0709::Send(RequestResult &out, const std::string &library,
                                 int32_t filterKind, int32_t fromDate, int32_t fromHour,
                                 int32_t toDate, int32_t toHour, bool sorted,
                                 const RequestPrintParams &print) {
    record_.Reset();
    // Kind 1 sends the action ID, kind 2 sends IP, and any other value sends an empty action.
    FillHeader(record_, filterKind == 1 ? "ID" : filterKind == 2 ? "IP" : "", library);
    C0709Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_name, m.printfile, print);
    PutNumberText(m.date_from, 8, fromDate);
    PutNumberText(m.time_from, 4, fromHour);
    PutNumberText(m.date_to, 8, toDate);
    PutNumberText(m.time_to, 4, toHour);
    SetRequestField(m.sort_flag, 1, sorted ? "Y" : "N");
    if (Exchange(record_, library, false) == 0) printFile_ = m.printfile;
    return ResultOf(out, record_);
}

RequestResult RequestC0710::Send(RequestResult &out, const std::string &library,
                                 const std::string &patronId, const std::string &transaction) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0710Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    putSequence(m.sequence, transaction);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0)
        text_ = WireBlock(record_.Wire(), kC0710Text, kTextRoom, received);
    return ResultOf(out, record_);
}

RequestResult RequestC0711::Send(RequestResult &out, const std::string &library,
                                 const std::string &patronId) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().id = BorrowerNumber(patronId);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        const char *wire = record_.Wire();
        // The first pair has its type at 2267 and its digits from 2268 to 2281, the second its
        // type at 2282 and its digits from 2283 to 2296. Type and digits must be read from the
        // same pair, or the balance gets the wrong sign.
        balance_ = balanceOf(WireText(wire, kC0711Sums, 1, received),
                             WireText(wire, kC0711Sums + 1, 14, received));
        second_ = balanceOf(WireText(wire, kC0711Sums + 15, 1, received),
                            WireText(wire, kC0711Sums + 16, 14, received));
        // The count is read from the wire as well, four digits at 2297, and the split is given the
        // block size, the received length and 50000 / 4 = 12500 along with it.
        lines_ = SplitEntries(wire, kC0711Lines, kBlock, received,
                              WireNumber(wire, kC0711Count, 4, received), kBlock / 4);
    }
    return ResultOf(out, record_);
}
