// The request log: writer, reader and the masking of secrets (line layout in log.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/codec.h"
#include "server/codecs/secrets.h"
#include "server/core/log.h"
#include "server/core/srv_settings.h"
#include "server/foundation/bio.h"
#include "server/foundation/bio_aside.h"
#include "server/foundation/dat.h"
#include "server/foundation/hmac.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"

namespace {

constexpr int READ_LINE_MAX = 200000;

std::atomic<int> writer{-1}; // the log appended to, -1 while not open
int64_t written = 0;         // its size as far as this process knows
// What a fatal signal's handler writes of the lines waiting: their bytes and how many of them
// are whole lines, published in that order (the handler may run at any instruction).
std::atomic<const char *> shownBytes{nullptr};
std::atomic<size_t> shownSize{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
              std::atomic<const char *>::is_always_lock_free); // a signal handler reads them
// Lines not yet written. Its room is kept from pass to pass, and a line is built in place
// at its end without clearing the bytes first.
class PendingLines {
public:
    // n more bytes at the end; their address.
    char *extend(size_t n) {
        if (used_ + n > room_) {
            size_t room = std::max(used_ + n, room_ * 2);
            std::unique_ptr<char[]> bigger(new char[room]);
            if (used_ > 0) std::memcpy(bigger.get(), bytes_.get(), used_);
            shownBytes.store(bigger.get());
            bytes_ = std::move(bigger);
            room_ = room;
        }
        char *at = bytes_.get() + used_;
        used_ += n;
        return at;
    }
    // Ends the buffer after its last whole line (size bytes).
    void cut(size_t size) {
        used_ = size;
        shownSize.store(size);
    }
    const char *data() const { return bytes_.get(); }
    size_t size() const { return used_; }
    bool empty() const { return used_ == 0; }
    // Empties it; a room grown past limit (a burst of long lines) is given back.
    void clear(size_t limit) {
        used_ = 0;
        shownSize.store(0);
        if (room_ > limit) {
            shownBytes.store(nullptr);
            bytes_.reset();
            room_ = 0;
        }
    }

private:
    std::unique_ptr<char[]> bytes_;
    size_t used_ = 0;
    size_t room_ = 0;
};
PendingLines pending;
bool deferred = false;
uint64_t flushes = 0; // writes of the lines waiting (or drops, when the log cannot take them)
constexpr size_t FLUSH_AT = 1 << 20;
int64_t lastDueWrite = -1; // ms of LOG_FlushDue's last write, -1 before the first
BioFile reader{};
bool readerOpen = false;

const char *logPath() {
    return SRV_RequestSettings().logfile.c_str();
}

bool ensureWriter() {
    if (writer >= 0) return true;
    // Owner only: the lines name users, addresses and what they asked for.
    writer = ::open(logPath(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (writer < 0) {
        std::fprintf(stderr, "com_log: %s\n", std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(writer, &st) == 0) {
        written = static_cast<int64_t>(st.st_size);
        if ((st.st_mode & 077) != 0 && st.st_uid == geteuid()) fchmod(writer, 0600);
    }
    return true;
}

void closeWriter() {
    if (writer >= 0) ::close(writer);
    writer = -1;
    written = 0;
}

// Moves the full log aside: name.k-1 to name.k down to name to name.1, the oldest beyond Keep
// removed; the next line opens a new log.
void rotate() {
    std::string path = logPath();
    int keep = SRV_RequestSettings().log_keep;
    closeWriter();
    if (keep == 0) {
        BIO_DeleteAside(path.c_str());
        return;
    }
    // The oldest (MaxSize bytes) goes aside: freeing its blocks would stall the loop.
    BIO_DeleteAside((path + "." + std::to_string(keep)).c_str());
    for (int k = keep - 1; k >= 1; --k)
        ::rename((path + "." + std::to_string(k)).c_str(),
                 (path + "." + std::to_string(k + 1)).c_str());
    ::rename(path.c_str(), (path + ".1").c_str());
}

bool writeAll(const char *data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(writer, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Fatal signals while lines wait in memory: the handler writes the whole lines waiting with
// one append (write(2) only, which a signal handler may call), puts back the action it
// replaced and lets the signal take its course.
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction fatalBefore[std::size(FATAL_SIGNALS)];
bool fatalHooked = false;

void writeOnFatal(int signo, siginfo_t *info, void *) {
    const int before = errno;
    const char *data = shownBytes.load();
    size_t n = shownSize.exchange(0);
    int fd = writer.load();
    while (fd >= 0 && data != nullptr && n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        data += w;
        n -= static_cast<size_t>(w);
    }
    for (size_t k = 0; k < std::size(FATAL_SIGNALS); ++k)
        if (FATAL_SIGNALS[k] == signo) sigaction(signo, &fatalBefore[k], nullptr);
    // A fault comes again when the handler returns, now to the action before; a signal that
    // was sent is raised again.
    if (info == nullptr || info->si_code <= 0) raise(signo);
    errno = before;
}

void hookFatal(bool on) {
    if (on == fatalHooked) return;
    for (size_t k = 0; k < std::size(FATAL_SIGNALS); ++k) {
        if (on) {
            struct sigaction action {};
            action.sa_sigaction = writeOnFatal;
            action.sa_flags = SA_SIGINFO;
            sigemptyset(&action.sa_mask);
            sigaction(FATAL_SIGNALS[k], &action, &fatalBefore[k]);
        } else {
            sigaction(FATAL_SIGNALS[k], &fatalBefore[k], nullptr);
        }
    }
    fatalHooked = on;
}

// The local time text, made once per second.
const char *timeText() {
    static time_t made = -1;
    static char text[40];
    time_t now = DAT_Now();
    if (now != made) {
        tm local{};
        localtime_r(&now, &local);
        std::strftime(text, sizeof text, "%a %d-%m-%Y %H:%M:%S", &local);
        made = now;
    }
    return text;
}

// Right-justifies the decimal value in width characters at out (wider when it needs more);
// the characters written.
size_t putRight(char *out, int32_t value, size_t width) {
    char digits[16];
    size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    size_t pad = width > n ? width - n : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, digits, n);
    return pad + n;
}

void appendLine(const char *direction, const char *address, const char *text, int32_t length,
                const CodecDesc *layout, int request, bool mask);

// A web session id (the envelope's last field: 20 letters and digits closed by ';' or byte 99)
// opens the session's patron account to whoever holds it: the logged copy shows in its place
// "#" and 19 hex digits of a digest keyed per process, so that one session's lines still go
// together while no id can be read back.
void maskSession(char *payload, int32_t length) {
    if (length < 100) return;
    int last = 99;
    while (last > 0 && payload[last] != ';')
        --last;
    if (payload[last] != ';' || last == 99) return;
    int before = last - 1;
    while (before >= 0 && payload[before] != ';')
        --before;
    if (before < 0) return;
    int n = 0;
    while (last + 1 + n < 100 && n <= 20 && std::isalnum(static_cast<unsigned char>(payload[last + 1 + n])))
        ++n;
    if (n != 20) return;
    static unsigned char key[32];
    static bool keyed = false;
    if (!keyed) {
        if (getrandom(key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
            std::memset(payload + last + 1, '*', 20);
            return;
        }
        keyed = true;
    }
    unsigned char digest[16];
    MD5_HMAC(reinterpret_cast<const unsigned char *>(payload + last + 1), 20, key, sizeof key, digest);
    char *out = payload + last + 1;
    out[0] = '#';
    static const char hex[] = "0123456789abcdef";
    for (int i = 1; i < 20; ++i)
        out[i] = hex[(digest[(i - 1) / 2] >> ((i % 2) * 4)) & 15];
}

} // namespace

void LOG_MaskSecrets(char *payload, int32_t length, const CodecDesc *layout, int request) {
    CDC_MaskSecrets(payload, length, layout, request);
}

namespace {

// One line of the log ("%.3s %8d %s  %-20s  %s\n") built in place at the end of the lines
// waiting: the text is copied there once (its trailing blanks left behind unless a mask
// reaches them), its secrets masked in that copy when mask is set, its trailing blanks cut,
// and the head written before it.
void appendLine(const char *direction, const char *address, const char *text, int32_t length,
                const CodecDesc *layout, int request, bool mask) {
    if (logPath()[0] == 0 || !ensureWriter()) return;
    if (length < 0) length = 0;
    const char *time = timeText();
    size_t directionLength = strnlen(direction, 3);
    size_t timeLength = std::strlen(time);
    size_t addressLength = std::strlen(address);
    char number[16];
    size_t numberWidth = putRight(number, length, 8); // the widest the trimmed length can need
    size_t head = directionLength + 1 + numberWidth + 1 + timeLength + 2 +
                  (addressLength > 20 ? addressLength : 20) + 2;
    int32_t copied = mask ? CDC_SecretReach(text, length, layout, request) : IFC_TrimmedLength(text, length);
    size_t at = pending.size();
    char *line = pending.extend(head + static_cast<size_t>(copied) + 1);
    char *body = line + head;
    if (copied > 0) std::memcpy(body, text, static_cast<size_t>(copied));
    if (mask) {
        CDC_MaskSecrets(body, copied, layout, request);
        maskSession(body, copied);
    }
    int32_t kept = IFC_TrimmedLength(body, copied);

    // The head; a length field narrower than the one reserved (only past 8 digits) moves the
    // text back to its place.
    size_t keptWidth = putRight(number, kept, 8);
    if (keptWidth != numberWidth) {
        char *moved = body - (numberWidth - keptWidth);
        std::memmove(moved, body, static_cast<size_t>(kept));
        head -= numberWidth - keptWidth;
        body = moved;
        numberWidth = keptWidth;
    }
    char *p = line;
    std::memcpy(p, direction, directionLength);
    p += directionLength;
    *p++ = ' ';
    std::memcpy(p, number, numberWidth);
    p += numberWidth;
    *p++ = ' ';
    std::memcpy(p, time, timeLength);
    p += timeLength;
    *p++ = ' ';
    *p++ = ' ';
    std::memcpy(p, address, addressLength);
    p += addressLength;
    while (p < body)
        *p++ = ' ';
    body[kept] = '\n';
    pending.cut(at + head + static_cast<size_t>(kept) + 1);
    if (!deferred || pending.size() >= FLUSH_AT) LOG_Flush();
}

} // namespace

void LOG_WriteText(const char *direction, const char *address, const char *text, int32_t length) {
    appendLine(direction, address, text, length, nullptr, 0, false);
}

void LOG_WritePayload(const char *direction, const char *address, const char *payload,
                      int32_t length, const CodecDesc *layout, int request) {
    appendLine(direction, address, payload, length, layout, request, true);
}

void LOG_Defer(int on) {
    if (on == 0) LOG_Flush();
    deferred = on != 0;
    hookFatal(deferred);
    // A program that ends by exit() while lines wait writes them first.
    static bool atExit = false;
    if (deferred && !atExit) atExit = std::atexit([] { LOG_Flush(); }) == 0;
    lastDueWrite = -1;
}

int64_t LOG_FlushDue(int64_t nowMs) {
    if (pending.empty()) {
        // Lines mostly follow lines: until the next write could be due the loop wakes then,
        // so that its timer is set once per write, not again whenever lines come.
        if (lastDueWrite >= 0 && nowMs >= lastDueWrite && nowMs - lastDueWrite < LOG_FLUSH_MS)
            return LOG_FLUSH_MS - (nowMs - lastDueWrite);
        return -1;
    }
    if (lastDueWrite < 0 || nowMs - lastDueWrite >= LOG_FLUSH_MS || nowMs < lastDueWrite) {
        LOG_Flush();
        lastDueWrite = nowMs;
        return LOG_FLUSH_MS;
    }
    return LOG_FLUSH_MS - (nowMs - lastDueWrite);
}

bool LOG_Pending() {
    return !pending.empty();
}

void LOG_Flush() {
    if (pending.empty()) return;
    // Lines that would take the log past MaxSize go to a new one: the full log is moved
    // aside whole, so every line is in one file or the other.
    if (writer >= 0 && written > 0 &&
        written + static_cast<int64_t>(pending.size()) > SRV_RequestSettings().log_max_size) {
        // A log moved away meanwhile (an outside rotation) is not rotated again: the lines go
        // to the file now under the name.
        struct stat mine {}, named {};
        bool same = fstat(writer, &mine) == 0 && ::stat(logPath(), &named) == 0 &&
                    mine.st_ino == named.st_ino && mine.st_dev == named.st_dev;
        if (same) rotate();
        else closeWriter();
        ensureWriter();
    }
    // One append of whole lines: lines of other writers land before or after, never inside.
    // A fatal signal meanwhile does not write them a second time.
    shownSize.store(0);
    if (writer >= 0 && writeAll(pending.data(), pending.size()))
        written += static_cast<int64_t>(pending.size());
    pending.clear(4 * FLUSH_AT);
    ++flushes;
}

uint64_t LOG_Flushes() {
    return flushes;
}

void LOG_Write(const char *direction, const char *address, char *text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
    LOG_WriteText(direction, address, text, static_cast<int32_t>(n));
}

int LOG_Open() {
    const char *path = logPath();
    if (path[0] == 0) {
        std::fprintf(stderr, "Server: Logfile not defined\n");
        return -1;
    }
    BIO_Init(&reader);
    if (BIO_Open(&reader, path, 'I', 'T') != 0) {
        std::fprintf(stderr, "Server: Can not open Logfile %s\n", path);
        return -2;
    }
    readerOpen = true;
    return 0;
}

int LOG_ReadLine(const char *direction, int32_t *length, char *address, char **text) {
    static std::vector<char> line(READ_LINE_MAX + 2);
    static std::vector<char> out;
    if (!readerOpen) return 0;
    for (;;) {
        if (BIO_GetLine(&reader, line.data(), static_cast<int>(line.size())) != 0) return 0;
        if (direction != nullptr && std::strncmp(line.data(), direction, 3) != 0) continue;
        size_t n = std::strlen(line.data());
        if (n < 60) continue;
        char number[9];
        std::memcpy(number, line.data() + 4, 8);
        number[8] = 0;
        int32_t logged = static_cast<int32_t>(std::atol(number));
        if (logged < 0) logged = 0;
        std::memcpy(address, line.data() + 38, 20);
        address[20] = 0;
        for (int i = 19; i >= 0 && address[i] == ' '; --i)
            address[i] = 0;
        while (n > 60 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            --n;
        size_t have = n - 60;
        size_t total = have > static_cast<size_t>(logged) ? have : static_cast<size_t>(logged);
        out.assign(total + 1, ' ');
        std::memcpy(out.data(), line.data() + 60, have);
        out[total] = 0;
        *length = logged;
        *text = out.data();
        return 1;
    }
}

void LOG_Reopen() {
    LOG_Flush();
    closeWriter();
}

void LOG_Close() {
    LOG_Flush();
    closeWriter();
    if (readerOpen) BIO_Close(&reader);
    readerOpen = false;
}
