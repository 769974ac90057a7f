// Cataloguing stamps: who changed a record and when, in the field "CAT" ($a user, $c date
// YYYYMMDD, $h time HHMISS, each text with attribute 2 "L"), oldest first; the optimistic
// check that the stored record was not changed since the caller read it; and the creation and
// change dates of the catalogue's titles and items.
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/records/field_references.h"
#include "server/records/flat_layout.h"

namespace {

// Three letters and the terminating NUL: stampField copies exactly these four bytes into the tag.
constexpr const char *CAT_TAG = "CAT";

FieldDesc stampField(uint16_t occurrence) {
    FieldDesc f;
    FLD_Init(&f);
    std::memcpy(f.tag, CAT_TAG, 4);
    f.occurrence = occurrence;
    return f;
}

// The number of the record's last stamp (0 when it has none).
uint16_t lastStamp(Record *rec) {
    uint16_t n = 0;
    for (;;) {
        FieldDesc f = stampField(static_cast<uint16_t>(n + 1));
        // Probes occurrences 1, 2, 3 and so on until one is missing: with three stamps the lookup
        // of the fourth fails and 3 is returned. The REC_LAST test stands first, so that number is
        // never looked up as an occurrence.
        if (n + 1 >= REC_LAST || REC_GetField(rec, &f, nullptr) != 0) return n;
        ++n;
    }
}

// A subfield of one stamp; false when the stamp lacks it.
bool stampValue(Record *rec, uint16_t occurrence, char code, FieldDesc *out) {
    FieldDesc f = stampField(occurrence);
    FLD_Init(out);
    // The code put in the output descriptor tells REC_GetField which subfield to fetch.
    out->tag[0] = code;
    return REC_GetField(rec, &f, out) == 0;
}

bool sameValue(const FieldDesc &a, const FieldDesc &b) {
    // The lengths are compared first, so memcmp reads no byte beyond either value.
    return a.length == b.length && std::memcmp(a.data, b.data, a.length) == 0;
}

} // namespace

// Appends one stamp for the current user and time. Without a current file, or when its dictionary
// defines no CAT field, the record stays as it is and the result is 0.
int CAT_Set(Record *rec) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    if (COMM.current_file == nullptr || COMM.current_file->dd_file == nullptr) return 0;
    const DataDictTag *entry = GEN_DDTag(COMM.current_file->dd_file->tags, CAT_TAG);
    if (entry == nullptr) return 0;
    const char *user = COMM.current_user ? COMM.current_user->name : "";
    char date[16], time[16];
    // Each DAT_Sysdate result is copied before the next call. strncpy adds no NUL when the source
    // fills the space, so the last byte is set by hand.
    std::strncpy(date, DAT_Sysdate("YYYYMMDD"), sizeof date - 1);
    date[sizeof date - 1] = 0;
    std::strncpy(time, DAT_Sysdate("HHMISS"), sizeof time - 1);
    time[sizeof time - 1] = 0;

    uint16_t last = lastStamp(rec);
    // Makes room by deleting occurrence 1, relying on the later stamps moving down. With a maximum
    // of 5 and 5 stamps present, one deletion leaves 4 and the new stamp becomes number 5.
    while (last > 0 && last >= entry->max_occurrences) {
        FieldDesc oldest = stampField(1);
        int rc = REC_DeleteField(rec, &oldest, nullptr);
        if (rc < 0) return rc;
        --last;
    }
    const char *values[3][2] = {{"a", user}, {"c", date}, {"h", time}};
    for (auto &v : values) {
        if (v[1][0] == 0) continue;
        // All three subfields name the same occurrence, last + 1, so they end up in one stamp. An
        // empty value is skipped: without a current user the stamp has a date and a time but no
        // $a.
        FieldDesc f = stampField(static_cast<uint16_t>(last + 1));
        f.attr1 = 1;
        FieldDesc s;
        FLD_Init(&s);
        s.tag[0] = v[0][0];
        s.attr1 = 1;
        s.attr2 = 'L';
        s.data = reinterpret_cast<uint8_t *>(const_cast<char *>(v[1]));
        s.length = static_cast<uint16_t>(std::strlen(v[1]));
        int rc = REC_InsertField(rec, &f, &s);
        if (rc < 0) return rc;
    }
    return 0;
}

// Finds the last stamp, or its subfield when sub names a code. The walk ends at the first
// occurrence that REC_GetField cannot deliver, so with a code a stamp lacking that subfield ends
// it too. The result is 0 for a non-empty value, else 1; fld and sub are overwritten in both
// cases.
int CAT_GetLast(Record *rec, FieldDesc *fld, FieldDesc *sub) {
    if (rec == nullptr || fld == nullptr) return REC_E_ARGUMENT;
    const char code = sub ? sub->tag[0] : 0;
    bool found = false;
    FieldDesc lastF, lastS;
    FLD_Init(&lastF);
    FLD_Init(&lastS);
    for (uint16_t occ = 1; occ < REC_LAST; ++occ) {
        FieldDesc f = stampField(occ);
        FieldDesc s;
        FLD_Init(&s);
        s.tag[0] = code;
        if (REC_GetField(rec, &f, code ? &s : nullptr) != 0) break;
        lastF = f;
        lastS = s;
        found = true;
    }
    FLD_Copy(fld, &lastF);
    if (sub && code) FLD_Copy(sub, &lastS);
    if (!found) return 1;
    const FieldDesc &v = code ? lastS : lastF;
    return v.length > 0 ? 0 : 1;
}

// Files whose dictionary entry allows fewer than two stamps are not checked and give 0. When
// stored is null, the stored version is read here by the record's id.
int CAT_Check(DataDictPool *pool, DataDictFile *file, Record *rec, Record *stored) {
    if (file == nullptr || rec == nullptr) return 0;
    const DataDictTag *entry = GEN_DDTag(file->tags, CAT_TAG);
    if (entry == nullptr || entry->max_occurrences < 2) return 0;
    Record own{};
    if (stored == nullptr) {
        int rc = REC_Read(pool, file, rec->id, &own, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc < 0) return rc;
        stored = &own; // not stored (1): a record without stamps
    }
    FieldDesc fa, sa, fb, sb;
    FLD_Init(&sa);
    FLD_Init(&sb);
    // The last stamps are found by their time; the occurrences that come back in fa and fb then
    // lead to the matching dates.
    sa.tag[0] = sb.tag[0] = 'h';
    bool a = CAT_GetLast(rec, &fa, &sa) == 0;
    bool b = CAT_GetLast(stored, &fb, &sb) == 0;
    int result = 0;
    if (a != b) {
        result = CAT_E_CHANGED;
    } else if (a) {
        // The same stamp: same place, same date and same time of day.
        FieldDesc da, db;
        bool dateA = stampValue(rec, fa.occurrence, 'c', &da);
        bool dateB = stampValue(stored, fb.occurrence, 'c', &db);
        // The place alone is not enough: once the maximum is reached, CAT_Set deletes the oldest
        // stamp, so a new one gets the same number as before and differs by date or time. Below
        // the maximum, the caller's last stamp 3 against a stored stamp 4 already means a change.
        // Two stamps that both lack a date count as equal there.
        bool same = fa.occurrence == fb.occurrence && sameValue(sa, sb) && dateA == dateB &&
                    (!dateA || sameValue(da, db));
        if (!same) result = CAT_E_CHANGED;
    }
    // A record passed in by the caller stays the caller's to free.
    if (stored == &own) REC_Free(&own);
    return result;
}

// In each pair the first tag that the dictionary defines wins, and "" means neither is defined.
// The pointers are to string literals, so they outlive the call.
CatDateTags CAT_DateTags(const DataDictFile *file) {
    CatDateTags t{"", ""};
    if (file == nullptr) return t;
    for (const char *tag : {"CRE", "002"})
        if (GEN_DDTag(file->tags, tag) != nullptr) {
            t.created = tag;
            break;
        }
    for (const char *tag : {"CHG", "003"})
        if (GEN_DDTag(file->tags, tag) != nullptr) {
            t.changed = tag;
            break;
        }
    return t;
}

int CAT_Dates(ApplDictFile *file, Record *rec, Record *stored, char mode) {
    if (file == nullptr || file->dd_file == nullptr || rec == nullptr) return 0;
    bool catalogue = false;
    for (const char *name : {"BIBLS", "ITEMS"}) {
        ApplDictFile *f = FRU_FileByName(name);
        // Compares dictionary files, not application files, so another application file built on
        // the same dictionary file gets its dates as well.
        if (f != nullptr && f->dd_file == file->dd_file) catalogue = true;
    }
    if (!catalogue) return 0;
    CatDateTags tags = CAT_DateTags(file->dd_file);
    const std::string today = DAT_Sysdate("YYYYMMDD");
    if (tags.created[0] != 0) {
        // The creation date of the version stored, else (not for a new record) the one the
        // record brings, else today.
        char created[16] = "";
        if (mode == CAT_DATES_CHANGE && stored != nullptr)
            RCS_Get(stored, tags.created, created, 8);
        if (created[0] == 0 && mode != CAT_DATES_NEW) RCS_Get(rec, tags.created, created, 8);
        int rc = RCS_Put(rec, tags.created, created[0] != 0 ? created : today.c_str());
        if (rc < 0) return rc;
    }
    if (tags.changed[0] != 0) {
        const DataDictTag *entry = GEN_DDTag(file->dd_file->tags, tags.changed);
        std::string now = today;
        // The entry cannot be null, since CAT_DateTags found the tag in this same list. A
        // date-and-time tag gets 8 + 6 = 14 digits, others the 8 of the date.
        if (entry->type == DD_TYPE_DATETIME) now += DAT_Sysdate("HHMISS");
        int rc = RCS_Put(rec, tags.changed, now.c_str());
        if (rc < 0) return rc;
    }
    return 0;
}
