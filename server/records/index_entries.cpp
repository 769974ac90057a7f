// Index entries: writing the terms of a record into the index files, and listing records in
// index order. The key layout is drawn in index_entries.h.
#include <algorithm>
#include <cstring>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/find_filter.h"
#include "server/records/index_entries.h"
#include "server/records/index_terms.h"

namespace {

constexpr int32_t DEFAULT_IDX_BUF = 10000;
constexpr int32_t DEFAULT_QRY_LEN = 500;
constexpr int32_t DEFAULT_RESULTS = 10000;

int32_t limit(int32_t value, int32_t fallback) {
    return value > 0 ? value : fallback;
}

bool hasCode(const FieldDesc *d) {
    return d && d->tag[0] != 0;
}

// Owns a DataBuffer for the length of a call.
struct Buffer {
    DataBuffer b{};
    ~Buffer() { MEM_DataFree(&b); }
};

// The key length of an index file: its own, bounded by what one key may hold.
uint32_t keyLength(const DataDictFile *list) {
    uint32_t n = list->index_len ? list->index_len : 4;
    if (n > uint32_t(DBM_MAX_KEY)) n = DBM_MAX_KEY;
    return n;
}

int32_t changesAllowed = -1;

// Adds or removes id under the key, padded with fill to the file's key length: the index
// compares whole keys, and retrieval and scanning pad their search keys the same way.
int listChange(DataDictPool *pool, DataDictFile *list, const uint8_t *key, uint32_t length,
               uint32_t id, char mode, uint8_t fill) {
    uint8_t k[IDX_KEY_SIZE];
    std::memset(k, fill, sizeof k);
    const uint32_t n = keyLength(list);
    std::memcpy(k, key, length < n ? length : n);
    if (IDX_Collect(list->number, k, n, id, mode)) return 0;
    uint8_t data[4];
    MEM_PutFW(data, static_cast<int32_t>(id));
    DbmDatum kd{n, k};
    DbmDatum dd{4, data};
    if (IDX_TestFault()) return DBM_E_WRITE;
    int rc = mode == 'D' ? DBM_ListDel(pool->name, list->number, &kd, &dd)
                         : DBM_ListIns(pool->name, list->number, &kd, &dd);
    // Removing an id that is not there (1) or adding one that is leaves the list as wanted.
    return rc < 0 ? rc : 0;
}

} // namespace

namespace {
thread_local std::vector<IdxListChange> *noting = nullptr;
} // namespace

void IDX_CollectChanges(std::vector<IdxListChange> *changes) { noting = changes; }

bool IDX_Collect(int list, const uint8_t *key, uint32_t length, uint32_t id, char mode) {
    if (noting == nullptr) return false;
    noting->push_back({list, std::string(reinterpret_cast<const char *>(key), length), id, mode});
    return true;
}

int IDX_ApplyChange(DataDictPool *pool, const IdxListChange &change, char mode) {
    uint8_t data[4];
    MEM_PutFW(data, static_cast<int32_t>(change.id));
    DbmDatum kd{static_cast<uint32_t>(change.key.size()),
                reinterpret_cast<uint8_t *>(const_cast<char *>(change.key.data()))};
    DbmDatum dd{4, data};
    if (IDX_TestFault()) return DBM_E_WRITE;
    return mode == 'D' ? DBM_ListDel(pool->name, change.list, &kd, &dd)
                       : DBM_ListIns(pool->name, change.list, &kd, &dd);
}

int32_t IDX_TestFailChange(int32_t allowed) {
    int32_t before = changesAllowed;
    changesAllowed = allowed;
    return before;
}

bool IDX_TestFault() {
    if (changesAllowed < 0) return false;
    if (changesAllowed-- == 0) return true; // fails once, then the seam is off
    return false;
}

int IDX_Field(DataDictPool *pool, DataDictIndex *index, Record *rec, FieldDesc *fld, FieldDesc *sub,
              char mode) {
    if (pool == nullptr || index == nullptr || index->list_file == nullptr ||
        index->term_rule == nullptr || rec == nullptr || fld == nullptr)
        return 0;
    const FieldDesc *v = hasCode(sub) ? sub : fld;
    const uint8_t *value = v->data;
    uint32_t length = v->length;
    if (value == nullptr || length == 0) return 0;
    // Non-filing characters: the count comes from the field's indicators, also for a subfield.
    if (index->nonfiling_indicator == '1' || index->nonfiling_indicator == '2') {
        char c = fld->indicators[index->nonfiling_indicator - '1'];
        uint32_t skip = c >= '0' && c <= '9' ? uint32_t(c - '0') : 0;
        if (skip <= length) {
            value += skip;
            length -= skip;
        }
    }
    // The term buffer is kept from field to field (every field of every record stored needs
    // one); TRM_Select empties it first.
    thread_local Buffer terms;
    const uint32_t room = uint32_t(limit(COMM.idx_buf_len, DEFAULT_IDX_BUF));
    if (terms.b.size < room) {
        MEM_DataFree(&terms.b);
        if (MEM_DataInit(&terms.b, room)->size == 0) return IDX_E_MEMORY;
    }
    int count = TRM_Select(pool->name, length, reinterpret_cast<const char *>(value),
                           fld->indicators, index->term_rule, &terms.b, 'U', v->attr1);
    if (count < 0) return count;
    const char *prefix = index->prefix ? index->prefix : "";
    const uint32_t plen = uint32_t(std::strlen(prefix));
    uint8_t key[IDX_KEY_SIZE];
    const uint8_t *p = reinterpret_cast<const uint8_t *>(terms.b.data);
    uint32_t pos = 0;
    for (int i = 0; i < count && pos + 3 <= terms.b.length; ++i) {
        uint32_t entry = uint32_t(MEM_GetHW(p + pos));
        if (entry < 3 || pos + entry > terms.b.length) break;
        if (p[pos + 2] == TRM_FLAG_PLAIN) {
            uint32_t tlen = entry - 3;
            uint32_t n = plen < uint32_t(IDX_KEY_SIZE) ? plen : uint32_t(IDX_KEY_SIZE);
            std::memcpy(key, prefix, n);
            if (tlen > IDX_KEY_SIZE - n) tlen = IDX_KEY_SIZE - n;
            std::memcpy(key + n, p + pos + 3, tlen);
            int rc = listChange(pool, index->list_file, key, n + tlen, rec->id, mode,
                                index->term_rule->fill);
            if (rc < 0) return rc;
        }
        pos += entry;
    }
    return 0;
}

int IDX_IdList(DataDictPool *pool, DataDictIndex *index, Record *rec, uint32_t length,
               const uint8_t *collected, char mode) {
    if (pool == nullptr || index == nullptr || index->list_file == nullptr || rec == nullptr ||
        collected == nullptr || length == 0)
        return 0;
    uint8_t key[IDX_KEY_SIZE] = {};
    uint32_t n = length > uint32_t(IDX_COLLECT_SIZE) ? uint32_t(IDX_COLLECT_SIZE) : length;
    std::memcpy(key, collected, n);
    // A set maximum term length gives the key length: cut, or extended with zero bytes.
    if (index->term_rule && index->term_rule->max_len) {
        n = index->term_rule->max_len;
        if (n > uint32_t(IDX_KEY_SIZE)) n = IDX_KEY_SIZE;
    }
    return listChange(pool, index->list_file, key, n, rec->id, mode, 0);
}

int IDX_Index(DataDictPool *pool, DataDictIndex *index, Record *rec, char mode) {
    const FieldSource *src = &index->source;
    if (src->tag_entry == nullptr) return 0;
    const bool idList = index->term_rule && index->term_rule->kind == DD_TERM_IDLIST;
    uint8_t collected[IDX_COLLECT_SIZE];
    uint32_t count = 0;
    auto take = [&](FieldDesc *f, FieldDesc *s) -> int {
        if (!idList) return IDX_Field(pool, index, rec, f, s, mode);
        const FieldDesc *v = hasCode(s) ? s : f;
        // Only record numbers in internal form (4 bytes) are collected; values beyond the
        // collection area's room are not kept.
        if (v->length == 4 && v->data && count + 4 <= uint32_t(IDX_COLLECT_SIZE)) {
            std::memcpy(collected + count, v->data, 4);
            count += 4;
        }
        return 0;
    };
    int rc = 0;
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    if (src->tag_occurrence > 0) {
        std::memcpy(f.tag, src->tag_entry->tag, sizeof f.tag);
        if (src->indicator1) {
            f.indicators[0] = src->indicator1;
            f.indicators[1] = src->indicator2;
        }
        f.occurrence = src->tag_occurrence;
        FieldDesc *sp = nullptr;
        if (src->subfield_entry) {
            s.tag[0] = src->subfield_entry->tag[0];
            s.occurrence = src->subfield_occurrence ? src->subfield_occurrence : 1;
            sp = &s;
        }
        if (REC_GetField(rec, &f, sp) == 0) rc = take(&f, sp);
    } else {
        // The record stays as it is while its values are taken.
        while (rc >= 0 && REC_NextSource(rec, &f, &s, src) == 0)
            rc = take(&f, src->subfield_entry ? &s : nullptr);
    }
    if (rc < 0) return rc;
    if (idList && count > 0) return IDX_IdList(pool, index, rec, count, collected, mode);
    return 0;
}

namespace {

// The distinct tags of a record's fields, read in one pass: an index whose source tag the
// record does not hold finds no value, so it is passed over without its lookups. The pass
// reads the fields as the lookups do (up to the first that does not fit the record); with
// more distinct tags than there is room for, every index is looked up.
class RecordTags {
public:
    explicit RecordTags(Record *rec) {
        FieldDesc f;
        int rc = REC_GetFirstField(rec, &f);
        for (; rc == 0; rc = REC_GetNextField(rec, &f)) {
            if (count_ > 0 && std::memcmp(tags_[count_ - 1], f.tag, 3) == 0) continue;
            if (count_ == MAX_TAGS) {
                all_ = true;
                return;
            }
            std::memcpy(tags_[count_++], f.tag, 3);
        }
    }
    // False only when no field's tag begins with the entry's (at most 3) characters.
    bool mayHold(const DataDictTag *entry) const {
        if (all_ || entry == nullptr) return true;
        size_t n = 0;
        while (n < 3 && entry->tag[n] != '\0')
            ++n;
        if (n == 0) return true;
        // The (at most 3) characters compared in place: every index of every record stored
        // asks, and a call to memcmp costs more than the comparison.
        for (int i = 0; i < count_; ++i) {
            size_t j = 0;
            while (j < n && tags_[i][j] == entry->tag[j])
                ++j;
            if (j == n) return true;
        }
        return false;
    }

private:
    static constexpr int MAX_TAGS = 64;
    char tags_[MAX_TAGS][3];
    int count_ = 0;
    bool all_ = false;
};

} // namespace

int IDX_Record(DataDictPool *pool, DataDictFile *file, Record *rec, char mode) {
    if (file == nullptr || rec == nullptr) return 0;
    const RecordTags tags(rec);
    for (DataDictIndex *index = file->indexes; index; index = index->next) {
        if (!tags.mayHold(index->source.tag_entry)) continue;
        int rc = IDX_Index(pool, index, rec, mode);
        if (rc < 0) return rc;
    }
    return 0;
}

namespace {

// Lists the record file itself in id order (an index without a data-dictionary index).
int listById(ApplDictPool *ap, DataDictFile *dd, const char *text, IdList *ids, int32_t cap,
             int direction) {
    long start = 0;
    if (text) {
        const char *t = text;
        while (*t == ' ')
            ++t;
        while (*t >= '0' && *t <= '9' && start < REC_MAX_ID)
            start = start * 10 + (*t++ - '0');
    }
    uint8_t key[IDX_KEY_SIZE] = {};
    MEM_PutFW(key, static_cast<int32_t>(start));
    DbmDatum k{4, key};
    DbmCursor cursor{};
    const char *pool = ap->dd_pool->name;
    const uint32_t first = ids->count;
    int rc = DBM_Set(pool, dd->number, &k, &cursor, nullptr, nullptr);
    while (rc == DBM_OK && int32_t(ids->count) < cap) {
        if (LST_Put(ids, MEM_GetFW(key) & 0x00FFFFFF) != 0) return IDX_E_MEMORY;
        rc = direction == 1 ? DBM_Previous(pool, dd->number, &k, &cursor, nullptr, nullptr)
                            : DBM_Get(pool, dd->number, &k, &cursor, nullptr, nullptr);
    }
    if (direction == 1 && ids->count > first) {
        // Read from the start record back; in forward order it ends just before it.
        std::reverse(ids->ids + first, ids->ids + ids->count);
        --ids->count;
    }
    return rc < 0 ? rc : 0;
}

} // namespace

int IDX_GetListSeq(ApplDictFile *file, const char *index, const char *text, int32_t start,
                   IdList *ids, const char *filter, int direction) {
    ApplDictPool *ap = COMM.current_pool;
    if (ap == nullptr || ap->dd_pool == nullptr) return IDX_E_NOPOOL;
    if (file == nullptr || file->dd_file == nullptr) return IDX_E_NOFILE;
    ApplDictIndex *ai = GEN_ADIndex(file->indexes, index, 'S');
    if (ai == nullptr || index == nullptr) return IDX_E_NOINDEX;
    if (ids == nullptr) return REC_E_ARGUMENT;
    const int32_t cap = ids->capacity;
    const bool backward = direction == 1;

    if (ai->dd_index == nullptr) {
        if (ai->link_no == 0) return listById(ap, file->dd_file, text, ids, cap, direction);
        // Through a link: the same walk in the linked file's index of that name.
        if (ai->link_file == 0) return 0;
        DataDictFile *from = GEN_DDFile(ap->dd_pool->files, ai->link_file);
        DataDictLink *link = from ? GEN_DDLink(from->links, ai->link_no) : nullptr;
        if (link == nullptr || link->target_file == nullptr) return 0;
        ApplDictFile *target = nullptr;
        for (ApplDictFile *f = ap->files; f && !target; f = f->next)
            if (f->dd_file == link->target_file) target = f;
        if (target == nullptr) return 0;
        char alt[4] = {};
        const char *name = ai->name;
        if (ai->link_text && ai->link_text[0]) {
            std::strncpy(alt, ai->link_text, 3);
            name = alt;
        }
        ApplDictIndex *li = GEN_ADIndex(target->indexes, name, 'S');
        if (li == nullptr || li->dd_index == nullptr) return 0;
        ai = li;
    }

    DataDictIndex *dd = ai->dd_index;
    const DataDictTag *tag =
        dd->source.subfield_entry ? dd->source.subfield_entry : dd->source.tag_entry;
    if (dd->list_file == nullptr || dd->term_rule == nullptr || tag == nullptr) return 0;
    DataDictFile *list = dd->list_file;
    const char *pool = ap->dd_pool->name;

    // The search term: the first term of the text's internal form.
    Buffer internal, terms;
    if (MEM_DataInit(&internal.b, uint32_t(limit(COMM.max_qry_len, DEFAULT_QRY_LEN)))->size == 0)
        return IDX_E_MEMORY;
    const uint8_t *term = nullptr;
    uint32_t termLength = 0;
    if (text && text[0]) {
        DataBuffer ext{uint32_t(std::strlen(text)), uint32_t(std::strlen(text)),
                       const_cast<char *>(text)};
        int rc = FLD_ExtToInt(tag, &ext, &internal.b, ap->dd_pool->to_internal);
        if (rc < 0) return rc;
    }
    if (internal.b.length > 0) {
        const DataDictTerm *rule = dd->term_rule;
        uint32_t size = (uint32_t(rule->max_len) + 3) * (uint32_t(rule->max) + 1);
        if (MEM_DataInit(&terms.b, size)->size == 0) return IDX_E_MEMORY;
        int rc = TRM_Select(pool, internal.b.length, internal.b.data, ai->indicators, rule,
                            &terms.b, 'R', tag->type);
        if (rc <= 0) return rc;
        if (terms.b.length < 3) return 0;
        uint32_t entry = uint32_t(MEM_GetHW(terms.b.data));
        if (entry < 3 || entry > terms.b.length) return 0;
        term = reinterpret_cast<const uint8_t *>(terms.b.data) + 3;
        termLength = entry - 3;
    }

    // Start key: prefix and term, or prefix and the lowest bytes.
    const char *prefix = dd->prefix ? dd->prefix : "";
    const uint32_t plen = uint32_t(std::strlen(prefix)) < uint32_t(IDX_KEY_SIZE)
                              ? uint32_t(std::strlen(prefix))
                              : uint32_t(IDX_KEY_SIZE);
    uint8_t key[IDX_KEY_SIZE] = {};
    std::memcpy(key, prefix, plen);
    if (term)
        std::memcpy(key + plen, term,
                    termLength < IDX_KEY_SIZE - plen ? termLength : IDX_KEY_SIZE - plen);

    DbmDatum k{keyLength(list), key};

    std::vector<uint8_t> buffer(size_t(limit(COMM.max_results, DEFAULT_RESULTS)) * 4);
    DbmCursor cursor{};
    DbmDatum data{uint32_t(buffer.size()), buffer.data()};
    DbmContinuation cont{};
    int rc = DBM_Set(pool, list->number, &k, &cursor, &data, &cont);
    const uint32_t first = ids->count;
    bool firstKey = true;
    int result = 0;
    while ((rc == DBM_OK || rc == DBM_MORE) && int32_t(ids->count) < cap) {
        if (plen > 0 && std::memcmp(key, prefix, plen) != 0) break;
        const uint32_t n = data.length / 4;
        auto idAt = [&](uint32_t i) { return MEM_GetFW(buffer.data() + 4 * i) & 0x00FFFFFF; };
        // Which ids of this key: [lo, hi) read from lo up (forward) or from hi - 1 down.
        uint32_t lo = 0, hi = n;
        if (firstKey && start > 0) {
            uint32_t greater = 0;
            while (greater < n && idAt(greater) > start)
                ++greater;
            if (backward)
                hi = greater;
            else
                lo = greater;
        }
        for (uint32_t c = 0; c < hi - lo && int32_t(ids->count) < cap; ++c) {
            int32_t id = backward ? idAt(hi - 1 - c) : idAt(lo + c);
            // Only a record that passes is listed; a failing filter (an error) leaves it out.
            if (filter && FND_FiltRec(file, filter, uint32_t(id)) != FLT_PASS) continue;
            if (LST_Put(ids, id) != 0) {
                result = IDX_E_MEMORY;
                break;
            }
        }
        if (result != 0) break;
        firstKey = false;
        data = {uint32_t(buffer.size()), buffer.data()};
        rc = backward ? DBM_Previous(pool, list->number, &k, &cursor, &data, &cont)
                      : DBM_Get(pool, list->number, &k, &cursor, &data, &cont);
    }
    // A storage error ends the listing with that error, not with a partial list as success.
    if (result == 0 && rc < 0) result = rc;
    if (backward && ids->count - first > 1) {
        std::reverse(ids->ids + first, ids->ids + ids->count);
        if (ids->ids[ids->count - 1] == ids->ids[ids->count - 2]) --ids->count;
    }
    return result;
}

int IDX_GetList(ApplDictFile *file, const char *index, const char *text, IdList *ids,
                const char *filter) {
    return IDX_GetListSeq(file, index, text, 0, ids, filter, 0);
}
