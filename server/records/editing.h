// Editing procedures: a chain of dictionary nodes (EditNode, gen_edit.h) run on one record,
// its output appended to a DataBuffer as plain text or, in XML mode, as escaped text with
// element tags of the nodes' choosing.
//
// Chain combination: a node without LOG= always runs; an AND node runs only after a node that
// produced, and when it produces nothing the chain's output so far is dropped; an EXCLUSIVE
// node runs only while the chain has produced nothing. Chains nest (sub-procedures, groups,
// linked records) down to [Limits] MaxEdtStk levels; a deeper chain writes nothing.
//
// The engine keeps one run state for the process and is not re-entrant.
#pragma once

#include <cstdint>

#include "server/dictionary/gen_edit.h"
#include "server/records/rec.h"

struct DataBuffer;
struct IdList;
struct ApplDictFormat;

/// The field that a group runs on: set when a sub-procedure formats one occurrence of a field
/// made of subfields; the nodes of the group take this tag, indicators and occurrence.
struct EdtGroup {
    DataDictTag *tag;
    char indicator1;
    char indicator2;
    uint16_t occurrence;
};

// ---- Entry points ----

/// Plain text of the chain; 0 (also at once when an argument is missing).
int EDT_Record(DataBuffer *out, EditNode *first, Record *rec);
/// Plain text with the format's SUPPRESS= mask as the default mask (format may be none); 0.
int EDT_Format(DataBuffer *out, EditNode *first, Record *rec, ApplDictFormat *format);
/// XML text framed by <TEXT> and </TEXT> and a line feed; 0.
int EDT_XFormat(DataBuffer *out, EditNode *first, Record *rec, ApplDictFormat *format);
/// The one node alone; *id (may be null) is 0 first and may receive a record number. 1 when
/// a numbered linked record is missing, a negative code of reading a linked record, else 0.
int EDT_Field(DataBuffer *out, EditNode *node, Record *rec, uint32_t *id);

// ---- The engine (run state of an entry point required) ----

/// 1 when something was produced, else 0.
int EDT_RunList(DataBuffer *out, EditNode *first, Record *rec, const EdtGroup *group);
/// 1 produced, 0 nothing, 2 a numbered linked record missing, negative error.
int EDT_RunNode(DataBuffer *out, EditNode *node, Record *rec, uint32_t *id, const EdtGroup *group);
int EDT_PutField(DataBuffer *out, EditNode *node, Record *rec, FieldDesc *fld, FieldDesc *sub,
                 uint32_t *id);
int EDT_PutValue(DataBuffer *value, const char *data, uint32_t length, EditNode *node,
                 const DataDictTag *entry);
int EDT_PutPart(DataBuffer *value, uint32_t length, const char *data, EditNode *node);
int EDT_PutSubfields(DataBuffer *value, EditNode *node, Record *rec, FieldDesc *fld,
                     const DataDictTag *entry);
int EDT_RunLinked(DataBuffer *out, EditNode *node, Record *rec, uint32_t *id);
int EDT_RunLinkedSub(DataBuffer *out, const char *value, uint32_t length, EditNode *node,
                     const DataDictTag *entry);
int EDT_PutLinkCount(DataBuffer *out, EditNode *node, Record *rec);
/// Moves the first valid record (108 <= start date <= 109) to the front and cuts the list to
/// one id.
int EDT_PickValid(DataDictFile *file, IdList *ids);
int EDT_Translate(DataBuffer *value, EditNode *node);
/// The text of key name in section Text; 1 written, 0 empty.
int EDT_PutText(DataBuffer *out, const char *name);
/// Appends bytes, escaped in XML mode.
int EDT_Append(DataBuffer *out, const char *bytes, uint32_t length);
/// Appends a separator text (as it stands, not a text name) between parts of a value: when its
/// first character after blanks is a punctuation mark (: ; / = , .) and the text before
/// already ends with that mark, or with any of them but the full stop (the catalogue's data
/// carry their own ISBD punctuation), the separator's mark is left out and only what follows
/// it is appended.
int EDT_PutSeparator(DataBuffer *out, const char *separator);
int EDT_CallProc(DataBuffer *out, Record *rec, EditNode *node);
/// 1 when the node is to be skipped for the sublibrary condition, else 0.
int EDT_SkipBySublib(EditNode *node, Record *rec);
/// The record number in the first nine bytes of a value.
uint32_t EDT_ValueToId(const char *value, uint32_t length);
/// A bare node that writes the field source: no texts, VAR, OR, fill blank.
void EDT_InitNode(EditNode *node, const FieldSource *source);
void EDT_KeepChars(DataBuffer *value, const char *keep);
void EDT_StripSortMarks(DataBuffer *value, uint8_t mask);
int EDT_HasCode(const char *codes, char code);

// ---- System values ----

int EDT_PutRecordId(DataBuffer *out, EditNode *node, Record *rec);
int EDT_PutRecNo(DataBuffer *out, EditNode *node, Record *rec);
int EDT_PutRecAll(DataBuffer *out, EditNode *node, Record *rec);
int EDT_PutSysDate(DataBuffer *out, EditNode *node, Record *rec);
int EDT_PutSysTime(DataBuffer *out, EditNode *node, Record *rec);
int EDT_PutUser(DataBuffer *out, EditNode *node, Record *rec);
int EDT_PutAddress(DataBuffer *out, EditNode *node, Record *rec);

// ---- Output procedures (PROC=): 1 when the buffer is not empty afterwards ----

using EdtProc = int (*)(DataBuffer *out, Record *rec, EditNode *node);
EdtProc EDT_FindProc(const char *name);
int EDT_ProcUrlAlias(DataBuffer *out, Record *rec, EditNode *node);
int EDT_ProcObjAuth(DataBuffer *out, Record *rec, EditNode *node);
int EDT_ProcHomeLib(DataBuffer *out, Record *rec, EditNode *node);
