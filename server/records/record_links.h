// Record links: the link lists (for each linked record, the ids of the records pointing to it,
// ordered by a volume key, a sequence number or a sublibrary) and back links (the linking
// record's id written into a field of the linked record), kept in step with stored records.
#pragma once

#include <cstdint>

#include "server/records/rec.h"

/// For every link and link tag of the file: adds ('I') or removes ('D') the record's entries.
/// 0 or the first negative result.
int LNK_Record(DataDictPool *pool, DataDictFile *file, Record *rec, char mode);
/// The same for one link definition.
int LNK_Link(DataDictPool *pool, DataDictLink *link, Record *rec, char mode);
/// Whether the link file keeps the link tag's entries: switched-off tags and those kept by id
/// outside the link file (no list, no back link) are passed over.
bool LNK_KeptTag(const DataDictLink *link, const DataDictLinkTag *lt);
/// The first value of a reference into f/s, from field occurrence `from` on (when above 0);
/// false when there is none.
bool LNK_FirstValue(Record *rec, const FieldSource *src, uint16_t from, FieldDesc *f, FieldDesc *s);
/// One link value (fld/sub) with its auxiliary value (aux/auxSub; length 0 when none).
int LNK_Field(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
              FieldDesc *fld, FieldDesc *sub, FieldDesc *aux, FieldDesc *auxSub, char mode);
/// The 16-byte volume key of a value; 0.
int VOL_Convert(uint8_t *out, const char *value, int length);
/// The same for a search text: each "*" or "?" gives a segment of four fill bytes; 0.
int VOL_Retrieve(uint8_t *out, const char *text, int length, uint8_t fill);
