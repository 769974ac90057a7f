// Id lists: growth, ordering, marks and the set operations of result lists.
#include "server/foundation/lst.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "server/foundation/mem.h"

namespace {

constexpr int32_t defaultAlloc = 500;
constexpr int32_t defaultExpand = 100;

} // namespace

int LST_Alloc(IdList *list, int32_t n) {
    if (n <= 0) n = defaultAlloc;
    list->count = 0;
    list->ids = static_cast<int32_t *>(MEM_Alloc(sizeof(int32_t) * static_cast<size_t>(n)));
    if (list->ids == nullptr) {
        list->capacity = 0;
        return -1;
    }
    list->capacity = n;
    return 0;
}

IdList *LST_Free(IdList *list) {
    MEM_Free(list->ids);
    list->ids = nullptr;
    list->capacity = 0;
    list->count = 0;
    return list;
}

int LST_Expand(IdList *list, int32_t n) {
    if (n <= 0) n = defaultExpand;
    int64_t capacity = int64_t{list->capacity > 0 ? list->capacity : 0} + n;
    if (capacity > INT32_MAX) return -1;
    void *ids = MEM_Realloc(list->capacity > 0 ? list->ids : nullptr,
                            sizeof(int32_t) * static_cast<size_t>(capacity));
    if (ids == nullptr) return -1;
    list->ids = static_cast<int32_t *>(ids);
    list->capacity = static_cast<int32_t>(capacity);
    return 0;
}

IdList *LST_Clear(IdList *list) {
    list->count = 0;
    return list;
}

int LST_Put(IdList *list, int32_t id) {
    if (list->capacity <= 0 || list->count >= static_cast<uint32_t>(list->capacity)) {
        // Geometric growth (at least 100 slots, else as many as the list has): appending n
        // ids costs O(log n) reallocations.
        int32_t more = list->capacity > defaultExpand ? list->capacity : defaultExpand;
        if (int64_t{list->capacity > 0 ? list->capacity : 0} + more > INT32_MAX)
            more = INT32_MAX - (list->capacity > 0 ? list->capacity : 0);
        if (more <= 0 || LST_Expand(list, more) != 0) return -1;
    }
    list->ids[list->count++] = id;
    return 0;
}

int LST_Get(const IdList *list, uint32_t index, int32_t *id) {
    if (index >= list->count) return -1;
    *id = list->ids[index];
    return 0;
}

IdList *LST_Sort(IdList *list) {
    int32_t *ids = list->ids;
    uint32_t n = list->count;
    if (n < 2) return list;
    // Lists delivered by the storage engine are usually in order already: one pass finds out.
    uint32_t ordered = 1;
    while (ordered < n && ids[ordered - 1] > ids[ordered]) ++ordered;
    if (ordered == n) return list;

    // Shell sort to descending order, in place.
    for (uint32_t gap = n / 2; gap > 0; gap /= 2) {
        for (uint32_t i = gap; i < n; ++i) {
            int32_t id = ids[i];
            uint32_t j = i;
            for (; j >= gap && ids[j - gap] < id; j -= gap)
                ids[j] = ids[j - gap];
            ids[j] = id;
        }
    }

    // Drop duplicates, starting at the first one.
    uint32_t first = 0;
    while (first + 1 < n && ids[first] != ids[first + 1])
        ++first;
    if (first + 1 >= n) return list;
    uint32_t kept = first + 1;
    for (uint32_t i = first + 2; i < n; ++i)
        if (ids[i] < ids[kept - 1]) ids[kept++] = ids[i];
    list->count = kept;
    return list;
}

IdList *LST_Ascending(IdList *list) {
    if (list->count > 1) std::sort(list->ids, list->ids + list->count);
    return list;
}

IdList *LST_Reverse(IdList *list) {
    if (list->count > 1) std::reverse(list->ids, list->ids + list->count);
    return list;
}

IdList *LST_Swap(IdList *a, IdList *b) {
    std::swap(a->capacity, b->capacity);
    std::swap(a->count, b->count);
    std::swap(a->ids, b->ids);
    return a;
}

IdList *LST_Compress(IdList *list) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        int32_t id = list->ids[i];
        // INT32_MIN has no positive counterpart and is no marked record id.
        if (id < 0 && id != INT32_MIN) list->ids[kept++] = -id;
    }
    list->count = kept;
    return list;
}

IdList *LST_Remove(IdList *list) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->ids[i] > 0) list->ids[kept++] = list->ids[i];
    list->count = kept;
    return list;
}

namespace {

int appendRest(IdList *result, const IdList *from, uint32_t i) {
    for (; i < from->count; ++i)
        if (LST_Put(result, from->ids[i]) != 0) return -1;
    return 0;
}

} // namespace

namespace {

// A list this many times longer than the other is skipped through rather than walked.
constexpr uint32_t gallopRatio = 16;

// The first index from `from` on whose id is not above id (the lists are descending), by
// steps of doubling width and a binary search within the last step.
uint32_t gallop(const int32_t *ids, uint32_t from, uint32_t n, int32_t id) {
    if (from >= n || ids[from] <= id) return from;
    uint32_t low = from, step = 1; // ids[low] > id
    uint32_t high = from + step;
    while (high < n && ids[high] > id) {
        low = high;
        step *= 2;
        high = n - low > step ? low + step : n;
    }
    if (high > n) high = n;
    // ids[low] > id, and ids[high] <= id or high == n
    while (high - low > 1) {
        uint32_t mid = low + (high - low) / 2;
        if (ids[mid] > id) low = mid;
        else high = mid;
    }
    return high;
}

int appendRange(IdList *result, const int32_t *ids, uint32_t from, uint32_t to) {
    if (to <= from) return 0;
    const uint32_t need = result->count + (to - from);
    if (result->capacity < 0 || need > static_cast<uint32_t>(result->capacity)) {
        if (LST_Expand(result, static_cast<int32_t>(need - (result->capacity > 0 ? result->capacity : 0))) != 0)
            return -1;
    }
    std::memcpy(result->ids + result->count, ids + from, sizeof(int32_t) * (to - from));
    result->count = need;
    return 0;
}

// AND and AND NOT of lists of very different lengths.
int boolSkipping(IdList *result, const IdList *a, const IdList *b, char op) {
    const int32_t *x = a->ids, *y = b->ids;
    const uint32_t na = a->count, nb = b->count;
    if (op != 'N') {
        // Each id of the short list is looked for in the long one.
        const bool aShort = na <= nb;
        const int32_t *s = aShort ? x : y, *l = aShort ? y : x;
        const uint32_t ns = aShort ? na : nb, nl = aShort ? nb : na;
        uint32_t at = 0;
        for (uint32_t i = 0; i < ns && at < nl; ++i) {
            at = gallop(l, at, nl, s[i]);
            if (at < nl && l[at] == s[i]) {
                if (LST_Put(result, s[i]) != 0) return -1;
                ++at;
            }
        }
        return 0;
    }
    if (na <= nb) {
        // Few ids of a, each looked for in b.
        uint32_t at = 0;
        for (uint32_t i = 0; i < na; ++i) {
            at = gallop(y, at, nb, x[i]);
            if (at < nb && y[at] == x[i]) {
                ++at;
                continue;
            }
            if (LST_Put(result, x[i]) != 0) return -1;
        }
        return 0;
    }
    // Few ids of b: the runs of a between them are copied whole.
    uint32_t from = 0;
    for (uint32_t j = 0; j < nb && from < na; ++j) {
        uint32_t at = gallop(x, from, na, y[j]);
        if (appendRange(result, x, from, at) != 0) return -1;
        from = at < na && x[at] == y[j] ? at + 1 : at;
    }
    return appendRange(result, x, from, na);
}

} // namespace

bool IdBits::Build(const int32_t *ids, uint32_t n) {
    low_ = 0;
    span_ = 0;
    if (words_.empty()) words_.assign(1, 0);
    if (n == 0 || ids[n - 1] <= 0 || ids[0] < ids[n - 1]) return false;
    const uint32_t span = static_cast<uint32_t>(ids[0] - ids[n - 1]) + 1;
    // At most 4 words (32 bytes) an id beside a fixed 8 KB: the bits of a long list of
    // record ids fit the caches that a merge of the lists would fill.
    const uint64_t words = uint64_t{span} / 64 + 1;
    if (words > uint64_t{n} * 4 + 1024) return false;
    words_.assign(words, 0);
    const uint32_t low = static_cast<uint32_t>(ids[n - 1]);
    uint64_t *w = words_.data();
    // Each bit is set in memory, by four streams over the four quarters of the ids taken in
    // turn: neighbouring ids often share a word, and a store that waits for the one before
    // then overlaps three others; a word's bits gathered in a register would instead branch
    // on the ids, mispredicted at random in lists of middling density.
    bool outside = false;
    auto set = [&](int32_t id) {
        const uint32_t d = static_cast<uint32_t>(id) - low;
        outside |= d >= span;
        const uint32_t at = d < span ? d : 0;
        w[at >> 6] |= uint64_t{1} << (at & 63);
    };
    const uint32_t quarter = n / 4;
    const int32_t *a = ids, *b = ids + quarter, *c = ids + 2 * quarter, *e = ids + 3 * quarter;
    for (uint32_t i = 0; i < quarter; ++i) {
        set(a[i]);
        set(b[i]);
        set(c[i]);
        set(e[i]);
    }
    for (uint32_t i = 4 * quarter; i < n; ++i) set(ids[i]);
    if (outside) { // not descending after all
        words_.assign(1, 0);
        return false;
    }
    low_ = low;
    span_ = span;
    return true;
}

namespace {

// Lists this long and longer, of lengths within the skipping ratio, are combined through the
// bits of one of them instead of a merge, whose branches follow the ids and are mispredicted
// about every other step.
constexpr uint32_t bitsFrom = 512;

thread_local IdBits boolBits;

// AND and AND NOT of long lists through the bits of one of them: 1 done, 0 when the ids are
// too sparse for bits, -1 when the result cannot grow.
int boolByBits(IdList *result, const IdList *a, const IdList *b, char op) {
    // AND scans the longer list against the bits of the shorter; AND NOT scans a.
    const bool scanA = op == 'N' || a->count >= b->count;
    const IdList *scan = scanA ? a : b, *bits = scanA ? b : a;
    if (!boolBits.Build(bits->ids, bits->count)) return 0;
    const uint32_t most = op == 'N' ? scan->count : bits->count + 1;
    if (result->capacity < 0 || most > static_cast<uint32_t>(result->capacity)) {
        if (LST_Expand(result, static_cast<int32_t>(most - (result->capacity > 0 ? result->capacity : 0))) != 0)
            return -1;
    }
    const int32_t *ids = scan->ids;
    int32_t *out = result->ids;
    uint32_t k = 0;
    const uint32_t n = scan->count;
    const IdBits::View has = boolBits.view();
    if (op == 'N') {
        for (uint32_t i = 0; i < n; ++i) {
            out[k] = ids[i];
            k += !has.Has(ids[i]);
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            out[k] = ids[i];
            k += has.Has(ids[i]);
        }
    }
    result->count = k;
    return 1;
}

} // namespace

int LST_Bool(IdList *result, const IdList *a, const IdList *b, char op) {
    assert(result != a && result != b);
    LST_Clear(result);
    uint32_t i = 0, j = 0;
    const int32_t *x = a->ids, *y = b->ids;
    if ((op == 'A' || op == 'U' || op == 'N') && a->count > 0 && b->count > 0 &&
        (a->count / gallopRatio > b->count || b->count / gallopRatio > a->count))
        return boolSkipping(result, a, b, op);
    if ((op == 'A' || op == 'U' || op == 'N') && a->count >= bitsFrom && b->count >= bitsFrom) {
        const int done = boolByBits(result, a, b, op);
        if (done != 0) return done < 0 ? -1 : 0;
    }

    if (op == 'A' || op == 'U') {
        while (i < a->count && j < b->count) {
            if (x[i] == y[j]) {
                if (LST_Put(result, x[i]) != 0) return -1;
                ++i;
                ++j;
            } else if (x[i] > y[j]) {
                ++i;
            } else {
                ++j;
            }
        }
        return 0;
    }

    if (op == 'N') {
        while (i < a->count) {
            if (j >= b->count) return appendRest(result, a, i);
            if (x[i] > y[j]) {
                if (LST_Put(result, x[i]) != 0) return -1;
                ++i;
            } else if (x[i] == y[j]) {
                ++i;
                ++j;
            } else {
                ++j;
            }
        }
        return 0;
    }

    while (i < a->count && j < b->count) {
        if (x[i] < y[j]) {
            if (LST_Put(result, y[j]) != 0) return -1;
            ++j;
        } else {
            if (LST_Put(result, x[i]) != 0) return -1;
            if (x[i] == y[j]) ++j;
            ++i;
        }
    }
    if (appendRest(result, a, i) != 0) return -1;
    return appendRest(result, b, j);
}
