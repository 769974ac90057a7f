// Exchange queue files: short text messages appended by producers and consumed in order, one
// by one, by a batch job, across restarts.
//
// Queue file (all numbers full words: 32-bit, most significant byte first):
//   bytes                 content
//   0-3                   entry length L, 12 to 180
//   4-7                   read count R: entries consumed
//   8-11                  write count W: entries written
//   12 .. L-1             zero (the header occupies the first entry slot)
//   n*L .. n*L+L-1        entry n (1..W): its text, zero-padded to L; a text of L or more
//                         bytes fills the entry without a terminator
// Entries R+1..W wait. A write while R >= W first sets both counters to 0, so the file is
// reused from its first slot; older entries beyond the new W stay but are never read.
//
// Writers, EXM_Quit and EXM_Reset hold an exclusive lock on the 12 header bytes from reading
// the counters until they are written back, so several processes may append while one
// consumes. EXM_Read and EXM_Info read without locking.
//
// Consumer cycle: EXM_Read, handle the text, EXM_Quit with the number EXM_Read stored.
#pragma once

#include <cstdint>

constexpr int32_t EXM_MINLEN = 12;
constexpr int32_t EXM_MAXLEN = 180;

/// Creates or truncates the file with entry length len (kept within 12..180); 0 or -1.
int EXM_Init(const char *path, int32_t len);
/// Appends text as entry W+1; 0, or -1 (the file must exist).
int EXM_Write(const char *path, const char *text);
/// Copies entry R+1 (cut to size-1, terminated) to destination (may be null), stores R+1 in
/// *number and returns 0; 1 with an empty destination and *number = R when none waits or the
/// entry cannot be read; -1 when the file or its header cannot be read.
int EXM_Read(const char *path, char *destination, int size, int32_t *number);
/// Marks the entries up to number as consumed (R = min(number, W)); 0 or -1.
int EXM_Quit(const char *path, int32_t number);
/// Sets W = writeCount and R = min(readCount, writeCount); 0 or -1.
int EXM_Reset(const char *path, int32_t readCount, int32_t writeCount);
/// Reads R and W; 0 or -1.
int EXM_Info(const char *path, int32_t *readCount, int32_t *writeCount);
