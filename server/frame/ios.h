// Socket layer of the Korvella programs and the IP filter of Server.
//
// Sends and receives wait in steps of one second (select); the wait limit is the number of
// consecutive steps without progress after which an operation gives up: a one-shot override
// (IOS_SetWaitCycles), else key Wait of section Communication, else 10. No operation logs;
// callers build their lines with IOS_ErrorMessage.
//
// IP filter: section Ipfilter and sections "Ipfilter" + application id (such as IpfilterWWW,
// IpfilterUNENCRYPTED), each with keys Denied and Allowed holding address patterns of four
// dot-separated parts; a part beginning with '*' matches any number, any other part is read
// as a decimal number. Only 15 characters of a pattern or an address are looked at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/foundation/par.h"

struct DataBuffer;

// Results besides 0.
constexpr int IOS_ERR_IO = -1;      // error, short transfer or the peer closed
constexpr int IOS_ERR_WAIT = -2;    // the wait limit passed without progress
constexpr int IOS_AGAIN = -3;       // non-blocking read: the socket holds nothing now
constexpr int IOS_ERR_HOST = -4;    // connect: empty host
constexpr int IOS_ERR_PORT = -5;    // connect: port 24 or lower
constexpr int IOS_ERR_SOCKET = -7;  // connect: no socket
constexpr int IOS_ERR_RESOLVE = -8; // connect: host cannot be resolved
constexpr int IOS_ERR_CONNECT = -9; // connect failed or timed out
constexpr int IOS_ERR_CLOSE = -10;  // close: shutdown or close failed
constexpr int IOS_ERR_GROW = -11;   // receive all: the buffer cannot grow
constexpr int IOS_REFUSED = -12;    // IP filter: address refused

// Largest piece moved by one send or receive call.
constexpr int IOS_PIECE = 8192;
// Default wait limit in seconds.
constexpr int IOS_DEFAULT_WAIT = 10;

/// Connects a TCP client socket to host (name or dotted address) and port; socket is -1 on
/// failure, and no socket is left open then.
int IOS_CreateConnection(int &socket, const char *host, int port);
/// Opens a non-blocking TCP listener on listen (dotted address; null or empty: every address)
/// and port with the given queue, keep-alive and address reuse on. On failure the step's
/// error line goes to the error log with the system's text (IOS_ErrorMessage(errorFlag)), no
/// socket is left open, socket is -1 and the result -1.
int IOS_OpenListener(int &socket, const char *listen, int port, int queue, int errorFlag);
/// Shuts down both directions and closes; socket becomes -1. Nothing for a negative socket.
int IOS_CloseConnection(int &socket);
/// Sends all length bytes in pieces.
int IOS_SelSend(int socket, const char *data, int32_t length);
/// Receives exactly length bytes. With drain set, further bytes arriving within 1 ms are read
/// two at a time and discarded afterwards; a frame reader must not drain, since those bytes
/// belong to the next frame.
int IOS_SelRecv(int socket, char *buffer, int32_t length, int drain);
/// Receives up to and including a CR LF into buffer (capacity bytes, not terminated); the
/// number of bytes stored, -1 also when the line does not fit.
int IOS_SelRecvLine(int socket, char *buffer, int32_t capacity);
/// Appends everything until the peer closes; after the wait limit 0 when the last receive had
/// delivered data, else -2.
int IOS_SelRecvAll(int socket, DataBuffer *buffer);
/// Wait limit of the next send or receive only (0: no override); returns n.
int IOS_SetWaitCycles(int n);
/// Names the section whose NonBlock value the next connect uses; null or empty clears it.
void IOS_SetNonBlocking(const char *section);
/// Text of the current system error (with flag 1 preceded by "( errno=%d ) "); "" when none.
const char *IOS_ErrorMessage(int flag);
/// Start and stop of the socket library: nothing to do on this platform.
int IOS_WinSockStart();
int IOS_WinSockStop();

// The non-blocking steps of the daemons' loops (every connection socket is non-blocking and
// its bytes wait in the connection's own buffers).

/// One read without waiting of at most want bytes into room: the number read, 0 when the
/// peer has closed, IOS_AGAIN when the socket holds nothing, IOS_ERR_IO on failure (errno).
int32_t IOS_ReadSome(int socket, char *room, int32_t want);
/// IOS_ReadSome that also tells when the last of the bytes read reached this host (arrived:
/// ns of the real-time clock), from the kernel's stamp where the socket has one (the
/// connections of a listener passed to IOS_StampArrivals), else the clock read now.
int32_t IOS_ReadStamped(int socket, char *room, int32_t want, int64_t &arrived);
/// Asks the kernel to stamp what arrives on the connections the listener accepts from now
/// on with its time of arrival; 0, or IOS_ERR_IO (errno).
int IOS_StampArrivals(int listener);
/// Sends what the socket takes of data[sent, size) without waiting and moves sent on: 1 when
/// everything has left, 0 when the socket is full, IOS_ERR_IO on failure (errno; EPIPE when
/// the socket took nothing).
int IOS_WriteSome(int socket, const char *data, size_t size, size_t &sent);
/// The peer of an accepted connection: its dotted address and its port.
struct IosPeer {
    char address[16] = "";
    char port[8] = "";
};
/// Takes one connection waiting at the listener, non-blocking: 1 taken (socket and peer
/// set), 0 none waiting, -1 the accept failed ("Error in accept: ..." logged with
/// IOS_ErrorMessage(errorFlag)); the listener then rests for a second (IOS_AcceptPausedUntil).
int IOS_AcceptOne(int listener, int &socket, IosPeer &peer, int errorFlag);
/// Until when (ms of SRV_FrameNowMs) the loops leave the listener out of their wait.
int64_t IOS_AcceptPausedUntil();
/// Replies leave at once, not gathered with the next ones (TCP_NODELAY).
void IOS_NoDelay(int socket);

/// 0 when the dotted address may be served for the application (null: none), else -12.
int IOS_CheckIP(const char *address, const char *application);
/// IOS_CheckIP against the filter sections of a given parameter set.
int IOS_CheckIPIn(ParamSet set, const char *address, const char *application);
/// 1 when the address matches the pattern, else 0.
int IOS_MatchAddress(const char *pattern, const char *address);
