// UpdateListRequest: C0112, the list of Server's client files. The header carries the version
// library and the login the client has (the saved login, else empty user and password; Server
// does not check them for this code); the type goes in its own field. The reply is read field
// by field as the table gives it: the row count, then 100 times, 100 time texts, 100 sizes and
// 100 paths.
//
// Client record size: header 2255, pc_type 10, no_files 4, 100 x (12 + 20 + 9 + 200) = 26369.
#pragma once

#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/c01.h"

constexpr int32_t kRecordSizeC0112 = 26369;

struct RequestC0112Record : RequestRecord<C0112Message> {
    RequestC0112Record() : RequestRecord(CDC_DescC0112, "C0112", kRecordSizeC0112) {}
};

/// One client file of Server's list.
struct UpdateListRow {
    std::string serverPath; // the full path on the server
    std::string time;       // YYYYMMDDHHMM
    std::string timeText;   // the time for display
    long size = 0;          // bytes
};

class UpdateListRequest : public RequestBase, public RequestSingleton<UpdateListRequest> {
public:
    /// The list of library's server for type (empty: "version"); the rows in reply order, at
    /// most 100. The result is the call's: a transport failure its negative status, a refusal
    /// Server's error.
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &type);
    const std::vector<UpdateListRow> &Rows() const { return rows_; }
    RequestC0112Record &Record() { return record_; }

private:
    RequestC0112Record record_;
    std::vector<UpdateListRow> rows_;
};
