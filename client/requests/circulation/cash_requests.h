// The cash request classes of the patron cash screens: the payment receipt (C0703), the cash
// list printout (C0704), a patron's transactions as a paged line source (C0705), a new
// transaction (C0706), payments and waivers (C0708), the cash report of a period (C0709),
// the tree text of a transaction (C0710) and a patron's transactions in the sublibrary
// (C0711).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0703  2484  print id 2, print file 100, printer names 10 x 10, id 12, transaction 15
//   C0704  2474  print id 2, print file 100, printer names 10 x 10, id 12, status filter 5
//   C0705 52324  id 12, status filter 5, balance type 1 and amount 14, second type 1 and
//                amount 14, list lines 6, start 6, lines 4, entries 6; reply: the heading
//                and transaction lines 50000 (at 2324)
//   C0706 12649  the transaction's table 394; reply: display lines 10000 (at 2649)
//   C0708 17619  print id 2, print file 100, printer names 100, open count 6 and 6, open
//                amount 14 and type 1, status filter 5, remark 100, payment type 2, amount 14
//                and type 1, id 12, copies 1, 1000 transaction numbers of 15
//   C0709  2482  print id 2, print file 100, printer names 100, from date 8 and hour 4, to
//                date 8 and hour 4, sort flag 1
//   C0710 52282  id 12, transaction 15; reply: text 50000 (at 2282)
//   C0711 52301  id 12; reply: balance type 1 and amount 14, second 1 and 14, lines 4, the
//                heading and transaction lines 50000 (at 2301)
// Amounts are integer hundredths on this side, debits negative (a balance answered "D" reads
// below 0), with a double accessor for the views. A transaction number is its 15-digit text;
// any other text goes out as fifteen zeros. A print file name always goes out blank: Server
// names the file and the reply carries it. Kept values are taken from a reply of 0 only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/admin.h"

constexpr int32_t kRecordSizeC0703 = 2484;
constexpr int32_t kRecordSizeC0704 = 2474;
constexpr int32_t kRecordSizeC0705 = 52324;
constexpr int32_t kRecordSizeC0706 = 12649;
constexpr int32_t kRecordSizeC0708 = 17619;
constexpr int32_t kRecordSizeC0709 = 2482;
constexpr int32_t kRecordSizeC0710 = 52282;
constexpr int32_t kRecordSizeC0711 = 52301;

#define KV_CASH_RECORD(code)                                                                       \
    struct Request##code##Record : RequestRecord<code##Message> {                                  \
        Request##code##Record()                                                                    \
            : RequestRecord(CDC_Desc##code, #code, kRecordSize##code) {}                           \
    }
KV_CASH_RECORD(C0703);
KV_CASH_RECORD(C0704);
KV_CASH_RECORD(C0705);
KV_CASH_RECORD(C0706);
KV_CASH_RECORD(C0708);
KV_CASH_RECORD(C0709);
KV_CASH_RECORD(C0710);
KV_CASH_RECORD(C0711);
#undef KV_CASH_RECORD

/// An amount in hundredths with its sign from a credit/debit mark ("D" in any case: below 0).
int64_t SignedHundredths(int64_t hundredths, char creditDebit);
/// The hundredths of an amount field's digits (0 for anything else).
int64_t HundredthsOf(const std::string &digits);
/// The record number of a transaction's 15-character text; 0 (fifteen zeros) for another.
int32_t TransactionNumber(const std::string &text);

/// A kept balance: hundredths, and the double the views show.
struct CashBalance {
    int64_t hundredths = 0;
    double Value() const { return static_cast<double>(hundredths) / 100.0; }
};

/// The receipt of one payment.
class RequestC0703 : public RequestBase, public RequestSingleton<RequestC0703> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &patronId, const std::string &transaction,
                       const RequestPrintParams &print);
    const std::string &PrintFile() const { return printFile_; }
    RequestC0703Record &Record() { return record_; }

private:
    RequestC0703Record record_;
    std::string printFile_;
};

/// The printout of a patron's cash list by status filter.
class RequestC0704 : public RequestBase, public RequestSingleton<RequestC0704> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &patronId, const std::string &filter,
                       const RequestPrintParams &print);
    const std::string &PrintFile() const { return printFile_; }
    RequestC0704Record &Record() { return record_; }

private:
    RequestC0704Record record_;
    std::string printFile_;
};

/// A patron's cash transactions as a paged line source of at most 50 lines: SetKeys stores the
/// query, Send (also the list box's ClearParams) asks for a page from the 1-based start; the
/// heading line is kept apart (first_line).
class RequestC0705 : public RequestWithParams, public RequestSingleton<RequestC0705> {
public:
    void SetKeys(const std::string &library, const std::string &patronId,
                 const std::string &filter);
    void SetQuery(const std::string &library, const std::string &patronId,
                  const std::string &filter) {
        SetKeys(library, patronId, filter);
    }
    RequestResult Send(RequestResult &out, int32_t firstLine, int32_t count);
    RequestResult Fetch(RequestResult &out, int32_t firstLine, int32_t count) {
        return Send(out, firstLine, count);
    }
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override {
        return Send(out, firstLine, count);
    }
    /// Lines of the whole list (second_count), the transactions the filter found, balances.
    int32_t TotalLines() const { return second_count; }
    int32_t Entries() const { return entries_; }
    const CashBalance &Balance() const { return balance_; }
    const CashBalance &SecondAmount() const { return second_; }
    RequestC0705Record &Record() { return record_; }

private:
    RequestC0705Record record_;
    std::string library_, filter_;
    int32_t id_ = 0, entries_ = 0;
    CashBalance balance_, second_;
};

/// A new cash transaction: INIT fills the entry screen's defaults and lines, NEW books what
/// the screen put into the record. Neither resets the record.
class RequestC0706 : public RequestBase, public RequestSingleton<RequestC0706> {
public:
    RequestResult Init(RequestResult &out, const std::string &library,
                       const std::string &patronId, int32_t docNumber, int32_t number);
    RequestResult New(RequestResult &out, const std::string &library,
                      const std::string &patronId, const std::string &filter);
    const std::vector<std::string> &Lines() const { return lines_; }
    int32_t Entries() const { return entries_; }
    int32_t NumberLines() const { return numberLines_; }
    const CashBalance &Balance() const { return balance_; }
    RequestC0706Record &Record() { return record_; }

private:
    RequestC0706Record record_;
    std::vector<std::string> lines_;
    int32_t entries_ = 0, numberLines_ = 0;
    CashBalance balance_;
};

/// Payments and waivers of a patron's open transactions, all through one Send.
class RequestC0708 : public RequestBase, public RequestSingleton<RequestC0708> {
public:
    static constexpr size_t kTransactions = 1000;
    struct Payment {
        std::string filter;
        std::vector<std::string> transactions; // sent only for "MUL..." and "PARTIAL-W"
        int64_t hundredths = 0;                // debits below 0
        int32_t copies = 0, paymentType = 0;
        std::string remark;
    };
    RequestResult PayMulti(RequestResult &out, const std::string &library,
                           const std::string &patronId, Payment payment,
                           const RequestPrintParams &print);
    RequestResult PayMultiSum(RequestResult &out, const std::string &library,
                              const std::string &patronId, Payment payment,
                              const RequestPrintParams &print);
    RequestResult WaivePartial(RequestResult &out, const std::string &library,
                               const std::string &patronId, Payment payment,
                               const RequestPrintParams &print);
    RequestResult PayTotal(RequestResult &out, const std::string &library,
                           const std::string &patronId, Payment payment,
                           const RequestPrintParams &print);
    RequestResult PaySum(RequestResult &out, const std::string &library,
                         const std::string &patronId, Payment payment,
                         const RequestPrintParams &print);
    RequestResult WaiveMulti(RequestResult &out, const std::string &library,
                             const std::string &patronId, Payment payment,
                             const RequestPrintParams &print);
    RequestResult WaiveTotal(RequestResult &out, const std::string &library,
                             const std::string &patronId, Payment payment,
                             const RequestPrintParams &print);
    /// The common send: the word, the payment as given (the operations above have cleared
    /// what theirs does not send).
    RequestResult Send(RequestResult &out, const std::string &word, const std::string &library,
                       const std::string &patronId, const Payment &payment,
                       const RequestPrintParams &print);
    const std::string &PrintFile() const { return printFile_; }
    int32_t Entries() const { return entries_; }
    int32_t NumberLines() const { return numberLines_; }
    const CashBalance &Balance() const { return balance_; }
    RequestC0708Record &Record() { return record_; }

private:
    RequestC0708Record record_;
    std::string printFile_;
    int32_t entries_ = 0, numberLines_ = 0;
    CashBalance balance_;
};

/// The cash report of a period: filter kind 1 "ID", 2 "IP", else blank; dates YYYYMMDD,
/// hours HHMM.
class RequestC0709 : public RequestBase, public RequestSingleton<RequestC0709> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t filterKind,
                       int32_t fromDate, int32_t fromHour, int32_t toDate, int32_t toHour,
                       bool sorted, const RequestPrintParams &print);
    const std::string &PrintFile() const { return printFile_; }
    RequestC0709Record &Record() { return record_; }

private:
    RequestC0709Record record_;
    std::string printFile_;
};

/// The tree text of one transaction.
class RequestC0710 : public RequestBase, public RequestSingleton<RequestC0710> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &patronId, const std::string &transaction);
    const std::string &Text() const { return text_; }
    RequestC0710Record &Record() { return record_; }

private:
    RequestC0710Record record_;
    std::string text_;
};

/// A patron's transactions in the sublibrary: the lines (the first the heading), the balance
/// and the second amount.
class RequestC0711 : public RequestBase, public RequestSingleton<RequestC0711> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &patronId);
    const std::vector<std::string> &Lines() const { return lines_; }
    const CashBalance &Balance() const { return balance_; }
    const CashBalance &SecondAmount() const { return second_; }
    RequestC0711Record &Record() { return record_; }

private:
    RequestC0711Record record_;
    std::vector<std::string> lines_;
    CashBalance balance_, second_;
};
