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

// What every request of a call to the section needs: the compression method, the host and
// port, and the DES key when the section asks for encryption.
struct CallSettings {
    int method = 0;
    std::string host;
    int port = 0;
    int encrypt = 0; // 0 none, 1 with key
    char key[9] = {};
};

// The section's settings: 0, or -32 after its line when encryption is asked for without a key.
int settingsOf(const char *section, CallSettings &settings) {
    settings.method = PAR_GetInt(COMM.config_set, "Communication", "Compress");
    settings.host = PAR_GetString(COMM.config_set, section, "Host");
    settings.port = PAR_GetInt(COMM.config_set, section, "Port");
    // The consortium's login and records cross the network: encrypted when the section asks
    // for it, and never sent in clear when its key is missing.
    settings.encrypt = desKey(section, settings.key);
    if (settings.encrypt < 0) return fail("DES KEY MISSING", false);
    return 0;
}

// The checks of a request's length before anything is copied: 0, or -32 after its line.
int requestFits(int32_t n) {
    if (n >= 0 && n <= CLT_BUFFER - FRAME_HEAD - CPR_ROOM - CLT_ENVELOPE) return 0;
    char line[80];
    std::snprintf(line, sizeof line, "REQUEST TOO LONG %ld", static_cast<long>(n));
    return fail(line, false);
}

// Appends the request's frame (head, envelope and request, compressed and sealed) to out: 0,
// or -32 after its line when the request or its compressed form does not fit the buffers.
int appendFrame(const CallSettings &settings, const char *request, int32_t n,
                const char *section, std::string &out) {
    // The request must fit the message buffer with its envelope, and its compressed form the
    // frame buffer: checked before anything is copied.
    int rc = requestFits(n);
    if (rc != 0) return rc;
    std::vector<char> message(static_cast<size_t>(CLT_ENVELOPE + n));
    std::memset(message.data(), ' ', CLT_ENVELOPE);
    std::memcpy(message.data(), settings.host.data(), std::min<size_t>(settings.host.size(), 20));
    const char *app = CLT_Services.application != nullptr ? CLT_Services.application() : nullptr;
    // The id keeps its three places, so that the envelope stays fixed. A program code that
    // needs more (Server running a job for a "UTIL" or "LENDER" client) would arrive cut, as
    // "UTI", which no partner knows: such a call goes out as the batch program's, "BAT".
    if (app != nullptr && std::strlen(app) > 3) app = "BAT";
    char id[8];
    std::snprintf(id, sizeof id, ";%3.3s;", app != nullptr ? app : "");
    std::memcpy(message.data() + 20, id, 5);
    std::memcpy(message.data() + 25, sessionId, std::strlen(sessionId));
    if (n > 0) std::memcpy(message.data() + CLT_ENVELOPE, request, static_cast<size_t>(n));

    const size_t at = out.size();
    out.resize(at + FRAME_HEAD + static_cast<size_t>(CLT_ENVELOPE + n + CPR_ROOM));
    char *body = out.data() + at + FRAME_HEAD;
    int32_t packed = CPR_Compress(message.data(), CLT_ENVELOPE + n, body, settings.method);
    if (packed < 0 || packed > CLT_BUFFER - FRAME_HEAD) {
        out.resize(at);
        return fail("REQUEST TOO LONG", false);
    }
    if (settings.encrypt > 0) {
        std::vector<char> sealed(CLT_BUFFER);
        int32_t sealedLength = 0;
        if (ENC_Encrypt(body, packed, sealed.data(), sealedLength, 2, settings.key,
                        CLT_BUFFER - FRAME_HEAD) != 0) {
            out.resize(at);
            return fail("REQUEST TOO LONG", false);
        }
        out.resize(at + FRAME_HEAD + static_cast<size_t>(sealedLength));
        std::memcpy(out.data() + at + FRAME_HEAD, sealed.data(), static_cast<size_t>(sealedLength));
        packed = sealedLength;
    }
    out.resize(at + FRAME_HEAD + static_cast<size_t>(packed));
    std::string version = PAR_GetString(COMM.config_set, section, "VersionId");
    char head[FRAME_HEAD + 1];
    std::snprintf(head, sizeof head, "%-6.6s%06ld", version.c_str(), static_cast<long>(packed));
    std::memcpy(out.data() + at, head, FRAME_HEAD);
    return 0;
}

// Result of readReply when the connection ended before the first byte of the reply, by the
// server's close and not by a time-out; nothing is logged for it.
constexpr int CLOSED_BEFORE_REPLY = 1;

// Reads one reply frame and hands back its message without the envelope (capacity bytes at
// most): 0, or -32 after its line. With closedQuietly, a connection that ends before the
// reply's first byte gives CLOSED_BEFORE_REPLY instead.
int readReply(int socket, const CallSettings &settings, const char *section, bool closedQuietly,
              std::string &reply, int32_t capacity) {
    char head[FRAME_HEAD];
    int rc = 0;
    int got = 0;
    if (closedQuietly) {
        errno = 0;
        setWait(section);
        rc = IOS_SelRecv(socket, head, 1, 0);
        if (rc == IOS_ERR_WAIT) return fail("Recv Time out", true);
        if (rc != 0 && errno != ECANCELED) return CLOSED_BEFORE_REPLY;
        if (rc != 0) return fail("recv()", true);
        got = 1;
    }
    rc = CLT_Receive(socket, head + got, FRAME_HEAD - got, 0, section);
    if (rc != 0) return rc;
    int32_t announced = 0;
    for (int i = 6; i < FRAME_HEAD; ++i) {
        char c = head[i];
        if (c < '0' || c > '9') return fail("REPLY INVALID", false);
        announced = announced * 10 + (c - '0');
    }
    // A reply announcing more than the frame buffer holds is refused before it is read.
    if (announced > CLT_BUFFER - FRAME_HEAD) {
        char line[80];
        std::snprintf(line, sizeof line, "REPLY TOO LONG %ld", static_cast<long>(announced));
        return fail(line, false);
    }
    // The frame says where the reply ends: nothing is drained behind it, as a drain waits in
    // the process's thread (also inside a task) for bytes that a server does not send.
    std::vector<char> frame(static_cast<size_t>(announced) + 1);
    rc = CLT_Receive(socket, frame.data(), announced, 0, section);
    if (rc != 0) return rc;

    const char *body = frame.data();
    std::vector<char> opened;
    if (settings.encrypt > 0) {
        opened.resize(CLT_BUFFER);
        int32_t out = 0;
        if (ENC_Decrypt(body, announced, opened.data(), out, 2, settings.key, CLT_BUFFER) != 0)
            return fail("REPLY INVALID", false);
        body = opened.data();
        announced = out;
    }
    WorkBuffer message;
    int32_t plain = CPR_Decompress(body, announced, message.data(), 0, settings.method, CLT_BUFFER);
    if (plain < CLT_ENVELOPE) return fail("REPLY INVALID", false);
    if (plain - CLT_ENVELOPE > capacity) {
        char line[80];
        std::snprintf(line, sizeof line, "REPLY TOO LONG %ld", static_cast<long>(plain));
        return fail(line, false);
    }
    reply.assign(message.data() + CLT_ENVELOPE, static_cast<size_t>(plain - CLT_ENVELOPE));
    return 0;
}

// Sends a window of request frames: 0, or -32 after its line. With closedQuietly (the first
// requests on a kept connection), a connection that the server had closed gives
// CLOSED_BEFORE_REPLY instead: no request of it was served.
int sendWindow(int socket, const std::string &window, const char *section, bool closedQuietly) {
    if (!closedQuietly) return CLT_Send(socket, window.data(), static_cast<int32_t>(window.size()), section);
    errno = 0;
    setWait(section);
    int rc = IOS_SelSend(socket, window.data(), static_cast<int32_t>(window.size()));
    if (rc == IOS_ERR_WAIT) return fail("Send Time out", true);
    if (rc != 0 && errno != ECANCELED) return CLOSED_BEFORE_REPLY;
    return rc != 0 ? fail("send()", true) : 0;
}

// Sends the requests' frames on socket (a new connection when it is -1) and reads their
// replies in the order of the requests, at most CLT_PIPELINE of them on the way at once: 0
// when every exchange got its reply; else the first failure's result, with the exchanges
// from that one on left at -32. A kept connection (reused) that the server closed before the
// first reply began is reported as CLOSED_BEFORE_REPLY, with nothing sent again. The socket is
// closed after a failure, and after the replies unless keep.
int exchangeOn(int &socket, bool keep, bool reused, const CallSettings &settings,
               std::vector<ClientExchange> &calls, const char *section, int32_t capacity) {
    for (ClientExchange &call : calls)
        call.result = CLT_TRANSPORT;
    int rc = 0;
    std::vector<std::string> frames(calls.size());
    for (size_t i = 0; i < calls.size() && rc == 0; ++i)
        rc = appendFrame(settings, calls[i].request.data(),
                         static_cast<int32_t>(calls[i].request.size()), section, frames[i]);
    // A call parked on its connection (task.h) leaves the process to other calls meanwhile.
    if (rc == 0 && socket < 0) rc = CLT_Connect(socket, settings.host.c_str(), settings.port, section);
    size_t answered = 0;
    for (size_t sent = 0; rc == 0 && answered < calls.size();) {
        // The requests of the window leave in one send; the server answers them in turn.
        std::string window;
        for (; sent < calls.size() && sent - answered < static_cast<size_t>(CLT_PIPELINE); ++sent)
            window += frames[sent];
        if (!window.empty()) {
            rc = sendWindow(socket, window, section, reused && answered == 0);
            if (rc != 0) break;
        }
        for (; answered < sent && rc == 0; ++answered) {
            rc = readReply(socket, settings, section, reused && answered == 0, calls[answered].reply,
                           capacity);
            if (rc == 0) calls[answered].result = 0;
        }
    }
    if (rc != 0 || !keep) CLT_CloseConnection(socket);
    return rc;
}

// A kept connection is renewed when it leads elsewhere or the server has closed it: between
// two calls nothing may wait on it, so readable means closed (or sent what no request asked
// for). Whether the call goes out on a connection kept from an earlier call.
bool checkKept(ClientConnection &kept, const char *section) {
    std::string target = std::string(section) + " " + PAR_GetString(COMM.config_set, section, "Host") +
                         ":" + std::to_string(PAR_GetInt(COMM.config_set, section, "Port"));
    if (kept.socket >= 0) {
        pollfd p{kept.socket, POLLIN, 0};
        if (poll(&p, 1, 0) != 0 || kept.target != target) CLT_CloseKept(kept);
    }
    kept.target = target;
    return kept.socket >= 0;
}

// The exchanges on the kept connection. One that the server closed just before the requests
// came (no byte of a reply read, no time-out) is no failure of the call: they go once more on
// a new connection. Server closes only idle or over-limit connections, or at its end, and
// drops what it has not read, so no request it served comes twice.
int exchangeKept(ClientConnection &kept, std::vector<ClientExchange> &calls, const char *section,
                 int32_t capacity) {
    bool reused = checkKept(kept, section);
    CallSettings settings;
    int rc = settingsOf(section, settings);
    if (rc != 0) return rc;
    rc = exchangeOn(kept.socket, true, reused, settings, calls, section, capacity);
    if (rc == CLOSED_BEFORE_REPLY) {
        kept.socket = -1;
        rc = exchangeOn(kept.socket, true, false, settings, calls, section, capacity);
    }
    return rc;
}

// One request of *length bytes in buffer through exchange; its reply into buffer.
template <class Exchange> int callOne(char *buffer, int32_t *length, Exchange exchange) {
    int rc = requestFits(*length);
    if (rc != 0) return rc;
    std::vector<ClientExchange> calls(1);
    calls[0].request.assign(buffer, static_cast<size_t>(*length));
    rc = exchange(calls);
    if (rc != 0) return rc;
    std::memcpy(buffer, calls[0].reply.data(), calls[0].reply.size());
    *length = static_cast<int32_t>(calls[0].reply.size());
    return 0;
}

} // namespace

int CLT_CallServer(char *buffer, int32_t *length, const char *section, int32_t capacity) {
    return callOne(buffer, length, [&](std::vector<ClientExchange> &calls) {
        CallSettings settings;
        int rc = settingsOf(section, settings);
        if (rc != 0) return rc;
        int socket = -1;
        return exchangeOn(socket, false, false, settings, calls, section, capacity);
    });
}

int CLT_CallServerKept(ClientConnection &kept, char *buffer, int32_t *length,
                       const char *section, int32_t capacity) {
    return callOne(buffer, length, [&](std::vector<ClientExchange> &calls) {
        return exchangeKept(kept, calls, section, capacity);
    });
}

int CLT_CallServerPipelined(ClientConnection &kept, std::vector<ClientExchange> &calls,
                            const char *section, int32_t capacity) {
    if (calls.empty()) return 0;
    return exchangeKept(kept, calls, section, capacity);
}

void CLT_CloseKept(ClientConnection &kept) {
    if (kept.socket >= 0) CLT_CloseConnection(kept.socket);
    kept.socket = -1;
}
