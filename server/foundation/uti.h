// Small process services: time keys, the time limit, sleeping, running commands, error lines,
// file-name helpers, the system's name.
//
// Time key: seconds since 1970-01-01 00:00 UTC, stored in files as one 32-bit full word. It is
// read as unsigned (UtiTimeKey) so that it holds until 2106; a word read with MEM_GetFW is
// turned into a key by static_cast<UtiTimeKey>. The clock behind UTI_TimeKey and UTI_TimeOut is
// DAT_Now, which tests replace with DAT_SetClock (dat.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "server/foundation/dat.h"

using UtiTimeKey = uint32_t;

// UTI_TimeOut operations.
constexpr int UTI_TIMEOUT_START = 0; // start with seconds > 0 (stop otherwise)
constexpr int UTI_TIMEOUT_STOP = 1;
constexpr int UTI_TIMEOUT_CHECK = 2; // 1 once more than seconds have passed since the start

// UTI_System results besides the wait status of the command.
constexpr int UTI_SYS_FAILED = -1;  // the command could not be started
constexpr int UTI_SYS_REFUSED = -2; // a substituted value holds a character the shell would read

// Size of the result buffer of UTI_StripExt (names of at most 255 characters).
constexpr int UTI_STRIPEXT_SIZE = 256;

// ---- Time ----

/// Sleeps that many seconds; returns seconds.
int UTI_Sleep(int seconds);
/// The current time key.
UtiTimeKey UTI_TimeKey();
/// The time in seconds that the key stands for.
time_t UTI_GetTime(UtiTimeKey key);
/// The process-wide time limit (see the operation constants); 1 only for an elapsed check.
int UTI_TimeOut(int operation, int seconds);

// ---- Commands ----

/// Runs a configured command line through the system shell after turning every '\' into '/'
/// in place; the wait status of the shell, or UTI_SYS_FAILED. Never pass it text that comes
/// from a request, a record or a batch parameter: use UTI_SystemArgv or UTI_SystemSubst.
int UTI_System(char *command);
/// Runs a configured command line whose placeholders "&1" to "&9" are replaced by values[0..8]
/// (count values); UTI_SYS_REFUSED, running nothing, when a value holds a character outside
/// letters, digits and "_-.,/:=@+%" or bytes from 0x80 on. Else as UTI_System.
int UTI_SystemSubst(const char *command, const char *const values[], int count);
/// Runs argv[0] (searched in PATH) with the null-terminated argument vector, without a shell;
/// the wait status, or UTI_SYS_FAILED when it cannot be started.
int UTI_SystemArgv(const char *const argv[]);

// ---- Error lines ----

/// Null file: message and a newline on standard output. Otherwise appends
/// "DD.MM.YYYY - HH.MI.SS : message\n" (message cut to 200 characters) to the file.
void UTI_Error(const char *message, const char *file);

// ---- File names ----

/// Position just after the last '/', '\' or ':' of path, or path itself.
const char *UTI_Basename(const char *path);
/// The name cut at its last '.' (not one in the first place), in a static 256-byte buffer.
const char *UTI_StripExt(const char *name);
/// Position just after the last '.' when 1 to 4 characters follow it, else null.
const char *UTI_Extension(const char *name);
/// Backs the file up into directory (none or empty: nothing, 0): a copy under its base name,
/// replacing an older one, and, when the base name followed by today's date as YYMMDD is not
/// there yet, one under that name too, so that the first state of every day survives. Each
/// copy has the file's permission bits (a file only its owner reads keeps 0600). 0, or the
/// copy's result (as BIO_Copy's); the file itself is never touched.
int UTI_FileBackup(const char *path, const char *directory);
/// The real path (no "..", no links) of a file as the clients fetch it: a configured folder
/// relative to the working directory ("../run/tmp") would name it with "..", which the file
/// transfer refuses. A file not made yet is named in its folder's real path. Empty when the
/// file (or its folder) does not resolve or the path does not fit width characters.
std::string UTI_FetchablePath(const std::string &path, size_t width);
/// Writes the name of a file Server made into a reply field of size bytes as the client
/// fetches it: UTI_FetchablePath, or the name as made when that is empty.
void UTI_AnswerFetchable(char *out, size_t size, const char *name);

// ---- System and consortium names ----

/// Stores the system's name (uname sysname, at most 256 characters) in destination (257 bytes
/// at least); 0 or -1.
int REG_UnixVersion(char *destination);
