// The conversion table: reading the table file (format in cnv.h) and matching fields and
// subfields against its entries.
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/foundation/bio.h"
#include "server/foundation/str.h"
#include "server/interchange/conversion/cnv.h"

namespace {

// Keeps one conversion table in memory and finds the entry that applies to a field or subfield.
// CNV_TabRead fills the slots from a file unless that table is already loaded: slot 0 holds the
// DEFAULT entry, the others follow in file order, and a zeroed slot ends them. CNV_FldInTab
// returns the first matching entry, whose index is the starting point for CNV_SubInTab when it
// names a subfield. The lookups use the table loaded last, so a successful CNV_TabRead must come
// first.
struct Table {
    ConversionEntry slots[CNV_MAX_SLOTS];
    int count = 0;
    bool loaded = false;
    std::string name;
};

Table &table() {
    static Table t;
    return t;
}

constexpr size_t kRefRoom = 19;
constexpr size_t kNameRoom = 29;

// The next column of line from *p: up to a tab, CR, LF or the end; *p moves past its tab.
std::string column(const char **p, size_t room) {
    const char *s = *p;
    const char *e = s;
    while (*e != '\0' && *e != '\t' && *e != '\r' && *e != '\n')
        ++e;
    *p = *e == '\t' ? e + 1 : e;
    std::string v;
    // Quotes preserve trailing blanks, which an unquoted column loses. A tab ends the column even
    // inside quotes.
    if (s < e && *s == '"') {
        const char *q = s + 1;
        while (q < e && *q != '"')
            ++q;
        v.assign(s + 1, q);
    } else {
        v.assign(s, e);
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
    }
    if (v.size() > room) v.resize(room);
    return v;
}

bool equalText(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

int number(const char *text) { return text[0] == '\0' ? 0 : std::atoi(text); }

void parseLine(Table &t, const char *line, int *entries) {
    if (std::strncmp(line, "DEFAULT", 7) == 0) {
        const char *p = line + 7;
        // A run of tabs counts as one here, while in ordinary entries every tab starts a new
        // column.
        while (*p == '\t')
            ++p;
        std::string routine = column(&p, kNameRoom);
        std::string parameter = column(&p, kNameRoom);
        ConversionEntry &d = t.slots[0];
        std::memset(&d, 0, sizeof d);
        STR_CopyText(d.parameter, sizeof d.parameter, parameter);
        // An empty routine means none here, but cnv_norm in an ordinary entry.
        d.routine = routine.empty() ? nullptr : CNV_GetRout(routine.c_str());
        return;
    }
    // Further entries are ignored. CNV_MAX_SLOTS must exceed CNV_MAX_ENTRIES by two, for the
    // DEFAULT slot and the end slot.
    if (*entries >= CNV_MAX_ENTRIES) return;
    const char *p = line;
    std::string source = column(&p, kRefRoom);
    std::string target = column(&p, kRefRoom);
    std::string routine = column(&p, kNameRoom);
    std::string parameter = column(&p, kNameRoom);
    ConversionEntry &e = t.slots[++*entries];
    std::memset(&e, 0, sizeof e);
    CNV_ParseRef(source.c_str(), &e.source);
    CNV_ParseRef(target.c_str(), &e.target);
    STR_CopyText(e.parameter, sizeof e.parameter, parameter);
    e.routine = CNV_GetRout(routine.empty() ? "cnv_norm" : routine.c_str());
}

} // namespace

// Splits a reference into its parts: "24510$a" gives tag 245, indicators "10" and code a; "331.02"
// gives tag 331 and occurrence "02".
void CNV_ParseRef(const char *text, ElementRef *ref) {
    std::memset(ref, 0, sizeof *ref);
    if (text == nullptr || text[0] == '\0') return;
    size_t i = 0;
    for (; i < 3 && text[i] != '\0'; ++i)
        ref->tag[i] = text[i];
    const char *p = text + i;
    while (*p != '\0') {
        char c = *p++;
        if (c == '.') {
            if (*p == '\0') break;
            ref->occurrence[0] = *p++;
            ref->occurrence[1] = (*p != '\0' && *p != '$') ? *p++ : '\0';
        } else if (c == '$') {
            if (*p == '\0') break;
            ref->code[0] = *p++;
        } else {
            // "/" introduces the indicators; any other character is the first of them.
            if (c == '/') {
                if (*p == '\0') break;
                c = *p++;
            }
            ref->indicators[0] = c;
            ref->indicators[1] = (*p != '\0' && *p != '.' && *p != '$') ? *p++ : '\0';
        }
    }
    // A lone "_" stands for a blank indicator, which an unquoted column would lose at its end.
    if (std::strcmp(ref->indicators, "_") == 0) ref->indicators[0] = ' ';
}

void CNV_TabClear() {
    Table &t = table();
    t.loaded = false;
    t.count = 0;
    std::memset(&t.slots[0], 0, sizeof t.slots[0]);
    std::memset(&t.slots[1], 0, sizeof t.slots[1]);
    t.name.clear();
}

int CNV_TabRead(const char *name) {
    if (name == nullptr) return 0;
    Table &t = table();
    // A loaded table is not read again, so changes to its file show only after CNV_TabClear or a
    // switch of tables.
    if (t.loaded && t.name == name) return 1;
    CNV_TabClear();
    BioFile file;
    BIO_Init(&file);
    if (BIO_Open(&file, name, 'I', 'T') != 0) return 0;
    char piece[CNV_PIECE + 1];
    int entries = 0;
    while (BIO_GetLine(&file, piece, sizeof piece) == 0) {
        size_t n = std::strlen(piece);
        // Without the unsigned cast, bytes from 0x80 up could count as negative and be trimmed
        // too.
        while (n > 0 && static_cast<unsigned char>(piece[n - 1]) <= 0x20)
            piece[--n] = '\0';
        unsigned char first = static_cast<unsigned char>(piece[0]);
        if (first == '*' || first == '!' || first < 0x20) continue;
        parseLine(t, piece, &entries);
    }
    BIO_Close(&file);
    std::memset(&t.slots[entries + 1], 0, sizeof t.slots[0]);
    // The count includes slot 0 but not the end slot: three entries give 4, with valid indexes 0
    // to 3.
    t.count = entries + 1;
    t.name = name;
    t.loaded = true;
    return 1;
}

int CNV_TabCount(const char *name) { return CNV_TabRead(name) ? table().count : 0; }

ConversionEntry *CNV_TabGet(int index) {
    Table &t = table();
    return index >= 0 && index < t.count ? &t.slots[index] : nullptr;
}

// Returns 0 for no match, 1 for an entry on the whole field, 2 for one on a subfield. File order
// decides: "331" placed before "331$a" hides it.
int CNV_FldInTab(const char *tag, const char *indicators, int occurrence, int *index) {
    Table &t = table();
    *index = 0;
    bool hasIndicators = indicators != nullptr && indicators[0] != '\0';
    for (int i = 1; i < t.count && t.slots[i].source.tag[0] != '\0'; ++i) {
        const ElementRef &s = t.slots[i].source;
        if (std::strcmp(s.tag, tag) != 0) continue;
        if (hasIndicators) {
            // An entry without indicators fits any field; a field without indicators also accepts
            // an entry with a single blank.
            if (s.indicators[0] != '\0' && !equalText(s.indicators, indicators)) continue;
        } else if (s.indicators[0] != '\0' && !equalText(s.indicators, " ")) {
            continue;
        }
        // Zero on either side fits any occurrence; "02" is compared as 2.
        int wanted = number(s.occurrence);
        if (occurrence > 0 && wanted > 0 && wanted != occurrence) continue;
        *index = i;
        return s.code[0] != '\0' ? 2 : 1;
    }
    return 0;
}

int CNV_SubInTab(char code, int *index) {
    Table &t = table();
    if (*index < 1 || *index >= t.count) return 0;
    const ElementRef &run = t.slots[*index].source;
    for (int i = *index; i < t.count; ++i) {
        const ElementRef &s = t.slots[i].source;
        // Only adjacent entries with equal tag, indicators and occurrence form a run, so an entry
        // placed apart from them is not found.
        if (!equalText(s.tag, run.tag) || !equalText(s.indicators, run.indicators) ||
            !equalText(s.occurrence, run.occurrence))
            return 0;
        if (s.code[0] == code) {
            *index = i;
            return 1;
        }
    }
    return 0;
}
