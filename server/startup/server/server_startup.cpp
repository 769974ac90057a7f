// The start-up of Server's services: the table of every service Server runs in its own
// process, in the order of installation, with the forms of the batch framework's services
// per program kind and the services each kind lacks, each with its reason. The shared
// start-up's own rows (startup.cpp) follow it for every kind.
#include "server/startup/startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "server/batch/bat.h"
#include "server/batch/bat_task.h"
#include "server/core/client/clt.h"
#include "server/core/srv.h"
#include "server/core/srv_jobline.h"
#include "server/frame/svc.h"
#include "server/foundation/par.h"
#include "server/interchange/catalogue/catconv.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/exchange/imex.h"
#include "server/interchange/formats/nuv.h"
#include "server/interchange/oai/oai.h"
#include "server/interchange/services/repo.h"
#include "server/interchange/services/services.h"
#include "server/interchange/xml/xslt.h"
#include "server/requests/acquisitions/req_batch.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/common/reqc.h"
#include "server/services/util/file.h"
#include "server/batch/zizdb/zdb.h"
#include "server/script/record/scr.h"

namespace {

// Console's forms of the services that differ by program: the shutdown setter has no
// effect, calls to another server name the application "BAT", and there is no session.
const char *consoleShutdown(const char *time, const char *) { return time; }
const char *consoleApplication() { return "BAT"; }
const char *consoleSession() { return nullptr; }

// The shutdown job's line in the batch log and in its own protocol; when the protocol file
// cannot be written, why says so.
int shutdownJobLine(int32_t job, const char *name, int status, char *why, size_t size) {
    char path[BAT_PATH_MAX];
    if (BAT_ProtPath(job, path, sizeof path) != 0) {
        std::snprintf(why, size, "the protocol path of the job is too long");
        return BAT_E_PARAM;
    }
    BAT_MsgOpen(nullptr);
    BAT_MsgProtOpen(job);
    BAT_MsgJob(job, name, status);
    BAT_MsgClose();
    struct stat st{};
    if (stat(path, &st) != 0 || st.st_size == 0) {
        std::snprintf(why, size, "the protocol file %s cannot be written", path);
        return BAT_E_FILE_EXISTS;
    }
    return 0;
}

#ifdef KV_TEST_CLOCK
// Test builds only: with [Test] SliceTick = n, the clock of the batch tasks' slices moves n
// milliseconds at every reading, so that a job is cut into the same slices on any machine.
int64_t testSliceClock() {
    static int tick = -1;
    static int64_t now = 0;
    if (tick < 0) tick = PAR_GetInt(PAR_MAINSET, "Test", "SliceTick");
    if (tick <= 0) {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    return now += tick;
}
#endif

// Every service, in the order of installation. The consortium trigger is not here: the
// system set-up (SYS_INI) installs it in every program.
const StartupRow services[] = {
    {"XSLT engine", [](StartupProgram) { XML_InstallHooks(); }},
    {"record scripts", [](StartupProgram) { SCR_Install(); }},
    {"record conversion of the update rules", [](StartupProgram) { CNV_InstallHooks(); }},
    {"conversion test file", [](StartupProgram) { NUV_InstallHooks(); }},
    {"merge rules of the update rules", [](StartupProgram) { IMEX_InstallHooks(); }},
    {"ZIZ steps of imports and exports", [](StartupProgram) { IMEX_SetZizRunner(BAT_ExecZIZ); }},
    {"transliteration of catalogue files",
     [](StartupProgram) { CNV_SetCatTranslator(UTL_TranslFile); }},
    {"object repository", [](StartupProgram) { REPO_InstallHooks(); }},
    {"cover service", [](StartupProgram) { HTTP_InstallServiceHooks(); }},
    {"publishing trigger", [](StartupProgram) { OAI_InstallHooks(); }},
    // The common, circulation and serials handlers with the borrower look-ups of the request
    // utilities and the serials services of the batch jobs.
    {"common, circulation and serials services", [](StartupProgram) { REQC_Install(); }},
    {"cataloguing services", [](StartupProgram) { CATR_Install(); }},
    {"order and invoice services", [](StartupProgram) { ACQO_Install(); }},
    {"acquisitions services of the batch jobs", [](StartupProgram) { PURVEYOR_InstallBatch(); }},
    {"program services of the batch jobs",
     [](StartupProgram program) {
         if (program == StartupProgram::Console)
             BAT_Services = {consoleShutdown, consoleApplication, consoleSession, inst_nuvext};
         else
             BAT_Services = {SVC_SetShutdown, SRV_GetApplication, SRV_GetSessionId, inst_nuvext};
     }},
    {"client calls to another server",
     [](StartupProgram program) {
         CLT_Services = {BAT_MsgLog, program == StartupProgram::Console ? consoleApplication
                                                                        : SRV_GetApplication};
     }},
    {"protocol line of the shutdown job",
     [](StartupProgram) { SRV_SetJobLineWriter(shutdownJobLine); }},
#ifdef KV_TEST_CLOCK
    {"test clock of the batch slices", [](StartupProgram) { BAT_SetSliceClock(testSliceClock); }},
#endif
};

struct Lack {
    const char *service;
    const char *reason;
};

// Every row of the table, lacked with one reason.
std::vector<Lack> allLacked(const char *reason) {
    std::vector<Lack> rows;
    for (const StartupRow &s : services)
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
    for (const StartupRow &s : services)
        if (reasonLacked(program, s.name) == nullptr) s.install(program);
    STARTUP_InstallCommon(program);
}

void STARTUP_Server() { STARTUP_Install(StartupProgram::Server); }

void STARTUP_Console() { STARTUP_Install(StartupProgram::Console); }

void STARTUP_Farlink() { STARTUP_Install(StartupProgram::Farlink); }

std::vector<StartupService> STARTUP_Services(StartupProgram program) {
    std::vector<StartupService> rows;
    for (const StartupRow &s : services) {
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
        for (const StartupRow &s : services)
            known = known || std::strcmp(s.name, l.service) == 0;
        if (!known) return l.service;
    }
    return "";
}
