/*
 * Stands in for the server by keeping two file-level queues: recordedCall appends what it is
 * handed to sent and takes its answer from the front of replies, so a test must push a reply
 * before making the request that is to receive it.
 */
#include "client/shared/tests/shared_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/requests/request_base.h"
#include "client/transport/server_connection.h"

namespace {

std::vector<std::string> sent;
std::deque<std::string> replies;

int recordedCall(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    // The request is copied first because the reply overwrites the same buffer.
    sent.emplace_back(buffer, static_cast<size_t>(length));
    if (replies.empty())
        return -5;
    std::string r = replies.front();
    replies.pop_front();
    length = static_cast<int32_t>(std::min(r.size(), static_cast<size_t>(size)));
    std::memcpy(buffer, r.data(), static_cast<size_t>(length));
    return 1;
}

} // namespace

void InstallRecordedCall() {
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    SetRequestServerCall(recordedCall);
    sent.clear();
    replies.clear();
}

void UninstallRecordedCall() {
    SetRequestServerCall(nullptr);
    SetLoginState(LoginState());
    RequestRegistry::DeleteAll();
}

std::vector<std::string> &SentRequests() { return sent; }
std::deque<std::string> &RecordedReplies() { return replies; }

std::string Pad(const std::string &s, size_t width) {
    std::string t = s.substr(0, width);
    // t is at most width long, so the subtraction cannot wrap.
    return t + std::string(width - t.size(), ' ');
}

std::string Num(long n, int width) {
    char b[32];
    // 4711 in width 9 gives 000004711; a number longer than the width is not cut.
    std::snprintf(b, sizeof b, "%0*ld", width, n);
    return b;
}

// "abc" gives 0007abc: three characters plus the four digits.
std::string Entry(const std::string &text) { return Num(static_cast<long>(text.size() + 4), 4) + text; }
