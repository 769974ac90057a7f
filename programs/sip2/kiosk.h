// Kiosk, the SIP2 self-check server: start-up from ../etc/kiosk.cfg, the listening socket,
// the connection table and the loop that reads one message per line and answers it.
//
// One process, one thread, and no machine waits for another: every socket is non-blocking,
// each row has its own input and output (the input bounded: a socket is read only while its
// row holds less than KIO_INPUT_ROOM bytes, and a line past SIP2_DATA is dropped as it
// arrives), a pass serves at most one message per row, a row whose started message (or, from
// its accept, whose first message) does not end within MaxIdle seconds (10 when MaxIdle is 0)
// is closed, and a held-back answer (the resend request's second) is a timer of its row.
// An address the IP filter denies is closed at its accept and never holds a row; with the
// table full, the row idle longest that has no login gives way to the new connection.
// A message that asks Server is served as a task (server/frame/task.h) that parks on its
// Server call: while one machine waits for Server, the loop reads, answers and times out the
// others. A row serves one message at a time, so each machine's answers keep its order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "programs/sip2/sip2.h"
#include "server/frame/task.h"

// Row states.
constexpr int KIO_FREE = 0;
constexpr int KIO_READING = 1;
constexpr int KIO_WRITING = 2;
constexpr int KIO_WAITING = 3;
constexpr int KIO_NEW = 4;
constexpr int KIO_CALLING = 5; // its message waits for its Server call

/// One row of the connection table.
struct Sip2Connection {
    int socket = -1;
    int state = KIO_FREE;
    long last_use = 0; // UTI_TimeKey seconds of the last message or accept
    int slot = 0;      // 1 to MaxConns, fixed
    long bytes_read = 0;
    long bytes_written = 0;
    char address[21] = "";
    char port[8] = "";
    std::string input;        // received bytes the line reader has not taken yet
    std::string message;      // the message being read
    bool discarding = false;  // the rest of a line over SIP2_DATA bytes is dropped
    long started = 0;         // UTI_TimeKey second of the current message's first byte
    std::string output;       // the answer not yet sent
    int answer_length = 0;    // bytes of the answer with its CR
    int64_t send_at_ms = 0;   // monotonic ms before which the answer is held back
    bool peer_closed = false; // the peer sent its end
    bool close_after = false; // close once the output is sent
    bool served = false;      // a whole message came on this row
    Sip2Session session;
    // The message being served (KIO_CALLING): its task, parked on its Server call, and its
    // buffer, in which the answer is written.
    std::unique_ptr<FrameTask> call;
    std::string work;
    int32_t work_length = 0;
};

/// The settings of [SelfCheck] that the program reads at start.
struct KioskSettings {
    int port = 0;
    std::string listen; // dotted address to listen on; empty: every address
    int queue = 5;
    int max_conns = 10;
    int max_idle = 0;
};

/// Bytes of received input a row holds at most before its socket is read again.
constexpr size_t KIO_INPUT_ROOM = 65536;

/// Reads Port, Queue, MaxConns, MaxIdle and Listen of [SelfCheck] (a number of 1 or more is
/// taken, else the default; Listen a dotted IPv4 address or empty); null, or "Port" when it
/// is missing or not a port, "Listen" when it is not an address.
const char *KIO_ReadParams(KioskSettings &settings);

/// Takes the next message of a row from its input: true with the message (NUL bytes, empty
/// lines and the Telnet negotiation FF FB 01 FF FD 01 dropped); overlong is set instead
/// when a line of more than SIP2_DATA bytes ended (discarded to its end). false while the
/// line has not ended.
bool KIO_TakeMessage(Sip2Connection &row, std::string &message, bool &overlong);

/// The whole program: start-up, loop, shutdown; the exit status (0, 1 when the start fails).
int KIO_Main();
