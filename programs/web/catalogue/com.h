// The server call of the web programs: every request of a run on the run's one connection
// (envelope, run-length compression by [Communication] Compress, the message frame, no
// encryption), and the fetch of one file through the file-transfer service on it. The
// connection stays open from call to call; a new one is made when the server closed it, when
// the call goes to another host or port (a library of its own server), and after a failure.
//
// Configuration (the main set): [Communication] Host (empty: this machine's name), Port
// (above 24), Compress (1, 2 or 3; anything else refuses every call), VersionId; [Webapp]
// Wait (seconds of silence in one send or receive; else [Communication] Wait, else 10);
// [Directories] Temp (the gzip temporary of a fetch); [XService] User and Password (the
// fetch's login when the program set none and made no call).
//
// Every failure is recorded in the error record (module "www_com") before the routine
// returns; the caller's buffer is written on success only, and a failure leaves no connection
// open.
#pragma once

#include <cstdint>

/// Size of each work buffer (payload and frame).
constexpr int32_t COM_BUFFER = 200006;
/// Size of the caller's request/reply buffer: the longest reply handed back.
constexpr int32_t COM_REPLY_MAX = 200000;
/// Length of the envelope in front of a request and a reply.
constexpr int32_t COM_ENVELOPE = 100;
/// Chunk of a file fetch.
constexpr int32_t COM_CHUNK = 200000;

// Results besides 0 (negative web message numbers).
constexpr int COM_ERR_COMPRESS = -105; // Compress is not 1, 2 or 3
constexpr int COM_ERR_SERVER = -900;   // socket, transport, time-out, a reply too long
constexpr int COM_ERR_HOST = -901;     // no host name
constexpr int COM_ERR_PORT = -902;     // Port is 24 or less
constexpr int COM_ERR_FILE = -904;     // the server refused the file or announced no data
constexpr int COM_ERR_LOCAL = -905;    // the local file cannot be opened or written
constexpr int COM_ERR_UNZIP = -906;    // the gzip data cannot be decompressed into the target

/// Sends the request (*length bytes of buffer: header and fields) in the envelope with
/// ";WWW;" and the session id (a null session: ";WAD;"), and puts the reply (header and
/// fields, the server's envelope dropped) into buffer, COM_REPLY_MAX bytes at most, with its
/// length in *length. 0, or a negative result of the table in com.cpp.
int COM_CallServer(char *buffer, int32_t *length, const char *session);

/// Characters of a session id in the envelope.
constexpr int COM_SESSION = 20;
/// The session id that calls without a web session (";WAD;") name from now on, cut to
/// COM_SESSION characters; null or empty: none. Server keeps the result sets of a call with
/// a session id for that session, so that a later call of it, on a connection of its own,
/// finds them; without one they belong to the call's connection.
void COM_SetAdminSession(const char *id);

/// Fetches the server's file into the local target path ("FTP"; with a non-zero delete flag
/// "FTX", which makes the server delete its file afterwards). The server serves a transfer
/// only on a connection on which a request passed its user check: the login of COM_SetLogin
/// (else that of the last COM_CallServer request, else [XService] User and Password) is
/// checked first with C0111 on the same connection. 0 when the file lies complete at the
/// target path; -1 after a refused login (the server's reply recorded), or a negative result.
int COM_RecvFile(const char *serverName, const char *target, int deleteFlag);

/// The login of the file fetch's user check (each cut to 10 characters); null clears it.
void COM_SetLogin(const char *user, const char *password);

/// Shuts down and closes the run's connection, if one is open (the end of the process closes
/// it as well).
void CloseConnection();

/// The reply side of a call without the socket: frame head and body (n bytes of frame) as
/// received, decompressed with method into buffer (capacity bytes at most) without the
/// server's envelope. 0 with *length set, or -900 (recorded: "reply too long", "reply too
/// short" or "reply invalid"), nothing written beyond the buffers.
int COM_ReadReply(const char *frame, int32_t n, int method, char *buffer, int32_t *length,
                  int32_t capacity = COM_REPLY_MAX);
