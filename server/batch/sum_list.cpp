// Sum lists: linear search by key, growth by ten entries, shell sort on 30 key bytes.
#include "server/batch/sum_list.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "server/records/sorting.h"

namespace {

// Serves both list types: the entry type is taken from the list's own pointer, so the same code
// allocates 72 or 152 bytes per entry. It overwrites that pointer without freeing it, so a list in
// use must be released first.
template <typename List> int init(List *list) {
    using Entry = std::remove_pointer_t<decltype(list->entries)>;
    list->count = 0;
    list->capacity = 0;
    list->entries = static_cast<Entry *>(std::calloc(SLIST_GROWTH, sizeof(Entry)));
    if (list->entries == nullptr) return SLIST_E_MEMORY;
    // Set only once the storage exists. After a failure the list stays at null and 0, and a later
    // add can still grow it, as realloc on null allocates.
    list->capacity = SLIST_GROWTH;
    return 0;
}

// The entry of key (cut to 31 characters), made when it is new; null when the list cannot grow.
template <typename List> auto *entryOf(List *list, const char *key) {
    using Entry = std::remove_pointer_t<decltype(list->entries)>;
    // Zero-filled and copied whole into a new entry, so the bytes behind a short key are zero when
    // the sort compares 30 bytes. A null key counts under the empty key.
    char cut[SLIST_KEY_SIZE] = {0};
    std::strncpy(cut, key != nullptr ? key : "", SLIST_KEY_SIZE - 1);
    for (int i = 0; i < list->count; ++i)
        if (std::strcmp(list->entries[i].key, cut) == 0) return &list->entries[i];
    // The eleventh distinct key raises the capacity from 10 to 20. The entries may move, so an
    // entry pointer must not be kept across another add.
    if (list->count >= list->capacity) {
        int capacity = list->capacity + SLIST_GROWTH;
        void *grown = std::realloc(list->entries, static_cast<size_t>(capacity) * sizeof(Entry));
        if (grown == nullptr) return static_cast<Entry *>(nullptr);
        list->entries = static_cast<Entry *>(grown);
        list->capacity = capacity;
    }
    Entry *e = &list->entries[list->count++];
    // realloc leaves the added memory uninitialised, and the callers add to the columns with +=.
    std::memset(e, 0, sizeof *e);
    std::memcpy(e->key, cut, sizeof cut);
    return e;
}

// Keys that differ only in their 31st character are separate entries but compare equal here.
template <typename List> int sort(List *list) {
    if (list->count <= 1) return 0;
    return SRT_Table(list->entries, static_cast<uint32_t>(list->count), sizeof list->entries[0],
                     0, SLIST_SORT_KEY, 1, 0);
}

template <typename List> List *release(List *list) {
    std::free(list->entries);
    list->entries = nullptr;
    list->count = 0;
    list->capacity = 0;
    return list;
}

} // namespace

int SLIST_Init(KeySumList *list) { return init(list); }

int SLIST_AddValue(KeySumList *list, const char *key, int column, int32_t value) {
    // Checked before the search, so a bad column leaves no empty entry behind.
    if (column < 0 || column >= SLIST_COLUMNS) return SLIST_E_COLUMN;
    KeySumEntry *e = entryOf(list, key);
    if (e == nullptr) return SLIST_E_MEMORY;
    e->counters[column] += value;
    return 0;
}

int SLIST_Sort(KeySumList *list) { return sort(list); }

// total must not be an entry of this list, since it is cleared before the adding starts. Its key
// stays empty.
KeySumList *SLIST_Sum(KeySumList *list, KeySumEntry *total) {
    std::memset(total, 0, sizeof *total);
    for (int i = 0; i < list->count; ++i)
        for (int c = 0; c < SLIST_COLUMNS; ++c) total->counters[c] += list->entries[i].counters[c];
    return list;
}

KeySumList *SLIST_Free(KeySumList *list) { return release(list); }

int SDLIST_Init(KeyAmountList *list) { return init(list); }

int SDLIST_AddValue(KeyAmountList *list, const char *key, int column, int32_t count,
                    double amount) {
    if (column < 0 || column >= SLIST_COLUMNS) return SLIST_E_COLUMN;
    KeyAmountEntry *e = entryOf(list, key);
    if (e == nullptr) return SLIST_E_MEMORY;
    e->counters[column] += count;
    e->amounts[column] += amount;
    return 0;
}

int SDLIST_Sort(KeyAmountList *list) { return sort(list); }

KeyAmountList *SDLIST_Sum(KeyAmountList *list, KeyAmountEntry *total) {
    std::memset(total, 0, sizeof *total);
    for (int i = 0; i < list->count; ++i)
        for (int c = 0; c < SLIST_COLUMNS; ++c) {
            total->counters[c] += list->entries[i].counters[c];
            total->amounts[c] += list->entries[i].amounts[c];
        }
    return list;
}

KeyAmountList *SDLIST_Free(KeyAmountList *list) { return release(list); }
