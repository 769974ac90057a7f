// MAB records: the MAB2 text format, the MAB-I format and the completion of MAB records on
// import and export.
//
// MAB2 text (one line a field, each ending with a line feed; a carriage return before the line
// feed is accepted on input):
//
//   ### 02345nM2.01200024      h   leader line: "###", indicator (blank), the 24-byte leader;
//                                  written with the record's sequence number in the export in
//                                  positions 1-5 and every "-" of the leader as a blank
//   100 Müller, Anna               columns 1-3 tag, 4 the one indicator (blank when none),
//   331 \x1FaTitle\x1FbRest        from 5 the data, or subfields: 0x1F, code, value
//   und Nachsatz                   a line whose first three characters are not all digits or
//                                  "#" (or a line of at most three characters) continues the
//                                  line before it, joined with one blank
//   <empty line>                   ends the record
//
// Lines before the first leader line are passed over. Record text in memory: the lines, each
// ended by 0x1E, NUL-terminated, at most 50,000 bytes.
//
// MAB-I (one record after the other, no directory):
//
//   bytes 0-23   leader: 0-4 record length (five digits, every byte up to the record
//                terminator included), 23 the record kind letter; the rest as the LDR field
//   from 24      fields: tag (3), indicator (1, blank when none), data or subfields (0x1F,
//                code, value), 0x1E
//   0x1D         record terminator; a line feed follows each record in the file
//
// In a record the leader is the field LDR; MAB-I and MAB2 text never check the data
// dictionary and write every subfield ("L" too). The converters from text return the record
// kind letter of leader position 23 (h head, u subordinate, y superior record).
#pragma once

#include <cstdint>

struct BioFile;
struct DataBuffer;
struct Record;

constexpr int MAB2_MAX_TEXT = 50000;
constexpr int MABI_MAX_RECORD = 99999;
constexpr int MABI_END = 1;       // MABI_Read: no record followed
constexpr int MABI_DAMAGED = -1;  // MABI_Read: a length that is no record or not all there
constexpr int MABI_E_READ = -2;   // MABI_Read: the file cannot be read
constexpr int MABI_E_SIZE = -401; // MABI_CnvFromRec: the record does not fit 99,999 bytes

// ---- MAB2 text ----

/// Reads the next record's text into text (room for MAB2_MAX_TEXT + 1 bytes), through the
/// input table when one is named. 0 a record, 1 none followed, -1 a record above 50,000 bytes
/// (the next read starts at the next leader line), -2 a read error.
int MAB2_Read(BioFile *file, char *text, const char *inputTable);
/// Builds rec from the text: the record kind letter when the text has a leader line, else 0;
/// the first failed insert's result (negative) when the record could not be built whole.
int MAB2_CnvToRec(const char *text, Record *rec);
/// The text of every field of rec into out (NUL-terminated, not counted); the leader line
/// carries sequence in positions 1-5. A record without fields gives an empty text. 0 or the
/// field access's negative result.
int MAB2_CnvFromRec(DataBuffer *out, Record *rec, long sequence);
/// Writes the text as lines and an empty line after them, through the output table when one
/// is named. 0 for an empty text, else 1.
int MAB2_Write(BioFile *file, const char *text, const char *outputTable);

// ---- MAB-I ----

/// Reads one record's bytes into text (room for MABI_MAX_RECORD + 1 bytes, NUL-terminated),
/// passing over line ends between records. 0 a record, 1 at the end of the input, -1 a length
/// that is no record (fewer than 25 bytes, not digits) or a record cut off by the end, -2 a
/// read error.
int MABI_Read(BioFile *file, char *text);
/// Builds rec from the record bytes, values through the input table when one is named. The
/// record kind letter, -1 for bytes shorter than a leader, or the first failed insert's result.
int MABI_CnvToRec(const char *text, Record *rec, const char *inputTable);
/// The MAB-I bytes of rec into out (NUL-terminated, not counted), values through the output
/// table when one is named. A record without fields gives an empty text. 0, -401 above 99,999
/// bytes, or the field access's negative result.
int MABI_CnvFromRec(DataBuffer *out, Record *rec, const char *outputTable);
/// Writes the bytes and a line feed: 0 for an empty text, else 1.
int MABI_Write(BioFile *file, const DataBuffer *text);

// ---- Completion of MAB records ----

/// Inserts field tag with the id as nine digits (after any fields of that tag).
int MAB_InsertIdn(Record *rec, long id, const char *tag);
/// Inserts field tag with today's date as YYYYMMDD (after any fields of that tag).
int MAB_InsertDate(Record *rec, const char *tag);
/// Every blank of the LDR field becomes "-"; 0.
int MAB_UpdateLdr(Record *rec);
/// Inserts field FMT with the value, or without one "M" and the leader's last letter
/// upper-cased (0 and nothing inserted when the record has no leader).
int MAB_InsertFmt(Record *rec, const char *value);
/// Links the subordinate record u to its head record h: field GT0 in target with subfields L
/// (h's id), a (h's 331), b (u's 089), c (y's 089 ". " y's 331), s (y's 090 "," u's 090), each
/// where it has data; then u gets every field of the inherited tags that it lacks from y. 0
/// or the first failed insert's result.
int MAB_InsertHY(Record *target, Record *u, Record *h, Record *y);
