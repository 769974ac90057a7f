// XML and print record bodies: a record shown as an XML document (optionally transformed by a
// style sheet) or printed as plain text lines, from the display formats and their three
// layouts (edited, full, tag by tag), and the bodies of virtual records.
//
// XML document:
//   <?xml ...?>
//   <RECORD>
//     [<HEADER> ... </HEADER>]      HEAD=Y: one COLUMN per column of the format
//     <BODY>
//       <XTAG><NAME>label</NAME><SUB>code</SUB><CONTENT>value</CONTENT></XTAG> ...
//     </BODY>
//   </RECORD>
// In the full layout a node's XTAG= names the element instead of XTAG (and SUB is absent);
// empty texts write no element. Print lines end with a newline each.
#pragma once

#include <cstdint>

#include "server/records/rec.h"

struct DataBuffer;
struct ApplDictFormat;
struct ApplDictColumn;

constexpr int XFRM_E_NOTFOUND = -457;

/// The document of XFRM_Record transformed by the format's style sheet ("TREEINFO" when it has
/// none) and appended to out. A failed transformation counts as success (its error text is
/// the output).
int XFRM_RecOut(uint32_t id, Record *rec, const char *formatName, DataBuffer *out);
/// The XML document of the record (rec, or read by id when none) in out, emptied first.
/// 0, -453, -454, -455, -457 or a negative code of reading.
int XFRM_Record(uint32_t id, Record *rec, const char *formatName, DataBuffer *out);
int XFRM_RecBody(DataBuffer *out, ApplDictFormat *format, Record *rec);
int XFRM_RecEdit(DataBuffer *out, ApplDictFormat *format, ApplDictColumn *column, Record *rec);
int XFRM_RecFull(DataBuffer *out, ApplDictFormat *format, Record *rec);
int XFRM_RecTag(DataBuffer *out, ApplDictFormat *format, Record *rec);
int XFRM_VirtRecBody(DataBuffer *out, Record *rec);

int PFRM_RecBody(DataBuffer *out, ApplDictFormat *format, Record *rec);
int PFRM_RecEdit(DataBuffer *out, ApplDictFormat *format, ApplDictColumn *column, Record *rec);
int PFRM_RecFull(DataBuffer *out, ApplDictFormat *format, Record *rec);
int PFRM_RecTag(DataBuffer *out, ApplDictFormat *format, Record *rec);
int PFRM_VirtRecBody(DataBuffer *out, Record *rec);

/// label, a blank, the value's non-empty lines, then one newline.
int PFRM_PutLine(DataBuffer *out, const char *label, const char *value, uint32_t length);
/// The text line by line, each followed by a newline; an empty text gives one newline.
int PFRM_PutText(DataBuffer *out, const char *text, uint32_t length);
