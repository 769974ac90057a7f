// Record checks: the check-message buffer in which every check collects its findings, the
// structural field checks against the data dictionary, the per-field and per-record check
// procedures, the refusal to delete a record that others point to, and the conversion of the
// collected messages into the fields of a reply.
//
// Check-message buffer: a DataBuffer of consecutive entries (numbers big-endian 16-bit):
//
//   offset  width   content
//   0       2       entry length, these two bytes included
//   2       3       tag of the field concerned ("000" for the record as a whole)
//   5       2       position: field occurrence (0 = none)
//   7       2       message number
//   9       2 + n   parameter 1: n = text length + 1, then the text and a zero byte
//   ...             parameters 2 to 5 alike; an absent parameter is an empty text (n = 1)
//
// Field list (read by CHK_RecField and CHK_ErrOut): lines of a 4-digit decimal length of the
// rest of the line followed by the 3-character tag; lines of one tag follow each other, so a
// field's occurrence is its rank among the consecutive lines of its tag.
//
// Reply fields of CHK_ErrOut: message numbers "nn" count then "%04d" each (at most 40);
// parameters five per message, each "%02d" (text length + 1, "00" when empty) then "L" and
// the text when not empty; line numbers "%04d" each (0 when no line holds the field).
#pragma once

#include <cstdint>

#include "server/records/rec.h"

struct DataBuffer;
struct ApplDictFile;

// Message numbers of the checks.
constexpr int CHK_LINKED = 140;       // other records still point to the record
constexpr int CHK_NO_TAG = 141;       // tag not defined for the file
constexpr int CHK_NO_SUBFIELD = 142;  // subfield code not defined (or subfield data where none)
constexpr int CHK_TAG_OCC = 143;      // too many occurrences of the field
constexpr int CHK_SUB_OCC = 144;      // too many occurrences of a subfield
constexpr int CHK_INDIC1 = 145;       // first indicator not allowed
constexpr int CHK_INDIC2 = 146;       // second indicator not allowed
constexpr int CHK_NO_SUBFIELDS = 147; // a field of subfields holds plain data
constexpr int CHK_LINK_MISSING = 150; // no record found / the linked record does not exist
constexpr int CHK_LINK_SEVERAL = 151; // several records found, or the record itself
constexpr int CHK_LINK_INVALID = 152; // the reference text is not valid for the index
constexpr int CHK_SEQUENCE_TAKEN = 153; // a loaded record's sequence is held under its parent

constexpr int CHK_E_LINKED = -905; // deletion refused without a message buffer
constexpr int CHK_E_BUFFER = -401; // the message buffer cannot grow
constexpr int CHK_MAX_OUT = 40;    // messages converted by CHK_ErrOut at most

/// One entry of the check-message buffer, as read back by CHK_Next.
struct CheckError {
    char tag[4];
    uint16_t position;
    uint16_t number;
    const char *params[5]; // point into the buffer, zero-terminated
};

/// Appends one entry (params may be null, and so may each of its five texts). 0, or -401 when
/// the buffer cannot grow.
int CHK_Error(DataBuffer *messages, const char *tag, int position, int number,
              const char *const params[5]);
/// Reads the entry at *offset into err and moves *offset behind it; 0, or 1 at the end (or at
/// a damaged entry).
int CHK_Next(const DataBuffer *messages, uint32_t *offset, CheckError *err);
/// Checks every field of the record with CHK_Field; 0 or the first negative result.
int CHK_Record(DataBuffer *messages, DataDictFile *file, Record *rec, char mode);
/// Checks one field (fld from a lookup in rec). Mode 'L' skips the occurrence and indicator
/// checks, ' ' the indicator checks. 0 or a negative result.
int CHK_Field(DataBuffer *messages, DataDictFile *file, Record *rec, FieldDesc *fld, char mode);
/// Checks the field on line `line` (from 1) of the field list and runs its procedure "CHECK"
/// followed by the tag. 0 (also without such a field or procedure) or the procedure's result.
int CHK_RecField(const char *fieldList, DataBuffer *messages, ApplDictFile *file, Record *rec,
                 int line, char mode);
/// Runs the procedure "CHKCI"; the number of messages it produced (0 without the procedure),
/// or a negative result. The first message's number and tag go to the optional outputs.
int CHK_Script(ApplDictFile *file, Record *rec, int *number, char *tag);
/// 0 when the record may be deleted; a refusal is message 140 in messages, or -905 without.
int CHK_Delete(DataBuffer *messages, Record *rec);
/// Converts the messages into the three reply fields (each appended to); the number converted.
int CHK_ErrOut(const char *fieldList, const DataBuffer *messages, DataBuffer *numbers,
               DataBuffer *params, DataBuffer *lines);
