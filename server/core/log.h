// Request log: one line per request and per reply that Server served.
//
// Line layout ("%.3s %8d %s  %-20s  %s\n"):
//   col  0-2   direction: "IN " request, "OUT" reply
//   col  3     blank
//   col  4-11  length of the logged text, right-justified
//   col 12     blank
//   col 13-35  local time "%a %d-%m-%Y %H:%M:%S"
//   col 36-37  two blanks
//   col 38-57  client address, left-justified in 20
//   col 58-59  two blanks
//   col 60-    the payload (envelope, header, fields) without trailing blanks, then a line feed
//
// Every secret of the payload is masked with asterisks over its width in the logged copy: the
// header's password (payload offset 138) and each field its code's layout marks secret (a row
// or a fixed-field row with the attribute secret). A web session id of the envelope (20
// letters and digits after its last ';') is logged as "#" and 19 hex digits of a digest keyed
// per process: one session's lines go together, and no id can be read back from the log.
// Other programs append to the same file: every write is one append (O_APPEND) of whole lines,
// so lines of different writers never mix and no lock is needed. Server keeps the lines in
// memory for at most LOG_FLUSH_MS (LOG_FlushDue), and writes them at once when they pass 1 MB,
// when a connection with lines waiting closes, on SIGHUP, at shutdown and on a fatal signal.
//
// The log is created with mode 0600 (an older log readable by others is narrowed to it).
// Section RequestLog: MaxSize (bytes, or with K, M or G; default 100M) and Keep (default 5).
// Lines that would take the log past MaxSize go to a new log: the full one is renamed to
// name.1 (name.1 to name.2 and so on, the copies beyond Keep removed; Keep = 0 keeps none).
// LOG_Reopen (Server on SIGHUP) closes the log so that the next line opens the file of that
// name again, which lets an outside rotation move it away. Bodies = Y logs whole payloads;
// otherwise only the envelope and the request header of each payload are logged.
#pragma once

#include <cstdint>

struct CodecDesc;

/// Appends one line to the log named by [Communication] Logfile (opened on first use and kept
/// open); trims trailing blanks of text in place. A log that cannot be opened drops the line.
void LOG_Write(const char *direction, const char *address, char *text);
/// LOG_Write of a text of a given length (which may hold zero bytes); the text is not changed.
void LOG_WriteText(const char *direction, const char *address, const char *text, int32_t length);
/// Logs a payload (envelope first) of length bytes: a copy with the secrets of the code's
/// layout masked (LOG_MaskSecrets), built in the buffer of the lines waiting; the payload is
/// not changed.
void LOG_WritePayload(const char *direction, const char *address, const char *payload,
                      int32_t length, const CodecDesc *layout, int request);
/// Opens the log for reading: 0; -1 when Logfile is not set, -2 when it cannot be opened.
int LOG_Open();
/// Reads the next line of direction (3 characters; null for any): 1 with the logged length,
/// the address (21 bytes) and a pointer to the text padded back to that length; 0 at the end.
int LOG_ReadLine(const char *direction, int32_t *length, char *address, char **text);
/// Closes the log, whichever way it was opened; lines still waiting are written first.
void LOG_Close();
/// Writes the lines waiting and closes the log; the next line opens the file anew.
void LOG_Reopen();

constexpr int64_t LOG_DEFAULT_MAX_SIZE = 100LL * 1024 * 1024;
constexpr int LOG_DEFAULT_KEEP = 5;
/// With on set, lines wait in memory until LOG_Flush or LOG_FlushDue (Server's loop: one
/// append for the lines of many requests); 0 writes what waits and goes back to one append per
/// line. While on, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and exit() write
/// the whole lines waiting first.
void LOG_Defer(int on);
/// While deferred, the lines waiting are written at most every LOG_FLUSH_MS: with lines
/// waiting this writes them when that much has passed since its last write (nowMs: the
/// monotonic clock; the first lines after a quiet spell at once). It returns the milliseconds
/// until lines waiting or lines to come would be due (LOG_FLUSH_MS after its last write:
/// lines mostly follow lines, and the loop's timer is then set once per write), -1 when none
/// wait and that time has passed. The loop calls it once per pass and wakes up when it says,
/// so a reader of the log sees each line within LOG_FLUSH_MS.
int64_t LOG_FlushDue(int64_t nowMs);
constexpr int64_t LOG_FLUSH_MS = 100;
/// Writes the lines waiting, with one append.
void LOG_Flush();
/// Whether lines wait to be written.
bool LOG_Pending();
/// How many times LOG_Flush has written (or dropped) the lines waiting: a line appended while
/// it reads n goes out with the flush that makes it n + 1.
uint64_t LOG_Flushes();

/// Masks the secrets of a payload (envelope first) of the code's layout in place: the header
/// password and every secret field, as far as the payload reaches (the codecs'
/// CDC_MaskSecrets, which the clients' traffic log calls too). request: the layout the
/// client writes (1) or the one Server writes in its reply (0). Fields behind a part whose
/// length is only known from its content are masked to the end of the payload when the code
/// has a secret there.
void LOG_MaskSecrets(char *payload, int32_t length, const CodecDesc *layout, int request);
