// Record preparation and link resolution.
#include "server/records/record_prep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/record_checks.h"
#include "server/records/editing.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/linked_retrieval.h"
#include "server/records/numbering.h"
#include "server/records/rec_store.h"
#include "server/records/retrieval.h"
#include "server/records/record_scripts.h"
#include "server/records/pool_counters.h"
#include "server/records/result_sets.h"

namespace {

// Initial size of the message buffer that REC_Prepare sets up for one preparation and frees before
// it returns.
constexpr uint32_t MESSAGE_BUFFER = 2000;
// Upper limit for the search text taken from a query reference, counted after its leading "?" has
// been dropped.
constexpr size_t QUERY_MAX = 299;
// Sets both the initial size of the buffer for a formatted candidate and the longest text
// compareCandidate takes from it. The limit also keeps the length within the 16 bits it is cast
// to.
constexpr uint32_t FORM_BUFFER = 7500;
// The prefix starts with "?", so a longer reference such as "?VID=A17" also counts as a query in
// LNK_PrepField and is searched before createLinked sees it.
constexpr const char *VID = "?VID=";

// The results are zero or positive because searchReference returns them in the same int as its
// negative error codes; test for a negative value first.
enum Found { NONE = 0, ONE = 1, SEVERAL = 2 };

// The created-record collection of the running LNK_NPrepRecord (none outside it).
CreatedRecordEntry **gCollect = nullptr;
// Nesting of preparations of created records.
int gDepth = 0;

// A null result means that the source names no tag, which callers use as the test for a link part
// that is not configured.
const char *tagOf(const FieldSource &s) {
    return s.tag_entry ? s.tag_entry->tag : nullptr;
}

// 0 stands for a source that means the whole field, so the result doubles as the test for choosing
// between the field and the subfield descriptor.
char subCode(const FieldSource &s) {
    return s.subfield_entry ? s.subfield_entry->tag[0] : 0;
}

// The string owns its bytes, so it stays valid when the record that the descriptor points into
// changes. A descriptor without data gives an empty string.
std::string text(const FieldDesc &d) {
    return d.data ? std::string(reinterpret_cast<const char *>(d.data), d.length) : "";
}

// At most nine characters are read, so "000000123" gives 123 and the largest result, 999999999,
// still fits an int32_t. Text that does not start with a number gives 0.
long number9(const FieldDesc &d) {
    std::string t = text(d).substr(0, 9);
    return std::strtol(t.c_str(), nullptr, 10);
}

// The value of the source at field occurrence occ (the subfield when the source names one).
bool valueAt(Record *rec, const FieldSource &src, int occ, FieldDesc *fld, FieldDesc *sub) {
    // Both descriptors are cleared first, so a false result does not leave values of an earlier
    // call in them. Indicators narrow the lookup just when the source sets the first one.
    FLD_Init(fld);
    FLD_Init(sub);
    if (tagOf(src) == nullptr || occ < 1) return false;
    std::snprintf(fld->tag, sizeof fld->tag, "%.3s", tagOf(src));
    if (src.indicator1) {
        fld->indicators[0] = src.indicator1;
        fld->indicators[1] = src.indicator2;
    }
    fld->occurrence = static_cast<uint16_t>(occ);
    if (REC_GetField(rec, fld, nullptr) != 0) return false;
    if (!subCode(src)) return true;
    sub->tag[0] = subCode(src);
    // A source without a subfield occurrence means the first one.
    sub->occurrence = src.subfield_occurrence ? src.subfield_occurrence : 1;
    return FLD_GetSubfield(rec, fld, sub) == 0;
}

// REC_GetSource continues from the position held in f and s, so freshly cleared descriptors start
// the walk at the first value. LNK_PrepRecord compares two such counts to see whether a reference
// has left the record.
int countValues(Record *rec, const FieldSource &src) {
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    int n = 0;
    while (REC_GetSource(rec, &f, &s, &src) == 0)
        ++n;
    return n;
}

// Just the files of the current application pool are looked through. A dictionary file without an
// entry there gives null, which callers must handle.
ApplDictFile *applFileOf(const DataDictFile *file) {
    if (COMM.current_pool == nullptr || file == nullptr) return nullptr;
    for (ApplDictFile *f = COMM.current_pool->files; f; f = f->next)
        if (f->dd_file == file) return f;
    return nullptr;
}

// Reports a link problem against the link tag and the target file. Without a message buffer the
// problem is dropped with result 0, so the preparation goes on; otherwise the result of CHK_Error
// is passed up.
int record(DataBuffer *messages, DataDictLink *link, DataDictLinkTag *lt, int occurrence,
           int number) {
    if (messages == nullptr) return 0;
    const char *tag = tagOf(lt->link_tag) ? tagOf(lt->link_tag) : "???";
    char where[8] = "???";
    ApplDictFile *af = applFileOf(link->target_file);
    if (af && COMM.current_pool && COMM.current_pool->name)
        std::snprintf(where, sizeof where, "%1.1s-%3.3s", COMM.current_pool->name, af->name);
    const char *params[5] = {tag, where, nullptr, nullptr, nullptr};
    return CHK_Error(messages, tag, occurrence, number, params);
}

// The field of the reference tag in a candidate, with the indicators the comparison uses.
bool candidateField(const DataDictLink *link, const FieldDesc &refField, Record *cand,
                    FieldDesc *out) {
    // Indicators come from the reference itself when the link compares with indicators, otherwise
    // from the definition of the reference tag if it sets them. createLinked makes the same
    // choice, so a record it creates can be found again by the same reference. Just the first
    // matching field of the candidate is looked at.
    FLD_Init(out);
    std::snprintf(out->tag, sizeof out->tag, "%.3s", tagOf(link->ref_tag));
    if (link->with_indicators) {
        std::memcpy(out->indicators, refField.indicators, 3);
    } else if (link->ref_tag.indicator1) {
        out->indicators[0] = link->ref_tag.indicator1;
        out->indicators[1] = link->ref_tag.indicator2;
    }
    out->occurrence = 1;
    return REC_GetField(cand, out, nullptr) == 0;
}

bool subfieldAt(Record *rec, FieldDesc *fld, char code, int occ, FieldDesc *sub) {
    FLD_Init(sub);
    sub->tag[0] = code;
    sub->occurrence = static_cast<uint16_t>(occ);
    return FLD_GetSubfield(rec, fld, sub) == 0;
}

// 0 when the candidate matches the reference (refRec holds the reference field alone).
int compareCandidate(DataDictLink *link, Record *refRec, FieldDesc *refField,
                     const std::string &reference, Record *cand) {
    // Four ways of comparing, tried in this order: all defined subfields, the listed subfield
    // codes, a display form of the candidate, and the plain values of the reference tag. The start
    // value 1 means that a comparison which finds nothing to compare counts as no match.
    int outcome = 1;
    DataDictTag *refTag = link->ref_tag.tag_entry;
    if (link->with_subfields && refTag) {
        FieldDesc cf;
        if (!candidateField(link, *refField, cand, &cf)) return 1;
        int compared = 0;
        int counts[256] = {};
        FieldDesc rs;
        int walk = FLD_GetFirstSubfield(refRec, refField, &rs);
        for (; walk == 0; walk = FLD_GetNextSubfield(refRec, refField, &rs)) {
            char code[2] = {rs.tag[0], 0};
            if (GEN_DDTag(refTag->subfields, code) == nullptr) continue;
            // Repeated codes are paired by position: the second "a" of the reference is compared
            // with the second "a" of the candidate. The cast keeps codes above 127 from becoming
            // negative array indexes.
            int occ = ++counts[static_cast<uint8_t>(rs.tag[0])];
            FieldDesc cs;
            if (!subfieldAt(cand, &cf, rs.tag[0], occ, &cs)) return 1;
            outcome = FLD_Compare(&rs, &cs, "N");
            if (outcome != 0) return outcome;
            ++compared;
        }
        // A further subfield of the candidate makes them unequal.
        int total = 0;
        FieldDesc cs;
        for (int w = FLD_GetFirstSubfield(cand, &cf, &cs); w == 0;
             w = FLD_GetNextSubfield(cand, &cf, &cs))
            ++total;
        // With "a" and "b" in the reference and "a", "b" and "c" in the candidate, compared is 2
        // and total is 3, so the candidate does not match although both shared subfields are
        // equal.
        if (total > compared) return 1;
        return outcome;
    }
    // Each character of sublink_text is a subfield code, and just its first occurrence counts. For
    // "ab", a reference with "a" alone and a candidate with an equal "a" plus a "b" gives 0 for
    // "a", then -1 for "b", so they differ.
    if (link->sublink_text && *link->sublink_text) {
        FieldDesc cf;
        bool haveCand = candidateField(link, *refField, cand, &cf);
        for (const char *c = link->sublink_text; *c; ++c) {
            FieldDesc rs, cs;
            bool inRef = subfieldAt(refRec, refField, *c, 1, &rs);
            bool inCand = haveCand && subfieldAt(cand, &cf, *c, 1, &cs);
            if (inRef && inCand)
                outcome = FLD_Compare(&rs, &cs, "N");
            else if (inRef)
                outcome = 1;
            else if (inCand)
                outcome = -1;
            // A code that neither side has leaves the outcome as it was. Without the test on inRef
            // and inCand, the start value 1 would end the loop at a first code that is missing on
            // both sides.
            if (outcome != 0 && (inRef || inCand)) return outcome;
        }
        return outcome;
    }
    // The descriptor borrows the bytes of reference, so it must not outlive that string.
    FieldDesc mine;
    FLD_Init(&mine);
    mine.attr1 = 1;
    mine.length = static_cast<uint16_t>(reference.size());
    mine.data = reinterpret_cast<uint8_t *>(const_cast<char *>(reference.data()));
    if (link->ref_form && *link->ref_form) {
        // The display form is looked up and edited with the target as the current file. The global
        // is put back before the comparison, because the caller goes on working with its own file.
        ApplDictFile *saved = COMM.current_file;
        ApplDictFile *target = applFileOf(link->target_file);
        if (target) COMM.current_file = target;
        ApplDictFormat *form = target ? FRM_GetDisplayForm(link->ref_form) : nullptr;
        DataBuffer out{};
        MEM_DataInit(&out, FORM_BUFFER);
        if (form) EDT_Record(&out, form->tags, cand);
        COMM.current_file = saved;
        FieldDesc theirs;
        FLD_Init(&theirs);
        theirs.attr1 = 1;
        theirs.length = static_cast<uint16_t>(out.length < FORM_BUFFER ? out.length : FORM_BUFFER);
        theirs.data = reinterpret_cast<uint8_t *>(out.data);
        // A form that cannot be found counts as a difference. The formatted text lies in out, so
        // the buffer may be freed only after this comparison.
        outcome = form ? FLD_Compare(&theirs, &mine, "N") : 1;
        MEM_DataFree(&out);
        return outcome;
    }
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    // One equal value among all values of the reference tag is enough. The indicator is cleared on
    // a copy, which leaves f and s untouched as the position from which REC_GetSource continues.
    while (REC_GetSource(cand, &f, &s, &link->ref_tag) == 0) {
        const FieldDesc &v = subCode(link->ref_tag) ? s : f;
        FieldDesc value;
        FLD_Copy(&value, &v);
        value.indicators[0] = 0;
        if (FLD_Compare(&value, &mine, "N") == 0) return 0;
    }
    return outcome;
}

// The number of hits of a query reference in the target's application file (none without
// one); the hit's id when there is exactly one.
int searchQuery(DataDictLink *link, const std::string &reference, uint32_t *hits, int32_t *id) {
    *hits = 0;
    // A target outside the current application pool counts as no hits, not as an error.
    ApplDictFile *target = applFileOf(link->target_file);
    if (target == nullptr || COMM.current_pool == nullptr) return 0;
    // Drops the "?" and cuts the rest to the limit: "?TI=XY" is run as "TI=XY".
    std::string q = reference.substr(1, QUERY_MAX);
    ApplDictFile *saved = COMM.current_file;
    // The search runs with the target as the current file. The old file is restored before the
    // result is looked at, so that failures restore it too.
    COMM.current_file = target;
    ResultSet set{};
    int rc = FND_ExecPhr(q.c_str(), &set);
    COMM.current_file = saved;
    if (rc == 0) {
        *hits = set.ids.count;
        if (set.ids.count == 1) *id = set.ids.ids[0];
    }
    SET_Free(&set);
    return rc;
}

// Searches a reference: <0 error, NONE, ONE (with *id) or SEVERAL.
int searchReference(DataDictLink *link, Record *refRec, FieldDesc *refField,
                    const std::string &reference, bool truncated, bool query, char mode,
                    int32_t *id) {
    // With an index, the candidates come from the index of the reference tag and are then compared
    // one by one; a query reference is run as a search instead. The guard frees the candidate list
    // on every return path.
    DataDictFile *target = link->target_file;
    IdList cands{};
    struct Free {
        IdList *l;
        ~Free() { LST_Free(l); }
    } freeCands{&cands};
    if (query) {
        uint32_t hits = 0;
        int rc = searchQuery(link, reference, &hits, id);
        if (rc < 0) return rc;
        return hits == 0 ? NONE : hits == 1 ? ONE : SEVERAL;
    }
    DataDictIndex *ix = nullptr;
    // The index has to be built on the same tag and the same subfield as the reference tag; the
    // first such index is used. Without one the result is NONE, which can lead the caller to
    // create a record.
    for (DataDictIndex *i = target ? target->indexes : nullptr; i && !ix; i = i->next)
        if (tagOf(i->source) && tagOf(link->ref_tag) &&
            std::strcmp(tagOf(i->source), tagOf(link->ref_tag)) == 0 &&
            subCode(i->source) == subCode(link->ref_tag))
            ix = i;
    if (ix == nullptr) return NONE;
    // Borrows the bytes of reference for the index lookup, so this buffer is not to be released
    // here.
    DataBuffer value{static_cast<uint32_t>(reference.size()),
                     static_cast<uint32_t>(reference.size()), const_cast<char *>(reference.data())};
    int rc = RET_IntField(COMM.current_pool, target, ix, &value, refField->indicators, &cands);
    if (rc < 0) return rc;
    const bool sublinks = link->sublink_text && *link->sublink_text;
    const bool forward = tagOf(link->forward_tag) != nullptr;
    if (cands.count == 0) return NONE;
    int32_t match = 0;
    int matches = 0;
    // A single candidate is accepted on the strength of the index alone, without reading the
    // record. Mode 'I', precise links and links that compare subfields go through the comparison
    // below instead.
    if (cands.count == 1 && mode != 'I' && !link->precise && !link->with_subfields && !sublinks) {
        match = cands.ids[0];
        matches = 1;
    } else {
        Record cand{};
        // Two matches already settle the answer, so the loop stops there. Candidates that cannot
        // be read are skipped. For a truncated reference each readable candidate is a match, as
        // the index lookup has done the selecting.
        for (uint32_t i = 0; i < cands.count && matches < 2; ++i) {
            if (REC_Read(COMM.current_pool->dd_pool, target, static_cast<uint32_t>(cands.ids[i]),
                         &cand, REC_MaxRecLen(), REC_EXTERNAL) != 0)
                continue;
            bool hit = truncated || compareCandidate(link, refRec, refField, reference, &cand) == 0;
            if (hit && matches == 0) match = cands.ids[i];
            REC_Free(&cand);
            if (hit) ++matches;
            // In mode 'I' the first match wins, so several equal target records lead to a link to
            // the first one listed instead of SEVERAL.
            if (hit && mode == 'I') break;
        }
        // Candidates were found but none compared equal. For subfield links and mode 'I' this
        // means that the record does not exist, so one may be created; in the remaining cases it
        // is answered as ambiguous and nothing is created.
        if (matches == 0) return (link->with_subfields || sublinks || mode == 'I') ? NONE : SEVERAL;
    }
    if (matches >= 2) return SEVERAL;
    if (forward) {
        // The forward values of the match decide: one names the record to link to.
        Record cand{};
        // If match 12 has the single forward value "000000045", the link goes to record 45.
        // Without a forward value, or when the match cannot be read, the match itself is kept;
        // more than one value is ambiguous.
        if (REC_Read(COMM.current_pool->dd_pool, target, static_cast<uint32_t>(match), &cand,
                     REC_MaxRecLen(), REC_EXTERNAL) == 0) {
            FieldDesc f, s;
            FLD_Init(&f);
            FLD_Init(&s);
            int n = 0;
            long next = 0;
            while (REC_GetSource(&cand, &f, &s, &link->forward_tag) == 0)
                if (++n == 1) next = number9(subCode(link->forward_tag) ? s : f);
            REC_Free(&cand);
            if (n > 1) return SEVERAL;
            if (n == 1) match = static_cast<int32_t>(next);
        }
    }
    *id = match;
    return ONE;
}

// The reference field alone in a small record, for comparisons while rec changes.
int copyReferenceField(Record *rec, FieldDesc *refFld, Record *out, FieldDesc *field) {
    // The 64 bytes on top of the field's length leave room for what the record stores besides the
    // data. On failure out may already hold a buffer, so the caller frees it in either case.
    int rc = REC_Init(out, static_cast<uint32_t>(refFld->length) + 64, rec->form);
    if (rc != 0) return rc;
    out->marker = rec->marker;
    FieldDesc f;
    FLD_Copy(&f, refFld);
    // The field is the only one in the copy, so it becomes occurrence 1 whatever its place in rec
    // was. It is read back at the end so that field describes the data in the copy and not in rec.
    f.occurrence = 1;
    rc = REC_InsertField(out, &f, nullptr);
    if (rc != 0) return rc;
    FLD_Init(field);
    std::memcpy(field->tag, refFld->tag, 4);
    field->occurrence = 1;
    return REC_GetField(out, field, nullptr);
}

// Writes the id as nine digits with leading zeros, so 123 becomes "000000123", the form number9
// reads back. A link tag without a tag entry means that there is nothing to write.
int insertLinkValue(DataDictLinkTag *lt, Record *rec, int occurrence, int32_t id) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09ld", static_cast<long>(id));
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    if (tagOf(lt->link_tag) == nullptr) return 0;
    std::snprintf(f.tag, sizeof f.tag, "%.3s", tagOf(lt->link_tag));
    if (lt->link_tag.indicator1) {
        f.indicators[0] = lt->link_tag.indicator1;
        f.indicators[1] = lt->link_tag.indicator2;
    }
    f.attr1 = 1;
    f.occurrence = static_cast<uint16_t>(occurrence);
    if (!subCode(lt->link_tag)) {
        f.data = reinterpret_cast<uint8_t *>(digits);
        f.length = 9;
        return REC_InsertField(rec, &f, nullptr);
    }
    s.tag[0] = subCode(lt->link_tag);
    s.attr1 = 1;
    s.data = reinterpret_cast<uint8_t *>(digits);
    s.length = 9;
    // The lookup works on a copy, so that f still describes a bare new field if the occurrence
    // does not exist yet and has to be inserted together with its subfield.
    FieldDesc existing;
    FLD_Copy(&existing, &f);
    if (REC_GetField(rec, &existing, nullptr) != 0) return REC_InsertField(rec, &f, &s);
    // A record that keeps its subfields in code order gets the value in its place; only an
    // unordered one takes it before the first subfield.
    FieldDesc first;
    if (rec->marker != REC_UNORDERED || FLD_GetFirstSubfield(rec, &existing, &first) != 0)
        return FLD_InsertSubfield(rec, &existing, &s);
    return FLD_InsertSubfieldBefore(rec, &existing, &s, &first);
}

// Deletes the subfields of the field at occ whose code passes keep.
template <typename Pred> int deleteSubfields(Record *rec, const char *tag, int occ, Pred wanted) {
    // A subfield is deleted when wanted returns true for its code. Each round looks the field up
    // again, because a deletion changes the data that the earlier descriptors point to. The loop
    // ends when the field is gone or holds no more wanted subfields.
    for (;;) {
        FieldDesc f, s;
        FLD_Init(&f);
        std::snprintf(f.tag, sizeof f.tag, "%.3s", tag);
        f.occurrence = static_cast<uint16_t>(occ);
        if (REC_GetField(rec, &f, nullptr) != 0) return 0;
        bool found = false;
        for (int w = FLD_GetFirstSubfield(rec, &f, &s); w == 0;
             w = FLD_GetNextSubfield(rec, &f, &s))
            if (wanted(s.tag[0])) {
                found = true;
                break;
            }
        if (!found) return 0;
        FieldDesc d;
        FLD_Init(&d);
        d.tag[0] = s.tag[0];
        d.occurrence = 1;
        // the first subfield of that code is the one found
        int rc = REC_DeleteField(rec, &f, &d);
        if (rc < 0) return rc;
        // A subfield that is reported as not deleted ends the loop; going on would find the same
        // one again without end.
        if (rc > 0) return 0;
    }
}

// Takes the reference out once the link value stands for it. The choice between defined subfields,
// listed codes and the plain source must stay in step with compareCandidate and createLinked, so
// that what was compared or copied is also what goes.
int removeReference(DataDictLink *link, DataDictLinkTag *lt, Record *rec, int occurrence) {
    const uint8_t marker = rec->marker;
    // The record counts as unordered just while subfields are deleted. The saved marker is put
    // back on success and on failure alike, and REC_PutHead follows because the marker has
    // changed.
    rec->marker = REC_UNORDERED;
    int rc = 0;
    const char *tag = tagOf(lt->source);
    DataDictTag *refTag = link->ref_tag.tag_entry;
    if (tag == nullptr) {
        rc = 0;
    } else if (link->with_subfields && refTag && link->target_file) {
        rc = deleteSubfields(rec, tag, occurrence, [&](char c) {
            char code[2] = {c, 0};
            return GEN_DDTag(refTag->subfields, code) != nullptr;
        });
    } else if (link->sublink_text && *link->sublink_text) {
        rc = deleteSubfields(rec, tag, occurrence,
                             [&](char c) { return c && std::strchr(link->sublink_text, c); });
    } else {
        FieldDesc f, s;
        if (valueAt(rec, lt->source, occurrence, &f, &s))
            rc = REC_DeleteField(rec, &f, subCode(lt->source) ? &s : nullptr);
    }
    rec->marker = marker;
    REC_PutHead(rec);
    return rc < 0 ? rc : 0;
}

// Copies the subfields of the reference field that pass wanted into field tag of target.
template <typename Pred>
int copySubfields(Record *refRec, FieldDesc *refField, Record *target, FieldDesc *tf, Pred wanted) {
    // The matching subfields are collected with their own copies of the text first and inserted
    // afterwards. Inserting each at REC_LAST keeps the order they have in the reference.
    FieldDesc rs;
    std::vector<std::pair<FieldDesc, std::string>> subs;
    for (int w = FLD_GetFirstSubfield(refRec, refField, &rs); w == 0;
         w = FLD_GetNextSubfield(refRec, refField, &rs))
        if (wanted(rs.tag[0])) subs.push_back({rs, text(rs)});
    for (auto &[d, t] : subs) {
        FieldDesc s;
        FLD_Copy(&s, &d);
        s.data = reinterpret_cast<uint8_t *>(t.data());
        s.occurrence = REC_LAST;
        FieldDesc f;
        // Each insertion gets a fresh copy of the field descriptor, so tf stays as the caller set
        // it up.
        FLD_Copy(&f, tf);
        int rc = REC_InsertField(target, &f, &s);
        if (rc < 0) return rc;
    }
    return 0;
}

// Creates the linked record: <0 error, 0 none created, else the new id in *id (result 1).
// *refused is set when the nesting bound stopped the creation.
int createLinked(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *refRec,
                 FieldDesc *refField, const std::string &reference, int32_t *id, bool *refused) {
    *refused = false;
    DataDictFile *target = link->target_file;
    if (target == nullptr || tagOf(link->ref_tag) == nullptr) return 0;
    // Preparing the new record can create further records through its own references, and two
    // records could go on creating each other. The bound ends that chain, and refused lets the
    // caller report the reference as missing instead of passing over it silently.
    if (gDepth >= LNK_MAX_DEPTH) {
        *refused = true;
        return 0;
    }
    ApplDictPool *ap = nullptr;
    ApplDictFile *af = nullptr;
    int rc = GEN_Int2Ext(pool->name, target->number, &ap, &af);
    if (rc < 0) return rc;
    const bool vid = reference.compare(0, std::strlen(VID), VID) == 0;
    // Such references are created just while LNK_NPrepRecord collects. Otherwise 0 without refused
    // tells the caller to leave the reference in the record and report nothing.
    if (vid && gCollect == nullptr) return 0;
    OwnedRecord created;
    Record &nr = created.rec;
    rc = REC_Init(&nr, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    if (af && af->subsort != 'Y') nr.marker = REC_UNORDERED;
    REC_PutHead(&nr);
    CreatedRecordEntry *entry = nullptr;
    FieldDesc tf;
    FLD_Init(&tf);
    std::snprintf(tf.tag, sizeof tf.tag, "%.3s", tagOf(link->ref_tag));
    // Indicators are chosen as in candidateField, so that a later search for the same reference
    // compares equal on them.
    if (link->with_indicators) {
        std::memcpy(tf.indicators, refField->indicators, 3);
    } else if (link->ref_tag.indicator1) {
        tf.indicators[0] = link->ref_tag.indicator1;
        tf.indicators[1] = link->ref_tag.indicator2;
    }
    tf.attr1 = refField->attr1 ? refField->attr1 : 1;
    tf.occurrence = 1;
    DataDictTag *refTag = link->ref_tag.tag_entry;
    // For "?VID=A17" the new record gets "A17" in field 026 and nothing in the reference tag. The
    // list entry keeps at most 20 characters of it.
    if (vid) {
        std::string rest = reference.substr(std::strlen(VID));
        FieldDesc f;
        FLD_Init(&f);
        std::strcpy(f.tag, "026");
        f.attr1 = 1;
        f.occurrence = 1;
        f.data = reinterpret_cast<uint8_t *>(rest.data());
        f.length = static_cast<uint16_t>(rest.size());
        rc = REC_InsertField(&nr, &f, nullptr);
        if (rc < 0) return rc;
        entry = static_cast<CreatedRecordEntry *>(MEM_Alloc(sizeof(CreatedRecordEntry)));
        if (entry == nullptr) return REC_E_MEMORY;
        std::memset(entry, 0, sizeof *entry);
        std::snprintf(entry->reference, sizeof entry->reference, "%.20s", rest.c_str());
        // Walking the address of the next pointer handles the empty list and the end of a longer
        // one alike. The entry is appended before the record is prepared, so it stands ahead of
        // entries that the preparation adds. If a later step fails, the entry stays in the list,
        // which LNK_NPrepRecord frees as a whole.
        CreatedRecordEntry **last = gCollect;
        while (*last)
            last = &(*last)->next;
        *last = entry;
    } else if (link->with_subfields && refTag) {
        rc = copySubfields(refRec, refField, &nr, &tf, [&](char c) {
            char code[2] = {c, 0};
            return GEN_DDTag(refTag->subfields, code) != nullptr;
        });
    } else if (link->sublink_text && *link->sublink_text) {
        rc = copySubfields(refRec, refField, &nr, &tf,
                           [&](char c) { return c && std::strchr(link->sublink_text, c); });
    } else {
        FieldDesc s;
        FLD_Init(&s);
        std::string value = reference;
        if (subCode(link->ref_tag)) {
            s.tag[0] = subCode(link->ref_tag);
            s.attr1 = 1;
            s.data = reinterpret_cast<uint8_t *>(value.data());
            s.length = static_cast<uint16_t>(value.size());
            rc = REC_InsertField(&nr, &tf, &s);
        } else {
            tf.data = reinterpret_cast<uint8_t *>(value.data());
            tf.length = static_cast<uint16_t>(value.size());
            rc = REC_InsertField(&nr, &tf, nullptr);
        }
    }
    if (rc < 0) return rc;
    // The id is needed before the preparation: REC_Prepare gives a record without an id a number
    // for its script and then sets the id back to 0.
    if (nr.id == 0 && (rc = REC_GetNewId(pool, target, &nr)) < 0) return rc;
    ++gDepth;
    rc = REC_Prepare(pool, target, &nr, 'N');
    --gDepth;
    if (rc < 0) return rc;
    rc = REC_Insert(pool, target, &nr);
    // A positive result of the insertion is turned into an error, because the caller reads a
    // result above 0 as a created record.
    if (rc != 0) return rc < 0 ? rc : REC_E_ARGUMENT;
    *id = static_cast<int32_t>(nr.id);
    // The file and the id are filled in after the insertion has succeeded, so a collected entry
    // with an id stands for a stored record.
    if (entry) {
        std::snprintf(entry->file, sizeof entry->file, "%c-%.3s",
                      COMM.current_pool && COMM.current_pool->name ? COMM.current_pool->name[0]
                                                                   : '?',
                      af ? af->name : "???");
        entry->id = *id;
    }
    (void)lt;
    return 1;
}

} // namespace

// The next pointer is read before the entry is freed. An empty list is fine.
void LNK_FreeCreated(CreatedRecordEntry *list) {
    while (list) {
        CreatedRecordEntry *next = list->next;
        MEM_Free(list);
        list = next;
    }
}

int LNK_PrepField(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
                  DataBuffer *messages, char mode, FieldDesc *refFld, FieldDesc *refSub,
                  FieldDesc *valFld, FieldDesc *valSub) {
    (void)valSub;
    // Resolves one reference: search it, create the record if that is allowed, write the id into
    // the link tag and take the reference out. Problems the user can correct go to messages, and
    // the reference then stays in the record; negative results are errors that stop the
    // preparation.
    if (pool == nullptr || link == nullptr || lt == nullptr || rec == nullptr || refFld == nullptr)
        return REC_E_ARGUMENT;
    // The link value goes to the occurrence given in valFld, or to that of the reference field
    // when none is given. Messages name the same occurrence.
    const int occurrence = valFld && valFld->occurrence ? valFld->occurrence : refFld->occurrence;
    const std::string reference = text(subCode(lt->source) && refSub ? *refSub : *refFld);
    // More than five characters are needed, so "?TI=X" is taken as a plain value and "?TI=XY" as a
    // query. A closing "*" asks for a truncated search and rules out creating a record.
    const bool query = reference.size() > 5 && reference[0] == '?';
    const bool truncated = !reference.empty() && reference.back() == '*';
    Record refRec{};
    FieldDesc refField;
    int rc = copyReferenceField(rec, refFld, &refRec, &refField);
    if (rc != 0) {
        REC_Free(&refRec);
        return rc < 0 ? rc : REC_E_ARGUMENT;
    }
    int32_t id = 0;
    int found = searchReference(link, &refRec, &refField, reference, truncated, query, mode, &id);
    const char dest = link->dest_record;
    if (found < 0) {
        REC_Free(&refRec);
        // With destination 'O' a failed or ambiguous search is passed over without a message, and
        // the reference stays as it is.
        if (dest == 'O') return 0;
        if (found == REC_E_TOOLONG) return record(messages, link, lt, occurrence, CHK_LINK_INVALID);
        return found;
    }
    // A reference that leads back to the record itself is treated as ambiguous, so no link to
    // itself is made. Ids are unique per file, hence the test that the target is the current file.
    if (found == ONE && static_cast<uint32_t>(id) == rec->id && COMM.current_file &&
        COMM.current_file->dd_file == link->target_file)
        found = SEVERAL;
    if (found == SEVERAL) {
        REC_Free(&refRec);
        return dest == 'O' ? 0 : record(messages, link, lt, occurrence, CHK_LINK_SEVERAL);
    }
    if (found == NONE) {
        if (truncated) {
            REC_Free(&refRec);
            return record(messages, link, lt, occurrence, CHK_LINK_MISSING);
        }
        if (dest == 'O') {
            REC_Free(&refRec);
            return 0;
        }
        // Mode 'C' does not create records, and a query without hits creates one just when
        // quick_link is set. In both cases the reference stays in the record and no message is
        // written.
        if (dest == 'N' || mode == 'I') {
            if (mode == 'C' || (query && COMM.quick_link == 0)) {
                REC_Free(&refRec);
                return 0;
            }
            bool refused = false;
            rc = createLinked(pool, link, lt, &refRec, &refField, reference, &id, &refused);
            REC_Free(&refRec);
            if (rc < 0) return rc;
            if (rc == 0 && !refused) return 0; // a "?VID=" reference outside a collection
            if (rc == 0) return record(messages, link, lt, occurrence, CHK_LINK_MISSING);
            found = ONE;
        } else {
            REC_Free(&refRec);
            return record(messages, link, lt, occurrence, CHK_LINK_MISSING);
        }
    }
    REC_Free(&refRec);
    // The link value is written before the reference is removed, so a failed insertion returns
    // with the reference still in the record.
    rc = insertLinkValue(lt, rec, occurrence, id);
    if (rc < 0) return rc;
    return removeReference(link, lt, rec, refFld->occurrence);
}

int LNK_GetSequence(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
                    FieldDesc *valFld, FieldDesc *valSub, int occurrence, int update) {
    if (pool == nullptr || link == nullptr || lt == nullptr || rec == nullptr || valFld == nullptr)
        return REC_E_ARGUMENT;
    const FieldDesc &v = subCode(lt->link_tag) && valSub ? *valSub : *valFld;
    // In an internal record a link value can be a four-byte binary number; in other cases it is
    // read as up to nine digits. The same test is used wherever a link or sequence number is read
    // below.
    int32_t linked = (v.attr1 == DD_TYPE_LINK && v.length == 4 && rec->form == REC_INTERNAL)
                         ? MEM_GetFW(v.data)
                         : static_cast<int32_t>(number9(v));
    int32_t next = 0;
    // Draws the next number for this parent from the counter that the link's two sequence settings
    // name.
    int rc = SEQ_Next(pool->name, link->sequence, link->sequence2, linked, &next);
    if (rc < 0) return rc;
    char digits[16];
    uint8_t bytes[4];
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    // Chosen once here, so that the code below fills the subfield or the whole field without
    // asking again.
    FieldDesc &value = subCode(lt->seq_tag) ? s : f;
    // The form of the record decides how the number is stored: 7 becomes "000000007" in an
    // external record and a four-byte link value in an internal one.
    if (rec->form == REC_EXTERNAL) {
        std::snprintf(digits, sizeof digits, "%09ld", static_cast<long>(next));
        value.attr1 = 1;
        value.data = reinterpret_cast<uint8_t *>(digits);
        value.length = 9;
    } else {
        MEM_PutFW(bytes, next);
        value.attr1 = DD_TYPE_LINK;
        value.data = bytes;
        value.length = 4;
    }
    if (tagOf(lt->seq_tag) == nullptr) return 0;
    std::snprintf(f.tag, sizeof f.tag, "%.3s", tagOf(lt->seq_tag));
    if (lt->seq_tag.indicator1) {
        f.indicators[0] = lt->seq_tag.indicator1;
        f.indicators[1] = lt->seq_tag.indicator2;
    }
    f.occurrence = static_cast<uint16_t>(occurrence);
    if (subCode(lt->seq_tag)) {
        s.tag[0] = subCode(lt->seq_tag);
        s.occurrence = 1;
        if (f.attr1 == 0) f.attr1 = 1;
    }
    FieldDesc *sub = subCode(lt->seq_tag) ? &s : nullptr;
    // With update set, an existing sequence value is replaced; otherwise a new one is added, as
    // LNK_PrepRecord asks for.
    rc = update ? REC_UpdateField(rec, &f, sub) : REC_InsertField(rec, &f, sub);
    return rc < 0 ? rc : 0;
}

namespace {

// Raises the sequence counter of the record's parent to the sequence the record carries.
int raiseSequence(DataDictPool *pool, DataDictLink *link, DataDictLinkTag *lt, Record *rec,
                  const FieldDesc &lf, const FieldDesc &ls, const FieldDesc &seq) {
    const FieldDesc &v = subCode(lt->link_tag) ? ls : lf;
    const int32_t linked = (v.attr1 == DD_TYPE_LINK && v.length == 4 && rec->form == REC_INTERNAL)
                               ? MEM_GetFW(v.data)
                               : static_cast<int32_t>(number9(v));
    const int32_t given = (seq.attr1 == DD_TYPE_LINK && seq.length == 4 && rec->form == REC_INTERNAL)
                              ? MEM_GetFW(seq.data)
                              : static_cast<int32_t>(number9(seq));
    // Without a usable parent or sequence number there is no counter to raise, and the record is
    // accepted as it is.
    if (linked <= 0 || given <= 0) return 0;
    return SEQ_Raise(pool->name, link->sequence, link->sequence2, linked, given);
}

// The sequence of rec under the link tag, as raiseSequence reads it; 0 when it has none.
int32_t sequenceOf(DataDictLinkTag *lt, Record *rec) {
    // Just the first sequence value of the record counts.
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    if (REC_GetSource(rec, &f, &s, &lt->seq_tag) != 0) return 0;
    const FieldDesc &seq = subCode(lt->seq_tag) ? s : f;
    return (seq.attr1 == DD_TYPE_LINK && seq.length == 4 && rec->form == REC_INTERNAL)
               ? MEM_GetFW(seq.data)
               : static_cast<int32_t>(number9(seq));
}

// Whether another stored record of file already holds sequence given under the parent linked:
// a loaded or imported record that names a sequence must not make a second one.
bool sequenceTaken(DataDictPool *pool, DataDictFile *file, DataDictLink *link,
                   DataDictLinkTag *lt, const Record *rec, int32_t linked, int32_t given) {
    // The link list is read through the current application pool, so the question is answered with
    // false when that pool does not belong to the given dictionary pool. A failed list read gives
    // false as well.
    ApplDictPool *owner = COMM.current_pool;
    if (owner == nullptr || owner->dd_pool != pool || linked <= 0 || given <= 0) return false;
    IdList ids{};
    int rc = RET_GetLinkList(owner, file, link, linked, &ids, 'B');
    bool taken = false;
    for (uint32_t i = 0; rc == 0 && !taken && i < ids.count; ++i) {
        // The record itself may already be stored under this parent, for instance when it is
        // loaded again; its own sequence is no duplicate.
        if (static_cast<uint32_t>(ids.ids[i]) == rec->id) continue;
        Record other{};
        // The others are read in the form of rec, so that sequenceOf decodes them the same way. A
        // record that cannot be read is skipped, after freeing a buffer the attempt may have left.
        if (REC_Read(pool, file, static_cast<uint32_t>(ids.ids[i]), &other, REC_MaxRecLen(),
                     rec->form) != 0) {
            if (other.buffer != nullptr) REC_Free(&other);
            continue;
        }
        taken = sequenceOf(lt, &other) == given;
        REC_Free(&other);
    }
    LST_Free(&ids);
    return taken;
}

} // namespace

// Brings the links of a record into shape in four steps whose order matters: the link values
// written in step 2 decide in step 3 whether a sequence value may stay, and in step 4 whether a
// number is drawn. Mode 'L' skips the check of existing links and resolves like 'I'; mode 'C' does
// not draw or raise numbers. Reported problems do not make the result negative.
int LNK_PrepRecord(DataDictPool *pool, DataDictFile *file, Record *rec, DataBuffer *messages,
                   char mode) {
    if (pool == nullptr || file == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    int rc = 0;
    // 1. Existing link values must point to records. A field that two links share (one to
    // the title in volume order, one by sublibrary) is checked once, so a missing record is
    // reported once.
    if (mode != 'L') {
        std::vector<std::pair<const void *, const void *>> checked;
        for (DataDictLink *link = file->links; link; link = link->next) {
            if (link->target_file == nullptr) continue;
            for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
                std::pair<const void *, const void *> field{lt->link_tag.tag_entry,
                                                            lt->link_tag.subfield_entry};
                bool again = false;
                // Link tags are the same when both dictionary entries are the same pointers. An
                // entry without a tag is not treated as a repetition.
                for (const auto &c : checked)
                    again = again || (c == field && field.first != nullptr);
                if (again) continue;
                checked.push_back(field);
                FieldDesc f, s;
                FLD_Init(&f);
                FLD_Init(&s);
                while (REC_GetSource(rec, &f, &s, &lt->link_tag) == 0) {
                    long id = number9(subCode(lt->link_tag) ? s : f);
                    Record target{};
                    int r = REC_Read(pool, link->target_file, static_cast<uint32_t>(id), &target,
                                     REC_MaxRecLen(), REC_INTERNAL);
                    if (r == 0) REC_Free(&target);
                    // The walk goes on after a reported record, so one preparation reports all
                    // missing targets. Only a failure to write the message ends it.
                    if (r != 0 &&
                        (rc = record(messages, link, lt, f.occurrence, CHK_LINK_MISSING)) < 0)
                        return rc;
                }
            }
        }
    }
    const char resolve = mode == 'L' ? 'I' : mode;
    // 2. References.
    for (DataDictLink *link = file->links; link; link = link->next) {
        for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
            if (tagOf(lt->source) == nullptr) continue;
            // Counts the references that stay in the record. If the first of three is resolved and
            // removed, kept stays 0 and the former second is found at index 0; if that one cannot
            // be resolved, kept becomes 1 and the next round takes the last.
            int kept = 0;
            for (;;) {
                FieldDesc f, s;
                FLD_Init(&f);
                FLD_Init(&s);
                int index = 0;
                bool have = false;
                // The walk restarts from the beginning each time, because resolving a reference
                // changes the record and makes old positions useless.
                while (REC_GetSource(rec, &f, &s, &lt->source) == 0)
                    if (index++ == kept) {
                        have = true;
                        break;
                    }
                if (!have) break;
                const int before = countValues(rec, lt->source);
                const FieldDesc &ref = subCode(lt->source) ? s : f;
                if (ref.length == 0) {
                    ++kept;
                    continue;
                }
                FieldDesc vf, vs;
                FieldDesc rf, rs;
                FLD_Copy(&rf, &f);
                FLD_Copy(&rs, &s);
                // A link value that is already present at the same occurrence wins: the reference
                // is dropped without being searched.
                if (valueAt(rec, lt->link_tag, f.occurrence, &vf, &vs)) {
                    rc = removeReference(link, lt, rec, f.occurrence);
                } else {
                    FLD_Init(&vf);
                    FLD_Init(&vs);
                    // Passes on where the link value belongs, so that it lands in the same
                    // occurrence as its reference.
                    vf.occurrence = f.occurrence;
                    rc = LNK_PrepField(pool, link, lt, rec, messages, resolve, &rf, &rs, &vf, &vs);
                }
                if (rc < 0) return rc;
                // An unchanged count means that the reference is still there and has to be stepped
                // over. Without this the loop would take the same unresolved reference for ever.
                if (countValues(rec, lt->source) >= before) ++kept;
            }
        }
    }
    // 3. A sequence value without a link value goes.
    for (DataDictLink *link = file->links; link; link = link->next) {
        for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
            if (tagOf(lt->seq_tag) == nullptr) continue;
            FieldDesc f, s, lf, ls;
            FLD_Init(&f);
            FLD_Init(&s);
            FLD_Init(&lf);
            FLD_Init(&ls);
            if (REC_GetSource(rec, &f, &s, &lt->seq_tag) != 0) continue;
            // One link value anywhere under the link tag is enough to keep the sequence value.
            if (REC_GetSource(rec, &lf, &ls, &lt->link_tag) == 0) continue;
            rc = REC_DeleteField(rec, &f, subCode(lt->seq_tag) ? &s : nullptr);
            if (rc < 0) return rc;
        }
    }
    // 4. A link value without a sequence value gets the next number.
    if (mode != 'C') {
        for (DataDictLink *link = file->links; link; link = link->next) {
            for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
                if (tagOf(lt->seq_tag) == nullptr) continue;
                FieldDesc f, s, lf, ls;
                FLD_Init(&f);
                FLD_Init(&s);
                FLD_Init(&lf);
                FLD_Init(&ls);
                const bool numbered = REC_GetSource(rec, &f, &s, &lt->seq_tag) == 0;
                // Both lookups are made before this test, since the sequence value found above is
                // needed further down. A record without a link value has no parent to number
                // under.
                if (REC_GetSource(rec, &lf, &ls, &lt->link_tag) != 0) continue;
                if (numbered && (mode == 'I' || mode == 'L')) {
                    // A record loaded or imported with a sequence that another record of the
                    // same parent holds is refused, naming the parent and the sequence.
                    const FieldDesc &v = subCode(lt->link_tag) ? ls : lf;
                    const int32_t linked =
                        (v.attr1 == DD_TYPE_LINK && v.length == 4 && rec->form == REC_INTERNAL)
                            ? MEM_GetFW(v.data)
                            : static_cast<int32_t>(number9(v));
                    const int32_t given = sequenceOf(lt, rec);
                    // The check depends on a message buffer, since the refusal is nothing but a
                    // message. A duplicate moves on to the next link tag, so the counter is not
                    // raised for it.
                    if (messages != nullptr && sequenceTaken(pool, file, link, lt, rec, linked, given)) {
                        char parent[16], sequence[16];
                        std::snprintf(parent, sizeof parent, "%ld", static_cast<long>(linked));
                        std::snprintf(sequence, sizeof sequence, "%ld", static_cast<long>(given));
                        const char *tag = tagOf(lt->seq_tag);
                        const char *params[5] = {tag, parent, sequence, nullptr, nullptr};
                        rc = CHK_Error(messages, tag, f.occurrence, CHK_SEQUENCE_TAKEN, params);
                        if (rc < 0) return rc;
                        continue;
                    }
                }
                if (numbered) {
                    // A sequence given with the record (loaded or imported) raises the
                    // counter, so that it is never handed out again.
                    rc = raiseSequence(pool, link, lt, rec, lf, ls, subCode(lt->seq_tag) ? s : f);
                } else {
                    rc = LNK_GetSequence(pool, link, lt, rec, &lf, &ls, lf.occurrence, 0);
                }
                if (rc < 0) return rc;
            }
        }
    }
    return 0;
}

// Runs LNK_PrepRecord while collecting the records it creates for "?VID=" references. On success
// the list passes to the caller, who releases it with LNK_FreeCreated; a caller that passes no
// created pointer still gets the count.
int LNK_NPrepRecord(DataDictPool *pool, DataDictFile *file, Record *rec, DataBuffer *messages,
                    char mode, int32_t *count, CreatedRecordEntry **created) {
    if (count) *count = 0;
    if (created) *created = nullptr;
    CreatedRecordEntry *list = nullptr;
    // The previous collection is restored before the result is looked at, so a nested or failed
    // run does not leave gCollect pointing at this function's local list.
    CreatedRecordEntry **saved = gCollect;
    gCollect = &list;
    int rc = LNK_PrepRecord(pool, file, rec, messages, mode);
    gCollect = saved;
    // On an error the entries are released, and the caller keeps the zero count and null list set
    // at the start.
    if (rc < 0) {
        LNK_FreeCreated(list);
        return rc;
    }
    int32_t n = 0;
    for (CreatedRecordEntry *e = list; e; e = e->next)
        ++n;
    if (count) *count = n;
    if (created)
        *created = list;
    else
        LNK_FreeCreated(list);
    return rc;
}

// Completes a record before it is stored: the completion script, then the links, then the
// numbering, each one running if the step before did not fail. The messages collected on the way
// are discarded, so an unresolved link does not make the preparation fail; just negative results
// reach the caller.
int REC_Prepare(DataDictPool *pool, DataDictFile *file, Record *rec, char mode) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    const bool fresh = mode == 'N' || mode == 'n';
    const bool numbered = rec->id != 0;
    // The script sees a new record with a number, but this number is temporary: the id goes back
    // to 0 afterwards, even if the script failed. A record that came with an id, as from
    // createLinked, keeps it.
    if (fresh && !numbered) {
        int rc = REC_GetNextId(pool, file, rec);
        if (rc < 0) return rc;
    }
    DataBuffer messages{};
    MEM_DataInit(&messages, MESSAGE_BUFFER);
    int rc = REC_Script(COMM.current_pool, applFileOf(file), rec, nullptr, &messages, "COMPL");
    if (fresh && !numbered) {
        rec->id = 0;
        REC_PutHead(rec);
    }
    // A file without the completion procedure has nothing to complete.
    if (rc == SCR_E_NOSCRIPT) rc = 0;
    if (rc >= 0) {
        // The small letters 'n' and 'u' resolve links like 'N' and 'U', sequence numbers included,
        // but the numbering below runs for them in mode 'C'.
        char upper = mode == 'n' ? 'N' : mode == 'u' ? 'U' : mode;
        rc = LNK_PrepRecord(pool, file, rec, &messages, upper);
    }
    if (rc == 0) rc = NUMB_Record(pool, file, rec, (mode == 'n' || mode == 'u') ? 'C' : mode);
    MEM_DataFree(&messages);
    return rc < 0 ? rc : 0;
}
