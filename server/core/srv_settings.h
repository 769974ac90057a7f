// The settings of the request path: taken from the main configuration at the first request
// and taken again only after the configuration was reloaded or changed (PAR_Changes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RequestSettings {
    std::string logfile;               // [Communication] Logfile; empty: no request log
    bool log_bodies = false;           // [RequestLog] Bodies = Y: whole payloads logged
    int64_t log_max_size = 0;          // [RequestLog] MaxSize in bytes (K, M, G read)
    int log_keep = 0;                  // [RequestLog] Keep: rotated copies kept, 0 to 99
    bool trace_requests = false;       // [Trace] Requests = Y: the trace lines of every request
    std::string info;                  // [Communication] Info: service description file
    std::vector<std::string> versions; // [Communication] VersionId, every value
};

/// The settings in force; valid until the next change of the configuration.
const RequestSettings &SRV_RequestSettings();

/// Where the traffic lines go, read from section Trace: File (empty: standard output),
/// MaxSize (K, M, G read; default 20M for a file, 512K on standard output) and Keep (0 to
/// 99, default 5), handed to SVC_SetTraffic.
void SRV_BoundTraffic();
constexpr int64_t SRV_TRACE_MAX_FILE = 20LL * 1024 * 1024;
constexpr int64_t SRV_TRACE_MAX_STDOUT = 512LL * 1024;
