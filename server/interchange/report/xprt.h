// Report output: the server's one writer of print files. A caller sets options, opens the
// output on a file, writes records, virtual records and lists with a print form of the current
// file, page heads and feet, and closes it; each finished printout is written to the file.
//
// Print file: one or more printouts, each beginning with its header lines:
//
//   ## - PLAIN | ## - HTML | ## - RAW_XML      the kind ("HTML" also when no mode is set);
//                                              RAW_XML is followed by an empty line
//   ## - ACTION [address | command]            when an action is set: MESSAGE, PREVIEW,
//                                              SAVE_AS, EDIT, EXECUTE command,
//                                              EMAIL_ADDRESS address
//   ## - SUBJECT subject                       when a subject is set
//   content                                    no line end added
//
// XML content (every mode but PLAIN):
//   <?xml ... ?> <PRINTOUT> [<HEADER>..</HEADER>] <REPREC> <HEADER/> body [<REPLIST>..]
//   <FOOTER/> </REPREC> ... <REPLIST> <HEADER/> <ENTRY> ... </ENTRY> <FOOTER/> </REPLIST>
//   </PRINTOUT>; HTML printouts are transformed by a style sheet when they are finished.
//
// Safety: header values (address, subject, command) lose carriage returns, line feeds and
// other control bytes, and a content line that begins with "## - " gets a blank in front, so
// that record data never starts a printout header. The command of EXECUTE is for the server's
// own code and print forms (COMMAND=) only; never pass outside input as option 7.
#pragma once

#include <cstdint>

struct Record;
struct ResultSet;

constexpr int XPRT_E_POOL = -453;   // no current pool, or it has no data dictionary
constexpr int XPRT_E_FILE = -454;   // no current file, or no output file name
constexpr int XPRT_E_FORM = -455;   // the current file has no print form of that name
constexpr int XPRT_E_OPEN = -456;   // the output file cannot be opened, or no temporary name
constexpr int XPRT_E_RECORD = -457; // the record to print does not exist

constexpr int XPRT_NAME_MAX = 254; // longest file name; option 16 writes a temporary name
                                   // of at most this length into the caller's text

// Options of XPRT_Param.
enum XprtOption {
    XPRT_OPT_TYPE = 0,       // by name: PLAIN, HTML, XML (other: HTML with that style sheet)
    XPRT_OPT_PLAIN = 1,      // mode PLAIN, no transformation; drops XML content begun
    XPRT_OPT_NO_COLUMNS = 2, // no column header per record
    XPRT_OPT_ACCEPTED = 3,   // accepted without effect
    XPRT_OPT_HTML = 4,       // mode HTML; a value beginning with a letter names the sheet
    XPRT_OPT_RAW_XML = 5,    // mode RAW_XML, no transformation
    XPRT_OPT_MESSAGE = 6,    // actions
    XPRT_OPT_EXECUTE = 7,    // the value is the command
    XPRT_OPT_PREVIEW = 8,
    XPRT_OPT_SAVE_AS = 9,
    XPRT_OPT_EDIT = 10,
    XPRT_OPT_EMAIL = 11, // the value is the address
    XPRT_OPT_SUBJECT = 12,
    XPRT_OPT_LANGUAGE = 13, // switched to at once, restored when the printout is finished
    XPRT_OPT_FORM = 14,
    XPRT_OPT_ENCODING = 15, // character table of the written content and the declaration
    XPRT_OPT_FILE = 16,     // resets everything; empty: a new temporary file name
};

/// Sets one option (a missing value counts as empty). 0; -456 from option 16 when no temporary
/// file name can be made. Option 16 with an empty value writes the name into value, which must
/// then hold XPRT_NAME_MAX + 1 bytes.
int XPRT_Param(int option, char *value);
/// Option 16 with file (when given), the form (when given), the form defaults, and a printout
/// begun: open state 1. 0, -453, -454, -456.
int XPRT_Open(const char *file, const char *form);
/// Finishes the printout (writing it) and begins the next one, appended to the same file.
/// -454 without a file name; else as XPRT_Open, or the error of finishing.
int XPRT_Reopen(const char *form);
/// Finishes the printout (writing it); clears the file name and the open state.
int XPRT_Close();
/// Opens an element in the content in any mode but PLAIN, closed when the printout is
/// finished. Returns name.
const char *XPRT_TagOpen(const char *name);
/// Writes record rec (or the record id of the current file when rec is none; below 1 nothing)
/// with the form. Without an open output it is one whole printout that replaces the file.
/// 0, -453 to -457, or an error of reading, transforming or writing.
int XPRT_Record(int32_t id, Record *rec, const char *form);
/// Writes a record built in memory; the same opening rule.
int XPRT_VRecord(Record *rec, const char *form);
/// Writes every record of the set's id list with the form; the same opening rule.
int XPRT_List(ResultSet *set, const char *form);
/// When an output is open: the form's page head, after which lists write none. 0 or -453 to
/// -455.
int XPRT_PageHead(const char *form, Record *rec);
/// The same for the page foot.
int XPRT_PageFoot(const char *form, Record *rec);

/// The whole state of the report output kept apart (a batch task's, while requests print
/// between its slices): made empty and freed. A request whose request context names one
/// (COMM.report) prints into it; else into the process's.
struct XprtState;
XprtState *XPRT_NewState();
void XPRT_FreeState(XprtState *state);
/// Installs the step called before each record of a list (a batch task's yield, so that a
/// long list is written in slices); a negative answer ends the list with that result.
void XPRT_SetListStep(int (*step)());
