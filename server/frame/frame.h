// The frame of the single-threaded daemons (Server's core, Kiosk and Farlink): the parameter
// table of a configuration section, and the steps of the select loop over a program's
// connection table. The program keeps its rows; the frame asks it, row by row, what to wait
// for, waits for the sockets, the program's own descriptors and the nearest timer, and hands
// each row its turn, then the listening socket; the daily shutdown schedule (svc.h) and a
// stop signal end the loop. Server runs its own passes on the same steps (the poll set, the
// wait, the turns, the late look).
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

/// What the entries of a pass's poll set stand for besides a row's index.
constexpr int SRV_ENTRY_LISTENER = -1; // the listening socket
constexpr int SRV_ENTRY_TIMER = -2;    // the wait's timer descriptor (SRV_WaitPass)

/// A descriptor of the program's own that a pass waits on for input (an event, a signal
/// descriptor); what names its entry (below SRV_ENTRY_TIMER).
struct SrvExtra {
    int fd;
    int what;
};

/// What a program gives the loop: its listening socket, its rows and what it does with them.
struct SrvProgram {
    int listener = -1;
    int rows = 0;
    /// Waited on before the listener, in this order.
    std::vector<SrvExtra> extras;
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

/// The poll set of one pass: the program's extra descriptors, the listening socket (not
/// while it rests after a failing accept, IOS_AcceptPausedUntil, nor when it is -1: the
/// wake-up then still comes at the pause's end), then every used row with
/// what it waits for; rows names each entry (a row's index, SRV_ENTRY_LISTENER or an extra's
/// what). Returns the highest descriptor.
int SRV_BuildSelectSets(const SrvProgram &program, std::vector<pollfd> &fds,
                        std::vector<int> &rows, int64_t now, int64_t &wake);

/// The deadline of a pass's wait, kept in a timer descriptor: a wait with a timeout of its
/// own arms and cancels a kernel timer each time it sleeps, a microsecond or more of every
/// request. The descriptor is set again only when the deadline comes earlier than the one it
/// holds or that one has passed; a later deadline keeps it, and the pass it wakes early finds
/// nothing due and sets the next.
class SrvWaitTimer {
public:
    SrvWaitTimer();
    ~SrvWaitTimer();
    SrvWaitTimer(const SrvWaitTimer &) = delete;
    SrvWaitTimer &operator=(const SrvWaitTimer &) = delete;

    int fd() const { return fd_; }
    /// Runs out at wake (ms of SRV_FrameNowMs) or earlier; false when the descriptor cannot
    /// hold it (the wait then gives its own timeout).
    bool arm(int64_t wake, int64_t now);
    /// After the descriptor was readable: its expiry taken, the next wait sets it anew.
    void ran();

private:
    int fd_;
    int64_t armed_ = 0; // deadline set, 0 for none
};

/// Waits for the poll set until wake (ms of SRV_FrameNowMs). With a timer, a wait that may
/// sleep ends at the timer's deadline (its entry, SRV_ENTRY_TIMER, is added last); a look
/// without waiting needs none. mask, when given, is the signal mask during the wait. The
/// number of ready entries without the timer's, or -1 (errno). timerWatched: the timer's
/// descriptor is watched through another entry (an epoll set of the caller's), so it is armed
/// but not added, and the caller takes its expiry.
int SRV_WaitPass(std::vector<pollfd> &fds, std::vector<int> &rows, SrvWaitTimer *timer,
                 int64_t wake, int64_t now, const sigset_t *mask, bool timerWatched = false);
/// Gives each of the rows [0, used) one turn, going round from the row after last (table
/// order for -1); serve(row) returns false to end the turns.
template <typename Serve> void SRV_InTurn(int used, int last, Serve &&serve) {
    int start = last >= -1 && last + 1 < used ? last + 1 : 0;
    for (int k = 0; k < used; ++k) {
        int row = start + k < used ? start + k : start + k - used;
        if (!serve(row)) return;
    }
}
/// The rows polled for input alone that were not ready and are still open: their next input
/// has often come while the pass served the others. One look without waiting; ready gets
/// those that have input now, in the set's order.
void SRV_LateLook(const std::vector<pollfd> &fds, const std::vector<int> &rows,
                  bool (*open)(int row), std::vector<int> &ready);
/// Gives every used row its turn in table order, then the program's accept when the
/// listening socket is ready.
void SRV_ServeReady(const SrvProgram &program, const std::vector<pollfd> &fds,
                    const std::vector<int> &rows, int64_t now);
/// The loop: passes of at most one second while the shutdown state is 0 and stop is 0.
/// A failing wait is reported ("Select failed: ...") and the loop goes on.
void SRV_RunLoop(const SrvProgram &program, volatile sig_atomic_t &stop);
/// Milliseconds of the monotonic clock.
int64_t SRV_FrameNowMs();
