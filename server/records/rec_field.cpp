// The record and its field and subfield elements in memory: set-up, head, lookups,
// iteration, and inserting, replacing and deleting elements in place (layout in rec.h).
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/records/rec.h"
#include "server/records/source_walk.h"

namespace {

constexpr uint32_t FIELD_HEAD = 8;
constexpr uint32_t SUB_HEAD = 6;
// The largest length the signed 16-bit field of an element can hold; indicators and subfield heads
// count towards it.
constexpr uint32_t MAX_ELEMENT = 32767;

// MEM_GetHW in place: element lengths are read at every step of every lookup.
int32_t getHW(const uint8_t *p) {
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

uint32_t elementLength(const uint8_t *e) {
    int32_t n = getHW(e + 3);
    // A negative length counts as 0, so an element takes at least its 8 head bytes and each scan
    // moves forward.
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}
uint32_t indicatorCount(const uint8_t *e) {
    uint32_t c = e[7] & 3;
    return c > 2 ? 2 : c;
}
uint32_t elementSize(const uint8_t *e) {
    return FIELD_HEAD + elementLength(e);
}

// True when the field element at pos lies wholly inside the record.
bool fieldFits(const Record *rec, uint32_t pos) {
    // The head must fit before its length bytes may be read. The second test then covers the whole
    // element and makes sure that length minus indicators cannot go below zero.
    if (pos + FIELD_HEAD > rec->length) return false;
    const uint8_t *e = rec->buffer + pos;
    return pos + elementSize(e) <= rec->length && indicatorCount(e) <= elementLength(e);
}

// Turns the element at pos into a descriptor. With element length 7 and two indicators the
// descriptor gets length 5 and data at pos + 10. The data pointer leads into the buffer, so any
// splice in front of it or a move of the buffer makes it stale.
void describeField(Record *rec, uint32_t pos, FieldDesc *fd, uint16_t occurrence) {
    assert(fieldFits(rec, pos)); // callers describe only elements that lie inside the record
    const uint8_t *e = rec->buffer + pos;
    FLD_Init(fd);
    std::memcpy(fd->tag, e, 3);
    fd->tag[3] = 0;
    uint32_t count = indicatorCount(e);
    std::memcpy(fd->indicators, e + FIELD_HEAD, count);
    fd->indicators[count] = 0;
    fd->attr1 = e[5];
    fd->attr2 = e[6];
    fd->length = static_cast<uint16_t>(elementLength(e) - count);
    fd->data = rec->buffer + pos + FIELD_HEAD + count;
    fd->occurrence = occurrence;
}

// Fills a descriptor from a subfield element. The code goes into tag[0] and the cleared rest
// terminates it; the occurrence is the caller's count, as the element itself stores none.
void describeSub(const uint8_t *e, FieldDesc *sd, uint16_t occurrence) {
    FLD_Init(sd);
    sd->tag[0] = static_cast<char>(e[1]);
    sd->attr1 = e[4];
    sd->attr2 = e[5];
    int32_t n = getHW(e + 2);
    sd->length = static_cast<uint16_t>(n < 0 ? 0 : n);
    sd->data = const_cast<uint8_t *>(e) + SUB_HEAD;
    sd->occurrence = occurrence;
}

// Lookups compare only this many characters, so a shorter tag works as a prefix: "24" stops at the
// first field whose tag begins with 24, and an empty tag at the first field of the record.
uint32_t tagLength(const char *tag) {
    uint32_t n = 0;
    while (n < 3 && tag[n] != '\0') ++n;
    return n;
}

// memcmp of the first n (at most 3) bytes of a field element's tag with tag, without a call:
// a lookup compares the tag of every field it passes.
int compareTag(const uint8_t *at, const char *tag, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        // Bytes are compared unsigned, the order in which REC_Check expects the tags.
        const int d = int(at[i]) - int(static_cast<uint8_t>(tag[i]));
        if (d != 0) return d;
    }
    return 0;
}
uint32_t indLength(const char *ind) {
    return ind[0] == '\0' ? 0 : ind[1] == '\0' ? 1 : 2; // strnlen(ind, 2) without a call
}

// Indicator test of the lookup: a sought first indicator "_" or blank matches a blank first
// indicator or none; otherwise the strings must be equal.
bool indicatorsMatch(const char *sought, const uint8_t *e) {
    uint32_t count = indicatorCount(e);
    const uint8_t *have = e + FIELD_HEAD;
    // Only the first indicator counts in this case: "_1" also matches a field whose indicators are
    // blank and 2.
    if (sought[0] == '_' || sought[0] == ' ') return count == 0 || have[0] == ' ';
    uint32_t n = indLength(sought);
    return n == count && std::memcmp(sought, have, n) == 0;
}

// The field data region of the descriptor, as offsets into the buffer; false when it does
// not lie inside the record.
bool fieldRegion(const Record *rec, const FieldDesc *fld, uint32_t *begin, uint32_t *end) {
    if (fld->data == nullptr || fld->data < rec->buffer) return false;
    uint32_t b = static_cast<uint32_t>(fld->data - rec->buffer);
    // Testing b first lets an empty field at the very end of the record pass, with begin and end
    // both equal to the length.
    if (b > rec->length || b + fld->length > rec->length) return false;
    *begin = b;
    *end = b + fld->length;
    return true;
}

// Copies bytes that may lie in the record's own buffer before a splice moves them.
struct SafeBytes {
    std::vector<uint8_t> copy;
    const uint8_t *p;
    SafeBytes(const Record *rec, const uint8_t *data, uint32_t n) : p(data) {
        // A caller may pass a descriptor from a lookup in the same record as the source of a
        // write. REC_Modify would shift those bytes, so they are copied first. The object must be
        // built before REC_Modify and live until the element is written; bytes from elsewhere are
        // used where they are.
        if (data && data >= rec->buffer && data < rec->buffer + rec->capacity) {
            copy.assign(data, data + n);
            p = copy.data();
        }
    }
};

uint32_t fieldElementSize(const FieldDesc *fd, uint32_t dataLength) {
    return FIELD_HEAD + indLength(fd->indicators) + dataLength;
}

// Writes a whole field element; REC_Modify must have made room for fieldElementSize bytes at that
// place. The tag is cleared first so that a shorter one is padded with zeros.
void writeField(uint8_t *at, const FieldDesc *fd, const uint8_t *data, uint32_t dataLength) {
    uint32_t count = indLength(fd->indicators);
    std::memset(at, 0, 3);
    std::memcpy(at, fd->tag, tagLength(fd->tag));
    MEM_PutHW(at + 3, static_cast<int32_t>(count + dataLength));
    at[5] = fd->attr1;
    at[6] = fd->attr2;
    at[7] = static_cast<uint8_t>(count);
    std::memcpy(at + FIELD_HEAD, fd->indicators, count);
    // An empty field may come with a null data pointer, so nothing is copied for length 0.
    if (dataLength) std::memcpy(at + FIELD_HEAD + count, data, dataLength);
}

void writeSub(uint8_t *at, const FieldDesc *sd, const uint8_t *data) {
    at[0] = REC_SUBFIELD_MARK;
    at[1] = static_cast<uint8_t>(sd->tag[0]);
    MEM_PutHW(at + 2, sd->length);
    at[4] = sd->attr1;
    at[5] = sd->attr2;
    if (sd->length) std::memcpy(at + SUB_HEAD, data, sd->length);
}

// Keeps the field at the field cursor right after a subfield change of d bytes.
int adjustField(Record *rec, FieldDesc *fld, int32_t d) {
    // REC_Modify knows only the record length, so the length stored in the field must follow here,
    // or the next scan would step to a wrong place. The field cursor must stand on the field fld
    // describes. With 2 indicators, 10 data bytes and d = 10, the stored length becomes 22 and
    // fld->length 20.
    uint8_t *e = rec->buffer + rec->field_cursor;
    int32_t n = static_cast<int32_t>(indicatorCount(e)) + fld->length + d;
    MEM_PutHW(e + 3, n);
    fld->length = static_cast<uint16_t>(fld->length + d);
    return 0;
}

bool hasSub(const FieldDesc *sub) {
    return sub != nullptr && sub->tag[0] != 0;
}

// The field lookup with its insertion position (where a new field of that request goes).
struct Lookup {
    int rc;
    uint32_t insert;
};

// Finds the field for tag, occurrence and, if asked, indicators, and describes it into fld; when
// nothing is found fld keeps the request. The field cursor ends on the field found or, without
// one, where it would be inserted. Several callers rely on that cursor afterwards.
Lookup lookupField(Record *rec, FieldDesc *fld, bool withIndicators) {
    rec->field_cursor = rec->subfield_cursor = REC_HEAD_SIZE;
    if (rec->buffer == nullptr || rec->length == 0) return {1, REC_HEAD_SIZE};
    const uint32_t n = tagLength(fld->tag);
    uint32_t pos = REC_HEAD_SIZE;
    // Stays 1 when the record holds no field, which then counts as not found.
    int cmp = 1;
    // fieldFits written out: this scan passes every field ahead of the tag for every lookup.
    const uint8_t *buffer = rec->buffer;
    const uint32_t length = rec->length;
    while (pos + FIELD_HEAD <= length) {
        const uint8_t *e = buffer + pos;
        const uint32_t size = elementSize(e);
        if (pos + size > length || indicatorCount(e) > size - FIELD_HEAD) break;
        cmp = compareTag(e, fld->tag, n);
        // Stops at the first tag not below the sought one. For a missing tag this is the place
        // that keeps the tags ascending.
        if (cmp >= 0) break;
        pos += size;
    }
    rec->field_cursor = pos;
    // cmp is 0 only where the scan stopped at a field that fits.
    if (cmp != 0) return {1, pos};
    const bool indicators = withIndicators && fld->indicators[0] != 0;
    const uint16_t wanted = fld->occurrence;
    // Without indicators, occurrence 0 or 1 is the field the scan stopped at, so no counting is
    // needed.
    if (!indicators && wanted <= 1) {
        describeField(rec, pos, fld, 1);
        return {0, pos};
    }
    uint16_t count = 0;
    uint32_t found = 0;
    uint16_t foundNo = 0;
    while (fieldFits(rec, pos) && compareTag(rec->buffer + pos, fld->tag, n) == 0) {
        const uint8_t *e = rec->buffer + pos;
        if (!indicators || indicatorsMatch(fld->indicators, e)) {
            ++count;
            // Occurrences count matching fields only. For REC_LAST each match replaces the one
            // before, and the loop runs to the end of the tag.
            if (wanted == REC_LAST || count == (wanted ? wanted : 1)) {
                found = pos;
                foundNo = count;
                if (wanted != REC_LAST) break;
            }
        }
        pos += elementSize(e);
    }
    // 0 can mean nothing found because fields start at offset 12. The position is then behind all
    // fields of the tag, so an insert adds the new field after them.
    if (found == 0) {
        rec->field_cursor = pos;
        return {1, pos};
    }
    rec->field_cursor = found;
    // With tags 100, 245, 245, 300 and REC_LAST for 245, the cursor is on the second 245 while the
    // insert position is at 300. For a given occurrence the new field goes in front of the one
    // found and takes its number.
    uint32_t insert = wanted == REC_LAST ? pos : found;
    describeField(rec, found, fld, foundNo);
    return {0, insert};
}

// Splices a new field element at pos, written from fd with the given data.
int spliceField(Record *rec, uint32_t pos, const FieldDesc *fd, const uint8_t *data,
                uint32_t dataLength) {
    uint32_t size = fieldElementSize(fd, dataLength);
    // Size without the head is indicators plus data, exactly what the 16-bit length has to hold.
    // The test comes before REC_Modify so that a refusal leaves the record unchanged.
    if (size - FIELD_HEAD > MAX_ELEMENT) return REC_E_FULL;
    SafeBytes safe(rec, data, dataLength);
    int rc = REC_Modify(rec, pos, 0, size);
    if (rc != 0) return rc;
    writeField(rec->buffer + pos, fd, safe.p, dataLength);
    rec->field_cursor = pos;
    return 0;
}

int insertField(Record *rec, FieldDesc *fld, FieldDesc *sub, bool withIndicators) {
    if (rec == nullptr || fld == nullptr || rec->buffer == nullptr) return REC_E_ARGUMENT;
    FieldDesc copy;
    // The lookup overwrites the descriptor it gets, while fld still has to supply the data to be
    // written, so the search runs on a copy.
    FLD_Copy(&copy, fld);
    Lookup l = lookupField(rec, &copy, withIndicators);
    if (l.rc < 0) return l.rc;
    // When a subfield is given and the field exists, no new field is made and the subfield goes
    // into the existing one.
    if (l.rc != 0 || !hasSub(sub)) {
        // With a subfield the new field starts empty and receives it below.
        const uint32_t dataLength = hasSub(sub) ? 0 : fld->length;
        int rc = spliceField(rec, l.insert, fld, fld->data, dataLength);
        if (rc != 0) return rc;
        uint16_t occ = fld->occurrence; // not found: the occurrence asked for
        // Behind the last field the new one has the next number; in front of an existing one it
        // takes over that number and the others move up by one.
        if (l.rc == 0) occ = fld->occurrence == REC_LAST ? copy.occurrence + 1 : copy.occurrence;
        describeField(rec, l.insert, &copy, occ ? occ : 1);
    }
    if (hasSub(sub)) {
        int rc = FLD_InsertSubfield(rec, &copy, sub);
        if (rc != 0) return rc;
    }
    uint16_t occ = copy.occurrence;
    // The caller gets the field as stored: fld->data now points into the record and no longer to
    // the caller's bytes.
    describeField(rec, rec->field_cursor, fld, occ);
    return 0;
}

// Inserts a subfield element at pos inside the field at the field cursor and brings the field's
// length, fld and the subfield cursor in line. Order of codes is the caller's concern.
int spliceSub(Record *rec, FieldDesc *fld, uint32_t pos, FieldDesc *sub) {
    // The new total of the field is tested before anything moves: 6 head bytes, new data, present
    // data and indicators.
    if (SUB_HEAD + sub->length + fld->length + indLength(fld->indicators) > MAX_ELEMENT)
        return REC_E_FULL;
    SafeBytes safe(rec, sub->data, sub->length);
    int rc = REC_Modify(rec, pos, 0, SUB_HEAD + sub->length);
    if (rc != 0) return rc;
    writeSub(rec->buffer + pos, sub, safe.p);
    adjustField(rec, fld, static_cast<int32_t>(SUB_HEAD + sub->length));
    rec->subfield_cursor = pos;
    return 0;
}

} // namespace

// ---- Records ----

uint32_t REC_MaxRecLen() {
    return COMM.max_rec_len > 0 ? static_cast<uint32_t>(COMM.max_rec_len)
                                : static_cast<uint32_t>(CTX_MAX_REC_LEN);
}

uint32_t REC_MaxFldLen() {
    return COMM.max_fld_len > 0 ? static_cast<uint32_t>(COMM.max_fld_len)
                                : static_cast<uint32_t>(CTX_MAX_FLD_LEN);
}

// With a size a new buffer is allocated and the old pointer overwritten without being freed, so
// the record must not own one at that moment. With size 0 the buffer and capacity already in rec
// are used, which therefore must be set.
int REC_Init(Record *rec, uint32_t size, int form) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    rec->id = 0;
    rec->length = 0;
    rec->type = 0;
    rec->marker = 0;
    rec->form = (form == REC_INTERNAL || form == REC_EXTERNAL) ? static_cast<uint8_t>(form) : 0;
    if (size > 0) {
        rec->buffer = static_cast<uint8_t *>(MEM_Alloc(size));
        rec->capacity = rec->buffer ? size : 0;
    }
    rec->field_cursor = rec->subfield_cursor = 0;
    // A size from 1 to 11 has no room for the head: REC_E_MEMORY is returned, but buffer and
    // capacity stay set so that REC_Free can release them. Size 0 without a buffer gives an empty
    // record of length 0 and result 0.
    if (rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) {
        rec->capacity = rec->buffer ? rec->capacity : 0;
        return size > 0 ? REC_E_MEMORY : 0;
    }
    rec->length = REC_HEAD_SIZE;
    REC_PutHead(rec);
    return 0;
}

int REC_Expand(Record *rec, uint32_t size) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    // The capacity may also shrink, but never below the bytes in use.
    if (size < rec->length) return REC_E_FULL;
    void *p = MEM_Realloc(rec->buffer, size);
    if (p == nullptr) return REC_E_MEMORY;
    // The block may have moved. The cursors are offsets and remain right, whereas descriptors from
    // earlier lookups must be fetched again.
    rec->buffer = static_cast<uint8_t *>(p);
    rec->capacity = size;
    return 0;
}

int REC_Free(Record *rec) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    rec->id = rec->length = 0;
    rec->type = rec->marker = rec->form = 0;
    // A buffer with capacity 0 is only forgotten, not freed. Since the pointer is cleared
    // afterwards, a second call frees nothing.
    if (rec->buffer && rec->capacity != 0) MEM_Free(rec->buffer);
    rec->buffer = nullptr;
    rec->capacity = 0;
    rec->field_cursor = rec->subfield_cursor = 0;
    return 0;
}

int REC_Copy(Record *target, const Record *source) {
    if (target == nullptr || source == nullptr || target->buffer == nullptr ||
        source->buffer == nullptr)
        return REC_E_ARGUMENT;
    // The target is not enlarged; its buffer and capacity stay its own.
    if (target->capacity < source->length) return REC_E_MEMORY;
    target->id = source->id;
    target->length = source->length;
    target->marker = source->marker;
    target->form = source->form;
    target->type = source->type;
    // The head bytes come from the source's buffer, so changes to the source's id, type, marker or
    // form need REC_PutHead before the copy.
    std::memmove(target->buffer, source->buffer, source->length);
    target->field_cursor = target->subfield_cursor = 0;
    return 0;
}

// Takes the struct fields from the head bytes, the step needed after a buffer was filled from
// outside. It is the counterpart of REC_PutHead.
void REC_GetHead(Record *rec) {
    if (rec == nullptr || rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) return;
    rec->id = static_cast<uint32_t>(MEM_GetFW(rec->buffer));
    rec->length = static_cast<uint32_t>(MEM_GetFW(rec->buffer + 4));
    if (rec->length > rec->capacity) rec->length = rec->capacity; // never beyond the buffer
    rec->type = rec->buffer[8];
    rec->form = rec->buffer[9];
    rec->marker = rec->buffer[10];
}

void REC_PutHead(Record *rec) {
    // REC_Modify calls this after each change of size. Code that sets id, type, marker or form
    // directly has to call it itself, as the bytes would otherwise keep the old values.
    if (rec == nullptr || rec->buffer == nullptr || rec->capacity < REC_HEAD_SIZE) return;
    MEM_PutFW(rec->buffer, static_cast<int32_t>(rec->id));
    MEM_PutFW(rec->buffer + 4, static_cast<int32_t>(rec->length));
    rec->buffer[8] = rec->type;
    rec->buffer[9] = rec->form;
    rec->buffer[10] = rec->marker;
    rec->buffer[11] = 0;
}

// The one place where elements move. With length 50, replacing 10 bytes at 20 by 14 moves the 20
// bytes from 30 to 34 and makes the length 54. The bytes in the gap are leftovers until the caller
// writes them, and the length of an enclosing field is not touched.
int REC_Modify(Record *rec, uint32_t pos, uint32_t old_size, uint32_t new_size) {
    if (rec == nullptr || rec->buffer == nullptr) return REC_E_ARGUMENT;
    // Written as a subtraction behind the test of pos, so a large old_size cannot wrap the sum.
    if (pos > rec->length || old_size > rec->length - pos) return REC_E_ARGUMENT;
    if (old_size == new_size) return 0;
    if (new_size > old_size) {
        // Computed in 64 bits so that a huge new_size cannot wrap past the test. The buffer is not
        // enlarged here; the caller may use REC_Expand and try again.
        uint64_t need = uint64_t(rec->length) + (new_size - old_size);
        if (need > rec->capacity) return REC_E_FULL;
    }
    std::memmove(rec->buffer + pos + new_size, rec->buffer + pos + old_size,
                 rec->length - pos - old_size);
    rec->length = rec->length + new_size - old_size;
    assert(rec->length >= REC_HEAD_SIZE && rec->length <= rec->capacity);
    REC_PutHead(rec);
    return 0;
}

// ---- Fields ----

int REC_GetField(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr) return REC_E_ARGUMENT;
    Lookup l = lookupField(rec, fld, true);
    if (l.rc != 0) return l.rc;
    // When the field exists but the subfield does not, the result is 1 although fld already
    // describes the field.
    return hasSub(sub) ? FLD_GetSubfield(rec, fld, sub) : 0;
}

int REC_GetFirstField(Record *rec, FieldDesc *fld) {
    if (rec == nullptr || fld == nullptr) return REC_E_ARGUMENT;
    FLD_Init(fld);
    if (rec->buffer == nullptr || rec->length <= REC_HEAD_SIZE) return 1;
    if (!fieldFits(rec, REC_HEAD_SIZE)) return 1;
    rec->field_cursor = REC_HEAD_SIZE;
    describeField(rec, REC_HEAD_SIZE, fld, 1);
    return 0;
}

// Continues from the record's field cursor, not from fld->data. A lookup, insert or other call
// that moves the cursor between two steps therefore changes where the iteration goes on; subfield
// lookups leave it alone.
int REC_GetNextField(Record *rec, FieldDesc *fld) {
    if (rec == nullptr || fld == nullptr || rec->buffer == nullptr || rec->length == 0 ||
        fld->data == nullptr || rec->field_cursor < REC_HEAD_SIZE ||
        !fieldFits(rec, rec->field_cursor))
        return REC_E_ARGUMENT;
    uint32_t next = rec->field_cursor + elementSize(rec->buffer + rec->field_cursor);
    if (!fieldFits(rec, next)) return 1;
    rec->field_cursor = next;
    char previous[4];
    // Tag and occurrence are saved because describeField overwrites both, and the new number
    // depends on them: 245, 245, 300 are numbered 1, 2, 1.
    std::memcpy(previous, fld->tag, 4);
    uint16_t occ = fld->occurrence;
    describeField(rec, next, fld, 1);
    // strncmp(previous, fld->tag, 3) == 0, without a call
    bool same = true;
    for (int i = 0; i < 3 && same; ++i) {
        same = previous[i] == fld->tag[i];
        if (previous[i] == '\0') break;
    }
    if (same) fld->occurrence = static_cast<uint16_t>(occ + 1);
    return 0;
}

namespace {

// The position of the field element fld describes, when fld came from a lookup of the sought
// tag (its first n characters) in rec as it stands; 0 otherwise.
uint32_t describedAt(const Record *rec, const FieldDesc *fld, const char *tag, uint32_t n) {
    if (fld->occurrence == 0 || fld->data == nullptr || rec->buffer == nullptr) return 0;
    // Goes back from the data to the start of the element: 8 head bytes plus the indicators the
    // descriptor names.
    const uint32_t lead = FIELD_HEAD + indLength(fld->indicators);
    // Guarantees a position of at least 12, which keeps 0 free as the answer for no match.
    if (fld->data < rec->buffer + REC_HEAD_SIZE + lead) return 0;
    const uint32_t pos = static_cast<uint32_t>(fld->data - rec->buffer) - lead;
    if (!fieldFits(rec, pos)) return 0;
    const uint8_t *e = rec->buffer + pos;
    // A descriptor whose indicator count or tag differs from the element at that place does not
    // belong to it, and the caller falls back to a full lookup.
    if (FIELD_HEAD + indicatorCount(e) != lead || compareTag(e, tag, n) != 0) return 0;
    return pos;
}

// Occurrence f of the tag with the sought indicators (none: sought[0] is 0), described into
// fld as lookupField does it. When fld describes occurrence f or f - 1 already, that field
// or the next one counted is taken instead of a lookup from the record's start.
int sourceOccurrence(Record *rec, FieldDesc *fld, const char *tag, const char *sought,
                     uint16_t f) {
    const uint32_t n = tagLength(tag);
    // The last field cannot be reached by counting on from a known one, so REC_LAST goes through
    // lookupField.
    const uint32_t at = f == REC_LAST ? 0 : describedAt(rec, fld, tag, n);
    if (at != 0 && fld->occurrence == f) {
        // fld is already right; only the cursors are set, to the values a lookup would leave.
        rec->field_cursor = at;
        rec->subfield_cursor = REC_HEAD_SIZE;
        return 0;
    }
    if (at != 0 && fld->occurrence + 1 == f) {
        // The fields of one tag follow each other: the next one counted is the next one
        // whose indicators match, up to the first field of another tag.
        rec->subfield_cursor = REC_HEAD_SIZE;
        uint32_t pos = at + elementSize(rec->buffer + at);
        while (fieldFits(rec, pos) && compareTag(rec->buffer + pos, tag, n) == 0) {
            const uint8_t *e = rec->buffer + pos;
            // f counts matching fields only, so fld must have been found with the same sought
            // indicators; others are passed without being counted.
            if (sought[0] == 0 || indicatorsMatch(sought, e)) {
                rec->field_cursor = pos;
                describeField(rec, pos, fld, f);
                return 0;
            }
            pos += elementSize(e);
        }
        // Leaves what a failed lookupField leaves: the cursor behind the fields of the tag and fld
        // holding just the request.
        rec->field_cursor = pos;
        FLD_Init(fld);
        std::memcpy(fld->tag, tag, n);
        std::memcpy(fld->indicators, sought, indLength(sought));
        fld->occurrence = f;
        return 1;
    }
    FLD_Init(fld);
    std::memcpy(fld->tag, tag, n);
    std::memcpy(fld->indicators, sought, indLength(sought));
    fld->occurrence = f;
    return lookupField(rec, fld, true).rc;
}

} // namespace

int REC_NextSource(Record *rec, FieldDesc *fld, FieldDesc *sub, const FieldSource *source) {
    // A missing argument reads as the end of the iteration, so a loop over the source simply
    // stops.
    if (rec == nullptr || fld == nullptr || sub == nullptr || source == nullptr) return 1;
    const DataDictTag *tag = source->tag_entry;
    if (tag == nullptr) return 1;
    char sought[3] = {};
    // Without a first indicator the string stays empty and fields match whatever their indicators
    // are; the second one alone has no effect.
    if (source->indicator1) {
        sought[0] = source->indicator1;
        sought[1] = source->indicator2;
    }
    char code[4] = {};
    std::memcpy(code, tag->tag, tagLength(tag->tag));
    // REC_WalkSource gets its fields through this function, so consecutive occurrences need no
    // scan from the record's start.
    return REC_WalkSource(rec, fld, sub, source,
                          [&](uint16_t f) { return sourceOccurrence(rec, fld, code, sought, f); });
}

int REC_InsertField(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    // Occurrences are counted among the fields whose indicators match those of fld, if it has
    // some.
    return insertField(rec, fld, sub, true);
}

int REC_AddField(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    // Here the occurrence counts all fields of the tag, whatever their indicators; those of fld
    // are only written.
    return insertField(rec, fld, sub, false);
}

int REC_AppendField(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || rec->buffer == nullptr) return REC_E_ARGUMENT;
    // With a subfield no field is created: the subfield is added to the field at the field cursor,
    // which must be the record's last.
    if (hasSub(sub)) return FLD_AppendSubfield(rec, fld, sub);
    uint32_t pos = rec->length;
    // The tag is not compared with the one before. Callers must append in ascending order, because
    // a lookup stops at the first higher tag and would not find a field behind it.
    int rc = spliceField(rec, pos, fld, fld->data, fld->length);
    if (rc != 0) return rc;
    describeField(rec, pos, fld, fld->occurrence ? fld->occurrence : 1);
    return 0;
}

int REC_UpdateField(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || rec->buffer == nullptr) return REC_E_ARGUMENT;
    FieldDesc copy;
    // fld carries the new content, so the lookup works on a copy, which then supplies the real
    // occurrence number, for instance 3 when REC_LAST was asked for.
    FLD_Copy(&copy, fld);
    Lookup l = lookupField(rec, &copy, true);
    if (l.rc != 0) return l.rc;
    if (hasSub(sub)) return FLD_UpdateSubfield(rec, &copy, sub);
    uint32_t pos = rec->field_cursor;
    // The whole element is replaced, with tag, indicators and attributes taken from fld. A field
    // not found gives 1 and is not inserted.
    uint32_t oldSize = elementSize(rec->buffer + pos);
    uint32_t newSize = fieldElementSize(fld, fld->length);
    if (newSize - FIELD_HEAD > MAX_ELEMENT) return REC_E_FULL;
    SafeBytes safe(rec, fld->data, fld->length);
    int rc = REC_Modify(rec, pos, oldSize, newSize);
    if (rc != 0) return rc;
    writeField(rec->buffer + pos, fld, safe.p, fld->length);
    describeField(rec, pos, fld, copy.occurrence);
    return 0;
}

int REC_DeleteField(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || rec->buffer == nullptr) return REC_E_ARGUMENT;
    FieldDesc copy;
    FLD_Copy(&copy, fld);
    Lookup l = lookupField(rec, &copy, true);
    if (l.rc != 0) return 1;
    if (hasSub(sub)) {
        int rc = FLD_DeleteSubfield(rec, &copy, sub);
        if (rc != 0) return rc;
        // FLD_DeleteSubfield keeps copy.length up to date. If the last subfield went, the length
        // is 0 and the empty field is removed as well.
        if (copy.length > 0) return 0;
    }
    // Still the position from lookupField, since the subfield calls move only the subfield cursor.
    uint32_t pos = rec->field_cursor;
    return REC_Modify(rec, pos, elementSize(rec->buffer + pos), 0);
}

// Merges the fields of source into target. The two must be different records: the walk depends on
// source's field cursor, which an insert into the same record would move. After an error the
// fields already inserted remain in target.
int REC_Include(Record *target, Record *source) {
    if (target == nullptr || source == nullptr) return REC_E_ARGUMENT;
    FieldDesc fd;
    int rc = REC_GetFirstField(source, &fd);
    while (rc == 0) {
        FieldDesc w;
        FLD_Copy(&w, &fd);
        // Puts the field behind those of the same tag already in target, so repeated fields keep
        // their order.
        w.occurrence = REC_LAST;
        int r = REC_InsertField(target, &w, nullptr);
        if (r < 0) return r;
        rc = REC_GetNextField(source, &fd);
    }
    return rc < 0 ? rc : 0;
}

int REC_Reduce(DataDictFile *file, Record *target, Record *source) {
    if (file == nullptr || target == nullptr || source == nullptr) return REC_E_ARGUMENT;
    // Allocates the target's buffer, so target must not own one yet, and the caller frees it even
    // after a later error. The new record starts with id 0.
    int rc = REC_Init(target, REC_MaxRecLen(), source->form);
    if (rc != 0) return rc;
    FieldDesc fd;
    rc = REC_GetFirstField(source, &fd);
    while (rc == 0) {
        // Only fields whose tag the file's dictionary knows are carried over; the others are
        // dropped without an error.
        if (GEN_DDTag(file->tags, fd.tag)) {
            FieldDesc w;
            FLD_Copy(&w, &fd);
            w.occurrence = REC_LAST;
            int r = REC_InsertField(target, &w, nullptr);
            if (r < 0) return r;
        }
        rc = REC_GetNextField(source, &fd);
    }
    return rc < 0 ? rc : 0;
}

namespace {
char indicatorChar(const char *ind, int i) {
    // An empty string has no meaningful second character, so ind[i] is read only when the first is
    // set.
    char c = ind[0] == 0 ? 0 : ind[i];
    return (c == 0 || c == ' ') ? '_' : c;
}
std::string printable(const FieldDesc *d) {
    // The data has no terminator, so the string is built by length first; c_str() then cuts it at
    // the first zero byte for printing.
    return std::string(reinterpret_cast<const char *>(d->data), d->length).c_str();
}
} // namespace

void REC_PrintField(const FieldDesc *fld, const FieldDesc *sub) {
    if (fld == nullptr) return;
    if (hasSub(sub) && sub->data) {
        // A subfield line looks like "245/1_.1$a.2 Length=4 Data=Text", with '_' for a blank or
        // missing indicator.
        std::printf("%3.3s/%c%c.%d$%c.%d Length=%d Data=%s\n", fld->tag,
                    indicatorChar(fld->indicators, 0), indicatorChar(fld->indicators, 1),
                    fld->occurrence, sub->tag[0], sub->occurrence, sub->length,
                    printable(sub).c_str());
    } else if (fld->data) {
        std::printf("%3.3s/%c%c.%d Length=%d Data=%s\n", fld->tag,
                    indicatorChar(fld->indicators, 0), indicatorChar(fld->indicators, 1),
                    fld->occurrence, fld->length, printable(fld).c_str());
    }
}

void REC_PrintRecord(Record *rec) {
    if (rec == nullptr) return;
    std::printf("=========== IDN=%09ld ===========\n", static_cast<long>(rec->id));
    FieldDesc fd;
    int rc = REC_GetFirstField(rec, &fd);
    while (rc == 0) {
        // The first data byte decides between one line for each subfield and one for the whole
        // field. Empty fields print nothing.
        if (fd.length > 0 && fd.data[0] == REC_SUBFIELD_MARK) {
            FieldDesc sd;
            int s = FLD_GetFirstSubfield(rec, &fd, &sd);
            while (s == 0) {
                REC_PrintField(&fd, &sd);
                s = FLD_GetNextSubfield(rec, &fd, &sd);
            }
        } else if (fd.length > 0) {
            REC_PrintField(&fd, nullptr);
        }
        rc = REC_GetNextField(rec, &fd);
    }
    std::fflush(stdout);
}

// ---- Subfields ----

FieldDesc *FLD_Init(FieldDesc *desc) {
    if (desc) std::memset(desc, 0, sizeof *desc);
    return desc;
}

FieldDesc *FLD_Copy(FieldDesc *target, const FieldDesc *source) {
    if (target && source) std::memcpy(target, source, sizeof *target);
    return target;
}

// Finds the given occurrence of a code inside the field. On a miss the subfield cursor rests where
// a new subfield of that code belongs, which FLD_InsertSubfield depends on.
int FLD_GetSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || sub == nullptr) return REC_E_ARGUMENT;
    uint32_t begin, end;
    if (!fieldRegion(rec, fld, &begin, &end)) return 1;
    rec->subfield_cursor = begin;
    if (fld->length == 0 || rec->buffer[begin] != REC_SUBFIELD_MARK) return 1;
    const uint8_t code = static_cast<uint8_t>(sub->tag[0]);
    const uint16_t wanted = sub->occurrence ? sub->occurrence : 1;
    uint16_t count = 0;
    uint32_t pos = begin;
    while (pos + SUB_HEAD <= end && rec->buffer[pos] == REC_SUBFIELD_MARK) {
        const uint8_t *e = rec->buffer + pos;
        int32_t n = getHW(e + 2);
        // An element that would reach beyond the field ends the scan there instead of being
        // described.
        if (n < 0 || pos + SUB_HEAD + n > end) break;
        if (e[1] == code) {
            if (++count == wanted) {
                rec->subfield_cursor = pos;
                describeSub(e, sub, count);
                return 0;
            }
        } else if (e[1] > code && rec->marker != REC_UNORDERED) {
            break;
        }
        pos += SUB_HEAD + n;
    }
    rec->subfield_cursor = pos > end ? end : pos;
    return 1;
}

int FLD_GetFirstSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || sub == nullptr) return REC_E_ARGUMENT;
    uint32_t begin, end;
    // Returns 1 for an empty field as well as for one with plain data; sub is left unchanged then.
    if (!fieldRegion(rec, fld, &begin, &end) || fld->length == 0 ||
        rec->buffer[begin] != REC_SUBFIELD_MARK || begin + SUB_HEAD > end)
        return 1;
    const uint8_t *e = rec->buffer + begin;
    int32_t n = getHW(e + 2);
    if (n < 0 || begin + SUB_HEAD + n > end) return 1;
    rec->subfield_cursor = begin;
    describeSub(e, sub, 1);
    return 0;
}

int FLD_GetNextSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || sub == nullptr || sub->data == nullptr)
        return REC_E_ARGUMENT;
    uint32_t begin, end;
    if (!fieldRegion(rec, fld, &begin, &end)) return 1;
    if (sub->data < rec->buffer) return REC_E_ARGUMENT;
    // The position comes from sub itself, not from the cursor, so sub must be as the last call
    // left it. Cutting trailing blanks with FLD_Strip shortens the length, and the next element is
    // then missed.
    uint32_t pos = static_cast<uint32_t>(sub->data - rec->buffer) + sub->length;
    if (pos + SUB_HEAD > end || rec->buffer[pos] != REC_SUBFIELD_MARK) return 1;
    const uint8_t *e = rec->buffer + pos;
    int32_t n = getHW(e + 2);
    if (n < 0 || pos + SUB_HEAD + n > end) return 1;
    char previous = sub->tag[0];
    uint16_t occ = sub->occurrence;
    rec->subfield_cursor = pos;
    describeSub(e, sub, 1);
    // Counts on while the code repeats and starts again at 1 with another code.
    if (previous == sub->tag[0]) sub->occurrence = static_cast<uint16_t>(occ + 1);
    return 0;
}

int FLD_InsertSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || sub == nullptr || fld->data == nullptr ||
        rec->buffer == nullptr)
        return REC_E_ARGUMENT;
    FieldDesc probe;
    int rc = 0;
    // Asks for occurrence 1, 2, 3 and so on until one is missing. That leaves the cursor behind
    // the last subfield of this code and the new number in probe; the occurrence in sub is not
    // used.
    for (uint16_t occ = 1; rc == 0; ++occ) {
        FLD_Init(&probe);
        probe.tag[0] = sub->tag[0];
        probe.occurrence = occ;
        rc = FLD_GetSubfield(rec, fld, &probe);
        if (rc < 0) return rc;
        // Stops before the 16-bit counter wraps to 0, which would keep the loop running.
        if (occ == UINT16_MAX) return REC_E_FULL;
    }
    uint32_t pos = rec->subfield_cursor;
    if (pos == 0) return REC_E_ARGUMENT;
    // With no subfield run (empty field) the cursor rests at the field data.
    rc = spliceSub(rec, fld, pos, sub);
    if (rc != 0) return rc;
    // sub now describes the stored element, and fld->length already includes it, so further
    // subfields can be inserted with the same fld.
    uint16_t occ = probe.occurrence;
    describeSub(rec->buffer + pos, sub, occ);
    return 0;
}

int FLD_AppendSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || sub == nullptr || rec->buffer == nullptr ||
        rec->field_cursor < REC_HEAD_SIZE || !fieldFits(rec, rec->field_cursor))
        return REC_E_ARGUMENT;
    // The field meant is the one at the field cursor. It must end where the record ends, since the
    // new bytes are written there.
    if (rec->field_cursor + elementSize(rec->buffer + rec->field_cursor) != rec->length)
        return REC_E_ARGUMENT; // only the record's last field can grow at the end
    uint32_t pos = rec->length;
    int rc = spliceSub(rec, fld, pos, sub);
    if (rc != 0) return rc;
    // fld is read again from the record, so its data and length match the stored field whatever it
    // held before.
    describeField(rec, rec->field_cursor, fld, fld->occurrence);
    describeSub(rec->buffer + pos, sub, sub->occurrence ? sub->occurrence : 1);
    return 0;
}

int FLD_UpdateSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || sub == nullptr || rec->buffer == nullptr)
        return REC_E_ARGUMENT;
    FieldDesc found;
    // sub holds the new value, so the search describes the old one into a copy; its length tells
    // how many bytes to replace.
    FLD_Copy(&found, sub);
    int rc = FLD_GetSubfield(rec, fld, &found);
    if (rc != 0) return rc;
    uint32_t pos = rec->subfield_cursor;
    // May be negative: replacing 10 data bytes by 4 gives -6, and a field of 40 data bytes ends up
    // with 34.
    int32_t d = int32_t(sub->length) - int32_t(found.length);
    if (uint32_t(int32_t(fld->length) + d) + indLength(fld->indicators) > MAX_ELEMENT)
        return REC_E_FULL;
    SafeBytes safe(rec, sub->data, sub->length);
    rc = REC_Modify(rec, pos, SUB_HEAD + found.length, SUB_HEAD + sub->length);
    if (rc != 0) return rc;
    writeSub(rec->buffer + pos, sub, safe.p);
    adjustField(rec, fld, d);
    describeSub(rec->buffer + pos, sub, found.occurrence);
    return 0;
}

int FLD_DeleteSubfield(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr || sub == nullptr || rec->buffer == nullptr)
        return REC_E_ARGUMENT;
    FieldDesc found;
    FLD_Copy(&found, sub);
    int rc = FLD_GetSubfield(rec, fld, &found);
    if (rc != 0) return rc;
    rc = REC_Modify(rec, rec->subfield_cursor, SUB_HEAD + found.length, 0);
    if (rc != 0) return rc;
    // The head goes with the data, so the field shrinks by 6 more than the data length. The field
    // itself stays, even when empty; REC_DeleteField removes it in that case.
    adjustField(rec, fld, -int32_t(SUB_HEAD + found.length));
    return 0;
}

namespace {
// Inserts sub next to the subfield ref describes, without comparing codes. The field cursor must
// be on the field of fld, because spliceSub adjusts the length stored there. An empty sub or an
// unusable ref gives 1 and changes nothing.
int insertAt(Record *rec, FieldDesc *fld, FieldDesc *sub, FieldDesc *ref, bool after) {
    if (rec == nullptr || fld == nullptr || sub == nullptr || rec->buffer == nullptr)
        return REC_E_ARGUMENT;
    uint32_t begin, end;
    if (!fieldRegion(rec, fld, &begin, &end) || fld->length == 0) return 1;
    if (sub->data == nullptr || sub->length == 0) return 1;
    if (ref == nullptr || ref->data == nullptr || ref->data < rec->buffer + begin + SUB_HEAD)
        return 1;
    uint32_t refPos = static_cast<uint32_t>(ref->data - rec->buffer) - SUB_HEAD;
    // Behind ref means past its head and data: for an element at 40 with 5 data bytes, data is at
    // 46, "before" gives 40 and "after" 51.
    uint32_t pos = after ? refPos + SUB_HEAD + ref->length : refPos;
    // Inserting after the last subfield lands exactly on the end of the field, which is allowed; a
    // position before ref must lie inside it.
    if (after ? pos > end : pos >= end) return 1;
    uint16_t occ = ref->occurrence;
    int rc = spliceSub(rec, fld, pos, sub);
    if (rc != 0) return rc;
    // ref is moved to the new subfield and keeps its occurrence number. Repeated calls of
    // FLD_InsertSubfieldAfter with the same ref therefore put the subfields one behind the other.
    describeSub(rec->buffer + pos, ref, occ);
    return 0;
}
} // namespace

int FLD_InsertSubfieldBefore(Record *rec, FieldDesc *fld, FieldDesc *sub, FieldDesc *ref) {
    return insertAt(rec, fld, sub, ref, false);
}

int FLD_InsertSubfieldAfter(Record *rec, FieldDesc *fld, FieldDesc *sub, FieldDesc *ref) {
    return insertAt(rec, fld, sub, ref, true);
}

void FLD_Strip(FieldDesc *desc, const char *letters) {
    if (desc == nullptr || letters == nullptr || desc->data == nullptr) return;
    // Values with any other attribute 1 are left alone, so a byte 0x20 in them is not taken for a
    // blank.
    if (desc->attr1 != 0 && desc->attr1 != 1) return;
    if (std::strchr(letters, 'L')) {
        // Only the descriptor changes, the record's bytes stay. A value of blanks ends with length
        // 0, and the test of the length keeps the second loop from reading in front of it.
        while (desc->length > 0 && desc->data[0] == ' ') {
            ++desc->data;
            --desc->length;
        }
    }
    if (std::strchr(letters, 'R')) {
        while (desc->length > 0 && desc->data[desc->length - 1] == ' ')
            --desc->length;
    }
}

int FLD_Compare(const FieldDesc *a, const FieldDesc *b, const char *sw) {
    if (a == nullptr || b == nullptr) return 0;
    if (sw && sw[0] == 'Y') {
        int c = std::strncmp(a->indicators, b->indicators, 2);
        if (c != 0) return c;
    }
    uint16_t n = a->length < b->length ? a->length : b->length;
    for (uint16_t i = 0; i < n; ++i) {
        int x = a->data[i], y = b->data[i];
        // The attribute of a alone decides whether case is ignored, for both values.
        if (a->attr1 == 1) { // ASCII case folding only
            if (x >= 'A' && x <= 'Z') x += 32;
            if (y >= 'A' && y <= 'Z') y += 32;
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // Trailing blanks do not count: "AB" equals "AB" followed by blanks, but is less than "AB C",
    // whose rest holds another character.
    auto nonBlank = [](const FieldDesc *d, uint16_t from) {
        for (uint16_t i = from; i < d->length; ++i)
            if (d->data[i] != ' ') return true;
        return false;
    };
    if (b->length > n && nonBlank(b, n)) return -1;
    if (a->length > n && nonBlank(a, n)) return 1;
    return 0;
}
