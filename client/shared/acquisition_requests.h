// The acquisitions requests of the shared screens: a transfer between budgets (C0129), a budget
// transaction of a subscription (C0127), currencies and their rates kept (C0119) and listed
// (C0118), a vendor's claim setting (C0132), an order's claims listed (C0162) and a claim with
// its letter (C0163), an order's information text (C0504) and its information sheet (C0508).
//
// Client record sizes (header 2255):
//   C0129  2569  debit budget 50, credit budget 50, amount 14 (hundredths), text 200
//   C0127  2724  the budget transaction's fixed-field table (23 fields, 469)
//   C0119  2334  currency 3, unit 6, name 50, rate date 8, rate text 12 (rate x 1000000)
//   C0118 32267  rate date 8; reply no_lines 4 and the list (30000)
//   C0132  2280  vendor 20; reply setting code 2, setting number 3
//   C0162 52273  document number 9, order sequence 5; reply no_lines 4 and the list (50000)
//   C0163  2904  print_id 2, printfile 100, ten printer names of 10, the claim (447)
//   C0508  2471  print_id 2, a reserved text 100, document number 9, order sequence 5, prtfile 100
//   C0504 52269  document number 9, order sequence 5; reply the information text (50000)
#pragma once

#include <cstdint>
#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/shared/item_requests.h"
#include "server/codecs/gen/budget.h"
#include "server/codecs/gen/order.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/gen/vendor.h"

constexpr int32_t kRecordSizeC0129 = 2569;
constexpr int32_t kRecordSizeC0127 = 2724;
constexpr int32_t kRecordSizeC0119 = 2334;
constexpr int32_t kRecordSizeC0118 = 32267;
constexpr int32_t kRecordSizeC0132 = 2280;
constexpr int32_t kRecordSizeC0162 = 52273;
constexpr int32_t kRecordSizeC0163 = 2904;
constexpr int32_t kRecordSizeC0504 = 52269;
constexpr int32_t kRecordSizeC0508 = 2471;

struct RequestC0129Record : RequestRecord<C0129Message> {
    RequestC0129Record() : RequestRecord(CDC_DescC0129, "C0129", kRecordSizeC0129) {}
};

/// The transaction record; `value` is the 15-character field, written over the packed number
/// when it has exactly 15 characters and as fifteen zeros otherwise.
struct RequestC0127Record : RequestRecord<C0127Message> {
    RequestC0127Record() : RequestRecord(CDC_DescC0127, "C0127", kRecordSizeC0127) {}
    /// The reset of the dialog: the fixed fields, which the codec's clear keeps, are emptied too.
    void Blank() {
        Msg() = {};
        Reset();
        value.clear();
    }
    int Pack() override;
    std::string value;
};

/// The currency record; `rate_text` is the 12-character rate written over the packed rate.
struct RequestC0119Record : RequestRecord<C0119Message> {
    RequestC0119Record() : RequestRecord(CDC_DescC0119, "C0119", kRecordSizeC0119) {}
    int Pack() override;
    std::string rate_text;
};

struct RequestC0118Record : RequestRecord<C0118Message> {
    RequestC0118Record() : RequestRecord(CDC_DescC0118, "C0118", kRecordSizeC0118) {}
};
struct RequestC0132Record : RequestRecord<C0132Message> {
    RequestC0132Record() : RequestRecord(CDC_DescC0132, "C0132", kRecordSizeC0132) {}
};
struct RequestC0162Record : RequestRecord<C0162Message> {
    RequestC0162Record() : RequestRecord(CDC_DescC0162, "C0162", kRecordSizeC0162) {}
};
/// The claim record; its fields outlive the codec's clear, so Blank empties them with it.
struct RequestC0508Record : RequestRecord<C0508Message> {
    RequestC0508Record() : RequestRecord(CDC_DescC0508, "C0508", kRecordSizeC0508) {}
};
struct RequestC0504Record : RequestRecord<C0504Message> {
    RequestC0504Record() : RequestRecord(CDC_DescC0504, "C0504", kRecordSizeC0504) {}
};
struct RequestC0163Record : RequestRecord<C0163Message> {
    RequestC0163Record() : RequestRecord(CDC_DescC0163, "C0163", kRecordSizeC0163) {}
    void Blank() {
        Msg() = {};
        Reset();
    }
};

/// The rate as it travels: the rate times 1000000, "%12.0f" with blanks as zeros; a product
/// of 13 digits or more (or any other length) gives twelve zeros.
std::string CurrencyRateText(double rate);

/// A transfer: the caller resets the record and fills both budgets, the amount and the text.
class RequestC0129 : public RequestBase, public RequestSingleton<RequestC0129> {
public:
    RequestResult Send(RequestResult &out, const std::string &library);
    C0129Message &Transfer() { return record_.Msg(); }
    RequestC0129Record &Record() { return record_; }

private:
    RequestC0129Record record_;
};

/// A budget transaction: Get and Add send what the caller left in the record (no reset).
class RequestC0127 : public RequestBase, public RequestSingleton<RequestC0127> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, const std::string &budget,
                      const std::string &value);
    RequestResult Add(RequestResult &out, const std::string &library, const std::string &budget);
    C0127Message &Transaction() { return record_.Msg(); }
    RequestC0127Record &Record() { return record_; }
    int32_t first_number = 0;
    int32_t second_number = 0;

private:
    RequestResult Send(RequestResult &out, const char *action, const std::string &library,
                       const std::string &budget, const std::string &value);
    RequestC0127Record record_;
};

/// Currencies and rates; every call resets first.
class RequestC0119 : public RequestBase, public RequestSingleton<RequestC0119> {
public:
    RequestResult AddCurrency(RequestResult &out, const std::string &library,
                              const std::string &code, const std::string &name, int32_t unit);
    RequestResult ModifyCurrency(RequestResult &out, const std::string &library,
                                 const std::string &code, const std::string &name, int32_t unit);
    RequestResult DeleteCurrency(RequestResult &out, const std::string &library,
                                 const std::string &code);
    RequestResult AddRate(RequestResult &out, const std::string &library, const std::string &code,
                          int32_t date, double rate);
    RequestResult ModifyRate(RequestResult &out, const std::string &library,
                             const std::string &code, int32_t date, double rate);
    RequestResult DeleteRate(RequestResult &out, const std::string &library,
                             const std::string &code, int32_t date);
    /// kind: 1 "ADD-C", 2 "MODIFY-C", 3 "DELETE-C", 10 "ADD-R", 20 "MODIFY-R", 30 "DELETE-R";
    /// any other kind is refused before sending (kItemRequestRefused).
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &code,
                       const std::string &name, int32_t date, double rate, int32_t unit,
                       int kind);
    RequestC0119Record &Record() { return record_; }

private:
    RequestC0119Record record_;
};

/// The currency list with the rates in force on a date; at most 1000 lines.
class RequestC0118 : public RequestBase, public RequestSingleton<RequestC0118> {
public:
    static constexpr int kLines = 1000;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t date);
    RequestC0118Record &Record() { return record_; }
    char *lines[kLines] = {};
    int32_t line_count = 0;
    int32_t ratio_date = 0;

private:
    RequestC0118Record record_;
};

/// A vendor's claim setting, which a subscription takes over.
class RequestC0132 : public RequestBase, public RequestSingleton<RequestC0132> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &vendor);
    RequestC0132Record &Record() { return record_; }
    std::string setting_code;
    int32_t setting_number = 0;

private:
    RequestC0132Record record_;
};

/// The claims of an order; at most 200 lines.
class RequestC0162 : public RequestBase, public RequestSingleton<RequestC0162> {
public:
    static constexpr int kLines = 200;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t document,
                       int32_t sequence);
    RequestC0162Record &Record() { return record_; }
    char *lines[kLines] = {};
    int32_t line_count = 0;

private:
    RequestC0162Record record_;
};

/// A claim of an order. Print ("NEW") and Replace send the claim the caller filled; Get and
/// Delete blank the record first. `print_file_name` is the letter's print file, empty when none was written.
class RequestC0163 : public RequestBase, public RequestSingleton<RequestC0163> {
public:
    RequestResult Print(RequestResult &out, const std::string &library, int32_t document,
                        int32_t sequence, const PrintSelection &selection, bool print);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t document,
                      int32_t sequence, int32_t claim);
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t document,
                          int32_t sequence, int32_t claim, bool print);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t document,
                         int32_t sequence, int32_t claim);
    /// kind: 1 "GET", 2 "REPLACE", 3 "DELETE".
    RequestResult Send(RequestResult &out, const std::string &library, int32_t document,
                       int32_t sequence, int32_t claim, bool print, int kind);
    C0163Message &Claim() { return record_.Msg(); }
    RequestC0163Record &Record() { return record_; }
    std::string print_file_name;

private:
    RequestResult Exchange163(RequestResult &out, const char *action, const std::string &library,
                              int32_t document, int32_t sequence, int32_t claim, bool print);
    RequestC0163Record record_;
};

/// An order's information text ("HTML"): the order and its title, at most 50,000 characters.
class RequestC0504 : public RequestBase, public RequestSingleton<RequestC0504> {
public:
    RequestResult Html(RequestResult &out, const std::string &library, int32_t document,
                       int32_t sequence);
    RequestC0504Record &Record() { return record_; }
    /// The last successful reply's text without trailing blanks.
    std::string info;

private:
    RequestC0504Record record_;
};

/// An order's letter to its vendor ("P-VENDOR", which moves an order in "RSV" to "SV"), its
/// information sheet ("P-INFO") or its cancellation letter ("P-CANCEL", status "LC") into a
/// print file of Server's, whose name the caller fetches with `PrintUtility::FetchAndPrint`.
/// The record carries the printout's number and its ten printer names; the file name goes out
/// blank, so Server names a new file in its Temp folder.
class RequestC0508 : public RequestBase, public RequestSingleton<RequestC0508> {
public:
    /// kind 1 "P-VENDOR", 2 "P-INFO", 3 "P-CANCEL"; any other sends no action word.
    RequestResult Send(RequestResult &out, const std::string &library, int kind, int32_t document,
                       int32_t sequence, const PrintSelection &selection);
    RequestResult PrintVendor(RequestResult &out, const std::string &library, int32_t document,
                              int32_t sequence, const PrintSelection &selection) {
        return Send(out, library, 1, document, sequence, selection);
    }
    RequestResult PrintInfo(RequestResult &out, const std::string &library, int32_t document,
                            int32_t sequence, const PrintSelection &selection) {
        return Send(out, library, 2, document, sequence, selection);
    }
    RequestResult PrintCancel(RequestResult &out, const std::string &library, int32_t document,
                              int32_t sequence, const PrintSelection &selection) {
        return Send(out, library, 3, document, sequence, selection);
    }
    RequestC0508Record &Record() { return record_; }
    /// The print file the last successful reply named.
    std::string print_file_name;

private:
    RequestC0508Record record_;
};
