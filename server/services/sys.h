// System settings and request set-up: SYS_INI fills the server context (COMM) from the
// configuration and loads the tables and dictionaries, SYS_GEN prepares it for one request,
// SYS_END releases it at shutdown.
//
// Configuration read here (sections and keys match without regard to case):
//   (Limits)     MaxRecLen MaxFldLen MaxTrmLen MaxQryLen MaxResults MaxSets MaxRetTime
//                MaxScanCnt MaxAspects MaxEdtStk IdxBufLen RetBufLen: missing, not a number,
//                0, negative or too large for the field gives the default (ctx.h);
//                IgnoreTimeout: "Y"/"y" as first letter lets a search run past MaxRetTime
//   (Sublibs)    Default: at most 10 characters, else "ZB"
//   (Templates)  Date: at most 22 characters, else "YYYYMMDD"
//   (Files)      UserTab, DataDict and ApplDict (repeatable, at most 49 each, in the order
//                given), JobLog, JobSeq, ServerLog (START and END lines; none when empty)
//   (Convert)    Protype: code of the marker character of untranslatable characters
//   (<pool>)     PATH, OpenMode (first letter), SaveFile of each storage pool
//
// Set-up order: message table, user table, data dictionary, application dictionary, text
// table, result-set files, temporary index, job log, circulation parameters, XSLT engine.
// A failure of the user table or either dictionary ends the set-up with its result and leaves
// `initialised` 0, so that the next request tries again (what was loaded stays loaded). The
// other services do not stop the set-up: a service that failed is remembered as failed, is
// tried again by SYS_GEN (message and text tables) or by SYS_Service when a request needs it,
// and is never marked as up after a failure.
//
// Server log line: "YYYY/MM/DD HH:MI:SS START" (or END), appended and closed at once.
#pragma once

#include <cstdint>
#include <string>

// Set-up flags of SYS_GEN (the request dispatch uses 0, 2, 3 and 7; export jobs 15).
constexpr uint16_t SYS_FLAG_POOL = 1;     // look up the pool and file
constexpr uint16_t SYS_FLAG_USER = 2;     // the user check (done by the request set-up)
constexpr uint16_t SYS_FLAG_OPEN = 4;     // open and check the storage pool
constexpr uint16_t SYS_FLAG_MISMATCH = 8; // accept a pool whose check reports -237

constexpr int SYS_E_CONFIG = -103;     // a named configuration file cannot be read
constexpr int SYS_E_NO_POOL = -151;    // pool not in the application dictionary, or no storage
constexpr int SYS_E_NO_FILE = -152;    // file not among the pool's files
constexpr int SYS_E_NO_XSLT = -459;    // no transformer available
constexpr int SYS_DICT_FILES_MAX = 49; // definition files of one dictionary

constexpr int SYS_POOL_NAME_MAX = 11;
constexpr int SYS_FILE_NAME_MAX = 3;

/// The services of the set-up that do not stop it when they fail.
enum SysService {
    SYS_SVC_MESSAGES,    // message table
    SYS_SVC_TEXTS,       // text table
    SYS_SVC_SETS,        // result-set files
    SYS_SVC_TEMP_INDEX,  // temporary index of browse lists
    SYS_SVC_JOB_LOG,     // job log
    SYS_SVC_CIRCULATION, // circulation parameters
    SYS_SVC_XSLT,        // XSLT engine
    SYS_SVC_COUNT
};

/// Set-up. config: null uses the main configuration (set 2); a name (empty: the default
/// "../etc/korvella.cfg") is read into a new configuration set (-103 when it cannot be read).
/// 0 once the tables and dictionaries are loaded (also when it was already done), or the
/// failure of the user table or a dictionary.
int SYS_INI(const char *config = nullptr);
/// Request set-up: library text "POOL[-FIL]", language code, set-up flags. Clears everything
/// the previous request left (user, pool, file, records, parameters, end user, client address,
/// sublibrary back to the default); 0, -151, -152, or the storage pool's open, check or journal
/// result.
int SYS_GEN(const char *library, const char *language, uint16_t flags);
/// Shutdown; nothing when not initialised. 0.
int SYS_END();
/// At start, before the first request: every pool of the data dictionary opened for update
/// whose in-use mark a process that ended without closing it left behind (a crash) is
/// repaired as CHECK repairs it; what was found and done goes to the error log and, line by
/// line, into report (may be null). 0 when every pool can be served; the error of the first
/// pool that cannot be recovered (its repair failed, or an earlier one did), whose line names
/// what to do.
int SYS_RecoverPools(std::string *report);

/// For a request that needs the service: tries it again when it is not up (only while
/// initialised), then its state: 0 up, negative the message of its failure, 1 not tried.
int SYS_Service(SysService service);
/// The state of a service without trying again: 0 up, 1 not tried, negative its last failure.
int SYS_ServiceState(SysService service);

/// Splits a library text into pool (SYS_POOL_NAME_MAX + 1 bytes) and file
/// (SYS_FILE_NAME_MAX + 1 bytes): up to the first hyphen at most 11 characters, after it at
/// most 3; a file that does not begin with a printable character other than a blank is none.
void SYS_SplitLibrary(const char *library, char *pool, char *file);

// ---- Services of other layers as the set-up calls them (sys_records.cpp) ----

/// Fills the record layer's hooks that this library serves (the consortium trigger).
void SYSR_InstallHooks();
/// Result-set files; 0 or negative.
int SYSR_SetOpen();
void SYSR_SetClose();
/// Temporary index of browse lists; 0 or negative.
int SYSR_TmpOpenIndex();
void SYSR_TmpCloseIndex();
/// Time limit of a search and whether a search may go on past it.
void SYSR_RetSetTimeout(int32_t seconds, int ignore);
/// Frees the work buffers of searching and filtering.
void SYSR_FndFree();
/// Starts the XSLT engine once; 0, or -459 when it cannot be started.
int SYSX_XmlInit();
/// Ends the XSLT engine when it was started.
void SYSX_XmlEnd();
