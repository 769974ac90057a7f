// The client's socket channel (socket_channel.h): non-blocking sockets waited on in rounds of
// 100 ms, the pump called before each round.
#include "client/transport/socket_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "client/core/settings.h"

namespace {

struct Channel {
    int fd = -1;
    std::string target;
    bool firstUse = true;
    bool keep = true;
    bool debug = true;
    bool cancel = false;
    bool reused = false;
    long serial = 0;  // counts the connections made
    bool hold = false;  // a transfer's connection, kept also under CloseConnection "Y"
    int lastErrno = 0;
    std::string lastErrorText;
    SocketPump pump;
};

Channel channel;

// A name lookup that was still running when its caller gave up: its control block must live
// until the resolver is done with it.
struct Lookup {
    std::string host;
    addrinfo hints{};
    gaicb request{};
};
std::vector<Lookup *> abandoned;

void ReapAbandoned() {
    for (auto it = abandoned.begin(); it != abandoned.end();) {
        if (gai_error(&(*it)->request) == EAI_INPROGRESS) {
            ++it;
            continue;
        }
        if ((*it)->request.ar_result != nullptr) freeaddrinfo((*it)->request.ar_result);
        delete *it;
        it = abandoned.erase(it);
    }
}

void Init() {
    if (!channel.firstUse) return;
    channel.fd = -1;
    channel.target.clear();
    channel.cancel = false;
    char value[2];
    ReadCommonSetting("Main", "CloseConnection", "N", value, sizeof value, 1, false);
    channel.keep = value[0] != 'Y';
    ReadCommonSetting("Main", "SocketDebug", "Y", value, sizeof value, 1, false);
    channel.debug = value[0] != 'N';
    channel.firstUse = false;
}

void Pump() {
    if (channel.pump) channel.pump();
}

void RememberErrno(int number) {
    if (number > 0) channel.lastErrno = number;
}

// One wait round on the socket for the events: 1 ready, 0 nothing within the round, -1 failed.
int WaitRound(int fd, short events) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, kSocketRoundMs);
    if (n < 0) return errno == EINTR ? 0 : -1;
    return n > 0 ? 1 : 0;
}

// Resolves the host to its first IPv4 address, pumping while the resolver works. 0,
// kSocketUnknownHost or kSocketCancelled.
int Resolve(const std::string &host, in_addr &address) {
    // A dotted address needs no resolver.
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return 0;
    auto *lookup = new Lookup;
    lookup->host = host;
    lookup->hints.ai_family = AF_INET;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb *list[1] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete lookup;
        return kSocketUnknownHost;
    }
    for (;;) {
        int state = gai_error(&lookup->request);
        if (state != EAI_INPROGRESS) break;
        Pump();
        if (channel.cancel) {
            if (gai_cancel(&lookup->request) == EAI_CANCELED) {
                delete lookup;
            } else {
                abandoned.push_back(lookup);
            }
            return kSocketCancelled;
        }
        timespec round{0, kSocketRoundMs * 1000000L};
        gai_suspend(list, 1, &round);
    }
    int rc = gai_error(&lookup->request);
    if (rc == EAI_SYSTEM) RememberErrno(errno);
    int result = kSocketUnknownHost;
    if (rc == 0 && lookup->request.ar_result != nullptr) {
        address = reinterpret_cast<sockaddr_in *>(lookup->request.ar_result->ai_addr)->sin_addr;
        result = 0;
    }
    if (lookup->request.ar_result != nullptr) freeaddrinfo(lookup->request.ar_result);
    delete lookup;
    return result;
}

// A new connection to the address; the socket or a negative result.
int Open(const std::string &address) {
    SocketClose();
    std::string host;
    int port = 80;
    channel.lastErrno = 0;
    channel.lastErrorText.clear();
    if (!SplitSocketAddress(address, host, port)) return kSocketConnectFailed;
    ReapAbandoned();
    in_addr ip{};
    int rc = Resolve(host, ip);
    if (rc != 0) return rc;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        RememberErrno(errno);
        return kSocketNoSocket;
    }
    channel.fd = fd;
    channel.target = address;
    ++channel.serial;
    // No zero linger: a close delivers what is still queued instead of resetting. No delay:
    // a frame goes in pieces of 8,192 bytes, and holding each piece back until the one before
    // is acknowledged would cost a delayed acknowledgement per call.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr = ip;
    if (connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0) return fd;
    if (errno != EINPROGRESS) {
        RememberErrno(errno);
        SocketClose();
        return kSocketConnectFailed;
    }
    for (;;) {
        Pump();
        if (channel.cancel) {
            SocketClose();
            return kSocketCancelled;
        }
        int ready = WaitRound(fd, POLLOUT);
        if (ready < 0) {
            RememberErrno(errno);
            SocketClose();
            return kSocketConnectFailed;
        }
        if (ready == 0) continue;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error == 0) return fd;
        RememberErrno(error);
        SocketClose();
        return kSocketConnectFailed;
    }
}

int SendAll(bool pump, int fd, const char *data, int32_t length) {
    channel.cancel = false;
    int32_t sent = 0;
    while (sent < length) {
        if (pump) Pump();
        if (channel.cancel) return kSocketCancelled;
        int ready = WaitRound(fd, POLLOUT);
        if (ready < 0) {
            RememberErrno(errno);
            return kSocketSendFailed;
        }
        if (ready == 0) continue;
        int32_t piece = length - sent < kSocketPiece ? length - sent : kSocketPiece;
        ssize_t n = send(fd, data + sent, static_cast<size_t>(piece), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            RememberErrno(errno);
            return kSocketSendFailed;
        }
        // A non-blocking socket may take part of a piece; the rest goes in the next round.
        sent += static_cast<int32_t>(n);
    }
    return 0;
}

int ReceiveAll(bool pump, int fd, char *buffer, int32_t length) {
    channel.cancel = false;
    int32_t got = 0;
    while (got < length) {
        if (pump) Pump();
        if (channel.cancel) return kSocketCancelled;
        int ready = WaitRound(fd, POLLIN);
        if (ready < 0) {
            RememberErrno(errno);
            return kSocketReceiveFailed;
        }
        if (ready == 0) continue;
        int32_t piece = length - got < kSocketPiece ? length - got : kSocketPiece;
        ssize_t n = recv(fd, buffer + got, static_cast<size_t>(piece), 0);
        if (n == 0) return kSocketPeerClosed;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            RememberErrno(errno);
            return kSocketReceiveFailed;
        }
        got += static_cast<int32_t>(n);
    }
    return 0;
}

} // namespace

void SetSocketPump(SocketPump pump) {
    channel.pump = std::move(pump);
}

void RunSocketPump() {
    Pump();
}

bool SplitSocketAddress(const std::string &address, std::string &host, int &port) {
    size_t colon = address.find(':');
    host = address.substr(0, colon);
    long number = 0;
    if (colon != std::string::npos) {
        for (size_t i = colon + 1; i < address.size() && address[i] >= '0' && address[i] <= '9';
             ++i) {
            number = number * 10 + (address[i] - '0');
            if (number > 65535) return false;
        }
    }
    port = number == 0 ? 80 : static_cast<int>(number);
    return true;
}

int SocketConnect(const char *address) {
    Init();
    std::string wanted = address != nullptr ? address : "";
    if ((!channel.keep && !channel.hold) || wanted != channel.target) SocketClose();
    channel.reused = false;
    if (channel.fd >= 0) {
        // Anything readable on an idle kept connection is its end (the server's idle close).
        pollfd p{channel.fd, POLLIN, 0};
        timespec probe{0, 1000};
        if (ppoll(&p, 1, &probe, nullptr) == 0) {
            channel.reused = true;
            return channel.fd;
        }
    }
    return Open(wanted);
}

bool SocketConnectionWasKept() {
    return channel.reused;
}

long SocketConnectionSerial() { return channel.serial; }

void SocketHoldConnection(bool hold) {
    Init();
    channel.hold = hold;
    if (!hold && !channel.keep) SocketClose();
}

int SocketSend(bool pump, int socket, const char *data, int32_t length) {
    int rc = SendAll(pump, socket, data, length);
    if (rc != 0) SocketClose();
    return rc;
}

int SocketReceive(bool pump, int socket, char *buffer, int32_t length) {
    int rc = ReceiveAll(pump, socket, buffer, length);
    if (rc != 0) SocketClose();
    return rc;
}

void SocketClose() {
    if (channel.fd >= 0) {
        shutdown(channel.fd, SHUT_RDWR);
        close(channel.fd);
    }
    channel.fd = -1;
    channel.target.clear();
    channel.cancel = false;
}

void SocketCleanup() {
    SocketClose();
    ReapAbandoned();
    channel.lastErrno = 0;
    channel.lastErrorText.clear();
    channel.firstUse = true;
}

void SetSocketCancel(bool cancel) {
    channel.cancel = cancel;
}

bool IsSocketCancelled() {
    return channel.cancel;
}

bool KeepsConnection() {
    Init();
    return channel.keep;
}

bool SocketDebugEnabled() {
    Init();
    return channel.debug;
}

bool HasSocketError() {
    return channel.lastErrno > 0;
}

const std::string &LastSocketErrorText() {
    return channel.lastErrorText;
}

void RecordSocketError(const char *, int) {
    std::string text = "[Errno=" + std::to_string(channel.lastErrno) + "]\n";
    char buffer[512];
    const char *message = strerror_r(channel.lastErrno, buffer, sizeof buffer);
    for (const char *c = message; *c != '\0' && text.size() < 511; ++c)
        if (*c != '\n' && *c != '\r') text += *c;
    channel.lastErrorText = text;
}
