// Stand-ins for services not built yet; each diagnostic line names what is missing.
#include "server/core/srv_seams.h"
#include "server/core/svc.h"
#include "server/foundation/dat.h"

void SEAM_BatchJobLine(int32_t job, const char *name, int status) {
    SVC_Printf(SVC_NOTICE, "%s Batch protocol not there - no line for job %d %s (%d)\n",
               DAT_Sysdate(nullptr), static_cast<int>(job), name, status);
}
