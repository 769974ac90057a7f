// Kiosk's start-up, connection table, line reader and writer, and its loop.
#include "programs/sip2/kiosk.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/program_log.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/frame/frame.h"
#include "server/frame/ios.h"
#include "server/frame/svc.h"
#include "server/startup/startup.h"

namespace {

constexpr int VERSION_MAJOR = 5;
constexpr int VERSION_MINOR = 0;
// Seconds a started message may take to end, and a new row to send its first message, when
// MaxIdle is 0.
constexpr int kMessageTime = 10;
// Bytes taken from a socket at one read.
constexpr size_t kReadPiece = 4096;

volatile sig_atomic_t stopSignal = 0;

// Room of a message's task: the handlers keep their buffers on the heap.
constexpr size_t kCallStack = 1u << 20;

struct Kiosk {
    KioskSettings settings;
    int listener = -1;
    std::vector<Sip2Connection> rows;
} kiosk;

void onStop(int signal) {
    if (stopSignal == 0) stopSignal = signal;
}

long nowKey() { return static_cast<long>(UTI_TimeKey()); }

const char *now() { return DAT_Sysdate(nullptr); }

void clearSlot(Sip2Connection &row) {
    // A message waiting for Server is cancelled and ends (its call fails) before its row goes.
    row.call.reset();
    int slot = row.slot;
    row = Sip2Connection{};
    row.slot = slot;
}

// Closes gracefully: what was queued still reaches the peer.
void closeSlot(Sip2Connection &row) {
    if (row.socket >= 0) {
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Closed Connection [Address=%s]\n", now(), row.slot,
                   row.address);
        shutdown(row.socket, SHUT_RDWR);
        close(row.socket);
    }
    clearSlot(row);
}

void closeAll() {
    for (Sip2Connection &row : kiosk.rows)
        if (row.state != KIO_FREE) closeSlot(row);
    if (kiosk.listener >= 0) {
        shutdown(kiosk.listener, SHUT_RDWR);
        close(kiosk.listener);
        kiosk.listener = -1;
    }
}

int socketFailure(const char *format) {
    SVC_Printf(SVC_ERROR, format, IOS_ErrorMessage(0));
    if (kiosk.listener >= 0) close(kiosk.listener);
    kiosk.listener = -1;
    return -1;
}

int openListener() {
    if (IOS_OpenListener(kiosk.listener, kiosk.settings.listen.c_str(), kiosk.settings.port,
                         kiosk.settings.queue, 0) != 0)
        return -1;
    try {
        kiosk.rows.clear();
        kiosk.rows.resize(static_cast<size_t>(kiosk.settings.max_conns));
    } catch (const std::bad_alloc &) {
        SVC_MsgOut("Out of memory\n", SVC_ERROR);
        return socketFailure("%s");
    }
    for (size_t i = 0; i < kiosk.rows.size(); ++i)
        kiosk.rows[i].slot = static_cast<int>(i) + 1;
    return 0;
}

// The row that gives way when the table is full: of the idle rows without a login (no
// message and no answer under way), the one idle longest; null when there is none.
Sip2Connection *rowToGiveWay() {
    Sip2Connection *chosen = nullptr;
    for (Sip2Connection &row : kiosk.rows) {
        if (row.state == KIO_FREE || row.state == KIO_CALLING || row.session.logged_in ||
            !row.output.empty() ||
            !row.input.empty() || !row.message.empty() || row.discarding)
            continue;
        int waiting = 0; // bytes in the socket not read yet: not idle either
        if (ioctl(row.socket, FIONREAD, &waiting) == 0 && waiting > 0) continue;
        if (chosen == nullptr || row.last_use < chosen->last_use) chosen = &row;
    }
    return chosen;
}

// Accepts one waiting connection into the first free row; false when none was waiting. An
// address the filter denies is closed at once and takes no row.
bool acceptOne() {
    int s = -1;
    IosPeer peer;
    if (IOS_AcceptOne(kiosk.listener, s, peer, 0) != 1) return false;
    const char *address = peer.address;
    if (IOS_CheckIP(address, "SIP") != 0) {
        SVC_Printf(SVC_ERROR, "%s Denying Access to Client Address %s - rejecting\n", now(), address);
        close(s);
        return true;
    }
    Sip2Connection *free = nullptr;
    for (Sip2Connection &row : kiosk.rows)
        if (row.state == KIO_FREE) {
            free = &row;
            break;
        }
    if (free == nullptr && (free = rowToGiveWay()) != nullptr) {
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Idle without login, given to a new connection [Address=%s]\n",
                   now(), free->slot, free->address);
        closeSlot(*free);
    }
    if (free == nullptr) {
        SVC_Printf(SVC_ERROR, "%s Connection table full - rejecting\n", now());
        shutdown(s, SHUT_RDWR);
        close(s);
        return true;
    }
    Sip2Connection &row = *free;
    row.socket = s;
    row.state = KIO_NEW;
    row.last_use = nowKey();
    std::snprintf(row.address, sizeof row.address, "%s", address);
    std::snprintf(row.port, sizeof row.port, "%s", peer.port);
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Initialized from Address %s:%s\n", now(), row.slot,
               row.address, row.port);
    return true;
}

// Accepts the connections waiting at the listener. A pass that serves many messages lasts
// as long as their handlers, so taking one connection per pass would keep a machine that
// connects under load waiting for many passes; at most one more than the table holds.
void acceptWaiting() {
    for (size_t n = 0; n <= kiosk.rows.size() && acceptOne(); ++n) {
    }
}

// Reads what the socket holds into the row's input, up to KIO_INPUT_ROOM bytes held (the
// rest waits in the socket); false when the row was closed.
bool readInput(Sip2Connection &row) {
    char piece[kReadPiece];
    if (row.input.capacity() < KIO_INPUT_ROOM + kReadPiece) row.input.reserve(KIO_INPUT_ROOM + kReadPiece);
    while (row.input.size() < KIO_INPUT_ROOM) {
        int32_t got = IOS_ReadSome(row.socket, piece, static_cast<int32_t>(sizeof piece));
        // Read until the socket is empty, so that a peer's end behind its last bytes is seen
        // in the same pass.
        if (got > 0) {
            row.input.append(piece, static_cast<size_t>(got));
            continue;
        }
        if (got == 0) {
            row.peer_closed = true;
            return true;
        }
        if (got == IOS_AGAIN) return true;
        if (errno == ECONNRESET)
            SVC_Printf(SVC_TRAFFIC, "%s Client Quit Connection\n", now());
        else
            SVC_Printf(SVC_ERROR, "%s Server [%d] Socket read error: %s\n", now(), row.slot,
                       IOS_ErrorMessage(0));
        closeSlot(row);
        return false;
    }
    return true;
}

// Sends what the socket takes of the row's answer; false when the row was closed.
bool flushOutput(Sip2Connection &row) {
    if (!row.output.empty()) {
        size_t sent = 0;
        int rc = IOS_WriteSome(row.socket, row.output.data(), row.output.size(), sent);
        row.bytes_written += static_cast<long>(sent);
        row.output.erase(0, sent);
        if (rc == 0) return true;
        if (rc < 0) {
            SVC_Printf(SVC_ERROR, "%s Server [%d] Socket write error: %s\n", now(), row.slot,
                       IOS_ErrorMessage(0));
            closeSlot(row);
            return false;
        }
    }
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Wrote %d Bytes, Total %ld Bytes\n", now(), row.slot,
               row.answer_length, row.bytes_written);
    row.state = KIO_WAITING;
    if (row.close_after) {
        closeSlot(row);
        return false;
    }
    return true;
}

// The answer of the row's message, written in its buffer, queued with its CR (held back as
// the message layer asks).
void answer(Sip2Connection &row) {
    row.call.reset();
    if (row.session.close) {
        closeSlot(row);
        return;
    }
    row.output.assign(row.work.data(), static_cast<size_t>(row.work_length));
    row.output += '\r';
    row.answer_length = row.work_length + 1;
    row.state = KIO_WRITING;
    row.send_at_ms = SRV_FrameNowMs() + row.session.hold_ms;
}

// Answers one message of the row: the IP filter, then the message layer in a task of its own,
// answered at once unless it waits for Server (KIO_CALLING: the loop resumes it).
void serveMessage(Sip2Connection &row, const std::string &message, bool overlong) {
    row.last_use = nowKey();
    row.served = true;
    row.bytes_read += static_cast<long>(message.size());
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Read %d Bytes, Total %ld Bytes\n", now(), row.slot,
               static_cast<int>(message.size()), row.bytes_read);
    if (IOS_CheckIP(row.address, "SIP") != 0) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] Denying Access to Client Address %s - rejecting\n",
                   now(), row.slot, row.address);
        closeSlot(row);
        return;
    }
    row.work.assign(static_cast<size_t>(SIP2_DATA) + 1, '\0');
    row.work_length = 0;
    if (overlong) {
        SIP2_ServiceTooLong(row.session, row.work.data(), row.work_length);
        answer(row);
        return;
    }
    row.work_length = static_cast<int32_t>(message.size());
    std::memcpy(row.work.data(), message.data(), message.size());
    Sip2Connection *served = &row;
    auto body = [served] { SIP2_Service(served->session, served->work.data(), served->work_length); };
    FrameTask::Options options;
    options.stack_bytes = kCallStack;
    options.socket_waits = true;
    SIP2_SetMachineAddress(row.address); // the task's request context takes it along
    row.call = FrameTask::Create(body, options);
    SIP2_SetMachineAddress("");
    if (row.call == nullptr) {
        // Without a stack of its own the message is served to its end at once.
        SIP2_SetMachineAddress(row.address);
        body();
        SIP2_SetMachineAddress("");
        answer(row);
        return;
    }
    if (row.call->Resume()) {
        row.state = KIO_CALLING;
        return;
    }
    answer(row);
}

// The row's message goes on with what its Server call's socket is ready for (0: its time).
void resumeCall(Sip2Connection &row, short ready) {
    if (row.call->Resume(ready)) return;
    answer(row);
    if (row.state == KIO_WRITING && row.send_at_ms <= SRV_FrameNowMs()) flushOutput(row);
}

// The rows whose started message did not end in time, those whose first message did not
// come in time (from the accept), and with MaxIdle the idle rows.
void checkTimes() {
    long key = nowKey();
    int messageTime = kiosk.settings.max_idle > 0 ? kiosk.settings.max_idle : kMessageTime;
    for (Sip2Connection &row : kiosk.rows) {
        if (row.state == KIO_FREE || row.state == KIO_CALLING) continue; // Wait bounds a call
        bool started = !row.message.empty() || row.discarding;
        if (started && key - row.started > messageTime) {
            SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Message not ended in time [Address=%s]\n", now(),
                       row.slot, row.address);
            closeSlot(row);
        } else if ((kiosk.settings.max_idle > 0 || !row.served) && row.output.empty() &&
                   key - row.last_use > messageTime) {
            SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Timed out [Address=%s]\n", now(), row.slot,
                       row.address);
            closeSlot(row);
        }
    }
}

// One row after its socket was read: at most one message served.
void serveRow(Sip2Connection &row) {
    if (row.state == KIO_FREE || !row.output.empty()) return;
    std::string message;
    bool overlong = false;
    if (KIO_TakeMessage(row, message, overlong)) {
        serveMessage(row, message, overlong);
        return;
    }
    if (!row.peer_closed) return;
    // The peer ended: a message begun is still served, then the row closes.
    if (!row.message.empty()) {
        message.swap(row.message);
        row.close_after = true;
        serveMessage(row, message, false);
        return;
    }
    SVC_Printf(SVC_TRAFFIC, "%s Client Closed Connection\n", now());
    closeSlot(row);
}

// ---- The program's side of the frame's loop ----

short wants(int index, int64_t now, int64_t &wake, int &socket) {
    Sip2Connection &row = kiosk.rows[static_cast<size_t>(index)];
    socket = row.socket;
    if (row.state == KIO_FREE) return 0;
    if (row.state == KIO_CALLING) {
        // The row waits for its Server call: its socket and its time, not the machine's (only
        // its time while it waits for its turn to call).
        int64_t deadline = row.call->deadline();
        if (deadline > 0 && deadline < wake) wake = deadline;
        if (row.call->socket() < 0) return 0;
        socket = row.call->socket();
        return row.call->events();
    }
    if (!row.output.empty()) {
        if (row.send_at_ms <= now) return POLLOUT;
        if (row.send_at_ms < wake) wake = row.send_at_ms; // a held answer: its timer
        return 0;
    }
    if (!row.input.empty()) wake = now; // a further message may wait in the input
    return row.peer_closed ? 0 : POLLIN;
}

// A row's turn: what its socket holds is read or its answer sent, then at most one message
// served and its answer sent when the socket takes it.
void serveSlot(int index, short revents, int64_t now) {
    Sip2Connection &row = kiosk.rows[static_cast<size_t>(index)];
    if (row.state == KIO_CALLING) {
        if (revents != 0 || (row.call->deadline() > 0 && now >= row.call->deadline()))
            resumeCall(row, revents);
        return;
    }
    if ((revents & POLLOUT) != 0 || (!row.output.empty() && row.send_at_ms <= now &&
                                     (revents & (POLLERR | POLLHUP)) != 0)) {
        flushOutput(row);
        return;
    }
    if ((revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (!readInput(row)) return;
        if (row.state == KIO_NEW) row.state = KIO_READING;
    }
    if (row.state == KIO_FREE || !row.output.empty()) return;
    if (row.input.empty() && !row.peer_closed) return;
    serveRow(row);
    if (row.state == KIO_WRITING && row.send_at_ms <= SRV_FrameNowMs()) flushOutput(row);
}

int64_t lastCheck = 0;

// Time-outs are looked for when a pass found nothing ready, and at least once a second.
void afterPass(bool timedOut, int64_t now) {
    if (timedOut || now - lastCheck >= 1000) {
        checkTimes();
        lastCheck = now;
    }
}

void loop() {
    SrvProgram program;
    program.listener = kiosk.listener;
    program.rows = static_cast<int>(kiosk.rows.size());
    program.wants = wants;
    program.accept_slot = acceptWaiting;
    program.serve_slot = serveSlot;
    program.after_pass = afterPass;
    lastCheck = SRV_FrameNowMs();
    SRV_RunLoop(program, stopSignal);
    if (stopSignal != 0) SVC_Printf(SVC_NOTICE, "Signal %d received...\n", static_cast<int>(stopSignal));
}

// At the stop the messages waiting for Server end at once (their calls fail) and their
// answers go out before the rows close.
void endCalls() {
    for (Sip2Connection &row : kiosk.rows) {
        if (row.state != KIO_CALLING) continue;
        row.call->Cancel();
        while (row.call->Resume()) {
        }
        answer(row);
        if (row.state == KIO_WRITING) flushOutput(row);
    }
}

void cleanUp() {
    endCalls();
    const CallLoadFigures load = SIP2_CallLoad();
    SVC_Printf(SVC_NOTICE,
               "%s Server calls under way on average %.2f in %.1f s, %.2f while more than 8 messages "
               "were at their calls (%.1f s)\n",
               now(), load.calls, load.seconds, load.crowded_calls, load.crowded_seconds);
    SVC_Printf(SVC_NOTICE, "%s Performing shutdown\n", now());
    MSG_Close(&COMM.message_table);
    PLOG_Close();
    closeAll();
    PAR_FreeCfg();
}

} // namespace

const char *KIO_ReadParams(KioskSettings &settings) {
    const SrvParam table[] = {
        {"Port", 0, &settings.port, true, 65535},
        {"Queue", 5, &settings.queue, false, 0},
        {"MaxConns", 10, &settings.max_conns, false, 0},
        {"MaxIdle", 0, &settings.max_idle, false, 0},
    };
    const char *invalid = SRV_ReadCommParams(table, sizeof table / sizeof table[0], "SelfCheck");
    if (invalid != nullptr) return invalid;
    const char *listen = PAR_GetString(PAR_MAINSET, "SelfCheck", "Listen");
    in_addr address{};
    if (listen[0] != 0 && (std::strlen(listen) > 15 || inet_pton(AF_INET, listen, &address) != 1))
        return "Listen";
    settings.listen = listen;
    return nullptr;
}

bool KIO_TakeMessage(Sip2Connection &row, std::string &message, bool &overlong) {
    static const char kTelnet[] = "\xFF\xFB\x01\xFF\xFD\x01";
    overlong = false;
    size_t at = 0;
    bool done = false;
    while (at < row.input.size() && !done) {
        if (row.discarding) {
            // The rest of a line past the bound is dropped up to its end, never kept.
            size_t end = row.input.find_first_of("\r\n", at);
            if (end == std::string::npos) {
                at = row.input.size();
                break;
            }
            at = end + 1;
            row.discarding = false;
            overlong = true;
            done = true;
            continue;
        }
        char c = row.input[at++];
        if (c == 0) continue;
        if (c == '\r' || c == '\n') {
            if (!row.message.empty()) done = true;
            continue;
        }
        if (row.message.size() >= static_cast<size_t>(SIP2_DATA)) {
            row.message.clear();
            row.discarding = true;
            continue;
        }
        if (row.message.empty()) row.started = nowKey(); // the message's time runs from here
        row.message += c;
        if (row.message.size() == 6 && row.message == std::string(kTelnet, 6)) {
            SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Skipping SIP2 INIT sequence\n", now(), row.slot);
            row.message.clear();
        }
    }
    row.input.erase(0, at);
    if (!done) return false;
    message.clear();
    if (!overlong) message.swap(row.message);
    return true;
}

int KIO_Main() {
    if (PAR_Config("kiosk.cfg") != 0) {
        SVC_MsgOut("Error reading configuration\n", SVC_ERROR);
        return 1;
    }
    const char *invalid = KIO_ReadParams(kiosk.settings);
    if (invalid != nullptr) {
        SVC_Printf(SVC_ERROR, "Invalid configuration parameter: %s\n", invalid);
        PAR_FreeCfg();
        return 1;
    }
    STARTUP_Kiosk();
    SVC_Printf(SVC_NOTICE, "%s Korvella %d.%d SIP2 self-check server\n", now(), VERSION_MAJOR,
               VERSION_MINOR);
    struct sigaction stop{};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGQUIT})
        sigaction(s, &stop, nullptr);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    SVC_SetShutdown(nullptr, nullptr);
    COMM.config_set = PAR_MAINSET;
    if (MSG_Open(&COMM.message_table) != 0) {
        PAR_FreeCfg();
        SVC_MsgOut("Could not open message texts\n", SVC_ERROR);
        return 1;
    }
    PLOG_Open("Logfile");
    MSG_Get(PAR_GetString(PAR_MAINSET, "Korvella", "Language"));
    if (openListener() != 0) {
        PAR_FreeCfg();
        return 1;
    }
    loop();
    cleanUp();
    return 0;
}
