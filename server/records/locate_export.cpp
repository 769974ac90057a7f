// Locate queries and the export of parameter tables; the file forms are drawn in locate_export.h.
#include "server/records/locate_export.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/tab.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/editing.h"
#include "server/foundation/str.h"

namespace {

constexpr uint32_t MIN_FREE = 9; // a part is added only while more bytes than this are free

// Uses the first run of neighbouring list entries that carry this name and appends one part for
// each to whatever out already holds. A separator goes in front of a part whenever out is not
// empty, so it also follows text the caller left there. The result is 0 whether or not anything
// was appended.
int locate(ApplDictLocate *list, Record *rec, DataBuffer *out, const char *name,
           const char *separator) {
    if (out == nullptr || rec == nullptr || name == nullptr) return 0;
    ApplDictLocate *def = list;
    // Entries without a name are passed over here. The loop below ends at the first entry with
    // another name, so definitions that belong together must stand next to each other in the list.
    while (def && !(def->name && std::strcmp(def->name, name) == 0))
        def = def->next;
    DataBuffer work{};
    for (; def && def->name && std::strcmp(def->name, name) == 0; def = def->next) {
        MEM_DataClear(&work);
        // A source that fails or comes out empty adds nothing, not even a separator, and the next
        // definition is still tried.
        if (EDT_Record(&work, def->source, rec) != 0 || work.length == 0) continue;
        // With size 100, a length of 91 skips the part (100 <= 100), while 90 lets it through with
        // 9 bytes of room. The test also keeps the unsigned subtraction for room from wrapping
        // below zero.
        if (out->data == nullptr || out->size <= out->length + MIN_FREE) continue;
        std::string part;
        if (out->length > 0) part = separator;
        if (def->index && *def->index) part += std::string(def->index) + "=";
        part.append(work.data, work.length);
        // The output keeps a terminator within its allocated size.
        uint32_t room = out->size - out->length - 1;
        // The separator and the index prefix count towards the room, and the cut may fall inside
        // the value. After a cut the length is size - 1, so the check above turns away the parts
        // that follow.
        if (part.size() > room) part.resize(room);
        std::memcpy(out->data + out->length, part.data(), part.size());
        out->length += static_cast<uint32_t>(part.size());
        out->data[out->length] = 0;
    }
    MEM_DataFree(&work);
    return 0;
}

// An unset entry gives an empty string, which the callers treat as no directory. Trailing slashes
// go because inside() expects the slash right after the directory text.
std::string directory(const char *key) {
    const char *d = PAR_GetString(COMM.config_set, "Directories", key);
    std::string s = d ? d : "";
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// A value between single quotes of the table-file form: a quote inside is doubled, as the
// table import reads it back.
std::string quoted(const char *value) {
    std::string out;
    for (const char *p = value; *p != '\0'; ++p) {
        out += *p;
        if (*p == '\'') out += '\'';
    }
    return out;
}

// realpath fails for a directory that does not exist; the empty result then matches no path in
// inside().
std::string realDirectory(const char *key) {
    std::string d = directory(key);
    char real[PATH_MAX];
    return !d.empty() && realpath(d.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// Compares whole segments between slashes, so "a/../b" is found but "a..b" is an ordinary name.
bool hasDotDot(const std::string &path) {
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (path.compare(pos, end - pos, "..") == 0) return true;
        pos = end + 1;
    }
    return false;
}

// A comparison of text only, without looking at the disk. For "/data/out" it accepts
// "/data/out/a", but neither "/data/outer/a", where the next character is not a slash, nor
// "/data/out/", where no name follows.
bool inside(const std::string &path, const std::string &dir) {
    return !dir.empty() && path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

// A null or empty filter differs from nothing, so it selects all entries. Otherwise case is
// ignored and both sides are end-trimmed before comparing.
bool differs(const char *filter, const char *value) {
    if (filter == nullptr || *filter == 0) return false;
    return strcasecmp(STR_TrimEnd(filter).c_str(), STR_TrimEnd(value).c_str()) != 0;
}

} // namespace

int LOC_Query(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *out,
              const char *name) {
    (void)pool;
    return file ? locate(file->locates, rec, out, name, " and ") : 0;
}

int LOC_TarnelQuery(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *out,
                    const char *name) {
    (void)pool;
    return file ? locate(file->resolver_locates, rec, out, name, "&") : 0;
}

int EXP_Resolve(const char *path, std::string *where) {
    if (path == nullptr || *path == 0 || where == nullptr) return EXP_E_FILE;
    std::string p = path;
    // This has to come before the prefix test: inside() compares text, and "/data/out/../x" would
    // begin with an allowed directory while leading out of it.
    if (hasDotDot(p)) return EXP_E_FILE;
    if (p[0] == '/') {
        // A folder may be configured relative to the working directory: its real path counts.
        bool allowed = false;
        for (const char *key : {"Export", "Backup"})
            if (inside(p, directory(key)) || inside(p, realDirectory(key))) allowed = true;
        if (!allowed) return EXP_E_FILE;
        *where = p;
        return 0;
    }
    if (p.find('/') != std::string::npos) return EXP_E_FILE;
    std::string dir = directory("Export");
    // Temp stands in for Export only for plain names; the absolute branch above does not consult
    // it.
    if (dir.empty()) dir = directory("Temp");
    if (dir.empty()) return EXP_E_FILE;
    *where = dir + "/" + p;
    return 0;
}

// The output is opened before the first entry is read, so an export that finds no entries still
// leaves a file and returns 0. sub and tab serve both as the starting point and as the place where
// each entry's sublibrary and table arrive.
int EXP_Params(const char *pool, int file, const char *path, const char *sublibrary,
               const char *table, int32_t *count) {
    if (count) *count = 0;
    std::string where;
    if (EXP_Resolve(path, &where) != 0) return EXP_E_FILE;
    BioFile out;
    BIO_Init(&out);
    if (BIO_Open(&out, where.c_str(), 'O', 'T') != 0) return EXP_E_FILE;
    char sub[SUP_SUBLIB_SIZE] = "";
    char tab[SUP_TABLE_NAME_SIZE] = "";
    if (sublibrary) std::snprintf(sub, sizeof sub, "%s", sublibrary);
    if (table) std::snprintf(tab, sizeof tab, "%s", table);
    char key[TAB_LINE_KEY_SIZE];
    char text[SUP_TEXT_SIZE];
    std::string section;
    bool first = true;
    int32_t n = 0;
    int rc = 0;
    bool failed = false;
    for (;;) {
        rc = SUP_GetSeq(first ? "SET" : "GET", pool, file, sub, tab, key, text);
        first = false;
        if (rc != 0) break;
        // The first entry outside the filters ends the export instead of being skipped, so
        // matching entries have to follow one another in key order. rc is 0 at this point, which
        // makes it a normal end.
        if (differs(sublibrary, sub) || differs(table, tab)) break;
        std::string s = STR_TrimEnd(sub), t = STR_TrimEnd(tab);
        // Table "tab1" with sublibrary "XYZ01" gives "(tab1XYZ01)"; with "#####" it gives
        // "(tab1)".
        std::string head = s == "#####" ? "\n(" + t + ")\n" : "\n(" + t + s + ")\n";
        std::string line;
        // The heading travels in the same write as the first entry of its section, so no heading
        // is written without an entry.
        if (head != section) {
            section = head;
            line = head;
        }
        line += STR_TrimEnd(key) + " = " + text + "\n";
        if (BIO_Write(&out, line.data(), static_cast<int>(line.size())) < 0) {
            failed = true;
            break;
        }
        ++n;
    }
    if (BIO_Close(&out) != 0) failed = true;
    if (count) *count = n;
    // A negative read result takes precedence over a file failure. A positive one is just the end
    // of the entries and becomes 0.
    if (rc < 0) return rc;
    return failed ? EXP_E_FILE : 0;
}

// Table 20 with code "GER" and key "abc" gives "020GER,NAME='abc'"; a code of two letters is
// padded on the left, "020 DE". The line is filled in even when the result is false, so callers
// must test the result before using it.
bool EXP_TableLine(int table, const char *code, const char *key, const char *text,
                   const char *info, std::string *line) {
    char head[16];
    std::snprintf(head, sizeof head, "%03d%3s", table, code != nullptr ? code : "");
    *line = head;
    bool fits = true;
    auto part = [&](const char *name, const char *value) {
        if (value == nullptr || *value == '\0') return;
        // The value is measured before its quotes are doubled, the whole line afterwards. Two
        // values of 100 characters each pass here, yet their line of 6 + 108 + 108 = 222
        // characters is refused by the limit of 199.
        if (std::strlen(value) > static_cast<size_t>(EXP_TABLE_VALUE_MAX)) fits = false;
        *line += std::string(",") + name + "='" + quoted(value) + "'";
    };
    part("NAME", key);
    part("TEXT", text);
    part("INFO", info);
    return fits && line->size() <= static_cast<size_t>(EXP_TABLE_LINE_MAX);
}

int EXP_Table(const char *pool, int file, const char *path, int table, const char *code,
              int32_t *count, ExpRefused refused) {
    if (count) *count = 0;
    std::string where;
    if (EXP_Resolve(path, &where) != 0) return EXP_E_FILE;
    BioFile out;
    BIO_Init(&out);
    if (BIO_Open(&out, where.c_str(), 'O', 'T') != 0) return EXP_E_FILE;
    uint16_t number = static_cast<uint16_t>(table);
    char lang[TAB_CODE_SIZE] = "";
    char key[TAB_LINE_KEY_SIZE] = "";
    char text[TAB_TEXT_SIZE], info[TAB_TEXT_SIZE];
    bool first = true;
    int32_t n = 0;
    int rc = 0;
    bool failed = false, cut = false;
    for (;;) {
        rc = TAB_GetSeq(first ? "SET" : "GET", pool, file, &number, lang, key, text, info);
        first = false;
        if (rc != 0) break;
        // Another table number ends the run, but another code only skips the entry, because
        // entries of the wanted code may lie scattered through the table.
        if (table != 0 && number != table) break;
        if (differs(code, lang)) continue;
        std::string line;
        if (!EXP_TableLine(number, lang, key, text, info, &line)) {
            // Read back it would come cut: refused and named instead.
            cut = true;
            if (refused != nullptr) refused(number, lang, key);
            continue;
        }
        // Added after the length check, so the line limit does not include the line end.
        line += "\n";
        if (BIO_Write(&out, line.data(), static_cast<int>(line.size())) < 0) {
            failed = true;
            break;
        }
        ++n;
    }
    if (BIO_Close(&out) != 0) failed = true;
    if (count) *count = n;
    // The order ranks the outcomes: a read error first, then a file failure, then refused entries.
    // EXP_E_VALUE therefore tells the caller that reading and writing themselves went through.
    if (rc < 0) return rc;
    if (failed) return EXP_E_FILE;
    return cut ? EXP_E_VALUE : 0;
}
