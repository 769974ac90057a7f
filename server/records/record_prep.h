// Record preparation before storing: the file's completion procedure "COMPL", the links and
// the numbering. Link preparation turns reference texts (a title, a code, a query) into link
// values (the linked record's number, "%09ld"), checks that existing link values point to
// records, creates linked records where the link allows it, and keeps the sequence numbers of
// links. Problems are collected as check messages 150, 151 and 152 (record_checks.h).
//
// Reference text: the reference source's subfield when it names one, else the field; a text
// longer than five characters that begins with "?" is a query, one that ends with "*" is
// truncated. "?VID=" references create records with field 026 only while created records
// are collected (LNK_NPrepRecord).
#pragma once

#include <cstdint>

#include "server/records/rec.h"

struct DataBuffer;

constexpr int LNK_MAX_DEPTH = 8; // nesting of records created while preparing created records

/// One record created from a "?VID=" reference, in creation order.
struct CreatedRecordEntry {
    CreatedRecordEntry *next;
    char reference[21]; // the text after "?VID=", at most 20 characters
    char file[6];       // pool letter, "-", first three letters of the target file's name
    int32_t id;
};

/// Prepares rec of file before storing. Mode 'N' new, 'U' update; 'n' and 'u' the same but the
/// numbering only previews. 0 or a negative result.
int REC_Prepare(DataDictPool *pool, DataDictFile *file, Record *rec, char mode);
/// The four passes over the links of file. Modes: 'L' load (as 'I' without checking existing
/// link values), 'I' (a reference that finds nothing creates a record; the first matching
/// candidate wins), 'C' check only (creates nothing, assigns no sequence numbers), other
/// letters plain resolution. 0 or the first negative result.
int LNK_PrepRecord(DataDictPool *pool, DataDictFile *file, Record *rec, DataBuffer *messages,
                   char mode);
/// As LNK_PrepRecord, and hands back the records created from "?VID=" references (the caller
/// frees the list with LNK_FreeCreated). On a negative result both outputs are 0 and null.
int LNK_NPrepRecord(DataDictPool *pool, DataDictFile *file, Record *rec, DataBuffer *messages,
                    char mode, int32_t *count, CreatedRecordEntry **created);
void LNK_FreeCreated(CreatedRecordEntry *list);
/// Resolves one reference (refFld/refSub) whose link value belongs at valFld/valSub (the
/// occurrence of the reference). 0 or a negative result.
int LNK_PrepField(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
                  DataBuffer *messages, char mode, FieldDesc *refFld, FieldDesc *refSub,
                  FieldDesc *valFld, FieldDesc *valSub);
/// Stores the next sequence number of the record linked by valFld/valSub into the sequence
/// source at field occurrence `occurrence`; update set replaces, else inserts. 0 or negative.
int LNK_GetSequence(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
                    FieldDesc *valFld, FieldDesc *valSub, int occurrence, int update);
