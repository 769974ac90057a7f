// Scan lists (lines in scan_lists.h).
#include "server/records/scan_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/str.h"
#include "server/records/editing.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/records/browse_file.h"
#include "server/records/index_terms.h"
#include "server/records/list_lines.h"

namespace {

// A buffer that owns its storage.
struct Buffer {
    DataBuffer b{0, 0, nullptr};
    explicit Buffer(uint32_t size = 0) {
        if (size > 0) MEM_DataInit(&b, size);
    }
    ~Buffer() { MEM_DataFree(&b); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    void set(const void *data, uint32_t n) {
        b.length = 0;
        if (n > 0) MEM_DataMove(&b, n, data);
    }
    std::string str() const { return b.data ? std::string(b.data, b.length) : std::string(); }
};

// The resolved scan index: its entry, and the file it lives in when it is a linked index.
struct ScanIndex {
    ApplDictIndex *index = nullptr;
    ApplDictFile *linkFile = nullptr;
};

DataDictPool *ddPool() {
    return COMM.current_pool ? COMM.current_pool->dd_pool : nullptr;
}

int32_t maxScanCount() {
    return COMM.max_scan_cnt > 0 ? COMM.max_scan_cnt : CTX_MAX_SCAN_CNT;
}

const DataDictTag *sourceTag(const DataDictIndex *dd) {
    if (dd == nullptr) return nullptr;
    return dd->source.subfield_entry ? dd->source.subfield_entry : dd->source.tag_entry;
}

ApplDictFile *fileOfNumber(uint16_t number) {
    if (COMM.current_pool == nullptr) return nullptr;
    for (ApplDictFile *f = COMM.current_pool->files; f; f = f->next)
        if (f->dd_file != nullptr && f->dd_file->number == number) return f;
    return nullptr;
}

ApplDictFile *fileOfDd(const DataDictFile *dd) {
    if (COMM.current_pool == nullptr || dd == nullptr) return nullptr;
    for (ApplDictFile *f = COMM.current_pool->files; f; f = f->next)
        if (f->dd_file == dd) return f;
    return nullptr;
}

int SCN_ResolveIndex(ApplDictFile *file, const char *code, ScanIndex *out, char *subfieldCode) {
    *out = ScanIndex{};
    if (file == nullptr) return SCN_E_NO_INDEX;
    ApplDictIndex *entry = GEN_ADIndex(file->indexes, code, 'S');
    if (entry == nullptr) return SCN_E_NO_INDEX;
    if (entry->dd_index != nullptr) {
        out->index = entry;
        return 0;
    }
    DataDictPool *pool = ddPool();
    if (pool == nullptr || file->dd_file == nullptr) return 0;
    uint16_t f = entry->link_file ? entry->link_file : file->dd_file->number;
    DataDictFile *ddf = GEN_DDFile(pool->files, f);
    DataDictLink *link = ddf ? GEN_DDLink(ddf->links, entry->link_no) : nullptr;
    if (link == nullptr || link->target_file == nullptr) return 0;
    if (subfieldCode != nullptr && link->link_tags != nullptr &&
        link->link_tags->source.subfield_entry != nullptr)
        *subfieldCode = link->link_tags->source.subfield_entry->tag[0];
    ApplDictFile *other =
        f != file->dd_file->number ? fileOfNumber(f) : fileOfDd(link->target_file);
    if (other == nullptr) return 0;
    const char *name = entry->link_text && entry->link_text[0] ? entry->link_text : code;
    char name3[4] = {};
    std::strncpy(name3, name, 3);
    ApplDictIndex *linked = GEN_ADIndex(other->indexes, name3, 'S');
    if (linked == nullptr || linked->dd_index == nullptr) return 0;
    out->index = linked;
    out->linkFile = other;
    return 0;
}

// The start key: the key prefix and the first retrieval term of the text; 128 blanks when no
// term can be made.
int SCN_TermKey(Buffer &key, const char *text, const ApplDictIndex *index, char subfieldCode) {
    std::string blank(SCN_KEY_LEN, ' ');
    key.set(blank.data(), SCN_KEY_LEN);
    const DataDictIndex *dd = index->dd_index;
    const DataDictTag *tag = sourceTag(dd);
    if (dd == nullptr || dd->term_rule == nullptr || tag == nullptr) return 0;
    std::string start = text != nullptr ? text : "";
    if (start.size() > 3 && start.compare(0, 2, "$$") == 0) {
        char c = subfieldCode >= 'a' && subfieldCode <= 'z' ? subfieldCode : 'a';
        size_t at = start.find(std::string("$$") + c);
        if (at == std::string::npos) {
            start.clear();
        } else {
            size_t end = start.find("$$", at + 3);
            start = start.substr(at + 3, end == std::string::npos ? end : end - at - 3);
        }
    }
    Buffer ext, internal(COMM.max_qry_len > 0 ? COMM.max_qry_len : CTX_MAX_QRY_LEN);
    ext.set(start.data(), static_cast<uint32_t>(start.size()));
    int rc = FLD_ExtToInt(tag, &ext.b, &internal.b, nullptr);
    if (rc < 0) return rc;
    Buffer terms(static_cast<uint32_t>((dd->term_rule->max + 1) * (dd->term_rule->max_len + 3)));
    if (terms.b.data == nullptr) return SCN_E_MEMORY;
    int n = TRM_Select(ddPool()->name, internal.b.length, internal.b.data, nullptr, dd->term_rule,
                       &terms.b, 'R', tag->type);
    if (n < 1) return n;
    uint32_t length = static_cast<uint32_t>(MEM_GetHW(terms.b.data)) & 0xFFFF;
    std::string k = dd->prefix ? dd->prefix : "";
    k.append(terms.b.data + 3, length > 3 ? length - 3 : 0);
    if (k.size() > static_cast<size_t>(SCN_KEY_LEN)) k.resize(SCN_KEY_LEN);
    key.set(k.data(), static_cast<uint32_t>(k.size()));
    return 0;
}

// The display text of a key, trailing blanks removed (one character kept).
std::string SCN_TermText(const std::string &key, const ApplDictIndex *index) {
    std::string text = key;
    const DataDictIndex *dd = index ? index->dd_index : nullptr;
    const DataDictTag *tag = sourceTag(dd);
    if (dd != nullptr && dd->term_rule != nullptr && tag != nullptr) {
        Buffer stored(1024), ext(1024);
        if (TRM_Extern(static_cast<uint32_t>(key.size()), key.data(), dd->term_rule, &stored.b,
                       tag->type) == 0 &&
            FLD_IntToExt(tag, &ext.b, &stored.b, nullptr) == 0)
            text = ext.str();
    }
    size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? (text.empty() ? 0 : 1) : end + 1);
    return text;
}

// Records under a term: the 4-byte entries of a direct index, counted up to just past
// MaxScanCnt; for a linked index the size of the result of a search in the current file for
// the term under code (or, when the current file has no such code, under the name of the
// index in the link file). A failed count is 0.
int32_t SCN_TermCount(const char *code, const ScanIndex &scan, const std::string &key) {
    if (scan.linkFile != nullptr) {
        ApplDictFile *current = COMM.current_file;
        const char *name = code;
        if (current == nullptr || GEN_ADIndex(current->indexes, code, ' ') == nullptr)
            name = scan.index->name;
        if (name == nullptr) return 0;
        // The key as read (up to a zero byte of its fill) between quotes; a quote inside is
        // doubled so that it does not end the value.
        std::string query = std::string(name, strnlen(name, 3)) + "=\"";
        for (const char *c = key.c_str(); *c; ++c)
            query += *c == '"' ? std::string(2, '"') : std::string(1, *c);
        query += '"';
        ResultSet set{};
        int32_t count = FND_Execute(query.c_str(), &set) == 0 ? int32_t(set.ids.count) : 0;
        SET_Free(&set);
        return count;
    }
    DataDictIndex *dd = scan.index->dd_index;
    if (dd->list_file == nullptr) return 0;
    std::string k = key;
    if (dd->list_file->index_len > 0 && dd->list_file->index_len <= DBM_MAX_KEY)
        k.resize(dd->list_file->index_len,
                 static_cast<char>(dd->term_rule ? dd->term_rule->fill : ' '));
    DbmDatum datum{static_cast<uint32_t>(k.size()), reinterpret_cast<uint8_t *>(k.data())};
    int32_t length = maxScanCount();
    if (DBM_GetLength(ddPool()->name, dd->list_file->number, &datum, &length) != 0) return 0;
    return length / 4;
}

// The records of a term in the order of the index's sort format (SORT= gives its number; 0
// sorts nothing), sorted in the file they belong to, which is current for the run.
int SCN_SortIds(std::vector<int32_t> &ids, const ApplDictIndex *index, ApplDictFile *recordFile) {
    const int number = index->sort != nullptr ? std::atoi(index->sort) : 0;
    if (number <= 0 || number > 0xFFFF || ids.size() < 2) return 0;
    IdList list{};
    if (LST_Alloc(&list, static_cast<int32_t>(ids.size())) != 0) return SCN_E_MEMORY;
    for (int32_t id : ids)
        LST_Put(&list, id);
    const uint16_t keys[] = {static_cast<uint16_t>(number), 0};
    ApplDictFile *current = COMM.current_file;
    COMM.current_file = recordFile;
    int rc = SRT_List(&list, keys, 'A');
    COMM.current_file = current;
    if (rc == 0) ids.assign(list.ids, list.ids + list.count);
    LST_Free(&list);
    return rc < 0 ? rc : 0;
}

// A term of an index with an information table is followed by " - " and the code's text.
void SCN_CodeText(std::string &term, const ApplDictIndex *index) {
    if (index == nullptr || index->tab == nullptr || COMM.current_pool == nullptr) return;
    EditNode *table = GEN_GetInfoTab(COMM.current_pool, index->tab);
    if (table == nullptr) return;
    if (table->system_value == EDT_SV_TABLE) {
        char language[TAB_CODE_SIZE] = {};
        GTX_GetLanguage(language);
        char text[TAB_TEXT_SIZE] = {};
        TAB_GetTextFromInfo(ddPool()->name, table->table_file, table->table_no, language,
                            term.c_str(), text);
        if (text[0] != '\0') term += std::string(" - ") + text;
        return;
    }
    for (EditNode *e = table; e != nullptr; e = e->next) {
        if (e->info != nullptr && std::strlen(e->info) == term.size() &&
            strncasecmp(e->info, term.c_str(), term.size()) == 0) {
            term += std::string(" - ") + GTX_Text("Text", e->text);
            return;
        }
    }
}

int SCN_ReadEntry(Buffer &key, int32_t *recordId, char *code, int32_t entry) {
    key.b.length = 0;
    if (MEM_DataExt(&key.b, TMP_TERM_MAX, TMP_TERM_MAX) != 0) return SCN_E_MEMORY;
    return TMP_GetIndex(&key.b, recordId, code, entry);
}

int storeEntry(const std::string &key, int32_t recordId, const char *code, int32_t *number) {
    Buffer term;
    term.set(key.data(), static_cast<uint32_t>(key.size()));
    int32_t id = recordId;
    return TMP_PutIndex(&term.b, recordId ? &id : nullptr, code, number) == 0 ? 0 : SCN_E_ENTRY;
}

// Cursor over the index of a scan.
struct Walk {
    const char *pool;
    int file;
    uint8_t keyBuf[DBM_MAX_KEY + 1] = {};
    DbmDatum key{0, keyBuf};
    DbmCursor cursor{0, 0};
    uint8_t dataBuf[4] = {};
    DbmContinuation cont{};

    std::string current() const {
        return std::string(reinterpret_cast<const char *>(keyBuf), key.length);
    }
    uint32_t keyLen = DBM_MAX_KEY; // the index file's key length

    // The storage engine writes the found key into the buffer in the file's key length; zero
    // bytes after it belong to no key.
    int found(int rc) {
        key.length = keyLen;
        while (key.length > 0 && keyBuf[key.length - 1] == 0)
            --key.length;
        return rc == DBM_MORE ? DBM_OK : rc;
    }
    int step(int (*op)(const char *, int, DbmDatum *, DbmCursor *, DbmDatum *, DbmContinuation *)) {
        DbmDatum data{sizeof dataBuf, dataBuf};
        std::memset(keyBuf, 0, sizeof keyBuf);
        key.length = keyLen;
        return found(op(pool, file, &key, &cursor, &data, &cont));
    }
    uint8_t fill = ' ';

    int set(const std::string &start) {
        // Stored keys have the file's key length, filled as the term rule fills them.
        std::memset(keyBuf, fill, sizeof keyBuf);
        size_t n = start.size() < keyLen ? start.size() : keyLen;
        std::memcpy(keyBuf, start.data(), n);
        DbmDatum data{sizeof dataBuf, dataBuf};
        key.length = keyLen;
        return found(DBM_Set(pool, file, &key, &cursor, &data, &cont));
    }
};

struct Window {
    int32_t budget;
    int rc; // storage result at the first term of the window
};

// Positions w on the first term of the window; stores the entry before it. The cursor stands
// on the key last returned: DBM_Previous gives the key before it, DBM_Get the key after it.
int position(Walk &w, const std::string &start, int32_t *before, int32_t *budget,
             const char *code) {
    int want = *before > 0 ? *before : 0;
    *before = 0;
    int rc = w.set(start);
    if (rc != DBM_OK) return rc;
    std::string head = w.current();
    int k = 0;
    for (; k < want + 1; ++k) {
        if (w.step(DBM_Previous) != DBM_OK) break;
        head = w.current();
    }
    if (k == want + 1) {
        int32_t number = 0;
        if (storeEntry(w.current(), 0, code, &number) != 0) return SCN_E_ENTRY;
        *before = number;
        return w.step(DBM_Get); // the first term of the window
    }
    // The start of the index: the window begins at its first term and ends where it would
    // have ended with enough terms before it.
    *budget -= want - k;
    return w.set(head);
}

struct ListSetup {
    ScanIndex scan;
    std::string start;
    char code[4] = {};
};

int prepare(ApplDictFile *file, char *code, const char *text, int32_t entry, ListSetup &s,
            char subfieldCode = 0, int32_t *resumeId = nullptr) {
    if (COMM.current_pool == nullptr || ddPool() == nullptr) return SCN_E_NO_POOL;
    if (file == nullptr || file->dd_file == nullptr) return SCN_E_NO_FILE;
    if (text == nullptr) {
        Buffer key;
        int rc = SCN_ReadEntry(key, resumeId, s.code, entry);
        if (rc != 0) return rc;
        s.start = key.str();
        if (code != nullptr && resumeId == nullptr) std::memcpy(code, s.code, 4);
    } else {
        std::strncpy(s.code, code != nullptr ? code : "", 3);
    }
    int rc = SCN_ResolveIndex(file, s.code, &s.scan, nullptr);
    if (rc != 0 || s.scan.index == nullptr) return rc;
    if (text != nullptr) {
        Buffer key;
        rc = SCN_TermKey(key, text, s.scan.index, subfieldCode);
        if (rc < 0) return rc;
        s.start = key.str();
    }
    return 0;
}

// The loop of both term lists; line writes the line of one term.
template <typename Line>
int termLoop(ListSetup &s, int32_t *before, int32_t *next, int32_t *lines, int32_t budget,
             Line line) {
    DataDictIndex *dd = s.scan.index->dd_index;
    if (dd->list_file == nullptr) return 0;
    Walk w{ddPool()->name, dd->list_file->number};
    if (dd->list_file->index_len > 0 && dd->list_file->index_len < DBM_MAX_KEY)
        w.keyLen = dd->list_file->index_len;
    if (dd->term_rule != nullptr) w.fill = dd->term_rule->fill;
    int rc = position(w, s.start, before, &budget, s.code);
    if (rc == SCN_E_ENTRY) return rc;
    int32_t last = 0;
    while (rc == DBM_OK) {
        std::string key = w.current();
        if (storeEntry(key, 0, s.code, &last) != 0) return SCN_E_ENTRY;
        if (*lines >= budget) break;
        if (line(key, last) != 0) break;
        rc = w.step(DBM_Get);
    }
    // The result is 0 also when a storage error ended the list early.
    *next = rc == DBM_EOF ? 0 : last;
    return 0;
}

} // namespace

int SCN_Entry(DataBuffer *out, ApplDictFormat *format, const DataBuffer *key, int32_t count,
              int32_t *lines, int32_t entryNumber, ApplDictFile *linkFile, ApplDictIndex *index,
              char kind) {
    int rc = 0;
    if (key == nullptr) {
        Buffer name;
        if (format != nullptr && format->name != nullptr)
            name.set(format->name, static_cast<uint32_t>(std::strlen(format->name)));
        rc = WIN_Header(out, format, &name.b);
    } else if (kind == SCN_KIND_TERM) {
        char digits[32];
        int32_t max = maxScanCount();
        if (count > max)
            std::snprintf(digits, sizeof digits, ">%06ld", static_cast<long>(max));
        else
            std::snprintf(digits, sizeof digits, "%07ld", static_cast<long>(count));
        Buffer c, text, empty, supplement;
        c.set(digits, 7);
        std::string t = SCN_TermText(std::string(key->data, key->length), index);
        SCN_CodeText(t, index);
        text.set(t.data(), static_cast<uint32_t>(t.size()));
        char suppl[32];
        std::snprintf(suppl, sizeof suppl, "ACC  %c%cN  %09ld", count != 0 ? 'Y' : 'N',
                      linkFile != nullptr ? 'Y' : 'N', static_cast<long>(entryNumber));
        supplement.set(suppl, 19);
        const DataBuffer *values[] = {&c.b, &text.b, &empty.b};
        rc = WIN_Line(out, format, WIN_KIND_DATA, 3, values, &supplement.b);
    } else {
        return 0; // record lines are written by the catalogue scan itself
    }
    if (rc == 0 && lines != nullptr) ++*lines;
    return rc;
}

int SCN_ListSearch(ApplDictFile *file, char *code, const char *text, int32_t entry, int32_t *before,
                   int32_t *next, const char *format, DataBuffer *out, int32_t *lines) {
    int32_t budget = lines ? *lines : 0;
    if (lines) *lines = 0;
    if (next) *next = 0;
    if (out == nullptr || before == nullptr || next == nullptr || lines == nullptr)
        return SCN_E_NO_FILE;
    MEM_DataClear(out);
    ListSetup s;
    int rc = prepare(file, code, text, entry, s);
    if (rc != 0) {
        *before = 0;
        return rc;
    }
    ApplDictFormat *form = FRM_GetTableForm(format);
    if (form == nullptr) return SCN_E_NO_FORMAT;
    if (s.scan.index == nullptr) {
        *before = 0;
        return 0;
    }
    if (form->head != 'N') {
        if (SCN_Entry(out, form, nullptr, 0, lines, 0, nullptr, nullptr, SCN_KIND_TERM) != 0)
            return 0;
    }
    return termLoop(s, before, next, lines, budget, [&](const std::string &key, int32_t number) {
        Buffer k;
        k.set(key.data(), static_cast<uint32_t>(key.size()));
        return SCN_Entry(out, form, &k.b, SCN_TermCount(s.code, s.scan, key), lines, number,
                         s.scan.linkFile, s.scan.index, SCN_KIND_TERM);
    });
}

int SCN_ListExtern(ApplDictFile *file, char *code, const char *text, int32_t entry, int32_t *before,
                   int32_t *next, DataBuffer *out, int32_t *lines) {
    int32_t budget = lines ? *lines : 0;
    if (lines) *lines = 0;
    if (next) *next = 0;
    if (out == nullptr || before == nullptr || next == nullptr || lines == nullptr)
        return SCN_E_NO_FILE;
    MEM_DataClear(out);
    ListSetup s;
    int rc = prepare(file, code, text, entry, s);
    if (rc != 0 || s.scan.index == nullptr) {
        *before = 0;
        return rc;
    }
    return termLoop(s, before, next, lines, budget, [&](const std::string &key, int32_t) {
        std::string t = SCN_TermText(key, s.scan.index);
        char head[16];
        std::snprintf(head, sizeof head, "%04d", static_cast<int>(t.size() + 4) % 10000);
        if (MEM_DataMove(out, 4, head) != 0 ||
            MEM_DataMove(out, static_cast<uint32_t>(t.size()), t.data()) != 0)
            return -1;
        ++*lines;
        return 0;
    });
}

namespace {

// The query text of the entries; mode 'Q' with each entry's own code, 'D' with the code of
// the linked index (the link file of the last entry becomes current).
int SCN_BuildQuery(const IdList *entries, DataBuffer *out, char mode) {
    if (out == nullptr) return SCN_E_MEMORY;
    if (out->data == nullptr || out->size < 3000) MEM_DataInit(out, 3000);
    MEM_DataClear(out);
    if (COMM.current_pool == nullptr || ddPool() == nullptr) return SCN_E_NO_POOL;
    ApplDictFile *file = COMM.current_file;
    if (file == nullptr || file->dd_file == nullptr) return SCN_E_NO_FILE;
    std::string q;
    ApplDictFile *linkFile = nullptr;
    for (uint32_t i = 0; entries != nullptr && i < entries->count; ++i) {
        Buffer key;
        char code[4] = {};
        if (SCN_ReadEntry(key, nullptr, code, entries->ids[i]) != 0) break;
        ScanIndex scan;
        int rc = SCN_ResolveIndex(file, code, &scan, nullptr);
        bool last = rc != 0;
        if (mode == 'D' && scan.linkFile == nullptr) break;
        std::string term = scan.index ? SCN_TermText(key.str(), scan.index) : key.str();
        if (!scan.index) {
            size_t end = term.find_last_not_of(' ');
            term.resize(end == std::string::npos ? 0 : end + 1);
        }
        if (!q.empty()) q += " OR ";
        std::string name = mode == 'D' ? scan.index->name : code;
        name.resize(3, ' ');
        // A quote inside the term is doubled, so the term cannot end the value early.
        std::string quoted;
        for (char c : term) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        q += name + "=\"" + quoted + "\"";
        if (mode == 'D') linkFile = scan.linkFile;
        if (last) break;
    }
    if (MEM_DataMove(out, static_cast<uint32_t>(q.size()), q.data()) != 0 ||
        MEM_DataExt(out, 1, 1) != 0)
        return SCN_E_MEMORY;
    out->data[out->length] = '\0';
    if (mode == 'D' && linkFile != nullptr) COMM.current_file = linkFile;
    return 0;
}

// Record title: the index's display procedure, else the first value of its source.
std::string SCN_RecordTitle(DataDictFile *file, int32_t id, const ApplDictIndex *index) {
    Record rec{};
    if (REC_Read(ddPool(), file, static_cast<uint32_t>(id), &rec, REC_MaxRecLen(), REC_EXTERNAL) !=
        0)
        return std::string();
    std::string title;
    if (index->format != nullptr) {
        Buffer out(500);
        EDT_Record(&out.b, index->format, &rec);
        title = out.str();
    } else if (index->dd_index != nullptr) {
        FieldDesc f, s;
        FLD_Init(&f);
        FLD_Init(&s);
        if (REC_GetSource(&rec, &f, &s, &index->dd_index->source) == 0) {
            const FieldDesc &v = s.tag[0] && s.data ? s : f;
            title.assign(reinterpret_cast<const char *>(v.data), v.length);
        }
    }
    REC_Free(&rec);
    return title;
}

} // namespace

int SCN_Query(const IdList *entries, DataBuffer *out) {
    return SCN_BuildQuery(entries, out, 'Q');
}

int SCN_Detail(const IdList *entries, DataBuffer *out) {
    return SCN_BuildQuery(entries, out, 'D');
}

void SCN_Value(int32_t entry, char *codeOut, char *valueOut, uint32_t valueSize,
               char subfieldCode) {
    if (valueOut == nullptr || valueSize == 0) return;
    valueOut[0] = '\0';
    Buffer key;
    int32_t id = 0;
    char code[4] = {};
    if (SCN_ReadEntry(key, &id, code, entry) != 0) return;
    if (codeOut != nullptr) std::memcpy(codeOut, code, 4);
    char sub = 'a';
    ScanIndex scan;
    if (SCN_ResolveIndex(COMM.current_file, code, &scan, &sub) != 0 || scan.index == nullptr)
        return;
    if (subfieldCode >= 'a' && subfieldCode <= 'z') sub = subfieldCode;
    std::string term = SCN_TermText(key.str(), scan.index);
    std::string value;
    if (id != 0) {
        char head[32];
        std::snprintf(head, sizeof head, "$$L%09ld$$%c", static_cast<long>(id), sub);
        ApplDictFile *from = scan.linkFile ? scan.linkFile : COMM.current_file;
        std::string title = SCN_RecordTitle(from->dd_file, id, scan.index);
        value = head + (title.empty() ? term : title);
    } else {
        value = term;
    }
    size_t end = value.find_last_not_of(' ');
    value.resize(end == std::string::npos ? 0 : end + 1);
    // A value longer than the caller's buffer is cut to it.
    if (value.size() >= valueSize) value.resize(valueSize - 1);
    std::memcpy(valueOut, value.c_str(), value.size() + 1);
}

namespace {

// A configured navigation entry for an index that resolves to nothing (pool letter Z).
void SCN_ConfiguredEntry(ApplDictFile *file, const char *code, const char *text, int32_t *entryOut,
                         int32_t *countOut) {
    const char *pool = COMM.current_pool->name;
    if (pool == nullptr || pool[0] != 'Z' || file->name == nullptr) return;
    std::string section = std::string(1, pool[0]) + "-" + std::string(file->name).substr(0, 3);
    if (PAR_GetString(COMM.config_set, section.c_str(), "Scan")[0] == 'Y') {
        std::string t = text != nullptr ? text : "";
        if (t.size() > static_cast<size_t>(SCN_KEY_LEN)) t.resize(SCN_KEY_LEN);
        int32_t number = 0;
        if (storeEntry(t, 0, code, &number) == 0) *entryOut = number;
    }
    if (PAR_GetString(COMM.config_set, section.c_str(), "Navigate")[0] == 'Y') *countOut = 2;
}

} // namespace

int SCN_GetIndex(ApplDictFile *file, const char *code, const char *text, int32_t *entryOut,
                 int32_t *countOut) {
    int32_t entry = 0, count = 0;
    if (entryOut) *entryOut = 0;
    if (countOut) *countOut = 0;
    if (COMM.current_pool == nullptr || ddPool() == nullptr || file == nullptr ||
        file->dd_file == nullptr)
        return 0;
    ScanIndex scan;
    if (SCN_ResolveIndex(file, code, &scan, nullptr) != 0) return 0;
    if (scan.index == nullptr) {
        SCN_ConfiguredEntry(file, code, text, &entry, &count);
    } else {
        Buffer key;
        int rc = SCN_TermKey(key, text, scan.index, 0);
        if (rc < 0) return rc;
        DataDictIndex *dd = scan.index->dd_index;
        if (dd->list_file == nullptr) return 0;
        std::string k = key.str();
        uint16_t keyLen = dd->list_file->index_len;
        if (keyLen > 0 && keyLen <= DBM_MAX_KEY)
            k.resize(keyLen, static_cast<char>(dd->term_rule ? dd->term_rule->fill : ' '));
        uint8_t data[4];
        DbmDatum kd{static_cast<uint32_t>(k.size()), reinterpret_cast<uint8_t *>(k.data())};
        DbmDatum dd4{sizeof data, data};
        rc = DBM_Read(ddPool()->name, dd->list_file->number, &kd, &dd4, nullptr);
        if (rc != DBM_OK && rc != DBM_MORE) return 0;
        int32_t c = SCN_TermCount(code, scan, k);
        int32_t number = 0;
        if (storeEntry(k, 0, code, &number) != 0) return 0;
        entry = number;
        count = c;
    }
    if (entryOut) *entryOut = entry;
    if (countOut) *countOut = count;
    return 0;
}

namespace {

// The ids under the index key, in stored order (first byte of each entry cleared).
int SCN_CollectIds(const char *pool, int file, const std::string &key, std::vector<int32_t> &ids) {
    ids.clear();
    std::vector<uint8_t> buf(DBM_BLOCK_SIZE);
    std::string k = key;
    DbmDatum kd{static_cast<uint32_t>(k.size()), reinterpret_cast<uint8_t *>(k.data())};
    DbmDatum data{static_cast<uint32_t>(buf.size()), buf.data()};
    DbmContinuation cont{};
    int rc = DBM_Read(pool, file, &kd, &data, &cont);
    while (rc == DBM_OK || rc == DBM_MORE) {
        for (uint32_t i = 0; i + 4 <= data.length; i += 4)
            ids.push_back(MEM_GetFW(buf.data() + i) & 0x00FFFFFF);
        if (rc != DBM_MORE) return 0;
        data = DbmDatum{static_cast<uint32_t>(buf.size()), buf.data()};
        rc = DBM_Next(pool, file, &data, &cont);
    }
    return rc == DBM_NOTFOUND ? 0 : rc;
}

// One record line: the term, the record's title; supplement entry, pool letter, "-", file name
// and record id.
int SCN_RecordLine(DataBuffer *out, ApplDictFormat *format, const std::string &term,
                   const std::string &title, int32_t entryNumber, ApplDictFile *recordFile,
                   int32_t id) {
    Buffer t, ti, supplement;
    t.set(term.data(), static_cast<uint32_t>(term.size()));
    ti.set(title.data(), static_cast<uint32_t>(title.size()));
    const char *poolName = COMM.current_pool->name ? COMM.current_pool->name : " ";
    char suppl[64];
    std::snprintf(suppl, sizeof suppl, "%09ld%c-%-3s%09ld", static_cast<long>(entryNumber),
                  poolName[0], recordFile && recordFile->name ? recordFile->name : "",
                  static_cast<long>(id));
    supplement.set(suppl, static_cast<uint32_t>(std::strlen(suppl)));
    const DataBuffer *values[] = {&t.b, &ti.b};
    return WIN_Line(out, format, WIN_KIND_DATA, 2, values, &supplement.b);
}

// The record lines of one term as the catalogue list shows them: its records in list order,
// of which a record whose title equals the one before it under the term shows no line.
struct TermRecords {
    std::string key;
    std::vector<int32_t> ids;
    std::vector<std::string> titles;
    std::vector<bool> read;

    int load(const Walk &w, ScanIndex &scan, ApplDictFile *recordFile) {
        key = w.current();
        int rc = SCN_CollectIds(w.pool, w.file, key, ids);
        if (rc < 0) return rc;
        rc = SCN_SortIds(ids, scan.index, recordFile);
        if (rc < 0) return rc;
        titles.assign(ids.size(), std::string());
        read.assign(ids.size(), false);
        return 0;
    }
    const std::string &title(size_t i, ScanIndex &scan, ApplDictFile *recordFile) {
        if (!read[i]) {
            titles[i] = SCN_RecordTitle(recordFile->dd_file, ids[i], scan.index);
            read[i] = true;
        }
        return titles[i];
    }
    bool line(size_t i, ScanIndex &scan, ApplDictFile *recordFile) {
        return i == 0 || title(i, scan, recordFile) != title(i - 1, scan, recordFile);
    }
    // The nearest line before raw position end, or -1.
    long lineBefore(size_t end, ScanIndex &scan, ApplDictFile *recordFile) {
        for (size_t i = end; i > 0; --i)
            if (line(i - 1, scan, recordFile)) return static_cast<long>(i - 1);
        return -1;
    }
};

// The window of a catalogue list that begins `*before` record lines before the start point
// (the start term's record *firstId, its first record for 0). Terms may hold many records, so
// the window is counted in lines, not terms. Out: the walk on the window's first term, *firstId
// the window's first record, *before the entry of the line just before the window (0 at the
// index's start), *budget lowered by the lines the index's start leaves missing.
int positionRecords(Walk &w, const std::string &start, int32_t *firstId, int32_t *before,
                    int32_t *budget, const char *code, ScanIndex &scan, ApplDictFile *recordFile) {
    int32_t need = *before > 0 ? *before : 0;
    *before = 0;
    int rc = w.set(start);
    if (rc != DBM_OK) return rc;
    TermRecords term;
    if ((rc = term.load(w, scan, recordFile)) < 0) return rc;
    size_t end = 0;
    if (*firstId != 0) {
        while (end < term.ids.size() && term.ids[end] != *firstId)
            ++end; // an id no longer under the term: the start point follows the whole term
    }
    long at = static_cast<long>(end);
    for (;;) {
        long found;
        while (need > 0 && (found = term.lineBefore(static_cast<size_t>(at), scan, recordFile)) >= 0) {
            at = found;
            --need;
        }
        if (need == 0) break;
        if (w.step(DBM_Previous) != DBM_OK) {
            // The index's start: the window begins at its first record.
            *budget -= need;
            *firstId = term.ids.empty() ? 0 : term.ids[0];
            return w.set(term.key);
        }
        if ((rc = term.load(w, scan, recordFile)) < 0) return rc;
        at = static_cast<long>(term.ids.size());
    }
    // The window's first record; past the term's last one the list goes on after the term.
    if (static_cast<size_t>(at) < term.ids.size()) *firstId = term.ids[static_cast<size_t>(at)];
    const std::string first = term.key;
    // The line just before the window: under the same term, else the last of the term before.
    long prior = term.lineBefore(static_cast<size_t>(at), scan, recordFile);
    if (prior < 0 && w.step(DBM_Previous) == DBM_OK) {
        if ((rc = term.load(w, scan, recordFile)) < 0) return rc;
        prior = term.lineBefore(term.ids.size(), scan, recordFile);
    }
    if (prior >= 0) {
        int32_t number = 0;
        if (storeEntry(term.key, term.ids[static_cast<size_t>(prior)], code, &number) != 0)
            return SCN_E_ENTRY;
        *before = number;
    }
    return w.set(first);
}

} // namespace

int SCN_ListCat(ApplDictFile *file, const char *code, const char *text, int32_t entry,
                int32_t *before, int32_t *next, const char *format, DataBuffer *out, int32_t *lines,
                char subfieldCode) {
    int32_t budget = lines ? *lines : 0;
    if (lines) *lines = 0;
    if (next) *next = 0;
    if (out == nullptr || before == nullptr || next == nullptr || lines == nullptr)
        return SCN_E_NO_FILE;
    MEM_DataClear(out);
    ListSetup s;
    int32_t resumeId = 0;
    char own[4] = {};
    std::strncpy(own, code != nullptr ? code : "", 3);
    int rc =
        prepare(file, own, text, entry, s, subfieldCode, text == nullptr ? &resumeId : nullptr);
    if (rc != 0) {
        *before = 0;
        return rc;
    }
    ApplDictFormat *form = FRM_GetTableForm(format);
    if (form == nullptr) return SCN_E_NO_FORMAT;
    if (s.scan.index == nullptr || s.scan.index->dd_index->list_file == nullptr) {
        *before = 0;
        return 0;
    }
    // The heading comes on top of the record lines asked for: a back page of 15 before and 1
    // after then ends with the term of the entry it was paged from.
    if (form->head != 'N') {
        if (SCN_Entry(out, form, nullptr, 0, lines, 0, nullptr, nullptr, SCN_KIND_RECORD) != 0)
            return 0;
        ++budget;
    }

    DataDictIndex *dd = s.scan.index->dd_index;
    Walk w{ddPool()->name, dd->list_file->number};
    if (dd->list_file->index_len > 0 && dd->list_file->index_len < DBM_MAX_KEY)
        w.keyLen = dd->list_file->index_len;
    if (dd->term_rule != nullptr) w.fill = dd->term_rule->fill;
    ApplDictFile *recordFile = s.scan.linkFile ? s.scan.linkFile : file;
    rc = positionRecords(w, s.start, &resumeId, before, &budget, s.code, s.scan, recordFile);
    if (rc == SCN_E_ENTRY || rc < 0) return rc;
    int32_t last = 0;
    int result = 0;
    bool full = false;
    std::vector<int32_t> ids;
    while (rc == DBM_OK && !full) {
        std::string key = w.current();
        result = SCN_CollectIds(w.pool, w.file, key, ids);
        if (result < 0) break;
        result = SCN_SortIds(ids, s.scan.index, recordFile);
        if (result < 0) break;
        std::string term = SCN_TermText(key, s.scan.index);
        size_t from = 0;
        if (resumeId != 0) {
            // Resuming inside the first term: the entry names the first record the page before
            // did not show, so the page starts at it (its term's only or last record included);
            // after the term when the id is no longer under it.
            size_t at = 0;
            while (at < ids.size() && ids[at] != resumeId)
                ++at;
            from = at;
            resumeId = 0;
        }
        std::string lastTitle;
        bool firstOfTerm = true;
        for (size_t i = from; i < ids.size(); ++i) {
            if (storeEntry(key, ids[i], s.code, &last) != 0) return SCN_E_ENTRY;
            if (*lines >= budget) {
                full = true;
                break;
            }
            std::string title = SCN_RecordTitle(recordFile->dd_file, ids[i], s.scan.index);
            if (!firstOfTerm && title == lastTitle) continue;
            firstOfTerm = false;
            lastTitle = title;
            result = SCN_RecordLine(out, form, term, title, last, recordFile, ids[i]);
            if (result != 0) break;
            ++*lines;
        }
        if (result != 0 || full) break;
        rc = w.step(DBM_Get);
    }
    for (uint32_t i = 0; i < out->length; ++i)
        if (out->data[i] == '\0') out->data[i] = ' ';
    *next = rc == DBM_EOF && !full ? 0 : last;
    return result < 0 ? result : 0;
}
