/*
 * Sends three kinds of tree request and keeps their replies for the caller. A Send resets the
 * class's own record, fills the header, sets the key fields, exchanges the record with Server and
 * returns what ResultOf makes of it. Tree lines are then read straight from the record, so they
 * last only until the next Send, while the information text is copied out.
 */
#include "client/requests/tree_requests.h"

#include <algorithm>
#include <cstdio>

RequestResult RequestC1507::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().src_doc_number = recordNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

int32_t RequestC1507::LineCount() const {
    if (result_.error_code != 0) return 0;
    // The count from the reply is held to 0 to 800, because Line indexes the array unchecked: 900
    // gives 800 and -1 gives 0.
    return std::clamp(record_.Msg().reply_no_lines, 0, kLines);
}

RequestResult RequestC1501::Send(RequestResult &out, const std::string &library,
                                 const std::string &nodeType, const std::string &nodeKey) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1501Message &m = record_.Msg();
    SetRequestField(m.node_key, 100, nodeKey);
    SetRequestField(m.node_type, 10, nodeType);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

int32_t RequestC1501::LineCount() const {
    if (result_.error_code != 0) return 0;
    return std::clamp(record_.Msg().reply_no_lines, 0, kLines);
}

RequestResult RequestC1502::Send(RequestResult &out, const std::string &library,
                                 const std::string &nodeType, const std::string &nodeKey) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1502Message &m = record_.Msg();
    SetRequestField(m.node_key, 100, nodeKey);
    SetRequestField(m.node_type, 10, nodeType);
    if (Exchange(record_, library, false) == 0) {
        // The reply reaches as far as Server wrote; the rest of the field still holds the
        // request's blanks.
        std::string text = m.infodsp.data != nullptr ? std::string(m.infodsp.data, m.infodsp.length)
                                                     : std::string();
        size_t end = text.find_last_not_of(' ');
        // Trailing blanks go: "AB   " has its last non-blank at 1 and is cut to 2 characters. All
        // blanks give npos and an empty text.
        text.resize(end == std::string::npos ? 0 : std::min(end + 1, kText));
        // Reached only when Exchange returned 0, so a failed call keeps the earlier text.
        text_.swap(text);
    }
    return ResultOf(out, record_);
}
