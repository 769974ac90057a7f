// The task of the single-threaded daemons: a request run on a stack of its own, so that it can
// stop half-way (its slice used up, or waiting for a peer's socket) while the loop serves the
// other clients, and go on later where it stopped. Server's batch commands run in slices on
// it, Farlink's requests park on it while a target answers, and Kiosk's messages park on it
// while Server answers.
//
// The stack is mapped for the task with a guard page below it (an overflow faults instead of
// writing over other memory); every switch is announced to the address sanitizer. At every
// switch the request context (ctx.h) changes sides as one value: while the task runs it is the
// task's, while it is suspended the loop's requests have theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "server/dictionary/ctx.h"

/// The clock of the slices, in milliseconds of the monotonic clock.
using FrameTaskClock = int64_t (*)();

class FrameTask {
public:
    struct Options {
        size_t stack_bytes = 8u << 20; // taken only as far as the task touches it
        int64_t slice_ms = 0;          // a slice's length (SliceOver), 0: no slices
        // The socket layer's waits (ios.h) park the task instead of blocking the process;
        // the loop that resumes the task then waits for its socket (socket(), events()).
        bool socket_waits = false;
    };

    /// A task that runs body from its first Resume, with the request context current now. Null
    /// when no stack could be mapped.
    static std::unique_ptr<FrameTask> Create(std::function<void()> body, const Options &options);
    /// A task not ended is cancelled and run to its end first.
    ~FrameTask();
    FrameTask(const FrameTask &) = delete;
    FrameTask &operator=(const FrameTask &) = delete;

    /// Runs the task until it suspends or ends; true while it has more to do. ready: what its
    /// socket is ready for (0: its time passed, or it waits for no socket).
    bool Resume(short ready = 0);
    bool Ended() const { return ended_; }
    /// Asks the task to stop: Cancelled() is true in it from now on and Await answers -1.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    /// Slices (resumptions) run so far.
    long Slices() const { return slices_; }
    /// The task's request context while it is suspended (the loop may change what it names).
    RequestContext &Context() { return context_; }
    /// What a suspended task waits for: a socket (-1: only its time) with poll events, and
    /// the ms of the loop's clock at which it goes on without readiness (0: no time).
    int socket() const { return ended_ ? -1 : socket_; }
    short events() const { return ended_ ? 0 : events_; }
    int64_t deadline() const { return deadline_; }

    /// A suspended task that waits for no socket goes on at the loop's next turn (its deadline
    /// passed).
    void Wake() {
        if (!ended_ && socket_ < 0) deadline_ = 1;
    }

    /// The task running now, null outside every task.
    static FrameTask *Running();
    /// Inside a task: back to the one that resumed it, until it is resumed again.
    static void Suspend();
    /// Inside a task: whether its slice is used up (never with slices off).
    static bool SliceOver();
    /// Inside a task: suspends it until socket is ready for events or deadlineMs (the loop's
    /// clock, SRV_FrameNowMs) passes; the ready events (above 0), 0 at the deadline, -1 when the task is cancelled.
    /// Outside a task: -2 at once.
    static int Await(int socket, short events, int64_t deadlineMs);
    /// Inside a task whose options let the socket layer park it: Await; else -2.
    static int AwaitSocket(int socket, short events, int64_t deadlineMs);
    /// Replaces the slice clock (tests); null restores the monotonic clock.
    static void SetSliceClock(FrameTaskClock clock);

    struct Switch; // the stack and the two sides of a switch (frame_task.cpp)

private:
    FrameTask() = default;
    static void Entry();
    void SwitchOut();

    std::unique_ptr<Switch> switch_;
    std::function<void()> body_;
    Options options_;
    RequestContext context_{}; // the task's while it is suspended, the loop's while it runs
    int64_t slice_end_ = 0;
    long slices_ = 0;
    int socket_ = -1;
    short events_ = 0;
    int64_t deadline_ = 0;
    short ready_ = 0;
    bool ended_ = false;
    bool cancelled_ = false;
    bool running_ = false;
    FrameTask *outer_ = nullptr; // the task that resumed this one, null: the loop
};
