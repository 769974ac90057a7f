// The single calls of the shared item, trigger and order-invoice screens: one trigger of a
// record read, made, replaced and deleted (C0134), an order's invoice lines fetched in pieces
// (C0159) and an item found by its barcode (C0105).
//
// Client record sizes (header 2255):
//   C0134  2503  doc_number 9, sequence 3, then DTN 8, DTM 8, USR 10, DEP 10, TXT 200
//   C0159 52308  doc_number 9, order sequence 5, order number 30, start 4; reply more flag 1,
//                entry count 4 and the entries (50000)
//   C0105  2305  barcode 30; reply doc_number 9, item_sequence 6, a spare number 5
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/gen/vendor.h"

constexpr int32_t kRecordSizeC0134 = 2503;
constexpr int32_t kRecordSizeC0159 = 52308;
constexpr int32_t kRecordSizeC0105 = 2305;

/// The trigger record; its fields outlive the codec's clear, so Blank empties them with it.
struct RequestC0134Record : RequestRecord<C0134Message> {
    RequestC0134Record() : RequestRecord(CDC_DescC0134, "C0134", kRecordSizeC0134) {}
    void Blank() {
        Msg() = {};
        Reset();
    }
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
