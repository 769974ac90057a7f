// Diagnostic lines of Server.
#include <cstdarg>
#include <cstdio>

#include "server/core/svc.h"

namespace {
char line[SVC_LINE_SIZE];
bool deferred = false;
} // namespace

void SVC_MsgOut(const char *text, int level) {
    FILE *stream = level == SVC_ERROR ? stderr : stdout;
    std::fputs(text, stream);
    // While deferred, standard output waits for a later flush; errors still go out at once.
    if (!deferred || stream != stdout) std::fflush(stream);
}

void SVC_Defer(int on) {
    // Writes out the lines held back so far.
    if (on == 0) std::fflush(stdout);
    deferred = on != 0;
}

void SVC_Flush() {
    std::fflush(stdout);
}

const char *SVC_Printf(int level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // No argument may point into line, such as an earlier result: vsnprintf forbids overlap.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    SVC_MsgOut(line, level);
    return line;
}
