// Records: the stored record with its field and subfield elements, the in-memory operations on
// it, reading records from storage, ids, permissions and the two value forms.
//
// Stored record (all numbers big-endian):
//
//   offset  size  content
//   0       4     record id, unsigned; 0 = not yet numbered
//   4       4     record length in bytes, these 12 head bytes included (empty record: 12)
//   8       1     record type (0 as created; carried through copies and conversions)
//   9       1     form: 0 internal, 1 external
//   10      1     "N" (0x4E): subfields are not kept in code order; other: they are
//   11      1     0
//   12      ...   field elements, one after the other, no gaps, no terminator
//
// Field element (occupies 8 + element length bytes):
//
//   0   3      tag (a shorter tag padded with zero bytes)
//   3   2      element length: indicator bytes + data bytes (signed 16-bit, at most 32,767)
//   5   1      attribute 1 (value kind)
//   6   1      attribute 2 (carried unchanged)
//   7   1      indicator count 0, 1 or 2 (only the two low bits are read, never above 2)
//   8   count  indicator characters
//   8+count    field data: plain bytes, or, when it begins with 0x1F, subfield elements
//
// Subfield element (occupies 6 + data length bytes):
//
//   0   1      0x1F
//   1   1      subfield code
//   2   2      data length (signed 16-bit, at most 32,767)
//   4   1      attribute 1
//   5   1      attribute 2
//   6   ...    data
//
// Fields stand in ascending order of their tag bytes, fields of one tag in insertion order;
// subfields of a field in ascending code order unless the head carries "N". Occurrences are
// 1-based; in a request 0 means the first and 999 the last field of a tag.
//
// Results: 0 done or found, 1 not found or end of an iteration, negative errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/dictionary/gen_dd.h"

struct DataBuffer;
struct ApplDictPool;
struct ApplDictFile;

constexpr int REC_E_MEMORY = -401;   // memory short, or a copy target too small
constexpr int REC_E_ARGUMENT = -402; // a required record, descriptor or buffer missing
constexpr int REC_E_FULL = -403;     // the change does not fit the record's capacity
constexpr int REC_E_TOOLONG = -404;  // a converted value does not fit its buffer
constexpr int REC_E_KIND = -405;     // a tag of unknown data kind
constexpr int REC_E_PERM = -129;     // the user lacks the right

constexpr uint32_t REC_HEAD_SIZE = 12;
constexpr uint8_t REC_SUBFIELD_MARK = 0x1F;
constexpr uint8_t REC_UNORDERED = 'N';
constexpr uint8_t REC_NOT_STORED = 0xFF; // attribute 1 of an external value not to be stored
constexpr uint16_t REC_LAST = 999;       // occurrence of the last field of a tag
constexpr uint8_t REC_INTERNAL = 0;
constexpr uint8_t REC_EXTERNAL = 1;
constexpr int32_t REC_MAX_ID = 16777215;

// Permission operations of REC_CheckPerm.
constexpr int REC_DISPLAY = 1;
constexpr int REC_INSERT = 2;
constexpr int REC_UPDATE = 3;
constexpr int REC_DELETE = 4;

/// A record in memory; it owns its buffer. The cursors are byte offsets into the buffer (0 =
/// not set), so they survive REC_Expand.
struct Record {
    uint32_t id;
    uint32_t length;   // bytes in use, head included
    uint32_t capacity; // size of the buffer
    uint8_t type;
    uint8_t marker; // REC_UNORDERED or other
    uint8_t form;   // REC_INTERNAL or REC_EXTERNAL
    uint8_t *buffer;
    uint32_t field_cursor;
    uint32_t subfield_cursor;
};

/// Describes one field or one subfield; owns nothing. After a lookup, data points into the
/// record's buffer and stays valid until the record is changed; as the source of a write it
/// points to the caller's bytes.
struct FieldDesc {
    char tag[4];        // the tag; for a subfield its one-character code
    char indicators[3]; // empty for subfields and for fields without indicators
    uint8_t attr1;
    uint8_t attr2;
    uint8_t attr3;   // cleared and copied only
    uint16_t length; // data bytes only
    uint16_t occurrence;
    uint8_t *data;
};

// ---- Records ----

int REC_Init(Record *rec, uint32_t size, int form);
int REC_Expand(Record *rec, uint32_t size);
int REC_Free(Record *rec);
/// Checks the invariants of the record model drawn above (rec_check.cpp): length from 12 up to
/// the capacity; field elements filling exactly the bytes after the head, each with its 8 bytes,
/// an element length of at least its indicator count (0 to 2), tags in ascending order; a field
/// whose data begins with 0x1F made of subfield elements that fill it exactly, their codes in
/// ascending order unless the head carries "N". 0 sound, else REC_E_ARGUMENT with the first
/// fault in why (size bytes). O(record).
int REC_Check(const Record *rec, char *why, size_t size);
/// REC_Check where the record is read from or written to storage: with KV_CHECKS a fault
/// aborts naming the record, otherwise it is logged. `where` names the operation.
void REC_Checked(const Record *rec, const char *where);

/// A record that frees its buffer when it goes out of scope; the one owner of a record's
/// buffer for the layers that read or build records.
struct OwnedRecord {
    Record rec{};
    OwnedRecord() = default;
    OwnedRecord(const OwnedRecord &) = delete;
    OwnedRecord &operator=(const OwnedRecord &) = delete;
    ~OwnedRecord() { release(); }
    /// Frees the buffer now (a record without one stays as it is).
    void release() {
        if (rec.buffer != nullptr) REC_Free(&rec);
    }
};
int REC_Copy(Record *target, const Record *source);
void REC_GetHead(Record *rec);
void REC_PutHead(Record *rec);
/// Replaces old_size bytes at offset pos by room for new_size bytes (left for the caller).
int REC_Modify(Record *rec, uint32_t pos, uint32_t old_size, uint32_t new_size);

// ---- Fields (sub is used when given and its code is not zero) ----

int REC_GetField(Record *rec, FieldDesc *fld, FieldDesc *sub);
int REC_GetFirstField(Record *rec, FieldDesc *fld);
int REC_GetNextField(Record *rec, FieldDesc *fld);
int REC_InsertField(Record *rec, FieldDesc *fld, FieldDesc *sub);
int REC_AddField(Record *rec, FieldDesc *fld, FieldDesc *sub);
int REC_AppendField(Record *rec, FieldDesc *fld, FieldDesc *sub);
int REC_UpdateField(Record *rec, FieldDesc *fld, FieldDesc *sub);
int REC_DeleteField(Record *rec, FieldDesc *fld, FieldDesc *sub);
int REC_Include(Record *target, Record *source);
int REC_Reduce(DataDictFile *file, Record *target, Record *source);
void REC_PrintRecord(Record *rec);
void REC_PrintField(const FieldDesc *fld, const FieldDesc *sub);

// ---- Subfields (fld must come from a lookup in the same record) ----

FieldDesc *FLD_Init(FieldDesc *desc);
FieldDesc *FLD_Copy(FieldDesc *target, const FieldDesc *source);
int FLD_GetSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub);
int FLD_GetFirstSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub);
int FLD_GetNextSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub);
int FLD_InsertSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub);
/// Valid only for the record's last field (-402 otherwise).
int FLD_AppendSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub);
int FLD_UpdateSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub);
int FLD_DeleteSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub);
int FLD_InsertSubfieldBefore(Record *rec, FieldDesc *fld, FieldDesc *sub, FieldDesc *ref);
int FLD_InsertSubfieldAfter(Record *rec, FieldDesc *fld, FieldDesc *sub, FieldDesc *ref);
/// Trims blanks of a text value: "L" leading (data pointer moved), "R" trailing (length).
void FLD_Strip(FieldDesc *desc, const char *letters);
/// Negative, 0 or positive; with sw "Y" the indicators are compared first.
int FLD_Compare(const FieldDesc *a, const FieldDesc *b, const char *sw);

// ---- Reading, ids and permissions ----

int REC_Read(DataDictPool *pool, DataDictFile *file, uint32_t id, Record *rec, uint32_t size,
             int form);
int REC_CheckPerm(const DataDictPool *pool, const DataDictFile *file, int operation);
int REC_GetNewId(DataDictPool *pool, DataDictFile *file, Record *rec);
int REC_GetNextId(DataDictPool *pool, DataDictFile *file, Record *rec);
int REC_ReleaseId(DataDictPool *pool, DataDictFile *file, uint32_t id);

// ---- Value forms ----

int REC_IntToExt(DataDictFile *file, Record *target, Record *source);
/// As REC_IntToExt, but a text subfield comes as stored, without the blanks that pad it to its
/// fixed length: a subfield's length is the room of its value. A plain field keeps its fixed
/// form (the leader and the control fields are fixed positions, blanks among them).
int REC_IntToExtUnpadded(DataDictFile *file, Record *target, Record *source);
int REC_ExtToInt(DataDictFile *file, Record *source, Record *target);
int FLD_ExtToInt(const DataDictTag *tag, const DataBuffer *ext, DataBuffer *internal,
                 const DataDictTransl *transl);
int FLD_IntToExt(const DataDictTag *tag, DataBuffer *ext, const DataBuffer *internal,
                 const DataDictTransl *transl);
/// Next occurrence of the reference; start with both descriptors cleared. 0, or 1 at the end.
int REC_GetSource(Record *rec, FieldDesc *fld, FieldDesc *sub, const FieldSource *source);
/// REC_GetSource for a pass over a record that does not change while the pass reads it: the
/// same values in the same order, each field found from the one before it.
int REC_NextSource(Record *rec, FieldDesc *fld, FieldDesc *sub, const FieldSource *source);

// ---- Record scripts ----

int REC_Script(ApplDictPool *pool, ApplDictFile *file, Record *rec, const char *extra,
               DataBuffer *messages, const char *name);
int REC_Complete(DataDictPool *pool, DataDictFile *file, Record *rec);

// ---- Shared by the record layer ----

/// The record buffer size of reads and stores ([Limits] MaxRecLen, its default when unset).
uint32_t REC_MaxRecLen();
/// The size of one converted value ([Limits] MaxFldLen).
uint32_t REC_MaxFldLen();
