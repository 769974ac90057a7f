// The requests of the shared item, trigger and order-invoice screens: the triggers due in a
// window of days (C0137), the triggers of a record (C0133), the items of a record, a
// subscription or an order (C0122), an item's loan history, holds and list line (C0146, C0148,
// C0139) as paged line sources; one trigger of a record read, made,
// replaced and deleted (C0134), an item's circulation information (C0149), an order's invoice
// lines fetched in pieces (C0159) and an item found by its barcode (C0105).
//
// Client record sizes (header 2255):
//   C0137 52293  days back 3, days forward 3, department 10, line_number 6, start 6,
//                no_lines 4, total_no_lines 6; the caption and the lines (50000)
//   C0133 52289  doc_number 9, sequence 3, then as C0137
//   C0122 52347  doc_number 9, item_sequence 6, order_number 30, copy_sequence 5, sort_type 20,
//                line_number 6, start 6, no_lines 4, total_no_lines 6; the caption and lines
//   C0146 52307  doc_number 9, item_sequence 6, time 15 (blank), line_number 6, start 6,
//                no_lines 4, total_no_lines 6; the caption and the lines (50000); C0148 alike
//   C0139 52300  doc_number 9, item_sequence 6, history_sequence 6 (0), line_number 6, start 6,
//                no_lines 6, total_no_lines 6; the caption and the line (50000)
//   C0134  2503  doc_number 9, sequence 3, then DTN 8, DTM 8, USR 10, DEP 10, TXT 200
//   C0149 52270  doc_number 9, item_sequence 6; reply infodsp (50000)
//   C0159 52308  doc_number 9, order sequence 5, order number 30, start 4; reply more flag 1,
//                entry count 4 and the entries (50000)
//   C0105  2305  barcode 30; reply doc_number 9, item_sequence 6, a spare number 5
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/gen/vendor.h"

constexpr int32_t kRecordSizeC0137 = 52293;
constexpr int32_t kRecordSizeC0133 = 52289;
constexpr int32_t kRecordSizeC0122 = 52347;
constexpr int32_t kRecordSizeC0146 = 52307;
constexpr int32_t kRecordSizeC0148 = 52307;
constexpr int32_t kRecordSizeC0139 = 52300;
constexpr int32_t kRecordSizeC0134 = 2503;
constexpr int32_t kRecordSizeC0149 = 52270;
constexpr int32_t kRecordSizeC0159 = 52308;
constexpr int32_t kRecordSizeC0105 = 2305;

struct RequestC0137Record : RequestRecord<C0137Message> {
    RequestC0137Record() : RequestRecord(CDC_DescC0137, "C0137", kRecordSizeC0137) {}
};
struct RequestC0133Record : RequestRecord<C0133Message> {
    RequestC0133Record() : RequestRecord(CDC_DescC0133, "C0133", kRecordSizeC0133) {}
};

/// The triggers whose date lies from today minus the days back to today plus the days
/// forward, of one department when one is given. Server counts the caption in no_lines.
class RequestC0137 : public RequestWithParams, public RequestSingleton<RequestC0137> {
public:
    void SetParams(const std::string &library, int32_t daysBack, int32_t daysForward,
                   const std::string &department);
    /// The page of count lines from firstLine (counted from 1; 0 and 0: the first page).
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    const char *Caption() const { return first_line != nullptr ? first_line : ""; }
    int32_t Total() const { return second_count; }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0137Record &Record() { return record_; }

private:
    RequestC0137Record record_;
    std::string library_, department_;
    int32_t back_ = 0, forward_ = 0, lineNumber_ = 0;
};

/// The triggers of one record.
class RequestC0133 : public RequestWithParams, public RequestSingleton<RequestC0133> {
public:
    void SetParams(const std::string &library, int32_t document, int32_t sequence);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    const char *Caption() const { return first_line != nullptr ? first_line : ""; }
    int32_t Total() const { return second_count; }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0133Record &Record() { return record_; }

private:
    RequestC0133Record record_;
    std::string library_;
    int32_t document_ = 0, sequence_ = 0, lineNumber_ = 0;
};

struct RequestC0122Record : RequestRecord<C0122Message> {
    RequestC0122Record() : RequestRecord(CDC_DescC0122, "C0122", kRecordSizeC0122) {}
};

/// The items of a record (mode 0), of a subscription (1, "SUBSC") or of an order (2, "ORDER"),
/// sorted by the sort number when it is not 0. Start 0 answers the page that holds the item
/// named by document number and item sequence; `LineNumber` is its place in the whole list. A
/// page is taken on 0 and on Server's messages 91 and 92.
class RequestC0122 : public RequestWithParams, public RequestSingleton<RequestC0122> {
public:
    void SetParams(const std::string &library, const std::string &sortType, int32_t document,
                   int32_t itemSequence);
    void SetSubscriptionParams(const std::string &library, const std::string &sortType,
                               int32_t document, int32_t itemSequence, int32_t copySequence);
    void SetOrderParams(const std::string &library, const std::string &sortType,
                        int32_t document, int32_t itemSequence, const std::string &orderNumber);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    const char *Caption() const { return first_line != nullptr ? first_line : ""; }
    int32_t Total() const { return second_count; }
    int32_t LineNumber() const { return lineNumber_; }
    int Mode() const { return mode_; }
    RequestC0122Record &Record() { return record_; }

private:
    RequestC0122Record record_;
    std::string library_, sortType_, orderNumber_;
    int mode_ = 0;
    int32_t document_ = 0, itemSequence_ = 0, copySequence_ = 0, lineNumber_ = 0;
};

struct RequestC0146Record : RequestRecord<C0146Message> {
    RequestC0146Record() : RequestRecord(CDC_DescC0146, "C0146", kRecordSizeC0146) {}
};
struct RequestC0148Record : RequestRecord<C0148Message> {
    RequestC0148Record() : RequestRecord(CDC_DescC0148, "C0148", kRecordSizeC0148) {}
};
struct RequestC0139Record : RequestRecord<C0139Message> {
    RequestC0139Record() : RequestRecord(CDC_DescC0139, "C0139", kRecordSizeC0139) {}
};

/// The lists of one item (or, for the loan history with item sequence 0, of every item of the
/// record): a page is taken on 0 and on Server's messages 91 and 92, which still carry a list.
template <class Record>
class ItemListRequest : public RequestWithParams {
public:
    void SetParams(const std::string &library, int32_t document, int32_t itemSequence) {
        library_ = library.substr(0, 5);
        document_ = document;
        itemSequence_ = itemSequence;
    }
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    const char *Caption() const { return first_line != nullptr ? first_line : ""; }
    int32_t Total() const { return second_count; }
    int32_t LineNumber() const { return lineNumber_; }
    Record &Rec() { return record_; }

private:
    Record record_;
    std::string library_;
    int32_t document_ = 0, itemSequence_ = 0, lineNumber_ = 0;
};

/// An item's loan history (item sequence 0: of every item of the record).
class RequestC0146 : public ItemListRequest<RequestC0146Record>,
                     public RequestSingleton<RequestC0146> {};
/// An item's hold requests.
class RequestC0148 : public ItemListRequest<RequestC0148Record>,
                     public RequestSingleton<RequestC0148> {};
/// The list line of one item.
class RequestC0139 : public ItemListRequest<RequestC0139Record>,
                     public RequestSingleton<RequestC0139> {};

/// The trigger record; its fields outlive the codec's clear, so Blank empties them with it.
struct RequestC0134Record : RequestRecord<C0134Message> {
    RequestC0134Record() : RequestRecord(CDC_DescC0134, "C0134", kRecordSizeC0134) {}
    void Blank() {
        Msg() = {};
        Reset();
    }
};
struct RequestC0149Record : RequestRecord<C0149Message> {
    RequestC0149Record() : RequestRecord(CDC_DescC0149, "C0149", kRecordSizeC0149) {}
};
struct RequestC0159Record : RequestRecord<C0159Message> {
    RequestC0159Record() : RequestRecord(CDC_DescC0159, "C0159", kRecordSizeC0159) {}
};
struct RequestC0105Record : RequestRecord<C0105Message> {
    RequestC0105Record() : RequestRecord(CDC_DescC0105, "C0105", kRecordSizeC0105) {}
};

/// One trigger of a record. Get and Delete blank the record first; New (sequence 0) and
/// Replace send the trigger fields as the caller left them after a Get. New answers the new
/// trigger's sequence in the record.
class RequestC0134 : public RequestBase, public RequestSingleton<RequestC0134> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t document,
                      int32_t sequence);
    RequestResult New(RequestResult &out, const std::string &library, int32_t document);
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t document,
                          int32_t sequence);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t document,
                         int32_t sequence);
    /// kind: 1 GET, 2 NEW, 3 REPLACE, 4 DELETE; another kind is refused before sending
    /// (kItemRequestRefused).
    RequestResult Send(RequestResult &out, const std::string &library, int32_t document,
                       int32_t sequence, int kind);
    C0134Message &Trigger() { return record_.Msg(); }
    RequestC0134Record &Record() { return record_; }

private:
    RequestC0134Record record_;
};

/// An item's circulation information: the item, and when it is on loan its loan and its
/// loan-history record, as labelled XML parts. A failed call keeps the last text.
class RequestC0149 : public RequestBase, public RequestSingleton<RequestC0149> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t document,
                       int32_t itemSequence);
    RequestC0149Record &Record() { return record_; }
    /// The last successful reply's text without trailing blanks (at most 50,000 characters).
    std::string info;

private:
    RequestC0149Record record_;
};

/// An order's invoice lines: entry 0 is the caption, the others invoice lines. Start 1 begins
/// the list again; while `more`, the next piece is fetched from `next_start`.
class RequestC0159 : public RequestBase, public RequestSingleton<RequestC0159> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t document,
                       int32_t orderSequence, const std::string &orderNumber, int32_t start);
    RequestC0159Record &Record() { return record_; }
    std::vector<char *> entries;
    int32_t entry_count = 0;
    bool more = false;
    int32_t next_start = 1;

private:
    RequestC0159Record record_;
};

/// An item by its barcode; an unknown barcode leaves the three numbers as they were.
class RequestC0105 : public RequestBase, public RequestSingleton<RequestC0105> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &barcode);
    RequestC0105Record &Record() { return record_; }
    int32_t doc_number = 0;
    int32_t item_sequence = 0;
    int32_t spare_number = 0;

private:
    RequestC0105Record record_;
};
