// Password verification off the loop. A user check whose salted hash is not verified yet does
// not stall the loop: the request cycle stops before its reply, the frame is kept in its slot,
// one worker thread verifies the hash, and the loop, woken by the worker's event descriptor,
// serves the frame again with the finished check. The slot reads nothing meanwhile; the other
// connections are served as usual.
#include <algorithm>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/core/srv_internal.h"
#include "server/dictionary/usr.h"

namespace {

struct Job {
    uint64_t id;
    int slot; // table index
    UsrPendingCheck check;
};

struct Verifier {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<Job> done;
    std::thread worker;
    bool stop = false;
    int event = -1; // readable while done holds results
    bool open = false;
};

Verifier verifier;
uint64_t lastId = 0;
size_t outstanding = 0; // checks handed to the worker whose results the loop has not taken
const UsrPendingCheck *replayCheck = nullptr; // the finished check of the frame served again
bool cycleDeferred = false;                   // the cycle being run waits for its check

void work() {
    // Signals are the loop's: none is taken on this thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock<std::mutex> guard(verifier.lock);
    for (;;) {
        verifier.wake.wait(guard, [] { return verifier.stop || !verifier.jobs.empty(); });
        if (verifier.stop) return;
        Job job = std::move(verifier.jobs.front());
        verifier.jobs.pop_front();
        guard.unlock();
        USR_RunPendingCheck(&job.check);
        guard.lock();
        verifier.done.push_back(std::move(job));
        uint64_t one = 1;
        if (write(verifier.event, &one, sizeof one) < 0) {
        } // the counter only wakes the loop
    }
}

} // namespace

void SRV_VerifierOpen() {
    if (verifier.open) return;
    verifier.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    verifier.open = verifier.event >= 0;
}

void SRV_VerifierClose() {
    if (!verifier.open) return;
    {
        std::lock_guard<std::mutex> guard(verifier.lock);
        verifier.stop = true;
        verifier.jobs.clear();
    }
    verifier.wake.notify_all();
    if (verifier.worker.joinable()) verifier.worker.join();
    verifier.done.clear();
    verifier.stop = false;
    close(verifier.event);
    verifier.event = -1;
    verifier.open = false;
    outstanding = 0;
}

int SRV_VerifierEvent() {
    return verifier.open && outstanding > 0 ? verifier.event : -1;
}

int SRV_VerifyLater(const UsrPendingCheck &check) {
    ConnectionSlot *slot = SRV.current;
    if (!verifier.open || slot == nullptr || slot->slot_number < 1 ||
        static_cast<size_t>(slot->slot_number) > SRV.io.size())
        return -1;
    SlotIo &io = SRV_Io(slot);
    Job job{++lastId, slot->slot_number - 1, check};
    {
        std::lock_guard<std::mutex> guard(verifier.lock);
        if (!verifier.worker.joinable()) verifier.worker = std::thread(work);
        verifier.jobs.push_back(std::move(job));
    }
    ++outstanding;
    verifier.wake.notify_one();
    io.verifying = lastId;
    cycleDeferred = true;
    return 0;
}

void SRV_TakeVerified() {
    uint64_t count = 0;
    if (read(verifier.event, &count, sizeof count) < 0) {
    } // nothing waiting: a spurious wake-up
    std::vector<Job> done;
    {
        std::lock_guard<std::mutex> guard(verifier.lock);
        done.swap(verifier.done);
    }
    outstanding -= std::min(outstanding, done.size());
    for (Job &job : done) {
        if (job.slot < 0 || static_cast<size_t>(job.slot) >= SRV.io.size()) continue;
        SlotIo &io = SRV.io[static_cast<size_t>(job.slot)];
        if (io.verifying != job.id) continue; // the connection went meanwhile
        io.verifying = 0;
        io.verified = std::make_shared<UsrPendingCheck>(job.check);
    }
}

const UsrPendingCheck *SRV_VerifiedCheck() {
    return replayCheck;
}

void SRV_SetReplay(const UsrPendingCheck *check) {
    replayCheck = check;
    cycleDeferred = false;
}

bool SRV_CycleDeferred() {
    return cycleDeferred;
}

void SRV_DeferCycle() {
    cycleDeferred = true;
}
