// Group commit off the loop. The replies of changes wait for a sync of the pools and their
// journals: the loop starts it (DBM_SyncStart: waiting entries and blocks written, the files
// listed), a thread of its own waits for the disk (DBM_SyncRun), and the loop, woken by the
// thread's event descriptor, finishes it (DBM_SyncFinish) and lets the replies it covers go.
// Meanwhile the loop reads and serves the next requests; what they change waits for the next
// sync, started as soon as this one is finished. A sync costs a few milliseconds of the disk
// whatever it covers, so the requests served while one runs share the next one.
// The hand-off costs the two threads a system call each way: the loop wakes the thread on a
// futex word that also holds where the plan is, and the thread's event descriptor wakes the
// loop's poll.
#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#include "server/core/srv_internal.h"
#include "server/foundation/storage/dbm.h"

namespace {

// Where the plan is: the futex word the thread waits on.
enum Phase : uint32_t {
    IDLE = 0,   // no plan out
    HANDED = 1, // with the thread, to run
    RAN = 2,    // run; the event follows (written after this is stored)
    STOP = 3,   // the thread ends
};

struct Syncer {
    std::atomic<uint32_t> phase{IDLE};
    std::thread worker;
    DbmSyncPlan *plan = nullptr; // set by the loop before HANDED, taken back after RAN
    int event = -1;              // readable once the plan has run
    bool busy = false;           // the loop's side: a plan is out
};

Syncer syncer;
uint64_t started = 0;  // syncs started so far
uint64_t finished = 0; // syncs finished so far

void futexWait(uint32_t seen) {
    // Returns at once when the word no longer holds seen; a spurious return is looked at again.
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&syncer.phase), FUTEX_WAIT_PRIVATE, seen,
            nullptr, nullptr, 0);
}

void futexWake() {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&syncer.phase), FUTEX_WAKE_PRIVATE, 1,
            nullptr, nullptr, 0);
}

void work() {
    for (;;) {
        const uint32_t phase = syncer.phase.load(std::memory_order_acquire);
        if (phase == STOP) return;
        if (phase != HANDED) {
            futexWait(phase);
            continue;
        }
        DBM_SyncRun(syncer.plan);
        // Stored before the event is written: a loop that reads the event finds the plan run.
        syncer.phase.store(RAN, std::memory_order_release);
        const uint64_t one = 1;
        ssize_t n = write(syncer.event, &one, sizeof one);
        (void)n; // a count of one plan at a time cannot overflow the descriptor
    }
}

bool startWorker() {
    if (syncer.worker.joinable()) return true;
    if (syncer.event < 0) return false;
    try {
        syncer.worker = std::thread(work);
    } catch (const std::system_error &) {
        return false; // no thread to be had: the sync waits on the loop instead
    }
    return true;
}

} // namespace

void SRV_SyncOpen() {
    if (!syncer.worker.joinable()) syncer.phase.store(IDLE, std::memory_order_relaxed);
    if (syncer.event < 0) syncer.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void SRV_SyncClose() {
    int ignored = 0;
    if (syncer.busy) SRV_SyncWait(ignored);
    if (syncer.worker.joinable()) {
        syncer.phase.store(STOP, std::memory_order_release);
        futexWake();
        syncer.worker.join();
    }
    syncer.phase.store(IDLE, std::memory_order_relaxed);
    if (syncer.event >= 0) close(syncer.event);
    syncer.event = -1;
}

uint64_t SRV_SyncNeeded() {
    if (DBM_Unsynced() && DBM_SyncWanted()) return started + 1;
    return syncer.busy ? started : 0; // it may show what the running sync covers
}

uint64_t SRV_SyncsDone() { return finished; }

int SRV_SyncEvent() { return syncer.busy ? syncer.event : -1; }

bool SRV_SyncBegin(int &result) {
    if (syncer.busy || !DBM_Unsynced() || !DBM_SyncWanted()) return false;
    DbmSyncPlan *plan = DBM_SyncStart();
    if (plan == nullptr) return false;
    ++started;
    if (!startWorker()) {
        DBM_SyncRun(plan);
        result = DBM_SyncFinish(plan);
        finished = started;
        return true;
    }
    syncer.plan = plan;
    syncer.busy = true;
    syncer.phase.store(HANDED, std::memory_order_release);
    futexWake();
    return false;
}

bool SRV_SyncTake(int &result) {
    if (!syncer.busy || syncer.phase.load(std::memory_order_acquire) != RAN) return false;
    // The plan has run; its event may not be written yet: then the loop is woken by it later.
    uint64_t count = 0;
    if (read(syncer.event, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
        return false;
    DbmSyncPlan *plan = syncer.plan;
    syncer.plan = nullptr;
    syncer.phase.store(IDLE, std::memory_order_relaxed);
    syncer.busy = false;
    result = DBM_SyncFinish(plan);
    finished = started;
    return true;
}

bool SRV_SyncWait(int &result) {
    if (!syncer.busy) return false;
    while (!SRV_SyncTake(result)) {
        pollfd p{syncer.event, POLLIN, 0};
        poll(&p, 1, -1);
    }
    return true;
}
