// Flat Z00 layout: writing records as Z00 lines and reading them back (format in flat_layout.h).
#include "server/records/flat_layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/records/link_expansion.h"

namespace {

// Four digits of length, three of tag, two indicators and one attribute character.
constexpr int HEAD = 10; // "%04d%-3.3s%-2.2s%c"
constexpr int SWAP_SPAN = 22;

int g_mabIdent = -1; // -1 not read yet, else 0 or 1

// The setting is read once and kept until FRU_ReloadSettings; only the exact text Y switches it
// on.
bool mabIdent() {
    if (g_mabIdent < 0) {
        const char *v = PAR_GetString(COMM.config_set, "Templates", "MabIdent");
        g_mabIdent = v != nullptr && std::strcmp(v, "Y") == 0 ? 1 : 0;
    }
    return g_mabIdent == 1;
}

bool isBibliographic() {
    if (COMM.current_file == nullptr || COMM.current_file->dd_file == nullptr) return false;
    ApplDictFile *bib = FRU_FileByName("BIBLS");
    // Compares the dictionary files behind the entries, not the entries themselves, so a second
    // entry for the same dictionary file counts as well.
    return bib != nullptr && bib->dd_file == COMM.current_file->dd_file;
}

// True for tags 526 to 534 and from 700 up. A tag that does not start with a number, such as CAT,
// leaves end at its start and is refused before the range is tested.
bool identifierTag(const char *tag) {
    char *end = nullptr;
    long n = std::strtol(tag, &end, 10);
    if (end == tag) return false;
    return (n >= 526 && n <= 534) || n >= 700;
}

bool tagIs(const FieldDesc &f, const char *tag) {
    return std::strncmp(f.tag, tag, 3) == 0;
}

DataDictTag *definedTag(const char *tag) {
    DataDictFile *file = COMM.current_file ? COMM.current_file->dd_file : nullptr;
    return file ? GEN_DDTag(file->tags, tag) : nullptr;
}

// Appends the Z00 value of a field to value.
int buildValue(std::string &value, Record *rec, FieldDesc *fld, const DataDictTag *entry,
               bool byDictionary, bool *subfields) {
    // With the dictionary the tag's definition decides whether the value is split, otherwise the
    // mark in the data's first byte does. Subfields a and b holding Title and Rest become
    // $$aTitle$$bRest; any other value is taken over unchanged.
    bool sub = byDictionary ? (entry != nullptr && entry->has_subfields)
                            : (fld->length > 0 && fld->data[0] == REC_SUBFIELD_MARK);
    *subfields = sub;
    if (!sub) {
        value.assign(reinterpret_cast<const char *>(fld->data), fld->length);
        return 0;
    }
    FieldDesc s;
    FLD_Init(&s);
    for (int rc = FLD_GetFirstSubfield(rec, fld, &s); rc == 0;
         rc = FLD_GetNextSubfield(rec, fld, &s)) {
        // Subfields the dictionary does not define are left out. The entry cannot be null here,
        // since a split by dictionary requires one. If none remains the value is empty and no line
        // is written.
        if (byDictionary && GEN_DDTag(entry->subfields, s.tag) == nullptr) continue;
        value += "$$";
        value += s.tag[0];
        value.append(reinterpret_cast<const char *>(s.data), s.length);
    }
    return 0;
}

void blankNul(DataBuffer *out) {
    // Replaces byte for byte, so the lengths already written in the line heads stay right.
    for (uint32_t i = 0; i < out->length; ++i)
        if (out->data[i] == '\0') out->data[i] = ' ';
}

// Keeps the worst result: negative over FRU_CUT over 0 (1 = no line is not an outcome).
void merge(int &result, int rc) {
    if (rc < 0 && result >= 0)
        result = rc;
    else if (rc == FRU_CUT && result == 0)
        result = FRU_CUT;
}

int writeAll(DataBuffer *out, Record *rec, int *count, bool byDictionary) {
    int result = 0;
    FieldDesc f;
    FLD_Init(&f);
    // LDR first.
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
        if (!tagIs(f, "LDR")) continue;
        DataDictTag *entry = byDictionary ? definedTag("LDR") : nullptr;
        if (!byDictionary || entry != nullptr) {
            int r = FRU_PutField(out, rec, &f, entry, byDictionary);
            // A cut line counts as written; result 1, an empty value, does not.
            if (r == 0 || r == FRU_CUT) ++*count;
            merge(result, r);
        }
        break;
    }
    if (result < 0) return result;
    FLD_Init(&f);
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
        // Skips each LDR, not just the one written above, so that no record yields two LDR lines.
        if (tagIs(f, "LDR")) continue;
        DataDictTag *entry = nullptr;
        if (byDictionary) {
            char tag[4] = {};
            std::memcpy(tag, f.tag, 3);
            entry = definedTag(tag);
            // VRS is written even without a definition; with no entry its data go out whole, not
            // split into subfields.
            if (entry == nullptr && !tagIs(f, "VRS")) continue;
        } else if (tagIs(f, "CAT")) {
            continue;
        }
        // The loop needs f unchanged to find the next field, so the line is built from a copy.
        FieldDesc copy;
        FLD_Copy(&copy, &f);
        int r = FRU_PutField(out, rec, &copy, entry, byDictionary);
        if (r == 0 || r == FRU_CUT) ++*count;
        merge(result, r);
        if (result < 0) return result;
    }
    return result;
}

} // namespace

void FRU_ReloadSettings() {
    g_mabIdent = -1;
}

ApplDictFile *FRU_FileByName(const char *name) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || name == nullptr) return nullptr;
    // A name listed in the pool's names is translated first; any other is taken as the file's own
    // name.
    const char *named = GEN_ADName(pool->names, name);
    return GEN_ADFile(pool->files, named ? named : name);
}

char *FRU_SwapSpaces(char *value, const char *tag, int length, int direction) {
    if (value == nullptr || tag == nullptr || !mabIdent() || !isBibliographic() ||
        !identifierTag(tag))
        return value;
    // Only the first SWAP_SPAN characters are changed, in place and without altering the length.
    // Direction 1 turns blanks into underscores for writing, any other value turns them back for
    // reading.
    int n = length < SWAP_SPAN ? length : SWAP_SPAN;
    char from = direction == 1 ? ' ' : '_';
    char to = direction == 1 ? '_' : ' ';
    for (int i = 0; i < n; ++i)
        if (value[i] == from) value[i] = to;
    return value;
}

int FRU_PutLine(DataBuffer *out, const FieldDesc *fld, const char *value, int length,
                bool subfields) {
    if (value == nullptr || length <= 0) return 1;
    char tag[4] = {};
    std::memcpy(tag, fld->tag, 3);
    int result = 0;
    if (length > FRU_MAX_VALUE) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "FRU: field %s of %d bytes cut to %d bytes in the Z00 layout", tag, length,
                      FRU_MAX_VALUE);
        UTI_Error(line, nullptr);
        length = FRU_MAX_VALUE;
        result = FRU_CUT;
    }
    // Works on a copy, so the swap of blanks does not reach the caller's value.
    std::string v(value, static_cast<size_t>(length));
    if (!subfields) FRU_SwapSpaces(v.data(), tag, length, 1);
    char head[HEAD + 8];
    // The length counts everything behind its own four digits: 6 for tag, indicators and
    // attribute, plus the value. Paris in field 245 with indicators 10 and no attribute gives
    // 001124510LParis. FRU_Z00ToInt relies on the same count.
    std::snprintf(head, sizeof head, "%04d%-3.3s%-2.2s%c", length + 6, tag, fld->indicators,
                  fld->attr1 ? static_cast<char>(fld->attr1) : 'L');
    if (MEM_DataMove(out, HEAD, head) != 0) return -1;
    if (MEM_DataMove(out, static_cast<uint32_t>(length), v.data()) != 0) {
        // Takes the head back, so the buffer never ends in a head without its value.
        out->length -= HEAD;
        return -1;
    }
    return result;
}

int FRU_PutField(DataBuffer *out, Record *rec, FieldDesc *fld, const DataDictTag *entry,
                 bool byDictionary) {
    std::string value;
    bool subfields = false;
    buildValue(value, rec, fld, entry, byDictionary, &subfields);
    return FRU_PutLine(out, fld, value.data(), static_cast<int>(value.size()), subfields);
}

// Adds to the count and appends to the buffer without resetting either; a caller that wants only
// this record clears both first, as FRU_Record does.
int FRU_Format(DataBuffer *out, Record *rec, int *count) {
    if (out == nullptr || rec == nullptr || count == nullptr) return REC_E_ARGUMENT;
    int rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, rec);
    if (rc < 0) return rc;
    rc = writeAll(out, rec, count, true);
    blankNul(out);
    return rc;
}

// Writes the fields as stored: no link expansion, no dictionary selection, and zero bytes are
// kept.
int FRU_IntToZ00(DataBuffer *out, Record *rec, int *count) {
    if (out == nullptr || rec == nullptr || count == nullptr) return REC_E_ARGUMENT;
    return writeAll(out, rec, count, false);
}

int FRU_Record(uint32_t id, DataBuffer *out, int *count) {
    if (out == nullptr || count == nullptr) return REC_E_ARGUMENT;
    MEM_DataClear(out);
    *count = 0;
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr) return FRU_E_POOL;
    ApplDictFile *file = COMM.current_file;
    if (file == nullptr || file->dd_file == nullptr) return FRU_E_FILE;
    Record rec{};
    int rc = REC_Read(pool->dd_pool, file->dd_file, id, &rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    if (rc == 1) return FRU_E_NOTFOUND;
    rc = FRU_Format(out, &rec, count);
    REC_Free(&rec);
    // An error may come after some lines were appended, so these are dropped. A cut field is no
    // error and keeps its lines.
    if (rc < 0) {
        MEM_DataClear(out);
        *count = 0;
    }
    return rc;
}

int FRU_Z00ToInt(const char *text, int32_t length, Record *rec, int maxLines) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    // Runs before the text is looked at, so a null text still gives a valid empty record.
    int rc = REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    if (text == nullptr) return 0;
    int32_t unread = length;
    const char *cursor = text;
    for (int lines = 0; unread > 0 && lines < maxLines; ++lines) {
        if (unread < 4) break;
        int32_t l = 0;
        IFC_GetInt(unread, cursor, 4, l);
        // A length below 6 cannot hold the line's head: the rest is not a line.
        if (l < 6 || l > unread) break;
        char tag[4], ind[3];
        IFC_GetString(unread, cursor, 3, tag);
        IFC_GetString(unread, cursor, 2, ind);
        // The attribute character is passed over and does not reach the record.
        IFC_GetSkip(unread, cursor, 1);
        int32_t n = l - 6;
        std::string value(cursor, static_cast<size_t>(n));
        IFC_GetSkip(unread, cursor, n);

        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, tag, 4);
        std::memcpy(f.indicators, ind, 3);
        // Asks for the last place, so repeated tags follow one another in the order of their
        // lines.
        f.occurrence = REC_LAST;
        std::string data;
        if (value.compare(0, 2, "$$") == 0) {
            // Pieces between "$$" marks: code and data; a piece without data is dropped.
            size_t pos = 2;
            // For $$aTitle$$b$$cX the pieces are aTitle, b and cX. The first and last become
            // subfields with 5 and 1 bytes of data; b has a code only and is dropped.
            while (pos < value.size()) {
                size_t next = value.find("$$", pos);
                size_t end = next == std::string::npos ? value.size() : next;
                if (end - pos >= 2) {
                    uint8_t h[6] = {
                        REC_SUBFIELD_MARK, static_cast<uint8_t>(value[pos]), 0, 0, 0, 0};
                    // The length counts the data alone, without the code or the six bytes of this
                    // head.
                    MEM_PutHW(h + 2, static_cast<int32_t>(end - pos - 1));
                    data.append(reinterpret_cast<char *>(h), 6);
                    data.append(value, pos + 1, end - pos - 1);
                }
                if (next == std::string::npos) break;
                pos = next + 2;
            }
            if (data.empty()) continue;
        } else {
            FRU_SwapSpaces(value.data(), tag, n, 0);
            data = value;
        }
        // The limit applies to the internal form, where each subfield has a six-byte head in place
        // of its three-character mark. A field beyond it is left out and reading goes on with the
        // next line.
        if (data.size() > 0x7FFF) continue;
        f.data = reinterpret_cast<uint8_t *>(data.data());
        f.length = static_cast<uint16_t>(data.size());
        rc = REC_InsertField(rec, &f, nullptr);
        if (rc < 0) return rc;
    }
    return 0;
}

int FRU_CheckCut(Record *incoming, Record *stored) {
    if (incoming == nullptr || stored == nullptr) return 0;
    FieldDesc in;
    FLD_Init(&in);
    for (int rc = REC_GetFirstField(incoming, &in); rc == 0; rc = REC_GetNextField(incoming, &in)) {
        std::string a;
        bool sub = false;
        FieldDesc ic;
        FLD_Copy(&ic, &in);
        buildValue(a, incoming, &ic, nullptr, false, &sub);
        // FRU_PutLine cuts to exactly this length, so a value of any other length cannot have been
        // cut. The size is that of the Z00 form, with the $$ marks.
        if (a.size() != static_cast<size_t>(FRU_MAX_VALUE)) continue;
        // The same field of the stored record: same tag, same occurrence of that tag.
        FieldDesc st;
        FLD_Init(&st);
        for (int r = REC_GetFirstField(stored, &st); r == 0; r = REC_GetNextField(stored, &st)) {
            if (std::memcmp(st.tag, in.tag, 3) != 0 || st.occurrence != in.occurrence) continue;
            std::string b;
            FieldDesc sc;
            FLD_Copy(&sc, &st);
            buildValue(b, stored, &sc, nullptr, false, &sub);
            // The stored value is longer and begins with the incoming one, so storing the incoming
            // record would lose the tail. A text that was edited within the kept part does not
            // match and is accepted.
            if (b.size() > a.size() && b.compare(0, a.size(), a) == 0) return FRU_E_CUT;
        }
    }
    return 0;
}
