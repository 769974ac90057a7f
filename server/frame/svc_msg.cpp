// Diagnostic lines of Server.
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "server/frame/svc.h"

namespace {
char line[SVC_LINE_SIZE];
bool deferred = false;
bool waiting = false;      // lines of standard output not yet written
int64_t lastWrite = -1;    // milliseconds of SVC_FlushDue's last write
} // namespace

namespace {

void writeOut(const char *text, size_t length, int level) {
    FILE *stream = level == SVC_ERROR ? stderr : stdout;
    std::fwrite(text, 1, length, stream);
    if (!deferred || stream != stdout)
        std::fflush(stream);
    else
        waiting = true;
}

} // namespace

void SVC_MsgOut(const char *text, int level) {
    writeOut(text, std::strlen(text), level);
}

void SVC_Defer(int on) {
    if (on == 0) SVC_Flush();
    deferred = on != 0;
}

void SVC_Flush() {
    std::fflush(stdout);
    waiting = false;
}

int64_t SVC_FlushDue(int64_t nowMs) {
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
