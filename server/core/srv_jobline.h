// The protocol line of the job the core runs itself (the shutdown job). The batch framework
// that writes job protocols lies above the core; the program's start-up installs its writer.
#pragma once

#include <cstddef>
#include <cstdint>

/// Writes the job line of job name with status into the batch log and the job's protocol:
/// 0, or a negative result with the reason it was not written in why (size bytes).
using SrvJobLineWriter = int (*)(int32_t job, const char *name, int status, char *why,
                                 size_t size);
/// Sets the writer (null: none).
void SRV_SetJobLineWriter(SrvJobLineWriter writer);
/// The writer in use, or null.
SrvJobLineWriter SRV_JobLineWriter();
/// Writes the job line through the writer; when it is not written, a diagnostic line says
/// why (no writer in this program, or the writer's reason). 0 or negative.
int SRV_WriteJobLine(int32_t job, const char *name, int status);
