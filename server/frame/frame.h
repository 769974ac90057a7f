// The frame of the single-threaded daemons (Server's core and Kiosk): the parameter table of
// a configuration section, and the steps of the select loop over a program's connection
// table. The program keeps its rows; the frame asks it, row by row, what to wait for, waits
// for the sockets and the nearest timer, and hands each row its turn in table order, then
// the listening socket; the daily shutdown schedule (svc.h) and a stop signal end the loop.
#pragma once

#include <poll.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>

/// One numeric key of a parameter table: a value of 1 or more (and at most max, when max is
/// above 0) is taken, anything else gives the fallback; a required key has no fallback.
struct SrvParam {
    const char *key;
    int fallback;
    int *target;
    bool required;
    int max;
};

/// Reads the table's keys from section of configuration set 2: null, or the name of the
/// first required key without a usable value.
const char *SRV_ReadCommParams(const SrvParam *table, size_t count, const char *section);

/// What a program gives the loop: its listening socket, its rows and what it does with them.
struct SrvProgram {
    int listener = -1;
    int rows = 0;
    /// What the loop waits for on row (POLLIN, POLLOUT or 0) and its socket (-1 for a free
    /// row); the row may bring the pass's wake-up forward (ms of the monotonic clock).
    short (*wants)(int row, int64_t now, int64_t &wake, int &socket) = nullptr;
    /// The program's SRV_AcceptSlot: takes one or more waiting connections (IOS_AcceptOne).
    void (*accept_slot)() = nullptr;
    /// The program's SRV_ServeSlot: the row's turn in a pass, with what its socket is ready
    /// for (0: nothing, the row's timers and what it holds may still call for work).
    void (*serve_slot)(int row, short revents, int64_t now) = nullptr;
    /// After each pass; timedOut: nothing was ready.
    void (*after_pass)(bool timedOut, int64_t now) = nullptr;
};

/// The poll set of one pass: the listening socket first (not while it rests after a failing
/// accept, IOS_AcceptPausedUntil), then every used row with what it waits for; rows names
/// each entry's row (-1 the listener). Returns the highest descriptor.
int SRV_BuildSelectSets(const SrvProgram &program, std::vector<pollfd> &fds,
                        std::vector<int> &rows, int64_t now, int64_t &wake);
/// Gives every used row its turn in table order, then the program's accept when the
/// listening socket is ready.
void SRV_ServeReady(const SrvProgram &program, const std::vector<pollfd> &fds,
                    const std::vector<int> &rows, int64_t now);
/// The loop: passes of at most one second while the shutdown state is 0 and stop is 0.
/// A failing wait is reported ("Select failed: ...") and the loop goes on.
void SRV_RunLoop(const SrvProgram &program, volatile sig_atomic_t &stop);
/// Milliseconds of the monotonic clock.
int64_t SRV_FrameNowMs();
