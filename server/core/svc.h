// Server diagnostics: every line of the core goes out through SVC_MsgOut.
#pragma once

// Levels of SVC_MsgOut.
constexpr int SVC_NOTICE = 0;  // start and shutdown notices (standard output)
constexpr int SVC_ERROR = 1;   // failures (standard error)
constexpr int SVC_TRAFFIC = 2; // traffic of the connections (standard output)

// Bytes of the diagnostic line buffer.
constexpr int SVC_LINE_SIZE = 1000;

/// Writes a ready-made line to standard error for level 1, else to standard output, and
/// flushes the stream at once.
void SVC_MsgOut(const char *text, int level);
/// Formats a line into the diagnostic line buffer (cut to 999 bytes), writes it with
/// SVC_MsgOut and returns the buffer, which holds the line until the next call.
const char *SVC_Printf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
