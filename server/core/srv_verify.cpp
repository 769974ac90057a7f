// Password verification off the loop. A check whose salted hash is not verified yet does not
// stall the loop: the request cycle stops before its reply, the frame is kept in its slot, a
// small pool of worker threads verifies the hash, and the loop, woken by the workers' event
// descriptor, serves the frame again with the finished check. The slot reads nothing
// meanwhile; the other connections are served as usual.
//
// Two kinds of check wait here: the staff login of the request set-up and a patron's password
// verified by a handler. A frame served again keeps the staff outcome while it waits for its
// patron check, so that each hash runs once per frame.
//
// Fair turns: the workers take the waiting job whose address and user have had the fewest
// hashes lately (a count that halves every ten seconds), the earliest among equals. A flood
// from some addresses, or aimed at one user, thus never holds up another address's first
// check for more than the hashes already running.
#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/core/srv_internal.h"
#include "server/dictionary/usr.h"

namespace {

constexpr double kHalfLifeS = 10.0;
constexpr size_t kMostWeights = 4096;

struct Job {
    uint64_t id;
    int slot; // table index
    bool patron;
    std::string address, user; // the keys of its fair turn
    UsrPendingCheck check;
};

// Recent hashes of a key, halving every kHalfLifeS seconds.
struct Weight {
    double value = 0;
    double at = 0; // seconds of the steady clock
};

struct Verifier {
    std::mutex lock;
    std::condition_variable wake;
    std::list<Job> jobs; // in arrival order
    std::vector<Job> done;
    std::vector<std::thread> workers;
    std::unordered_map<std::string, Weight> weights;
    bool stop = false;
    int event = -1; // readable while done holds results
    bool open = false;
};

Verifier verifier;
uint64_t lastId = 0;
size_t outstanding = 0; // checks handed to the workers whose results the loop has not taken
const UsrPendingCheck *replayCheck = nullptr;  // the finished staff check of the frame served again
const UsrPendingCheck *replayPatron = nullptr; // its finished patron check
bool cycleDeferred = false;                    // the cycle being run waits for its check

double nowS() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pool: one thread per core the process may run on beyond the loop's own, at least one
// and at most eight.
size_t poolSize() {
    static size_t size = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        size_t cores = sched_getaffinity(0, sizeof set, &set) == 0
                           ? static_cast<size_t>(CPU_COUNT(&set))
                           : std::thread::hardware_concurrency();
        return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 8);
    }();
    return size;
}

double weightOf(const std::string &key, double now) {
    auto it = verifier.weights.find(key);
    if (it == verifier.weights.end()) return 0;
    return it->second.value * std::exp2(-(now - it->second.at) / kHalfLifeS);
}

void addWeight(const std::string &key, double now) {
    if (verifier.weights.size() >= kMostWeights && verifier.weights.count(key) == 0) {
        for (auto it = verifier.weights.begin(); it != verifier.weights.end();)
            it = weightOf(it->first, now) < 0.01 ? verifier.weights.erase(it) : std::next(it);
        if (verifier.weights.size() >= kMostWeights) verifier.weights.clear();
    }
    Weight &w = verifier.weights[key];
    w.value = weightOf(key, now) + 1;
    w.at = now;
}

// The next job to run (lock held): the one whose keys weigh least.
std::list<Job>::iterator nextJob() {
    double now = nowS();
    auto best = verifier.jobs.begin();
    double bestWeight = -1;
    for (auto it = verifier.jobs.begin(); it != verifier.jobs.end(); ++it) {
        double w = weightOf("a " + it->address, now) + weightOf("u " + it->user, now);
        if (bestWeight < 0 || w < bestWeight) {
            best = it;
            bestWeight = w;
            if (w == 0) break;
        }
    }
    addWeight("a " + best->address, now);
    addWeight("u " + best->user, now);
    return best;
}

void work() {
    // Signals are the loop's: none is taken on these threads.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock<std::mutex> guard(verifier.lock);
    for (;;) {
        verifier.wake.wait(guard, [] { return verifier.stop || !verifier.jobs.empty(); });
        if (verifier.stop) return;
        auto it = nextJob();
        Job job = std::move(*it);
        verifier.jobs.erase(it);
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
    for (std::thread &t : verifier.workers)
        if (t.joinable()) t.join();
    verifier.workers.clear();
    verifier.done.clear();
    verifier.weights.clear();
    verifier.stop = false;
    close(verifier.event);
    verifier.event = -1;
    verifier.open = false;
    outstanding = 0;
}

int SRV_VerifierEvent() {
    return verifier.open && outstanding > 0 ? verifier.event : -1;
}

int SRV_VerifyLater(const UsrPendingCheck &check, const char *address, const char *user,
                    bool patron) {
    ConnectionSlot *slot = COMM.slot;
    if (!verifier.open || slot == nullptr || slot->slot_number < 1 ||
        static_cast<size_t>(slot->slot_number) > SRV.io.size())
        return -1;
    SlotIo &io = SRV_Io(slot);
    Job job{++lastId, slot->slot_number - 1, patron,
            address != nullptr ? address : slot->client_address, user != nullptr ? user : "",
            check};
    {
        std::lock_guard<std::mutex> guard(verifier.lock);
        // A thread more for each job waiting, up to the pool's size.
        if (verifier.workers.size() < poolSize() &&
            verifier.workers.size() < outstanding + 1)
            verifier.workers.emplace_back(work);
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
        (job.patron ? io.verified_patron : io.verified) =
            std::make_shared<UsrPendingCheck>(job.check);
    }
}

const UsrPendingCheck *SRV_VerifiedCheck() {
    return replayCheck;
}

const UsrPendingCheck *SRV_VerifiedPatron() {
    return replayPatron;
}

void SRV_SetReplay(const UsrPendingCheck *check, const UsrPendingCheck *patron) {
    replayCheck = check;
    replayPatron = patron;
    cycleDeferred = false;
}

bool SRV_CycleDeferred() {
    return cycleDeferred;
}

void SRV_DeferCycle() {
    cycleDeferred = true;
}
