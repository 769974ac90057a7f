// UpdateListRequest (update_list_request.h).
#include "apps/updater/update_list_request.h"
#include "client/core/fields.h"

#include <cstdio>

namespace {

} // namespace

// Sends one request and keeps its reply as rows. They are cleared first, so after a failed
// exchange Rows() is empty and does not show the previous list; the result is still taken from the
// record.
RequestResult UpdateListRequest::Send(RequestResult &out, const std::string &library,
                                      const std::string &type) {
    rows_.clear();
    record_.Reset();
    FillHeader(record_, "", library);
    C0112Message &m = record_.Msg();
    std::snprintf(m.pc_type, sizeof m.pc_type, "%.10s", type.c_str());
    if (Exchange(record_, library, false) == 0) {
        // The count comes from the reply and indexes tables of 100 entries: -1 becomes 0, and 250
        // becomes 100.
        int32_t count = m.no_files < 0 ? 0 : m.no_files > 100 ? 100 : m.no_files;
        for (int32_t i = 0; i < count; ++i) {
            UpdateListRow row;
            row.serverPath = TrimmedEnd(m.file_name[i], " ");
            row.time = TrimmedEnd(m.file_time[i], " ");
            row.timeText = TrimmedEnd(m.file_time_text[i], " ");
            row.size = m.file_size[i];
            rows_.push_back(std::move(row));
        }
    }
    return ResultOf(out, record_);
}
