// The magnetic-media device (magnetic_media.h).
#include "apps/lender/desk/magnetic_media.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/settings.h"
#include "client/ui/ui.h"

namespace {

// Drives the serial device through one short transaction per operation: Send opens and sets up the
// port, writes the sequence, optionally waits for and reads the answer, and closes the port. The
// steps share fd_, which is -1 whenever no port is open, and answer_, which keeps what was
// received. Each step reports its own failure through Fail and returns false, so Send only chains
// them and shows nothing itself. The constructor reads the settings once; later changes to them do
// not reach an existing object.
constexpr const char *kSection = "MagneticMedia966";
constexpr int kTimedOut = ETIMEDOUT;

std::string Read(const char *key, const char *fallback, size_t maxLength) {
    char out[256] = "";
    ReadProgramSetting(kSection, key, fallback, out, sizeof out, 1, false);
    return std::string(out).substr(0, maxLength);
}

}  // namespace

// The settings are brought into range here, so the other methods use them unchecked. A negative or
// non-numeric Port becomes 0, which turns the device off in Send even when Device names a path.
MagneticMediaDevice::MagneticMediaDevice() {
    port_ = std::atoi(Read("Port", "0", 20).c_str());
    if (port_ < 0) port_ = 0;
    std::string response = Read("NeedResponse", "N", 20);
    // Only the first letter counts: "Yes" and "y" both ask for an answer.
    need_response_ = !response.empty() && (response[0] == 'Y' || response[0] == 'y');
    magnetize_ = Read("MagnetizeSequence", "DDD", kSequenceMax);
    demagnetize_ = Read("DemagnetizeSequence", "RRR", kSequenceMax);
    media_ = Read("MagneticMediaSequence", "SSS", kSequenceMax);
    int timeout = std::atoi(Read("Timeout", "2", 10).c_str());
    // A value out of range falls back to 2 and is not clamped: 30 gives 2, not 25.
    timeout_ = timeout >= 1 && timeout <= 25 ? timeout : 2;  // VTIME holds at most 25.5 s
    device_ = Read("Device", "", 200);
    if (device_.empty() && port_ > 0) device_ = "/dev/ttyS" + std::to_string(port_ - 1);
}

MagneticMediaDevice::~MagneticMediaDevice() {
    if (fd_ >= 0) ::close(fd_);
}

// The error number is passed in because errno may change before the text is built. A caller gives
// its own text where no system call failed, as with the time-outs. Without a running UI the
// message goes to stderr only.
void MagneticMediaDevice::Fail(const char *call, int error, const char *text) {
    char message[300];
    std::snprintf(message, sizeof message, "%s failed with error %d (%s).", call, error,
                  text ? text : std::strerror(error));
    std::fprintf(stderr, "lender: magnetic media %s: %s\n", device_.c_str(), message);
    if (UiApp *app = CurrentUi()) app->MessageBox(nullptr, "", message, UiBoxStyle{});
}

// The && chain stops at the first step that fails, and ClosePort still runs after it. When
// OpenPort fails it has already released the descriptor, so returning at once leaks nothing.
void MagneticMediaDevice::Send(const std::string &sequence) {
    if (port_ == 0) return;
    answer_.clear();
    if (!OpenPort()) return;
    if (WriteSequence(sequence) && WatchEvents() && need_response_ && WaitEvent()) ReadAnswer();
    ClosePort();
}

// O_NONBLOCK keeps the open from waiting for a carrier signal. It stays set afterwards, which is
// why the write and read loops must handle EAGAIN and wait with poll.
bool MagneticMediaDevice::OpenPort() {
    // An existing device only (no O_CREAT), not shared: the advisory lock serial programs take.
    fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        Fail("CreateFile", errno);
        return false;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd_, TIOCEXCL) != 0) {
        // Saved before close, which may overwrite errno.
        int error = errno;
        ::close(fd_);
        fd_ = -1;
        Fail("CreateFile", error);
        return false;
    }
    termios state{};
    if (::tcgetattr(fd_, &state) != 0) {
        Fail("GetCommState", errno);
        ClosePort();
        return false;
    }
    // 9600 8N1, raw; the reads wait at most the time-out for the first byte.
    ::cfmakeraw(&state);
    ::cfsetispeed(&state, B9600);
    ::cfsetospeed(&state, B9600);
    // cfmakeraw does not touch the stop bits, so CSTOPB is cleared here to get one stop bit.
    state.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on; without CREAD no
    // answer could arrive.
    state.c_cflag |= CS8 | CLOCAL | CREAD;
    state.c_cc[VMIN] = 0;
    // VTIME counts tenths of a second in one byte: the largest time-out, 25, gives 250.
    state.c_cc[VTIME] = cc_t(timeout_ * 10);
    if (::tcsetattr(fd_, TCSANOW, &state) != 0) {
        Fail("SetCommState", errno);
        ClosePort();
        return false;
    }
    return true;
}

// A write may take only part of the sequence, so done marks where the next one continues. When the
// output buffer is full (EAGAIN), poll waits up to the time-out for room.
bool MagneticMediaDevice::WriteSequence(const std::string &sequence) {
    size_t done = 0;
    while (done < sequence.size()) {
        ssize_t n = ::write(fd_, sequence.data() + done, sequence.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{fd_, POLLOUT, 0};
            if (::poll(&out, 1, timeout_ * 1000) > 0) continue;
            Fail("WriteFile", kTimedOut, "timeout");
            return false;
        }
        Fail("WriteFile", errno);
        return false;
    }
    return true;
}

bool MagneticMediaDevice::WatchEvents() {
    // The events watched are those poll reports on the port: characters, hang-up and errors.
    if (::fcntl(fd_, F_GETFL) < 0) {
        Fail("SetCommMask", errno);
        return false;
    }
    return true;
}

// Waits for the first characters only; ReadAnswer then starts a time limit of its own. With a
// time-out of 2 the two together may take about 4 seconds.
bool MagneticMediaDevice::WaitEvent() {
    pollfd in{fd_, POLLIN | POLLPRI, 0};
    int n;
    do n = ::poll(&in, 1, timeout_ * 1000);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        Fail("WaitCommEvent", errno);
        return false;
    }
    if (n == 0) {
        Fail("WaitCommEvent", kTimedOut, "timeout");
        return false;
    }
    return (in.revents & (POLLIN | POLLPRI)) != 0;  // a hang-up or error alone: no answer
}

// Collects exactly kAnswerLength characters, however they are split over the reads. One deadline
// covers them all, so a slow device cannot renew the wait with each character. If 3 of 5 have come
// when it passes, answer_ keeps those 3 and the result is false.
bool MagneticMediaDevice::ReadAnswer() {
    char answer[kAnswerLength + 1] = "";
    size_t got = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_);
    while (got < size_t(kAnswerLength)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd in{fd_, POLLIN, 0};
        int ready = left.count() > 0 ? ::poll(&in, 1, int(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            answer_.assign(answer, got);
            if (ready < 0) Fail("ReadFile", errno);
            else Fail("ReadFile", kTimedOut, "timeout");
            return false;
        }
        ssize_t n = ::read(fd_, answer + got, size_t(kAnswerLength) - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            answer_.assign(answer, got);
            // A read of 0 bytes sets no errno, so EIO stands in for it.
            Fail("ReadFile", n < 0 ? errno : EIO);
            return false;
        }
        got += size_t(n);
    }
    answer_.assign(answer, got);
    return true;
}

bool MagneticMediaDevice::ClosePort() {
    if (fd_ < 0) return true;
    int fd = fd_;
    // Reset before the close, so that neither the destructor nor a second call closes the same
    // number again, even when close reports an error.
    fd_ = -1;
    ::ioctl(fd, TIOCNXCL);
    if (::close(fd) != 0) {
        Fail("CloseHandle", errno);
        return false;
    }
    return true;
}
