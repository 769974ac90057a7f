#include "client/requests/circulation/hold_requests.h"

#include <algorithm>
#include <cstdio>

namespace {

// The reply's two counts.
constexpr int32_t kC0427Counts = 2294;

int32_t digitsAt(const std::string &text, size_t at, size_t width) {
    return at < text.size() ? NumberText(text.substr(at, width).c_str()) : 0;
}

} // namespace

HoldKey HoldKey::FromText(const std::string &text) {
    HoldKey key;
    key.docNumber = digitsAt(text, 0, 9);
    key.itemSequence = digitsAt(text, 9, 6);
    key.sequence = digitsAt(text, 15, 4);
    return key;
}

std::string HoldKey::Text() const {
    char text[24];
    std::snprintf(text, sizeof text, "%09d%06d%04d", std::max(docNumber, 0) % 1000000000,
                  std::max(itemSequence, 0) % 1000000, std::max(sequence, 0) % 10000);
    return text;
}

RequestResult RequestC0427::Send(RequestResult &out, const std::string &library) {
    ClearReplyErrors(record_);
    FillHeader(record_, "", library);
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0 && received >= kC0427Counts + 8) {
        const std::string counts(record_.Wire() + kC0427Counts, 8);
        holds_ = NumberText(counts.substr(0, 4).c_str());
        deleted_ = NumberText(counts.substr(4, 4).c_str());
    }
    return ResultOf(out, record_);
}
