// Link expansion and its removal (see link_expansion.h).
#include "server/records/link_expansion.h"

#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/records/editing.h"

namespace {

// Fills in the values that a record's links point to, and takes such subfields out again. Both
// entry points walk the links of the data-dictionary file and their link tags, copy the link
// values out of the record, and work out a destination for each value. Expansion then reads the
// linked record and places either its subfields or one value at the destination; removal deletes
// subfields that the reference field defines. The record is changed in place during the walk, so
// positions in it are looked up again by tag and occurrence rather than kept.
constexpr uint32_t kTextBufferSize = 500;

// One occurrence of a link value, kept apart from the record so that the record may change
// while the occurrences are worked off.
struct LinkValue {
    uint16_t occurrence;
    uint16_t sub_occurrence; // 0: the link value is the whole field
    std::string value;
};

// REC_GetSource resumes from the descriptors of its previous call, so fld and sub must live across
// the whole loop and be initialised only once before it.
std::vector<LinkValue> linkValues(Record *rec, const FieldSource *source) {
    std::vector<LinkValue> values;
    FieldDesc fld, sub;
    FLD_Init(&fld);
    FLD_Init(&sub);
    while (REC_GetSource(rec, &fld, &sub, source) == 0) {
        // The subfield counts only when one was found; otherwise the whole field is the value. The
        // third link subfield in the second field occurrence gives occurrence 2 and sub_occurrence
        // 3.
        const bool with_sub = source->tag_entry->has_subfields && sub.data;
        const FieldDesc &v = with_sub ? sub : fld;
        values.push_back({fld.occurrence, with_sub ? sub.occurrence : uint16_t(0),
                          std::string(reinterpret_cast<const char *>(v.data), v.length)});
        // Bounds the walk. The test follows the insertion, so at most REC_LAST + 1 values are
        // returned.
        if (values.size() > REC_LAST) break;
    }
    return values;
}

// Positional insertion may leave the field's subfields out of code order: the record is then
// marked so that lookups (the destination test among them) scan whole fields and find what
// was placed.
void markUnordered(Record *rec, FieldDesc fld) {
    // One mark covers the whole record, so a record already marked needs no second scan.
    if (rec->marker == REC_UNORDERED) return;
    if (REC_GetField(rec, &fld, nullptr) != 0) return;
    FieldDesc s;
    uint8_t last = 0;
    for (int rc = FLD_GetFirstSubfield(rec, &fld, &s); rc == 0;
         rc = FLD_GetNextSubfield(rec, &fld, &s)) {
        // Codes are compared unsigned, so bytes from 0x80 up rank above ASCII. Equal neighbours
        // are in order; a, x, b is not, because b is below x.
        const uint8_t code = static_cast<uint8_t>(s.tag[0]);
        if (code < last) {
            rec->marker = REC_UNORDERED;
            REC_PutHead(rec);
            return;
        }
        last = code;
    }
}

// True when the role has no bit set besides DD_LT_LIST; usable() turns such link tags away.
bool plainTag(const DataDictLinkTag *lt) {
    return (lt->role & ~DD_LT_LIST) == 0;
}

// Copies at most three bytes, so the dictionary tag needs no terminator; a shorter tag leaves the
// remaining bytes as FLD_Init set them.
void setTag(FieldDesc *fld, const DataDictTag *tag) {
    FLD_Init(fld);
    std::memcpy(fld->tag, tag->tag, strnlen(tag->tag, 3));
}

// The destination of one link value: the field and, when it names one, the subfield.
struct Destination {
    FieldDesc fld;
    FieldDesc sub;
    // When false, sub is not a search key and null must be passed in its place.
    bool with_sub;
};

Destination destinationOf(const DataDictLinkTag *lt, const LinkValue &v) {
    Destination d{};
    const FieldSource &dest = lt->dest_tag;
    setTag(&d.fld, dest.tag_entry);
    if (dest.indicator1 || dest.indicator2) {
        // A null first indicator switches the comparison off, as REC_DelLinkSource relies on, so a
        // blank stands in when only the second one is given.
        d.fld.indicators[0] = dest.indicator1 ? dest.indicator1 : ' ';
        d.fld.indicators[1] = dest.indicator2;
    }
    const bool same = std::strncmp(dest.tag_entry->tag, lt->link_tag.tag_entry->tag, 3) == 0;
    // Within one tag each link value belongs to its own field: a link in occurrence 3 has its
    // destination in occurrence 3. Under a different tag the destination is occurrence 1.
    d.fld.occurrence = same ? v.occurrence : 1;
    d.with_sub = dest.subfield_entry != nullptr;
    if (d.with_sub) {
        d.sub.tag[0] = dest.subfield_entry->tag[0];
        d.sub.occurrence = v.sub_occurrence ? v.sub_occurrence : 1;
    }
    return d;
}

// Takes the destination by value because REC_GetField fills in the descriptors it is given; the
// caller's copy stays usable as a search key.
bool present(Record *rec, Destination d) {
    return REC_GetField(rec, &d.fld, d.with_sub ? &d.sub : nullptr) == 0;
}

bool defines(const DataDictTag *tag, char code) {
    if (tag == nullptr) return false;
    const char c[2] = {code, '\0'};
    return GEN_DDTag(tag->subfields, c) != nullptr;
}

// The editing procedure that the application file gives this link, or none.
EditNode *linkProcedure(ApplDictFile *file, const DataDictFile *ddf, const DataDictLink *link) {
    // The first entry with a format wins, matched by the link itself or, when the entry carries no
    // link pointer, by file number and link number. Matching entries without a format are passed
    // over.
    for (ApplDictLink *l = file->links; l; l = l->next) {
        if (l->dd_link == link && l->format) return l->format;
        if (l->dd_link == nullptr && l->dd_file_no == ddf->number &&
            l->dd_link_no == link->number && l->format)
            return l->format;
    }
    return nullptr;
}

// Copies the chosen subfields of the linked field behind the first subfield of the
// destination field, in their order.
void copySubfields(Record *rec, Record *linked, const DataDictLink *link, const DataDictLinkTag *lt,
                   Destination d) {
    const DataDictTag *ref = link->ref_tag.tag_entry;
    if (ref == nullptr) return;
    FieldDesc lf;
    setTag(&lf, ref);
    lf.occurrence = 1;
    if (REC_GetField(linked, &lf, nullptr) != 0) return;
    // Without a code list, the subfields that the reference tag defines are chosen. In both cases
    // the link tag's field must define the code too.
    const char *codes = link->sublink_text && link->sublink_text[0] ? link->sublink_text : nullptr;
    struct Copy {
        char code;
        uint8_t attr1;
        std::string data;
    };
    // The data is copied out of the linked record first, then inserted in a second pass. With
    // codes "ca" and linked subfields a, b, c, the copies are a and c: the linked order counts,
    // not that of the list.
    std::vector<Copy> copies;
    FieldDesc s;
    for (int rc = FLD_GetFirstSubfield(linked, &lf, &s); rc == 0;
         rc = FLD_GetNextSubfield(linked, &lf, &s)) {
        const char code = s.tag[0];
        if (codes ? std::strchr(codes, code) == nullptr : !defines(ref, code)) continue;
        if (!defines(lt->link_tag.tag_entry, code)) continue;
        copies.push_back({code, s.attr1, std::string(reinterpret_cast<char *>(s.data), s.length)});
    }
    // Inserting the last first right behind the first subfield keeps the linked order.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        FieldDesc fld = d.fld, first, nsub;
        // Looked up anew for each copy because the previous insertion changed the field. With x
        // first and copies a and b, inserting b gives x b, then a gives x a b. A failure ends the
        // copying but leaves earlier insertions in place.
        if (REC_GetField(rec, &fld, nullptr) != 0) return;
        if (FLD_GetFirstSubfield(rec, &fld, &first) != 0) return;
        FLD_Init(&nsub);
        nsub.tag[0] = it->code;
        nsub.attr1 = it->attr1;
        nsub.length = static_cast<uint16_t>(it->data.size());
        nsub.data = reinterpret_cast<uint8_t *>(it->data.data());
        if (FLD_InsertSubfieldAfter(rec, &fld, &nsub, &first) != 0) return;
        markUnordered(rec, d.fld);
    }
}

// Places the value of a plain link: a subfield after the link subfield, or a new field.
int placeValue(Record *rec, const DataDictLinkTag *lt, Destination d, const LinkValue &v,
               std::string &value) {
    if (value.empty()) return 0;
    FieldDesc fld = d.fld;
    if (d.with_sub) {
        // A subfield destination needs a link subfield to stand behind. Without one, or when the
        // field or that subfield is not found, nothing is placed and 0 lets the caller go on with
        // the next value.
        if (lt->link_tag.subfield_entry == nullptr || v.sub_occurrence == 0) return 0;
        if (REC_GetField(rec, &fld, nullptr) != 0) return 0;
        FieldDesc after;
        FLD_Init(&after);
        after.tag[0] = lt->link_tag.subfield_entry->tag[0];
        // The same occurrence number ties value to link: the value for the second link subfield
        // goes right behind that second one.
        after.occurrence = v.sub_occurrence;
        if (FLD_GetSubfield(rec, &fld, &after) != 0) return 0;
        FieldDesc nsub;
        FLD_Init(&nsub);
        nsub.tag[0] = d.sub.tag[0];
        nsub.attr1 = 1;
        nsub.length = static_cast<uint16_t>(value.size());
        nsub.data = reinterpret_cast<uint8_t *>(value.data());
        int rc = FLD_InsertSubfieldAfter(rec, &fld, &nsub, &after);
        if (rc == 0) markUnordered(rec, d.fld);
        return rc;
    }
    fld.attr1 = 1;
    fld.occurrence = 0;
    fld.length = static_cast<uint16_t>(value.size());
    fld.data = reinterpret_cast<uint8_t *>(value.data());
    return REC_InsertField(rec, &fld, nullptr);
}

// The value of a linked record: its text by the link's procedure, else its reference field.
std::string linkedValue(EditNode *procedure, Record *linked, const DataDictLink *link) {
    // A procedure takes precedence over the reference field, even when it yields empty text, which
    // placeValue then ignores.
    if (procedure) {
        DataBuffer text{};
        MEM_DataInit(&text, kTextBufferSize);
        EDT_Record(&text, procedure, linked);
        // The text must be copied before MEM_DataFree releases the buffer.
        std::string s(text.data ? text.data : "", text.length);
        MEM_DataFree(&text);
        return s;
    }
    const FieldSource &ref = link->ref_tag;
    if (ref.tag_entry == nullptr) return {};
    FieldDesc fld, sub;
    setTag(&fld, ref.tag_entry);
    fld.occurrence = 1;
    FLD_Init(&sub);
    if (ref.subfield_entry) {
        sub.tag[0] = ref.subfield_entry->tag[0];
        sub.occurrence = 1;
        if (REC_GetField(linked, &fld, &sub) != 0) return {};
        return std::string(reinterpret_cast<char *>(sub.data), sub.length);
    }
    if (REC_GetField(linked, &fld, nullptr) != 0) return {};
    return std::string(reinterpret_cast<char *>(fld.data), fld.length);
}

bool usable(const DataDictLinkTag *lt) {
    return !plainTag(lt) && lt->link_tag.tag_entry && lt->dest_tag.tag_entry;
}

} // namespace

int REC_ExpandLink(ApplDictPool *pool, ApplDictFile *file, Record *rec) {
    if (pool == nullptr || file == nullptr || file->dd_file == nullptr || rec == nullptr) return 0;
    DataDictFile *ddf = file->dd_file;
    for (DataDictLink *link = ddf->links; link; link = link->next) {
        EditNode *procedure = linkProcedure(file, ddf, link);
        // A link without a target file points to records of its own file.
        DataDictFile *target = link->target_file ? link->target_file : ddf;
        for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
            if (!usable(lt)) continue;
            for (const LinkValue &v : linkValues(rec, &lt->link_tag)) {
                Destination d = destinationOf(lt, v);
                // An existing destination is left untouched, and the linked record is not even
                // read.
                if (present(rec, d)) continue;
                uint32_t id = EDT_ValueToId(v.value.data(), uint32_t(v.value.size()));
                Record linked{}; // REC_Read allocates it, and frees it when the read fails
                int rc =
                    REC_Read(pool->dd_pool, target, id, &linked, REC_MaxRecLen(), REC_EXTERNAL);
                if (rc != 0) {
                    if (linked.buffer) REC_Free(&linked);
                    // A negative result ends the values of this link tag only; the next link tag
                    // is still worked off, and the function returns 0 regardless.
                    if (rc < 0) break;
                    continue; // no such record: this occurrence stays as it is
                }
                // A code list is enough to select subfield copying, even without with_subfields.
                // On both copying paths rc stays 0, and the procedure is not used.
                if (link->sublink_text && link->sublink_text[0]) {
                    copySubfields(rec, &linked, link, lt, d);
                } else if (link->with_subfields) {
                    copySubfields(rec, &linked, link, lt, d);
                } else {
                    std::string value = linkedValue(procedure, &linked, link);
                    rc = placeValue(rec, lt, d, v, value);
                }
                REC_Free(&linked);
                if (rc < 0) break;
            }
        }
    }
    return 0;
}

int REC_DelLinkSource(ApplDictPool *, ApplDictFile *file, Record *rec) {
    if (file == nullptr || file->dd_file == nullptr || rec == nullptr) return 0;
    for (DataDictLink *link = file->dd_file->links; link; link = link->next) {
        const DataDictTag *ref = link->ref_tag.tag_entry;
        if (!link->with_subfields || ref == nullptr) continue;
        for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
            if (!usable(lt)) continue;
            for (const LinkValue &v : linkValues(rec, &lt->link_tag)) {
                Destination d = destinationOf(lt, v);
                if (present(rec, d)) continue;
                FieldDesc fld = d.fld;
                fld.indicators[0] = '\0'; // indicators are not compared
                if (REC_GetField(rec, &fld, nullptr) != 0) continue;
                // Each deletion changes the field being walked, so the walk restarts from the
                // first subfield until a pass deletes nothing. If the reference tag defines a and
                // b, a field with x a a b takes three deleting passes and a fourth that finds
                // nothing. A failed deletion also ends the loop, so it cannot spin.
                for (bool removed = true; removed;) {
                    removed = false;
                    FieldDesc s;
                    for (int rc = FLD_GetFirstSubfield(rec, &fld, &s); rc == 0;
                         rc = FLD_GetNextSubfield(rec, &fld, &s)) {
                        if (!defines(ref, s.tag[0])) continue;
                        FieldDesc gone;
                        FLD_Init(&gone);
                        gone.tag[0] = s.tag[0];
                        // The walk stops at the first defined code it meets, so the subfield found
                        // is the first occurrence of its code.
                        gone.occurrence = 1;
                        removed = FLD_DeleteSubfield(rec, &fld, &gone) == 0;
                        break;
                    }
                }
            }
        }
    }
    return 0;
}
