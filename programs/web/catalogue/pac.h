// Lectern, the public web catalogue: a CGI program that answers one page per run. This header
// holds the run's page globals, the function table and its dispatch, the options, the small
// handlers, and the page state that survives between runs in the web session (the remembered
// request, the list and selection sets, the error and message slots, refreshes).
//
// A run: lectern.cfg, the form pairs, the session (LOG_In), the option cookies, the language,
// one dispatch through the function table, the request remembered when it needed no refresh,
// the session written back (LOG_Off).
//
// Handlers return 0 for success, 1 for a success that is not remembered for refreshes, or a
// negative error, recorded first in the error record (module "pac_request", "pac_uti" ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "server/foundation/ifc.h"
#include "server/records/set_file.h"

// ---- Results ----
constexpr int PAC_ERR_NOREQUEST = -99;  // no remembered request for the key (not recorded)
constexpr int PAC_ERR_TMPNAME = -104;   // no temporary name for a set file
constexpr int PAC_ERR_SETKEY = -105;    // a set key other than FILE_BLST and FILE_SELC
constexpr int PAC_ERR_FUNCTION = -109;  // no row for the function path, or a page name refused
constexpr int PAC_ERR_TEXT = -111;      // a needed web message text is missing
constexpr int PAC_ERR_FULLPOS = -150;   // the first tick cannot be read
constexpr int PAC_ERR_SET = -151;       // a set file unreadable, or a set not given to this session
constexpr int PAC_ERR_NOTAVAIL = -190;  // a function whose handler is not part of this build
constexpr int PAC_MSG_FEWTICKS = -148;  // fewer ticks than needed (a message)
constexpr int PAC_MSG_NOTICKS = -161;   // nothing ticked (a message)
constexpr int PAC_MSG_DECIMAL = 306;    // the decimal mark of amounts in the page's language
constexpr int PAC_MSG_OWED = 268;       // the word beside a balance the patron owes
constexpr int PAC_MSG_IN_FAVOUR = 269;  // the word beside a balance in the patron's favour
constexpr int PAC_MSG_EXPIRY_ROW = 272; // the account's rows shown only when set: valid until,
constexpr int PAC_MSG_ACTIVITY_ROW = 273; // last activity,
constexpr int PAC_MSG_MAIL_ROW = 274;   // e-mail
constexpr int PAC_MSG_NOTE_ROW = 275;   // and the note

// ---- Reserved content slots of every page ----
constexpr int PAC_SLOT_ERROR = 9000;   // the error or message text
constexpr int PAC_SLOT_EXPLAIN = 9001; // the text that goes with it
constexpr int PAC_SLOT_PATRON = 9003;  // the logged-in patron's name

// ---- Request file ----
constexpr int PAC_PATH_BYTES = 300; // the function path, zero-padded
constexpr int PAC_CGI_HEAD = 304;   // path and the 32-bit big-endian input length
constexpr int64_t PAC_CGI_MAX = 16 * 1024 * 1024; // largest request file read back
// ---- Set file ----
constexpr int32_t PAC_SET_CAPACITY_MAX = 4000000; // ids a set file may announce room for

/// The deepest nesting of refreshes in one run; one more shows the page "error".
constexpr int PAC_REFRESH_MAX = 3;

// The replies of a run's server calls whose lines its handlers read after the call (lists,
// display lines, error lines): each wrapper's reply is kept until that wrapper's next call or
// the run's end, never beyond the run (PAC_Reset drops them).
class PacReplies {
public:
    struct Held {
        virtual ~Held() = default;
    };
    /// Keeps fresh in slot, dropping what the slot held; returns fresh.
    Held &keep(int slot, std::unique_ptr<Held> fresh) {
        std::unique_ptr<Held> &place = held_[slot];
        place = std::move(fresh);
        return *place;
    }

private:
    std::map<int, std::unique_ptr<Held>> held_;
};

// The page globals of one run.
struct PacGlobals {
    MessageHeader header{};     // request header defaults: library, language, login
    ResultSet listSet{};        // "FILE_BLST": the set whose list is on show
    ResultSet selectionSet{};   // "FILE_SELC": the ticked list positions
    ResultSet spareSet{};       // not used by this program
    int32_t recordNumber = 0;   // record the current request works on
    uint32_t fullPosition = 0;  // position (from 1) of the record shown in full
    int32_t shortLines = 0;     // option SHORT-NO-LINES
    int32_t autoFull = 0;       // option AUTO-FULL
    int32_t shortFormat = 0;    // option SHORT-FORMAT
    int32_t refreshCount = 0;   // refreshes made by this run
    PacReplies replies;         // the replies the run's handlers read after their calls
};
extern PacGlobals G_PAC;

// A row of the function table: a path prefix, its handler, the page template or none, and
// flag 1 when a success of the row is not remembered (it changes data or sends something).
struct PacFunction {
    const char *name;
    int (*handler)();
    const char *page;
    int flag;
};
/// Rows of the function table (row 0, the start page, included; the end row not).
constexpr int PAC_FUNCTION_ROWS = 103;
extern const PacFunction PAC_Functions[PAC_FUNCTION_ROWS + 1];

// An option: its name, the content slot it is shown in (0: none), its numeric field or none.
struct PacOption {
    const char *name;
    int slot;
    int32_t *field;
};
constexpr int PAC_OPTION_ROWS = 6;
extern const PacOption PAC_Options[PAC_OPTION_ROWS];

// ---- Program and dispatch ----

/// The whole run; the program's exit code.
int PAC_Main();
/// The row of the function path: 0 for an empty path, else the first row (from 1) whose name
/// is a prefix of the path without regard to case; -109 recorded with the path when none is.
int PAC_FindFunction(const char *path);
/// Dispatches the current function path (LOG_GetPathInfo): 0, 1 or a negative error.
int PAC_Request();
/// Resets the run's settings and globals (for a second run in one process).
void PAC_Reset();

// ---- Options ----

/// The session's value of the option, else its key in [Options]; never null.
const char *OPT_Value(const char *name);
/// Loads the numeric options into G_PAC; returns value.
int OPT_ReadComm(int value);
/// Takes the option cookies into the session (nothing when [Webapp] Cookies begins with "n"):
/// items split at ";", names compared whole, a value taken only when it fits its option.
/// Returns value.
int OPT_AddCookies(int value);
/// True when value fits the option (digits, a language of [WebMessage], letters, Y or N).
bool OPT_Fits(const char *name, const char *value);
int OPT_Display();
int OPT_Set();

// ---- Small handlers ----
int PAC_StartPage();
int PAC_PathPage();
int PAC_FormBasketNote();
int PAC_FormFeedback();
int PAC_FormShortMail();
int PAC_EndSession();
int PAC_SelectFilter();
/// "SET" refused with -151 unless the session was given it; then the list set's number.
int PAC_PresentSet();
int PAC_ShortSort();
int PAC_CheckSelection(int minimum);
/// The handler of every row whose work is not part of this build: records -190 with the
/// function path, so the error page says the function is not available.
int PAC_NotAvailable();

// ---- Set numbers given to this session ----

/// Notes that Server gave this session the set number (kept in the session's "SETS").
int PAC_NoteSet(long number);
/// True when the session was given the set number.
bool PAC_SetGiven(long number);
/// Loads set number into the list set from the server (C1011 "LOAD-SET"; tests put their own).
extern int (*PAC_LoadSet)(long number);
/// Sends the logout request of the session (C9099 "LOGOUT"); result ignored by the caller.
int PAC_Logout();

// ---- Page state ----

/// Writes the current function path and raw input into the key's request file (null key:
/// "FILE_CGI"); 0, -1, or the failing open's result.
int PAC_SaveCGI(const char *key);
/// Makes the key's saved request the current one; 0, -99 when none is named, -1 for a file
/// that cannot be read whole or whose length word exceeds its bytes, or the open's result.
int PAC_RecoverCGI(const char *key);
/// The function path and raw input of a request file's bytes; -1 when the head is cut short
/// or its length word exceeds the bytes that follow.
int PAC_ReadCGI(const unsigned char *bytes, size_t size, std::string &path, std::string &input);
/// The result-set record of a set file's bytes (its ids allocated when its capacity is not
/// 0); -1 when the head is cut short or its count does not fit the capacity or the bytes.
int PAC_ReadSet(const unsigned char *bytes, size_t size, ResultSet *set);
/// Replaces the function path (and empties the input when clear is set), then PAC_SaveCGI.
int PAC_FixCGI(const char *path, int clear);
/// Fills the key's set record and writes it to the key's set file.
int PAC_Store(const char *key, long number, long count, const char *text, const char *pool,
              const IdList *list);
int PAC_PutSet(const char *key, long number, long count, const char *text, const char *pool);
/// Reads the key's set file into its record; a "RES" pair other than the list set's number
/// loads that set when this session was given it, else -151.
int PAC_GetSet(const char *key);
/// The record of the key, or null (recorded -105) for another key.
ResultSet *PAC_SetRecord(const char *key);
/// Empties a set record (its id list freed when it owns one).
void PAC_SetClear(ResultSet *set);
/// Puts the recorded error into the slots 9000 and 9001; the details go to the protocol log.
int PAC_ErrSet(int error);
int PAC_ErrOut(int error);
int PAC_MsgOut(int n);
/// Fills the message slots without a refresh; returns the message text.
const char *PAC_MsgSet(int n);
/// Re-runs the last remembered request, or shows "error"; 0 when a page was shown.
int PAC_Refresh();
/// [Locate<base3><number>] or [Locate<number>] key; "" when absent.
const char *PAC_LocateParm(int number, const char *key, const char *base);
