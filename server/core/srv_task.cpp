// The long task of the loop: a batch request whose command does not end within its first
// slice. Its frame waits in its slot (like a frame whose user check is being verified) while
// the loop runs one slice of the task per pass after serving the ready connections; when the
// task ends the frame is served again and answered with the task's result. One task at a
// time: a further batch request waits in turn, its connection kept, and the waiting requests
// resume in the order in which they came (the kernel's time of arrival, whatever rows their
// connections hold and in whichever turn of a pass they were served); a task whose
// connection closes is cancelled at its next slice.
#include <algorithm>
#include <deque>

#include "server/core/srv_internal.h"
#include "server/frame/svc.h"

namespace {

struct Waiter {
    int index;           // table index of the slot
    uint64_t connection; // the connection that sent the request
    int64_t arrived;     // when the request came (SlotIo::served_arrived)
};

// Whether a came before b: by time of arrival, then by the connections' order.
bool before(const Waiter &a, const Waiter &b) {
    return a.arrived != b.arrived ? a.arrived < b.arrived : a.connection < b.connection;
}

SrvTaskHooks hooks{};
bool loopRuns = false;
bool running = false;     // a task waits for its next slice
Waiter owner{-1, 0, 0};   // the connection of the task; connection 0 when it went
std::deque<Waiter> queue; // requests waiting for their turn, in the order they came
bool replaying = false;
// The connection of an ended task whose answer has not gone yet: the next request waits for
// it, so that the answers leave in the order of the requests.
uint64_t answerPending = 0;

bool same(const Waiter &w) {
    return w.index >= 0 && w.index < SRV.table_size && SRV.table[w.index].state != SRV_FREE &&
           SRV.table[w.index].connection_number == w.connection;
}

// The first waiting request is served again: it starts its task when it is served.
void releaseNext() {
    while (!queue.empty() && !same(queue.front()))
        queue.pop_front();
    if (queue.empty()) return;
    SlotIo &io = SRV.io[static_cast<size_t>(queue.front().index)];
    io.task_wait = 0;
    io.task_replay = true;
}

} // namespace

void SRV_SetTaskHooks(const SrvTaskHooks &hooks_) { hooks = hooks_; }

bool SRV_TaskLoop() {
    ConnectionSlot *slot = COMM.slot;
    return loopRuns && hooks.resume != nullptr && slot != nullptr && slot->slot_number >= 1 &&
           static_cast<size_t>(slot->slot_number) <= SRV.io.size();
}

uint64_t SRV_TaskConnection() { return COMM.slot != nullptr ? COMM.slot->connection_number : 0; }

bool SRV_TaskTurn() {
    if (!SRV_TaskLoop()) return true;
    ConnectionSlot *slot = COMM.slot;
    Waiter me{slot->slot_number - 1, slot->connection_number, SRV_Io(slot).served_arrived};
    auto mine = [&](const Waiter &w) { return w.index == me.index && w.connection == me.connection; };
    auto mineAt = std::find_if(queue.begin(), queue.end(), mine);
    // Requests served in one pass are served in the turn of their rows: one that came before
    // the requests waiting goes before them, even one already given its turn (it finds this
    // one ahead and waits again).
    bool first = std::none_of(queue.begin(), queue.end(), [&](const Waiter &w) {
        return !mine(w) && same(w) && before(w, me);
    });
    if (!running && answerPending == 0 && first) {
        if (mineAt != queue.end()) queue.erase(mineAt);
        return true;
    }
    if (mineAt == queue.end())
        queue.insert(std::upper_bound(queue.begin(), queue.end(), me, before), me);
    SRV_Io(slot).task_wait = SRV_TASK_QUEUED;
    SRV_DeferCycle();
    return false;
}

void SRV_TaskOwn() {
    if (!SRV_TaskLoop()) return;
    ConnectionSlot *slot = COMM.slot;
    owner = {slot->slot_number - 1, slot->connection_number, SRV_Io(slot).served_arrived};
    running = true;
    SRV_Io(slot).task_wait = SRV_TASK_OWNER;
    SRV_DeferCycle();
}

bool SRV_TaskReplay() { return replaying; }

void SRV_SetTaskReplay(bool again) { replaying = again; }

void SRV_TaskCycleDone(ConnectionSlot *slot, bool deferred) {
    replaying = false;
    if (deferred) return;
    if (answerPending != 0) {
        if (slot->state == SRV_FREE || slot->connection_number != answerPending) return;
        answerPending = 0;
    }
    // Also after a request whose task ended within its first slice.
    if (!running && !queue.empty()) releaseNext();
}

void SRV_TaskLoopRuns(bool runs) {
    if (!runs && running) {
        // The loop ends: the task stops at its next slice and ends now.
        if (hooks.cancel != nullptr) hooks.cancel();
        while (running && hooks.resume() != 0) {
        }
        running = false;
        if (owner.connection != 0 && hooks.forget != nullptr) hooks.forget(owner.connection);
    }
    queue.clear();
    answerPending = 0;
    loopRuns = runs;
}

bool SRV_TaskRuns() { return running; }

void SRV_DailyJobs() {
    if (running || hooks.daily == nullptr || !SVC_DailySaveDue()) return;
    hooks.daily();
}

void SRV_TaskSlice() {
    if (!running) return;
    // The task runs with its own request context: its connection's slot, none once it went.
    int more = hooks.resume();
    if (more != 0) return;
    running = false;
    bool answer = same(owner);
    if (answer) {
        SlotIo &io = SRV.io[static_cast<size_t>(owner.index)];
        io.task_wait = 0;
        io.task_replay = true;
        answerPending = owner.connection;
    } else if (owner.connection != 0 && hooks.forget != nullptr) {
        hooks.forget(owner.connection);
    }
    owner = {-1, 0, 0};
    if (!answer) releaseNext();
}

void SRV_TaskSlotGone(int index) {
    if (index < 0 || static_cast<size_t>(index) >= SRV.io.size()) return;
    SlotIo &io = SRV.io[static_cast<size_t>(index)];
    uint64_t connection = SRV.table[index].connection_number;
    if (running && owner.index == index && owner.connection == connection) {
        if (hooks.cancel != nullptr) hooks.cancel();
        owner.connection = 0; // the task goes on to its next slice, which ends it
        return;
    }
    if (io.task_replay && hooks.forget != nullptr) hooks.forget(connection);
    bool wasPending = connection != 0 && connection == answerPending;
    if (wasPending) {
        answerPending = 0;
        if (hooks.forget != nullptr) hooks.forget(connection);
    }
    bool head = wasPending || (!queue.empty() && queue.front().index == index);
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&](const Waiter &w) {
                                   return w.index == index && w.connection == connection;
                               }),
                queue.end());
    if (head && !running && answerPending == 0) releaseNext();
}
