// Farlink's start-up, its connection table on the frame's loop, the request cycle of a frame
// (decryption, decompression, envelope, IP filter, request log, dispatch, reply frame) and the
// shutdown that ends the target sessions first.
//
// Each request is served as a call of its own (pending_calls.h): where it waits for its
// target it is parked in its row, the target's socket and time limit become a row of the
// loop (row n + i for connection row i), and the reply is framed and written when the call
// ends. A connection's next frame waits until its reply is out; a client that goes away
// cancels its call.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "programs/z3950/farlink/farlink.h"
#include "programs/z3950/farlink/pending_calls.h"
#include "programs/z3950/farlink/sessions.h"
#include "server/batch/bat.h"
#include "server/core/log.h"
#include "server/core/srv.h"
#include "server/core/srv_frame.h"
#include "server/core/srv_jobline.h"
#include "server/dictionary/job.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/frame/frame.h"
#include "server/frame/ios.h"
#include "server/frame/svc.h"
#include "server/records/result_sets.h"
#include "server/services/sys.h"
#include "server/startup/startup.h"

namespace farlink {

namespace {

constexpr const char *kComm = "Communication";
constexpr int VERSION_MAJOR = 5;
constexpr int VERSION_MINOR = 0;
constexpr int32_t kBufCap = SRV_BUFSIZE + SRV_BUFROOM;
// A new connection must send its first byte within this many ms.
constexpr int64_t kFirstByteMs = 1000;

volatile sig_atomic_t stopSignal = 0;

// One row of the connection table: core's slot (the request cycle's current slot, read by the
// handlers through SRV_GetClientAddr, SRV_GetApplication, SRV_GetSessionId) and its buffers.
struct Row {
    ConnectionSlot slot{};
    SrvInput input;
    std::string output;
    size_t sent = 0;
    int64_t accepted = 0;      // ms; 0 once the first byte came
    int64_t frame_started = 0; // ms of the first byte of the frame being gathered, 0: none
    bool peer_closed = false;
    bool close_after = false;
    // The request being served: its decoded payload (then its reply), the frame's encryption.
    std::unique_ptr<FarlinkCall> call;
    std::vector<char> request;
    int32_t request_length = 0;
    int request_mode = 0;
};

struct Gateway {
    CommSettings settings{};
    int configured_mode = 0;
    char des_key[9] = {};
    int listener = -1;
    std::vector<Row> rows;
    uint64_t connections = 0;
    std::vector<char> payload = std::vector<char>(kBufCap);
    std::vector<char> work = std::vector<char>(kBufCap);
} gateway;

void onStop(int signal) {
    if (stopSignal == 0) stopSignal = signal;
}

const char *now() { return DAT_Sysdate(nullptr); }

void clearRow(Row &row) {
    int number = row.slot.slot_number;
    // A parked call ends first (its reply is dropped); its target connection is closed.
    if (row.call != nullptr && !row.call->done()) {
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Target call cancelled [Address=%s]\n", now(),
                   row.slot.slot_number, row.slot.client_address);
        row.call->cancel();
    }
    row.call.reset();
    SESS_Sweep();
    row.input.clear();
    row = Row{};
    SRV_ClearSlot(&row.slot);
    row.slot.socket = -1;
    row.slot.slot_number = number;
}

void closeRow(Row &row) {
    if (row.slot.socket >= 0) {
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Closed Connection [Address=%s]\n", now(),
                   row.slot.slot_number, row.slot.client_address);
        shutdown(row.slot.socket, SHUT_RDWR);
        close(row.slot.socket);
    }
    clearRow(row);
}

int openListener() {
    if (IOS_OpenListener(gateway.listener, gateway.settings.listen, gateway.settings.port,
                         gateway.settings.queue, 0) != 0)
        return -1;
    gateway.rows = std::vector<Row>(static_cast<size_t>(gateway.settings.max_conns));
    for (size_t i = 0; i < gateway.rows.size(); ++i) {
        gateway.rows[i].slot.slot_number = static_cast<int>(i) + 1;
        clearRow(gateway.rows[i]);
    }
    SET_SetOwnerHook(SRV_ResultSetOwner);
    return 0;
}

void acceptOne() {
    int s = -1;
    IosPeer peer;
    if (IOS_AcceptOne(gateway.listener, s, peer, 0) != 1) return;
    for (Row &row : gateway.rows) {
        if (row.slot.socket >= 0) continue;
        row.slot.socket = s;
        row.slot.state = SRV_NEW;
        row.slot.last_activity = UTI_TimeKey();
        row.slot.connection_number = ++gateway.connections;
        std::snprintf(row.slot.client_address, sizeof row.slot.client_address, "%s", peer.address);
        std::snprintf(row.slot.client_port, sizeof row.slot.client_port, "%s", peer.port);
        row.accepted = SRV_FrameNowMs();
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Initialized from Address %s:%s\n", now(),
                   row.slot.slot_number, row.slot.client_address, row.slot.client_port);
        return;
    }
    SVC_Printf(SVC_ERROR, "%s Connection table full - rejecting\n", now());
    shutdown(s, SHUT_RDWR);
    close(s);
}

// A request code is "C" and four digits.
bool wellFormed(const char *code) {
    if (code[0] != 'C') return false;
    for (int i = 1; i < 5; ++i)
        if (code[i] < '0' || code[i] > '9') return false;
    return code[5] == 0;
}

void logPayload(const ConnectionSlot &slot, const char *direction, const char *code,
                const char *payload, int32_t length, int request) {
    if (PAR_GetString(PAR_MAINSET, kComm, "Logfile")[0] == 0) return;
    char bodies = PAR_GetChar(PAR_MAINSET, "RequestLog", "Bodies");
    if (bodies != 'Y' && bodies != 'y' && length > SRV_ENVELOPE_LEN + IFC_HDR_LEN)
        length = SRV_ENVELOPE_LEN + IFC_HDR_LEN;
    // Server's table knows the layout of every code: the secrets its fields hold are masked.
    const ServiceEntry *entry = ::REQ_FindEntry(code);
    LOG_WritePayload(direction, slot.client_address, payload, length,
                     entry != nullptr ? entry->layout : nullptr, request);
}

void putEnvelopeField(char *envelope, const char *text, int width) {
    size_t n = strnlen(text, static_cast<size_t>(width));
    std::memcpy(envelope, text, n);
}

// The request service of a decoded payload (envelope first), in place.
void serve(ConnectionSlot &slot, int32_t &length, char *payload) {
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = length > SRV_ENVELOPE_LEN ? length - SRV_ENVELOPE_LEN : 0;
    if (unread > IFC_HDR_LEN) unread = IFC_HDR_LEN;
    const char *in = payload + SRV_ENVELOPE_LEN;
    IFC_GetString(unread, in, IFC_W_SERVICE, header.service);
    IFC_GetString(unread, in, IFC_W_ACTION, header.action);
    logPayload(slot, "IN ", header.service, payload, length, 1);
    if (!wellFormed(header.service)) {
        SVC_Printf(SVC_TRAFFIC, "\nUnknown service format: %s\n", header.service);
        return;
    }
    const ServiceGroup *group = SRV_ServiceGroup(header.service);
    // The service description of [Communication] Info, when a file is named.
    char description[64] = "";
    if (PAR_GetString(PAR_MAINSET, kComm, "Info")[0] != 0)
        std::snprintf(description, sizeof description, "%.50s", SRV_FindInfo(header.service));
    SVC_Printf(SVC_TRAFFIC, "\n\nSERVICE    : %s\nMODULE     : %s\nDESCRIPTION: %s\nACTION     : %s\n",
               header.service, group->module_name, description, header.action);
    int32_t recordLength = length - SRV_ENVELOPE_LEN;
    if (recordLength < 0) recordLength = 0;
    REQU_Service(recordLength, payload + SRV_ENVELOPE_LEN);
    length = recordLength + SRV_ENVELOPE_LEN;
    std::memset(payload, ' ', SRV_ENVELOPE_LEN);
    putEnvelopeField(payload + 30, group->short_name, 20);
    putEnvelopeField(payload + 50, description, 50);
    logPayload(slot, "OUT", header.service, payload, length, 0);
}

bool finishCall(Row &row);
bool replyFrame(Row &row, char *payload, int mode);

// One whole frame of a row: decoded, served and its reply queued (or its call parked); false
// when the row closes.
bool serveFrame(Row &row, const char *frame, int32_t size) {
    ConnectionSlot &slot = row.slot;
    int32_t bodyLength = 0;
    if (SRV_ParseFrameHead(frame, slot.client_version, bodyLength) != 0 ||
        bodyLength != size - SRV_HEAD_LEN)
        return false;
    if (std::strcmp(slot.client_version, "no_ver") == 0) {
        // File transfers belong to Server: the gateway keeps no files for its clients.
        SVC_Printf(SVC_ERROR, "%s Server [%d] File transfer not served by the gateway\n", now(),
                   slot.slot_number);
        return false;
    }
    char *payload = gateway.payload.data();
    std::memcpy(payload, frame + SRV_HEAD_LEN, static_cast<size_t>(bodyLength));
    slot.buffer = payload;
    slot.length = bodyLength;
    slot.last_activity = UTI_TimeKey();
    int mode = gateway.configured_mode;
    if (IOS_CheckIP(slot.client_address, "UNENCRYPTED") == 0) mode = 0;
    int unsupported = SRV_CheckVersion(&slot);
    int32_t raw = 0;
    int32_t expanded = SRV_DecodeBody(payload, bodyLength, mode, gateway.des_key,
                                      gateway.work.data(), payload, raw);
    if (expanded < 0) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] can not decrypt message, Exiting\n", now(),
                   slot.slot_number);
        return false;
    }
    slot.length = expanded;
    slot.read_raw += static_cast<uint32_t>(raw);
    slot.read_expanded += static_cast<uint32_t>(expanded);
    if (!unsupported) SRV_ReadEnvelope(&slot);
    SRV_SetCurrentSlot(&slot);
    int refused = IOS_CheckIP(slot.client_address, slot.application_id);
    if (unsupported || refused) {
        char line[SVC_LINE_SIZE];
        if (unsupported)
            std::snprintf(line, sizeof line, "%s Server [%d] does not support client version '%.6s'\n",
                          now(), slot.slot_number, slot.client_version);
        else
            std::snprintf(line, sizeof line,
                          "%s Server [%d] Denying Access to Client Address %s - rejecting\n", now(),
                          slot.slot_number, slot.client_address);
        SRV_ErrorReply(&slot, line);
        SVC_MsgOut(line, SVC_ERROR);
        return replyFrame(row, payload, mode);
    }
    // The request in a buffer of its own, served as a call: it may wait for its target.
    try {
        row.request.assign(payload, payload + kBufCap);
    } catch (const std::bad_alloc &) {
        return false;
    }
    row.request_length = slot.length;
    slot.buffer = row.request.data();
    row.request_mode = mode;
    Row *owner = &row;
    row.call = FarlinkCall::Start(
        [owner] { serve(owner->slot, owner->request_length, owner->request.data()); }, &slot);
    SRV_SetCurrentSlot(nullptr);
    if (!row.call->done()) return true; // parked: the reply comes when the target answers
    return finishCall(row);
}

// The reply of a finished call framed and queued; false when the row closes.
bool finishCall(Row &row) {
    row.call.reset();
    SESS_Sweep();
    row.slot.length = row.request_length;
    bool ok = replyFrame(row, row.request.data(), row.request_mode);
    std::vector<char>().swap(row.request);
    return ok;
}

bool replyFrame(Row &row, char *payload, int mode) {
    ConnectionSlot &slot = row.slot;
    int32_t compressed = 0;
    int32_t body = SRV_EncodeBody(payload, slot.length, mode, gateway.des_key, gateway.work.data(),
                                  payload, compressed);
    if (body < 0) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] can not encrypt message, Exiting\n", now(),
                   slot.slot_number);
        return false;
    }
    slot.written_raw += static_cast<uint32_t>(compressed);
    slot.written_expanded += static_cast<uint32_t>(slot.length);
    // The body fits six digits: at most SRV_BUFSIZE + SRV_BUFROOM bytes.
    char head[32];
    std::snprintf(head, sizeof head, "%-6.6s%06d", slot.client_version, static_cast<int>(body));
    row.output.assign(head, SRV_HEAD_LEN);
    row.output.append(payload, static_cast<size_t>(body));
    row.sent = 0;
    slot.state = SRV_WRITING;
    slot.buffer = nullptr;
    slot.last_activity = UTI_TimeKey();
    return true;
}

// Reads what the socket holds; false when the row was closed.
bool readInput(Row &row) {
    for (;;) {
        int32_t got = IOS_ReadSome(row.slot.socket, row.input.space(65536), 65536);
        if (got > 0) {
            row.input.added(got);
            row.accepted = 0;
            if (row.frame_started == 0) row.frame_started = SRV_FrameNowMs();
            if (row.input.size() > SRV_FRAME_MAX + 65536) return true; // served first
            continue;
        }
        if (got == 0) {
            row.peer_closed = true;
            return true;
        }
        if (got == IOS_AGAIN) return true;
        SVC_Printf(SVC_TRAFFIC, "%s Client Quit Connection\n", now());
        closeRow(row);
        return false;
    }
}

bool flushOutput(Row &row) {
    int rc = IOS_WriteSome(row.slot.socket, row.output.data(), row.output.size(), row.sent);
    if (rc == 0) return true;
    if (rc < 0) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] Socket write error: %s\n", now(), row.slot.slot_number,
                   IOS_ErrorMessage(0));
        closeRow(row);
        return false;
    }
    row.output.clear();
    row.sent = 0;
    row.slot.state = SRV_WAITING;
    if (row.close_after) {
        closeRow(row);
        return false;
    }
    return true;
}

// At most one frame of the row; its reply sent as far as the socket takes it.
void serveRow(Row &row) {
    if (row.slot.socket < 0 || !row.output.empty() || row.call != nullptr) return;
    int32_t size = row.input.frame();
    if (size == SRV_FRAME_BAD) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] Received Error in Protocol, Exiting\n", now(),
                   row.slot.slot_number);
        closeRow(row);
        return;
    }
    if (size > 0) {
        std::string frame(row.input.data(), static_cast<size_t>(size));
        row.input.consume(size);
        row.frame_started = row.input.size() > 0 ? SRV_FrameNowMs() : 0;
        if (!serveFrame(row, frame.data(), size)) {
            closeRow(row);
            return;
        }
        if (row.call == nullptr) flushOutput(row);
        return;
    }
    if (row.peer_closed) {
        SVC_Printf(SVC_TRAFFIC, "%s Client Closed Connection\n", now());
        closeRow(row);
    }
}

int clientRows() { return static_cast<int>(gateway.rows.size()); }

// Row n + i: the target socket the parked call of connection row i waits for, and its time.
short callWants(Row &row, int64_t &wake, int &socket) {
    socket = -1;
    if (row.call == nullptr || row.call->done()) return 0;
    if (row.call->deadline() < wake) wake = row.call->deadline();
    socket = row.call->socket();
    return row.call->events();
}

// The parked call resumed; its reply queued and sent when it ends.
void resumeCall(Row &row, short revents) {
    row.call->resume(revents);
    if (!row.call->done()) return;
    if (!finishCall(row)) {
        closeRow(row);
        return;
    }
    flushOutput(row);
}

short wants(int index, int64_t nowMs, int64_t &wake, int &socket) {
    if (index >= clientRows())
        return callWants(gateway.rows[static_cast<size_t>(index - clientRows())], wake, socket);
    Row &row = gateway.rows[static_cast<size_t>(index)];
    socket = row.slot.socket;
    if (socket < 0) return 0;
    if (!row.output.empty()) return POLLOUT;
    if (row.call != nullptr) {
        // Only a closing client matters now; further frames stay buffered (up to a limit).
        bool full = row.input.size() > SRV_FRAME_MAX + 65536;
        return row.peer_closed || full ? 0 : POLLIN;
    }
    if (row.input.frame() != SRV_FRAME_PARTIAL) wake = nowMs; // a further frame waits
    return row.peer_closed ? 0 : POLLIN;
}

void serveSlot(int index, short revents, int64_t) {
    if (index >= clientRows()) {
        Row &row = gateway.rows[static_cast<size_t>(index - clientRows())];
        if (row.call != nullptr && !row.call->done() && revents != 0) resumeCall(row, revents);
        return;
    }
    Row &row = gateway.rows[static_cast<size_t>(index)];
    if (row.call != nullptr) {
        if ((revents & (POLLIN | POLLERR | POLLHUP)) != 0 && !readInput(row)) return;
        if (row.peer_closed) {
            SVC_Printf(SVC_TRAFFIC, "%s Client Closed Connection\n", now());
            closeRow(row);
        }
        return;
    }
    if (!row.output.empty()) {
        if ((revents & (POLLOUT | POLLERR | POLLHUP)) != 0) flushOutput(row);
        return;
    }
    if ((revents & (POLLIN | POLLERR | POLLHUP)) != 0 && !readInput(row)) return;
    if (row.slot.state == SRV_NEW && row.accepted == 0) row.slot.state = SRV_READING;
    serveRow(row);
}

// Idle connections, frames that do not arrive in time, silent new connections.
void checkTimes(int64_t nowMs) {
    UtiTimeKey key = UTI_TimeKey();
    int64_t waitMs = static_cast<int64_t>(gateway.settings.wait) * 1000;
    for (Row &row : gateway.rows) {
        if (row.slot.socket < 0) continue;
        const char *why = nullptr;
        if (row.accepted != 0 && nowMs - row.accepted > kFirstByteMs)
            why = "No request";
        else if (row.frame_started != 0 && nowMs - row.frame_started > waitMs)
            why = "Frame not complete in time";
        else if (row.output.empty() && row.call == nullptr &&
                 key - row.slot.last_activity > static_cast<UtiTimeKey>(gateway.settings.max_idle))
            why = "Timed out";
        if (why == nullptr) continue;
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] %s [Address=%s]\n", now(), row.slot.slot_number, why,
                   row.slot.client_address);
        closeRow(row);
    }
}

int64_t lastCheck = 0;

// The folders of EXPORT's output and EXECUTE's command files, made when missing (the owner's
// alone: exports and command files are the administrator's).
void makeBatchFolders() {
    for (const char *key : {"Export", "Command"}) {
        const char *folder = PAR_GetString(PAR_MAINSET, "Directories", key);
        if (folder[0] != 0 && mkdir(folder, 0700) != 0 && errno != EEXIST)
            SVC_Printf(SVC_ERROR, "Cannot make the folder %s (%s)\n", folder, std::strerror(errno));
    }
}

void afterPass(bool timedOut, int64_t nowMs) {
    // Parked calls whose time came: a target past its limit, a call waiting for its turn.
    for (Row &row : gateway.rows)
        if (row.call != nullptr && !row.call->done() && nowMs >= row.call->deadline())
            resumeCall(row, 0);
    if (timedOut || nowMs - lastCheck >= 1000) {
        checkTimes(nowMs);
        lastCheck = nowMs;
    }
}

void closeAll() {
    for (Row &row : gateway.rows)
        if (row.slot.socket >= 0) closeRow(row);
    if (gateway.listener >= 0) {
        close(gateway.listener);
        gateway.listener = -1;
    }
    SRV_SetCurrentSlot(nullptr);
}


} // namespace

void FARLINK_Shutdown() {
    // Parked calls end before the sessions they wait on.
    for (Row &row : gateway.rows)
        if (row.call != nullptr) closeRow(row);
    SESS_End();
    DBM_CloseAll();
    int32_t job = 0;
    if (JOB_Open(&job, "SHUTDOWN", "---") == 0) {
        JOB_Close(job, 0);
        SRV_WriteJobLine(job, "SHUTDOWN", 0);
    }
    BAT_MsgClose();
    SYS_END();
    LOG_Close();
    SRV_InfoFree();
    closeAll();
    PAR_FreeCfg();
}

int FARLINK_Main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (PAR_Config("farlink.cfg") != 0) {
        SVC_MsgOut("Error reading configuration\n", SVC_ERROR);
        return 1;
    }
    int mode = PAR_GetInt(PAR_MAINSET, kComm, "Encryption");
    gateway.configured_mode = mode >= 0 && mode <= 2 ? mode : 0;
    int haveKey = SRV_ReadDesKey(gateway.des_key);
    if (gateway.configured_mode == 2 && !haveKey) {
        // An all-zero key would let anyone read and forge the traffic.
        SVC_MsgOut("Encryption 2 (DES) needs the key file named by DESKey - not started\n",
                   SVC_ERROR);
        PAR_FreeCfg();
        return 1;
    }
    const char *invalid = SRV_ReadCommParams(gateway.settings);
    if (invalid != nullptr) {
        SVC_Printf(SVC_ERROR, "Invalid configuration parameter: %s\n", invalid);
        PAR_FreeCfg();
        return 1;
    }
    SVC_Printf(SVC_NOTICE, "%s Korvella %d.%d Z39.50 gateway\n", now(), VERSION_MAJOR, VERSION_MINOR);
    STARTUP_Farlink();
    makeBatchFolders();
    struct sigaction stop{};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGABRT, SIGQUIT})
        sigaction(s, &stop, nullptr);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    SVC_SetShutdown(nullptr, nullptr);
    if (openListener() != 0) {
        PAR_FreeCfg();
        return 1;
    }
    SrvProgram program;
    program.listener = gateway.listener;
    program.rows = 2 * static_cast<int>(gateway.rows.size());
    program.wants = wants;
    program.accept_slot = acceptOne;
    program.serve_slot = serveSlot;
    program.after_pass = afterPass;
    lastCheck = SRV_FrameNowMs();
    SRV_RunLoop(program, stopSignal);
    for (int s : {SIGINT, SIGTERM, SIGABRT, SIGQUIT})
        std::signal(s, SIG_IGN);
    if (stopSignal != 0) SVC_Printf(SVC_NOTICE, "Signal %d received...\n", static_cast<int>(stopSignal));
    SVC_Printf(SVC_NOTICE, "%s Performing shutdown\n", now());
    FARLINK_Shutdown();
    return 0;
}

} // namespace farlink
