// Duplicate search over the duplicate-check keys of a file.
#include "server/records/duplicate_search.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/retrieval.h"

namespace {

// How one key judges a candidate. Nothing means the record has no value for the key, Missing that
// the candidate lacks the field or subfield, Different that the indicators or values disagree.
// narrow treats Nothing and Missing differently for comparison-only keys, so the two must stay
// apart.
enum class Outcome { Nothing, Missing, Different, Duplicate };

bool sameSubfield(const FieldSource &a, const FieldSource &b) {
    // Two whole-field sources match each other, but a whole-field source never matches one with a
    // subfield.
    if (a.subfield_entry == nullptr || b.subfield_entry == nullptr)
        return a.subfield_entry == b.subfield_entry;
    return std::strcmp(a.subfield_entry->tag, b.subfield_entry->tag) == 0;
}

// The index of the file on the key's tag and subfield whose indicator pattern, when it has
// one, equals the field's indicators.
DataDictIndex *keyIndex(DataDictFile *file, const FieldSource &key, const FieldDesc &fld) {
    if (key.tag_entry == nullptr) return nullptr;
    for (DataDictIndex *ix = file->indexes; ix; ix = ix->next) {
        const FieldSource &s = ix->source;
        if (s.tag_entry == nullptr || std::strcmp(s.tag_entry->tag, key.tag_entry->tag) != 0)
            continue;
        if (!sameSubfield(s, key)) continue;
        // An index without a first indicator takes the field whatever its indicators are.
        // Otherwise absent indicators count as blanks on both sides, so a pattern of "1" alone
        // fits a field with "1" or "1 " but not one with "10".
        if (s.indicator1) {
            char i1 = fld.indicators[0] ? fld.indicators[0] : ' ';
            char i2 = fld.indicators[0] && fld.indicators[1] ? fld.indicators[1] : ' ';
            char p2 = s.indicator2 ? s.indicator2 : ' ';
            if (s.indicator1 != i1 || p2 != i2) continue;
        }
        return ix;
    }
    return nullptr;
}

// Compares over the shorter length; the longer value is greater when the shorter is its
// prefix. foldCase compares letters without regard to case.
int compareValues(const uint8_t *a, int na, const uint8_t *b, int nb, bool foldCase) {
    int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        int x = a[i], y = b[i];
        if (foldCase) {
            x = std::toupper(x);
            y = std::toupper(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // "ab" against "abc" agrees over two bytes, so the lengths decide and the result is -1.
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// The record's values of the key compared with the candidate's first field of that tag.
Outcome compareKey(const DataDictDouble &key, Record *rec, Record *cand) {
    Outcome outcome = Outcome::Nothing;
    const bool withIndicators = key.with_indicators == 'Y';
    const bool wholeField = key.field.subfield_entry == nullptr || key.with_subfields == 'Y';
    // The data dictionary carries no per-tag case mode, so values compare byte by byte.
    const bool foldCase = false;
    FieldDesc fld, sub;
    FLD_Init(&fld);
    FLD_Init(&sub);
    // Each value the record has for the key is tried in turn. The first equal one ends the search.
    // Without an equal one, the outcome of the last value tried is returned, and a record without
    // values leaves Nothing.
    while (REC_GetSource(rec, &fld, &sub, &key.field) == 0) {
        FieldDesc own, ownSub;
        FLD_Copy(&own, &fld);
        FLD_Copy(&ownSub, &sub);
        FieldDesc cf;
        FLD_Init(&cf);
        std::memcpy(cf.tag, fld.tag, 4);
        cf.occurrence = 1;
        if (withIndicators) std::memcpy(cf.indicators, fld.indicators, 3);
        if (REC_GetField(cand, &cf, nullptr) != 0) {
            outcome = Outcome::Missing;
            continue;
        }
        FieldDesc cs;
        FLD_Init(&cs);
        if (key.field.subfield_entry != nullptr) {
            cs.tag[0] = key.field.subfield_entry->tag[0];
            cs.occurrence = 1;
            if (FLD_GetSubfield(cand, &cf, &cs) != 0) {
                outcome = Outcome::Missing;
                continue;
            }
        }
        if (withIndicators && std::strcmp(cf.indicators, own.indicators) != 0) {
            outcome = Outcome::Different;
            continue;
        }
        // A key with a subfield still compares the entire field when with_subfields is 'Y'. The
        // subfield must exist in the candidate in that case too, because it was looked up above.
        int c = wholeField
                    ? compareValues(own.data, own.length, cf.data, cf.length, foldCase)
                    : compareValues(ownSub.data, ownSub.length, cs.data, cs.length, foldCase);
        if (c == 0) return Outcome::Duplicate;
        outcome = Outcome::Different;
    }
    return outcome;
}

// Keeps the candidates that the key (and, for COMPARE, every comparison-only key) accepts.
int narrow(DataDictPool *pool, DataDictFile *file, const DataDictDouble &key, Record *rec,
           const IdList &candidates, IdList *result) {
    Record cand{};
    int rc = 0;
    for (uint32_t i = 0; i < candidates.count && rc >= 0; ++i) {
        int32_t id = candidates.ids[i];
        if (REC_Read(pool, file, static_cast<uint32_t>(id), &cand, REC_MaxRecLen(), rec->form) != 0)
            continue; // an unreadable candidate drops out
        bool keep = compareKey(key, rec, &cand) == Outcome::Duplicate;
        // A key with found 'C' also asks the keys whose found is 0, which DUB_Search never uses
        // for a lookup. They can only reject: Missing or Different drops the candidate, while
        // Nothing, where the record itself has no value to compare, leaves it in.
        if (keep && key.found == 'C') {
            for (DataDictDouble *other = file->doubles; other && keep; other = other->next) {
                if (other->found != 0) continue;
                Outcome o = compareKey(*other, rec, &cand);
                if (o == Outcome::Missing || o == Outcome::Different) keep = false;
            }
        }
        REC_Free(&cand);
        if (keep && LST_Put(result, id) != 0) rc = RET_E_MEMORY;
    }
    return rc;
}

} // namespace

// Walks the searching keys in dictionary order and looks up each value of the record in a fitting
// index, then lets narrow check what was found. The search ends with the first lookup that leaves
// accepted candidates, so the result comes from one value of one key and is not a union over the
// keys.
int DUB_Search(DataDictPool *pool, DataDictFile *file, Record *rec, IdList *result, char mode) {
    (void)pool;
    if (result == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    if (result->ids == nullptr || result->capacity <= 0) {
        if (LST_Alloc(result, 0) != 0) return RET_E_MEMORY;
    } else {
        LST_Clear(result);
    }
    if (file == nullptr || COMM.current_pool == nullptr) return 0;
    DataDictPool *dd = COMM.current_pool->dd_pool;
    IdList found{};
    int rc = 0;
    bool done = false;
    for (DataDictDouble *key = file->doubles; key && !done && rc >= 0; key = key->next) {
        if (key->found == 0) continue;
        FieldDesc fld, sub;
        FLD_Init(&fld);
        FLD_Init(&sub);
        while (!done && REC_GetSource(rec, &fld, &sub, &key->field) == 0) {
            const FieldDesc &value = key->field.subfield_entry ? sub : fld;
            if (value.length == 0) continue;
            DataDictIndex *ix = keyIndex(file, key->field, fld);
            if (ix == nullptr) continue;
            // This buffer is a view of the record's own bytes, made without copying. It must not
            // be freed and is valid only while the record's data stays in place.
            DataBuffer text{value.length, value.length,
                            reinterpret_cast<char *>(const_cast<uint8_t *>(value.data))};
            // The lookup may read other records into its own buffers, not this one: the
            // descriptors stay valid.
            FieldDesc keepFld, keepSub;
            FLD_Copy(&keepFld, &fld);
            FLD_Copy(&keepSub, &sub);
            uint32_t fc = rec->field_cursor, sc = rec->subfield_cursor;
            if (RET_IntField(COMM.current_pool, file, ix, &text, fld.indicators, &found) != 0) {
                continue;
            }
            rec->field_cursor = fc;
            rec->subfield_cursor = sc;
            FLD_Copy(&fld, &keepFld);
            FLD_Copy(&sub, &keepSub);
            // In these modes the record's own number is squeezed out in place, since a stored
            // record would otherwise be found as its own duplicate. For record 7, the list 5, 7, 9
            // becomes 5, 9 with count 2.
            if ((mode == 'U' || mode == 'C') && rec->id != 0) {
                uint32_t n = 0;
                for (uint32_t i = 0; i < found.count; ++i)
                    if (found.ids[i] != static_cast<int32_t>(rec->id))
                        found.ids[n++] = found.ids[i];
                found.count = n;
            }
            if (found.count == 0) {
                // With not_found 'N' a lookup without hits ends the whole search. Any other
                // setting goes on to the key's next value and then to the next key.
                if (key->not_found == 'N') done = true;
                continue;
            }
            rc = narrow(dd, file, *key, rec, found, result);
            if (rc < 0) break;
            // Here 'N' also ends the search when candidates were found but narrow rejected all of
            // them.
            if (result->count > 0 || key->not_found == 'N') done = true;
        }
    }
    LST_Free(&found);
    // After an error the caller gets an empty list, not the candidates collected before it.
    if (rc < 0) {
        LST_Clear(result);
        return rc;
    }
    if (result->count > 1) LST_Sort(result);
    return 0;
}
