// The sequential format: one line a field, each carrying its record's number, so that the lines
// of a record are known by their common number and records follow without separators.
//
//   columns 1-9    record number, nine digits
//           10     blank
//           11-13  tag
//           14     first indicator, blank when none
//           15     second indicator, blank when none
//           16     blank
//           17     "L"
//           18     blank
//           19-    the data, or subfields: "$$", code, value each
//
//   000000042 24510 L $$aDie Bibliothek$$cAnna Müller
//   000000042 650 0 L $$aLibraries
//
// Empty lines are passed over. A blank in column 15 means no second indicator, blanks in 14 and
// 15 none at all. Values keep their trailing blanks. Record text in memory: the record's whole
// lines, each ended by 0x1E, NUL-terminated, at most 50,000 bytes.
//
// The reader keeps one look-ahead line, process-wide: the first line of the next record, read
// while finishing the one before. ASF_Init empties it before a file is read.
#pragma once

struct BioFile;
struct DataBuffer;
struct Record;

constexpr int ASF_MAX_TEXT = 50000;

/// Empties the look-ahead line and the current record number; returns its argument.
int ASF_Init(int any);
/// Reads the next record's text into text (room for ASF_MAX_TEXT + 1 bytes), through the input
/// table when one is named. 0 a record (one line or more), 1 at the end of the input, -1 a
/// record above 50,000 bytes, -2 a read error.
int ASF_Read(BioFile *file, char *text, const char *inputTable);
/// Builds rec from the text; the record number is the id unless flags begin with "I". 0, or
/// the first failed insert's result (the rest of the text is still converted).
int ASF_CnvToRec(const char *text, Record *rec, const char *flags);
/// The lines of every field of rec, the leader included, into out (NUL-terminated, not
/// counted). A record without fields gives an empty text. 0 or the field access's result.
int ASF_CnvFromRec(DataBuffer *out, Record *rec);
/// Writes the text as lines, through the output table when one is named. 0 for an empty text,
/// else 1.
int ASF_Write(BioFile *file, const char *text, const char *outputTable);
