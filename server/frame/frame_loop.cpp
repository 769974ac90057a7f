// The parameter table of a section and the steps of the select loop (see frame.h).
#include "server/frame/frame.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "server/foundation/par.h"
#include "server/frame/ios.h"
#include "server/frame/svc.h"

namespace {

// The longest wait of one pass: the shutdown and idle checks run at least this often.
constexpr int64_t kPassMs = 1000;

} // namespace

const char *SRV_ReadCommParams(const SrvParam *table, size_t count, const char *section) {
    const char *missing = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const SrvParam &p = table[i];
        int value = PAR_GetInt(PAR_MAINSET, section, p.key);
        bool usable = value >= 1 && (p.max <= 0 || value <= p.max);
        if (usable)
            *p.target = value;
        else if (p.required && missing == nullptr)
            missing = p.key;
        else if (!p.required)
            *p.target = p.fallback;
    }
    return missing;
}

int64_t SRV_FrameNowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int SRV_BuildSelectSets(const SrvProgram &program, std::vector<pollfd> &fds,
                        std::vector<int> &rows, int64_t now, int64_t &wake) {
    fds.clear();
    rows.clear();
    int highest = -1;
    for (const SrvExtra &extra : program.extras) {
        fds.push_back({extra.fd, POLLIN, 0});
        rows.push_back(extra.what);
        if (extra.fd > highest) highest = extra.fd;
    }
    // The listener rests after a failing accept (its queue would stay readable). A program
    // that waits for it otherwise (-1) still has its wake-up brought to the pause's end.
    if (now >= IOS_AcceptPausedUntil()) {
        if (program.listener >= 0) {
            fds.push_back({program.listener, POLLIN, 0});
            rows.push_back(SRV_ENTRY_LISTENER);
            if (program.listener > highest) highest = program.listener;
        }
    } else if (IOS_AcceptPausedUntil() < wake) {
        wake = IOS_AcceptPausedUntil();
    }
    for (int r = 0; r < program.rows; ++r) {
        int socket = -1;
        short events = program.wants(r, now, wake, socket);
        if (socket < 0 || events == 0) continue;
        fds.push_back({socket, events, 0});
        rows.push_back(r);
        if (socket > highest) highest = socket;
    }
    return highest;
}

SrvWaitTimer::SrvWaitTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

SrvWaitTimer::~SrvWaitTimer() {
    if (fd_ >= 0) close(fd_);
}

bool SrvWaitTimer::arm(int64_t wake, int64_t now) {
    if (fd_ < 0) return false;
    if (armed_ > now && armed_ <= wake) return true;
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(wake / 1000);
    at.it_value.tv_nsec = static_cast<long>(wake % 1000) * 1000000L;
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
        armed_ = 0;
        return false;
    }
    armed_ = wake;
    return true;
}

void SrvWaitTimer::ran() {
    uint64_t expiries = 0;
    ssize_t n = read(fd_, &expiries, sizeof expiries);
    (void)n; // nothing to read when the setting was replaced meanwhile
    armed_ = 0;
}

int SRV_WaitPass(std::vector<pollfd> &fds, std::vector<int> &rows, SrvWaitTimer *timer,
                 int64_t wake, int64_t now, const sigset_t *mask, bool timerWatched) {
    int64_t waitFor = wake > now ? wake - now : 0;
    timespec wait{static_cast<time_t>(waitFor / 1000), static_cast<long>(waitFor % 1000) * 1000000L};
    bool timed = waitFor > 0 && timer != nullptr && timer->arm(wake, now);
    if (timed && timerWatched) return ppoll(fds.data(), fds.size(), nullptr, mask);
    if (timed) {
        fds.push_back({timer->fd(), POLLIN, 0});
        rows.push_back(SRV_ENTRY_TIMER);
    }
    int rc = ppoll(fds.data(), fds.size(), timed ? nullptr : &wait, mask);
    if (timed && rc > 0 && fds.back().revents != 0) {
        timer->ran();
        --rc; // the wait timed out when nothing else is ready
    }
    return rc;
}

void SRV_LateLook(const std::vector<pollfd> &fds, const std::vector<int> &rows,
                  bool (*open)(int row), std::vector<int> &ready) {
    static std::vector<pollfd> late;
    static std::vector<int> lateRow;
    ready.clear();
    late.clear();
    lateRow.clear();
    for (size_t k = 0; k < fds.size(); ++k)
        if (rows[k] >= 0 && fds[k].events == POLLIN && fds[k].revents == 0 && open(rows[k])) {
            late.push_back(pollfd{fds[k].fd, POLLIN, 0});
            lateRow.push_back(rows[k]);
        }
    if (late.empty() || poll(late.data(), late.size(), 0) <= 0) return;
    for (size_t k = 0; k < late.size(); ++k)
        if (late[k].revents != 0) ready.push_back(lateRow[k]);
}

void SRV_ServeReady(const SrvProgram &program, const std::vector<pollfd> &fds,
                    const std::vector<int> &rows, int64_t now) {
    // The ready events of each row, then every row in table order: lower slots go first,
    // and each gets one turn per pass.
    std::vector<short> ready(static_cast<size_t>(program.rows), 0);
    bool listenerReady = false;
    for (size_t k = 0; k < fds.size(); ++k) {
        if (rows[k] == SRV_ENTRY_LISTENER)
            listenerReady = fds[k].revents != 0;
        else if (rows[k] >= 0)
            ready[static_cast<size_t>(rows[k])] = fds[k].revents;
    }
    SRV_InTurn(program.rows, -1, [&](int r) {
        int socket = -1;
        int64_t ignored = now;
        program.wants(r, now, ignored, socket);
        if (socket >= 0) program.serve_slot(r, ready[static_cast<size_t>(r)], now);
        return true;
    });
    if (listenerReady) program.accept_slot();
}

void SRV_RunLoop(const SrvProgram &program, volatile sig_atomic_t &stop) {
    std::vector<pollfd> fds;
    std::vector<int> rows;
    while (stop == 0) {
        if (SVC_CheckShutdown() != SVC_RUNNING) break;
        int64_t now = SRV_FrameNowMs();
        int64_t wake = now + kPassMs;
        SRV_BuildSelectSets(program, fds, rows, now, wake);
        int rc = SRV_WaitPass(fds, rows, nullptr, wake, now, nullptr);
        if (rc < 0) {
            if (errno != EINTR) SVC_Printf(SVC_ERROR, "Select failed: %s\n", IOS_ErrorMessage(0));
            continue;
        }
        now = SRV_FrameNowMs();
        SRV_ServeReady(program, fds, rows, now);
        if (program.after_pass != nullptr) program.after_pass(rc == 0, now);
    }
}
