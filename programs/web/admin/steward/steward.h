// Steward, the web administration program: one CGI run per HTTP request, one answer page.
//
// The first CGI pair decides: none shows the page Index; a bare name (a menu link whose query
// is just StartLender) is kept as the pending task TASK before the login and leads to the
// page AdmiLogin, after it runs that row's handler; otherwise CMD names the row of the command
// table (whole name, case ignored). Every command but LOGIN needs the login.
//
// Reads ../etc/korvella.cfg: [Webapp] Application (default language), Log (session store),
// Counter, Timeout, Logprot, AdminKey (the file of the 32-byte key that protects the
// administrator's password in the session), [PageSet] (the page templates), [WebMessage],
// [Communication] (the server call).
//
// Session variables: ADMUSER (the login; its presence means logged in), ADMPASS (the password
// sealed, never in clear), POOL, EXTF, SUBLIB, LANGUAGE, TASK, MENU, JOBNO, SETNO, TOTAL.
#pragma once

#include <cstddef>

// Results besides 0 (negative web message numbers, recorded).
constexpr int ADM_ERR_FIELD = -105;   // a form field of the login missing
constexpr int ADM_ERR_NOCMD = -108;   // CMD missing or empty
constexpr int ADM_ERR_UNKNOWN = -109; // not in the command table; a page name not allowed
constexpr int ADM_ERR_LOGIN = -119;   // no administrator login
constexpr int ADM_ERR_SEAM = -125;    // a command whose handler is not built yet

/// One row of the command table.
struct AdmCommand {
    const char *name;     // CMD value selecting the row, case ignored
    const char *page;     // the page template the handler shows, or null
    int (*handler)();     // 0 or 1 on success, else a recorded negative message number
    const char *required; // the form field whose presence makes the handler act, or null
    int fileList;         // 1: the file selection list is filled around the command
};

/// The table: 166 rows and a closing row without name.
extern const AdmCommand ADM_Commands[];
/// The index of the row being served.
extern int ADM_Current;
/// Room of the command-line buffer of the handlers.
constexpr size_t ADM_LINE_MAX = 1003;
extern char ADM_CommandLine[ADM_LINE_MAX + 1];

/// One run; the process's exit status (0 served, 1 configuration or session not had).
int ADM_Main();
/// Dispatches one request: 0 or 1, else a recorded negative message number.
int ADM_Request();
/// Row index of name (whole name, case ignored), or -1.
int ADM_FindCommand(const char *name);
/// Serves a first pair without value.
int ADM_BareName(const char *name);
/// The number of rows of the table.
int ADM_CommandCount();

// Session and navigation handlers.
int ADM_Login();
int ADM_Logout();
int ADM_StartMenu();
int ADM_Top();
int ADM_Language();
int ADM_ServiceMenu();
int ADM_SelPool();
int ADM_SetPool();
int ADM_SelSublib();
int ADM_SetSublib();
int ADM_Flush();
