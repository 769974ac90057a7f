// The settings of the request path, read once per state of the configuration.
#include "server/core/srv_settings.h"

#include <cstdlib>

#include "server/core/log.h"
#include "server/frame/svc.h"
#include "server/foundation/par.h"

namespace {

RequestSettings settings;
// Count of PAR_Changes the settings were read at; everRead covers the first call, when that count
// may itself be 0.
uint64_t readAt = 0;
bool everRead = false;

// MaxSize: bytes, or with K, M or G; missing or 0: the default.
int64_t maxSize(const char *text) {
    char *end = nullptr;
    long long n = std::strtoll(text, &end, 10);
    if (n <= 0) return LOG_DEFAULT_MAX_SIZE;
    // Only the character right after the digits counts: "20M" gives 20 * 1048576 = 20971520, while
    // "20 M" stays 20 bytes.
    switch (end != nullptr ? *end : 0) {
    case 'k': case 'K': n *= 1024; break;
    case 'm': case 'M': n *= 1024 * 1024; break;
    case 'g': case 'G': n *= 1024LL * 1024 * 1024; break;
    default: break;
    }
    return n;
}

// Keep: missing is the default; cut to 0 .. 99.
int keepCount(const char *text) {
    // Tested before atoi, which would turn a missing value into 0; text without a number does give
    // 0, and "250" gives 99.
    if (text[0] == 0) return LOG_DEFAULT_KEEP;
    int n = std::atoi(text);
    return n < 0 ? 0 : n > 99 ? 99 : n;
}

} // namespace

const RequestSettings &SRV_RequestSettings() {
    // Taken before the reads, so a change counted during them makes the next call read again.
    uint64_t now = PAR_Changes();
    if (everRead && now == readAt) return settings;
    RequestSettings s;
    s.logfile = PAR_GetString(PAR_MAINSET, "Communication", "Logfile");
    char bodies = PAR_GetChar(PAR_MAINSET, "RequestLog", "Bodies");
    s.log_bodies = bodies == 'Y' || bodies == 'y';
    s.log_max_size = maxSize(PAR_GetString(PAR_MAINSET, "RequestLog", "MaxSize"));
    s.log_keep = keepCount(PAR_GetString(PAR_MAINSET, "RequestLog", "Keep"));
    char trace = PAR_GetChar(PAR_MAINSET, "Trace", "Requests");
    s.trace_requests = trace == 'Y' || trace == 'y';
    s.info = PAR_GetString(PAR_MAINSET, "Communication", "Info");
    int n = 0;
    while (const char *v = PAR_GetNext(PAR_MAINSET, "Communication", "VersionId", &n))
        s.versions.emplace_back(v);
    // Replaces the whole object, so old versions do not pile up; a c_str() pointer taken earlier
    // may no longer hold.
    settings = std::move(s);
    readAt = now;
    everRead = true;
    return settings;
}

void SRV_BoundTraffic() {
    const char *file = PAR_GetString(PAR_MAINSET, "Trace", "File");
    const char *size = PAR_GetString(PAR_MAINSET, "Trace", "MaxSize");
    // maxSize alone would fall back to the request log's default, so a missing or zero size is
    // caught here first.
    int64_t max = std::strtoll(size, nullptr, 10) > 0 ? maxSize(size)
                  : file[0] != 0                      ? SRV_TRACE_MAX_FILE
                                                      : SRV_TRACE_MAX_STDOUT;
    SVC_SetTraffic(file, max, keepCount(PAR_GetString(PAR_MAINSET, "Trace", "Keep")));
}
