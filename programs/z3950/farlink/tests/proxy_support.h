// A slow target for the gateway's tests: a TCP proxy on a free loopback port, run on a thread
// of the test, in front of a real target. It forwards what its client sends at once and holds
// every chunk of the target's answer for a set delay; without a target it accepts and never
// answers. It counts the connections it accepted and those still open, and what came in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fltest {

class SlowProxy {
public:
    SlowProxy() = default;
    SlowProxy(const SlowProxy &) = delete;
    SlowProxy &operator=(const SlowProxy &) = delete;
    ~SlowProxy() { stop(); }
    /// In front of the target on upstreamPort (0: none, silent), each answer held delayMs.
    bool start(int upstreamPort, int delayMs);
    void stop();
    int port = 0;
    int accepted() const;
    int open() const;
    /// Waits until open() is n; false after ms.
    bool waitOpen(int n, int ms);
    /// The chunks its clients sent so far, and waiting until there are at least n.
    int received() const;
    bool waitReceived(int n, int ms);

private:
    void run();
    int listener_ = -1;
    int upstream_ = 0;
    int delay_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int accepted_ = 0;
    int open_ = 0;
    int received_ = 0;
};

} // namespace fltest
