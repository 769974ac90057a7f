// Waited sends and receives, the client connect and the error text of the socket layer.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/frame/frame.h"
#include "server/frame/ios.h"
#include "server/frame/task.h"
#include "server/frame/svc.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"

namespace {

// Shared by every caller in the process, so a caller sets it right before its operation. waitLimit
// takes it before the first wait, which keeps it from reaching another task's transfer.
int waitOverride = 0;          // one-shot wait limit, 0 = none
char nonBlockSection[64] = ""; // section named for the next connect
int nonBlockSeconds = 0;       // connect wait in force
char errorText[300];

// The wait limit of the operation that starts now; uses up the override.
int waitLimit() {
    // Reading the override clears it, so it serves one operation even if that operation fails.
    // Zero at each stage means "not set" and moves on to the next source; a negative value ends as
    // 1, so -5 gives up at the first idle step.
    int limit = waitOverride;
    waitOverride = 0;
    if (limit == 0) limit = PAR_GetInt(PAR_MAINSET, "Communication", "Wait");
    if (limit == 0) limit = IOS_DEFAULT_WAIT;
    return limit < 1 ? 1 : limit;
}

// Waits up to one second for the socket; 1 ready, 0 nothing, -1 failure. A signal that
// interrupts the wait counts as a step without progress. A task that may park (task.h) waits
// suspended, and the loop serves the other clients meanwhile.
int waitStep(int socket, bool forWrite) {
    if (socket >= 0) {
        short events = forWrite ? POLLOUT : POLLIN;
        // The answer -2 means there is no task here that may park, and the select below does the
        // waiting. Otherwise the task was suspended: a negative answer is a cancelled task, 0 a
        // step without events, and a positive one the events that are ready.
        int parked = FrameTask::AwaitSocket(socket, events, SRV_FrameNowMs() + 1000);
        if (parked != -2) {
            // Cancelling is no system call failure, so errno is set here for callers that build a
            // line with IOS_ErrorMessage.
            if (parked < 0) errno = ECANCELED;
            return parked < 0 ? -1 : (parked > 0 ? 1 : 0);
        }
    }
    // FD_SET beyond FD_SETSIZE would write outside the set. The limit concerns select only; a
    // parked wait has already returned above.
    if (socket < 0 || socket >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval tv{1, 0};
    int rc = select(socket + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &tv);
    if (rc < 0 && errno == EINTR) return 0;
    return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
}

// Waits up to ms milliseconds for data; 1 ready, else 0.
int readableWithin(int socket, int ms) {
    // Bad sockets and select errors count as "nothing there", which ends the drain loop in
    // IOS_SelRecv. The whole wait goes into the microseconds field, so ms is meant to stay below
    // 1000.
    if (socket < 0 || socket >= FD_SETSIZE) return 0;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval tv{0, ms * 1000};
    return select(socket + 1, &set, nullptr, nullptr, &tv) > 0 ? 1 : 0;
}

} // namespace

int IOS_SetWaitCycles(int n) {
    waitOverride = n;
    return n;
}

void IOS_SetNonBlocking(const char *section) {
    if (section == nullptr) section = "";
    STR_nCopy(nonBlockSection, section, sizeof nonBlockSection);
}

const char *IOS_ErrorMessage(int flag) {
    // errno is saved first, since the calls below may change it. The text lies in one shared
    // buffer that the next call overwrites, so use it before then, and in a task before anything
    // that suspends.
    int err = errno;
    if (err == 0) {
        errorText[0] = 0;
    } else if (flag == 1) {
        std::snprintf(errorText, sizeof errorText, "( errno=%d ) %s", err, std::strerror(err));
    } else {
        std::snprintf(errorText, sizeof errorText, "%s", std::strerror(err));
    }
    return errorText;
}

int IOS_WinSockStart() {
    return 0;
}
int IOS_WinSockStop() {
    return 0;
}

namespace {

// Moves exactly length bytes in pieces, waiting for the socket between them; one wait limit
// counts the idle steps since the last progress. io moves one piece and answers what send or
// recv answers.
template <class Io> int moveAll(int socket, bool forWrite, int32_t length, Io io) {
    // Taken before the loop, so even a transfer of length 0 uses up the override, though it
    // returns 0 without waiting.
    int limit = waitLimit();
    int idle = 0;
    int32_t done = 0;
    while (done < length) {
        int ready = waitStep(socket, forWrite);
        if (ready < 0) return IOS_ERR_IO;
        if (ready == 0) {
            // With a limit of 10 the tenth idle step in a row gives up. Bytes moved before that
            // are not reported: the caller learns only that the transfer is incomplete.
            if (++idle >= limit) {
                errno = ETIMEDOUT;
                return IOS_ERR_WAIT;
            }
            continue;
        }
        // A length of 20000 goes as 8192, 8192 and 3616 when each call moves its whole piece;
        // after a short one the next piece starts at the new done.
        int32_t piece = length - done < IOS_PIECE ? length - done : IOS_PIECE;
        ssize_t n = io(done, static_cast<size_t>(piece));
        // Readiness is only a hint, so a call that would block goes back to waiting. The idle
        // count stays as it was, because nothing moved.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n == 0 && !forWrite) errno = ECONNABORTED; // the peer closed before all arrived
        if (n <= 0) return IOS_ERR_IO;
        done += static_cast<int32_t>(n);
        idle = 0;
    }
    return 0;
}

} // namespace

int IOS_SelSend(int socket, const char *data, int32_t length) {
    return moveAll(socket, true, length, [&](int32_t at, size_t piece) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE would by
        // default end the process.
        return send(socket, data + at, piece, MSG_NOSIGNAL);
    });
}

int IOS_SelRecv(int socket, char *buffer, int32_t length, int drain) {
    int rc = moveAll(socket, false, length,
                     [&](int32_t at, size_t piece) { return recv(socket, buffer + at, piece, 0); });
    if (rc != 0) return rc;
    // Reached only after all length bytes have arrived. Whatever ends the draining, be it silence,
    // a close or an error, the result stays 0.
    if (drain) {
        char scrap[2];
        while (readableWithin(socket, 1) && recv(socket, scrap, sizeof scrap, 0) > 0) {
        }
    }
    return 0;
}

int IOS_SelRecvLine(int socket, char *buffer, int32_t capacity) {
    int limit = waitLimit();
    // Unlike in moveAll, progress does not reset it: with a limit of 10, a peer that sends single
    // bytes with pauses has ten idle steps for the whole line.
    int idle = 0; // counts over the whole line
    int32_t got = 0;
    for (;;) {
        int ready = waitStep(socket, false);
        if (ready < 0) return IOS_ERR_IO;
        if (ready == 0) {
            if (++idle >= limit) {
                errno = ETIMEDOUT;
                return IOS_ERR_WAIT;
            }
            continue;
        }
        // A line that fills the buffer exactly still fits, as the return below comes first: "ab"
        // with CR LF passes with capacity 4. Only a further byte waiting makes it too long.
        if (got >= capacity) {
            errno = EMSGSIZE;
            return IOS_ERR_IO;
        }
        // One byte per call, so that nothing behind the CR LF is taken from the socket; it stays
        // there for the next receive.
        ssize_t n = recv(socket, buffer + got, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n == 0) errno = ECONNABORTED;
        if (n <= 0) return IOS_ERR_IO;
        ++got;
        if (got >= 2 && buffer[got - 1] == '\n' && buffer[got - 2] == '\r') return got;
    }
}

int IOS_SelRecvAll(int socket, DataBuffer *buffer) {
    int limit = waitLimit();
    int idle = 0;
    bool lastDelivered = false;
    char piece[IOS_PIECE];
    for (;;) {
        int ready = waitStep(socket, false);
        if (ready < 0) return IOS_ERR_IO;
        if (ready == 0) {
            if (++idle >= limit) {
                errno = ETIMEDOUT;
                // The flag is never cleared, so any data received so far turns the time-out into a
                // normal end. errno is ETIMEDOUT in both cases.
                return lastDelivered ? 0 : IOS_ERR_WAIT;
            }
            continue;
        }
        ssize_t n = recv(socket, piece, sizeof piece, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) return IOS_ERR_IO;
        if (n == 0) return 0;
        if (MEM_DataMoveX(buffer, static_cast<uint32_t>(n), IOS_PIECE, piece) != 0)
            return IOS_ERR_GROW;
        lastDelivered = true;
        idle = 0;
    }
}

int IOS_CloseConnection(int &socket) {
    if (socket < 0) return 0;
    int rc = 0;
    // ENOTCONN only says that the connection is already gone. The descriptor is closed whatever
    // shutdown answers, and socket becomes -1 even on failure, so a second call does nothing.
    if (shutdown(socket, SHUT_RDWR) != 0 && errno != ENOTCONN) rc = IOS_ERR_CLOSE;
    if (close(socket) != 0) rc = IOS_ERR_CLOSE;
    socket = -1;
    return rc;
}

int IOS_CreateConnection(int &socket, const char *host, int port) {
    socket = -1;
    if (host == nullptr || host[0] == 0) return IOS_ERR_HOST;
    if (port <= 24 || port > 65535) return IOS_ERR_PORT;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return IOS_ERR_SOCKET;

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    addrinfo hints{};
    // With this hint the result holds only IPv4 addresses, which the cast to sockaddr_in below
    // relies on. The first one found is used; the others are not tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    int gai = getaddrinfo(host, nullptr, &hints, &found);
    if (gai == 0 && found != nullptr) {
        peer.sin_addr = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    } else {
        if (found != nullptr) freeaddrinfo(found);
        // A host the resolver does not know may still be a dotted address.
        bool unknown = gai == EAI_NONAME || gai == EAI_NODATA;
        if (!unknown || inet_pton(AF_INET, host, &peer.sin_addr) != 1) {
            close(fd);
            return IOS_ERR_RESOLVE;
        }
    }

    if (nonBlockSection[0] != 0) {
        nonBlockSeconds = PAR_GetInt(PAR_MAINSET, nonBlockSection, "NonBlock");
        nonBlockSection[0] = 0;
    }
    if (nonBlockSeconds == 0)
        nonBlockSeconds = PAR_GetInt(PAR_MAINSET, "Communication", "NonBlock");
    int flags = fcntl(fd, F_GETFL, 0);
    if (nonBlockSeconds > 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    if (connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
        if (nonBlockSeconds <= 0 || errno != EINPROGRESS) {
            close(fd);
            return IOS_ERR_CONNECT;
        }
        // This wait is counted against NonBlock and leaves an IOS_SetWaitCycles override for the
        // next send or receive. With a value of 5, the sixth idle step gives up.
        int waited = 0;
        for (;;) {
            int ready = waitStep(fd, true);
            if (ready < 0 || (ready == 0 && ++waited > nonBlockSeconds)) {
                close(fd);
                return IOS_ERR_CONNECT;
            }
            if (ready > 0) break;
        }
        int pending = 0;
        socklen_t len = sizeof pending;
        // A socket also becomes writable when its connect has failed; only SO_ERROR tells the two
        // apart. Its value goes to errno for the caller's message.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) != 0 || pending != 0) {
            if (pending != 0) errno = pending;
            close(fd);
            return IOS_ERR_CONNECT;
        }
    }
    // Puts back the flags from before the connect; O_NONBLOCK was needed only to limit the wait.
    if (nonBlockSeconds > 0) fcntl(fd, F_SETFL, flags);
    socket = fd;
    return 0;
}

namespace {

int listenerFailure(int &socket, const char *format, int errorFlag) {
    // The message is built before close, which could change errno. The format needs exactly one
    // %s.
    SVC_Printf(SVC_ERROR, format, IOS_ErrorMessage(errorFlag));
    if (socket >= 0) close(socket);
    socket = -1;
    return -1;
}

} // namespace

int IOS_OpenListener(int &socket, const char *listen, int port, int queue, int errorFlag) {
    // Non-blocking, because IOS_AcceptOne relies on EAGAIN to learn that no connection is waiting;
    // a blocking listener would hold up the loop there.
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (socket < 0) return listenerFailure(socket, "Error opening stream socket: %s\n", errorFlag);
    // No zero linger: accepted sockets inherit the option, and a zero linger would reset every
    // connection at close and drop the reply bytes still queued.
    int on = 1;
    // SO_REUSEADDR has to be set before bind: it lets a restarted server take its port while old
    // connections are still in TIME_WAIT.
    if (setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return listenerFailure(socket, "Error setting socket option: %s\n", errorFlag);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (listen != nullptr && listen[0] != 0) inet_pton(AF_INET, listen, &address.sin_addr);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return listenerFailure(socket, "Error binding stream socket: %s\n", errorFlag);
    socklen_t len = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr *>(&address), &len) != 0)
        return listenerFailure(socket, "Error retrieving socket name: %s\n", errorFlag);
    if (::listen(socket, queue) != 0)
        return listenerFailure(socket, "Error listening on stream socket: %s\n", errorFlag);
    return 0;
}
