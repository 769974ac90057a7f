// A paged line source over the real Server for tests and benchmarks: the rows of a found set,
// each run of rows asked for with C1005 "SET" pages through the server's test client, taken
// round the set when the list is longer than it. The client request class of C1005 is not
// there yet; this source speaks the wire itself.
#pragma once

#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/requests/wire/wire.h"

/// The largest set of the queries (C1011), 0 when none finds anything; its size in *size.
long FindLargestSet(WireClient &client, const WireLogin &login, const std::vector<std::string> &queries,
                    long *size);

class ServerPages : public RequestWithParams {
public:
    /// total: the rows the list holds (second_count); the set's rows repeat round it.
    ServerPages(WireClient &client, WireLogin login, long set, long size, int total);
    RequestResult FetchRows(RequestResult &out, int32_t first, int32_t count) override;
    int requests = 0;

private:
    bool Page(long start, long count, std::vector<std::string> *out);
    WireClient &client_;
    WireLogin login_;
    long set_, size_;
    std::vector<std::string> texts_ = std::vector<std::string>(kLines);
};
