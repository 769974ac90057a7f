// The subscriptions of a title or of an order as a paged list (C0303), the holdings records of
// a title with the one a subscription points to (C0341), a new holdings record linked to a
// subscription (C0330), a link to an existing one and its removal (C0331, C0333), the
// subscription form's open-all command (C0301) and the texts of the serials tree (C0337). A
// subscription is named by the title's record number, its copy sequence and a third key
// (sequence) that Server does not use.
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0303 52344  record number 9, copy 5, sequence 3, order number 30 (2272), sort key 20,
//                current line 6 (2322), first line 6, lines 4 (2334), total 6, list 50000
//                (2344)
//   C0341 52294  record number 9, copy 5, sequence 3, current line 4 (2272), library 5, record
//                number 9, row count 4 (2290), list 50000 (2294)
//   C0330  2300  record number 9, copy 5, sequence 3, library 5 (2272), record number 9,
//                storage text 5 (2286), holdings record number 9 (2291)
//   C0331  2281  record number 9, copy 5, sequence 3, holdings record number 9 (2272)
//   C0333  2272  record number 9, copy 5, sequence 3
//   C0301  2298  record number 9, copy 5, sequence 3, eight digits (2272), three counts of 6
//   C0337  3278  record number 9, item sequence 6, copy 5, sequence 3, twenty texts of 50
//                (2278)
#pragma once

#include <string>

#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/routing.h"
#include "server/codecs/gen/serial.h"

constexpr int32_t kRecordSizeC0303 = 52344;
constexpr int32_t kRecordSizeC0341 = 52294;
constexpr int32_t kRecordSizeC0330 = 2300;
constexpr int32_t kRecordSizeC0331 = 2281;
constexpr int32_t kRecordSizeC0333 = 2272;
constexpr int32_t kRecordSizeC0301 = 2298;
constexpr int32_t kRecordSizeC0337 = 3278;
/// The node texts of the serials tree.
constexpr int32_t kTreeTexts = 20;

struct RequestC0303Record : SerialRecord<C0303Message> {
    RequestC0303Record() : SerialRecord(CDC_DescC0303, "C0303", kRecordSizeC0303) {}
};
struct RequestC0341Record : SerialRecord<C0341Message> {
    RequestC0341Record() : SerialRecord(CDC_DescC0341, "C0341", kRecordSizeC0341) {}
};
struct RequestC0330Record : SerialRecord<C0330Message> {
    RequestC0330Record() : SerialRecord(CDC_DescC0330, "C0330", kRecordSizeC0330) {}
};
struct RequestC0331Record : SerialRecord<C0331Message> {
    RequestC0331Record() : SerialRecord(CDC_DescC0331, "C0331", kRecordSizeC0331) {}
};
struct RequestC0333Record : SerialRecord<C0333Message> {
    RequestC0333Record() : SerialRecord(CDC_DescC0333, "C0333", kRecordSizeC0333) {}
};
struct RequestC0301Record : SerialRecord<C0301Message> {
    RequestC0301Record() : SerialRecord(CDC_DescC0301, "C0301", kRecordSizeC0301) {}
};
struct RequestC0337Record : SerialRecord<C0337Message> {
    RequestC0337Record() : SerialRecord(CDC_DescC0337, "C0337", kRecordSizeC0337) {}
};

/// The subscriptions of a title, or with an order number those of that order, a page at a time
/// (at most 40 lines); the current line is the subscription named by the copy sequence. A sort
/// key that is a number other than 0 sorts the list.
class RequestC0303 : public SerialPagedList, public RequestSingleton<RequestC0303> {
public:
    void SetRecord(const std::string &library, const std::string &sortKey, int32_t docNumber,
                   int32_t copySequence, int32_t sequence);
    /// "ORDER": the subscriptions of the order.
    void SetOrder(const std::string &library, const std::string &sortKey, int32_t docNumber,
                  int32_t copySequence, int32_t sequence, const std::string &orderNumber);
    void SetTitleParams(const std::string &library, const std::string &sortKey,
                        int32_t docNumber, int32_t copySequence, int32_t sequence) {
        SetRecord(library, sortKey, docNumber, copySequence, sequence);
    }
    void SetOrderParams(const std::string &library, const std::string &sortKey,
                        int32_t docNumber, int32_t copySequence, int32_t sequence,
                        const std::string &orderNumber) {
        SetOrder(library, sortKey, docNumber, copySequence, sequence, orderNumber);
    }
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0303Record &Record() { return record_; }

private:
    RequestC0303Record record_;
    std::string library_, sortKey_, orderNumber_;
    int32_t docNumber_ = 0, copySequence_ = 0, sequence_ = 0, mode_ = 0;
};

/// The holdings records of a title in one reply (row 0 the heading), the current line the one
/// the subscription points to (1 for none). A reply of 0 replaces the rows and the library,
/// record number and current line; a failure keeps them.
class RequestC0341 : public RequestBase, public RequestSingleton<RequestC0341> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence);
    RequestC0341Record &Record() { return record_; }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }
    const char *Library() const { return library_; }
    int32_t DocNumber() const { return docNumber_; }
    int32_t CurrentLine() const { return currentLine_; }

private:
    RequestC0341Record record_;
    SerialRows rows_;
    char library_[6] = {};
    int32_t docNumber_ = 0, currentLine_ = 0;
};

/// A new holdings record for the title in the user's sublibrary, linked to the subscription
/// (112: the subscription points to one already, and the new record stays unlinked). A reply
/// of 0 gives the new record's number, the title, the library and the storage text.
class RequestC0330 : public RequestBase, public RequestSingleton<RequestC0330> {
public:
    /// listLibrary and listDocNumber: those of the last holdings list.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence, const std::string &listLibrary,
                       int32_t listDocNumber);
    RequestC0330Record &Record() { return record_; }
    int32_t HoldingsNumber() const { return holdingsNumber_; }
    int32_t DocNumber() const { return docNumber_; }
    const char *Library() const { return library_; }
    const char *Storage() const { return storage_; }

private:
    RequestC0330Record record_;
    int32_t holdingsNumber_ = 0, docNumber_ = 0;
    char library_[6] = {};
    char storage_[6] = {};
};

/// Links the subscription to the holdings record holdingsNumber (112 when it points to one).
class RequestC0331 : public RequestBase, public RequestSingleton<RequestC0331> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence, int32_t holdingsNumber);
    RequestC0331Record &Record() { return record_; }

private:
    RequestC0331Record record_;
};

/// Removes the subscription's link to its holdings record (111 when it has none).
class RequestC0333 : public RequestBase, public RequestSingleton<RequestC0333> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence);
    RequestC0333Record &Record() { return record_; }

private:
    RequestC0333Record record_;
};

/// The subscription form's open-all command. Server answers it without acting: the request's
/// fields come back with the three counts 0. The result carries the message text.
class RequestC0301 : public RequestBase, public RequestSingleton<RequestC0301> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence);
    RequestResult OpenAll(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t copySequence, int32_t sequence) {
        return Send(out, library, docNumber, copySequence, sequence);
    }
    RequestC0301Record &Record() { return record_; }

private:
    RequestC0301Record record_;
};

/// The texts of the serials tree's nodes for a title, a subscription and an item; they stay in
/// the record (Text). A count reads "(n)" and is blank when 0; the subscription's texts come
/// only for a copy other than 0, the item's only when the item exists.
class RequestC0337 : public RequestBase, public RequestSingleton<RequestC0337> {
public:
    /// itemSequence -1: none (0 sent); copySequence -1: none (copy and sequence 0 sent).
    RequestResult All(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, int32_t copySequence, int32_t sequence);
    RequestResult GetTreeInfo(RequestResult &out, const std::string &library,
                              int32_t docNumber, int32_t itemSequence, int32_t copySequence,
                              int32_t sequence) {
        return All(out, library, docNumber, itemSequence, copySequence, sequence);
    }
    RequestC0337Record &Record() { return record_; }
    /// Text n (1 to 20) of the record; null outside them.
    const char *Text(int32_t n) const;

private:
    RequestC0337Record record_;
};
