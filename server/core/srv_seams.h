// Stand-ins for the services that Server calls and that are not built yet: the file transfer
// and the batch protocol line of the shutdown job. Each says on its diagnostic line that the
// service is not there; none reports success.
#pragma once

#include <cstdint>

struct ConnectionSlot;

/// File-transfer command: not there; answers the status token "PATH" and keeps the connection
/// (0), or 1 when the token cannot be sent.
int SEAM_FileTransfer(ConnectionSlot *slot, const char *body, int32_t length);
/// Batch protocol line of a job (opening the job's protocol, the job line of name and
/// status): not there.
void SEAM_BatchJobLine(int32_t job, const char *name, int status);
