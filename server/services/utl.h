// Record utilities shared by the request handlers and batch jobs: the current file by its
// application name, reading records of the current file, links, records of a parent by
// sequence, filtering a result set by a list of values, result sets and library codes,
// per-pool configuration values, temporary print file names and sublibrary names in the
// current language. They work on the server context COMM.
//
// Library code, 5 characters: the application pool's first letter, "-", and the first three
// letters of the file's name (A-BIB for the file BIBLS of pool A). Both directions match on
// those letters, so a code made from a set leads back to the same pool and file.
#pragma once

#include <cstddef>
#include <cstdint>

struct ApplDictFile;
struct ApplDictLink;
struct IdList;
struct Record;
struct ResultSet;

constexpr int UTL_E_NO_POOL = -151;
constexpr int UTL_E_NO_FILE = -152;
constexpr int UTL_E_NO_LINK = -142;
constexpr int UTL_E_TMPNAME = -456;    // no temporary file name can be made
constexpr int UTL_E_NOT_STORED = -457; // the record is not stored
constexpr int UTL_FILTER_VALUE_MAX = 20;
constexpr int UTL_FILTER_QUERY_MAX = 254;
constexpr int UTL_LIBCODE_SIZE = 6; // library code with its terminator

/// The file of the current pool that the application name stands for through the pool's name
/// table (a name the table does not list is not found), or none.
ApplDictFile *UTL_FindFile(const char *name);
/// Makes that file current: 0, or -152.
int UTL_SetFile(const char *name);
/// A new file in the configured temporary directory (Directories, Temp), created empty and
/// exclusively so that nobody else takes the name; its path into target (size bytes). 0 or -456.
int UTL_PrtFilenam(char *target, size_t size);
/// Reads record id of the current file in external form (every value as text, a link as its
/// nine digits): 0; -457 not stored; read errors; rec is released on any failure.
int UTL_ReadRecord(uint32_t id, Record *rec);
/// Makes file name current and gives the first record that its access list for parent gives
/// for (parentId, sequence): 0, -457 none, or the errors of the file and the list.
int UTL_GetId(const char *parent, const char *name, uint32_t parentId, long sequence, uint32_t *id);
/// Empties list and fills it with the records that the link of that name of the current file
/// reaches from record id (-142 when the file has no such link); target (4 bytes, may be
/// null) receives the target file's first three letters.
int UTL_GetLinkList(uint32_t id, const char *link, char *target, IdList *list);
/// The first three letters of the name of the file that link of file leads to, or empty; 0.
int UTL_GetDestFile(ApplDictFile *file, ApplDictLink *link, char *target);
/// The library code (6 bytes) of the set's pool and file: 0, -151, -152.
int UTL_Set2Lib(const ResultSet *set, char *code);
/// The set's storage pool and file number from a library code: 0, -151, -152.
int UTL_Lib2Set(ResultSet *set, const char *code);
/// Calls fn on each stored record of list (file name current before each read); a record not
/// stored is passed over, another read error ends the run. With stop set a non-zero answer
/// ends the run. The last answer of fn or of the read; 0 for an empty list.
int UTL_ProcessRecordList(const char *name, const IdList *list, int stop, int (*fn)(Record *));
/// Keeps in the set only the records that index code finds for one of the values (separated
/// by blanks or control characters). 0 without values (set unchanged), else the filter's result.
int UTL_Filter(const char *values, const char *code, ResultSet *set);
/// The query UTL_Filter runs for the values (size bytes of room); the number of its terms. A
/// value holding a character that the query syntax reads (quote, parenthesis, relation) is
/// quoted, so that it stays one value of one term.
int UTL_FilterQuery(const char *values, const char *code, char *query, size_t size);
/// Deletes rec from the current file with the statistics event "DEL" (counted only when the
/// delete succeeded). 0 or a negative error.
int UTL_DeleteRecord(Record *rec);
/// Prepares rec for an update (completion script, links, numbering in mode "U") and replaces
/// the stored record; no statistics. 0 or a negative error.
int UTL_UpdateRecord(Record *rec);
/// The configuration value of section and key for the current pool and sublibrary; "" none.
const char *UTL_LibConfig(const char *section, const char *key);
