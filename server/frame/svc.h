// Server diagnostics: every line of the core goes out through SVC_MsgOut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

// Levels of SVC_MsgOut.
constexpr int SVC_NOTICE = 0;  // start and shutdown notices (standard output)
constexpr int SVC_ERROR = 1;   // failures (standard error)
constexpr int SVC_TRAFFIC = 2; // traffic of the connections (standard output)

// Bytes of the diagnostic line buffer.
constexpr int SVC_LINE_SIZE = 1000;

/// Writes a ready-made line to standard error for level 1, else to standard output, and
/// flushes the stream at once (standard output: at the next SVC_Flush while deferred).
void SVC_MsgOut(const char *text, int level);
/// SVC_MsgOut of length bytes of text (no terminating zero needed).
void SVC_Write(const char *text, size_t length, int level);
/// Bounds the traffic lines (level 2), which a program writes for its connections and
/// requests: with path empty they go to standard output until maxSize bytes of them were
/// written there, then one line says so and the rest are dropped; else they go to the file
/// path (made 0600), moved aside to path.1 (older copies renumbered, those beyond keep
/// removed) before a line would take it past maxSize. Without a call, or after one with a
/// negative maxSize, they go to standard output without a bound.
void SVC_SetTraffic(const char *path, int64_t maxSize, int keep);
/// With on set, lines to standard output wait in the stream's buffer until SVC_Flush, so the
/// loop writes the lines of a pass with one call; 0 flushes and goes back to a flush per line.
void SVC_Defer(int on);
/// Writes the lines waiting for standard output.
void SVC_Flush();
/// While deferred, lines of standard output are written at most every SVC_FLUSH_MS: with
/// lines waiting this writes them when that much has passed since its last write (nowMs:
/// the monotonic clock) and returns -1, else returns the milliseconds until they are due;
/// -1 when none wait. The loop calls it once per pass and wakes up when they are due.
int64_t SVC_FlushDue(int64_t nowMs);
constexpr int64_t SVC_FLUSH_MS = 20;
/// Error and notice lines made by SVC_Printf: at most SVC_KIND_LINES lines of one format in
/// SVC_KIND_SECONDS (a steady clock of its own, SVC_SetLineClock); those past it are counted, and when the interval
/// is over one line gives their count and the last of them (at the next line, SVC_FlushDue
/// or SVC_Summarize). A connection flood so writes a few lines a minute, not one per
/// connection. Formats past SVC_KINDS are not limited.
constexpr int SVC_KIND_LINES = 10;
constexpr int SVC_KIND_SECONDS = 60;
constexpr int SVC_KINDS = 128;
/// Error and notice lines together stop after this many bytes, with one line saying so.
constexpr int64_t SVC_LINES_MAX = 16 * 1024 * 1024;
/// Sets that bound (negative: SVC_LINES_MAX) and starts the count and the kinds anew.
void SVC_BoundLines(int64_t maxSize);
/// Writes the count lines of the kinds whose interval is over (with all set: of every kind).
void SVC_Summarize(int all);
/// Tests only: the clock of that limit in seconds; null restores the steady clock.
using SvcClock = time_t (*)();
void SVC_SetLineClock(SvcClock clock);
/// Formats a line into the diagnostic line buffer (cut to 999 bytes), writes it with
/// SVC_MsgOut and returns the buffer, which holds the line until the next call; an error or
/// notice line past its kind's limit is counted instead.
const char *SVC_Printf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

/// A diagnostic line put together from texts and numbers without a format: the lines that
/// every request writes. Cut to SVC_LINE_SIZE - 1 bytes like SVC_Printf.
class SvcLine {
public:
    // Inline, so that the length of a literal is known where the line is built.
    SvcLine &add(const char *text) { return add(text, std::strlen(text)); }
    SvcLine &add(const char *text, size_t n) {
        size_t room = sizeof line_ - 1 - used_;
        if (n > room) n = room;
        std::memcpy(line_ + used_, text, n);
        used_ += n;
        return *this;
    }
    SvcLine &add(long value);
    /// Writes the line with SVC_MsgOut.
    void out(int level);

private:
    char line_[SVC_LINE_SIZE];
    size_t used_ = 0;
};

// ---- Daily shutdown schedule (srv_shutdown.cpp) ----
//
// [Shutdown] Time: "HH:MI" (any one character between), or a text beginning with "DOWN" to
// stop at once; Weekday: empty for every day, day names ("Mon Wed Fri") or one range
// ("Mon-Fri"), English three-letter names whatever the locale.

constexpr int SVC_RUNNING = 0;
constexpr int SVC_SHUTDOWN = 1;

/// Sets the schedule from time and days (null: the configured Time and Weekday); returns time.
const char *SVC_SetShutdown(const char *time, const char *days);
/// Once per loop pass: notices a change of day and asks for the shutdown when it is due;
/// the state.
int SVC_CheckShutdown();
/// The state: SVC_RUNNING or SVC_SHUTDOWN.
int SVC_GetState();
/// Seconds from now to the shutdown time (0 for none) and whether it is due today (armed).
int SVC_GetEndTime();
/// Whether the day of time t is a shutdown day.
int SVC_IsShutdownDay(time_t t);
/// Tests only: back to the state of a process start.
void SVC_ResetShutdown();

// The daily save: [PoolSave] DailyTime "HH:MI" (empty or 00:00: none), the time of day at which
// Server saves its pools (DailyPools) once a day. A Server started after that time saves the
// next day first.

/// Sets the time of the daily save (null: the configured DailyTime), from the clock's now.
void SVC_SetDailySave(const char *time);
/// Once per loop pass: true once a day, at the first call at or after the daily save's time.
bool SVC_DailySaveDue();
