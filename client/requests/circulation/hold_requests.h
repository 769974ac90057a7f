// The hold request classes of the desk and the patron views: the key by which the views name
// a hold, the print selection of the hold printouts, and the deletion of holds in bulk (C0427).
//
// Client record size (header 2255, then the layout of the codec table):
//   C0427  2302  request date 8 and its comparison 3, end date 8 and its comparison 3, hold
//                date 8, sublibrary 5, item status 2, borrower status 2; reply: holds found 4,
//                holds deleted 4 (at 2294)
#pragma once

#include <string>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/hold.h"

constexpr int32_t kRecordSizeC0427 = 2302;

/// A hold as the views name it: 9 digits of title, 6 of item (0: the title), 4 of hold.
struct HoldKey {
    int32_t docNumber = 0, itemSequence = 0, sequence = 0;
    /// The three numbers of a 19-digit text, split by position; a part that is not digits
    /// reads as 0.
    static HoldKey FromText(const std::string &text);
    std::string Text() const;
};

/// The print selection the views pass to the hold printouts: its number and ten printer names.
using PrintSettings = RequestPrintParams;

struct RequestC0427Record : RequestRecord<C0427Message> {
    RequestC0427Record() : RequestRecord(CDC_DescC0427, "C0427", kRecordSizeC0427) {}
};

/// Holds deleted in bulk by the query the view set in the record (dates, statuses,
/// sublibrary). The record is blanked only when the object is made: each send carries what
/// the view left in it.
class RequestC0427 : public RequestBase, public RequestSingleton<RequestC0427> {
public:
    RequestResult Send(RequestResult &out, const std::string &library);
    int32_t Holds() const { return holds_; }
    int32_t DeletedHolds() const { return deleted_; }
    RequestC0427Record &Record() { return record_; }

private:
    RequestC0427Record record_;
    int32_t holds_ = 0, deleted_ = 0;
};
