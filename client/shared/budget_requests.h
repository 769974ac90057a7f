// The budget requests of the shared screens: a budget read, created, replaced and deleted
// (C0120), its transactions page by page (C0126), and the printouts of its transactions and of
// the budget (C0128, C0130), whose replies name the print file Server wrote.
//
// Client record sizes (header 2255):
//   C0120  3076  the budget record's fixed-field table (46 fields, 821)
//   C0126 52427  budget_number 50, filter 100, line_number 6, start 6; reply no_lines 4,
//                total_no_lines 6, the caption and the lines (50000)
//   C0128  2607  print_id 2, prtfile 100, ten printer names of 10, budget_number 50, filter 100
//   C0130  2522  print_id 2, printfile 100, ten printer names of 10, key name 15, key value 50
#pragma once

#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/budget.h"

constexpr int32_t kRecordSizeC0120 = 3076;
constexpr int32_t kRecordSizeC0126 = 52427;
constexpr int32_t kRecordSizeC0128 = 2607;
constexpr int32_t kRecordSizeC0130 = 2522;

struct RequestC0120Record : RequestRecord<C0120Message> {
    RequestC0120Record() : RequestRecord(CDC_DescC0120, "C0120", kRecordSizeC0120) {}
    /// The reset of the send cycle: the fixed fields are emptied too.
    void Blank() {
        Msg() = {};
        Reset();
    }
};
struct RequestC0126Record : RequestRecord<C0126Message> {
    RequestC0126Record() : RequestRecord(CDC_DescC0126, "C0126", kRecordSizeC0126) {}
};
struct RequestC0128Record : RequestRecord<C0128Message> {
    RequestC0128Record() : RequestRecord(CDC_DescC0128, "C0128", kRecordSizeC0128) {}
};
struct RequestC0130Record : RequestRecord<C0130Message> {
    RequestC0130Record() : RequestRecord(CDC_DescC0130, "C0130", kRecordSizeC0130) {}
};

/// A budget: Get, Delete and Children blank the record first; New and Replace send the
/// record as the caller filled it (after a Get), with field "100" the budget code.
class RequestC0120 : public RequestBase, public RequestSingleton<RequestC0120> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, const std::string &budget);
    RequestResult New(RequestResult &out, const std::string &library, const std::string &budget);
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &budget);
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &budget);
    RequestResult Children(RequestResult &out, const std::string &library,
                           const std::string &budget);
    C0120Message &Budget() { return record_.Msg(); }
    RequestC0120Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *action, bool blank,
                       const std::string &library, const std::string &budget);
    RequestC0120Record record_;
};

/// A budget's transactions as a paged line source for a list box.
class RequestC0126 : public RequestWithParams, public RequestSingleton<RequestC0126> {
public:
    void SetParams(const std::string &library, const std::string &budget,
                   const std::string &filter);
    void GetFilter(std::string &out) const { out = filter_; }
    /// The page of count lines from firstLine (counted from 1).
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    const char *Caption() const { return first_line != nullptr ? first_line : ""; }
    int32_t Total() const { return second_count; }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0126Record &Record() { return record_; }

private:
    RequestC0126Record record_;
    std::string library_, budget_, filter_;
    int32_t lineNumber_ = 0;
};

/// The printout of a budget's transactions.
class RequestC0128 : public RequestBase, public RequestSingleton<RequestC0128> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &budget,
                       const std::string &filter, const PrintSelection &selection);
    const std::string &PrintFileName() const { return printFile_; }
    RequestC0128Record &Record() { return record_; }

private:
    RequestC0128Record record_;
    std::string printFile_;
};

/// The printout of a budget by a key ("BUDGET-NUMBER", "BUDGET-NUMBER-W" or "SUB-KEY").
class RequestC0130 : public RequestBase, public RequestSingleton<RequestC0130> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &keyValue,
                       const std::string &keyName, const PrintSelection &selection);
    const std::string &PrintFileName() const { return printFile_; }
    RequestC0130Record &Record() { return record_; }

private:
    RequestC0130Record record_;
    std::string printFile_;
};
