// The server call of the web programs and the file fetch.
//
//   result  when                                                   recorded as
//   -105    Compress is not 1, 2 or 3 (no connection is made)      application error
//   -901    no Host and no system host name                        application error
//   -902    Port 24 or less                                        application error
//   -900    no socket, host not found, connect failed              communication error
//           ("CREATE SOCKET", "HOST NOT FOUND", "CONNECT FAILED")
//   -900    a send or receive silent for the whole limit           application error, "Time out"
//           (a file fetch's time-out is a communication error)
//   -900    a send or receive fails, the server closes early       communication error
//                                                                  ("send()", "recv()")
//   -900    a request or reply longer than the buffers             application error,
//                                                                  "request too long",
//                                                                  "reply too long"
//   -904    fetch: "OPEN", "PATH" or "SIZE", or no data announced  application error, the file
//   -905    fetch: the local file cannot be opened or written,     application error, the path
//           or its path is too long for the file layer
//   -906    fetch: the gzip data cannot be decompressed            application error, the target
#include "programs/web/catalogue/com.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/codec.h"
#include "server/codecs/gen/c01.h"
#include "server/frame/ios.h"
#include "server/foundation/bio.h"
#include "server/foundation/compress.h"
#include "server/foundation/gzip.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"

namespace {

constexpr const char *MODULE = "www_com";
constexpr int32_t FRAME_HEAD = 12;
constexpr int32_t STATUS = 10;
constexpr int32_t FTP_BUFFER = 200012;
constexpr int HOST_MAX = 100;
constexpr int LOGIN_MAX = 10;

// Process-wide, as a CGI run makes one call at a time: the connection, the host name and the
// work buffers (nothing is allocated per call).
int connection = -1;
char hostName[HOST_MAX + 1];
char payload[COM_BUFFER];
char frame[COM_BUFFER];
char transfer[FTP_BUFFER];
// The login of a fetch's user check: set by the program, else taken from the last call.
char loginUser[LOGIN_MAX + 1];
char loginPassword[LOGIN_MAX + 1];
bool loginSet = false;

int appl(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

int comm(const char *operation) {
    ERR_Comm(MODULE, operation, __LINE__);
    return COM_ERR_SERVER;
}

// The silence limit of the next send or receive of a call: [Webapp] Wait, else
// [Communication] Wait, else 10 seconds; at least 1.
void setCallWait() {
    int wait = PAR_GetInt(PAR_MAINSET, "Webapp", "Wait");
    if (wait <= 0) wait = PAR_GetInt(PAR_MAINSET, "Communication", "Wait");
    IOS_SetWaitCycles(wait > 0 ? wait : IOS_DEFAULT_WAIT);
}

// The host name buffer: [Communication] Host, else this machine's name.
int hostNameOf() {
    std::snprintf(hostName, sizeof hostName, "%s", PAR_GetString(PAR_MAINSET, "Communication", "Host"));
    if (hostName[0] == 0) {
        char own[HOST_MAX + 1] = "";
        if (gethostname(own, HOST_MAX) == 0) {
            own[HOST_MAX] = 0;
            std::snprintf(hostName, sizeof hostName, "%s", own);
        }
    }
    if (hostName[0] == 0) return appl("COM_HostName", COM_ERR_HOST, nullptr);
    return 0;
}

// Where the open connection leads.
std::string connectedHost;
int connectedPort = 0;

int connectServer() {
    errno = 0;
    int port = PAR_GetInt(PAR_MAINSET, "Communication", "Port");
    connectedHost = hostName;
    connectedPort = port;
    IOS_SetNonBlocking("Communication");
    int rc = IOS_CreateConnection(connection, hostName, port);
    IOS_SetNonBlocking(nullptr);
    switch (rc) {
    case 0: return 0;
    case IOS_ERR_HOST: return appl("COM_Connect", COM_ERR_HOST, nullptr);
    case IOS_ERR_PORT: return appl("COM_Connect", COM_ERR_PORT, nullptr);
    case IOS_ERR_SOCKET: return comm("CREATE SOCKET");
    case IOS_ERR_RESOLVE: return comm("HOST NOT FOUND");
    default: return comm("CONNECT FAILED");
    }
}

// Whether openConnection kept the open connection.
bool reused = false;

// The run's one connection: the open one while it leads to the configured server and the
// server has not closed it (nothing may be waiting to be read between two calls), else a new
// one.
int openConnection() {
    if (connection >= 0) {
        int port = PAR_GetInt(PAR_MAINSET, "Communication", "Port");
        pollfd p{connection, POLLIN, 0};
        bool closedOrStray = poll(&p, 1, 0) != 0;
        if (closedOrStray || connectedHost != hostName || connectedPort != port) IOS_CloseConnection(connection);
    }
    reused = connection >= 0;
    if (reused) return 0;
    return connectServer();
}

// Whether the last send or receive ended by its time-out.
bool timedOut = false;

// Sends or receives exactly n bytes; a call's time-out is "Time out", a fetch's a plain
// communication error.
int sendAll(const char *data, int32_t n, bool call) {
    errno = 0;
    if (call) setCallWait();
    else IOS_SetWaitCycles(0);
    int rc = IOS_SelSend(connection, data, n);
    timedOut = rc == IOS_ERR_WAIT;
    if (rc == IOS_ERR_WAIT && call) return appl("COM_Send", COM_ERR_SERVER, "Time out");
    return rc == 0 ? 0 : comm("send()");
}

int receive(char *buffer, int32_t n, int drain, bool call) {
    errno = 0;
    if (call) setCallWait();
    else IOS_SetWaitCycles(0);
    int rc = IOS_SelRecv(connection, buffer, n, drain);
    timedOut = rc == IOS_ERR_WAIT;
    if (rc == IOS_ERR_WAIT && call) return appl("COM_Receive", COM_ERR_SERVER, "Time out");
    if (rc != 0 && errno == 0) errno = ECONNRESET; // the server closed the connection early
    return rc == 0 ? 0 : comm("recv()");
}

// The 6-digit length of a frame head: read as a decimal, no digits give 0.
int32_t frameLength(const char *head) {
    int32_t n = 0;
    for (int i = 6; i < FRAME_HEAD && head[i] >= '0' && head[i] <= '9'; ++i)
        n = n * 10 + (head[i] - '0');
    return n;
}

// The session id that requests without a web session name after ";WAD;" (empty: none).
char adminSession[COM_SESSION + 1] = "";

// Builds the message of a request: envelope and request in the payload buffer, compressed
// behind the frame head. The message length, or -900 (recorded) when it does not fit.
int32_t buildMessage(const char *request, int32_t n, const char *session, int method) {
    if (n < 0 || n > COM_BUFFER - FRAME_HEAD - CPR_ROOM - COM_ENVELOPE)
        return appl("COM_CallServer", COM_ERR_SERVER, "request too long");
    // Only what is sent is written: clearing the whole buffers would touch 400 kB of fresh
    // pages in every run.
    std::memset(payload, ' ', COM_ENVELOPE);
    std::memcpy(payload, hostName, std::min<size_t>(std::strlen(hostName), 20));
    if (session != nullptr) {
        std::memcpy(payload + 20, ";WWW;", 5);
        std::memcpy(payload + 25, session, std::min<size_t>(std::strlen(session), 20));
    } else {
        std::memcpy(payload + 20, ";WAD;", 5);
        std::memcpy(payload + 25, adminSession, std::strlen(adminSession));
    }
    std::memcpy(payload + COM_ENVELOPE, request, static_cast<size_t>(n));
    int32_t packed = CPR_Compress(payload, COM_ENVELOPE + n, frame + FRAME_HEAD, method);
    if (packed < 0 || packed > COM_BUFFER - FRAME_HEAD)
        return appl("COM_CallServer", COM_ERR_SERVER, "request too long");
    char head[FRAME_HEAD + 1];
    std::snprintf(head, sizeof head, "%-6.6s%06ld",
                  PAR_GetString(PAR_MAINSET, "Communication", "VersionId"), static_cast<long>(packed));
    std::memcpy(frame, head, FRAME_HEAD);
    return FRAME_HEAD + packed;
}

// Whether the last exchange failed before its reply began, other than by a time-out: on a
// connection kept from an earlier call, the server had closed it meanwhile.
bool closedBeforeReply = false;

// One request and its reply on the open connection: the reply into buffer.
int exchange(char *buffer, int32_t *length, const char *session, int method) {
    closedBeforeReply = false;
    int32_t message = buildMessage(buffer, *length, session, method);
    if (message < 0) return message;
    int rc = sendAll(frame, message, true);
    if (rc == 0) rc = receive(payload, FRAME_HEAD, 0, true);
    if (rc != 0) {
        closedBeforeReply = !timedOut;
        return rc;
    }
    int32_t n = frameLength(payload);
    // A reply announcing more than the frame buffer holds is refused before it is read.
    if (n > COM_BUFFER - FRAME_HEAD) return appl("COM_CallServer", COM_ERR_SERVER, "reply too long");
    std::memcpy(frame, payload, FRAME_HEAD);
    // The frame says where the reply ends: nothing is drained behind it (a drain waits a
    // millisecond for bytes Server never sends; a stray byte is found before the next call).
    rc = receive(frame + FRAME_HEAD, n, 0, true);
    if (rc != 0) return rc;
    return COM_ReadReply(frame, FRAME_HEAD + n, method, buffer, length);
}

int compressMethod() {
    int method = PAR_GetInt(PAR_MAINSET, "Communication", "Compress");
    if (method < 1 || method > 3) return appl("COM_CallServer", COM_ERR_COMPRESS, nullptr);
    return method;
}

// The fetch's user check on the open connection: C0111 under the program's login.
int checkLogin(int method) {
    if (!loginSet && loginUser[0] == 0) {
        std::snprintf(loginUser, sizeof loginUser, "%s", PAR_GetString(PAR_MAINSET, "XService", "User"));
        std::snprintf(loginPassword, sizeof loginPassword, "%s",
                      PAR_GetString(PAR_MAINSET, "XService", "Password"));
    }
    CodecOwned<C0111Message> msg(CDC_DescC0111);
    IFC_IniC0111(&msg);
    std::snprintf(msg.header.service, sizeof msg.header.service, "C0111");
    std::snprintf(msg.header.user_name, sizeof msg.header.user_name, "%s", loginUser);
    std::snprintf(msg.header.user_password, sizeof msg.header.user_password, "%s", loginPassword);
    static char request[COM_REPLY_MAX];
    char *cursor = request;
    int32_t n = 0;
    IFC_PutC0111(n, cursor, &msg);
    int rc = exchange(request, &n, nullptr, method);
    if (rc != 0) return rc;
    MessageHeader reply;
    IFC_IniHdr(&reply);
    const char *read = request;
    IFC_ClientGetHdr(n, read, &reply);
    if (reply.error_code != 0) {
        ERR_Service(MODULE, "COM_RecvFile", __LINE__, &reply, 0, nullptr);
        return -1;
    }
    return 0;
}

// Removes the gzip temporary, if one was made.
void dropTemporary(std::string &temp) {
    if (!temp.empty()) unlink(temp.c_str());
    temp.clear();
}

// The file-fetch exchange on the open connection.
int receiveFile(const char *serverName, const char *target, int deleteFlag) {
    size_t nameLength = std::strlen(serverName);
    if (nameLength > static_cast<size_t>(FTP_BUFFER - FRAME_HEAD - 3))
        return appl("COM_ReceiveFile", COM_ERR_FILE, serverName);
    std::memset(transfer, 0, sizeof transfer);
    std::snprintf(transfer, sizeof transfer, "no_ver%06lu%s", static_cast<unsigned long>(3 + nameLength),
                  deleteFlag != 0 ? "FTX" : "FTP");
    std::memcpy(transfer + FRAME_HEAD + 3, serverName, nameLength);
    int rc = sendAll(transfer, static_cast<int32_t>(FRAME_HEAD + 3 + nameLength), false);
    if (rc != 0) return rc;
    rc = receive(transfer, STATUS, 0, false);
    if (rc != 0) return rc;
    if (std::strncmp(transfer, "OPEN      ", STATUS) == 0 || std::strncmp(transfer, "PATH      ", STATUS) == 0 ||
        std::strncmp(transfer, "SIZE      ", STATUS) == 0)
        return appl("COM_ReceiveFile", COM_ERR_FILE, serverName);
    bool gzip = transfer[0] == '+';
    long size = 0;
    for (int i = 1; i < STATUS && transfer[i] >= '0' && transfer[i] <= '9'; ++i)
        size = size * 10 + (transfer[i] - '0');
    if (size <= 0) return appl("COM_ReceiveFile", COM_ERR_FILE, serverName);

    std::string temp;
    int fd = -1;
    const char *written = target;
    if (gzip) {
        // Created exclusively under a name of its own, so that no other run shares it.
        std::string dir = PAR_GetString(PAR_MAINSET, "Directories", "Temp");
        if (dir.empty()) dir = ".";
        std::string pattern = dir + "/ftpXXXXXX.gz";
        if (pattern.size() < BIO_PATH_LEN) {
            fd = mkstemps(pattern.data(), 3);
            if (fd >= 0) {
                temp = pattern;
                fchmod(fd, 0664);
            }
        }
        if (fd < 0) return appl("COM_ReceiveFile", COM_ERR_LOCAL, pattern.c_str());
        written = temp.c_str();
    } else {
        fd = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0664);
        if (fd < 0) return appl("COM_ReceiveFile", COM_ERR_LOCAL, target);
    }
    long due = size;
    rc = 0;
    bool writeFailed = false;
    while (due > 0 && rc == 0 && !writeFailed) {
        int32_t chunk = static_cast<int32_t>(due < COM_CHUNK ? due : COM_CHUNK);
        rc = receive(transfer + STATUS, chunk, chunk < COM_CHUNK ? 1 : 0, false);
        if (rc != 0) break;
        const char *p = transfer + STATUS;
        int32_t left = chunk;
        while (left > 0) {
            ssize_t w = write(fd, p, static_cast<size_t>(left));
            if (w <= 0) {
                writeFailed = true;
                break;
            }
            p += w;
            left -= static_cast<int32_t>(w);
        }
        due -= chunk;
    }
    if (close(fd) != 0) writeFailed = true;
    if (rc != 0 || writeFailed) {
        dropTemporary(temp);
        return rc != 0 ? rc : appl("COM_ReceiveFile", COM_ERR_LOCAL, written);
    }
    if (!gzip) return 0;
    int unzipped = ZIP_FileUnCompress(temp.c_str(), target);
    dropTemporary(temp);
    return unzipped == 0 ? 0 : appl("COM_ReceiveFile", COM_ERR_UNZIP, target);
}

} // namespace

int COM_ReadReply(const char *message, int32_t n, int method, char *buffer, int32_t *length,
                  int32_t capacity) {
    if (n < FRAME_HEAD) return appl("COM_CallServer", COM_ERR_SERVER, "reply too short");
    int32_t body = frameLength(message);
    if (body > n - FRAME_HEAD || body > COM_BUFFER - FRAME_HEAD)
        return appl("COM_CallServer", COM_ERR_SERVER, "reply too long");
    static char plain[COM_BUFFER];
    int32_t expanded = CPR_Decompress(message + FRAME_HEAD, body, plain, 0, method, COM_BUFFER);
    if (expanded == CPR_ERR_ROOM) return appl("COM_CallServer", COM_ERR_SERVER, "reply too long");
    if (expanded < 0) return appl("COM_CallServer", COM_ERR_SERVER, "reply invalid");
    if (expanded < COM_ENVELOPE) return appl("COM_CallServer", COM_ERR_SERVER, "reply too short");
    if (expanded - COM_ENVELOPE > capacity)
        return appl("COM_CallServer", COM_ERR_SERVER, "reply too long");
    std::memcpy(buffer, plain + COM_ENVELOPE, static_cast<size_t>(expanded - COM_ENVELOPE));
    *length = expanded - COM_ENVELOPE;
    return 0;
}

void CloseConnection() { IOS_CloseConnection(connection); }

void COM_SetLogin(const char *user, const char *password) {
    loginSet = user != nullptr;
    std::snprintf(loginUser, sizeof loginUser, "%.10s", user != nullptr ? user : "");
    std::snprintf(loginPassword, sizeof loginPassword, "%.10s", password != nullptr ? password : "");
}

int COM_CallServer(char *buffer, int32_t *length, const char *session) {
    int method = compressMethod();
    if (method < 0) return method;
    int rc = hostNameOf();
    if (rc != 0) return rc;
    // The login of the request's header is the one a later fetch checks, unless the program
    // set its own.
    if (!loginSet && *length >= IFC_W_SERVICE + IFC_W_ACTION + IFC_W_LIBRARY + IFC_W_CON_LNG +
                                    IFC_W_USER_NAME + IFC_W_USER_PASSWORD) {
        const char *at = buffer + IFC_W_SERVICE + IFC_W_ACTION + IFC_W_LIBRARY + IFC_W_CON_LNG;
        int32_t left = IFC_W_USER_NAME + IFC_W_USER_PASSWORD;
        IFC_GetString(left, at, IFC_W_USER_NAME, loginUser);
        IFC_GetString(left, at, IFC_W_USER_PASSWORD, loginPassword);
    }
    int32_t reply = *length;
    static char work[COM_REPLY_MAX];
    if (reply < 0 || reply > COM_REPLY_MAX) return appl("COM_CallServer", COM_ERR_SERVER, "request too long");
    std::memcpy(work, buffer, static_cast<size_t>(reply));
    rc = openConnection();
    if (rc != 0) return rc;
    rc = exchange(work, &reply, session, method);
    // A kept connection that the server closed just before the request is no failure of the
    // call: it goes once more on a new connection.
    if (rc != 0 && reused && closedBeforeReply) {
        CloseConnection();
        reply = *length;
        std::memcpy(work, buffer, static_cast<size_t>(reply));
        rc = connectServer();
        if (rc == 0) rc = exchange(work, &reply, session, method);
        if (rc == 0) ERR_Clear(nullptr);
    }
    if (rc != 0) {
        CloseConnection(); // a failed call leaves no connection open
        return rc;
    }
    std::memcpy(buffer, work, static_cast<size_t>(reply));
    *length = reply;
    return 0;
}

void COM_SetAdminSession(const char *id) {
    std::snprintf(adminSession, sizeof adminSession, "%s", id != nullptr ? id : "");
}

int COM_RecvFile(const char *serverName, const char *target, int deleteFlag) {
    if (serverName == nullptr || target == nullptr) return appl("COM_RecvFile", COM_ERR_FILE, nullptr);
    if (std::strlen(target) >= static_cast<size_t>(BIO_PATH_LEN))
        return appl("COM_RecvFile", COM_ERR_LOCAL, target);
    int method = compressMethod();
    if (method < 0) return method;
    int rc = hostNameOf();
    if (rc != 0) return rc;
    rc = openConnection();
    if (rc != 0) return rc;
    rc = checkLogin(method);
    if (rc == 0) rc = receiveFile(serverName, target, deleteFlag);
    if (rc != 0) CloseConnection();
    return rc;
}
