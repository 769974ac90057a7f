// A request served as a call of its own: the request runs on a stack of its own, and where it
// waits for a target (FARLINK_Await) it is parked and the loop serves the other clients; the
// loop resumes it when the target's socket is ready or its time limit passes. The request's
// share of the server context (pool, file, user, languages, sublibrary, list counters, the
// reply's write window, the current slot) is put back at every resumption, so that the
// handler's code runs as it did when the request held the process.
//
// One call waits for at most one socket at a time. A cancelled call (its client went away)
// runs to its end at once: every later FARLINK_Await answers -1 without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct ConnectionSlot;

class FarlinkCall {
public:
    /// Runs body for the request of slot until it ends or first waits.
    static std::unique_ptr<FarlinkCall> Start(std::function<void()> body, ConnectionSlot *slot);
    ~FarlinkCall();
    FarlinkCall(const FarlinkCall &) = delete;
    FarlinkCall &operator=(const FarlinkCall &) = delete;

    bool done() const;
    /// What the parked call waits for: a socket (-1: only its time) with poll events, and the
    /// ms of the monotonic clock at which it is resumed without readiness.
    int socket() const;
    short events() const;
    int64_t deadline() const;
    /// Resumes a parked call with what its socket is ready for (0: its time passed).
    void resume(short revents);
    /// Cancels the call: it is resumed and runs to its end.
    void cancel();

    struct State;

private:
    explicit FarlinkCall(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// Inside a call: parks it until socket is ready for events or deadline (ms of the monotonic
/// clock) passes; the ready events (above 0), 0 at the deadline, -1 when the call is
/// cancelled. Outside a call: -2 at once.
int FARLINK_Await(int socket, short events, int64_t deadlineMs);
/// The id of the running call (1, 2, ...), 0 outside a call.
uint64_t FARLINK_CallId();
/// Whether a call of that id is still running or parked.
bool FARLINK_CallLive(uint64_t id);

/// Held by a call for work that keeps process-wide state across its target calls (the print
/// output): one call at a time; another waits for its turn. ok() is false when the waiting
/// call was cancelled.
class FarlinkExclusive {
public:
    FarlinkExclusive();
    ~FarlinkExclusive();
    FarlinkExclusive(const FarlinkExclusive &) = delete;
    FarlinkExclusive &operator=(const FarlinkExclusive &) = delete;
    bool ok() const { return held_; }

private:
    bool held_ = false;
};
