// Retrieval: evaluation of parsed queries over the index files of the current file.
#include "server/records/retrieval.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/str.h"
#include "server/foundation/uti.h"
#include "server/records/linked_retrieval.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/stop_words.h"
#include "server/records/index_terms.h"

namespace {

constexpr int KEY_SIZE = 256;

// Process-wide state of the running search.
struct RetState {
    ApplDictPool *pool = nullptr;
    const char *ddPool = "";
    std::vector<uint8_t> work;
    int depth = 0; // nested RET_Begin calls
    bool phrase = false;
    bool word = false;
    bool ignored = false; // the last term evaluated was a stop word
    std::string query;
    // An AND or NOT operand is evaluated within the ids it can keep (null: all): a list much
    // longer than they are is probed for them, and the operand may give ids outside them.
    const IdList *within = nullptr;
    const ApplDictFile *withinFile = nullptr; // the file whose ids `within` holds
    // Lengths only: the exact terms add their lists' lengths to estimate, other terms a large
    // figure; no list is read.
    bool estimating = false;
    int64_t estimate = 0;
    // The list that the last lookup filled with ids of `within` alone (its ids and count as
    // they were then): an AND of it with those ids is the list itself. Any other change of a
    // list through this file clears it.
    struct KeptWithin {
        const IdList *list = nullptr;
        const int32_t *ids = nullptr;
        uint32_t count = 0;
        const IdList *within = nullptr;
    } keptWithin;
};

RetState retrieval;

constexpr int64_t UNKNOWN_SIZE = int64_t{1} << 40; // the estimate of a term not looked up

// Sets the ids an evaluation may keep for its duration (ids of file).
struct Within {
    const IdList *was;
    const ApplDictFile *wasFile;
    Within(const IdList *ids, const ApplDictFile *file)
        : was(retrieval.within), wasFile(retrieval.withinFile) {
        retrieval.within = ids;
        retrieval.withinFile = file;
    }
    Within(const Within &) = delete;
    Within &operator=(const Within &) = delete;
    ~Within() {
        retrieval.within = was;
        retrieval.withinFile = wasFile;
    }
};

int g_limit = CTX_MAX_RET_TIME;
bool g_ignoreTimeout = false;

// An owned id list that frees itself.
struct List {
    IdList l{};
    List() = default;
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    ~List() { LST_Free(&l); }
};

uint32_t maxQryLen() {
    return COMM.max_qry_len ? COMM.max_qry_len : CTX_MAX_QRY_LEN;
}

// Empties the list; gives it slots when it has none. -501 when none can be had.
int emptyList(IdList *list) {
    if (list->ids == nullptr || list->capacity <= 0)
        return LST_Alloc(list, 0) == 0 ? 0 : RET_E_MEMORY;
    LST_Clear(list);
    return 0;
}

int put(IdList *list, int32_t id) {
    retrieval.keptWithin = {};
    return LST_Put(list, id) == 0 ? 0 : RET_E_MEMORY;
}

// Whether every id of part is one of within's, as the last lookup that filled part left it.
bool keptWithin(const IdList *part, const IdList *within) {
    const RetState::KeptWithin &k = retrieval.keptWithin;
    return k.list == part && k.within == within && k.ids == part->ids && k.count == part->count;
}

// result = result AND part, where part was evaluated within result.
int andWithin(IdList *result, IdList *part) {
    if (keptWithin(part, result)) {
        retrieval.keptWithin = {};
        LST_Swap(result, part);
        return 0;
    }
    return RET_BoolList(result, part, 'A');
}

void text(const char *s) {
    retrieval.query += s;
}
void text(const char *s, uint32_t n) {
    retrieval.query.append(s, n);
}

const char *relationText(uint16_t r) {
    static const char *names[] = {"=", "<", "<=", ">", ">="};
    return r < 5 ? names[r] : "=";
}

// The data kind of an index's source (the subfield's when it names one); 0 when none.
const DataDictTag *sourceTag(const DataDictIndex *dd) {
    if (dd == nullptr) return nullptr;
    return dd->source.subfield_entry ? dd->source.subfield_entry : dd->source.tag_entry;
}

// ---- Value preparation ----

// Replaces the value by the code whose text equals it in the index's code table.
void mapByTable(ApplDictIndex *index, std::string *value) {
    EditNode *table = GEN_GetInfoTab(retrieval.pool, index->tab);
    if (table == nullptr) return;
    if (table->system_value == EDT_SV_TABLE) {
        if (value->size() > 99) return;
        char language[8] = {};
        GTX_GetLanguage(language);
        char key[TAB_LINE_KEY_SIZE + 1] = {};
        TAB_GetNameFromText(retrieval.ddPool, table->table_file, table->table_no, language, value->c_str(),
                            key);
        if (key[0]) *value = key;
        return;
    }
    for (EditNode *e = table; e; e = e->next) {
        if (e->info == nullptr || e->text == nullptr) continue;
        const char *shown = GTX_Text("Text", e->text);
        if (STR_CmpNoCase(shown, value->c_str()) == 0) {
            *value = e->info;
            return;
        }
    }
}

// A value that begins with a double quote: the quotes delimit it and are not searched. The
// quoted part runs to the next single quote (a doubled one stands for a quote character) or to
// the end; text after the closing quote stays.
std::string unquote(const char *v, uint32_t n) {
    if (n == 0 || v[0] != '"') return std::string(v, n);
    std::string out;
    uint32_t i = 1;
    for (; i < n; ++i) {
        if (v[i] != '"') {
            out += v[i];
        } else if (i + 1 < n && v[i + 1] == '"') {
            out += '"';
            ++i;
        } else {
            ++i; // the closing quote
            break;
        }
    }
    out.append(v + i, n - i);
    return out;
}

// The internal form of one value of a term into out.
int prepare(ApplDictIndex *index, const DataDictTag *tag, const DataBuffer *in, DataBuffer *out) {
    std::string v = unquote(in->data ? in->data : "", in->length);
    if (index->tab) mapByTable(index, &v);
    if (MEM_DataInit(out, maxQryLen())->size == 0) return RET_E_MEMORY;
    DataBuffer ext{static_cast<uint32_t>(v.size()), static_cast<uint32_t>(v.size()), v.data()};
    const DataDictTransl *transl =
        retrieval.pool && retrieval.pool->dd_pool ? retrieval.pool->dd_pool->to_internal : nullptr;
    return FLD_ExtToInt(tag, &ext, out, transl);
}

// ---- Keys ----

struct Keys {
    uint8_t low[KEY_SIZE];
    uint8_t high[KEY_SIZE];
    bool exact = false;
    bool masked = false;
    bool excludeLow = false;  // ">": the key of the term itself is not taken
    bool excludeHigh = false; // "<"
};

bool isMask(uint8_t c) {
    return c == 0x08 || c == 0x09;
}

// Builds the search keys of a term (entry text), an optional upper term and the relation.
void buildKeys(const DataDictIndex *dd, const uint8_t *term, uint32_t n, char flag,
               const uint8_t *upper, uint32_t un, uint16_t relation, uint8_t fill, Keys *k) {
    std::memset(k->low, fill, KEY_SIZE);
    std::memset(k->high, fill, KEY_SIZE);
    uint32_t p = dd->prefix ? static_cast<uint32_t>(std::strlen(dd->prefix)) : 0;
    if (p > 128) p = 128;
    if (p > 0) {
        std::memcpy(k->low, dd->prefix, p);
        std::memcpy(k->high, dd->prefix, p);
    }
    if (n > KEY_SIZE - p) n = KEY_SIZE - p;
    if (un > KEY_SIZE - p) un = KEY_SIZE - p;
    uint8_t *lo = k->low + p, *hi = k->high + p;
    bool hasMask = false;
    for (uint32_t i = 0; i < n && flag != TRM_FLAG_PLAIN; ++i)
        hasMask = hasMask || isMask(term[i]);
    if (upper) {
        std::memcpy(lo, term, n);
        // The padding behind the upper term takes every key that begins with it; the term's
        // own characters stay, also those equal to the fill (an aligned 2000 ends in zeros).
        std::memcpy(hi, upper, un);
        std::memset(hi + un, 0xFF, KEY_SIZE - p - un);
    } else if (hasMask) {
        k->masked = true;
        for (uint32_t i = 0; i < n; ++i) {
            lo[i] = isMask(term[i]) ? 0x00 : term[i];
            hi[i] = isMask(term[i]) ? 0xFF : term[i];
        }
    } else if (relation == NRM_LT || relation == NRM_LE) {
        // Every key from the lowest of this prefix up to the term's own key; "<" leaves the
        // term's key out (a key below it may be longer than the term: "AZ" < "B").
        std::memset(lo, 0x00, n);
        std::memcpy(hi, term, n);
        k->excludeHigh = relation == NRM_LT;
    } else if (relation == NRM_GT || relation == NRM_GE) {
        std::memcpy(lo, term, n);
        std::memset(hi, 0xFF, KEY_SIZE - p);
        k->excludeLow = relation == NRM_GT;
    } else {
        k->exact = true;
        std::memcpy(lo, term, n);
    }
}

} // namespace

// ---- Mask test ----

namespace {

// The term after the prefix against the key after the prefix; trailing fill characters of
// both are not significant, key positions beyond the term are not examined.
bool matchMask(const uint8_t *t, uint32_t tn, const uint8_t *key, uint32_t kn, uint8_t fill) {
    while (tn > 0 && t[tn - 1] == fill)
        --tn;
    while (kn > 0 && key[kn - 1] == fill)
        --kn;
    uint32_t i = 0, j = 0;
    while (i < tn) {
        uint8_t c = t[i];
        if (c == 0x08) {
            if (j >= kn) return false;
            ++i;
            ++j;
        } else if (c == 0x09) {
            ++i;
            if (i >= tn) return true;
            uint32_t e = i;
            while (e < tn && !isMask(t[e]))
                ++e;
            uint32_t len = e - i;
            if (len == 0) continue;
            bool found = false;
            for (; j + len <= kn; ++j)
                if (std::memcmp(key + j, t + i, len) == 0) {
                    found = true;
                    break;
                }
            if (!found) return false;
            i += len;
            j += len;
        } else {
            if (j >= kn || key[j] != c) return false;
            ++i;
            ++j;
        }
    }
    return true;
}

// ---- Key scan ----

int scanIndex(const DataDictIndex *dd, const uint8_t *term, uint32_t n, char flag,
              const uint8_t *upper, uint32_t un, uint16_t relation, IdList *result) {
    if (dd->list_file == nullptr) return DBM_E_FILE;
    const DataDictTerm *rule = dd->term_rule;
    int file = dd->list_file->number;
    uint32_t keyLen = dd->list_file->index_len ? dd->list_file->index_len : KEY_SIZE;
    if (keyLen > KEY_SIZE) keyLen = KEY_SIZE;
    uint8_t fill = rule->fill; // FILL=LOW is 0x00; the dictionary defaults to a blank
    Keys k;
    buildKeys(dd, term, n, flag, upper, un, relation, fill, &k);
    uint32_t p = dd->prefix ? static_cast<uint32_t>(std::strlen(dd->prefix)) : 0;
    uint32_t size = 0;
    uint8_t *work = RET_WorkBuffer(&size);
    DbmContinuation cont{};
    if (k.exact) {
        DbmDatum key{keyLen, k.low};
        const IdList *within = retrieval.within;
        retrieval.keptWithin = {};
        if (retrieval.estimating || within) {
            int64_t length = 0;
            int rc = DBM_ListCount(retrieval.ddPool, file, &key, &length);
            if (rc == DBM_NOTFOUND || rc == DBM_EOF) return 0;
            if (rc < 0) return rc;
            if (retrieval.estimating) {
                retrieval.estimate += length;
                return 0;
            }
            // A list not many times shorter than the ids is matched against them in storage
            // (a much longer one probed id by id, one of about their length read once in its
            // stored order), so that only the ids kept are handed out; a much shorter one is
            // read whole and skipped through by the AND.
            if (length * 16 >= int64_t{within->count}) {
                const bool fresh = result->count == 0;
                const uint64_t need = uint64_t{result->count} + within->count;
                if (need > uint64_t(result->capacity > 0 ? result->capacity : 0) &&
                    (need >= INT32_MAX ||
                     LST_Expand(result, static_cast<int32_t>(need - result->capacity)) != 0))
                    return RET_E_MEMORY;
                int32_t kept = 0;
                rc = DBM_ListHas(retrieval.ddPool, file, &key, within->ids,
                                 static_cast<int32_t>(within->count), result->ids + result->count,
                                 &kept);
                if (rc < 0) return rc;
                result->count += static_cast<uint32_t>(kept);
                // The ids kept are some of within's, in its order: a list of its own needs
                // no sort.
                if (!fresh && result->count > 1) LST_Sort(result);
                if (fresh) retrieval.keptWithin = {result, result->ids, result->count, within};
                return 0;
            }
        }
        // The list's runs are read where the cache holds them, straight into the ids.
        int rc = DBM_ListIds(retrieval.ddPool, file, &key, result);
        if (rc == DBM_NOTFOUND || rc == DBM_EOF) return 0;
        if (rc == DBM_E_MEMORY) return RET_E_MEMORY;
        if (rc < 0) return rc;
    } else if (retrieval.estimating) {
        retrieval.estimate += UNKNOWN_SIZE;
        return 0;
    } else {
        retrieval.keptWithin = {};
        uint8_t found[KEY_SIZE];
        std::memcpy(found, k.low, KEY_SIZE);
        DbmDatum key{keyLen, found}, data{size, work};
        DbmCursor cursor{};
        int rc = DBM_Set(retrieval.ddPool, file, &key, &cursor, &data, &cont);
        for (;;) {
            if (rc == DBM_NOTFOUND || rc == DBM_EOF) break;
            if (rc < 0) return rc;
            if (std::memcmp(found, k.high, keyLen) > 0) break;
            bool take = true;
            if (k.masked)
                take = matchMask(term, n, found + p, keyLen - p, fill);
            else if ((k.excludeLow && std::memcmp(found, k.low, keyLen) == 0) ||
                     (k.excludeHigh && std::memcmp(found, k.high, keyLen) == 0))
                take = false;
            if (take) {
                int c = RET_CollectIds(retrieval.ddPool, file, rc, data.length, &cont, result);
                if (c < 0) return c;
            }
            if (RET_TimeUp()) return RET_E_TIMEOUT;
            data = {size, work};
            rc = DBM_Get(retrieval.ddPool, file, &key, &cursor, &data, &cont);
        }
    }
    if (result->count > 1) LST_Sort(result);
    return 0;
}

bool isStopWord(const DataDictTerm *rule, const char *t, uint32_t n) {
    if (rule->stop_file == 0) return false;
    return STP_Check(retrieval.ddPool, rule->stop_file, rule->stop_list, n, t, nullptr) == STP_STOP_WORD;
}

// Entry i of a term buffer.
struct Entry {
    const uint8_t *text;
    uint32_t length;
    char flag;
};

std::vector<Entry> entries(const DataBuffer &b) {
    std::vector<Entry> out;
    for (uint32_t at = 0; at + 3 <= b.length;) {
        uint32_t len = static_cast<uint16_t>(MEM_GetHW(b.data + at));
        if (len < 3 || at + len > b.length) break;
        out.push_back(
            {reinterpret_cast<const uint8_t *>(b.data + at + 3), len - 3, b.data[at + 2]});
        at += len;
    }
    return out;
}

struct TermBuffer {
    DataBuffer b{};
    ~TermBuffer() { MEM_DataFree(&b); }
};

// ---- Phrase check ----

bool termEqual(const Entry &q, const Entry &r, uint8_t fill) {
    if (q.flag == TRM_FLAG_MASK) return matchMask(q.text, q.length, r.text, r.length, fill);
    return q.length == r.length && std::memcmp(q.text, r.text, q.length) == 0;
}

int checkPhrase(const DataDictIndex *searched, const std::vector<Entry> &phrase, IdList *list) {
    // The data-dictionary file that holds the searched index.
    DataDictFile *file = nullptr;
    for (DataDictFile *f = retrieval.pool && retrieval.pool->dd_pool ? retrieval.pool->dd_pool->files : nullptr; f && !file;
         f = f->next)
        for (DataDictIndex *i = f->indexes; i; i = i->next)
            if (i == searched) {
                file = f;
                break;
            }
    if (file == nullptr) return 0;
    uint32_t kept = 0;
    int result = 0;
    for (uint32_t n = 0; n < list->count; ++n) {
        if (RET_TimeUp()) {
            result = RET_E_TIMEOUT;
            break;
        }
        int32_t id = list->ids[n];
        Record rec{};
        int rc = REC_Read(retrieval.pool->dd_pool, file, static_cast<uint32_t>(id), &rec, REC_MaxRecLen(),
                          REC_INTERNAL);
        if (rc < 0) {
            result = rc;
            break;
        }
        bool pass = false;
        for (DataDictIndex *i = file->indexes; rc == 0 && i && !pass; i = i->next) {
            if (i->list_file != searched->list_file || i->term_rule == nullptr) continue;
            const DataDictTag *tag = sourceTag(i);
            if (tag == nullptr) continue;
            uint8_t fill = i->term_rule->fill;
            FieldDesc fld{}, sub{};
            FLD_Init(&fld);
            FLD_Init(&sub);
            while (!pass && REC_GetSource(&rec, &fld, &sub, &i->source) == 0) {
                const FieldDesc &v = i->source.subfield_entry ? sub : fld;
                TermBuffer tb;
                int c = TRM_Select(retrieval.ddPool, v.length, reinterpret_cast<const char *>(v.data),
                                   fld.indicators, i->term_rule, &tb.b, 'P', tag->type);
                if (c < static_cast<int>(phrase.size())) continue;
                std::vector<Entry> terms = entries(tb.b);
                for (size_t s = 0; s + phrase.size() <= terms.size() && !pass; ++s) {
                    size_t m = 0;
                    while (m < phrase.size() && termEqual(phrase[m], terms[s + m], fill))
                        ++m;
                    pass = m == phrase.size();
                }
            }
        }
        if (rc == 0) REC_Free(&rec);
        if (pass) list->ids[kept++] = id;
    }
    if (result != 0) {
        // Compact what was decided so far; the rest is dropped with the error.
        list->count = kept;
        return result;
    }
    list->count = kept;
    return 0;
}

// ---- Index lookup ----

int lookupTerm(ApplDictIndex *index, const DataDictTag *tag, QueryTerm *term, const DataBuffer &v1,
               const DataBuffer *v2, IdList *result) {
    const DataDictIndex *dd = index->dd_index;
    if (dd == nullptr || dd->term_rule == nullptr) return 0;
    const DataDictTerm *rule = dd->term_rule;
    uint32_t bufSize = (uint32_t(rule->max_len) + 3) * (uint32_t(rule->max) + 1);
    TermBuffer t1, t2;
    if (MEM_DataInit(&t1.b, bufSize)->size == 0) return RET_E_MEMORY;
    int count =
        TRM_Select(retrieval.ddPool, v1.length, v1.data, index->indicators, rule, &t1.b, 'R', tag->type);
    if (count <= 0) return count;
    std::vector<Entry> terms = entries(t1.b);
    if (terms.empty()) return 0;
    const uint8_t *upper = nullptr;
    uint32_t un = 0;
    if (terms.size() == 1 && v2 != nullptr) {
        if (MEM_DataInit(&t2.b, bufSize)->size == 0) return RET_E_MEMORY;
        int c2 = TRM_Select(retrieval.ddPool, v2->length, v2->data, index->indicators, rule, &t2.b, 'R',
                            tag->type);
        if (c2 < 1) return c2;
        std::vector<Entry> up = entries(t2.b);
        if (up.empty()) return 0;
        upper = up[0].text;
        un = up[0].length;
    }
    // Several terms of one value are ANDed from the shortest list up.
    if (terms.size() > 1 && !retrieval.estimating) {
        std::vector<std::pair<int64_t, Entry>> sized;
        for (const Entry &e : terms) {
            List none;
            retrieval.estimating = true;
            retrieval.estimate = 0;
            int rc = scanIndex(dd, e.text, e.length, e.flag, nullptr, 0, term->relation, &none.l);
            retrieval.estimating = false;
            if (rc < 0) return rc;
            sized.push_back({retrieval.estimate, e});
        }
        std::stable_sort(sized.begin(), sized.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < terms.size(); ++i) terms[i] = sized[i].second;
    }
    int rc = scanIndex(dd, terms[0].text, terms[0].length, terms[0].flag, upper, un, term->relation,
                       result);
    if (rc < 0) return rc;
    if (terms.size() == 1) {
        retrieval.ignored =
            isStopWord(rule, reinterpret_cast<const char *>(terms[0].text), terms[0].length);
    } else {
        for (size_t i = 1; i < terms.size(); ++i) {
            if (RET_TimeUp()) {
                if (g_ignoreTimeout) return 0;
                return RET_E_TIMEOUT;
            }
            List more;
            if (LST_Alloc(&more.l, 0) != 0) return RET_E_MEMORY;
            Within scope(result, retrieval.withinFile);
            rc = scanIndex(dd, terms[i].text, terms[i].length, terms[i].flag, nullptr, 0,
                           term->relation, &more.l);
            if (rc < 0) return rc;
            if ((rc = andWithin(result, &more.l)) < 0) return rc;
            if (result->count == 0 && !retrieval.estimating) break;
        }
    }
    if (retrieval.phrase && !retrieval.estimating) {
        TermBuffer tp;
        if (MEM_DataInit(&tp.b, bufSize)->size == 0) return RET_E_MEMORY;
        int c = TRM_Select(retrieval.ddPool, v1.length, v1.data, index->indicators, rule, &tp.b, 'P',
                           tag->type);
        if (c < 0) return c;
        if (c >= 2) return checkPhrase(dd, entries(tp.b), result);
    }
    return 0;
}

// ---- Record-number search ----

int idRange(DataDictFile *file, const DataBuffer &v1, const DataBuffer *v2, IdList *result) {
    if (v1.length < 4) return 0;
    int32_t last = 0;
    int rc = DBM_LastId(retrieval.ddPool, file->number, &last);
    if (rc < 0) return rc;
    auto exists = [&](uint32_t id) {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(id));
        DbmDatum key{4, k};
        return DBM_Read(retrieval.ddPool, file->number, &key, nullptr, nullptr);
    };
    uint32_t lo = static_cast<uint32_t>(MEM_GetFW(v1.data));
    if (lo == 0xFFFFFFFFu) {
        for (int32_t id = last; id > 0; --id) {
            int e = exists(static_cast<uint32_t>(id));
            if (e < 0) return e;
            if (e == 0) return put(result, id);
        }
        return 0;
    }
    uint32_t hi = lo;
    if (v2 && v2->length >= 4) {
        hi = static_cast<uint32_t>(MEM_GetFW(v2->data));
        if (hi == 0xFFFFFFFFu) hi = static_cast<uint32_t>(last);
    }
    if (hi < lo) hi = lo;
    if (lo > static_cast<uint32_t>(DBM_MAX_ID)) return 0;
    uint8_t k[4];
    MEM_PutFW(k, static_cast<int32_t>(lo));
    DbmDatum key{4, k};
    DbmCursor cursor{};
    rc = DBM_Set(retrieval.ddPool, file->number, &key, &cursor, nullptr, nullptr);
    for (int n = 1;; ++n) {
        if (rc == DBM_NOTFOUND || rc == DBM_EOF) break;
        if (rc < 0) return rc;
        uint32_t id = static_cast<uint32_t>(MEM_GetFW(k));
        if (id > hi) break;
        if ((rc = put(result, static_cast<int32_t>(id))) < 0) return rc;
        if (n % 10 == 0 && RET_TimeUp()) return RET_E_TIMEOUT;
        rc = DBM_Get(retrieval.ddPool, file->number, &key, &cursor, nullptr, nullptr);
    }
    LST_Sort(result);
    return 0;
}

// ---- Family and word search ----

int evalFamily(ApplDictFile *file, QueryTerm *term, IdList *result) {
    char code[4];
    std::memcpy(code, term->code, sizeof code);
    bool anyStop = false;
    int rc = 0;
    for (ApplDictIndex *m = file->indexes; m; m = m->next) {
        if (m->fam == nullptr || std::strcmp(m->fam, code) != 0) continue;
        QueryTerm member = *term;
        std::snprintf(member.code, sizeof member.code, "%.3s", m->name ? m->name : "");
        List part;
        if (LST_Alloc(&part.l, 0) != 0) return RET_E_MEMORY;
        rc = RET_EvalTerm(file, &member, &part.l, false);
        if (rc < 0) return rc;
        if (retrieval.word && retrieval.ignored) {
            anyStop = true;
            continue;
        }
        if ((rc = RET_BoolList(result, &part.l, 'O')) < 0) return rc;
    }
    if (retrieval.word) retrieval.ignored = anyStop;
    return 0;
}

// The words of a word search are ANDed starting from the rarest: each word's list length is
// looked up first (no list is read), and every later word is evaluated within the ids found
// so far, so that a long list is probed for them instead of read whole.
int evalWords(ApplDictFile *file, QueryTerm *term, IdList *result) {
    const char *v = term->value1.data;
    uint32_t n = term->value1.length;
    bool quoted = false;
    struct Word {
        QueryTerm term;
        int64_t size = 0;
    };
    std::vector<Word> words;
    for (uint32_t i = 0; i < n;) {
        while (i < n && v[i] == ' ' && !quoted)
            ++i;
        if (i >= n) break;
        uint32_t s = i;
        while (i < n && (quoted || v[i] != ' ')) {
            if (v[i] == '"') quoted = !quoted;
            ++i;
        }
        Word w{*term};
        w.term.value1.data = const_cast<char *>(v + s);
        w.term.value1.length = i - s;
        words.push_back(w);
    }
    bool wasWord = retrieval.word;
    retrieval.word = true;
    int rc = 0;
    if (words.size() > 1 && !retrieval.estimating) {
        for (Word &w : words) {
            List none;
            retrieval.estimating = true;
            retrieval.estimate = 0;
            retrieval.ignored = false;
            rc = evalFamily(file, &w.term, &none.l);
            retrieval.estimating = false;
            if (rc < 0) break;
            w.size = retrieval.estimate;
        }
        std::stable_sort(words.begin(), words.end(),
                         [](const Word &a, const Word &b) { return a.size < b.size; });
    }
    bool first = true;
    for (size_t i = 0; i < words.size() && rc == 0; ++i) {
        List part;
        if (LST_Alloc(&part.l, 0) != 0) {
            rc = RET_E_MEMORY;
            break;
        }
        retrieval.ignored = false;
        retrieval.keptWithin = {};
        {
            Within scope(first ? retrieval.within : result,
                         first ? retrieval.withinFile : file);
            rc = evalFamily(file, &words[i].term, &part.l);
        }
        if (rc < 0) break;
        if (retrieval.ignored) continue;
        if (first) {
            LST_Swap(result, &part.l);
            first = false;
        } else {
            rc = andWithin(result, &part.l);
        }
        // Nothing is left to narrow: the other words cannot widen an AND (a stop word among
        // them changes nothing either).
        if (rc == 0 && result->count == 0 && !retrieval.estimating) break;
    }
    retrieval.word = wasWord;
    // The search counts as a stop word only when all its words were.
    retrieval.ignored = first;
    return rc;
}

// ---- Lists ----

int evalSetRef(ApplDictFile *file, int32_t number, IdList *result) {
    ResultSet set{};
    set.number = number;
    int rc = SET_Get(&set);
    if (rc < 0) return rc;
    text(set.query);
    // A set of another pool is a set of another file, whatever its number.
    const char *ddPool = retrieval.ddPool ? retrieval.ddPool : "";
    bool same = file->dd_file && set.file == static_cast<int16_t>(file->dd_file->number) &&
                std::strcmp(set.pool, ddPool) == 0;
    if (same) {
        for (uint32_t i = 0; i < set.ids.count && rc == 0; ++i)
            rc = put(result, set.ids.ids[i]);
        if (rc == 0 && result->count > 1) LST_Sort(result);
    }
    SET_Free(&set);
    return rc;
}

// A chain of terms joined by AND, evaluated from the shortest list: every term's length is
// looked up first (the query text written in the given order), then the terms are evaluated
// from the shortest up, each within the ids found so far. Stop words are passed over; when
// all are, the first one's list is the answer, marked ignored.
int evalAndChain(ApplDictFile *file, QueryNode *node, IdList *result) {
    struct Operand {
        QueryTerm *term;
        int64_t size;
        bool ignored;
    };
    std::vector<Operand> ops;
    for (QueryNode *n = node; n; n = n->next) {
        if (n != node) text(" AND ");
        List none;
        retrieval.estimating = true;
        retrieval.estimate = 0;
        int rc = RET_EvalTerm(file, n->operand.term, &none.l, true);
        retrieval.estimating = false;
        if (rc < 0) return rc;
        ops.push_back({n->operand.term, retrieval.estimate, retrieval.ignored});
    }
    std::vector<Operand> order;
    for (const Operand &o : ops)
        if (!o.ignored) order.push_back(o);
    if (order.empty()) {
        int rc = RET_EvalTerm(file, ops[0].term, result, false);
        retrieval.ignored = true;
        return rc;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Operand &a, const Operand &b) { return a.size < b.size; });
    for (size_t i = 0; i < order.size(); ++i) {
        List part;
        if (LST_Alloc(&part.l, 0) != 0) return RET_E_MEMORY;
        int rc = 0;
        retrieval.keptWithin = {};
        {
            Within scope(i > 0 ? result : retrieval.within, i > 0 ? file : retrieval.withinFile);
            rc = RET_EvalTerm(file, order[i].term, &part.l, false);
        }
        if (rc < 0) return rc;
        if (i == 0)
            LST_Swap(result, &part.l);
        else if ((rc = andWithin(result, &part.l)) < 0)
            return rc;
        if (result->count == 0) break;
    }
    retrieval.ignored = false;
    return 0;
}

bool andChain(const QueryNode *node) {
    if (node == nullptr || node->next == nullptr) return false;
    for (const QueryNode *n = node; n; n = n->next)
        if (n->kind != 'A' || (n != node && n->op != 'A')) return false;
    return true;
}

int evalList(ApplDictFile *file, QueryNode *node, IdList *result) {
    if (!retrieval.estimating && andChain(node)) return evalAndChain(file, node, result);
    bool first = true;
    bool firstIgnored = false;
    for (; node; node = node->next) {
        if (!first) {
            if (node->op == 'A')
                text(" AND ");
            else if (node->op == 'O')
                text(" OR ");
            else if (node->op == 'N')
                text(" NOT ");
        }
        List part;
        if (LST_Alloc(&part.l, 0) != 0) return RET_E_MEMORY;
        int rc = 0;
        // An AND or NOT operand is evaluated within what it can keep of the result so far.
        const bool narrow = !first && !firstIgnored && (node->op == 'A' || node->op == 'N');
        Within scope(narrow ? result : retrieval.within, narrow ? file : retrieval.withinFile);
        if (node->kind == 'A') {
            rc = RET_EvalTerm(file, node->operand.term, &part.l, true);
        } else if (node->kind == 'L') {
            retrieval.ignored = false; // a stored set is never a stop word
            rc = evalSetRef(file, node->operand.setSlot ? *node->operand.setSlot : 0, &part.l);
        } else if (node->kind == 'Q') {
            text("(");
            rc = evalList(file, node->operand.group, &part.l);
            text(")");
        }
        if (rc < 0) return rc;
        if (first) {
            LST_Swap(result, &part.l);
            firstIgnored = retrieval.ignored;
            first = false;
            continue;
        }
        // A stop word neither narrows nor widens: an ignored operand is passed over, and an
        // ignored first operand gives way to the first real one.
        if (retrieval.ignored && !firstIgnored) continue;
        if (firstIgnored && !retrieval.ignored) {
            LST_Swap(result, &part.l);
            firstIgnored = false;
            continue;
        }
        char op = firstIgnored ? 'O' : node->op;
        if (op != 'A' && op != 'N') op = 'O';
        if ((rc = RET_BoolList(result, &part.l, op)) < 0) return rc;
    }
    retrieval.ignored = firstIgnored;
    return 0;
}

int run(ApplDictPool *pool, ApplDictFile *file, QueryNode *nodes, IdList *result, char *query,
        bool phrase) {
    if (result == nullptr) return RET_E_MEMORY;
    if (emptyList(result) != 0) return RET_E_MEMORY;
    if (RET_Begin(pool, true) != 0) return RET_E_MEMORY;
    retrieval.ignored = false;
    retrieval.phrase = phrase;
    retrieval.word = false;
    retrieval.query.clear();
    retrieval.estimating = false;
    Within all(nullptr, nullptr);
    int rc = file && nodes ? evalList(file, nodes, result) : 0;
    if (rc < 0) LST_Clear(result);
    if (query) {
        size_t n = retrieval.query.size() < RET_QUERY_TEXT ? retrieval.query.size() : RET_QUERY_TEXT;
        std::memcpy(query, retrieval.query.data(), n);
        query[n] = '\0';
    }
    retrieval.phrase = false;
    retrieval.word = false;
    RET_End();
    return rc;
}

} // namespace

// ---- Shared helpers ----

int RET_Begin(ApplDictPool *pool, bool startClock) {
    if (retrieval.depth++ == 0) {
        retrieval.pool = pool;
        retrieval.ddPool = pool && pool->dd_pool ? pool->dd_pool->name : "";
        uint32_t size = COMM.ret_buf_len > 0 ? static_cast<uint32_t>(COMM.ret_buf_len)
                                             : static_cast<uint32_t>(CTX_RET_BUF_LEN);
        size -= size % 4;
        if (size < 4) size = 4;
        try {
            retrieval.work.assign(size, 0);
        } catch (...) {
            --retrieval.depth;
            return RET_E_MEMORY;
        }
        if (startClock) UTI_TimeOut(UTI_TIMEOUT_START, g_limit);
    }
    return 0;
}

void RET_End() {
    if (retrieval.depth > 0 && --retrieval.depth == 0) {
        std::vector<uint8_t>().swap(retrieval.work);
        retrieval.pool = nullptr;
        retrieval.ddPool = "";
    }
}

uint8_t *RET_WorkBuffer(uint32_t *size) {
    if (size) *size = static_cast<uint32_t>(retrieval.work.size());
    return retrieval.work.data();
}

int RET_TimeUp() {
    return UTI_TimeOut(UTI_TIMEOUT_CHECK, g_limit);
}

ApplDictPool *RET_Pool() {
    return retrieval.pool;
}

int RET_CollectIds(const char *pool, int file, int rc, uint32_t length, void *cont,
                   IdList *result) {
    retrieval.keptWithin = {};
    uint32_t size = 0;
    uint8_t *work = RET_WorkBuffer(&size);
    for (;;) {
        // Room for the piece's ids first (growing geometrically), then one tight pass.
        const uint32_t n = length / 4;
        const uint64_t need = uint64_t{result->count} + n;
        const uint64_t have = result->capacity > 0 ? static_cast<uint64_t>(result->capacity) : 0;
        if (need > have) {
            uint64_t more = have > need - have ? have : need - have;
            if (have + more > INT32_MAX) more = INT32_MAX - have;
            if (have + more < need || LST_Expand(result, static_cast<int32_t>(more)) != 0)
                return RET_E_MEMORY;
        }
        int32_t *to = result->ids + result->count;
        for (uint32_t i = 0; i < n; ++i) to[i] = MEM_GetFW(work + 4 * i) & 0x00FFFFFF;
        result->count += n;
        if (rc != DBM_MORE) return 0;
        DbmDatum data{size, work};
        rc = DBM_Next(pool, file, &data, static_cast<DbmContinuation *>(cont));
        if (rc < 0) return rc;
        length = data.length;
    }
}

// ---- Entry points ----

int RET_SetTimeout(int seconds, int ignore) {
    g_limit = seconds;
    g_ignoreTimeout = ignore != 0;
    return 0;
}

int RET_Execute(ApplDictPool *pool, ApplDictFile *file, QueryNode *nodes, IdList *result,
                char *query) {
    return run(pool, file, nodes, result, query, false);
}

int RET_ExecPhr(ApplDictPool *pool, ApplDictFile *file, QueryNode *nodes, IdList *result,
                char *query) {
    return run(pool, file, nodes, result, query, true);
}

int RET_BoolList(IdList *target, const IdList *other, char op) {
    retrieval.keptWithin = {};
    // Room for the largest answer (the list grows beyond it when needed): AND keeps at most
    // the shorter list, AND NOT at most the target, OR at most both.
    uint64_t room = uint64_t{target->count} + other->count;
    if (op == 'A' || op == 'U')
        room = target->count < other->count ? target->count : other->count;
    else if (op == 'N')
        room = target->count;
    if (room >= INT32_MAX) room = INT32_MAX - 1;
    IdList out{};
    if (LST_Alloc(&out, static_cast<int32_t>(room + 1)) != 0)
        return RET_E_MEMORY;
    if (LST_Bool(&out, target, other, op) != 0) {
        LST_Free(&out);
        return RET_E_MEMORY;
    }
    LST_Swap(target, &out);
    LST_Free(&out);
    return 0;
}

int RET_EvalTerm(ApplDictFile *file, QueryTerm *term, IdList *result, bool writeText) {
    retrieval.ignored = false;
    // Ids of another file (a linked search) say nothing of this one's.
    Within scope(file == retrieval.withinFile ? retrieval.within : nullptr, file);
    ApplDictIndex *index = GEN_ADIndex(file->indexes, term->code, ' ');
    if (index == nullptr && std::strcmp(term->code, "WRD") == 0) index = file->indexes;
    if (index == nullptr) return RET_E_INDEX;
    if (writeText) {
        text(term->code);
        text(relationText(term->relation));
        text(term->value1.data ? term->value1.data : "", term->value1.length);
        if (term->value2.length > 0) {
            text(" < ");
            text(term->value2.data, term->value2.length);
        }
    }
    if (file->dd_file == nullptr) return 0;
    if (index->kind_f && (!index->kind_g || retrieval.phrase)) return evalFamily(file, term, result);
    if (index->kind_g) return evalWords(file, term, result);
    if (retrieval.estimating && index->link_no != 0) {
        retrieval.estimate += UNKNOWN_SIZE;
        return 0;
    }
    if (index->link_no != 0) return RET_EvalLink(file, term, result, index);

    const DataDictTag *tag = sourceTag(index->dd_index);
    static DataDictTag numberTag = [] {
        DataDictTag t{};
        t.type = DD_TYPE_LINK;
        t.max_occurrences = 1;
        return t;
    }();
    bool byNumber = index->dd_index == nullptr || (tag && tag->type == DD_TYPE_LINK);
    if (!byNumber && tag == nullptr) return 0;
    if (byNumber) tag = &numberTag;

    DataBuffer v1{}, v2{};
    struct Free {
        DataBuffer *a, *b;
        ~Free() {
            MEM_DataFree(a);
            MEM_DataFree(b);
        }
    } guard{&v1, &v2};
    int rc = prepare(index, tag, &term->value1, &v1);
    if (rc < 0) return rc;
    bool hasUpper = term->value2.length > 0;
    if (hasUpper && (rc = prepare(index, tag, &term->value2, &v2)) < 0) return rc;
    if (byNumber && retrieval.estimating) {
        retrieval.estimate += UNKNOWN_SIZE;
        return 0;
    }
    if (byNumber) return idRange(file->dd_file, v1, hasUpper ? &v2 : nullptr, result);
    return lookupTerm(index, tag, term, v1, hasUpper ? &v2 : nullptr, result);
}

int RET_IntField(ApplDictPool *pool, DataDictFile *file, DataDictIndex *index,
                 const DataBuffer *value, const char *indicators, IdList *result) {
    if (result == nullptr || emptyList(result) != 0) return RET_E_MEMORY;
    if (file == nullptr || index == nullptr || value == nullptr) return 0;
    const DataDictTag *tag = sourceTag(index);
    if (tag == nullptr) return 0;
    if (RET_Begin(pool, true) != 0) return RET_E_MEMORY;
    ApplDictIndex app{};
    app.dd_index = index;
    if (indicators) std::snprintf(app.indicators, sizeof app.indicators, "%.2s", indicators);
    DataBuffer v{};
    int rc = prepare(&app, tag, value, &v);
    if (rc >= 0) {
        QueryTerm term{};
        term.relation = NRM_EQ;
        bool saved = retrieval.phrase;
        retrieval.phrase = false;
        {
            Within all(nullptr, nullptr);
            rc = lookupTerm(&app, tag, &term, v, nullptr, result);
        }
        retrieval.phrase = saved;
    }
    MEM_DataFree(&v);
    if (rc < 0) LST_Clear(result);
    RET_End();
    return rc < 0 ? rc : 0;
}
