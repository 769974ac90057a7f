// Display, list and table formats: the list lines of a record display (edited, full and tag by
// tag), of a brief list of a result set and of a selection box, made from the formats of the
// application dictionary. Display lines carry a link supplement that tells the client where
// the line leads.
//
// Link supplements (record numbers "%09ld", pool letter = first letter of the pool's name,
// file name = first three letters of the application file's name):
//   EXTERNAL_LINK  "EXTERNAL_LINK" in 43, the info text after its comma in at least 3, the
//                  value; below 268 bytes
//   OPAC_LINK      "OPAC_LINK " and a field value (",ref") or a display format's text (":name")
//   ACC_LINK       "ACC_LINK", browse entry (9 digits), "Y" more than one record, else "N"
//   NUV_LINK       an ACC_LINK of its index code, then "LKR_LINK" and the record form
//   SET_LINK       "SET_LINK", own record number, index code in 5, "00" (24 bytes); for a
//                  linked record the record form of "LKR_LINK"
//   MIRROR         the value, at most 199 bytes
//   IDX_LINK       "IDX_LINK" and the index code
//   SUB_LIB_ITEM   the info text, SUBLIB= in 5, pool letter, "-", file name, own number
//   OPAC_EMPH      "OPAC_EMPH"
//   other          record form: the info text, then pool letter, "-", file name, number
//
// Every writer ends the output with a NUL byte when it has room (not counted) and turns every
// NUL byte within it into a blank. The output limit is the buffer's size when the writer
// starts, or 50000 when it has no storage; lines are not added beyond it.
#pragma once

#include <cstdint>

#include "server/records/rec.h"

struct DataBuffer;
struct ApplDictFormat;
struct EditNode;
struct ResultSet;

constexpr int FRM_E_POOL = -453;
constexpr int FRM_E_FILE = -454;
constexpr int FRM_E_FORMAT = -455;
constexpr uint32_t FRM_DEFAULT_LIMIT = 50000;
constexpr int FRM_SUPPL_SIZE = 500;

/// The display of one record of the current file in its display format; out emptied and
/// count 0 first. 0 (also for a record not found: no lines), -453, -454, -455 or a negative
/// code of reading.
int FRM_Record(uint32_t id, const char *formatName, DataBuffer *out, int *count);
int FRM_RecTag(DataBuffer *out, ApplDictFormat *format, Record *rec, int *count);
int FRM_RecFull(DataBuffer *out, ApplDictFormat *format, Record *rec, int *count);
int FRM_RecEdit(DataBuffer *out, ApplDictFormat *format, Record *rec, int *count);
/// One brief-list line, or the header line when rec is none; *flag 1 when written.
int FRM_RecList(DataBuffer *out, ApplDictFormat *format, Record *rec, int *flag, char mode);
/// The lines of a result set (none: the header alone) from start (1-based); *lines in: most
/// lines wanted, out: lines written (header not counted). 0, -453, -454, -455. A number that
/// names no stored record gives no line, or with everyRow an empty one (the line of a record
/// without fields), so that the lines stay in step with the set's numbers.
int FRM_List(ResultSet *set, const char *formatName, int32_t start, DataBuffer *out, int *lines,
             char mode, bool everyRow = false);
/// The selection box of a table format: header plus at most 100 entries; more "Y" when
/// entries were left, else "N" (2 bytes). Always 0.
int FRM_Box(const char *formatName, DataBuffer *out, int32_t start, int *count, char *more);
/// 1 when a cover address is in value, else 0 (store: written into the record at the node).
int FRM_VirtualCover(DataBuffer *value, EditNode *node, Record *rec, int store);

// ---- Parts of the writers ----

/// The output limit of out (its size, or 50000 without storage), kept for the writers.
uint32_t FRM_SetOutputLimit(const DataBuffer *out);
/// NUL after the output when it has room; NUL bytes within it become blanks.
void FRM_Finish(DataBuffer *out);
/// The link supplement of a line made by node (supplement emptied first).
void FRM_LinkSupplement(DataBuffer *supplement, EditNode *node, Record *rec,
                        const DataBuffer *value, long number, uint16_t occurrence);
/// The record form of text t for record number n (empty when none can be made).
void FRM_RecordLink(DataBuffer *supplement, const char *t, EditNode *node, long number);
void FRM_NuvLink(DataBuffer *supplement, EditNode *node, Record *rec, const DataBuffer *value,
                 long number, uint16_t occurrence);
/// 2 to 49 occurrence numbers of node in the order of their values (SORT= "D" descending)
/// into occurrences (room for 49); 0 when the node is to be handled unsorted.
int FRM_SortOccurrences(EditNode *node, Record *rec, uint16_t first, uint16_t last,
                        uint16_t *occurrences);
int FRM_FullLinkedLines(DataBuffer *out, ApplDictFormat *format, EditNode *node, Record *rec,
                        const char *label, int *count);
void FRM_EditSupplement(DataBuffer *supplement, DataBuffer *value, EditNode *procedure,
                        Record *rec);
/// Every newline of the text becomes "##".
void FRM_MarkNewlines(DataBuffer *text);
int FRM_ListLine(DataBuffer *out, ApplDictFormat *format, Record *rec, int *flag, char mode);
/// The occurrence range of a node: n..n, or 1..highest (with tag) / 0..0 (without) for n 0.
void FRM_Range(const EditNode *node, uint16_t *first, uint16_t *last);
/// The application file of the current pool whose data-dictionary file is dd (the current
/// file entry first when preferCurrent), or none.
struct ApplDictFile *FRM_AppFile(DataDictFile *dd, bool preferCurrent);
