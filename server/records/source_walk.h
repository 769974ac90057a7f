// The walk over the occurrences of a field reference, shared by REC_GetSource and
// REC_NextSource (they differ only in how they find a field occurrence).
#pragma once

#include <cstdint>

#include "server/records/rec.h"

/// The next value of source in rec after the one fld and sub describe (fld->occurrence 0:
/// the first; source->tag_entry set): lookup(f) describes occurrence f of the source's tag
/// into fld and answers 0 when the record has it. 0 with the value in fld (and sub for a
/// subfield source), 1 when there is no further one.
template <class Lookup>
int REC_WalkSource(Record *rec, FieldDesc *fld, FieldDesc *sub, const FieldSource *source,
                   Lookup lookup) {
    const DataDictTag *tag = source->tag_entry;
    const uint16_t fLo = source->tag_occurrence ? source->tag_occurrence : 1;
    const uint16_t fHi = source->tag_occurrence ? source->tag_occurrence : tag->max_occurrences;
    if (!tag->has_subfields) {
        uint32_t f = fld->occurrence == 0 ? fLo : uint32_t(fld->occurrence) + 1;
        if (f > fHi) return 1;
        return lookup(static_cast<uint16_t>(f)) == 0 ? 0 : 1;
    }
    const DataDictTag *se = source->subfield_entry;
    if (se == nullptr) return 1;
    const uint16_t sLo = source->subfield_occurrence ? source->subfield_occurrence : 1;
    const uint16_t sHi =
        source->subfield_occurrence ? source->subfield_occurrence : se->max_occurrences;
    uint32_t f = fld->occurrence == 0 ? fLo : fld->occurrence;
    uint32_t s = fld->occurrence == 0 ? sLo : uint32_t(sub->occurrence) + 1;
    for (; f <= fHi; ++f, s = sLo) {
        if (lookup(static_cast<uint16_t>(f)) != 0) return 1;
        // The s-th such subfield of the field or the next field: a field without an s-th
        // one has no later one either.
        if (s <= sHi) {
            FLD_Init(sub);
            sub->tag[0] = se->tag[0];
            sub->occurrence = static_cast<uint16_t>(s);
            if (FLD_GetSubfield(rec, fld, sub) == 0) return 0;
        }
    }
    return 1;
}
