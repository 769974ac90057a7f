// The conversion routines between MAB2 and the system's own record layout, and what they share.
#include "server/interchange/conversion/cnv_layout.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/records/rec.h"

namespace {

// The double dagger U+2021 as its three UTF-8 bytes, so comparisons and searches for it work on
// bytes, not characters.
const std::string kDagger = "\xE2\x80\xA1";
// Link placeholders are built as this prefix plus an identifier; duplicate checks compare that
// complete text.
const std::string kVid = "?VID=";

// A missing descriptor or missing data gives an empty string. The result is a copy, so it stays
// valid when the descriptor is filled again.
std::string textOf(const FieldDesc *d) {
    if (d == nullptr || d->data == nullptr) return {};
    return std::string(reinterpret_cast<const char *>(d->data), d->length);
}

std::string valueOf(const FieldDesc *field, const FieldDesc *subfield) {
    return textOf(subfield != nullptr ? subfield : field);
}

// The target of a store: field and subfield descriptors and the subfield flag.
struct Target {
    FieldDesc f, s;
    // The flag CNV_TargetFromEntry returned: nonzero stores into the subfield s, zero stores
    // whole-field data.
    int sf = 0;
};

Target targetOf(const ConversionEntry *entry) {
    Target t;
    t.sf = CNV_TargetFromEntry(&t.f, &t.s, entry);
    return t;
}

// Routines treat an entry without a target tag as nothing to do and return 0, not an error.
bool hasTag(const Target &t) { return t.f.tag[0] != '\0'; }

// The indicators as they will be stored: both blank or absent become none.
void normalise(FieldDesc *f) {
    // NUL and blank both count as low. A NUL in first place clears both indicators whatever the
    // second holds, while a blank first one is kept when the second is set: " 1" stays, "  "
    // becomes none.
    auto low = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    if (low(f->indicators[0]) && (f->indicators[0] == '\0' || low(f->indicators[1])))
        f->indicators[0] = f->indicators[1] = f->indicators[2] = '\0';
}

void indicatorsFrom(Target &t, const FieldDesc *field) {
    std::memcpy(t.f.indicators, field->indicators, 2);
    t.f.indicators[2] = '\0';
    normalise(&t.f);
}

// Here the second source indicator is dropped on purpose of the copy: "a1" is stored as "a" alone,
// and a blank first indicator becomes none.
void firstIndicatorFrom(Target &t, const FieldDesc *field) {
    t.f.indicators[0] = field->indicators[0];
    t.f.indicators[1] = t.f.indicators[2] = '\0';
    normalise(&t.f);
}

// A new field: the first occurrence the target lacks among fields of these indicators, counted
// with the indicators as they will be stored, so that a new field always lands after the
// existing ones of its tag.
void newOccurrence(Record *rec, Target &t) {
    normalise(&t.f);
    t.f.occurrence = static_cast<uint16_t>(CNV_NextOcc(rec, &t.f));
}

// Stores text from the work buffer at the target (its subfield when flagged). Insert or update.
int storeAt(Record *rec, const FieldDesc &field, const FieldDesc &subfield, int sf,
            const std::string &text, int update = 0) {
    // The work buffer is shared by the conversion routines, so this discards whatever it held. A
    // check that reads the buffer, such as CNV_HasLinkValue, has to run before the store.
    CNV_WorkReset();
    int rc = CNV_WorkAppend(text.data(), static_cast<uint32_t>(text.size()));
    if (rc != 0) return rc;
    // CNV_Store takes descriptors it may write to; copies keep the caller's target unchanged for a
    // following store into the same field.
    FieldDesc f = field, s = subfield;
    DataBuffer *work = CNV_Work();
    return CNV_Store(rec, &f, &s, reinterpret_cast<const uint8_t *>(work->data), work->length, sf,
                     update);
}

int store(Record *rec, const Target &t, const std::string &text) {
    return storeAt(rec, t.f, t.s, t.sf, text);
}

// Stores text as subfield code of the target field.
int storeSub(Record *rec, const Target &t, char code, const std::string &text) {
    FieldDesc s;
    FLD_Init(&s);
    s.tag[0] = code;
    // The flag is fixed at 1, so the text goes to the given code even when the entry names another
    // subfield or none.
    return storeAt(rec, t.f, s, 1, text);
}

// Stores text as whole-field data at the target field.
int storeWhole(Record *rec, const Target &t, const std::string &text) {
    FieldDesc s;
    FLD_Init(&s);
    return storeAt(rec, t.f, s, 0, text);
}

// A second part of a value: subfield code of the target field, or, when the target names no
// subfield, a field of its own after the existing ones (never mixed into plain field data).
int storeBeside(Record *rec, const Target &t, char code, const std::string &text) {
    if (t.sf) return storeSub(rec, t, code, text);
    // The new occurrence is counted on a copy, so the caller's target still points at the field
    // holding the first part.
    Target own = t;
    newOccurrence(rec, own);
    return storeWhole(rec, own, text);
}

// The data of the first subfield of that code in the source field.
bool subfieldOf(Record *rec, const FieldDesc *field, char code, std::string *out) {
    FieldDesc f = *field, s;
    FLD_Init(&s);
    s.tag[0] = code;
    // Data that does not begin with the subfield mark is plain field text and has no subfields to
    // search. On false, out keeps its old content, so callers must test the result before using
    // it.
    if (f.data == nullptr || f.length == 0 || f.data[0] != REC_SUBFIELD_MARK) return false;
    if (FLD_GetSubfield(rec, &f, &s) != 0) return false;
    *out = textOf(&s);
    return true;
}

// Calls visit(code, data) for every subfield of the source field in order.
template <typename Visit>
int eachSubfield(Record *rec, const FieldDesc *field, Visit visit) {
    // A field without subfields is not an error: visit is not called and the result is 0.
    if (field->data == nullptr || field->length == 0 || field->data[0] != REC_SUBFIELD_MARK)
        return 0;
    FieldDesc f = *field, s;
    FLD_Init(&s);
    for (int r = FLD_GetFirstSubfield(rec, &f, &s); r == 0; r = FLD_GetNextSubfield(rec, &f, &s)) {
        int rc = visit(static_cast<char>(s.tag[0]), textOf(&s));
        // A nonzero result from visit ends the walk and becomes the result. Visitors therefore
        // return 0 to skip a subfield and a message number to stop.
        if (rc != 0) return rc;
    }
    return 0;
}

// The three-digit tag plus step; false when the tag is no number or the sum passes 999.
bool tagPlus(const char *tag, int step, char out[4]) {
    for (int i = 0; i < 3; ++i)
        if (!std::isdigit(static_cast<unsigned char>(tag[i]))) return false;
    // "100" with step 2 gives "102"; "998" with step 2 gives 1000 and is refused. The number is
    // complete before out is written, so tag and out may be the same array.
    int n = (tag[0] - '0') * 100 + (tag[1] - '0') * 10 + (tag[2] - '0') + step;
    if (n < 0 || n > 999) return false;
    std::snprintf(out, 4, "%03d", n);
    return true;
}

bool hasAnyField(Record *rec, const char *tag) { return CNV_HasField(rec, tag, nullptr, 0) == 1; }

// The first tag of the list (entries of three characters) that rec lacks.
int firstFreeOf(Record *rec, const char *const *tags, int count, char out[4]) {
    for (int i = 0; i < count; ++i) {
        if (!hasAnyField(rec, tags[i])) {
            // Four bytes, so that the terminator comes along with the three characters.
            std::memcpy(out, tags[i], 4);
            return 1;
        }
    }
    out[0] = '\0';
    return 0;
}

// The person's identification number: the field of the source tag plus 2 at the same
// occurrence, when it has data.
bool numberField(Record *source, const FieldDesc *field, std::string *out) {
    FieldDesc q;
    FLD_Init(&q);
    // A source field 100, occurrence 3, looks for its number in 102, occurrence 3. A tag that is
    // not three digits has no number field, and the caller falls back to the name.
    if (!tagPlus(field->tag, 2, q.tag)) return false;
    q.occurrence = field->occurrence;
    if (REC_GetField(source, &q, nullptr) != 0 || q.length == 0) return false;
    *out = textOf(&q);
    return true;
}

// A bracket marker ends the name: "[", optionally after C2 88 or C2 AC, optionally after a blank.
int personText(Record *target, Record *source, const FieldDesc *field, const std::string &text,
               ConversionEntry *entry) {
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    std::string number;
    // With a parameter set, the number replaces the name altogether and no bracket part is stored.
    // Without a number field the name is stored as usual.
    if (entry->parameter[0] != '\0' && numberField(source, field, &number))
        return store(target, t, entry->parameter + number);
    // "Name [Hrsg.]" has its bracket at 5; the blank before it moves the cut to 4, so "Name" is
    // stored first and "[Hrsg.]" beside it as subfield b.
    size_t open = text.find('[');
    size_t cut = open;
    if (open != std::string::npos) {
        // The two-byte marker must be removed before the blank, because the blank stands in front
        // of the marker. Removing a single byte would leave half a character at the end of the
        // name.
        if (cut >= 2 && text[cut - 2] == '\xC2' && (text[cut - 1] == '\x88' || text[cut - 1] == '\xAC'))
            cut -= 2;
        if (cut >= 1 && text[cut - 1] == ' ') cut -= 1;
    }
    // Without a bracket cut is still npos, and substr then takes the whole text.
    int rc = store(target, t, text.substr(0, cut));
    if (rc != 0 || open == std::string::npos) return rc;
    // The role keeps its brackets. When the closing one is missing, it runs to the end of the
    // text.
    size_t close = text.find(']', open);
    std::string role = text.substr(open, close == std::string::npos ? std::string::npos
                                                                    : close - open + 1);
    return storeBeside(target, t, 'b', role);
}

std::string skipLead(const FieldDesc *field, const FieldDesc *subfield, uint32_t start) {
    uint32_t length = 0;
    // CNV_SkipLead never returns null, so the string can be built even when the length is 0.
    const uint8_t *p = CNV_SkipLead(subfield != nullptr ? subfield : field, start, &length);
    return std::string(reinterpret_cast<const char *>(p), length);
}

std::string ltrimBlanks(const std::string &s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}

bool startsWith(const std::string &s, const std::string &prefix) {
    // A string shorter than the prefix does not match, and an empty prefix matches everything;
    // CNV_vemba902_nuv relies on that when its parameter is empty.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The code of a subject chain: its first two characters unless both are blank.
std::string chainCode(const std::string &value) {
    std::string code = value.substr(0, 2);
    return code == "  " ? std::string() : code;
}

// The last character of the source record's leader, or none.
char leaderKind(Record *source) {
    FieldDesc q;
    FLD_Init(&q);
    std::memcpy(q.tag, "LDR", 4);
    if (REC_GetField(source, &q, nullptr) != 0 || q.length == 0 || q.data == nullptr) return '\0';
    return static_cast<char>(q.data[q.length - 1]);
}

// strchr also finds the terminator of the set, so '\0' has to be excluded first or it would count
// as a member.
bool in(char c, const char *set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The heading text of an authority field: skipped codes, codes inserted on their own (only for
// the bibliographic file), and codes that begin a new part. Parts are joined by " / "; within
// a part the second element follows " <", later ones ", ", and a part of several elements is
// closed with ">".
struct Heading {
    std::string text;
    char first = '\0'; // the code of the first element
};

int buildHeading(Record *target, Record *source, const FieldDesc *field, const Target &t,
                 const char *skipped, const char *own, const char *parts, Heading *h) {
    // Counts the elements of the current part only. With x as a part code, a "X", c "Y", c "Z", x
    // "W" gives "X <Y, Z> / W": the x closes the open bracket, resets the count and starts after "
    // / ".
    int elements = 0;
    // Asked once before the walk, and not at all when the caller names no codes to insert on their
    // own.
    const bool bibliographic = own[0] != '\0' && CNV_IsBiblsFile() == 1;
    int rc = eachSubfield(source, field, [&](char code, const std::string &data) {
        if (in(code, skipped)) return 0;
        // These go into the target field during the walk, so before the caller stores the heading.
        // They neither count as elements nor become the first code.
        if (in(code, own)) return bibliographic ? storeSub(target, t, code, data) : 0;
        if (in(code, parts) && elements > 0) {
            if (elements > 1) h->text += ">";
            elements = 0;
        }
        if (h->first == '\0') h->first = code;
        if (elements == 0 && !h->text.empty()) h->text += " / ";
        else if (elements == 1) h->text += " <";
        else if (elements > 1) h->text += ", ";
        h->text += data;
        ++elements;
        return 0;
    });
    // The walk closes a part only when another begins, so the last one is closed here. A part of
    // one element has no bracket to close.
    if (elements > 1) h->text += ">";
    return rc;
}

} // namespace

// ---- Shared ----

const uint8_t *CNV_SkipLead(const FieldDesc *element, uint32_t start, uint32_t *length) {
    // Gives callers a valid pointer for the empty result, so they need to look only at the length.
    static const uint8_t empty = 0;
    *length = 0;
    if (element == nullptr || element->data == nullptr || start >= element->length) return &empty;
    const uint8_t *p = element->data + start;
    const uint8_t *end = element->data + element->length;
    // Just one kind of lead is skipped: a bar, else a double dagger, else twenty characters. With
    // start 2, "s |Text" leaves "Text".
    if (*p == '|') {
        ++p;
    } else if (end - p >= 3 && std::memcmp(p, kDagger.data(), 3) == 0) {
        p += 3;
    } else {
        // Twenty characters: the bytes that continue a UTF-8 character go with it, so that the
        // text left never starts inside a character.
        for (int n = 0; n < 20 && p < end; ++n) {
            ++p;
            while (p < end && (*p & 0xC0) == 0x80)
                ++p;
        }
    }
    // Blanks after the lead go too, which can leave a length of 0; the callers that check for
    // empty text then store nothing.
    while (p < end && *p == ' ')
        ++p;
    *length = static_cast<uint32_t>(end - p);
    return p;
}

// Extracts a short identifier and returns its length, or 0 with out empty. The array holds twelve
// bytes and the terminator.
int CNV_ShortValue(const FieldDesc *element, uint32_t start, char out[13]) {
    out[0] = '\0';
    if (element == nullptr || element->data == nullptr || start >= element->length) return 0;
    // A bar at the start means that text follows instead of an identifier.
    if (element->data[start] == '|') return 0;
    uint32_t n = element->length - start;
    // Only the first twenty bytes are examined, so whatever follows them cannot affect the result.
    if (n > 20) n = 20;
    std::string v;
    for (uint32_t i = 0; i < n; ++i) {
        char c = static_cast<char>(element->data[start + i]);
        // Drops leading blanks and reduces inner runs to one: "  118  5 " becomes "118 5" after
        // the trailing blank is removed below, length 5.
        if (c == ' ' && (v.empty() || v.back() == ' ')) continue;
        v += c;
    }
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    // An overlong value is refused as a whole, not cut, since a shortened identifier would point
    // to another record.
    if (v.empty() || v.size() > 12) return 0;
    std::memcpy(out, v.data(), v.size());
    out[v.size()] = '\0';
    return static_cast<int>(v.size());
}

// Tries S01 to S20 in order. When all are taken, tag is emptied and the result is 0, on which the
// callers store nothing.
int CNV_FreeSTag(Record *rec, char tag[4]) {
    for (int i = 1; i <= 20; ++i) {
        char t[4];
        std::snprintf(t, sizeof t, "S%02d", i);
        if (!hasAnyField(rec, t)) {
            std::memcpy(tag, t, 4);
            return 1;
        }
    }
    tag[0] = '\0';
    return 0;
}

// The list order is the order of use. With GT1 to GT5 all present the result is 0 and
// CNV_marc440_nuv stores nothing.
int CNV_FreeGTTag(Record *rec, char tag[4]) {
    static const char *const tags[] = {"GT1", "GT2", "GT3", "GT4", "GT5"};
    return firstFreeOf(rec, tags, 5, tag);
}

int CNV_Free8Tag(Record *rec, char tag[4]) {
    static const char *const tags[] = {"800", "801", "802", "803", "804", "805"};
    return firstFreeOf(rec, tags, 6, tag);
}

int CNV_FreeSeriesTag(Record *rec, char tag[4]) {
    static const char *const tags[] = {"451", "461", "471", "481", "491"};
    return firstFreeOf(rec, tags, 5, tag);
}

// The value looked for is passed in the work buffer, so the caller must reset and fill it right
// before this call. A result of 1 means "do not add": the value is there or the ten occurrences
// are used up.
int CNV_HasLinkValue(Record *rec, const char *tag, char code) {
    DataBuffer *work = CNV_Work();
    std::string wanted(work->data, work->length);
    for (int occ = 1; occ <= 10; ++occ) {
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, tag, 3);
        f.occurrence = static_cast<uint16_t>(occ);
        // Occurrences are tried from 1 upwards, and the first one that cannot be read ends the
        // search as not found.
        if (REC_GetField(rec, &f, nullptr) != 0) return 0;
        // Without a code the complete field data is compared; with one, each subfield of that code
        // is, including repeated ones.
        if (code == '\0') {
            if (textOf(&f) == wanted) return 1;
            continue;
        }
        bool same = false;
        eachSubfield(rec, &f, [&](char c, const std::string &data) {
            if (c == code && data == wanted) same = true;
            return 0;
        });
        if (same) return 1;
    }
    return 1; // all ten there: no room for another
}

int CNV_IsBiblsFile() {
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return 0;
    const char *bibls = GEN_ADName(COMM.current_pool->names, "BIBLS");
    if (bibls == nullptr) return 0;
    const ApplDictFile *file = COMM.current_file;
    // A file's format file, when named, takes precedence over its own name in the comparison.
    const char *name = file->format_file != nullptr && file->format_file[0] != '\0'
                           ? file->format_file
                           : file->name;
    return name != nullptr && std::strcmp(name, bibls) == 0 ? 1 : 0;
}

int CNV_CodeSelected(char code, const char *parameter) {
    // Code h qualifies whatever the parameter says, even when it is null.
    if (code == 'h') return 1;
    if (code == '\0' || parameter == nullptr) return 0;
    // The list ends at the first character outside a to z: "abk|x" selects a, b and k, but not x.
    for (const char *p = parameter; *p >= 'a' && *p <= 'z'; ++p)
        if (*p == code) return 1;
    return 0;
}

// ---- Persons and corporate bodies ----

CNV_ROUTINE(CNV_mab100_nuv) {
    return personText(target, source, field, valueOf(field, subfield), entry);
}

// Differs from CNV_mab100_nuv in skipping the lead first. If nothing is left, the routine ends
// before the number field is looked up, so a number alone stores nothing.
CNV_ROUTINE(CNV_mab800_nuv) {
    std::string text = skipLead(field, subfield, 0);
    if (text.empty()) return 0;
    return personText(target, source, field, text, entry);
}

// Handles the number like personText but stores the value uncut, brackets included.
CNV_ROUTINE(CNV_swb200_nuv) {
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    std::string number;
    if (entry->parameter[0] != '\0' && numberField(source, field, &number))
        return store(target, t, entry->parameter + number);
    return store(target, t, valueOf(field, subfield));
}

CNV_ROUTINE(CNV_mab700_nuv) {
    (void)source;
    std::string text = skipLead(field, subfield, 0);
    Target t = targetOf(entry);
    if (text.empty() || !hasTag(t)) return 0;
    indicatorsFrom(t, field);
    // The indicators must be set before this call, because the occurrence is counted among fields
    // with the same ones.
    newOccurrence(target, t);
    return store(target, t, text);
}

// ---- Titles and notes ----

CNV_ROUTINE(CNV_mab451_nuv) {
    (void)source;
    std::string v = valueOf(field, subfield);
    // Cuts at the last semicolon, so one inside the title survives: "Reihe ; B ; 12" becomes
    // "Reihe ; B".
    size_t semicolon = v.rfind(';');
    if (semicolon != std::string::npos) {
        v.resize(semicolon);
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
    }
    Target t = targetOf(entry);
    return hasTag(t) ? store(target, t, v) : 0;
}

CNV_ROUTINE(CNV_mab502_nuv) {
    (void)source;
    std::string v = valueOf(field, subfield);
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    // "Ort: Diss." is split at the first colon: "Diss." goes to the target and "Ort" to subfield
    // p, or to a field of its own when the target names no subfield.
    size_t colon = v.find(':');
    if (colon == std::string::npos) return store(target, t, v);
    int rc = store(target, t, ltrimBlanks(v.substr(colon + 1)));
    return rc != 0 ? rc : storeBeside(target, t, 'p', v.substr(0, colon));
}

CNV_ROUTINE(CNV_mab526_nuv) {
    (void)source;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    std::string text;
    // For first indicators x, y and z the value carries a lead that must go before the colon is
    // searched; other values are taken as they stand.
    if (in(field->indicators[0], "xyz")) {
        text = skipLead(field, subfield, 0);
        if (text.empty()) return 0;
    } else {
        text = valueOf(field, subfield);
    }
    size_t dagger = text.find(kDagger);
    // The first double dagger becomes a colon so that the split below handles both forms. A colon
    // standing earlier in the text still wins, as the first one decides.
    if (dagger != std::string::npos) text.replace(dagger, kDagger.size(), ":");
    newOccurrence(target, t);
    size_t colon = text.find(':');
    if (colon == std::string::npos) return store(target, t, text);
    // The two parts go to fixed subfields p and a of the same new field, whatever subfield the
    // entry names.
    int rc = storeSub(target, t, 'p', text.substr(0, colon));
    return rc != 0 ? rc : storeSub(target, t, 'a', ltrimBlanks(text.substr(colon + 1)));
}

CNV_ROUTINE(CNV_mab072_nuv) {
    // The field is copied whole first; the code derived below is an addition, so a value without a
    // known fifth character still leaves the copy.
    int rc = CNV_PutField(target, source, field, nullptr, entry);
    if (rc != 0) return rc;
    std::string v = valueOf(field, subfield);
    if (v.size() <= 4) return 0;
    const char *code = nullptr;
    // The fifth character decides: "abcdp" stores "pr".
    switch (v[4]) {
    case 'l': code = "ls"; break;
    case 'p': code = "pr"; break;
    case 's': code = "bs"; break;
    case 'u': code = "sa"; break;
    default: return 0;
    }
    Target t = targetOf(entry);
    return hasTag(t) ? store(target, t, code) : 0;
}

// ---- Standard numbers ----

CNV_ROUTINE(CNV_mab540_nuv) {
    (void)source;
    std::string v = valueOf(field, subfield);
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    size_t at = 0;
    // "ISBN 3-1 geb." starts at 4, moves past the blank to 5 and finds the next blank at 8: "3-1"
    // goes to the target and "geb." to subfield b. A number without a prefix starts at 0.
    for (const char *prefix : {"ISBN", "ISMN", "ISRN", "ISSN"})
        if (startsWith(v, prefix)) at = 4;
    while (at < v.size() && v[at] == ' ')
        ++at;
    // With first indicator z nothing is split: the complete remainder goes to subfield b.
    if (field->indicators[0] != 'z') {
        size_t blank = v.find(' ', at);
        if (blank == std::string::npos) {
            // Source indicators are taken over only for a number standing alone; the other two
            // cases keep those of the entry.
            indicatorsFrom(t, field);
            newOccurrence(target, t);
            return store(target, t, v.substr(at));
        }
        newOccurrence(target, t);
        int rc = store(target, t, v.substr(at, blank - at));
        if (rc != 0) return rc;
        at = blank;
        while (at < v.size() && v[at] == ' ')
            ++at;
    } else {
        newOccurrence(target, t);
    }
    return storeSub(target, t, 'b', v.substr(at));
}

// ---- Series ----

CNV_ROUTINE(CNV_marc440_nuv) {
    if (subfield == nullptr) return 0; // a whole field has no title to store
    Target t = targetOf(entry);
    char tag[4];
    if (!CNV_FreeGTTag(target, tag)) return 0;
    // The free tag replaces the one from the entry. Since the target has no field of that tag,
    // occurrence 1 is right for all three stores.
    std::memcpy(t.f.tag, tag, 4);
    t.f.occurrence = 1;
    normalise(&t.f);
    int rc = storeSub(target, t, 'a', textOf(subfield));
    std::string part;
    // The second and third parts are optional: n goes to c and v to b. An error in one store stops
    // the following ones.
    if (rc == 0 && subfieldOf(source, field, 'n', &part)) rc = storeSub(target, t, 'c', part);
    if (rc == 0 && subfieldOf(source, field, 'v', &part)) rc = storeSub(target, t, 'b', part);
    return rc;
}

// ---- Subject chains and link placeholders ----

CNV_ROUTINE(CNV_mab902_nuv) {
    (void)source;
    std::string v = valueOf(field, subfield);
    if (v.size() <= 2) return 0;
    // "s |Heading" gives the code "s " from the first two characters and the text "Heading" from
    // position 2. The text is stored first, then the code as subfield 1 of the same field.
    std::string code = chainCode(v);
    std::string text = skipLead(field, subfield, 2);
    Target t = targetOf(entry);
    if (text.empty() || !hasTag(t)) return 0;
    indicatorsFrom(t, field);
    newOccurrence(target, t);
    int rc = store(target, t, text);
    if (rc != 0 || code.empty()) return rc;
    return storeSub(target, t, '1', code);
}

CNV_ROUTINE(CNV_swb902_nuv) {
    (void)source;
    std::string v = valueOf(field, subfield);
    if (v.size() <= 2) return 0;
    char tag[4];
    if (!CNV_FreeSTag(target, tag)) return 0;
    // A first occurrence opens the next free S tag, and later ones join the tag opened last. With
    // S01 just filled, S02 is the first free one, so occurrence 2 goes back to S01.
    if (field->occurrence > 1 && std::strcmp(tag, "S01") != 0) {
        // The S tag before the first free one: S02 to S20 give S01 to S19.
        int n = (tag[1] - '0') * 10 + (tag[2] - '0') - 1;
        tag[1] = static_cast<char>('0' + n / 10);
        tag[2] = static_cast<char>('0' + n % 10);
    }
    Target t;
    FLD_Init(&t.f);
    FLD_Init(&t.s);
    std::memcpy(t.f.tag, tag, 4);
    firstIndicatorFrom(t, field);
    newOccurrence(target, t);
    std::string code = chainCode(v);
    char id[13];
    // The identifier starts after the two code characters. Without a usable one no field is made,
    // not even for the code.
    if (CNV_ShortValue(subfield != nullptr ? subfield : field, 2, id) == 0) return 0;
    // "s 1185" with a parameter beginning with X gives "?VID=1185X"; only the first character of
    // the parameter is appended.
    std::string text = kVid + id;
    if (entry->parameter[0] != '\0') text += entry->parameter[0];
    // Puts the text where CNV_HasLinkValue expects it. When the link is already there, rc is 0 and
    // the routine ends without storing and without error.
    CNV_WorkReset();
    int rc = CNV_WorkAppend(text.data(), static_cast<uint32_t>(text.size()));
    if (rc != 0 || CNV_HasLinkValue(target, tag, 'a')) return rc;
    rc = storeSub(target, t, 'a', text);
    if (rc != 0 || code.empty()) return rc;
    return storeSub(target, t, '1', code);
}

CNV_ROUTINE(CNV_swb902n_nuv) {
    (void)source;
    char tag[4];
    // Ends without storing once S01 to S20 are all present; otherwise the text is stored under the
    // tag of the entry.
    if (!CNV_FreeSTag(target, tag)) return 0;
    std::string text = skipLead(field, subfield, 2);
    Target t = targetOf(entry);
    if (text.empty() || !hasTag(t)) return 0;
    firstIndicatorFrom(t, field);
    newOccurrence(target, t);
    return store(target, t, text);
}

CNV_ROUTINE(CNV_swb710_nuv) {
    (void)source;
    char tag[4];
    if (!CNV_FreeSTag(target, tag)) return 0;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    firstIndicatorFrom(t, field);
    newOccurrence(target, t);
    return store(target, t, valueOf(field, subfield));
}

CNV_ROUTINE(CNV_cutVID_nuv) {
    (void)source;
    const char *parameter = entry->parameter;
    uint32_t start = 0;
    // The number after "+" is the start position: "X+3" on "abc1234" gives "?VID=1234X". Zero,
    // negative or non-numeric text means position 0.
    if (const char *plus = std::strchr(parameter, '+')) {
        long n = std::atol(plus + 1);
        start = n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    char id[13];
    if (CNV_ShortValue(subfield != nullptr ? subfield : field, start, id) == 0) return 0;
    std::string text = kVid + id;
    // A parameter beginning with "+" has no character to append.
    if (parameter[0] != '\0' && parameter[0] != '+') text += parameter[0];
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    newOccurrence(target, t);
    CNV_WorkReset();
    int rc = CNV_WorkAppend(text.data(), static_cast<uint32_t>(text.size()));
    // The comparison looks where the store would write: in the target subfield if there is one,
    // else in the whole field data.
    if (rc != 0 || CNV_HasLinkValue(target, t.f.tag, t.sf ? t.s.tag[0] : '\0')) return rc;
    return store(target, t, text);
}

CNV_ROUTINE(CNV_vemba902_nuv) {
    (void)subfield;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    newOccurrence(target, t);
    std::string text;
    bool identified = false;
    const std::string prefix = entry->parameter;
    int rc = eachSubfield(source, field, [&](char code, const std::string &data) {
        if (code == '9') {
            // A subfield 9 takes precedence over text found before or after it. The prefix is
            // added only when missing: with prefix "P", both "12" and "P12" give ?VID="P12".
            text = kVid + "\"" + (startsWith(data, prefix) ? "" : prefix) + data + "\"";
            identified = true;
            return 0;
        }
        // If the entry sets no indicator, the first code from b to z becomes it, and its data
        // replaces text taken from an earlier a. Later codes find the indicator set and change
        // nothing.
        if (t.f.indicators[0] == '\0' && code >= 'b' && code <= 'z') {
            t.f.indicators[0] = code;
            t.f.indicators[1] = '\0';
            if (!identified) text = data;
        }
        // Otherwise the first non-empty subfield from a to z supplies the text.
        if (!identified && text.empty() && code >= 'a' && code <= 'z') text = data;
        return 0;
    });
    return rc != 0 ? rc : store(target, t, text);
}

CNV_ROUTINE(CNV_mabVID_nuv) {
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    // Three sources in rising priority: f by default, then the INDIC= parameter, then the last
    // leader character if it is h, u, e or l.
    char indicator = 'f';
    const char *parameter = entry->parameter;
    if (std::strncmp(parameter, "INDIC=", 6) == 0 && parameter[6] != '\0') {
        // An underscore stands for a blank indicator. Characters other than that, a blank or a to
        // z are ignored and leave f.
        char c = parameter[6] == '_' ? ' ' : parameter[6];
        if (c == ' ' || (c >= 'a' && c <= 'z')) indicator = c;
    }
    char kind = leaderKind(source);
    if (in(kind, "huel")) indicator = kind;
    t.f.indicators[0] = indicator;
    t.f.indicators[1] = t.f.indicators[2] = '\0';
    return store(target, t, valueOf(field, subfield));
}

CNV_ROUTINE(CNV_mabItmVID_nuv) {
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    std::string v = valueOf(field, subfield);
    // Leader kind e gives prefix M and indicator f; all other kinds, including a missing leader,
    // give L with the entry's own indicators.
    if (leaderKind(source) == 'e') {
        t.f.indicators[0] = 'f';
        t.f.indicators[1] = t.f.indicators[2] = '\0';
        return store(target, t, "M" + v);
    }
    return store(target, t, "L" + v);
}

// ---- Parallel-script fields ----

CNV_ROUTINE(CNV_hbzcjk_nuv) {
    (void)subfield;
    if (field->tag[0] < 'A' || field->tag[0] > 'G' ||
        !std::isdigit(static_cast<unsigned char>(field->tag[1])))
        return 0;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    newOccurrence(target, t);
    std::string tag(field->tag, strnlen(field->tag, 3));
    // The letter maps to a digit, A to 1 up to G to 7, so "B00" is recorded as "200" in subfield
    // 0.
    tag[0] = static_cast<char>('1' + (field->tag[0] - 'A'));
    int rc = storeSub(target, t, '0', tag);
    // Read in pairs: a stays a, 6 becomes l, 4 becomes c. Missing ones are passed over.
    const char from[] = {'a', '6', '4'}, to[] = {'a', 'l', 'c'};
    for (int i = 0; i < 3 && rc == 0; ++i) {
        std::string data;
        if (subfieldOf(source, field, from[i], &data)) rc = storeSub(target, t, to[i], data);
    }
    return rc;
}

// ---- Authority headings ----

CNV_ROUTINE(CNV_gnd100_nuv) {
    (void)subfield;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    newOccurrence(target, t);
    Heading h;
    // Subfields 3 and 4 are inserted on their own; b is left out of the heading because it is
    // stored separately below.
    int rc = buildHeading(target, source, field, t, "9bvd", "34", "epPx", &h);
    if (rc == 0 && !h.text.empty()) rc = store(target, t, h.text);
    std::string b;
    if (rc == 0 && t.sf && subfieldOf(source, field, 'b', &b)) {
        // Brackets are added only where missing: "II." and "[II." both become "[II.]". After this
        // line b has at least one character, so back() is valid even for an empty subfield.
        if (!startsWith(b, "[")) b = "[" + b;
        if (b.back() != ']') b += "]";
        rc = storeSub(target, t, 'b', b);
    }
    return rc;
}

CNV_ROUTINE(CNV_gnd200_nuv) {
    (void)subfield;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    newOccurrence(target, t);
    Heading h;
    int rc = buildHeading(target, source, field, t, "9v", "4", "bepx", &h);
    if (rc == 0 && !h.text.empty()) rc = store(target, t, h.text);
    return rc;
}

CNV_ROUTINE(CNV_gnd902_nuv) {
    (void)subfield;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    // A "?" in the entry asks for the indicator to be derived from the heading, so the source
    // indicators are not copied then.
    const bool decide = t.f.indicators[0] == '?';
    if (!decide) indicatorsFrom(t, field);
    newOccurrence(target, t);
    Heading h;
    int rc = buildHeading(target, source, field, t, "149dv", "", "bepPx", &h);
    if (rc != 0 || h.text.empty()) return rc;
    if (decide) {
        char code = static_cast<char>(std::tolower(static_cast<unsigned char>(h.first)));
        // The code of the first heading element becomes the indicator in lower case: P gives p,
        // while a gives none.
        t.f.indicators[0] = code == 'a' ? '\0' : code;
        t.f.indicators[1] = t.f.indicators[2] = '\0';
    }
    return store(target, t, h.text);
}

CNV_ROUTINE(CNV_gndswt_nuv) {
    (void)subfield;
    (void)entry;
    Target current;
    FLD_Init(&current.f);
    FLD_Init(&current.s);
    bool open = false, first = true, added = false;
    std::string text;
    // Writes the field collected so far. It is needed at each new selected code and once more
    // after the walk for the last field.
    auto close = [&]() {
        if (!open) return 0;
        if (added) text += ">";
        return storeWhole(target, current, text);
    };
    bool full = false;
    int rc = eachSubfield(source, field, [&](char code, const std::string &data) {
        if (full || !CNV_CodeSelected(code, entry->parameter)) return 0;
        // An h qualifies the current text and starts no field: a "X", h "Y" ends as "X <Y>". One
        // that comes before the first other selected code is lost when that code sets the text.
        if (code == 'h') {
            text += " <" + data;
            added = true;
            return 0;
        }
        // The finished field has to be stored before the next tag is sought; otherwise its tag
        // would still look free and be given out twice.
        int r = close();
        if (r != 0) return r;
        open = false;
        char tag[4];
        if (!CNV_Free8Tag(target, tag)) {
            // With 800 to 805 used up, the remaining subfields are passed over and the fields
            // already stored stay.
            full = true;
            return 0;
        }
        FLD_Init(&current.f);
        std::memcpy(current.f.tag, tag, 4);
        current.f.occurrence = 1;
        // Only the first field carries its subfield code as indicator; the following ones have
        // none.
        if (first) current.f.indicators[0] = code;
        first = false;
        open = true;
        added = false;
        text = data;
        return 0;
    });
    return rc != 0 ? rc : close();
}

// ---- Back to MAB2 ----

CNV_ROUTINE(CNV_nuv100_mab) {
    (void)subfield;
    std::string a, b, number;
    if (!subfieldOf(source, field, 'a', &a)) return 0;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    std::string text = a;
    // Encloses b in C2 AC, the marker personText recognises before a bracket, so "Name" and
    // "[Hrsg.]" are separated again on the way back.
    if (subfieldOf(source, field, 'b', &b)) text += " \xC2\xAC" + b + "\xC2\xAC";
    // The source indicators go on a copy, since the number field stored below from t must keep
    // those of the entry.
    Target at = t;
    indicatorsFrom(at, field);
    int rc = store(target, at, text);
    if (rc != 0 || !subfieldOf(source, field, 'L', &number)) return rc;
    // The number goes to the tag two higher, 100 to 102, where numberField looks for it. Without
    // such a tag the name alone is kept.
    if (!tagPlus(t.f.tag, 2, t.f.tag)) return 0;
    return store(target, t, number);
}

CNV_ROUTINE(CNV_nuv502_mab) {
    (void)subfield;
    std::string p, a, text;
    // Rebuilds the "p: a" form that CNV_mab502_nuv splits at its first colon.
    if (subfieldOf(source, field, 'p', &p)) text = p + ": ";
    if (subfieldOf(source, field, 'a', &a)) text += a;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    return store(target, t, text);
}

CNV_ROUTINE(CNV_nuv526_mab) {
    (void)subfield;
    std::string p, a, text;
    if (!subfieldOf(source, field, 'a', &a)) return 0;
    // For x, y and z the bar supplies the lead that CNV_mab526_nuv skips; without it that routine
    // would drop twenty characters of text.
    if (in(field->indicators[0], "xyz")) text = "|";
    if (subfieldOf(source, field, 'p', &p)) text += p + ": ";
    text += a;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    newOccurrence(target, t);
    return store(target, t, text);
}

CNV_ROUTINE(CNV_nuv540_mab) {
    (void)subfield;
    // The order matters: the last digit of the source tag is the index, so a tag ending in 2 gets
    // "ISSN ".
    static const char *const prefixes[] = {"ISBN ", "ISMN ", "ISSN ", "ISRN "};
    std::string text, a, b;
    const char first = field->indicators[0];
    const char last = field->tag[2];
    // Other first indicators, z among them, or a last digit above 3 leave the number without a
    // prefix.
    if ((first == '\0' || first == ' ' || first == 'a' || first == 'b') && last >= '0' && last <= '3')
        text = prefixes[last - '0'];
    if (subfieldOf(source, field, 'a', &a)) text += a;
    if (subfieldOf(source, field, 'b', &b)) text += " " + b;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    return store(target, t, text);
}

CNV_ROUTINE(CNV_nuv902_mab) {
    (void)subfield;
    std::string code, a;
    if (!subfieldOf(source, field, 'a', &a)) return 0;
    subfieldOf(source, field, '1', &code);
    if (code.size() > 21) code.resize(21);
    // The code is padded to two characters because the way back reads exactly two: "s" gives "s
    // |Heading", where the bar stands at position 2.
    if (code.size() < 2) code.resize(2, ' ');
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    indicatorsFrom(t, field);
    newOccurrence(target, t);
    return store(target, t, code + "|" + a);
}

CNV_ROUTINE(CNV_nuvGT_mab) {
    (void)subfield;
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    std::string a, b, part;
    subfieldOf(source, field, 'a', &a);
    const bool volume = subfieldOf(source, field, 'b', &b);
    // The volume follows " ; ", the separator at which CNV_mab451_nuv cuts it off again.
    int rc = storeWhole(target, t, volume ? a + " ; " + b : a);
    struct Step {
        char code;
        int raise;
    };
    // Each raise counts from the target tag, not from the previous step: for 451, L goes to 453, b
    // to 455 and s to 456.
    for (Step step : {Step{'L', 2}, Step{'b', 4}, Step{'s', 5}}) {
        // After an error the remaining steps are passed over and rc keeps that first error.
        if (rc != 0 || !subfieldOf(source, field, step.code, &part)) continue;
        Target at = t;
        if (!tagPlus(t.f.tag, step.raise, at.f.tag)) continue;
        rc = storeWhole(target, at, part);
    }
    return rc;
}

CNV_ROUTINE(CNV_nuvGTU_mab) {
    (void)subfield;
    (void)entry;
    (void)source;
    char tag[4];
    if (!CNV_FreeSeriesTag(target, tag)) return 0;
    // Tag and occurrence are changed on a copy of the descriptor, so the source field keeps its
    // own; indicators and data are taken as they are.
    FieldDesc f = *field;
    std::memcpy(f.tag, tag, 4);
    f.occurrence = 1;
    return REC_InsertField(target, &f, nullptr);
}

CNV_ROUTINE(CNV_MabLdr) {
    (void)source;
    std::string v = valueOf(field, subfield);
    // Masks up to four leading characters and keeps the length: "12345nM2" becomes "----5nM2".
    for (size_t i = 0; i < 4 && i < v.size(); ++i)
        v[i] = '-';
    Target t = targetOf(entry);
    if (!hasTag(t)) return 0;
    // The probe uses copies because REC_GetField fills the descriptors it gets; t must still
    // describe the target alone for the store. An existing element is updated, so that the record
    // does not get a second one.
    FieldDesc pf = t.f, ps = t.s;
    int update = REC_GetField(target, &pf, t.sf ? &ps : nullptr) == 0 ? 1 : 0;
    return storeAt(target, t.f, t.s, t.sf, v, update);
}
