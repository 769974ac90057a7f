// Group commit off the loop. The replies of changes wait for a sync of the pools and their
// journals: the loop starts it (DBM_SyncStart: waiting entries and blocks written, the files
// listed), a thread of its own waits for the disk (DBM_SyncRun), and the loop, woken by the
// thread's event descriptor, finishes it (DBM_SyncFinish) and lets the replies it covers go.
// Meanwhile the loop reads and serves the next requests; what they change waits for the next
// sync, started as soon as this one is finished. A sync costs a few milliseconds of the disk
// whatever it covers, so the requests served while one runs share the next one.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "server/core/srv_internal.h"
#include "server/foundation/storage/dbm.h"

namespace {

struct Syncer {
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    DbmSyncPlan *plan = nullptr; // with the worker, or run and waiting for the loop
    bool ran = false;            // the worker has run the plan
    bool stop = false;
    int event = -1;    // readable once the plan has run
    bool busy = false; // the loop's side: a plan is out
};

Syncer syncer;
uint64_t started = 0;  // syncs started so far
uint64_t finished = 0; // syncs finished so far

void work() {
    std::unique_lock<std::mutex> hold(syncer.lock);
    for (;;) {
        syncer.wake.wait(hold, [] { return syncer.stop || (syncer.plan != nullptr && !syncer.ran); });
        if (syncer.plan == nullptr || syncer.ran) return; // stopped with nothing to run
        DbmSyncPlan *plan = syncer.plan;
        hold.unlock();
        DBM_SyncRun(plan);
        hold.lock();
        syncer.ran = true;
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
    syncer.stop = false;
    if (syncer.event < 0) syncer.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void SRV_SyncClose() {
    int ignored = 0;
    if (syncer.busy) SRV_SyncWait(ignored);
    {
        std::lock_guard<std::mutex> hold(syncer.lock);
        syncer.stop = true;
    }
    syncer.wake.notify_all();
    if (syncer.worker.joinable()) syncer.worker.join();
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
    {
        std::lock_guard<std::mutex> hold(syncer.lock);
        syncer.plan = plan;
        syncer.ran = false;
    }
    syncer.busy = true;
    syncer.wake.notify_one();
    return false;
}

bool SRV_SyncTake(int &result) {
    if (!syncer.busy) return false;
    DbmSyncPlan *plan = nullptr;
    {
        std::lock_guard<std::mutex> hold(syncer.lock);
        if (!syncer.ran) return false;
        plan = syncer.plan;
        syncer.plan = nullptr;
        syncer.ran = false;
    }
    uint64_t count = 0;
    ssize_t n = read(syncer.event, &count, sizeof count);
    (void)n; // nothing to read is no fault: the plan's own flag said it ran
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
