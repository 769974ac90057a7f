#include "client/requests/tests/request_support.h"

#include <algorithm>
#include <cstring>

#include "client/requests/request_base.h"

std::string Pad(const std::string &text, size_t width) {
    std::string r = text.substr(0, width);
    r.resize(width, ' ');
    return r;
}

std::string Digits(long value, size_t width) {
    std::string r = std::to_string(value);
    return std::string(width > r.size() ? width - r.size() : 0, '0') + r;
}

std::string HeaderBytes::Bytes(bool shortForm) const {
    std::string h = Pad(service, 10) + Pad(action, 10) + Pad(library, 5) + Pad(language, 3) +
                    Pad(user, 10) + Pad(password, 10) + Digits(code, 2) + Digits(control, 4) +
                    Pad(alpha, 1) + Pad(text, 200);
    return shortForm ? h : h + Pad(message, 2000);
}

std::string Entry(const std::string &text) { return Digits(static_cast<long>(text.size()) + 4, 4) + text; }
std::string Part(const std::string &text) { return Digits(static_cast<long>(text.size()), 4) + text; }

namespace {

std::deque<std::string> replies;
std::vector<std::string> sent;

int recordedCall(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    sent.emplace_back(buffer, static_cast<size_t>(length));
    if (replies.empty()) return -5;
    std::string reply = replies.front();
    replies.pop_front();
    length = std::min<int32_t>(static_cast<int32_t>(reply.size()), size);
    std::memcpy(buffer, reply.data(), static_cast<size_t>(length));
    return 1;
}

} // namespace

void InstallRecordedCall() {
    replies.clear();
    sent.clear();
    SetRequestServerCall(recordedCall);
}

void UninstallRecordedCall() { SetRequestServerCall(nullptr); }
std::deque<std::string> &RecordedReplies() { return replies; }
std::vector<std::string> &SentRequests() { return sent; }
