// The client side of the file transfer (layout in server/core/srv_transfer.h).
#include "server/requests/wire/transfer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative: poll takes a negative timeout as wait forever, so a deadline already past gives
// 0.
int leftMs(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// The head is 12 bytes, its last six the body's length: "abc" becomes "no_ver000003abc".
std::string WIRE_TransferFrame(const std::string &body) {
    char head[13];
    std::snprintf(head, sizeof head, "no_ver%06d", static_cast<int>(body.size()));
    return std::string(head, 12) + body;
}

bool WIRE_SendAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ms bounds the whole read, not each wait: bytes that trickle in do not extend it. On false,
// buffer may be partly filled.
bool WIRE_RecvExact(int fd, char *buffer, size_t n, int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        int rc = poll(&p, 1, leftMs(until));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        ssize_t r = recv(fd, buffer + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// True only on an orderly end of stream. If data is waiting, one byte of it is consumed and the
// answer is false.
bool WIRE_PeerClosed(int fd, int ms) {
    char c;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

// True means a complete reply came, not that the command succeeded; the caller must look at
// out.token.
bool WIRE_Fetch(int fd, const std::string &command, const std::string &path, WireFetch &out,
                int ms) {
    out = WireFetch{};
    if (!WIRE_SendAll(fd, WIRE_TransferFrame(command + path))) return false;
    char token[10];
    if (!WIRE_RecvExact(fd, token, sizeof token, ms)) return false;
    out.token.assign(token, sizeof token);
    // Only a token with a sign is followed by data: "+000000005" means five more bytes to read.
    if (token[0] != '+' && token[0] != '-') return true;
    long size = std::strtol(out.token.substr(1).c_str(), nullptr, 10);
    out.data.resize(static_cast<size_t>(size));
    return WIRE_RecvExact(fd, out.data.data(), out.data.size(), ms);
}

bool WIRE_Store(int fd, const std::string &path, const std::string &data, std::string &token,
                long sent, int ms) {
    char head[16];
    std::snprintf(head, sizeof head, "FTZ %09ld", static_cast<long>(data.size()));
    if (!WIRE_SendAll(fd, WIRE_TransferFrame(head + path))) return false;
    char t[10];
    if (!WIRE_RecvExact(fd, t, sizeof t, ms)) return false;
    token.assign(t, sizeof t);
    if (token != "OK        ") return true;
    // The head has already announced the full size, so a smaller sent leaves the transfer short:
    // 10 bytes announced, sent 4, four go out. Negative or too large sends everything.
    size_t n = sent < 0 || static_cast<size_t>(sent) > data.size() ? data.size()
                                                                     : static_cast<size_t>(sent);
    return WIRE_SendAll(fd, data.substr(0, n));
}
