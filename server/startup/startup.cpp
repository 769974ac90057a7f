// The shared start-up's own rows: what every program kind installs whatever else it links
// (the client calls to Server, the test clock), and the kinds that call Server for all their
// work (Kiosk, Replier, the web programs), which link nothing else of the start-up.
#include "server/startup/startup.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "server/core/client/clt.h"
#include "server/dictionary/program_log.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

namespace {

// Calls to Server name the program: "SIP" for Kiosk, "Z39" for Replier.
const char *kioskApplication() { return "SIP"; }
const char *replierApplication() { return "Z39"; }

#ifdef KV_TEST_CLOCK
// Test builds only: [Test] Clock names a file whose first line "YYYYMMDD HHMI" is the local
// date and time the program reads as now, so that tests move "today" by rewriting the file.
time_t testClock() {
    const char *path = PAR_GetString(PAR_MAINSET, "Test", "Clock");
    if (path == nullptr || path[0] == 0) return time(nullptr);
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) return time(nullptr);
    char line[64] = "";
    bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    int y = 0, m = 0, d = 0, hh = 0, mi = 0;
    if (!read || std::sscanf(line, "%4d%2d%2d %2d%2d", &y, &m, &d, &hh, &mi) < 3)
        return time(nullptr);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hh;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return mktime(&tm);
}
#endif

const StartupRow commonRows[] = {
    // The kinds that run Server's services name their own forms (the batch log with the job
    // protocol, the application of the request in progress): those rows are theirs.
    {"client calls to another server",
     [](StartupProgram program) {
         CLT_Services = {PLOG_Log, program == StartupProgram::Kiosk ? kioskApplication
                                                                     : replierApplication};
     }},
#ifdef KV_TEST_CLOCK
    {"test clock", [](StartupProgram) { DAT_SetClock(testClock); }},
#endif
};

// Why a kind lacks a common row, or null when it installs it here.
const char *commonLack(StartupProgram program, const char *service) {
    if (std::strcmp(service, "client calls to another server") != 0) return nullptr;
    switch (program) {
    case StartupProgram::Kiosk:
    case StartupProgram::Replier: return nullptr;
    case StartupProgram::Web: return "a web program calls Server through its own server call";
    default: return "the start-up of Server's services installs its own form of the calls";
    }
}

} // namespace

std::vector<StartupService> STARTUP_CommonServices(StartupProgram program) {
    std::vector<StartupService> rows;
    for (const StartupRow &r : commonRows) {
        const char *why = commonLack(program, r.name);
        rows.push_back({r.name, why != nullptr ? why : ""});
    }
    return rows;
}

void STARTUP_InstallCommon(StartupProgram program) {
    for (const StartupRow &r : commonRows)
        if (commonLack(program, r.name) == nullptr) r.install(program);
}

void STARTUP_Web() { STARTUP_InstallCommon(StartupProgram::Web); }

void STARTUP_Kiosk() { STARTUP_InstallCommon(StartupProgram::Kiosk); }

void STARTUP_Replier() { STARTUP_InstallCommon(StartupProgram::Replier); }
