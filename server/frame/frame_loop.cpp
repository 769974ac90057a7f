// The parameter table of a section and the steps of the select loop (see frame.h).
#include "server/frame/frame.h"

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
    // The listener rests after a failing accept (its queue would stay readable).
    int highest = -1;
    if (now >= IOS_AcceptPausedUntil()) {
        fds.push_back({program.listener, POLLIN, 0});
        rows.push_back(-1);
        highest = program.listener;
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

void SRV_ServeReady(const SrvProgram &program, const std::vector<pollfd> &fds,
                    const std::vector<int> &rows, int64_t now) {
    // The ready events of each row, then every row in table order: lower slots go first,
    // and each gets one turn per pass.
    std::vector<short> ready(static_cast<size_t>(program.rows), 0);
    bool listenerReady = false;
    for (size_t k = 0; k < fds.size(); ++k) {
        if (rows[k] < 0)
            listenerReady = fds[k].revents != 0;
        else
            ready[static_cast<size_t>(rows[k])] = fds[k].revents;
    }
    for (int r = 0; r < program.rows; ++r) {
        int socket = -1;
        int64_t ignored = now;
        program.wants(r, now, ignored, socket);
        if (socket >= 0) program.serve_slot(r, ready[static_cast<size_t>(r)], now);
    }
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
        int64_t wait = wake > now ? wake - now : 0;
        int rc = poll(fds.data(), fds.size(), static_cast<int>(wait));
        if (rc < 0) {
            if (errno != EINTR) SVC_Printf(SVC_ERROR, "Select failed: %s\n", IOS_ErrorMessage(0));
            continue;
        }
        now = SRV_FrameNowMs();
        SRV_ServeReady(program, fds, rows, now);
        if (program.after_pass != nullptr) program.after_pass(rc == 0, now);
    }
}
