// The start-up of Server's services: the table of every service Server runs in its own
// process, in the order of installation, with the forms of the batch framework's services
// per program kind and the services each kind lacks, each with its reason. The shared
// start-up's own rows (startup.cpp) follow it for every kind. The rows other than the
// request handlers' lie in process_rows.cpp, which Farlink installs alone (farlink_startup.cpp).
#include "server/startup/startup.h"

#include <cstring>

#include "server/requests/acquisitions/req_batch.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/common/reqc.h"
#include "server/startup/server/process_rows.h"

namespace {

// The request handlers' rows, which Server and Console install.
const StartupRow handlerRows[] = {
    // The common, circulation and serials handlers with the borrower look-ups of the request
    // utilities and the serials services of the batch jobs.
    {"common, circulation and serials services", [](StartupProgram) { REQC_Install(); }},
    {"cataloguing services", [](StartupProgram) { CATR_Install(); }},
    {"order and invoice services", [](StartupProgram) { ACQO_Install(); }},
    {"acquisitions services of the batch jobs", [](StartupProgram) { PURVEYOR_InstallBatch(); }},
};

// Every service, in the order of installation.
const std::vector<StartupRow> &table() {
    static const std::vector<StartupRow> rows = STARTUP_ProcessRows(handlerRows);
    return rows;
}

struct Lack {
    const char *service;
    const char *reason;
};

// Every row of the table, lacked with one reason.
std::vector<Lack> allLacked(const char *reason) {
    std::vector<Lack> rows;
    for (const StartupRow &s : table())
        rows.push_back({s.name, reason});
    return rows;
}

// The services each program lacks on purpose, with the reason. Server and Console lack none:
// Console runs the batch jobs in its own process with every service Server gives them. The
// kinds that call Server for all their work lack every row of the table (they do not link
// it): they install only the shared start-up's own rows.
const std::vector<Lack> &lacksOf(StartupProgram program) {
    static const std::vector<Lack> none{};
    static const std::vector<Lack> web =
        allLacked("a web program runs no batch job and no handler: Server does");
    static const std::vector<Lack> kiosk =
        allLacked("Kiosk runs no batch job and no handler: it calls Server for all its work");
    static const std::vector<Lack> replier =
        allLacked("Replier runs no batch job and no handler: it calls Server for all its work");
    // Farlink's own dispatch table calls the few Server handlers it runs directly.
    static const std::vector<Lack> farlink = [] {
        std::vector<Lack> rows;
        for (const char *name : {"common, circulation and serials services", "cataloguing services",
                                 "order and invoice services", "acquisitions services of the batch jobs"})
            rows.push_back({name, "the gateway's own dispatch table calls the handlers it runs"});
        return rows;
    }();
    switch (program) {
    case StartupProgram::Farlink: return farlink;
    case StartupProgram::Web: return web;
    case StartupProgram::Kiosk: return kiosk;
    case StartupProgram::Replier: return replier;
    default: return none;
    }
}

const char *reasonLacked(StartupProgram program, const char *service) {
    for (const Lack &l : lacksOf(program))
        if (std::strcmp(l.service, service) == 0) return l.reason;
    return nullptr;
}

} // namespace

void STARTUP_Install(StartupProgram program) {
    for (const StartupRow &s : table())
        if (reasonLacked(program, s.name) == nullptr) s.install(program);
    STARTUP_InstallCommon(program);
}

void STARTUP_Server() { STARTUP_Install(StartupProgram::Server); }

void STARTUP_Console() { STARTUP_Install(StartupProgram::Console); }

std::vector<StartupService> STARTUP_Services(StartupProgram program) {
    std::vector<StartupService> rows;
    for (const StartupRow &s : table()) {
        const char *why = reasonLacked(program, s.name);
        rows.push_back({s.name, why != nullptr ? why : ""});
    }
    // The shared start-up's own rows: a service either part installs is installed.
    for (const StartupService &c : STARTUP_CommonServices(program)) {
        StartupService *same = nullptr;
        for (StartupService &r : rows)
            if (r.name == c.name) same = &r;
        if (same == nullptr)
            rows.push_back(c);
        else if (c.lacks.empty())
            same->lacks.clear();
    }
    return rows;
}

std::string STARTUP_UnknownLack(StartupProgram program) {
    for (const Lack &l : lacksOf(program)) {
        bool known = false;
        for (const StartupRow &s : table())
            known = known || std::strcmp(s.name, l.service) == 0;
        if (!known) return l.service;
    }
    return "";
}
