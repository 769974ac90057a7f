// Program entry of Server: the XSLT engine, the record scripts, the record conversion, the
// object repository, the cover service and the batch framework get their hooks, the request
// handlers register their dispatch rows, then the server runs.
#include <cstdio>
#include <ctime>

#include "server/batch/bat.h"
#include "server/core/srv.h"
#include "server/core/svc.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/catalogue/catconv.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/exchange/imex.h"
#include "server/interchange/formats/nuv.h"
#include "server/interchange/oai/oai.h"
#include "server/interchange/services/repo.h"
#include "server/interchange/services/services.h"
#include "server/interchange/xml/xslt.h"
#include "server/requests/acquisitions/req_orders.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/common/reqc.h"
#include "server/requests/util/file.h"
#include "server/script/record/scr.h"

#ifdef KV_TEST_CLOCK
namespace {
// Test builds only: [Test] Clock names a file whose first line "YYYYMMDD HHMI" is the local
// date and time the server reads as now, so that tests move "today" by rewriting the file.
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
} // namespace
#endif

int main() {
    // The loop writes the lines of a pass at once, whatever standard output is.
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
#ifdef KV_TEST_CLOCK
    DAT_SetClock(testClock);
#endif
    XML_InstallHooks();
    SCR_Install();
    CNV_InstallHooks();
    NUV_InstallHooks();
    // The merge rules serve the update rules; the export pipeline runs its ZIZ scripts by the
    // batch framework's runner.
    IMEX_InstallHooks();
    IMEX_SetZizRunner(BAT_ExecZIZ);
    // The catalogue conversion copies XML input through a transliteration by the request
    // utilities.
    CNV_SetCatTranslator(UTL_TranslFile);
    REPO_InstallHooks();
    HTTP_InstallServiceHooks();
    OAI_InstallHooks();
    REQC_Install();
    CATR_Install();
    // Orders: creation, the order record and the order log.
    ACQO_Install();
    // Batch commands reach the core's shutdown schedule, application and session.
    REQC_InstallBatch();
    return SRV_Main();
}
