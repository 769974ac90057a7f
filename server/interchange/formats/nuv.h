// The internal exchange format: the system's own line form of records.
//
// File (each line ends with a line feed; an empty line ends a record):
//
//   IDN  000000042          optional id line: "IDN", two blanks, nine digits
//   245ii$$aTitle$$bRest    columns 1-3 tag, 4 and 5 the indicators (blank when none),
//   008  850101s1985        from column 6 the data, or subfields: marker, code, value
//   <empty line>
//
// The subfield marker is "$$" or the byte 0x1F, in any mix when read. A blank in column 5
// means no second indicator, and blanks in columns 4 and 5 no indicators at all.
//
// Record text in memory: the lines of one record, each ended by 0x1E instead of the line
// feed, NUL-terminated, at most 50,000 bytes.
#pragma once

#include <cstdint>

struct BioFile;
struct DataBuffer;
struct Record;

constexpr int NUV_MAX_TEXT = 50000;
constexpr char NUV_FIELD_END = 0x1E;

/// Reads the next record's text into text (room for NUV_MAX_TEXT + 1 bytes), through the input
/// table when one is named (decode: the marker character and three digits stand for a byte).
/// 0 a record, 1 none followed (end of input or an empty record), -1 more than 50,000 bytes.
int NUV_Read(BioFile *file, char *text, const char *inputTable, int decode);
/// Builds rec from the text; with flags beginning with "I" the id line is read past.
/// 0, or the first failed insert's result (the rest of the text is still converted).
int NUV_CnvToRec(const char *text, Record *rec, const char *flags);
/// The text of rec into out (NUL-terminated, the terminator not counted), the fields that the
/// current file's data dictionary defines. Flags: "I" anywhere writes the id line, "S"
/// anywhere the marker "$$"; with "I" and no "S" the marker is 0x1F; with neither the marker is
/// "$$" and subfields of code "L" are left out. 0 or negative.
int NUV_CnvFromRec(DataBuffer *out, Record *rec, const char *flags);
/// The text of every field of rec with the marker "$$"; the id line when the id is not 0.
int NUV_MakeFromRec(DataBuffer *out, Record *rec);
/// Writes the text as lines and an empty line after them, through the output table when one
/// is named. 0 for an empty text, else 1.
int NUV_Write(BioFile *file, const char *text, const char *outputTable);

/// Lets the conversion engine write its [Convert] ConvTest file in this format.
void NUV_InstallHooks();
