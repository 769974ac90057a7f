// Record utilities.
#include "server/services/utl.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/services/sta.h"
#include "server/foundation/bio.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/set_file.h"
#include "server/records/linked_retrieval.h"
#include "server/records/query_parser.h"
#include "server/records/record_prep.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/retrieval.h"

namespace {

// A request without a configuration set of its own, that is 0 or less, uses the main set.
ParamSet configSet() {
    return COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
}

// Turns a missing entry into "", so the callers test only the first character and never for null.
const char *config(const std::string &section, const std::string &key) {
    const char *v = PAR_GetString(configSet(), section.c_str(), key.c_str());
    return v != nullptr ? v : "";
}

DataDictPool *ddPool() {
    return COMM.current_pool ? COMM.current_pool->dd_pool : nullptr;
}

// The target needs 4 bytes: three letters and the terminator. A null name gives an empty text.
void firstThree(const char *name, char *target) {
    std::snprintf(target, 4, "%.3s", name != nullptr ? name : "");
}

// Characters that the query parser reads as structure inside a value.
bool needsQuotes(const std::string &v) {
    // Blanks are not in the list because UTL_FilterQuery already ends a value at them.
    return v.find_first_of("\"()<>=") != std::string::npos;
}

// Doubles a quote inside the value, so that a"b becomes "a""b" and the parser does not take it for
// the end.
std::string quoted(const std::string &v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

} // namespace

// Goes in two steps: the pool's name table turns the general name into the pool's own, and that
// one is looked up among its files. A name without an entry, or with an empty one, gives null.
ApplDictFile *UTL_FindFile(const char *name) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || name == nullptr) return nullptr;
    const char *own = GEN_ADName(pool->names, name);
    if (own == nullptr || own[0] == '\0') return nullptr;
    return GEN_ADFile(pool->files, own);
}

int UTL_SetFile(const char *name) {
    ApplDictFile *file = UTL_FindFile(name);
    if (file == nullptr) return UTL_E_NO_FILE;
    // Reached only when the file was found; after an error the file that was current before stays
    // so.
    COMM.current_file = file;
    return 0;
}

int UTL_PrtFilenam(char *target, size_t size) {
    if (target == nullptr || size == 0) return UTL_E_TMPNAME;
    target[0] = '\0';
    const char *dir = config("Directories", "Temp");
    if (dir[0] == '\0') return UTL_E_TMPNAME;
    char *name = BIO_TmpFile(dir, 1);
    if (name == nullptr) return UTL_E_TMPNAME;
    // Must be shorter than size to leave room for the terminator: 19 characters fit into 20 bytes,
    // 20 do not.
    bool fits = std::strlen(name) < size;
    if (fits)
        std::strcpy(target, name);
    else
        std::remove(name);
    MEM_Free(name);
    return fits ? 0 : UTL_E_TMPNAME;
}

// Reads from the current file, so UTL_SetFile comes first. After any error from the read or a
// missing file the record is already freed.
int UTL_ReadRecord(uint32_t id, Record *rec) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    ApplDictFile *file = COMM.current_file;
    int rc = (ddPool() == nullptr || file == nullptr || file->dd_file == nullptr)
                 ? UTL_E_NO_FILE
                 : REC_Read(ddPool(), file->dd_file, id, rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 1) rc = UTL_E_NOT_STORED;
    if (rc != 0) REC_Free(rec);
    return rc;
}

// Leaves the file called name as the current one, which lets the caller read the found id at once.
// With several ids for the sequence the first is taken.
int UTL_GetId(const char *parent, const char *name, uint32_t parentId, long sequence,
              uint32_t *id) {
    if (id != nullptr) *id = 0;
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    IdList ids{};
    if (LST_Alloc(&ids, 0) != 0) return ACC_E_MEMORY;
    rc = ACC_GetIdn(COMM.current_file, parent, parentId, sequence, &ids);
    int32_t first = 0;
    // The access call can succeed with an empty list; that too is reported as not stored.
    if (rc == 0 && (ids.count == 0 || LST_Get(&ids, 0, &first) != 0)) rc = UTL_E_NOT_STORED;
    LST_Free(&ids);
    if (rc == 0 && id != nullptr) *id = static_cast<uint32_t>(first);
    return rc;
}

int UTL_GetDestFile(ApplDictFile *file, ApplDictLink *link, char *target) {
    if (target == nullptr) return 0;
    target[0] = '\0';
    if (link == nullptr || link->dd_link == nullptr || file == nullptr || ddPool() == nullptr)
        return 0;
    // A link defined on the file itself leads to the link's target. One defined on another file is
    // followed backwards, so that other file, found by its number, is the destination.
    DataDictFile *dest = (file->dd_file != nullptr && link->dd_file_no == file->dd_file->number)
                             ? link->dd_link->target_file
                             : GEN_DDFile(ddPool()->files, link->dd_file_no);
    if (dest == nullptr) return 0;
    // Several application files may share a dictionary file; the first in the pool's list gives
    // its letters.
    for (ApplDictFile *f = COMM.current_pool->files; f != nullptr; f = f->next)
        if (f->dd_file == dest) {
            firstThree(f->name, target);
            break;
        }
    return 0;
}

int UTL_GetLinkList(uint32_t id, const char *name, char *target, IdList *list) {
    if (list != nullptr) LST_Clear(list);
    if (target != nullptr) target[0] = '\0';
    ApplDictFile *file = COMM.current_file;
    ApplDictLink *link =
        file != nullptr && name != nullptr ? GEN_ADLink(file->links, name) : nullptr;
    if (link == nullptr || list == nullptr || ddPool() == nullptr) return UTL_E_NO_LINK;
    DataDictFile *ddFile = GEN_DDFile(ddPool()->files, link->dd_file_no);
    int rc = RET_GetLinkList(COMM.current_pool, ddFile, link->dd_link, static_cast<int32_t>(id),
                             list, link->direct);
    // Filled in even when the retrieval failed, so target can be set beside an error code.
    if (target != nullptr) UTL_GetDestFile(file, link, target);
    return rc;
}

// For a pool "L" and a file "USERS" the code is "L-USE". The set names its pool as the data
// dictionary does, while the code uses the application names.
int UTL_Set2Lib(const ResultSet *set, char *code) {
    if (code != nullptr) code[0] = '\0';
    if (set == nullptr || code == nullptr) return UTL_E_NO_POOL;
    for (ApplDictPool *p = COMM.appl_dict.pools; p != nullptr; p = p->next) {
        if (p->dd_pool == nullptr || p->name == nullptr ||
            std::strcmp(p->dd_pool->name, set->pool) != 0)
            continue;
        for (ApplDictFile *f = p->files; f != nullptr; f = f->next)
            if (f->dd_file != nullptr && f->dd_file->number == set->file && f->name != nullptr) {
                std::snprintf(code, UTL_LIBCODE_SIZE, "%c-%.3s", p->name[0], f->name);
                return 0;
            }
        // The first pool that matches decides; later pools are not searched for the file.
        return UTL_E_NO_FILE;
    }
    return UTL_E_NO_POOL;
}

int UTL_Lib2Set(ResultSet *set, const char *code) {
    if (set == nullptr || code == nullptr || code[0] == '\0') return UTL_E_NO_POOL;
    for (ApplDictPool *p = COMM.appl_dict.pools; p != nullptr; p = p->next) {
        // The same letters that UTL_Set2Lib writes: the pool's first letter and the file's
        // first three letters.
        if (p->name == nullptr || p->name[0] != code[0] || p->dd_pool == nullptr) continue;
        // Skips the pool letter and the separator, so "L-USE" leaves "USE". A code of one or two
        // characters leaves nothing and ends in UTL_E_NO_FILE.
        const char *fileCode = std::strlen(code) > 2 ? code + 2 : "";
        for (ApplDictFile *f = p->files; f != nullptr; f = f->next)
            if (f->dd_file != nullptr && f->name != nullptr && fileCode[0] != '\0' &&
                std::string(f->name).substr(0, 3) == fileCode) {
                // The set is written only after both parts were found, so an unknown code leaves
                // it as it was.
                std::snprintf(set->pool, sizeof set->pool, "%s", p->dd_pool->name);
                set->file = static_cast<int16_t>(f->dd_file->number);
                return 0;
            }
        return UTL_E_NO_FILE;
    }
    return UTL_E_NO_POOL;
}

// Hands each stored record of the list to fn. The record is freed as soon as fn returns, so fn
// must not keep pointers into it.
int UTL_ProcessRecordList(const char *name, const IdList *list, int stop, int (*fn)(Record *)) {
    if (list == nullptr || list->count == 0) return 0;
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    int result = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        UTL_SetFile(name); // the callback may have made another file current
        Record rec{};
        int32_t id = 0;
        LST_Get(list, i, &id);
        result = UTL_ReadRecord(static_cast<uint32_t>(id), &rec);
        // An id whose record is gone does not end the run, but any other read error does, whatever
        // stop says.
        if (result == UTL_E_NOT_STORED) continue;
        if (result != 0) return result;
        result = fn != nullptr ? fn(&rec) : 0;
        REC_Free(&rec);
        if (result != 0 && stop) break;
    }
    return result;
}

// Values "AB CD" with code "WXX" give "WXX = AB OR WXX = CD" and the answer 2, the number of
// terms.
int UTL_FilterQuery(const char *values, const char *code, char *query, size_t size) {
    if (query == nullptr || size == 0) return 0;
    query[0] = '\0';
    if (values == nullptr || code == nullptr) return 0;
    std::string q;
    int terms = 0;
    // Read as unsigned, since a plain char may be negative for bytes above 127, and the test
    // against 32 would then take letters for separators.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(values);
    for (;;) {
        // An empty value (separator first, two in a row, or the end) ends the list.
        if (*p == '\0' || *p <= 32) break;
        std::string v;
        while (*p > 32)
            v += static_cast<char>(*p++);
        // Cut before quoting, so that the closing quote cannot be lost.
        if (v.size() > static_cast<size_t>(UTL_FILTER_VALUE_MAX)) v.resize(UTL_FILTER_VALUE_MAX);
        if (needsQuotes(v)) v = quoted(v);
        // A term that would pass the limit ends the list, so the query holds whole terms only.
        if (q.size() + std::strlen(code) + v.size() + 5 > static_cast<size_t>(UTL_FILTER_QUERY_MAX))
            break;
        if (terms > 0) q += " OR ";
        q += code;
        q += " = ";
        q += v;
        ++terms;
        if (*p == '\0') break;
        ++p; // the separator
    }
    // A query that does not fit the caller's buffer is not cut, as that would change its meaning;
    // query stays empty and the answer is 0.
    if (q.size() >= size) return 0;
    std::memcpy(query, q.c_str(), q.size() + 1);
    return terms;
}

int UTL_Filter(const char *values, const char *code, ResultSet *set) {
    char query[UTL_FILTER_QUERY_MAX + 64];
    // No usable value means no filter: the set stays as it is, and the answer is 0 as after
    // success.
    if (set == nullptr || UTL_FilterQuery(values, code, query, sizeof query) == 0) return 0;
    ApplDictPool *pool = nullptr;
    ApplDictFile *file = nullptr;
    int rc = GEN_Int2Ext(set->pool, static_cast<uint16_t>(set->file), &pool, &file);
    if (rc != 0) return rc;
    int max = COMM.max_aspects > 0 ? COMM.max_aspects : CTX_MAX_ASPECTS;
    std::vector<QueryNode> nodes(max);
    std::vector<QueryTerm> terms(max);
    rc = NRM_Request('R', query, nodes.data(), terms.data(), nullptr);
    if (rc != 0) return rc;
    IdList found{};
    if (LST_Alloc(&found, 0) != 0) return RET_E_MEMORY;
    rc = RET_Execute(pool, file, nodes.data(), &found, nullptr);
    if (rc == 0) {
        // A hash set, so that checking each id of the result set does not search the whole hit
        // list.
        std::unordered_set<int32_t> hits(found.ids, found.ids + found.count);
        IdList kept{};
        if (LST_Alloc(&kept, static_cast<int32_t>(set->ids.count + 1)) != 0) {
            rc = RET_E_MEMORY;
        } else {
            // Walks the set and not the hits, so the remaining ids keep their order.
            for (uint32_t i = 0; i < set->ids.count; ++i)
                if (hits.count(set->ids.ids[i]) != 0) LST_Put(&kept, set->ids.ids[i]);
            // The set changes only here, so an earlier error leaves it whole. After the swap kept
            // holds the old list, which the next line frees.
            LST_Swap(&set->ids, &kept);
            LST_Free(&kept);
        }
    }
    LST_Free(&found);
    return rc;
}

int UTL_DeleteRecord(Record *rec) {
    ApplDictFile *file = COMM.current_file;
    if (rec == nullptr || ddPool() == nullptr || file == nullptr || file->dd_file == nullptr)
        return UTL_E_NO_FILE;
    DataBuffer events{};
    STA_Prepare("DEL", file, rec, &events); // while the record still exists
    int rc = REC_Delete(ddPool(), file->dd_file, rec);
    // The events were only collected so far; when the delete fails they are dropped, and nothing
    // is counted for a record that still exists.
    if (rc < 0) {
        STA_Free(&events);
        return rc;
    }
    return STA_Count(&events);
}

int UTL_UpdateRecord(Record *rec) {
    ApplDictFile *file = COMM.current_file;
    if (rec == nullptr || ddPool() == nullptr || file == nullptr || file->dd_file == nullptr)
        return UTL_E_NO_FILE;
    // A record that REC_Prepare refuses is not written. Only negative codes are errors; a positive
    // one from either step is reported as 0.
    int rc = REC_Prepare(ddPool(), file->dd_file, rec, 'U');
    if (rc >= 0) rc = REC_Update(ddPool(), file->dd_file, rec, nullptr);
    return rc < 0 ? rc : 0;
}

// For pool "L", sublibrary "ZB", section "Sec" and key "Key" it tries SecL/KeyZB, SecL/Key,
// Sec/KeyZB and last Sec/Key, so the library's section goes before the sublibrary's key. An empty
// entry counts as missing, and the final answer may be "" but not null.
const char *UTL_LibConfig(const char *section, const char *key) {
    if (section == nullptr || key == nullptr) return "";
    ApplDictPool *pool = COMM.current_pool;
    if (pool != nullptr && pool->name != nullptr && pool->name[0] != '\0') {
        std::string s = section, k = key;
        std::string letter(1, pool->name[0]);
        // When both sublibraries are empty, the keys with and without the suffix are the same, and
        // the order still holds.
        std::string sub = COMM.sublibrary[0] != '\0' ? COMM.sublibrary : COMM.default_sublibrary;
        const char *v = config(s + letter, k + sub);
        if (v[0] == '\0') v = config(s + letter, k);
        if (v[0] == '\0') v = config(s, k + sub);
        if (v[0] != '\0') return v;
    }
    return config(section, key);
}
