// Farlink's start-up: every row of the programs that run Server's services in their own
// process except the request handlers' (the gateway's own dispatch table calls the handlers
// it runs), then the shared start-up's own rows. It names no handler row, so that Farlink
// links only the handlers its table names.
#include "server/startup/server/process_rows.h"
#include "server/startup/startup.h"

void STARTUP_Farlink() {
    for (const StartupRow &s : STARTUP_ProcessRows({})) s.install(StartupProgram::Farlink);
    STARTUP_InstallCommon(StartupProgram::Farlink);
}
