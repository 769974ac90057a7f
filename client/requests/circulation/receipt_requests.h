// The receipt, ticket and lost-bill request classes: loan receipts (C0443), return receipts
// with transport tickets (C0444), item and transfer tickets (C0449) and the lost-item bill
// with its replacement cost (C0450). Each keeps the name of the print file Server wrote.
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0443  7861  print_id 2, prtfile 100, printer names 10 x 10, no_loans 4, 200 entries of
//                doc_number 9, item_sequence 6, ben_idn 12
//   C0444 15061  print_id 2, prtfile 100, printer names 10 x 10, no_returns 4, 200 entries of
//                doc_number 9, item_sequence 6, ben_idn 12, due_date 8, due_hour 4,
//                returned_date 8, returned_hour 4, proxy_id 12
//   C0449  2477  print_id 2, prtfile 100, printer_names 100, doc_number 9, item_sequence 6,
//                transfer_sublib 5
//   C0450  2486  print_id 2, prtfile 100, printer_names 100, doc_number 9, item_sequence 6,
//                replacement_sum 14 (hundredths)
// The print file name goes out blank; Server names the file.
#pragma once

#include <string>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/desk.h"
#include "server/codecs/gen/loan.h"

constexpr int32_t kRecordSizeC0443 = 7861;
constexpr int32_t kRecordSizeC0444 = 15061;
constexpr int32_t kRecordSizeC0449 = 2477;
constexpr int32_t kRecordSizeC0450 = 2486;

struct RequestC0443Record : RequestRecord<C0443Message> {
    RequestC0443Record() : RequestRecord(CDC_DescC0443, "C0443", kRecordSizeC0443) {}
};
struct RequestC0444Record : RequestRecord<C0444Message> {
    RequestC0444Record() : RequestRecord(CDC_DescC0444, "C0444", kRecordSizeC0444) {}
};
struct RequestC0449Record : RequestRecord<C0449Message> {
    RequestC0449Record() : RequestRecord(CDC_DescC0449, "C0449", kRecordSizeC0449) {}
};
struct RequestC0450Record : RequestRecord<C0450Message> {
    RequestC0450Record() : RequestRecord(CDC_DescC0450, "C0450", kRecordSizeC0450) {}
};

/// The loan receipt of up to 200 loans.
class RequestC0443 : public RequestBase, public RequestSingleton<RequestC0443> {
public:
    static constexpr int32_t kEntries = 200;
    /// Count 0 and the record reset; precedes a new series of Add.
    void Clear();
    void ClearLoans() { Clear(); }
    /// borrowerId "n!", "%011ld!" or the digits. The new count, or 1 without adding when 200
    /// entries are held.
    int32_t Add(const std::string &borrowerId, int32_t docNumber, int32_t itemSequence);
    int32_t AddLoan(const std::string &borrowerId, int32_t docNumber, int32_t itemSequence) {
        return Add(borrowerId, docNumber, itemSequence);
    }
    /// The record as Clear and Add left it, with the print selection.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const RequestPrintParams &print);
    int32_t Count() const { return count_; }
    const std::string &PrintFile() const { return printFile_; }
    RequestC0443Record &Record() { return record_; }

private:
    RequestC0443Record record_;
    int32_t count_ = 0;
    std::string printFile_;
};

/// The return receipt of up to 200 returns, with their transport tickets.
class RequestC0444 : public RequestBase, public RequestSingleton<RequestC0444> {
public:
    static constexpr int32_t kEntries = 200;
    void Clear();
    void ClearLines() { Clear(); }
    /// Dates YYYYMMDD and hours HHMM as numbers; text: the 12 characters the desk's return
    /// list holds. The new count, or 1 without adding when 200 entries are held.
    int32_t Add(const std::string &borrowerId, const std::string &text, int32_t docNumber,
                int32_t itemSequence, int32_t returnDate, int32_t returnHour, int32_t dueDate,
                int32_t dueHour);
    /// In the callers' order: id, proxy_id, doc_number, item_sequence, returned date and hour,
    /// due date and hour.
    int32_t AddLine(const std::string &borrowerId, const std::string &proxyId,
                    int32_t docNumber, int32_t itemSequence, int32_t returnDate,
                    int32_t returnHour, int32_t dueDate, int32_t dueHour) {
        return Add(borrowerId, proxyId, docNumber, itemSequence, returnDate, returnHour, dueDate,
                   dueHour);
    }
    RequestResult Send(RequestResult &out, const std::string &library,
                       const RequestPrintParams &print);
    int32_t Count() const { return count_; }
    const std::string &PrintFile() const { return printFile_; }
    RequestC0444Record &Record() { return record_; }

private:
    RequestC0444Record record_;
    int32_t count_ = 0;
    std::string printFile_;
};

/// Item tickets ("PRINT") and transfer tickets ("TRANS").
class RequestC0449 : public RequestBase, public RequestSingleton<RequestC0449> {
public:
    RequestResult Transfer(RequestResult &out, const std::string &library, int32_t docNumber,
                           int32_t itemSequence, const std::string &sublibrary,
                           const RequestPrintParams &print);
    RequestResult Print(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t itemSequence, const RequestPrintParams &print);
    const std::string &PrintFile() const { return printFile_; }
    RequestC0449Record &Record() { return record_; }

private:
    /// The record as Transfer or Print filled it.
    RequestResult Send(RequestResult &out, const std::string &library);

    RequestC0449Record record_;
    std::string printFile_;
};

/// The replacement cost of a lost item ("GET") and its bill ("PUT" with the kept sum).
class RequestC0450 : public RequestBase, public RequestSingleton<RequestC0450> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, const RequestPrintParams &print);
    /// The same with the sum the desk settled on (it becomes the kept sum).
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, double sum, const RequestPrintParams &print);
    /// The kept sum: GET's answer, or what the desk set before PUT.
    double ReplacementSum() const { return sum_; }
    void SetReplacementSum(double sum) { sum_ = sum; }
    const std::string &PrintFile() const { return printFile_; }
    RequestC0450Record &Record() { return record_; }

private:
    RequestC0450Record record_;
    double sum_ = 0;
    std::string printFile_;
};
