// Process-wide state of the server core, shared by its own files only (one thread).
#pragma once

#include <csignal>

#include "server/core/srv.h"

struct SrvState {
    ConnectionSlot *table = nullptr; // MaxConns rows
    int table_size = 0;
    ConnectionSlot *current = nullptr; // slot of the request being served, kept afterwards
    int listen_socket = -1;
    CommSettings settings{};
    int configured_mode = 0; // Encryption setting
    int mode = 0;            // mode of the cycle being run
    char des_key[9] = {};    // 8 key bytes and a terminator
    int loop_state = 0;      // nonzero ends the loop
};

extern SrvState SRV;
// The termination signals.
constexpr int SRV_TERM_SIGNALS[] = {SIGINT, SIGTERM, SIGABRT, SIGQUIT};
// Signal number of a termination signal received, 0 while none.
extern volatile sig_atomic_t SRV_signal;

// The three body buffers: receive, work (decryption and compression), send (+ frame head).
extern char SRV_recvBuffer[];
extern char SRV_workBuffer[];
extern char SRV_sendBuffer[];
constexpr int32_t SRV_BUFCAP = SRV_BUFSIZE + SRV_BUFROOM;

/// One pass's worth of ready sockets: serve at most one request or accept one connection.
void SRV_ServeReady(const fd_set &readSet, const fd_set &writeSet);
/// Closes the slots idle for longer than MaxIdle.
void SRV_CloseIdle();
/// Closes every used slot and the listening socket.
void SRV_CloseAll();
/// The select loop until the loop state is nonzero or a termination signal arrives.
void SRV_Loop();
