// Display, list and table formats (see display_formats.h).
#include "server/records/display_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_edit.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/set_file.h"
#include "server/foundation/stdnum.h"
#include "server/foundation/trl.h"
#include "server/records/editing.h"
#include "server/records/locate_export.h"
#include "server/records/format_lookup.h"
#include "server/records/hooks.h"
#include "server/records/outside_services.h"
#include "server/records/link_expansion.h"
#include "server/records/linked_retrieval.h"
#include "server/records/list_supplements.h"
#include "server/records/field_references.h"
#include "server/records/scan_lists.h"
#include "server/records/result_sets.h"
#include "server/records/list_lines.h"

namespace {

// Output limit in bytes, shared by the writers below. FRM_Record, FRM_List and FRM_Box set it anew
// from their buffer; a layout function called directly works with whatever was set last.
uint32_t g_limit = FRM_DEFAULT_LIMIT;

// Size of the array that FRM_RecFull passes to FRM_SortOccurrences, which gives up on reaching
// this many rows and so fills 49 places at most.
constexpr int SORT_ROWS = 50;
// Bytes of a value that take part in sorting. Two bytes with the occurrence number follow them, so
// a sort row has 64 bytes.
constexpr int SORT_KEY = 62;

// A value buffer that frees itself.
struct Buffer {
    DataBuffer b{};
    explicit Buffer(uint32_t size = 0) { MEM_DataInit(&b, size); }
    ~Buffer() { MEM_DataFree(&b); }
    // A copy would share the data pointer, and both destructors would free it.
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    // Lets &value be passed straight to functions that take a DataBuffer pointer. The address of
    // the Buffer itself is therefore not available through &.
    DataBuffer *operator&() { return &b; }
    std::string str() const { return std::string(b.data ? b.data : "", b.length); }
    void set(const std::string &s) {
        MEM_DataClear(&b);
        if (!s.empty()) MEM_DataMove(&b, static_cast<uint32_t>(s.size()), s.data());
    }
};

bool startsWith(const char *text, const char *prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

char poolLetter() {
    const ApplDictPool *p = COMM.current_pool;
    return p && p->name && p->name[0] ? p->name[0] : ' ';
}

std::string valueText(const DataBuffer *value) {
    return value && value->data ? std::string(value->data, value->length) : std::string();
}

// The node alone, as a copy without its next node, with the format's mask when it has none.
EditNode single(const EditNode *node, const ApplDictFormat *format) {
    // A shallow copy: callers may change the occurrence in it without touching the format, but
    // what its pointers lead to is still shared. Clearing next keeps the editing to this one node.
    EditNode copy = *node;
    copy.next = nullptr;
    if (copy.suppress == 0 && format) copy.suppress = format->suppress;
    return copy;
}

bool hasTag(const EditNode *node) {
    return node->field.tag_entry != nullptr;
}

DataDictFile *ddFile(uint16_t number) {
    ApplDictPool *p = COMM.current_pool;
    if (p == nullptr || p->dd_pool == nullptr || number == 0) return nullptr;
    return GEN_DDFile(p->dd_pool->files, number);
}

// The link file's data-dictionary file, its link and the link's target, or false.
bool linkOf(const EditNode *node, DataDictFile **file, DataDictLink **link) {
    // Both numbers are needed, and 0 means not set. On true, file, link and the link's target are
    // all non-null; on false, file may already have been changed.
    if (node->link_file == 0 || node->link_no == 0) return false;
    *file = ddFile(node->link_file);
    if (*file == nullptr) return false;
    *link = GEN_DDLink((*file)->links, node->link_no);
    return *link != nullptr && (*link)->target_file != nullptr;
}

// Appends a record-form tail "%c-%-3.3s%09ld" for app file f and number n.
std::string recordTail(const ApplDictFile *f, long n) {
    char t[32];
    // Pool "MAIN", file "BIBLS" and number 123 give "M-BIB000000123", 14 bytes. A shorter file
    // name is padded with blanks to three, so the number stays in its column.
    std::snprintf(t, sizeof t, "%c-%-3.3s%09ld", poolLetter(), f->name ? f->name : "", n);
    return t;
}

// Replaces the supplement with the text, cut without notice to the usable bytes. The callers pass
// the length that their kind of supplement may have.
void putSupplement(DataBuffer *s, const std::string &text, size_t usable) {
    MEM_DataClear(s);
    std::string t = text.substr(0, std::min(text.size(), usable));
    if (!t.empty()) MEM_DataMove(s, static_cast<uint32_t>(t.size()), t.data());
}

std::string accLink(const char *code, const DataBuffer *value) {
    if (COMM.current_file == nullptr) return "";
    std::string v = valueText(value);
    char c[4] = {};
    std::strncpy(c, code, 3);
    int32_t entry = 0, count = 0;
    // Looks the value up under the index code. Entry 42 with a count of 3 gives
    // "ACC_LINK000000042Y", with a count of 1 the last letter is "N". A failed lookup or an entry
    // number of 0 or less gives no link at all.
    if (SCN_GetIndex(COMM.current_file, c, v.c_str(), &entry, &count) < 0 || entry <= 0) return "";
    char t[32];
    std::snprintf(t, sizeof t, "ACC_LINK%09ld%c", static_cast<long>(entry), count > 1 ? 'Y' : 'N');
    return t;
}

// Whether the writer may add a line of the given bytes.
bool fits(const DataBuffer *out, size_t bytes) {
    // Keeps 100 bytes free beyond the bytes asked for. With a limit of 1000 and 850 bytes written,
    // a line of 50 still fits and one of 51 does not.
    return out->length + bytes + 100 <= g_limit;
}

int writeLine(DataBuffer *out, ApplDictFormat *format,
              std::initializer_list<const DataBuffer *> cols, const DataBuffer *supplement,
              int *count) {
    std::vector<const DataBuffer *> v(cols);
    int rc = WIN_Line(out, format, WIN_KIND_DATA, static_cast<int>(v.size()), v.data(),
                      supplement && supplement->length ? supplement : nullptr);
    // A line counts when WIN_Line reports 0. Callers that keep their own count, such as boxLine,
    // pass null.
    if (rc == 0 && count) ++*count;
    return rc;
}

} // namespace

// ---- Parts ----

uint32_t FRM_SetOutputLimit(const DataBuffer *out) {
    // The limit is the size the buffer has at this moment, so the call belongs before the first
    // line is written. A null buffer or one of size 0 gets the default.
    g_limit = out && out->size ? out->size : FRM_DEFAULT_LIMIT;
    return g_limit;
}

void FRM_Finish(DataBuffer *out) {
    if (out == nullptr || out->data == nullptr) return;
    // Embedded NUL bytes become blanks so that the output can be read as one C string. The
    // terminator goes in only when a byte is to spare, and length does not include it.
    for (uint32_t i = 0; i < out->length; ++i)
        if (out->data[i] == '\0') out->data[i] = ' ';
    if (out->length < out->size) out->data[out->length] = '\0';
}

void FRM_MarkNewlines(DataBuffer *text) {
    // The text is rebuilt in a second string because it grows: "a\nb" has 3 bytes, "a##b" has 4.
    // FRM_ListLine does this before WIN_Column so that no line break gets into the middle of a
    // list line.
    std::string s = valueText(text), r;
    for (char c : s) {
        if (c == '\n')
            r += "##";
        else
            r += c;
    }
    MEM_DataClear(text);
    if (!r.empty()) MEM_DataMove(text, static_cast<uint32_t>(r.size()), r.data());
}

void FRM_Range(const EditNode *node, uint16_t *first, uint16_t *last) {
    // Occurrence 0 on a node with a tag stands for all: 1 up to the dictionary's maximum. A given
    // number n yields n to n. A node without a tag also yields n to n, even 0 to 0, so the
    // callers' loops run once for it.
    uint16_t n = node->field.tag_occurrence;
    if (hasTag(node)) {
        *first = n ? n : 1;
        *last = n ? n : node->field.tag_entry->max_occurrences;
        // A maximum of 0 in the dictionary would make the range empty; this turns it into 1 to 1.
        if (*last < *first) *last = *first;
    } else {
        *first = *last = n;
    }
}

ApplDictFile *FRM_AppFile(DataDictFile *dd, bool preferCurrent) {
    if (dd == nullptr || COMM.current_pool == nullptr) return nullptr;
    // Several application files can stand on one dictionary file. With preferCurrent the current
    // one wins, otherwise the first in the pool's list does.
    if (preferCurrent && COMM.current_file && COMM.current_file->dd_file == dd)
        return COMM.current_file;
    for (ApplDictFile *f = COMM.current_pool->files; f; f = f->next)
        if (f->dd_file == dd) return f;
    return nullptr;
}

void FRM_RecordLink(DataBuffer *s, const char *t, EditNode *node, long n) {
    MEM_DataClear(s);
    if (node == nullptr || node->link_file == 0 || node->link_no == 0 || t == nullptr) return;
    // Without a record number the supplement is just the word t; with one, the record's address
    // follows it.
    if (n <= 0) {
        putSupplement(s, t, 30);
        return;
    }
    DataDictFile *file = nullptr;
    DataDictLink *link = nullptr;
    if (!linkOf(node, &file, &link)) return;
    DataDictFile *dd = file;
    // A link can be seen from either end. When the link file is the current file, the record meant
    // is in the link's target; otherwise it is in the link file itself.
    if (COMM.current_file && file == COMM.current_file->dd_file) dd = link->target_file;
    ApplDictFile *app = FRM_AppFile(dd, true);
    if (app == nullptr) return;
    // "LKR_LINK" with the 14-byte tail makes 22 bytes. Within the 30 allowed, t may have 16 bytes
    // before the number loses digits.
    putSupplement(s, std::string(t) + recordTail(app, n), 30);
}

void FRM_NuvLink(DataBuffer *s, EditNode *node, Record *rec, const DataBuffer *value, long n,
                 uint16_t occurrence) {
    MEM_DataClear(s);
    // Relies on the caller having checked that info begins with NUV_LINK. What follows is an index
    // code and a field reference, either of which may be empty: ",AUT,LKR" gives code "AUT" and
    // reference "LKR", while ",,LKR" gives the reference alone.
    std::string rest = node->info + std::strlen("NUV_LINK");
    if (!rest.empty() && rest[0] == ',') rest.erase(0, 1);
    std::string code, ref;
    size_t comma = rest.find(',');
    // Without a comma the position is npos, and the minimum still takes three letters at most.
    code = rest.substr(0, std::min<size_t>(comma, 3));
    if (comma != std::string::npos) ref = rest.substr(comma + 1);
    std::string result;
    if (!code.empty()) result = accLink(code.c_str(), value);
    if (!ref.empty()) {
        // A number found while editing the field takes precedence; the reference is read from the
        // record when there is none.
        if (n <= 0) {
            long number = 0;
            if (RCS_GetLong(rec, ref.c_str(), &number) == 0) n = number;
        }
        if (occurrence != 0 && !(ref.size() > 4 && ref[3] == '.') && ref.size() >= 3)
            ref.insert(3, "." + std::to_string(occurrence));
        if (n > 0) {
            Buffer form(FRM_SUPPL_SIZE);
            FRM_RecordLink(&form, "LKR_LINK", node, n);
            // The record link is appended to the index link, so one supplement can carry both.
            result += form.str();
        }
    }
    putSupplement(s, result, 200);
}

void FRM_LinkSupplement(DataBuffer *s, EditNode *node, Record *rec, const DataBuffer *value, long n,
                        uint16_t occurrence) {
    // Cleared first, so each early return below means no supplement. The leading word of info
    // picks the form; a word not listed here goes to FRM_RecordLink in the last branch.
    MEM_DataClear(s);
    const char *info = node ? node->info : nullptr;
    if (info == nullptr || info[0] == '\0') return;
    size_t len = std::strlen(info);
    std::string v = valueText(value);
    if (startsWith(info, "EXTERNAL_LINK")) {
        if (len > 14 && info[13] == ',') {
            char head[64];
            // The word is padded to 43 bytes and the service code to at least 3, so with
            // "EXTERNAL_LINK,IMG" the value begins at byte 46. The head holds 63 bytes, which
            // leaves a code 20 at most.
            std::snprintf(head, sizeof head, "%-43s%-3s", "EXTERNAL_LINK", info + 14);
            std::string t = head + v;
            putSupplement(s, t, 267);
        }
    } else if (startsWith(info, "OPAC_LINK")) {
        std::string text;
        // After a comma comes a field reference whose value is read from the record; after a colon
        // comes the name of a display format whose tags are edited into the text.
        if (len > 9 && info[9] == ',') {
            char buf[246] = {};
            RCS_Get(rec, info + 10, buf, 245);
            text = buf;
        } else if (len > 9 && info[9] == ':') {
            ApplDictFormat *f = FRM_GetDisplayForm(info + 10);
            if (f == nullptr) return;
            Buffer b(0);
            EDT_Record(&b, f->tags, rec);
            text = b.str();
        } else {
            return;
        }
        // "OPAC_LINK " takes 10 bytes, which leaves 245 for the text, the same number that is read
        // from a field above.
        putSupplement(s, "OPAC_LINK " + text, 255);
    } else if (startsWith(info, "ACC_LINK")) {
        if (len >= 10 && info[8] == ',') putSupplement(s, accLink(info + 9, value), 200);
    } else if (startsWith(info, "NUV_LINK")) {
        FRM_NuvLink(s, node, rec, value, n, occurrence);
    } else if (startsWith(info, "SET_LINK")) {
        // With a known record the link leads to that record. Without one it asks for the set of
        // records linked to this one.
        if (n > 0) {
            FRM_RecordLink(s, "LKR_LINK", node, n);
            return;
        }
        DataDictFile *file = nullptr;
        DataDictLink *link = nullptr;
        if (len >= 10 && info[8] == ',' && rec && linkOf(node, &file, &link)) {
            char t[40];
            // Record 42 with "SET_LINK,LKR" gives "SET_LINK000000042LKR  00": 8 + 9 + 5 + 2 = 24
            // bytes, within the 30 allowed.
            std::snprintf(t, sizeof t, "SET_LINK%09ld%-5.3s00", static_cast<long>(rec->id),
                          info + 9);
            putSupplement(s, t, 30);
        }
    } else if (startsWith(info, "MIRROR")) {
        putSupplement(s, v, 199);
    } else if (startsWith(info, "IDX_LINK")) {
        if (len >= 10 && info[8] == ',')
            putSupplement(s, "IDX_LINK" + std::string(info + 9, std::min<size_t>(3, len - 9)), 30);
    } else if (startsWith(info, "SUB_LIB_ITEM")) {
        DataDictFile *file = nullptr;
        DataDictLink *link = nullptr;
        if (node->compare && rec && linkOf(node, &file, &link)) {
            DataDictFile *dd = file;
            if (COMM.current_file && file == COMM.current_file->dd_file) dd = link->target_file;
            // Passing false takes the first application file in the pool's list, even when the
            // current file has the same dictionary file.
            ApplDictFile *app = FRM_AppFile(dd, false);
            if (app == nullptr) return;
            char sub[8];
            std::snprintf(sub, sizeof sub, "%-5.5s", node->compare);
            putSupplement(s, std::string(info) + sub + recordTail(app, rec->id), 30);
        }
    } else if (startsWith(info, "OPAC_EMPH")) {
        putSupplement(s, "OPAC_EMPH", 30);
    } else {
        FRM_RecordLink(s, info, node, n);
    }
}

// Returns 1 when the node is a cover node and value holds something, be it the field's own text or
// a lookup's result. With 0 the callers treat the node like any other.
int FRM_VirtualCover(DataBuffer *value, EditNode *node, Record *rec, int store) {
    if (node == nullptr || value == nullptr || !startsWith(node->info, "EXTERNAL_LINK,IMG"))
        return 0;
    // A value that the record supplies is kept and no lookup is made.
    if (value->length > 0) return 1;
    // The key of the cover service: the file's locate query "AMACOV" for the record.
    Buffer query(1024);
    if (LOC_TarnelQuery(COMM.current_pool, COMM.current_file, rec, &query, "AMACOV") != 0) return 0;
    if (query.b.length == 0 || query.b.data[0] == '\0') return 0;
    std::string key = query.str();
    // The first round uses the key as the query gives it. The second runs only when AutoISN10 is
    // "Y" and the key has an ISBN-10 form; a second miss ends the search.
    for (int attempt = 0; attempt < 2; ++attempt) {
        MEM_DataClear(value);
        if (REC_HOOKS.cover_lookup(key.c_str(), value) == 0 && value->length > 0) {
            // Writing the address into the record lets later editing find it there: FRM_RecEdit
            // builds a column's supplement first, with store set, and edits the column's text
            // afterwards.
            if (store && node->field_ref) RCS_Put(rec, node->field_ref, valueText(value).c_str());
            return 1;
        }
        MEM_DataClear(value);
        const char *auto10 = PAR_GetString(COMM.config_set, "Covers", "AutoISN10");
        if (attempt > 0 || auto10 == nullptr || std::strcmp(auto10, "Y") != 0) break;
        const char *isbn10 = UTI_ISN13to10(key.c_str());
        if (isbn10 == nullptr) break;
        key = isbn10;
    }
    return 0;
}

// Returns the number of occurrences in sorted order, or 0 when the caller should use the record's
// own order: after an editing error, with fewer than two values, or with 50 or more.
int FRM_SortOccurrences(EditNode *node, Record *rec, uint16_t first, uint16_t last,
                        uint16_t *occurrences) {
    std::vector<std::string> rows;
    Buffer value(0);
    // A 32-bit counter, because a 16-bit one would wrap to 0 after 65535 and never pass last.
    for (uint32_t occ = first; occ <= last; ++occ) {
        EditNode copy = *node;
        copy.next = nullptr;
        copy.field.tag_occurrence = static_cast<uint16_t>(occ);
        MEM_DataClear(&value);
        uint32_t id = 0;
        int rc = EDT_Field(&value, &copy, rec, &id);
        if (rc < 0) return 0;
        // The first empty occurrence ends the collection, so values behind a gap are not sorted
        // in.
        if (rc != 0 || value.b.length == 0) break;
        std::string row = value.str().substr(0, SORT_KEY);
        // Every key is padded to 62 bytes because the comparison below reads that many from each
        // row.
        row.resize(SORT_KEY, ' ');
        // The occurrence travels behind the key, high byte first: 300 becomes the bytes 1 and 44,
        // which MEM_GetHW puts together again after sorting. The comparison leaves these two bytes
        // out.
        row += static_cast<char>(occ >> 8);
        row += static_cast<char>(occ & 0xFF);
        rows.push_back(row);
        if (static_cast<int>(rows.size()) == SORT_ROWS) break;
    }
    if (rows.size() < 2 || rows.size() >= static_cast<size_t>(SORT_ROWS)) return 0;
    bool down = node->sort == 'D';
    // A stable sort keeps values with equal first 62 bytes in record order, in both directions.
    // The strict comparisons are needed for that and for the sort to be valid.
    std::stable_sort(rows.begin(), rows.end(), [down](const std::string &a, const std::string &b) {
        int c = std::memcmp(a.data(), b.data(), SORT_KEY);
        return down ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < rows.size(); ++i)
        occurrences[i] = static_cast<uint16_t>(MEM_GetHW(rows[i].data() + SORT_KEY) & 0xFFFF);
    return static_cast<int>(rows.size());
}

// ---- Tag by tag ----

int FRM_RecTag(DataBuffer *out, ApplDictFormat *format, Record *rec, int *count) {
    Buffer c1(0), c2(0), c3(0);
    char idn[16];
    std::snprintf(idn, sizeof idn, "%09ld", static_cast<long>(rec->id));
    // The record number comes first, as a line of its own with an empty second column.
    c1.set("IDN");
    c3.set(idn);
    int rc = writeLine(out, format, {&c1, &c2, &c3}, nullptr, count);
    if (rc < 0) return rc;
    DataDictFile *dd = COMM.current_file ? COMM.current_file->dd_file : nullptr;
    FieldDesc f;
    FLD_Init(&f);
    // Without a current file there is no dictionary to check tags against, and the output ends
    // with the IDN line.
    for (int r = REC_GetFirstField(rec, &f); r == 0 && dd; r = REC_GetNextField(rec, &f)) {
        char tag[4] = {};
        std::memcpy(tag, f.tag, 3);
        DataDictTag *entry = GEN_DDTag(dd->tags, tag);
        // Fields that the dictionary does not define are left out, and so are undefined subfields
        // further down.
        if (entry == nullptr) continue;
        char label[16];
        // Tag "245" with indicators "10" gives "24510 ", six bytes. The six blanks used for the
        // later subfields of a field keep the columns aligned.
        std::snprintf(label, sizeof label, "%-3.3s%-2.2s ", tag, f.indicators);
        if (entry->has_subfields) {
            FieldDesc s;
            FLD_Init(&s);
            bool firstLine = true;
            for (int q = FLD_GetFirstSubfield(rec, &f, &s); q == 0;
                 q = FLD_GetNextSubfield(rec, &f, &s)) {
                if (GEN_DDTag(entry->subfields, s.tag) == nullptr) continue;
                c1.set(firstLine ? label : "      ");
                c2.set(std::string(1, s.tag[0]));
                c3.set(std::string(reinterpret_cast<char *>(s.data), s.length));
                if (!fits(out, c1.b.length + c2.b.length + c3.b.length)) break;
                rc = writeLine(out, format, {&c1, &c2, &c3}, nullptr, count);
                if (rc < 0) return rc;
                firstLine = false;
            }
        } else {
            c1.set(std::string(label) + " ");
            c2.set("");
            c3.set(std::string(reinterpret_cast<char *>(f.data), f.length));
            if (!fits(out, c1.b.length + c3.b.length)) break;
            rc = writeLine(out, format, {&c1, &c2, &c3}, nullptr, count);
            if (rc < 0) return rc;
        }
    }
    FRM_Finish(out);
    return 0;
}

// ---- Full layout ----

namespace {

// One line of the full layout; false when the output limit ends the node.
bool fullLine(DataBuffer *out, ApplDictFormat *format, EditNode *node, Record *rec,
              DataBuffer *label, DataBuffer *value, uint32_t id, uint16_t occ, int *count) {
    Buffer supp(FRM_SUPPL_SIZE);
    // Built before the size test, since its bytes count towards the line.
    FRM_LinkSupplement(&supp, node, rec, value, static_cast<long>(id), occ);
    if (!fits(out, label->length + value->length + supp.b.length)) return false;
    writeLine(out, format, {label, value}, &supp, count);
    return true;
}

} // namespace

// Writes one line for each record linked to this one, edited with the node's own sub-format. A
// missing link definition or a failed link lookup writes nothing and still returns 0, so the rest
// of the display goes on.
int FRM_FullLinkedLines(DataBuffer *out, ApplDictFormat *format, EditNode *node, Record *rec,
                        const char *label, int *count) {
    DataDictFile *file = nullptr;
    DataDictLink *link = nullptr;
    if (node->link_file == 0 || node->link_no == 0 || node->sub == nullptr) return 0;
    file = ddFile(node->link_file);
    if (file == nullptr) return 0;
    link = GEN_DDLink(file->links, node->link_no);
    if (link == nullptr) return 0;
    IdList ids{};
    if (RET_GetLinkList(COMM.current_pool, file, link, static_cast<int32_t>(rec->id), &ids, 'B') <
        0) {
        LST_Free(&ids);
        return 0;
    }
    uint32_t most = node->limit ? node->limit : 50;
    // The limit is all or nothing: with the default of 50, a record with 51 links gets no lines
    // here, not the first 50.
    if (ids.count <= most) {
        Buffer lab(0), value(0);
        lab.set(label ? label : "");
        for (uint32_t i = 0; i < ids.count; ++i) {
            int32_t id = 0;
            LST_Get(&ids, i, &id);
            Record linked{};
            int rc = REC_Read(COMM.current_pool->dd_pool, file, static_cast<uint32_t>(id), &linked,
                              REC_MaxRecLen(), REC_EXTERNAL);
            if (rc < 0) break;
            // A linked record that is no longer stored is passed over, while a read error ends the
            // list.
            if (rc == 1) continue;
            MEM_DataClear(&value);
            rc = EDT_Format(&value, node->sub, &linked, format);
            // The record can go now: the line needs just the edited text and the id.
            REC_Free(&linked);
            if (rc != 0) break;
            if (value.b.length == 0) continue;
            Buffer supp(FRM_SUPPL_SIZE);
            // Uses the linked record's number, so the line leads to that record and not to the one
            // on display.
            FRM_RecordLink(&supp, node->info, node, id);
            if (!fits(out, lab.b.length + value.b.length + supp.b.length)) break;
            writeLine(out, format, {&lab, &value}, &supp, count);
        }
    }
    LST_Free(&ids);
    return 0;
}

int FRM_RecFull(DataBuffer *out, ApplDictFormat *format, Record *rec, int *count) {
    Buffer label(0), value(0);
    for (EditNode *n = format->tags; n; n = n->next) {
        // Works on a copy because the loops below set the occurrence in it; the format itself must
        // stay unchanged for the next record.
        EditNode node = single(n, format);
        label.set(GTX_Text("Tags", node.name_text));
        if (node.system_value == EDT_SV_RECLIST) {
            FRM_FullLinkedLines(out, format, &node, rec, label.str().c_str(), count);
            continue;
        }
        uint16_t first = 0, last = 0;
        FRM_Range(&node, &first, &last);
        uint16_t sorted[SORT_ROWS] = {};
        int nsorted = 0;
        // Sorting makes sense for a range of occurrences only. When the result is below 2, the
        // loop in record order further down takes over.
        if (node.sort && last > first)
            nsorted = FRM_SortOccurrences(&node, rec, first, last, sorted);
        if (nsorted >= 2) {
            for (int i = 0; i < nsorted; ++i) {
                node.field.tag_occurrence = sorted[i];
                MEM_DataClear(&value);
                uint32_t id = 0;
                int rc = EDT_Field(&value, &node, rec, &id);
                if (rc != 0 || (hasTag(&node) && value.b.length == 0)) break;
                if (value.b.length > 0 &&
                    !fullLine(out, format, &node, rec, &label, &value, id, sorted[i], count))
                    break;
            }
            continue;
        }
        // A 32-bit counter for the same reason as in FRM_SortOccurrences: last may be the largest
        // 16-bit number.
        for (uint32_t occ = first; occ <= last; ++occ) {
            node.field.tag_occurrence = static_cast<uint16_t>(occ);
            MEM_DataClear(&value);
            uint32_t id = 0;
            int rc = EDT_Field(&value, &node, rec, &id);
            if (rc != 0) break;
            // Store is 0 here, so the record is left unchanged; the value is shown directly.
            int cover = FRM_VirtualCover(&value, &node, rec, 0);
            if (cover || !hasTag(&node) || value.b.length > 0) {
                if (value.b.length > 0 && !fullLine(out, format, &node, rec, &label, &value, id,
                                                    static_cast<uint16_t>(occ), count))
                    break;
                // The lookup depends on the record and not on the occurrence, so going on would
                // repeat the same cover.
                if (cover) break;
            } else if (node.field.subfield_entry == nullptr) {
                // An empty whole field ends the node. An empty subfield does not, since a later
                // occurrence may have it: with $b in occurrences 1 and 3, both still get their
                // lines.
                break;
            }
        }
    }
    FRM_Finish(out);
    return 0;
}

// ---- Edited layout ----

void FRM_EditSupplement(DataBuffer *supplement, DataBuffer *value, EditNode *procedure,
                        Record *rec) {
    MEM_DataClear(supplement);
    MEM_DataClear(value);
    // Takes the first node of the column that yields a supplement. On return value holds that
    // node's text, by which FRM_RecEdit finds the line to attach it to; it is empty when no node
    // yields one.
    for (EditNode *n = procedure; n; n = n->next) {
        if (n->info == nullptr || n->info[0] == '\0') continue;
        EditNode node = *n;
        node.next = nullptr;
        MEM_DataClear(value);
        uint32_t id = 0;
        if (EDT_Field(value, &node, rec, &id) != 0) break;
        int cover = FRM_VirtualCover(value, &node, rec, 1);
        // A closing newline would keep the text from matching, because FRM_RecEdit compares it
        // with lines already split at newlines.
        if (value->length > 0 && value->data[value->length - 1] == '\n') --value->length;
        if (value->length > 0) FRM_LinkSupplement(supplement, &node, rec, value, id, 0);
        // A cover ends the search even when no supplement came out of it.
        if (supplement->length > 0 || cover) return;
    }
    MEM_DataClear(value);
}

int FRM_RecEdit(DataBuffer *out, ApplDictFormat *format, Record *rec, int *count) {
    int result = 0;
    for (ApplDictColumn *col = format->columns; col; col = col->next) {
        Buffer supp(FRM_SUPPL_SIZE), svalue(0), text(0), line(0);
        // Must come before EDT_Format, since it may store a cover address in the record that the
        // column's text then shows.
        FRM_EditSupplement(&supp, &svalue, col->tags, rec);
        std::string wanted = svalue.str();
        int rc = EDT_Format(&text, col->tags, rec, format);
        if (rc < 0) return rc;
        // A shallow copy of the format whose column list begins at this column, so that WIN_Line
        // lays the text out by it and the shared format stays as it is.
        ApplDictFormat here = *format;
        here.columns = col;
        std::string t = text.str();
        if (t.empty()) continue;
        size_t pos = 0;
        bool used = false;
        // Writes one line per newline-separated piece. "a\n\nb\n" gives "a", an empty line and
        // "b".
        while (pos <= t.size()) {
            size_t nl = t.find('\n', pos);
            std::string piece =
                t.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (out->length + piece.size() > g_limit - 100 || !fits(out, piece.size())) break;
            line.set(piece);
            const DataBuffer *s = nullptr;
            // Only the first line equal to the node's text gets the supplement; a repeated text
            // further down stays without one.
            if (!used && supp.b.length > 0 && piece == wanted) {
                s = &supp;
                used = true;
            }
            result = writeLine(out, &here, {&line}, s, count);
            if (result < 0) break;
            if (nl == std::string::npos) break;
            pos = nl + 1;
            if (pos == t.size()) break; // a closing newline starts no line
        }
    }
    FRM_Finish(out);
    return result;
}

// ---- Record display ----

int FRM_Record(uint32_t id, const char *formatName, DataBuffer *out, int *count) {
    MEM_DataClear(out);
    *count = 0;
    // Has to precede the header line, which already counts against the limit.
    FRM_SetOutputLimit(out);
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr) return FRM_E_POOL;
    ApplDictFile *file = COMM.current_file;
    if (file == nullptr || file->dd_file == nullptr) return FRM_E_FILE;
    ApplDictFormat *format = FRM_GetDisplayForm(formatName);
    if (format == nullptr) return FRM_E_FORMAT;
    Record rec{};
    int rc = REC_Read(pool->dd_pool, file->dd_file, id, &rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    // A record that is not stored is no error: the result is 0 with empty output and a count of 0.
    if (rc == 1) return 0;
    // Only a header line that was written counts (a format without columns writes none).
    if (format->head == 'Y' && WIN_Header(out, format, nullptr) == 0 && out->length > 0) *count = 1;
    // Any form other than 'F' is edited column by column. Form 'F' with tags gives labelled lines,
    // and without tags it lists the record's fields as they are, after REC_ExpandLink has worked
    // on the record.
    if (format->rec_form != 'F') {
        rc = FRM_RecEdit(out, format, &rec, count);
    } else if (format->tags) {
        rc = FRM_RecFull(out, format, &rec, count);
    } else {
        REC_ExpandLink(pool, file, &rec);
        rc = FRM_RecTag(out, format, &rec, count);
    }
    REC_Free(&rec);
    return rc;
}

// ---- Lists ----

int FRM_ListLine(DataBuffer *out, ApplDictFormat *format, Record *rec, int *flag, char mode) {
    // The flag tells whether a line was written. It stays 0 for a format without columns, which is
    // no error.
    if (flag) *flag = 0;
    if (format->columns == nullptr) return 0;
    // A null record asks for the header line, with the format's name as its supplement.
    if (rec == nullptr) {
        Buffer name(0);
        name.set(format->name ? format->name : "");
        int rc = WIN_Header(out, format, &name);
        if (rc < 0) return rc;
        if (flag) *flag = 1;
        return 0;
    }
    // The line's start is kept because WIN_LineLength needs it at the end, when all columns and
    // the supplement are in place. The calls in between have to keep their order.
    uint32_t start = out->length;
    int rc = WIN_LineOffset(out, format);
    if (rc < 0) return rc;
    for (ApplDictColumn *col = format->columns; col; col = col->next) {
        Buffer text(0);
        // A column that cannot be edited is left out and the line goes on with the next one.
        if (EDT_Format(&text, col->tags, rec, format) != 0) continue;
        FRM_MarkNewlines(&text);
        rc = WIN_Column(out, format, col, WIN_KIND_DATA, &text);
        if (rc < 0) return rc;
    }
    DataBuffer supp{};
    LSI_Supplement(&supp, rec, mode);
    rc = WIN_LineSupplement(out, &supp);
    // Freed before the result is tested, so the error return does not leak it.
    MEM_DataFree(&supp);
    if (rc < 0) return rc;
    rc = WIN_LineLength(out, start);
    if (rc < 0) return rc;
    if (flag) *flag = 1;
    return 0;
}

int FRM_RecList(DataBuffer *out, ApplDictFormat *format, Record *rec, int *flag, char mode) {
    int rc = FRM_ListLine(out, format, rec, flag, mode);
    // Finishes the buffer after a single line. FRM_List calls FRM_ListLine instead and finishes
    // once, after the last line.
    FRM_Finish(out);
    return rc;
}

int FRM_List(ResultSet *set, const char *formatName, int32_t start, DataBuffer *out, int *lines,
             char mode, bool everyRow) {
    // On entry lines holds the number of rows wanted, on return the number written. The header is
    // not counted.
    int wanted = *lines;
    *lines = 0;
    MEM_DataClear(out);
    FRM_SetOutputLimit(out);
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr) return FRM_E_POOL;
    ApplDictFile *file = COMM.current_file;
    if (file == nullptr || file->dd_file == nullptr) return FRM_E_FILE;
    ApplDictFormat *format = FRM_GetListForm(formatName);
    if (format == nullptr) return FRM_E_FORMAT;
    int flag = 0;
    if (format->head != 'N') {
        int rc = FRM_ListLine(out, format, nullptr, &flag, mode);
        if (rc < 0) return rc;
    }
    // Without a result set the output is the header alone, or empty for a format that has none.
    if (set == nullptr) {
        FRM_Finish(out);
        return 0;
    }
    uint32_t total = 0;
    SET_Count(set, &total);
    // The total and, in the loop, the current position are set before each line is edited, so that
    // editing can refer to them.
    COMM.list_record_count = static_cast<int32_t>(total);
    Buffer line(50000);
    int32_t p = start < 1 ? 1 : start;
    // Counts positions tried, not lines written: with 20 wanted and 3 records unreadable, 17 lines
    // come out, and the next page still begins at start + 20.
    for (int tried = 0; tried < wanted && static_cast<uint32_t>(p) <= total; ++tried, ++p) {
        COMM.list_record_no = p;
        int32_t id = 0;
        // Positions count from 1, the id list from 0.
        if (LST_Get(&set->ids, static_cast<uint32_t>(p - 1), &id) != 0) break;
        Record rec{};
        int rc = REC_Read(pool->dd_pool, file->dd_file, static_cast<uint32_t>(id), &rec,
                          REC_MaxRecLen(), REC_EXTERNAL);
        // With everyRow a missing record is replaced by an empty one that carries just its number,
        // so the row keeps its place in the list. Otherwise the position is skipped below.
        if (rc == 1 && everyRow) {
            if (rec.buffer != nullptr) REC_Free(&rec);
            rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
            if (rc != 0) break;
            rec.id = static_cast<uint32_t>(id);
            REC_PutHead(&rec);
        }
        if (rc != 0) continue;
        MEM_DataClear(&line);
        rc = FRM_ListLine(&line, format, &rec, &flag, mode);
        REC_Free(&rec);
        if (rc < 0 || flag == 0) continue;
        // The line was built in its own buffer, so one that failed or does not fit is dropped
        // whole and no partial line reaches the output.
        if (out->length + line.b.length > g_limit) break;
        if (MEM_DataMove(out, line.b.length, line.b.data) != 0) break;
        ++*lines;
    }
    FRM_Finish(out);
    return 0;
}

// ---- Selection box ----

namespace {

void isoSupplement(DataBuffer *s, const char *text) {
    MEM_DataClear(s);
    if (text == nullptr || text[0] == '\0') return;
    char buf[FRM_SUPPL_SIZE + 1];
    int room = FRM_SUPPL_SIZE;
    // The converted text may differ in length from the source, so the returned byte count is used,
    // and nothing is set when it is 0 or less.
    int n = TRL_IsoText(text, static_cast<int>(std::strlen(text)), buf, &room);
    if (n > 0) MEM_DataMove(s, static_cast<uint32_t>(n), buf);
}

// One box line; false when the box ends (output limit, or a full box of 100 lines: the
// entry that finds the box full is not written, sets more "Y" and begins the next page).
bool boxLine(DataBuffer *out, ApplDictFormat *format, const std::string &a, const std::string &b,
             const char *info, int *count, char *more) {
    if (*count > 99) {
        std::strcpy(more, "Y");
        return false;
    }
    Buffer c1(0), c2(0), s(FRM_SUPPL_SIZE);
    c1.set(a);
    c2.set(b);
    isoSupplement(&s, info);
    if (out->length + c1.b.length + c2.b.length + s.b.length + 34 >= g_limit) return false;
    if (writeLine(out, format, {&c1, &c2}, &s, nullptr) < 0) return false;
    ++*count;
    return true;
}

} // namespace

int FRM_Box(const char *formatName, DataBuffer *out, int32_t start, int *count, char *more) {
    // Two bytes are written here and in boxLine, so more must have room for a letter and its NUL.
    std::strcpy(more, "N");
    *count = 0;
    MEM_DataClear(out);
    FRM_SetOutputLimit(out);
    if (COMM.current_pool == nullptr) return 0;
    ApplDictFormat *format = FRM_GetTableForm(formatName);
    if (format == nullptr) return 0;
    Buffer e1(0), e2(0), name(0);
    name.set(format->name ? format->name : "");
    // The header has two empty columns and carries the format's name as its supplement.
    if (writeLine(out, format, {&e1, &e2}, &name, nullptr) == 0) *count = 1;
    int32_t skip = start > 1 ? start - 2 : 0; // entries passed over before the box begins

    EditNode *table = nullptr;
    // The first table node decides: the entries then come from that table and the format's other
    // nodes are not shown.
    for (EditNode *n = format->tags; n; n = n->next)
        if (n->system_value == EDT_SV_TABLE) {
            table = n;
            break;
        }
    if (table != nullptr) {
        if (table->table_file == 0 || table->table_no == 0) {
            FRM_Finish(out);
            return 0;
        }
        char language[8] = {};
        GTX_GetLanguage(language);
        const char *pool =
            COMM.current_pool->dd_pool ? COMM.current_pool->dd_pool->name : COMM.current_pool->name;
        uint16_t tab = table->table_no;
        char code[TAB_CODE_SIZE] = {}, key[TAB_LINE_KEY_SIZE] = {};
        char text[TAB_TEXT_SIZE] = {}, info[TAB_TEXT_SIZE] = {};
        // Copies three bytes at most and none beyond the language's end; the zeroed array supplies
        // the terminator.
        std::memcpy(code, language, strnlen(language, 3));
        const char *mode = "SET";
        // The first call, with "SET", positions the reading at the table and language; those with
        // "GET" continue from there. The variables carry the position from call to call, so they
        // must not be changed in between.
        for (;;) {
            int rc = TAB_GetSeq(mode, pool, table->table_file, &tab, code, key, text, info);
            mode = "GET";
            // Reading runs on into the next table, which shows as a changed table number.
            if (rc != 0 || tab != table->table_no) break;
            // Lines of another language or without a key are passed over before skip is counted
            // down, so start refers to entries that can be shown.
            if (std::strncmp(code, language, 3) != 0 || key[0] == '\0') continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            if (!boxLine(out, format, key, text, info, count, more)) break;
        }
    } else {
        for (EditNode *n = format->tags; n; n = n->next) {
            if (skip > 0) {
                --skip;
                continue;
            }
            if (n->info == nullptr) continue;
            // Without a table the nodes themselves are the entries: name, translated text, and
            // info as the supplement.
            if (!boxLine(out, format, n->name_text ? n->name_text : "", GTX_Text("Text", n->text),
                         n->info, count, more))
                break;
        }
    }
    FRM_Finish(out);
    return 0;
}
