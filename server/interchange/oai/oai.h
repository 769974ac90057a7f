// OAI: publishing of changed bibliographic records.
//
// Change marks: every record stored, changed or deleted marks the bibliographic records it
// touches in the pool's publishing file (PUBLISH= of the data dictionary; application file
// "OAI", searched by its index TSU). A mark of title n is record n of that file:
//
//   002    time of the first mark  YYYYMMDDHHMISS
//   003    time of the last mark   YYYYMMDDHHMISS (the TSU index)
//   BIB$L  n as nine digits
//
// Record 1 also holds 004, the time of the last publishing run. The publishing job selects
// the marks after that run (OAI_MakeSet), writes them and stores the time of its run (OAI_Fix).
#pragma once

#include <cstdint>

struct DataDictFile;
struct Record;
struct ResultSet;

constexpr int OAI_E_TIME = -11;     // a time of the selection is not 14 digits
constexpr int OAI_E_NO_FILE = -152; // no bibliographic file, no "OAI" file, no publishing file
constexpr int OAI_TIME_LEN = 14;    // YYYYMMDDHHMISS

/// Fills the record layer's publishing trigger with OAI_Trigger.
void OAI_InstallHooks();

/// After rec of file was inserted, updated or deleted: marks the titles it touches. 0 when the
/// pool has no publishing file or rec is of that file; -152 without a bibliographic file; else
/// 0 or the first failing mark. A title is the record itself (a record of the bibliographic
/// file), or each title that rec links to through the first link of the bibliographic file
/// whose DIRECT= is not B and whose data-dictionary link (PUBLISH=Y) is one of file's. The
/// titles are taken from rec itself, so a deleted record still marks them.
int OAI_Trigger(DataDictFile *file, Record *rec);
/// Fills set with the marks of the current pool changed after the last run and up to upper
/// (14 digits; null or empty: now). -11 when a time is not 14 digits, -152 without the file
/// "OAI", else the search result. The current file is the same afterwards.
int OAI_MakeSet(const char *upper, ResultSet *set);
/// Stores time (null or empty: now) as the time of the last run in record 1 of the publishing
/// file, creating it when missing. -152 without a publishing file, else the store result.
int OAI_Fix(const char *time);
/// The time of the last run (at most 14 characters), or "" when there is none; static buffer.
const char *OAI_Last();
