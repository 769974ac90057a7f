// Scan lists: one index of the current file browsed in key order around a start term. Every
// term a list reaches is stored as a numbered browse entry (browse_file.h); the numbers are the
// client's handles for paging (the entry before the first line and the entry after the last
// line are reported) and for picking lines (query texts, values for a record).
//
// Lines (list lines, list_lines.h, of a table format):
//   heading    the columns' heading texts; supplement the format's NAME= text
//   term line  column 1 the record count in 7 characters ("%07ld", or ">%06ld" of MaxScanCnt
//              when the count exceeds it), column 2 the display text of the term, column 3
//              empty; supplement "ACC  NNN  %09ld" of the entry number, the first N a Y when
//              the count is not 0, the second N a Y for a linked index (19 characters)
//   plain line (SCN_ListExtern) "%04d" of the text length + 4, then the display text
// Only as many columns are written as the format defines.
//
// A window that starts at the beginning of the index (fewer terms before the start term than
// asked for) ends at the same term as a window with enough terms before it would.
//
// The record count of a term of a linked index is the size of a search in the current file
// (code="term"); a catalogue scan of an index with SORT= lists the records of each term in the
// order of that sort format (errors of the sort end the list with that error).
// A term of an index with an information table (TAB=) is shown with " - " and the code's text.
#pragma once

#include <cstdint>

struct DataBuffer;
struct IdList;
struct ApplDictFile;
struct ApplDictFormat;
struct ApplDictIndex;

constexpr int SCN_E_NO_POOL = -453;   // no current pool, or it has no data-dictionary pool
constexpr int SCN_E_NO_FILE = -454;   // no file given, or it has no data-dictionary file
constexpr int SCN_E_NO_FORMAT = -455; // the named table format does not exist
constexpr int SCN_E_MEMORY = -501;
constexpr int SCN_E_NO_INDEX = -507; // the code is not a scan index of the file
constexpr int SCN_E_ENTRY = -1;      // the browse file failed, or no such entry

constexpr char SCN_KIND_TERM = 'S';
constexpr char SCN_KIND_RECORD = 'C';
constexpr int SCN_KEY_LEN = 128;

/// One line per term with its record count. code (4 bytes) is the index code, replaced by the
/// entry's own when text is null and the list starts from browse entry `entry`. before: in the
/// terms shown before the start term, out the entry before the first line (0 = none); next:
/// out the entry after the last line (0 at the end of the index); format: table format name
/// (null = the pool's first); out is cleared and receives the lines; lines: in the most lines
/// including the heading, out the lines written including the heading.
int SCN_ListSearch(ApplDictFile *file, char *code, const char *text, int32_t entry, int32_t *before,
                   int32_t *next, const char *format, DataBuffer *out, int32_t *lines);
/// One plain line per term, no format and no heading; lines counts entry lines only.
int SCN_ListExtern(ApplDictFile *file, char *code, const char *text, int32_t entry, int32_t *before,
                   int32_t *next, DataBuffer *out, int32_t *lines);
/// One line per record under each term: column 1 the term, column 2 the record's title (a
/// title equal to the previous line's under the same term is left out); supplement the entry
/// number, the pool letter, "-", the record's file name and its id ("%09ld%c-%-3s%09ld").
/// code is input only; from a browse entry (text null) its code is used and the list resumes
/// at the entry's record. before: in the record lines shown before the start point (counted in
/// lines, whatever the terms hold), out the entry of the line just before the first line (0 =
/// none), so a back page from it ends with that line. subfieldCode picks the "$$" part of a
/// structured start text. lines: in the most record lines (the heading comes on top), out the
/// lines written including the heading.
int SCN_ListCat(ApplDictFile *file, const char *code, const char *text, int32_t entry,
                int32_t *before, int32_t *next, const char *format, DataBuffer *out, int32_t *lines,
                char subfieldCode);
/// Appends the heading (key null) or one term line; *lines is counted up.
int SCN_Entry(DataBuffer *out, ApplDictFormat *format, const DataBuffer *key, int32_t count,
              int32_t *lines, int32_t entryNumber, ApplDictFile *linkFile, ApplDictIndex *index,
              char kind);
/// The query text of the picked entries: items "COD=\"term\"" joined by " OR ".
int SCN_Query(const IdList *entries, DataBuffer *out);
/// The same with the index codes of the linked file; makes the link file current.
int SCN_Detail(const IdList *entries, DataBuffer *out);
/// The value of one entry for a record: codeOut (4 bytes) its index code, valueOut (valueSize
/// bytes, terminated) the term, or "$$L%09ld$$c" and the record's title for a record entry.
/// Failures leave valueOut empty.
void SCN_Value(int32_t entry, char *codeOut, char *valueOut, uint32_t valueSize, char subfieldCode);
/// The browse entry of a single term (0 when it is not in the index) and its record count
/// (or 2 for a configured navigation index).
int SCN_GetIndex(ApplDictFile *file, const char *code, const char *text, int32_t *entryOut,
                 int32_t *countOut);
