// Program entry of Server: the XSLT engine, the record scripts and the batch framework get their
// hooks, the request handlers register their dispatch rows, then the server runs.
#include <cstdio>

#include "server/batch/bat.h"
#include "server/core/srv.h"
#include "server/core/svc.h"
#include "server/interchange/xml/xslt.h"
#include "server/requests/common/reqc.h"
#include "server/script/record/scr.h"

int main() {
    // The loop writes the lines of a pass at once, whatever standard output is.
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    XML_InstallHooks();
    SCR_Install();
    REQC_Install();
    // Batch commands reach the core's shutdown schedule, application and session.
    BAT_Services = {SVC_SetShutdown, SRV_GetApplication, SRV_GetSessionId};
    return SRV_Main();
}
