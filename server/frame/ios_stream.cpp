// The non-blocking steps on the daemons' connections, shared by every loop: one read (also
// with the kernel's time of arrival), the pending output, and one accept with the peer's
// address.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "server/frame/frame.h"
#include "server/frame/ios.h"
#include "server/frame/svc.h"

namespace {

// Until then the loops do not poll the listener (ms of SRV_FrameNowMs).
int64_t acceptPausedUntil = 0;

} // namespace

int32_t IOS_ReadSome(int socket, char *room, int32_t want) {
    if (want <= 0) return IOS_AGAIN;
    ssize_t n;
    do {
        n = recv(socket, room, static_cast<size_t>(want), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return static_cast<int32_t>(n);
    return errno == EAGAIN || errno == EWOULDBLOCK ? IOS_AGAIN : IOS_ERR_IO;
}

int32_t IOS_ReadStamped(int socket, char *room, int32_t want, int64_t &arrived) {
    if (want <= 0) return IOS_AGAIN;
    iovec part{room, static_cast<size_t>(want)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    ssize_t n;
    do {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        n = recvmsg(socket, &message, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? IOS_AGAIN : IOS_ERR_IO;
    timespec at{};
    bool stamped = false;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            std::memcpy(&at, CMSG_DATA(c), sizeof at);
            stamped = true;
        }
    // The kernel stamps nothing before its stamping is switched on, a moment after the first
    // listener asked for it.
    if (!stamped) clock_gettime(CLOCK_REALTIME, &at);
    arrived = static_cast<int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec;
    return static_cast<int32_t>(n);
}

int IOS_StampArrivals(int listener) {
    int on = 1;
    return setsockopt(listener, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0 ? 0 : IOS_ERR_IO;
}

int IOS_WriteSome(int socket, const char *data, size_t size, size_t &sent) {
    while (sent < size) {
        ssize_t n = send(socket, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (n <= 0) {
            if (n == 0) errno = EPIPE;
            return IOS_ERR_IO;
        }
        size_t asked = size - sent;
        sent += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < asked) return 0; // a short send: the socket is full
    }
    return 1;
}

int IOS_AcceptOne(int listener, int &socket, IosPeer &peer, int errorFlag) {
    socket = -1;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    int fd;
    do {
        fd = accept4(listener, reinterpret_cast<sockaddr *>(&from), &length, SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        SVC_Printf(SVC_ERROR, "Error in accept: %s\n", IOS_ErrorMessage(errorFlag));
        // Out of descriptors, say: the queue stays readable, and polling it again at once
        // would spin the loop and fill the log. The listener rests for a second.
        acceptPausedUntil = SRV_FrameNowMs() + 1000;
        return -1;
    }
    if (inet_ntop(AF_INET, &from.sin_addr, peer.address, sizeof peer.address) == nullptr)
        peer.address[0] = 0;
    std::snprintf(peer.port, sizeof peer.port, "%u", static_cast<unsigned>(ntohs(from.sin_port)));
    socket = fd;
    return 1;
}

int64_t IOS_AcceptPausedUntil() {
    return acceptPausedUntil;
}

void IOS_NoDelay(int socket) {
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
