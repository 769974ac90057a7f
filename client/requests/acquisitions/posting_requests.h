// The request classes of the acquisitions client's order and budget facts and arrivals: the
// short texts of the order and invoice trees (C0520), the budget years of an order (C0524),
// the budget postings of an order or an invoice line listed (C0527) and added, changed or
// deleted (C0528), an order's arrivals with its title lines (C0514) and an arrival's ticket
// printed into a print file (C0523).
//
// Client wire lengths (header 2255):
//   C0514 52291  C0520  2919  C0523  2474  C0524  2669  C0527 52373  C0528  2403
// The lists are kept as copies: they stay as they were when a later call fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "server/codecs/gen/arrival.h"
#include "server/codecs/gen/order.h"
#include "server/codecs/gen/orderlog.h"

constexpr int32_t kRecordSizeC0514 = 52291;
constexpr int32_t kRecordSizeC0520 = 2919;
constexpr int32_t kRecordSizeC0523 = 2474;
constexpr int32_t kRecordSizeC0524 = 2669;
constexpr int32_t kRecordSizeC0527 = 52373;
constexpr int32_t kRecordSizeC0528 = 2403;

struct RequestC0514Record : RequestRecord<C0514Message> {
    RequestC0514Record() : RequestRecord(CDC_DescC0514, "C0514", kRecordSizeC0514) {}
};
struct RequestC0520Record : RequestRecord<C0520Message> {
    RequestC0520Record() : RequestRecord(CDC_DescC0520, "C0520", kRecordSizeC0520) {}
};
struct RequestC0523Record : RequestRecord<C0523Message> {
    RequestC0523Record() : RequestRecord(CDC_DescC0523, "C0523", kRecordSizeC0523) {}
};
struct RequestC0524Record : RequestRecord<C0524Message> {
    RequestC0524Record() : RequestRecord(CDC_DescC0524, "C0524", kRecordSizeC0524) {}
};
struct RequestC0527Record : RequestRecord<C0527Message> {
    RequestC0527Record() : RequestRecord(CDC_DescC0527, "C0527", kRecordSizeC0527) {}
};
/// A budget posting to add, change or delete; its posting number is a fixed code of 15.
struct RequestC0528Record : RequestRecord<C0528Message> {
    RequestC0528Record() : RequestRecord(CDC_DescC0528, "C0528", kRecordSizeC0528) {}
    int Pack() override;
};

/// The texts the order tree and the invoice tree show beside an order or an invoice.
class RequestC0520 : public RequestBase, public RequestSingleton<RequestC0520> {
public:
    /// "ORDER"; sequence -1 sends "ORDER-DOC" with sequence 0 (the title's order count only).
    RequestResult Order(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t sequence);
    RequestResult Invoice(RequestResult &out, const std::string &library, const std::string &vendor,
                          const std::string &invoice);
    /// Text n (1 to 12) of the record, as the last reply left it.
    const char *NodeText(int n) const { return record_.Msg().info_texts[n - 1]; }
    RequestC0520Record &Record() { return record_; }

private:
    RequestC0520Record record_;
};

/// The budget years an order's budgets cover, largest first.
class RequestC0524 : public RequestBase, public RequestSingleton<RequestC0524> {
public:
    static constexpr int32_t kYears = 100;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t sequence);
    int32_t YearCount() const { return count_; }
    int32_t Year(int32_t i) const { return years_[i]; }
    RequestC0524Record &Record() { return record_; }

private:
    RequestC0524Record record_;
    int32_t years_[kYears] = {};
    int32_t count_ = 0;
};

/// The budget postings of an order's encumbrance ("ENC") or of an invoice line ("INV"), with
/// the amounts they are shown against. Line 0 of the list is its heading.
class RequestC0527 : public RequestBase, public RequestSingleton<RequestC0527> {
public:
    static constexpr int32_t kLines = 9999;
    /// kind 1 "ENC", 2 "INV"; any other sends no action word.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t sequence, const std::string &vendor, const std::string &invoice,
                       int32_t line, int kind);
    RequestResult Encumbrance(RequestResult &out, const std::string &library, int32_t docNumber,
                              int32_t sequence) {
        return Send(out, library, docNumber, sequence, "", "", 0, 1);
    }
    RequestResult Invoice(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t sequence, const std::string &vendor, const std::string &invoice,
                          int32_t line) {
        return Send(out, library, docNumber, sequence, vendor, invoice, line, 2);
    }
    /// The order budget view's names of Encumbrance and Invoice.
    RequestResult ListEncumbrances(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t sequence) {
        return Encumbrance(out, library, docNumber, sequence);
    }
    RequestResult ListInvoicePostings(RequestResult &out, const std::string &library,
                                      int32_t docNumber, int32_t sequence,
                                      const std::string &vendor, const std::string &invoice,
                                      int32_t line) {
        return Invoice(out, library, docNumber, sequence, vendor, invoice, line);
    }

    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)].c_str(); }
    double CoveredPrice() const { return covered_; }
    double Price() const { return price_; }
    double LocalPrice() const { return local_; }
    const std::string &Currency() const { return currency_; }
    RequestC0527Record &Record() { return record_; }

private:
    RequestC0527Record record_;
    std::vector<std::string> lines_;
    double covered_ = 0, price_ = 0, local_ = 0;
    std::string currency_;
};

/// A budget posting of an order (kinds 1 "ENC-D", 2 "ENC-R", 3 "ENC-A") or of an invoice line
/// (11 "INV-D", 12 "INV-R", 13 "INV-A") deleted, changed or added. Keeps nothing.
class RequestC0528 : public RequestBase, public RequestSingleton<RequestC0528> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t sequence, const std::string &vendor, const std::string &invoice,
                       int32_t line, const std::string &budgetNumber,
                       const std::string &budgetSequence, double budgetSum, int kind);
    RequestResult EncDelete(RequestResult &out, const std::string &library, int32_t docNumber,
                            int32_t sequence, const std::string &budget,
                            const std::string &posting) {
        return Send(out, library, docNumber, sequence, "", "", 0, budget, posting, 0, 1);
    }
    RequestResult EncReplace(RequestResult &out, const std::string &library, int32_t docNumber,
                             int32_t sequence, const std::string &budget,
                             const std::string &posting, double sum) {
        return Send(out, library, docNumber, sequence, "", "", 0, budget, posting, sum, 2);
    }
    RequestResult EncAdd(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t sequence, const std::string &budget, double sum) {
        return Send(out, library, docNumber, sequence, "", "", 0, budget, "", sum, 3);
    }
    RequestResult InvDelete(RequestResult &out, const std::string &library, int32_t docNumber,
                            int32_t sequence, const std::string &vendor, const std::string &invoice,
                            int32_t line, const std::string &budget, const std::string &posting) {
        return Send(out, library, docNumber, sequence, vendor, invoice, line, budget, posting, 0,
                    11);
    }
    RequestResult InvReplace(RequestResult &out, const std::string &library, int32_t docNumber,
                             int32_t sequence, const std::string &vendor,
                             const std::string &invoice, int32_t line, const std::string &budget,
                             const std::string &posting, double sum) {
        return Send(out, library, docNumber, sequence, vendor, invoice, line, budget, posting, sum,
                    12);
    }
    RequestResult InvAdd(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t sequence, const std::string &vendor, const std::string &invoice,
                         int32_t line, const std::string &budget, double sum) {
        return Send(out, library, docNumber, sequence, vendor, invoice, line, budget, "", sum, 13);
    }
    RequestC0528Record &Record() { return record_; }

private:
    RequestC0528Record record_;
};

/// The arrivals of an order with the display lines of its title and the units ordered and
/// arrived.
class RequestC0514 : public RequestBase, public RequestSingleton<RequestC0514> {
public:
    static constexpr int32_t kLines = 9999;
    /// start: the first arrival line wanted (0 counts as 1).
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t sequence, int32_t start);
    /// The arrival view's name of Send.
    RequestResult List(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t sequence, int32_t start) {
        return Send(out, library, docNumber, sequence, start);
    }
    int32_t TitleLineCount() const { return static_cast<int32_t>(title_.size()); }
    const char *TitleLine(int32_t i) const { return title_[static_cast<size_t>(i)].c_str(); }
    /// The arrival list, its heading first.
    int32_t ArrivalLineCount() const { return static_cast<int32_t>(arrivals_.size()); }
    const char *ArrivalLine(int32_t i) const { return arrivals_[static_cast<size_t>(i)].c_str(); }
    RequestC0514Record &Record() { return record_; }

private:
    RequestC0514Record record_;
    std::vector<std::string> title_, arrivals_;
};

/// An arrival's ticket printed by Server into a print file of its Temp directory; the view
/// fetches and prints the file named.
class RequestC0523 : public RequestBase, public RequestSingleton<RequestC0523> {
public:
    /// print: the printout's number and its ten printer names (each cut to 10).
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t orderSequence, int32_t arrivalSequence,
                       const RequestPrintChoice &print);
    /// The arrival view's name of Send.
    RequestResult PrintSlip(RequestResult &out, const std::string &library, int32_t docNumber,
                            int32_t orderSequence, int32_t arrivalSequence,
                            const RequestPrintChoice &print) {
        return Send(out, library, docNumber, orderSequence, arrivalSequence, print);
    }
    /// The print file of the last success.
    const std::string &FileName() const { return fileName_; }
    RequestC0523Record &Record() { return record_; }

private:
    RequestC0523Record record_;
    std::string fileName_;
};
