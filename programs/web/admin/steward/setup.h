// The stored settings the administration pages change: configuration files of the web host,
// edited through a working copy of the session (SETUP_), and the setup parameter blocks that
// Server keeps per sub-library, read and changed by batch commands (PSUP_).
//
// A page never changes a live configuration file while it is edited: the first write of a
// session makes a working copy in [Directories] Temp (its path in the session variable
// FILE_CONFIG, the live file's SHA-256 at that moment in FILE_CONFIG_HASH); a send copies it
// over the live file after the backups of [Directories] Backup (UTI_FileBackup), unless the
// live file changed since (another session's send, a hand edit), which is refused.
#pragma once

#include <string>

#include "server/foundation/par.h"

// Results besides 0 (negative web message numbers, recorded with module wad_setup).
constexpr int SETUP_ERR_ROW = -105;     // no such file row, or an empty path
constexpr int SETUP_ERR_READ = -106;    // the file cannot be read as a configuration
constexpr int SETUP_ERR_WRITE = -114;   // the working copy cannot be made or written
constexpr int SETUP_ERR_NAME = -124;    // a command that does not fit its buffer
constexpr int SETUP_ERR_OPEN = -160;    // a file of the send cannot be opened or created
constexpr int SETUP_ERR_COPY = -161;    // writing or closing the live file failed
constexpr int SETUP_ERR_COPYRD = -162;  // reading during the send failed
constexpr int SETUP_ERR_CHANGED = -164; // the live file changed since the working copy was made

/// Identifiers of the editable configuration files.
constexpr int SETUP_CONFIG = 0;  // ../etc/korvella.cfg
constexpr int SETUP_FARLINK = 1; // ../etc/farlink.cfg

/// Reads the session's working copy of the file, else the live file, into a new set held for
/// the run. 0, -105, -106.
int SETUP_OpenTable(int identifier);
/// Writes the open set into the session's working copy, made in [Directories] Temp at the first
/// write (the live file's hash kept with it). 0, -105, -114.
int SETUP_WriteTable(int identifier);
/// Copies the working copy over the live file after the backups; without a working copy it does
/// nothing (0). -105, -160, -161, -162 (the copy results mapped), -164 when the live file is no
/// longer what the working copy was made from (nothing changed then).
int SETUP_WriteFile(int identifier);
/// The key's value in the open set ("" when absent or no set is open).
const char *SETUP_GetString(const char *section, const char *key);
/// Sets the key in the open set (section and key added when missing): the reader's result.
int SETUP_PutParm(const char *section, const char *key, const char *value);
/// Deletes the key's first value (a missing key is no error) or, SETUP_DelBlock, the section.
int SETUP_DelParm(const char *section, const char *key);
int SETUP_DelBlock(const char *section);
/// The section's keys and values, or every section name (section null). 0 or -105.
int SETUP_GetList(ParamList *list, const char *section);
/// Frees the open set and returns value.
int SETUP_FreeTable(int value);

/// Longest command line of the PSUP_ operations, and longest value PSUP_CutValue hands out.
constexpr size_t PSUP_LINE_MAX = 103;

/// SETUP_GET of the block of the session's sub-library (the block SUBLIB: the empty one); the
/// reply lines stay in the run's record (DBA_Batch) for the caller. 0, -124, or the call's
/// error.
int PSUP_GetList(const char *block);
/// SETUP_DEL of the entry; the reply freed.
int PSUP_DelParm(const char *block, const char *entry);
/// SETUP_DLB of the block; the reply freed.
int PSUP_DelBlock(const char *block);
/// Empties the run's record for pairs collected with FRM_AddPair.
void PSUP_InitList();
/// SETUP_PUT of the collected pairs; none collected: nothing sent, 0. The data freed.
int PSUP_WriteList(const char *block);
/// SETUP_LOD: the block replaced by the copy Server saved at the day's first change.
int PSUP_Load(const char *block);
/// An entry name as a delete button posts it: the line templates hand the name out
/// percent-encoded for a link, and a form field carries those codes on as they are, so "%XX"
/// codes are decoded once ("%23%23%23%231224" is "####1224").
std::string PSUP_EntryName(const char *posted);
/// The value of the item name ("NAME=value" items separated by ",", name case ignored) of
/// text, or with name null the first item's value; "" when there is none. A process-wide
/// buffer of 103 characters, overwritten by the next call.
const char *PSUP_CutValue(const char *text, const char *name);

// ---- Server's code tables (TABLE_ batch commands, "TABLE_<op> TABNO=n" and the session's
// LANGUAGE; a line over 103 characters refused with -124) ----

/// TABLE_GET: the reply lines "name=INFO=...,TEXT=..." stay in the run's record (DBA_Batch)
/// for the caller.
int PTAB_GetList(unsigned number);
/// TABLE_DEL of the entry, its name in double quotes with inner quotes doubled; reply freed.
int PTAB_DelEntry(unsigned number, const char *name);
/// TABLE_DLT of the table in every language; reply freed.
int PTAB_DelTable(unsigned number);
/// Empties the run's record for pairs collected with FRM_AddPair.
void PTAB_InitList();
/// TABLE_PUT of the collected pairs; none: nothing sent, 0. The data freed.
int PTAB_WriteList(unsigned number);
/// TABLE_LOD: the table restored from the copy Server saved at the day's first change.
int PTAB_Load(unsigned number);
/// Value cutting as PSUP_CutValue, in a buffer of its own.
const char *PTAB_CutValue(const char *text, const char *name);
