// The check-in of single issues (C0309), the find by an index value (C0335), the one-line
// description of a record or an item (C0339) and the vendor's name (C0345).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0309 53738  print id 2, print file 100, printer names 10 x 10, the item block 1276
//                (2457: record number 9, item sequence 6, vendor-arrival flag 1, barcode 30,
//                ...), row count 4 (3733), arrival lines 50000 (3737), log flag 1 (53737)
//   C0335  2502  search value 200, index code 20; reply record number 9, item sequence 6,
//                several-hits flag 1, set library 5, set number 6
//   C0339  2679  record number 9, item sequence 6, copy 5, sequence 3; reply expected flag 1,
//                title 100, author 100, description 200 (2479)
//   C0345  2510  vendor code 20, sublibrary 5; reply name 200 (2280), sublibrary 30
#pragma once

#include <functional>
#include <string>

#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/serial.h"

constexpr int32_t kRecordSizeC0309 = 53738;
constexpr int32_t kRecordSizeC0335 = 2502;
constexpr int32_t kRecordSizeC0339 = 2679;
constexpr int32_t kRecordSizeC0345 = 2510;

struct RequestC0309Record : SerialRecord<C0309Message> {
    RequestC0309Record() : SerialRecord(CDC_DescC0309, "C0309", kRecordSizeC0309) {}
};
struct RequestC0335Record : SerialRecord<C0335Message> {
    RequestC0335Record() : SerialRecord(CDC_DescC0335, "C0335", kRecordSizeC0335) {}
};
struct RequestC0339Record : SerialRecord<C0339Message> {
    RequestC0339Record() : SerialRecord(CDC_DescC0339, "C0339", kRecordSizeC0339) {}
};
struct RequestC0345Record : SerialRecord<C0345Message> {
    RequestC0345Record() : SerialRecord(CDC_DescC0345, "C0345", kRecordSizeC0345) {}
};

/// The check-in of one issue. GET, AUTO, LABELS and UNARRIVE start from a blank record; PUT
/// and CHECK-FLAG send it as the last call (and the screen in between) left it. The print
/// file name, and for PUT, AUTO and UNARRIVE the arrival lines, are kept from a reply of 0
/// (GET, AUTO, LABELS and UNARRIVE also of 99).
class RequestC0309 : public RequestBase, public RequestSingleton<RequestC0309> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, const RequestPrintParams &print);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, const RequestPrintParams &print, bool log = false);
    RequestResult Auto(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, const RequestPrintParams &print, bool log = false);
    RequestResult Labels(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t itemSequence, const RequestPrintParams &print);
    /// Server's vendor-arrival setting into the record's flag (VendorArrivalFlag).
    RequestResult CheckFlag(RequestResult &out, const std::string &library);
    RequestResult Unarrive(RequestResult &out, const std::string &library, int32_t docNumber,
                           int32_t itemSequence, bool log = false);

    /// The record: the screens read and change the item block between GET and PUT.
    RequestC0309Record &Record() { return record_; }
    const char *PrintFile() const { return printFile_; }
    char VendorArrivalFlag() { return record_.Msg().arrival_flag[0]; }
    int32_t RowCount() const { return rows_.Count(); }
    /// Row i (0-based) of the last kept arrival lines; null outside them.
    const char *Row(int32_t i) const { return rows_.Row(i); }

private:
    // The send cycle of one operation; which outputs a reply of the accepted codes gives.
    RequestResult Run(RequestResult &out, const std::string &library, const char *action,
                      bool reset, bool also99, bool takeRows, bool withText,
                      const std::function<void(C0309Message &)> &fields);

    RequestC0309Record record_;
    char printFile_[101] = {};
    SerialRows rows_;
};

/// The find by an index value: one hit's numbers, or the set Server keeps of several. The
/// outputs are cleared before every call.
class RequestC0335 : public RequestBase, public RequestSingleton<RequestC0335> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &indexCode, const std::string &value);
    RequestC0335Record &Record() { return record_; }
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    int32_t SetNumber() const { return setNumber_; }
    const char *SetLibrary() const { return setLibrary_; }
    /// 1 when several records were found (the set is Server's), else 0.
    int32_t SeveralHits() const { return severalHits_; }

private:
    RequestC0335Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0, setNumber_ = 0, severalHits_ = 0;
    char setLibrary_[6] = {};
};

/// The description of a record ("DOC": item sequence 0 or -1) or of one of its items
/// ("ITEM"); the caller reads bar_text from the record.
class RequestC0339 : public RequestBase, public RequestSingleton<RequestC0339> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence);
    RequestC0339Record &Record() { return record_; }

private:
    RequestC0339Record record_;
};

/// The vendor's name by its code (the code itself when Server knows no such vendor); the
/// dialog reads vendor_name from the record. The result carries the reply's message text.
class RequestC0345 : public RequestBase, public RequestSingleton<RequestC0345> {
public:
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &subLibrary, const std::string &vendorCode);
    RequestC0345Record &Record() { return record_; }

private:
    RequestC0345Record record_;
};
