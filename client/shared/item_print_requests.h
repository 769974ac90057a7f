// The print and item-label requests of the shared item screens: the labels of items given by
// their barcodes (C0136), the bind list of a serial record (C0108), and one item's data for
// its RFID tag (C0182). C0136 and C0108 answer the name of the print file Server wrote, which
// the caller fetches and prints with the print utility.
//
// Client record sizes (header 2255; the same layout both ways):
//   C0136 5461  print_id 2, prtfile 100, ten printer names of 10, no_barcodes 4, 100 slots of 30
//   C0108 2476  print_id 2, prtfile 100, ten printer names of 10, doc_number 9, sublibrary 5,
//               copy number 5
//   C0182 2952  doc_number 9, item_sequence 6; reply barcode 15, status 3, ISBN 80, title 200,
//               author 200, call number 80, location 80, loan permitted 1, on loan 1,
//               loan date 10, borrower 12
#pragma once

#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/holdings.h"

constexpr int32_t kRecordSizeC0136 = 5461;
constexpr int32_t kRecordSizeC0108 = 2476;
constexpr int32_t kRecordSizeC0182 = 2952;

struct RequestC0136Record : RequestRecord<C0136Message> {
    RequestC0136Record() : RequestRecord(CDC_DescC0136, "C0136", kRecordSizeC0136) {}
};
struct RequestC0108Record : RequestRecord<C0108Message> {
    RequestC0108Record() : RequestRecord(CDC_DescC0108, "C0108", kRecordSizeC0108) {}
};
struct RequestC0182Record : RequestRecord<C0182Message> {
    RequestC0182Record() : RequestRecord(CDC_DescC0182, "C0182", kRecordSizeC0182) {}
};

/// Item labels: barcodes collected, then printed by Server into a print file.
class RequestC0136 : public RequestBase, public RequestSingleton<RequestC0136> {
public:
    /// Blanks the record: no barcodes (no call).
    void Clear();
    /// Puts the barcode (up to 30) into the next slot; false when barcode_limit are held.
    bool AddBarcode(const std::string &barcode);
    /// Sends the barcodes collected since Clear with the selection; print_file_name on success.
    RequestResult Print(RequestResult &out, const std::string &library,
                        const PrintSelection &selection);
    int32_t Count() const { return record_.Msg().no_barcodes; }
    RequestC0136Record &Record() { return record_; }

    std::string print_file_name;
    int barcode_limit = 100;

private:
    RequestC0136Record record_;
};

/// The bind list of a serial record, for a sublibrary (empty: all) and a copy number (0: all).
class RequestC0108 : public RequestBase, public RequestSingleton<RequestC0108> {
public:
    RequestResult Print(RequestResult &out, const std::string &library, int32_t docNumber,
                        const std::string &subLibrary, int32_t number,
                        const PrintSelection &selection);
    RequestC0108Record &Record() { return record_; }

    std::string print_file_name;

private:
    RequestC0108Record record_;
};

/// One item's data for its RFID tag; the reply stays in the record. The borrower it answers
/// is only written to the tag: it is never logged.
class RequestC0182 : public RequestBase, public RequestSingleton<RequestC0182> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    /// kind 1 (the only one): blank record, action "GET".
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int kind);
    RequestC0182Record &Record() { return record_; }
    const C0182Message &Item() const { return record_.Msg(); }

private:
    RequestC0182Record record_;
};
