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
// sealed, never in clear), POOL, EXTF, SUBLIB, LANGUAGE, TASK, MENU, JOBNO, SETNO, TOTAL,
// FILE_CONFIG and FILE_CONFIG_HASH (the configuration's working copy), TABNO (the code table),
// SDIBARCODE, SDINAME and SDIRECNO (the profile list).
#pragma once

#include <cstddef>
#include <string>

// Results besides 0 (negative web message numbers, recorded).
constexpr int ADM_ERR_FIELD = -105;   // a form field of the login missing
constexpr int ADM_ERR_NOCMD = -108;   // CMD missing or empty
constexpr int ADM_ERR_UNKNOWN = -109; // not in the command table; a page name not allowed
constexpr int ADM_ERR_LOGIN = -119;   // no administrator login
constexpr int ADM_ERR_VALUE = -126;   // a form value longer than a batch parameter keeps
constexpr int ADM_ERR_FORM = -127;    // a change not posted with the session's form token
constexpr int ADM_ERR_PROT = -157;    // a job protocol that cannot be opened
constexpr int ADM_ERR_VIEW = -158;    // a file that cannot be opened or may not be shown
constexpr int ADM_ERR_PATH = -159;    // FILE_GET or FILE_PUT without a path
constexpr int ADM_ERR_TOOLONG = -163; // a FILE_PUT text longer than one transfer carries
constexpr int ADM_ERR_SETTING = -165; // a setting the page may not write, or a value not of its kind

/// Longest command line a parameter may be added to, and longest value of one parameter (what
/// the batch parser keeps for one).
constexpr size_t ADM_PARM_LINE = 1000;
constexpr size_t ADM_VALUE_MAX = 200;
/// Lines of one page of a paged list.
constexpr int ADM_PAGE_LINES = 40;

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
/// The table the run serves: Steward's own, or another program's that links this frame.
extern const AdmCommand *ADM_Table;
/// The bare-name path of the run (ADM_BareName unless another program sets its own).
extern int (*ADM_BareNamePath)(const char *name);
/// Runs the row of the table (current row, command line and action emptied first).
int ADM_RunRow(int index);
/// Shows the current row's page (none: "").
int ADM_ShowRowPage();
/// A page name allowed from a form or a link: letters, digits, "_" and "-" only.
bool ADM_PageNameAllowed(const char *name);
/// The index of the row being served.
extern int ADM_Current;
/// Room of the command-line buffer of the handlers.
constexpr size_t ADM_LINE_MAX = 1003;
extern char ADM_CommandLine[ADM_LINE_MAX + 1];

/// One run on the configuration file config (null: ../etc/korvella.cfg); the process's exit
/// status (0 served, 1 configuration or session not had).
int ADM_Main(const char *config = nullptr);
/// 0 when the request is a POST whose FORMTOKEN is the session's form token, else -127
/// (recorded under function): the handlers that change something check it first.
int ADM_CheckForm(const char *function);
/// 0 when Server answers the session's user as an administrator (USER_INFO is theirs only),
/// else -119 (recorded): the dispatcher checks it before every row but LOGIN and LOGOUT.
int ADM_CheckAdmin();
/// Dispatches one request: 0 or 1, else a recorded negative message number.
int ADM_Request();
/// Row index of name (whole name, case ignored), or -1.
int ADM_FindCommand(const char *name);
/// Serves a first pair without value.
int ADM_BareName(const char *name);

// ---- Command lines and page parts of the command handlers ----

/// The value trimmed of leading and trailing blanks, its double quotes doubled and its line
/// breaks turned into blanks (a process-wide buffer of 1007 characters).
const char *ADM_QuoteValue(const char *value);
/// Appends ` name="value"` (quoted) to line: 1 when written or not needed (missing or empty
/// value), 0 when the line's length, the name, the quoted value and 2 would pass 1000; -126
/// (recorded, naming the field) for a value longer than 200 characters.
int ADM_AddParm(char *line, const char *name, const char *value);
/// The command line of the form in ADM_CommandLine: the name (none: CMD), every other form pair
/// with a value in form order, then FILTER from the FILTER_ pairs or FILTERFIELD and
/// FILTERTEXT, and SELECT from PERIOD_FROM and PERIOD_TO. The line, or null when a value was
/// refused (recorded).
const char *ADM_MakeCmdLine(const char *name);
/// FROM (and TO) from YEAR, MONTH and DAY when the line has no FROM=. 0, or -126.
int ADM_DateRange(char *line);
/// Shows the page of the form's PAGE (letters, digits, "_" and "-" only), else the row's page.
int ADM_FormPage();
/// Shows the page named by the row's name from its sixth character on and the form's SUB.
int ADM_StatPage();
/// Slot 8: the library's pool letter, when the form has no POOL.
void ADM_PoolSlot();
/// Slot 7: the session's sub-library, when the form has no SUBLIB.
void ADM_SublibSlot();
/// Slot 5: text 218 when start + 40 is below TOTAL; slot 4: text 219 when start is above 1.
void ADM_PageButtons(long start);
/// Whether a batch command of the default handler only reads (lists, sets), so that it may run
/// from a link without the session's form token.
bool ADM_ReadsOnly(const char *command);

// Command handlers.
int ADM_BatchCommand();
int ADM_PoolInit();
int ADM_Dump();
int ADM_SetShut();
int ADM_NumbAdd();
int ADM_TextCommand();
int ADM_Statistic();
int ADM_StatReport();
int ADM_ListSet();
int ADM_Get();
int ADM_Display();
int ADM_Restore();
int ADM_XGetRec();
int ADM_XPutRec();
int ADM_XNewRec();

// ---- File, log and directory pages ----

/// Shows the file on the current row's page (slot 1 the path, slot 2 the text): a file whose
/// first line begins "## - HTML" without that line as it is, any other as escaped text inside
/// <PRE>; at most 99999 lines, then "MORE ...". Only a file inside a directory the
/// configuration names for viewing ([Directories] Print, Temp, List, Mail; the directories of
/// [Files] UtilProt, UtilLog, JobLog, ServerLog), links resolved. 0, -158 (recorded) or the
/// page's error.
int ADM_ShowFile(const char *path);
/// The job log with each line's leading job number linked (text 206) where its protocol exists.
std::string ADM_LinkJobLog(const std::string &log);
std::string ADM_LinkLogLine(const std::string &line);
/// The line with its leading job number (six characters) put into the link template of text
/// 206 (%ld the number, %s the six characters); the line as it is when the template is empty or
/// over 87 characters or the line shorter than six.
std::string ADM_JobLinkOf(const std::string &line);
/// Slot 10: the link text with every "%s" (one to four) the HTML-escaped file name; none
/// leaves the slot; an empty text or more than four "%s" is -110 (recorded with name).
int ADM_FileLink(const char *supplement, int text, const char *name);
int ADM_FileIo();
/// The file page's transfer (FILE_GET, or FILE_PUT by a POST with the form token) for the
/// page function named in refusals; withIso sends and shows the ISO switch (Steward's page).
int ADM_FileTransferPage(const char *function, bool withIso);
int ADM_FileView();
int ADM_ViewStat();
int ADM_ViewProt();
int ADM_ViewLog();
int ADM_ListDir();
int ADM_MailDir();

// ---- The opening calendar (OPENING, DEL_CLOSED, LOAD_KAL) ----

/// DEL_CLOSED deletes the closed day DATE, LOAD_KAL restores both blocks' first state of the
/// day, a form with ADD_CLOSED adds the closed day of FMONTH or VMONTH, FDAY or VDAY and YEAR
/// (none: every year), a form with YEAR alone sets the open weekdays (WDAY, repeated); each
/// change needs the form token. Then the page Calendar: slots 30 to 36 "CHECKED" for the open
/// days Mon to Sun, 37 and 38 the closed days of every year and the dated ones (text 220:
/// the date shown, the day's name for a link), 7 the sub-library.
int ADM_Calendar();
/// The setup table pages: SUBLIBS saves the posted rows (SHORT, then NAME_ + a [WebMessage]
/// key) and lists the shared block SUBLIB (text 231: code, names, code) in slot 10,
/// DEL_SUBLIB deletes the code STATUS; ADDRESS saves the posted addresses (EXT, CIR, PURVEYOR,
/// SER, INT: nine lines each, the whole block replaced) and shows them in slots 10 to 14,
/// LOAD_ADDRESS restores the day's first state. Changes need the form token. The circulation
/// tables' commands go to CIRC_Control.
int ADM_ParmTable();

// ---- The server configuration and downtime pages ----

/// SYSCONF, SEND_SYSCONF, DOWNTIME, SEND_DOWNTIME: the settings of korvella.cfg edited in the
/// session's working copy (only the page's 25 settings, each value of its kind, else -165 and
/// nothing written), a send copying it over the live file after the posted pairs went into it;
/// then the page with the settings in slots 10 to 40.
int ADM_Sysconf();
/// The downtime editor on the open set of the configuration file identifier (CLEAR, TIME,
/// WEEKDAY; a value not of its kind -165), written to its working copy when one of them came.
int ADM_DowntimeEdit(int identifier);
/// True when the request carries CLEAR, TIME or WEEKDAY.
bool ADM_DowntimePosted();

// ---- The parameter tables page ----

/// TABLES, DEL_TABENT, LOAD_TABLE on the session's table TABNO: a TABNO posted that differs
/// only selects that table; else TABLES saves the posted entries (NAME, then TEXT and INFO; a
/// name of other characters than letters, digits and "!#$%&()*+-./:;<>?[\]^_{|}~" is named
/// in slot 11 by text 214 and not saved), DEL_TABENT deletes NAME, LOAD_TABLE restores the
/// day's first state (each by POST with the form token). Then the page Tables: the entries
/// through text 215 in slot 10 (table 0: none), the tables' select box in slot 8.
int ADM_Tables();

// ---- Users and the patrons' profiles ----

/// MAINT_USER: the user of the form's first non-empty NAME shown (USER_INFO, also with GET),
/// deleted (DELETE: USER_DEL), changed (UPDATE: USER_UPD) or added (ADD: USER_ADD) with POOL
/// (none: POOL=""), GROUP, SUBLIB and PERM and FUNC as "+"-joined lists, a change read back by
/// USER_INFO; slots 6 to 9 name, sub-library, pool and group, 10 to 38 "CHECKED" for the
/// permission areas of the stored lists, 4 the user list. Changes need the form token.
int ADM_MaintUser();
/// The "+"-joined values of the form's PERM (FUNC) pairs in form order.
std::string ADM_PermList();
std::string ADM_FuncList();
/// The slot of a permission area's code (its first three characters), or -1.
int ADM_PermSlot(const char *code);
/// "CHECKED" into the slot of each code after a "+" of the list; unknown codes passed over.
void ADM_CheckPerms(const char *list);
/// SDI_SEARCH (with BARCODE when given; the session's SDIBARCODE and SDINAME emptied, and set
/// again only when a barcode was passed) and the list page: SdiSearch, rows through SdiTabRow
/// with SDI_CreateLinks, SdiFoot.
int ADM_SdiPage(const char *barcode);
int ADM_SdiSearch();
int ADM_SdiList();
int ADM_SdiGet();
int ADM_SdiPrepare();
int ADM_SdiNew();
int ADM_SdiModify();
int ADM_SdiDelete();
/// The profile form: its 16 fields filled from the first 19 reply lines (text fields escaped,
/// list boxes of texts 240 to 243 and 245 with the value selected, the check box CHECKED when
/// the value is text 244); the list boxes without selection; the posted fields as request pairs
/// (a check box not posted as "NA", an empty field sent empty); the delete and change links of
/// a list row (texts 233 and 234 with the row's number into slots 18 and 19; none for a row
/// whose key is no number).
int SDI_FillPage();
int SDI_PrepPage();
int SDI_FillRec();
int SDI_CreateLinks(const char *supplement);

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
