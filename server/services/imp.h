// Imports of stop lists, sublibrary parameters and code tables: text files loaded line by
// line into files of an open storage pool. Lines are read in pieces of at most 199 characters
// (a longer line comes as several lines); the line end (line feed, carriage return) is not
// part of a line.
//
// Stop-word file (IMP_Stoplist); lines beginning with "*" or "!" are comments:
//   [list number] [blanks/tabs] word [* replacement]
//   list number   leading decimal digits, 0 when there are none
//   word          up to the end of the line, a control character or "*"; a line with no
//                 word stores nothing
//   replacement   after "*" to the end of the line; a single blank without "*"
// Entry: key = list number (2 bytes, big-endian) + word, blank-filled to the file's key length
// (a longer word is cut); data = the replacement cut to the file's data length. The entry is
// stored by the record layer's stop-word loader, which stores an empty replacement as a blank.
//
// Sublibrary parameter file (IMP_Params); lines beginning with "*", "!", a blank or a control
// character and lines shorter than 2 characters are skipped:
//   (WordKEY)     starts a block: the block word is the first of Sublib, Address, Reminder,
//                 ItemFines, BorrFines, ItemPeriod, BorrPeriod, Period, ItemPermission,
//                 BorrPermission, Permission, Limit, Weekdays, Opening that the text begins
//                 with (ASCII case ignored; taken as written), KEY the rest up to ")" or the
//                 end, at most 5 characters; no word matches: empty word, all key
//   NAME=value    a parameter: name up to "=" or a blank (its first 10 characters), then
//                 blanks and "=" skipped, the value the rest of the line
// Stored with SUP_LoadLine(pool, file, block key, block word, name, value); before the first
// block the key and the word are empty.
//
// Code-table file (IMP_Table); lines beginning with "*", "!", a blank or a control character
// and lines of at most 2 characters are skipped:
//   columns 1-3 table number, 4-6 code, then free text up to the first comma, then parts
//   ,NAME=value ,TEXT=value ,INFO=value   in any order, each optional (empty when absent)
//   value         'quoted' up to the closing quote ('' inside stands for one quote), or
//                 unquoted to the end of the line; at most 103 characters (the rest dropped)
//   another part  read past up to the next comma
// Stored with TAB_LoadLine(pool, file, table, code, NAME, TEXT, INFO).
#pragma once

/// The text file cannot be opened (the batch framework's code for an unreadable text file).
constexpr int IMP_E_OPEN = -13;

constexpr int IMP_LINE_MAX = 199;
constexpr int IMP_PARAM_NAME_MAX = 10;
constexpr int IMP_BLOCK_KEY_MAX = 5;
constexpr int IMP_TABLE_VALUE_MAX = 103;
constexpr int IMP_PARAM_CONVERT_ROOM = 201; // output capacity of a converted parameter value
constexpr int IMP_TEXT_CONVERT_ROOM = 99;   // output capacity of a converted TEXT value

/// Loads the stop words of path into file of pool. 0, IMP_E_OPEN, or the first negative
/// result of storing; count (may be null) is the number of entries stored.
int IMP_Stoplist(const char *pool, int file, const char *path, int *count);
/// Loads the sublibrary parameter lines of path; with convert non-zero each value is converted
/// with TRL_IsoText first. 0, IMP_E_OPEN, or the first non-zero result of storing.
int IMP_Params(const char *pool, int file, const char *path, int *count, int convert);
/// Loads the code-table lines of path; with convert non-zero the TEXT value is converted
/// with TRL_IsoText first. 0, IMP_E_OPEN, or the first non-zero result of storing.
int IMP_Table(const char *pool, int file, const char *path, int *count, int convert);
