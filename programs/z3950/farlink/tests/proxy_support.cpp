// The slow proxy of the gateway's tests (see proxy_support.h).
#include "programs/z3950/farlink/tests/proxy_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace fltest {

namespace {

using Clock = std::chrono::steady_clock;

// One chunk as a single recv from the target returned it, with the time from which it may be
// passed on.
struct Held {
    Clock::time_point due;
    std::string bytes;
};

// A client connection paired with its target connection; -1 means closed. A link whose client is
// -1 is finished and run() skips it, while one with only the target at -1 still serves its client.
struct Link {
    int client = -1;
    int target = -1;
    std::deque<Held> held; // the target's answer, each chunk released at its time
};

// Setting the descriptor to -1 makes a second call harmless and keeps a number the system may
// reuse from being closed twice.
void closeFd(int &fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The caller owns the returned descriptor. On a failed connect it gets -1, which run() treats like
// a silent target.
int connectTo(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

} // namespace

// Binds to port 0 on loopback, so the system picks a free port and getsockname reads it back into
// port. Listening begins before the thread does, so clients can connect as soon as this returns
// true. An upstreamPort of 0 or less gives a silent target.
bool SlowProxy::start(int upstreamPort, int delayMs) {
    upstream_ = upstreamPort;
    delay_ = delayMs;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
        closeFd(listener_);
        return false;
    }
    port = ntohs(a.sin_port);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void SlowProxy::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    // The thread polls the listener, so it must have ended before the descriptor is closed. It
    // sees stopping_ after at most one poll wait, 20 ms.
    thread_.join();
    closeFd(listener_);
}

int SlowProxy::accepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
}

int SlowProxy::open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

int SlowProxy::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// Counts reads from clients, not requests: one request that arrives in two pieces adds 2. Returns
// false when the time runs out first.
bool SlowProxy::waitReceived(int n, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return received_ >= n; });
}

// Waits for exactly n, so waitOpen(0, ms) waits until the last client is gone.
bool SlowProxy::waitOpen(int n, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return open_ == n; });
}

void SlowProxy::run() {
    // Only this thread touches the links, so they need no lock; mutex_ guards the counters the
    // test reads.
    std::vector<std::unique_ptr<Link>> links;
    auto count = [this](int acceptedBy, int openBy) {
        std::lock_guard<std::mutex> lock(mutex_);
        accepted_ += acceptedBy;
        open_ += openBy;
        changed_.notify_all();
    };
    auto drop = [&](Link &link) {
        closeFd(link.client);
        closeFd(link.target);
        count(0, -1);
    };
    while (!stopping_) {
        // The listener goes in first so that fds[0] can be tested for new clients at the end of
        // the round.
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        Clock::time_point now = Clock::now();
        // The upper limit lets the loop notice stopping_ on an idle proxy. A chunk due in 7 ms
        // shortens the wait to 7, an overdue one to 0.
        int wait = 20;
        for (auto &link : links) {
            if (link->client < 0) continue;
            fds.push_back({link->client, POLLIN, 0});
            if (link->target >= 0) fds.push_back({link->target, POLLIN, 0});
            if (!link->held.empty()) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(link->held.front().due - now);
                if (left.count() < wait) wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            }
        }
        if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
        // Read again because poll may have slept; the old time would release chunks a round late
        // and stamp new ones too early.
        now = Clock::now();
        char buffer[65536];
        for (auto &link : links) {
            if (link->client < 0) continue;
            for (const pollfd &p : fds) {
                if (p.revents == 0) continue;
                if (p.fd == link->client) {
                    ssize_t n = recv(link->client, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        drop(*link);
                        break;
                    }
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        // Counted before forwarding, so reads also count when there is no target.
                        ++received_;
                        changed_.notify_all();
                    }
                    // A silent target reads and forgets.
                    if (link->target >= 0 && !sendAll(link->target, buffer, static_cast<size_t>(n))) {
                        drop(*link);
                        break;
                    }
                } else if (p.fd == link->target) {
                    ssize_t n = recv(link->target, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        // Only the target's side closes. The client stays open and still gets the
                        // held chunks at their times.
                        closeFd(link->target);
                        continue;
                    }
                    // Each delay runs from the chunk's own arrival: with 50 ms, chunks read at 0
                    // and 10 go out at 50 and 60. The front is therefore the earliest due.
                    link->held.push_back({now + std::chrono::milliseconds(delay_),
                                          std::string(buffer, static_cast<size_t>(n))});
                }
            }
            // A link dropped above may still hold chunks, so the client is checked before sending.
            while (link->client >= 0 && !link->held.empty() && link->held.front().due <= now) {
                if (!sendAll(link->client, link->held.front().bytes.data(), link->held.front().bytes.size())) {
                    drop(*link);
                    break;
                }
                link->held.pop_front();
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            int s = accept(listener_, nullptr, nullptr);
            if (s >= 0) {
                auto link = std::make_unique<Link>();
                link->client = s;
                link->target = upstream_ > 0 ? connectTo(upstream_) : -1;
                links.push_back(std::move(link));
                // Counted once the connection to the target has been tried, so a test woken by
                // waitOpen finds that step done.
                count(1, 1);
            }
        }
    }
    // Brings open_ back to 0 at the end; chunks not yet due are discarded.
    for (auto &link : links)
        if (link->client >= 0) drop(*link);
}

} // namespace fltest
