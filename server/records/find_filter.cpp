// Find and filters.
#include "server/records/find_filter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/retrieval.h"
#include "server/records/result_sets.h"

namespace {

// Work arrays kept for the life of the process (one request at a time uses them).
struct Arrays {
    std::vector<QueryNode> nodes;
    std::vector<QueryTerm> terms;
    std::vector<int32_t> sets;
    // Kept apart from nodes and terms, so that parsing the file's FILTER= text does not overwrite
    // the parsed query.
    std::vector<QueryNode> restrictNodes;
    std::vector<QueryTerm> restrictTerms;
    std::vector<FilterNode> filterNodes;
    std::vector<FilterTerm> filterTerms;
} work;

size_t aspects() {
    return COMM.max_aspects ? COMM.max_aspects : CTX_MAX_ASPECTS;
}

// Makes room for one element per aspect. An array that is large enough is left as it is, with its
// old contents; growing it resets the elements and can move them, so pointers into it from an
// earlier parse are then invalid. False means no memory, which the callers turn into FND_E_MEMORY.
template <typename T> bool ready(std::vector<T> *v) {
    try {
        if (v->size() < aspects()) v->assign(aspects(), T{});
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int32_t maxResults() {
    return COMM.max_results > 0 ? COMM.max_results : CTX_MAX_RESULTS;
}

// Has to hold before the entry points take the pool's name and the file's number, which are read
// without further checks.
bool currentSet() {
    return COMM.current_pool && COMM.current_pool->dd_pool && COMM.current_file &&
           COMM.current_file->dd_file;
}

// Intersects the set's ids with those of the file's restriction query.
int restrict(ApplDictPool *pool, ApplDictFile *file, ResultSet *set) {
    // The restriction runs into a temporary set that is freed on each path once it has been
    // initialised. If the query found 3, 7 and 9 and the restriction finds 7, 9 and 12, the set
    // keeps 7 and 9.
    ResultSet temp{};
    int rc = SET_Init(&temp, pool->dd_pool->name, file->dd_file->number, maxResults());
    if (rc != 0) return rc;
    if (!ready(&work.restrictNodes) || !ready(&work.restrictTerms)) {
        SET_Free(&temp);
        return FND_E_MEMORY;
    }
    // No array for set references is handed over here, unlike for the query itself.
    rc = NRM_Request('R', file->filter, work.restrictNodes.data(), work.restrictTerms.data(), nullptr);
    if (rc == 0) rc = RET_Execute(pool, file, work.restrictNodes.data(), &temp.ids, nullptr);
    if (rc == 0) rc = RET_BoolList(&set->ids, &temp.ids, 'A');
    SET_Free(&temp);
    return rc;
}

// Shared body of the two find entry points; phrase chooses the executor. The restriction comes
// last because it cuts down the ids that the query has already put into the set.
int search(const char *text, ResultSet *set, bool phrase) {
    if (text == nullptr || set == nullptr || !currentSet()) return FND_E_ARGUMENT;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    int rc = SET_Init(set, pool->dd_pool->name, file->dd_file->number, maxResults());
    if (rc != 0) return rc;
    if (!ready(&work.nodes) || !ready(&work.terms) || !ready(&work.sets)) {
        SET_Free(set);
        return FND_E_MEMORY;
    }
    rc = NRM_Request('R', text, work.nodes.data(), work.terms.data(), work.sets.data());
    if (rc == 0)
        rc = phrase ? RET_ExecPhr(pool, file, work.nodes.data(), &set->ids, set->query)
                    : RET_Execute(pool, file, work.nodes.data(), &set->ids, set->query);
    if (rc != 0) {
        SET_Free(set);
        return rc;
    }
    // A failing restriction leaves the set to the caller, who frees it.
    if (file->filter && file->filter[0]) return restrict(pool, file, set);
    return 0;
}

// Leaves the parsed chain in the shared filter arrays. The next filter parsed replaces it, so it
// has to be evaluated before that.
int parseFilter(const char *text) {
    if (!ready(&work.filterNodes) || !ready(&work.filterTerms)) return FND_E_MEMORY;
    return NRM_Filter(' ', text, work.filterNodes.data(), work.filterTerms.data());
}

int compareTerm(const DataDictTag *entry, const FieldDesc &value, const DataBuffer &with) {
    return FLT_Compare(entry, value.data, value.length,
                       reinterpret_cast<const uint8_t *>(with.data), with.length);
}

bool satisfies(const DataDictTag *entry, const FieldDesc &value, const FilterTerm *term) {
    // A second value makes the term a range with both ends included, and the relation is not
    // looked at. For 1990 to 1999 a field 1995 compares above the first and below the second, so
    // it satisfies the term.
    if (term->value2.length > 0)
        return compareTerm(entry, value, term->value1) >= 0 &&
               compareTerm(entry, value, term->value2) <= 0;
    int c = compareTerm(entry, value, term->value1);
    switch (term->relation) {
    case NRM_LT:
        return c < 0;
    case NRM_LE:
        return c <= 0;
    case NRM_GT:
        return c > 0;
    case NRM_GE:
        return c >= 0;
    default:
        return c == 0;
    }
}

// True (1), false (0) or an error for one term on the record.
int testTerm(ApplDictFile *file, Record *rec, const FilterTerm *term) {
    DataDictTag *tags = file && file->dd_file ? file->dd_file->tags : nullptr;
    DataDictTag *tagEntry = GEN_DDTag(tags, term->tag);
    bool named = term->subfield[0] != '\0';
    // The entry decides how values are compared: the subfield's own where one is named, else the
    // tag's. Without an entry FLT_Compare treats the value as text.
    const DataDictTag *entry =
        named ? (tagEntry ? GEN_DDTag(tagEntry->subfields, term->subfield) : nullptr) : tagEntry;
    // Two forms ask about presence instead of content: an empty value is true when the field is
    // absent, a lone * when it is present.
    bool empty = term->value1.length == 0;
    bool any = term->value1.length == 1 && term->value1.data[0] == '*' && term->value2.length == 0;
    bool found = false;
    // The fields of the tag in record order are its occurrences 1, 2, ...
    FieldDesc fld;
    for (int rc = REC_GetFirstField(rec, &fld); rc == 0; rc = REC_GetNextField(rec, &fld)) {
        if (std::strncmp(fld.tag, term->tag, 3) != 0) continue;
        FieldDesc value = fld;
        if (named) {
            FieldDesc sub;
            FLD_Init(&sub);
            sub.tag[0] = term->subfield[0];
            sub.occurrence = 1;
            // Only the first occurrence of the subfield in each field counts. A field without it
            // is passed over as if it were absent; an error ends the whole test.
            int r = FLD_GetSubfield(rec, &fld, &sub);
            if (r < 0) return r;
            if (r != 0) continue;
            value = sub;
        }
        found = true;
        if (empty || any) break;
        if (satisfies(entry, value, term)) return 1;
    }
    if (empty) return found ? 0 : 1;
    if (any) return found ? 1 : 0;
    return 0;
}

} // namespace

int FLT_Compare(const DataDictTag *entry, const uint8_t *field, uint32_t fieldLength,
                const uint8_t *value, uint32_t valueLength) {
    if (field == nullptr) fieldLength = 0;
    if (value == nullptr) valueLength = 0;
    if (entry == nullptr || entry->type == DD_TYPE_CHAR) {
        // The field ends, for the comparison, at a blank, a control character or the
        // punctuation up to ')' behind the filter value's length: "paris" is "Paris Texas".
        uint32_t length = fieldLength;
        // The search for the end starts behind the filter value's length, so blanks inside that
        // length still count. "new york" equals "New York City", cut at the blank after eight
        // characters, but "paris" does not equal "Parisian", which has no such end and is the
        // greater.
        for (uint32_t i = valueLength; i < fieldLength; ++i)
            if (field[i] <= 0x29) {
                length = i;
                break;
            }
        uint32_t n = std::min(length, valueLength);
        for (uint32_t i = 0; i < n; ++i) {
            char a[2] = {static_cast<char>(field[i]), '\0'};
            char b[2] = {static_cast<char>(value[i]), '\0'};
            int c = STR_nCmpNoCase(a, b, 1);
            if (c != 0) return c;
        }
        return length == valueLength ? 0 : (length > valueLength ? 1 : -1);
    }
    // Other kinds compare the common length first and then the lengths: 12 against 123 is equal
    // over two bytes and so comes out as -1.
    uint32_t n = std::min(fieldLength, valueLength);
    int c = n ? MEM_Compare(field, n, value) : 0;
    if (c != 0) return c;
    return fieldLength == valueLength ? 0 : (fieldLength > valueLength ? 1 : -1);
}

int FLT_Record(ApplDictPool *pool, ApplDictFile *file, FilterNode *nodes, uint32_t id,
               Record *rec) {
    if (nodes == nullptr || nodes->term == nullptr || file == nullptr) return FLT_FAIL;
    // Filled only when the caller brings no record. The comparison with its address at the end
    // makes sure that a caller's record is never freed here.
    Record own{};
    if (rec == nullptr) {
        if (pool == nullptr || pool->dd_pool == nullptr || file->dd_file == nullptr)
            return FLT_FAIL;
        int rc = REC_Read(pool->dd_pool, file->dd_file, id, &own, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 1) return FLT_FAIL;
        if (rc < 0) return rc;
        REC_ExpandLink(pool, file, &own);
        rec = &own;
    }
    int result = FLT_FAIL;
    // The chain is evaluated strictly left to right, without precedence. A true OR term sets the
    // result to pass, a true AND term leaves it as it was, and a false AND or a true NOT ends the
    // chain as failed. For "x OR y AND z" with x true and z false, x sets pass and z turns it into
    // fail.
    for (FilterNode *node = nodes; node != nullptr && node->term != nullptr; node = node->next) {
        int t = testTerm(file, rec, node->term);
        if (t < 0) {
            result = t;
            break;
        }
        bool first = node == nodes;
        if (t == 1 && (first || node->op == 'O' || node->op == 'R')) {
            result = FLT_PASS;
        } else if (t == 0 && node->op == 'A') {
            result = FLT_FAIL;
            break;
        } else if (t == 1 && node->op == 'N') {
            result = FLT_FAIL;
            break;
        }
    }
    if (rec == &own) REC_Free(&own);
    return result;
}

int FLT_Execute(ApplDictPool *pool, ApplDictFile *file, FilterNode *nodes, const IdList *source,
                IdList *target, int wanted) {
    if (target == nullptr) return 0;
    LST_Clear(target);
    if (nodes == nullptr || nodes->term == nullptr || file == nullptr || file->dd_file == nullptr ||
        source == nullptr || source->ids == nullptr)
        return 0;
    // Records are read from the pool of the request being served.
    ApplDictPool *reading = COMM.current_pool ? COMM.current_pool : pool;
    for (uint32_t i = 0; i < source->count; ++i) {
        int32_t id = source->ids[i];
        // FLT_Record also answers FLT_FAIL for an id whose record does not exist, so a call that
        // wants FLT_FAIL collects such ids too.
        if (FLT_Record(reading, file, nodes, static_cast<uint32_t>(id), nullptr) != wanted)
            continue;
        // Grows only when a caller gave less room than the source holds.
        if (LST_Put(target, id) != 0) break;
    }
    return 0;
}

int FND_Execute(const char *query, ResultSet *set) {
    return search(query, set, false);
}

int FND_ExecPhr(const char *query, ResultSet *set) {
    return search(query, set, true);
}

int FND_Filter(const char *filter, ResultSet *source, ResultSet *target, int wanted) {
    if (filter == nullptr || source == nullptr || target == nullptr || !currentSet())
        return FND_E_ARGUMENT;
    // The target is a subset of the source, so the source's count is room enough; an empty source
    // gets a nominal 500. Source and target must be different sets, as the target is initialised
    // before the source is read.
    int32_t room = source->ids.count ? static_cast<int32_t>(source->ids.count) : 500;
    int rc = SET_Init(target, COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number,
                      room);
    if (rc != 0) return rc;
    rc = parseFilter(filter);
    if (rc == 0)
        rc = FLT_Execute(COMM.current_pool, COMM.current_file, work.filterNodes.data(), &source->ids,
                         &target->ids, wanted);
    if (rc == 0) rc = SET_Put(target);
    // From here on a failure of the parse, the filter or the storing frees the target, so the
    // caller gets a filled set only with result 0.
    if (rc != 0) SET_Free(target);
    return rc;
}

int FND_FiltRec(ApplDictFile *file, const char *filter, uint32_t id) {
    if (filter == nullptr || id == 0 || file == nullptr || COMM.current_pool == nullptr)
        return FND_E_ARGUMENT;
    int rc = parseFilter(filter);
    if (rc != 0) return rc;
    return FLT_Record(COMM.current_pool, file, work.filterNodes.data(), id, nullptr);
}

int FND_RecFilter(ApplDictFile *file, const char *filter, Record *rec) {
    if (filter == nullptr || file == nullptr || rec == nullptr || COMM.current_pool == nullptr)
        return FND_E_ARGUMENT;
    int rc = parseFilter(filter);
    if (rc != 0) return rc;
    // The record is used as it stands: its links are not expanded, and the id 0 is not looked at
    // because a record is given.
    return FLT_Record(COMM.current_pool, file, work.filterNodes.data(), 0, rec);
}

int FND_Free(int value) {
    // Replacing the whole structure releases the arrays; the next query or filter allocates them
    // again through ready.
    work = Arrays{};
    return value;
}
