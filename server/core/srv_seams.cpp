// Stand-ins for services not built yet; each diagnostic line names what is missing.
#include <cstring>

#include "server/core/srv.h"
#include "server/core/srv_seams.h"
#include "server/core/svc.h"
#include "server/foundation/dat.h"

int SEAM_FileTransfer(ConnectionSlot *slot, const char *body, int32_t length) {
    (void)length;
    SVC_Printf(SVC_ERROR, "%s Server [%d] File transfer '%.3s' not there - refused\n",
               DAT_Sysdate(nullptr), slot->slot_number, body);
    return SRV_QueueOutput(slot, "PATH      ", 10) == 0 ? 0 : 1;
}

void SEAM_BatchJobLine(int32_t job, const char *name, int status) {
    SVC_Printf(SVC_NOTICE, "%s Batch protocol not there - no line for job %d %s (%d)\n",
               DAT_Sysdate(nullptr), static_cast<int>(job), name, status);
}
