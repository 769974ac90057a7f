// Steps the line formats share (MAB2 text, MAB-I, sequential, CSV): physical lines read with a
// bound, the empty record a converter starts from, record text assembled in a DataBuffer, and
// values through the character tables.
#pragma once

#include <cstdint>
#include <string>

struct BioFile;
struct DataBuffer;
struct Record;
struct FieldDesc;

namespace fmttext {

constexpr size_t kMaxText = 50000; // the record text of the line formats
constexpr char kFieldEnd = 0x1E;

/// Reads one physical line into line, its line feed kept when it had one; at most max bytes
/// are kept and the rest of the line up to its line feed is passed over (longer is set).
/// 0 a line, 1 at the end of the input (nothing read), -2 a read error.
int readLine(BioFile *file, std::string &line, size_t max, bool *longer = nullptr);

/// The length prefix of a record in ISO 2709 or MAB-I: five bytes at a time, each run stopping
/// after a line feed, until they give a length above 4, so that line ends and other bytes
/// between records are passed over; the five bytes stay at the start of t. 0 with *length and
/// whether all five are digits, 1 at the end of the input, -1 the input ends inside a prefix,
/// -2 a read error (t then holds an empty text).
int readLengthPrefix(BioFile *file, uint8_t *t, long *length, bool *allDigits);
/// The rest of a record of that length behind its five prefix bytes; the control bytes up to
/// 0x1C at its end are cut and a NUL written behind it. 0 with *end (the length kept), -1 the
/// record is cut short, -2 a read error (t then holds an empty text).
int readRecordRest(BioFile *file, uint8_t *t, long length, long *end);

/// Empties rec into an external record (allocating it when it has no buffer); with unsorted
/// the record is marked unsorted unless the current file sorts subfields (SUBSORT=Y).
void emptyRecord(Record *rec, bool unsorted);

/// Appends bytes; 0 or -401.
int append(DataBuffer *out, const void *bytes, size_t n);
int append(DataBuffer *out, const std::string &s);
/// A NUL after the text, not counted in its length.
int terminate(DataBuffer *out);

/// Translates text through the input table (TRL_Text, no escape decoding) into the caller's
/// text of room 50,000 + 1; the length.
size_t translateIn(const std::string &from, char *text, const char *table);
/// Text through the output table (TRU_Text, 50,000-byte area); text unchanged without one.
std::string translateOut(const char *text, size_t length, const char *table);

/// Writes each 0x1E-ended piece of text as a line; an empty line after them with blankLine.
/// 0 for an empty text, else 1.
int writeLines(BioFile *file, const char *text, const char *outputTable, bool blankLine);

/// Whether the field's data are subfield elements.
bool hasSubfields(const FieldDesc &f);
/// The record's next occurrence number of tag (the count of its fields + 1).
uint16_t nextOccurrence(Record *rec, const char *tag);

} // namespace fmttext
