// The claims of serial issues: the claim list of one item or of every item of a subscription
// (C0310) and one claim of an item, sent to the vendor with its letter, fetched, changed or
// deleted (C0317).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0310 52302  record number 9, item sequence 6, copy 5, sequence 3, screen text 20, row
//                count 4 (2298), list 50000 (2302)
//   C0317  2903  print id 2, print file 100 (reply), printer names 10 x 10, record number 9
//                (2457), item sequence 6, claim sequence 5 (2472), letter format 2, claim date
//                8 (2479), claim text 200, vendor reply 200 (2687), reply date 8 (2887),
//                expected arrival date 8 (2895)
#pragma once

#include <string>

#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/serial.h"

constexpr int32_t kRecordSizeC0310 = 52302;
constexpr int32_t kRecordSizeC0317 = 2903;

struct RequestC0310Record : SerialRecord<C0310Message> {
    RequestC0310Record() : SerialRecord(CDC_DescC0310, "C0310", kRecordSizeC0310) {}
};
/// The dates are eight-digit numbers, 0 when empty: an empty vendor reply date goes out as
/// "00000000", which Server stores as today.
struct RequestC0317Record : SerialRecord<C0317Message> {
    RequestC0317Record() : SerialRecord(CDC_DescC0317, "C0317", kRecordSizeC0317) {}
    int Pack() override;
};

/// The claims of one item ("ITEM") or of every item of a subscription ("SUBSC"): row 0 the
/// heading, then a line per claim; at most 500 rows kept from a reply of 0 (an item without
/// claims has the heading alone). Both start from a blank record.
class RequestC0310 : public RequestBase, public RequestSingleton<RequestC0310> {
public:
    RequestResult Item(RequestResult &out, const std::string &library, const std::string &text,
                       int32_t docNumber, int32_t itemSequence);
    RequestResult Subscription(RequestResult &out, const std::string &library,
                               const std::string &text, int32_t docNumber,
                               int32_t copySequence, int32_t sequence);
    RequestResult ListForItem(RequestResult &out, const std::string &library,
                              const std::string &text, int32_t docNumber, int32_t itemSequence) {
        return Item(out, library, text, docNumber, itemSequence);
    }
    RequestResult ListForSubscription(RequestResult &out, const std::string &library,
                                      const std::string &text, int32_t docNumber,
                                      int32_t copySequence, int32_t sequence) {
        return Subscription(out, library, text, docNumber, copySequence, sequence);
    }
    RequestC0310Record &Record() { return record_; }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }

private:
    RequestResult list(RequestResult &out, const char *action, const std::string &library,
                       const std::string &text, int32_t docNumber, int32_t itemSequence,
                       int32_t copySequence, int32_t sequence);
    RequestC0310Record record_;
    SerialRows rows_;
};

/// One claim of an item. SEND claims the item with the letter format, date and text the screen
/// wrote into the record (claim sequence 0) and keeps the letter's print file from a reply of
/// 0; Server refuses an arrived item (109), one without subscription (113) or vendor (108),
/// one of ten claims (107), and a vendor without letter data (119, nothing stored). GET and
/// DELETE start from a blank record; REPLACE sends the fields the screen changed.
class RequestC0317 : public RequestBase, public RequestSingleton<RequestC0317> {
public:
    enum class Mode { Get = 1, Replace = 2, Delete = 3 };
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, const RequestPrintParams &print);
    RequestResult SendMode(RequestResult &out, Mode mode, const std::string &library,
                           int32_t docNumber, int32_t itemSequence, int32_t claimSequence);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, int32_t claimSequence) {
        return SendMode(out, Mode::Get, library, docNumber, itemSequence, claimSequence);
    }
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t itemSequence, int32_t claimSequence) {
        return SendMode(out, Mode::Replace, library, docNumber, itemSequence, claimSequence);
    }
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t itemSequence, int32_t claimSequence) {
        return SendMode(out, Mode::Delete, library, docNumber, itemSequence, claimSequence);
    }
    RequestC0317Record &Record() { return record_; }
    const char *PrintFile() const { return printFile_; }

private:
    RequestC0317Record record_;
    char printFile_[101] = {};
};
