// Id lists: growth, ordering, marks and the set operations of result lists.
#include "server/foundation/lst.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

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
        if (LST_Expand(list, defaultExpand) != 0) return -1;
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

int LST_Bool(IdList *result, const IdList *a, const IdList *b, char op) {
    assert(result != a && result != b);
    LST_Clear(result);
    uint32_t i = 0, j = 0;
    const int32_t *x = a->ids, *y = b->ids;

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
