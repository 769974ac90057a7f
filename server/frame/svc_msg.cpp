// Diagnostic lines of Server.
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "server/frame/svc.h"
#include "server/foundation/bio_aside.h"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {
char line[SVC_LINE_SIZE];
bool deferred = false;
bool waiting = false;      // lines of standard output not yet written
int64_t lastWrite = -1;    // milliseconds of SVC_FlushDue's last write

// Where the traffic lines go once SVC_SetTraffic was called.
struct Traffic {
    bool bounded = false; // false: standard output without a bound
    std::string path;     // empty: standard output
    int64_t maxSize = 0;
    int keep = 0;
    int fd = -1;
    int64_t written = 0;  // bytes in the file, or on standard output so far
    bool stopped = false; // standard output: the bound was reached
} traffic;

void closeTraffic() {
    if (traffic.fd >= 0) ::close(traffic.fd);
    traffic.fd = -1;
    traffic.written = 0;
}

bool openTraffic() {
    if (traffic.fd >= 0) return true;
    // Owner only: the lines name client addresses and files.
    traffic.fd = ::open(traffic.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (traffic.fd < 0) return false;
    struct stat st {};
    traffic.written = fstat(traffic.fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    return true;
}

// The full file moved aside: path.k-1 to path.k down to path to path.1, the oldest beyond
// keep removed; the next line opens a new file.
void rotateTraffic() {
    closeTraffic();
    const std::string &path = traffic.path;
    if (traffic.keep == 0) {
        BIO_DeleteAside(path.c_str());
        return;
    }
    // The oldest (MaxSize bytes) goes aside: freeing its blocks would stall the loop.
    BIO_DeleteAside((path + "." + std::to_string(traffic.keep)).c_str());
    for (int k = traffic.keep - 1; k >= 1; --k)
        ::rename((path + "." + std::to_string(k)).c_str(),
                 (path + "." + std::to_string(k + 1)).c_str());
    ::rename(path.c_str(), (path + ".1").c_str());
}

void writeStream(const char *text, size_t length, FILE *stream);

// Error and notice lines: at most SVC_KIND_LINES of one kind (the format they are made from)
// in SVC_KIND_SECONDS, the rest counted and named by one line when the interval is over; all
// of them together stop at the bound, with one line saying so.
struct Kind {
    const char *format = nullptr;
    int level = 0;
    time_t start = 0;
    int lines = 0;
    long dropped = 0;
    std::string last; // the last line left out
};
Kind kinds[SVC_KINDS];
bool anyDropped = false;

// The limiter's own clock (seconds, steady): the lines never take a reading of the clock the
// program's dates and schedules run on.
time_t steadySeconds() {
    return static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
SvcClock lineClock = steadySeconds;
int64_t linesBound = SVC_LINES_MAX;
int64_t linesWritten = 0;
bool linesStopped = false;

// An error or notice line under the bound.
void writeLine(const char *text, size_t length, int level) {
    if (linesStopped) return;
    FILE *stream = level == SVC_ERROR ? stderr : stdout;
    const int64_t n = static_cast<int64_t>(length);
    if (linesWritten + n > linesBound) {
        linesStopped = true;
        static const char notice[] = "Error and notice lines end here: their bound was reached; "
                                     "restart Server to see them again\n";
        writeStream(notice, sizeof notice - 1, stderr);
        return;
    }
    linesWritten += n;
    writeStream(text, length, stream);
}

// The count line of a kind whose interval is over (every kind with all set).
void summarize(time_t now, bool all) {
    if (!anyDropped) return;
    anyDropped = false;
    for (Kind &k : kinds) {
        if (k.dropped == 0) continue;
        if (!all && now - k.start < SVC_KIND_SECONDS && now >= k.start) {
            anyDropped = true;
            continue;
        }
        char head[96];
        int n = std::snprintf(head, sizeof head, "%ld more lines of this kind in %d s, the last: ",
                              k.dropped, SVC_KIND_SECONDS);
        std::string text(head, static_cast<size_t>(n));
        text += k.last;
        if (text.empty() || text.back() != '\n') text += '\n';
        writeLine(text.data(), text.size(), k.level);
        k.dropped = 0;
        k.last.clear();
        k.start = now;
        k.lines = 0;
    }
}

// Whether the line of this kind may go out now; one left out is counted.
bool kindAllows(const char *format, int level, const char *text) {
    time_t now = lineClock();
    summarize(now, false);
    Kind *kind = nullptr;
    for (Kind &k : kinds) {
        if (k.format == format || k.format == nullptr) {
            kind = &k;
            break;
        }
    }
    if (kind == nullptr) return true; // more kinds than rows: only the bound holds
    if (kind->format == nullptr) {
        kind->format = format;
        kind->level = level;
        kind->start = now;
    }
    if (now - kind->start >= SVC_KIND_SECONDS || now < kind->start) {
        kind->start = now;
        kind->lines = 0;
    }
    if (kind->lines < SVC_KIND_LINES) {
        ++kind->lines;
        return true;
    }
    ++kind->dropped;
    kind->last = text;
    anyDropped = true;
    return false;
}

// A traffic line under the bounds: into the file, moved aside before it would pass the
// size, or onto standard output until the size is reached.
void writeTraffic(const char *text, size_t length) {
    const int64_t n = static_cast<int64_t>(length);
    if (traffic.path.empty()) {
        if (traffic.stopped) return;
        if (traffic.written + n > traffic.maxSize) {
            traffic.stopped = true;
            static const char notice[] =
                "Traffic lines end here: [Trace] MaxSize reached on standard output "
                "([Trace] File keeps them in a file moved aside at that size)\n";
            writeStream(notice, sizeof notice - 1, stdout);
            return;
        }
        traffic.written += n;
        writeStream(text, length, stdout);
        return;
    }
    if (!openTraffic()) return;
    if (traffic.written > 0 && traffic.written + n > traffic.maxSize) {
        rotateTraffic();
        if (!openTraffic()) return;
    }
    while (length > 0) {
        ssize_t w = ::write(traffic.fd, text, length);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        length -= static_cast<size_t>(w);
        traffic.written += w;
    }
}

void writeOut(const char *text, size_t length, int level) {
    if (level == SVC_TRAFFIC && traffic.bounded) {
        writeTraffic(text, length);
        return;
    }
    if (level == SVC_ERROR || level == SVC_NOTICE) {
        writeLine(text, length, level);
        return;
    }
    writeStream(text, length, stdout);
}

void writeStream(const char *text, size_t length, FILE *stream) {
    std::fwrite(text, 1, length, stream);
    if (!deferred || stream != stdout)
        std::fflush(stream);
    else
        waiting = true;
}

} // namespace

void SVC_SetTraffic(const char *path, int64_t maxSize, int keep) {
    closeTraffic();
    traffic.bounded = maxSize >= 0;
    traffic.path = path != nullptr ? path : "";
    traffic.maxSize = maxSize > 0 ? maxSize : 0;
    traffic.keep = keep < 0 ? 0 : keep;
    traffic.stopped = false;
}

void SVC_MsgOut(const char *text, int level) {
    writeOut(text, std::strlen(text), level);
}

void SVC_Write(const char *text, size_t length, int level) {
    writeOut(text, length, level);
}

void SVC_Defer(int on) {
    if (on == 0) SVC_Flush();
    deferred = on != 0;
}

void SVC_Flush() {
    std::fflush(stdout);
    waiting = false;
}

void SVC_BoundLines(int64_t maxSize) {
    linesBound = maxSize >= 0 ? maxSize : SVC_LINES_MAX;
    linesWritten = 0;
    linesStopped = false;
    for (Kind &k : kinds)
        k = Kind{};
    anyDropped = false;
}

void SVC_Summarize(int all) {
    if (anyDropped) summarize(lineClock(), all != 0);
}

void SVC_SetLineClock(SvcClock clock) { lineClock = clock != nullptr ? clock : steadySeconds; }

int64_t SVC_FlushDue(int64_t nowMs) {
    if (anyDropped) summarize(lineClock(), false);
    if (!waiting) return -1;
    if (lastWrite < 0 || nowMs - lastWrite >= SVC_FLUSH_MS || nowMs < lastWrite) {
        SVC_Flush();
        lastWrite = nowMs;
        return -1;
    }
    return SVC_FLUSH_MS - (nowMs - lastWrite);
}

const char *SVC_Printf(int level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if ((level == SVC_ERROR || level == SVC_NOTICE) && !kindAllows(format, level, line))
        return line;
    SVC_MsgOut(line, level);
    return line;
}

SvcLine &SvcLine::add(long value) {
    char text[24];
    char *end = std::to_chars(text, text + sizeof text, value).ptr;
    return add(text, static_cast<size_t>(end - text));
}

void SvcLine::out(int level) {
    line_[used_] = 0;
    writeOut(line_, used_, level);
}
