// Stand-ins for the services that Server calls and that are not built yet: the batch protocol
// line of the shutdown job. Each says on its diagnostic line that the service is not there;
// none reports success.
#pragma once

#include <cstdint>

/// Batch protocol line of a job (opening the job's protocol, the job line of name and
/// status): not there.
void SEAM_BatchJobLine(int32_t job, const char *name, int status);
