// Client call to another server of the request protocol: the batch jobs' calls to a partner
// library, and the programs that are clients of Server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Size of each work buffer of the call: the message with its envelope, and the frame.
constexpr int32_t CLT_BUFFER = 200006;
/// Length of the envelope in front of a request and a reply.
constexpr int32_t CLT_ENVELOPE = 100;
/// Result of every transport failure, after its line in the program's log.
constexpr int CLT_TRANSPORT = -32;
/// Largest reply the call hands back.
constexpr int32_t CLT_REPLY_MAX = CLT_BUFFER - CLT_ENVELOPE;
/// Message number of a transport failure's line (Util 190 in the batch log).
constexpr int CLT_MSG_TRANSPORT = 190;

/// The services of the program that links the call; each program fills the table at
/// start-up. Unfilled, a failure's line goes to standard error and the envelope names no
/// application.
struct ClientServices {
    /// Writes a failure's line with its message number into the program's log.
    void (*log)(const char *text, int number);
    /// The application id calls name in their envelope, or null.
    const char *(*application)();
};
extern ClientServices CLT_Services;

/// Sends the encoded request (*length bytes of buffer) to the server named by the section's
/// Host and Port, in the envelope (Host, ";" application id ";") and frame (VersionId, length),
/// compressed with [Communication] Compress; one connection for the call. 0 with the reply,
/// its envelope dropped, in buffer (capacity bytes at most) and its length in *length; -32
/// after a 190 line for every failure, also a request or reply too long for the buffers.
int CLT_CallServer(char *buffer, int32_t *length, const char *section,
                   int32_t capacity = CLT_REPLY_MAX);
/// A connection its caller keeps from call to call (one per Z39.50 association): the socket
/// (-1: none open) and the section, host and port it leads to.
struct ClientConnection {
    int socket = -1;
    std::string target;
};
/// As CLT_CallServer, on the caller's kept connection: opened at the first call, again when the
/// section, its Host or Port differ or the server has closed it (checked before the request
/// leaves), left open after a call that got its reply and closed after a failure. A kept
/// connection that the server closes just as the request comes (no byte of the reply read,
/// no time-out) is no failure: the request goes once more on a new connection.
int CLT_CallServerKept(ClientConnection &kept, char *buffer, int32_t *length,
                       const char *section, int32_t capacity = CLT_REPLY_MAX);
/// One request of a pipelined call: its encoded bytes, its reply without the envelope, and
/// the call's result for it (0, or -32).
struct ClientExchange {
    std::string request;
    std::string reply;
    int result = CLT_TRANSPORT;
};
/// Requests on the way at once in a pipelined call.
constexpr int CLT_PIPELINE = 16;
/// As CLT_CallServerKept for several requests: they leave without waiting for each reply (up
/// to CLT_PIPELINE at once, in one send), and the replies, which the server sends in the
/// order of the requests on a connection, are matched to them in that order. 0 when every
/// exchange got its reply (capacity bytes at most each); else -32 after the failure's 190
/// line, the exchanges from the failed one on left at -32 and the connection closed.
int CLT_CallServerPipelined(ClientConnection &kept, std::vector<ClientExchange> &calls,
                            const char *section, int32_t capacity = CLT_REPLY_MAX);
/// Closes a kept connection; nothing when none is open.
void CLT_CloseKept(ClientConnection &kept);
/// Characters of the session id of the envelope.
constexpr int CLT_SESSION = 20;
/// The session id the envelope names after the application id from now on (cut to
/// CLT_SESSION characters; null or empty: none). The server keeps the result sets of a call
/// with a session id for that session, so that a later call of the session, on a connection
/// of its own, finds them; without one they belong to the call's connection.
void CLT_SetSession(const char *id);
/// The steps of the call on its connection: connect (NonBlock of the section), send and
/// receive within the section's Wait, report a failure (190 line, -32), close the connection.
/// Inside a task that may park (server/frame/task.h) every wait parks the task.
int CLT_Connect(int &socket, const char *host, int port, const char *section);
int CLT_Send(int socket, const char *data, int32_t length, const char *section);
int CLT_Receive(int socket, char *buffer, int32_t length, int drain, const char *section);
int CLT_Error(const char *text);
void CLT_CloseConnection(int &socket);
