// Linked retrieval and link lists: ids reached through record links, from the records' link
// fields or from the link list files that the record links keep (key layouts in record_links.cpp).
#include "server/records/linked_retrieval.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/trl.h"
#include "server/records/record_links.h"
#include "server/records/rec.h"
#include "server/records/retrieval.h"

namespace {

constexpr int MAX_PARTS = 10; // ids of one list key
constexpr int LIST_KEY = 40;  // bytes of a list key

struct List {
    IdList l{};
    List() = default;
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    ~List() { LST_Free(&l); }
};

int put(IdList *list, int32_t id) {
    return LST_Put(list, id) == 0 ? 0 : RET_E_MEMORY;
}

// The kind of a link's list file: 1 plain, 2 sorted, 3 sequenced, 4 by sublibrary; 0 when
// the link has no list file or its first link tag is a back link.
int listKind(const DataDictLink *link) {
    const DataDictLinkTag *lt = link->link_tags;
    if (link->list == 0 || lt == nullptr || (lt->role & DD_LT_BACK)) return 0;
    if (lt->role & DD_LT_SUBLIB) return 4;
    if (lt->role & DD_LT_SEQUENCE) return 3;
    if (lt->role & DD_LT_SORT) return 2;
    return 1;
}

// Cuts "value ; qualifier" at the last ";": the value keeps its length up to the cut, blanks
// and semicolons on both sides are dropped, the qualifier is transliterated for storage.
std::string cutQualifier(DataBuffer *value) {
    const char *v = value->data;
    uint32_t n = value->length;
    if (v == nullptr) return {};
    int cut = -1;
    for (uint32_t i = 0; i < n; ++i)
        if (v[i] == ';') cut = static_cast<int>(i);
    if (cut < 0) return {};
    uint32_t end = static_cast<uint32_t>(cut);
    while (end > 0 && (v[end - 1] == ' ' || v[end - 1] == ';'))
        --end;
    uint32_t start = static_cast<uint32_t>(cut) + 1;
    while (start < n && (v[start] == ' ' || v[start] == ';'))
        ++start;
    uint32_t stop = n;
    while (stop > start && (v[stop - 1] == ' ' || v[stop - 1] == ';'))
        --stop;
    value->length = end;
    std::string q(v + start, stop - start);
    ApplDictPool *pool = RET_Pool() ? RET_Pool() : COMM.current_pool;
    const DataDictTransl *t = pool && pool->dd_pool ? pool->dd_pool->to_internal : nullptr;
    if (t && t->state == 1 && !q.empty()) {
        std::vector<char> out(q.size() * 4 + 8);
        int w = t->kind == DD_TRANSL_UTF8
                    ? TRU_Text(q.data(), out.data(), static_cast<int>(q.size()),
                               static_cast<int>(out.size()), t->name)
                    : TRL_Text(q.data(), out.data(), static_cast<int>(q.size()),
                               static_cast<int>(out.size()), t->name, TRL_PLAIN);
        if (w > 0) q.assign(out.data(), static_cast<size_t>(w));
    }
    return q;
}

// Collects the ids of every key of list file from low to high (keyLen bytes compared).
int collectRange(const char *pool, int file, uint8_t *low, const uint8_t *high, uint32_t keyLen,
                 IdList *result) {
    uint32_t size = 0;
    uint8_t *work = RET_WorkBuffer(&size);
    uint8_t found[DBM_MAX_KEY + 1] = {};
    std::memcpy(found, low, keyLen);
    DbmDatum key{keyLen, found}, data{size, work};
    DbmCursor cursor{};
    DbmContinuation cont{};
    int rc = DBM_Set(pool, file, &key, &cursor, &data, &cont);
    for (;;) {
        if (rc == DBM_NOTFOUND || rc == DBM_EOF) return 0;
        if (rc < 0) return rc;
        if (std::memcmp(found, high, keyLen) > 0) return 0;
        int c = RET_CollectIds(pool, file, rc, data.length, &cont, result);
        if (c < 0) return c;
        data = {size, work};
        rc = DBM_Get(pool, file, &key, &cursor, &data, &cont);
    }
}

// The ids under the list keys of record r (kinds 1 to 4).
int listIds(DataDictPool *pool, const DataDictLink *link, int kind, int32_t r,
            const std::string &qualifier, IdList *result) {
    DataDictFile *list = GEN_DDFile(pool->files, link->list);
    if (list == nullptr) return 0;
    uint8_t low[DBM_MAX_KEY] = {}, high[DBM_MAX_KEY] = {};
    MEM_PutFW(low, r);
    MEM_PutFW(high, r);
    if (kind == 1) {
        uint32_t size = 0;
        uint8_t *work = RET_WorkBuffer(&size);
        DbmDatum key{4, low}, data{size, work};
        DbmContinuation cont{};
        int rc = DBM_Read(pool->name, list->number, &key, &data, &cont);
        if (rc == DBM_NOTFOUND || rc == DBM_EOF) return 0;
        if (rc < 0) return rc;
        return RET_CollectIds(pool->name, list->number, rc, data.length, &cont, result);
    }
    uint32_t keyLen = kind == 2 ? 20 : kind == 3 ? 8 : 9;
    if (kind == 2) {
        if (!qualifier.empty()) {
            VOL_Retrieve(low + 4, qualifier.data(), static_cast<int>(qualifier.size()), 0x00);
            VOL_Retrieve(high + 4, qualifier.data(), static_cast<int>(qualifier.size()), 0xFF);
        } else {
            std::memset(high + 4, 0xFF, 16);
        }
    } else if (kind == 3) {
        std::memset(high + 4, 0xFF, 4);
    } else if (!qualifier.empty()) {
        size_t n = qualifier.size() < 5 ? qualifier.size() : 5;
        std::memcpy(low + 4, qualifier.data(), n);
        std::memcpy(high + 4, qualifier.data(), n);
    } else {
        std::memset(high + 4, 0xFF, 5);
    }
    // The file's own key length holds the keys written; a shorter one cuts the range.
    if (list->index_len > 0 && list->index_len < keyLen) keyLen = list->index_len;
    return collectRange(pool->name, list->number, low, high, keyLen, result);
}

// Kind 0: the link values of record r of file (the values of each link tag's source, or of
// its back-link field when back is set), and when cascading the ids linked to each of them
// in turn, depth first. A record already read is not followed again and an id already
// gathered is not gathered twice, so link cycles end.
int fieldIds(DataDictPool *pool, DataDictFile *file, const DataDictLink *link, int32_t r,
             bool cascade, bool back, std::set<int32_t> *visited, IdList *result) {
    struct Frame {
        std::vector<int32_t> values;
        size_t next;
    };
    auto read = [&](int32_t id, std::vector<int32_t> *values) -> int {
        Record rec{};
        int rc =
            REC_Read(pool, file, static_cast<uint32_t>(id), &rec, REC_MaxRecLen(), REC_INTERNAL);
        if (rc != 0) return rc < 0 ? rc : 0;
        for (const DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
            const FieldSource *src = back ? &lt->back_tag : &lt->link_tag;
            FieldDesc fld, sub;
            FLD_Init(&fld);
            FLD_Init(&sub);
            while (REC_GetSource(&rec, &fld, &sub, src) == 0) {
                const FieldDesc &v = src->subfield_entry ? sub : fld;
                if (v.length >= 4 && v.data) values->push_back(MEM_GetFW(v.data));
            }
        }
        REC_Free(&rec);
        return 0;
    };
    std::set<int32_t> gathered;
    std::vector<Frame> stack(1);
    stack[0].next = 0;
    visited->insert(r);
    int rc = read(r, &stack[0].values);
    if (rc < 0) return rc;
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next >= top.values.size()) {
            stack.pop_back();
            continue;
        }
        int32_t v = top.values[top.next++];
        if (!cascade) {
            if ((rc = put(result, v)) < 0) return rc;
            continue;
        }
        // Each id is gathered once and each record read once.
        if (gathered.insert(v).second && (rc = put(result, v)) < 0) return rc;
        if (!visited->insert(v).second) continue;
        Frame f{{}, 0};
        if ((rc = read(v, &f.values)) < 0) return rc;
        stack.push_back(std::move(f));
    }
    return 0;
}

ApplDictFile *applFile(ApplDictPool *pool, uint16_t number) {
    for (ApplDictFile *f = pool ? pool->files : nullptr; f; f = f->next)
        if (f->dd_file && f->dd_file->number == number) return f;
    return nullptr;
}

// The term as it is searched in the linked file: the code after ";" of LINK= or its own.
QueryTerm linkedTerm(const ApplDictIndex *index, const QueryTerm *term) {
    QueryTerm copy = *term;
    if (index->link_text && index->link_text[0])
        std::snprintf(copy.code, sizeof copy.code, "%.3s", index->link_text);
    return copy;
}

// Kind 5: the parts of value 1, each searched in the linked file, combined into list keys.
int evalIdList(ApplDictFile *search, const QueryTerm *term, IdList *result,
               const ApplDictIndex *index) {
    const DataDictIndex *dd = index->dd_index;
    ApplDictPool *pool = RET_Pool();
    if (dd == nullptr || dd->list_file == nullptr || pool == nullptr || pool->dd_pool == nullptr)
        return RET_E_INDEX;
    std::vector<List> parts(MAX_PARTS);
    int count = 0;
    const char *v = term->value1.data;
    uint32_t n = term->value1.length, at = 0;
    while (count < MAX_PARTS && at <= n && v) {
        uint32_t e = at;
        while (e < n && v[e] != ';')
            ++e;
        if (e == at) break;
        QueryTerm part = linkedTerm(index, term);
        part.value1.data = const_cast<char *>(v + at);
        part.value1.length = e - at;
        if (LST_Alloc(&parts[count].l, 0) != 0) return RET_E_MEMORY;
        int rc = RET_EvalTerm(search, &part, &parts[count].l, false);
        if (rc < 0) return rc;
        if (parts[count].l.count == 0) return 0;
        ++count;
        at = e + 1;
    }
    if (count == 0) return 0;
    uint32_t keyLen = dd->list_file->index_len ? dd->list_file->index_len : LIST_KEY;
    if (keyLen > LIST_KEY) keyLen = LIST_KEY;
    // A file whose keys are shorter than the combination holds no key of it.
    if (4u * static_cast<uint32_t>(count) > keyLen) return 0;
    std::vector<uint32_t> pos(static_cast<size_t>(count), 0);
    for (;;) {
        if (RET_TimeUp()) return RET_E_TIMEOUT;
        uint8_t low[LIST_KEY], high[LIST_KEY];
        std::memset(low, 0x00, LIST_KEY);
        std::memset(high, 0xFF, LIST_KEY);
        for (int i = 0; i < count; ++i) {
            MEM_PutFW(low + 4 * i, parts[i].l.ids[pos[i]]);
            MEM_PutFW(high + 4 * i, parts[i].l.ids[pos[i]]);
        }
        int rc =
            collectRange(pool->dd_pool->name, dd->list_file->number, low, high, keyLen, result);
        if (rc < 0) return rc;
        // Next combination: the last part counts fastest.
        int i = count - 1;
        while (i >= 0 && ++pos[i] >= parts[i].l.count) {
            pos[i] = 0;
            --i;
        }
        if (i < 0) break;
    }
    if (result->count > 1) LST_Sort(result);
    return 0;
}

// The ids linked to record r by link of file, by kind.
int gather(DataDictPool *pool, DataDictFile *file, const DataDictLink *link, int kind, int32_t r,
           const std::string &qualifier, bool cascade, bool back, std::set<int32_t> *visited,
           IdList *result) {
    if (kind == 0) return fieldIds(pool, file, link, r, cascade, back, visited, result);
    return listIds(pool, link, kind, r, qualifier, result);
}

int linkList(ApplDictPool *pool, DataDictFile *file, DataDictLink *link, int32_t id, IdList *result,
             char mode, const char *qualifier) {
    if (result == nullptr) return RET_E_MEMORY;
    if (result->ids == nullptr || result->capacity <= 0) {
        if (LST_Alloc(result, 0) != 0) return RET_E_MEMORY;
    } else {
        LST_Clear(result);
    }
    if (link == nullptr) return RET_E_NOLINK;
    if (pool == nullptr || pool->dd_pool == nullptr || file == nullptr) return 0;
    if (RET_Begin(pool, false) != 0) return RET_E_MEMORY;
    int kind = (mode == 'B' || mode == 'C') ? listKind(link) : 0;
    std::string q = qualifier ? qualifier : "";
    std::set<int32_t> visited;
    int rc = gather(pool->dd_pool, file, link, kind, id, q, mode == 'C', false, &visited, result);
    RET_End();
    return rc;
}

} // namespace

int RET_EvalLink(ApplDictFile *file, QueryTerm *term, IdList *result, ApplDictIndex *index) {
    ApplDictPool *pool = RET_Pool();
    DataDictPool *dd = pool ? pool->dd_pool : nullptr;
    if (dd == nullptr || file == nullptr || file->dd_file == nullptr) return RET_E_INDEX;
    DataDictFile *lf =
        GEN_DDFile(dd->files, index->link_file ? index->link_file : file->dd_file->number);
    DataDictLink *link = lf ? GEN_DDLink(lf->links, index->link_no) : nullptr;
    if (link == nullptr) return RET_E_INDEX;
    const bool own = lf == file->dd_file;
    int kind = 0;
    if (index->dd_index && index->dd_index->term_rule &&
        index->dd_index->term_rule->kind == DD_TERM_IDLIST)
        kind = 5;
    else if (own)
        kind = listKind(link);
    uint16_t searchNo = own ? (link->target_file ? link->target_file->number : 0) : lf->number;
    ApplDictFile *search = applFile(pool, searchNo);
    if (search == nullptr || search->dd_file == nullptr) return RET_E_INDEX;
    if (kind == 5) return evalIdList(search, term, result, index);

    QueryTerm copy = linkedTerm(index, term);
    std::string qualifier;
    if (kind == 2 || kind == 4) {
        qualifier = cutQualifier(&copy.value1);
        if (copy.value2.length > 0) cutQualifier(&copy.value2);
    }
    List found;
    if (LST_Alloc(&found.l, 0) != 0) return RET_E_MEMORY;
    int rc = RET_EvalTerm(search, &copy, &found.l, false);
    if (rc < 0) return rc;
    // Kind 0 reads the records found: those of the link's own file when the link leaves
    // another file (their link fields point here), else the target records, whose back-link
    // fields point here.
    DataDictFile *readFile = own ? search->dd_file : lf;
    const bool back = own;
    const bool cascade = index->cascade == 'Y' && kind == 0;
    std::set<int32_t> visited;
    for (uint32_t i = 0; i < found.l.count; ++i) {
        if (RET_TimeUp()) return RET_E_TIMEOUT;
        rc = gather(dd, readFile, link, kind, found.l.ids[i], qualifier, cascade, back, &visited,
                    result);
        if (rc < 0) return rc;
    }
    if (result->count > 1) LST_Sort(result);
    return 0;
}

int RET_GetLinkList(ApplDictPool *pool, DataDictFile *file, DataDictLink *link, int32_t id,
                    IdList *result, char mode) {
    return linkList(pool, file, link, id, result, mode, nullptr);
}

int RET_GetLinkQual(ApplDictPool *pool, DataDictFile *file, DataDictLink *link, int32_t id,
                    IdList *result, char mode, const char *qualifier) {
    return linkList(pool, file, link, id, result, mode, qualifier);
}

int RET_GetLinkCount(ApplDictPool *pool, DataDictFile *file, DataDictLink *link, int32_t id,
                     int32_t *count, char mode) {
    if (count) *count = 0;
    IdList list{};
    int rc = linkList(pool, file, link, id, &list, mode, nullptr);
    if (rc == 0 && count) *count = static_cast<int32_t>(list.count);
    LST_Free(&list);
    return rc;
}

int RET_LstLinkList(ApplDictPool *pool, DataDictFile *file, DataDictLink *link,
                    const IdList *source, IdList *result, char mode) {
    if (result == nullptr) return RET_E_MEMORY;
    if (result->ids == nullptr || result->capacity <= 0) {
        if (LST_Alloc(result, 0) != 0) return RET_E_MEMORY;
    } else {
        LST_Clear(result);
    }
    if (source == nullptr) return 0;
    IdList one{};
    for (uint32_t i = 0; i < source->count; ++i) {
        if (linkList(pool, file, link, source->ids[i], &one, mode, nullptr) != 0) continue;
        for (uint32_t k = 0; k < one.count; ++k)
            if (LST_Put(result, one.ids[k]) != 0) {
                LST_Free(&one);
                return RET_E_MEMORY;
            }
    }
    LST_Free(&one);
    if (result->count > 1) LST_Sort(result);
    return 0;
}

int RET_LstLinkCount(ApplDictPool *pool, DataDictFile *file, DataDictLink *link,
                     const IdList *source, int32_t *count, char mode) {
    if (count) *count = 0;
    IdList list{};
    int rc = RET_LstLinkList(pool, file, link, source, &list, mode);
    if (rc == 0 && count) *count = static_cast<int32_t>(list.count);
    LST_Free(&list);
    return rc;
}
