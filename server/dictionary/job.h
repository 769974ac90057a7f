// Job log: a fixed ring of entries, one per batch job or shutdown, in one binary file.
//
// Log file: MaxJobNo + 1 entries of 36 bytes, no header; job j lives at byte (j - 1) * 36.
// MaxJobNo is [Limits] MaxJobNo of the configuration, 100 when missing or not above 0.
//
//   offset  width  content (numbers 32-bit big-endian)
//        0      4  job number; 0 = empty entry
//        4     10  command name, zero-padded, not terminated at 10 characters
//       14     10  user name, zero-padded, not terminated at 10 characters
//       24      4  start time key (seconds since 1970-01-01 UTC, read as unsigned)
//       28      4  end time key; 0 while the job runs
//       32      4  result: 1 while the job runs, then 0 or a negative message number
//
// Sequence file: a sequence-counter file (SQC_Init, SQC_Next of server/foundation/counter_file.h):
// three 32-bit big-endian numbers, the last job number handed out, the start number (1) and the
// highest number (MaxJobNo when the log was cleared). The next number is last + 1, or the start
// number when that passes the highest, taken under an exclusive lock of the file's first 4
// bytes, so that two processes never get the same number.
#pragma once

#include <cstdint>

constexpr int JOB_ENTRY_SIZE = 36;
constexpr int JOB_NAME_LEN = 10;
constexpr int JOB_DEFAULT_MAX = 100;
/// Capacity a caller gives JOB_Get / JOB_GetNext / JOB_GetPrev, terminator included.
constexpr int JOB_TEXT_SIZE = 100;

/// Takes the log and sequence paths (none or empty log path: no log); a missing log file is
/// created and cleared; then the log is opened for reading and writing. Always 0; when the
/// file cannot be opened every other operation answers -1.
int JOB_Init(const char *logPath, const char *seqPath);
/// Closes the log; 0.
int JOB_End();
/// Writes MaxJobNo + 1 empty entries and resets the sequence file (last 0, start 1, highest
/// MaxJobNo); 0, or -1 when the log is not open or a write fails.
int JOB_Clear();
/// Takes the next job number and writes the running entry at its place; 0 or -1.
int JOB_Open(int32_t *jobNo, const char *command, const char *user);
/// Sets the end time and the result of the job's entry; 0 or -1.
int JOB_Close(int32_t jobNo, int32_t result);
/// Formats the job's entry as one line into text (JOB_TEXT_SIZE bytes); -1 when the log is
/// not open, no text is given, or the entry cannot be read or is empty.
int JOB_Get(int32_t jobNo, char *text);
/// Steps to the next job number (0: the newest; above MaxJobNo: 1) and formats it; the number
/// is updated only on success; 0 or -1.
int JOB_GetNext(int32_t *jobNo, char *text);
/// Steps to the previous job number (0: the newest; below 1: MaxJobNo); 0 or -1.
int JOB_GetPrev(int32_t *jobNo, char *text);
