// MARC 21 records in the ISO 2709 structure: one record after the other, no separators.
//
//   leader     0-23   0-4 record length (five digits, the whole record); 10 indicator count;
//                     12-16 base address of data (leader + directory + its terminator);
//                     the other positions as the record's LDR field gives them
//   directory  12 bytes a field from position 24: tag (3), field length (4 digits, its
//                     terminator included), start (5 digits, from the base address)
//              0x1E   directory terminator
//   fields     data field: indicators, then subfields (delimiter, code, value) or plain data;
//              control field (tag "00x"): data only; each ends with 0x1E
//              0x1D   record terminator
//
// The subfield delimiter is the byte that [MARC21] Subfield gives (absent or 0: 0x1F), read
// on every call. In a record the leader is the field LDR; a field IDN carries the record id.
#pragma once

struct BioFile;
struct DataBuffer;
struct Record;

constexpr int MARC_MAX_RECORD = 99999;
constexpr int MARC_END = 1;      // MARC_Read: no record followed
constexpr int MARC_DAMAGED = -1; // MARC_Read: a record that fails the checks
constexpr int MARC_E_READ = -2;  // MARC_Read: the file cannot be read
constexpr int MARC_E_SIZE = -401; // MARC_CnvFromRec: the record does not fit 99,999 bytes

/// Reads one record's bytes into text (room for MARC_MAX_RECORD + 1 bytes, NUL-terminated),
/// passing over line ends between records. 0 a record, 1 at the end of the input, -1 a
/// damaged record (lengths, base address or directory that do not fit), -2 a read error.
int MARC_Read(BioFile *file, char *text);
/// Builds rec from the record bytes of text (NUL-terminated, as MARC_Read gives them). With
/// noConversion only the tags and subfield codes that the current file's data dictionary
/// defines are taken. Values go through the input table when one is named. 0, -1 for bytes
/// that are no sound record (nothing is read from them), or the first failed insert's result.
int MARC_CnvToRec(const char *text, Record *rec, const char *inputTable, int noConversion);
/// The ISO 2709 bytes of rec into out (NUL-terminated, not counted); values through the output
/// table when one is named. A record without fields gives an empty text. 0, -401 above 99,999
/// bytes, or a negative result of the field access.
int MARC_CnvFromRec(DataBuffer *out, Record *rec, const char *outputTable);
/// Writes the bytes: 0 for an empty text, else 1.
int MARC_Write(BioFile *file, const DataBuffer *text);
