// The routing commands: the return of a routed issue, passed on to the next member of its
// routing list (C0318), and the removal of a user from every routing list (C0327).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0318 2496  print id 2, print file 100 (reply), printer names 10 x 10, barcode 30, record
//               number 9 (reply)
//   C0327 2267  user id 12
#pragma once

#include <string>

#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/routing.h"

constexpr int32_t kRecordSizeC0318 = 2496;
constexpr int32_t kRecordSizeC0327 = 2267;

struct RequestC0318Record : SerialRecord<C0318Message> {
    RequestC0318Record() : SerialRecord(CDC_DescC0318, "C0318", kRecordSizeC0318) {}
};
/// The user id travels as its digits, right-aligned and zero-filled in 12 (the message's number
/// holds fewer digits).
struct RequestC0327Record : SerialRecord<C0327Message> {
    RequestC0327Record() : SerialRecord(CDC_DescC0327, "C0327", kRecordSizeC0327) {}
    int Pack() override;
    std::string user_id; // digits only, at most 12
};

/// Returns a routed issue by its barcode (at most 30 characters go out) and passes it on;
/// the routing slip's print file and the record number are kept from a reply of 0.
class RequestC0318 : public RequestBase, public RequestSingleton<RequestC0318> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &barcode,
                       const RequestPrintParams &print);
    RequestC0318Record &Record() { return record_; }
    const char *PrintFile() const { return printFile_; }
    int32_t DocNumber() const { return docNumber_; }

private:
    RequestC0318Record record_;
    char printFile_[101] = {};
    int32_t docNumber_ = 0;
};

/// The local refusal of a user id that is not 1 to 12 digits: nothing is sent.
constexpr int32_t kRoutUserIdNotNumber = 1;

/// Drops every routing membership of a user (the user record's number, 1 to 12 digits); Server
/// answers 100 while the user still holds a list. The record is never reset: the previous
/// reply's header goes out again, only action, library, login and the id change. Any other id
/// is refused here with kRoutUserIdNotNumber and the text "RoutUserIdNotNumber".
class RequestC0327 : public RequestBase, public RequestSingleton<RequestC0327> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &userId);
    RequestC0327Record &Record() { return record_; }

private:
    RequestC0327Record record_;
};
