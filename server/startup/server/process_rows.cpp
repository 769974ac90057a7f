// The start-up rows of the programs that run Server's services in their own process, apart
// from the request handlers' rows (server_startup.cpp).
#include "server/startup/server/process_rows.h"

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

// The rows before the handlers', in the order of installation. The consortium trigger is not
// here: the system set-up (SYS_INI) installs it in every program.
const StartupRow before[] = {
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
};

// The rows after the handlers'.
const StartupRow after[] = {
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

} // namespace

std::vector<StartupRow> STARTUP_ProcessRows(std::span<const StartupRow> handlers) {
    std::vector<StartupRow> rows(std::begin(before), std::end(before));
    rows.insert(rows.end(), handlers.begin(), handlers.end());
    rows.insert(rows.end(), std::begin(after), std::end(after));
    return rows;
}
