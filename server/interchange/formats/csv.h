// CSV: one record a line of separated values; column n is the field whose tag is n with three
// digits (001, 002, ...), which conversion tables map to and from real fields.
//
//   a<TAB>"b<TAB>c"<TAB>d            separator (tab by default); a value that holds the
//   "say ""hi"""<TAB><TAB>x          separator, a quotation mark or a line break is written
//                                    between quotation marks, its own marks doubled
//
// Options (the FLAGS text): parts separated by "/", each a key and its value:
//   S=  separator          default tab
//   Q=  quote mode         Y: every value written quoted; quoted values recognised on input
//   E=  filler             written for an empty value; default none
// Values: SPACE, TAB, COMMA, a word beginning with SLA (a slash), empty (no character), or
// any other text for its first character.
//
// A quoted value may run over several lines; in the record text (one logical line,
// NUL-terminated, at most 50,000 bytes) its line breaks are "|". At most 200 columns of at
// most 7,500 characters are read; the rest of a longer value is passed over.
#pragma once

struct BioFile;
struct DataBuffer;
struct Record;

constexpr int CSV_MAX_TEXT = 50000;
constexpr int CSV_MAX_COLUMNS = 200;
constexpr int CSV_MAX_VALUE = 7500;

/// Reads the next logical line into text (room for CSV_MAX_TEXT + 1 bytes), through the input
/// table when one is named. 0 a line, 1 none followed, -2 a read error.
int CSV_Read(BioFile *file, char *text, const char *inputTable);
/// Builds rec from the line by the options: column n as field n. 0, or the first failed
/// insert's result.
int CSV_CnvToRec(const char *text, Record *rec, const char *options);
/// Writes the columns 1 to n - 1 of rec into out (NUL-terminated, not counted). 0 or -401.
int CSV_CnvFromRec(DataBuffer *out, Record *rec, const char *options, int n);
/// Writes the text and a line feed, through the output table when one is named. 0 for an
/// empty text, else 1.
int CSV_Write(BioFile *file, const char *text, const char *outputTable);
