// The batch framework: the command table and its executor, command files (EXECUTE), the
// batch log, job protocols and job lines, the helpers every batch job shares, and the
// handlers of the batch commands. Every BAT_ name of Server is declared here.
//
// A handler takes the parsed command and the reply and returns 0 or a negative Common message
// number. The executor, the table and EXECUTE live in bat_exec.cpp, which no handler's file
// refers to: a program with an executor of its own links the handlers without them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "server/foundation/bio.h"

#include "server/dictionary/batpar.h"
#include "server/foundation/mem.h"
#include "server/records/result_sets.h"

struct Record;
struct IdList;
struct UserEntry;
struct ApplDictIndex;
struct Z105Message;

// ---- Results shared by the jobs ----
constexpr int BAT_E_PARAM = -11;      // a missing or bad parameter
constexpr int BAT_E_NOT_THERE = -43;  // the command's service is not built on this server
constexpr int BAT_E_FILE_EXISTS = -13; // a letter file of this job is there already
constexpr int BAT_E_MISSING = -14;    // a required parameter is missing (named in error_text)
constexpr int BAT_E_PERMISSION = -129; // no batch permission
constexpr int BAT_E_NO_POOL = -151;    // pool not defined, or no current pool
constexpr int BAT_E_NO_FILE = -152;    // file not defined, or no current file
constexpr int BAT_E_NO_RECORD = -457;  // record missing or outside a set
constexpr int BAT_E_RECORDS_FAILED = -37; // a job went on past records whose steps failed
constexpr int BAT_E_MEMORY = -501;     // no memory
constexpr int BAT_E_CANCELLED = -44;   // the job's connection closed while it ran in slices

/// Called by the record loops of the long jobs, once per record: inside a batch task whose
/// slice is used up it returns to Server's loop and comes back when the loop resumes the task
/// (bat_task.h). 0: go on; BAT_E_CANCELLED: stop, the task's connection closed. Outside a task
/// (Console, a command run whole) always 0 at once.
int BAT_Yield();
/// BAT_Yield for an index walk whose pool requests may change between the slices, called
/// after an entry was handled whole and before the next DBM_Get: when the loop ran, the
/// cursor is found again after the entry's key (key keeps it) as the index stands now. 0 go
/// on; 1 the index holds nothing after that key (the walk ends); negative: stop.
int BAT_YieldCursor(const char *pool, int file, struct DbmDatum *key, struct DbmCursor *cursor);

constexpr int BAT_LINE_MAX = 1000;     // longest command line
constexpr int BAT_MSG_LINE = 1024;     // message line buffer: 1023 characters
constexpr int BAT_EXECUTE_DEPTH = 8;   // command files calling EXECUTE, nested at most so deep
constexpr int BAT_PATH_MAX = 1024;     // longest path of a job's file, terminator included
constexpr int BAT_COMMANDS = 135;      // rows of the command table, end row not counted

/// Output of one command (field names as the batch request names them).
struct BatchReply {
    char filename[101];
    int32_t setno;
    int32_t start;
    int32_t number_lines;
    int32_t total_number_lines;
    DataBuffer reply;
    char error_text[201]; // a failure's own text for the reply header; empty: the message's
};

using BatchHandler = int (*)(BatchParmList *command, BatchReply *reply);

/// One row of the command table.
struct BatchCommandEntry {
    char name[20];
    char job;     // 'Y': job entry and job protocol
    char message; // 'Y': START and END (or CANCELLED) job lines
    char reserved[2];
    BatchHandler handler;
};

// ---- Executor and EXECUTE (bat_exec.cpp) ----

/// The command table in HELP order, ended by a row with an empty name.
const BatchCommandEntry *BAT_Table();
/// Exact lookup of an (upper-case) name; the end row when it is not there.
const BatchCommandEntry *BAT_Lookup(const char *name);
/// Runs one parsed command: job entry, protocol, job lines, SUBLIB=, handler, pool close.
int BAT_Exec(BatchParmList *command, BatchReply *reply);
/// The user-table right of a command that changes records, users, tables or files (the right
/// of the request that makes the same change; bat_rights.cpp): 0, or -129 with a message line.
int BAT_CommandRight(const BatchParmList *command);
/// EXECUTE: runs the lines of the command file COMMAND= inside the EXECUTE job; 0, -11 for
/// a missing or unreadable file or nesting deeper than 8, else the lines' first failure.
int BAT_Cmnd(BatchParmList *command, BatchReply *reply);
/// The next command line of a command file into line (BAT_LINE_MAX + 2 bytes), without its
/// line end; blank lines and comments ("!" or "*" first) are passed over. A line longer than
/// the buffer is read on to its end and marked cut (the caller refuses it). 1, or 0 at the end.
int BAT_NextCommandLine(FILE *file, char *line, bool &cut);
/// The values a command file carries from line to line (upper case, empty when none).
struct BatchCarried {
    char pool[2];
    char sublib[11];
    char language[4];
};
/// Adds the carried values a line does not name; -11 when one finds no free slot.
int BAT_CarryParms(BatchParmList *line, BatchCarried *carried);
/// The line's POOL, SUBLIB and LANGUAGE become the carried values.
void BAT_CarryTake(const BatchParmList *line, BatchCarried *carried);

// ---- Parameters of the commands (bat_params.cpp) ----

/// One parameter of a command as HELP shows it: name, the value the handler applies when the
/// line lacks it (empty: none), whether the executor refuses a line without it, what it is
/// for, and a default the handler works out when it runs (today, the current sublibrary ...).
struct BatchParamInfo {
    const char *name;
    const char *fallback;
    bool required;
    const char *text;
    const char *derived;
};
/// The parameters of a command (upper-case name); null when the table has none for it.
const std::vector<BatchParamInfo> *BAT_CommandParams(const char *command);
/// The default of the command's parameter that its handler applies: the table's value ("" for
/// none). A parameter the command's row lacks stops a debug build (the table must name it).
const char *BAT_ParmDefault(const BatchParmList *command, const char *name);
/// The first required parameter of the command that the line does not give, or null.
const char *BAT_MissingParam(const BatchParmList *command);
/// The text of the missing-parameter message (Common message 14) naming the parameter.
std::string BAT_MissingText(const char *name);
/// HELP of one command: its name, then a line per parameter (required or optional, the
/// default, what it is for); 0, or -11 when the name is no command.
int BAT_HelpCommand(const char *name);

// ---- Messages, job lines and protocols (bat_msg.cpp) ----

/// Error line "%s : %d - %s": protocol and console.
void BAT_MsgError(const char *name, int number);
/// The same error line with the failure's own text in place of the message's.
void BAT_MsgErrorText(const char *name, int number, const char *text);
/// Text line: protocol only.
void BAT_MsgProt(const char *text, int number);
/// Text line: protocol and console.
void BAT_MsgText(const char *text, int number);
/// Time-stamped line: log, protocol and console.
void BAT_MsgLog(const char *text, int number);
/// Text line: log and console.
void BAT_TxtLog(const char *text, int number);
/// Job line "JOB %06ld ...": log, protocol and console; state 1 START, 0 END, below 0
/// CANCELLED with the number.
void BAT_MsgJob(int32_t jobNo, const char *command, int state);
/// Opens the batch log named by [Files] key ("UtilLog" for none or empty); returns key.
const char *BAT_MsgOpen(const char *key);
/// Closes the job protocol and the batch log.
void BAT_MsgClose();
/// Creates the protocol of the job ([Files] UtilProt, default "../temp/prot", ".%04ld").
int32_t BAT_MsgProtOpen(int32_t jobNo);
void BAT_MsgProtClose();
/// Echo to standard output: null turns it off, anything else on.
void BAT_MsgQuiet(const void *on);
/// The path of the job protocol of a job number (size bytes); 0, or -11 when too long.
int BAT_ProtPath(int32_t jobNo, char *path, int size);
/// Reads one console line into buffer (size bytes); 0, or non-zero at the end of the input.
int BAT_ReadLine(char *buffer, int size);
/// Yes/no question at the console; 1 yes, 0 no (and at once with the echo off).
int BAT_MsgConfirm(const char *text, int number);
/// Console login; the result of USR_Check.
int BAT_Login(const char *user, const char *password);
/// Copies text into out (size bytes) with the values of PASS= and PASSWORD= masked.
void BAT_MaskSecrets(const char *text, char *out, int size);

// ---- Job helpers (bat_help.cpp, bat_files.cpp) ----

int BAT_OpenGen(BatchParmList *command, const char *recordType, char *language);
int BAT_OpenGenMode(BatchParmList *command, const char *recordType, char *language, int mode);
/// Opens the job's pool (the configured pool section) in mode with its journal unless save is
/// 'N'. The rings of its block cache are those of the pool's configuration; with largeRings a
/// configured size below the largest the engine gives a pool by its size (16,384 slots, 32 MB
/// a ring) is raised to it: a long load (IMPORT outside Server's loop) keeps the blocks it
/// changes in the rings instead of writing them out and reading them again within a group.
int BAT_PoolOpen(char mode, char save, bool largeRings = false);
int BAT_PoolOpenPerm(char mode, char save, int position);
/// Closes the job's pool; what the job changed is synced first when [Storage] Sync is on. 0, the
/// sync's error, or the close's.
int BAT_PoolClose();
/// Closes the pool a job opened when the job leaves, whatever path it takes.
struct BatchPoolGuard {
    bool open = false;
    BatchPoolGuard() = default;
    BatchPoolGuard(const BatchPoolGuard &) = delete;
    BatchPoolGuard &operator=(const BatchPoolGuard &) = delete;
    ~BatchPoolGuard() {
        if (open) BAT_PoolClose();
    }
    /// Closes it now: 0 when it was not open, else the BAT_PoolClose result.
    int close() {
        if (!open) return 0;
        open = false;
        return BAT_PoolClose();
    }
};
/// A result set freed when the job leaves.
struct BatchSet {
    ResultSet set{};
    BatchSet() = default;
    BatchSet(const BatchSet &) = delete;
    BatchSet &operator=(const BatchSet &) = delete;
    ~BatchSet() { SET_Free(&set); }
};
/// A data buffer freed when the job leaves; with a size, that much room to begin with.
struct BatchBuffer {
    DataBuffer b{};
    explicit BatchBuffer(uint32_t size = 0) {
        if (size > 0) MEM_DataInit(&b, size);
    }
    BatchBuffer(const BatchBuffer &) = delete;
    BatchBuffer &operator=(const BatchBuffer &) = delete;
    ~BatchBuffer() { MEM_DataFree(&b); }
};
/// The application pool of a letter becomes current; null or empty keeps the current one.
/// 0, or BAT_E_NO_POOL for an unknown letter or when no pool with a dictionary is current.
int BAT_SelectPool(const char *letter);
/// The same for POOL= (one letter) of a command.
int BAT_SelectPoolParm(const BatchParmList *command);
/// FILE= (three characters) of the current pool becomes the current file; 0, or
/// BAT_E_NO_FILE for none, an unknown one or one without a dictionary file.
int BAT_SelectFile(const BatchParmList *command);
/// A line formatted as by printf, cut to the BAT_MSG_LINE buffer of the message lines.
std::string BAT_Format(const char *form, ...) __attribute__((format(printf, 1, 2)));
int BAT_Permission(const UserEntry *user, int position);
/// Fills flags[0..count] from a number list text.
void BAT_GetList(const char *text, int16_t *flags, int count);
int BAT_ReadDate(BatchParmList *command, const char *name, char *date, int fullDate);
int BAT_StatParm(BatchParmList *command, const char *block);
int BAT_ImexParm(BatchParmList *command, const char *section);
int BAT_GetIdn(BatchParmList *command, BatchReply *reply, int32_t *recordNo);
int BAT_FrmLine(const char *text, DataBuffer *reply);
int BAT_GetNextReply(const DataBuffer *reply, char **key, char **value, int *index);
/// Kinds of folders a job's file may lie in.
enum BatchPathKind { BAT_PATH_PRINT, BAT_PATH_DATA, BAT_PATH_SCRIPT };
/// Resolves a file name given to a job inside the folder of its kind (path: BAT_PATH_MAX
/// bytes); 0, or -11 for a name that leads out, or a path too long.
int BAT_SafePath(BatchPathKind kind, const char *name, char *path);
/// The folder of a kind, as configured (without a trailing '/'); empty when none.
const char *BAT_Folder(BatchPathKind kind);
/// The real path of path (links followed; a part that does not exist yet appended as
/// written) into out (BAT_PATH_MAX bytes); 0, or -1 for a dangling link or a path too long.
int BAT_RealPath(const char *path, char *out);
/// 1 when path (links followed) lies in folder or is folder, else 0.
int BAT_PathInside(const char *path, const char *folder);
/// 1 when a step of path is "..".
int BAT_HasDotDot(const char *path);
int BAT_OutputFile(BatchParmList *command, char *path, const char *defaultName);
/// The letter file path (static buffer, valid until the next call), or null: error (when
/// given) is then -11 for a path that leads out or is too long, -13 for a file that is there
/// already (job numbers wrap), which a protocol line names.
const char *BAT_LetterFile(BatchParmList *command, const char *name, char suffix,
                           int *error = nullptr);
int BAT_TestSub(Record *record, const char *tag, const char *sublibrary);
int BAT_FilterListSub(IdList *list, const char *tag, const char *sublibrary);
int BAT_FilterSub(ResultSet *set, const char *tag, const char *sublibrary);
ApplDictIndex *BAT_IndexDef(const char *name);
int BAT_IndexValue(DataBuffer *key, const char *text, ApplDictIndex *index);
const char *BAT_GetFilenam();
int BAT_UpdateError(DataBuffer *errors, void (*message)(const char *text, int number));
/// Reading records of the current file: 0 for the catalogue's files (record types BIBLS,
/// HOLDG, ITEMS) and without a current file; else the list right, batch position 9 (-129).
int BAT_ReadRight();
/// The answer of a command whose service is not built here: logs it, BAT_E_NOT_THERE.
int BAT_NotThere(const BatchParmList *command);

// ---- File transfer (bat_filecmds.cpp) ----

constexpr int BAT_E_REFUSED = -13;   // FILE_PUT/GET: path refused, file there, backup or open failed
constexpr int BAT_E_READ = -15;      // FILE_GET: read error
constexpr int BAT_E_WRITE = -16;     // FILE_PUT: write error
constexpr int BAT_TRANSFER_PATH = 100; // longest PATH= after its conversion to Latin-1
constexpr int BAT_TRANSFER_MAX = 99999; // longest text FILE_GET answers

/// Before a file is replaced: with [Directories] Backup set, copies it there under its base
/// name, and under the base name and today's "YYMMDD" when that copy is not there yet. 0
/// (also without a backup folder) or the BIO_Copy result. The copying is UTI_FileBackup
/// (foundation), which the web administration calls with its own configuration's folder.
int BAT_FileBackup(const char *path);

// ---- Dump files of UNLOAD and LOAD (bat_database.cpp; layout drawn there) ----

constexpr int BAT_DUMP_PIECE = 50000; // longest data of one entry
constexpr int BAT_DUMP_KEY = 128;     // longest key
constexpr int BAT_E_DUMP = -15;       // a dump entry that is cut or damaged

/// One entry of a dump file: an item, or one piece of an item written in several.
struct DumpEntry {
    uint16_t file;
    uint16_t key_length;
    uint16_t data_length;
    uint8_t piece; // 0 whole; else 1, 2 ... and 255 for the last piece
    uint8_t key[BAT_DUMP_KEY];
    uint8_t *data; // the caller's buffer of BAT_DUMP_PIECE bytes
};

/// Reads the next entry of a dump file. 0, 3 at the end of the file, or BAT_E_DUMP for an
/// entry cut short, a key of 0 or over 128 bytes, data over 50,000 bytes or a bad head.
int BAT_DumpRead(FILE *in, DumpEntry *entry);

// ---- Pool save and the journal (bat_save.cpp; layouts drawn there) ----

constexpr int BAT_SAVE_HEAD = 22; // head of a journal entry

/// One journal entry as the journal jobs read it: its head, its key and its data.
struct SaveEntry {
    uint8_t head[BAT_SAVE_HEAD];
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
};

/// Reads the next whole entry of a journal; *version is the journal's format, -1 before the
/// first read (then read off the journal's first header). 0; 1 at the end of the journal,
/// which an entry cut short also marks (and in an unchecked journal a key over 128 bytes or
/// data no entry holds); -228 for an entry of a checked journal whose checks fail; -1
/// without memory.
int BAT_SaveRead(FILE *in, SaveEntry *entry, int *version);

/// The journal replay of RECOVER for a pool (one letter; empty: the current pool), without
/// permission check and FORCE; -151 without a pool.
int BAT_IntRecover(const char *pool);
/// The journal release of RELEASE for a pool, as BAT_IntRecover.
int BAT_IntRelease(const char *pool);

// ---- Number patterns (bat_numb.cpp) ----

/// Compiles the text of a number pattern into pattern (room for 194 bytes); 0 with *length
/// set, or -11 for a bad pattern.
int BAT_NumbCompile(const char *text, uint8_t *pattern, int *length);
/// The text form of a compiled pattern: its elements joined by " + ".
std::string BAT_NumbText(const uint8_t *pattern, int length);

// ---- Exchange files written by the export jobs (bat_outfile.cpp) ----

/// An exchange file being written: the records go into a file without a name in the target's
/// folder, which takes the target's name only when the run ends well. A failed, stopped or
/// killed run leaves the old target (or none) and nothing half written under any name.
struct BatchOutFile {
    char target[BAT_PATH_MAX];
    int descriptor; // the unnamed file (or the named temporary one where the folder lacks that)
    char temp[BAT_PATH_MAX]; // the temporary name when the folder cannot hold unnamed files
    int xml;                 // written through XMARC_OpenFile and XMARC_CloseFile
    BioFile file;            // the stream the writers use
};

/// Opens the file that will replace path (XML forms with their declaration and collection
/// start). 0, or -13 when it cannot be created.
int BAT_OutOpen(BatchOutFile *out, const char *path, int xml);
/// Ends the file. With keep: the stream is closed (XML end tags written), with a table the
/// whole file is translated through it, and the result takes the target's name; 0, -16 for
/// a write, sync or rename failure, or the translation's failure. Without keep: the file is
/// dropped and the target stays as it was; 0.
int BAT_OutClose(BatchOutFile *out, int keep, const char *table);

// ---- ZIZ scripts (bat_script.cpp) ----

constexpr int BAT_E_SCRIPT = -183; // the script file cannot be read

/// Reads the script (with its includes) and runs it with the file built-ins and the save
/// mode; its output and messages become protocol and console lines. The current pool and
/// file are restored afterwards in every case. 0, the interpreter's result, or -183.
int BAT_ExecZIZ(const char *script, char save);

// ---- Single-record purges (bat_purge.cpp) ----

/// A single-record purge (BAT_DelUser, BAT_DelBudget, ...) refused by its rule.
constexpr int BAT_E_PURGE_REFUSED = -905;
/// PURGE: the file has no purge rule.
constexpr int BAT_E_PURGE_NO_RULE = -11;
/// PURGE: the list file cannot be created or opened.
constexpr int BAT_E_PURGE_LIST = -13;
/// Deletes the borrower (read by the caller) with his local records, addresses and cash
/// transactions, unlinking his orders, when the borrower rule allows it: 0; -905 when the rule
/// refuses him (nothing deleted); -11 without a borrower file; else the failure.
int BAT_DelUser(Record *rec);
/// Deletes the budget with its transactions when the budget rule (every mode) allows it: 0;
/// -905 when refused (nothing deleted); -11 without a budget file; else the failure.
int BAT_DelBudget(Record *rec);

// ---- Borrower interchange (bat_plif.cpp) ----

struct PlifSet;
/// Applies one borrower of the interchange (action I, U, D, A or X, found by match-id type 0,
/// 1 or 2) with his logins, addresses and permissions to the current pool; what it refuses or
/// cannot store leaves a message in the set (record kind in its first 30 bytes, then the
/// text). 0, or the negative result of a failed search or address or permission step.
int PLIF_ImportRecord(PlifSet *set);

// ---- Services that differ by program ----

/// The services whose form depends on the program that links the batch framework; each
/// program fills the table at start-up. Unfilled, the shutdown setter answers null (no
/// effect), the next two give no application and no session, and ZIZ scripts run without
/// the database built-ins.
struct BatchServices {
    /// Sets the daily shutdown time and weekdays ("DOWN": stop at once); returns time.
    const char *(*set_shutdown)(const char *time, const char *days);
    /// The application id calls to another server name in their envelope.
    const char *(*application)();
    /// The session id of the current request, or null.
    const char *(*session_id)();
    /// Installs (0) or releases (1) the ZIZ database built-ins, or null.
    int (*ziz_database)(int release);
};
extern BatchServices BAT_Services;

/// The acquisitions services of the order, claim and budget jobs, which live in a library
/// above this one; the program that links it fills the table at start-up. Unfilled, the jobs
/// that need them answer BAT_NotThere.
struct BatchAcqServices {
    /// Gives the order in rec (changed in memory only) the status and its effects.
    int (*set_order_stat)(Record *order, const char *status);
    /// Computes the order's next expected arrival date (127) in memory.
    int (*set_new_eda)(Record *order);
    /// Writes one order log entry.
    int (*order_log)(int32_t order, const char *action, const char *text, const char *text2);
    /// The record number of the budget with the code; -457 when there is none.
    int (*get_budget)(const char *code, int32_t *id);
    /// Posts a new transaction of the kind on the budget, without right or cover check:
    /// amount in the currency (empty: the standard one), vendor code, order number and order
    /// link as given (empty or 0: none).
    int (*post)(const char *kind, int32_t budget, double amount, const char *currency,
                const char *vendor, const char *orderNumber, int32_t order);
};
extern BatchAcqServices BAT_AcqServices;

// ---- Acquisitions lists (bat_acqlists.cpp) ----

/// The item lists: variant 0 new titles with their new items (ITEM_NEW), 1 the inventory.
int BAT_ItemList(BatchParmList *command, BatchReply *reply, int variant);
/// Writes every currency of the current pool, in the order of the codes, with its ratio valid
/// on date (YYYYMMDD) when it has one, into the open report with the print form format; the
/// form's heading is written once. 0, or the first failure of the walk or the report.
int CUR_Print(const char *format, const char *date);

// ---- Handlers of the command table ----

int BAT_Appeal(BatchParmList *command, BatchReply *reply);
int BAT_PurveyorMethod(BatchParmList *command, BatchReply *reply);
int BAT_ConsBalance(BatchParmList *command, BatchReply *reply);
int BAT_ConsRefresh(BatchParmList *command, BatchReply *reply);
int BAT_BindVolumes(BatchParmList *command, BatchReply *reply);
int BAT_BorrList(BatchParmList *command, BatchReply *reply);
int BAT_Blockdate(BatchParmList *command, BatchReply *reply);
int BAT_BibLoans(BatchParmList *command, BatchReply *reply);
int BAT_BudgCrO(BatchParmList *command, BatchReply *reply);
int BAT_BudgList(BatchParmList *command, BatchReply *reply);
int BAT_SwapBudget(BatchParmList *command, BatchReply *reply);
int BAT_CashDel(BatchParmList *command, BatchReply *reply);
int BAT_CashList(BatchParmList *command, BatchReply *reply);
int BAT_Check(BatchParmList *command, BatchReply *reply);
int BAT_LenderHits(BatchParmList *command, BatchReply *reply);
int BAT_Claim(BatchParmList *command, BatchReply *reply);
int BAT_CurrList(BatchParmList *command, BatchReply *reply);
int BAT_DDNotify(BatchParmList *command, BatchReply *reply);
int BAT_Delete(BatchParmList *command, BatchReply *reply);
int BAT_DelFile(BatchParmList *command, BatchReply *reply);
int BAT_DelRecord(BatchParmList *command, BatchReply *reply);
int BAT_DelMaster(BatchParmList *command, BatchReply *reply);
int BAT_Display(BatchParmList *command, BatchReply *reply);
int BAT_Shutdown(BatchParmList *command, BatchReply *reply);
int BAT_Export(BatchParmList *command, BatchReply *reply);
int BAT_ExpLink(BatchParmList *command, BatchReply *reply);
int BAT_Filter(BatchParmList *command, BatchReply *reply);
int BAT_FilePut(BatchParmList *command, BatchReply *reply);
int BAT_FileGet(BatchParmList *command, BatchReply *reply);
int BAT_MailDir(BatchParmList *command, BatchReply *reply);
int BAT_MailFile(BatchParmList *command, BatchReply *reply);
int BAT_OAIExport(BatchParmList *command, BatchReply *reply);
int BAT_HoldDel(BatchParmList *command, BatchReply *reply);
int BAT_HoldList(BatchParmList *command, BatchReply *reply);
int BAT_GetInfo(BatchParmList *command, BatchReply *reply);
int BAT_KezSign(BatchParmList *command, BatchReply *reply);
int BAT_Import(BatchParmList *command, BatchReply *reply);
/// Test seam: the records of an import's group and the groups between its syncs (journal,
/// then pool files: its checkpoints); 0 keeps the default (2,048 and 128).
void BAT_TestImportGroups(int records, int checkpoint);
int BAT_Index(BatchParmList *command, BatchReply *reply);
int BAT_ArrivStat(BatchParmList *command, BatchReply *reply);
int BAT_IssueClaim(BatchParmList *command, BatchReply *reply);
int BAT_ItemLInv(BatchParmList *command, BatchReply *reply);
int BAT_ItemLNew(BatchParmList *command, BatchReply *reply);
int BAT_InvhList(BatchParmList *command, BatchReply *reply);
int BAT_Link(BatchParmList *command, BatchReply *reply);
int BAT_List(BatchParmList *command, BatchReply *reply);
int BAT_ListSet(BatchParmList *command, BatchReply *reply);
int BAT_DumpLoad(BatchParmList *command, BatchReply *reply);
int BAT_LoanOver(BatchParmList *command, BatchReply *reply);
int BAT_NumbAdd(BatchParmList *command, BatchReply *reply);
int BAT_NumbDel(BatchParmList *command, BatchReply *reply);
int BAT_NumbList(BatchParmList *command, BatchReply *reply);
int BAT_NumbSet(BatchParmList *command, BatchReply *reply);
int BAT_NumbUpd(BatchParmList *command, BatchReply *reply);
int BAT_NumbExport(BatchParmList *command, BatchReply *reply);
int BAT_NumbImport(BatchParmList *command, BatchReply *reply);
int BAT_Order(BatchParmList *command, BatchReply *reply);
int BAT_OrdrList(BatchParmList *command, BatchReply *reply);
int BAT_CashPaid(BatchParmList *command, BatchReply *reply);
int BAT_PlifImp(BatchParmList *command, BatchReply *reply);
int BAT_TavroAvail(BatchParmList *command, BatchReply *reply);
int BAT_PrintDir(BatchParmList *command, BatchReply *reply);
int BAT_PlifExp(BatchParmList *command, BatchReply *reply);
int BAT_PoolInit(BatchParmList *command, BatchReply *reply);
int BAT_PoolProt(BatchParmList *command, BatchReply *reply);
int BAT_Purge(BatchParmList *command, BatchReply *reply);
int BAT_Recall(BatchParmList *command, BatchReply *reply);
int BAT_Recover(BatchParmList *command, BatchReply *reply);
int BAT_Release(BatchParmList *command, BatchReply *reply);
int BAT_Remind(BatchParmList *command, BatchReply *reply);
int BAT_Report(BatchParmList *command, BatchReply *reply);
int BAT_SaveReload(BatchParmList *command, BatchReply *reply);
int BAT_RtlItemList(BatchParmList *command, BatchReply *reply);
int BAT_RtlMember(BatchParmList *command, BatchReply *reply);
int BAT_RtlUserList(BatchParmList *command, BatchReply *reply);
int BAT_RunZIZ(BatchParmList *command, BatchReply *reply);
int BAT_SaveUnload(BatchParmList *command, BatchReply *reply);
int BAT_SaveProt(BatchParmList *command, BatchReply *reply);
int BAT_Scan(BatchParmList *command, BatchReply *reply);
int BAT_SdiGet(BatchParmList *command, BatchReply *reply);
int BAT_SdiNew(BatchParmList *command, BatchReply *reply);
int BAT_SdiModify(BatchParmList *command, BatchReply *reply);
int BAT_SdiDelete(BatchParmList *command, BatchReply *reply);
int BAT_SdiSearch(BatchParmList *command, BatchReply *reply);
int BAT_SdiAll(BatchParmList *command, BatchReply *reply);
int BAT_SdiRun(BatchParmList *command, BatchReply *reply);
int BAT_Search(BatchParmList *command, BatchReply *reply);
int BAT_Get(BatchParmList *command, BatchReply *reply);
int BAT_SetShut(BatchParmList *command, BatchReply *reply);
int BAT_SetupExp(BatchParmList *command, BatchReply *reply);
int BAT_SetupImp(BatchParmList *command, BatchReply *reply);
int BAT_SetupLod(BatchParmList *command, BatchReply *reply);
int BAT_SetupGet(BatchParmList *command, BatchReply *reply);
int BAT_SetupPut(BatchParmList *command, BatchReply *reply);
int BAT_SetupDelEnt(BatchParmList *command, BatchReply *reply);
int BAT_SetupDelBlk(BatchParmList *command, BatchReply *reply);
int BAT_StatGrp(BatchParmList *command, BatchReply *reply);
int BAT_Statistic(BatchParmList *command, BatchReply *reply);
int BAT_StopLoad(BatchParmList *command, BatchReply *reply);
int BAT_StOrdClaim(BatchParmList *command, BatchReply *reply);
int BAT_SubsRenew(BatchParmList *command, BatchReply *reply);
int BAT_TableExp(BatchParmList *command, BatchReply *reply);
int BAT_TableImp(BatchParmList *command, BatchReply *reply);
int BAT_TableUpg(BatchParmList *command, BatchReply *reply);
int BAT_TableLod(BatchParmList *command, BatchReply *reply);
int BAT_TableGet(BatchParmList *command, BatchReply *reply);
int BAT_TablePut(BatchParmList *command, BatchReply *reply);
int BAT_TableDelEnt(BatchParmList *command, BatchReply *reply);
int BAT_TableDelTab(BatchParmList *command, BatchReply *reply);
int BAT_DumpUnload(BatchParmList *command, BatchReply *reply);
int BAT_Update(BatchParmList *command, BatchReply *reply);
/// Writes "[date time] text" to the upload protocol (side non-zero, [Protocol] Upload) or the
/// balance protocol (0, [Protocol] Balance), opened for appending at first use; returns side.
int BAT_ConsProt(int side, const char *text);
/// Closes both consortium protocol files; the next line opens them again.
void BAT_ConsProtClose();
int BAT_ConsUpload(BatchParmList *command, BatchReply *reply);
/// 1 when the message's record group is accepted ([Consort] AcceptGroup_<pool letter>, then
/// AcceptGroup; an empty group always is), 0 otherwise.
int BAT_AcceptGroup(const Z105Message *msg);
/// 1 when the message's sublibrary (its record group) is accepted ([Consort] Sublib_<pool
/// letter>, then Sublib; an empty one never is), 0 otherwise.
int BAT_AcceptSublib(const Z105Message *msg);
int BAT_URLCheck(BatchParmList *command, BatchReply *reply);
int BAT_UserAdd(BatchParmList *command, BatchReply *reply);
int BAT_UserCopy(BatchParmList *command, BatchReply *reply);
int BAT_UserDel(BatchParmList *command, BatchReply *reply);
int BAT_UserInfo(BatchParmList *command, BatchReply *reply);
int BAT_UserList(BatchParmList *command, BatchReply *reply);
int BAT_UserUpd(BatchParmList *command, BatchReply *reply);
int BAT_VendList(BatchParmList *command, BatchReply *reply);
int BAT_LogInfo(BatchParmList *command, BatchReply *reply);
int BAT_XFind(BatchParmList *command, BatchReply *reply);
int BAT_XGetRecord(BatchParmList *command, BatchReply *reply);
int BAT_XPutRecord(BatchParmList *command, BatchReply *reply);
int BAT_XNewRecord(BatchParmList *command, BatchReply *reply);
int BAT_XGetPlif(BatchParmList *command, BatchReply *reply);
int BAT_XPutPlif(BatchParmList *command, BatchReply *reply);
int BAT_XDelRecord(BatchParmList *command, BatchReply *reply);
int BAT_XGetInfo(BatchParmList *command, BatchReply *reply);
int BAT_XGet(BatchParmList *command, BatchReply *reply);
int BAT_RFID(BatchParmList *command, BatchReply *reply);
