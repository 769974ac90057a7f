// Record links and the volume sort key.
//
// Link list file entry: key = linked record id (4 bytes, big-endian) followed by at most one of
//
//   link tag kind     after the id                                  key length
//   list (plain)      nothing                                       4
//   sort              16-byte volume key of the sort value          20
//   sequence          first 4 bytes of the sequence value           8 (4 without a value)
//   sublibrary        sublibrary value, 5 bytes zero-padded, cut    9 (4 without a value)
//
// (the later row wins when a tag carries several kinds); data: id list of the linking records.
//
// Volume key: 16 bytes, four 4-byte segments, zero where no token is left:
//   word      its first up to 4 letters, upper case, padded with blanks
//   number    0xFF, then its first up to 6 digits packed decimal in 3 bytes, right-aligned
//   wildcard  4 fill bytes (search texts only)
#include <cstring>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/index_entries.h"
#include "server/records/record_links.h"
#include "server/records/field_references.h"

namespace {

// Both values lie outside the digits and capitals that volumeChar returns, so one byte per
// character is enough to tell the four classes apart.
constexpr uint8_t SEP = 0;
constexpr uint8_t WILD = 1;

// Folds a character to a digit, a capital or SEP. Anything not listed, blanks and punctuation
// included, separates tokens, and a few bytes from 0xE1 on count as plain letters.
uint8_t volumeChar(uint8_t c) {
    if (c >= '0' && c <= '9') return c;
    if (c >= 'A' && c <= 'Z') return c;
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
    switch (c) {
    case 0xE1:
    case 0xF1:
        return 'A';
    case 0xE2:
    case 0xF2:
    case 0xF3:
        return 'D';
    case 0xE6:
    case 0xF5:
    case 0xF6:
        return 'I';
    case 0xE8:
    case 0xF8:
        return 'L';
    case 0xE9:
    case 0xEA:
    case 0xF9:
    case 0xFA:
        return 'O';
    case 0xEC:
    case 0xFC:
        return 'T';
    case 0xFB:
        return 'S';
    default:
        return SEP;
    }
}

bool isNum(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool isLetter(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

// Segments start at a change between letters and digits too, not only at separators. "Bd. 12"
// gives "BD" with two blanks, FF 00 00 12 and eight zero bytes; "3a" gives FF 00 00 03 and "A"
// with three blanks. Compared byte by byte, a missing segment comes before a word and a word
// before a number, and 2 comes before 10.
void volumeKey(uint8_t *out, const char *text, int length, bool wildcards, uint8_t fill) {
    std::memset(out, 0, 16);
    if (text == nullptr || length <= 0) return;
    uint8_t m[60];
    // Only the first 60 characters count; tokens behind them do not reach the key.
    int n = length < 60 ? length : 60;
    for (int i = 0; i < n; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        // Without wildcards '*' and '?' go through volumeChar and become separators.
        m[i] = wildcards && (c == '*' || c == '?') ? WILD : volumeChar(c);
    }
    int i = 0;
    for (int seg = 0; seg < 4; ++seg) {
        while (i < n && m[i] == SEP)
            ++i;
        if (i >= n) break;
        uint8_t *o = out + 4 * seg;
        if (m[i] == WILD) {
            // Each wildcard character takes a whole segment, so "12**" gives the number followed
            // by two filled segments.
            std::memset(o, fill, 4);
            ++i;
        } else if (isNum(m[i])) {
            int start = i;
            // The whole run is consumed although only six digits are kept. Otherwise the rest
            // would start a segment of its own: "12345678" gives the one segment FF 12 34 56.
            while (i < n && isNum(m[i]))
                ++i;
            int count = i - start < 6 ? i - start : 6;
            uint8_t packed[3] = {0, 0, 0};
            // Right-aligned: the last digit taken goes to the low half of the last byte.
            for (int d = 0; d < count; ++d) {
                int digit = m[start + count - 1 - d] - '0';
                // For "123" the 3 goes to the low half of byte 2, the 2 to its high half and the 1
                // to the low half of byte 1, which gives 00 01 23.
                int byte = 2 - d / 2;
                packed[byte] = static_cast<uint8_t>(packed[byte] | (d % 2 ? digit << 4 : digit));
            }
            // 0xFF lies above every letter, which places numbers after words.
            o[0] = 0xFF;
            std::memcpy(o + 1, packed, 3);
        } else {
            std::memset(o, ' ', 4);
            // Letters after the fourth are passed over but still consumed, so "volume" gives
            // "VOLU" and no second segment.
            for (int k = 0; i < n && isLetter(m[i]); ++i, ++k)
                if (k < 4) o[k] = m[i];
        }
    }
}

// An empty tag, as in an unused descriptor, means that there is no subfield and the value is the
// field itself.
bool hasCode(const FieldDesc *d) {
    return d && d->tag[0] != 0;
}

} // namespace

// Sets the descriptors to the place from which REC_GetSource is to go on, then takes one step.
// With from 0 the search starts at the beginning of the record.
bool LNK_FirstValue(Record *rec, const FieldSource *src, uint16_t from, FieldDesc *f, FieldDesc *s) {
    FLD_Init(f);
    FLD_Init(s);
    if (src->tag_entry == nullptr) return false;
    if (from > 0) {
        if (src->tag_entry->has_subfields) {
            // With subfields the search stays in field occurrence from and stands one before the
            // wanted subfield. Without them it stands one before the field itself: from 3 sets
            // occurrence 2, so that the next one found is the third.
            f->occurrence = from;
            s->occurrence =
                static_cast<uint16_t>(src->subfield_occurrence ? src->subfield_occurrence - 1 : 0);
        } else {
            f->occurrence = static_cast<uint16_t>(from - 1);
        }
    }
    return REC_GetSource(rec, f, s, src) == 0;
}

namespace {

// Adds or removes the linking record's id in the back-link field of the linked record.
int backLink(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
             uint32_t linked, char mode) {
    if (pool == nullptr || link->target_file == nullptr) return 0;
    Record target{};
    if (REC_Read(pool, link->target_file, linked, &target, REC_MaxRecLen(), REC_INTERNAL) != 0)
        return 0;
    const FieldSource *src = &lt->back_tag;
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    bool found = false;
    // The loop stops with f and s still on the matching value, and the deletion below relies on
    // that position.
    while (!found && REC_GetSource(&target, &f, &s, src) == 0) {
        const FieldDesc *v = hasCode(&s) ? &s : &f;
        found = v->length >= 4 && static_cast<uint32_t>(MEM_GetFW(v->data)) == rec->id;
    }
    int rc = 0;
    bool changed = false;
    if (mode == 'D' && found) {
        rc = REC_DeleteField(&target, &f, hasCode(&s) ? &s : nullptr);
        changed = rc == 0;
    } else if (mode != 'D' && !found && src->tag_entry) {
        uint8_t id[4];
        MEM_PutFW(id, static_cast<int32_t>(rec->id));
        uint8_t data[10];
        FieldDesc nf;
        FLD_Init(&nf);
        std::memcpy(nf.tag, src->tag_entry->tag, 3);
        if (src->indicator1) {
            nf.indicators[0] = src->indicator1;
            nf.indicators[1] = src->indicator2;
        }
        nf.occurrence = REC_LAST; // a new field after the others of the tag
        if (src->subfield_entry) {
            // The subfield form puts six bytes before the id: mark, code, the length 4 in two
            // bytes, then the same 2 that the plain form keeps in attr1, and a zero. That makes 10
            // bytes in all.
            data[0] = REC_SUBFIELD_MARK;
            data[1] = static_cast<uint8_t>(src->subfield_entry->tag[0]);
            MEM_PutHW(data + 2, 4);
            data[4] = 2;
            data[5] = 0;
            std::memcpy(data + 6, id, 4);
            nf.data = data;
            nf.length = 10;
        } else {
            std::memcpy(data, id, 4);
            nf.attr1 = 2;
            nf.data = data;
            nf.length = 4;
        }
        rc = REC_InsertField(&target, &nf, nullptr);
        changed = rc == 0;
    }
    // The linked record is written back only if its fields changed, and not when CAT_Set fails.
    if (changed) {
        rc = CAT_Set(&target);
        if (rc >= 0) {
            REC_PutHead(&target);
            uint8_t key[4];
            MEM_PutFW(key, static_cast<int32_t>(linked));
            DbmDatum k{4, key};
            // Built after CAT_Set and REC_PutHead, so that it takes the record's length and buffer
            // as those calls leave them.
            DbmDatum d{target.length, target.buffer};
            rc = DBM_Update(pool->name, link->target_file->number, &k, &d);
        }
    }
    REC_Free(&target);
    return rc < 0 ? rc : 0;
}

} // namespace

// Makes the key that LNK_Field stores; '*' and '?' have no special meaning in it. A null out is
// passed over and the result is 0 in all cases.
int VOL_Convert(uint8_t *out, const char *value, int length) {
    if (out) volumeKey(out, value, length, false, 0);
    return 0;
}

// Builds the key by the same rules as VOL_Convert, so search and stored keys agree except in the
// wildcard segments. "Bd*" gives "BD" with two blanks and then four fill bytes; 0x00 is the lowest
// and 0xFF the highest value for them.
int VOL_Retrieve(uint8_t *out, const char *text, int length, uint8_t fill) {
    if (out) volumeKey(out, text, length, true, fill);
    return 0;
}

// Handles one link value. The subfield is taken before the field, for the link as for the extra
// value, and a value under 4 bytes cannot hold an id and is skipped. The key comes from the values
// passed in, so mode 'D' removes an entry only when given the same values that created it.
int LNK_Field(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
              FieldDesc *fld, FieldDesc *sub, FieldDesc *aux, FieldDesc *auxSub, char mode) {
    if (link == nullptr || lt == nullptr || rec == nullptr || fld == nullptr) return 0;
    const FieldDesc *value = hasCode(sub) ? sub : fld;
    const FieldDesc *extra = hasCode(auxSub) ? auxSub : aux;
    if (value->data == nullptr || value->length < 4) return 0;
    if (lt->role & DD_LT_BACK)
        return backLink(pool, link, lt, rec, static_cast<uint32_t>(MEM_GetFW(value->data)), mode);
    if (pool == nullptr) return 0;
    DataDictFile *list = GEN_DDFile(pool->files, link->list);
    if (list == nullptr) return 0;
    // Zeroed in full, because short extra values and the lengthening to index_len rely on the
    // bytes behind them being zero.
    uint8_t key[DBM_MAX_KEY] = {};
    uint32_t keyLength = 4;
    std::memcpy(key, value->data, 4);
    const uint32_t extraLength = extra && extra->data ? extra->length : 0;
    if (lt->role & DD_LT_SUBLIB) {
        if (extraLength > 0) {
            // The value "AB" gives the id, 41 42 and three zero bytes, with length 9 however short
            // the value is.
            std::memcpy(key + 4, extra->data, extraLength < 5 ? extraLength : 5);
            keyLength = 9;
        }
    } else if (lt->role & DD_LT_SEQUENCE) {
        if (extraLength > 0) {
            std::memcpy(key + 4, extra->data, extraLength < 4 ? extraLength : 4);
            keyLength = 8;
        }
    } else if (lt->role & DD_LT_SORT) {
        VOL_Convert(key + 4, extraLength ? reinterpret_cast<const char *>(extra->data) : nullptr,
                    static_cast<int>(extraLength));
        // Unlike the other two kinds, a sort link without a value keeps the full length, with a
        // volume key of 16 zero bytes.
        keyLength = 20;
    }
    // Only ever lengthens the key: a plain link in a list with index_len 20 gets 16 zero bytes
    // behind the id. The upper limit keeps the length inside the key array.
    if (list->index_len > keyLength && list->index_len <= DBM_MAX_KEY) keyLength = list->index_len;
    // When IDX_Collect returns true the list is not updated here.
    if (IDX_Collect(list->number, key, keyLength, rec->id, mode)) return 0;
    uint8_t id[4];
    MEM_PutFW(id, static_cast<int32_t>(rec->id));
    DbmDatum k{keyLength, key};
    DbmDatum d{4, id};
    int rc = mode == 'D' ? DBM_ListDel(pool->name, list->number, &k, &d)
                         : DBM_ListIns(pool->name, list->number, &k, &d);
    return rc < 0 ? rc : 0;
}

// A back link needs no list, as it is kept in the linked record; every other role needs one.
bool LNK_KeptTag(const DataDictLink *link, const DataDictLinkTag *lt) {
    const bool back = (lt->role & DD_LT_BACK) != 0;
    return lt->role != 0 && (link->list != 0 || back);
}

int LNK_Link(DataDictPool *pool, DataDictLink *link, Record *rec, char mode) {
    for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
        if (!LNK_KeptTag(link, lt)) continue;
        FieldDesc f, s;
        FLD_Init(&f);
        FLD_Init(&s);
        // f and s carry the position from one call to the next, so they are set up once before the
        // loop and must not be changed inside it.
        while (REC_GetSource(rec, &f, &s, &lt->link_tag) == 0) {
            FieldDesc af, as;
            FLD_Init(&af);
            FLD_Init(&as);
            auto search = [&](const FieldSource *src) {
                // If the extra value comes from the same tag as the link, the search starts in the
                // link's own field, so the third field's link is paired with the third field's
                // volume. For another tag it starts at the beginning of the record.
                uint16_t from = src->tag_entry && src->tag_entry == lt->link_tag.tag_entry
                                    ? f.occurrence
                                    : 0;
                return LNK_FirstValue(rec, src, from, &af, &as);
            };
            bool got = false;
            if (lt->role & (DD_LT_SORT | DD_LT_SUBLIB)) {
                got = search(&lt->key);
                // The second key is only a fallback for sort links whose first key gives nothing.
                if (!got && (lt->role & DD_LT_SORT)) got = search(&lt->key2);
            }
            if (lt->role & DD_LT_SEQUENCE) got = search(&lt->seq_tag);
            if (!got) {
                // Clears whatever a failed search left behind, so that LNK_Field sees no extra
                // value.
                FLD_Init(&af);
                FLD_Init(&as);
            }
            int rc = LNK_Field(pool, link, lt, rec, &f, &s, &af, &as, mode);
            if (rc < 0) return rc;
        }
    }
    return 0;
}

// Stops at the first negative result; links handled before it stay as they were made.
int LNK_Record(DataDictPool *pool, DataDictFile *file, Record *rec, char mode) {
    if (file == nullptr || rec == nullptr) return 0;
    for (DataDictLink *link = file->links; link; link = link->next) {
        int rc = LNK_Link(pool, link, rec, mode);
        if (rc < 0) return rc;
    }
    return 0;
}
