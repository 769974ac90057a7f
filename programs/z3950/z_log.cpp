// The Z39.50 log: one process-wide mask and output, shared by the programs' own lines and the
// toolkit's.
#include "programs/z3950/z_log.h"

#include <yaz/log.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

#include "server/foundation/bio.h"
#include "server/foundation/dat.h"

namespace {

int levelMask = ZLOG_DEFAULT_MASK;
FILE *output = nullptr; // null: standard error

// Level names in the order the prefix names them; an empty name explains its bits silently.
const struct {
    int bits;
    const char *name;
} kLevelNames[] = {
    {ZLOG_FATAL, "fatal"}, {ZLOG_DEBUG, "debug"},   {ZLOG_WARN, "warn"}, {ZLOG_LOG, "log"},
    {ZLOG_ERRNO, ""},      {ZLOG_MALLOC, "malloc"}, {ZLOG_ALL, "all"},   {0, "none"}};

FILE *stream() {
    return output != nullptr ? output : stderr;
}

std::string prefixOf(int level) {
    std::string prefix;
    int remaining = level;
    for (const auto &entry : kLevelNames) {
        if (remaining == 0) break;
        if ((entry.bits & remaining) == 0) continue;
        if (entry.name[0] != '\0') prefix += std::string("[") + entry.name + "]";
        remaining &= ~entry.bits;
    }
    return prefix;
}

// Writes the line of an already formatted message; errorNumber is used with the error bit.
void writeLine(int level, const char *message, int errorNumber) {
    std::string text(message);
    if (text.size() > static_cast<size_t>(ZLOG_MESSAGE_MAX)) text.resize(ZLOG_MESSAGE_MAX);
    if (level & ZLOG_ERRNO) text += std::string(" [") + std::strerror(errorNumber) + "]";
    time_t now = DAT_Now();
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[64];
    if (std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local) == 0) stamp[0] = '\0';
    FILE *out = stream();
    std::fprintf(out, "%s: %s %s\n", stamp, prefixOf(level).c_str(), text.c_str());
    std::fflush(out);
}

// The toolkit has filtered its line by the same mask already; the mask is asked again so that
// a line never passes a mask this log does not hold.
void fromToolkit(int level, const char *message, void *) {
    int errorNumber = errno;
    if ((level & levelMask) == 0) return;
    writeLine(level, message != nullptr ? message : "", errorNumber);
}

} // namespace

void ZLOG_Init(int level, const char *path) {
    levelMask = level;
    if (path != nullptr && path[0] != '\0') {
        BioFile file;
        BIO_Init(&file);
        if (BIO_OpenMode(&file, path, 'E', 'T', BIO_PRIVATE) == 0) {
            std::setvbuf(file.stream, nullptr, _IONBF, 0);
            if (output != nullptr) std::fclose(output);
            output = file.stream;
        }
    }
    // The toolkit keeps its own mask: it must let through what this log writes.
    yaz_log_init_level(level);
    yaz_log_set_handler(fromToolkit, nullptr);
    // No output of its own, yet a file: the front end dumps a request it cannot decode to the
    // toolkit's log file without asking whether there is one.
    yaz_log_init_file("/dev/null");
}

int ZLOG_Put(int level, const char *format, ...) {
    if ((level & levelMask) == 0) return level;
    int errorNumber = errno;
    char message[ZLOG_MESSAGE_MAX + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    writeLine(level, message, errorNumber);
    return level;
}

FILE *ZLOG_File() {
    return stream();
}
