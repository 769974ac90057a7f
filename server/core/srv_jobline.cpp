// The job line of the core's own jobs, written by the writer the start-up installs.
#include "server/core/srv_jobline.h"

#include <cstdio>

#include "server/frame/svc.h"
#include "server/foundation/dat.h"

namespace {
SrvJobLineWriter writer = nullptr;
} // namespace

void SRV_SetJobLineWriter(SrvJobLineWriter w) { writer = w; }

SrvJobLineWriter SRV_JobLineWriter() { return writer; }

int SRV_WriteJobLine(int32_t job, const char *name, int status) {
    // Both initial values stand when no writer is installed: the caller gets -1 and this text is
    // logged.
    char why[300] = "this program has no batch protocols";
    int rc = -1;
    if (writer != nullptr) {
        // Cleared so that a writer failing without a reason is not reported as a missing one.
        why[0] = '\0';
        rc = writer(job, name, status, why, sizeof why);
        if (rc == 0) return 0;
        // A result of -2 with no reason is logged as "error -2".
        if (why[0] == '\0') std::snprintf(why, sizeof why, "error %d", rc);
    }
    SVC_Printf(SVC_NOTICE, "%s No protocol line for job %d %s (%d): %s\n", DAT_Sysdate(nullptr),
               static_cast<int>(job), name, status, why);
    return rc;
}
