// Sequence counter files: numbers handed out across restarts and processes (the job log's
// job numbers). The file's layout is drawn in counter_file.cpp.
#pragma once

constexpr int SQC_E_OPEN = -801;  // counter file cannot be opened or created
constexpr int SQC_E_LOCK = -802;  // cannot be locked, or does not hold 12 bytes
constexpr int SQC_E_WRITE = -803; // cannot be written

/// Creates or resets the counter: start 0 counts as 1, highest below start becomes start.
int SQC_Init(const char *path, long start, long highest);
/// The next value (start again after highest), under a lock across processes.
int SQC_Next(const char *path, long *value);
/// The value handed out last.
int SQC_LastValue(const char *path, long *value);
