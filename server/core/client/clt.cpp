// Client call to another server of the request protocol: one connection per call, or one the
// caller keeps; the request wrapped in a 100-byte envelope, compressed, framed with a version id
// and its length.
#include "server/core/client/clt.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/frame/ios.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"
#include "server/foundation/par.h"

namespace {

constexpr int FRAME_HEAD = 12;

// Logs the failure with the system's error text, when there is one; always -32.
int fail(const char *text, bool systemError) {
    std::string line = text;
    if (systemError) {
        const char *sys = IOS_ErrorMessage(1);
        if (sys[0] != '\0') line += std::string(" ") + sys;
    }
    if (CLT_Services.log != nullptr)
        CLT_Services.log(line.c_str(), CLT_MSG_TRANSPORT);
    else
        std::fprintf(stderr, "%d %s\n", CLT_MSG_TRANSPORT, line.c_str());
    return CLT_TRANSPORT;
}

// The idle limit of the next send or receive: the section's Wait, else [Communication] Wait,
// else 10 seconds; read again for each.
void setWait(const char *section) {
    int wait = PAR_GetInt(COMM.config_set, section, "Wait");
    if (wait <= 0) wait = PAR_GetInt(COMM.config_set, "Communication", "Wait");
    IOS_SetWaitCycles(wait > 0 ? wait : IOS_DEFAULT_WAIT);
}

// The DES key of the section's key file (DESKey, its first line, at most 7 characters) when
// the section asks for Encryption 2; 0 no encryption, 1 key read, -1 asked for but no key.
int desKey(const char *section, char key[9]) {
    std::memset(key, 0, 9);
    if (PAR_GetInt(COMM.config_set, section, "Encryption") != 2) return 0;
    std::string path = PAR_GetString(COMM.config_set, section, "DESKey");
    FILE *f = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
    if (f == nullptr) return -1;
    char line[256] = "";
    bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    int n = 0;
    while (got && n < 7 && line[n] != 0 && line[n] != '\n' && line[n] != '\r') {
        key[n] = line[n];
        ++n;
    }
    return n > 0 ? 1 : -1;
}

// A work buffer of a call, not cleared: a call reads only bytes it wrote or received, so
// clearing its 400 kB at every call would be work for nothing.
struct WorkBuffer {
    std::unique_ptr<char[]> bytes{new char[CLT_BUFFER]};
    char *data() { return bytes.get(); }
    char &operator[](size_t i) { return bytes[i]; }
};

// The session id the envelope names (empty: none).
char sessionId[CLT_SESSION + 1] = "";

} // namespace

ClientServices CLT_Services = {nullptr, nullptr};

int CLT_Error(const char *text) { return fail(text, errno != 0); }

int CLT_Connect(int &socket, const char *host, int port, const char *section) {
    errno = 0;
    IOS_SetNonBlocking(section);
    int rc = IOS_CreateConnection(socket, host, port);
    IOS_SetNonBlocking(nullptr);
    switch (rc) {
        case 0: return 0;
        case IOS_ERR_HOST: return fail("HOST INVALID", false);
        case IOS_ERR_PORT: return fail("PORT INVALID", false);
        case IOS_ERR_SOCKET: return fail("CREATE SOCKET", true);
        case IOS_ERR_RESOLVE: return fail("HOST NOT FOUND", true);
        default: return fail("CONNECT FAILED", true);
    }
}

int CLT_Send(int socket, const char *data, int32_t length, const char *section) {
    errno = 0;
    setWait(section);
    int rc = IOS_SelSend(socket, data, length);
    if (rc == IOS_ERR_WAIT) return fail("Send Time out", true);
    if (rc != 0) return fail("send()", true);
    return 0;
}

int CLT_Receive(int socket, char *buffer, int32_t length, int drain, const char *section) {
    errno = 0;
    setWait(section);
    int rc = IOS_SelRecv(socket, buffer, length, drain);
    if (rc == IOS_ERR_WAIT) return fail("Recv Time out", true);
    if (rc != 0) return fail("recv()", true);
    return 0;
}

void CLT_CloseConnection(int &socket) { IOS_CloseConnection(socket); }

void CLT_SetSession(const char *id) {
    std::snprintf(sessionId, sizeof sessionId, "%s", id != nullptr ? id : "");
}

namespace {

// One request and its reply on socket: a new connection when socket is -1; the connection is
// closed after a failure, and after the reply unless keep.
int callOn(int &socket, bool keep, char *buffer, int32_t *length, const char *section,
           int32_t capacity) {
    int method = PAR_GetInt(COMM.config_set, "Communication", "Compress");
    std::string host = PAR_GetString(COMM.config_set, section, "Host");
    int port = PAR_GetInt(COMM.config_set, section, "Port");

    // The request must fit the message buffer with its envelope, and its compressed form the
    // frame buffer: checked before anything is copied.
    int32_t n = *length;
    if (n < 0 || n > CLT_BUFFER - FRAME_HEAD - CPR_ROOM - CLT_ENVELOPE) {
        char line[80];
        std::snprintf(line, sizeof line, "REQUEST TOO LONG %ld", static_cast<long>(n));
        return fail(line, false);
    }
    WorkBuffer message, frame;
    std::memset(message.data(), ' ', CLT_ENVELOPE);
    std::memcpy(message.data(), host.data(), std::min<size_t>(host.size(), 20));
    const char *app = CLT_Services.application != nullptr ? CLT_Services.application() : nullptr;
    char id[8];
    // The id keeps its three places: a longer one is cut so that the envelope stays fixed.
    std::snprintf(id, sizeof id, ";%3.3s;", app != nullptr ? app : "");
    std::memcpy(message.data() + 20, id, 5);
    std::memcpy(message.data() + 25, sessionId, std::strlen(sessionId));
    std::memcpy(message.data() + CLT_ENVELOPE, buffer, static_cast<size_t>(n));

    // The consortium's login and records cross the network: encrypted when the section asks
    // for it, and never sent in clear when its key is missing.
    char key[9];
    int encrypt = desKey(section, key);
    if (encrypt < 0) return fail("DES KEY MISSING", false);
    int32_t packed = CPR_Compress(message.data(), CLT_ENVELOPE + n, frame.data() + FRAME_HEAD, method);
    if (packed < 0 || packed > CLT_BUFFER - FRAME_HEAD) return fail("REQUEST TOO LONG", false);
    if (encrypt > 0) {
        std::vector<char> sealed(CLT_BUFFER);
        int32_t out = 0;
        if (ENC_Encrypt(frame.data() + FRAME_HEAD, packed, sealed.data(), out, 2, key,
                        CLT_BUFFER - FRAME_HEAD) != 0)
            return fail("REQUEST TOO LONG", false);
        std::memcpy(frame.data() + FRAME_HEAD, sealed.data(), static_cast<size_t>(out));
        packed = out;
    }
    std::string version = PAR_GetString(COMM.config_set, section, "VersionId");
    char head[FRAME_HEAD + 1];
    std::snprintf(head, sizeof head, "%-6.6s%06ld", version.c_str(), static_cast<long>(packed));
    std::memcpy(frame.data(), head, FRAME_HEAD);

    // A call parked on its connection (task.h) leaves the process to other calls meanwhile.
    int rc = socket >= 0 ? 0 : CLT_Connect(socket, host.c_str(), port, section);
    if (rc != 0) return rc;
    rc = CLT_Send(socket, frame.data(), FRAME_HEAD + packed, section);
    if (rc == 0) rc = CLT_Receive(socket, frame.data(), FRAME_HEAD, 0, section);
    int32_t announced = 0;
    if (rc == 0) {
        for (int i = 6; i < FRAME_HEAD && rc == 0; ++i) {
            char c = frame[static_cast<size_t>(i)];
            if (c < '0' || c > '9') rc = fail("REPLY INVALID", false);
            announced = announced * 10 + (c - '0');
        }
    }
    // A reply announcing more than the frame buffer holds is refused before it is read.
    if (rc == 0 && announced > CLT_BUFFER - FRAME_HEAD) {
        char line[80];
        std::snprintf(line, sizeof line, "REPLY TOO LONG %ld", static_cast<long>(announced));
        rc = fail(line, false);
    }
    // The frame says where the reply ends: nothing is drained behind it, as a drain waits in
    // the process's thread (also inside a task) for bytes that a server does not send.
    if (rc == 0) rc = CLT_Receive(socket, frame.data() + FRAME_HEAD, announced, 0, section);
    if (rc != 0 || !keep) CLT_CloseConnection(socket);
    if (rc != 0) return rc;

    const char *body = frame.data() + FRAME_HEAD;
    std::vector<char> opened;
    if (encrypt > 0) {
        opened.resize(CLT_BUFFER);
        int32_t out = 0;
        if (ENC_Decrypt(body, announced, opened.data(), out, 2, key, CLT_BUFFER) != 0)
            return fail("REPLY INVALID", false);
        body = opened.data();
        announced = out;
    }
    int32_t plain = CPR_Decompress(body, announced, message.data(), 0, method, CLT_BUFFER);
    if (plain < CLT_ENVELOPE) return fail("REPLY INVALID", false);
    if (plain - CLT_ENVELOPE > capacity) {
        char line[80];
        std::snprintf(line, sizeof line, "REPLY TOO LONG %ld", static_cast<long>(plain));
        return fail(line, false);
    }
    std::memcpy(buffer, message.data() + CLT_ENVELOPE, static_cast<size_t>(plain - CLT_ENVELOPE));
    *length = plain - CLT_ENVELOPE;
    return 0;
}

} // namespace

int CLT_CallServer(char *buffer, int32_t *length, const char *section, int32_t capacity) {
    int socket = -1;
    return callOn(socket, false, buffer, length, section, capacity);
}

int CLT_CallServerKept(ClientConnection &kept, char *buffer, int32_t *length,
                       const char *section, int32_t capacity) {
    // Between two calls nothing may wait on the connection: readable means the server closed
    // it (or sent what no request asked for), and the call takes a new one.
    std::string target = std::string(section) + " " + PAR_GetString(COMM.config_set, section, "Host") +
                         ":" + std::to_string(PAR_GetInt(COMM.config_set, section, "Port"));
    if (kept.socket >= 0) {
        pollfd p{kept.socket, POLLIN, 0};
        if (poll(&p, 1, 0) != 0 || kept.target != target) CLT_CloseKept(kept);
    }
    kept.target = target;
    return callOn(kept.socket, true, buffer, length, section, capacity);
}

void CLT_CloseKept(ClientConnection &kept) {
    if (kept.socket >= 0) CLT_CloseConnection(kept.socket);
    kept.socket = -1;
}
