// Web sessions: one section of the shared session file per user, named by a session id of 20
// capital letters that travels in every page address ("%s/%s-%05d": script URL, id and
// transaction counter, then the function, as PATH_INFO /ID-00012/search). The id travels in
// the cookie KVSESSION too, and a run goes on in the session of its address only when that
// cookie names it.
//
// Session file (configuration-file format, [WebApp] Log), one section per session:
//   (ABCDEFGHIJKLMNOPQRST)
//   LASTACCESS=1767225600     time key of the latest request
//   REMOTE_ADDR=127.0.0.1     client address of the latest request
//   TRANSACTION=12            transaction counter at the start of the latest request
//   FILE_x=path               a file of the session, deleted with the entry
//   FILL_n=text               text for content slot n of the next page
//   ...                       the programs' own variables
// The file is a store with an index beside it (session_store.h): a run reads its own section
// in LOG_In and writes it back in LOG_Off, each under the counter-file lock, which it holds
// only for that; what other runs wrote meanwhile stays. The runs of one session take turns:
// each holds its session's lock (a byte of the file + ".lck") from LOG_In to LOG_Off.
// Settings of [WebApp]: Log, Timeout (seconds, 300), MaxConns, Logprot (protocol log),
// SessionFiles (the only directory whose files FILE_ entries may delete; by default the
// session file's own directory), MaxSession (bytes a session holds, 65,536), and the slots:
// an address holds at most MaxPerAddress sessions (three quarters of MaxConns), its oldest
// session that saw one page only giving way to its next one, and a full store gives a session
// that saw one page only and was idle FirstPageTimeout seconds (60) to a new one.
#pragma once

#include <string>

// ---- Variables of the open session ----

/// 0 when ADMUSER is set, else -119.
int LOG_Check();
/// The variable's text; "" when absent, for a null name or without an open session.
const char *LOG_GetString(const char *name);
/// The variable as a decimal number; 0 in the same cases.
int LOG_GetInt(const char *name);
long LOG_GetLong(const char *name);
/// Sets the variable to value ("" for null): -113 without a session, -105 for a null name,
/// -102 without memory, -118 when the session would grow past [WebApp] MaxSession bytes
/// (65,536). Control characters become blanks and the line is cut to what the session file
/// keeps (199 characters of key, "=" and value).
int LOG_PutString(const char *name, const char *value);
int LOG_PutInt(const char *name, int n);
int LOG_PutLong(const char *name, long n);
/// Removes the variable; 0 also when it was not set, -113 without a session.
int LOG_DelString(const char *name);
/// The session id, "" without a session.
const char *LOG_GetSessionId();
/// The transaction counter, then counts it on by one (99999 is followed by 1).
int LOG_GetTransactionCounter();
/// The part of PATH_INFO after the session part.
const char *LOG_GetPathInfo();
/// Replaces it (held by reference).
void LOG_PutPathInfo(const char *text);
/// Appends text to the protocol log of [WebApp] Logprot when one is set, every session id
/// in it masked (LOG_MaskIds); returns text.
const char *LOG_Prot(const char *text);
/// The text with every session id in it (a run of exactly 20 capital letters) shortened to
/// its first four letters and asterisks, as the logs show a session: an id in a log would open
/// the session to whoever reads it.
std::string LOG_MaskIds(const std::string &text);

// ---- Opening and closing ----

/// The cookie that names the browser's session (HttpOnly, SameSite=Lax, Secure under HTTPS).
/// A run whose address names a session that this cookie does not name gets a new session.
constexpr const char *LOG_SESSION_COOKIE = "KVSESSION";

/// Takes the session's lock, then (briefly) the counter file's, and opens the run's session (a
/// new one when PATH_INFO has none or names one that is gone). 0, -305 malformed PATH_INFO, -1
/// lock or registration failed (-117: no slot), or a negative web message number.
int LOG_In();
/// Writes the run's section back into the store under the counter lock and releases the
/// session's lock; 0 without a session.
int LOG_Off();
/// Ends the user's session: deletes its files and its section.
int LOG_Out();
/// Moves the open session with all its variables to a new id (after a login, so that an id
/// known before it is worth nothing). 0, -113 without a session, -102 without memory.
int LOG_NewId();
/// Deletes the file of the FILE_ entry key and the entry; 0 for a null key or empty entry.
int LOG_DelFileEnt(const char *key);
/// Deletes the files and entries of all FILE_ keys; stops at the first failure.
int LOG_DelUserfiles();
/// Sets content slot n from each non-empty FILL_n (n not 0), then empties them; returns p.
void *LOG_FillForm(void *p);
/// Empties every FILL_ entry; returns a.
void *LOG_ClearForm(void *a);
/// The session's next page address ("%s/%s-%05d"), static buffer.
const char *LOG_SessionURL();
