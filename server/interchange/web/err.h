// Error record of a web program run and the diagnosis text made from it.
//
// Only the latest failure is kept: every recording clears the one before. The codes are the
// negative web message numbers of the library (message n explains code -n).
#pragma once

struct MessageHeader;

// Codes of the web library (negative web message numbers).
constexpr int WWW_ERR_POST = -100;      // POST without CONTENT_LENGTH or with 0
constexpr int WWW_ERR_GET = -101;       // GET without QUERY_STRING or with an empty one
constexpr int WWW_ERR_MEMORY = -102;    // no memory
constexpr int WWW_ERR_NOINPUT = -103;   // nothing to parse
constexpr int WWW_ERR_NONAME = -104;    // a pair with an empty name
constexpr int WWW_ERR_NULL = -105;      // a null name or text, a missing setting
constexpr int WWW_ERR_LAST = -106;      // past the last pair
constexpr int WWW_ERR_PAGE = -107;      // page template missing, unreadable or included twice
constexpr int WWW_ERR_COUNTFMT = -110;  // counter format text missing
constexpr int WWW_ERR_COUNTPH = -111;   // counter format without a placeholder
constexpr int WWW_ERR_COUNTER = -112;   // counter file not opened, positioned or locked
constexpr int WWW_ERR_SESSION = -113;   // session file or session not usable
constexpr int WWW_ERR_NOFILE = -114;    // a file that does not exist or cannot be opened
constexpr int WWW_ERR_DELETE = -115;    // a file that cannot be removed
constexpr int WWW_ERR_NOADDR = -116;    // no client address
constexpr int WWW_ERR_MAXCONN = -117;   // too many sessions
constexpr int WWW_ERR_TOOBIG = -118;    // a request's pairs or a session past their bounds
constexpr int WWW_ERR_NOADMIN = -119;   // no administrator login
constexpr int WWW_ERR_READ = -120;      // a file that cannot be read
constexpr int WWW_ERR_SESSIONID = -305; // malformed or unknown session part of the address

// Longest text of each field of the record.
constexpr int ERR_FIELD_MAX = 255;
// Longest diagnosis text.
constexpr int ERR_FORM_MAX = 4095;

/// The current function name, set by EnterFunction and passed as the function of reports.
extern char __FUNC__[256];

/// Records an application error: file, function, a non-zero line, a non-zero code with its
/// web message text, and the value (each text cut to 255 characters). Returns file.
const char *ERR_Appl(const char *file, const char *function, int line, int code,
                     const char *value);
/// Records a failed server request by its reply header (a copy: the reply may go before the
/// page is made), with the record id and value. Returns file.
const char *ERR_Service(const char *file, const char *function, int line,
                        const MessageHeader *header, long idn, const char *value);
/// Records a communication failure: the system error number and "Server not available: "
/// with the system's text. Returns file.
const char *ERR_Comm(const char *file, const char *function, int line);
/// Empties the record; returns p.
void *ERR_Clear(void *p);
/// The diagnosis of the recorded error by the template (null: the built-in one), at most
/// 4,095 characters, in a static buffer.
const char *ERR_Form(const char *tmpl);
/// The diagnosis for a log or standard error: labels in the language (German for "ger",
/// English otherwise; any case), without the source file. As ERR_Form.
const char *ERR_LogForm(const char *lang);
/// Sets the current function name (cut to 255 characters; null clears it); returns name.
const char *EnterFunction(const char *name);
/// Clears the current function name; returns p.
void *LeaveFunction(void *p);
