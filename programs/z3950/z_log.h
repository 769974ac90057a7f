// The Z39.50 log of both Z39.50 programs: lines filtered by a process-wide level mask, each
// "time stamp: [level names] message" on standard error or on a file opened for appending.
// The toolkit's own log calls (yaz_log) come here too, in the same form, once ZLOG_Init ran.
//
// Line form: "%d.%m.%Y %H:%M:%S" local time, ": ", the names of the line's level bits each in
// square brackets, a blank, the message (at most 4000 characters), and for a level with the
// error bit " [" the system's text of the current error number "]".
#pragma once

#include <cstdio>

// Level bits: the toolkit's own values, so that its lines keep their levels here.
constexpr int ZLOG_FATAL = 0x1;
constexpr int ZLOG_DEBUG = 0x2;
constexpr int ZLOG_WARN = 0x4;
constexpr int ZLOG_LOG = 0x8;
constexpr int ZLOG_ERRNO = 0x10;  // no name: appends the system error text
constexpr int ZLOG_SERVER = 0x40; // failed calls to Server
constexpr int ZLOG_MALLOC = 0x80;
constexpr int ZLOG_ALL = 0xff7f;
/// The mask before any ZLOG_Init: fatal, warn, log and errno.
constexpr int ZLOG_DEFAULT_MASK = 0x1d;
/// Longest message; a longer one is cut.
constexpr int ZLOG_MESSAGE_MAX = 4000;

/// The mask becomes level (0 silences every line). A non-empty path that opens for appending
/// becomes the output (the previous output is closed unless it is standard error); an empty
/// path, or one that does not open, keeps the output. Takes over the toolkit's log: its lines
/// pass the same mask and are written here, and it writes nothing of its own.
void ZLOG_Init(int level, const char *path);
/// Writes one line when level has a bit in common with the mask; returns level.
int ZLOG_Put(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
/// The current output: standard error until a file is set.
FILE *ZLOG_File();
