// The conversion routines between MARC 21 and MAB2.
#include "server/interchange/conversion/cnv_marc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/link_expansion.h"
#include "server/records/linked_retrieval.h"
#include "server/records/rec.h"

namespace {

// Returns a copy of the bytes, so the text can be kept, changed or used after the record it came
// from is freed. A null descriptor or null data gives an empty string.
std::string textOf(const FieldDesc *d) {
    if (d == nullptr || d->data == nullptr) return {};
    return std::string(reinterpret_cast<const char *>(d->data), d->length);
}

// A routine called with a subfield converts that subfield alone; without one it converts the whole
// data of the field.
std::string valueOf(const FieldDesc *field, const FieldDesc *subfield) {
    return textOf(subfield != nullptr ? subfield : field);
}

// Position n of a MARC field's data; past the end a blank.
char at(const std::string &s, size_t n) { return n < s.size() ? s[n] : ' '; }

// The NUL check is needed because strchr also finds the terminator of set, so a NUL character
// would otherwise count as a member.
bool in(char c, const char *set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// ---- Coded fields by reference ----

// The target's coded field (up to 19 characters), or its default of bars.
std::string readCoded(Record *rec, const char *ref, size_t places) {
    // Holds 19 characters and the terminator. A stored field may be shorter than places; setAt
    // fills it up when a later position is set.
    char buf[20];
    if (RCS_Get(rec, ref, buf, 19) == 0) return buf;
    return std::string(places, '|');
}

// Sets position n; a field too short for it is extended with bars first.
void setAt(std::string &s, size_t n, char c) {
    // For example, setting position 3 of "a" to "c" first gives "a|||" and then "a||c", so the
    // skipped positions read as not coded.
    if (s.size() <= n) s.resize(n + 1, '|');
    s[n] = c;
}

void setTwo(std::string &s, size_t n, const char *two) {
    setAt(s, n, two[0]);
    setAt(s, n + 1, two[1]);
}

int putCoded(Record *rec, const char *ref, const std::string &value) {
    // Positive results of RCS_Put are folded into 0, so that callers can treat every nonzero value
    // as an error to pass on.
    int rc = RCS_Put(rec, ref, value.c_str());
    return rc < 0 ? rc : 0;
}

// A source coded field read up to 15 characters; positions past its end read as "|".
struct Coded {
    std::string text;
    bool present = false;
    // Lets callers compare a position without a length test: past the end they get a bar, which
    // matches none of the letter codes. Where a whole block depends on a long enough field, they
    // test size() as well.
    char operator[](size_t n) const { return n < text.size() ? text[n] : '|'; }
    size_t size() const { return text.size(); }
};

Coded sourceCoded(Record *rec, const char *ref) {
    char buf[16];
    Coded c;
    // present separates a field that was read but is empty from one that could not be read; both
    // have an empty text.
    if (RCS_Get(rec, ref, buf, 15) == 0) {
        c.text = buf;
        c.present = true;
    }
    return c;
}

// ---- Stores ----

int storeText(Record *rec, FieldDesc f, FieldDesc s, int sf, const std::string &text,
              int update = 0) {
    // Both descriptors come in by value, so whatever CNV_Store does to them, the caller's copies
    // keep their tag, indicators and occurrence for the next store.
    return CNV_Store(rec, &f, &s, reinterpret_cast<const uint8_t *>(text.data()),
                     static_cast<uint32_t>(text.size()), sf, update);
}

// Several subfields of one field are built by fixing f.occurrence once with CNV_NextOcc and then
// calling this with the same f for each code.
int storeSub(Record *rec, const FieldDesc &f, char code, const std::string &text) {
    FieldDesc s;
    FLD_Init(&s);
    s.tag[0] = code;
    return storeText(rec, f, s, 1, text);
}

FieldDesc fieldOf(const char *tag, const char *indicators, uint16_t occurrence) {
    FieldDesc f;
    FLD_Init(&f);
    std::snprintf(f.tag, sizeof f.tag, "%s", tag);
    std::snprintf(f.indicators, sizeof f.indicators, "%s", indicators);
    f.occurrence = occurrence;
    return f;
}

// Replaces the content of the shared work buffer, which is how a title is handed to CNV_Title245
// and a link value is handed back by CNV_LinkValue.
int workSet(const std::string &text) {
    CNV_WorkReset();
    return CNV_WorkAppend(text.data(), static_cast<uint32_t>(text.size()));
}

// The text is copied out, so a later reset of the shared work buffer does not change it.
std::string workText() {
    DataBuffer *w = CNV_Work();
    return std::string(w->data, w->length);
}

// ---- Linked records ----

// The leading number of the value (its first 29 characters at most).
long leadingId(const std::string &value) {
    // Zero filling leaves a terminator after the 29 bytes copied at most. atol stops at the first
    // character that is no digit, so "000001234 x" gives 1234; text without a leading number gives
    // 0, which the callers take as no link.
    char digits[30] = {};
    std::memcpy(digits, value.data(), value.size() < 29 ? value.size() : 29);
    long id = std::atol(digits);
    return id > 0 ? id : 0;
}

// Reads record id of the application file; 0 read, 1 not found, negative errors.
int readLinked(const char *fileName, long id, Record *rec, ApplDictFile **file) {
    *file = COMM.current_pool != nullptr ? GEN_ADFile(COMM.current_pool->files, fileName) : nullptr;
    // CNV_E_FILE means that there is no current pool or that it does not know the file.
    // CNV_mabGT_marc and CNV_mabQUE_marc pass this on as an error but treat a failed read as a
    // title that is not there.
    if (*file == nullptr || (*file)->dd_file == nullptr) return CNV_E_FILE;
    int rc = REC_Read(COMM.current_pool->dd_pool, (*file)->dd_file, static_cast<uint32_t>(id), rec,
                      REC_MaxRecLen(), REC_EXTERNAL);
    return rc > 0 ? 1 : rc;
}

std::string get(Record *rec, const char *ref, int size) {
    // One byte more than size leaves room for the terminator; the string is then cut at the first
    // NUL. An unreadable value and an empty one both come back as "".
    std::string buf(static_cast<size_t>(size) + 1, '\0');
    if (RCS_Get(rec, ref, buf.data(), size) != 0) return {};
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// The volume: the source's value at the field's tag and "$b".
std::string volumeOf(Record *source, const FieldDesc *field) {
    char ref[8];
    // The field's tag selects the volume that belongs to this link: a field 451 reads "451$b".
    std::snprintf(ref, sizeof ref, "%.3s$b", field->tag);
    return get(source, ref, 200);
}

std::string nine(long id) {
    char t[24];
    // 1234 becomes "000001234"; a number of more than nine digits is written in full.
    std::snprintf(t, sizeof t, "%09ld", id);
    return t;
}

// The data of a heading field: its subfield a when it has subfields, else its data.
std::string headingData(Record *rec, FieldDesc *f) {
    // A subfield mark as the first byte shows that the data is divided into subfields. If there is
    // then no subfield a, the heading is empty and the raw data is not used in its place.
    if (f->length > 0 && f->data[0] == REC_SUBFIELD_MARK) {
        FieldDesc s;
        FLD_Init(&s);
        s.tag[0] = 'a';
        FieldDesc copy = *f;
        return FLD_GetSubfield(rec, &copy, &s) == 0 ? textOf(&s) : std::string();
    }
    return textOf(f);
}

// 1 when a subfield of that code in occurrences 1 to 10 of the tag (up to the first missing
// one) equals text, or when all ten exist.
bool headingPresent(Record *rec, const char *tag, char code, const std::string &text) {
    // The answer for ten existing occurrences also works as a limit: CNV_mabSWT_marc then writes
    // no further heading under that tag, though it can still write the 689 chain.
    for (int occ = 1; occ <= 10; ++occ) {
        FieldDesc f = fieldOf(tag, "", static_cast<uint16_t>(occ));
        if (REC_GetField(rec, &f, nullptr) != 0) return false;
        FieldDesc s;
        FLD_Init(&s);
        for (int r = FLD_GetFirstSubfield(rec, &f, &s); r == 0; r = FLD_GetNextSubfield(rec, &f, &s))
            if (s.tag[0] == code && textOf(&s) == text) return true;
    }
    return true;
}

} // namespace

// ---- Shared ----

int CNV_LinkValue(const ConversionEntry *entry, uint32_t id, Record *linked) {
    // The result goes into the shared work buffer, and the parameter picks its form. Empty gives
    // the record number in nine digits, ":" and a reference gives that value of the linked record,
    // and anything else names a display format that is run over the linked record. With an empty
    // parameter the linked record is not touched.
    CNV_WorkReset();
    const char *parameter = entry->parameter;
    if (parameter[0] == '\0') return workSet(nine(static_cast<long>(id)));
    if (parameter[0] == ':') return workSet(get(linked, parameter + 1, CNV_WORK_SIZE - 1));
    ApplDictFormat *display = FRM_GetDisplayForm(parameter);
    if (display == nullptr) return CNV_E_FORMAT;
    DataBuffer text;
    MEM_DataInit(&text, 0);
    int rc = EDT_Record(&text, display->tags, linked);
    // The formatted text is appended only after a successful edit, but the buffer is freed on
    // either path.
    if (rc == 0) rc = CNV_WorkAppend(text.data, text.length);
    MEM_DataFree(&text);
    return rc;
}

// Sets the first indicator from position 11 of the source's 030: "1" for the codes 1 and 2,
// otherwise "0". A second indicator is kept if there was a first one, so "?0" becomes "10" or
// "00".
void CNV_Ind245(Record *source, FieldDesc *field) {
    const bool hadFirst = field->indicators[0] != '\0';
    std::string s030 = get(source, "030", 40);
    // Position 11 of a field of 11 characters is past its end and reads as "|".
    const bool added = s030.size() > 11 && (s030[11] == '1' || s030[11] == '2');
    field->indicators[0] = added ? '1' : '0';
    // With an empty first indicator the next byte was beyond the end of the string. Filling
    // position 0 would make that byte part of it, so the string is ended here.
    if (!hadFirst) field->indicators[1] = '\0';
    field->indicators[2] = '\0';
}

// Takes the title from the work buffer, which the caller must have filled. A target without 245
// gets a new one with the title in $a; a 245 lacking $a gets just that subfield; an existing $a is
// left alone, so the first title wins.
int CNV_Title245(Record *source, Record *target) {
    FieldDesc probe = fieldOf("245", "", 0);
    std::string title = workText();
    if (REC_GetField(target, &probe, nullptr) != 0) {
        FieldDesc f = fieldOf("245", "00", 1);
        CNV_Ind245(source, &f);
        return storeSub(target, f, 'a', title);
    }
    FieldDesc s;
    FLD_Init(&s);
    s.tag[0] = 'a';
    FieldDesc found = probe;
    if (FLD_GetSubfield(target, &found, &s) == 0) return 0;
    FieldDesc f = fieldOf("245", "", 1);
    return storeSub(target, f, 'a', title);
}

// Appends the entry's parameter to the last subfield of the target field, for example " :" to
// "Title" giving "Title :". Returns 0 when there is nothing to do: no parameter, no such field, no
// subfields, or text that already ends that way. Callers test for negative results only.
int CNV_EndPunct(Record *target, const FieldDesc *field, const ConversionEntry *entry) {
    const std::string punct = entry->parameter;
    if (punct.empty()) return 0;
    FieldDesc f = *field;
    f.data = nullptr;
    f.length = 0;
    if (REC_GetField(target, &f, nullptr) != 0) return 0;
    FieldDesc s, last;
    FLD_Init(&s);
    FLD_Init(&last);
    bool any = false;
    uint16_t occurrence = 0;
    for (int r = FLD_GetFirstSubfield(target, &f, &s); r == 0;
         r = FLD_GetNextSubfield(target, &f, &s)) {
        last = s;
        any = true;
    }
    if (!any) return 0;
    // The occurrence of the last subfield among those of its code.
    FieldDesc w;
    FLD_Init(&w);
    // The update addresses a subfield by code and occurrence. Since last is the final subfield of
    // the field, the count of all subfields with its code is its occurrence: with a, b, a the last
    // one is the second a.
    for (int r = FLD_GetFirstSubfield(target, &f, &w); r == 0;
         r = FLD_GetNextSubfield(target, &f, &w))
        if (w.tag[0] == last.tag[0]) ++occurrence;
    std::string text = textOf(&last);
    // Text no longer than the punctuation is left as it is. This test has to come first, because
    // the subtraction in the comparison would wrap round for a shorter text.
    if (text.size() <= punct.size() ||
        text.compare(text.size() - punct.size(), punct.size(), punct) == 0)
        return 0;
    text += punct;
    FieldDesc uf = f, us;
    FLD_Init(&us);
    us.tag[0] = last.tag[0];
    us.occurrence = occurrence;
    us.attr1 = last.attr1 ? last.attr1 : 1;
    // Points into the local string, which has to stay unchanged until REC_UpdateField has
    // returned.
    us.data = reinterpret_cast<uint8_t *>(text.data());
    us.length = static_cast<uint16_t>(text.size());
    uf.data = nullptr;
    uf.length = 0;
    return REC_UpdateField(target, &uf, &us);
}

// ---- MARC 21 to MAB2 ----

CNV_ROUTINE(CNV_marc006_mab) {
    (void)source;
    (void)entry;
    // Position 0 of the 006 sets one position in one coded field: c and d in 051, s in 052, t in
    // 050. The target field is read first so that positions set by other routines survive; when
    // there is none, "c" gives 051 "|m|||||".
    std::string c = valueOf(field, subfield);
    switch (at(c, 0)) {
    case 'c':
    case 'd': {
        std::string v = readCoded(target, "051", 7);
        setAt(v, 1, 'm');
        return putCoded(target, "051", v);
    }
    case 's': {
        std::string v = readCoded(target, "052", 15);
        setAt(v, 0, 'r');
        return putCoded(target, "052", v);
    }
    case 't': {
        std::string v = readCoded(target, "050", 14);
        setAt(v, 1, 'a');
        return putCoded(target, "050", v);
    }
    default: return 0;
    }
}

CNV_ROUTINE(CNV_marc007_mab) {
    (void)source;
    (void)entry;
    std::string c = valueOf(field, subfield);
    const char kind = at(c, 0), c1 = at(c, 1);
    if (kind == 'h') {
        std::string v = readCoded(target, "057", 11);
        // Source position 2 has no place in 057, so target positions 0 to 6 come from 1 and 3 to
        // 8. A short field supplies blanks: "hd afb" gives "dafb" and three blanks, followed by
        // bars.
        const size_t from[] = {1, 3, 4, 5, 6, 7, 8};
        for (size_t i = 0; i < 7; ++i)
            setAt(v, i, at(c, from[i]));
        switch (at(c, 9)) {
        case 'b': setAt(v, 7, 'a'); break;
        case 'c': setAt(v, 7, 'b'); break;
        case 'u': setAt(v, 7, 'u'); break;
        case 'z': setAt(v, 7, 'v'); break;
        default: break;
        }
        // Codes outside the listed ones leave the position as it was read, so an earlier value or
        // a bar remains. The same holds for the positions after it.
        if (in(at(c, 10), "mn")) setAt(v, 8, 'v');
        if (in(at(c, 11), "abcu")) setAt(v, 9, at(c, 11));
        else if (in(at(c, 11), "mn")) setAt(v, 9, 'v');
        const char c12 = at(c, 12);
        if (in(c12, "ap")) setAt(v, 10, 'a');
        else if (in(c12, "cdimt")) setAt(v, 10, 'b');
        else if (c12 == 'n') setAt(v, 10, 'x');
        else if (c12 == 'u') setAt(v, 10, 'u');
        return putCoded(target, "057", v);
    }
    // Leaving before 050 is read keeps other kinds of 007 from creating a 050 that consists of
    // bars.
    if (!in(kind, "acfkmstv")) return 0;
    std::string v = readCoded(target, "050", 14);
    switch (kind) {
    case 'a': setAt(v, 10, 'a'); break;
    case 'c':
        // This kind uses position 8 alone, whereas k, m, s and v share the pair at positions 5 and
        // 6. With several 007 fields the last mapped one of those four therefore decides the pair,
        // and values at positions 0, 4, 8 and 10 are kept beside it.
        if (in(c1, "ab")) setAt(v, 8, 'e');
        else if (in(c1, "cmo")) setAt(v, 8, 'd');
        else if (c1 == 'f') setAt(v, 8, 'c');
        else if (c1 == 'h') setAt(v, 8, 'f');
        else if (c1 == 'j') setAt(v, 8, 'b');
        else if (in(c1, "ruz")) setAt(v, 8, 'z');
        break;
    case 'f': setAt(v, 4, 'a'); break;
    case 'k':
        if (in(c1, "cde")) setTwo(v, 5, "db");
        else if (in(c1, "fg")) setTwo(v, 5, "da");
        else if (in(c1, "jl")) setTwo(v, 5, "dc");
        break;
    case 'm':
        if (c1 == 'c') setTwo(v, 5, "bb");
        else if (c1 == 'f') setTwo(v, 5, "bc");
        else if (c1 == 'r') setTwo(v, 5, "ba");
        break;
    case 's': {
        // Each pair holds the second character of the 007 and the two characters for positions 5
        // and 6, so "sd" puts "aa" there. A character that is not listed changes nothing.
        static const char *const pairs[][2] = {{"d", "aa"}, {"e", "ak"}, {"g", "ah"}, {"i", "an"},
                                               {"q", "al"}, {"s", "ad"}, {"t", "ac"}, {"w", "ai"}};
        for (const auto &p : pairs)
            if (c1 == p[0][0]) setTwo(v, 5, p[1]);
        break;
    }
    case 't': setAt(v, 0, 'a'); break;
    case 'v':
        if (in(c1, "cd")) setTwo(v, 5, "cb");
        else if (c1 == 'f') setTwo(v, 5, "ca");
        else if (c1 == 'r') setTwo(v, 5, "cc");
        else if (in(c1, "uz")) setTwo(v, 5, "ce");
        break;
    default: break;
    }
    return putCoded(target, "050", v);
}

CNV_ROUTINE(CNV_marc008_mab) {
    (void)source;
    (void)entry;
    std::string c = valueOf(field, subfield);
    int rc = 0;
    // Position 7 alone decides whether there is a date; the other three characters are copied as
    // they are. In "850101s1985" positions 7 to 10 give 425 "1985".
    if (at(c, 7) != ' ' && at(c, 7) != '|') {
        std::string date = {at(c, 7), at(c, 8), at(c, 9), at(c, 10)};
        if ((rc = putCoded(target, "425", date)) != 0) return rc;
    }
    std::string f050 = readCoded(target, "050", 14);
    // Cleared when position 23 has no counterpart, so that 050 is not written without a change.
    bool put050 = true;
    switch (at(c, 23)) {
    case 'a':
    case 'b':
    case 'c': setAt(f050, 3, 'a'); break;
    case 'f': setAt(f050, 4, 'a'); break;
    case 'r': setAt(f050, 0, 'a'); break;
    case 's': setAt(f050, 8, 'a'); break;
    default: put050 = false; break;
    }
    if (put050 && (rc = putCoded(target, "050", f050)) != 0) return rc;
    // These come from the merged 050, not just from this 008. A 007 of kind t converted earlier
    // has set position 0 to "a", and a 006 of kind t has set position 1, so they open the two
    // steps below even when position 23 is blank. That makes the order of the routines matter.
    const char form0 = f050[0], form1 = f050.size() > 1 ? f050[1] : '|';
    if (form0 == 'a') {
        const char c24 = at(c, 24);
        char code = '\0';
        if (in(c24, "abcdehils")) code = c24;
        else if (c24 == 'f') code = 'z';
        else if (in(c24, "gn")) code = 't';
        else if (in(c24, "kr")) code = 'c';
        else if (in(c24, "mvwz")) code = 'u';
        else if (in(c24, "opq")) code = 'a';
        else if (c24 == 't') code = 'r';
        if (code != '\0') {
            // One code fills positions 1 to 3 of 051: with "k" at position 24 an absent field
            // becomes "|ccc|||".
            std::string v = readCoded(target, "051", 7);
            for (size_t i = 1; i <= 3; ++i)
                setAt(v, i, code);
            if ((rc = putCoded(target, "051", v)) != 0) return rc;
        }
    }
    if (form1 == 'a' || form1 == 'm') {
        const char c28 = at(c, 28);
        char code = '\0';
        if (c28 == 'a') code = 'o';
        else if (in(c28, "cl")) code = 'l';
        else if (c28 == 'f') code = 'f';
        else if (in(c28, "im")) code = 'i';
        else if (in(c28, "oz")) code = 'u';
        else if (c28 == 's') code = 'b';
        if (code != '\0') {
            // 051 is read again because the step before may just have stored it; setting position
            // 6 leaves positions 1 to 3 as they are.
            std::string v = readCoded(target, "051", 7);
            setAt(v, 6, code);
            if ((rc = putCoded(target, "051", v)) != 0) return rc;
        }
    }
    // Both flags write positions 1 to 3 and so replace the code from position 24. If both are "1",
    // position 30 comes last and "f" stays. Position 6 is kept, since the field is read anew each
    // time.
    for (auto [pos, code] : {std::pair<size_t, char>{29, 'k'}, std::pair<size_t, char>{30, 'f'}}) {
        if (at(c, pos) != '1') continue;
        std::string v = readCoded(target, "051", 7);
        for (size_t i = 1; i <= 3; ++i)
            setAt(v, i, code);
        if ((rc = putCoded(target, "051", v)) != 0) return rc;
    }
    if (at(c, 35) != ' ' && at(c, 35) != '|') {
        std::string language = {at(c, 35), at(c, 36), at(c, 37)};
        if ((rc = putCoded(target, "037/b", language)) != 0) return rc;
    }
    return 0;
}

// ---- MAB2 to MARC 21 ----

CNV_ROUTINE(CNV_mab025_marc) {
    (void)source;
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    // Each value gets an occurrence of its own. It is fixed before the first store so that $2
    // below goes into the same field as the number.
    f.occurrence = static_cast<uint16_t>(CNV_NextOcc(target, &f));
    int rc = storeText(target, f, s, sf, valueOf(field, subfield));
    if (rc != 0 || entry->parameter[0] == '\0') return rc;
    return storeSub(target, f, '2', entry->parameter);
}

CNV_ROUTINE(CNV_mab030_marc) {
    (void)source;
    std::string v = valueOf(field, subfield);
    // The code is at position 4, so at least five characters are needed: "||||c" stores "rakwb". A
    // code missing from the table stores nothing.
    if (v.size() <= 4) return 0;
    static const char *const codes[][2] = {{"a", "rakddb"}, {"b", "rak"},     {"c", "rakwb"},
                                           {"d", "rak"},    {"e", "din1505"}, {"f", "pi"},
                                           {"g", "ma"},     {"h", "vd16"},    {"i", "vd17"},
                                           {"k", "aacr"}};
    for (const auto &c : codes) {
        if (v[4] != c[0][0]) continue;
        FieldDesc f, s;
        int sf = CNV_TargetFromEntry(&f, &s, entry);
        if (f.tag[0] == '\0') return 0;
        return storeText(target, f, s, sf, c[1]);
    }
    return 0;
}

CNV_ROUTINE(CNV_mab050_marc) {
    // Builds the 40 characters of an 008. The positions start as bars and are filled step by step
    // from 050, 425, 057, 051, 052, 037 and 036. Several steps write the same position and the
    // later one wins, so their order is part of the mapping.
    std::string w(40, '|');
    w[15] = w[16] = w[17] = ' ';
    w[39] = 'u';
    Coded f;
    f.text = valueOf(field, subfield);
    // Brings 050 to exactly 14 positions: a longer value is cut, a shorter one filled with bars.
    f.text.resize(14, '|');
    // Date of entry, else today.
    std::string entered = get(source, "002/a", 8);
    if (entered.size() < 8) {
        char today[DAT_MAXTEXT + 1] = {};
        // Without a usable date of entry or current date no field is written, and the routine
        // still reports success.
        if (DAT_Convert(0, 6, "", today) != DAT_OK || std::strlen(today) < 8) return 0;
        entered = today;
    }
    // Drops the century: "20010315" gives "010315".
    w.replace(0, 6, entered.substr(2, 6));
    auto digits4 = [](const std::string &s) {
        if (s.size() != 4) return false;
        for (char ch : s)
            if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        return true;
    };
    // The first of the three that is present decides. If it does not begin with four digits the
    // search still ends there, and positions 7 to 10 remain bars.
    for (const char *ref : {"425/_", "425/a", "425/b"}) {
        Coded d = sourceCoded(source, ref);
        if (!d.present) continue;
        std::string date = d.text.substr(0, 4);
        if (digits4(date)) w.replace(7, 4, date);
        break;
    }
    Coded d2 = sourceCoded(source, "425/c");
    if (d2.present && digits4(d2.text.substr(0, 4))) w.replace(11, 4, d2.text.substr(0, 4));
    // Position 0 takes precedence over position 4 when both are "a".
    if (f[0] == 'a') w[23] = 'r';
    else if (f[4] == 'a') w[23] = 'f';
    if (f[5] == 'b') {
        if (f[6] == 'd') w[33] = 'z';
        else if (in(f[6], "eh")) w[33] = 'f';
        else if (f[6] == 'i') w[33] = 's';
    }
    if (f[8] == 'a') w[26] = 'u';
    // Comes after the pair at positions 5 and 6 and replaces what that put at position 33.
    if (f[9] == 'a') w[33] = 'g';
    // 057 is consulted when 050 has left position 23 open. If it is absent, m[0] reads as a bar
    // and nothing is set.
    if (w[23] == '|') {
        Coded m = sourceCoded(source, "057");
        if (m[0] == 'e') w[23] = 'b';
        else if (m[0] == 'g') w[23] = 'c';
    }
    Coded s051 = sourceCoded(source, "051");
    if (s051.size() > 6) {
        // A list of pairs, the MAB2 code followed by its MARC code: "n" becomes "u", "v" becomes
        // "2". The loop moves on by two so that it compares source codes and never a target code.
        static const char *const pairs = "aabbccddeeiillssnupjrtumv2ym";
        // Positions 1 to 3 go to 24 to 26, so "|cn||||" sets "c" and "u". A code found for the
        // third one replaces the "u" that 050 may have put at position 26.
        for (size_t k = 0; k < 3; ++k) {
            const char code = s051[k + 1];
            for (const char *p = pairs; *p != '\0'; p += 2)
                if (p[0] == code) {
                    w[24 + k] = p[1];
                    break;
                }
            // The codes f, h and k are not in the pair list; they set positions of their own and
            // leave their place among 24 to 26 unchanged.
            if (code == 'f') w[30] = '1';
            if (code == 'h') w[34] = 'b';
            if (code == 'k') w[29] = '1';
        }
        const char c6 = s051[6];
        if (in(c6, "bk")) w[28] = 's';
        else if (in(c6, "filmos")) w[28] = c6;
        else if (c6 == 'r') {
            // This code also sets the kind of date at position 6, which the 052 steps below can
            // still replace.
            w[6] = 'r';
            w[28] = 's';
        } else if (c6 == 'u') {
            w[28] = 'z';
        }
    }
    Coded s052 = sourceCoded(source, "052");
    // The steps below read up to position 11, so a shorter 052 is passed over as a whole.
    if (s052.size() > 11) {
        if (s052[0] == 'p') w[21] = 'p';
        else if (s052[0] == 'r') w[21] = 'm';
        else if (s052[0] == 'z') w[21] = 'n';
        const std::string two = {s052[1], s052[2]};
        // A match sets position 25 and so replaces a code that 051 put there. The pairs da, li, ws
        // and ko are not listed; they are handled after the loop and set position 21 or 29.
        static const char *const kinds[][2] = {
            {"ab", "a"}, {"aa", "l"}, {"ag", "l"}, {"am", "l"}, {"bi", "b"}, {"kt", "c"},
            {"di", "r"}, {"es", "w"}, {"in", "i"}, {"pa", "l"}, {"rf", "o"}, {"st", "s"},
            {"bg", "h"}, {"ez", "e"}, {"no", "u"}, {"rg", "i"}};
        for (const auto &k : kinds)
            if (two == k[0]) {
                w[25] = k[1][0];
                break;
            }
        if (two == "da") w[21] = 'd';
        else if (two == "li") w[21] = 'l';
        else if (two == "ws") w[21] = 'w';
        else if (two == "ko") w[29] = '1';
        if (s052[7] == 'a') w[6] = 'c';
        else if (in(s052[7], "ft")) w[6] = 'd';
        else if (s052[7] == 'z') w[6] = 'u';
        if (s052[8] != '|') w[18] = s052[8];
        // Tested last, so "r" here overrides the kind of date chosen from position 7 and the one
        // from 051.
        if (s052[11] == 'r') w[6] = 'r';
        if (s052.size() > 12) {
            // Pairs again, source code and then target code: "k" gives "s", "u" gives "z". A match
            // replaces what 051 put at position 28.
            static const char *const gov = "bsffiiksllmmoorsssuz";
            for (const char *p = gov; *p != '\0'; p += 2)
                if (p[0] == s052[12]) {
                    w[28] = p[1];
                    break;
                }
        }
    }
    Coded s037 = sourceCoded(source, "037");
    // Three lower-case letters are required; otherwise positions 35 to 37 keep their bars.
    if (s037.size() > 2 && std::islower(static_cast<unsigned char>(s037[0])) &&
        std::islower(static_cast<unsigned char>(s037[1])) &&
        std::islower(static_cast<unsigned char>(s037[2])))
        w.replace(35, 3, s037.text.substr(0, 3));
    // With the blank set at position 17 this makes "xx ", the value that stays when no country is
    // found.
    w[15] = w[16] = 'x';
    Coded s036 = sourceCoded(source, "036");
    if (s036.present && entry->parameter[0] != '\0') {
        // The country as the table format gives it for the code, as cnv_tabkey looks it up.
        ApplDictFormat *format = FRM_GetTableForm(entry->parameter);
        for (EditNode *n = format != nullptr ? format->tags : nullptr; n != nullptr; n = n->next) {
            const char *code = n->name_text != nullptr ? n->name_text : "";
            // The source value has to be the beginning of the entry's code, and the first such
            // entry is used. An empty value would match every code and is therefore excluded.
            if (s036.text.empty() || std::strncmp(code, s036.text.c_str(), s036.text.size()) != 0)
                continue;
            std::string label = GTX_Text("Text", n->text != nullptr ? n->text : "");
            // At most three characters are taken. A label of two such as "gw" leaves the blank at
            // position 17, giving "gw ".
            for (size_t i = 0; i < 3 && i < label.size(); ++i)
                w[15 + i] = label[i];
            break;
        }
    }
    FieldDesc tf, ts;
    int sf = CNV_TargetFromEntry(&tf, &ts, entry);
    if (tf.tag[0] == '\0') return 0;
    return storeText(target, tf, ts, sf, w);
}

CNV_ROUTINE(CNV_mabLDR_marc) {
    // A parameter is used as the leader when it has the full 24 characters, so that positions 7
    // and 19 exist; any other length falls back to the template.
    std::string leader =
        std::strlen(entry->parameter) == 24 ? std::string(entry->parameter) : CNV_LEADER_TEMPLATE;
    ApplDictFile *file = COMM.current_file;
    if (file != nullptr && file->dd_file != nullptr && COMM.current_pool != nullptr) {
        for (ApplDictLink *l = file->links; l != nullptr; l = l->next) {
            // A link without a file number of its own belongs to the current file. Links owned by
            // other files are skipped, since source->id is a record number of the current file.
            uint16_t owner = l->dd_file_no != 0 ? l->dd_file_no : file->dd_file->number;
            if (l->dd_link == nullptr || owner != file->dd_file->number) continue;
            // The entry's direction: its own link fields, or back through the link's list.
            int32_t count = 0;
            // A failed count is treated as no links, so it does not stop the conversion. For
            // several links in use, the later one in the list overwrites positions set by an
            // earlier one.
            if (RET_GetLinkCount(COMM.current_pool, file->dd_file, l->dd_link,
                                 static_cast<int32_t>(source->id), &count, l->direct) < 0)
                count = 0;
            if (count == 0) continue;
            const std::string name = l->name != nullptr ? l->name : "";
            if (name == "GTI") {
                leader[19] = 'b';
                leader[7] = 'a';
            } else if (name == "BDE" || name == "UNW") {
                leader[19] = 'a';
            } else if (name == "QUE") {
                leader[19] = 'c';
                leader[7] = 'a';
            }
            Coded s052 = sourceCoded(source, "052");
            // Runs after the link's name has been evaluated, so a kind from 052 replaces the "a"
            // just set at position 7.
            if (s052.size() > 11) {
                if (s052[0] == 'a') leader[7] = 'd';
                else if (s052[0] == 'i') leader[7] = 'i';
                else if (in(s052[0], "prz")) leader[7] = 's';
            }
        }
    }
    (void)subfield;
    (void)field;
    FieldDesc f, s;
    CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    // The leader has no subfields. The subfield descriptor is cleared and sf passed as 0, so it is
    // stored as plain data whatever subfield the entry names.
    FLD_Init(&s);
    return storeText(target, f, s, 0, leader);
}

CNV_ROUTINE(CNV_mabTIT_marc) {
    std::string value = valueOf(field, subfield);
    FieldDesc f, s;
    int sf = CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] == '\0') return 0;
    // An occurrence given in the entry is kept. Otherwise the next one is worked out from the tag
    // alone, without the entry's indicators.
    if (entry->target.occurrence[0] == '\0') {
        FieldDesc any = fieldOf(f.tag, "", 0);
        f.occurrence = static_cast<uint16_t>(CNV_NextOcc(target, &any));
    }
    CNV_Ind245(source, &f);
    std::string text = value; // a buffer of its own: the work buffer may hold a host title
    int update = 0;
    if (sf && s.tag[0] == 'b') {
        FieldDesc pf = f, ps = s;
        // CNV_Ind245 has just set the first indicator, which need not be the one in the stored
        // field. The lookup therefore goes without indicators.
        pf.indicators[0] = '\0';
        if (REC_GetField(target, &pf, &ps) == 0) {
            // A second $b is joined to the first: "One" and "Two" become "One = Two". The update
            // flag makes the joined text replace the old subfield.
            text = textOf(&ps) + " = " + value;
            update = 1;
        }
    }
    FieldDesc pf = f;
    pf.indicators[0] = '\0';
    // Has to run before the store, because it adds the punctuation to whichever subfield is last
    // at that moment, the one the new text will follow.
    int rc = CNV_EndPunct(target, &pf, entry);
    if (rc < 0) return rc;
    return storeText(target, f, s, sf, text, update);
}

CNV_ROUTINE(CNV_punct_marc) {
    if (entry->parameter[0] == '\0') return 0;
    FieldDesc f, s;
    CNV_TargetFromEntry(&f, &s, entry);
    if (f.tag[0] != '\0') {
        // The end of the existing field is punctuated first; CNV_TabField adds the new value after
        // that.
        int rc = CNV_EndPunct(target, &f, entry);
        if (rc < 0) return rc;
    }
    return CNV_TabField(target, source, field, subfield, entry);
}

CNV_ROUTINE(CNV_mabGT_marc) {
    long id = leadingId(valueOf(field, subfield));
    if (id == 0) return 0;
    Record linked{};
    ApplDictFile *tit = nullptr;
    int rc = readLinked("TIT", id, &linked, &tit);
    if (rc == CNV_E_FILE) return rc;
    FieldDesc series, tf, ts;
    CNV_TargetFromEntry(&tf, &ts, entry);
    // 830 is the assumption until the linked record shows a name: one in 100$a turns the field
    // into an 800, one in 200$a into an 810.
    series = fieldOf("830", tf.indicators, 0);
    series.occurrence = static_cast<uint16_t>(CNV_NextOcc(target, &series));
    std::string title;
    // One 490 for each series: the occurrence numbers of 800, 810 and 830 are counted apart,
    // so the 490 takes the next one of its own.
    FieldDesc statement = fieldOf("490", "1", 0);
    statement.occurrence = static_cast<uint16_t>(CNV_NextOcc(target, &statement));
    if (rc == 0) {
        REC_ExpandLink(COMM.current_pool, tit, &linked);
        std::string name = get(&linked, "100$a", 200);
        const char *tag = "800";
        if (name.empty()) {
            name = get(&linked, "200$a", 200);
            tag = "810";
        }
        if (!name.empty()) {
            series = fieldOf(tag, "1", 0);
            series.occurrence = static_cast<uint16_t>(CNV_NextOcc(target, &series));
            rc = storeSub(target, series, 'a', name);
        }
        title = get(&linked, "331", 200);
        if (rc == 0 && !title.empty()) {
            // In an 800 or 810 the name already occupies $a, so the title goes into $t; in an 830
            // the title itself is $a.
            rc = storeSub(target, series, std::strcmp(series.tag, "830") == 0 ? 'a' : 't', title);
            if (rc == 0) rc = storeSub(target, statement, 'a', title);
        }
        if (rc == 0) rc = CNV_LinkValue(entry, static_cast<uint32_t>(id), &linked);
        // CNV_LinkValue leaves its result in the work buffer, so it is fetched before anything
        // else resets that buffer.
        if (rc == 0) rc = storeSub(target, series, 'w', workText());
    } else {
        rc = 0; // a title that is not there only skips what needs it
    }
    REC_Free(&linked);
    if (rc != 0) return rc;
    // The volume comes from the source record, so it is stored in the series field and the 490
    // even when the linked title could not be read.
    std::string volume = volumeOf(source, field);
    if (!volume.empty()) {
        rc = storeSub(target, series, 'v', volume);
        if (rc == 0) rc = storeSub(target, statement, 'v', volume);
        if (rc != 0) return rc;
    }
    // The series title, when there is one, titles a record that has no 245 yet.
    if (title.empty()) return 0;
    // CNV_Title245 reads its title from the work buffer, so it is put there right before the call.
    if ((rc = workSet(title)) != 0) return rc;
    return CNV_Title245(source, target);
}

CNV_ROUTINE(CNV_mabQUE_marc) {
    long id = leadingId(valueOf(field, subfield));
    if (id == 0) return 0;
    Record linked{};
    ApplDictFile *tit = nullptr;
    int rc = readLinked("TIT", id, &linked, &tit);
    if (rc == CNV_E_FILE) return rc;
    FieldDesc host, ts;
    CNV_TargetFromEntry(&host, &ts, entry);
    if (host.tag[0] == '\0') {
        REC_Free(&linked);
        return 0;
    }
    std::string title;
    if (rc == 0) {
        // Copied into a string of its own, because it is needed again for the 245 after the linked
        // record has been freed.
        title = get(&linked, "331", 200);
        rc = CNV_LinkValue(entry, static_cast<uint32_t>(id), &linked);
        if (rc == 0) rc = storeSub(target, host, 'w', workText());
        if (rc == 0 && !title.empty()) rc = storeSub(target, host, 't', title);
    } else {
        rc = 0;
    }
    REC_Free(&linked);
    if (rc != 0) return rc;
    std::string volume = volumeOf(source, field);
    if (!volume.empty()) {
        rc = storeSub(target, host, 'g', volume);
        FieldDesc f245 = fieldOf("245", "?0", 0);
        CNV_Ind245(source, &f245);
        if (rc == 0) rc = storeSub(target, f245, 'n', volume);
        if (rc != 0) return rc;
    }
    if (title.empty()) return 0;
    if ((rc = workSet(title)) != 0) return rc;
    // When the volume has already created a 245 with $n, this adds the missing $a to it.
    return CNV_Title245(source, target);
}

CNV_ROUTINE(CNV_mabSWT_marc) {
    (void)source;
    std::string parameter = entry->parameter;
    if (parameter.empty()) return 0;
    // The parameter is a reference, optionally followed by a bar and a prefix: "025$a|(X)" reads
    // 025$a and uses "(X)". Without a bar the default prefix applies.
    std::string reference = parameter, prefix = "(DE-588)";
    size_t bar = parameter.find('|');
    if (bar != std::string::npos) {
        reference = parameter.substr(0, bar);
        prefix = parameter.substr(bar + 1);
    }
    long id = leadingId(valueOf(field, subfield));
    if (id == 0) return 0;
    Record swt{};
    ApplDictFile *file = nullptr;
    // Any failure, a file missing from the pool included, skips the heading without an error,
    // unlike in CNV_mabGT_marc and CNV_mabQUE_marc.
    if (readLinked("SWT", id, &swt, &file) != 0) {
        REC_Free(&swt);
        return 0;
    }
    FieldDesc h800 = fieldOf("800", "", 0);
    if (REC_GetField(&swt, &h800, nullptr) != 0) {
        REC_Free(&swt);
        return 0;
    }
    // Heading, type and identifier are all taken out before REC_Free; from there on the routine
    // works with its own copies.
    const std::string heading = headingData(&swt, &h800);
    const char swtType = h800.indicators[0];
    std::string identifier = reference.empty() ? "" : get(&swt, reference.c_str(), 100);
    REC_Free(&swt);

    char type = field->indicators[0];
    // The type in the linking field takes precedence over the one in the heading record, and a
    // blank counts as none. Types without a case below become 650.
    if (type == '\0' || type == ' ') type = swtType;
    const char *tag = "650";
    char first = ' ';
    switch (type) {
    case 'p': tag = "600"; first = '1'; break;
    case 'c':
    case 'k': tag = "610"; first = '1'; break;
    case 't': tag = "630"; first = '0'; break;
    case 'z': tag = "648"; break;
    case 'g': tag = "651"; break;
    case 'f': tag = "655"; break;
    default: break;
    }
    int rc = 0;
    bool wrote = false;
    // Keeps one heading field per tag and text when several chains link the same subject. The
    // chain field further down is written either way.
    if (!headingPresent(target, tag, 'a', heading)) {
        std::string source2 = "gnd";
        if (!identifier.empty()) {
            // The prefix is added unless the identifier already begins with it: "123" becomes
            // "(DE-588)123". Without an identifier the record number stands in and $2 says "local"
            // instead of "gnd".
            if (identifier.compare(0, prefix.size(), prefix) != 0) identifier = prefix + identifier;
        } else {
            identifier = nine(id);
            source2 = "local";
        }
        const char indicators[3] = {first, '7', '\0'};
        FieldDesc f = fieldOf(tag, indicators, 0);
        f.occurrence = static_cast<uint16_t>(CNV_NextOcc(target, &f));
        rc = storeSub(target, f, '0', identifier);
        if (rc == 0) rc = storeSub(target, f, '2', source2);
        if (rc == 0) rc = storeSub(target, f, 'a', heading);
        if (rc != 0) return rc;
        wrote = true;
    }
    // Subject chains: 902, 907, ..., 947, each occurrence up to 10 a field 689.
    int number = std::atoi(std::string(field->tag, strnlen(field->tag, 3)).c_str());
    // Ten tags qualify, so (number - 902) / 5 is a single digit from 0 to 9.
    bool chainTag = std::isdigit(static_cast<unsigned char>(field->tag[0])) && number >= 902 &&
                    number <= 947 && (number - 902) % 5 == 0;
    if (!chainTag || field->occurrence > 10) return 0;
    int occurrence = field->occurrence;
    // The first indicator numbers the chain and the second the link within it, both from 0: the
    // third occurrence of 912 gives "22". The limit of ten occurrences keeps the second to one
    // digit.
    const char indicators[3] = {static_cast<char>('0' + (number - 902) / 5),
                                static_cast<char>('0' + (occurrence > 0 ? occurrence - 1 : 0)),
                                '\0'};
    FieldDesc chain = fieldOf("689", indicators, 0);
    chain.occurrence = static_cast<uint16_t>(CNV_NextOcc(target, &chain));
    // The identifier carries the prefix only when this call wrote the heading.
    (void)wrote;
    // The type stays NUL when neither the field nor the heading record had an indicator; $A is
    // then left out.
    if (type != '\0') rc = storeSub(target, chain, 'A', std::string(1, type));
    if (rc == 0) rc = storeSub(target, chain, 'a', heading);
    if (rc == 0 && !identifier.empty()) rc = storeSub(target, chain, '0', identifier);
    return rc;
}
