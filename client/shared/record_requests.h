// The item and subscription records of the shared screens and the tree information of records:
// the item record (C0138: read, made, replaced, numbered, deleted after a check of its
// dependents, bound from other items, one loan-history entry removed, an order's data), the
// subscription record (C0131), the information texts of an item with its loan (C0152), of a
// subscription (C0153) and of any record (C0169), and the printout of a subscription's
// information (C0135), whose reply names the print file Server wrote.
//
// Client record sizes (header 2255):
//   C0138  6447  seven flags, doc_number 9, item_sequence 6, history_sequence 6, the 55 item
//                fields (with the rows without reference 1792 in all), 400 item-sequence
//                slots of 6 (always on the wire)
//   C0131  3003  doc_number 9, copy_sequence 5, sequence 3, the 30 subscription fields (748)
//   C0152 52276  doc_number 9, item_sequence 6, history_sequence 6; reply infodsp (50000)
//   C0153 52272  doc_number 9, copy_sequence 5, sequence 3; reply infodsp (50000)
//   C0169 52267  doc_number 9, format_type 3; reply infodsp (50000)
//   C0135  2474  print_id 2, ten printer names of 10, doc_number 9, copy_sequence 5,
//                sequence 3; reply the print file's name 100
#pragma once

#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/shared/item_requests.h"
#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/codecs/gen/subsinfo.h"

constexpr int32_t kRecordSizeC0138 = 6447;
constexpr int32_t kRecordSizeC0131 = 3003;
constexpr int32_t kRecordSizeC0152 = 52276;
constexpr int32_t kRecordSizeC0153 = 52272;
constexpr int32_t kRecordSizeC0169 = 52267;
constexpr int32_t kRecordSizeC0135 = 2474;

/// The item record. Blank empties the item fields too (Reset keeps the table's values). The
/// flags: extra_1 the delete confirmation, extra_2 to extra_7 loans, holds, photos, claims,
/// short-term loans and full slot; extra_10 the history sequence.
struct RequestC0138Record : RequestRecord<C0138Message> {
    RequestC0138Record() : RequestRecord(CDC_DescC0138, "C0138", kRecordSizeC0138) {}
    ~RequestC0138Record() override; // the sequence list is the hook's, not a row's
    void Blank();
};
/// The subscription record (extra_2 the copy sequence, extra_3 the sequence).
struct RequestC0131Record : RequestRecord<C0131Message> {
    RequestC0131Record() : RequestRecord(CDC_DescC0131, "C0131", kRecordSizeC0131) {}
    void Blank() {
        Msg() = {};
        Reset();
    }
};
struct RequestC0152Record : RequestRecord<C0152Message> {
    RequestC0152Record() : RequestRecord(CDC_DescC0152, "C0152", kRecordSizeC0152) {}
};
struct RequestC0153Record : RequestRecord<C0153Message> {
    RequestC0153Record() : RequestRecord(CDC_DescC0153, "C0153", kRecordSizeC0153) {}
};
struct RequestC0169Record : RequestRecord<C0169Message> {
    RequestC0169Record() : RequestRecord(CDC_DescC0169, "C0169", kRecordSizeC0169) {}
};
struct RequestC0135Record : RequestRecord<C0135Message> {
    RequestC0135Record() : RequestRecord(CDC_DescC0135, "C0135", kRecordSizeC0135) {}
};

/// The item record. Get, CheckDelete, Delete and DeleteHistory blank the record first; the
/// others send the record as the caller left it (after a Get, or field by field).
class RequestC0138 : public RequestBase, public RequestSingleton<RequestC0138> {
public:
    static constexpr int32_t kSequences = 400;
    enum Kind { kGet = 1, kNew = 2, kReplace = 3, kDelete = 4, kBind = 5, kCorrect = 7, kBindInfo = 10 };

    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    /// Server stores today's date in "A02$a"; the reply carries the new item sequence.
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber);
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t itemSequence);
    /// The fields with the library's generated numbers; nothing is stored.
    RequestResult Correct(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t itemSequence);
    /// Deletes the item when it has no dependent; otherwise deletes nothing and answers them
    /// in the flags (has_dependents and the six).
    RequestResult CheckDelete(RequestResult &out, const std::string &library, int32_t docNumber,
                              int32_t itemSequence);
    /// Deletes the item despite the warnings (its holds go with it).
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t itemSequence);
    /// Stores the record as a new item and deletes the listed items with their loans, loan
    /// history and holds. More than 400 sequences are refused before sending.
    RequestResult Bind(RequestResult &out, const std::string &library, int32_t docNumber,
                       const int32_t *itemSequences, int32_t count);
    RequestResult BindInfo(RequestResult &out, const std::string &library, int32_t docNumber,
                           const int32_t *itemSequences, int32_t count);
    /// Removes the one loan-history entry of the item (history sequence: its record number).
    RequestResult DeleteHistory(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence,
                                int32_t historySequence);
    /// The order's sublibrary ("SUB"), field "130" ("A86") and status code ("A97").
    RequestResult GetOrderInfo(RequestResult &out, const std::string &library, int32_t docNumber,
                               const std::string &orderNumber);
    /// The shared body of Get to BindInfo; the result carries the reply's message text.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int kind, const int32_t *itemSequences = nullptr,
                       int32_t count = 0);

    C0138Message &Item() { return record_.Msg(); }
    RequestC0138Record &Record() { return record_; }

    bool has_dependents = false;
    bool has_loans = false, has_holds = false, has_photos = false, has_claims = false,
         has_short_term = false, has_full_slot = false;
    /// The delete confirmation of the last DELETE sent ("N" or "Y").
    char delete_confirm[2] = {};

private:
    RequestC0138Record record_;
};

/// The subscription record. Get and GetDup blank it first; the others send it as the caller
/// left it.
class RequestC0131 : public RequestBase, public RequestSingleton<RequestC0131> {
public:
    enum Kind { kGet = 1, kNew = 2, kReplace = 3, kCreate = 4, kDelete = 5, kCorrect = 6, kGetDup = 7 };

    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t copySequence, int32_t sequence);
    RequestResult GetDup(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t copySequence, int32_t sequence);
    /// A new subscription; the reply carries its copy sequence.
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber);
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t copySequence, int32_t sequence);
    /// A follow-up subscription: the named one ends the day before the new one's "104".
    RequestResult Create(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t copySequence);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t copySequence, int32_t sequence);
    /// "113" and "115" with generated numbers; nothing is stored.
    RequestResult Correct(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t copySequence, int32_t sequence);
    /// The fields an order supplies (the rest as the caller left them).
    RequestResult GetFromOrder(RequestResult &out, const std::string &library,
                               int32_t docNumber, const std::string &orderNumber);
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence, int kind);

    C0131Message &Subscription() { return record_.Msg(); }
    RequestC0131Record &Record() { return record_; }

private:
    RequestC0131Record record_;
};

/// The information text of an item with its loan and latest loan history.
class RequestC0152 : public RequestBase, public RequestSingleton<RequestC0152> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    RequestResult History(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t itemSequence, int32_t historySequence);
    RequestC0152Record &Record() { return record_; }

    /// The last successful reply's text (at most 50,000 characters).
    std::string info;

private:
    RequestResult Call(RequestResult &out, const char *action, const std::string &library,
                       int32_t docNumber, int32_t itemSequence, int32_t historySequence);
    RequestC0152Record record_;
};

/// The information text of a subscription.
class RequestC0153 : public RequestBase, public RequestSingleton<RequestC0153> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence);
    RequestC0153Record &Record() { return record_; }

    std::string info;

private:
    RequestC0153Record record_;
};

/// The information text of a record ("SIMPLE" for format -1, else "BIB" or "DOC").
class RequestC0169 : public RequestBase, public RequestSingleton<RequestC0169> {
public:
    RequestResult SendBib(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t format);
    RequestResult SendDoc(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t format);
    RequestC0169Record &Record() { return record_; }

    std::string info;

private:
    RequestResult Call(RequestResult &out, const char *action, const std::string &library,
                       int32_t docNumber, int32_t format);
    RequestC0169Record record_;
};

/// The printout of a subscription's information; the reply names the print file.
class RequestC0135 : public RequestBase, public RequestSingleton<RequestC0135> {
public:
    RequestResult Print(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t copySequence, int32_t sequence, const PrintSelection &selection);
    RequestC0135Record &Record() { return record_; }
    const std::string &PrintFileName() const { return printFile_; }

private:
    RequestC0135Record record_;
    std::string printFile_;
};
