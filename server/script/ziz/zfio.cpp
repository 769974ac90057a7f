// ZIZ file, date and parameter built-ins: ten text-file slots, directory listings, the date
// and clock, the server configuration, and splitting by separators and regular expressions.
#include <regex.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/script/ziz/zbuiltin.h"

namespace zz {

namespace {

// Connects scripts to files, directories, dates, the server configuration and text splitting
// through routines that pop their arguments from the evaluation stack and push at most one result.
// A script knows an open file by the slot number fopen gives it, and slotof turns that number back
// into a Slot for the later calls. Printed text reaches a file through the shared outslot, because
// the callback toslot receives nothing but the text. Failed reads and writes are kept as flags in
// the slot for feof, ferror and fok, while a failed fopen raises an error. inst_fioext registers
// the routines and closes the slots.
constexpr int kSlots = 10;
constexpr size_t kSlotName = 101;
constexpr int kDirMax = 500;
constexpr const char *kConfigFile = "../etc/korvella.cfg";

struct Slot {
    BioFile file;
    char name[kSlotName + 1];
    bool open;
    bool eof;   // a read found the end
    bool error; // a read or write failed
};

Slot slots[kSlots];
int outslot = -1; // slot of the running fprint, fprintln or fprintf

// Truncates toward zero, so 3.9 finds slot 3, and toint raises error 104 for a number beyond 32
// bits. The range is tested before slots is indexed; a closed slot gives nullptr like a number out
// of range, so callers need one test only.
Slot *slotof(double number) {
    int32_t n = toint(number);
    if (n < 0 || n >= kSlots || !slots[n].open) return nullptr;
    return &slots[n];
}

// Works on a closed slot too, which lets inst_fioext use it to put the whole table into its
// starting state.
void closeslot(Slot &s) {
    if (s.open) BIO_Close(&s.file);
    BIO_Init(&s.file);
    s.name[0] = '\0';
    s.open = s.eof = s.error = false;
}

void toslot(const char *piece) {
    // With no slot selected the text is dropped silently, so printing to a closed file raises no
    // script error.
    if (outslot < 0 || piece[0] == '\0') return;
    Slot &s = slots[outslot];
    // The flag stays set until the slot is closed or opened again; later pieces are still
    // attempted after a failure.
    if (s.open && BIO_Write(&s.file, piece, static_cast<int>(std::strlen(piece))) != 0)
        s.error = true;
}

// Runs an output built-in with the slot set for its pieces.
class OutputSlot {
public:
    explicit OutputSlot(double number) {
        Slot *s = slotof(number);
        outslot = s != nullptr ? static_cast<int>(s - slots) : -1;
    }
    // Resets outslot also when printing is left by the exception of execerror, so no later output
    // can land in this file. A copy would reset it too early, hence the deleted copy operations.
    ~OutputSlot() { outslot = -1; }
    OutputSlot(const OutputSlot &) = delete;
    OutputSlot &operator=(const OutputSlot &) = delete;
};

// A string array temporary of the texts.
void pushtexts(const std::vector<std::string> &texts) {
    ZizSymbol *a = newtemp(ZIZ_STRARR);
    // Owns the temporary while emalloc and estrdup can still raise error 111; release hands it to
    // the stack only once it is complete.
    Held hold(a);
    if (!texts.empty()) {
        a->value.strs = static_cast<char **>(emalloc(sizeof(char *) * texts.size()));
        // An unset entry must be none. Clearing the table before count is set keeps the array
        // valid if a later estrdup fails halfway.
        std::memset(a->value.strs, 0, sizeof(char *) * texts.size());
        a->count = static_cast<int32_t>(texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            a->value.strs[i] = estrdup(texts[i].c_str(), texts[i].size());
    }
    push(hold.release());
}

// ---- Files ----

void b_fopen() {
    // The mode is the last argument and so lies on top of the stack; the name comes after it.
    int32_t mode = toint(popnumber());
    Held name = popstring();
    const char *path = text(name.get());
    if (mode < 0 || mode > 2) execerror(135, path);
    // 101 characters still fit, as Slot::name has one more byte for the terminator.
    if (std::strlen(path) > kSlotName) execerror(102, path);
    Slot *free = nullptr;
    // The lowest free slot is taken: with 0 and 2 open, the next fopen returns 1.
    for (Slot &s : slots)
        if (!s.open) {
            free = &s;
            break;
        }
    if (free == nullptr) execerror(102, path);
    static const char kModes[] = {'I', 'O', 'E', 'U'};
    BIO_Init(&free->file);
    if (BIO_Open(&free->file, path, kModes[mode], 'T') != 0) execerror(102, path);
    std::snprintf(free->name, sizeof free->name, "%s", path);
    std::snprintf(free->file.name, sizeof free->file.name, "%s", path);
    // Set only after BIO_Open succeeded, so a failed open leaves the slot free for the next call.
    free->open = true;
    free->eof = free->error = false;
    pushnumber(static_cast<double>(free - slots));
}

void b_fclose() {
    if (Slot *s = slotof(popnumber())) closeslot(*s);
}

void b_fgets() {
    Slot *s = slotof(popnumber());
    char line[256];
    line[0] = '\0';
    if (s != nullptr) {
        int rc = BIO_GetLine(&s->file, line, sizeof line);
        if (rc == -1) s->eof = true;
        if (rc == -2) s->error = true;
        // After an end or a failure the script gets an empty string, the same as for a blank line;
        // feof and ferror tell them apart.
        if (rc != 0) line[0] = '\0';
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
    }
    pushstring(line);
}

void b_feof() {
    Slot *s = slotof(popnumber());
    // A number without an open file counts as at the end, so a script loop that reads until feof
    // stops.
    pushnumber(s == nullptr || s->eof || std::feof(s->file.stream) ? 1 : 0);
}

void b_ferror() {
    Slot *s = slotof(popnumber());
    pushnumber(s == nullptr || s->error || std::ferror(s->file.stream) ? 1 : 0);
}

// Gives 1 exactly when feof and ferror would both give 0 for the same slot.
void b_fok() {
    Slot *s = slotof(popnumber());
    bool ok = s != nullptr && !s->eof && !s->error && !std::feof(s->file.stream) &&
              !std::ferror(s->file.stream);
    pushnumber(ok ? 1 : 0);
}

void b_fexist() {
    Held name = popstring();
    pushnumber(BIO_FileExist(text(name.get())) ? 1 : 0);
}

void fprintpieces(bool newline) {
    // With a variable argument count the count lies on top, above the last argument, which is the
    // slot. For fprint("a", 2, 0) n is 3, slot 0 is popped, and 2 is pushed back as the count for
    // popargs.
    int32_t n = popcount();
    if (n < 1) execerror(130, "fprint");
    double slot = popnumber();
    pushcount(n - 1);
    std::vector<Held> args = popargs();
    OutputSlot out(slot);
    for (const Held &a : args) printvalue(a.get(), toslot);
    if (newline) toslot("\n");
}

void b_fprint() { fprintpieces(false); }
void b_fprintln() { fprintpieces(true); }

void b_fprintf() {
    double slot = popnumber();
    Held value = pop();
    Held format = pop();
    OutputSlot out(slot);
    printfvalue(format.get(), value.get(), toslot, "fprintf");
}

// ---- Dates and the clock ----

void b_date() {
    std::vector<Held> args = popargs();
    const char *tmpl = nullptr;
    if (!args.empty()) {
        chkstring(args.back().get());
        // tmpl points into a symbol held by args, so args must outlive the DAT_Sysdate call.
        tmpl = text(args.back().get());
    }
    pushstring(DAT_Sysdate(tmpl));
}

void b_clock() { pushnumber(static_cast<double>(UTI_TimeKey())); }

void b_datadd() {
    int32_t days = toint(popnumber());
    Held date = popstring();
    const char *d = text(date.get());
    char out[DAT_MAXTEXT] = "";
    // The length is tested first, and any failing step gives the script an empty string instead of
    // an error.
    if (std::strlen(d) != 8 || DAT_Check(6, d) != 0 || DAT_AddDays(6, 6, d, out, days) != 0)
        out[0] = '\0';
    pushstring(out);
}

// ---- The server configuration ----

void b_readparm() {
    Held key = popstring();
    Held section = popstring();
    const char *v = COMM.config_set > 0
                        ? PAR_GetString(COMM.config_set, text(section.get()), text(key.get()))
                        : "";
    pushstring(v);
}

void b_writeparm() {
    Held value = popstring();
    Held section = popstring();
    Held key = popstring();
    std::string note = std::string("writeparm (") + text(section.get()) + ") " +
                       text(key.get()) + " = " + text(value.get()) + "\n";
    mess_out(note.c_str());
    int rc = PAR_PutParm(COMM.config_set, text(section.get()), text(key.get()),
                         text(value.get()));
    // The file is written beside itself and renamed over, so a failure leaves it whole.
    if (rc == 0) rc = PAR_WriteFile(COMM.config_set, kConfigFile);
    // The script receives the first non-zero code as a number and must test it; no error is raised
    // here.
    pushnumber(rc);
}

// ---- Splitting ----

void b_splitline() {
    Held separator = popstring();
    Held line = popstring();
    std::string t = text(line.get());
    std::string sep = text(separator.get());
    std::vector<std::string> pieces;
    size_t from = 0;
    // An empty separator would be found at from again and again without advancing, so the loop is
    // skipped and the line stays one piece.
    if (!sep.empty()) {
        for (size_t at = t.find(sep); at != std::string::npos; at = t.find(sep, from)) {
            pieces.push_back(t.substr(from, at - from));
            from = at + sep.size();
        }
    }
    // Only a non-empty rest is added: "a;;b;" split at ";" gives "a", "" and "b", and an empty
    // line gives an empty array.
    if (from < t.size()) pieces.push_back(t.substr(from));
    pushtexts(pieces);
}

void b_splitregex() {
    Held pattern = popstring();
    Held subject = popstring();
    regex_t re;
    int rc = regcomp(&re, text(pattern.get()), REG_EXTENDED);
    char message[254];
    if (rc != 0) {
        regerror(rc, &re, message, sizeof message);
        // execerror does not return and regex_t has no destructor, so the expression is freed
        // first; regerror still needs it and therefore comes before.
        regfree(&re);
        execerror(140, message);
    }
    regmatch_t match[5];
    const char *t = text(subject.get());
    rc = regexec(&re, t, 5, match, 0);
    // No match is a normal result and leads to an empty array.
    if (rc != 0 && rc != REG_NOMATCH) {
        regerror(rc, &re, message, sizeof message);
        regfree(&re);
        execerror(140, message);
    }
    regfree(&re);
    std::vector<std::string> parts;
    if (rc == 0)
        for (const regmatch_t &m : match) {
            // Entry 0 is the whole match, followed by at most four groups, up to the first one
            // that took no part: "(a)(b)?" on "ac" gives "a" and "a".
            if (m.rm_so < 0) break;
            parts.emplace_back(t + m.rm_so, static_cast<size_t>(m.rm_eo - m.rm_so));
        }
    pushtexts(parts);
}

// ---- Directories and whole files ----

void b_mkdir() {
    Held name = popstring();
    if (BIO_Mkdir(text(name.get())) != 0) execerror(139, text(name.get()));
}

void b_dir() {
    Held name = popstring();
    const char *directory = text(name.get());
    if (!BIO_FileExist(directory)) execerror(102, directory);
    std::vector<BioDirEntry> table(kDirMax);
    int n = BIO_GetDirectory(directory, table.data(), kDirMax, 0, nullptr);
    std::vector<std::string> entries;
    char entry[200];
    for (int i = 0; i < n; ++i) {
        const BioDirEntry &e = table[static_cast<size_t>(i)];
        // Aligns time and size to the right in columns of 12 and 9; a line over 199 characters is
        // cut.
        std::snprintf(entry, sizeof entry, "%12s %9s %s", e.mtime, e.size, e.name);
        entries.emplace_back(entry);
    }
    // A full table may mean that more entries exist, so the mark also appears for exactly 500.
    if (n == kDirMax) entries.emplace_back("...");
    pushtexts(entries);
}

void b_fcopy() {
    Held to = popstring();
    Held from = popstring();
    int rc = BIO_Copy(text(from.get()), text(to.get()));
    // -1 puts the source name into the report, any other failure the target name.
    if (rc == -1) execerror(102, text(from.get()));
    if (rc != 0) execerror(102, text(to.get()));
}

void b_rename() {
    Held to = popstring();
    Held from = popstring();
    if (BIO_Rename(text(from.get()), text(to.get())) != 0) execerror(102, text(from.get()));
}

void b_fdelete() {
    Held name = popstring();
    if (BIO_Delete(text(name.get())) != 0) execerror(136, text(name.get()));
}

struct Row {
    const char *name;
    ZizRoutine routine;
    int count;
    int returns;
};

// The count must equal what the routine pops, or the stack gets out of step; -1 is for routines
// that take the count from the stack themselves.
const Row kFileBuiltins[] = {
    {"fopen", b_fopen, 2, 1},         {"fclose", b_fclose, 1, 0},
    {"fgets", b_fgets, 1, 1},         {"feof", b_feof, 1, 1},
    {"ferror", b_ferror, 1, 1},       {"fok", b_fok, 1, 1},
    {"fexist", b_fexist, 1, 1},       {"fprint", b_fprint, -1, 0},
    {"fprintln", b_fprintln, -1, 0},  {"fprintf", b_fprintf, 3, 0},
    {"date", b_date, -1, 1},          {"clock", b_clock, 0, 1},
    {"datadd", b_datadd, 2, 1},       {"readparm", b_readparm, 2, 1},
    {"writeparm", b_writeparm, 3, 1}, {"splitline", b_splitline, 2, 1},
    {"splitregex", b_splitregex, 2, 1}, {"mkdir", b_mkdir, 1, 0},
    {"dir", b_dir, 1, 1},             {"fcopy", b_fcopy, 2, 0},
    {"rename", b_rename, 2, 0},       {"fdelete", b_fdelete, 1, 0},
};
static_assert(sizeof kFileBuiltins / sizeof kFileBuiltins[0] == 22, "22 file built-ins");

} // namespace

} // namespace zz

int inst_fioext(int release) {
    using namespace zz;
    if (release != 0) {
        for (Slot &s : slots) closeslot(s);
        return 0;
    }
    for (Slot &s : slots) closeslot(s);
    // The values of IN, OUT and EXT are indexes into kModes in b_fopen, so the two must change
    // together.
    install("IN", ZIZ_NUMBER, 0);
    install("OUT", ZIZ_NUMBER, 1);
    install("EXT", ZIZ_NUMBER, 2);
    install("UPD", ZIZ_NUMBER, 3);
    for (const Row &r : kFileBuiltins) psibltin(r.name, r.routine, r.count, r.returns);
    return 0;
}
